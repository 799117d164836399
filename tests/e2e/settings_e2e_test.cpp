// The settings window, end to end: a new capture hotkey recorded from the
// keys pressed in its field, saved in settings.ini and taken at the next
// start; keys that are taken or that other programs need are said there
// with their reason; Tab and Shift+Tab leaving the field; the hotkey turned
// off; and keys in settings.ini the program does not take. settings.ini lives in the Wine prefix
// the tests share, so each test starts and ends without one.
#include "tests/e2e/e2e_fixture.h"

#include <chrono>
#include <thread>

namespace {

class SettingsTest : public E2eTest {
protected:
  void SetUp() override {
    E2eTest::SetUp();
    ASSERT_EQ(session.command("read-settings"), "ok none") << "left by an earlier test";
  }
  void TearDown() override { session.command("remove-settings"); }

  void open_settings(LumiscribeSession &in) {
    ASSERT_EQ(in.command("begin-press button:设置"), "ok");
    ASSERT_EQ(in.command("wait-settings 30000"), "ok");
  }

  // Real keys into the hotkey field, the pointer resting on it; returns once
  // the field shows `recorded` ("ok MODIFIERS KEY"): X delivers the keys
  // after xdotool returns, and a busy machine may take a while.
  void press_in_field(const std::string &keys, const std::string &recorded) {
    std::vector<int> field = session.numbers("settings-field-rect");
    ASSERT_EQ(field.size(), 4u);
    xdo({"mousemove", std::to_string((field[0] + field[2]) / 2),
         std::to_string((field[1] + field[3]) / 2), "click", "1"});
    xdo({"key", keys});
    for (int i = 0; i < 200 && session.command("settings-field") != recorded; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(session.command("settings-field"), recorded) << keys;
  }

  std::string status() {
    std::string answer = session.command("settings-status");
    return answer.rfind("ok ", 0) == 0 ? from_hex(answer.substr(3)) : answer;
  }

  std::string saved() {
    std::string answer = session.command("read-settings");
    return answer == "ok none" ? "" : from_hex(answer.substr(3));
  }

  // The hotkey pressed with another Wine window under the pointer; whether
  // the overlay opens (it is closed again at once).
  static bool hotkey_opens_overlay(LumiscribeSession &in, const std::string &keys) {
    EXPECT_EQ(in.command("focus-elsewhere"), "ok");
    // Keys reach Wine only while the pointer rests on one of its windows:
    // the probe's, in front.
    xdo({"mousemove", "1500", "750"});
    in.key(keys);
    if (in.command("wait-overlay-shown 3000") != "ok")
      return false;
    EXPECT_EQ(in.command("close-overlay"), "ok");
    EXPECT_EQ(in.command("wait-no-overlay 30000"), "ok");
    return true;
  }
};

TEST_F(SettingsTest, ANewKeyIsRecordedSavedAndTakenAtTheNextStart) {
  open_settings(session);
  EXPECT_EQ(session.command("settings-field"), "ok 3 81"); // Ctrl+Shift, Q
  press_in_field("ctrl+shift+w", "ok 3 87");
  ASSERT_EQ(session.command("settings-ok"), "ok");
  ASSERT_EQ(session.command("settings-gone 30000"), "ok");
  ASSERT_EQ(session.command("end-press 30000"), "ok");
  std::string file = saved();
  EXPECT_NE(file.find("on=1"), std::string::npos) << file;
  EXPECT_NE(file.find("modifiers=6"), std::string::npos) << file;
  EXPECT_NE(file.find("key=87"), std::string::npos) << file;
  // Taken at once, and the old key let go.
  EXPECT_TRUE(hotkey_opens_overlay(session, "ctrl+shift+w"));
  EXPECT_FALSE(hotkey_opens_overlay(session, "ctrl+shift+q"));

  session.command("close");
  ASSERT_TRUE(session.wait_for_exit(30000));
  LumiscribeSession again;
  again.put_picture(sample);
  ASSERT_TRUE(again.start());
  EXPECT_TRUE(hotkey_opens_overlay(again, "ctrl+shift+w"));
  EXPECT_FALSE(hotkey_opens_overlay(again, "ctrl+shift+q"));
  again.command("remove-settings");
}

TEST_F(SettingsTest, KeysTakenOrNeededElsewhereAreSaidWithTheirReasonAndNothingChanges) {
  open_settings(session);
  // Another program takes Ctrl+Shift+E once it has been pressed in the field
  // (while it holds the key, the key reaches no other program).
  press_in_field("ctrl+shift+e", "ok 3 69");
  ChildProcess holder({"wine", e2e_settings().probe}, true);
  holder.write_line("hold-hotkey 6 69");
  ASSERT_EQ(holder.read_line(120000).value_or("error no answer"), "ok");
  ASSERT_EQ(session.command("settings-ok"), "ok");
  EXPECT_EQ(session.command("settings-gone 1000"), "error settings stay");
  EXPECT_EQ(status(), "Ctrl+Shift+E 已被其他程序占用，请换一个组合键。");
  // Each refusal names the key as the keyboard shows it and says why.
  struct Case {
    const char *keys;
    const char *recorded;
    const char *said;
  } cases[] = {
      {"ctrl+alt+q", "ok 6 81",
       "Ctrl+Alt+Q 在某些键盘布局上会输入字符（Ctrl+Alt 即 AltGr），请去掉 Alt，或加上 Win。"},
      {"ctrl+alt+bracketleft", "ok 6 219",
       "Ctrl+Alt+[ 在某些键盘布局上会输入字符（Ctrl+Alt 即 AltGr），请去掉 Alt，或加上 Win。"},
      {"shift+a", "ok 1 65", "Shift+A 会在所有程序中输入字符，请加上 Ctrl 或 Win。"},
      {"alt+a", "ok 4 65",
       "Alt+A 是各程序打开菜单用的键（Alt 加数字键盘的数字还会输入字符），请改用 Ctrl 或 Win。"},
      {"Left", "ok 0 37",
       "Left 不带 Ctrl、Alt 或 Win，各程序就收不到这个键了（移动光标、编辑、确认等），"
       "请加上其中一个（Shift 不算）。只有 F1–F24 和 PrintScreen 可以单独使用。"},
      {"shift+Insert", "ok 1 45",
       "Shift+Insert 不带 Ctrl、Alt 或 Win，各程序就收不到这个键了（移动光标、编辑、确认等），"
       "请加上其中一个（Shift 不算）。只有 F1–F24 和 PrintScreen 可以单独使用。"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.keys);
    press_in_field(c.keys, c.recorded);
    ASSERT_EQ(session.command("settings-ok"), "ok");
    EXPECT_EQ(session.command("settings-gone 1000"), "error settings stay");
    EXPECT_EQ(status(), c.said);
  }
  // Windows' field marks a key of the extended block (the arrows, Insert,
  // Home, ...) with its extended flag, which is no Win key: a bare Left so
  // marked is still a bare Left.
  ASSERT_EQ(session.command("settings-field-set 8 37"), "ok");
  ASSERT_EQ(session.command("settings-ok"), "ok");
  EXPECT_EQ(session.command("settings-gone 1000"), "error settings stay");
  EXPECT_EQ(status().rfind("Left 不带 Ctrl、Alt 或 Win", 0), 0u) << status();
  ASSERT_EQ(session.command("settings-cancel"), "ok");
  ASSERT_EQ(session.command("settings-gone 30000"), "ok");
  ASSERT_EQ(session.command("end-press 30000"), "ok");
  EXPECT_EQ(saved(), "");
  EXPECT_TRUE(hotkey_opens_overlay(session, "ctrl+shift+q"));
  holder.write_line("quit");
}

TEST_F(SettingsTest, TurnedOffTheKeyOpensNothingAndStaysOff) {
  open_settings(session);
  ASSERT_EQ(session.command("settings-switch 0"), "ok");
  ASSERT_EQ(session.command("settings-ok"), "ok");
  ASSERT_EQ(session.command("settings-gone 30000"), "ok");
  ASSERT_EQ(session.command("end-press 30000"), "ok");
  EXPECT_NE(saved().find("on=0"), std::string::npos) << saved();
  EXPECT_FALSE(hotkey_opens_overlay(session, "ctrl+shift+q"));
  // Another program may now take the key.
  ChildProcess other({"wine", e2e_settings().probe}, true);
  other.write_line("hold-hotkey");
  EXPECT_EQ(other.read_line(120000).value_or("error no answer"), "ok");
  other.write_line("quit");
}

// Tab and Shift+Tab move the focus on; the field keeps the key it holds.
TEST_F(SettingsTest, TabAndShiftTabLeaveTheFieldWithItsKey) {
  open_settings(session);
  press_in_field("ctrl+shift+w", "ok 3 87");
  for (const char *keys : {"shift+Tab", "Tab"}) {
    SCOPED_TRACE(keys);
    press_in_field("ctrl+shift+w", "ok 3 87");
    xdo({"key", keys});
    // Once the focus has left, keys no longer reach the field.
    xdo({"key", "ctrl+shift+e"});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(session.command("settings-field"), "ok 3 87");
  }
  ASSERT_EQ(session.command("settings-ok"), "ok");
  ASSERT_EQ(session.command("settings-gone 30000"), "ok");
  ASSERT_EQ(session.command("end-press 30000"), "ok");
  EXPECT_NE(saved().find("key=87"), std::string::npos) << saved();
}

// settings.ini edited by hand: a key the settings window would refuse gives
// the default key, as any other unusable setting does; a good one is taken
// and named as the keyboard shows it.
TEST_F(SettingsTest, SavedKeysTheProgramDoesNotTakeGiveTheDefault) {
  session.command("close");
  ASSERT_TRUE(session.wait_for_exit(30000));
  struct Case {
    const char *what;
    int modifiers;
    int key;
    const char *named;
  } cases[] = {
      {"a bare Left", 0, 0x25, "Ctrl+Shift+Q"},
      {"a bare Enter", 0, 0x0D, "Ctrl+Shift+Q"},
      {"a bare Esc", 0, 0x1B, "Ctrl+Shift+Q"},
      {"Shift+Delete", 4, 0x2E, "Ctrl+Shift+Q"},
      {"F9 alone", 0, 0x78, "F9"},
      {"Ctrl+Shift+[", 6, 0xDB, "Ctrl+Shift+["},
  };
  ChildProcess writer({"wine", e2e_settings().probe}, true);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::string file = "[capture hotkey]\r\non=1\r\nmodifiers=" + std::to_string(c.modifiers) +
                       "\r\nkey=" + std::to_string(c.key) + "\r\n";
    writer.write_line("write-settings " + hex(file));
    ASSERT_EQ(writer.read_line(120000).value_or("error no answer"), "ok");
    LumiscribeSession reading;
    reading.put_picture(sample);
    ASSERT_TRUE(reading.start());
    EXPECT_EQ(capture_button_tooltip(reading),
              std::string("截图（快捷键 ") + c.named + "，在任何程序中都可用）");
    reading.command("close");
    ASSERT_TRUE(reading.wait_for_exit(30000));
  }
  writer.write_line("quit");
}

} // namespace
