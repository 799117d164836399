// A reading character by character: what the recogniser read and where, the
// form every step after the models works on.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "service/picture/pixel_box.h"

namespace ocr_service {

// One character of a reading and where the recogniser found it in the
// picture it read.
struct ReadSymbol : PixelBox {
  std::string text; // UTF-8
  bool starts_word = false;
  float confidence = 0;

  ReadSymbol() = default;
  ReadSymbol(std::string utf8, int left_edge, int top_edge, int right_edge, int bottom_edge,
             bool starts = false, float sure = 0)
      : PixelBox{left_edge, top_edge, right_edge, bottom_edge}, text(std::move(utf8)),
        starts_word(starts), confidence(sure) {}
};

// The reading again: symbols joined, a space before each word but the first.
std::string text_of(const std::vector<ReadSymbol> &symbols);

// The mean of the symbols' confidences; `otherwise` when there are none.
float mean_confidence(const std::vector<ReadSymbol> &symbols, float otherwise);

// Whether one of the symbols is a Latin letter.
bool has_latin_letter(const std::vector<ReadSymbol> &symbols);

} // namespace ocr_service
