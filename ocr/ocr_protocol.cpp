#include "ocr/ocr_protocol.h"

#include "build_constants.h"
#include "encoding/base64.h"
#include "encoding/percent.h"

namespace {

Text endpoint(const char *path) {
  return TextConcat("https://", LUMISCRIBE_API_HOST, path);
}

// In RecognitionLanguage's order.
constexpr const char *kLanguageValues[kRecognitionLanguageCount] = {
    "CHN_ENG", "ENG", "JAP", "KOR", "FRE", "SPA", "POR", "GER", "ITA", "RUS", "auto_detect"};

} // namespace

Bytes read_picture_file() {
  return FileReadBesideProgram(kPictureFileName);
}

bool store_picture_file(const Bytes &picture) {
  return FileWriteBesideProgram(kPictureFileName, picture);
}

Text token_address() {
  return endpoint("/oauth/2.0/token?");
}

Text token_body() {
  return TextConcat("grant_type=client_credentials&client_id=", LUMISCRIBE_API_KEY,
                    "&client_secret=", LUMISCRIBE_SECRET_KEY);
}

Text recognition_address(RecognitionMode mode, const Text &access_token) {
  const char *path = mode == RecognitionMode::Two ? "/rest/2.0/ocr/v1/general_basic?access_token="
                                                  : "/rest/2.0/ocr/v1/accurate_basic?access_token=";
  return TextConcat(endpoint(path), access_token);
}

Text recognition_body(const Bytes &picture) {
  return TextConcat("image=", url_encode(base64_encode(picture)));
}

const char *language_type_value(RecognitionLanguage language) {
  return kLanguageValues[int(language)];
}

std::optional<RecognitionLanguage> language_of_value(std::string_view value) {
  for (int i = 0; i < kRecognitionLanguageCount; ++i)
    if (value == kLanguageValues[i])
      return RecognitionLanguage(i);
  return std::nullopt;
}

Text recognition_body(const Bytes &picture, RecognitionMode mode,
                      const RecognitionOptions &options) {
  Text body = recognition_body(picture);
  if (options.language == RecognitionLanguage::Detect && mode == RecognitionMode::Two)
    body += "&detect_language=true";
  else if (options.language != RecognitionLanguage::ChineseEnglish)
    body += TextConcat("&language_type=", language_type_value(options.language));
  if (options.paragraphs)
    body += "&paragraph=true";
  return body;
}

Text words_path(int index) {
  return TextConcat("words_result[", ToText(index), "].words");
}
