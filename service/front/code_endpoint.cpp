#include "service/front/code_endpoint.h"

#include <variant>

#include "service/wire/json_text.h"

namespace ocr_service {
namespace {

std::string location_of(const FoundCode &code) {
  return "{\"top\":" + std::to_string(code.top) + ",\"left\":" + std::to_string(code.left) +
         ",\"width\":" + std::to_string(code.right - code.left) +
         ",\"height\":" + std::to_string(code.bottom - code.top) + "}";
}

} // namespace

HttpAnswer codes_answer(const CodeOutcome &outcome, bool location, std::uint64_t log_id) {
  HttpAnswer answer;
  std::string &body = answer.body;
  body = "{\"log_id\":" + std::to_string(log_id) +
         ",\"codes_result_num\":" + std::to_string(outcome.codes.size()) + ",\"codes_result\":[";
  for (std::size_t i = 0; i < outcome.codes.size(); ++i) {
    const FoundCode &code = outcome.codes[i];
    body += i ? ",{" : "{";
    body += "\"type\":" + json_string(code.kind) + ",\"text\":[" + json_string(code.text) + "]";
    if (location)
      body += ",\"location\":" + location_of(code);
    body += "}";
  }
  body += "]}";
  return answer;
}

HttpAnswer answer_codes(OcrService &service, std::string_view query, std::string_view body) {
  std::uint64_t log_id = service.next_log_id();
  bool location = false;
  auto request = service.read_picture_request(query, body, [&](const Fields &fields) {
    auto asked = switch_of(fields, "location", false);
    location = asked.value_or(false);
    return asked ? ErrorCode::none : ErrorCode::invalid_param;
  });
  if (auto *code = std::get_if<ErrorCode>(&request))
    return recognition_error(*code, log_id);
  PictureRequest &picture = std::get<PictureRequest>(request);
  CodeJob job{picture.format, std::move(picture.image)};
  auto outcome = service.run_reading<CodeOutcome>(
      [job = std::move(job)](ReaderSet &readers) { return readers.get<CodeReader>().read(job); },
      CodeOutcome{ErrorCode::internal, {}});
  if (!outcome)
    return service.busy(log_id);
  if (outcome->error != ErrorCode::none)
    return recognition_error(outcome->error, log_id);
  return codes_answer(*outcome, location, log_id);
}

} // namespace ocr_service
