// A line's final text matched to the symbols the recogniser read.
#include <gtest/gtest.h>

#include <ostream>

#include "service/recognition/line_characters.h"

namespace ocr_service {
namespace {

ReadSymbol symbol(const char *text, int left, int right, float confidence = 90) {
  return {text, left, 10, right, 30, false, confidence};
}

struct Placed {
  std::string text;
  int left, right;
  bool operator==(const Placed &) const = default;
  friend std::ostream &operator<<(std::ostream &out, const Placed &p) {
    return out << p.text << " " << p.left << "-" << p.right;
  }
};

std::vector<Placed> placed(const std::vector<ReadSymbol> &chars) {
  std::vector<Placed> out;
  for (const ReadSymbol &c : chars)
    out.push_back({c.text, c.left, c.right});
  return out;
}

TEST(LineCharactersTest, EachCharacterTakesTheSymbolItCameFrom) {
  struct Case {
    const char *name, *text;
    std::vector<ReadSymbol> symbols;
    std::vector<Placed> chars;
  } cases[] = {
      {"as read", "ab", {symbol("a", 0, 10), symbol("b", 10, 20)}, {{"a", 0, 10}, {"b", 10, 20}}},
      {"spaces are no characters",
       "a b",
       {symbol("a", 0, 10), symbol("b", 20, 30)},
       {{"a", 0, 10}, {"b", 20, 30}}},
      {"a ligature is shared out",
       "fix",
       {symbol("fi", 0, 20), symbol("x", 20, 30)},
       {{"f", 0, 10}, {"i", 10, 20}, {"x", 20, 30}}},
      {"a mended sign keeps its place",
       "\xEF\xBF\xA5"
       "5",
       {symbol("Y", 0, 10), symbol("5", 10, 20)},
       {{"\xEF\xBF\xA5", 0, 10}, {"5", 10, 20}}},
      {"a dropped speck is skipped",
       "ab",
       {symbol("a", 0, 10), symbol(".", 10, 12), symbol("b", 12, 22)},
       {{"a", 0, 10}, {"b", 12, 22}}},
      {"a character added by a mend",
       "a%b",
       {symbol("a", 0, 10), symbol("b", 20, 30)},
       {{"a", 0, 10}, {"%", 20, 30}, {"b", 20, 30}}},
      {"Chinese",
       "\xE4\xBD\xA0\xE5\xA5\xBD",
       {symbol("\xE4\xBD\xA0", 0, 20), symbol("\xE5\xA5\xBD", 22, 42)},
       {{"\xE4\xBD\xA0", 0, 20}, {"\xE5\xA5\xBD", 22, 42}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    RecognizedLine line{0, 10, 50, 30, c.text, 80};
    EXPECT_EQ(placed(characters_of(line, c.symbols)), c.chars);
  }
}

TEST(LineCharactersTest, BoxesStayInsideTheLineAndInOrder) {
  // A line model's boxes take the cut's whole height; a character from the
  // other model's reading may reach over its neighbour.
  RecognizedLine line{10, 20, 70, 40, "abc", 80};
  std::vector<ReadSymbol> chars = characters_of(line, {{"a", 5, 12, 30, 48, true, 90},
                                                       {"b", 30, 20, 65, 40, false, 90},
                                                       {"c", 50, 20, 75, 40, false, 90}});
  EXPECT_EQ(placed(chars), (std::vector<Placed>{{"a", 10, 30}, {"b", 30, 50}, {"c", 50, 70}}));
  EXPECT_EQ(chars[0].top, 20);
  EXPECT_EQ(chars[0].bottom, 40);
}

TEST(LineCharactersTest, WithoutSymbolsTheLineIsSharedOut) {
  RecognizedLine line{100, 10, 130, 30, "a b\xE5\xA5\xBD", 70};
  std::vector<ReadSymbol> chars = characters_of(line, {});
  EXPECT_EQ(placed(chars),
            (std::vector<Placed>{{"a", 100, 110}, {"b", 110, 120}, {"\xE5\xA5\xBD", 120, 130}}));
  for (const ReadSymbol &c : chars) {
    EXPECT_EQ(c.top, 10);
    EXPECT_EQ(c.bottom, 30);
    EXPECT_EQ(c.confidence, 70);
  }
}

TEST(LineCharactersTest, ConfidenceComesWithTheSymbol) {
  RecognizedLine line{0, 10, 20, 30, "ab", 80};
  std::vector<ReadSymbol> chars =
      characters_of(line, {symbol("a", 0, 10, 95), symbol("b", 10, 20, 40)});
  ASSERT_EQ(chars.size(), 2u);
  EXPECT_EQ(chars[0].confidence, 95);
  EXPECT_EQ(chars[1].confidence, 40);
}

} // namespace
} // namespace ocr_service
