#include "service/recognition/line_mend.h"

#include "service/recognition/reading_merge.h"
#include "service/recognition/symbol_shapes.h"

#include <gtest/gtest.h>

#include <set>

namespace ocr_service {
namespace {

TEST(LineMendTest, SymbolsTakeTheReadingTheLineSupports) {
  struct Case {
    const char *read, *mended;
  } cases[] = {
      // A yen sign before a number.
      {"价格：Y5755", "价格：￥5755"},
      {"合计 半6,810.80", "合计 ￥6,810.80"},
      {"原价 至1299.00", "原价 ￥1299.00"},
      {"Y337.78", "￥337.78"},
      {"¥ 12", "￥12"},
      {"键盘 ￥ 199.00", "键盘 ￥199.00"},
      {"截至2024年", "截至2024年"}, // "as of", not a price
      {"从1至5页", "从1至5页"},
      {"Y2K", "Y2K"},
      {"Total: Y", "Total: Y"},
      {"半年", "半年"},
      {"现价 ¥￥5469", "现价 ￥5469"}, // one sign read twice
      {"¥ ￥ 12", "￥12"},
      {"价格：¥ 兰 3492", "价格：￥3492"},
      // Letter case where the way of writing is fixed.
      {"错误代码 0X80070005", "错误代码 0x80070005"},
      {"按 ctrl+V 粘贴", "按 Ctrl+V 粘贴"},
      {"Press ctrl+shift+S", "Press Ctrl+Shift+S"},
      {"0X", "0X"},
      {"A0XFF", "A0XFF"}, // inside a word
      {"control+", "control+"},
      // Degrees Celsius in a Chinese line.
      {"温度 -5\"C ~ 38°C", "温度 -5℃ ~ 38℃"},
      {"室外温度 26C", "室外温度 26℃"},
      {"温度 -1%C ~ 21%C", "温度 -1℃ ~ 21℃"}, // the ring read as a per cent sign
      {"温度-6YC ~ 8YC", "温度-6℃ ~ 8℃"},     // or as a Y
      {"3C 产品", "3C 产品"},                 // then a word, not a temperature
      {"Size 5C", "Size 5C"},                 // an English line keeps what it reads
      // The sum decides the sign.
      {"84二7=12", "84÷7=12"},
      {"84 + 7 = 12", "84 ÷ 7 = 12"},
      {"3 x 4 = 12", "3 × 4 = 12"},
      {"3 + 4 = 7", "3 + 4 = 7"},
      {"8 - 2 = 7", "8 - 2 = 7"}, // no sign makes it right: left alone
      {"102-上6=17", "102÷6=17"}, // a sign broken in two
      {"12 -+ 3 = 9", "12 - 3 = 9"},
      {"2 +- 2 = 4", "2 +- 2 = 4"}, // + and × both fit: left alone
      {"x1 = 3", "x1 = 3"},
      {"55=上5=11", "55÷5=11"},
      {"a = 5 = 5", "a = 5 = 5"},
      {"48=2=24", "48÷2=24"},     // an equals sign where the sign belongs
      {"4 = 2 = 2", "4 = 2 = 2"}, // minus and divided by both fit
      {"x = 5 = 5", "x = 5 = 5"},
      // A euro sign before a number in a Chinese line.
      {"单价 e628", "单价 €628"},
      {"单价e12.50", "单价€12.50"},
      {"型号 e3x 可用", "型号 e3x 可用"},
      {"文件 file2 已存", "文件 file2 已存"},
      {"Price e628", "Price e628"},
      // Multiplication between numbers in a Chinese line; hexadecimal stays.
      {"分辨率 1920x1080", "分辨率 1920×1080"},
      {"错误代码 0x80070005", "错误代码 0x80070005"},
      {"Screen 1920x1080", "Screen 1920x1080"},
      {"分辨率 1920xX1080", "分辨率 1920×1080"}, // one sign read twice
      {"分辨率 1920 x× 1080", "分辨率 1920 × 1080"},
      {"尺寸 30×5 cm", "尺寸 30×5 cm"},
      // Copyright before a year.
      {"@ 2018 Example Inc.", "© 2018 Example Inc."},
      {"版权所有 (c) 2023", "版权所有 © 2023"},
      {"user@ 2018", "user@ 2018"},
      // A middle dot between Chinese words.
      {"首页 . 新闻 . 关于我们", "首页 · 新闻 · 关于我们"},
      {"张三 • 产品经理", "张三 · 产品经理"},
      {"文件.txt", "文件.txt"},
      // Registered and trade mark signs after a word.
      {"Lumiscribe@ 专业版%", "Lumiscribe® 专业版™"},
      {"Brand@ Studio% 3", "Brand® Studio™ 3"},
      {"user@example.org", "user@example.org"},
      {"增长 50%", "增长 50%"},
      {"%d files, 5 %", "%d files, 5 %"},
      // An opening parenthesis read as C before a word.
      {"Version 6.3.57 Cbuild 2109)", "Version 6.3.57 (build 2109)"},
      {"Click here (now)", "Click here (now)"},
      {"Click OK", "Click OK"},
      // Version numbers read with commas.
      {"版本 V5,18,29", "版本 V5.18.29"},
      {"v2,3,1", "v2.3.1"},
      {"1,299,000", "1,299,000"},
      {"2,048 and 1,024", "2,048 and 1,024"},
      // A degree sign read before a Celsius sign.
      {"温度 -1°℃ ~ 35° ℃", "温度 -1℃ ~ 35℃"},
      {"室外温度 17\"℃ 18’℃", "室外温度 17℃ 18℃"}, // its ring read as a quote
      {"\"A\"℃", "\"A\"℃"},
      {"角度 30°", "角度 30°"},
      // Key names in shortcuts, where l, 1 and I, O and 0 look alike.
      {"Ctr1+P", "Ctrl+P"},
      {"斐济 Ctr 1+A1t+T", "斐济 Ctrl+Alt+T"},
      {"Ctrl+AIt+T", "Ctrl+Alt+T"},
      {"Shift+De1", "Shift+De1"}, // the last key is not joined to a "+"
      {"De1+Ctrl", "Del+Ctrl"},
      {"sda1+2", "sda1+2"},
      {"Use Ctr1+C", "Use Ctrl+C"},
      {"Total 1+1", "Total 1+1"},
      // A menu item's access key after Chinese is a letter.
      {"特林吉特语(0)", "特林吉特语(O)"},
      {"利夸拉（0）", "利夸拉（O）"},
      {"数量(0)件", "数量(O)件"},
      {"Count (0)", "Count (0)"},
      {"特林吉特语 (0)", "特林吉特语 (O)"},
      {"Request canceled Ctrl+x", "Request canceled Ctrl+X"},
      {"Ctrl+xy", "Ctrl+xy"},
      // A trailing ellipsis read as two dots; a range stays.
      {"NAME..", "NAME..."},
      {"Buffering.. done", "Buffering... done"},
      {"管理自定义大小..", "管理自定义大小..."},
      {"1..10", "1..10"},
      {"a..b", "a..b"},
      {"正在加载...", "正在加载..."},
      // A text cursor between Chinese characters.
      {"无法更新索引 |缓存 Firefox", "无法更新索引缓存 Firefox"},
      {"索引|缓存", "索引缓存"},
      {"A | B", "A | B"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.read);
    EXPECT_EQ(mend_symbols(c.read), c.mended);
  }
}

TEST(LineMendTest, RuleStrokesAndUnsurePunctuationAreNoLines) {
  struct Case {
    const char *read;
    float confidence;
    bool noise;
  } cases[] = {
      {"|", 90, true},    {" | | ", 90, true}, {"___", 95, true},
      {"——", 95, true},   {"¦", 95, true},     {"", 95, true},
      {"., '", 30, true}, {"., '", 90, false}, // sure of it: kept
      {"￥", 30, false},  {"。", 20, true},    {"- 3 -", 40, false},
      {"OK", 10, false},  {"确定", 10, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.read);
    EXPECT_EQ(is_noise_line(c.read, c.confidence), c.noise);
  }
}

// A line of two square characters, a sign between them, and a third
// character: the sign's ink decides what the sign read is.
class SymbolShapeTest : public ::testing::Test {
protected:
  SymbolShapeTest() : picture_(140, 40) {
    for (int left : {10, 40, 100})
      frame(left, 8, left + 20, 32);
  }
  void fill(int left, int top, int right, int bottom) {
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x)
        picture_.at(x, y) = 0;
    }
  }
  void frame(int left, int top, int right, int bottom) {
    fill(left, top, right, top + 3), fill(left, bottom - 3, right, bottom);
    fill(left, top, left + 3, bottom), fill(right - 3, top, right, bottom);
  }
  // The recogniser's boxes lie off by a few pixels; the sign's box here too.
  std::string mended(const std::string &sign) {
    std::vector<ReadSymbol> symbols = {{"口", 10, 8, 30, 32, true},
                                       {"口", 40, 8, 60, 32, false},
                                       {sign, 78, 12, 90, 30, true},
                                       {"口", 100, 8, 120, 32, true}};
    mend_symbol_shapes(picture_, symbols);
    return text_of(symbols);
  }
  GreyImage picture_;
};

TEST_F(SymbolShapeTest, DotHalfwayUpIsAMiddleDot) {
  fill(70, 18, 74, 22);
  EXPECT_EQ(mended("，"), "口口 · 口");
  EXPECT_EQ(mended("."), "口口 · 口");
  EXPECT_EQ(mended("口"), "口口 口 口"); // read as no look-alike: left alone
}

TEST_F(SymbolShapeTest, DotOnTheBaseLineStaysAndARingIsAFullStop) {
  struct Case {
    const char *name;
    int top;
    bool ring;
    const char *read, *mended;
  } cases[] = {
      {"full stop", 27, false, "。", "口口 。 口"},
      {"centred ring", 17, true, "。", "口口 。 口"},
      {"ring read as a comma", 24, true, "，", "口口 。 口"},
      {"ring at the top: a degree sign", 8, true, "，", "口口 ， 口"},
  };
  GreyImage clean = picture_;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    picture_ = clean;
    fill(69, c.top, 75, c.top + 6);
    if (c.ring)
      picture_.at(71, c.top + 2) = picture_.at(72, c.top + 2) = picture_.at(71, c.top + 3) =
          picture_.at(72, c.top + 3) = 255;
    EXPECT_EQ(mended(c.read), c.mended);
  }
}

TEST_F(SymbolShapeTest, TwoPiecesOneAboveTheOtherAreAColonOrAnExclamationMark) {
  struct Case {
    const char *name;
    int upper_top, upper_bottom, lower_top, lower_bottom, width;
    const char *read, *mended;
  } cases[] = {
      {"colon", 14, 18, 25, 29, 4, "，", "口口 : 口"},
      {"exclamation mark", 8, 24, 27, 31, 3, "1", "口口 ! 口"},
      {"i: the dot on top", 8, 11, 14, 31, 3, "1", "口口 1 口"},
  };
  GreyImage clean = picture_;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    picture_ = clean;
    fill(70, c.upper_top, 70 + c.width, c.upper_bottom);
    fill(70, c.lower_top, 70 + c.width, c.lower_bottom);
    EXPECT_EQ(mended(c.read), c.mended);
  }
}

TEST_F(SymbolShapeTest, CrossOverABarIsPlusMinus) {
  struct Case {
    const char *name;
    int vertical_bottom; // where the cross's upright ends
    bool bar;
    const char *read, *mended;
  } cases[] = {
      {"plus-minus", 22, true, "+", "口口 ± 口"},
      {"read as 土", 22, true, "土", "口口 ± 口"},
      {"土 itself: one piece", 27, true, "土", "口口 土 口"},
      {"one piece read as a plus", 27, true, "+", "口口 ± 口"}, // the bar touches
      {"a plus alone", 22, false, "+", "口口 + 口"},
  };
  GreyImage clean = picture_;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    picture_ = clean;
    fill(71, 10, 73, c.vertical_bottom); // upright
    fill(66, 15, 78, 17);                // cross bar
    if (c.bar)
      fill(66, 25, 78, 27);
    EXPECT_EQ(mended(c.read), c.mended);
  }
}

TEST_F(SymbolShapeTest, YOverTwoBarsBeforeANumberIsAYenSign) {
  struct Case {
    const char *name;
    std::vector<int> bars; // the bars' top rows
    const char *read, *after, *mended;
  } cases[] = {
      {"yen read as 硅", {20, 25}, "硅", "7", "口口 ￥ 7"},
      {"not before a number", {20, 25}, "硅", "口", "口口 硅 口"},
      {"a bar high up, as in 羊", {12, 20}, "硅", "7", "口口 硅 7"},
      {"no bars, as in 丫", {}, "硅", "7", "口口 硅 7"},
  };
  GreyImage clean = picture_;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    picture_ = clean;
    for (int y = 8; y < 19; ++y) { // the arms, meeting in the middle
      int step = 6 * (y - 8) / 10;
      fill(64 + step, y, 67 + step, y + 1);
      fill(77 - step, y, 80 - step, y + 1);
    }
    fill(70, 18, 74, 32); // the upright
    for (int top : c.bars)
      fill(64, top, 80, top + 3);
    std::vector<ReadSymbol> symbols = {{"口", 10, 8, 30, 32, true},
                                       {"口", 40, 8, 60, 32, false},
                                       {c.read, 66, 8, 82, 32, true},
                                       {c.after, 100, 8, 120, 32, true}};
    mend_symbol_shapes(picture_, symbols);
    EXPECT_EQ(text_of(symbols), c.mended);
  }
}

// Symbols ten pixels wide side by side, from a string of UTF-8 characters; a
// space starts a word.
std::vector<ReadSymbol> symbols_in_a_row(const std::string &text) {
  std::vector<ReadSymbol> out;
  bool word = true;
  int x = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = (text[i] & 0x80) == 0 ? 1 : (text[i] & 0xE0) == 0xC0 ? 2 : 3;
    if (text[i] == ' ') {
      word = true;
    } else {
      out.push_back({text.substr(i, length), x, 0, x + 10, 20, word, 90});
      word = false;
    }
    x += 10;
    i += length;
  }
  return out;
}

TEST(LatinWordsTest, EnglishWordReplacesTheChineseCharacterReadForPartOfIt) {
  struct Case {
    const char *kept, *other_reading; // the other Chinese model's reading
    LatinWord word;
    const char *mended;
  } cases[] = {
      {"点击 叱 按钮", "点击 IK 按钮", {"OK", 30, 40, 97}, "点击 OK 按钮"},
      {"发送 o虽", "发送 o虽", {"org", 30, 50, 95}, "发送 org"},
      {"键 由t+Tab", "键 由t+Tab", {"Alt+Tab", 20, 80, 96}, "键 Alt+Tab"},
      // No Chinese model saw a letter there: the English word is its
      // reading of Chinese.
      {"点击 按钮", "点击 按钮", {"Aaa", 30, 50, 99}, "点击 按钮"},
      // The Latin read already makes the whole word: the character is real.
      {"内存16GB", "内存16GB", {"16GB", 10, 60, 95}, "内存16GB"},
      {"点击 叱 按钮", "点击 IK 按钮", {"OK", 30, 40, 60}, "点击 叱 按钮"}, // unsure
      {"点击叱按钮", "点击IK按钮", {"OKPe", 20, 50, 95}, "点击叱按钮"},     // over Chinese
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mended);
    std::vector<ReadSymbol> kept = symbols_in_a_row(c.kept);
    std::vector<ReadSymbol> evidence = symbols_in_a_row(c.other_reading);
    evidence.insert(evidence.end(), kept.begin(), kept.end());
    put_latin_words(kept, evidence, {c.word});
    EXPECT_EQ(text_of(kept), c.mended);
  }
}

TEST(LatinWordsTest, WordsTheChineseModelMisreadAsLatinAreTakenFromTheEnglishWord) {
  struct Case {
    const char *kept;
    LatinWord word;
    const char *mended;
  } cases[] = {
      {"连接 WiFi", {"Wi-Fi", 30, 70, 96}, "连接 Wi-Fi"},
      {"文件 finaldocx 已", {"final.docx", 30, 120, 95}, "文件 final.docx 已"},
      {"安装 Nodejs", {"Node.js", 30, 90, 93}, "安装 Node.js"},
      {"连接 WiFi", {"Wi-Fl", 30, 70, 96}, "连接 WiFi"},   // another word
      {"版本 v2", {"v2.", 30, 50, 96}, "版本 v2"},         // a mark at the end
      {"连接 WiFi", {"Wi-Fi", 30, 70, 60}, "连接 WiFi"},   // unsure
      {"连接 Wi-Fi", {"Wi-Fi", 30, 80, 96}, "连接 Wi-Fi"}, // nothing dropped
      // Letters read as the digits or strokes they look like.
      {"接口 US8", {"USB", 30, 60, 95}, "接口 USB"},
      {"AP| 密钥", {"API", 0, 30, 95}, "API 密钥"},
      // A number's unit, with a Chinese neighbour's box partly across the
      // word and the mark after it left as the Chinese model read it; the
      // digits are not letters.
      {"内存166B，硬盘", {"16GB,", 12, 70, 95}, "内存16GB，硬盘"},
      {"尺寸 108O", {"1O8O", 30, 70, 95}, "尺寸 108O"},
      // The mark the word ends with is inside the number as read.
      {"版本 Y5.18,29", {"YS,", 30, 60, 95}, "版本 Y5.18,29"},
      {"型号 X7", {"XT", 30, 50, 95}, "型号 X7"}, // not a look-alike pair
      // A signed number or a percentage with digits read as letters.
      {"精度 +d&%", {"+4%", 30, 70, 90}, "精度 +4%"},
      {"增长 3W", {"37%", 30, 50, 90}, "增长 37%"},
      {"精度 +d&%", {"+4%", 30, 70, 60}, "精度 +d&%"}, // unsure
      {"支持 3D", {"30", 30, 50, 95}, "支持 3D"},      // maybe a name, not a number
      {"版本 v2.3", {"2.3", 30, 70, 95}, "版本 v2.3"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mended);
    std::vector<ReadSymbol> kept = symbols_in_a_row(c.kept);
    put_latin_words(kept, kept, {c.word});
    EXPECT_EQ(text_of(kept), c.mended);
  }
}

TEST(LatinWordsTest, CharactersReadAlikeKeepTheirBoxes) {
  // The sign before the number stays a symbol of its own, where its shape
  // can still be told (a plus over a bar is a plus-minus sign).
  std::vector<ReadSymbol> kept = symbols_in_a_row("精度 +d&%");
  put_latin_words(kept, kept, {{"+4%", 30, 70, 90}});
  ASSERT_EQ(kept.size(), 5u);
  EXPECT_EQ(kept[2].text, "+");
  EXPECT_EQ(kept[2].left, 30);
  EXPECT_EQ(kept[3].text, "4");
  EXPECT_EQ(kept[3].left, 40);
  EXPECT_EQ(kept[3].right, 60);
  EXPECT_EQ(kept[4].text, "%");
  // A mark the Chinese model left out is put between the letters around it.
  kept = symbols_in_a_row("连接 WiFi");
  put_latin_words(kept, kept, {{"Wi-Fi", 30, 70, 96}});
  EXPECT_EQ(text_of(kept), "连接 Wi-Fi");
  EXPECT_EQ(kept.size(), 7u);
}

TEST(WordCheckTest, TheOtherModelsCharacterIsTakenWhereOnlyItMakesAWord) {
  std::set<std::string> dictionary = {"晴朗", "天气", "区域", "选择", "的", "固件", "可用", "项目"};
  auto is_word = [&](const std::string &w) { return dictionary.count(w) > 0; };
  struct Case {
    const char *kept, *other, *merged;
    bool stray; // whether the kept reading holds a character worth the check
  } cases[] = {
      {"天气畏朗", "天气晴朗", "天气晴朗", true},
      {"选择区城", "选择区域", "选择区域", true},
      {"国件 v8 可用", "固件 v8 可用", "固件 v8 可用", true},
      {"天气晴朗", "天气畏朗", "天气晴朗", false},  // the kept one makes the word
      {"天气畏朗", "天气畏明", "天气畏朗", true},   // neither does
      {"天气畏朗", "天气晴晴朗", "天气畏朗", true}, // not one for one
      {"的项目", "的顶目", "的项目", false},        // a word of one character
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.kept);
    std::vector<ReadSymbol> kept = symbols_in_a_row(c.kept);
    EXPECT_EQ(has_stray_character(kept, is_word), c.stray);
    take_characters_that_make_words(kept, symbols_in_a_row(c.other), is_word);
    EXPECT_EQ(text_of(kept), c.merged);
  }
}

TEST(LatinWordsTest, ClosingMarkOnlyTheOtherModelReadIsKept) {
  struct Case {
    const char *kept, *other, *merged;
    float mark_confidence;
  } cases[] = {
      {"错误代码为空", "错误代码为空。", "错误代码为空。", 92},
      {"明天见！", "明天见！”", "明天见！", 92},              // the kept reading is closed already
      {"错误代码为空", "错误代码为空。", "错误代码为空", 60}, // unsure of it
      {"错误代码为空", "错误代码为", "错误代码为空", 92},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.other);
    std::vector<ReadSymbol> kept = symbols_in_a_row(c.kept);
    std::vector<ReadSymbol> other = symbols_in_a_row(c.other);
    other.back().confidence = c.mark_confidence;
    keep_closing_mark(kept, other);
    EXPECT_EQ(text_of(kept), c.merged);
  }
}

} // namespace
} // namespace ocr_service
