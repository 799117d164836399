// Mending recognised lines where the models are weak on screen text: lines
// that are only frame or rule strokes, and the symbols that user interfaces
// are full of (prices, temperatures, sums, versions), which the Chinese model
// often reads as a similar-looking character. Where a symbol can be read two
// ways, the reading that the rest of the line supports wins: a yen sign
// before a number in a Chinese line, a division sign where the sum says so.
#pragma once

#include <string>
#include <string_view>

namespace ocr_service {

// Below this confidence, a line with no letter, digit or Chinese character
// is noise (a speck, the corner of an icon).
inline constexpr float kNoiseConfidence = 60;

// True for a reading that is no text at all: only rule and frame strokes
// (| _ — ¦ and the like) and spaces, or only punctuation read with low
// confidence.
bool is_noise_line(std::string_view line, float confidence);

// One line with its symbols mended (UTF-8 in and out).
std::string mend_symbols(std::string_view line);

} // namespace ocr_service
