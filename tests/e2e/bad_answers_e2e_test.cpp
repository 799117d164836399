// What a broken or hostile service can send: the program stays up and
// appends nothing wrong. (Answers that carry an error, and no answer at all,
// are told to the user: failure_e2e_test.cpp.)
#include <filesystem>

#include "tests/e2e/e2e_fixture.h"

namespace {

TEST_F(E2eTest, AnswersThatAreNotJsonAppendNothing) {
  struct Case {
    const char *what;
    FakeAnswer answer;
  } cases[] = {
      {"HTML", {200, "<html><body>502 Bad Gateway</body></html>", "text/html"}},
      {"truncated JSON", {200, R"({"words_result_num":2,"words_result":[{"words":"a"})"}},
      {"nothing", {200, ""}},
      {"binary",
       {200, std::string("\x00\xff\xfe{\"words_result_num\":1}", 24), "application/octet-stream"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    service->answer_recognition(c.answer);
    EXPECT_EQ(recognise(), "");
    EXPECT_TRUE(session.alive());
  }
}

// The marker becomes a Windows path under the Z: drive, which Wine maps to the Unix root, so the
// ActiveX script would create exactly that file if it ran.
TEST_F(E2eTest, JavaScriptInsteadOfJsonIsNeverRun) {
  // Each would append a line or leave a file behind if it ran.
  std::string marker = session.directory() + "/ran.txt";
  std::string windows_marker = "Z:" + marker;
  for (char &c : windows_marker)
    if (c == '/')
      c = '\\';
  // Backslashes are doubled because the path sits inside a single-quoted JavaScript string, where
  // "Z:\tmp" would otherwise read as an escape sequence.
  std::string escaped;
  for (char c : windows_marker)
    escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
  const std::string scripts[] = {
      R"({"words_result_num":1,"words_result":[{"words":"x"+"y"}]})",
      "(function(){return {words_result_num:1,words_result:[{words:'ran'}]}})()",
      "{words_result_num:1,words_result:[{words:'ran'}]}",
      "new ActiveXObject('Scripting.FileSystemObject').CreateTextFile('" + escaped + "')",
      R"({"words_result_num":1,"words_result":[{"words":"a"}]}; da = {words_result_num:1})",
  };
  for (const auto &script : scripts) {
    SCOPED_TRACE(script);
    service->answer_recognition({200, script, "application/javascript"});
    EXPECT_EQ(recognise(), "");
  }
  // The file's absence is what shows that the ActiveX line never ran; an empty recognition alone
  // would not.
  EXPECT_FALSE(std::filesystem::exists(marker));
  EXPECT_TRUE(session.alive());
}

TEST_F(E2eTest, FiveMegabyteAnswerIsReadWhole) {
  // The padding (5 × 1024 × 1024 = 5,242,880 bytes) comes before words_result, so the words are
  // reached only if the whole answer is read.
  std::string padding(5 * 1024 * 1024, 'p');
  std::string answer =
      R"({"log_id":1,"padding":")" + padding +
      R"(","words_result_num":2,"words_result":[{"words":"after"},{"words":"five megabytes"}]})";
  service->answer_recognition({200, answer});
  EXPECT_EQ(recognise(), "after\r\nfive megabytes\r\n");
  EXPECT_TRUE(session.alive());
}

TEST_F(E2eTest, HugeCountIsCappedAndTheProgramStaysResponsive) {
  service->answer_recognition({200, words_answer_with_count("2147483647", {"one"})});
  std::string text = recognise();
  EXPECT_EQ(text.substr(0, 5), "one\r\n");
  // The count claims 2147483647 entries but lists one word, so the text is "one\r\n" followed by
  // 9999 empty CRLF lines: 5 + 2 × 9999 = 20003 characters, a cap of 10000 lines.
  EXPECT_EQ(text.size(), 5u + 2u * (10000 - 1));
  EXPECT_TRUE(session.alive());
}

} // namespace
