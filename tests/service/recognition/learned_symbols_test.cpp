// Words in a learned reading: where the picture shows a space between two
// characters, or where the recogniser read one.
#include <gtest/gtest.h>

#include <set>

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
      {"no space around a file name's dot",
       "abc.de",
       {10, 22, 34, 52, 63, 75},
       {10, 10, 10, 3, 10, 10},
       "abc.de"},
      {"a capital after a dot starts a sentence",
       "abc.De",
       {10, 22, 34, 52, 63, 75},
       {10, 10, 10, 3, 10, 10},
       "abc. De"},
      {"digits a third of the height apart are one number",
       "ab1234",
       {10, 22, 34, 46, 64, 76},
       {10, 10, 10, 10, 10, 10},
       "ab1234"},
      {"a dot between digits is the number's",
       "abc1.1",
       {10, 22, 34, 46, 64, 78},
       {10, 10, 10, 10, 3, 10},
       "abc1.1"},
      {"digits half the height apart are two",
       "ab1234",
       {10, 22, 34, 46, 66, 78},
       {10, 10, 10, 10, 10, 10},
       "ab12 34"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DrawnLine line = drawn(c.letters, c.columns, c.widths);
    EXPECT_EQ(text_of(learned_symbols(line.line, line.image, line.box)), c.text);
  }
}

// A selection or a dark panel: light letters on a dark ground inside the
// box, in a picture that is otherwise dark text on light.
TEST(LearnedSymbolsTest, LightTextOnADarkGroundHasItsSpacesFound) {
  DrawnLine line = drawn("Saveas", {10, 22, 34, 46, 68, 80}, {10, 10, 10, 10, 10, 10});
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 400; ++x)
      line.image.at(x, y) = line.image.at(x, y) == 20 ? 235 : 40;
  EXPECT_EQ(text_of(learned_symbols(line.line, line.image, line.box)), "Save as");
  TextBox ink = inked_part(line.image, line.box);
  EXPECT_EQ(ink.left, 9);
  EXPECT_EQ(ink.right, 91);
  EXPECT_EQ(ink.top, 4);
  EXPECT_EQ(ink.bottom, 26);
}

// An icon the line finder kept reads as a square-looking character set
// apart from the line's first word; one that makes a word stays.
TEST(LearnedSymbolsTest, AnIconReadAsASquareCharacterIsDropped) {
  struct Case {
    std::vector<std::pair<const char *, bool>> read; // text, starts a word
    const char *kept;
  } cases[] = {
      {{{"口", true}, {"多", true}, {"个", false}}, "多个"},
      {{{"日", true}, {"期", false}}, "日期"},
      {{{"日", true}, {"一", true}, {"二", true}}, "日 一 二"},
      {{{"田", true}, {"中", false}, {"x", false}}, "田中x"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.kept);
    std::vector<ReadSymbol> symbols;
    for (auto [text, starts] : c.read) {
      ReadSymbol s;
      s.text = text, s.starts_word = starts, s.right = 1, s.bottom = 1;
      symbols.push_back(s);
    }
    GreyImage picture(4, 4, 250);
    drop_painted_over(symbols, picture, picture);
    EXPECT_EQ(text_of(symbols), c.kept);
  }
}

TEST(LearnedSymbolsTest, ASpaceTheRecogniserReadStartsAWord) {
  DrawnLine line = drawn("ab", {10, 22}, {10, 10});
  line.line.characters.insert(line.line.characters.begin() + 1, {" ", 20, 22, 0.8f});
  EXPECT_EQ(text_of(learned_symbols(line.line, line.image, line.box)), "a b");
}

// Where the recogniser read a space itself, its width says how wide the
// line's spaces are: a Latin gap much narrower is inside a word ("Fa iled"
// in a small font drawn without smoothing), one as wide is a space it
// missed.
TEST(LearnedSymbolsTest, ASpaceReadGaugesTheGapsBetweenLatinLetters) {
  //                          a   b   c  |sp|  d   e  f   g
  DrawnLine line = drawn("abcdefg", {10, 22, 34, 56, 68, 84, 96}, {10, 10, 10, 10, 10, 10, 10});
  line.line.characters.insert(line.line.characters.begin() + 3, {" ", 44, 56, 0.8f});
  // The gap c-d (12 px) has a space read; e-f (6 px) is half as wide: one word.
  EXPECT_EQ(text_of(learned_symbols(line.line, line.image, line.box)), "abc defg");
  line = drawn("abcdefg", {10, 22, 34, 56, 68, 90, 102}, {10, 10, 10, 10, 10, 10, 10});
  line.line.characters.insert(line.line.characters.begin() + 3, {" ", 44, 56, 0.8f});
  EXPECT_EQ(text_of(learned_symbols(line.line, line.image, line.box)), "abc de fg");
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

// Symbols of a reading written out, a space before each word but the first.
std::vector<ReadSymbol> symbols_of_text(const char *text) {
  std::vector<ReadSymbol> symbols;
  bool word_start = true;
  for (const char *p = text; *p; ++p) {
    if (*p == ' ') {
      word_start = true;
      continue;
    }
    ReadSymbol s;
    s.text = std::string(1, *p);
    s.starts_word = word_start;
    word_start = false;
    symbols.push_back(s);
  }
  return symbols;
}

TEST(LearnedSymbolsTest, LookAlikeLettersAreSwappedIntoAKnownWord) {
  auto is_word = [](const std::string &w) {
    return w == "Failed" || w == "child" || w == "long" || w == "to" || w == "Icelandic" ||
           w == "Oct" || w == "Old" || w == "old";
  };
  struct Case {
    const char *read, *mended;
  } cases[] = {
      {"Fai1ed to", "Failed to"},
      {"chiid", "child"},
      {"1ong", "long"},
      {"lcelandic", "Icelandic"},
      {"sda1", "sda1"},
      {"v1.2", "v1.2"},
      {"Fai1ed2", "Fai1ed2"},
      {"1ong-term", "long-term"},
      {"0ct", "Oct"},
      {"0ld", "Old"},
      {"v10", "v10"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.read);
    std::vector<ReadSymbol> symbols = symbols_of_text(c.read);
    mend_lookalike_letters(symbols, is_word);
    EXPECT_EQ(text_of(symbols), c.mended);
  }
}

TEST(LearnedSymbolsTest, WordsSplitByNarrowGapsAreJoinedWhenTheyMakeAWord) {
  auto is_word = [](const std::string &w) {
    static const std::set<std::string> words = {"finished", "main", "Failed", "item", "in", "to",
                                                "into",     "shed", "a",      "part", "cto"};
    return words.count(w) != 0;
  };
  struct Case {
    const char *read, *joined;
  } cases[] = {
      {"fini shed item", "finished item"},
      {"mai n", "mai n"}, // too short to trust the dictionary with ("cto" is a word to it)
      {"c to", "c to"},
      {"Fa i l ed to", "Failed to"},
      {"in to", "in to"},
      {"a part", "a part"},
      {"fini 8 shed", "fini 8 shed"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.read);
    std::vector<ReadSymbol> symbols = symbols_of_text(c.read);
    join_split_words(symbols, is_word);
    EXPECT_EQ(text_of(symbols), c.joined);
  }
}

// Characters 20 px high and 8 px wide at the given columns.
DrawnLine drawn_characters(const std::vector<std::string> &characters,
                           const std::vector<int> &columns) {
  DrawnLine out{GreyImage(200, 30, 250), {}, {0, 0, 200, 30, 0.9f}};
  for (std::size_t i = 0; i < characters.size(); ++i) {
    for (int y = 5; y < 25; ++y)
      for (int x = columns[i]; x < columns[i] + 8; ++x)
        out.image.at(x, y) = 20;
    out.line.characters.push_back({characters[i], columns[i], columns[i] + 8, 0.9f});
  }
  return out;
}

// Quotes, drawn as a CJK font draws them: full-width glyphs whose ink sits
// at one side, so the gap beside them is as wide as a space.
TEST(LearnedSymbolsTest, QuotesHoldToTheWordsTheyEnclose) {
  struct Case {
    const char *name;
    std::vector<std::string> characters;
    std::vector<int> columns;
    std::string text;
  } cases[] = {
      {"a curly pair between Chinese characters is set close",
       {"型", "“", "b", "c", "”", "与"},
       {10, 40, 50, 60, 70, 100},
       "型“bc”与"},
      {"a lone curly quote may be a misread straight one",
       {"码", "“", "n", "o", "\"", "与"},
       {10, 40, 50, 60, 70, 100},
       "码 “no\" 与"},
      {"straight quotes open and close in turn",
       {"a", "\"", "b", "c", "d", "e", "f", "g", "\"", "h"},
       {10, 40, 70, 80, 90, 100, 110, 120, 150, 180},
       "a \"bcdefg\" h"},
      {"a mark after a closing quote is the sentence's",
       {"\"", "b", "c", "d", "e", "f", "\"", "."},
       {10, 40, 50, 60, 70, 80, 90, 106},
       "\"bcdef\"."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DrawnLine out = drawn_characters(c.characters, c.columns);
    EXPECT_EQ(text_of(learned_symbols(out.line, out.image, out.box)), c.text);
  }
}

// "DSA（自定义用途）" and "US (张三)": the recogniser reads both widths as
// "(", and the margin inside the parenthesis tells them apart.
TEST(LearnedSymbolsTest, AParenthesisWithAFullWidthMarginIsFullWidth) {
  DrawnLine wide = drawn_characters({"A", "(", "自", "定"}, {10, 40, 56, 66});
  EXPECT_EQ(text_of(learned_symbols(wide.line, wide.image, wide.box)), "A （自定");
  DrawnLine narrow = drawn_characters({"A", "(", "自", "定"}, {10, 40, 50, 60});
  EXPECT_EQ(text_of(learned_symbols(narrow.line, narrow.image, narrow.box)), "A (自定");
}

// Two detector boxes of a row that overlap: "2016.08.04" ends where
// "4 16:06:04" begins, and the "4" is one character of the picture.
TEST(LearnedSymbolsTest, ACharacterTwoOverlappingBoxesBothReadIsKeptOnce) {
  auto at = [](const char *text, int left) {
    std::vector<ReadSymbol> symbols = symbols_of_text(text);
    for (ReadSymbol &s : symbols)
      s.left = left, s.right = left + 4, left += 10;
    return symbols;
  };
  TextBox left_box{10, 10, 60, 30, 0.9f}, right_box{48, 11, 120, 30, 0.9f};
  struct Case {
    const char *name;
    std::vector<ReadSymbol> left, right;
    const char *kept;
  } cases[] = {
      {"the shared character", at("08.04", 14), at("4 16", 51), "16"},
      {"another character", at("08.04", 14), at("5 16", 51), "5 16"},
      {"the same character further off", at("08.04", 14), at("4 16", 71), "4 16"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ReadSymbol> right = c.right;
    EXPECT_EQ(drop_read_twice(right, right_box, c.left, left_box), c.kept != text_of(c.right));
    EXPECT_EQ(text_of(right), c.kept);
  }
  // Read in the other order, the left box gives up its last character.
  std::vector<ReadSymbol> left = at("08.04", 14);
  EXPECT_TRUE(drop_read_twice(left, left_box, at("4 16", 51), right_box));
  EXPECT_EQ(text_of(left), "08.0");
  // Boxes of different rows share nothing.
  std::vector<ReadSymbol> below = at("4 16", 51);
  EXPECT_FALSE(drop_read_twice(below, {48, 40, 120, 60, 0.9f}, at("08.04", 14), left_box));
}

// Which lines the other models read again for a left-out dot: those whose
// picture shows a small blot low in the line between two letters of a word.
TEST(LearnedSymbolsTest, ADotInsideAWordIsSeenInThePicture) {
  struct Case {
    const char *name;
    std::string first, second;
    bool second_starts_word;
    int blot_top, blot_width;
    bool shows;
  } cases[] = {
      {"a dot on the baseline between letters", "e", "j", false, 21, 3, true},
      {"no blot", "e", "j", false, -1, 3, false},
      {"a dot high in the line, as over an i", "e", "j", false, 5, 3, false},
      {"a stroke wider than a dot", "e", "j", false, 21, 8, false},
      {"the letters are two words", "e", "j", true, 21, 3, false},
      {"a Chinese character before it", "装", "j", false, 21, 3, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    GreyImage image(100, 30, 250);
    auto ink = [&](int left, int top, int width, int height) {
      for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x)
          image.at(x, y) = 20;
    };
    ink(10, 5, 10, 20);
    ink(32, 5, 10, 20);
    if (c.blot_top >= 0)
      ink(26 - c.blot_width / 2, c.blot_top, c.blot_width, 3);
    std::vector<ReadSymbol> symbols(2);
    symbols[0].text = c.first, symbols[0].left = 10, symbols[0].right = 20;
    symbols[0].starts_word = true;
    symbols[1].text = c.second, symbols[1].left = 32, symbols[1].right = 42;
    symbols[1].starts_word = c.second_starts_word;
    EXPECT_EQ(shows_dot_in_word(symbols, image, {0, 0, 100, 30, 0.9f}), c.shows);
  }
}

} // namespace
} // namespace ocr_service::testing
