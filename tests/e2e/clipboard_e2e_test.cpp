// The capture's hand-off through the clipboard, end to end: a clipboard
// another program holds for a moment or for good, a bitmap that was there
// before the capture, a clipboard bitmap too large to show, and a program
// folder named outside code page 936.
#include <chrono>
#include <functional>
#include <thread>

#include "encoding/base64.h"
#include "encoding/percent.h"
#include "ocr/recognition_failure.h"
#include "tests/e2e/e2e_fixture.h"

namespace {

std::string windows_path(const std::string &unix_path) {
  std::string path = "Z:" + unix_path;
  for (char &c : path)
    if (c == '/')
      c = '\\';
  return path;
}

// A 201 x 101 region, then a double-click inside it that copies it.
void select_region() {
  xdo({"mousemove", "100", "100", "mousedown", "1", "mousemove", "200", "150", "mousemove", "300",
       "200", "mouseup", "1"});
}
void copy_region() {
  xdo({"mousemove", "150", "150", "click", "--repeat", "2", "--delay", "60", "1"});
}
void select_and_copy() {
  select_region();
  copy_region();
}
constexpr std::size_t kCopiedFileSize = 58 + 201 * 101 * 4;

// A second Windows program: the probe, holding the clipboard as clipboard
// managers and clipboard sync do.
class ClipboardHolder {
public:
  ClipboardHolder() : probe_({"wine", e2e_settings().probe}, true) {}
  ~ClipboardHolder() { probe_.write_line("quit"); }
  std::string hold(int milliseconds) {
    probe_.write_line("hold-clipboard " + std::to_string(milliseconds));
    return probe_.read_line(120000).value_or("error no answer");
  }

private:
  ChildProcess probe_;
};

class ClipboardTest : public E2eTest {
protected:
  std::string picture_file() { return session.directory() + "/1.jpg"; }
};

TEST_F(ClipboardTest, ACopyWaitsForAClipboardHeldForAMoment) {
  ASSERT_EQ(session.command("clipboard-put 7 3 ff0000"), "ok");
  ClipboardHolder holder;
  ASSERT_EQ(session.command("begin-press " + kCaptureButton), "ok");
  ASSERT_EQ(session.command("wait-overlay 30000"), "ok");
  select_region();
  // Held from just before the double-click for 600 ms: within the second a
  // copy waits for it.
  ASSERT_EQ(holder.hold(600), "ok");
  copy_region();
  ASSERT_EQ(session.command("wait-no-overlay 30000"), "ok");
  ASSERT_EQ(session.command("end-press 30000"), "ok");
  EXPECT_FALSE(session.message_box(0));
  EXPECT_EQ(session.command("clipboard"), "ok 201 101 32");
  EXPECT_EQ(read_file(picture_file()).size(), kCopiedFileSize);
}

// Through the hotkey, a failed copy would otherwise recognise the stale
// bitmap and append its text without a word.
TEST_F(ClipboardTest, AClipboardHeldThroughoutIsToldAndNothingIsRecognised) {
  ASSERT_EQ(session.command("clipboard-put 7 3 ff0000"), "ok");
  ClipboardHolder holder;
  ASSERT_EQ(session.command("focus-elsewhere"), "ok");
  session.key("ctrl+shift+q");
  ASSERT_EQ(session.command("wait-overlay 30000"), "ok");
  ASSERT_EQ(holder.hold(20000), "ok");
  select_and_copy();
  ASSERT_EQ(session.command("wait-no-overlay 30000"), "ok");
  auto box = session.message_box(30000);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->caption, kFailureCaptionUtf8);
  EXPECT_EQ(box->text, kCopyFailedUtf8);
  EXPECT_TRUE(session.dismiss_message_box());
  EXPECT_EQ(session.text("edit"), "");
  EXPECT_TRUE(service->requests().empty());
  EXPECT_EQ(read_file(picture_file()), sample);
}

TEST_F(ClipboardTest, AClipboardBitmapAboveThePixelLimitIsRefusedAsTooLarge) {
  // 9000 x 8000 is 72 million pixels, above the 67 million the decoders
  // take; one bit a pixel keeps the probe's own copy small.
  ASSERT_EQ(session.command("clipboard-put-huge 9000 8000"), "ok");
  session.click(kModeOne);
  session.key("ctrl+v");
  auto box = session.message_box(60000);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text, "剪贴板上的图片太大（9000 × 8000 像素），没有放入：图片最多 6710 "
                       "万像素，宽和高都不能超过 32768 像素。");
  EXPECT_TRUE(session.dismiss_message_box());
  EXPECT_EQ(read_file(picture_file()), sample);
  EXPECT_TRUE(session.alive());
}

// A folder named outside code page 936: "Jörg" and Hangul.
class WideFolderTest : public testing::Test {
protected:
  void SetUp() override {
    service = std::make_unique<FakeOcrService>(built_in_service_port());
    ASSERT_TRUE(service->listening());
    sample = read_file(e2e_settings().sample);
    session.put_picture(sample);
    session.move_into("Jörg 한글");
    ASSERT_TRUE(session.start());
  }

  bool picture_file_becomes(const std::function<bool(const std::string &)> &wanted) {
    return eventually([&] { return wanted(read_file(session.directory() + "/1.jpg")); });
  }

  std::unique_ptr<FakeOcrService> service;
  LumiscribeSession session;
  std::string sample;
};

TEST_F(WideFolderTest, CapturePasteDropAndRecognitionReachThePictureFile) {
  // Recognition reads the picture file that is there.
  service->answer_recognition({200, words_answer({"read"})});
  ASSERT_TRUE(session.press(kRecogniseButton));
  EXPECT_EQ(session.text("edit"), "read\r\n");
  ASSERT_EQ(service->requests().size(), 2u);
  EXPECT_EQ(service->requests()[1].body,
            "image=" + url_encode(base64_encode(Bytes(sample.begin(), sample.end()))));

  // A capture writes it.
  ASSERT_EQ(session.command("begin-press " + kCaptureButton), "ok");
  ASSERT_EQ(session.command("wait-overlay 30000"), "ok");
  select_and_copy();
  ASSERT_EQ(session.command("end-press 30000"), "ok");
  EXPECT_TRUE(
      picture_file_becomes([](const std::string &f) { return f.size() == kCopiedFileSize; }));

  // So does a paste.
  ASSERT_EQ(session.command("clipboard-put 7 3 ff0000"), "ok");
  session.click(kModeOne);
  session.key("ctrl+v");
  EXPECT_TRUE(
      picture_file_becomes([](const std::string &f) { return f.size() == 58u + 7 * 3 * 4; }));

  // And a drop of a file from the same folder.
  std::string dropped = session.directory() + "/drop.png";
  ASSERT_EQ(run_program({"convert", "-size", "40x20", "xc:#2040ff", dropped}), 0);
  std::string png = read_file(dropped);
  ASSERT_EQ(session.command("drop " + windows_path(dropped)), "ok");
  EXPECT_TRUE(picture_file_becomes([&](const std::string &f) { return f == png; }));
}

} // namespace
