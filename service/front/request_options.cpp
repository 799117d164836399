#include "service/front/request_options.h"

#include "service/picture/image_probe.h"
#include "service/wire/base64_decode.h"

namespace ocr_service {
namespace {

bool side_in_range(int side) {
  return side >= kMinImageSide && side <= kMaxImageSide;
}

std::optional<Language> language_of(const std::string &name) {
  static const std::pair<const char *, Language> names[] = {
      {"CHN_ENG", Language::chinese_english},
      {"ENG", Language::english},
      {"JAP", Language::japanese},
      {"KOR", Language::korean},
      {"FRE", Language::french},
      {"SPA", Language::spanish},
      {"POR", Language::portuguese},
      {"GER", Language::german},
      {"ITA", Language::italian},
      {"RUS", Language::russian},
  };
  for (const auto &[text, language] : names) {
    if (name == text)
      return language;
  }
  return std::nullopt;
}

// language_type, with auto_detect on accurate_basic; and detect_language on
// general_basic and general, which tells the language where none is given.
ErrorCode read_language(const Fields &fields, RecognitionJob &job) {
  auto name = fields.get("language_type");
  auto detect = switch_of(fields, "detect_language", false);
  if (!detect)
    return ErrorCode::invalid_param;
  if (name == "auto_detect" && job.endpoint == Endpoint::accurate) {
    job.language = Language::detect;
    return ErrorCode::none;
  }
  auto language = language_of(name.value_or("CHN_ENG"));
  if (!language)
    return ErrorCode::invalid_param;
  job.language = *language;
  bool general = job.endpoint == Endpoint::general || job.endpoint == Endpoint::general_located;
  if (*detect && !name && general)
    job.language = Language::detect;
  return ErrorCode::none;
}

} // namespace

std::optional<bool> switch_of(const Fields &fields, std::string_view name, bool otherwise) {
  auto value = fields.get(name);
  if (!value)
    return otherwise;
  if (*value == "true")
    return true;
  if (*value == "false")
    return false;
  return std::nullopt;
}

std::optional<std::string> Fields::get(std::string_view name) const {
  if (auto value = form_value(body, name))
    return value;
  return form_value(query, name);
}

ErrorCode read_options(const Fields &fields, RecognitionJob &job, AnswerShape &shape) {
  if (ErrorCode code = read_language(fields, job); code != ErrorCode::none)
    return code;
  bool locating =
      job.endpoint == Endpoint::accurate_located || job.endpoint == Endpoint::general_located;
  auto direction = switch_of(fields, "detect_direction", false);
  auto probability = switch_of(fields, "probability", false);
  auto paragraph = switch_of(fields, "paragraph", false);
  auto vertexes = switch_of(fields, "vertexes_location", false);
  if (!direction || !probability || !paragraph || (locating && !vertexes))
    return ErrorCode::invalid_param;
  auto granularity = fields.get("recognize_granularity").value_or("big");
  if (locating && granularity != "big" && granularity != "small")
    return ErrorCode::invalid_param;
  shape.direction = job.detect_direction = *direction;
  shape.probability = *probability;
  shape.paragraphs = *paragraph;
  shape.location = locating;
  shape.vertexes = locating && *vertexes;
  shape.characters = locating && granularity == "small";
  return ErrorCode::none;
}

ErrorCode read_image(const std::optional<std::string> &image, ImageFormat &format,
                     std::vector<std::uint8_t> &bytes) {
  if (!image)
    return ErrorCode::not_enough_param;
  if (image->empty())
    return ErrorCode::empty_image;
  if (image->size() > kMaxEncodedImageBytes)
    return ErrorCode::image_size;
  auto decoded = base64_decode(*image);
  if (!decoded)
    return ErrorCode::image_format;
  if (decoded->empty())
    return ErrorCode::empty_image;
  ImageProbe probe = probe_image(*decoded);
  if (probe.format == ImageFormat::unknown || !probe.has_size)
    return ErrorCode::image_format;
  if (!side_in_range(probe.width) || !side_in_range(probe.height) ||
      static_cast<long long>(probe.width) * probe.height > kMaxImagePixels)
    return ErrorCode::image_size;
  format = probe.format;
  bytes = std::move(*decoded);
  return ErrorCode::none;
}

} // namespace ocr_service
