#include "ocr/recognition.h"

#include "build_constants.h"

#include <algorithm>
#include <optional>

#include "encoding/utf8_text.h"
#include "http/http_fetch.h"
#include "ocr/local_service.h"
#include "ocr/ocr_protocol.h"
#include "ocr/recognition_failure.h"
#include "ocr/upload_picture.h"
#include "json/json_object.h"

namespace {

constexpr std::int32_t kWaitPointer = 4;

// The endpoint: mode two when its switch is checked, else mode one when that
// one is; with neither (which the window never shows) the address stays.
Text chosen_address(const RecognitionControls &controls, const Text &access_token,
                    const Text &current) {
  if (controls.mode_two.checked())
    return recognition_address(RecognitionMode::Two, access_token);
  if (controls.mode_one.checked())
    return recognition_address(RecognitionMode::One, access_token);
  return current;
}

// The recognised lines, as many as the answer counts. They are gathered and
// appended in one go: the same text arrives, and the edit box re-wraps once
// instead of once a line.
Text recognised_lines(const JsonObject &answer) {
  int count = std::min(ToInt(answer.get_text(kWordsCountPath)), kMostRecognisedLines);
  Text lines;
  for (int i = 1; i <= count; ++i)
    lines += TextConcat(answer.get_text(words_path(i - 1)), kLineEnd);
  return lines;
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
std::optional<Text> recognise(const RecognitionControls &controls, JsonObject &answer) {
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

  address = chosen_address(controls, access_token, address);
  std::optional<Text> words_answer =
      ask_service(address, recognition_body(upload_picture(picture, controls.preview)));
  if (!words_answer)
    return no_answer_message(LUMISCRIBE_API_HOST);
  // The answer is UTF-8 JSON; it is converted, never percent-decoded, so a
  // recognised "50%" arrives as "50%".
  answer.parse(utf8_to_ansi(*words_answer));
  if (auto failure = error_in(answer, ServiceExchange::Recognition)) {
    // The request still goes out without a picture; the service's "empty
    // image" then tells the user how to make one, not its code.
    bool no_picture = picture.empty() && answer.get_text(kErrorCodePath) == kEmptyImageErrorCode;
    return no_picture ? no_picture_message() : failure;
  }
  Text lines = recognised_lines(answer);
  if (!lines.empty())
    EditAppend(controls.result, lines);
  return std::nullopt;
}

} // namespace

void run_recognition(const RecognitionControls &controls) {
  Bytes previous_pointer = controls.window.pointer();
  controls.window.set_pointer(ToBytes(kWaitPointer));
  JsonObject answer;
  std::optional<Text> failure = recognise(controls, answer);
  answer.destroy();
  controls.window.set_pointer(previous_pointer);
  if (failure)
    MessageBoxShow(controls.window, *failure, failure_caption());
}
