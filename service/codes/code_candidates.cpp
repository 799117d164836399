#include "service/codes/code_candidates.h"

#include <algorithm>
#include <cstdint>

namespace ocr_service {
namespace {

constexpr int kContrast = 64;      // a cell's darkest to lightest that counts as busy
constexpr int kLeastSide = 16;     // pixels: a 10x10 Data Matrix at 2 px a module, say
constexpr double kLeastFill = 0.6; // busy cells in the block's box
// A PDF417 symbol is up to about four times as long as high; a line of
// text is longer, or is mostly ground (below).
constexpr int kMostAspect = 8;
// A code's modules are about as often dark as light; a line of text is
// mostly ground, with thin strokes.
constexpr double kLeastMinority = 0.3;

// The contrast map of one scale: cells of `cell` pixels, each busy when the
// pixels around it, half a cell beyond it each way, span a wide contrast, so
// that a cell inside one module of a code is busy as its neighbours are.
struct ContrastMap {
  int cell, columns, rows;
  std::vector<std::uint8_t> busy; // [row * columns + column]
};

ContrastMap contrast_map(const GreyImage &picture, int cell) {
  int half = cell / 2;
  int sub_columns = (picture.width + half - 1) / half,
      sub_rows = (picture.height + half - 1) / half;
  std::vector<std::uint8_t> low(static_cast<std::size_t>(sub_columns) * sub_rows, 255);
  std::vector<std::uint8_t> high(low.size(), 0);
  for (int y = 0; y < picture.height; ++y) {
    std::size_t row = static_cast<std::size_t>(y / half) * sub_columns;
    for (int x = 0; x < picture.width; ++x) {
      std::uint8_t value = picture.at(x, y);
      low[row + x / half] = std::min(low[row + x / half], value);
      high[row + x / half] = std::max(high[row + x / half], value);
    }
  }
  ContrastMap map{cell, (picture.width + cell - 1) / cell, (picture.height + cell - 1) / cell, {}};
  map.busy.assign(static_cast<std::size_t>(map.columns) * map.rows, 0);
  for (int row = 0; row < map.rows; ++row) {
    for (int column = 0; column < map.columns; ++column) {
      int least = 255, most = 0;
      for (int sy = std::max(0, 2 * row - 1); sy < std::min(sub_rows, 2 * row + 3); ++sy) {
        for (int sx = std::max(0, 2 * column - 1); sx < std::min(sub_columns, 2 * column + 3);
             ++sx) {
          least = std::min<int>(least, low[static_cast<std::size_t>(sy) * sub_columns + sx]);
          most = std::max<int>(most, high[static_cast<std::size_t>(sy) * sub_columns + sx]);
        }
      }
      map.busy[static_cast<std::size_t>(row) * map.columns + column] = most - least >= kContrast;
    }
  }
  return map;
}

struct Block {
  int left, top, right, bottom; // in cells, right and bottom past the end
  int cells;
};

// The 8-connected block of busy cells from (column, row), cleared as found.
Block take_block(ContrastMap &map, int column, int row) {
  std::vector<std::uint8_t> &busy = map.busy;
  int columns = map.columns, rows = map.rows;
  Block block{column, row, column + 1, row + 1, 0};
  std::vector<int> pending{row * columns + column};
  busy[pending.back()] = 0;
  while (!pending.empty()) {
    int at = pending.back();
    pending.pop_back();
    int x = at % columns, y = at / columns;
    ++block.cells;
    block.left = std::min(block.left, x);
    block.right = std::max(block.right, x + 1);
    block.top = std::min(block.top, y);
    block.bottom = std::max(block.bottom, y + 1);
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        int nx = x + dx, ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= columns || ny >= rows || !busy[ny * columns + nx])
          continue;
        busy[ny * columns + nx] = 0;
        pending.push_back(ny * columns + nx);
      }
    }
  }
  return block;
}

bool looks_square(const Block &block, int cell) {
  int width = block.right - block.left, height = block.bottom - block.top;
  if (width * cell < kLeastSide || height * cell < kLeastSide)
    return false;
  if (width > kMostAspect * height || height > kMostAspect * width)
    return false;
  return block.cells >= kLeastFill * width * height;
}

// The share of the block's pixels on the side of its mid grey that fewer of
// them are on.
double minority_share(const GreyImage &picture, const CodeBox &box) {
  int left = box.left, top = box.top, right = box.right, bottom = box.bottom;
  int low = 255, high = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      low = std::min<int>(low, picture.at(x, y));
      high = std::max<int>(high, picture.at(x, y));
    }
  }
  long dark = 0, all = static_cast<long>(right - left) * (bottom - top);
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x)
      dark += picture.at(x, y) * 2 < low + high;
  }
  return all ? static_cast<double>(std::min(dark, all - dark)) / all : 0;
}

bool busy_at(const ContrastMap &map, int column, int row) {
  return map.busy[static_cast<std::size_t>(row) * map.columns + column];
}

// Runs of at least `least` lines (columns when `across`, else rows) of the
// cells between `from` and `to` on the other axis that are mostly busy.
std::vector<std::pair<int, int>> dense_runs(const ContrastMap &map, const Block &block, bool across,
                                            int least) {
  std::vector<std::pair<int, int>> runs;
  int first = across ? block.left : block.top, last = across ? block.right : block.bottom;
  int from = across ? block.top : block.left, to = across ? block.bottom : block.right;
  int start = -1, end = -1;
  for (int line = first; line <= last; ++line) {
    int busy = 0;
    for (int cell = from; line < last && cell < to; ++cell)
      busy += across ? busy_at(map, line, cell) : busy_at(map, cell, line);
    bool dense = line < last && busy * 2 >= to - from;
    if (dense) {
      start = start < 0 ? line : start;
      end = line + 1;
    } else if (start >= 0 && (line >= end || line == last)) {
      if (end - start >= least)
        runs.push_back({start, end});
      start = -1;
    }
  }
  return runs;
}

int busy_cells_in(const ContrastMap &map, const Block &block) {
  int cells = 0;
  for (int row = block.top; row < block.bottom; ++row) {
    for (int column = block.left; column < block.right; ++column)
      cells += busy_at(map, column, row);
  }
  return cells;
}

// The square parts of a block: a code with text or a card's edge beside it
// is one block of busy cells, but its columns, then its rows, are the dense
// ones; inside a column of side bar items, its columns again.
void add_square_parts(const GreyImage &picture, const ContrastMap &map, Block block, int depth,
                      std::vector<CodeBox> &places) {
  int cell = map.cell, least = (kLeastSide + cell - 1) / cell;
  block.cells = busy_cells_in(map, block);
  CodeBox box{block.left * cell, block.top * cell, std::min(picture.width, block.right * cell),
              std::min(picture.height, block.bottom * cell)};
  if (looks_square(block, cell) && minority_share(picture, box) >= kLeastMinority) {
    places.push_back(box);
    return;
  }
  if (depth == 0)
    return;
  for (auto [left, right] : dense_runs(map, block, true, least)) {
    Block columns{left, block.top, right, block.bottom, 0};
    for (auto [top, bottom] : dense_runs(map, columns, false, least)) {
      Block part{left, top, right, bottom, 0};
      if (part.left != block.left || part.right != block.right || part.top != block.top ||
          part.bottom != block.bottom)
        add_square_parts(picture, map, part, depth - 1, places);
    }
  }
}

// Rules (a table's lines, a frame's edges) join every code and word near
// them into one block: a long run of busy cells one or two cells thick is
// no code, and its cells are cleared.
// The length of the run of busy cells each cell is in, along rows (`across`)
// or columns.
std::vector<int> run_lengths(const ContrastMap &map, bool across) {
  std::vector<int> lengths(map.busy.size(), 0);
  int lines = across ? map.rows : map.columns, length = across ? map.columns : map.rows;
  auto at = [&](int line, int step) {
    return across ? static_cast<std::size_t>(line) * map.columns + step
                  : static_cast<std::size_t>(step) * map.columns + line;
  };
  for (int line = 0; line < lines; ++line) {
    for (int step = 0; step < length;) {
      if (!map.busy[at(line, step)]) {
        ++step;
        continue;
      }
      int end = step;
      while (end < length && map.busy[at(line, end)])
        ++end;
      for (int cell = step; cell < end; ++cell)
        lengths[at(line, cell)] = end - step;
      step = end;
    }
  }
  return lengths;
}

void clear_rules(ContrastMap &map) {
  constexpr int kThickest = 2, kShortest = 20;
  std::vector<int> across = run_lengths(map, true), down = run_lengths(map, false);
  for (std::size_t i = 0; i < map.busy.size(); ++i) {
    bool rule = (across[i] >= kShortest && down[i] <= kThickest) ||
                (down[i] >= kShortest && across[i] <= kThickest);
    map.busy[i] = map.busy[i] && !rule;
  }
}

// Square blocks of one scale's map, in pixels.
void add_places(const GreyImage &picture, int cell, std::vector<CodeBox> &places) {
  ContrastMap map = contrast_map(picture, cell);
  clear_rules(map);
  ContrastMap unvisited = map;
  for (int row = 0; row < map.rows; ++row) {
    for (int column = 0; column < map.columns; ++column) {
      if (busy_at(unvisited, column, row))
        add_square_parts(picture, map, take_block(unvisited, column, row), 3, places);
    }
  }
}

// Two places that are nearly one: most of the smaller lies in the larger,
// and the larger is not much larger. A coarse block of a code and the text
// beside it is no reason to drop the fine block of the code alone.
bool same_place(const CodeBox &a, const CodeBox &b) {
  auto area = [](const CodeBox &box) {
    return static_cast<long>(box.right - box.left) * (box.bottom - box.top);
  };
  long overlap =
      static_cast<long>(std::max(0, std::min(a.right, b.right) - std::max(a.left, b.left))) *
      std::max(0, std::min(a.bottom, b.bottom) - std::max(a.top, b.top));
  return overlap * 10 >= 7 * std::max(area(a), area(b));
}

} // namespace

std::vector<CodeBox> square_code_places(const GreyImage &picture, int most) {
  // Fine cells see codes of small modules apart from the text beside them;
  // coarse ones see codes of large modules, whose fine cells are flat.
  std::vector<CodeBox> blocks;
  add_places(picture, 4, blocks);
  add_places(picture, 12, blocks);
  auto area = [](const CodeBox &box) { return (box.right - box.left) * (box.bottom - box.top); };
  std::sort(blocks.begin(), blocks.end(),
            [&](const CodeBox &a, const CodeBox &b) { return area(a) > area(b); });
  std::vector<CodeBox> places;
  for (const CodeBox &block : blocks) {
    // A quarter of the side each way: the detector wants ground around the code.
    int margin = std::max(block.right - block.left, block.bottom - block.top) / 4 + 4;
    CodeBox place{std::max(0, block.left - margin), std::max(0, block.top - margin),
                  std::min(picture.width, block.right + margin),
                  std::min(picture.height, block.bottom + margin)};
    bool known = std::any_of(places.begin(), places.end(),
                             [&](const CodeBox &other) { return same_place(place, other); });
    if (!known && static_cast<int>(places.size()) < most)
      places.push_back(place);
  }
  return places;
}

} // namespace ocr_service
