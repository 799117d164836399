// What kind of character a recognised one is: the tests every step after the
// models asks (Chinese or not, which punctuation), in one place so that the
// steps agree on where Chinese ends and punctuation begins.
#pragma once

#include <string_view>

namespace ocr_service {

// Han characters, kana, CJK and full-width punctuation and forms.
bool is_cjk(char32_t c);
// CJK symbols and punctuation, and the full-width forms of ASCII marks.
bool is_fullwidth_punctuation(char32_t c);
// A Chinese character: CJK, but no punctuation.
bool is_han(char32_t c);
// The full-width marks that part clauses and sentences: ，。；：！？、
bool is_clause_mark(char32_t c);

bool is_ascii_digit(char32_t c);
bool is_ascii_letter(char32_t c);

// Whether UTF-8 text holds a Chinese character, or is exactly one.
bool has_han(std::string_view utf8);
bool has_han(std::u32string_view text);
bool is_one_han(std::string_view utf8);

// Whether UTF-8 text is exactly one ASCII letter or digit, or exactly one of
// the ASCII `characters`.
bool is_one_ascii_alnum(std::string_view utf8);
bool is_one_of(std::string_view utf8, std::string_view characters);

} // namespace ocr_service
