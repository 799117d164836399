#include "service/access/connection_guard.h"

#include <boost/asio/ip/address.hpp>

#include <algorithm>

namespace ocr_service {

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
  bool uncapped = std::find(limits_.uncapped_addresses.begin(), limits_.uncapped_addresses.end(),
                            address) != limits_.uncapped_addresses.end();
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
