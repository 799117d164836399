#include "service/front/ocr_service.h"

#include <openssl/crypto.h>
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

// Compared in a time that does not depend on where the texts first differ, so
// that timing the answers tells nothing of the secret.
bool same_secret(const std::optional<std::string> &given, const std::string &expected) {
  if (!given || given->size() != expected.size())
    return false;
  return CRYPTO_memcmp(given->data(), expected.data(), expected.size()) == 0;
}

} // namespace

OcrService::OcrService(ClientCredentials credentials, TokenIssuer &tokens, JobRunner &runner,
                       ReadingRunner *readings)
    : credentials_(std::move(credentials)), tokens_(tokens), runner_(runner), readings_(readings) {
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
  auto body_fields = parse_form_bounded(body, kMaxFormFields);
  auto query_fields = parse_form_bounded(query, kMaxFormFields);
  if (!body_fields || !query_fields)
    return oauth_error(400, "invalid_request", "too many parameters");
  auto grant = field(*body_fields, *query_fields, "grant_type");
  if (grant != "client_credentials")
    return oauth_error(400, "unsupported_grant_type",
                       "The authorization grant type is not supported");
  // A wrong id and a wrong secret get the same answer, and both are checked
  // every time, so that neither the answer nor its timing tells a caller
  // that the id was right.
  bool id_matches =
      same_secret(field(*body_fields, *query_fields, "client_id"), credentials_.client_id);
  bool secret_matches =
      same_secret(field(*body_fields, *query_fields, "client_secret"), credentials_.client_secret);
  if (!id_matches || !secret_matches)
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

std::variant<ErrorCode, PictureRequest>
OcrService::read_picture_request(std::string_view query, std::string_view body,
                                 const OptionsCheck &check_options) const {
  // The token cannot be judged from the query alone: one in the body counts
  // before it, so a request with a bad token in its query may still carry a
  // good one. Counting the fields first is what keeps this cheap.
  auto body_fields = parse_form_bounded(body, kMaxFormFields);
  auto query_fields = parse_form_bounded(query, kMaxFormFields);
  if (!body_fields || !query_fields)
    return ErrorCode::invalid_param;
  PictureRequest request{Fields{std::move(*body_fields), std::move(*query_fields)}, {}, {}};
  const Fields &fields = request.fields;
  if (ErrorCode code = check_token(fields); code != ErrorCode::none)
    return code;
  if (ErrorCode code = check_options(fields); code != ErrorCode::none)
    return code;
  auto image = form_value(fields.body, "image");
  // This server reads only the pictures it is sent: it fetches no address
  // and reads no document files.
  if (!image && (fields.get("url") || fields.get("pdf_file") || fields.get("ofd_file")))
    return ErrorCode::service_not_supported;
  if (ErrorCode code = read_image(image, request.format, request.image); code != ErrorCode::none)
    return code;
  return request;
}

std::variant<ErrorCode, OcrService::Request>
OcrService::read_request(Endpoint endpoint, std::string_view query, std::string_view body) {
  Request request;
  request.job.endpoint = endpoint;
  auto picture = read_picture_request(query, body, [&](const Fields &fields) {
    return read_options(fields, request.job, request.shape);
  });
  if (auto *code = std::get_if<ErrorCode>(&picture))
    return *code;
  request.job.format = std::get<PictureRequest>(picture).format;
  request.job.image = std::move(std::get<PictureRequest>(picture).image);
  return request;
}

HttpAnswer OcrService::busy(std::uint64_t log_id) const {
  HttpAnswer answer = recognition_error(ErrorCode::queue_full, log_id);
  answer.status = busy_status_;
  return answer;
}

HttpAnswer OcrService::recognize(Endpoint endpoint, std::string_view query, std::string_view body) {
  std::uint64_t log_id = next_log_id();
  auto request = read_request(endpoint, query, body);
  if (auto *code = std::get_if<ErrorCode>(&request))
    return recognition_error(*code, log_id);
  Request &taken = std::get<Request>(request);
  taken.job.deadline = JobClock::now() + job_time_limit_;
  ++in_flight_;
  auto outcome = runner_.run(std::move(taken.job));
  --in_flight_;
  if (!outcome)
    return busy(log_id);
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
