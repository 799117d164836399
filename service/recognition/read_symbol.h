// A reading character by character: what the recogniser read and where, the
// form every step after the models works on.
#pragma once

#include <string>
#include <vector>

namespace ocr_service {

// One character of a reading and where the recogniser found it in the
// picture it read (right and bottom exclusive).
struct ReadSymbol {
  std::string text; // UTF-8
  int left = 0, top = 0, right = 0, bottom = 0;
  bool starts_word = false;
  float confidence = 0;
};

// The reading again: symbols joined, a space before each word but the first.
std::string text_of(const std::vector<ReadSymbol> &symbols);

} // namespace ocr_service
