// Base64 decoding of the picture field. Read as Base64 text, the input
// decodes to at most three bytes for every four characters, and what it
// decodes to encodes and decodes back to itself; read as bytes, the input
// survives encoding in either alphabet, with or without padding, with line
// breaks or without.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "service/wire/base64_decode.h"

namespace {

void check(bool condition) {
  if (!condition)
    std::abort();
}

std::string encode(const std::vector<std::uint8_t> &bytes, bool url_safe, bool pad) {
  const char *alphabet = url_safe
                             ? "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"
                             : "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t chunk = std::uint32_t(bytes[i]) << 16;
    std::size_t left = bytes.size() - i;
    if (left > 1)
      chunk |= std::uint32_t(bytes[i + 1]) << 8;
    if (left > 2)
      chunk |= bytes[i + 2];
    out.push_back(alphabet[chunk >> 18 & 63]);
    out.push_back(alphabet[chunk >> 12 & 63]);
    if (left > 1)
      out.push_back(alphabet[chunk >> 6 & 63]);
    else if (pad)
      out.push_back('=');
    if (left > 2)
      out.push_back(alphabet[chunk & 63]);
    else if (pad)
      out.push_back('=');
  }
  return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  using ocr_service::base64_decode;
  std::string_view text(reinterpret_cast<const char *>(data), size);
  if (auto decoded = base64_decode(text)) {
    check(decoded->size() <= size / 4 * 3 + 2);
    check(base64_decode(encode(*decoded, false, true)) == decoded);
  }

  // The last byte picks the alphabet, the padding and whether a line break
  // is put in the middle; the bytes are encoded that way.
  if (size == 0)
    return 0;
  const std::uint8_t choice = data[size - 1];
  std::vector<std::uint8_t> bytes(data, data + size - 1);
  std::string encoded = encode(bytes, choice & 1, choice & 2);
  if (choice & 4 && !encoded.empty())
    encoded.insert(encoded.size() / 2, "\r\n");
  check(base64_decode(encoded) == bytes);
  return 0;
}
