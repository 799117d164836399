#include "service/access/connection_guard.h"

#include <boost/asio/ip/address.hpp>

#include <algorithm>
#include <vector>

namespace ocr_service {

namespace {

// An address as its bytes (4 or 16), mapped IPv4 as IPv4; empty when the
// text is none.
std::vector<unsigned char> address_bytes(const std::string &text) {
  boost::system::error_code error;
  auto parsed = boost::asio::ip::make_address(text, error);
  if (error)
    return {};
  if (parsed.is_v6() && parsed.to_v6().is_v4_mapped())
    parsed = boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, parsed.to_v6());
  if (parsed.is_v4()) {
    auto bytes = parsed.to_v4().to_bytes();
    return {bytes.begin(), bytes.end()};
  }
  auto bytes = parsed.to_v6().to_bytes();
  return {bytes.begin(), bytes.end()};
}

struct AddressRange {
  std::vector<unsigned char> network; // empty: not a range
  std::size_t bits = 0;
};

AddressRange range_of(const std::string &text) {
  std::size_t slash = text.find('/');
  AddressRange range{address_bytes(text.substr(0, slash)), 0};
  range.bits = range.network.size() * 8;
  if (slash == std::string::npos || range.network.empty())
    return range;
  // ::ffff:a.b.c.d/N: bits of which address? Refused rather than guessed.
  if (range.network.size() == 4 && text.find(':') != std::string::npos)
    return {};
  std::string digits = text.substr(slash + 1);
  if (digits.empty() || digits.size() > 3 ||
      digits.find_first_not_of("0123456789") != std::string::npos ||
      std::stoul(digits) > range.bits)
    return {};
  range.bits = std::stoul(digits);
  return range;
}

} // namespace

bool valid_address_range(const std::string &range) {
  return !range_of(range).network.empty();
}

bool address_in_range(const std::string &address, const std::string &range_text) {
  std::vector<unsigned char> bytes = address_bytes(address);
  AddressRange range = range_of(range_text);
  if (bytes.empty() || bytes.size() != range.network.size())
    return false;
  std::size_t whole = range.bits / 8, rest = range.bits % 8;
  if (!std::equal(bytes.begin(), bytes.begin() + whole, range.network.begin()))
    return false;
  unsigned char mask = static_cast<unsigned char>(0xFF00 >> rest);
  return rest == 0 || (bytes[whole] & mask) == (range.network[whole] & mask);
}

std::string address_group(const std::string &address) {
  boost::system::error_code error;
  auto parsed = boost::asio::ip::make_address(address, error);
  if (error)
    return address;
  if (parsed.is_v6() && parsed.to_v6().is_v4_mapped())
    parsed = boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, parsed.to_v6());
  if (parsed.is_loopback())
    return "loopback";
  if (parsed.is_v4())
    return parsed.to_string();
  // The /64 from the address's bytes: its text may spell one address in
  // many ways (zeros left out, leading zeros, capitals).
  auto bytes = parsed.to_v6().to_bytes();
  std::fill(bytes.begin() + 8, bytes.end(), 0);
  return boost::asio::ip::address_v6(bytes).to_string() + "/64";
}

std::unique_ptr<ConnectionGuard::Admission> ConnectionGuard::admit(const std::string &address,
                                                                   std::function<void()> on_stop) {
  bool uncapped =
      std::any_of(limits_.uncapped_addresses.begin(), limits_.uncapped_addresses.end(),
                  [&](const std::string &range) { return address_in_range(address, range); });
  std::string group = uncapped ? "" : address_group(address);
  std::lock_guard lock(mutex_);
  if (stopping_ || open_ >= limits_.max_connections)
    return nullptr;
  auto counted = per_group_.find(group);
  if (!uncapped && counted != per_group_.end() && counted->second >= limits_.max_per_address)
    return nullptr;
  ++open_;
  ++per_group_[group];
  auto hook = on_stop_.insert(on_stop_.end(), std::move(on_stop));
  return std::unique_ptr<Admission>(new Admission(*this, std::move(group), hook));
}

ConnectionGuard::Admission::~Admission() {
  std::lock_guard lock(guard_.mutex_);
  --guard_.open_;
  auto counted = guard_.per_group_.find(group_);
  if (counted != guard_.per_group_.end() && --counted->second <= 0)
    guard_.per_group_.erase(counted);
  guard_.on_stop_.erase(hook_);
}

void ConnectionGuard::stopping() {
  std::lock_guard lock(mutex_);
  stopping_ = true;
  for (auto &hook : on_stop_)
    hook();
}

} // namespace ocr_service
