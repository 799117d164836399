// The last stage: the picture's language, when it is to be told, and the
// quarter turns that bring its text upright, when they are asked for.
#include "service/picture/quarter_turn.h"
#include "service/recognition/recognizer.h"
#include "service/wire/utf8.h"

namespace ocr_service {
namespace {

// A reading by the model of Japanese, Korean or Russian holds that
// language's own letters (kana, Hangul, Cyrillic): the Japanese model reads
// Chinese text nearly as surely as the Chinese model, but as kanji alone.
bool writes_in_own_script(const std::vector<ResultLine> &lines, Language language) {
  auto own = [language](char32_t c) {
    switch (language) {
    case Language::japanese:
      return c >= 0x3041 && c <= 0x30FF;
    case Language::korean:
      return (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x1100 && c <= 0x11FF);
    case Language::russian:
      return c >= 0x0400 && c <= 0x04FF;
    default:
      return true;
    }
  };
  for (const ResultLine &line : lines) {
    for (char32_t c : utf8_to_u32(line.text)) {
      if (own(c))
        return true;
    }
  }
  return false;
}

} // namespace

// Chinese and English are read by the Chinese model (which reads Latin too)
// with the English model's help; any other language by its own model.
// False when that model is missing.
bool Recognizer::use_language(Language language) {
  other_ = nullptr;
  joined_script_ = language == Language::japanese;
  if (language == Language::chinese_english || language == Language::english)
    return true;
  other_ = models_->other_language(language, pool_->tessdata_dir());
  return other_ != nullptr;
}

std::optional<PictureReading> Recognizer::read_in(Language language, const GreyImage &image,
                                                  bool accurate) {
  if (!use_language(language))
    return std::nullopt;
  return read_picture(image, accurate, language == Language::chinese_english);
}

// A picture in a language the Chinese model does not read (kana, Hangul,
// Cyrillic) reads unsurely as Chinese; the models of those scripts are asked
// only then, and the surest reading is kept.
Language Recognizer::detect_language(const GreyImage &image, bool accurate, PictureReading &best) {
  Language found = Language::chinese_english;
  if (best.confidence >= kSureLanguageConfidence)
    return found;
  for (Language other : {Language::japanese, Language::korean, Language::russian}) {
    auto reading = read_in(other, image, accurate);
    if (reading && writes_in_own_script(reading->lines, other) &&
        reading->confidence > best.confidence + kTurnMargin) {
      best = std::move(*reading);
      found = other;
    }
  }
  return found;
}

// Turned text rarely looks like level lines to the line finder, and when it
// does (upside down), the models read it less surely than upright text
// (Latin upside down reads as surely as 94 where upright reads 99). So the
// turns whose picture holds level lines are read, and the surest level
// reading wins; an upright picture costs one more reading (upside down), a
// picture turned by a quarter two. Without level lines in any turn the
// picture is read as it stands.
int Recognizer::turn_upright(const GreyImage &image, bool accurate, bool chinese,
                             PictureReading &best) {
  int direction = 0;
  for (int turns : {2, 1, 3}) {
    GreyImage turned = turn_clockwise(image, turns);
    GreyImage probe = turned;
    if (!find_lines(probe).sure)
      continue;
    auto reading = read_picture(std::move(turned), accurate, chinese);
    if (!reading || !reading->level)
      continue;
    if (!best.level || reading->confidence > best.confidence + kTurnMargin) {
      best = std::move(*reading);
      direction = turns;
    }
  }
  // Boxes in the picture as it was sent.
  auto put_back = [&](PixelBox &box) {
    box = box_before_turn(box, direction, image.width, image.height);
  };
  for (ResultLine &line : best.lines) {
    put_back(line);
    for (ReadSymbol &c : line.chars)
      put_back(c);
  }
  return direction;
}

} // namespace ocr_service
