#include "capture/capture_hotkey.h"

#include <gtest/gtest.h>

namespace {

TEST(CaptureHotkey, RefusesCombinationsThatTypeCharacters) {
  struct Case {
    const char *what;
    unsigned modifiers;
    unsigned key;
    HotkeyProblem problem;
  } cases[] = {
      {"the default, Ctrl+Shift+Q", kHotkeyCtrl | kHotkeyShift, 'Q', HotkeyProblem::None},
      {"Ctrl+letter", kHotkeyCtrl, 'W', HotkeyProblem::None},
      {"Win+Shift+letter", kHotkeyWin | kHotkeyShift, 'S', HotkeyProblem::None},
      {"Ctrl+Alt+Win+letter", kHotkeyCtrl | kHotkeyAlt | kHotkeyWin, 'Q', HotkeyProblem::None},
      {"a function key alone", 0, 0x71, HotkeyProblem::None},
      {"Ctrl+Alt+F2: no layout has characters there", kHotkeyCtrl | kHotkeyAlt, 0x71,
       HotkeyProblem::None},
      // Windows reports AltGr as Ctrl+Alt: "@" on German layouts.
      {"Ctrl+Alt+Q is AltGr+Q", kHotkeyCtrl | kHotkeyAlt, 'Q', HotkeyProblem::TypesCharacter},
      {"Ctrl+Alt+Shift+7", kHotkeyCtrl | kHotkeyAlt | kHotkeyShift, '7',
       HotkeyProblem::TypesCharacter},
      {"Ctrl+Alt+punctuation", kHotkeyCtrl | kHotkeyAlt, 0xDB, HotkeyProblem::TypesCharacter},
      {"Shift+letter", kHotkeyShift, 'A', HotkeyProblem::TypesCharacter},
      {"Alt+letter", kHotkeyAlt, 'A', HotkeyProblem::TypesCharacter},
      {"a bare space", 0, 0x20, HotkeyProblem::TypesCharacter},
      {"a number pad digit", 0, 0x65, HotkeyProblem::TypesCharacter},
      {"nothing pressed", kHotkeyCtrl, 0, HotkeyProblem::NoKey},
      {"Ctrl+Shift with Shift as the key", kHotkeyCtrl, 0x10, HotkeyProblem::NoKey},
      {"the Win key itself", kHotkeyCtrl, 0x5B, HotkeyProblem::NoKey},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(hotkey_problem(c.modifiers, c.key), c.problem);
  }
  EXPECT_EQ(hotkey_problem(kDefaultCaptureHotkey.modifiers, kDefaultCaptureHotkey.key),
            HotkeyProblem::None);
}

TEST(CaptureHotkey, NamesAsTheKeysAreLabelled) {
  struct Case {
    unsigned modifiers;
    unsigned key;
    const char *name;
  } cases[] = {
      {kHotkeyCtrl | kHotkeyShift, 'Q', "Ctrl+Shift+Q"},
      {kHotkeyWin | kHotkeyAlt, 0x78, "Win+Alt+F9"},
      {kHotkeyCtrl | kHotkeyAlt | kHotkeyShift | kHotkeyWin, '5', "Win+Ctrl+Alt+Shift+5"},
      {kHotkeyCtrl, 0x21, "Ctrl+PageUp"},
      {0, 0x87, "F24"},
      {kHotkeyCtrl, 0x62, "Ctrl+Num 2"},
      {kHotkeyCtrl, 0xE5, "Ctrl+0xE5"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hotkey_name(c.modifiers, c.key), c.name);
  }
}

} // namespace
