// Finding text with the learned detector: the picture goes in as a tensor,
// a map of the probability that each pixel is text comes out, and the
// connected regions of that map are the text boxes. The detector was trained
// to ignore frames, rules and icons and finds text of either polarity.
// A picture made of thousands of boxes takes long to sort out, so the steps
// below stop with RecognitionTimedOut once the job's time is up
// (job_deadline.h).
#pragma once

#include <cstdint>
#include <vector>

#include "service/picture/grey_image.h"
#include "service/picture/pixel_box.h"

namespace ocr_service {

struct TextBox : PixelBox {
  float score = 0; // mean probability inside the region
};

// The picture as the detector's input: 1×3×H×W, each side a multiple of 32
// (the network halves the picture five times), the longer side at most
// `longest_side`, values normalised as the model was trained.
struct DetectorInput {
  std::vector<float> tensor;
  int width = 0, height = 0;
  double scale_x = 1, scale_y = 1; // picture pixels per input pixel
};
DetectorInput detector_input(const GreyImage &image, int longest_side);

struct DetectionSettings {
  float pixel_threshold = 0.3f; // a pixel is text above this probability
  float box_threshold = 0.6f;   // a region is kept when its mean is above this
  double unclip_ratio = 1.5;    // how far a region grows back to the text's edges
  int min_side = 3;             // regions thinner than this (in map pixels) are specks
};

// The text boxes of a probability map of `width`×`height`, in picture pixels
// (`input` says the scale), clipped to the picture of `picture_width`×
// `picture_height`, top to bottom.
std::vector<TextBox> boxes_from_probability(const std::vector<float> &map,
                                            const DetectorInput &input, int picture_width,
                                            int picture_height, const DetectionSettings &settings);

// A picture larger than the detector sees well is read in tiles, each at most
// `tile_side` square and overlapping its neighbours by `overlap` pixels, so
// that a line cut by one tile's edge is whole in the next. Rectangles in
// picture pixels, right and bottom exclusive; one tile for a small picture.
std::vector<TextBox> detector_tiles(int width, int height, int tile_side, int overlap);

// The boxes the tiles found (`tile` numbers each box's tile), as one set: a
// box of one tile that shares most of its rows with a box of another tile and
// overlaps it across is the same line, or part of it, seen twice, and the two
// become one. Top to bottom.
std::vector<TextBox> merge_tiled_boxes(std::vector<TextBox> boxes, std::vector<int> tile);

// A box lying for the most part (four fifths of its area) inside a larger
// one is a piece of that line found twice (a letter of "Error" read again
// as "E"): it goes. Order kept.
std::vector<TextBox> without_nested_boxes(std::vector<TextBox> boxes);

} // namespace ocr_service
