#include "service/recognition/reading_merge.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>

#include "service/recognition/characters.h"
#include "service/wire/utf8.h"

namespace ocr_service {
namespace {

// Below this, the English model's word may be its reading of Chinese.
constexpr float kSureWord = 85;
constexpr float kSureMark = 85;
constexpr std::size_t kMaxComparedPairs = 250000;

bool is_word(const LatinWord &word) {
  if (word.text.size() < 2 || word.confidence < kSureWord)
    return false;
  bool letter = false;
  for (char c : word.text) {
    if (c <= ' ' || c > '~')
      return false;
    letter = letter || is_ascii_letter(c);
  }
  return letter;
}

bool across(const ReadSymbol &s, const LatinWord &word) {
  int middle = (s.left + s.right) / 2;
  return middle >= word.left && middle < word.right;
}

bool saw_latin(const std::vector<ReadSymbol> &evidence, const LatinWord &word) {
  return std::any_of(evidence.begin(), evidence.end(), [&](const ReadSymbol &s) {
    return across(s, word) && s.text.size() == 1 && is_ascii_letter(s.text[0]);
  });
}

bool is_closing_mark(const std::string &text) {
  static const char *const kMarks[] = {"。", ".", "！", "!",  "？", "?",
                                       "…",  "”", "\"", "」", "）", ")"};
  return std::find(std::begin(kMarks), std::end(kMarks), text) != std::end(kMarks);
}

// Marks inside a Latin word ("Wi-Fi", "Node.js", "report_final.docx") that
// the Chinese model drops between letters.
bool is_inner_mark(char c) {
  return c == '.' || c == '-' || c == '_' || c == '/' || c == ':' || c == '@';
}

// True when `read` is `word` with one or more of its inner marks left out.
bool lacks_inner_marks(const std::string &read, const std::string &word) {
  std::size_t i = 0, skipped = 0;
  for (std::size_t j = 0; j < word.size(); ++j) {
    if (i < read.size() && read[i] == word[j]) {
      ++i;
    } else if (is_inner_mark(word[j]) && i > 0 && j + 1 < word.size()) {
      ++skipped;
    } else {
      return false;
    }
  }
  return i == read.size() && skipped > 0;
}

bool is_han_character(const ReadSymbol &s) {
  return is_one_han(s.text);
}

// Pairs of positions (a, b) of the characters the two readings hold
// differently, where a stretch between characters both read alike has as
// many characters on both sides.
std::vector<std::pair<std::size_t, std::size_t>> substitutions(const std::vector<ReadSymbol> &a,
                                                               const std::vector<ReadSymbol> &b) {
  // Longest common subsequence of the two readings; a line is a few dozen
  // characters, and one of thousands is not compared at all.
  std::size_t n = a.size(), m = b.size();
  if (n * m > kMaxComparedPairs)
    return {};
  std::vector<std::vector<int>> common(n + 1, std::vector<int>(m + 1, 0));
  for (std::size_t i = n; i-- > 0;) {
    for (std::size_t j = m; j-- > 0;) {
      common[i][j] = a[i].text == b[j].text ? common[i + 1][j + 1] + 1
                                            : std::max(common[i + 1][j], common[i][j + 1]);
    }
  }
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  std::size_t i = 0, j = 0, gap_i = 0, gap_j = 0;
  auto close_gap = [&] {
    if (i - gap_i == j - gap_j) {
      for (std::size_t k = 0; k < i - gap_i; ++k)
        pairs.emplace_back(gap_i + k, gap_j + k);
    }
  };
  while (i < n && j < m) {
    if (a[i].text == b[j].text) {
      close_gap();
      ++i, ++j;
      gap_i = i, gap_j = j;
    } else if (common[i + 1][j] >= common[i][j + 1]) {
      ++i;
    } else {
      ++j;
    }
  }
  i = n, j = m;
  close_gap();
  return pairs;
}

// Digits and strokes the Chinese model reads for the letters they look like.
bool looks_like_letter(char read, char letter) {
  static const char *const kPairs[] = {"8B", "0O", "0D", "1I", "1l", "|I", "|l", "5S", "2Z", "6G"};
  for (const char *pair : kPairs) {
    if (pair[0] == read && pair[1] == letter)
      return true;
  }
  return false;
}

// True when `word` is a word of letters, or a number with its unit after it
// ("16GB"), and `read` is it with one or more of those letters read as the
// digit or stroke they look like ("US8" for "USB", "AP|" for "API", "166B"
// for "16GB").
bool letters_read_as_digits(const std::string &read, const std::string &word) {
  std::size_t letters =
      std::find_if(word.begin(), word.end(), [](char c) { return is_ascii_letter(c); }) -
      word.begin();
  if (read.size() != word.size() || letters == word.size() ||
      !std::all_of(word.begin(), word.begin() + letters,
                   [](char c) { return is_ascii_digit(c); }) ||
      !std::all_of(word.begin() + letters, word.end(), [](char c) { return is_ascii_letter(c); }))
    return false;
  bool any = false;
  for (std::size_t i = 0; i < read.size(); ++i) {
    if (read[i] == word[i])
      continue;
    if (i < letters || !looks_like_letter(read[i], word[i]))
      return false;
    any = true;
  }
  return any;
}

// A signed number or a percentage ("+4%", "-12.5", "37%"), read surely.
bool is_sure_number(const LatinWord &word) {
  const std::string &t = word.text;
  if (word.confidence < kSureWord || t.empty())
    return false;
  bool sign = t[0] == '+' || t[0] == '-';
  bool percent = t.back() == '%';
  std::size_t begin = sign, end = t.size() - percent;
  if ((!sign && !percent) || begin >= end || !is_ascii_digit(t[begin]) ||
      !is_ascii_digit(t[end - 1]))
    return false;
  return std::all_of(t.begin() + begin, t.begin() + end,
                     [](char c) { return is_ascii_digit(c) || c == '.' || c == ','; });
}

// True when `read` is the number `word` with some of its digits read as
// letters or marks and none as digits ("+d&%" for "+4%").
bool digits_read_as_letters(const std::string &read, const std::string &number) {
  std::size_t prefix = 0;
  while (prefix < read.size() && prefix < number.size() && read[prefix] == number[prefix])
    ++prefix;
  std::size_t suffix = 0;
  while (suffix < read.size() - prefix && suffix < number.size() - prefix &&
         read[read.size() - 1 - suffix] == number[number.size() - 1 - suffix])
    ++suffix;
  std::string read_middle = read.substr(prefix, read.size() - prefix - suffix);
  std::string number_middle = number.substr(prefix, number.size() - prefix - suffix);
  return !number_middle.empty() &&
         std::any_of(number_middle.begin(), number_middle.end(), is_ascii_digit) &&
         std::any_of(read_middle.begin(), read_middle.end(), is_ascii_letter) &&
         std::all_of(read_middle.begin(), read_middle.end(),
                     [](char c) { return c > ' ' && c <= '~' && !is_ascii_digit(c); });
}

// Marks a word may end with ("16GB," before a Chinese comma): they are left
// as the Chinese model read them.
bool is_end_mark(const std::string &text) {
  std::u32string mark = utf8_to_u32(text);
  return mark.size() == 1 &&
         (std::u32string_view(U",.;:!?").find(mark[0]) != std::u32string_view::npos ||
          is_clause_mark(mark[0]));
}

// The symbols from `first` to `end` made to read `text`: only those that
// differ from it are replaced, so that the characters read alike keep their
// boxes (and a sign among them can still be told by its shape).
void replace_differing(std::vector<ReadSymbol> &symbols, std::vector<ReadSymbol>::iterator first,
                       std::vector<ReadSymbol>::iterator end, const std::string &text,
                       float confidence) {
  auto from = first;
  std::size_t prefix = 0;
  while (from != end && text.compare(prefix, from->text.size(), from->text) == 0) {
    prefix += from->text.size();
    ++from;
  }
  auto to = end;
  std::size_t suffix = 0;
  while (to != from && prefix + suffix + std::prev(to)->text.size() <= text.size() &&
         text.compare(text.size() - suffix - std::prev(to)->text.size(), std::prev(to)->text.size(),
                      std::prev(to)->text) == 0) {
    suffix += std::prev(to)->text.size();
    --to;
  }
  std::string differing = text.substr(prefix, text.size() - prefix - suffix);
  ReadSymbol middle = from != end ? *from : *std::prev(from);
  middle.text = differing;
  if (from != to) {
    middle.left = from->left;
    middle.right = std::prev(to)->right;
  } else {
    middle.left = middle.right = from != first ? std::prev(from)->right : first->left;
  }
  middle.starts_word = from == first && first->starts_word;
  middle.confidence = confidence;
  auto at = symbols.erase(from, to);
  if (!differing.empty())
    symbols.insert(at, middle);
}

using SymbolIterator = std::vector<ReadSymbol>::iterator;

// The word without the marks it ends with ("16GB," has a comma).
std::string without_end_marks(std::string text) {
  while (text.size() > 1 && is_end_mark(text.substr(text.size() - 1)))
    text.pop_back();
  return text;
}

bool any_across(SymbolIterator from, SymbolIterator end, const LatinWord &word) {
  return std::any_of(from, end, [&](const ReadSymbol &s) { return across(s, word); });
}

// A Latin word the Chinese model read without the marks inside it or with a
// letter read as a digit, or a number with digits read as letters, between
// `first` and `last` (the symbols across the word). The character boxes are
// rough: a Chinese neighbour may lie partly across the word, and is no part
// of it. The marks the word ends with stay as they were read. True when the
// word was put in.
bool put_misread_word(std::vector<ReadSymbol> &symbols, SymbolIterator first, SymbolIterator last,
                      const LatinWord &word, const std::string &core, bool number) {
  auto begin = first;
  while (begin != last && has_han(begin->text))
    ++begin;
  auto latin_end = last;
  while (latin_end != begin && has_han(std::prev(latin_end)->text))
    --latin_end;
  auto end = latin_end;
  while (end != begin && is_end_mark(std::prev(end)->text))
    --end;
  std::string read;
  bool latin_only = true;
  for (auto it = begin; it != end; ++it) {
    read += it->text;
    latin_only = latin_only && !has_han(it->text);
  }
  bool misread = latin_only && begin != end &&
                 (number ? digits_read_as_letters(read, core)
                         : lacks_inner_marks(read, core) || letters_read_as_digits(read, core));
  // A mark left out of the word has to end the word as read.
  bool ends_word = end == latin_end || latin_end == symbols.end() || latin_end->starts_word ||
                   has_han(latin_end->text) || is_end_mark(latin_end->text);
  if (!misread || !ends_word || any_across(last, symbols.end(), word))
    return false;
  replace_differing(symbols, begin, end, core, word.confidence);
  return true;
}

// The one Chinese character read between `first` and `last` stands for the
// letters of the word that the Latin read around it lacks: "o虽" for "org",
// "由t" for "Alt". True when the word was put in its place.
bool put_word_for_character(std::vector<ReadSymbol> &symbols, SymbolIterator first,
                            SymbolIterator last, const LatinWord &word) {
  std::string before, after;
  int chinese = 0;
  for (auto it = first; it != last; ++it) {
    bool han = has_han(it->text);
    chinese += han;
    (chinese == 0 ? before : after) += han ? "" : it->text;
  }
  if (first == last || chinese != 1 || before.size() + after.size() >= word.text.size() ||
      word.text.compare(0, before.size(), before) != 0 ||
      word.text.compare(word.text.size() - after.size(), after.size(), after) != 0 ||
      any_across(last, symbols.end(), word))
    return false;
  ReadSymbol replacement{word.text, word.left, first->top, word.right, first->bottom, true};
  first = symbols.erase(first, last);
  first = symbols.insert(first, replacement);
  if (++first != symbols.end())
    first->starts_word = true;
  return true;
}

bool put_latin_word(std::vector<ReadSymbol> &symbols, const std::vector<ReadSymbol> &evidence,
                    const LatinWord &word) {
  std::string core = without_end_marks(word.text);
  bool number = is_sure_number({core, word.left, word.right, word.confidence});
  if ((!is_word(word) && !number) || !saw_latin(evidence, word))
    return false;
  auto first = std::find_if(symbols.begin(), symbols.end(),
                            [&](const ReadSymbol &s) { return across(s, word); });
  auto last =
      std::find_if(first, symbols.end(), [&](const ReadSymbol &s) { return !across(s, word); });
  if (put_misread_word(symbols, first, last, word, core, number))
    return true;
  return !number && put_word_for_character(symbols, first, last, word);
}

} // namespace

bool take_characters_that_make_words(std::vector<ReadSymbol> &kept,
                                     const std::vector<ReadSymbol> &other,
                                     const std::function<bool(const std::string &)> &is_word) {
  auto makes_word = [&](std::size_t i, const std::string &text) {
    bool left = i > 0 && is_han_character(kept[i - 1]) && is_word(kept[i - 1].text + text);
    bool right =
        i + 1 < kept.size() && is_han_character(kept[i + 1]) && is_word(text + kept[i + 1].text);
    return left || right;
  };
  bool changed = false;
  for (auto [i, j] : substitutions(kept, other)) {
    if (!is_han_character(kept[i]) || !is_han_character(other[j]) || makes_word(i, kept[i].text) ||
        !makes_word(i, other[j].text))
      continue;
    kept[i].text = other[j].text;
    changed = true;
  }
  return changed;
}

bool has_stray_character(const std::vector<ReadSymbol> &symbols,
                         const std::function<bool(const std::string &)> &is_word) {
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    if (!is_han_character(symbols[i]))
      continue;
    bool left = i > 0 && is_han_character(symbols[i - 1]);
    bool right = i + 1 < symbols.size() && is_han_character(symbols[i + 1]);
    if ((left || right) && !is_word(symbols[i].text) &&
        !(left && is_word(symbols[i - 1].text + symbols[i].text)) &&
        !(right && is_word(symbols[i].text + symbols[i + 1].text)))
      return true;
  }
  return false;
}

bool keep_closing_mark(std::vector<ReadSymbol> &kept, const std::vector<ReadSymbol> &other) {
  if (kept.empty() || other.empty() || is_closing_mark(kept.back().text))
    return false;
  const ReadSymbol &mark = other.back();
  if (!is_closing_mark(mark.text) || mark.confidence < kSureMark ||
      mark.left + mark.right <= kept.back().left + kept.back().right)
    return false;
  kept.push_back(mark);
  kept.back().starts_word = false;
  return true;
}

bool put_latin_words(std::vector<ReadSymbol> &symbols, const std::vector<ReadSymbol> &evidence,
                     const std::vector<LatinWord> &words) {
  bool changed = false;
  for (const LatinWord &word : words)
    changed = put_latin_word(symbols, evidence, word) || changed;
  return changed;
}

// Tesseract's reading of a line merged into the learned recogniser's.

namespace {

// Below it a digit the recogniser read where the other reading has a sign
// is the sign's.
constexpr float kUnsureDigitConfidence = 80;

} // namespace

std::vector<ReadSymbol> with_euro_signs(std::vector<ReadSymbol> symbols) {
  for (std::size_t i = 0; i + 1 < symbols.size(); ++i) {
    bool after_word = i > 0 && !symbols[i].starts_word;
    if (symbols[i].text == "e" && !after_word && is_one_of(symbols[i + 1].text, "0123456789") &&
        !symbols[i + 1].starts_word)
      symbols[i].text = "€";
  }
  return symbols;
}

bool put_unreadable_signs(std::vector<ReadSymbol> &symbols, const std::vector<ReadSymbol> &other,
                          const std::function<bool(const std::string &)> &unreadable, float sure) {
  bool put = false;
  for (const ReadSymbol &sign : other) {
    if (sign.confidence < sure || sign.text.empty() || !unreadable(sign.text))
      continue;
    // What the recogniser read where the sign stands ("@" for "©", "TM" for
    // "™", an unsure "6" for "€") gives way to it; a sure digit stays.
    auto inside = [&sign](const ReadSymbol &s) {
      int middle = (s.left + s.right) / 2;
      bool digit = s.text.size() == 1 && std::isdigit(static_cast<unsigned char>(s.text[0]));
      return middle >= sign.left && middle < sign.right &&
             (!digit || s.confidence < kUnsureDigitConfidence);
    };
    auto first = std::find_if(symbols.begin(), symbols.end(), inside);
    bool replaces = first != symbols.end();
    bool starts_word = replaces && first->starts_word;
    symbols.erase(std::remove_if(symbols.begin(), symbols.end(), inside), symbols.end());
    int centre = (sign.left + sign.right) / 2;
    auto next = std::find_if(symbols.begin(), symbols.end(), [centre](const ReadSymbol &s) {
      return (s.left + s.right) / 2 > centre;
    });
    // A sign put into a gap joins the nearer of its neighbours: "€9735",
    // "Brand®"; its own box is the true one, the recogniser's are rough.
    if (!replaces) {
      auto previous = next == symbols.begin() ? symbols.end() : next - 1;
      int before = previous == symbols.end() ? INT_MAX : sign.left - previous->right;
      int after = next == symbols.end() ? INT_MAX : next->left - sign.right;
      if (after < before) {
        starts_word = next->starts_word;
        next->starts_word = false;
      }
    }
    ReadSymbol placed = sign;
    placed.starts_word = starts_word || symbols.empty();
    symbols.insert(next, placed);
    put = true;
  }
  return put;
}

bool take_latin_reading(std::vector<ReadSymbol> &symbols, const std::vector<ReadSymbol> &other,
                        float sure) {
  if (symbols.empty() || other.empty())
    return false;
  for (const ReadSymbol &s : symbols) {
    for (char32_t c : utf8_to_u32(s.text)) {
      if (is_cjk(c)) // the gaps of Chinese text are the recogniser's to read
        return false;
    }
  }
  std::vector<ReadSymbol> taken;
  std::size_t next = 0;
  bool changed = false;
  for (const ReadSymbol &o : other) {
    if (next < symbols.size() && o.text == symbols[next].text) {
      ReadSymbol s = symbols[next++];
      if (!taken.empty() && is_one_ascii_alnum(taken.back().text) && is_one_ascii_alnum(s.text) &&
          s.starts_word != o.starts_word) {
        s.starts_word = o.starts_word;
        changed = true;
      }
      taken.push_back(std::move(s));
    } else if (o.text == "." && o.confidence >= sure) {
      taken.push_back(o);
      changed = true;
    } else {
      return false;
    }
  }
  if (next != symbols.size() || !changed)
    return false;
  taken.front().starts_word = true;
  symbols = std::move(taken);
  return true;
}

bool take_surer_marks(std::vector<ReadSymbol> &symbols, const std::vector<ReadSymbol> &other,
                      float unsure, float sure) {
  auto letter = [](const std::string &t) {
    return t.size() == 1 && std::isalpha(static_cast<unsigned char>(t[0]));
  };
  // A sign: no letter, digit, space or Chinese character.
  auto sign = [](const std::string &t) {
    std::u32string c = utf8_to_u32(t);
    return c.size() == 1 && !is_cjk(c[0]) && c[0] > U' ' && c[0] != 0xFFFD &&
           !(c[0] < 128 && std::isalnum(static_cast<int>(c[0])));
  };
  bool changed = false;
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    ReadSymbol &s = symbols[i];
    if (s.confidence >= unsure)
      continue;
    int centre = (s.left + s.right) / 2;
    auto there = std::find_if(other.begin(), other.end(), [centre](const ReadSymbol &o) {
      return o.left <= centre && centre < o.right;
    });
    if (there == other.end() || there->confidence < sure || there->text == s.text)
      continue;
    bool other_case = letter(s.text) && letter(there->text) &&
                      std::tolower(static_cast<unsigned char>(s.text[0])) ==
                          std::tolower(static_cast<unsigned char>(there->text[0]));
    // A sign before a number read as a letter: "$73" as "S73".
    bool before_number = i + 1 < symbols.size() && is_one_of(symbols[i + 1].text, "0123456789");
    if (other_case || (sign(there->text) && (sign(s.text) || (letter(s.text) && before_number)))) {
      s.text = there->text;
      changed = true;
    }
  }
  return changed;
}

bool put_missed_dots(std::vector<ReadSymbol> &symbols, const std::vector<ReadSymbol> &other,
                     float sure, int reach) {
  auto centre = [](const ReadSymbol &s) { return (s.left + s.right) / 2; };
  auto near = [&](const ReadSymbol &a, const ReadSymbol &b) {
    return a.text == b.text && std::abs(centre(a) - centre(b)) <= reach;
  };
  bool put = false;
  for (std::size_t k = 1; k + 1 < other.size(); ++k) {
    const ReadSymbol &dot = other[k];
    if (dot.text != "." || dot.confidence < sure || !is_one_ascii_alnum(other[k - 1].text) ||
        !is_one_ascii_alnum(other[k + 1].text) || other[k + 1].starts_word)
      continue;
    for (std::size_t i = 0; i + 1 < symbols.size(); ++i) {
      if (near(symbols[i], other[k - 1]) && near(symbols[i + 1], other[k + 1])) {
        ReadSymbol placed = dot;
        placed.starts_word = false;
        symbols[i + 1].starts_word = false;
        symbols.insert(symbols.begin() + static_cast<std::ptrdiff_t>(i) + 1, placed);
        put = true;
        break;
      }
    }
  }
  return put;
}

} // namespace ocr_service
