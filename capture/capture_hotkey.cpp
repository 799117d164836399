#include "capture/capture_hotkey.h"

#include <cstdio>

#include "runtime/text/codepage.h"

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

// The punctuation keys as a US keyboard labels them, for when the layout in
// use is not known. 0xE2 is the extra key of 102-key keyboards, "<" on most.
constexpr NamedKey kPunctuationKeys[] = {
    {0xBA, ";"}, {0xBB, "="}, {0xBC, ","},  {0xBD, "-"}, {0xBE, "."}, {0xBF, "/"},
    {0xC0, "`"}, {0xDB, "["}, {0xDC, "\\"}, {0xDD, "]"}, {0xDE, "'"}, {0xE2, "<"},
};

bool is_punctuation_key(unsigned key) {
  return (key >= 0xBA && key <= 0xC0) || (key >= 0xDB && key <= 0xDF) || key == 0xE2;
}

const char *name_in(const NamedKey *first, const NamedKey *last, unsigned key) {
  for (const NamedKey *named = first; named != last; ++named)
    if (named->key == key)
      return named->name;
  return nullptr;
}

// What the layout puts on the key, when it is a character one can see.
std::string layout_label(char32_t character) {
  if (character <= 0x20 || character == 0x7F || character > 0xFFFF)
    return {};
  if (character >= 'a' && character <= 'z')
    character -= 'a' - 'A';
  return utf16_to_utf8(std::u16string(1, char16_t(character)));
}

std::string key_name(unsigned key, char32_t key_character) {
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
    return std::string(1, char(key));
  if (key >= 0x70 && key <= 0x87) // F1..F24
    return "F" + std::to_string(key - 0x70 + 1);
  if (key >= 0x60 && key <= 0x69)
    return "Num " + std::to_string(key - 0x60);
  if (is_punctuation_key(key)) {
    std::string label = layout_label(key_character);
    if (!label.empty())
      return label;
  }
  if (const char *name = name_in(std::begin(kNamedKeys), std::end(kNamedKeys), key))
    return name;
  if (const char *name = name_in(std::begin(kPunctuationKeys), std::end(kPunctuationKeys), key))
    return name;
  char code[8];
  std::snprintf(code, sizeof code, "0x%02X", key & 0xFFu);
  return code;
}

// Shift, Ctrl, Alt (both sides too), the Win keys, and the mouse buttons,
// which are no key to press with them.
bool is_modifier_or_button(unsigned key) {
  bool modifier =
      (key >= 0x10 && key <= 0x12) || key == 0x5B || key == 0x5C || (key >= 0xA0 && key <= 0xA5);
  bool button = (key >= 0x01 && key <= 0x06 && key != 0x03);
  return key == 0 || modifier || button;
}

} // namespace

bool is_character_key(unsigned key) {
  bool letter_or_digit = (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9');
  bool number_pad = key >= 0x60 && key <= 0x6F && key != 0x6C; // 0x6C: separator
  return letter_or_digit || number_pad || is_punctuation_key(key) || key == 0x20;
}

bool is_function_key(unsigned key) {
  return (key >= 0x70 && key <= 0x87) || key == 0x2C; // F1..F24, Print Screen
}

HotkeyProblem hotkey_problem(unsigned modifiers, unsigned key) {
  if (is_modifier_or_button(key))
    return HotkeyProblem::NoKey;
  bool ctrl = modifiers & kHotkeyCtrl;
  bool alt = modifiers & kHotkeyAlt;
  bool win = modifiers & kHotkeyWin;
  if (win || is_function_key(key))
    return HotkeyProblem::None;
  // Shift alone is how every program types capitals, selects and edits: it
  // counts as no modifier.
  if (is_character_key(key)) {
    if (ctrl && alt)
      return HotkeyProblem::AltGr;
    if (alt)
      return HotkeyProblem::AltAccessKey;
    return ctrl ? HotkeyProblem::None : HotkeyProblem::TypesCharacter;
  }
  return ctrl || alt ? HotkeyProblem::None : HotkeyProblem::NeedsModifier;
}

std::string hotkey_name(unsigned modifiers, unsigned key, char32_t key_character) {
  std::string name;
  if (modifiers & kHotkeyWin)
    name += "Win+";
  if (modifiers & kHotkeyCtrl)
    name += "Ctrl+";
  if (modifiers & kHotkeyAlt)
    name += "Alt+";
  if (modifiers & kHotkeyShift)
    name += "Shift+";
  return name + key_name(key, key_character);
}
