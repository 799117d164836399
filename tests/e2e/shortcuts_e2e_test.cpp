// The shorter ways in, end to end: the capture hotkey pressed through
// xdotool while another window is in front, pictures pasted with Ctrl+V, and
// picture files dropped on the main window.
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "encoding/base64.h"
#include "encoding/percent.h"
#include "tests/e2e/e2e_fixture.h"

namespace {

// The path as the program under Wine sees it: the Unix root is drive Z.
std::string windows_path(const std::string &unix_path) {
  std::string path = "Z:" + unix_path;
  for (char &c : path)
    if (c == '/')
      c = '\\';
  return path;
}

class ShortcutTest : public E2eTest {
protected:
  void SetUp() override {
    E2eTest::SetUp();
    picture_file = session.directory() + "/1.jpg";
  }

  // A picture of one colour made by ImageMagick, in the format the name's
  // extension says; its bytes.
  std::string make_picture(const std::string &name, const std::string &colour, int width = 40,
                           int height = 20) {
    std::string path = session.directory() + "/" + name;
    EXPECT_EQ(run_program({"convert", "-size", std::to_string(width) + "x" + std::to_string(height),
                           "xc:#" + colour, path}),
              0);
    return read_file(path);
  }

  std::string path_of(const std::string &name) {
    return windows_path(session.directory() + "/" + name);
  }

  // The preview's middle: a picture smaller than the box is centred there.
  std::string preview_middle() { return session.pixel("picture", 239, 222); }

  bool picture_file_becomes(const std::string &bytes) {
    return eventually([&] { return read_file(picture_file) == bytes; });
  }

  std::string picture_file;
};

std::string recognition_body(const std::string &picture) {
  return "image=" + url_encode(base64_encode(Bytes(picture.begin(), picture.end())));
}

// --- Ctrl+V ---

TEST_F(ShortcutTest, CtrlVWithABitmapStoresItAsTheCaptureWould) {
  ASSERT_EQ(session.command("clipboard-put 7 3 ff0000"), "ok");
  session.click(kModeOne); // the main window active, a switch with the focus
  session.key("ctrl+v");
  // The BMP form of a capture: 58 bytes of headers, then 32-bit rows.
  ASSERT_TRUE(eventually([&] { return read_file(picture_file).size() == 58u + 7 * 3 * 4; }));
  std::string file = read_file(picture_file);
  EXPECT_EQ(file.substr(0, 2), "BM");
  EXPECT_EQ(file.substr(58, 4), std::string("\x00\x00\xff\x00", 4));
  EXPECT_EQ(preview_middle(), "ff0000");
}

TEST_F(ShortcutTest, CtrlVTakesWhatTheClipboardHoldsWhereItBelongs) {
  std::string png = make_picture("green.png", "00ff00");
  struct Case {
    const char *what;
    std::string clipboard; // a probe command
    std::string focus;
    std::string picture_file_after; // empty: unchanged
    std::string result_box_after;
  } cases[] = {
      {"a file list naming one picture: its own bytes", "clipboard-files " + path_of("green.png"),
       kModeOne, png, ""},
      {"text with the result box focused: pasted there", "clipboard-text " + hex("pasted 文字"),
       "edit", "", "pasted 文字"},
      {"text elsewhere: nothing", "clipboard-text " + hex("ignored"), kModeOne, "", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    session.put_picture(sample);
    ASSERT_TRUE(session.press(kClearButton));
    ASSERT_EQ(session.command(c.clipboard), "ok");
    session.click(c.focus);
    session.key("ctrl+v");
    // Input is handled in order: once a "z" typed after Ctrl+V shows at the
    // end of the result box, Ctrl+V has had its effect. The click is far from
    // the first one, so the two make no double-click.
    ScreenRect edit = session.rect("edit");
    xdo({"mousemove", std::to_string(edit.right - 20), std::to_string(edit.bottom - 20), "click",
         "1"});
    session.key("z");
    ASSERT_TRUE(eventually([&] { return session.text("edit") == c.result_box_after + "z"; }))
        << session.text("edit");
    EXPECT_EQ(read_file(picture_file),
              c.picture_file_after.empty() ? sample : c.picture_file_after);
  }
}

// --- Drop ---

TEST_F(ShortcutTest, DroppedPicturesShowAndAreStoredAsTheirOwnBytes) {
  struct Case {
    const char *name;
    const char *colour;
    const char *shown;
  } cases[] = {
      {"drop.png", "2040ff", "2040ff"},
      {"图片 한글.gif", "ff0000", "ff0000"}, // a name outside code page 936
      {"drop.bmp", "00ff00", "00ff00"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = make_picture(c.name, c.colour);
    ASSERT_EQ(session.command("drop " + path_of(c.name)), "ok");
    EXPECT_TRUE(picture_file_becomes(bytes));
    EXPECT_EQ(preview_middle(), c.shown);
  }
  // The next recognition sends the dropped picture.
  std::string png = read_file(session.directory() + "/drop.png");
  ASSERT_EQ(session.command("drop " + path_of("drop.png")), "ok");
  ASSERT_TRUE(picture_file_becomes(png));
  service->answer_recognition({200, words_answer({"dropped"})});
  EXPECT_EQ(recognise(), "dropped\r\n");
  auto requests = service->requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].body, recognition_body(png));
}

TEST_F(ShortcutTest, DroppedFilesThePreviewCannotShowAreRefused) {
  make_picture("one.png", "ff0000");
  make_picture("two.png", "00ff00");
  write_file(session.directory() + "/notes.txt", "not a picture\n");
  write_file(session.directory() + "/fake.png", "\x89PNG\r\n\x1a\n but nothing more");
  const std::string not_a_picture = "这个文件不是能预览的图片，没有放入。";
  struct Case {
    const char *what;
    std::string paths;
    std::string message;
  } cases[] = {
      {"a text file", path_of("notes.txt"), not_a_picture},
      {"a picture's name, not its bytes", path_of("fake.png"), not_a_picture},
      {"a file that is gone", path_of("gone.png"), not_a_picture},
      {"two pictures at once", path_of("one.png") + "|" + path_of("two.png"),
       "一次只能放入一张图片。"},
  };
  std::string preview = preview_middle();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(session.command("drop " + c.paths), "ok");
    auto box = session.message_box(30000);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, c.message);
    EXPECT_TRUE(session.dismiss_message_box());
    EXPECT_EQ(read_file(picture_file), sample);
    EXPECT_EQ(preview_middle(), preview);
  }
  EXPECT_TRUE(session.alive());
}

// --- The hotkey ---

class HotkeyTest : public ShortcutTest {
protected:
  // Another window in front, then the hotkey; the overlay opens over it.
  void press_hotkey_elsewhere() {
    ASSERT_EQ(session.command("focus-elsewhere"), "ok");
    ASSERT_EQ(session.command("foreground"), "ok other");
    session.key("ctrl+shift+q");
    ASSERT_EQ(session.command("wait-overlay 30000"), "ok");
  }
};

TEST_F(HotkeyTest, FromAnotherWindowCapturesRecognisesAndComesForward) {
  service->answer_recognition({200, words_answer({"captured", "by the hotkey"})});
  ASSERT_EQ(session.command("clipboard-clear"), "ok");
  press_hotkey_elsewhere();
  xdo({"mousemove", "100", "100", "mousedown", "1", "mousemove", "200", "150", "mousemove", "300",
       "200", "mouseup", "1"});
  xdo({"mousemove", "150", "150", "click", "--repeat", "2", "--delay", "60", "1"});
  ASSERT_EQ(session.command("wait-no-overlay 30000"), "ok");
  EXPECT_TRUE(
      eventually([&] { return session.text("edit") == "captured\r\nby the hotkey\r\n"; }, 120000));
  EXPECT_EQ(session.command("foreground"), "ok main");
  // The region went where "截图" puts it: a 201 x 101 capture.
  EXPECT_EQ(read_file(picture_file).size(), 81262u);
  EXPECT_EQ(service->requests().size(), 2u);
}

TEST_F(HotkeyTest, EscapeAfterTheHotkeyRecognisesNothing) {
  ASSERT_EQ(session.command("clipboard-clear"), "ok");
  press_hotkey_elsewhere();
  session.key("Escape");
  ASSERT_EQ(session.command("wait-no-overlay 30000"), "ok");
  // Reading the result box waits for the program to finish the hotkey.
  EXPECT_EQ(session.text("edit"), "");
  EXPECT_TRUE(service->requests().empty());
  EXPECT_EQ(read_file(picture_file), sample);
  EXPECT_TRUE(session.alive());
}

TEST_F(HotkeyTest, ASecondPressWhileTheOverlayIsOpenDoesNothing) {
  press_hotkey_elsewhere();
  session.key("ctrl+shift+q");
  session.key("Escape");
  ASSERT_EQ(session.command("wait-no-overlay 30000"), "ok");
  // No second overlay follows the first.
  EXPECT_EQ(session.command("wait-overlay-shown 2000"), "error no overlay");
  EXPECT_TRUE(service->requests().empty());
  EXPECT_TRUE(session.alive());
}

TEST_F(HotkeyTest, TheCaptureButtonsTooltipNamesTheHotkey) {
  EXPECT_EQ(capture_button_tooltip(session), "截图（快捷键 Ctrl+Shift+Q，在任何程序中都可用）");
}

// When another program holds Ctrl+Shift+Q before Lumiscribe starts, the
// program starts without a word, works as before, and its tooltip says why
// the key does nothing.
TEST(HotkeyTakenTest, ProgramWorksAsBeforeAndTheTooltipSaysSo) {
  ChildProcess holder({"wine", e2e_settings().probe}, true);
  holder.write_line("hold-hotkey");
  ASSERT_EQ(holder.read_line(120000).value_or("error no answer"), "ok");
  FakeOcrService service(built_in_service_port());
  ASSERT_TRUE(service.listening());
  LumiscribeSession session;
  session.put_picture(read_file(e2e_settings().sample));
  ASSERT_TRUE(session.start());
  EXPECT_FALSE(session.message_box(2000));

  session.key("ctrl+shift+q");
  EXPECT_EQ(session.command("wait-overlay-shown 2000"), "error no overlay");

  EXPECT_EQ(capture_button_tooltip(session),
            "截图（快捷键 Ctrl+Shift+Q 已被其他程序占用，请点此按钮）");

  service.answer_recognition({200, words_answer({"still works"})});
  ASSERT_TRUE(session.press(kRecogniseButton));
  EXPECT_EQ(session.text("edit"), "still works\r\n");
  holder.write_line("quit");
}

} // namespace
