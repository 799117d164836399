// Pictures turned by quarter turns, for text that does not stand upright.
#pragma once

#include "service/picture/grey_image.h"
#include "service/picture/pixel_box.h"

namespace ocr_service {

// The picture turned clockwise by quarter_turns (0-3) quarter turns.
GreyImage turn_clockwise(const GreyImage &image, int quarter_turns);

// A rectangle (right and bottom exclusive) of the picture that
// turn_clockwise made, put back into the original picture of width x height.
PixelBox box_before_turn(const PixelBox &box, int quarter_turns, int width, int height);

} // namespace ocr_service
