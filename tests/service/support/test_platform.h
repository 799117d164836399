// What the server's tests need from the platform: a private temporary
// directory and a plain TCP connection to the server on loopback.
#pragma once

#include <cstdint>
#include <string>

namespace ocr_service::testing {

// A new directory of this test run's own, or "".
std::string make_temporary_directory();

// A connected socket (as OpenSSL takes it) to 127.0.0.1:port whose reads give
// up after the timeout, or -1.
std::intptr_t connect_loopback(int port, int timeout_seconds);
void close_connection(std::intptr_t connection);

} // namespace ocr_service::testing
