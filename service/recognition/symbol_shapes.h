// Signs told apart by the shape of their ink. The recogniser reads a middle
// dot as a comma or a full stop, a plus-minus sign as a plus (or as 土), a
// colon or a Chinese full stop as a comma and an exclamation mark as a 1,
// for at its scale they differ by a few pixels; where the ink sits on the
// line and how many pieces it has settles which sign it is.
#pragma once

#include <vector>

#include "service/picture/grey_image.h"
#include "service/recognition/read_symbol.h"

namespace ocr_service {

// Replaces the signs whose ink in `picture` (dark text on a light ground)
// has another sign's shape: a comma, full stop or bullet that is one round
// dot halfway up the line is a middle dot; a plus whose ink is a cross over
// a separate bar is a plus-minus sign; a comma that is two like dots one
// above the other is a colon, and one that is a small ring low on the line a
// Chinese full stop; a 1 that is an upright over a dot is an exclamation
// mark; a Y over two bars, read as a Chinese character before a number, is
// a yen sign. Each sign found goes to the nearest symbol read as one of its
// look-alikes. True when anything changed.
bool mend_symbol_shapes(const GreyImage &picture, std::vector<ReadSymbol> &symbols);

} // namespace ocr_service
