/*
 * Shrinks a picture by averaging each target pixel's box of source pixels, then composing that
 * average over an opaque background. `starts` splits each axis into boxes, `add_row` adds one
 * source row's premultiplied values into every target column, and `composed` turns a finished box
 * into an opaque pixel. `picture_shrink_over` works one target row at a time and reuses a single
 * row of sums.
 */
#include "runtime/picture/picture_shrink.h"

#include <vector>

namespace {

// Premultiplied sums of one target pixel's sources: each colour times its
// alpha, and the alphas.
struct Sums {
  std::uint64_t blue = 0, green = 0, red = 0, alpha = 0;
};

void add_row(const std::uint32_t *row, const std::vector<int> &column_start, Sums *sums) {
  const int targets = int(column_start.size()) - 1;
  for (int x = 0; x < targets; ++x) {
    Sums &sum = sums[x];
    for (int source = column_start[x]; source < column_start[x + 1]; ++source) {
      std::uint32_t pixel = row[source];
      std::uint32_t alpha = pixel >> 24;
      sum.blue += (pixel & 0xFF) * alpha;
      sum.green += (pixel >> 8 & 0xFF) * alpha;
      sum.red += (pixel >> 16 & 0xFF) * alpha;
      sum.alpha += alpha;
    }
  }
}

// Example: one fully transparent source over white gives whole 255 and uncovered 255, so each
// channel is (255*255+127)/255 = 255, the background itself. Adding whole/2 rounds to the nearest
// value.
std::uint32_t composed(const Sums &sum, std::uint64_t count, std::uint32_t background) {
  // Each source adds colour * alpha, and the background shows through by
  // 255 - alpha; the whole is 255 per source.
  const std::uint64_t whole = 255 * count;
  const std::uint64_t uncovered = whole - sum.alpha;
  auto channel = [&](std::uint64_t premultiplied, std::uint32_t back) {
    return std::uint32_t((premultiplied + back * uncovered + whole / 2) / whole);
  };
  return 0xFF000000u | channel(sum.red, background >> 16 & 0xFF) << 16 |
         channel(sum.green, background >> 8 & 0xFF) << 8 | channel(sum.blue, background & 0xFF);
}

// Box edges fall at i * source / target, so 5 sources into 2 targets give 0, 2, 5: boxes of 2 and
// 3.
std::vector<int> starts(int source_size, int target_size) {
  std::vector<int> start(std::size_t(target_size) + 1);
  for (int i = 0; i <= target_size; ++i)
    start[std::size_t(i)] = int(std::int64_t(i) * source_size / target_size);
  return start;
}

} // namespace

PictureImage picture_shrink_over(const PictureImage &image, int width, int height,
                                 std::uint32_t background) {
  // Enlarging is refused, so every box is at least one pixel wide and `count` is never zero.
  if (width <= 0 || height <= 0 || width > image.width || height > image.height ||
      image.pixels.size() != std::size_t(image.width) * image.height)
    return {};
  std::vector<int> column_start = starts(image.width, width);
  std::vector<int> row_start = starts(image.height, height);
  PictureImage out;
  out.width = width;
  out.height = height;
  out.pixels.resize(std::size_t(width) * height);
  std::vector<Sums> sums(static_cast<std::size_t>(width));
  for (int y = 0; y < height; ++y) {
    // The sums start from zero for each target row.
    sums.assign(sums.size(), Sums{});
    for (int source = row_start[y]; source < row_start[y + 1]; ++source)
      add_row(image.pixels.data() + std::size_t(source) * image.width, column_start, sums.data());
    std::uint64_t rows = std::uint64_t(row_start[y + 1] - row_start[y]);
    for (int x = 0; x < width; ++x) {
      std::uint64_t count = rows * std::uint64_t(column_start[x + 1] - column_start[x]);
      out.pixels[std::size_t(y) * width + x] = composed(sums[std::size_t(x)], count, background);
    }
  }
  return out;
}
