#include "service/server_program.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <thread>

#include "service/access/certificate.h"
#include "service/access/token_issuer.h"
#include "service/access/token_key.h"
#include "service/codes/code_reader.h"
#include "service/front/http_server.h"
#include "service/front/ocr_service.h"
#include "service/front/worker_pool.h"
#include "service/learned/learned_reader.h"
#include "service/platform/private_file.h"
#include "service/platform/state_files.h"
#include "service/platform/stop_signal.h"
#include "service/platform/whole_file.h"
#include "service/readers/registered_readers.h"

namespace ocr_service {
namespace {

void say(const std::string &message) {
  std::fprintf(stderr, "lumiscribe-ocr-server: %s\n", message.c_str());
  std::fflush(stderr);
}

int fail(const std::string &message) {
  say(message);
  return 1;
}

std::string state_dir_of(const ServerOptions &options) {
  return options.state_dir.empty() ? default_state_dir() : options.state_dir;
}

TokenKey token_key_of(const ServerOptions &options) {
  TokenKey key = options.token_key_file.empty() ? ensure_token_key(state_dir_of(options))
                                                : read_token_key(options.token_key_file);
  if (key.created)
    say("made a token key in " + key.path);
  return key;
}

CertificateFiles certificate_of(const ServerOptions &options) {
  if (!options.cert_file.empty())
    return {options.cert_file, options.key_file, false, {}};
  CertificateFiles files = ensure_certificate(state_dir_of(options));
  if (files.created)
    say("made a certificate in " + state_dir_of(options));
  return files;
}

// The client secret from its file (its first line), or as given.
bool client_secret_of(const ServerOptions &options, std::string &secret, std::string &error) {
  if (options.client_secret_on_command_line)
    say("warning: --client-secret shows the secret to every local user; use "
        "--client-secret-file");
  secret = options.client_secret;
  if (options.client_secret_file.empty())
    return true;
  if (!file_readable(options.client_secret_file)) {
    error = "cannot read the client secret from " + options.client_secret_file;
    return false;
  }
  if (std::string problem = private_file_problem(options.client_secret_file); !problem.empty()) {
    error = "the client secret " + options.client_secret_file + " " + problem;
    return false;
  }
  std::string text;
  bool read = read_whole_file(options.client_secret_file, text, 65536);
  std::string line = text.substr(0, text.find('\n'));
  if (!read || line.size() > 4096) {
    error = "cannot read the client secret from " + options.client_secret_file;
    return false;
  }
  if (!line.empty() && line.back() == '\r')
    line.pop_back();
  if (line.empty()) {
    error = options.client_secret_file + " holds no client secret";
    return false;
  }
  secret = line;
  return true;
}

ConnectionLimits connection_limits_of(const ServerOptions &options) {
  ConnectionLimits limits;
  // Only the balancer named is trusted: with none named, every address is
  // capped, loopback too, since every local user can connect from it.
  limits.uncapped_addresses = options.balancer_addresses;
  return limits;
}

// Said once, when the server starts and in --version: a server that reads
// with Tesseract alone is slower and reads framed text worse, and whoever
// runs it should know why.
std::string learned_engine_state(const std::string &folder) {
  if (folder.empty())
    return "learned text engine: off; reading with Tesseract alone";
  std::string problem = learned_engine_problem(folder);
  if (!problem.empty())
    return "learned text engine unavailable (" + problem + "); reading with Tesseract alone";
  return "learned text engine: " + folder;
}

// --init-state: what a first start would make, made now, so that an operator
// can hand the same key to every instance before any of them starts.
int init_state(const ServerOptions &options) {
  CertificateFiles files = certificate_of(options);
  if (!files.error.empty())
    return fail(files.error);
  TokenKey key = token_key_of(options);
  if (!key.error.empty())
    return fail(key.error);
  std::printf("certificate %s\nprivate key %s\ntoken key %s\n", files.cert_file.c_str(),
              files.key_file.c_str(), key.path.c_str());
  return 0;
}

// answer_threads: as many recognitions as the worker pool runs and queues
// may wait for it at once; one more is answered busy by the pool.
std::unique_ptr<HttpServer> http_front(const ServerOptions &options, OcrService &service,
                                       int answer_threads, std::string &error) {
  ConnectionLimits limits = connection_limits_of(options);
  limits.answer_threads = answer_threads;
  if (options.plain_http)
    return std::make_unique<HttpServer>(service, limits);
  CertificateFiles files = certificate_of(options);
  if (!files.error.empty()) {
    error = files.error;
    return nullptr;
  }
  if (std::string problem = private_file_problem(files.key_file); !problem.empty()) {
    error = "the private key " + files.key_file + " " + problem;
    return nullptr;
  }
  auto server = std::make_unique<HttpServer>(service, files.cert_file, files.key_file, limits);
  if (!server->valid()) {
    error = "cannot use the certificate " + files.cert_file + " and key " + files.key_file;
    return nullptr;
  }
  return server;
}

// Serves until a stop request, then stops accepting connections, lets the
// requests in flight finish and returns.
int run(HttpServer &server, OcrService &service, const ServerOptions &options, int port,
        int workers) {
  say(std::string("listening on ") + (options.plain_http ? "http" : "https") + "://" +
      options.host + ":" + std::to_string(port) + " with " + std::to_string(workers) + " worker" +
      (workers == 1 ? "" : "s"));
  bool served;
  {
    StopWatcher watcher([&] {
      service.start_draining();
      say("stopping: no new connections; recognitions in flight: " +
          std::to_string(service.in_flight()));
      server.stop();
    });
    served = server.run();
  }
  if (!served)
    return fail("the server stopped unexpectedly");
  say("stopped");
  return 0;
}

int serve(const ServerOptions &options, const EngineFactory &make_engine) {
  say(learned_engine_state(options.learned_dir));
  TokenKey key = token_key_of(options);
  if (!key.error.empty())
    return fail(key.error);
  std::string secret, secret_error;
  if (!client_secret_of(options, secret, secret_error))
    return fail(secret_error);
  int workers =
      options.workers > 0 ? options.workers : std::max(1u, std::thread::hardware_concurrency());
  int queue = options.queue > 0 ? options.queue : 4 * workers;
  TokenIssuer tokens(system_clock_seconds, kTokenLifetimeSeconds, std::move(key.bytes));
  std::unique_ptr<WorkerPool> pool;
  try {
    pool = std::make_unique<WorkerPool>(workers, queue, registered_readers(make_engine));
  } catch (const std::exception &error) {
    return fail(error.what());
  }
  OcrService service({options.client_id, secret}, tokens, *pool, pool.get());
  service.set_job_time_limit(std::chrono::seconds(options.job_time_limit));
  service.set_busy_status(options.busy_status);
  std::string error;
  auto server = http_front(options, service, workers + queue + 1, error);
  if (!server)
    return fail(error);
  int port = server->bind(options.host, options.port);
  if (port < 0)
    return fail("cannot listen on " + options.host + ":" + std::to_string(options.port));
  return run(*server, service, options, port, workers);
}

} // namespace

int server_program(const std::vector<std::string> &arguments, const ServerOptions &defaults,
                   const std::string &version, const EngineMaker &make_engines) {
  ParsedOptions parsed = parse_server_options(arguments, defaults);
  if (!parsed.options) {
    std::fprintf(stderr, "lumiscribe-ocr-server: %s\n\n%s", parsed.error.c_str(),
                 usage_text().c_str());
    return 2;
  }
  const ServerOptions &options = *parsed.options;
  if (options.help) {
    std::fputs(usage_text().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("lumiscribe-ocr-server %s\n%s\ncode reader: %s\n", version.c_str(),
                learned_engine_state(options.learned_dir).c_str(),
                code_reader_present() ? "ZXing-cpp" : "not built in (qrcode answers 216102)");
    return 0;
  }
  if (options.init_state)
    return init_state(options);
  return serve(options, make_engines(options));
}

} // namespace ocr_service
