// Lines in reading order: rows from top to bottom, and within a row (lines
// that share most of their height, such as a label and its value) from left
// to right.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "service/picture/pixel_box.h"

namespace ocr_service {

struct RecognizedLine : PixelBox {
  std::string text;
  float confidence = 0;
};

// Two lines sit in one row when they overlap by at least half the height of
// the lower of the two.
bool same_row(const RecognizedLine &a, const RecognizedLine &b);

// Any kind of line that is a RecognizedLine.
template <class Line> void sort_reading_order(std::vector<Line> &lines) {
  std::stable_sort(lines.begin(), lines.end(),
                   [](const Line &a, const Line &b) { return a.top < b.top; });
  std::vector<Line> ordered;
  ordered.reserve(lines.size());
  std::size_t row_start = 0;
  while (row_start < lines.size()) {
    // A row grows while the next line overlaps the row's first line.
    std::size_t row_end = row_start + 1;
    while (row_end < lines.size() && same_row(lines[row_start], lines[row_end]))
      ++row_end;
    std::stable_sort(lines.begin() + row_start, lines.begin() + row_end,
                     [](const Line &a, const Line &b) { return a.left < b.left; });
    for (std::size_t i = row_start; i < row_end; ++i)
      ordered.push_back(std::move(lines[i]));
    row_start = row_end;
  }
  lines = std::move(ordered);
}

} // namespace ocr_service
