#include "service/access/token_key.h"

#include <openssl/rand.h>

#include <filesystem>

#include "service/platform/private_file.h"
#include "service/platform/state_files.h"
#include "service/platform/whole_file.h"
#include "service/wire/form.h"

namespace ocr_service {
namespace {

namespace fs = std::filesystem;

// A key file is a line of text; anything much longer is not one.
constexpr std::size_t kMaxKeyFileBytes = 4096;

std::string hex_of(const std::vector<unsigned char> &bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char byte : bytes) {
    out.push_back(digits[byte >> 4]);
    out.push_back(digits[byte & 15]);
  }
  return out;
}

} // namespace

std::optional<std::vector<unsigned char>> parse_token_key(std::string_view text) {
  std::size_t first = text.find_first_not_of(" \t\r\n");
  std::size_t last = text.find_last_not_of(" \t\r\n");
  if (first == std::string_view::npos)
    return std::nullopt;
  std::string_view digits = text.substr(first, last - first + 1);
  if (digits.size() % 2 != 0 || digits.size() < 2 * kTokenKeyBytes)
    return std::nullopt;
  std::vector<unsigned char> bytes;
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    int high = hex_value(digits[i]), low = hex_value(digits[i + 1]);
    if (high < 0 || low < 0)
      return std::nullopt;
    bytes.push_back(static_cast<unsigned char>(high << 4 | low));
  }
  return bytes;
}

TokenKey read_token_key(const std::string &path) {
  TokenKey key;
  key.path = path;
  std::string text;
  if (!file_readable(path)) {
    key.error = "cannot read the token key " + path;
    return key;
  }
  auto bytes = read_whole_file(path, text, kMaxKeyFileBytes) ? parse_token_key(text) : std::nullopt;
  if (!bytes) {
    key.error = path + " holds no token key (" + std::to_string(2 * kTokenKeyBytes) +
                " or more hexadecimal digits)";
    return key;
  }
  // Whoever can read the key can make tokens, and whoever can write it can
  // choose them; such a file is not used.
  if (std::string problem = private_file_problem(path); !problem.empty()) {
    key.error = "the token key " + path + " " + problem;
    return key;
  }
  key.bytes = std::move(*bytes);
  return key;
}

TokenKey ensure_token_key(const std::string &state_dir) {
  std::string path = (fs::path(state_dir) / kTokenKeyName).string();
  std::error_code ignored;
  std::string dir_error;
  if (!prepare_state_dir(state_dir, dir_error))
    return {{}, path, false, dir_error};
  if (!fs::exists(path, ignored)) {
    std::vector<unsigned char> bytes(kTokenKeyBytes);
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
      return {{}, path, false, "no random bytes for a token key"};
    std::string message;
    PrivateFileResult made = create_private_file(path, hex_of(bytes) + "\n", message);
    if (made == PrivateFileResult::failed)
      return {{}, path, false, message};
    if (made == PrivateFileResult::created)
      return {std::move(bytes), path, true, {}};
  }
  return read_token_key(path);
}

} // namespace ocr_service
