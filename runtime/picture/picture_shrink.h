// Shrinking a picture for the fitted display mode, done once per picture and
// box size rather than by a stretching blit on every paint: each target pixel
// is the average of the source pixels it covers, composed over the box's
// background, so thin strokes of text stay visible as grey instead of
// vanishing between sampled pixels.
#pragma once

#include <cstdint>

#include "runtime/picture/picture.h"

// `background` is 0x00RRGGBB. The result is opaque; empty when either size
// is not positive or larger than the image's.
PictureImage picture_shrink_over(const PictureImage &image, int width, int height,
                                 std::uint32_t background);
