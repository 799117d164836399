#include "service/lines/paragraphs.h"

#include <algorithm>
#include <cstdlib>

namespace ocr_service {
namespace {

int height_of(const RecognizedLine &line) {
  return std::max(1, line.bottom - line.top);
}

// The second line of a paragraph whose first line is indented starts left of
// it, by up to a few characters.
bool first_line_indent(const RecognizedLine &first, const RecognizedLine &line, int height) {
  int indent = first.left - line.left;
  return indent > 0 && indent <= 4 * height;
}

bool continues(const std::vector<RecognizedLine> &lines, const std::vector<int> &paragraph,
               const RecognizedLine &line) {
  const RecognizedLine &last = lines[paragraph.back()];
  const RecognizedLine &first = lines[paragraph.front()];
  int height = std::min(height_of(last), height_of(line));
  if (same_row(last, line))
    return false;
  // Text of another size: a heading and the text under it.
  if (std::max(height_of(last), height_of(line)) * 2 > height * 3)
    return false;
  int gap = line.top - last.bottom;
  if (gap * 4 > height * 3)
    return false;
  if (std::abs(line.left - last.left) <= height)
    return true;
  return paragraph.size() == 1 && first_line_indent(first, line, height);
}

} // namespace

std::vector<std::vector<int>> group_paragraphs(const std::vector<RecognizedLine> &lines) {
  std::vector<std::vector<int>> paragraphs;
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    if (paragraphs.empty() || !continues(lines, paragraphs.back(), lines[i]))
      paragraphs.push_back({});
    paragraphs.back().push_back(i);
  }
  return paragraphs;
}

} // namespace ocr_service
