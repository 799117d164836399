#include "service/front/recognition_answer.h"

#include <algorithm>
#include <charconv>

#include "service/lines/paragraphs.h"
#include "service/wire/json_text.h"

namespace ocr_service {
namespace {

// A number of 0..1 with six decimals at most, as the answers give
// probabilities (and never in the locale's own way).
std::string fraction(double value) {
  char buffer[32];
  auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  std::string text(buffer, error == std::errc() ? end : buffer);
  while (text.size() > 1 && text.back() == '0' && text.find('.') != std::string::npos)
    text.pop_back();
  if (!text.empty() && text.back() == '.')
    text.pop_back();
  return text.empty() ? "0" : text;
}

template <class Box> std::string location_of(const Box &box) {
  return "{\"left\":" + std::to_string(box.left) + ",\"top\":" + std::to_string(box.top) +
         ",\"width\":" + std::to_string(std::max(0, box.right - box.left)) +
         ",\"height\":" + std::to_string(std::max(0, box.bottom - box.top)) + "}";
}

std::string vertexes_of(const RecognizedLine &line) {
  auto point = [](int x, int y) {
    return "{\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) + "}";
  };
  return "[" + point(line.left, line.top) + "," + point(line.right, line.top) + "," +
         point(line.right, line.bottom) + "," + point(line.left, line.bottom) + "]";
}

// From the characters' confidences, on the scale of 0 to 1.
std::string probability_of(const ResultLine &line) {
  std::vector<double> values;
  for (const ReadSymbol &c : line.chars)
    values.push_back(std::clamp(c.confidence / 100.0, 0.0, 1.0));
  if (values.empty())
    values.push_back(std::clamp(line.confidence / 100.0, 0.0, 1.0));
  double sum = 0, least = 1;
  for (double v : values) {
    sum += v;
    least = std::min(least, v);
  }
  double mean = sum / values.size(), variance = 0;
  for (double v : values)
    variance += (v - mean) * (v - mean);
  variance /= values.size();
  return "{\"average\":" + fraction(mean) + ",\"min\":" + fraction(least) +
         ",\"variance\":" + fraction(variance) + "}";
}

std::string characters_of(const ResultLine &line) {
  std::string out = "[";
  for (const ReadSymbol &c : line.chars) {
    if (out.size() > 1)
      out.push_back(',');
    out += "{\"char\":" + json_string(c.text) + ",\"location\":" + location_of(c) + "}";
  }
  return out + "]";
}

std::string line_of(const ResultLine &line, const AnswerShape &shape) {
  std::string out = "{\"words\":" + json_string(line.text);
  if (shape.location)
    out += ",\"location\":" + location_of(line);
  if (shape.vertexes)
    out += ",\"vertexes_location\":" + vertexes_of(line);
  if (shape.characters)
    out += ",\"chars\":" + characters_of(line);
  if (shape.probability)
    out += ",\"probability\":" + probability_of(line);
  return out + "}";
}

std::string paragraphs_of(const std::vector<ResultLine> &lines) {
  std::vector<RecognizedLine> boxes(lines.begin(), lines.end());
  std::vector<std::vector<int>> paragraphs = group_paragraphs(boxes);
  std::string out = ",\"paragraphs_result_num\":" + std::to_string(paragraphs.size()) +
                    ",\"paragraphs_result\":[";
  for (std::size_t p = 0; p < paragraphs.size(); ++p) {
    out += p ? ",{\"words_result_idx\":[" : "{\"words_result_idx\":[";
    for (std::size_t i = 0; i < paragraphs[p].size(); ++i)
      out += (i ? "," : "") + std::to_string(paragraphs[p][i]);
    out += "]}";
  }
  return out + "]";
}

} // namespace

HttpAnswer recognition_answer(const RecognitionOutcome &outcome, const AnswerShape &shape,
                              std::uint64_t log_id) {
  HttpAnswer answer;
  std::string &body = answer.body;
  body = "{\"log_id\":" + std::to_string(log_id);
  if (shape.direction)
    body += ",\"direction\":" + std::to_string(outcome.direction);
  body += ",\"words_result_num\":" + std::to_string(outcome.lines.size()) + ",\"words_result\":[";
  for (std::size_t i = 0; i < outcome.lines.size(); ++i) {
    if (i > 0)
      body.push_back(',');
    body += line_of(outcome.lines[i], shape);
  }
  body += "]";
  if (shape.paragraphs)
    body += paragraphs_of(outcome.lines);
  body += "}";
  return answer;
}

} // namespace ocr_service
