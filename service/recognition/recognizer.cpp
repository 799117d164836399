// The conductor of a recognition: its steps top to bottom, as they run.
#include "service/recognition/recognizer.h"

#include <omp.h>

#include "service/lines/image_prepare.h"
#include "service/lines/line_finder.h"
#include "service/lines/line_order.h"
#include "service/picture/image_decode.h"
#include "service/platform/environment.h"
#include "service/recognition/job_deadline.h"
#include "service/recognition/left_behind.h"

namespace ocr_service {

void limit_engine_threads() {
  // For libraries that start OpenMP later; libgomp itself has read its
  // environment before main().
  set_environment("OMP_THREAD_LIMIT", "1");
  omp_set_max_active_levels(0);
  omp_set_num_threads(1);
}

Recognizer::Recognizer(const std::string &tessdata_dir)
    : Recognizer(std::make_shared<TesseractModelPool>(tessdata_dir), "") {}

Recognizer::Recognizer(const std::string &tessdata_dir, const std::string &learned_dir)
    : Recognizer(std::make_shared<TesseractModelPool>(tessdata_dir), learned_dir) {}

Recognizer::Recognizer(std::shared_ptr<TesseractModelPool> models, const std::string &learned_dir)
    : pool_(std::move(models)) {
  pool_->wait_ready();
  // OpenMP's limits are kept per thread, and an engine is used only by the
  // thread that makes it: no parallel level at all there, which also holds
  // for the regions that ask for their own thread count.
  omp_set_max_active_levels(0);
  omp_set_num_threads(1);
  std::string error;
  if (!learned_dir.empty())
    learned_ = LearnedReader::open(LearnedFiles::in(learned_dir), error);
}

Recognizer::~Recognizer() = default;

RecognitionOutcome Recognizer::recognize(const RecognitionJob &job) {
  // Held where a Tesseract run left behind at the deadline can keep them
  // (left_behind.h): the pool is named before the lease, so the lease ends
  // first.
  struct Kept {
    std::shared_ptr<TesseractModelPool> pool;
    TesseractModelPool::Lease lease;
  };
  auto kept = std::make_shared<Kept>(Kept{pool_, pool_->acquire()});
  models_ = &*kept->lease;
  job_models_kept() = std::move(kept);
  struct Forget {
    TesseractModels *&models;
    ~Forget() {
      models = nullptr;
      job_models_kept().reset();
    }
  } forget{models_};
  return recognize_with_models(job);
}

RecognitionOutcome Recognizer::recognize_with_models(const RecognitionJob &job) {
  // Decode.
  auto decoded = decode_image(job.image, job.format);
  // A decode stopped at the deadline is no fault of the picture's.
  check_job_deadline();
  if (!decoded || decoded->empty())
    return {ErrorCode::image_format, {}};
  if (decoded->width < kMinImageSide || decoded->height < kMinImageSide ||
      decoded->width > kMaxImageSide || decoded->height > kMaxImageSide)
    return {ErrorCode::image_size, {}};
  GreyImage image = std::move(*decoded);
  // Polarity.
  make_dark_on_light(image);
  // Find lines, read, mend and merge, reading order: the picture read as it
  // stands, in the language asked for (Chinese first when it is to be told).
  bool accurate = reads_accurately(job.endpoint);
  bool detect = job.language == Language::detect;
  Language language = detect ? Language::chinese_english : job.language;
  auto reading = read_in(language, image, accurate);
  if (!reading) {
    bool own_model = language != Language::chinese_english && language != Language::english;
    return {own_model ? ErrorCode::service_not_supported : ErrorCode::internal, {}};
  }
  // Language and turn.
  if (detect) {
    language = detect_language(image, accurate, *reading);
    use_language(language);
  }
  int direction = 0;
  if (job.detect_direction)
    direction = turn_upright(image, accurate, language == Language::chinese_english, *reading);
  other_ = nullptr;
  return {ErrorCode::none, std::move(reading->lines), direction};
}

// The picture read as it stands, in the language use_language chose.
std::optional<PictureReading> Recognizer::read_picture(GreyImage image, bool accurate,
                                                       bool chinese) {
  // Find lines: the line finder's always, for its cleaned picture says which
  // ink was an icon and Tesseract reads its cells; the learned detector's
  // boxes are the lines where the learned engine reads.
  GreyImage cleaned = image;
  LineLayout layout = find_lines(cleaned);
  // Read, each line mended and merged as it is read.
  std::optional<std::vector<ResultLine>> lines;
  if (learned_ && chinese)
    lines = read_learned(image, cleaned, layout, learned_->find_text(image), accurate);
  else if (layout.sure)
    lines = read_each_line(cleaned, layout, accurate, chinese);
  else
    lines = read_page(std::move(image), accurate, chinese);
  clear_models();
  if (!lines)
    return std::nullopt;
  // Reading order.
  sort_reading_order(*lines);
  std::erase_if(*lines, [](const ResultLine &line) { return line.text.empty(); });
  PictureReading reading{std::move(*lines), layout.sure, 0};
  double sum = 0;
  int characters = 0;
  for (const ResultLine &line : reading.lines) {
    for (const ReadSymbol &c : line.chars)
      sum += c.confidence, ++characters;
  }
  reading.confidence = characters > 0 ? static_cast<float>(sum / characters) : 0;
  return reading;
}

} // namespace ocr_service
