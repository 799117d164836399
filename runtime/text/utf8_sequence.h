// The one reading of a UTF-8 sequence, shared by the program's code page
// conversions and the OCR server's text.
#pragma once

#include <cstddef>
#include <string_view>

// Length of the well-formed UTF-8 sequence at `at`, or, when it is ill
// formed, the negated length of its maximal ill-formed subpart (at least 1),
// as the Unicode standard and the web's decoders count it: overlong forms,
// encoded surrogates, values above U+10FFFF and sequences cut short are ill
// formed.
long utf8_sequence(std::string_view text, std::size_t at);
