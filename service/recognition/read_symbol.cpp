#include "service/recognition/read_symbol.h"

namespace ocr_service {

std::string text_of(const std::vector<ReadSymbol> &symbols) {
  std::string text;
  for (const ReadSymbol &s : symbols) {
    if (s.starts_word && !text.empty())
      text += ' ';
    text += s.text;
  }
  return text;
}

} // namespace ocr_service
