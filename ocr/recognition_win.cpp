#include "ocr/recognition.h"

#include "build_constants.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "http/http_fetch.h"
#include "ocr/local_service.h"
#include "ocr/ocr_protocol.h"
#include "ocr/recognised_text.h"
#include "ocr/recognition_failure.h"
#include "ocr/upload_picture.h"
#include "runtime/text/codepage.h"
#include "json/json_object.h"

namespace {

constexpr std::int32_t kWaitPointer = 4;

// The endpoint: mode two when its switch is checked, else mode one when that
// one is; with neither (which the window never shows) none.
std::optional<RecognitionMode> chosen_mode(const RecognitionControls &controls) {
  if (controls.mode_two.checked())
    return RecognitionMode::Two;
  if (controls.mode_one.checked())
    return RecognitionMode::One;
  return std::nullopt;
}

// The recognised lines, as many as the answer counts.
std::vector<std::u16string> recognised_lines(const JsonObject &answer) {
  int count = std::min(ToInt(answer.get_text(kWordsCountPath)), kMostRecognisedLines);
  std::vector<std::u16string> lines;
  for (int i = 0; i < count; ++i)
    lines.push_back(answer.get_wide_text(words_path(i)));
  return lines;
}

// The answer's paragraphs, each its lines' indexes, read in one go; none
// when it has none, or they are not lists of line indexes.
std::optional<ParagraphLines> answer_paragraphs(const JsonObject &answer) {
  return paragraphs_of_json(answer.get_text(kParagraphsPath, true));
}

// What the answer adds to the result box. It is gathered and appended in one
// go: the edit box re-wraps once instead of once a line.
std::u16string text_to_append(const JsonObject &answer, const RecognitionOptions &options) {
  std::vector<std::u16string> lines = recognised_lines(answer);
  std::optional<ParagraphLines> paragraphs;
  if (options.paragraphs && !lines.empty())
    paragraphs = answer_paragraphs(answer);
  return recognised_text(lines, paragraphs ? &*paragraphs : nullptr);
}

// One exchange's answer: the body, or nothing when no answer came at all (no
// connection, refused, cut off before the status line).
std::optional<Text> ask_service(const Text &address, const Text &body) {
  Text response_headers;
  Bytes answer = http_fetch(address, kHttpPost, body, {}, {}, {}, response_headers);
  if (answer.empty() && response_headers.empty())
    return std::nullopt;
  return ToText(answer);
}

// The message for an answer that carries an error: the service's own
// error_code and error_msg, or, from the token endpoint, error and
// error_description. None for any other answer.
std::optional<Text> error_in(const JsonObject &answer, ServiceExchange which) {
  Text code = answer.get_text(kErrorCodePath);
  if (!code.empty())
    return error_answer_message(which, code, answer.get_text(kErrorMessagePath), true);
  if (which == ServiceExchange::Token) {
    Text error = answer.get_text(kTokenErrorPath);
    if (!error.empty())
      return error_answer_message(which, error, answer.get_text(kTokenErrorDescriptionPath), false);
  }
  return std::nullopt;
}

// The press from the token request to the appended lines. Gives the text to
// tell the user when an exchange failed; then nothing has been appended.
std::optional<Text> recognise(const RecognitionControls &controls,
                              const RecognitionOptions &options, JsonObject &answer) {
  wait_while_local_server_starts();
  Text address = token_address();
  std::optional<Text> token_answer = ask_service(address, token_body());
  if (!token_answer)
    return no_answer_message(LUMISCRIBE_API_HOST);
  answer.parse(*token_answer);
  if (auto failure = error_in(answer, ServiceExchange::Token))
    return failure;
  Text access_token = answer.get_text(kAccessTokenPath);

  Bytes picture = read_picture_file();
  controls.preview.set_picture(picture);

  std::optional<RecognitionMode> mode = chosen_mode(controls);
  if (mode)
    address = recognition_address(*mode, access_token);
  std::optional<Text> words_answer =
      ask_service(address, recognition_body(upload_picture(picture, controls.preview),
                                            mode.value_or(RecognitionMode::One), options));
  if (!words_answer)
    return no_answer_message(LUMISCRIBE_API_HOST);
  // The answer is UTF-8 JSON. It is converted, never percent-decoded, so a
  // recognised "50%" arrives as "50%"; and to UTF-16 as the engine and the
  // result box hold text, not through code page 936, so a line in German or
  // Korean arrives whole. The text ends at a zero byte, as Text does.
  answer.parse_wide(utf8_to_utf16(std::string_view(words_answer->c_str())));
  if (auto failure = error_in(answer, ServiceExchange::Recognition)) {
    // The request still goes out without a picture; the service's "empty
    // image" then tells the user how to make one, not its code.
    bool no_picture = picture.empty() && answer.get_text(kErrorCodePath) == kEmptyImageErrorCode;
    return no_picture ? no_picture_message() : failure;
  }
  std::u16string text = text_to_append(answer, options);
  if (!text.empty())
    EditAppendWide(controls.result, text);
  return std::nullopt;
}

} // namespace

void run_recognition(const RecognitionControls &controls, const RecognitionOptions &options) {
  Bytes previous_pointer = controls.window.pointer();
  controls.window.set_pointer(ToBytes(kWaitPointer));
  JsonObject answer;
  std::optional<Text> failure = recognise(controls, options, answer);
  answer.destroy();
  controls.window.set_pointer(previous_pointer);
  if (failure)
    MessageBoxShow(controls.window, *failure, failure_caption());
}
