#include "service/learned/text_detection.h"

#include <algorithm>
#include <cmath>

#include "service/recognition/job_deadline.h"

namespace ocr_service {

namespace {

int multiple_of_32(double side) {
  return std::max(32, static_cast<int>(std::lround(side / 32)) * 32);
}

// Bilinear sample of the picture at (x, y) in its pixels.
float sample(const GreyImage &image, double x, double y) {
  x = std::clamp(x, 0.0, image.width - 1.0);
  y = std::clamp(y, 0.0, image.height - 1.0);
  int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
  int x1 = std::min(x0 + 1, image.width - 1), y1 = std::min(y0 + 1, image.height - 1);
  double fx = x - x0, fy = y - y0;
  double top = image.at(x0, y0) * (1 - fx) + image.at(x1, y0) * fx;
  double bottom = image.at(x0, y1) * (1 - fx) + image.at(x1, y1) * fx;
  return static_cast<float>(top * (1 - fy) + bottom * fy);
}

struct Region {
  int left, top, right, bottom; // inclusive, in map pixels
  double sum = 0;
  int pixels = 0;
};

// The 4-connected region of text pixels around (x, y), marking them seen.
Region grow_region(const std::vector<float> &map, std::vector<std::uint8_t> &seen, int width,
                   int height, int x, int y, float threshold, std::vector<int> &stack) {
  Region region{x, y, x, y};
  stack.assign(1, y * width + x);
  seen[static_cast<std::size_t>(y) * width + x] = 1;
  while (!stack.empty()) {
    int at = stack.back();
    stack.pop_back();
    int px = at % width, py = at / width;
    region.left = std::min(region.left, px), region.right = std::max(region.right, px);
    region.top = std::min(region.top, py), region.bottom = std::max(region.bottom, py);
    region.sum += map[at];
    ++region.pixels;
    const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto &step : steps) {
      int nx = px + step[0], ny = py + step[1];
      if (nx < 0 || ny < 0 || nx >= width || ny >= height)
        continue;
      int next = ny * width + nx;
      if (!seen[next] && map[next] > threshold) {
        seen[next] = 1;
        stack.push_back(next);
      }
    }
  }
  return region;
}

} // namespace

// The model was trained on pictures normalised by ImageNet's mean and spread;
// a grey picture gives the same value to its three channels before that.
DetectorInput detector_input(const GreyImage &image, int longest_side) {
  double ratio = 1;
  int longest = std::max(image.width, image.height);
  if (longest > longest_side)
    ratio = static_cast<double>(longest_side) / longest;
  DetectorInput input;
  input.width = multiple_of_32(image.width * ratio);
  input.height = multiple_of_32(image.height * ratio);
  input.scale_x = static_cast<double>(image.width) / input.width;
  input.scale_y = static_cast<double>(image.height) / input.height;
  const float mean[3] = {0.485f, 0.456f, 0.406f}, spread[3] = {0.229f, 0.224f, 0.225f};
  std::size_t plane = static_cast<std::size_t>(input.width) * input.height;
  input.tensor.resize(plane * 3);
  for (int y = 0; y < input.height; ++y) {
    double source_y = (y + 0.5) * input.scale_y - 0.5;
    for (int x = 0; x < input.width; ++x) {
      float grey = sample(image, (x + 0.5) * input.scale_x - 0.5, source_y) / 255.0f;
      std::size_t at = static_cast<std::size_t>(y) * input.width + x;
      for (int c = 0; c < 3; ++c)
        input.tensor[c * plane + at] = (grey - mean[c]) / spread[c];
    }
  }
  return input;
}

// Screen text stands level, so a region's box is its bounding rectangle; it
// grows by the distance the detector was trained to shrink text by (area ×
// ratio / perimeter), as the reference pipeline unclips its boxes.
std::vector<TextBox> boxes_from_probability(const std::vector<float> &map,
                                            const DetectorInput &input, int picture_width,
                                            int picture_height, const DetectionSettings &settings) {
  int width = input.width, height = input.height;
  std::vector<TextBox> boxes;
  if (map.size() < static_cast<std::size_t>(width) * height)
    return boxes;
  std::vector<std::uint8_t> seen(map.size(), 0);
  std::vector<int> stack;
  for (int y = 0; y < height; ++y) {
    check_job_deadline();
    for (int x = 0; x < width; ++x) {
      std::size_t at = static_cast<std::size_t>(y) * width + x;
      if (seen[at] || map[at] <= settings.pixel_threshold)
        continue;
      Region r = grow_region(map, seen, width, height, x, y, settings.pixel_threshold, stack);
      double w = r.right - r.left + 1, h = r.bottom - r.top + 1;
      float score = static_cast<float>(r.sum / r.pixels);
      if (std::min(w, h) < settings.min_side || score < settings.box_threshold)
        continue;
      double grow = w * h * settings.unclip_ratio / (2 * (w + h));
      TextBox box;
      box.left = std::clamp(static_cast<int>(std::floor((r.left - grow) * input.scale_x)), 0,
                            picture_width);
      box.top = std::clamp(static_cast<int>(std::floor((r.top - grow) * input.scale_y)), 0,
                           picture_height);
      box.right = std::clamp(static_cast<int>(std::ceil((r.right + 1 + grow) * input.scale_x)), 0,
                             picture_width);
      box.bottom = std::clamp(static_cast<int>(std::ceil((r.bottom + 1 + grow) * input.scale_y)), 0,
                              picture_height);
      box.score = score;
      if (box.right - box.left > 3 && box.bottom - box.top > 3)
        boxes.push_back(box);
    }
  }
  std::stable_sort(boxes.begin(), boxes.end(),
                   [](const TextBox &a, const TextBox &b) { return a.top < b.top; });
  return boxes;
}

namespace {

// Where each of `count` tiles of `side` starts along `length`, spread evenly.
std::vector<int> tile_starts(int length, int side, int overlap) {
  if (length <= side)
    return {0};
  int count = (length - overlap + (side - overlap) - 1) / (side - overlap);
  std::vector<int> starts;
  for (int i = 0; i < count; ++i)
    starts.push_back(static_cast<int>(static_cast<long long>(length - side) * i / (count - 1)));
  return starts;
}

} // namespace

std::vector<TextBox> detector_tiles(int width, int height, int tile_side, int overlap) {
  std::vector<TextBox> tiles;
  if (width <= 0 || height <= 0 || tile_side <= overlap)
    return tiles;
  for (int top : tile_starts(height, tile_side, overlap))
    for (int left : tile_starts(width, tile_side, overlap))
      tiles.push_back(
          {{left, top, std::min(width, left + tile_side), std::min(height, top + tile_side)}, 0});
  return tiles;
}

std::vector<TextBox> merge_tiled_boxes(std::vector<TextBox> boxes, std::vector<int> tile) {
  auto same_line = [](const TextBox &a, const TextBox &b) {
    int rows = a.overlap(b).height();
    int smaller = std::min(a.height(), b.height());
    return a.left < b.right && b.left < a.right && rows * 5 >= smaller * 3;
  };
  // The tiles each box was seen in: boxes of one tile are the detector's own
  // decision (two words whose boxes overlap stay two), so only boxes seen in
  // different tiles are joined.
  std::vector<std::vector<int>> seen_in;
  for (int t : tile)
    seen_in.push_back({t});
  auto shares_tile = [&seen_in](std::size_t i, std::size_t j) {
    for (int t : seen_in[i])
      if (std::find(seen_in[j].begin(), seen_in[j].end(), t) != seen_in[j].end())
        return true;
    return false;
  };
  for (bool merged = true; merged;) {
    merged = false;
    for (std::size_t i = 0; i < boxes.size() && !merged; ++i) {
      check_job_deadline();
      for (std::size_t j = i + 1; j < boxes.size() && !merged; ++j) {
        if (shares_tile(i, j) || !same_line(boxes[i], boxes[j]))
          continue;
        TextBox &a = boxes[i];
        const TextBox &b = boxes[j];
        a.score = std::max(a.score, b.score);
        a.left = std::min(a.left, b.left), a.top = std::min(a.top, b.top);
        a.right = std::max(a.right, b.right), a.bottom = std::max(a.bottom, b.bottom);
        seen_in[i].insert(seen_in[i].end(), seen_in[j].begin(), seen_in[j].end());
        boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(j));
        seen_in.erase(seen_in.begin() + static_cast<std::ptrdiff_t>(j));
        merged = true;
      }
    }
  }
  std::stable_sort(boxes.begin(), boxes.end(), [](const TextBox &a, const TextBox &b) {
    return a.top != b.top ? a.top < b.top : a.left < b.left;
  });
  return boxes;
}

std::vector<TextBox> without_nested_boxes(std::vector<TextBox> boxes) {
  auto area = [](const TextBox &b) { return static_cast<long long>(b.width()) * b.height(); };
  std::vector<bool> nested(boxes.size(), false);
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    check_job_deadline();
    for (std::size_t j = 0; j < boxes.size() && !nested[i]; ++j) {
      const TextBox &a = boxes[i], &b = boxes[j];
      if (i == j || area(b) <= area(a))
        continue;
      PixelBox shared = a.overlap(b);
      long long w = shared.width(), h = shared.height();
      nested[i] = w > 0 && h > 0 && w * h * 5 >= area(a) * 4;
    }
  }
  std::vector<TextBox> kept;
  for (std::size_t i = 0; i < boxes.size(); ++i)
    if (!nested[i])
      kept.push_back(boxes[i]);
  return kept;
}

} // namespace ocr_service
