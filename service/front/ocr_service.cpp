#include "service/front/ocr_service.h"

#include <openssl/rand.h>

#include <variant>

#include "service/front/request_options.h"
#include "service/wire/form.h"

namespace ocr_service {
namespace {

// A field from the body, or else from the query string.
std::optional<std::string> field(const FormFields &body, const FormFields &query,
                                 std::string_view name) {
  if (auto value = form_value(body, name))
    return value;
  return form_value(query, name);
}

} // namespace

OcrService::OcrService(ClientCredentials credentials, TokenIssuer &tokens, JobRunner &runner)
    : credentials_(std::move(credentials)), tokens_(tokens), runner_(runner) {
  // Log ids start at a random point below 2^53, so that they stay exact in a
  // JavaScript number and differ between runs of the server.
  std::uint64_t start = 0;
  RAND_bytes(reinterpret_cast<unsigned char *>(&start), sizeof start);
  log_id_ = (start & ((1ull << 52) - 1)) + 1;
}

std::uint64_t OcrService::next_log_id() {
  return log_id_.fetch_add(1);
}

HttpAnswer OcrService::token(std::string_view query, std::string_view body) {
  FormFields body_fields = parse_form(body), query_fields = parse_form(query);
  auto grant = field(body_fields, query_fields, "grant_type");
  if (grant != "client_credentials")
    return oauth_error(400, "unsupported_grant_type",
                       "The authorization grant type is not supported");
  if (field(body_fields, query_fields, "client_id") != credentials_.client_id)
    return oauth_error(401, "invalid_client", "unknown client id");
  if (field(body_fields, query_fields, "client_secret") != credentials_.client_secret)
    return oauth_error(401, "invalid_client", "Client authentication failed");
  return token_answer(tokens_.issue(), tokens_.lifetime());
}

ErrorCode OcrService::check_token(const Fields &fields) const {
  auto token = fields.get("access_token");
  switch (token ? tokens_.check(*token) : TokenCheck::invalid) {
  case TokenCheck::invalid:
    return ErrorCode::token_invalid;
  case TokenCheck::expired:
    return ErrorCode::token_expired;
  case TokenCheck::valid:
    break;
  }
  return ErrorCode::none;
}

std::variant<ErrorCode, OcrService::Request>
OcrService::read_request(Endpoint endpoint, std::string_view query, std::string_view body) {
  Fields fields{parse_form(body), parse_form(query)};
  if (ErrorCode code = check_token(fields); code != ErrorCode::none)
    return code;
  Request request;
  request.job.endpoint = endpoint;
  if (ErrorCode code = read_options(fields, request.job, request.shape); code != ErrorCode::none)
    return code;
  auto image = form_value(fields.body, "image");
  // This server reads only the pictures it is sent: it fetches no address
  // and reads no document files.
  if (!image && (fields.get("url") || fields.get("pdf_file") || fields.get("ofd_file")))
    return ErrorCode::service_not_supported;
  if (ErrorCode code = read_image(image, request.job); code != ErrorCode::none)
    return code;
  return request;
}

HttpAnswer OcrService::recognize(Endpoint endpoint, std::string_view query, std::string_view body) {
  std::uint64_t log_id = next_log_id();
  auto request = read_request(endpoint, query, body);
  if (auto *code = std::get_if<ErrorCode>(&request))
    return recognition_error(*code, log_id);
  Request &taken = std::get<Request>(request);
  ++in_flight_;
  auto outcome = runner_.run(std::move(taken.job));
  --in_flight_;
  if (!outcome) {
    HttpAnswer busy = recognition_error(ErrorCode::queue_full, log_id);
    busy.status = busy_status_;
    return busy;
  }
  if (outcome->error != ErrorCode::none)
    return recognition_error(outcome->error, log_id);
  return recognition_answer(*outcome, taken.shape, log_id);
}

HttpAnswer OcrService::health() const {
  HttpAnswer answer;
  bool draining = draining_;
  answer.status = draining ? 503 : 200;
  answer.body = std::string("{\"status\":\"") + (draining ? "draining" : "ok") +
                "\",\"in_flight\":" + std::to_string(in_flight_.load()) + "}";
  return answer;
}

} // namespace ocr_service
