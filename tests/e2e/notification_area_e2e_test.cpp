// The notification area, end to end under Wine's shell: the icon while the
// hotkey is on and again after the shell restarts, its menu, and closing the
// window to it with the hotkey still capturing. settings.ini lives in the
// Wine prefix the tests share, so each test starts and ends without one.
#include <chrono>
#include <functional>
#include <thread>

#include "tests/e2e/e2e_fixture.h"

namespace {

class NotificationAreaTest : public E2eTest {
protected:
  void SetUp() override {
    E2eTest::SetUp();
    ASSERT_EQ(session.command("read-settings"), "ok none") << "left by an earlier test";
    ASSERT_TRUE(eventually([&] { return session.command("tray-icon") == "ok 1"; }));
  }
  void TearDown() override { session.command("remove-settings"); }

  std::string saved() {
    std::string answer = session.command("read-settings");
    return answer == "ok none" ? "" : from_hex(answer.substr(3));
  }

  // Alt+F4 as the user gives it, the window in front under the pointer.
  void close_with_alt_f4(LumiscribeSession &in) {
    in.click(kModeOne);
    xdo({"key", "alt+F4"});
  }

  bool hidden() {
    return eventually([&] { return session.command("visible") == "ok 0"; });
  }

  // A right-click on the icon in the shell's notification area, then a
  // click on the menu's item `row` of four (the separator above the last is
  // a small part of a row).
  void choose_from_menu(int row) {
    std::vector<int> tray = session.numbers("tray-rect");
    ASSERT_EQ(tray.size(), 4u);
    xdo({"mousemove", std::to_string((tray[0] + tray[2]) / 2),
         std::to_string((tray[1] + tray[3]) / 2), "click", "3"});
    std::vector<int> menu = session.numbers("menu 30000");
    ASSERT_EQ(menu.size(), 4u);
    int y = menu[1] + (menu[3] - menu[1]) * (2 * row + 1) / 8;
    xdo({"mousemove", std::to_string((menu[0] + menu[2]) / 2), std::to_string(y)});
    xdo({"click", "1"});
    ASSERT_EQ(session.command("no-menu 30000"), "ok");
  }

  // The hotkey with another Wine window in front and under the pointer.
  void press_hotkey_elsewhere() {
    ASSERT_EQ(session.command("focus-elsewhere"), "ok");
    xdo({"mousemove", "1500", "750"});
    session.key("ctrl+shift+q");
    ASSERT_EQ(session.command("wait-overlay 30000"), "ok");
  }

  static void select_and_copy_region() {
    xdo({"mousemove", "100", "100", "mousedown", "1", "mousemove", "200", "150", "mousemove", "300",
         "200", "mouseup", "1"});
    xdo({"mousemove", "150", "150", "click", "--repeat", "2", "--delay", "60", "1"});
  }
};

TEST_F(NotificationAreaTest, TheIconFollowsTheHotkeyAndComesBackWhenTheShellRestarts) {
  ASSERT_EQ(session.command("taskbar-created"), "ok");
  EXPECT_EQ(session.command("tray-icon"), "ok 1");

  ASSERT_EQ(session.command("begin-press button:设置"), "ok");
  ASSERT_EQ(session.command("wait-settings 30000"), "ok");
  ASSERT_EQ(session.command("settings-switch 0"), "ok");
  ASSERT_EQ(session.command("settings-ok"), "ok");
  ASSERT_EQ(session.command("settings-gone 30000"), "ok");
  ASSERT_EQ(session.command("end-press 30000"), "ok");
  EXPECT_EQ(session.command("tray-icon"), "ok 0");
  // With no icon to come back to, closing the window ends the program.
  close_with_alt_f4(session);
  EXPECT_TRUE(session.wait_for_exit(30000));
}

TEST_F(NotificationAreaTest, TheMenuCapturesShowsTheWindowOpensTheSettingsAndQuits) {
  struct Case {
    const char *item;
    int row;
    std::function<void(LumiscribeSession &)> check;
  } cases[] = {
      {"截图", 0,
       [](LumiscribeSession &s) {
         ASSERT_EQ(s.command("wait-overlay 30000"), "ok");
         ASSERT_EQ(s.command("close-overlay"), "ok");
         ASSERT_EQ(s.command("wait-no-overlay 30000"), "ok");
       }},
      {"显示主窗口", 1,
       [](LumiscribeSession &s) {
         EXPECT_TRUE(eventually([&] { return s.command("visible") == "ok 1"; }));
       }},
      {"设置", 2,
       [](LumiscribeSession &s) {
         ASSERT_EQ(s.command("wait-settings 30000"), "ok");
         ASSERT_EQ(s.command("settings-cancel"), "ok");
         ASSERT_EQ(s.command("settings-gone 30000"), "ok");
       }},
      {"退出", 3, [](LumiscribeSession &s) { EXPECT_TRUE(s.wait_for_exit(30000)); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.item);
    // From the notification area the window is out of sight.
    if (session.command("visible") == "ok 1")
      close_with_alt_f4(session);
    ASSERT_TRUE(hidden());
    choose_from_menu(c.row);
    c.check(session);
  }
}

TEST_F(NotificationAreaTest, ClosingHidesTheWindowThereAndTheHotkeyStillCaptures) {
  service->answer_recognition({200, words_answer({"from the", "notification area"})});
  close_with_alt_f4(session);
  ASSERT_TRUE(hidden());
  EXPECT_TRUE(session.alive());
  EXPECT_EQ(session.command("tray-icon"), "ok 1");
  // Said once, in a balloon; remembered in settings.ini.
  EXPECT_NE(saved().find("told_about_notification_area=1"), std::string::npos) << saved();

  press_hotkey_elsewhere();
  select_and_copy_region();
  ASSERT_EQ(session.command("wait-no-overlay 30000"), "ok");
  EXPECT_TRUE(eventually(
      [&] { return session.text("edit") == "from the\r\nnotification area\r\n"; }, 120000));
  EXPECT_EQ(service->requests().size(), 2u);
  // The window stays in the notification area.
  EXPECT_EQ(session.command("visible"), "ok 0");
}

// Turned off in settings.ini, closing ends the program as it always did.
TEST_F(NotificationAreaTest, WithTheSettingOffClosingEndsTheProgram) {
  session.command("close");
  ASSERT_TRUE(session.wait_for_exit(30000));
  ASSERT_EQ(session.command("write-settings " + hex("[window]\r\nkeep_in_notification_area=0\r\n")),
            "ok");
  LumiscribeSession again;
  again.put_picture(sample);
  ASSERT_TRUE(again.start());
  EXPECT_TRUE(eventually([&] { return again.command("tray-icon") == "ok 1"; }));
  close_with_alt_f4(again);
  EXPECT_TRUE(again.wait_for_exit(30000));
}

} // namespace
