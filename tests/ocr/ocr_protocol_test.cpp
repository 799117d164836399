#include "ocr/ocr_protocol.h"

#include "build_constants.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

const Text kHost = LUMISCRIBE_API_HOST;

TEST(OcrProtocol, TokenRequestKeepsTheQuestionMarkAndSendsTheKeysInTheBody) {
  EXPECT_EQ(token_address(), "https://" + kHost + "/oauth/2.0/token?");
  EXPECT_EQ(token_body(), Text("grant_type=client_credentials&client_id=") + LUMISCRIBE_API_KEY +
                              "&client_secret=" + LUMISCRIBE_SECRET_KEY);
}

TEST(OcrProtocol, EachModeHasItsEndpointWithTheTokenAppended) {
  EXPECT_EQ(recognition_address(RecognitionMode::One, "t0k"),
            "https://" + kHost + "/rest/2.0/ocr/v1/accurate_basic?access_token=t0k");
  EXPECT_EQ(recognition_address(RecognitionMode::Two, "t0k"),
            "https://" + kHost + "/rest/2.0/ocr/v1/general_basic?access_token=t0k");
  // No token: the address still ends in "access_token=".
  EXPECT_EQ(recognition_address(RecognitionMode::One, ""),
            "https://" + kHost + "/rest/2.0/ocr/v1/accurate_basic?access_token=");
}

TEST(OcrProtocol, PictureIsBase64ThenPercentEncoded) {
  // Base64 "+/8=": the "+" must be escaped or the server would read a space.
  EXPECT_EQ(recognition_body(Bytes{0xFB, 0xFF}), "image=%2B/8=");
  EXPECT_EQ(recognition_body(Bytes{'M', 'a', 'n'}), "image=TWFu");
  EXPECT_EQ(recognition_body(Bytes{}), "image=");
}

TEST(OcrProtocol, OptionsAddTheirFieldsAfterThePictureAndNothingAtTheirDefaults) {
  using Language = RecognitionLanguage;
  struct Case {
    RecognitionMode mode;
    RecognitionOptions options;
    const char *fields;
  } cases[] = {
      {RecognitionMode::One, {}, ""},
      {RecognitionMode::Two, {}, ""},
      {RecognitionMode::One, {Language::German, false}, "&language_type=GER"},
      {RecognitionMode::Two, {Language::Korean, false}, "&language_type=KOR"},
      {RecognitionMode::One, {Language::English, false}, "&language_type=ENG"},
      {RecognitionMode::Two, {Language::Russian, false}, "&language_type=RUS"},
      // Each endpoint's own way to ask for the language to be told.
      {RecognitionMode::One, {Language::Detect, false}, "&language_type=auto_detect"},
      {RecognitionMode::Two, {Language::Detect, false}, "&detect_language=true"},
      {RecognitionMode::One, {Language::ChineseEnglish, true}, "&paragraph=true"},
      {RecognitionMode::Two, {Language::Detect, true}, "&detect_language=true&paragraph=true"},
      {RecognitionMode::One, {Language::Japanese, true}, "&language_type=JAP&paragraph=true"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.fields);
    EXPECT_EQ(recognition_body(Bytes{0xFB, 0xFF}, c.mode, c.options),
              Text("image=%2B/8=") + c.fields);
  }
}

TEST(OcrProtocol, EveryLanguageHasTheServicesNameAndIsFoundByIt) {
  const char *names[] = {"CHN_ENG", "ENG", "JAP", "KOR", "FRE",        "SPA",
                         "POR",     "GER", "ITA", "RUS", "auto_detect"};
  ASSERT_EQ(std::size(names), std::size_t(kRecognitionLanguageCount));
  for (int i = 0; i < kRecognitionLanguageCount; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_STREQ(language_type_value(RecognitionLanguage(i)), names[i]);
    EXPECT_EQ(language_of_value(names[i]), RecognitionLanguage(i));
  }
  for (const char *other : {"", "ger", "GER ", "DEU", "auto"})
    EXPECT_EQ(language_of_value(other), std::nullopt) << other;
}

TEST(OcrProtocol, WordsPathsCountFromZeroInPlainDigits) {
  EXPECT_EQ(words_path(0), "words_result[0].words");
  EXPECT_EQ(words_path(12), "words_result[12].words");
}

} // namespace
