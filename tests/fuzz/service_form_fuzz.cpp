// The server's form fields and their percent-decoding, as every request body
// and query string reaches them. Whatever the text, decoding never grows it,
// and the fields it yields, written out again with every byte escaped, read
// back as the same fields.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "service/wire/form.h"

namespace {

void check(bool condition) {
  if (!condition)
    std::abort();
}

std::string escape_every_byte(std::string_view text) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : text) {
    out.push_back('%');
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using namespace ocr_service;
  std::string_view text(reinterpret_cast<const char *>(data), size);

  std::string decoded = form_decode(text);
  check(decoded.size() <= text.size());
  check(form_decode(escape_every_byte(decoded)) == decoded);

  FormFields fields = parse_form(text);
  std::string written;
  for (const auto &[name, value] : fields) {
    check(name.size() + value.size() <= text.size());
    if (!written.empty())
      written.push_back('&');
    written += escape_every_byte(name) + "=" + escape_every_byte(value);
  }
  check(parse_form(written) == fields);
  for (const auto &[name, value] : fields)
    check(form_value(fields, name).has_value());

  std::string_view query = query_of(text);
  check(query.size() < text.size() || text.empty());
  check(query.find('#') == std::string_view::npos);
  return 0;
}
