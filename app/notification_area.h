// The notification area: while the capture hotkey is on, the program keeps an
// icon there with a menu (截图, 显示主窗口, 设置, 退出), and closing the
// window can hide it there instead of ending the program, so the hotkey
// goes on working with no window on the taskbar.
#pragma once

#include <string>

#include "app/shortcuts.h"

// Sets the icon up for the main window, which must be loaded; it goes when
// the window is destroyed.
void install_notification_area(const ShortcutTargets &targets);
// The icon follows the hotkey: shown while it is on, gone while it is off
// (and a window hidden in the notification area then comes back).
void update_notification_icon();
bool notification_icon_shown();
// A balloon from the icon; false when there is no icon to show it.
bool notification_balloon(const std::wstring &title, const std::wstring &text);
// The end of a capture from anywhere whose recognition added `beginning`
// (its first characters) while the window is not in front: a balloon from
// the icon saying so, or, with no icon, a flash of the taskbar button.
void tell_capture_recognised(const std::wstring &beginning, bool copied);
// Whether the main window is hidden in the notification area now.
bool main_window_in_notification_area();
// Shows the main window again, in front.
void show_main_window();
