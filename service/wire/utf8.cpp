#include "service/wire/utf8.h"

#include "runtime/text/utf8_sequence.h"

namespace ocr_service {

std::size_t utf8_sequence_length(std::string_view text, std::size_t i) {
  long length = utf8_sequence(text, i);
  return length > 0 ? static_cast<std::size_t>(length) : 0;
}

std::u32string utf8_to_u32(std::string_view utf8) {
  std::u32string out;
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t length = utf8_sequence_length(utf8, i);
    if (length == 0) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    auto byte = [&](std::size_t k) {
      return static_cast<char32_t>(static_cast<unsigned char>(utf8[i + k]));
    };
    char32_t c = length == 1   ? byte(0)
                 : length == 2 ? ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F)
                 : length == 3
                     ? ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F)
                     : ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) |
                           ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
    out.push_back(c);
    i += length;
  }
  return out;
}

std::string u32_to_utf8(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

} // namespace ocr_service
