// The learned text engine of one worker: the detector finds the text boxes,
// the recogniser reads each as a line. Made from a folder that holds the
// runtime library (lib/) and the models with their key list (models/).
#pragma once

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "service/learned/line_recognition.h"
#include "service/learned/onnx_runtime.h"
#include "service/learned/text_detection.h"
#include "service/picture/grey_image.h"

namespace ocr_service {

struct LearnedFiles {
  std::string library, detector, recognizer, keys;
  static LearnedFiles in(const std::string &folder);
  bool present() const; // every file is there to be read
};

// A line the recogniser read: its characters with their columns in the
// picture (right exclusive).
struct LearnedLine {
  struct Character {
    std::string text;
    int left = 0, right = 0;
    float confidence = 0; // 0-1
  };
  std::vector<Character> characters;
  float confidence = 0; // the mean of the characters'
};

// The detector, the recogniser and the key list, loaded once per process and
// shared by every worker: the runtime runs a session from several threads
// at once, and a second copy of the models would only cost memory.
struct LearnedModels {
  std::unique_ptr<OnnxSession> detector, recognizer;
  std::vector<std::string> keys;
  std::unordered_set<std::string> known;

  // The models of these files, loaded the first time they are asked for;
  // null, with `error` saying why (the same each time), when the library, a
  // model or the key list is missing or does not load.
  static std::shared_ptr<const LearnedModels> of(const LearnedFiles &files, std::string &error);
};

// One worker's use of the shared models, with its own buffers.
class LearnedReader {
public:
  // Null, with `error` saying why, when the models cannot be had.
  static std::unique_ptr<LearnedReader> open(const LearnedFiles &files, std::string &error);

  // The text boxes of a picture of any size, top to bottom.
  std::vector<TextBox> find_text(const GreyImage &image);
  LearnedLine read_line(const GreyImage &image, const TextBox &box);
  // Whether the recogniser can read this character (UTF-8) at all: its key
  // list lacks some signs of screens (€, ©, £).
  bool knows(const std::string &character) const { return models_->known.count(character) != 0; }

private:
  explicit LearnedReader(std::shared_ptr<const LearnedModels> models)
      : models_(std::move(models)) {}
  std::vector<TextBox> find_text_whole(const GreyImage &image);
  std::shared_ptr<const LearnedModels> models_;
  std::vector<float> output_;
  std::vector<std::int64_t> output_shape_;
};

// Whether the learned engine can be made from `folder`: "" when it can,
// otherwise why not. The models are loaded once per process (and kept for
// the workers), so that the server says so once.
std::string learned_engine_problem(const std::string &folder);

} // namespace ocr_service
