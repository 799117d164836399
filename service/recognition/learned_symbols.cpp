#include "service/recognition/learned_symbols.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <string_view>

#include "service/lines/ink_components.h"
#include "service/recognition/characters.h"
#include "service/wire/utf8.h"

namespace ocr_service {

namespace {

// Which pixels of a box are text: the box's ground is the grey most of its
// pixels are near, and anything clearly away from it towards the other end
// is ink. The smoothed edges of thin strokes count, or the gaps beside an
// "l" would look as wide as a space. A selection or a dark panel in a light
// picture is light text on dark ground inside its box.
struct InkTest {
  PixelBox area; // the box within the picture
  int threshold = 0;
  bool light_text = false, usable = false; // false: too little contrast to tell
  bool ink(int grey) const { return light_text ? grey > threshold : grey < threshold; }
};

// The darkest and the lightest grey of a rectangle (right and bottom
// exclusive) already inside the picture.
std::pair<int, int> grey_range(const GreyImage &image, const PixelBox &area) {
  int darkest = 255, lightest = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x)
      darkest = std::min<int>(darkest, image.at(x, y)),
      lightest = std::max<int>(lightest, image.at(x, y));
  return {darkest, lightest};
}

InkTest ink_test(const GreyImage &image, const TextBox &box) {
  InkTest test;
  test.area = box.clamped(image.width, image.height);
  auto [darkest, lightest] = grey_range(image, test.area);
  if (lightest - darkest < 48)
    return test;
  int middle = (lightest + darkest) / 2;
  long dark_pixels = 0, pixels = 0;
  for (int y = test.area.top; y < test.area.bottom; ++y)
    for (int x = test.area.left; x < test.area.right; ++x)
      dark_pixels += image.at(x, y) < middle, ++pixels;
  test.light_text = dark_pixels * 2 > pixels;
  test.threshold =
      test.light_text ? darkest + (lightest - darkest) / 4 : lightest - (lightest - darkest) / 4;
  test.usable = true;
  return test;
}

// Columns of the box that hold ink, and the rows the ink spans.
struct InkColumns {
  std::vector<bool> inked; // from box.left
  int first_row = 0, height = 0;
};

InkColumns ink_columns(const GreyImage &image, const TextBox &box) {
  InkColumns ink;
  InkTest test = ink_test(image, box);
  if (!test.usable)
    return ink;
  ink.inked.assign(static_cast<std::size_t>(box.width()), false);
  int first_row = test.area.bottom, last_row = test.area.top - 1;
  for (int y = test.area.top; y < test.area.bottom; ++y) {
    for (int x = test.area.left; x < test.area.right; ++x) {
      if (test.ink(image.at(x, y))) {
        ink.inked[static_cast<std::size_t>(x - box.left)] = true;
        first_row = std::min(first_row, y), last_row = std::max(last_row, y);
      }
    }
  }
  ink.first_row = first_row;
  ink.height = std::max(0, last_row - first_row + 1);
  return ink;
}

} // namespace

TextBox inked_part(const GreyImage &image, const TextBox &box) {
  InkColumns ink = ink_columns(image, box);
  auto first = std::find(ink.inked.begin(), ink.inked.end(), true);
  if (first == ink.inked.end())
    return box;
  auto last = std::find(ink.inked.rbegin(), ink.inked.rend(), true);
  int left = box.left + static_cast<int>(first - ink.inked.begin());
  int right = box.left + static_cast<int>(ink.inked.rend() - last);
  // A pixel of margin, as the line finder leaves around its lines.
  return {{std::max({box.left, left - 1, 0}), std::max({box.top, ink.first_row - 1, 0}),
           std::min({box.right, right + 1, image.width}),
           std::min({box.bottom, ink.first_row + ink.height + 1, image.height})},
          box.score};
}

namespace {

// The longest run of empty columns between two picture columns.
int widest_gap(const InkColumns &ink, int from, int to) {
  int longest = 0, run = 0;
  for (int x = std::max(from, 0); x < std::min<int>(to, static_cast<int>(ink.inked.size())); ++x) {
    run = ink.inked[static_cast<std::size_t>(x)] ? 0 : run + 1;
    longest = std::max(longest, run);
  }
  return longest;
}

int middle(const LearnedLine::Character &c) {
  return (c.left + c.right) / 2;
}

// The usual gap between two neighbouring characters of the line: the median,
// which a few spaces do not move.
int usual_gap(const std::vector<int> &gaps) {
  if (gaps.empty())
    return 0;
  std::vector<int> sorted = gaps;
  std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
  return sorted[sorted.size() / 2];
}

// Characters that sit close together unless a wide gap parts them: a mark
// after a letter, a digit, a shortcut's "+", a closing bracket or quote
// ("end.", "Ctrl+,", ""main"."), two digits
// ("1549" in a font whose "1" leaves wide margins), and a small letter or a
// digit after a dot ("config.json", "v2.1"; a capital starts a sentence).
bool tight_pair(const std::string &before, const std::string &after) {
  const std::string_view digits = "0123456789";
  if (is_one_of(after, ".,;:!?") &&
      (is_one_ascii_alnum(before) || is_one_of(before, "+)\"'") || before == "”" || before == "’"))
    return true;
  if (is_one_of(before, digits) && is_one_of(after, digits))
    return true;
  return is_one_of(before, ".") && is_one_ascii_alnum(after) &&
         !std::isupper(static_cast<unsigned char>(after[0]));
}

// A curly quote beside a Chinese character: Chinese sets its quotes close
// ("类型“b”，"), but a CJK font draws them full-width with the ink at one
// side, so the gap beside one looks like a space. Only a quote of a curly
// pair counts: a lone one may be a straight quote misread ("“nginx"").
bool quote_beside_han(const std::string &before, bool before_paired, const std::string &after,
                      bool after_paired) {
  auto quote = [](std::string_view text) {
    return text == "“" || text == "”" || text == "‘" || text == "’";
  };
  return (quote(after) && after_paired && is_one_han(before)) ||
         (quote(before) && before_paired && is_one_han(after));
}

// Which characters are curly quotes with their other half in the line: an
// opening one with a closing one after it, and the reverse.
std::vector<bool> paired_quotes(const std::vector<LearnedLine::Character> &characters) {
  std::vector<bool> paired(characters.size(), false);
  for (auto [open, close] : {std::pair<std::string_view, std::string_view>{"“", "”"}, {"‘", "’"}}) {
    std::size_t first_open = characters.size(), last_close = characters.size();
    for (std::size_t i = 0; i < characters.size(); ++i) {
      if (characters[i].text == open && first_open == characters.size())
        first_open = i;
      if (characters[i].text == close)
        last_close = i;
    }
    if (first_open == characters.size() || last_close == characters.size())
      continue;
    for (std::size_t i = 0; i < characters.size(); ++i) {
      if ((characters[i].text == open && i < last_close) ||
          (characters[i].text == close && i > first_open))
        paired[i] = true;
    }
  }
  return paired;
}

// Quotes hold to the words they enclose: no space after an opening quote
// or before a closing one ("cloning "config.json " to " Firefox"" had the
// gaps of a wide quote glyph read as spaces). Straight double quotes open
// and close in turn when the line holds pairs of them.
void hold_quotes_to_words(std::vector<ReadSymbol> &symbols) {
  std::size_t straight = static_cast<std::size_t>(std::count_if(
      symbols.begin(), symbols.end(), [](const ReadSymbol &s) { return s.text == "\""; }));
  bool paired = straight % 2 == 0;
  bool open = false;
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    const std::string &t = symbols[i].text;
    bool opening = t == "“" || t == "‘", closing = t == "”";
    if (t == "\"" && paired) {
      open = !open;
      opening = open, closing = !open;
    }
    if (opening && i + 1 < symbols.size())
      symbols[i + 1].starts_word = false;
    if (closing && i > 0)
      symbols[i].starts_word = false;
  }
}

} // namespace

namespace {

// The gap before each character but the first, spaces read left out, and
// the narrowest gap where the recogniser read a space itself. A space it
// missed between two Latin words is about as wide; a narrower gap (beside
// an "i" or "l" of a small font drawn without smoothing, at most three
// fifths of it) is none.
struct LineGaps {
  std::vector<int> gaps;
  int read_space = INT_MAX;
  int usual = 0;
};

LineGaps gaps_of(const LearnedLine &line, const InkColumns &ink, const TextBox &box) {
  LineGaps out;
  const LearnedLine::Character *before = nullptr;
  bool spaced = false;
  for (const LearnedLine::Character &c : line.characters) {
    if (c.text == " ") {
      spaced = true;
      continue;
    }
    if (before) {
      out.gaps.push_back(widest_gap(ink, middle(*before) - box.left, middle(c) - box.left));
      if (spaced)
        out.read_space = std::min(out.read_space, out.gaps.back());
    }
    before = &c;
    spaced = false;
  }
  out.usual = usual_gap(out.gaps);
  return out;
}

} // namespace

std::vector<ReadSymbol> learned_symbols(const LearnedLine &line, const GreyImage &image,
                                        const TextBox &box) {
  std::vector<ReadSymbol> symbols;
  InkColumns ink = ink_columns(image, box);
  LineGaps line_gaps = gaps_of(line, ink, box);
  const std::vector<int> &gaps = line_gaps.gaps;
  int read_space = line_gaps.read_space, usual = line_gaps.usual;
  std::vector<bool> paired = paired_quotes(line.characters);
  std::size_t gap_index = 0;
  const LearnedLine::Character *previous = nullptr;
  bool previous_paired = false, after_space = false;
  for (std::size_t i = 0; i < line.characters.size(); ++i) {
    const LearnedLine::Character &c = line.characters[i];
    if (c.text == " ") {
      after_space = true;
      continue;
    }
    ReadSymbol symbol;
    symbol.text = c.text;
    symbol.left = c.left, symbol.right = c.right, symbol.top = box.top, symbol.bottom = box.bottom;
    symbol.confidence = c.confidence * 100;
    int gap = previous ? gaps[gap_index++] : 0;
    bool latin_pair = previous && is_one_ascii_alnum(previous->text) && is_one_ascii_alnum(c.text);
    // A dot between digits is a number's, a version's or an address's
    // ("192. 168" in a font whose dot and "1" leave wide margins), even where
    // the recogniser read a space.
    bool in_number = previous && is_one_of(previous->text, ".") && symbols.size() >= 2 &&
                     is_one_of(symbols[symbols.size() - 2].text, "0123456789") &&
                     is_one_of(c.text, "0123456789");
    bool close_quote =
        previous && quote_beside_han(previous->text, previous_paired, c.text, paired[i]);
    bool apart = previous && !in_number && !close_quote && ink.height > 0 &&
                 gap * 4 >= ink.height && gap * 2 >= usual * 3 &&
                 (!tight_pair(previous->text, c.text) || gap * 2 >= ink.height) &&
                 (!latin_pair || read_space == INT_MAX || gap * 5 >= read_space * 3);
    // A full-width opening parenthesis leaves a wide margin on its inner
    // side, a Latin one next to none; the recogniser reads both as "(".
    if (previous && previous->text == "(" && is_one_han(c.text) && ink.height > 0 &&
        gap * 5 >= ink.height)
      symbols.back().text = "（";
    symbol.starts_word = symbols.empty() || (after_space && !in_number && !close_quote) || apart;
    after_space = false;
    previous = &c;
    previous_paired = paired[i];
    symbols.push_back(std::move(symbol));
  }
  hold_quotes_to_words(symbols);
  return symbols;
}

namespace {

// Pixels of the symbol's box darker than the ground by a quarter of the
// box's contrast in `image`, and how many of them are still that dark in
// `cleaned`.
std::pair<int, int> ink_kept(const ReadSymbol &symbol, const GreyImage &image,
                             const GreyImage &cleaned) {
  PixelBox inside = symbol.clamped(image.width, image.height);
  auto [darkest, lightest] = grey_range(image, inside);
  int threshold = lightest - (lightest - darkest) / 4;
  int ink = 0, kept = 0;
  for (int y = inside.top; y < inside.bottom; ++y) {
    for (int x = inside.left; x < inside.right; ++x) {
      if (image.at(x, y) >= threshold || lightest - darkest < 48)
        continue;
      ++ink;
      kept += cleaned.at(x, y) < threshold;
    }
  }
  return {ink, kept};
}

// An icon before a line, as the recogniser reads one ("口", "日", "回", a
// bullet), followed by a gap and a word of two or more characters: "日 期"
// and a calendar's "日 一 二" keep their 日.
bool reads_as_icon(const std::vector<ReadSymbol> &symbols) {
  static const std::string_view icons[] = {"口", "日", "回", "田", "目", "曰", "□",
                                           "■",  "●",  "○",  "◆",  "◇",  "▲",  "△"};
  if (symbols.size() < 3 || !symbols[1].starts_word || symbols[2].starts_word)
    return false;
  return std::find(std::begin(icons), std::end(icons), symbols[0].text) != std::end(icons);
}

} // namespace

bool drop_painted_over(std::vector<ReadSymbol> &symbols, const GreyImage &image,
                       const GreyImage &cleaned) {
  if (cleaned.width != image.width || cleaned.height != image.height || symbols.empty())
    return false;
  auto painted_over = [&](const ReadSymbol &symbol) {
    auto [ink, kept] = ink_kept(symbol, image, cleaned);
    return ink > 0 && kept == 0;
  };
  // An icon standing apart from its line is a box of its own.
  if (symbols.size() == 1) {
    if (!painted_over(symbols[0]))
      return false;
    symbols.clear();
    return true;
  }
  // The finder also paints over a whole word it takes for a frame's content;
  // only a first symbol before kept ink is an icon. An icon it kept reads
  // as a square-looking character set apart from a word of the line.
  if ((!painted_over(symbols[0]) || painted_over(symbols[1])) && !reads_as_icon(symbols))
    return false;
  symbols.erase(symbols.begin());
  symbols.front().starts_word = true;
  return true;
}

namespace {

// Each single swap of a look-alike: "1" and "i" for "l", "l" for "i" or "I",
// "0" for "O" or "o".
std::vector<std::string> lookalike_spellings(const std::string &word) {
  std::vector<std::string> spellings;
  for (std::size_t i = 0; i < word.size(); ++i) {
    std::string swaps;
    switch (word[i]) {
    case '1':
    case 'i':
      swaps = "l";
      break;
    case 'l':
      swaps = "iI";
      break;
    case 'I':
      swaps = "l";
      break;
    case '0':
      swaps = "Oo"; // a capital: a small "o" is shorter than a digit
      break;
    default:
      break;
    }
    for (char swap : swaps) {
      std::string spelling = word;
      spelling[i] = swap;
      spellings.push_back(spelling);
    }
  }
  return spellings;
}

bool mostly_letters(const std::string &word) {
  int letters = 0;
  for (char c : word)
    letters += std::isalpha(static_cast<unsigned char>(c)) != 0;
  return letters * 3 >= static_cast<int>(word.size()) * 2;
}

} // namespace

bool mend_lookalike_letters(std::vector<ReadSymbol> &symbols,
                            const std::function<bool(const std::string &)> &is_word) {
  bool mended = false;
  for (std::size_t start = 0; start < symbols.size();) {
    std::size_t end = start;
    std::string word;
    while (end < symbols.size() && is_one_ascii_alnum(symbols[end].text) &&
           (end == start || !symbols[end].starts_word))
      word += symbols[end++].text;
    if (end == start) {
      ++start;
      continue;
    }
    bool bounded =
        end == symbols.size() || !is_one_ascii_alnum(symbols[end].text) || symbols[end].starts_word;
    if (bounded && word.size() >= 3 && mostly_letters(word) && !is_word(word)) {
      for (const std::string &spelling : lookalike_spellings(word)) {
        if (!is_word(spelling))
          continue;
        for (std::size_t i = 0; i < word.size(); ++i)
          symbols[start + i].text = std::string(1, spelling[i]);
        mended = true;
        break;
      }
    }
    start = end;
  }
  return mended;
}

namespace {

bool is_latin_letter(const ReadSymbol &symbol) {
  return symbol.text.size() == 1 && std::isalpha(static_cast<unsigned char>(symbol.text[0]));
}

// The end of the run of Latin letters that starts at `start`.
std::size_t latin_word_end(const std::vector<ReadSymbol> &symbols, std::size_t start) {
  std::size_t end = start + 1;
  while (end < symbols.size() && is_latin_letter(symbols[end]) && !symbols[end].starts_word)
    ++end;
  return end;
}

} // namespace

bool join_split_words(std::vector<ReadSymbol> &symbols,
                      const std::function<bool(const std::string &)> &is_word) {
  constexpr int kMostParts = 4;
  // The dictionary takes many short fragments ("cto", "mai") for words.
  constexpr std::size_t kShortestJoined = 5;
  bool joined = false;
  for (std::size_t start = 0; start < symbols.size();) {
    if (!is_latin_letter(symbols[start])) {
      ++start;
      continue;
    }
    // The longest run of adjacent Latin words that spells a known word
    // when joined, one of whose parts is no word.
    std::vector<std::size_t> ends{latin_word_end(symbols, start)};
    while (static_cast<int>(ends.size()) < kMostParts && ends.back() < symbols.size() &&
           is_latin_letter(symbols[ends.back()]))
      ends.push_back(latin_word_end(symbols, ends.back()));
    std::size_t joined_end = 0;
    for (std::size_t parts = ends.size(); parts >= 2 && !joined_end; --parts) {
      std::string word;
      bool a_part_is_no_word = false;
      std::size_t from = start;
      for (std::size_t p = 0; p < parts; ++p) {
        std::string part;
        for (std::size_t i = from; i < ends[p]; ++i)
          part += symbols[i].text;
        a_part_is_no_word = a_part_is_no_word || !is_word(part);
        word += part;
        from = ends[p];
      }
      if (a_part_is_no_word && word.size() >= kShortestJoined && is_word(word))
        joined_end = ends[parts - 1];
    }
    if (joined_end) {
      for (std::size_t i = start + 1; i < joined_end; ++i)
        symbols[i].starts_word = false;
      joined = true;
      start = joined_end;
    } else {
      start = ends.front();
    }
  }
  return joined;
}

bool drop_read_twice(std::vector<ReadSymbol> &symbols, const TextBox &box,
                     const std::vector<ReadSymbol> &other, const TextBox &other_box) {
  if (symbols.empty() || other.empty())
    return false;
  int height = std::min(box.height(), other_box.height());
  int shared_rows = box.overlap(other_box).height();
  bool overlap = box.left < other_box.right && other_box.left < box.right;
  if (!overlap || shared_rows * 2 < height)
    return false;
  // The end of the left box's reading next to the start of the right one's.
  bool right_of = box.left > other_box.left;
  const ReadSymbol &mine = right_of ? symbols.front() : symbols.back();
  const ReadSymbol &theirs = right_of ? other.back() : other.front();
  int apart = right_of ? mine.left - theirs.right : theirs.left - mine.right;
  if (mine.text != theirs.text || apart > height / 2)
    return false;
  if (right_of) {
    symbols.erase(symbols.begin());
    if (!symbols.empty())
      symbols.front().starts_word = true;
  } else {
    symbols.pop_back();
  }
  return true;
}

namespace {

// The eight-connected pieces of the box's ink, in picture coordinates.
std::vector<Component> ink_pieces(const GreyImage &image, const InkTest &test) {
  Mask mask;
  mask.width = test.area.width(), mask.height = test.area.height();
  if (!test.usable || mask.width <= 0 || mask.height <= 0)
    return {};
  mask.ink.resize(static_cast<std::size_t>(mask.width) * static_cast<std::size_t>(mask.height));
  for (int y = 0; y < mask.height; ++y)
    for (int x = 0; x < mask.width; ++x)
      mask.at(x, y) = test.ink(image.at(test.area.left + x, test.area.top + y));
  std::vector<Component> pieces = components_of(mask);
  for (Component &c : pieces)
    c.left += test.area.left, c.right += test.area.left, c.top += test.area.top,
        c.bottom += test.area.top;
  return pieces;
}

} // namespace

bool shows_dot_in_word(const std::vector<ReadSymbol> &symbols, const GreyImage &image,
                       const TextBox &box) {
  std::vector<std::pair<int, int>> between; // middles of letter pairs of a word
  for (std::size_t i = 0; i + 1 < symbols.size(); ++i) {
    if (is_one_ascii_alnum(symbols[i].text) && is_one_ascii_alnum(symbols[i + 1].text) &&
        !symbols[i + 1].starts_word)
      between.emplace_back((symbols[i].left + symbols[i].right) / 2,
                           (symbols[i + 1].left + symbols[i + 1].right) / 2);
  }
  if (between.empty())
    return false;
  std::vector<Component> blots = ink_pieces(image, ink_test(image, box));
  int top = INT_MAX, bottom = -1;
  for (const Component &b : blots)
    top = std::min(top, b.top), bottom = std::max(bottom, b.bottom);
  int height = bottom - top + 1;
  if (height < 6)
    return false;
  // A dot is at most a fifth of the line's height across, and sits in its
  // lower part: the dots over "i" and "j" sit in the upper one.
  int most = std::max(2, height / 5);
  for (const Component &b : blots) {
    bool small = b.width() <= most && b.height() <= most;
    bool low = (b.top + b.bottom) / 2 - top >= height / 2;
    if (!small || !low)
      continue;
    for (auto [from, to] : between) {
      if (from < b.left && b.right < to)
        return true;
    }
  }
  return false;
}

} // namespace ocr_service
