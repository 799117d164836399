#include "service/recognition/line_mend.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "service/recognition/characters.h"
#include "service/wire/utf8.h"

namespace ocr_service {
namespace {

bool is_rule_stroke(char32_t c) {
  switch (c) {
  case U'|':
  case U'_':
  case U'-':
  case U'=':
  case U'~':
  case U'¦':
  case U'—':
  case U'–':
  case U'―':
  case U'─':
  case U'│':
  case U'┃':
  case U'━':
  case U'丨':
  case U'一':
  case U'！':
  case U'!':
  case U'l':
  case U'I':
  case U'[':
  case U']':
  case U'/':
  case U'\\':
    return true;
  default:
    return false;
  }
}

char32_t at(const std::u32string &text, std::size_t i) {
  return i < text.size() ? text[i] : 0;
}

// The number that starts at i (digits only), and where it ends.
std::optional<std::int64_t> number_at(const std::u32string &text, std::size_t &i) {
  std::size_t start = i;
  std::int64_t value = 0;
  while (i < text.size() && is_ascii_digit(text[i]) && i - start < 12)
    value = value * 10 + (text[i++] - U'0');
  if (i == start)
    return std::nullopt;
  return value;
}

std::size_t skip_spaces(const std::u32string &text, std::size_t i) {
  while (i < text.size() && text[i] == U' ')
    ++i;
  return i;
}

// Before a number: characters the Chinese model reads for a yen sign, and
// the sign itself, which the model sets apart from its number.
void mend_yen(std::u32string &text, bool chinese) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    bool looks = c == U'￥' || c == U'Y' || c == U'¥' || c == U'半' || c == U'圣' || c == U'壮' ||
                 c == U'羊' || c == U'丫' || c == U'芏' || c == U'兰' || c == U'竺' || c == U'至';
    if (!looks || !is_ascii_digit(at(text, skip_spaces(text, i + 1))))
      continue;
    char32_t before = i > 0 ? text[i - 1] : U' ';
    if (is_ascii_letter(before) || is_ascii_digit(before))
      continue; // "Y2K", "1至5"
    std::size_t end = skip_spaces(text, i + 1);
    number_at(text, end);
    if (is_ascii_letter(at(text, end)))
      continue; // "Y2K"
    // "截至2024年" is "as of"; a price has no such ending.
    if (c == U'至' && (!chinese || at(text, end) == U'年' || at(text, end) == U'月' ||
                       at(text, end) == U'日' || before == U'截' || before == U'直'))
      continue;
    if (c != U'Y' && c != U'¥' && c != U'￥' && !chinese)
      continue;
    // The sign stands right before its number.
    text = text.substr(0, i) + U"￥" + text.substr(skip_spaces(text, i + 1));
  }
  // A price has one sign: the sign read twice ("¥￥5469", "¥ 兰 3492") is one sign.
  auto is_yen = [](char32_t c) { return c == U'￥' || c == U'¥'; };
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::size_t next = skip_spaces(text, i + 1);
    if (is_yen(text[i]) && is_yen(at(text, next)) &&
        is_ascii_digit(at(text, skip_spaces(text, next + 1))))
      text.erase(i, next - i);
  }
}

// "Brand@ Studio", "专业版%": a registered or trade mark sign read as the
// sign it looks like. Right after a word and before no letter or digit, an
// at sign starts no address and a per cent sign follows no number.
void mend_marks(std::u32string &text) {
  for (std::size_t i = 1; i < text.size(); ++i) {
    char32_t before = text[i - 1], after = at(text, i + 1);
    if (!(is_ascii_letter(before) || is_han(before)) || is_ascii_letter(after) ||
        is_ascii_digit(after) || after == U'.' || after == U'_' || after == U'-')
      continue;
    // "user@ 2018" may be an address cut short before a number.
    if (text[i] == U'@' && !is_ascii_digit(at(text, skip_spaces(text, i + 1))))
      text[i] = U'®';
    else if (text[i] == U'%')
      text[i] = U'™';
  }
}

// "Version 6.3 Cbuild 2109)": a closing parenthesis that nothing opened, and
// before it a word glued to a C, which is the opening one misread.
void mend_open_parenthesis(std::u32string &text) {
  int open = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == U'(' || text[i] == U'（')
      ++open;
    else if ((text[i] == U')' || text[i] == U'）') && open > 0)
      --open;
    else if (text[i] == U')') {
      for (std::size_t j = i; j-- > 0;) {
        bool word_start = j == 0 || text[j - 1] == U' ';
        if (word_start && (text[j] == U'C' || text[j] == U'c') && j + 2 < i &&
            text[j + 1] >= U'a' && text[j + 1] <= U'z') {
          text[j] = U'(';
          break;
        }
      }
      return;
    }
  }
}

// "e628" in a Chinese line: the Chinese model takes the euro sign for a
// small e; a lone e before a number is no word there.
void mend_euro(std::u32string &text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != U'e' || !is_ascii_digit(text[i + 1]))
      continue;
    if (i > 0 &&
        (is_ascii_letter(text[i - 1]) || is_ascii_digit(text[i - 1]) || text[i - 1] == U'.'))
      continue;
    std::size_t end = i + 1;
    number_at(text, end);
    if (!is_ascii_letter(at(text, end)))
      text[i] = U'€';
  }
}

// "26°C", "26 'C", "26%C", "26YC", "26C" in a Chinese line: degrees Celsius.
void mend_celsius(std::u32string &text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (!is_ascii_digit(text[i]))
      continue;
    std::size_t j = skip_spaces(text, i + 1);
    std::size_t mark = j;
    char32_t m = at(text, j);
    if (m == U'°' || m == U'"' || m == U'\'' || m == U'”' || m == U'“' || m == U'*' || m == U'º' ||
        m == U'’' || m == U'o' || m == U'%' || m == U'Y')
      ++j;
    // "3C产品" is a word, not a temperature.
    if ((at(text, j) != U'C' && at(text, j) != U'c') || is_ascii_letter(at(text, j + 1)) ||
        is_ascii_digit(at(text, j + 1)) || is_han(at(text, skip_spaces(text, j + 1))))
      continue;
    if (j == mark && at(text, j) == U'c')
      continue; // "5c" alone is too little to go on
    text = text.substr(0, i + 1) + U"℃" + text.substr(j + 1);
  }
}

// A degree sign read before "℃", which already holds one ("-1°℃").
void mend_degree_before_celsius(std::u32string &text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    // The sign's ring read as a mark of its own after a number: "17"℃", "17'℃".
    bool ring = text[i] == U'°' ||
                (i > 0 && is_ascii_digit(text[i - 1]) &&
                 (text[i] == U'"' || text[i] == U'\'' || text[i] == U'”' || text[i] == U'’'));
    if (ring && at(text, skip_spaces(text, i + 1)) == U'℃')
      text.erase(i, skip_spaces(text, i + 1) - i);
  }
}

// The names of keys in a menu's shortcuts ("Ctrl+Alt+T"), where "l" and "1",
// "I" and "l", "O" and "0" look alike in the small fonts of menus.
char32_t key_name_form(char32_t c) {
  if (c == U'1' || c == U'I' || c == U'l' || c == U'|' || c == U'i')
    return U'l';
  if (c == U'0' || c == U'O' || c == U'o')
    return U'o';
  return c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c;
}

std::optional<std::u32string> key_name_like(const std::u32string &word) {
  static const std::u32string names[] = {U"Ctrl",  U"Alt",  U"Shift", U"Del",      U"Esc",
                                         U"Tab",   U"Home", U"End",   U"Ins",      U"Enter",
                                         U"Space", U"PgUp", U"PgDn",  U"Backspace"};
  for (const std::u32string &name : names) {
    if (name.size() != word.size())
      continue;
    bool same = true;
    for (std::size_t k = 0; k < name.size() && same; ++k)
      same = key_name_form(name[k]) == key_name_form(word[k]);
    if (same)
      return name;
  }
  return std::nullopt;
}

bool is_key_name_character(char32_t c) {
  return is_ascii_letter(c) || is_ascii_digit(c) || c == U'|';
}

// A word joined to a shortcut's "+" that reads as a key name is that key
// ("Ctr1+P", "A1t+F4"), and so is such a word read in two ("Ctr 1+A").
void mend_key_names(std::u32string &text) {
  std::size_t previous_start = std::u32string::npos, previous_end = 0;
  for (std::size_t start = 0; start < text.size();) {
    if (!is_key_name_character(text[start])) {
      ++start;
      continue;
    }
    std::size_t end = start;
    while (end < text.size() && is_key_name_character(text[end]))
      ++end;
    if (end < text.size() && text[end] == U'+') {
      std::size_t from = start;
      auto name = key_name_like(text.substr(start, end - start));
      if (!name && previous_start != std::u32string::npos && previous_end + 1 == start &&
          text[previous_end] == U' ') {
        std::u32string joined = text.substr(previous_start, start - 1 - previous_start) +
                                text.substr(start, end - start);
        name = key_name_like(joined);
        from = previous_start;
      }
      if (name) {
        text.replace(from, end - from, *name);
        end = from + name->size();
        start = from;
      }
    }
    previous_start = start, previous_end = end;
    start = end;
  }
}

// A menu item's access key in brackets after Chinese is a letter: "(0)" is
// "(O)".
void mend_access_key(std::u32string &text) {
  for (std::size_t i = 1; i + 2 < text.size(); ++i) {
    bool opens = text[i] == U'(' || text[i] == U'（';
    bool closes = text[i + 2] == U')' || text[i + 2] == U'）';
    std::size_t before = text[i - 1] == U' ' && i >= 2 ? i - 2 : i - 1;
    if (opens && closes && text[i + 1] == U'0' && is_han(text[before]))
      text[i + 1] = U'O';
  }
}

// A menu item's trailing ellipsis ("Save As...", "管理自定义大小...") read as two
// dots; two dots between digits ("1..10") are a range.
void mend_ellipsis(std::u32string &text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != U'.' || text[i + 1] != U'.' || (i > 0 && text[i - 1] == U'.'))
      continue;
    char32_t after = at(text, i + 2);
    if (after == U'.' || is_ascii_digit(after) || is_ascii_letter(after) || i == 0)
      continue;
    text.insert(i, 1, U'.');
    i += 2;
  }
}

// A text cursor in a field, read as a bar between two Chinese characters.
void drop_caret(std::u32string &text) {
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    std::size_t after = skip_spaces(text, i + 1);
    if (text[i] == U'|' && is_han(text[i - 1 - (text[i - 1] == U' ' && i >= 2)]) &&
        is_han(at(text, after))) {
      std::size_t from = text[i - 1] == U' ' ? i - 1 : i;
      text.erase(from, after - from);
      i = from;
    }
  }
}

// The signs that make "a ? b = c" right.
struct FittingSigns {
  bool plus, minus, times, divide;
  int count() const { return plus + minus + times + divide; }
};

FittingSigns signs_that_fit(std::int64_t a, std::int64_t b, std::int64_t c) {
  return {a + b == c, a - b == c, a * b == c, b != 0 && a == b * c};
}

bool sign_fits(char32_t s, const FittingSigns &fit) {
  return (s == U'+' && fit.plus) || ((s == U'-' || s == U'—') && fit.minus) ||
         ((s == U'×' || s == U'x' || s == U'X' || s == U'*') && fit.times) ||
         ((s == U'÷' || s == U'/') && fit.divide);
}

// "a ? b = c" where the sign between a and b was misread, as one character
// or broken in two ("102-上6=17"): the sign that makes the sum right.
void mend_sums(std::u32string &text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!is_ascii_digit(text[i]) || (i > 0 && is_ascii_digit(text[i - 1])))
      continue;
    std::size_t j = i;
    auto a = number_at(text, j);
    std::size_t sign = skip_spaces(text, j);
    std::size_t length = 1;
    while (length < 2 && sign + length < text.size() && !is_ascii_digit(text[sign + length]) &&
           text[sign + length] != U' ' && text[sign + length] != U'=')
      ++length;
    if (sign >= text.size() || is_ascii_digit(text[sign]))
      continue;
    std::size_t k = skip_spaces(text, sign + length);
    auto b = number_at(text, k);
    std::size_t equals = skip_spaces(text, k);
    if (!b || at(text, equals) != U'=')
      continue;
    std::size_t m = skip_spaces(text, equals + 1);
    auto c = number_at(text, m);
    if (!a || !c)
      continue;
    FittingSigns fit = signs_that_fit(*a, *b, *c);
    char32_t s = text[sign];
    if (length == 1 && sign_fits(s, fit)) {
      if (s == U'x' || s == U'X')
        text[sign] = U'×';
      continue;
    }
    // One misread character is taken only for the signs it is mistaken
    // for; two characters where one belongs ("55=上5=11") are a broken sign,
    // and an equals sign before "b = c" is one read as another (48=2=24):
    // there the only sign that fits replaces them.
    if ((length == 2 || s == U'=') && fit.count() == 1)
      text.replace(sign, length, fit.plus ? U"+" : fit.minus ? U"-" : fit.times ? U"×" : U"÷");
    else if (length == 2 || s == U'=')
      continue;
    else if (fit.times)
      text[sign] = U'×';
    else if (fit.divide)
      text[sign] = U'÷';
  }
}

// "1920x1080" and "3 x 4" in a Chinese line: a multiplication sign; the sign
// read twice ("1920xX1080") is one sign.
void mend_times(std::u32string &text) {
  auto is_times = [](char32_t c) { return c == U'x' || c == U'X' || c == U'×'; };
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    if (!is_times(text[i]))
      continue;
    std::size_t length = is_times(text[i + 1]) ? 2 : 1;
    if (length == 1 && text[i] == U'×')
      continue;
    std::size_t before = i - 1, after = skip_spaces(text, i + length);
    while (before > 0 && text[before] == U' ')
      --before;
    if (!is_ascii_digit(text[before]) || !is_ascii_digit(at(text, after)))
      continue;
    bool hex = text[before] == U'0' && (before == 0 || !is_ascii_digit(text[before - 1])) &&
               before + 1 == i;
    if (!hex)
      text.replace(i, length, U"×");
  }
}

// "© 2024": the copyright sign read as a similar mark before a year.
void mend_copyright(std::u32string &text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    std::size_t length = 1;
    if (c == U'(' && (at(text, i + 1) == U'c' || at(text, i + 1) == U'C') &&
        at(text, i + 2) == U')')
      length = 3;
    else if (c != U'@' && c != U'目' && c != U'©')
      continue;
    if (i > 0 && text[i - 1] != U' ')
      continue;
    std::size_t j = skip_spaces(text, i + length);
    std::size_t end = j;
    auto year = number_at(text, end);
    if (year && end - j == 4 && *year >= 1900 && *year <= 2100)
      text = text.substr(0, i) + U"©" + text.substr(i + length);
  }
}

// A lone dot between two Chinese words: the middle dot of names and menus.
void mend_middle_dot(std::u32string &text) {
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    char32_t c = text[i];
    if (c != U'.' && c != U'•' && c != U'・' && c != U'‧' && c != U'∙' && c != U'。')
      continue;
    if (text[i - 1] != U' ' || text[i + 1] != U' ')
      continue;
    std::size_t before = i - 1, after = skip_spaces(text, i + 1);
    while (before > 0 && text[before] == U' ')
      --before;
    if (is_han(text[before]) && is_han(at(text, after)))
      text[i] = U'·';
  }
}

// "2,3,1" for "2.3.1": groups of digits split by commas where a group after
// the first is not three digits long cannot be thousands.
void mend_version_commas(std::u32string &text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!is_ascii_digit(text[i]) || (i > 0 && (is_ascii_digit(text[i - 1]) || text[i - 1] == U',')))
      continue;
    std::size_t j = i;
    number_at(text, j);
    std::vector<std::size_t> commas;
    bool thousands = true;
    while (at(text, j) == U',' || at(text, j) == U'.') {
      std::size_t start = j + 1, end = start;
      if (!number_at(text, end))
        break;
      if (text[j] == U',') {
        commas.push_back(j);
        thousands = thousands && end - start == 3;
      }
      j = end;
    }
    if (commas.size() >= 2 && !thousands) {
      for (std::size_t comma : commas)
        text[comma] = U'.';
    }
    i = j;
  }
}

bool is_hex_digit(char32_t c) {
  return is_ascii_digit(c) || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F');
}

bool starts_word_at(const std::u32string &text, std::size_t i) {
  return i == 0 || !(is_ascii_letter(text[i - 1]) || is_ascii_digit(text[i - 1]));
}

// Letters whose capital is the small letter drawn larger (c, s, x) are read
// in either case; where the way such text is written is fixed, it is
// written so: "0x" before hexadecimal digits, "Ctrl+" and "Shift+" in a
// shortcut.
void mend_letter_case(std::u32string &text) {
  for (std::size_t i = 0; i + 3 < text.size(); ++i) {
    if (text[i] == U'0' && text[i + 1] == U'X' && starts_word_at(text, i) &&
        is_hex_digit(text[i + 2]) && is_hex_digit(text[i + 3]))
      text[i + 1] = U'x';
  }
  for (std::u32string key : {U"ctrl+", U"shift+"}) {
    for (std::size_t i = text.find(key); i != std::u32string::npos; i = text.find(key, i + 1)) {
      if (starts_word_at(text, i))
        text[i] = static_cast<char32_t>(text[i] - U'a' + U'A');
    }
  }
  // The letter key of a shortcut is written as a capital: "Ctrl+x" is "Ctrl+X".
  for (std::u32string key : {U"Ctrl+", U"Alt+", U"Shift+"}) {
    for (std::size_t i = text.find(key); i != std::u32string::npos; i = text.find(key, i + 1)) {
      std::size_t letter = i + key.size();
      char32_t c = at(text, letter);
      if (c >= U'a' && c <= U'z' && !is_ascii_letter(at(text, letter + 1)))
        text[letter] = c - U'a' + U'A';
    }
  }
}

} // namespace

bool is_noise_line(std::string_view line, float confidence) {
  bool strokes_only = true, has_word = false;
  for (char32_t c : utf8_to_u32(line)) {
    if (c == U' ' || c == U'\t' || c == U'\n' || c == U'\r')
      continue;
    if (is_rule_stroke(c))
      continue;
    strokes_only = false;
    // Letters, digits, Chinese and symbols such as ￥ or ℃ are words; dots,
    // commas and quotes are not.
    has_word = has_word || is_ascii_digit(c) || is_ascii_letter(c) || is_han(c) ||
               (c > 0x7F && !is_fullwidth_punctuation(c) && (c < 0x2000 || c > 0x206F));
  }
  return strokes_only || (!has_word && confidence < kNoiseConfidence);
}

std::string mend_symbols(std::string_view line) {
  std::u32string text = utf8_to_u32(line);
  bool chinese = has_han(text);
  mend_yen(text, chinese);
  mend_sums(text);
  mend_copyright(text);
  mend_marks(text);
  mend_open_parenthesis(text);
  mend_version_commas(text);
  mend_letter_case(text);
  mend_degree_before_celsius(text);
  mend_key_names(text);
  mend_ellipsis(text);
  if (chinese) {
    drop_caret(text);
    mend_access_key(text);
    mend_celsius(text);
    mend_euro(text);
    mend_times(text);
    mend_middle_dot(text);
  }
  return u32_to_utf8(text);
}

} // namespace ocr_service
