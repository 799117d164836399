// The real thing: the program against the local OCR server, recognising the
// rendered sample picture.
#include "tests/e2e/e2e_fixture.h"
#include "tests/e2e/local_ocr_server.h"

namespace {

class LocalServerTest : public testing::Test {
protected:
  // The server must answer, and the sample must be in place as 1.jpg, before the program starts.
  void SetUp() override {
    server_ = std::make_unique<LocalOcrServer>(session.directory() + "/server-state");
    ASSERT_TRUE(server_->started())
        << "lumiscribe-ocr-server did not start on " << server_->address();
    session.put_picture(read_file(e2e_settings().sample));
    ASSERT_TRUE(session.start());
  }

  LumiscribeSession session;
  // Declared after session, so it is destroyed first: the server is killed before the session
  // removes the directory holding its state.
  std::unique_ptr<LocalOcrServer> server_;
};

TEST_F(LocalServerTest, RecognisesTheSamplePicture) {
  ASSERT_TRUE(session.press(kRecogniseButton));
  // The rendered sample's lines, each ended by CRLF as the edit holds them.
  EXPECT_EQ(session.text("edit"), "Lumiscribe 识别示例\r\n"
                                  "截图识字，免费好用\r\n"
                                  "The quick brown fox jumps over the lazy dog\r\n"
                                  "OCR 2024\r\n");
}

} // namespace
