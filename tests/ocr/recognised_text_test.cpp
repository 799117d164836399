#include "ocr/recognised_text.h"

#include <gtest/gtest.h>

namespace {

TEST(JoinParagraph, ChineseRunsOnAndOtherTextGetsOneSpace) {
  struct Case {
    const char *what;
    std::vector<std::u16string> lines;
    std::u16string joined;
  } cases[] = {
      {"one line", {u"Hello"}, u"Hello"},
      {"Latin", {u"The quick brown", u"fox jumps"}, u"The quick brown fox jumps"},
      {"German",
       {u"Die Größe der Datei", u"ändert sich nicht."},
       u"Die Größe der Datei ändert sich nicht."},
      {"Korean is spaced", {u"한국어 인식", u"시험입니다"}, u"한국어 인식 시험입니다"},
      {"Chinese", {u"截图识字，", u"免费好用"}, u"截图识字，免费好用"},
      {"Japanese kana", {u"これは", u"テストです"}, u"これはテストです"},
      {"Chinese then Latin", {u"中文", u"OCR 2024"}, u"中文OCR 2024"},
      {"Latin then Chinese", {u"OCR", u"识别"}, u"OCR识别"},
      {"full-width punctuation before Latin", {u"例如（", u"ABC）"}, u"例如（ABC）"},
      {"a Han character beyond the basic plane", {u"\U00020000", u"x"}, u"\U00020000x"},
      {"a symbol beyond the basic plane is no Han", {u"ok \U0001F600", u"x"}, u"ok \U0001F600 x"},
      {"a space already there", {u"trailing ", u"leading"}, u"trailing leading"},
      {"empty lines add nothing", {u"", u"a", u"", u"b", u""}, u"a b"},
      {"no lines", {}, u""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(join_paragraph(c.lines), c.joined);
  }
}

TEST(ParagraphsOfJson, ReadsOnlyListsOfLineIndexes) {
  struct Case {
    const char *json;
    std::optional<ParagraphLines> paragraphs;
  } cases[] = {
      {R"([{"words_result_idx":[0,1]},{"words_result_idx":[2]}])", ParagraphLines{{0, 1}, {2}}},
      {R"([{"words_result_idx":[12,3]}])", ParagraphLines{{12, 3}}},
      {"[]", ParagraphLines{}},
      {"", std::nullopt},
      {"null", std::nullopt},
      {R"({"words_result_idx":[0]})", std::nullopt},
      {R"([{"words_result_idx":[]}])", std::nullopt},
      {R"([{"words_result_idx":[0,]}])", std::nullopt},
      {R"([{"words_result_idx":[-1]}])", std::nullopt},
      {R"([{"words_result_idx":[1.5]}])", std::nullopt},
      {R"([{"words_result_idx":["0"]}])", std::nullopt},
      {R"([{"words_result_idx":[99999999999]}])", std::nullopt},
      {R"([{"words_result_idx":[0]},])", std::nullopt},
      {R"([{"words_result_idx":[0],"x":[1]}])", std::nullopt},
      {R"([{"x":1,"words_result_idx":[0]}])", std::nullopt},
      {R"([{"words_result_idx":[0]}{"words_result_idx":[1]}])", std::nullopt},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(paragraphs_of_json(c.json), c.paragraphs);
  }
}

TEST(RecognisedText, EachLineOrEachParagraphEndsWithALineBreak) {
  std::vector<std::u16string> lines = {u"Erste Zeile", u"zweite Zeile.", u"标题", u"正文"};
  struct Case {
    const char *what;
    std::optional<ParagraphLines> paragraphs;
    std::u16string text;
  } cases[] = {
      {"no paragraphs", std::nullopt, u"Erste Zeile\r\nzweite Zeile.\r\n标题\r\n正文\r\n"},
      {"one line each", ParagraphLines{{0}, {1}, {2}, {3}},
       u"Erste Zeile\r\nzweite Zeile.\r\n标题\r\n正文\r\n"},
      {"two paragraphs", ParagraphLines{{0, 1}, {2, 3}},
       u"Erste Zeile zweite Zeile.\r\n标题正文\r\n"},
      {"in the answer's order", ParagraphLines{{2, 3}, {0, 1}},
       u"标题正文\r\nErste Zeile zweite Zeile.\r\n"},
      // An answer that loses or repeats a line is shown line by line.
      {"a line left out", ParagraphLines{{0, 1}, {2}},
       u"Erste Zeile\r\nzweite Zeile.\r\n标题\r\n正文\r\n"},
      {"a line twice", ParagraphLines{{0, 1}, {1, 2, 3}},
       u"Erste Zeile\r\nzweite Zeile.\r\n标题\r\n正文\r\n"},
      {"a line that is not there", ParagraphLines{{0, 1}, {2, 3, 4}},
       u"Erste Zeile\r\nzweite Zeile.\r\n标题\r\n正文\r\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(recognised_text(lines, c.paragraphs ? &*c.paragraphs : nullptr), c.text);
  }
  EXPECT_EQ(recognised_text({}, nullptr), u"");
  ParagraphLines none;
  EXPECT_EQ(recognised_text({}, &none), u"");
}

} // namespace
