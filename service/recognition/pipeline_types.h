// What passes between the stages of a recognition (recognizer.h): the boxes
// of each stage, all one pixel box with what the stage adds (the detector's
// text box, the line finder's line, the answer's line and character), and the
// readings of a cell and of a whole picture.
#pragma once

#include <string>
#include <vector>

#include "service/learned/text_detection.h"
#include "service/lines/line_finder.h"
#include "service/lines/line_order.h"
#include "service/picture/pixel_box.h"
#include "service/recognition/read_symbol.h"
#include "service/recognition/recognition_job.h"

namespace ocr_service {

// One cell read by Tesseract's models: what a person would copy of it, and its
// symbols in the picture's pixels.
struct CellReading {
  std::string text;
  std::vector<ReadSymbol> symbols;
};

// The picture read as it stands: its lines in reading order, whether the
// line finder found level lines, and the mean confidence of the characters.
struct PictureReading {
  std::vector<ResultLine> lines;
  bool level = false;
  float confidence = 0;
};

} // namespace ocr_service
