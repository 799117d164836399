// The text engine as one of a worker's readers: the recognition endpoints
// ask for it.
#pragma once

#include <memory>
#include <stdexcept>

#include "service/readers/reader_set.h"
#include "service/recognition/recognition_job.h"

namespace ocr_service {

class TextReader final : public Reader {
public:
  explicit TextReader(std::unique_ptr<Engine> engine) : engine_(std::move(engine)) {
    if (!engine_)
      throw std::runtime_error("the recognition engine could not be loaded");
  }
  Engine &engine() { return *engine_; }

private:
  std::unique_ptr<Engine> engine_;
};

} // namespace ocr_service
