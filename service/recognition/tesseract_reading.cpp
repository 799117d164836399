// Reading with Tesseract's models: each line the line finder found, cell by
// cell, with the readings of several models merged, or the whole page through
// the engine's own layout analysis when the finder is not sure of its lines.
#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "service/lines/image_prepare.h"
#include "service/recognition/characters.h"
#include "service/recognition/job_deadline.h"
#include "service/recognition/left_behind.h"
#include "service/recognition/line_characters.h"
#include "service/recognition/line_mend.h"
#include "service/recognition/reading_merge.h"
#include "service/recognition/recognizer.h"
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

void set_image(tesseract::TessBaseAPI &api, const GreyImage &image) {
  api.SetImage(image.pixels.data(), image.width, image.height, 1, image.width);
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
  if (!run_unless_left_behind(on_own_thread, job_models_kept()))
    recognize();
  return *status == 0;
}

// One line cut out of the picture onto a clean margin: the model reads a line
// badly when its rectangle is cut tight, and a wider rectangle would take in
// the neighbouring lines.
GreyImage line_image(const GreyImage &image, const PixelBox &line) {
  PixelBox inside = line.clamped(image.width, image.height);
  int margin = std::max(8, inside.height() / 2);
  GreyImage out(inside.width() + 2 * margin, inside.height() + 2 * margin);
  for (int y = inside.top; y < inside.bottom; ++y) {
    std::copy_n(&image.pixels[static_cast<std::size_t>(y) * image.width + inside.left],
                inside.width(), &out.at(margin, y - inside.top + margin));
  }
  return out;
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

// A rectangle of a cut or a prepared page in the picture's pixels, kept
// inside the picture.
void place_box(PixelBox &box, double origin_x, double origin_y, double factor,
               const GreyImage &image) {
  auto x = [&](int v) {
    return std::clamp(static_cast<int>(std::lround(origin_x + v / factor)), 0, image.width);
  };
  auto y = [&](int v) {
    return std::clamp(static_cast<int>(std::lround(origin_y + v / factor)), 0, image.height);
  };
  box = {x(box.left), y(box.top), x(box.right), y(box.bottom)};
}

} // namespace

void Recognizer::clear_models() {
  models_->chinese->Clear();
  models_->english->Clear();
  if (models_->han_script)
    models_->han_script->Clear();
  if (other_)
    other_->Clear();
}

// Each line the finder found, cell by cell at a height the models read well;
// the cells of a line are joined by a space.
std::vector<ResultLine> Recognizer::read_each_line(const GreyImage &image, const LineLayout &layout,
                                                   bool accurate, bool chinese) {
  models_->chinese->SetPageSegMode(tesseract::PSM_SINGLE_LINE);
  models_->english->SetPageSegMode(tesseract::PSM_SINGLE_LINE);
  if (other_)
    other_->SetPageSegMode(tesseract::PSM_SINGLE_LINE);
  std::vector<ResultLine> lines;
  for (const TextLineBox &box : layout.lines) {
    ResultLine line;
    line.box() = box;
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

// The accurate endpoint reads at a larger scale than the general one, and
// text drawn without smoothing is read softened (cut_cell).
CellReading Recognizer::read_cell(const GreyImage &image, const TextLineBox &cell, bool accurate,
                                  bool chinese) {
  std::string reading;
  float confidence = 0;
  std::vector<ReadSymbol> symbols;
  CellCut cut = cut_cell(image, cell, accurate ? kAccurateLineHeight : kGeneralLineHeight);
  read_cut(cut.readable(), cut.cut, accurate, chinese, reading, confidence, symbols);
  for (ReadSymbol &s : symbols)
    place_box(s, cut.place.left, cut.place.top, cut.place.factor, image);
  return {finish(reading, confidence, chinese || joined_script_), std::move(symbols)};
}

// One cell of a line read as one line by the line's model. The accurate
// endpoint asks the Han-script model about a Chinese cell the Chinese model is
// unsure of: the two were trained apart and seldom miss the same character
// (the script model reads digits, Latin words and signs among Chinese better,
// the Chinese model rarer characters), so the surer of the two readings is
// kept. In a cell with no Chinese read, the English model has its say. `ink`
// is the cut as drawn, for the signs told by the shape of their ink; the
// models may read a softened copy.
void Recognizer::read_cut(const GreyImage &cut, const GreyImage &ink, bool accurate, bool chinese,
                          std::string &reading, float &confidence,
                          std::vector<ReadSymbol> &symbols) {
  tesseract::TessBaseAPI *source = chinese ? models_->chinese.get() : latin_or_other();
  read_line(*source, cut, reading, confidence);
  bool second_opinion =
      accurate && chinese && models_->han_script && confidence < kSecondOpinionConfidence;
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
  bool changed = source == models_->han_script.get() &&
                 keep_closing_mark(symbols, symbols_of(*models_->chinese));
  if (accurate && chinese && source != models_->english.get())
    changed = put_english_words(cut, second_opinion, english_read, symbols) || changed;
  if (word_check && source != models_->english.get()) {
    tesseract::TessBaseAPI &other =
        source == models_->chinese.get() ? *models_->han_script : *models_->chinese;
    changed = take_characters_that_make_words(symbols, symbols_of(other), is_word) || changed;
  }
  changed = mend_symbol_shapes(ink, symbols) || changed;
  if (changed)
    reading = text_of(symbols);
}

// The English model's words in place of what the Chinese models made of
// Latin words among Chinese; the English reading costs time, so only a cut
// where a Chinese model saw Latin letters is read.
bool Recognizer::put_english_words(const GreyImage &cut, bool second_opinion, bool english_read,
                                   std::vector<ReadSymbol> &symbols) {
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

// The whole picture through the engine's own page layout analysis, for
// pictures whose lines the finder is not sure of.
std::optional<std::vector<ResultLine>> Recognizer::read_page(GreyImage image, bool accurate,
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

} // namespace ocr_service
