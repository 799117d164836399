// Reading one line with the learned recogniser: the line is cut out and
// brought to the height the model reads (48 px), the model gives the
// probability of each character of its key list (and of "nothing") at each
// time step along the line, and the best path, with repeats and the nothings
// taken out, is the reading. Where each character's steps lie says where it
// stands in the line.
#pragma once

#include <string>
#include <vector>

#include "service/learned/text_detection.h"
#include "service/picture/grey_image.h"

namespace ocr_service {

// The recogniser's characters: the key list file's lines after the "nothing"
// class at index 0, and a space last. Empty when the file cannot be read.
std::vector<std::string> load_key_list(const std::string &path);

struct RecognizerInput {
  std::vector<float> tensor; // 1×3×height×width
  int width = 0, height = 0;
};
RecognizerInput recognizer_input(const GreyImage &image, const TextBox &box, int height,
                                 int longest_width);

struct LearnedCharacter {
  std::string text; // UTF-8
  int first_step = 0, last_step = 0;
  float confidence = 0; // 0-1, the best probability over its steps
};

// The best path through `steps`×`classes` probabilities.
std::vector<LearnedCharacter> decode_best_path(const std::vector<float> &probabilities, int steps,
                                               int classes, const std::vector<std::string> &keys);

} // namespace ocr_service
