// Run-length encoded bitmaps (4 and 8 bits per pixel), as BMP files may
// store them: the runs undone into one palette index per pixel.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// The palette index of every pixel, rows from the bottom up as the runs lay
// them (width × height entries). Pixels the runs skip (a delta, a row or the
// bitmap ended early) keep index 0, and runs that go past the right edge are
// cut there. The runs may stop short of their end marker: what they drew is
// kept. `bits` is 4 or 8.
std::vector<std::uint8_t> decode_run_lengths(std::span<const std::uint8_t> runs, int width,
                                             int height, int bits);
