// Words in a learned reading: where the picture shows a space between two
// characters, or where the recogniser read one.
#include <gtest/gtest.h>

#include "service/recognition/learned_symbols.h"

namespace ocr_service::testing {
namespace {

// A line of 20 px high letters, each of the given width at the given column,
// drawn as solid ink, and the recogniser's characters over them.
struct DrawnLine {
  GreyImage image;
  LearnedLine line;
  TextBox box;
};

DrawnLine drawn(const std::string &letters, const std::vector<int> &columns,
                const std::vector<int> &widths) {
  DrawnLine out{GreyImage(400, 30, 250), {}, {0, 0, 400, 30, 0.9f}};
  for (std::size_t i = 0; i < letters.size(); ++i) {
    for (int y = 5; y < 25; ++y)
      for (int x = columns[i]; x < columns[i] + widths[i]; ++x)
        out.image.at(x, y) = 20;
    out.line.characters.push_back({letters.substr(i, 1), columns[i], columns[i] + widths[i], 0.9f});
  }
  return out;
}

TEST(LearnedSymbolsTest, WordsStartWhereThePictureShowsASpace) {
  struct Case {
    const char *name;
    std::string letters;
    std::vector<int> columns, widths;
    std::string text;
  } cases[] = {
      {"letters 2 px apart are one word", "Open", {10, 22, 34, 46}, {10, 10, 10, 10}, "Open"},
      {"a gap of half the height starts a word",
       "Saveas",
       {10, 22, 34, 46, 68, 80},
       {10, 10, 10, 10, 10, 10},
       "Save as"},
      {"a narrow letter's wider gaps are still one word",
       "mild",
       {10, 26, 33, 40},
       {14, 3, 3, 10},
       "mild"},
      {"a wide letter is not a space", "mom", {10, 26, 38}, {14, 10, 14}, "mom"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DrawnLine line = drawn(c.letters, c.columns, c.widths);
    EXPECT_EQ(text_of(learned_symbols(line.line, line.image, line.box)), c.text);
  }
}

TEST(LearnedSymbolsTest, ASpaceTheRecogniserReadStartsAWord) {
  DrawnLine line = drawn("ab", {10, 22}, {10, 10});
  line.line.characters.insert(line.line.characters.begin() + 1, {" ", 20, 22, 0.8f});
  EXPECT_EQ(text_of(learned_symbols(line.line, line.image, line.box)), "a b");
}

TEST(LearnedSymbolsTest, SymbolsTakeTheBoxRowsAndPercentConfidence) {
  DrawnLine line = drawn("ab", {4, 16}, {8, 8});
  line.box.top = 3, line.box.bottom = 27;
  std::vector<ReadSymbol> symbols = learned_symbols(line.line, line.image, line.box);
  ASSERT_EQ(symbols.size(), 2u);
  EXPECT_EQ(symbols[1].left, 16);
  EXPECT_EQ(symbols[1].right, 24);
  EXPECT_EQ(symbols[1].top, 3);
  EXPECT_EQ(symbols[1].bottom, 27);
  EXPECT_FLOAT_EQ(symbols[1].confidence, 90.0f);
}

} // namespace
} // namespace ocr_service::testing
