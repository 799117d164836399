// The recogniser: one recognition, from a picture's bytes to its lines. Its
// steps run in this order, each stage in a file of its own:
//   recognizer.cpp          the conductor: decode, polarity, then the picture
//                           read as it stands (find lines, read, reading
//                           order), then language and turn
//   learned_reading.cpp     the learned detector's boxes read by its
//                           recogniser, and the mends and merges of that
//                           reading with Tesseract's
//   tesseract_reading.cpp   the line finder's cells, or the whole page, read
//                           by Tesseract's models, and their merges
//   language_and_turn.cpp   the picture's language, and the quarter turns
//                           that bring its text upright
// The learned engine reads where it is there; Tesseract's LSTM models, one
// Chinese (which also reads Latin letters and digits) and one English, are
// leased from the pool the workers share for each picture, and the model of
// any other language is loaded by the set that first needs it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "service/learned/learned_reader.h"
#include "service/picture/grey_image.h"
#include "service/recognition/pipeline_types.h"
#include "service/recognition/recognition_job.h"
#include "service/recognition/tesseract_models.h"

namespace tesseract {
class TessBaseAPI;
}

namespace ocr_service {

class Recognizer final : public Engine {
public:
  // With a pool of its own. tessdata_dir empty: Tesseract's own default.
  // Throws std::runtime_error when a model cannot be loaded.
  explicit Recognizer(const std::string &tessdata_dir);
  // With the learned engine of `learned_dir` beside the models; without it
  // when that folder's engine cannot be made.
  Recognizer(const std::string &tessdata_dir, const std::string &learned_dir);
  // Reading with the models of a pool the server's workers share.
  Recognizer(std::shared_ptr<TesseractModelPool> models, const std::string &learned_dir);
  ~Recognizer() override;

  RecognitionOutcome recognize(const RecognitionJob &job) override;

private:
  // recognizer.cpp: the conductor.
  RecognitionOutcome recognize_with_models(const RecognitionJob &job);
  std::optional<PictureReading> read_picture(GreyImage image, bool accurate, bool chinese);

  // learned_reading.cpp: the learned engine, mended by Tesseract's reading.
  std::vector<ResultLine> read_learned(const GreyImage &image, const GreyImage &cleaned,
                                       const LineLayout &layout, const std::vector<TextBox> &boxes,
                                       bool accurate);
  void mend_learned_symbols(std::vector<ReadSymbol> &symbols, const GreyImage &image,
                            const GreyImage &cleaned, const LineLayout &layout, const TextBox &box,
                            bool accurate);
  CellReading read_learned_box(const GreyImage &cleaned, const LineLayout &layout,
                               const TextBox &box, bool chinese);
  void read_missed_word(const GreyImage &cleaned, const LineLayout &layout, const TextBox &box,
                        std::vector<ReadSymbol> &symbols);
  void mend_by_tesseract(const GreyImage &cleaned, const LineLayout &layout, const TextBox &box,
                         std::vector<ReadSymbol> &symbols);
  bool is_english_word(const std::string &word) const;

  // tesseract_reading.cpp: Tesseract's models over the finder's lines, or
  // over the page.
  std::vector<ResultLine> read_each_line(const GreyImage &image, const LineLayout &layout,
                                         bool accurate, bool chinese);
  CellReading read_cell(const GreyImage &image, const TextLineBox &cell, bool accurate,
                        bool chinese);
  void read_cut(const GreyImage &cut, const GreyImage &ink, bool accurate, bool chinese,
                std::string &reading, float &confidence, std::vector<ReadSymbol> &symbols);
  bool put_english_words(const GreyImage &cut, bool second_opinion, bool english_read,
                         std::vector<ReadSymbol> &symbols);
  std::optional<std::vector<ResultLine>> read_page(GreyImage image, bool accurate, bool chinese);
  // The English model, or the model of this job's other language.
  tesseract::TessBaseAPI *latin_or_other() const {
    return other_ ? other_ : models_->english.get();
  }
  // The models forget the picture they last read.
  void clear_models();

  // language_and_turn.cpp
  bool use_language(Language language);
  std::optional<PictureReading> read_in(Language language, const GreyImage &image, bool accurate);
  // The language of the picture, whose reading `best` (read as Chinese)
  // becomes.
  Language detect_language(const GreyImage &image, bool accurate, PictureReading &best);
  // The quarter turns clockwise that bring the picture's text upright (the
  // answer's direction); `best` becomes the reading of the picture so turned,
  // with its boxes in the picture as sent.
  int turn_upright(const GreyImage &image, bool accurate, bool chinese, PictureReading &best);

  // The height each line is brought to before it is read: a line read too
  // small or too large loses single characters (夹 read as 来).
  static constexpr int kAccurateLineHeight = 32;
  static constexpr int kGeneralLineHeight = 28;
  // The widest cut read at once, in line heights: about 90 Latin or 48
  // Chinese characters; a longer cell is read in pieces.
  static constexpr int kLongestCut = 48;
  // Below this mean confidence a Chinese cell is read by the second model
  // too; above it the two agree nearly always and the second reading would
  // only cost time.
  static constexpr float kSecondOpinionConfidence = 85;
  // A sign the learned recogniser cannot read is taken from the Tesseract
  // models' reading of its line when they are this sure of it.
  static constexpr float kSureSignConfidence = 90;
  // A word Tesseract reads where the learned recogniser read nothing.
  static constexpr float kSureWordConfidence = 95;
  // Below it the case of a letter and a sign may be Tesseract's.
  static constexpr float kUnsureMarkConfidence = 85;
  // Below it a line of one character is dropped.
  static constexpr float kLoneCharacterConfidence = 60;
  // A turned picture's reading is taken over the one as it stands when it
  // is surer by this much.
  static constexpr float kTurnMargin = 1;
  // A picture the Chinese model reads this surely is Chinese or English
  // (Japanese and Korean read as Chinese reach 92).
  static constexpr float kSureLanguageConfidence = 97;

  std::unique_ptr<LearnedReader> learned_;
  std::shared_ptr<TesseractModelPool> pool_;
  // The set this job reads with, leased from the pool for the job.
  TesseractModels *models_ = nullptr;
  // This job's model when its language is neither Chinese nor English, and
  // whether that language writes without spaces between its characters.
  tesseract::TessBaseAPI *other_ = nullptr;
  bool joined_script_ = false;
};

// Keeps OpenMP to one thread for the whole process: each worker is one core's
// worth of work, and Tesseract's own threads only fight the other workers for
// the cores (four times slower on two cores). Each engine also limits the
// thread that makes and uses it.
void limit_engine_threads();

} // namespace ocr_service
