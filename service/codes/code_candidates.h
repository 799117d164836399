// Where a square code may stand in a picture of a screen: ZXing's Data
// Matrix and Aztec detectors look out from the middle of what they are
// given, so on a whole screen they find a small code only by chance. The
// reader gives them each such place on its own instead.
#pragma once

#include <vector>

#include "service/picture/grey_image.h"

namespace ocr_service {

struct CodeBox {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// Blocks of fine, dense contrast about as wide as high (a code's modules;
// text is a strip, flat colour has no contrast), each grown by a margin for
// the detector's quiet zone and clipped to the picture; at most `most`,
// the largest first.
std::vector<CodeBox> square_code_places(const GreyImage &picture, int most);

} // namespace ocr_service
