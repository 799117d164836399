#include "service/recognition/tesseract_engine.h"

#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "service/lines/image_prepare.h"
#include "service/lines/line_finder.h"
#include "service/lines/line_order.h"
#include "service/picture/image_decode.h"
#include "service/picture/quarter_turn.h"
#include "service/platform/environment.h"
#include "service/platform/whole_file.h"
#include "service/recognition/characters.h"
#include "service/recognition/job_deadline.h"
#include "service/recognition/learned_symbols.h"
#include "service/recognition/left_behind.h"
#include "service/recognition/line_characters.h"
#include "service/recognition/line_mend.h"
#include "service/recognition/reading_merge.h"
#include "service/recognition/symbol_shapes.h"
#include "service/recognition/text_cleanup.h"
#include "service/wire/utf8.h"

namespace ocr_service {
namespace {

// A reading of the Chinese model in which Chinese characters are few among
// Latin letters: an English line with a ligature or two taken for Chinese
// ("Se世ngs"), worth a second reading by the English model.
bool mostly_latin(std::string_view text) {
  int chinese = 0, other = 0;
  for (char32_t c : utf8_to_u32(text)) {
    if (is_han(c))
      ++chinese;
    else if (c > U' ')
      ++other;
  }
  return chinese == 0 || (chinese == 1 && other >= 4);
}

// The character the iterator stands on, with where the model found it;
// nothing where the model gives no text.
std::optional<ReadSymbol> symbol_at(tesseract::ResultIterator &it) {
  std::unique_ptr<char[]> text(it.GetUTF8Text(tesseract::RIL_SYMBOL));
  if (!text)
    return std::nullopt;
  ReadSymbol s;
  s.text = text.get();
  it.BoundingBox(tesseract::RIL_SYMBOL, &s.left, &s.top, &s.right, &s.bottom);
  s.starts_word = it.IsAtBeginningOf(tesseract::RIL_WORD);
  s.confidence = it.Confidence(tesseract::RIL_SYMBOL);
  return s;
}

// The page's lines with their symbols, both where the engine found them.
std::vector<ResultLine> read_lines(tesseract::TessBaseAPI &api) {
  std::vector<ResultLine> lines;
  std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
  if (!it || it->Empty(tesseract::RIL_SYMBOL))
    return lines;
  do {
    if (lines.empty() || it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) {
      std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
      ResultLine line;
      it->BoundingBox(tesseract::RIL_TEXTLINE, &line.left, &line.top, &line.right, &line.bottom);
      line.text = text ? text.get() : "";
      line.confidence = it->Confidence(tesseract::RIL_TEXTLINE);
      lines.push_back(std::move(line));
    }
    if (auto symbol = symbol_at(*it))
      lines.back().chars.push_back(std::move(*symbol));
  } while (it->Next(tesseract::RIL_SYMBOL));
  return lines;
}

// The mean of the characters' confidences in the model's last reading. The
// mean over words favours the model that splits a line into more words, and
// the Han-script model makes a word of nearly every Chinese character.
float character_confidence(tesseract::TessBaseAPI &api) {
  std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
  if (!it || it->Empty(tesseract::RIL_SYMBOL))
    return 0;
  double sum = 0;
  int characters = 0;
  do {
    sum += it->Confidence(tesseract::RIL_SYMBOL);
    ++characters;
  } while (it->Next(tesseract::RIL_SYMBOL));
  return static_cast<float>(sum / characters);
}

void set_image(tesseract::TessBaseAPI &api, const GreyImage &image) {
  api.SetImage(image.pixels.data(), image.width, image.height, 1, image.width);
}

// One line cut out of the picture onto a clean margin: the model reads a line
// badly when its rectangle is cut tight, and a wider rectangle would take in
// the neighbouring lines.
GreyImage line_image(const GreyImage &image, const RecognizedLine &line) {
  int left = std::clamp(line.left, 0, image.width),
      right = std::clamp(line.right, left, image.width);
  int top = std::clamp(line.top, 0, image.height),
      bottom = std::clamp(line.bottom, top, image.height);
  int margin = std::max(8, (bottom - top) / 2);
  GreyImage out(right - left + 2 * margin, bottom - top + 2 * margin);
  for (int y = top; y < bottom; ++y) {
    std::copy_n(&image.pixels[static_cast<std::size_t>(y) * image.width + left], right - left,
                &out.at(margin, y - top + margin));
  }
  return out;
}

// Recognises the picture set, stopping early once the job's time is up
// (the caller then checks the deadline); false when the engine failed.
// Tesseract heeds the deadline between words only, and its layout analysis
// not at all: a cut of noise holds it for minutes (rows of thousands of
// specks). So it runs on a thread the job leaves behind at its deadline,
// keeping the job's models; the picture was copied in by SetImage.
bool recognize_in_time(tesseract::TessBaseAPI &api) {
  auto status = std::make_shared<int>(-1);
  auto recognize = [model = &api, status] {
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = [](void *, int) { return job_deadline_passed(); };
    *status = model->Recognize(&monitor);
  };
  auto on_own_thread = [recognize] {
    // OpenMP's limits are kept per thread: one thread here too.
    omp_set_max_active_levels(0);
    omp_set_num_threads(1);
    recognize();
  };
  if (!run_unless_left_behind(on_own_thread, job_models_kept))
    recognize();
  return *status == 0;
}

// The Chinese model runs words of Latin text together and mixes up letter
// case ("CLick"); a line in which it found no Chinese is read again by the
// English model, whose reading wins unless it is clearly less sure.
void reread_latin_lines(tesseract::TessBaseAPI &english, const GreyImage &image,
                        std::vector<ResultLine> &lines) {
  english.SetPageSegMode(tesseract::PSM_SINGLE_LINE);
  for (ResultLine &line : lines) {
    if (has_han(line.text) || line.right <= line.left || line.bottom <= line.top)
      continue;
    GreyImage cut = line_image(image, line);
    set_image(english, cut);
    recognize_in_time(english);
    check_job_deadline();
    std::unique_ptr<char[]> text(english.GetUTF8Text());
    float confidence = static_cast<float>(english.MeanTextConf());
    if (text && confidence + 10 >= line.confidence)
      line.text = text.get();
  }
}

// What a person would copy of one reading: nothing for rule strokes and
// specks, symbols mended, Chinese clean-up.
std::string finish(const std::string &text, float confidence, bool chinese) {
  if (is_noise_line(text, confidence))
    return {};
  std::vector<std::string> cleaned = clean_lines({mend_symbols(text)}, chinese);
  return cleaned.empty() ? std::string() : cleaned.front();
}

// A line the learned recogniser read: its punctuation is kept as read.
std::string finish_learned(const std::string &text, float confidence) {
  if (is_noise_line(text, confidence))
    return {};
  return clean_learned_line(mend_symbols(text));
}

// The single-line mode finds the line's characters first and now and then
// finds none in a short cell of two Chinese characters; the raw mode then
// reads the whole cut as it is.
void read_line(tesseract::TessBaseAPI &api, const GreyImage &cut, std::string &text,
               float &confidence) {
  set_image(api, cut);
  recognize_in_time(api);
  check_job_deadline();
  std::unique_ptr<char[]> reading(api.GetUTF8Text());
  text = reading ? reading.get() : "";
  confidence = static_cast<float>(api.MeanTextConf());
  if (text.find_first_not_of(" \n") != std::string::npos)
    return;
  api.SetPageSegMode(tesseract::PSM_RAW_LINE);
  set_image(api, cut);
  recognize_in_time(api);
  reading.reset(api.GetUTF8Text());
  text = reading ? reading.get() : "";
  confidence = static_cast<float>(api.MeanTextConf());
  api.SetPageSegMode(tesseract::PSM_SINGLE_LINE);
  check_job_deadline();
}

// A second model's reading of the same cut replaces the first model's when
// the second model is surer of its characters. True when it does.
bool take_surer_reading(tesseract::TessBaseAPI &first, tesseract::TessBaseAPI &second,
                        const GreyImage &cut, std::string &reading, float &confidence) {
  float first_confidence = character_confidence(first);
  second.SetPageSegMode(tesseract::PSM_SINGLE_LINE);
  std::string other;
  float other_confidence = 0;
  read_line(second, cut, other, other_confidence);
  if (character_confidence(second) <= first_confidence)
    return false;
  reading = std::move(other);
  confidence = other_confidence;
  return true;
}

// The characters of the model's last reading with where it found each.
std::vector<ReadSymbol> symbols_of(tesseract::TessBaseAPI &api) {
  std::vector<ReadSymbol> symbols;
  std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
  if (!it || it->Empty(tesseract::RIL_SYMBOL))
    return symbols;
  do {
    if (auto symbol = symbol_at(*it))
      symbols.push_back(std::move(*symbol));
  } while (it->Next(tesseract::RIL_SYMBOL));
  return symbols;
}

// The words of the model's last reading with where each lies and its least
// sure character.
std::vector<LatinWord> words_of(tesseract::TessBaseAPI &api) {
  std::vector<LatinWord> words;
  for (const ReadSymbol &s : symbols_of(api)) {
    if (s.starts_word || words.empty())
      words.push_back({{}, s.left, s.right, 100});
    LatinWord &word = words.back();
    word.text += s.text;
    word.left = std::min(word.left, s.left);
    word.right = std::max(word.right, s.right);
    word.confidence = std::min(word.confidence, s.confidence);
  }
  return words;
}

// A rectangle of a cut or a prepared page in the picture's pixels, kept
// inside the picture.
template <class Box>
void place_box(Box &box, double origin_x, double origin_y, double factor, const GreyImage &image) {
  auto x = [&](int v) {
    return std::clamp(static_cast<int>(std::lround(origin_x + v / factor)), 0, image.width);
  };
  auto y = [&](int v) {
    return std::clamp(static_cast<int>(std::lround(origin_y + v / factor)), 0, image.height);
  };
  box.left = x(box.left);
  box.right = x(box.right);
  box.top = y(box.top);
  box.bottom = y(box.bottom);
}

// The line's confidence as the mean of its characters'.
float mean_confidence(const std::vector<ReadSymbol> &symbols, float otherwise) {
  if (symbols.empty())
    return otherwise;
  double sum = 0;
  for (const ReadSymbol &s : symbols)
    sum += s.confidence;
  return static_cast<float>(sum / symbols.size());
}

constexpr float kUnsureLatinConfidence = 90;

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

bool has_latin_letter(const std::vector<ReadSymbol> &symbols) {
  return std::any_of(symbols.begin(), symbols.end(), [](const ReadSymbol &s) {
    return s.text.size() == 1 && std::isalpha(static_cast<unsigned char>(s.text[0]));
  });
}

// A reading by the model of Japanese, Korean or Russian holds that
// language's own letters (kana, Hangul, Cyrillic): the Japanese model reads
// Chinese text nearly as surely as the Chinese model, but as kanji alone.
bool writes_in_own_script(const std::vector<ResultLine> &lines, Language language) {
  auto own = [language](char32_t c) {
    switch (language) {
    case Language::japanese:
      return c >= 0x3041 && c <= 0x30FF;
    case Language::korean:
      return (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x1100 && c <= 0x11FF);
    case Language::russian:
      return c >= 0x0400 && c <= 0x04FF;
    default:
      return true;
    }
  };
  for (const ResultLine &line : lines) {
    for (char32_t c : utf8_to_u32(line.text)) {
      if (own(c))
        return true;
    }
  }
  return false;
}

} // namespace

void limit_engine_threads() {
  // For libraries that start OpenMP later; libgomp itself has read its
  // environment before main().
  set_environment("OMP_THREAD_LIMIT", "1");
  omp_set_max_active_levels(0);
  omp_set_num_threads(1);
}

TesseractEngine::TesseractEngine(const std::string &tessdata_dir)
    : TesseractEngine(std::make_shared<TesseractModelPool>(tessdata_dir), "") {}

TesseractEngine::TesseractEngine(const std::string &tessdata_dir, const std::string &learned_dir)
    : TesseractEngine(std::make_shared<TesseractModelPool>(tessdata_dir), learned_dir) {}

TesseractEngine::TesseractEngine(std::shared_ptr<TesseractModelPool> models,
                                 const std::string &learned_dir)
    : pool_(std::move(models)) {
  pool_->wait_ready();
  // OpenMP's limits are kept per thread, and an engine is used only by the
  // thread that makes it: no parallel level at all there, which also holds
  // for the regions that ask for their own thread count.
  omp_set_max_active_levels(0);
  omp_set_num_threads(1);
  std::string error;
  if (!learned_dir.empty())
    learned_ = LearnedReader::open(LearnedFiles::in(learned_dir), error);
}

TesseractEngine::~TesseractEngine() = default;

// One cell of a line read as one line by the line's model. The accurate
// endpoint asks the Han-script model about a Chinese cell the Chinese model is
// unsure of: the two were trained apart and seldom miss the same character
// (the script model reads digits, Latin words and signs among Chinese better,
// the Chinese model rarer characters), so the surer of the two readings is
// kept. In a cell with no Chinese read, the English model has its say. `ink`
// is the cut as drawn, for the signs told by the shape of their ink; the
// models may read a softened copy.
void TesseractEngine::read_cut(const GreyImage &cut, const GreyImage &ink, bool accurate,
                               bool chinese, std::string &reading, float &confidence,
                               std::vector<ReadSymbol> &symbols) {
  tesseract::TessBaseAPI *source = chinese ? models_->chinese.get() : latin_or_other();
  read_line(*source, cut, reading, confidence);
  bool second_opinion = accurate && chinese && models_->han_script && confidence < kSecondOpinionConfidence;
  if (second_opinion && take_surer_reading(*source, *models_->han_script, cut, reading, confidence))
    source = models_->han_script.get();
  // A sure cell may still hold a character that makes no word with its
  // neighbours (畏朗): the Han-script model reads it too, for the word
  // check below, but its reading is not taken as a whole.
  auto is_word = [this](const std::string &word) {
    return models_->chinese->IsValidWord(word.c_str()) != 0;
  };
  bool word_check = second_opinion;
  if (accurate && chinese && models_->han_script && !second_opinion &&
      has_stray_character(symbols_of(*source), is_word)) {
    std::string other;
    float other_confidence = 0;
    models_->han_script->SetPageSegMode(tesseract::PSM_SINGLE_LINE);
    read_line(*models_->han_script, cut, other, other_confidence);
    word_check = true;
  }
  bool english_read = false;
  if (accurate && chinese && mostly_latin(reading)) {
    std::string latin;
    float latin_confidence = 0;
    read_line(*models_->english, cut, latin, latin_confidence);
    english_read = true;
    // With no Chinese read at all, English is the better model for the line
    // unless clearly less sure; over a Chinese character it has to be surer.
    float margin = has_han(reading) ? -5 : 10;
    if (latin_confidence + margin >= confidence) {
      reading = std::move(latin);
      confidence = latin_confidence;
      source = models_->english.get();
    }
  }
  symbols = symbols_of(*source);
  bool changed = source == models_->han_script.get() && keep_closing_mark(symbols, symbols_of(*models_->chinese));
  if (accurate && chinese && source != models_->english.get())
    changed = put_english_words(cut, second_opinion, english_read, symbols) || changed;
  if (word_check && source != models_->english.get()) {
    tesseract::TessBaseAPI &other = source == models_->chinese.get() ? *models_->han_script : *models_->chinese;
    changed = take_characters_that_make_words(symbols, symbols_of(other), is_word) || changed;
  }
  changed = mend_symbol_shapes(ink, symbols) || changed;
  if (changed)
    reading = text_of(symbols);
}

// The English model's words in place of what the Chinese models made of
// Latin words among Chinese; the English reading costs time, so only a cut
// where a Chinese model saw Latin letters is read.
bool TesseractEngine::put_english_words(const GreyImage &cut, bool second_opinion,
                                        bool english_read, std::vector<ReadSymbol> &symbols) {
  std::vector<ReadSymbol> evidence = symbols_of(*models_->chinese);
  if (second_opinion) {
    std::vector<ReadSymbol> more = symbols_of(*models_->han_script);
    evidence.insert(evidence.end(), more.begin(), more.end());
  }
  if (!has_latin_letter(evidence))
    return false;
  if (!english_read) {
    std::string latin;
    float latin_confidence = 0;
    read_line(*models_->english, cut, latin, latin_confidence);
  }
  return put_latin_words(symbols, evidence, words_of(*models_->english));
}

// The accurate endpoint reads at a larger scale than the general one. Text
// drawn without smoothing (one-pixel strokes, as the system draws its Chinese
// UI font at small sizes) is softened first: the models learnt smooth text,
// and read such a line with softened edges far better (the Ming-style bitmap
// faces of 11-16 px lost a third of their errors).
TesseractEngine::CellReading TesseractEngine::read_cell(const GreyImage &image,
                                                        const TextLineBox &cell, bool accurate,
                                                        bool chinese) {
  std::string reading;
  float confidence = 0;
  std::vector<ReadSymbol> symbols;
  int height = accurate ? kAccurateLineHeight : kGeneralLineHeight;
  GreyImage cut = cut_line(image, cell, height);
  if (drawn_unsmoothed(image, cell))
    read_cut(soften(cut), cut, accurate, chinese, reading, confidence, symbols);
  else
    read_cut(cut, cut, accurate, chinese, reading, confidence, symbols);
  CutPlace place = cut_place(image, cell, height);
  for (ReadSymbol &s : symbols)
    place_box(s, place.left, place.top, place.factor, image);
  return {finish(reading, confidence, chinese || joined_script_), std::move(symbols)};
}

// Each line the finder found, cell by cell at a height the models read well;
// the cells of a line are joined by a space.
std::vector<ResultLine> TesseractEngine::read_each_line(const GreyImage &image,
                                                        const LineLayout &layout, bool accurate,
                                                        bool chinese) {
  models_->chinese->SetPageSegMode(tesseract::PSM_SINGLE_LINE);
  models_->english->SetPageSegMode(tesseract::PSM_SINGLE_LINE);
  if (other_)
    other_->SetPageSegMode(tesseract::PSM_SINGLE_LINE);
  std::vector<ResultLine> lines;
  for (const TextLineBox &box : layout.lines) {
    ResultLine line;
    line.left = box.left, line.top = box.top, line.right = box.right, line.bottom = box.bottom;
    std::vector<ReadSymbol> symbols;
    for (const TextLineBox &cell : box.cells()) {
      for (const TextLineBox &piece : short_pieces(image, cell, kLongestCut)) {
        CellReading read = read_cell(image, piece, accurate, chinese);
        if (read.text.empty())
          continue;
        line.text += (line.text.empty() ? "" : " ") + read.text;
        symbols.insert(symbols.end(), read.symbols.begin(), read.symbols.end());
      }
    }
    // A sum or a price set with wide spaces ("23  x  5  =  115" in a
    // monospaced font) spans cells: the line as a whole is mended too.
    if (box.gaps.size() > 0)
      line.text = mend_symbols(line.text);
    line.confidence = mean_confidence(symbols, 0);
    line.chars = characters_of(line, symbols);
    lines.push_back(std::move(line));
  }
  return lines;
}

// Tesseract's reading of a learned line: the line finder's cells inside the
// detector's box, each read as the finder's own lines are (a price after a
// label is a cell of its own, which the English model reads: "单价 €9735"
// read whole by the Chinese model is "单价 E9735"), or the box's inked part
// where the finder found no cell there.
TesseractEngine::CellReading TesseractEngine::read_learned_box(const GreyImage &cleaned,
                                                               const LineLayout &layout,
                                                               const TextBox &box, bool chinese) {
  CellReading reading;
  for (const TextLineBox &line : layout.lines) {
    int overlap = std::min(line.bottom, box.bottom) - std::max(line.top, box.top);
    if (overlap * 2 < std::min(line.height(), box.bottom - box.top))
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
  TextBox ink = inked_part(cleaned, box);
  TextLineBox cell;
  cell.left = ink.left, cell.top = ink.top, cell.right = ink.right, cell.bottom = ink.bottom;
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
void TesseractEngine::mend_by_tesseract(const GreyImage &cleaned, const LineLayout &layout,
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
    put_missed_dots(symbols, other.symbols, kSureSignConfidence, (box.bottom - box.top) / 2);
  if (latin)
    take_latin_reading(symbols, other.symbols, kSureSignConfidence);
}

// A box the recogniser reads as nothing (a lone "OK" on a button, "时区" in
// a field with a caret) takes Tesseract's reading when that is a word of
// letters, digits or Chinese characters it is sure of: both endpoints do
// this, since text left out is the worst of misreadings and such boxes are
// few (an icon reads as nothing sure).
void TesseractEngine::read_missed_word(const GreyImage &cleaned, const LineLayout &layout,
                                       const TextBox &box, std::vector<ReadSymbol> &symbols) {
  CellReading other = read_learned_box(cleaned, layout, box, true);
  bool sure_word =
      other.symbols.size() >= 2 &&
      std::all_of(other.symbols.begin(), other.symbols.end(), [](const ReadSymbol &s) {
        bool letter = (s.text.size() == 1 && std::isalnum(static_cast<unsigned char>(s.text[0]))) ||
                      is_one_han(s.text);
        return letter && s.confidence >= kSureWordConfidence;
      });
  if (sure_word)
    symbols = other.symbols;
}

// The learned detector's boxes are the lines: it finds text inside frames and
// cells and on panels of either polarity, and leaves the frames out. Its
// recogniser reads every line: it reads Latin words among Chinese, and
// Latin lines in frames, better than the Tesseract models do (tried: Latin
// lines by Tesseract lost a point of character error rate on buttons). The
// line finder's cleaned picture only says which ink was an icon.
std::vector<ResultLine> TesseractEngine::read_learned(const GreyImage &image,
                                                      const GreyImage &cleaned,
                                                      const LineLayout &layout, bool accurate) {
  auto is_english_word = [this](const std::string &word) {
    std::string lower = word;
    for (char &c : lower)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return models_->english->IsValidWord(word.c_str()) != 0 || models_->english->IsValidWord(lower.c_str()) != 0;
  };
  std::vector<ResultLine> lines;
  std::vector<std::pair<TextBox, std::vector<ReadSymbol>>> read_before;
  for (const TextBox &box : learned_->find_text(image)) {
    check_job_deadline();
    LearnedLine read = learned_->read_line(image, box);
    std::vector<ReadSymbol> symbols = learned_symbols(read, image, box);
    for (const auto &[other_box, other] : read_before)
      drop_read_twice(symbols, box, other, other_box);
    read_before.emplace_back(box, symbols);
    drop_painted_over(symbols, image, cleaned);
    // A lone character the recogniser is unsure of is an icon or a glyph of
    // one far more often than text.
    if (symbols.size() == 1 && symbols[0].confidence < kLoneCharacterConfidence)
      symbols.clear();
    mend_lookalike_letters(symbols, is_english_word);
    join_split_words(symbols, is_english_word);
    if (symbols.empty())
      read_missed_word(cleaned, layout, box, symbols);
    else if (accurate)
      mend_by_tesseract(cleaned, layout, box, symbols);
    ResultLine line;
    line.left = box.left, line.top = box.top, line.right = box.right, line.bottom = box.bottom;
    line.text = finish_learned(text_of(symbols), read.confidence * 100);
    line.confidence = mean_confidence(symbols, 0);
    line.chars = characters_of(line, symbols);
    lines.push_back(std::move(line));
  }
  return lines;
}

// The whole picture through the engine's own page layout analysis, for
// pictures whose lines the finder is not sure of.
std::optional<std::vector<ResultLine>> TesseractEngine::read_page(GreyImage image, bool accurate,
                                                                  bool chinese) {
  GreyImage picture = image;
  PreparedPage page = prepare_page(std::move(image), accurate);
  tesseract::TessBaseAPI &api = chinese ? *models_->chinese : *latin_or_other();
  set_image(api, page.image);
  api.SetPageSegMode(tesseract::PSM_AUTO);
  if (!recognize_in_time(api))
    return std::nullopt;
  check_job_deadline();
  std::vector<ResultLine> lines = read_lines(api);
  if (accurate && chinese)
    reread_latin_lines(*models_->english, page.image, lines);
  double origin = -page.border / page.factor;
  for (ResultLine &line : lines) {
    line.text = finish(line.text, line.confidence, chinese || joined_script_);
    place_box(line, origin, origin, page.factor, picture);
    for (ReadSymbol &s : line.chars)
      place_box(s, origin, origin, page.factor, picture);
    line.chars = characters_of(line, line.chars);
  }
  return lines;
}

std::optional<TesseractEngine::PictureReading>
TesseractEngine::read_picture(GreyImage image, bool accurate, bool chinese) {
  GreyImage cleaned = image;
  LineLayout layout = find_lines(cleaned);
  std::optional<std::vector<ResultLine>> lines;
  if (learned_ && chinese)
    lines = read_learned(image, cleaned, layout, accurate);
  else if (layout.sure)
    lines = read_each_line(cleaned, layout, accurate, chinese);
  else
    lines = read_page(std::move(image), accurate, chinese);
  models_->chinese->Clear();
  models_->english->Clear();
  if (models_->han_script)
    models_->han_script->Clear();
  if (other_)
    other_->Clear();
  if (!lines)
    return std::nullopt;
  sort_reading_order(*lines);
  std::erase_if(*lines, [](const ResultLine &line) { return line.text.empty(); });
  PictureReading reading{std::move(*lines), layout.sure, 0};
  double sum = 0;
  int characters = 0;
  for (const ResultLine &line : reading.lines) {
    for (const ReadSymbol &c : line.chars)
      sum += c.confidence, ++characters;
  }
  reading.confidence = characters > 0 ? static_cast<float>(sum / characters) : 0;
  return reading;
}

// Turned text rarely looks like level lines to the line finder, and when it
// does (upside down), the models read it less surely than upright text
// (Latin upside down reads as surely as 94 where upright reads 99). So the
// turns whose picture holds level lines are read, and the surest level
// reading wins; an upright picture costs one more reading (upside down), a
// picture turned by a quarter two. Without level lines in any turn the
// picture is read as it stands.
int TesseractEngine::turn_upright(const GreyImage &image, bool accurate, bool chinese,
                                  PictureReading &best) {
  int direction = 0;
  for (int turns : {2, 1, 3}) {
    GreyImage turned = turn_clockwise(image, turns);
    GreyImage probe = turned;
    if (!find_lines(probe).sure)
      continue;
    auto reading = read_picture(std::move(turned), accurate, chinese);
    if (!reading || !reading->level)
      continue;
    if (!best.level || reading->confidence > best.confidence + kTurnMargin) {
      best = std::move(*reading);
      direction = turns;
    }
  }
  // Boxes in the picture as it was sent.
  auto put_back = [&](auto &box) {
    PixelBox back = box_before_turn({box.left, box.top, box.right, box.bottom}, direction,
                                    image.width, image.height);
    box.left = back.left, box.top = back.top, box.right = back.right, box.bottom = back.bottom;
  };
  for (ResultLine &line : best.lines) {
    put_back(line);
    for (ReadSymbol &c : line.chars)
      put_back(c);
  }
  return direction;
}

// Chinese and English are read by the Chinese model (which reads Latin too)
// with the English model's help; any other language by its own model.
// False when that model is missing.
bool TesseractEngine::use_language(Language language) {
  other_ = nullptr;
  joined_script_ = language == Language::japanese;
  if (language == Language::chinese_english || language == Language::english)
    return true;
  other_ = models_->other_language(language, pool_->tessdata_dir());
  return other_ != nullptr;
}

std::optional<TesseractEngine::PictureReading>
TesseractEngine::read_in(Language language, const GreyImage &image, bool accurate) {
  if (!use_language(language))
    return std::nullopt;
  return read_picture(image, accurate, language == Language::chinese_english);
}

// A picture in a language the Chinese model does not read (kana, Hangul,
// Cyrillic) reads unsurely as Chinese; the models of those scripts are asked
// only then, and the surest reading is kept.
Language TesseractEngine::detect_language(const GreyImage &image, bool accurate,
                                          PictureReading &best) {
  Language found = Language::chinese_english;
  if (best.confidence >= kSureLanguageConfidence)
    return found;
  for (Language other : {Language::japanese, Language::korean, Language::russian}) {
    auto reading = read_in(other, image, accurate);
    if (reading && writes_in_own_script(reading->lines, other) &&
        reading->confidence > best.confidence + kTurnMargin) {
      best = std::move(*reading);
      found = other;
    }
  }
  return found;
}

RecognitionOutcome TesseractEngine::recognize(const RecognitionJob &job) {
  // Held where a reading left behind at the deadline can keep them: the
  // pool is named before the lease, so the lease ends first.
  struct Kept {
    std::shared_ptr<TesseractModelPool> pool;
    TesseractModelPool::Lease lease;
  };
  auto kept = std::make_shared<Kept>(Kept{pool_, pool_->acquire()});
  models_ = &*kept->lease;
  job_models_kept = std::move(kept);
  struct Forget {
    TesseractModels *&models;
    ~Forget() {
      models = nullptr;
      job_models_kept.reset();
    }
  } forget{models_};
  return recognize_with_models(job);
}

RecognitionOutcome TesseractEngine::recognize_with_models(const RecognitionJob &job) {
  auto decoded = decode_image(job.image, job.format);
  // A decode stopped at the deadline is no fault of the picture's.
  check_job_deadline();
  if (!decoded || decoded->empty())
    return {ErrorCode::image_format, {}};
  if (decoded->width < kMinImageSide || decoded->height < kMinImageSide ||
      decoded->width > kMaxImageSide || decoded->height > kMaxImageSide)
    return {ErrorCode::image_size, {}};
  bool accurate = reads_accurately(job.endpoint);
  GreyImage image = std::move(*decoded);
  make_dark_on_light(image);
  bool detect = job.language == Language::detect;
  Language language = detect ? Language::chinese_english : job.language;
  auto reading = read_in(language, image, accurate);
  if (!reading && language != Language::chinese_english && language != Language::english)
    return {ErrorCode::service_not_supported, {}};
  if (!reading)
    return {ErrorCode::internal, {}};
  if (detect) {
    language = detect_language(image, accurate, *reading);
    use_language(language);
  }
  int direction = 0;
  if (job.detect_direction)
    direction = turn_upright(image, accurate, language == Language::chinese_english, *reading);
  other_ = nullptr;
  return {ErrorCode::none, std::move(reading->lines), direction};
}

} // namespace ocr_service
