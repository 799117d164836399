// The readings of a cut are merged and mended from whatever the models
// return: symbols with any text, boxes that overlap or lie backwards, words
// that cover nothing. Nothing may read out of bounds, and every character
// kept comes from one of the readings or words.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "service/picture/grey_image.h"
#include "service/recognition/reading_merge.h"
#include "service/recognition/symbol_shapes.h"

namespace {

void check(bool condition) {
  if (!condition)
    std::abort();
}

class Input {
public:
  Input(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  int next() { return at_ < size_ ? data_[at_++] : 0; }

private:
  const std::uint8_t *data_;
  std::size_t size_, at_ = 0;
};

// Texts the models return among Chinese: look-alikes of letters, digits,
// marks and signs, Chinese characters, several characters at once, nothing.
const char *const kTexts[] = {"1",  "6",  "8", "0",    "5",  "|",  "B",  "G",  "S",  "O",
                              "I",  "l",  "d", "&",    "+",  "%",  ".",  ",",  "-",  "，",
                              "。", "、", "”", "内",   "存", "虽", "晴", "朗", "畏", "硅",
                              "￥", "土", "·", "16GB", "",   "Wi", "Fi"};

std::vector<ocr_service::ReadSymbol> symbols_from(Input &in, int count) {
  std::vector<ocr_service::ReadSymbol> symbols;
  for (int i = 0; i < count && !in.empty(); ++i) {
    ocr_service::ReadSymbol s;
    s.text = kTexts[in.next() % (sizeof kTexts / sizeof kTexts[0])];
    s.left = in.next() - 32;
    s.right = s.left + in.next() % 48 - 8;
    s.top = in.next() % 40 - 4;
    s.bottom = s.top + in.next() % 40;
    s.starts_word = in.next() & 1;
    s.confidence = static_cast<float>(in.next() % 101);
    symbols.push_back(s);
  }
  return symbols;
}

void collect(const std::vector<ocr_service::ReadSymbol> &symbols, std::set<char> &bytes) {
  for (const auto &s : symbols)
    bytes.insert(s.text.begin(), s.text.end());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace ocr_service;
  Input in(data, size);
  std::vector<ReadSymbol> kept = symbols_from(in, in.next() % 12);
  std::vector<ReadSymbol> other = symbols_from(in, in.next() % 12);
  std::vector<LatinWord> words;
  for (int n = in.next() % 4; n > 0 && !in.empty(); --n) {
    LatinWord word;
    for (int k = in.next() % 5; k > 0; --k)
      word.text += kTexts[in.next() % 17];
    word.left = in.next() - 32;
    word.right = word.left + in.next() % 96;
    word.confidence = static_cast<float>(in.next() % 101);
    words.push_back(word);
  }
  std::set<char> known;
  collect(kept, known);
  collect(other, known);
  for (const LatinWord &w : words)
    known.insert(w.text.begin(), w.text.end());

  std::set<std::string> dictionary = {"晴朗", "内存", "存内"};
  auto is_word = [&](const std::string &w) { return dictionary.count(w) > 0; };
  std::vector<ReadSymbol> evidence = kept;
  evidence.insert(evidence.end(), other.begin(), other.end());
  put_latin_words(kept, evidence, words);
  keep_closing_mark(kept, other);
  has_stray_character(kept, is_word);
  take_characters_that_make_words(kept, other, is_word);

  // The signs told by shape, on a small picture from the rest of the input.
  GreyImage picture(64, 24);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x)
      picture.at(x, y) = in.empty() ? 255 : static_cast<std::uint8_t>(in.next() < 128 ? 0 : 255);
  }
  mend_symbol_shapes(picture, kept);

  std::set<std::string> signs = {"·", "±", ":", "!", "。", "￥"};
  for (const ReadSymbol &s : kept) {
    if (signs.count(s.text))
      continue;
    for (char c : s.text)
      check(known.count(c) > 0);
  }
  text_of(kept);
  return 0;
}
