#include "service/recognition/text_cleanup.h"

#include <optional>

#include "service/recognition/characters.h"
#include "service/wire/utf8.h"

namespace ocr_service {
namespace {

bool is_space(char32_t c) {
  return c == U' ' || c == U'\t';
}
bool is_ascii_alnum(char32_t c) {
  return is_ascii_digit(c) || is_ascii_letter(c);
}

// The nearest character before (step -1) or after (step +1) index that is not
// a space.
std::optional<char32_t> neighbour(const std::u32string &text, std::size_t index, int step) {
  for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(index) + step;
       i >= 0 && i < static_cast<std::ptrdiff_t>(text.size()); i += step) {
    if (!is_space(text[i]))
      return text[i];
  }
  return std::nullopt;
}

bool cjk_at(const std::u32string &text, std::size_t index, int step) {
  auto c = neighbour(text, index, step);
  return c && is_cjk(*c);
}

char32_t fullwidth_of(char32_t c) {
  switch (c) {
  case U',':
    return U'，';
  case U':':
    return U'：';
  case U';':
    return U'；';
  case U'?':
    return U'？';
  case U'!':
    return U'！';
  case U'.':
    return U'。';
  case U'(':
    return U'（';
  case U')':
    return U'）';
  default:
    return c;
  }
}

bool converts_alone(const std::u32string &text, std::size_t i) {
  char32_t c = text[i];
  if (c == U'.') {
    // A full stop closes a Chinese sentence; "v1.2", "文件.txt" and "..." stay.
    bool dot_run = (i > 0 && text[i - 1] == U'.') || (i + 1 < text.size() && text[i + 1] == U'.');
    auto after = neighbour(text, i, +1);
    return !dot_run && cjk_at(text, i, -1) && !(after && is_ascii_alnum(*after));
  }
  if (c == U',' || c == U':' || c == U';' || c == U'?' || c == U'!' || c == U'(' || c == U')')
    return cjk_at(text, i, -1) || cjk_at(text, i, +1);
  return false;
}

bool opens_after(char32_t c) {
  return is_clause_mark(c) || c == U'（' || c == U':' || c == U',';
}
bool closes_before(char32_t c) {
  return is_clause_mark(c) || c == U'）';
}

// A straight double quote touching Chinese is a curly one: closing at the
// line's end or before a mark, opening at its start or after a mark, and
// otherwise the other of the last quote.
char32_t curly_quote(const std::u32string &text, std::size_t i, bool &quoting) {
  auto before = neighbour(text, i, -1), after = neighbour(text, i, +1);
  bool closing = !after || closes_before(*after)   ? true
                 : !before || opens_after(*before) ? false
                                                   : quoting;
  quoting = !closing;
  return closing ? U'”' : U'“';
}

// Parentheses change as a pair, so that "函数(x)" does not end up half-wide.
std::u32string convert_punctuation(const std::u32string &text) {
  std::u32string out = text;
  std::vector<std::size_t> open;
  bool quoting = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == U'“' || text[i] == U'”')
      quoting = text[i] == U'“';
    // The mark before it is already full-width: "见!"" is "见！”".
    bool touches_cjk =
        (i > 0 && is_cjk(out[i - 1])) || (i + 1 < text.size() && is_cjk(text[i + 1]));
    if (text[i] == U'"' && touches_cjk) {
      out[i] = curly_quote(text, i, quoting);
    } else if (text[i] == U'(') {
      open.push_back(i);
    } else if (text[i] == U')' && !open.empty()) {
      std::size_t start = open.back();
      open.pop_back();
      if (converts_alone(text, start) || converts_alone(text, i)) {
        out[start] = U'（';
        out[i] = U'）';
      }
    } else if (converts_alone(text, i)) {
      out[i] = fullwidth_of(text[i]);
    }
  }
  for (std::size_t start : open) {
    if (converts_alone(text, start))
      out[start] = U'（';
  }
  return out;
}

// The Chinese model often reads a full-width opening parenthesis as an angle
// bracket; an angle bracket closed by a parenthesis is one.
void mend_parentheses(std::u32string &text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != U'〈')
      continue;
    std::size_t close = text.find_first_of(U"〉）", i + 1);
    if (close != std::u32string::npos && text[close] == U'）')
      text[i] = U'（';
  }
}

bool has_han_between(const std::u32string &text, std::size_t from, std::size_t to) {
  for (std::size_t i = from + 1; i < to; ++i) {
    if (is_han(text[i]))
      return true;
  }
  return false;
}

// The recogniser reads a full-width parenthesis as ASCII now and then, but
// not the room the full-width one leaves: a pair set apart from the Chinese
// before it ("请求超时 (30 秒)") and holding Chinese is full-width, while a
// menu's "打印(P)" and "长边(标准)" touch the word before. So is a pair read
// half one width, half the other ("（30秒)").
void match_parenthesis_widths(std::u32string &text) {
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == U'(' || text[i] == U'（') {
      open.push_back(i);
    } else if ((text[i] == U')' || text[i] == U'）') && !open.empty()) {
      std::size_t start = open.back();
      open.pop_back();
      bool mixed = (text[start] == U'（') != (text[i] == U'）');
      bool set_apart = start >= 2 && is_space(text[start - 1]) && is_han(text[start - 2]) &&
                       has_han_between(text, start, i);
      if (mixed || set_apart)
        text[start] = U'（', text[i] = U'）';
    }
  }
}

std::u32string remove_spaces(const std::u32string &text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    if (!is_space(text[i])) {
      out.push_back(text[i++]);
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && is_space(text[end]))
      ++end;
    bool has_before = !out.empty(), has_after = end < text.size();
    char32_t before = has_before ? out.back() : 0, after = has_after ? text[end] : 0;
    bool drop = !has_before || !has_after || (is_cjk(before) && is_cjk(after)) ||
                is_fullwidth_punctuation(before) || is_fullwidth_punctuation(after);
    if (!drop)
      out.append(text, i, end - i);
    i = end;
  }
  return out;
}

std::string_view trim(std::string_view text) {
  const char *spaces = " \t\r\n\f\v";
  std::size_t first = text.find_first_not_of(spaces);
  if (first == std::string_view::npos)
    return {};
  return text.substr(first, text.find_last_not_of(spaces) - first + 1);
}

} // namespace

std::string clean_chinese_line(std::string_view line) {
  std::u32string text = convert_punctuation(utf8_to_u32(trim(line)));
  mend_parentheses(text);
  return u32_to_utf8(remove_spaces(text));
}

std::string clean_learned_line(std::string_view line) {
  std::u32string text = utf8_to_u32(trim(line));
  match_parenthesis_widths(text);
  mend_parentheses(text);
  return u32_to_utf8(remove_spaces(text));
}

std::vector<std::string> clean_lines(const std::vector<std::string> &lines, bool chinese) {
  std::vector<std::string> out;
  for (const std::string &line : lines) {
    std::string cleaned = chinese ? clean_chinese_line(line) : std::string(trim(line));
    if (!cleaned.empty())
      out.push_back(std::move(cleaned));
  }
  return out;
}

} // namespace ocr_service
