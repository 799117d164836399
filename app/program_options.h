// The choices of the settings window beside the capture hotkey, kept in
// settings.ini: the notification area, what the service is asked for and
// what happens to a recognised text.
#pragma once

#include "ocr/ocr_protocol.h"

// When the recognised text goes to the clipboard by itself.
enum class CopyResult {
  Never = 0,
  AfterHotkey = 1, // after a capture by the hotkey (or the notification area's 截图)
  Always = 2,      // after every recognition, the button's too
};

struct ProgramOptions {
  // "关闭窗口时保留在通知区域": while the hotkey is on, closing the window
  // (close box, Alt+F4, the system menu) hides it in the notification area
  // and the hotkey goes on working.
  bool keep_in_notification_area = true;
  // The balloon that says so has been shown once.
  bool told_about_notification_area = false;
  // "识别后复制结果".
  CopyResult copy_result = CopyResult::AfterHotkey;
  // "识别语言" and "合并为段落".
  RecognitionOptions recognition;
};

// As read from settings.ini at start and changed by the settings window.
ProgramOptions &program_options();
// settings.ini's values, the defaults for what it lacks.
ProgramOptions read_program_options();
bool save_program_options(const ProgramOptions &options);
