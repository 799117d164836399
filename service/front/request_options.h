// What a recognition request asks for, read from its form fields: the
// picture, the language and the shape of the answer. Every value is checked
// here, so that a bad one is refused with the protocol's error before a
// worker sees the job.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "service/front/recognition_answer.h"
#include "service/recognition/recognition_job.h"
#include "service/wire/form.h"

namespace ocr_service {

// A request's fields; those of the body count before those of the query.
struct Fields {
  FormFields body, query;
  std::optional<std::string> get(std::string_view name) const;
};

// A switch of the protocol: "true" or "false"; absent is `otherwise`, any
// other value nothing.
std::optional<bool> switch_of(const Fields &fields, std::string_view name, bool otherwise);

// Everything but the picture, for job.endpoint; ErrorCode::none when every
// field given has a value the endpoint takes.
ErrorCode read_options(const Fields &fields, RecognitionJob &job, AnswerShape &shape);

// The picture as the body's image field gives it (Base64, then
// form-encoded), checked for its size and kind before anyone decodes it.
ErrorCode read_image(const std::optional<std::string> &image, ImageFormat &format,
                     std::vector<std::uint8_t> &bytes);

} // namespace ocr_service
