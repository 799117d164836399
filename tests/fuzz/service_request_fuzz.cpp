// The request handler as a whole, in process: the token exchange and the
// four recognition endpoints with every option they take, with the engine
// replaced by a stand-in that checks every job it is given. The first byte
// picks the endpoint; the rest is the query string, a line break, and the
// body. "@T" stands for a valid access token and "@E" for an expired one, so
// that the fuzzer gets past the token check. Every answer must be valid JSON
// in valid UTF-8.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "runtime/text/codepage.h"
#include "service/front/ocr_service.h"
#include "service/picture/image_probe.h"
#include "json/json_grammar.h"

namespace {

using namespace ocr_service;

void check(bool condition) {
  if (!condition)
    std::abort();
}

constexpr std::int64_t kNow = 1700000000;
std::int64_t now = kNow;

// Takes only jobs the handler has checked, and answers each of the ways an
// engine or a full queue can.
class CheckingRunner final : public JobRunner {
public:
  Endpoint expected = Endpoint::accurate;
  bool ran = false;

  std::optional<RecognitionOutcome> run(RecognitionJob job) override {
    ran = true;
    check(job.endpoint == expected);
    // The language is told from the picture only where the endpoint offers
    // it: auto_detect on accurate_basic, detect_language on the general ones.
    check(job.language != Language::detect || job.endpoint != Endpoint::accurate_located);
    check(!job.image.empty());
    ImageProbe probe = probe_image(job.image);
    check(probe.format == job.format && probe.has_size);
    check(probe.width >= kMinImageSide && probe.width <= kMaxImageSide);
    check(probe.height >= kMinImageSide && probe.height <= kMaxImageSide);
    check(static_cast<long long>(probe.width) * probe.height <= kMaxImagePixels);
    switch (job.image.size() % 3) {
    case 0:
      return std::nullopt;
    case 1:
      return RecognitionOutcome{ErrorCode::internal, {}};
    default:
      // The picture's own bytes as a recognised line: the answer must stay
      // valid JSON whatever they are.
      // with characters of those bytes in every answer shape.
      std::size_t take = std::min<std::size_t>(job.image.size(), 48);
      ResultLine line(std::string(job.image.begin(), job.image.begin() + take));
      line.chars.push_back({line.text, 1, 2, 3, 4, true, 50});
      return RecognitionOutcome{ErrorCode::none, {"line", line}, 1};
    }
  }
};

struct Handler {
  TokenIssuer tokens{[] { return now; }, kTokenLifetimeSeconds};
  CheckingRunner runner;
  OcrService service{{"fuzz-id", "fuzz-secret"}, tokens, runner};
  std::string valid_token, expired_token;

  Handler() {
    now = kNow - kTokenLifetimeSeconds - 60;
    expired_token = tokens.issue();
    now = kNow;
    valid_token = tokens.issue();
  }
};

std::string with_tokens(std::string_view text, const Handler &handler) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '@' && i + 1 < text.size() && (text[i + 1] == 'T' || text[i + 1] == 'E')) {
      out += text[i + 1] == 'T' ? handler.valid_token : handler.expired_token;
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

void check_json(const std::string &body) {
  std::u16string text = utf8_to_utf16(body);
  check(utf16_to_utf8(text) == body);
  check(json_text_is_valid(text));
}

// Every line a paragraph names is a line of the answer.
void check_paragraph_lines(const std::string &body) {
  std::size_t count_at = body.find("\"words_result_num\":");
  if (count_at == std::string::npos)
    return;
  long lines = std::strtol(body.c_str() + count_at + 19, nullptr, 10);
  const std::string key = "\"words_result_idx\":[";
  for (std::size_t at = body.find(key); at != std::string::npos; at = body.find(key, at + 1)) {
    const char *cursor = body.c_str() + at + key.size();
    while (*cursor != ']') {
      char *end = nullptr;
      long index = std::strtol(cursor, &end, 10);
      check(end != cursor && index >= 0 && index < lines);
      cursor = *end == ',' ? end + 1 : end;
    }
  }
}

bool has(const std::string &body, const char *key) {
  return body.find(key) != std::string::npos;
}

// Boxes, corners and characters belong to the locating endpoints' answers
// alone, whatever a request's options ask for; every line they answer has
// its box.
void check_answer_shape(Endpoint endpoint, const std::string &body) {
  bool locating = endpoint == Endpoint::accurate_located || endpoint == Endpoint::general_located;
  if (!locating) {
    check(!has(body, "\"location\":") && !has(body, "\"vertexes_location\":") &&
          !has(body, "\"chars\":"));
  } else if (has(body, "\"words\":")) {
    check(has(body, "\"location\":"));
  }
  check_paragraph_lines(body);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static Handler handler;
  if (size == 0)
    return 0;
  std::string request =
      with_tokens(std::string_view(reinterpret_cast<const char *>(data) + 1, size - 1), handler);
  std::size_t split = request.find('\n');
  std::string query = request.substr(0, split);
  std::string body = split == std::string::npos ? "" : request.substr(split + 1);

  HttpAnswer answer;
  handler.runner.ran = false;
  // The first byte chooses the exchange: the token, or one of the four
  // recognition endpoints.
  constexpr Endpoint endpoints[] = {Endpoint::accurate, Endpoint::general,
                                    Endpoint::accurate_located, Endpoint::general_located};
  switch (data[0] % 5) {
  case 0:
    answer = handler.service.token(query, body);
    check(answer.status == 200 || answer.status == 400 || answer.status == 401);
    if (answer.status == 200) {
      std::size_t start = answer.body.find("\"access_token\":\"") + 16;
      std::string token = answer.body.substr(start, answer.body.find('"', start) - start);
      check(handler.tokens.check(token) == TokenCheck::valid);
    }
    break;
  default:
    handler.runner.expected = endpoints[data[0] % 5 - 1];
    answer = handler.service.recognize(handler.runner.expected, query, body);
    check(answer.status == 200);
    check(handler.runner.ran || answer.body.find("\"error_code\":") != std::string::npos);
    check_answer_shape(handler.runner.expected, answer.body);
    break;
  }
  check(!answer.body.empty());
  check_json(answer.body);
  return 0;
}
