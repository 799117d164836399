// The key that signs access tokens. Instances that share one accept each
// other's tokens, and a key kept on disk keeps tokens valid across a restart.
// On disk it is hexadecimal text, so `openssl rand -hex 32` makes one too.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ocr_service {

inline constexpr std::size_t kTokenKeyBytes = 32; // made keys, and the least a file may hold
inline constexpr const char *kTokenKeyName = "token-key"; // its name in the state directory

struct TokenKey {
  std::vector<unsigned char> bytes;
  std::string path;
  bool created = false;
  std::string error; // set on failure, and when others may read the file
};

// At least kTokenKeyBytes as hexadecimal digits; white space around them is
// ignored.
std::optional<std::vector<unsigned char>> parse_token_key(std::string_view text);

// The key in a file the operator gives; refused when others may read it.
TokenKey read_token_key(const std::string &path);

// The key in the state directory (made and checked, prepare_state_dir), made
// there with owner-only permissions on first use.
TokenKey ensure_token_key(const std::string &state_dir);

} // namespace ocr_service
