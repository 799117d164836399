#include "service/access/connection_guard.h"

#include <httplib.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <vector>

#include "service/platform/connection_socket.h"

namespace ocr_service {

struct ConnectionGuard::Connection {
  ConnectionGuard *guard;
  std::intptr_t socket;
  std::string address;
  Clock::time_point ready;    // accepted, or its previous answer sent
  Clock::time_point deadline; // max: none
};

namespace {

using Clock = std::chrono::steady_clock;

// The connection that the calling thread serves; set when its handshake
// starts, cleared when its TLS session is freed.
thread_local ConnectionGuard::Connection *current = nullptr;
// Set while a connection over the cap runs on the accepting thread only to be
// closed.
thread_local bool refusing = false;

int guard_index() {
  static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

} // namespace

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

// One thread per connection, made when none is free, up to the cap. Over the
// cap, a connection is refused on the accepting thread: it is closed before
// anything is read from it (a TLS one as its handshake starts).
class ConnectionQueue final : public httplib::TaskQueue {
public:
  ConnectionQueue(ConnectionGuard &guard, int limit, bool refuse_over_cap)
      : guard_(guard), limit_(limit), refuse_over_cap_(refuse_over_cap) {}
  ~ConnectionQueue() override { shutdown(); }

  void enqueue(std::function<void()> task) override {
    std::unique_lock lock(mutex_);
    if (stopping_ || (refuse_over_cap_ && busy_ >= limit_)) {
      lock.unlock();
      refusing = true;
      task();
      refusing = false;
      return;
    }
    ++busy_;
    tasks_.push_back(std::move(task));
    if (tasks_.size() > idle_ && threads_.size() < static_cast<std::size_t>(limit_))
      threads_.emplace_back([this] { work(); });
    else
      wake_.notify_one();
  }

  void shutdown() override {
    guard_.drop_waiting_connections();
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      wake_.notify_all();
    }
    for (std::thread &thread : threads_) {
      if (thread.joinable())
        thread.join();
    }
  }

private:
  void work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      ++idle_;
      wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      --idle_;
      if (tasks_.empty())
        return;
      std::function<void()> task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();
      lock.lock();
      --busy_;
    }
  }

  ConnectionGuard &guard_;
  const int limit_;
  const bool refuse_over_cap_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  std::vector<std::thread> threads_;
  int busy_ = 0;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

ConnectionGuard::ConnectionGuard(const ConnectionLimits &limits)
    : limits_(limits), watchdog_([this] { watch_deadlines(); }) {}

ConnectionGuard::~ConnectionGuard() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
  }
  watchdog_.join();
}

int ConnectionGuard::connection_index() {
  static const int index =
      SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, &ConnectionGuard::on_tls_free);
  return index;
}

void ConnectionGuard::watch(SSL_CTX *context) {
  connection_index();
  SSL_CTX_set_ex_data(context, guard_index(), this);
  SSL_CTX_set_info_callback(context, &ConnectionGuard::on_tls_event);
  watching_ = true;
}

httplib::TaskQueue *ConnectionGuard::make_queue() {
  return new ConnectionQueue(*this, limits_.max_connections, true);
}

void ConnectionGuard::on_tls_event(const SSL *ssl, int where, int) {
  // The first handshake starts before anything is read from the socket.
  if (!(where & SSL_CB_HANDSHAKE_START) || SSL_get_ex_data(ssl, connection_index()))
    return;
  auto *guard =
      static_cast<ConnectionGuard *>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), guard_index()));
  if (guard)
    guard->admit(const_cast<SSL *>(ssl));
}

void ConnectionGuard::on_tls_free(void *, void *data, CRYPTO_EX_DATA *, int, long, void *) {
  if (auto *connection = static_cast<Connection *>(data))
    connection->guard->release(connection);
}

ConnectionGuard::Connection *ConnectionGuard::add_connection(std::intptr_t socket) {
  if (refusing || socket < 0) {
    cut_connection(socket);
    return nullptr;
  }
  std::string address = peer_address(socket);
  bool uncapped = std::find(limits_.uncapped_addresses.begin(), limits_.uncapped_addresses.end(),
                            address) != limits_.uncapped_addresses.end();
  std::string group = uncapped ? "" : address_group(address);
  std::lock_guard lock(mutex_);
  auto counted = per_address_.find(group);
  if (!uncapped && counted != per_address_.end() && counted->second >= limits_.max_per_address) {
    cut_connection(socket);
    return nullptr;
  }
  ++per_address_[group];
  Clock::time_point now = Clock::now();
  auto owned = std::make_unique<Connection>(
      Connection{this, socket, group, now, now + limits_.head_timeout});
  Connection *connection = owned.get();
  connections_.emplace(connection, std::move(owned));
  current = connection;
  changed_.notify_all();
  return connection;
}

void ConnectionGuard::admit(SSL *ssl) {
  if (Connection *connection = add_connection(SSL_get_fd(ssl)))
    SSL_set_ex_data(ssl, connection_index(), connection);
}

bool ConnectionGuard::enter(std::intptr_t socket) {
  return add_connection(socket) != nullptr;
}

void ConnectionGuard::leave() {
  if (current)
    release(current);
}

void ConnectionGuard::release(Connection *connection) {
  std::lock_guard lock(mutex_);
  std::unique_ptr<Connection> owned = std::move(connections_.at(connection));
  connections_.erase(connection);
  auto counted = per_address_.find(connection->address);
  if (counted != per_address_.end() && --counted->second <= 0)
    per_address_.erase(counted);
  if (current == connection)
    current = nullptr;
}

void ConnectionGuard::set_deadline(Connection &connection, Clock::time_point deadline,
                                   bool answered) {
  std::lock_guard lock(mutex_);
  // While the server stops, a connection that has been answered is not
  // kept alive for another request. One whose request is still being read
  // keeps its deadline: cutting it now would lose the answer it is owed.
  if (draining_ && answered)
    deadline = Clock::now();
  connection.deadline = deadline;
  changed_.notify_all();
}

void ConnectionGuard::head_read() {
  if (current)
    current->guard->set_deadline(*current,
                                 current->ready + current->guard->limits_.request_timeout);
}

void ConnectionGuard::body_read() {
  if (current)
    current->guard->set_deadline(*current, Clock::time_point::max());
}

void ConnectionGuard::answered() {
  if (!current)
    return;
  current->ready = Clock::now();
  current->guard->set_deadline(*current, current->ready + current->guard->limits_.head_timeout,
                               true);
}

void ConnectionGuard::drop_waiting_connections() {
  std::lock_guard lock(mutex_);
  draining_ = true;
  // A connection waiting for its next request gets a few seconds more, so
  // that a balancer's health check on a kept connection still hears that
  // the server is going; answered while draining, it closes at once.
  Clock::time_point last_chance = Clock::now() + std::chrono::seconds(5);
  for (auto &[connection, owned] : connections_) {
    if (connection->deadline != Clock::time_point::max())
      connection->deadline = std::min(connection->deadline, last_chance);
  }
  changed_.notify_all();
}

void ConnectionGuard::watch_deadlines() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    Clock::time_point now = Clock::now(), next = Clock::time_point::max();
    for (auto &[connection, owned] : connections_) {
      if (connection->deadline <= now) {
        cut_connection(connection->socket);
        connection->deadline = Clock::time_point::max();
      } else {
        next = std::min(next, connection->deadline);
      }
    }
    if (next == Clock::time_point::max())
      changed_.wait(lock);
    else
      changed_.wait_until(lock, next);
  }
}

} // namespace ocr_service
