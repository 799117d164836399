// UTF-8, the server's text on every platform: the one decoder and encoder
// that the answers' JSON text and the recognition's clean-up and mends share.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ocr_service {

// Length in bytes of the valid UTF-8 sequence starting at text[i], or 0
// (overlong forms, surrogates and sequences cut short are not valid).
std::size_t utf8_sequence_length(std::string_view text, std::size_t i);

std::u32string utf8_to_u32(std::string_view utf8); // invalid bytes become U+FFFD
std::string u32_to_utf8(std::u32string_view text);

} // namespace ocr_service
