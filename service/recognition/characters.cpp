#include "service/recognition/characters.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "service/wire/utf8.h"

namespace ocr_service {

bool is_fullwidth_punctuation(char32_t c) {
  return (c >= 0x3000 && c <= 0x303F) || (c >= 0xFF01 && c <= 0xFF0F) ||
         (c >= 0xFF1A && c <= 0xFF20) || (c >= 0xFF3B && c <= 0xFF40) ||
         (c >= 0xFF5B && c <= 0xFF65);
}

bool is_cjk(char32_t c) {
  return (c >= 0x2E80 && c <= 0x2FDF) || (c >= 0x3000 && c <= 0x312F) ||
         (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
         (c >= 0x20000 && c <= 0x2FA1F);
}

bool is_han(char32_t c) {
  return is_cjk(c) && !is_fullwidth_punctuation(c);
}

bool is_clause_mark(char32_t c) {
  return c == U'，' || c == U'。' || c == U'；' || c == U'：' || c == U'！' || c == U'？' ||
         c == U'、';
}

bool is_ascii_digit(char32_t c) {
  return c >= U'0' && c <= U'9';
}

bool is_ascii_letter(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

bool has_han(std::string_view utf8) {
  return has_han(utf8_to_u32(utf8));
}

bool has_han(std::u32string_view text) {
  return std::any_of(text.begin(), text.end(), is_han);
}

bool is_one_han(std::string_view utf8) {
  std::u32string text = utf8_to_u32(utf8);
  return text.size() == 1 && is_han(text[0]);
}

bool is_one_ascii_alnum(std::string_view utf8) {
  return utf8.size() == 1 && std::isalnum(static_cast<unsigned char>(utf8[0]));
}

bool is_one_of(std::string_view utf8, std::string_view characters) {
  return utf8.size() == 1 && characters.find(utf8[0]) != std::string_view::npos;
}

} // namespace ocr_service
