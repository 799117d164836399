// The answer of a recognition endpoint: the lines, and what the request
// asked to know about them.
#pragma once

#include <cstdint>

#include "service/recognition/recognition_job.h"
#include "service/wire/protocol.h"

namespace ocr_service {

struct AnswerShape {
  bool location = false;    // each line's box (the endpoints that locate lines)
  bool vertexes = false;    // and its four corners
  bool characters = false;  // each character with its box
  bool probability = false; // the line's confidences: mean, least and variance
  bool paragraphs = false;  // the lines grouped into paragraphs
  bool direction = false;   // how the picture's text stood turned
};

HttpAnswer recognition_answer(const RecognitionOutcome &outcome, const AnswerShape &shape,
                              std::uint64_t log_id);

} // namespace ocr_service
