#include "capture/capture_hotkey.h"

#include <cstdio>

namespace {

struct NamedKey {
  unsigned key;
  const char *name;
};

// Keys of no letter, digit or function number that people put in hotkeys.
constexpr NamedKey kNamedKeys[] = {
    {0x08, "Backspace"}, {0x09, "Tab"},   {0x0D, "Enter"},       {0x13, "Pause"},
    {0x1B, "Esc"},       {0x20, "Space"}, {0x21, "PageUp"},      {0x22, "PageDown"},
    {0x23, "End"},       {0x24, "Home"},  {0x25, "Left"},        {0x26, "Up"},
    {0x27, "Right"},     {0x28, "Down"},  {0x2C, "PrintScreen"}, {0x2D, "Insert"},
    {0x2E, "Delete"},    {0x6A, "Num *"}, {0x6B, "Num +"},       {0x6D, "Num -"},
    {0x6E, "Num ."},     {0x6F, "Num /"}, {0x91, "ScrollLock"},
};

std::string key_name(unsigned key) {
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
    return std::string(1, char(key));
  if (key >= 0x70 && key <= 0x87) // F1..F24
    return "F" + std::to_string(key - 0x70 + 1);
  if (key >= 0x60 && key <= 0x69)
    return "Num " + std::to_string(key - 0x60);
  for (const NamedKey &named : kNamedKeys)
    if (named.key == key)
      return named.name;
  char code[8];
  std::snprintf(code, sizeof code, "0x%02X", key & 0xFFu);
  return code;
}

} // namespace

bool is_character_key(unsigned key) {
  bool letter_or_digit = (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9');
  bool number_pad = key >= 0x60 && key <= 0x6F && key != 0x6C; // 0x6C: separator
  bool punctuation = (key >= 0xBA && key <= 0xC0) || (key >= 0xDB && key <= 0xDF) || key == 0xE2;
  return letter_or_digit || number_pad || punctuation || key == 0x20;
}

HotkeyProblem hotkey_problem(unsigned modifiers, unsigned key) {
  // 0x10..0x12 and 0x5B/0x5C are Shift, Ctrl, Alt and the Win keys themselves.
  if (key == 0 || (key >= 0x10 && key <= 0x12) || key == 0x5B || key == 0x5C)
    return HotkeyProblem::NoKey;
  if (!is_character_key(key) || (modifiers & kHotkeyWin))
    return HotkeyProblem::None;
  bool ctrl = modifiers & kHotkeyCtrl;
  bool alt = modifiers & kHotkeyAlt;
  return ctrl && !alt ? HotkeyProblem::None : HotkeyProblem::TypesCharacter;
}

std::string hotkey_name(unsigned modifiers, unsigned key) {
  std::string name;
  if (modifiers & kHotkeyWin)
    name += "Win+";
  if (modifiers & kHotkeyCtrl)
    name += "Ctrl+";
  if (modifiers & kHotkeyAlt)
    name += "Alt+";
  if (modifiers & kHotkeyShift)
    name += "Shift+";
  return name + key_name(key);
}
