// One picture to recognise, and what became of it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "service/lines/line_order.h"
#include "service/picture/image_probe.h"
#include "service/recognition/job_deadline.h"
#include "service/recognition/read_symbol.h"
#include "service/wire/protocol.h"

namespace ocr_service {

// accurate_basic, general_basic, and the two that also locate each line.
enum class Endpoint { accurate, general, accurate_located, general_located };

inline bool reads_accurately(Endpoint endpoint) {
  return endpoint == Endpoint::accurate || endpoint == Endpoint::accurate_located;
}

// The languages of language_type. `detect`: the language is told from the
// picture (auto_detect, detect_language).
enum class Language {
  chinese_english,
  english,
  japanese,
  korean,
  french,
  spanish,
  portuguese,
  german,
  italian,
  russian,
  detect,
};

struct RecognitionJob {
  Endpoint endpoint = Endpoint::accurate;
  Language language = Language::chinese_english;
  ImageFormat format = ImageFormat::unknown;
  std::vector<std::uint8_t> image;
  bool detect_direction = false; // read text turned by quarter turns too
  // When the client stops waiting: a job still queued then is not started,
  // and a running one is stopped (job_deadline.h).
  JobClock::time_point deadline = JobClock::time_point::max();
};

// One line of the answer: its text and box in the picture's pixels, and its
// characters, one per character of the text but spaces, each with its box and
// the recogniser's confidence (0-100).
struct ResultLine : RecognizedLine {
  std::vector<ReadSymbol> chars;

  ResultLine() = default;
  // A line known only by its text, as stand-in engines give them.
  ResultLine(std::string words) { text = std::move(words); }
  ResultLine(const char *words) : ResultLine(std::string(words)) {}
};

struct RecognitionOutcome {
  ErrorCode error = ErrorCode::none;
  std::vector<ResultLine> lines;
  // How far the text stands turned in the picture, in quarter turns
  // counter-clockwise (0 upright, 2 upside down); looked for only when asked.
  int direction = 0;
};

// A recogniser owned by one worker thread; it need not be thread-safe.
class Engine {
public:
  virtual ~Engine() = default;
  virtual RecognitionOutcome recognize(const RecognitionJob &job) = 0;
};
using EngineFactory = std::function<std::unique_ptr<Engine>()>;

// Runs a job and waits for it; nothing when there is no room to queue it.
class JobRunner {
public:
  virtual ~JobRunner() = default;
  virtual std::optional<RecognitionOutcome> run(RecognitionJob job) = 0;
};

} // namespace ocr_service
