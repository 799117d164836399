// Reading with the learned engine: the detector's boxes are the lines, each
// read by the recogniser and mended, on the accurate endpoint with the help
// of Tesseract's reading of the same line.
#include <tesseract/baseapi.h>

#include <algorithm>
#include <cctype>

#include "service/recognition/characters.h"
#include "service/recognition/job_deadline.h"
#include "service/recognition/learned_symbols.h"
#include "service/recognition/line_characters.h"
#include "service/recognition/line_mend.h"
#include "service/recognition/reading_merge.h"
#include "service/recognition/recognizer.h"
#include "service/recognition/text_cleanup.h"

namespace ocr_service {
namespace {

constexpr float kUnsureLatinConfidence = 90;

// A line the learned recogniser read: its punctuation is kept as read.
std::string finish_learned(const std::string &text, float confidence) {
  if (is_noise_line(text, confidence))
    return {};
  return clean_learned_line(mend_symbols(text));
}

bool has_digit(const std::vector<ReadSymbol> &symbols) {
  return std::any_of(symbols.begin(), symbols.end(), [](const ReadSymbol &s) {
    return s.text.size() == 1 && s.text[0] >= '0' && s.text[0] <= '9';
  });
}

// A Latin letter or sign the recogniser is unsure of: where "®" and "™"
// come out as "?" or "TM".
bool has_unsure_latin(const std::vector<ReadSymbol> &symbols) {
  return std::any_of(symbols.begin(), symbols.end(), [](const ReadSymbol &s) {
    return s.text.size() == 1 && s.confidence < kUnsureLatinConfidence;
  });
}

} // namespace

// The learned detector's boxes are the lines: it finds text inside frames and
// cells and on panels of either polarity, and leaves the frames out. Its
// recogniser reads every line: it reads Latin words among Chinese, and
// Latin lines in frames, better than the Tesseract models do (tried: Latin
// lines by Tesseract lost a point of character error rate on buttons). The
// line finder's cleaned picture only says which ink was an icon.
std::vector<ResultLine> Recognizer::read_learned(const GreyImage &image, const GreyImage &cleaned,
                                                 const LineLayout &layout,
                                                 const std::vector<TextBox> &boxes, bool accurate) {
  std::vector<ResultLine> lines;
  std::vector<std::pair<TextBox, std::vector<ReadSymbol>>> read_before;
  for (const TextBox &box : boxes) {
    check_job_deadline();
    LearnedLine read = learned_->read_line(image, box);
    std::vector<ReadSymbol> symbols = learned_symbols(read, image, box);
    for (const auto &[other_box, other] : read_before)
      drop_read_twice(symbols, box, other, other_box);
    read_before.emplace_back(box, symbols);
    mend_learned_symbols(symbols, image, cleaned, layout, box, accurate);
    ResultLine line;
    line.box() = box;
    line.text = finish_learned(text_of(symbols), read.confidence * 100);
    line.confidence = mean_confidence(symbols, 0);
    line.chars = characters_of(line, symbols);
    lines.push_back(std::move(line));
  }
  return lines;
}

// What the recogniser read of one box, mended: icons and lone unsure
// characters out, Latin words spelt right, and Tesseract's reading where it
// is known to do better.
void Recognizer::mend_learned_symbols(std::vector<ReadSymbol> &symbols, const GreyImage &image,
                                      const GreyImage &cleaned, const LineLayout &layout,
                                      const TextBox &box, bool accurate) {
  drop_painted_over(symbols, image, cleaned);
  // A lone character the recogniser is unsure of is an icon or a glyph of
  // one far more often than text.
  if (symbols.size() == 1 && symbols[0].confidence < kLoneCharacterConfidence)
    symbols.clear();
  auto is_word = [this](const std::string &word) { return is_english_word(word); };
  mend_lookalike_letters(symbols, is_word);
  join_split_words(symbols, is_word);
  if (symbols.empty())
    read_missed_word(cleaned, layout, box, symbols);
  else if (accurate)
    mend_by_tesseract(cleaned, layout, box, symbols);
}

bool Recognizer::is_english_word(const std::string &word) const {
  std::string lower = word;
  for (char &c : lower)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return models_->english->IsValidWord(word.c_str()) != 0 ||
         models_->english->IsValidWord(lower.c_str()) != 0;
}

// Tesseract's reading of a learned line: the line finder's cells inside the
// detector's box, each read as the finder's own lines are (a price after a
// label is a cell of its own, which the English model reads: "单价 €9735"
// read whole by the Chinese model is "单价 E9735"), or the box's inked part
// where the finder found no cell there.
CellReading Recognizer::read_learned_box(const GreyImage &cleaned, const LineLayout &layout,
                                         const TextBox &box, bool chinese) {
  CellReading reading;
  for (const TextLineBox &line : layout.lines) {
    if (line.overlap(box).height() * 2 < std::min(line.height(), box.height()))
      continue;
    for (const TextLineBox &cell : line.cells()) {
      int centre = (cell.left + cell.right) / 2;
      if (centre < box.left || centre >= box.right)
        continue;
      for (const TextLineBox &piece : short_pieces(cleaned, cell, kLongestCut)) {
        CellReading read = read_cell(cleaned, piece, true, chinese);
        if (!read.symbols.empty())
          read.symbols.front().starts_word = true;
        reading.symbols.insert(reading.symbols.end(), read.symbols.begin(), read.symbols.end());
      }
    }
  }
  if (!reading.symbols.empty())
    return reading;
  TextLineBox cell;
  cell.box() = inked_part(cleaned, box);
  return read_cell(cleaned, cell, true, chinese);
}

// The accurate endpoint has the Tesseract models read some learned lines
// too, for what the learned recogniser misses:
// - the signs its key list lacks (€ £ ©) or it often misreads (® ™), in a
//   line with digits or an unsure letter; its reading of the rest is worse
//   on screens;
// - word gaps and dots in a Latin line (see take_latin_reading), and dots
//   inside Latin words among Chinese in a line read for the other reasons
//   (see put_missed_dots);
// - a letter's case or a sign it is unsure of (see take_surer_marks).
// The line's symbols are not empty: a box read as nothing goes to
// read_missed_word.
void Recognizer::mend_by_tesseract(const GreyImage &cleaned, const LineLayout &layout,
                                   const TextBox &box, std::vector<ReadSymbol> &symbols) {
  bool han = has_han(text_of(symbols)), latin_letter = has_latin_letter(symbols);
  bool latin = !han && latin_letter;
  bool signs = has_digit(symbols) || has_unsure_latin(symbols);
  // Every line with Latin words among Chinese read again would cost a
  // third more time on screens (tried); those with digits or an unsure
  // character are read anyway, and those whose picture shows a dot inside
  // a word.
  bool mixed = han && latin_letter;
  if (!latin && !signs && !(mixed && shows_dot_in_word(symbols, cleaned, box)))
    return;
  // A Latin line is read by the Latin model alone: the Chinese one would
  // hand it over to it anyway, at twice the time.
  CellReading other = read_learned_box(cleaned, layout, box, !latin);
  if (signs) {
    auto unreadable = [this](const std::string &c) {
      return !learned_->knows(c) || c == "®" || c == "™";
    };
    put_unreadable_signs(symbols, with_euro_signs(other.symbols), unreadable, kSureSignConfidence);
  }
  take_surer_marks(symbols, other.symbols, kUnsureMarkConfidence, kSureWordConfidence);
  if (mixed)
    put_missed_dots(symbols, other.symbols, kSureSignConfidence, box.height() / 2);
  if (latin)
    take_latin_reading(symbols, other.symbols, kSureSignConfidence);
}

// A box the recogniser reads as nothing (a lone "OK" on a button, "时区" in
// a field with a caret) takes Tesseract's reading when that is a word of
// letters, digits or Chinese characters it is sure of: both endpoints do
// this, since text left out is the worst of misreadings and such boxes are
// few (an icon reads as nothing sure).
void Recognizer::read_missed_word(const GreyImage &cleaned, const LineLayout &layout,
                                  const TextBox &box, std::vector<ReadSymbol> &symbols) {
  CellReading other = read_learned_box(cleaned, layout, box, true);
  bool sure_word = other.symbols.size() >= 2 &&
                   std::all_of(other.symbols.begin(), other.symbols.end(), [](const ReadSymbol &s) {
                     return (is_one_ascii_alnum(s.text) || is_one_han(s.text)) &&
                            s.confidence >= kSureWordConfidence;
                   });
  if (sure_word)
    symbols = other.symbols;
}

} // namespace ocr_service
