// What the connection guard does to a connection's socket, which differs
// between the platforms' socket interfaces. A socket is passed as the
// platform's handle widened to an integer; -1 is none.
#pragma once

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

} // namespace ocr_service
