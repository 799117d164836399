// Tesseract's reading of a line merged into the learned recogniser's: the
// signs, word gaps, dots and marks Tesseract is known to read better.
#include <gtest/gtest.h>

#include "service/recognition/reading_merge.h"

namespace ocr_service::testing {
namespace {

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

// The euro sign is not in the recogniser's key list: the line "单价 €9735"
// reads "单价 9735", and the sign comes from the other model's reading.
TEST(LearnedReadingMergeTest, SignsTheRecogniserCannotReadComeFromTheOtherReading) {
  auto symbol = [](const char *text, int left, bool starts_word, float confidence) {
    ReadSymbol s;
    s.text = text, s.left = left, s.right = left + 10, s.starts_word = starts_word;
    s.confidence = confidence;
    return s;
  };
  std::vector<ReadSymbol> line = {symbol("价", 0, true, 99), symbol("9", 30, true, 99),
                                  symbol("7", 40, false, 99)};
  std::vector<ReadSymbol> other = {symbol("价", 0, true, 95), symbol("€", 18, true, 96),
                                   symbol("£", 52, false, 40), symbol("9", 30, false, 97)};
  auto unreadable = [](const std::string &c) { return c == "€" || c == "£"; };
  auto unreadable2 = [](const std::string &c) { return c == "©" || c == "™"; };
  EXPECT_TRUE(put_unreadable_signs(line, other, unreadable, 90));
  EXPECT_EQ(text_of(line), "价 €97"); // the unsure pound sign stays out
  std::vector<ReadSymbol> copyright = {symbol("@", 0, true, 80), symbol("2", 14, true, 99)};
  EXPECT_TRUE(put_unreadable_signs(copyright, {symbol("©", 1, true, 95)}, unreadable2, 90));
  EXPECT_EQ(text_of(copyright), "© 2"); // a mark read in its place gives way
  std::vector<ReadSymbol> mark = {symbol("o", 0, false, 99), symbol("T", 12, false, 70),
                                  symbol("M", 16, false, 60), symbol("9", 40, true, 99)};
  EXPECT_TRUE(put_unreadable_signs(mark, {symbol("™", 12, false, 96)}, unreadable2, 90));
  EXPECT_EQ(text_of(mark), "o™ 9"); // both letters read for the sign go
  // The Chinese model's "e628": the euro sign takes the place of the "6"
  // the recogniser was unsure of; a sure digit stays.
  std::vector<ReadSymbol> read_e = {symbol("e", 18, true, 98), symbol("6", 28, false, 99)};
  std::vector<ReadSymbol> unsure_six = {symbol("6", 18, true, 70), symbol("6", 28, false, 99)};
  EXPECT_TRUE(put_unreadable_signs(unsure_six, with_euro_signs(read_e), unreadable, 90));
  EXPECT_EQ(text_of(unsure_six), "€6");
  std::vector<ReadSymbol> sure_six = {symbol("6", 20, true, 99), symbol("6", 30, false, 99)};
  put_unreadable_signs(sure_six, with_euro_signs(read_e), unreadable, 90);
  EXPECT_EQ(text_of(sure_six), "€66");
  EXPECT_EQ(text_of(with_euro_signs({symbol("l", 0, true, 99), symbol("e", 10, false, 99),
                                     symbol("6", 20, false, 99)})),
            "le6"); // inside a word: "file6"
  std::vector<ReadSymbol> none = {symbol("9", 30, true, 99)};
  EXPECT_FALSE(put_unreadable_signs(none, {symbol("x", 10, true, 99)}, unreadable, 90));
}

TEST(LearnedReadingMergeTest, ALatinLineTakesTesseractsWordGapsAndDots) {
  struct Case {
    const char *read, *other, *taken;
    float dot_confidence;
  } cases[] = {
      {"no POSI X envi ronment", "no POSIX environment", "no POSIX environment", 99},
      {"finishedit em", "finished item", "finished item", 99},
      {"please wait.", "please wait...", "please wait...", 99},
      {"Example Inc", "Example Inc.", "Example Inc.", 99},
      {"please wait.", "please wait...", "please wait.", 50},   // unsure dots stay out
      {"backup.tar.gz", "backup. tar.gz", "backup.tar.gz", 99}, // a dot's neighbours keep theirs
      {"Clear cache", "Cl ear cacne", "Clear cache", 99},       // other letters: nothing taken
      {"Close", "Close now", "Close", 99},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.read);
    std::vector<ReadSymbol> symbols = symbols_of_text(c.read);
    std::vector<ReadSymbol> other = symbols_of_text(c.other);
    for (ReadSymbol &s : other)
      s.confidence = s.text == "." ? c.dot_confidence : 99;
    bool changed = take_latin_reading(symbols, other, 90);
    EXPECT_EQ(text_of(symbols), c.taken);
    EXPECT_EQ(changed, std::string(c.read) != c.taken);
  }
  // The gaps of Chinese text are the recogniser's own.
  std::vector<ReadSymbol> chinese = symbols_of_text("a b");
  chinese[1].text = "号";
  std::vector<ReadSymbol> other = symbols_of_text("ab");
  other[1].text = "号";
  EXPECT_FALSE(take_latin_reading(chinese, other, 90));
}

TEST(LearnedReadingMergeTest, UnsureCaseAndSignsAreTakenFromASureOtherReading) {
  // One symbol, at columns 10-20, read by both with the given confidences.
  auto one = [](const char *text, float confidence) {
    ReadSymbol s;
    s.text = text, s.left = 10, s.right = 20, s.confidence = confidence, s.starts_word = true;
    return std::vector<ReadSymbol>{s};
  };
  struct Case {
    const char *name, *read;
    float confidence;
    const char *other;
    float other_confidence;
    const char *taken;
  } cases[] = {
      {"a small capital's case", "c", 80, "C", 99, "C"},
      {"a sign", "+", 76, "±", 96, "±"},
      {"a curly quote for a straight one", "“", 70, "\"", 98, "\""},
      {"a sure reading stays", "+", 99, "±", 99, "+"},
      {"an unsure other reading is not taken", "c", 80, "C", 90, "c"},
      {"another letter is not a case", "c", 60, "e", 99, "c"},
      {"a digit is no sign", "6", 70, "€", 99, "6"},
      {"a Chinese character is no sign", "+", 70, "十", 99, "+"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ReadSymbol> symbols = one(c.read, c.confidence);
    take_surer_marks(symbols, one(c.other, c.other_confidence), 85, 95);
    EXPECT_EQ(text_of(symbols), c.taken);
  }
  // A letter before a number may be a sign; before a letter it stays.
  std::vector<ReadSymbol> price = one("S", 76);
  price.push_back(one("7", 99)[0]);
  price[1].left = 30, price[1].right = 40, price[1].starts_word = false;
  EXPECT_TRUE(take_surer_marks(price, one("$", 99), 85, 95));
  EXPECT_EQ(text_of(price), "$7");
  std::vector<ReadSymbol> word = one("S", 76);
  word.push_back(one("o", 99)[0]);
  word[1].left = 30, word[1].right = 40, word[1].starts_word = false;
  EXPECT_FALSE(take_surer_marks(word, one("$", 99), 85, 95));
  // Only a symbol of the other reading standing where the unsure one is counts.
  std::vector<ReadSymbol> symbols = one("c", 80);
  std::vector<ReadSymbol> elsewhere = one("C", 99);
  elsewhere[0].left = 30, elsewhere[0].right = 40;
  EXPECT_FALSE(take_surer_marks(symbols, elsewhere, 85, 95));
}

TEST(LearnedReadingMergeTest, ADotLeftOutInsideALatinWordAmongChineseIsPut) {
  // Each character 10 px wide from `left` on, as both readings place them.
  auto placed = [](std::vector<std::string> texts, int left, float confidence) {
    std::vector<ReadSymbol> symbols;
    for (const std::string &t : texts) {
      ReadSymbol s;
      s.text = t, s.left = left, s.right = left + 8, s.confidence = confidence;
      s.starts_word = symbols.empty();
      symbols.push_back(s);
      left += 10;
    }
    return symbols;
  };
  std::vector<ReadSymbol> read = placed({"装", "e", "j", "s"}, 0, 99);
  read[2].left = 30, read[2].right = 38; // "j" after the dot's place
  read[3].left = 40, read[3].right = 48;
  std::vector<ReadSymbol> other = placed({"装", "e", ".", "j", "s"}, 0, 97);
  EXPECT_TRUE(put_missed_dots(read, other, 90, 10));
  EXPECT_EQ(text_of(read), "装e.js");
  std::vector<ReadSymbol> unsure_dot = placed({"e", "j"}, 0, 99);
  EXPECT_FALSE(put_missed_dots(unsure_dot, placed({"e", ".", "j"}, 0, 60), 90, 10));
  std::vector<ReadSymbol> elsewhere = placed({"e", "j"}, 100, 99);
  EXPECT_FALSE(put_missed_dots(elsewhere, placed({"e", ".", "j"}, 0, 97), 90, 10));
  std::vector<ReadSymbol> other_letters = placed({"e", "j"}, 0, 99);
  EXPECT_FALSE(put_missed_dots(other_letters, placed({"a", ".", "j"}, 0, 97), 90, 10));
}

} // namespace
} // namespace ocr_service::testing
