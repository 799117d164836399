/*
 * Checks the platform-independent window helpers with tables of cases: coordinate clamping, DPI
 * scaling of single values and of runs, radio-group ranges, key codes and modifier flags, reading
 * pointer bytes as a number, and whether mouse handlers suppress a message. No real window is
 * created.
 */
#include "runtime/window/window.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(WindowGeometry, PositionsAndSizesAreClamped) {
  // Positions clamp to ±32627; sizes share that upper bound but never go below zero.
  EXPECT_EQ(clamp_position(-40000), -32627);
  EXPECT_EQ(clamp_position(40000), 32627);
  EXPECT_EQ(clamp_position(-5), -5);
  EXPECT_EQ(clamp_size(-5), 0);
  EXPECT_EQ(clamp_size(32628), 32627);
  EXPECT_EQ(clamp_size(1028), 1028);
}

TEST(WindowGeometry, LayoutScalesToTheDpiAndRunsThatMeetStillMeet) {
  struct Case {
    int value, dpi, scaled;
  } cases[] = {
      {1028, 96, 1028}, {123, 144, 185},  {60, 144, 90}, {7, 144, 11}, {-12, 144, -18},
      {-7, 144, -11},   {545, 192, 1090}, {1, 120, 1},   {2, 120, 3},  {0, 192, 0},
  };
  // The expected values round half away from zero: 123 at 144 DPI is 184.5, giving 185; -7 is
  // -10.5, giving -11; 2 at 120 is 2.5, giving 3.
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " at " + std::to_string(c.dpi));
    EXPECT_EQ(scale_to_dpi(c.value, c.dpi), c.scaled);
  }
  // The main window's first buttons, 2..62, 62..122, 123..183, 183..303:
  // whatever the rounding, each begins where the one before ends (or one
  // further, as at 96 DPI), and each is within a pixel of its exact size.
  for (int dpi : {96, 120, 144, 168, 192, 240}) {
    SCOPED_TRACE(dpi);
    PixelRun runs[] = {scale_run_to_dpi(2, 60, dpi), scale_run_to_dpi(62, 60, dpi),
                       scale_run_to_dpi(123, 60, dpi), scale_run_to_dpi(183, 120, dpi)};
    // At 96 DPI the second run ends at 122 and the third starts at 123, so that one pair is
    // compared with <= rather than ==.
    EXPECT_EQ(runs[0].start + runs[0].length, runs[1].start);
    EXPECT_EQ(runs[2].start + runs[2].length, runs[3].start);
    EXPECT_LE(runs[1].start + runs[1].length, runs[2].start);
    const int lengths[] = {60, 60, 60, 120};
    for (int i = 0; i < 4; ++i)
      EXPECT_NEAR(runs[i].length, lengths[i] * dpi / 96.0, 1.0);
  }
}

TEST(RadioGroups, AGroupIsARunOfSwitchesWithOneParent) {
  auto control = [](ControlKind kind, const char *parent = "", bool starts_group = false) {
    ControlForm form;
    form.kind = kind;
    form.parent = parent;
    form.starts_group = starts_group;
    return form;
  };
  WindowForm form;
  // In the expected ranges, last is one past the end. A switch with starts_group, a different
  // parent and the group box each end a run, and the button at index 0 gets the empty range 0..0.
  form.controls = {control(ControlKind::Button),      control(ControlKind::RadioButton),
                   control(ControlKind::RadioButton), control(ControlKind::RadioButton, "", true),
                   control(ControlKind::RadioButton), control(ControlKind::RadioButton, "frame"),
                   control(ControlKind::GroupBox),    control(ControlKind::RadioButton)};
  struct Case {
    std::size_t index, first, last;
  } cases[] = {{1, 1, 3}, {2, 1, 3}, {3, 3, 5}, {4, 3, 5}, {5, 5, 6}, {7, 7, 8}, {0, 0, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.index);
    ControlRange group = radio_group_of(form, c.index);
    EXPECT_EQ(group.first, c.first);
    EXPECT_EQ(group.last, c.last);
  }
}

TEST(KeyEvents, KeypadKeysGiveTheMainKeysCodes) {
  struct Case {
    int virtual_key, code;
  } cases[] = {
      {0x60, 48},  {0x65, 53},   {0x69, 57},   {0x6D, 189}, {0x6E, 190},
      {0x6F, 191}, {0x6A, 0x6A}, {0x6B, 0x6B}, {27, 27},    {13, 13},
      {46, 46},    {37, 37},     {40, 40},     {'A', 'A'},  {0xBD, 189},
  };
  // Keypad digits 0x60..0x69 become the main digits 48..57, and keypad minus, point and slash
  // become 189..191. Keypad multiply and add, and every other key, pass through unchanged.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.virtual_key);
    EXPECT_EQ(event_key_code(c.virtual_key), c.code);
  }
}

TEST(KeyEvents, TheKeyItselfIsNotCountedInTheFlags) {
  struct Case {
    int virtual_key;
    bool ctrl, shift, alt;
    int flags;
  } cases[] = {
      {0x10, false, true, false, 0}, // Shift alone
      {0xA1, false, true, false, 0}, // right Shift
      {0x11, true, true, false, 2},  // Ctrl with Shift held
      {0x12, true, false, true, 1},  // Alt with Ctrl held
      {'A', true, true, true, 7},    {'A', false, false, false, 0},
  };
  // The expected flags count Ctrl as 1, Shift as 2 and Alt as 4. They leave out the modifier that
  // is the pressed key itself, including right Shift.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.virtual_key);
    EXPECT_EQ(key_modifier_flags(c.virtual_key, c.ctrl, c.shift, c.alt), c.flags);
  }
  EXPECT_EQ(mouse_modifier_flags(true, false, true), 5);
}

TEST(PointerValue, FourBytesAreANumberAnythingElseIsNot) {
  // Exactly four bytes are read as a little-endian number; any other length, empty included, gives
  // -1.
  EXPECT_EQ(pointer_number(ToBytes(4)), 4);
  EXPECT_EQ(pointer_number(Bytes{0x0E, 0, 0, 0}), 14);
  EXPECT_EQ(pointer_number(Bytes{0, 0, 2, 0, 1, 0}), -1);
  EXPECT_EQ(pointer_number(Bytes{}), -1);
}

TEST(EventHandlerAdapter, HandlersWithoutAResultNeverSuppress) {
  int seen = 0;
  // A handler that returns nothing counts as true, so the message is not suppressed. Only a false
  // result suppresses. An empty handler is false as a bool, yet still returns true when called.
  MouseHandler plain = [&](int x, int y, int flags) { seen = x + y + flags; };
  MouseHandler refusing = [](int, int, int) { return false; };
  MouseHandler none;
  EXPECT_TRUE(plain(1, 2, 4));
  EXPECT_EQ(seen, 7);
  EXPECT_FALSE(refusing(0, 0, 0));
  EXPECT_FALSE(bool(none));
  EXPECT_TRUE(none(0, 0, 0));
}

} // namespace
