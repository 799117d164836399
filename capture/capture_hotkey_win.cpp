// The capture hotkey's name with punctuation keys as the keyboard in use
// shows them: the same key is "[" on a US keyboard and "ü" on a German one.
#include <windows.h>

#include "capture/capture_hotkey.h"

std::string hotkey_name_on_layout(unsigned modifiers, unsigned key) {
  // The key's unshifted character on the thread's layout; a dead key (such
  // as "^" on German keyboards) has the top bit set, its character below.
  UINT mapped = MapVirtualKeyW(key, MAPVK_VK_TO_CHAR);
  return hotkey_name(modifiers, key, char32_t(mapped & 0xFFFF));
}
