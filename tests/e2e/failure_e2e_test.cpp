// A press that fails says so: a message box owned by the main window tells
// what failed, the result box keeps what it held, and the program goes on
// working once the box is closed. A picture without text is no failure.
#include "build_constants.h"

#include <filesystem>

#include "ocr/recognition_failure.h"
#include "tests/e2e/e2e_fixture.h"

namespace {

const std::string kCaption = kFailureCaptionUtf8;
const std::string kNoAnswer =
    std::string(kNoAnswerBeforeHostUtf8) + LUMISCRIBE_API_HOST + kNoAnswerAfterHostUtf8;

class FailureTest : public E2eTest {
protected:
  // Puts a line in the result box, so a test can see that it stays.
  void recognise_one_line() {
    service->answer_recognition({200, words_answer({"kept"})});
    ASSERT_EQ(recognise(), "kept\r\n");
  }

  // Presses "开始识别" expecting a message box with this text; the result
  // box is read while the box still shows, then the box is closed.
  void expect_failure_told(const std::string &text) {
    ASSERT_EQ(session.press_answer(kRecogniseButton), "ok box");
    auto box = session.message_box();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->caption, kCaption);
    EXPECT_EQ(box->text, text);
    EXPECT_EQ(session.text("edit"), "kept\r\n");
    EXPECT_TRUE(session.dismiss_message_box());
    EXPECT_FALSE(session.message_box());
    EXPECT_EQ(session.text("edit"), "kept\r\n");
  }

  // After the box: the window answers and the next press recognises again.
  void expect_still_working() {
    service->answer_token({200, R"({"access_token":"24.fake-token.2592000"})"});
    service->answer_recognition({200, words_answer({"again"})});
    EXPECT_EQ(recognise(), "kept\r\nagain\r\n");
    EXPECT_TRUE(session.press(kClearButton));
    EXPECT_EQ(session.text("edit"), "");
  }
};

TEST_F(FailureTest, ErrorAnswersAreToldWithTheirCodeAndMessage) {
  recognise_one_line();
  const std::string refused = kTokenRefusedUtf8;
  const std::string failed = kRecognitionRefusedUtf8;
  const std::string code = kErrorCodeUtf8;
  const std::string colon = kDetailSeparatorUtf8;
  struct Case {
    const char *what;
    FakeAnswer token;
    FakeAnswer recognition;
    std::string told;
  } cases[] = {
      {"token refused",
       {401, R"({"error":"invalid_client","error_description":"unknown client id"})"},
       {200, words_answer({"unseen"})},
       refused + "invalid_client" + colon + "unknown client id"},
      {"token refused without a description",
       {401, R"({"error":"invalid_client"})"},
       {200, words_answer({"unseen"})},
       refused + "invalid_client"},
      {"token endpoint's own error code",
       {200, R"({"error_code":110,"error_msg":"Access token invalid or no longer valid"})"},
       {200, words_answer({"unseen"})},
       refused + code + "110" + colon + "Access token invalid or no longer valid"},
      {"picture too large",
       {200, R"({"access_token":"24.fake-token.2592000"})"},
       {200, R"({"log_id":5,"error_code":216202,"error_msg":"image size error"})"},
       failed + code + "216202" + colon + "image size error"},
      {"internal error with HTTP 500",
       {200, R"({"access_token":"24.fake-token.2592000"})"},
       {500, R"({"error_code":282000,"error_msg":"internal error"})"},
       failed + code + "282000" + colon + "internal error"},
      {"limit reached, message in Chinese",
       {200, R"({"access_token":"24.fake-token.2592000"})"},
       {200, R"({"error_code":18,"error_msg":"请求过于频繁"})"},
       failed + code + "18" + colon + "请求过于频繁"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    service->answer_token(c.token);
    service->answer_recognition(c.recognition);
    expect_failure_told(c.told);
  }
  expect_still_working();
}

// With no picture to recognise the requests still go out, the second one
// without a picture; the service's "empty image" then tells the user how to
// make one rather than its code. A picture that was sent keeps the
// service's own words.
TEST_F(FailureTest, NoPictureYetIsToldHowToMakeOne) {
  recognise_one_line();
  const std::string picture_file = session.directory() + "/1.jpg";
  const std::string service_words = std::string(kRecognitionRefusedUtf8) + kErrorCodeUtf8 +
                                    "216200" + kDetailSeparatorUtf8 + "empty image";
  struct Case {
    const char *what;
    bool file_there;
    std::string file;
    std::string told;
  } cases[] = {
      {"no picture file", false, "", kNoPictureUtf8},
      {"an empty picture file", true, "", kNoPictureUtf8},
      {"a picture the service calls empty", true, sample, service_words},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(picture_file);
    if (c.file_there)
      write_file(picture_file, c.file);
    service->answer_recognition(
        {200, R"({"log_id":7,"error_code":216200,"error_msg":"empty image"})"});
    std::size_t before = service->requests().size();
    expect_failure_told(c.told);
    auto requests = service->requests();
    ASSERT_EQ(requests.size(), before + 2);
    EXPECT_EQ(requests.back().body == "image=", c.file.empty());
  }
  expect_still_working();
}

TEST_F(FailureTest, NoServiceIsToldWithItsHost) {
  recognise_one_line();
  service.reset(); // the port is closed now
  expect_failure_told(kNoAnswer);
  EXPECT_TRUE(session.alive());
  service = std::make_unique<FakeOcrService>(built_in_service_port());
  ASSERT_TRUE(service->listening());
  expect_still_working();
}

TEST_F(FailureTest, NoLinesFoundIsNoFailure) {
  recognise_one_line();
  for (const std::string &answer :
       {words_answer({}), std::string(R"({"log_id":9,"words_result_num":0})")}) {
    SCOPED_TRACE(answer);
    service->answer_recognition({200, answer});
    EXPECT_EQ(session.press_answer(kRecogniseButton), "ok");
    EXPECT_FALSE(session.message_box());
    EXPECT_EQ(session.text("edit"), "kept\r\n");
  }
}

} // namespace
