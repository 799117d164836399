// How many scans a JPEG file holds, counted by walking its markers without
// decoding anything. A progressive decoder passes over the whole picture
// once per scan, so a small file of thousands of empty scans keeps it busy
// for minutes; such a file is refused before it is decoded, on both
// servers (the Windows one cannot stop its platform's decoder midway).
#pragma once

#include <cstdint>
#include <vector>

namespace ocr_service {

// More scans than encoders write: a progressive picture has about ten (six
// for grey). Each scan of a 4096×4096 picture costs its decoder some 5 ms
// even when it holds no data, so this bounds a decode the Windows server
// cannot stop to about half a second more than a one-scan picture's.
constexpr int kMostJpegScans = 100;

// The start-of-scan markers of `bytes`, counted up to `enough` (the walk
// stops there). A file cut short counts the scans it holds.
int jpeg_scan_count(const std::vector<std::uint8_t> &bytes, int enough);

} // namespace ocr_service
