// The recognised text on the clipboard, end to end: after a hotkey capture
// it is there as Unicode text (and the window, hidden in the notification
// area, says so in a balloon); a press of the button leaves the clipboard
// alone unless the settings ask; Ctrl+A selects the whole result box.
#include <chrono>
#include <functional>
#include <thread>

#include "tests/e2e/e2e_fixture.h"

namespace {

class ResultCopyTest : public E2eTest {
protected:
  void TearDown() override { session.command("remove-settings"); }

  // What the clipboard holds as Unicode text (UTF-8), or "none".
  std::string clipboard_text(LumiscribeSession &in) {
    std::string answer = in.command("clipboard-unicode");
    return answer == "ok none" ? "none" : from_hex(answer.substr(3));
  }

  // The hotkey from another Wine window, then a region copied.
  static void capture_by_hotkey(LumiscribeSession &in) {
    ASSERT_EQ(in.command("focus-elsewhere"), "ok");
    xdo({"mousemove", "1500", "750"});
    in.key("ctrl+shift+q");
    ASSERT_EQ(in.command("wait-overlay 30000"), "ok");
    xdo({"mousemove", "100", "100", "mousedown", "1", "mousemove", "200", "150", "mousemove", "300",
         "200", "mouseup", "1"});
    xdo({"mousemove", "150", "150", "click", "--repeat", "2", "--delay", "60", "1"});
    ASSERT_EQ(in.command("wait-no-overlay 30000"), "ok");
  }
};

TEST_F(ResultCopyTest, AHotkeyCaptureLeavesItsNewTextOnTheClipboardAndTheButtonDoesNot) {
  service->answer_recognition({200, words_answer({"earlier"})});
  EXPECT_EQ(recognise(), "earlier\r\n");

  service->answer_recognition({200, words_answer({"Müller 5", "第二行"})});
  capture_by_hotkey(session);
  ASSERT_TRUE(eventually(
      [&] { return session.text("edit") == "earlier\r\nMüller 5\r\n第二行\r\n"; }, 120000));
  // Only what this capture added, as Unicode text, without its last break.
  EXPECT_TRUE(eventually([&] { return clipboard_text(session) == "Müller 5\r\n第二行"; }))
      << clipboard_text(session);

  // The button copies nothing by default.
  ASSERT_EQ(session.command("clipboard-text " + hex("mine")), "ok");
  service->answer_recognition({200, words_answer({"pressed"})});
  recognise();
  EXPECT_EQ(clipboard_text(session), "mine");
}

TEST_F(ResultCopyTest, EveryRecognitionCopiesWhenTheSettingsSaySo) {
  session.command("close");
  ASSERT_TRUE(session.wait_for_exit(30000));
  ASSERT_EQ(session.command("write-settings " + hex("[result]\r\ncopy=2\r\n")), "ok");
  LumiscribeSession again;
  again.put_picture(sample);
  ASSERT_TRUE(again.start());
  // Text of any language, as it came.
  service->answer_recognition({200, words_answer({"by the button", "Größe 한국어"})});
  ASSERT_TRUE(again.press(kRecogniseButton));
  EXPECT_EQ(clipboard_text(again), "by the button\r\nGröße 한국어");
}

TEST_F(ResultCopyTest, InTheNotificationAreaABalloonSaysTheCaptureIsDone) {
  // Told once already, so the only balloon is the one that says it is done.
  session.command("close");
  ASSERT_TRUE(session.wait_for_exit(30000));
  ASSERT_EQ(
      session.command("write-settings " + hex("[window]\r\ntold_about_notification_area=1\r\n")),
      "ok");
  LumiscribeSession again;
  again.put_picture(sample);
  ASSERT_TRUE(again.start());
  // The balloon shows from the icon, in sight.
  ASSERT_EQ(again.numbers("tray-rect").size(), 4u);
  again.click(kModeOne);
  xdo({"key", "alt+F4"});
  ASSERT_TRUE(eventually([&] { return again.command("visible") == "ok 0"; }));

  service->answer_recognition({200, words_answer({"done in", "the background"})});
  capture_by_hotkey(again);
  std::string answer = again.command("balloon 120000");
  ASSERT_EQ(answer.rfind("ok ", 0), 0u) << answer;
  EXPECT_EQ(from_hex(answer.substr(3)), "done in the background");
  EXPECT_EQ(again.command("visible"), "ok 0");
}

TEST_F(ResultCopyTest, CtrlASelectsTheWholeResultBox) {
  service->answer_recognition({200, words_answer({"one", "two"})});
  EXPECT_EQ(recognise(), "one\r\ntwo\r\n");
  session.click("edit");
  session.key("ctrl+a");
  EXPECT_TRUE(eventually([&] { return session.command("selection") == "ok 0 10"; }))
      << session.command("selection");
  EXPECT_EQ(session.text("edit"), "one\r\ntwo\r\n");
}

} // namespace
