// What the front answers, apart from how bytes travel: the routes of the
// token exchange, the recognition and reader endpoints and the health check,
// the refusals a head earns before its
// body is read, and an answer as the bytes that go back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "service/front/ocr_service.h"
#include "service/front/request_reader.h"

namespace ocr_service {

struct FrontAnswer {
  int status = 200;
  std::string body;
  std::string log_error = "0";
  bool close = false;    // the connection cannot carry another request
  bool no_store = false; // never cached (the health check)
};

// The answer a head gets before any of its body is read: an encoded or
// multipart body, or a declared length over the limit. Nothing when the body
// is to be read.
std::optional<FrontAnswer> answer_before_body(OcrService &service, const RequestHead &head);

// Whether answering waits for a recognition worker, so that it must not run
// on a thread that serves connections.
bool waits_for_worker(const RequestHead &head);

// The answer to a whole request. Whatever goes wrong inside stays in the
// server: the client gets the protocol's internal error.
FrontAnswer answer_request(OcrService &service, const RequestHead &head, std::string_view body);

// The answer to a request the reader refused (RequestReader::refusal_status).
FrontAnswer refusal_answer(OcrService &service, int status, const char *reason);

// The answer's bytes, head and body in one piece so that it leaves in one
// write: an instance killed between two writes would leave a balancer a head
// with no body, too late to send the request elsewhere.
std::string wire_answer(const FrontAnswer &answer, bool with_body, bool close);

// The target without its query, for the log.
std::string_view path_of(std::string_view target);

} // namespace ocr_service
