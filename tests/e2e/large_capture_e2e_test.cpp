// Full-screen captures reach the service: a bitmap picture file travels as a
// PNG of exactly its pixels, far under the service's 10 MB limit on the
// encoded picture, and the picture file itself stays as it was.
#include <chrono>
#include <thread>

#include "service/wire/base64_decode.h"
#include "service/wire/form.h"
#include "tests/e2e/capture_pictures.h"
#include "tests/e2e/e2e_fixture.h"

namespace {

// The limit applies to the base64 image value; the whole form body is held to it as well, so the
// other fields cannot push a picture over it. 10u << 20 is 10,485,760 bytes.
constexpr std::size_t kServiceLimit = 10u << 20; // the encoded picture's

struct Size {
  int width;
  int height;
};
constexpr Size kScreens[] = {{1920, 1080}, {3840, 2160}};

TEST_F(E2eTest, BitmapTravelsAsPngOfExactlyItsPixels) {
  // Each content pairs a label for the trace with a generator of pixels at a given width and
  // height, so every screen size is tried with both a few-colour and a many-colour picture.
  struct Content {
    const char *what;
    CapturePixels (*make)(int, int);
  } contents[] = {{"few colours", noisy_capture}, {"thousands of colours", colourful_capture}};
  // Every recognition in this test answers the single word "seen", so the text expected from
  // recognise() is "seen\r\n".
  service->answer_recognition({200, words_answer({"seen"})});
  for (const auto &content : contents)
    for (Size size : kScreens) {
      SCOPED_TRACE(std::string(content.what) + " " + std::to_string(size.width));
      CapturePixels picture = content.make(size.width, size.height);
      std::string bmp = capture_bmp(picture);
      session.put_picture(bmp);
      // Forgetting earlier requests leaves exactly this round's two: the token exchange first,
      // then the recognition, which is why requests[1] is read as the recognition.
      service->forget_requests();
      ASSERT_TRUE(session.press(kClearButton));
      EXPECT_EQ(recognise(), "seen\r\n");
      auto requests = service->requests();
      ASSERT_EQ(requests.size(), 2u);
      // The image travels as a base64 form field. Decoding it and comparing the PNG's size and
      // pixels with the generated picture shows that the transfer lost nothing.
      auto image = ocr_service::form_value(ocr_service::parse_form(requests[1].body), "image");
      ASSERT_TRUE(image);
      EXPECT_LT(image->size(), kServiceLimit);
      EXPECT_LT(requests[1].body.size(), kServiceLimit);
      auto png = ocr_service::base64_decode(*image);
      ASSERT_TRUE(png);
      CapturePixels sent = png_pixels(std::string(png->begin(), png->end()));
      EXPECT_EQ(sent.width, picture.width);
      EXPECT_EQ(sent.height, picture.height);
      EXPECT_TRUE(sent.pixels == picture.pixels) << "the PNG's pixels differ from the bitmap's";
      // The picture file on disk must still be the bitmap, byte for byte, after it was sent.
      EXPECT_EQ(read_file(session.directory() + "/1.jpg"), bmp);
    }
}

// The program against the local OCR server, which reads the PNG it is sent.
class LargeCaptureTest : public testing::Test {
protected:
  void SetUp() override {
    std::string state = session.directory() + "/server-state";
    std::string listen = "127.0.0.1:" + std::to_string(built_in_service_port());
    server_ = std::make_unique<ChildProcess>(std::vector<std::string>{
        e2e_settings().ocr_server, "--listen", listen, "--state-dir", state, "--workers", "1"});
    ASSERT_TRUE(server_->started());
    bool ready = false;
    // The loop polls up to 300 times, 100 ms apart, and gives up early if the server process
    // exits. The -k flag accepts its own certificate, and curl exits with 0 on any HTTP answer, so
    // any reply counts as ready.
    for (int i = 0; i < 300 && !ready && server_->running(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      ready = run_program({"curl", "-sk", "-o", "/dev/null", "https://" + listen + "/"}, 5000) == 0;
    }
    ASSERT_TRUE(ready) << "lumiscribe-ocr-server did not start on " << listen;
  }

  // server_ is null only when SetUp stopped before creating it.
  void TearDown() override {
    if (server_)
      server_->kill();
  }

  LumiscribeSession session;
  std::unique_ptr<ChildProcess> server_;
};

TEST_F(LargeCaptureTest, FullScreenCapturesAreRecognised) {
  bool started = false;
  for (Size size : kScreens) {
    SCOPED_TRACE(size.width);
    session.put_picture(capture_bmp(
        picture_on_screen(e2e_settings().sample, size.width, size.height, size.width / 3, 90)));
    // The program starts once, after the first picture is in place; the later size replaces 1.jpg
    // while the program keeps running.
    if (!started) {
      ASSERT_TRUE(session.start());
      started = true;
    }
    ASSERT_TRUE(session.press(kClearButton));
    // "ok" means the handler finished without showing a message box.
    ASSERT_EQ(session.press_answer(kRecogniseButton), "ok");
    EXPECT_EQ(session.text("edit"), "Lumiscribe 识别示例\r\n"
                                    "截图识字，免费好用\r\n"
                                    "The quick brown fox jumps over the lazy dog\r\n"
                                    "OCR 2024\r\n");
  }
}

} // namespace
