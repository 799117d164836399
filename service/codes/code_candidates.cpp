#include "service/codes/code_candidates.h"

#include <algorithm>
#include <cstdint>

namespace ocr_service {
namespace {

constexpr int kCell = 4;           // pixels a side of a cell of the contrast map
constexpr int kContrast = 64;      // a cell's darkest to lightest that counts as busy
constexpr int kLeastSide = 16;     // pixels: a 10x10 Data Matrix at 2 px a module, say
constexpr double kLeastFill = 0.6; // busy cells in the block's box

// Cells whose pixels span a wide contrast; true at [row * columns + column].
std::vector<std::uint8_t> busy_cells(const GreyImage &picture, int columns, int rows) {
  std::vector<std::uint8_t> busy(static_cast<std::size_t>(columns) * rows, 0);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      int low = 255, high = 0;
      for (int y = row * kCell; y < std::min(picture.height, (row + 1) * kCell); ++y) {
        for (int x = column * kCell; x < std::min(picture.width, (column + 1) * kCell); ++x) {
          int value = picture.at(x, y);
          low = std::min(low, value);
          high = std::max(high, value);
        }
      }
      busy[static_cast<std::size_t>(row) * columns + column] = high - low >= kContrast;
    }
  }
  return busy;
}

struct Block {
  int left, top, right, bottom; // in cells, right and bottom past the end
  int cells;
};

// The 8-connected block of busy cells from (column, row), cleared as found.
Block take_block(std::vector<std::uint8_t> &busy, int columns, int rows, int column, int row) {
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

bool looks_square(const Block &block) {
  int width = block.right - block.left, height = block.bottom - block.top;
  if (width * kCell < kLeastSide || height * kCell < kLeastSide)
    return false;
  if (width > 2 * height || height > 2 * width)
    return false;
  return block.cells >= kLeastFill * width * height;
}

} // namespace

std::vector<CodeBox> square_code_places(const GreyImage &picture, int most) {
  int columns = (picture.width + kCell - 1) / kCell, rows = (picture.height + kCell - 1) / kCell;
  std::vector<std::uint8_t> busy = busy_cells(picture, columns, rows);
  std::vector<Block> blocks;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      if (!busy[static_cast<std::size_t>(row) * columns + column])
        continue;
      Block block = take_block(busy, columns, rows, column, row);
      if (looks_square(block))
        blocks.push_back(block);
    }
  }
  std::sort(blocks.begin(), blocks.end(), [](const Block &a, const Block &b) {
    return (a.right - a.left) * (a.bottom - a.top) > (b.right - b.left) * (b.bottom - b.top);
  });
  if (static_cast<int>(blocks.size()) > most)
    blocks.resize(most);
  std::vector<CodeBox> places;
  for (const Block &block : blocks) {
    // A quarter of the side each way: the detector wants ground around the code.
    int margin = std::max(block.right - block.left, block.bottom - block.top) * kCell / 4 + kCell;
    places.push_back({std::max(0, block.left * kCell - margin),
                      std::max(0, block.top * kCell - margin),
                      std::min(picture.width, block.right * kCell + margin),
                      std::min(picture.height, block.bottom * kCell + margin)});
  }
  return places;
}

} // namespace ocr_service
