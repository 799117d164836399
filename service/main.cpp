// lumiscribe-ocr-server: the OCR service protocol on a local recogniser, so
// that Lumiscribe works with no cloud account and no internet.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "service/learned/learned_reader.h"
#include "service/picture/image_decode.h"
#include "service/platform/environment.h"
#include "service/platform/stop_signal.h"
#include "service/platform/whole_file.h"
#include "service/recognition/left_behind.h"
#include "service/recognition/recognizer.h"
#include "service/server_program.h"

namespace {

using namespace ocr_service;

// The learned engine and the Tesseract models are found beside the program,
// never at a path of the machine that built it: a package keeps them in its
// own folder, a Debian install under /usr/lib, and the build tree links the
// engine scripts/learned-engine fetched beside the server it builds.
std::string default_learned_folder() {
  std::string folder = program_folder();
  if (folder.empty())
    return {};
  // /usr/bin's neighbour is named as /usr/lib/..., not /usr/bin/../lib/...,
  // in the log and --version.
  std::string beside_bin =
      (std::filesystem::path(folder).parent_path() / "lib" / "lumiscribe-ocr-server").string();
  for (std::string candidate : {folder + "/learned", beside_bin}) {
    if (LearnedFiles::in(candidate).present())
      return candidate;
  }
  return folder + "/learned"; // absent: the server says so once
}

// Empty: Tesseract's own default, the system's models.
std::string default_tessdata_folder() {
  std::string folder = program_folder();
  if (!folder.empty() && file_readable(folder + "/tessdata/chi_sim.traineddata"))
    return folder + "/tessdata";
  return {};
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
  defaults.tessdata_dir = default_tessdata_folder();
  return defaults;
}

// The workers share the models: the learned engine's loaded once, and
// Tesseract's in a pool whose first set starts loading now, beside the
// learned engine's load, for a server that answers soon after it starts.
EngineFactory recognizers(const ServerOptions &options) {
  auto models = std::make_shared<TesseractModelPool>(options.tessdata_dir);
  return [models, learned = options.learned_dir] {
    return std::make_unique<Recognizer>(models, learned);
  };
}

} // namespace

int main(int argc, char **argv) {
  block_stop_signals();
  limit_engine_threads();
  quiet_image_library();
  int status = server_program(std::vector<std::string>(argv + 1, argv + argc),
                              built_in_defaults(), LUMISCRIBE_VERSION, recognizers);
  // A page reading left behind at its deadline still reads with the models
  // and the library's own state: the process ends without tearing them down
  // under it.
  if (work_left_behind()) {
    std::fflush(nullptr);
    std::_Exit(status);
  }
  return status;
}
