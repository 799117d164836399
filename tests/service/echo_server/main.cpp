// lumiscribe-ocr-server with the echo engine in place of the recogniser: the
// whole server program, for tests and benchmarks that start many instances
// and count on exact answers at a speed the real engine cannot give on a
// small machine. LUMISCRIBE_ECHO_DELAY_MS makes each recognition take that
// long, so that a test can stop an instance with work in flight.
// LUMISCRIBE_ECHO_FATAL_WIDTH=N makes a picture N pixels wide end the
// instance at once, as a request that crashes a server would.
#include <cstdlib>
#include <string>
#include <vector>

#include "service/picture/image_probe.h"
#include "service/platform/stop_signal.h"
#include "service/server_program.h"
#include "tests/service/support/fake_engines.h"

namespace {

using namespace ocr_service;

class FatalWidthEngine final : public Engine {
public:
  FatalWidthEngine(int delay_ms, int fatal_width) : echo_(nullptr, delay_ms), fatal_(fatal_width) {}
  RecognitionOutcome recognize(const RecognitionJob &job) override {
    if (fatal_ > 0 && probe_image(job.image).width == fatal_)
      std::_Exit(70);
    return echo_.recognize(job);
  }

private:
  testing::EchoEngine echo_;
  int fatal_;
};

int number_from_environment(const char *name) {
  const char *value = std::getenv(name);
  return value ? std::atoi(value) : 0;
}

} // namespace

int main(int argc, char **argv) {
  block_stop_signals();
  ServerOptions defaults;
  defaults.client_id = LUMISCRIBE_API_KEY;
  defaults.client_secret = LUMISCRIBE_SECRET_KEY;
  int delay_ms = number_from_environment("LUMISCRIBE_ECHO_DELAY_MS");
  int fatal_width = number_from_environment("LUMISCRIBE_ECHO_FATAL_WIDTH");
  return server_program(std::vector<std::string>(argv + 1, argv + argc), defaults,
                        LUMISCRIBE_VERSION,
                        [delay_ms, fatal_width](const ServerOptions &) -> EngineFactory {
                          return [delay_ms, fatal_width] {
                            return std::make_unique<FatalWidthEngine>(delay_ms, fatal_width);
                          };
                        });
}
