// Access tokens. A token carries its own expiry and a keyed MAC over it, so
// the server keeps no table that grows with every token it hands out (the
// program fetches a fresh token for every recognition) and still tells an
// expired token from one it never issued. Instances that share one key (see
// token_key.h) accept each other's tokens, before and after a restart.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ocr_service {

// Seconds since the Unix epoch; tests pass a clock they can move.
using Clock = std::function<std::int64_t()>;
std::int64_t system_clock_seconds();

enum class TokenCheck { valid, invalid, expired };

class TokenIssuer {
public:
  // A key of its own, random: its tokens die with it.
  TokenIssuer(Clock clock, std::int64_t lifetime_seconds);
  TokenIssuer(Clock clock, std::int64_t lifetime_seconds, std::vector<unsigned char> key);

  // 128 random bits, the expiry and the MAC, as printable URL-safe text.
  std::string issue();
  TokenCheck check(std::string_view token) const;
  std::int64_t lifetime() const { return lifetime_; }

private:
  std::string mac_of(std::string_view signed_part) const;

  Clock clock_;
  std::int64_t lifetime_;
  std::vector<unsigned char> key_;
};

} // namespace ocr_service
