// The protocol logic of the server, apart from HTTP and the engines: it takes
// a request's path, query and body and gives the answer.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "service/access/token_issuer.h"
#include "service/front/recognition_answer.h"
#include "service/front/request_options.h"
#include "service/recognition/recognition_job.h"
#include "service/wire/protocol.h"

namespace ocr_service {

inline constexpr std::chrono::milliseconds kDefaultJobTimeLimit{30000};

struct ClientCredentials {
  std::string client_id;
  std::string client_secret;
};

class OcrService {
public:
  OcrService(ClientCredentials credentials, TokenIssuer &tokens, JobRunner &runner);

  // The token exchange; the fields may come in the query or in the body.
  HttpAnswer token(std::string_view query, std::string_view body);
  // A recognition request to one of the four recognition endpoints.
  HttpAnswer recognize(Endpoint endpoint, std::string_view query, std::string_view body);

  HttpAnswer error(ErrorCode code) { return recognition_error(code, next_log_id()); }
  // How long a recognition may take, waiting for a worker included; past it
  // the client gets the internal error and the worker moves on.
  void set_job_time_limit(std::chrono::milliseconds limit) { job_time_limit_ = limit; }
  std::uint64_t next_log_id();

  // For balancers and orchestrators: 200 while this server takes work, 503
  // once it drains; never needs a token.
  HttpAnswer health() const;
  // From now on health() says the server is going away.
  void start_draining() { draining_ = true; }
  // The HTTP status that goes with error 18 when the queue is full.
  void set_busy_status(int status) { busy_status_ = status; }
  int in_flight() const { return in_flight_; }

private:
  struct Request {
    RecognitionJob job;
    AnswerShape shape;
  };
  std::variant<ErrorCode, Request> read_request(Endpoint endpoint, std::string_view query,
                                                std::string_view body);
  ErrorCode check_token(const Fields &fields) const;

  ClientCredentials credentials_;
  TokenIssuer &tokens_;
  JobRunner &runner_;
  std::atomic<std::uint64_t> log_id_;
  std::atomic<bool> draining_{false};
  std::atomic<int> in_flight_{0}; // recognitions handed to the runner
  int busy_status_ = 200;
  std::chrono::milliseconds job_time_limit_{kDefaultJobTimeLimit};
};

} // namespace ocr_service
