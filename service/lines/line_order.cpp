#include "service/lines/line_order.h"

namespace ocr_service {

bool same_row(const RecognizedLine &a, const RecognizedLine &b) {
  int overlap = a.overlap(b).height();
  int smaller = std::min(a.height(), b.height());
  return smaller > 0 && overlap * 2 >= smaller;
}

} // namespace ocr_service
