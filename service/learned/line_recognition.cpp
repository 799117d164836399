#include "service/learned/line_recognition.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "service/platform/whole_file.h"

namespace ocr_service {

std::vector<std::string> load_key_list(const std::string &path) {
  std::string text;
  if (!read_whole_file(path, text))
    return {};
  std::vector<std::string> keys{""};
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    keys.push_back(line);
  }
  keys.push_back(" ");
  return keys;
}

// The model learnt lines scaled to its height whatever their width, with
// values from -1 (black) to 1 (white).
RecognizerInput recognizer_input(const GreyImage &image, const TextBox &box, int height,
                                 int longest_width) {
  int box_width = std::max(1, box.width()), box_height = std::max(1, box.height());
  RecognizerInput input;
  input.height = height;
  input.width =
      std::clamp(static_cast<int>(std::ceil(static_cast<double>(height) * box_width / box_height)),
                 8, longest_width);
  double scale_x = static_cast<double>(box_width) / input.width;
  double scale_y = static_cast<double>(box_height) / height;
  std::size_t plane = static_cast<std::size_t>(input.width) * height;
  input.tensor.resize(plane * 3);
  for (int y = 0; y < height; ++y) {
    double sy = std::clamp(box.top + (y + 0.5) * scale_y - 0.5, 0.0, image.height - 1.0);
    int y0 = static_cast<int>(sy), y1 = std::min(y0 + 1, image.height - 1);
    double fy = sy - y0;
    for (int x = 0; x < input.width; ++x) {
      double sx = std::clamp(box.left + (x + 0.5) * scale_x - 0.5, 0.0, image.width - 1.0);
      int x0 = static_cast<int>(sx), x1 = std::min(x0 + 1, image.width - 1);
      double fx = sx - x0;
      double grey = (image.at(x0, y0) * (1 - fx) + image.at(x1, y0) * fx) * (1 - fy) +
                    (image.at(x0, y1) * (1 - fx) + image.at(x1, y1) * fx) * fy;
      float value = static_cast<float>(grey / 127.5 - 1.0);
      std::size_t at = static_cast<std::size_t>(y) * input.width + x;
      for (int c = 0; c < 3; ++c)
        input.tensor[c * plane + at] = value;
    }
  }
  return input;
}

std::vector<LearnedCharacter> decode_best_path(const std::vector<float> &probabilities, int steps,
                                               int classes, const std::vector<std::string> &keys) {
  std::vector<LearnedCharacter> characters;
  if (steps <= 0 || classes <= 0 ||
      probabilities.size() < static_cast<std::size_t>(steps) * classes)
    return characters;
  int previous = 0;
  for (int step = 0; step < steps; ++step) {
    const float *row = probabilities.data() + static_cast<std::size_t>(step) * classes;
    int best = static_cast<int>(std::max_element(row, row + classes) - row);
    if (best != 0 && best == previous && !characters.empty()) {
      characters.back().last_step = step;
      characters.back().confidence = std::max(characters.back().confidence, row[best]);
    } else if (best != 0 && best < static_cast<int>(keys.size())) {
      characters.push_back({keys[best], step, step, row[best]});
    }
    previous = best;
  }
  return characters;
}

} // namespace ocr_service
