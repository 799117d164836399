// The protocol logic of the server, apart from HTTP and the engines: it takes
// a request's path, query and body and gives the answer.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "service/access/token_issuer.h"
#include "service/front/recognition_answer.h"
#include "service/front/request_options.h"
#include "service/readers/reader_set.h"
#include "service/recognition/recognition_job.h"
#include "service/wire/protocol.h"

namespace ocr_service {

inline constexpr std::chrono::milliseconds kDefaultJobTimeLimit{30000};

// What every picture request carries, whichever reader it asks for.
struct PictureRequest {
  Fields fields;
  ImageFormat format = ImageFormat::unknown;
  std::vector<std::uint8_t> image;
};

// Reads an endpoint's own options from the fields; ErrorCode::none when
// every one given has a value the endpoint takes.
using OptionsCheck = std::function<ErrorCode(const Fields &)>;

struct ClientCredentials {
  std::string client_id;
  std::string client_secret;
};

class OcrService {
public:
  // `readings` serves the endpoints of the readers other than text; without
  // it they answer the internal error.
  OcrService(ClientCredentials credentials, TokenIssuer &tokens, JobRunner &runner,
             ReadingRunner *readings = nullptr);

  // The token exchange; the fields may come in the query or in the body.
  HttpAnswer token(std::string_view query, std::string_view body);
  // A recognition request to one of the four recognition endpoints.
  HttpAnswer recognize(Endpoint endpoint, std::string_view query, std::string_view body);

  // For the endpoints of the readers other than text (front/*_endpoint.*):
  // the request with its token, its options and its picture checked, in the
  // order the recognition endpoints check them.
  std::variant<ErrorCode, PictureRequest>
  read_picture_request(std::string_view query, std::string_view body,
                       const OptionsCheck &check_options) const;
  // Runs `read` on a worker within the job time limit. Nothing when the
  // queue is full (answer with busy()); `failed` when it could not finish.
  template <class Outcome>
  std::optional<Outcome> run_reading(std::function<Outcome(ReaderSet &)> read, Outcome failed) {
    if (!readings_)
      return failed;
    ++in_flight_;
    auto outcome = read_on_worker(*readings_, JobClock::now() + job_time_limit_, std::move(read),
                                  std::move(failed));
    --in_flight_;
    return outcome;
  }
  HttpAnswer busy(std::uint64_t log_id) const;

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
  ReadingRunner *readings_;
  std::atomic<std::uint64_t> log_id_;
  std::atomic<bool> draining_{false};
  std::atomic<int> in_flight_{0}; // recognitions handed to the runner
  int busy_status_ = 200;
  std::chrono::milliseconds job_time_limit_{kDefaultJobTimeLimit};
};

} // namespace ocr_service
