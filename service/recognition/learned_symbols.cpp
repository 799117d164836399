#include "service/recognition/learned_symbols.h"

#include <algorithm>
#include <cstdlib>

namespace ocr_service {

namespace {

// Columns of the box that hold ink, and the height of the ink's rows. Ink is
// anything clearly darker than the ground: the smoothed edges of thin strokes
// count, or the gaps beside an "l" would look as wide as a space.
struct InkColumns {
  std::vector<bool> inked; // from box.left
  int height = 0;
};

InkColumns ink_columns(const GreyImage &image, const TextBox &box) {
  InkColumns ink;
  int left = std::clamp(box.left, 0, image.width), right = std::clamp(box.right, left, image.width);
  int top = std::clamp(box.top, 0, image.height),
      bottom = std::clamp(box.bottom, top, image.height);
  int darkest = 255, lightest = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      darkest = std::min<int>(darkest, image.at(x, y)),
      lightest = std::max<int>(lightest, image.at(x, y));
  if (lightest - darkest < 48)
    return ink;
  int threshold = lightest - (lightest - darkest) / 4;
  ink.inked.assign(static_cast<std::size_t>(box.right - box.left), false);
  int first_row = bottom, last_row = top - 1;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      if (image.at(x, y) < threshold) {
        ink.inked[static_cast<std::size_t>(x - box.left)] = true;
        first_row = std::min(first_row, y), last_row = std::max(last_row, y);
      }
    }
  }
  ink.height = std::max(0, last_row - first_row + 1);
  return ink;
}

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

} // namespace

std::vector<ReadSymbol> learned_symbols(const LearnedLine &line, const GreyImage &image,
                                        const TextBox &box) {
  std::vector<ReadSymbol> symbols;
  InkColumns ink = ink_columns(image, box);
  // The gap before each character but the first, spaces read left out.
  std::vector<int> gaps;
  const LearnedLine::Character *before = nullptr;
  for (const LearnedLine::Character &c : line.characters) {
    if (c.text == " ")
      continue;
    if (before)
      gaps.push_back(widest_gap(ink, middle(*before) - box.left, middle(c) - box.left));
    before = &c;
  }
  int usual = usual_gap(gaps);
  std::size_t gap_index = 0;
  const LearnedLine::Character *previous = nullptr;
  bool after_space = false;
  for (const LearnedLine::Character &c : line.characters) {
    if (c.text == " ") {
      after_space = true;
      continue;
    }
    ReadSymbol symbol;
    symbol.text = c.text;
    symbol.left = c.left, symbol.right = c.right, symbol.top = box.top, symbol.bottom = box.bottom;
    symbol.confidence = c.confidence * 100;
    int gap = previous ? gaps[gap_index++] : 0;
    bool apart = previous && ink.height > 0 && gap * 4 >= ink.height && gap * 2 >= usual * 3;
    symbol.starts_word = symbols.empty() || after_space || apart;
    after_space = false;
    previous = &c;
    symbols.push_back(std::move(symbol));
  }
  return symbols;
}

} // namespace ocr_service

namespace ocr_service {

namespace {

// Pixels of the symbol's box darker than the ground by a quarter of the
// box's contrast in `image`, and how many of them are still that dark in
// `cleaned`.
std::pair<int, int> ink_kept(const ReadSymbol &symbol, const GreyImage &image,
                             const GreyImage &cleaned) {
  int left = std::clamp(symbol.left, 0, image.width),
      right = std::clamp(symbol.right, left, image.width);
  int top = std::clamp(symbol.top, 0, image.height),
      bottom = std::clamp(symbol.bottom, top, image.height);
  int darkest = 255, lightest = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      darkest = std::min<int>(darkest, image.at(x, y)),
      lightest = std::max<int>(lightest, image.at(x, y));
  int threshold = lightest - (lightest - darkest) / 4;
  int ink = 0, kept = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      if (image.at(x, y) >= threshold || lightest - darkest < 48)
        continue;
      ++ink;
      kept += cleaned.at(x, y) < threshold;
    }
  }
  return {ink, kept};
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
  // only a first symbol before kept ink is an icon.
  if (!painted_over(symbols[0]) || painted_over(symbols[1]))
    return false;
  symbols.erase(symbols.begin());
  symbols.front().starts_word = true;
  return true;
}

} // namespace ocr_service
