// Lines grouped into paragraphs as a reader sees them.
#pragma once

#include <vector>

#include "service/lines/line_order.h"

namespace ocr_service {

// `lines` in reading order; each paragraph is the indexes of its lines, in
// that order. A line starts a new paragraph after a gap taller than most of
// a line, where its left edge leaves the paragraph's (a first line's indent
// excepted), when its text is of another size, and beside another line in
// the same row (table cells, a label and its value).
std::vector<std::vector<int>> group_paragraphs(const std::vector<RecognizedLine> &lines);

} // namespace ocr_service
