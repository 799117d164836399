#include "service/recognition/read_symbol.h"

#include <algorithm>
#include <cctype>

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

float mean_confidence(const std::vector<ReadSymbol> &symbols, float otherwise) {
  if (symbols.empty())
    return otherwise;
  double sum = 0;
  for (const ReadSymbol &s : symbols)
    sum += s.confidence;
  return static_cast<float>(sum / symbols.size());
}

bool has_latin_letter(const std::vector<ReadSymbol> &symbols) {
  return std::any_of(symbols.begin(), symbols.end(), [](const ReadSymbol &s) {
    return s.text.size() == 1 && std::isalpha(static_cast<unsigned char>(s.text[0]));
  });
}

} // namespace ocr_service
