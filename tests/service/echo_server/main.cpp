// lumiscribe-ocr-server with the echo engine in place of the recogniser: the
// whole server program, for tests and benchmarks that start many instances
// and count on exact answers at a speed the real engine cannot give on a
// small machine. LUMISCRIBE_ECHO_DELAY_MS makes each recognition take that
// long, so that a test can stop an instance with work in flight.
#include <cstdlib>
#include <string>
#include <vector>

#include "service/platform/stop_signal.h"
#include "service/server_program.h"
#include "tests/service/support/fake_engines.h"

int main(int argc, char **argv) {
  using namespace ocr_service;
  block_stop_signals();
  ServerOptions defaults;
  defaults.client_id = LUMISCRIBE_API_KEY;
  defaults.client_secret = LUMISCRIBE_SECRET_KEY;
  const char *delay = std::getenv("LUMISCRIBE_ECHO_DELAY_MS");
  int delay_ms = delay ? std::atoi(delay) : 0;
  return server_program(std::vector<std::string>(argv + 1, argv + argc), defaults,
                        LUMISCRIBE_VERSION, [delay_ms](const ServerOptions &) -> EngineFactory {
                          return [delay_ms] {
                            return std::make_unique<testing::EchoEngine>(nullptr, delay_ms);
                          };
                        });
}
