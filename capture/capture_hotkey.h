// The capture hotkey as the user chooses it: a key and its modifiers, the
// name the program shows for it, and whether it may be taken at all. A
// hotkey is taken from every program, so a combination that types a
// character, moves the caret or edits in other programs would stop people
// doing that while Lumiscribe runs.
#pragma once

#include <cstdint>
#include <string>

// Modifier bits, as RegisterHotKey numbers them.
inline constexpr unsigned kHotkeyAlt = 0x1;
inline constexpr unsigned kHotkeyCtrl = 0x2;
inline constexpr unsigned kHotkeyShift = 0x4;
inline constexpr unsigned kHotkeyWin = 0x8;

struct CaptureHotkey {
  bool on = true;
  unsigned modifiers = 0; // kHotkey* bits
  unsigned key = 0;       // a virtual-key code
  bool operator==(const CaptureHotkey &) const = default;
};

// Ctrl+Shift+Q. Windows reports AltGr as Ctrl+Alt, so every Ctrl+Alt+letter
// is a character on some layout (Ctrl+Alt+Q is "@" in German); Ctrl+Shift
// never is, and Q keeps the letter the key always had.
inline constexpr CaptureHotkey kDefaultCaptureHotkey{true, kHotkeyCtrl | kHotkeyShift, 'Q'};

// Why a combination cannot be the capture hotkey.
enum class HotkeyProblem {
  None,
  NoKey,          // modifiers alone, or nothing pressed
  TypesCharacter, // a character key alone or with Shift alone: it types
  AltGr,          // a character key under Ctrl+Alt, which is AltGr on some layouts
  AltAccessKey,   // a character key under Alt: menus' access keys, and Alt+number pad
                  // digits type characters
  NeedsModifier,  // any other key alone or with Shift alone (arrows, Home, Insert, Delete,
                  // Enter, Tab, Esc, ...): every program uses it
};
HotkeyProblem hotkey_problem(unsigned modifiers, unsigned key);

// Whether the key gives a character on some layout (letters, digits, space,
// punctuation, the number pad's digits and signs).
bool is_character_key(unsigned key);
// Whether the key may be the hotkey alone or with Shift alone: F1..F24 and
// Print Screen, which no program reads as typing or editing.
bool is_function_key(unsigned key);

// "Ctrl+Shift+Q", "Win+Alt+F9", "Ctrl+PageUp", "Ctrl+Shift+[". A
// punctuation key is named by `key_character`, the character the keyboard
// layout puts on it (0 when not known: then by its place on a US keyboard);
// a key without a common name shows as its code ("Ctrl+0xE5"). UTF-8.
std::string hotkey_name(unsigned modifiers, unsigned key, char32_t key_character = 0);
// The same, asking the keyboard layout in use for a punctuation key's
// character (Windows only).
std::string hotkey_name_on_layout(unsigned modifiers, unsigned key);
