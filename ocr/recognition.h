// The recognition sequence behind "开始识别": a fresh access token, the
// picture file read and shown, the picture posted to the endpoint the mode
// switches choose, and every recognised line appended to the result box.
#pragma once

#include "ocr/ocr_protocol.h"
#include "runtime/window/window.h"

// The main window's controls the sequence reads and writes.
struct RecognitionControls {
  Widget window;   // its pointer shows the wait shape during the requests
  Widget preview;  // 图片框1: shows the picture about to be recognised
  Widget result;   // 编辑框2: the recognised lines are appended
  Widget mode_two; // 单选框1, "模式二（备用）"
  Widget mode_one; // 单选框2, "模式一（默认）"
};

// Blocks the GUI thread while the requests run. When the service does not
// answer, or answers with an error, the run stops there and the user is told
// in a message box owned by the main window; the result box is left as it
// was. A picture in which the service found no lines is no failure.
// The options add their fields to the request (none at their defaults);
// with paragraphs asked for, each paragraph the answer groups is appended as
// one line.
void run_recognition(const RecognitionControls &controls, const RecognitionOptions &options = {});

// A count read from an answer that is larger than this is taken as this:
// one screen holds nowhere near so many lines, and a broken or hostile
// answer must not keep the program busy for hours.
inline constexpr int kMostRecognisedLines = 10000;
