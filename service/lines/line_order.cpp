#include "service/lines/line_order.h"

namespace ocr_service {

bool same_row(const RecognizedLine &a, const RecognizedLine &b) {
  int overlap = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  int smaller = std::min(a.bottom - a.top, b.bottom - b.top);
  return smaller > 0 && overlap * 2 >= smaller;
}

} // namespace ocr_service
