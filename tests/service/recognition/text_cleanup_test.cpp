#include "service/recognition/text_cleanup.h"

#include <gtest/gtest.h>

namespace ocr_service {
namespace {

TEST(TextCleanupTest, ChineseLines) {
  struct Case {
    const char *read, *cleaned;
  } cases[] = {
      {"文 件 已 保 存", "文件已保存"},
      {"时间 : 12:30", "时间：12:30"},
      {"你好 , 世界 .", "你好，世界。"},
      {"确定吗 ?", "确定吗？"},
      {"成功 !", "成功！"},
      {"注意 ; 此操作无法撤销", "注意；此操作无法撤销"},
      {"请访问 (官网)", "请访问（官网）"},
      {"函数(x)", "函数（x）"},
      {"(3 items)", "(3 items)"},
      {"Settings saved. Press OK", "Settings saved. Press OK"},
      {"使用 Python 3.11 运行", "使用 Python 3.11 运行"},
      {"版本 v1.2 已发布", "版本 v1.2 已发布"},
      {"打开 文件.txt", "打开文件.txt"},
      {"正在加载...", "正在加载..."},
      {"网址:http://a.cn/x?y=1", "网址：http://a.cn/x?y=1"},
      {"1,000 元", "1,000 元"},
      {"OK , 继续", "OK，继续"},
      {"  前后空白  ", "前后空白"},
      {"中文 ， 标点", "中文，标点"},
      {"请求超时〈30 秒）", "请求超时（30 秒）"},
      {"书名〈论语〉（节选）", "书名〈论语〉（节选）"},
      {"\xff 坏字节", "\xef\xbf\xbd 坏字节"},
      // Straight double quotes touching Chinese are curly ones.
      {"他说：\"明天见！\"", "他说：“明天见！”"},
      {"他 说 : 明天 见 !\"", "他说：明天见！”"},
      {"点击 \"确定\" 按钮", "点击 “确定” 按钮"},
      {"点击 \"OK\" 按钮", "点击 \"OK\" 按钮"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.read);
    EXPECT_EQ(clean_chinese_line(c.read), c.cleaned);
  }
}

// The learned recogniser tells full-width marks from ASCII ones: a menu's
// "删除线(S)" keeps its ASCII brackets, a label its ASCII colon.
TEST(TextCleanupTest, LearnedLinesKeepTheirMarks) {
  struct Case {
    const char *read, *cleaned;
  } cases[] = {
      {"删除线(S)", "删除线(S)"},
      {"其它选项:", "其它选项:"},
      {"用户\"README\"已存在", "用户\"README\"已存在"},
      {"请求超时（30 秒)", "请求超时（30 秒）"}, // a pair read half and half
      {"请求超时(30 秒）", "请求超时（30 秒）"},
      {"HTTP 请求超时 (30 秒)", "HTTP 请求超时（30 秒）"}, // set apart: full-width
      {"长边(标准)", "长边(标准)"},
      {"processing en_US (张三8676)", "processing en_US (张三8676)"},
      {"文件 (a.txt)", "文件 (a.txt)"},
      {"请求超时〈30 秒）", "请求超时（30 秒）"},
      {"文 件 已 保 存 ， 好", "文件已保存，好"},
      {"  OK  ", "OK"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.read);
    EXPECT_EQ(clean_learned_line(c.read), c.cleaned);
  }
}

TEST(TextCleanupTest, LinesAreTrimmedAndEmptyOnesDropped) {
  std::vector<std::string> read = {"第 一 行\n", "   ", "", "Second line . \n", "\n"};
  EXPECT_EQ(clean_lines(read, true), (std::vector<std::string>{"第一行", "Second line ."}));
  EXPECT_EQ(clean_lines(read, false), (std::vector<std::string>{"第 一 行", "Second line ."}));
}

} // namespace
} // namespace ocr_service
