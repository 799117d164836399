// Form bodies and query strings (application/x-www-form-urlencoded).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ocr_service {

using FormFields = std::vector<std::pair<std::string, std::string>>;

// The value of a hexadecimal digit in either case, or -1 for any other byte.
int hex_value(char c);

// Percent-decodes; '+' becomes a space as forms define it. A '%' that does not
// start a valid escape is kept as it is rather than refusing the whole field.
std::string form_decode(std::string_view text);

// Splits name=value pairs at '&' and decodes both halves. A pair without '='
// is a field with an empty value; empty pairs are skipped.
FormFields parse_form(std::string_view text);

// The fields of a request, or nothing when it holds more than max_fields
// pairs: a body of "a&a&a..." would otherwise cost a stored pair for every
// two bytes sent, many times the body's own size. Nothing is decoded before
// the pairs are counted.
std::optional<FormFields> parse_form_bounded(std::string_view text, std::size_t max_fields);

// More pairs than any request of the protocol has reason to send.
inline constexpr std::size_t kMaxFormFields = 64;

// The first value given for a field, or nothing when the field is absent.
std::optional<std::string> form_value(const FormFields &fields, std::string_view name);

// The query part of a request target ("/path?a=b" gives "a=b").
std::string_view query_of(std::string_view target);

} // namespace ocr_service
