#include "service/access/connection_guard.h"

#include <algorithm>

namespace ocr_service {

std::string address_group(const std::string &address) {
  std::string text = address;
  if (text.compare(0, 7, "::ffff:") == 0 && text.find('.') != std::string::npos)
    text = text.substr(7);
  if (text == "::1" || text.compare(0, 4, "127.") == 0)
    return "loopback";
  if (text.find(':') == std::string::npos)
    return text;
  // The first four groups of the full form are the /64.
  std::size_t gap = text.find("::");
  std::string head = gap == std::string::npos ? text : text.substr(0, gap);
  std::string group;
  std::size_t count = 0, start = 0;
  while (count < 4 && start <= head.size() && !head.empty()) {
    std::size_t end = std::min(head.find(':', start), head.size());
    group += (count ? ":" : "") + head.substr(start, end - start);
    ++count;
    start = end + 1;
  }
  for (; count < 4; ++count)
    group += count ? ":0" : "0";
  return group + "::/64";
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
