// A rectangle of a picture's pixels: the shape of every box a recognition
// handles (a detector's text box, a line the finder found, a line or a
// character of the answer), each of which is this box with what it adds.
#pragma once

#include <algorithm>

namespace ocr_service {

struct PixelBox {
  int left = 0, top = 0, right = 0, bottom = 0; // right and bottom exclusive

  int width() const { return right - left; }
  int height() const { return bottom - top; }

  // The part of the box inside a picture of `picture_width`×`picture_height`:
  // empty (never turned inside out) where the box lies outside it.
  PixelBox clamped(int picture_width, int picture_height) const {
    int inside_left = std::clamp(left, 0, picture_width);
    int inside_top = std::clamp(top, 0, picture_height);
    return {inside_left, inside_top, std::clamp(right, inside_left, picture_width),
            std::clamp(bottom, inside_top, picture_height)};
  }

  // Where two boxes meet. Its width and height are the columns and rows they
  // share, negative by how far apart they stand where they share none.
  PixelBox overlap(const PixelBox &other) const {
    return {std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
            std::min(bottom, other.bottom)};
  }

  // The rectangle alone, of a box that adds to it: what is copied from one
  // kind of box to another.
  PixelBox &box() { return *this; }
  const PixelBox &box() const { return *this; }
};

} // namespace ocr_service
