// What the connection guard does to a connection's socket, which differs
// between the platforms' socket interfaces. A socket is passed as the
// platform's handle widened to an integer; -1 is none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ocr_service {

// The peer's address as text, or "" when it cannot be told.
std::string peer_address(std::intptr_t socket);

// Whatever the serving thread is blocked on (the handshake, a read, the wait
// for the next request) ends at once, and the connection closes.
void cut_connection(std::intptr_t socket);

// Reads and writes on the socket fail once they have waited that long.
void set_socket_timeouts(std::intptr_t socket, int seconds);

void close_socket(std::intptr_t socket);

// What one read or write on a plain connection moved: bytes, 0 when the peer
// closed, -1 on an error or time-out.
long receive_bytes(std::intptr_t socket, char *data, std::size_t size);
long send_bytes(std::intptr_t socket, const char *data, std::size_t size);

// A listening socket's queue of connections not yet accepted, as long as the
// system allows: a burst of connections (a balancer reconnecting, many
// clients at once) waits there instead of being refused by the system.
void raise_listen_backlog(std::intptr_t socket);

} // namespace ocr_service
