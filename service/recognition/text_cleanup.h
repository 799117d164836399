// Clean-up of recognised lines. The Chinese model puts spaces between Chinese
// characters and reads full-width punctuation as ASCII with spaces around it
// ("时间 : 12"); Chinese text has neither.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ocr_service {

// One line of Chinese text: ASCII , : ; ? ! . and parentheses next to CJK
// characters become their full-width forms, spaces between two CJK characters
// and around full-width punctuation go, an angle bracket closed by a
// full-width parenthesis becomes one, and the line is trimmed.
std::string clean_chinese_line(std::string_view line);

// One line the learned recogniser read: it tells full-width punctuation from
// ASCII itself (a menu's "删除线(S)" and "其它选项:" are ASCII), so its marks are
// kept, but for parentheses: a pair read half one width, half the other, or
// set apart from the Chinese before it and holding Chinese, is full-width.
// The spaces go as for `clean_chinese_line`.
std::string clean_learned_line(std::string_view line);

// Every line trimmed (and, for Chinese, cleaned); empty lines dropped.
std::vector<std::string> clean_lines(const std::vector<std::string> &lines, bool chinese);

} // namespace ocr_service
