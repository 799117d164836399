// What the user is told when a press brings no lines because something
// failed: the service did not answer, or it answered with an error. A
// picture in which the service found no text is no failure and is not told.
#pragma once

#include "runtime/text/text.h"

// The message box's caption and the fixed parts of its texts, in UTF-8 as
// the sources are written (the end-to-end tests check them too). The texts
// the box shows are in code page 936, like every Text.
inline constexpr char kFailureCaptionUtf8[] = "识别失败";
// "The OCR service at HOST does not answer; check the network connection and
// try again."
inline constexpr char kNoAnswerBeforeHostUtf8[] = "OCR 服务 ";
inline constexpr char kNoAnswerAfterHostUtf8[] = " 没有应答，请检查网络连接后重试。";
// "The OCR service refused the access token request: DETAIL"
inline constexpr char kTokenRefusedUtf8[] = "OCR 服务拒绝了访问令牌请求：";
// "The OCR service could not recognise the picture: DETAIL"
inline constexpr char kRecognitionRefusedUtf8[] = "OCR 服务未能识别图片：";
// A capture whose region never reached the clipboard, because another
// program held the clipboard all the while the copy waited for it: "The
// capture could not be copied to the clipboard: another program is holding
// it. Please try again."
inline constexpr char kCopyFailedUtf8[] =
    "截图未能复制到剪贴板：另一个程序正占用剪贴板，请稍后重试。";
// Recognised text that never reached the clipboard, for the same reason:
// "The recognised text could not be copied to the clipboard: another program
// is holding it. It is in the result box."
inline constexpr char kResultNotCopiedUtf8[] =
    "识别结果未能复制到剪贴板：另一个程序正占用剪贴板。文字已在识别结果框中。";
// A press with no picture to recognise (no picture file, or an empty one),
// which the service refuses as an empty image: "There is no picture to
// recognise yet: click "截图" to capture text on the screen, press Ctrl+V to
// paste a picture, or drop a picture file on the window, then click
// "开始识别"."
inline constexpr char kNoPictureUtf8[] =
    "还没有要识别的图片：请先点“截图”截取屏幕上的文字，或按 Ctrl+V 粘贴图片，"
    "或把图片文件拖到窗口上，再点“开始识别”。";
// DETAIL for an answer with a numeric code: "错误 CODE：MESSAGE".
inline constexpr char kErrorCodeUtf8[] = "错误 ";
inline constexpr char kDetailSeparatorUtf8[] = "：";

// Which exchange failed.
enum class ServiceExchange { Token, Recognition };

Text failure_caption();
Text no_answer_message(const Text &host);
Text no_picture_message();
// `code` and `message` as the answer carries them: error_code and error_msg
// of the service's own errors, or error and error_description of a refused
// token request (then `numeric_code` is false). The message may be empty.
Text error_answer_message(ServiceExchange exchange, const Text &code, const Text &message,
                          bool numeric_code);
