#include "service/reading_merge.h"

#include <algorithm>

#include "service/text_cleanup.h"

namespace ocr_service {
namespace {

// Below this, the English model's word may be its reading of Chinese.
constexpr float kSureWord = 85;
constexpr float kSureMark = 85;
constexpr std::size_t kMaxComparedPairs = 250000;

bool is_latin_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_word(const LatinWord &word) {
  if (word.text.size() < 2 || word.confidence < kSureWord)
    return false;
  bool letter = false;
  for (char c : word.text) {
    if (c <= ' ' || c > '~')
      return false;
    letter = letter || is_latin_letter(c);
  }
  return letter;
}

bool across(const ReadSymbol &s, const LatinWord &word) {
  int middle = (s.left + s.right) / 2;
  return middle >= word.left && middle < word.right;
}

bool is_chinese(const std::string &text) {
  for (char32_t c : utf8_to_u32(text)) {
    if (is_cjk(c) && !is_fullwidth_punctuation(c))
      return true;
  }
  return false;
}

bool saw_latin(const std::vector<ReadSymbol> &evidence, const LatinWord &word) {
  return std::any_of(evidence.begin(), evidence.end(), [&](const ReadSymbol &s) {
    return across(s, word) && s.text.size() == 1 && is_latin_letter(s.text[0]);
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
  std::u32string text = utf8_to_u32(s.text);
  return text.size() == 1 && is_cjk(text[0]) && !is_fullwidth_punctuation(text[0]);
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

// True when `read` is the word of letters `word` with one or more letters read
// as the digit or stroke they look like ("US8" for "USB", "AP|" for "API").
bool letters_read_as_digits(const std::string &read, const std::string &word) {
  if (read.size() != word.size() ||
      !std::all_of(word.begin(), word.end(), [](char c) { return is_latin_letter(c); }))
    return false;
  bool any = false;
  for (std::size_t i = 0; i < read.size(); ++i) {
    if (read[i] == word[i])
      continue;
    if (!looks_like_letter(read[i], word[i]))
      return false;
    any = true;
  }
  return any;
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
  for (const LatinWord &word : words) {
    if (!is_word(word) || !saw_latin(evidence, word))
      continue;
    auto first = std::find_if(symbols.begin(), symbols.end(),
                              [&](const ReadSymbol &s) { return across(s, word); });
    auto last =
        std::find_if(first, symbols.end(), [&](const ReadSymbol &s) { return !across(s, word); });
    // The Chinese character read there stands for the letters of the word
    // that the Latin read around it lacks: "o虽" for "org", "由t" for "Alt".
    std::string before, after;
    int chinese = 0;
    for (auto it = first; it != last; ++it) {
      bool han = is_chinese(it->text);
      chinese += han;
      (chinese == 0 ? before : after) += han ? "" : it->text;
    }
    // A Latin word the Chinese model read without the marks inside it, or
    // with a letter read as a digit.
    bool latin_misread = chinese == 0 && (lacks_inner_marks(before, word.text) ||
                                          letters_read_as_digits(before, word.text));
    if (latin_misread &&
        std::none_of(last, symbols.end(), [&](const ReadSymbol &s) { return across(s, word); })) {
      ReadSymbol replacement{word.text, first->left, first->top, word.right, first->bottom, true};
      replacement.starts_word = first->starts_word;
      first = symbols.erase(first, last);
      symbols.insert(first, replacement);
      changed = true;
      continue;
    }
    if (first == last || chinese != 1 || before.size() + after.size() >= word.text.size() ||
        word.text.compare(0, before.size(), before) != 0 ||
        word.text.compare(word.text.size() - after.size(), after.size(), after) != 0 ||
        std::any_of(last, symbols.end(), [&](const ReadSymbol &s) { return across(s, word); }))
      continue;
    ReadSymbol replacement{word.text, word.left, first->top, word.right, first->bottom, true};
    first = symbols.erase(first, last);
    first = symbols.insert(first, replacement);
    if (++first != symbols.end())
      first->starts_word = true;
    changed = true;
  }
  return changed;
}

} // namespace ocr_service
