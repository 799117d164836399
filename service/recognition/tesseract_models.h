// Tesseract's models, shared by the workers of a server: a worker holds a
// set (Chinese, English, Han script, and the other languages' models made
// when first asked for) only while it reads a picture. A desktop's server
// reads one picture at a time and so keeps one set whatever its workers; a
// busy server grows a set for each picture read at once, as many as it has
// workers, and keeps them.
#pragma once

#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "service/recognition/recognition_job.h"

namespace tesseract {
class TessBaseAPI;
}

namespace ocr_service {

struct TesseractModels {
  std::unique_ptr<tesseract::TessBaseAPI> chinese, english;
  // Han script (Chinese with the Latin letters, digits and signs around it);
  // null where the machine lacks it.
  std::unique_ptr<tesseract::TessBaseAPI> han_script;
  // The models of the other languages, made when first asked for; null
  // where the machine lacks one.
  std::map<Language, std::unique_ptr<tesseract::TessBaseAPI>> others;

  // Loads the three models side by side; throws std::runtime_error when the
  // Chinese or the English one cannot be loaded. tessdata_dir empty:
  // Tesseract's own default.
  explicit TesseractModels(const std::string &tessdata_dir);
  ~TesseractModels();
  // The model of a language other than Chinese and English, made the first
  // time a job asks for it; null when the machine lacks it.
  tesseract::TessBaseAPI *other_language(Language language, const std::string &tessdata_dir);
};

class TesseractModelPool {
public:
  // Starts loading the first set at once, in the background.
  explicit TesseractModelPool(std::string tessdata_dir);
  ~TesseractModelPool();
  TesseractModelPool(const TesseractModelPool &) = delete;
  TesseractModelPool &operator=(const TesseractModelPool &) = delete;

  // Waits for the first set; throws std::runtime_error when it could not be
  // loaded.
  void wait_ready();

  // A set for one reading, back in the pool when the lease ends.
  class Lease {
  public:
    Lease(TesseractModelPool &pool, TesseractModels *models) : pool_(&pool), models_(models) {}
    Lease(Lease &&other) noexcept
        : pool_(other.pool_), models_(std::exchange(other.models_, nullptr)) {}
    Lease &operator=(Lease &&) = delete;
    ~Lease();
    TesseractModels *operator->() const { return models_; }
    TesseractModels &operator*() const { return *models_; }

  private:
    TesseractModelPool *pool_;
    TesseractModels *models_;
  };
  // A free set, or a new one when every set is in use. Throws
  // std::runtime_error when a set cannot be loaded.
  Lease acquire();

  const std::string &tessdata_dir() const { return tessdata_dir_; }

private:
  void give_back(TesseractModels *models);

  std::string tessdata_dir_;
  std::future<std::unique_ptr<TesseractModels>> first_;
  std::mutex mutex_;
  bool first_taken_ = false;
  std::string first_error_; // why the first set could not be loaded
  std::vector<std::unique_ptr<TesseractModels>> sets_;
  std::vector<TesseractModels *> free_;
};

} // namespace ocr_service
