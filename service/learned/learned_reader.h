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

class LearnedReader {
public:
  // Null, with `error` saying why, when the library, a model or the key list
  // is missing or does not load.
  static std::unique_ptr<LearnedReader> open(const LearnedFiles &files, std::string &error);

  // The text boxes of a picture of any size, top to bottom.
  std::vector<TextBox> find_text(const GreyImage &image);
  LearnedLine read_line(const GreyImage &image, const TextBox &box);
  // Whether the recogniser can read this character (UTF-8) at all: its key
  // list lacks some signs of screens (€, ©, £).
  bool knows(const std::string &character) const { return known_.count(character) != 0; }

private:
  std::vector<TextBox> find_text_whole(const GreyImage &image);
  LearnedReader() = default;
  std::unique_ptr<OnnxSession> detector_, recognizer_;
  std::vector<std::string> keys_;
  std::unordered_set<std::string> known_;
  std::vector<float> output_;
  std::vector<std::int64_t> output_shape_;
};

// Whether a worker's learned engine can be made from `folder`: "" when it
// can, otherwise why not. Tried once per process, so that the server says so
// once.
std::string learned_engine_problem(const std::string &folder);

} // namespace ocr_service
