// Each character of a line's final text with where it stands in the picture.
#pragma once

#include <string>
#include <vector>

#include "service/lines/line_order.h"
#include "service/recognition/read_symbol.h"

namespace ocr_service {

// `symbols` are what the recogniser read, in picture pixels; the line's text
// is what is left after clean-up and mends, which drop spaces, change signs
// and may split what the recogniser read as one symbol (a ligature). Each
// character of the text but spaces takes the box and confidence of the
// symbol it came from where the two agree, and of the symbol in its place
// where they do not. With no symbols at all, the line's box is shared out
// evenly and each character has the line's confidence.
std::vector<ReadSymbol> characters_of(const RecognizedLine &line,
                                      const std::vector<ReadSymbol> &symbols);

} // namespace ocr_service
