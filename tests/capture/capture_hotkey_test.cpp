/*
 * Tests how hotkey_problem sorts a modifier mask and a Windows virtual-key code into acceptable or
 * one of several HotkeyProblem reasons. Also tests how hotkey_name spells a combination for
 * display, optionally using the character the keyboard layout puts on the key. Every table row
 * runs under SCOPED_TRACE, so a failure names its case.
 */
#include "capture/capture_hotkey.h"

#include <gtest/gtest.h>

namespace {

// Virtual-key codes used here: 0x70 to 0x87 are F1 to F24 and 0x60 to 0x69 the number pad digits.
// The 0x21 to 0x2E range includes the page, arrow, Insert, Delete and Print Screen keys, and 0xBA
// upward holds punctuation keys. 0x10, 0xA2 and 0x5B are modifier keys themselves.
TEST(CaptureHotkey, TakesOnlyKeysOtherProgramsCanSpare) {
  // A modifier key or mouse button as the key is NoKey even with modifiers held. Ctrl+Alt with a
  // character key is AltGr, but not with a function or navigation key. Alt with a letter or number
  // pad digit is an access key. Shift alone does not make a navigation or editing key acceptable.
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
      {"F24 alone", 0, 0x87, HotkeyProblem::None},
      {"Shift+F5", kHotkeyShift, 0x74, HotkeyProblem::None},
      {"Print Screen alone", 0, 0x2C, HotkeyProblem::None},
      {"Shift+Print Screen", kHotkeyShift, 0x2C, HotkeyProblem::None},
      {"Ctrl+Alt+F2: no layout has characters there", kHotkeyCtrl | kHotkeyAlt, 0x71,
       HotkeyProblem::None},
      {"Ctrl+Left", kHotkeyCtrl, 0x25, HotkeyProblem::None},
      {"Alt+Home", kHotkeyAlt, 0x24, HotkeyProblem::None},
      {"Win+Insert", kHotkeyWin, 0x2D, HotkeyProblem::None},
      {"Ctrl+Shift+PageUp", kHotkeyCtrl | kHotkeyShift, 0x21, HotkeyProblem::None},
      // Windows reports AltGr as Ctrl+Alt: "@" on German layouts.
      {"Ctrl+Alt+Q is AltGr+Q", kHotkeyCtrl | kHotkeyAlt, 'Q', HotkeyProblem::AltGr},
      {"Ctrl+Alt+Shift+7", kHotkeyCtrl | kHotkeyAlt | kHotkeyShift, '7', HotkeyProblem::AltGr},
      {"Ctrl+Alt+punctuation", kHotkeyCtrl | kHotkeyAlt, 0xDB, HotkeyProblem::AltGr},
      {"Shift+letter types a capital", kHotkeyShift, 'A', HotkeyProblem::TypesCharacter},
      {"a bare letter", 0, 'A', HotkeyProblem::TypesCharacter},
      {"a bare space", 0, 0x20, HotkeyProblem::TypesCharacter},
      {"Shift+punctuation", kHotkeyShift, 0xBA, HotkeyProblem::TypesCharacter},
      {"a number pad digit", 0, 0x65, HotkeyProblem::TypesCharacter},
      {"Alt+letter opens menus", kHotkeyAlt, 'A', HotkeyProblem::AltAccessKey},
      {"Alt+Shift+letter", kHotkeyAlt | kHotkeyShift, 'F', HotkeyProblem::AltAccessKey},
      {"Alt+number pad digit types a character", kHotkeyAlt, 0x61, HotkeyProblem::AltAccessKey},
      {"a bare Left", 0, 0x25, HotkeyProblem::NeedsModifier},
      {"a bare Home", 0, 0x24, HotkeyProblem::NeedsModifier},
      {"a bare End", 0, 0x23, HotkeyProblem::NeedsModifier},
      {"a bare PageUp", 0, 0x21, HotkeyProblem::NeedsModifier},
      {"a bare Insert", 0, 0x2D, HotkeyProblem::NeedsModifier},
      {"a bare Enter", 0, 0x0D, HotkeyProblem::NeedsModifier},
      {"a bare Tab", 0, 0x09, HotkeyProblem::NeedsModifier},
      {"a bare Esc", 0, 0x1B, HotkeyProblem::NeedsModifier},
      {"a bare Backspace", 0, 0x08, HotkeyProblem::NeedsModifier},
      {"a bare Delete", 0, 0x2E, HotkeyProblem::NeedsModifier},
      {"a bare Pause", 0, 0x13, HotkeyProblem::NeedsModifier},
      {"Shift+Left selects", kHotkeyShift, 0x25, HotkeyProblem::NeedsModifier},
      {"Shift+Insert pastes", kHotkeyShift, 0x2D, HotkeyProblem::NeedsModifier},
      {"Shift+Delete cuts", kHotkeyShift, 0x2E, HotkeyProblem::NeedsModifier},
      {"Shift+Tab moves back", kHotkeyShift, 0x09, HotkeyProblem::NeedsModifier},
      {"nothing pressed", kHotkeyCtrl, 0, HotkeyProblem::NoKey},
      {"nothing at all", 0, 0, HotkeyProblem::NoKey},
      {"Ctrl+Shift with Shift as the key", kHotkeyCtrl, 0x10, HotkeyProblem::NoKey},
      {"the left Ctrl key itself", kHotkeyAlt, 0xA2, HotkeyProblem::NoKey},
      {"the Win key itself", kHotkeyCtrl, 0x5B, HotkeyProblem::NoKey},
      {"a mouse button", kHotkeyCtrl, 0x01, HotkeyProblem::NoKey},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(hotkey_problem(c.modifiers, c.key), c.problem);
  }
  // The default hotkey has to pass the same check a user's choice does.
  EXPECT_EQ(hotkey_problem(kDefaultCaptureHotkey.modifiers, kDefaultCaptureHotkey.key),
            HotkeyProblem::None);
}

// Modifiers are written in the order Win, Ctrl, Alt, Shift, whatever the mask's bit order. Number
// pad keys read Num and a digit, and a code with no name prints as 0x and two upper-case hex
// digits.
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
      // Punctuation keys as a US keyboard labels them.
      {kHotkeyCtrl | kHotkeyShift, 0xDB, "Ctrl+Shift+["},
      {kHotkeyCtrl, 0xBA, "Ctrl+;"},
      {kHotkeyCtrl, 0xBF, "Ctrl+/"},
      {kHotkeyCtrl, 0xC0, "Ctrl+`"},
      {kHotkeyCtrl, 0xDC, "Ctrl+\\"},
      {kHotkeyCtrl, 0xDE, "Ctrl+'"},
  };
  // The expected name doubles as the trace label, so a failure shows which spelling broke.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hotkey_name(c.modifiers, c.key), c.name);
  }
}

// A punctuation key is named by the character its layout puts on it; other
// keys keep their names whatever the layout says.
TEST(CaptureHotkey, PunctuationKeysTakeTheLayoutsCharacter) {
  // The third argument is the layout's character for the key and replaces the label only on
  // punctuation keys. A lower-case letter is shown upper-cased. Zero or a control character such
  // as 0x1D falls back to the US label.
  struct Case {
    const char *what;
    unsigned key;
    char32_t character;
    const char *name;
  } cases[] = {
      {"German: the ; key is \u00fc", 0xBA, U'\u00fc', "Ctrl+\u00fc"},
      {"a lower-case letter shows as a capital", 0xDE, U'a', "Ctrl+A"},
      {"a dead key's accent", 0xDC, U'^', "Ctrl+^"},
      {"no character: the US label", 0xDB, 0, "Ctrl+["},
      {"a control character: the US label", 0xDD, 0x1D, "Ctrl+]"},
      {"a letter key keeps its letter", 'Q', U'a', "Ctrl+Q"},
      {"a named key keeps its name", 0x25, U'x', "Ctrl+Left"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(hotkey_name(kHotkeyCtrl, c.key, c.character), c.name);
  }
}

} // namespace
