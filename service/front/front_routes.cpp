#include "service/front/front_routes.h"

#include <boost/beast/core/string.hpp>
#include <boost/beast/http/status.hpp>

#include <array>
#include <utility>

#include "service/front/code_endpoint.h"
#include "service/wire/form.h"

namespace ocr_service {
namespace {

constexpr std::array<std::pair<std::string_view, Endpoint>, 4> kRecognitionPaths{{
    {kAccuratePath, Endpoint::accurate},
    {kGeneralPath, Endpoint::general},
    {kAccurateLocatedPath, Endpoint::accurate_located},
    {kGeneralLocatedPath, Endpoint::general_located},
}};

// The endpoints of the readers other than text, one registration each; each
// takes its requests whole, from its fields to its answer.
using ReaderEndpoint = HttpAnswer (*)(OcrService &, std::string_view query, std::string_view body);
constexpr std::array<std::pair<std::string_view, ReaderEndpoint>, 1> kReaderEndpoints{{
    {kCodesPath, answer_codes},
}};

ReaderEndpoint reader_endpoint(const RequestHead &head) {
  if (head.method != "POST")
    return nullptr;
  std::string_view path = path_of(head.target);
  for (auto [known, endpoint] : kReaderEndpoints) {
    if (path == known)
      return endpoint;
  }
  return nullptr;
}

std::optional<Endpoint> recognition_endpoint(const RequestHead &head) {
  if (head.method != "POST")
    return std::nullopt;
  std::string_view path = path_of(head.target);
  for (auto [known, endpoint] : kRecognitionPaths) {
    if (path == known)
      return endpoint;
  }
  return std::nullopt;
}

FrontAnswer from(HttpAnswer answer) {
  FrontAnswer front;
  front.status = answer.status;
  front.body = std::move(answer.body);
  front.log_error = std::move(answer.log_error);
  return front;
}

FrontAnswer closing(HttpAnswer answer, int status, const char *log_error) {
  FrontAnswer front = from(std::move(answer));
  if (status)
    front.status = status;
  if (log_error)
    front.log_error = log_error;
  front.close = true;
  return front;
}

// An encoded body would have to be inflated, a few kilobytes into hundreds of
// megabytes, before any limit could hold; the protocol sends forms, never
// multipart.
bool unreadable_body_kind(const RequestHead &head) {
  if (!head.content_encoding.empty() && !boost::beast::iequals(head.content_encoding, "identity"))
    return true;
  return head.content_type.size() >= 10 &&
         boost::beast::iequals(std::string_view(head.content_type).substr(0, 10), "multipart/");
}

FrontAnswer route(OcrService &service, const RequestHead &head, std::string_view body) {
  std::string_view path = path_of(head.target);
  std::string_view query = query_of(head.target);
  if (auto endpoint = recognition_endpoint(head))
    return from(service.recognize(*endpoint, query, body));
  if (ReaderEndpoint endpoint = reader_endpoint(head))
    return from(endpoint(service, query, body));
  if (head.method == "POST" && path == kTokenPath)
    return from(service.token(query, body));
  if ((head.method == "GET" || head.method == "HEAD") && path == "/healthz") {
    FrontAnswer health = from(service.health());
    health.no_store = true;
    return health;
  }
  // Unknown paths and methods; whatever body came with them has been read
  // and goes unread.
  return from(service.error(ErrorCode::unsupported_method));
}

} // namespace

std::string_view path_of(std::string_view target) {
  return target.substr(0, target.find('?'));
}

std::optional<FrontAnswer> answer_before_body(OcrService &service, const RequestHead &head) {
  if (unreadable_body_kind(head)) {
    return closing(service.error(ErrorCode::invalid_param), 415, "unsupported_body");
  }
  if (head.content_length && *head.content_length > kMaxBodyBytes)
    return closing(service.error(ErrorCode::image_size), 0, nullptr);
  return std::nullopt;
}

bool waits_for_worker(const RequestHead &head) {
  return recognition_endpoint(head).has_value() || reader_endpoint(head) != nullptr;
}

FrontAnswer answer_request(OcrService &service, const RequestHead &head, std::string_view body) {
  try {
    return route(service, head, body);
  } catch (const std::exception &) {
    return closing(service.error(ErrorCode::internal), 500, "exception");
  }
}

FrontAnswer refusal_answer(OcrService &service, int status, const char *reason) {
  switch (status) {
  case 413: // a chunked body that grew past the limit
    return closing(service.error(ErrorCode::image_size), 0, nullptr);
  case 408: // the client stopped sending its body
    return closing(service.error(ErrorCode::internal), 408, reason);
  default:
    return closing(service.error(ErrorCode::invalid_param), status, reason);
  }
}

std::string wire_answer(const FrontAnswer &answer, bool with_body, bool close) {
  namespace http = boost::beast::http;
  std::string_view reason = http::obsolete_reason(http::int_to_status(answer.status));
  std::string wire = "HTTP/1.1 " + std::to_string(answer.status) + " " + std::string(reason) +
                     "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
                     std::to_string(answer.body.size()) + "\r\n";
  if (answer.no_store)
    wire += "Cache-Control: no-store\r\n";
  wire += close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
  if (with_body)
    wire += answer.body;
  return wire;
}

} // namespace ocr_service
