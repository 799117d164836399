#include "ocr/recognition_failure.h"

#include <string_view>

#include "runtime/text/codepage.h"

namespace {

Text cp936(std::string_view utf8) {
  return utf16_to_cp936(utf8_to_utf16(utf8));
}

} // namespace

Text failure_caption() {
  return cp936(kFailureCaptionUtf8);
}

Text no_answer_message(const Text &host) {
  return TextConcat(cp936(kNoAnswerBeforeHostUtf8), host, cp936(kNoAnswerAfterHostUtf8));
}

Text no_picture_message() {
  return cp936(kNoPictureUtf8);
}

Text error_answer_message(ServiceExchange exchange, const Text &code, const Text &message,
                          bool numeric_code) {
  Text detail = numeric_code ? TextConcat(cp936(kErrorCodeUtf8), code) : code;
  if (!message.empty())
    detail = TextConcat(detail, cp936(kDetailSeparatorUtf8), message);
  const char *lead =
      exchange == ServiceExchange::Token ? kTokenRefusedUtf8 : kRecognitionRefusedUtf8;
  return TextConcat(cp936(lead), detail);
}
