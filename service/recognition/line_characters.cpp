#include "service/recognition/line_characters.h"

#include <algorithm>

#include "service/wire/utf8.h"

namespace ocr_service {
namespace {

bool is_space(char32_t c) {
  return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == U'\u3000';
}

// One symbol per character: a symbol of several characters has its box
// shared out evenly between them, left to right.
std::vector<ReadSymbol> single_characters(const std::vector<ReadSymbol> &symbols) {
  std::vector<ReadSymbol> pieces;
  for (const ReadSymbol &s : symbols) {
    std::u32string text = utf8_to_u32(s.text);
    std::erase_if(text, is_space);
    int n = static_cast<int>(text.size());
    for (int i = 0; i < n; ++i) {
      ReadSymbol piece = s;
      piece.text = u32_to_utf8(text.substr(i, 1));
      piece.left = s.left + (s.right - s.left) * i / n;
      piece.right = s.left + (s.right - s.left) * (i + 1) / n;
      pieces.push_back(std::move(piece));
    }
  }
  return pieces;
}

std::vector<ReadSymbol> shared_out(const RecognizedLine &line, const std::u32string &text) {
  std::vector<ReadSymbol> chars;
  int n = static_cast<int>(text.size());
  for (int i = 0; i < n; ++i) {
    ReadSymbol c;
    c.text = u32_to_utf8(text.substr(i, 1));
    c.left = line.left + (line.right - line.left) * i / n;
    c.right = line.left + (line.right - line.left) * (i + 1) / n;
    c.top = line.top;
    c.bottom = line.bottom;
    c.confidence = line.confidence;
    chars.push_back(std::move(c));
  }
  return chars;
}

// The models' boxes of single characters are loose: a line model reports
// the whole cut's height, and a character taken from the other model's
// reading may reach over its neighbours. Each box is kept inside the line,
// and ends where the next character begins.
void fit_to_line(std::vector<ReadSymbol> &chars, const RecognizedLine &line) {
  for (std::size_t i = 0; i < chars.size(); ++i) {
    ReadSymbol &c = chars[i];
    c.left = std::clamp(c.left, line.left, line.right);
    c.right = std::clamp(c.right, c.left, line.right);
    c.top = std::clamp(c.top, line.top, line.bottom);
    c.bottom = std::clamp(c.bottom, c.top, line.bottom);
    if (i + 1 < chars.size() && chars[i + 1].left > c.left && chars[i + 1].left < c.right)
      c.right = chars[i + 1].left;
  }
}

} // namespace

std::vector<ReadSymbol> characters_of(const RecognizedLine &line,
                                      const std::vector<ReadSymbol> &symbols) {
  std::u32string text = utf8_to_u32(line.text);
  std::erase_if(text, is_space);
  std::vector<ReadSymbol> pieces = single_characters(symbols);
  if (pieces.empty())
    return shared_out(line, text);
  // A mend replaces a character or two, a clean-up drops one now and then:
  // a character is looked for a few symbols ahead before the symbol in its
  // place is taken for it.
  constexpr std::size_t kLookAhead = 3;
  std::vector<ReadSymbol> chars;
  std::size_t next = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::string wanted = u32_to_utf8(text.substr(i, 1));
    std::size_t found = next;
    while (found < pieces.size() && found < next + kLookAhead && pieces[found].text != wanted)
      ++found;
    std::size_t take = found < pieces.size() && found < next + kLookAhead
                           ? found
                           : std::min(next, pieces.size() - 1);
    ReadSymbol c = pieces[take];
    c.text = wanted;
    chars.push_back(std::move(c));
    // With more characters left than symbols, an unmatched character was
    // added by a mend and leaves the symbol for the characters after it.
    bool matched = take == found;
    if (matched || text.size() - i <= pieces.size() - next)
      next = take + 1;
  }
  fit_to_line(chars, line);
  return chars;
}

} // namespace ocr_service
