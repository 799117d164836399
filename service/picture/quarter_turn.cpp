#include "service/picture/quarter_turn.h"

namespace ocr_service {

GreyImage turn_clockwise(const GreyImage &image, int quarter_turns) {
  int turns = ((quarter_turns % 4) + 4) % 4;
  if (turns == 0)
    return image;
  int w = image.width, h = image.height;
  GreyImage out = turns == 2 ? GreyImage(w, h) : GreyImage(h, w);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t value = image.at(x, y);
      if (turns == 1)
        out.at(h - 1 - y, x) = value;
      else if (turns == 2)
        out.at(w - 1 - x, h - 1 - y) = value;
      else
        out.at(y, w - 1 - x) = value;
    }
  }
  return out;
}

PixelBox box_before_turn(const PixelBox &box, int quarter_turns, int width, int height) {
  switch (((quarter_turns % 4) + 4) % 4) {
  case 1:
    return {box.top, height - box.right, box.bottom, height - box.left};
  case 2:
    return {width - box.right, height - box.bottom, width - box.left, height - box.top};
  case 3:
    return {width - box.bottom, box.left, width - box.top, box.right};
  default:
    return box;
  }
}

} // namespace ocr_service
