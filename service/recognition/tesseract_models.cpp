#include "service/recognition/tesseract_models.h"

#include <tesseract/baseapi.h>

#include <stdexcept>

#include "service/platform/environment.h"
#include "service/platform/whole_file.h"

namespace ocr_service {
namespace {

// Tesseract opens its model files through this rather than by itself, so
// that a tessdata folder whose name the system's code page cannot spell (a
// package unpacked under "Jörg 한글") is read as well.
bool read_model_file(const char *path, std::vector<char> *data) {
  std::string bytes;
  if (!read_whole_file(path, bytes))
    return false;
  data->assign(bytes.begin(), bytes.end());
  return true;
}

std::unique_ptr<tesseract::TessBaseAPI> load_model(const std::string &tessdata_dir,
                                                   const char *language) {
  auto api = std::make_unique<tesseract::TessBaseAPI>();
  // Tesseract's progress notes ("Estimating resolution ...") are not ours to log.
  api->SetVariable("debug_file", null_device());
  // With no data of its own (size 0), the first argument is the folder.
  if (api->Init(tessdata_dir.c_str(), 0, language, tesseract::OEM_LSTM_ONLY, nullptr, 0, nullptr,
                nullptr, false, read_model_file) != 0)
    throw std::runtime_error(std::string("cannot load the recognition model ") + language);
  api->SetVariable("debug_file", null_device());
  // The picture is already dark on light; trying each line inverted again
  // costs time and, on screen text, finds nothing.
  api->SetVariable("tessedit_do_invert", "0");
  return api;
}

// The Han-script model only gives a second opinion, and the other languages
// are asked for by some jobs: a machine that lacks one still reads.
std::unique_ptr<tesseract::TessBaseAPI> load_optional_model(const std::string &tessdata_dir,
                                                            const char *language) {
  try {
    return load_model(tessdata_dir, language);
  } catch (const std::runtime_error &) {
    return nullptr;
  }
}

// Debian's model for each language that has one of its own.
const char *model_name(Language language) {
  switch (language) {
  case Language::japanese:
    return "jpn";
  case Language::korean:
    return "kor";
  case Language::french:
    return "fra";
  case Language::spanish:
    return "spa";
  case Language::portuguese:
    return "por";
  case Language::german:
    return "deu";
  case Language::italian:
    return "ita";
  case Language::russian:
    return "rus";
  default:
    return nullptr;
  }
}

} // namespace

// The three load side by side: a set takes about a second of one core, most
// of a server's start.
TesseractModels::TesseractModels(const std::string &tessdata_dir) {
  // A future of std::async waits for its load when it goes, so a failing
  // Chinese model leaves no load running.
  auto han_script_load = std::async(std::launch::async, load_optional_model, tessdata_dir, "HanS");
  auto english_load = std::async(std::launch::async, load_model, tessdata_dir, "eng");
  chinese = load_model(tessdata_dir, "chi_sim");
  english = english_load.get();
  han_script = han_script_load.get();
}

TesseractModels::~TesseractModels() = default;

tesseract::TessBaseAPI *TesseractModels::other_language(Language language,
                                                        const std::string &tessdata_dir) {
  auto found = others.find(language);
  if (found != others.end())
    return found->second.get();
  const char *name = model_name(language);
  auto model = name ? load_optional_model(tessdata_dir, name) : nullptr;
  return others.emplace(language, std::move(model)).first->second.get();
}

TesseractModelPool::TesseractModelPool(std::string tessdata_dir)
    : tessdata_dir_(std::move(tessdata_dir)),
      first_(std::async(std::launch::async, [dir = tessdata_dir_] {
        return std::make_unique<TesseractModels>(dir);
      })) {}

TesseractModelPool::~TesseractModelPool() {
  if (first_.valid())
    first_.wait();
}

void TesseractModelPool::wait_ready() {
  std::lock_guard lock(mutex_);
  if (!first_taken_) {
    first_taken_ = true;
    try {
      sets_.push_back(first_.get());
      free_.push_back(sets_.back().get());
    } catch (const std::exception &error) {
      first_error_ = error.what();
    }
  }
  if (!first_error_.empty())
    throw std::runtime_error(first_error_);
}

TesseractModelPool::Lease TesseractModelPool::acquire() {
  wait_ready();
  {
    std::lock_guard lock(mutex_);
    if (!free_.empty()) {
      TesseractModels *models = free_.back();
      free_.pop_back();
      return Lease(*this, models);
    }
  }
  // Made outside the lock: the workers that hold a set go on meanwhile.
  auto made = std::make_unique<TesseractModels>(tessdata_dir_);
  std::lock_guard lock(mutex_);
  sets_.push_back(std::move(made));
  return Lease(*this, sets_.back().get());
}

void TesseractModelPool::give_back(TesseractModels *models) {
  std::lock_guard lock(mutex_);
  free_.push_back(models);
}

TesseractModelPool::Lease::~Lease() {
  if (models_)
    pool_->give_back(models_);
}

} // namespace ocr_service
