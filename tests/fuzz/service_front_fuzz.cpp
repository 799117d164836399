// The front of every connection: the request reader that Beast's parser runs
// in, and the answers the routes give. The input is what a client sends; its
// first byte sets how many bytes arrive at a time, so that heads, line ends,
// chunks and bodies are cut at every place. Small limits let the fuzzer reach
// each of them. A head handed on keeps within every limit and its target
// holds one '?' at most; no body is longer than the limit; a refusal is one
// of the statuses the front answers with; every answer is a whole HTTP
// message whose length says its body's.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "service/access/token_issuer.h"
#include "service/front/front_routes.h"
#include "service/front/request_reader.h"

namespace {

using namespace ocr_service;

void check(bool condition) {
  if (!condition)
    std::abort();
}

constexpr ReaderLimits kLimits{64, 6, 256, 512, 128};

// Recognitions never reach an engine here: the fuzzer's tokens are never
// valid, so each is refused before a job is made.
class NoRunner final : public JobRunner {
public:
  std::optional<RecognitionOutcome> run(RecognitionJob) override { std::abort(); }
};

OcrService &service() {
  static TokenIssuer tokens([] { return std::int64_t{1700000000}; }, 2592000);
  static NoRunner runner;
  static OcrService instance({"id", "secret"}, tokens, runner);
  return instance;
}

void check_answer(const FrontAnswer &answer, bool close) {
  std::string wire = wire_answer(answer, true, close);
  check(wire.compare(0, 9, "HTTP/1.1 ") == 0);
  std::size_t head_end = wire.find("\r\n\r\n");
  check(head_end != std::string::npos);
  std::string length = "Content-Length: " + std::to_string(answer.body.size()) + "\r\n";
  check(wire.find(length) < head_end);
  check(wire.size() == head_end + 4 + answer.body.size());
}

void check_head(const RequestHead &head) {
  check(!head.method.empty() && !head.target.empty());
  check(head.target.size() < kLimits.max_request_line);
  std::size_t question = head.target.find('?');
  check(question == std::string::npos || head.target.find('?', question + 1) == std::string::npos);
  check(!(head.chunked && head.content_length));
}

// Hands the reader one piece; false once the connection would end.
bool feed(RequestReader &reader, std::string_view piece) {
  auto room = reader.prepare(piece.size());
  std::memcpy(room.data(), piece.data(), piece.size());
  reader.commit(piece.size());
  for (;;) {
    switch (reader.advance()) {
    case RequestReader::Step::need_more:
      return true;
    case RequestReader::Step::head:
      check_head(reader.head());
      if (auto refused = answer_before_body(service(), reader.head())) {
        check_answer(*refused, true);
        return false;
      }
      break;
    case RequestReader::Step::complete:
      check(reader.body().size() <= kLimits.max_body_bytes);
      check_answer(answer_request(service(), reader.head(), reader.body()), false);
      reader.next_request();
      break;
    case RequestReader::Step::refused: {
      int status = reader.refusal_status();
      check(status == 400 || status == 413 || status == 414 || status == 431);
      check_answer(refusal_answer(service(), status, reader.refusal_reason()), true);
      return false;
    }
    }
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size == 0)
    return 0;
  std::size_t piece = data[0] % 64 + 1;
  std::string_view sent(reinterpret_cast<const char *>(data + 1), size - 1);
  RequestReader reader(kLimits);
  while (!sent.empty()) {
    std::string_view now = sent.substr(0, piece);
    sent.remove_prefix(now.size());
    if (!feed(reader, now))
      return 0;
  }
  reader.end_of_input();
  return 0;
}
