// The server program around an engine: command line, certificate, token key,
// workers, the HTTP front and a graceful stop. main() chooses the engine, so
// that the same program runs with stand-in engines where a test needs them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "service/recognition/recognition_job.h"
#include "service/server_options.h"

namespace ocr_service {

// The engine factory for the options given (its model folder, say).
using EngineMaker = std::function<EngineFactory(const ServerOptions &)>;

// What main() returns. Expects block_stop_signals() to have been called.
int server_program(const std::vector<std::string> &arguments, const ServerOptions &defaults,
                   const std::string &version, const EngineMaker &make_engines);

} // namespace ocr_service
