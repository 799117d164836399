// The OCR service's protocol as the recognition sequence speaks it: the two
// exchanges' addresses and bodies and the answer paths it reads. The host and
// the client credentials are built in (LUMISCRIBE_API_HOST,
// LUMISCRIBE_API_KEY, LUMISCRIBE_SECRET_KEY).
#pragma once

#include <optional>
#include <string_view>

#include "runtime/text/text.h"

// Which recognition endpoint the mode switches choose.
enum class RecognitionMode {
  One, // "模式一（默认）": accurate_basic
  Two, // "模式二（备用）": general_basic
};

// "https://" + host + "/oauth/2.0/token?" (the address keeps its "?").
Text token_address();
// The client credentials as plain form fields, not encoded.
Text token_body();
// The endpoint's address with the access token appended.
Text recognition_address(RecognitionMode mode, const Text &access_token);
// "image=" + url_encode(base64_encode(picture)).
Text recognition_body(const Bytes &picture);

// The languages the service reads, in the settings window's order.
enum class RecognitionLanguage {
  ChineseEnglish, // the service's own default
  English,
  Japanese,
  Korean,
  French,
  Spanish,
  Portuguese,
  German,
  Italian,
  Russian,
  Detect, // told from the picture
};
inline constexpr int kRecognitionLanguageCount = int(RecognitionLanguage::Detect) + 1;

// What the user asks of the service beside the picture. At their defaults
// the request is exactly the picture.
struct RecognitionOptions {
  RecognitionLanguage language = RecognitionLanguage::ChineseEnglish;
  // The lines grouped into paragraphs, each appended as one line.
  bool paragraphs = false;
};

// The service's name of a language: its language_type value ("CHN_ENG",
// "GER", ...), and "auto_detect" for Detect; settings.ini keeps it too.
const char *language_type_value(RecognitionLanguage language);
// The language of such a name; none for any other text.
std::optional<RecognitionLanguage> language_of_value(std::string_view value);

// recognition_body(picture), then the fields the options ask for: the
// language (none for the default), and paragraph=true. Detection is
// language_type=auto_detect on mode one's endpoint and detect_language=true
// on mode two's, the one form each endpoint takes.
Text recognition_body(const Bytes &picture, RecognitionMode mode,
                      const RecognitionOptions &options);
// "words_result[" + index + "].words", the index in plain decimal digits.
Text words_path(int index);

inline constexpr char kAccessTokenPath[] = "access_token";
inline constexpr char kWordsCountPath[] = "words_result_num";
// With paragraph=true: the paragraphs, each listing its lines' indexes.
inline constexpr char kParagraphsPath[] = "paragraphs_result";
// An error answer: the service's own code and message, and the token
// endpoint's refusal.
inline constexpr char kErrorCodePath[] = "error_code";
inline constexpr char kErrorMessagePath[] = "error_msg";
inline constexpr char kTokenErrorPath[] = "error";
inline constexpr char kTokenErrorDescriptionPath[] = "error_description";
// The service's error_code for a request that carried no picture.
inline constexpr char kEmptyImageErrorCode[] = "216200";
// The picture file, appended to the program's directory.
inline constexpr char kPictureFileName[] = "\\1.jpg";
// The picture file read and written by the directory's own (wide) name, so
// a program folder named outside code page 936 keeps working.
Bytes read_picture_file();
bool store_picture_file(const Bytes &picture);
