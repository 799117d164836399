#include "ocr/recognised_text.h"

#include <algorithm>

namespace {

constexpr char16_t kLineEnd[] = u"\r\n";

bool high_surrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool low_surrogate(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

char32_t combined(char16_t high, char16_t low) {
  return 0x10000 + ((char32_t(high) - 0xD800) << 10) + (char32_t(low) - 0xDC00);
}

char32_t first_character(std::u16string_view text) {
  if (text.size() >= 2 && high_surrogate(text[0]) && low_surrogate(text[1]))
    return combined(text[0], text[1]);
  return text.front();
}

char32_t last_character(std::u16string_view text) {
  std::size_t n = text.size();
  if (n >= 2 && high_surrogate(text[n - 2]) && low_surrogate(text[n - 1]))
    return combined(text[n - 2], text[n - 1]);
  return text.back();
}

// Characters of scripts written without spaces between words, and their
// punctuation: Han, kana, bopomofo, the CJK symbols and the full-width
// forms. Hangul is not among them: Korean puts spaces between its words.
bool runs_on_without_space(char32_t c) {
  return (c >= 0x2E80 && c <= 0x303F) || // radicals, CJK symbols and punctuation
         (c >= 0x3040 && c <= 0x312F) || // kana, bopomofo
         (c >= 0x31A0 && c <= 0x31FF) || // bopomofo extended, strokes, kana extension
         (c >= 0x3200 && c <= 0x4DBF) || // enclosed and compatibility, Han extension A
         (c >= 0x4E00 && c <= 0x9FFF) || // Han
         (c >= 0xF900 && c <= 0xFAFF) || // Han compatibility
         (c >= 0xFE30 && c <= 0xFE4F) || // CJK compatibility forms
         (c >= 0xFF00 && c <= 0xFF9F) || // full-width forms, half-width katakana
         (c >= 0xFFE0 && c <= 0xFFEF) || // full-width signs
         (c >= 0x20000 && c <= 0x3FFFF); // Han extensions B and on
}

bool is_space(char32_t c) {
  return c == u' ' || c == u'\t';
}

// The indexes of one paragraph ("0,1,2"); none for anything else.
std::optional<std::vector<int>> line_indexes(std::string_view list) {
  std::vector<int> indexes;
  std::size_t at = 0;
  while (at < list.size()) {
    std::size_t end = std::min(list.find(',', at), list.size());
    std::string_view digits = list.substr(at, end - at);
    // A line index is far below a million (the lines read are capped).
    if (digits.empty() || digits.size() > 6 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;
    int index = 0;
    for (char c : digits)
      index = index * 10 + (c - '0');
    indexes.push_back(index);
    at = end + 1;
    if (end + 1 == list.size())
      return std::nullopt; // a trailing comma
  }
  if (indexes.empty())
    return std::nullopt;
  return indexes;
}

// True when the paragraphs name each of the `line_count` lines exactly once.
bool paragraphs_cover_lines(const ParagraphLines &paragraphs, int line_count) {
  if (line_count < 0)
    return false;
  std::vector<bool> named(std::size_t(line_count), false);
  std::size_t count = 0;
  for (const auto &paragraph : paragraphs)
    for (int index : paragraph) {
      if (index < 0 || index >= line_count || named[std::size_t(index)])
        return false;
      named[std::size_t(index)] = true;
      ++count;
    }
  return count == named.size();
}

} // namespace

std::optional<ParagraphLines> paragraphs_of_json(std::string_view json) {
  constexpr std::string_view kOpen = "{\"words_result_idx\":[";
  constexpr std::string_view kClose = "]}";
  if (json.size() < 2 || json.front() != '[' || json.back() != ']')
    return std::nullopt;
  json = json.substr(1, json.size() - 2);
  ParagraphLines paragraphs;
  while (!json.empty()) {
    if (json.substr(0, kOpen.size()) != kOpen)
      return std::nullopt;
    json.remove_prefix(kOpen.size());
    std::size_t end = json.find(kClose);
    if (end == std::string_view::npos)
      return std::nullopt;
    std::optional<std::vector<int>> lines = line_indexes(json.substr(0, end));
    if (!lines)
      return std::nullopt;
    paragraphs.push_back(std::move(*lines));
    json.remove_prefix(end + kClose.size());
    if (!json.empty() && (json.front() != ',' || json.size() == 1))
      return std::nullopt;
    if (!json.empty())
      json.remove_prefix(1);
  }
  return paragraphs;
}

std::u16string join_paragraph(const std::vector<std::u16string> &lines) {
  std::u16string joined;
  for (const std::u16string &line : lines) {
    if (line.empty())
      continue;
    if (!joined.empty()) {
      char32_t before = last_character(joined), after = first_character(line);
      if (!is_space(before) && !is_space(after) && !runs_on_without_space(before) &&
          !runs_on_without_space(after))
        joined += u' ';
    }
    joined += line;
  }
  return joined;
}

std::u16string recognised_text(const std::vector<std::u16string> &lines,
                               const ParagraphLines *paragraphs) {
  std::u16string text;
  if (!paragraphs || !paragraphs_cover_lines(*paragraphs, int(lines.size()))) {
    for (const std::u16string &line : lines)
      text += line + kLineEnd;
    return text;
  }
  for (const auto &paragraph : *paragraphs) {
    std::vector<std::u16string> its_lines;
    for (int index : paragraph)
      its_lines.push_back(lines[std::size_t(index)]);
    text += join_paragraph(its_lines) + kLineEnd;
  }
  return text;
}
