#include "service/learned/learned_reader.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>

#include "service/platform/whole_file.h"
#include "service/recognition/job_deadline.h"

namespace ocr_service {

namespace {

// The longest side the detector sees: larger pictures are scaled down to it,
// as the reference pipeline does; screen crops are mostly smaller.
constexpr int kDetectorLongestSide = 960;
// How far the tiles of a large picture overlap.
constexpr int kTileOverlap = 160;
// A tile's ground: greys this close to its commonest one; and the margin
// left around what differs from it.
constexpr int kFlatGrey = 24;
constexpr int kInkMargin = 16;
// The recogniser's line height, and the widest line it is given at once.
constexpr int kLineHeight = 48;
constexpr int kLongestLine = 48 * 50;

// The part of `area` whose pixels differ from its commonest grey, with a
// margin; none when the area is one flat grey.
std::optional<TextBox> inked_area(const GreyImage &image, const TextBox &area) {
  std::array<std::size_t, 256> histogram{};
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x)
      ++histogram[image.at(x, y)];
  int ground =
      static_cast<int>(std::max_element(histogram.begin(), histogram.end()) - histogram.begin());
  int left = area.right, top = area.bottom, right = area.left, bottom = area.top;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      if (std::abs(image.at(x, y) - ground) > kFlatGrey) {
        left = std::min(left, x), right = std::max(right, x + 1);
        top = std::min(top, y), bottom = std::max(bottom, y + 1);
      }
    }
  }
  if (left >= right)
    return std::nullopt;
  return TextBox{{std::max(area.left, left - kInkMargin), std::max(area.top, top - kInkMargin),
                  std::min(area.right, right + kInkMargin),
                  std::min(area.bottom, bottom + kInkMargin)},
                 0};
}

} // namespace

LearnedFiles LearnedFiles::in(const std::string &folder) {
  std::string base =
      folder.empty() || folder.back() == '/' || folder.back() == '\\' ? folder : folder + "/";
  return {base + onnx_library_file(), base + "models/ch_PP-OCRv4_det_infer.onnx",
          base + "models/ch_PP-OCRv4_rec_infer.onnx", base + "models/ppocr_keys_v1.txt"};
}

bool LearnedFiles::present() const {
  return file_readable(library) && file_readable(detector) && file_readable(recognizer) &&
         file_readable(keys);
}

namespace {

std::shared_ptr<const LearnedModels> load_models(const LearnedFiles &files, std::string &error) {
  for (const std::string *model : {&files.detector, &files.recognizer, &files.keys}) {
    if (!file_readable(*model)) {
      error = "missing " + *model;
      return nullptr;
    }
  }
  const OnnxRuntime *runtime = load_onnx_runtime(files.library, error);
  if (!runtime)
    return nullptr;
  auto models = std::make_shared<LearnedModels>();
  models->keys = load_key_list(files.keys);
  if (models->keys.size() < 3) {
    error = "no key list in " + files.keys;
    return nullptr;
  }
  models->known.insert(models->keys.begin(), models->keys.end());
  models->detector = OnnxSession::open(*runtime, files.detector, error);
  if (models->detector)
    models->recognizer = OnnxSession::open(*runtime, files.recognizer, error);
  if (!models->detector || !models->recognizer)
    return nullptr;
  return models;
}

} // namespace

std::shared_ptr<const LearnedModels> LearnedModels::of(const LearnedFiles &files,
                                                       std::string &error) {
  struct Loaded {
    std::shared_ptr<const LearnedModels> models;
    std::string error;
  };
  static std::mutex mutex;
  static std::map<std::string, Loaded> loaded; // by the detector's path
  std::lock_guard lock(mutex);
  auto found = loaded.find(files.detector);
  if (found == loaded.end()) {
    Loaded now;
    now.models = load_models(files, now.error);
    found = loaded.emplace(files.detector, std::move(now)).first;
  }
  error = found->second.error;
  return found->second.models;
}

std::unique_ptr<LearnedReader> LearnedReader::open(const LearnedFiles &files, std::string &error) {
  std::shared_ptr<const LearnedModels> models = LearnedModels::of(files, error);
  if (!models)
    return nullptr;
  return std::unique_ptr<LearnedReader>(new LearnedReader(std::move(models)));
}

std::vector<TextBox> LearnedReader::find_text(const GreyImage &image) {
  // The detector sees a picture at most twice its own side well (a 4K
  // screen seen whole, at a quarter of its size, lost letters and split
  // lines): a larger one is seen in tiles of that side, overlapping by more
  // than a line of large text.
  std::vector<TextBox> tiles =
      detector_tiles(image.width, image.height, 2 * kDetectorLongestSide, kTileOverlap);
  if (tiles.size() <= 1)
    return without_nested_boxes(find_text_whole(image));
  std::vector<TextBox> boxes;
  std::vector<int> tile_of;
  for (std::size_t t = 0; t < tiles.size(); ++t) {
    check_job_deadline();
    // Each tile is cut to what differs from its ground: a large screen is
    // often mostly empty, and the detector's time grows with the pixels.
    std::optional<TextBox> inked = inked_area(image, tiles[t]);
    if (!inked)
      continue;
    const TextBox &tile = *inked;
    GreyImage part(tile.width(), tile.height());
    for (int y = 0; y < part.height; ++y)
      std::copy_n(&image.pixels[static_cast<std::size_t>(tile.top + y) * image.width + tile.left],
                  part.width, &part.pixels[static_cast<std::size_t>(y) * part.width]);
    for (TextBox box : find_text_whole(part)) {
      box.left += tile.left, box.right += tile.left, box.top += tile.top, box.bottom += tile.top;
      boxes.push_back(box);
      tile_of.push_back(static_cast<int>(t));
    }
  }
  return without_nested_boxes(merge_tiled_boxes(std::move(boxes), std::move(tile_of)));
}

std::vector<TextBox> LearnedReader::find_text_whole(const GreyImage &image) {
  if (image.empty())
    return {};
  DetectorInput input = detector_input(image, kDetectorLongestSide);
  if (!models_->detector->run(input.tensor, {1, 3, input.height, input.width}, output_,
                              output_shape_) ||
      output_shape_.size() != 4 || output_shape_[2] != input.height ||
      output_shape_[3] != input.width)
    return {};
  return boxes_from_probability(output_, input, image.width, image.height, DetectionSettings{});
}

LearnedLine LearnedReader::read_line(const GreyImage &image, const TextBox &box) {
  LearnedLine line;
  if (box.right <= box.left || box.bottom <= box.top)
    return line;
  RecognizerInput input = recognizer_input(image, box, kLineHeight, kLongestLine);
  if (!models_->recognizer->run(input.tensor, {1, 3, input.height, input.width}, output_,
                                output_shape_) ||
      output_shape_.size() != 3)
    return line;
  int steps = static_cast<int>(output_shape_[1]), classes = static_cast<int>(output_shape_[2]);
  std::vector<LearnedCharacter> read = decode_best_path(output_, steps, classes, models_->keys);
  // A step covers the same share of the line in the input as in the picture.
  double step_width = static_cast<double>(box.width()) / std::max(1, steps);
  double sum = 0;
  for (const LearnedCharacter &c : read) {
    int left = box.left + static_cast<int>(c.first_step * step_width);
    int right = box.left + static_cast<int>((c.last_step + 1) * step_width + 0.5);
    line.characters.push_back({c.text, left, std::max(right, left + 1), c.confidence});
    sum += c.confidence;
  }
  line.confidence = read.empty() ? 0 : static_cast<float>(sum / read.size());
  return line;
}

std::string learned_engine_problem(const std::string &folder) {
  std::string error;
  auto reader = LearnedReader::open(LearnedFiles::in(folder), error);
  return reader ? std::string() : error;
}

} // namespace ocr_service
