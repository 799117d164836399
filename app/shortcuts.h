// Shorter ways into the main window's handlers: a capture hotkey that works
// from any program, and pictures pasted with Ctrl+V or dropped on the window.
// They only call the handlers the buttons call; nothing here changes what a
// button does.
#pragma once

#include <cstdint>
#include <functional>

#include "capture/capture_hotkey.h"
#include "runtime/window/window.h"

// What the shortcuts reach of the main window.
struct ShortcutTargets {
  Widget window;
  Widget preview;        // 图片框1
  Widget result;         // 编辑框2
  Widget capture_button; // 按钮2, whose tooltip tells about the hotkey
  // The "截图" handler: 1 when a region was copied, 0 when given up.
  std::function<std::int32_t()> capture;
  // The "开始识别" handler.
  std::function<void()> recognise;
  // "开始识别" after a capture by the hotkey or the notification area's
  // 截图: the text also goes where the settings say.
  std::function<void()> recognise_capture;
};

// The capture hotkey's id on the main window.
inline constexpr int kCaptureHotkeyId = 1;

// Registers the capture hotkey the settings name (Ctrl+Shift+Q by default)
// for the main window, which must be loaded; it is released when the window
// is destroyed. When another program holds the key the program works as
// before, and the capture button's tooltip says so. True when the hotkey is
// registered.
bool install_capture_hotkey(const ShortcutTargets &targets);
// What the hotkey does, from anywhere (the notification area's 截图 too):
// "截图", then, when a region was copied, the recognition of it.
void capture_from_anywhere();
// The key as chosen, and whether the program holds it now.
CaptureHotkey capture_hotkey();
bool capture_hotkey_registered();
// Lets the key go while the settings window records a new one (so the
// current key can be pressed there too); change_capture_hotkey takes one
// again.
void release_capture_hotkey();
// Makes `wanted` the capture hotkey (or turns it off). False when another
// program holds that key; the previous one then stays.
bool change_capture_hotkey(const CaptureHotkey &wanted);

// settings.ini under %APPDATA%\Lumiscribe: the capture hotkey as last saved,
// or the default when there is none or it is not one the program takes.
CaptureHotkey read_capture_hotkey_setting();
bool save_capture_hotkey_setting(const CaptureHotkey &hotkey);

// The settings window, modal over the main window: the capture hotkey and
// whether it is on, and the choices of program_options.h.
void show_settings_window();

// Lets picture files be dropped on the main window, which must be loaded.
void accept_dropped_pictures(const ShortcutTargets &targets);

// The main window's key handler: Ctrl+V with a picture on the clipboard (a
// bitmap, or a file list naming one picture file) puts it in the preview and
// the picture file and uses the key up (false). Text on the clipboard while
// the result box has the focus, and every other key, go on as before (true).
bool paste_picture_key(int key, int flags);
