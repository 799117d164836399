// lumiscribe-ocr-server: the OCR service protocol on a local recogniser, so
// that Lumiscribe works with no cloud account and no internet.
#include <string>
#include <vector>

#include "service/learned/learned_reader.h"
#include "service/picture/image_decode.h"
#include "service/platform/environment.h"
#include "service/platform/stop_signal.h"
#include "service/recognition/tesseract_engine.h"
#include "service/server_program.h"

namespace {

using namespace ocr_service;

// A package keeps the learned engine beside the program; a build tree uses
// the one scripts/setup fetched.
std::string default_learned_folder() {
  std::string folder = program_folder();
  if (!folder.empty() && LearnedFiles::in(folder + "/learned").present())
    return folder + "/learned";
  return LUMISCRIBE_LEARNED_DIR;
}

ServerOptions built_in_defaults() {
  ServerOptions defaults;
  // The program's built-in host names where it looks for this server; a
  // build for the cloud names a remote host, and then the default stays.
  std::string host;
  int port = 0;
  if (parse_listen_address(LUMISCRIBE_API_HOST, host, port) &&
      (host == "127.0.0.1" || host == "localhost" || host == "::1")) {
    defaults.host = host;
    defaults.port = port;
  }
  defaults.client_id = LUMISCRIBE_API_KEY;
  defaults.client_secret = LUMISCRIBE_SECRET_KEY;
  defaults.learned_dir = default_learned_folder();
  return defaults;
}

EngineFactory tesseract_engines(const ServerOptions &options) {
  return [tessdata = options.tessdata_dir, learned = options.learned_dir] {
    return std::make_unique<TesseractEngine>(tessdata, learned);
  };
}

} // namespace

int main(int argc, char **argv) {
  block_stop_signals();
  limit_engine_threads();
  quiet_image_library();
  return server_program(std::vector<std::string>(argv + 1, argv + argc), built_in_defaults(),
                        LUMISCRIBE_VERSION, tesseract_engines);
}
