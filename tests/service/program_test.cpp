// The built lumiscribe-ocr-server: its command line, its start-up with the
// built-in credentials and a self-signed certificate made once and reused,
// and its request log.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "tests/service/support/command_run_posix.h"
#include "tests/service/support/fake_engines.h"
#include "tests/service/support/test_platform.h"
#include "tests/service/support/test_server.h"

namespace ocr_service::testing {
namespace {

namespace fs = std::filesystem;

CommandRun run_program(const std::string &arguments) {
  return run_command(std::string(OCR_SERVER_PROGRAM) + " " + arguments);
}

TEST(ProgramTest, CommandLine) {
  struct Case {
    const char *arguments;
    int exit_code;
    const char *says;
  } cases[] = {
      {"--help", 0, "--listen HOST:PORT"},
      {"--help", 0, "accurate_basic, general_basic, accurate and general (text lines) and\nqrcode"},
      {"--version", 0, "lumiscribe-ocr-server " LUMISCRIBE_VERSION},
      {"--version", 0, "code reader: ZXing-cpp"},
      {"--workers 0", 2, "--workers takes a number"},
      {"--listen nowhere", 2, "bad address for --listen"},
      {"--cert only.pem", 2, "--cert and --key go together"},
      {"--frobnicate 1", 2, "unknown option --frobnicate"},
      {"--plain-http --listen 0.0.0.0:8443", 2, "add --allow-plain-http-on-network"},
      {"--plain-http --listen 192.168.1.5:8443", 2, "add --allow-plain-http-on-network"},
      {"--allow-plain-http-on-network", 2, "goes with --plain-http"},
      {"--plain-http --cert c.pem --key k.pem", 2, "--plain-http takes no certificate"},
      {"--plain-http --balancer 10.244.0.0/33", 2, "bad address or range for --balancer"},
      {"--plain-http --listen 127.0.0.1:0 --token-key /nonexistent/key", 1,
       "cannot read the token key /nonexistent/key"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.arguments);
    CommandRun run = run_program(c.arguments);
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
  }
}

// The program started in the background with its log in a file.
class Started {
public:
  Started(const std::string &state_dir, int port, const fs::path &log)
      : Started(OCR_SERVER_PROGRAM, log,
                {"--listen", "127.0.0.1:" + std::to_string(port), "--workers", "1", "--state-dir",
                 state_dir}) {}
  Started(const char *program, const fs::path &log, const std::vector<std::string> &arguments) {
    std::vector<char *> argv{const_cast<char *>(program)};
    for (const std::string &argument : arguments)
      argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      dup2(fd, 2);
      execv(program, argv.data());
      _exit(127);
    }
  }
  ~Started() { stop(); }
  // SIGTERM ends it cleanly; the exit code says so.
  int stop() {
    if (pid_ <= 0)
      return exit_code_;
    kill(pid_, SIGTERM);
    return wait();
  }
  void signal(int number) { kill(pid_, number); }
  int wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return exit_code_;
  }

private:
  pid_t pid_ = -1;
  int exit_code_ = -1;
};

std::string read_all(const fs::path &path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool wait_for(const fs::path &log, const std::string &text) {
  for (int i = 0; i < 600; ++i) {
    if (read_all(log).find(text) != std::string::npos)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// Until the text is in the log count times.
bool wait_for_count(const fs::path &log, const std::string &text, int count) {
  for (int i = 0; i < 600; ++i) {
    std::string all = read_all(log);
    int found = 0;
    for (auto at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
      ++found;
    if (found >= count)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

Reply post(int port, const std::string &target, const std::string &body) {
  httplib::SSLClient client("127.0.0.1", port);
  client.enable_server_certificate_verification(false);
  client.set_read_timeout(300);
  auto result = client.Post(target, body, "application/x-www-form-urlencoded");
  if (!result)
    return {};
  return {result->status, result->body};
}

TEST(ProgramTest, ServesWithBuiltInClientAndKeepsItsCertificate) {
  fs::path dir = fs::path(test_cert_dir()) / "program";
  fs::path state = dir / "state", log = dir / "server.log";
  fs::create_directories(dir);
  int port = free_loopback_port();
  std::string token;
  {
    Started server(state.string(), port, log);
    ASSERT_TRUE(wait_for(log, "listening on")) << read_all(log);
    Reply reply = post(port, "/oauth/2.0/token",
                       "grant_type=client_credentials&client_id=" LUMISCRIBE_API_KEY
                       "&client_secret=" LUMISCRIBE_SECRET_KEY);
    ASSERT_EQ(reply.status, 200) << reply.body;
    std::size_t start = reply.body.find("\"access_token\":\"") + 16;
    token = reply.body.substr(start, reply.body.find('"', start) - start);
    Reply read = post(port, "/rest/2.0/ocr/v1/accurate_basic?access_token=" + token,
                      "image=" + percent_encode(base64_of(read_fixture("chinese_line.png"))));
    EXPECT_EQ(without_log_id(read.body),
              "{\"log_id\":N,\"words_result_num\":1,\"words_result\":[{\"words\":\"" +
                  split_lines(read_fixture_text("chinese_line.txt"))[0] + "\"}]}");
    EXPECT_EQ(server.stop(), 0);
  }
  std::string first_log = read_all(log);
  EXPECT_NE(first_log.find("made a certificate"), std::string::npos);
  EXPECT_NE(first_log.find("POST /oauth/2.0/token 200 error=0 "), std::string::npos) << first_log;
  EXPECT_NE(first_log.find("POST /rest/2.0/ocr/v1/accurate_basic 200 error=0 "), std::string::npos);
  EXPECT_EQ(first_log.find(token), std::string::npos) << "the log never shows a token";
  EXPECT_EQ(first_log.find(LUMISCRIBE_SECRET_KEY), std::string::npos);
  fs::path key = state / "ocr-server-key.pem";
  EXPECT_EQ(fs::status(key).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  std::string cert = read_all(state / "ocr-server-cert.pem");
  ASSERT_NE(cert.find("BEGIN CERTIFICATE"), std::string::npos);

  EXPECT_EQ(fs::status(state / "token-key").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  fs::remove(log);
  Started again(state.string(), port, log);
  ASSERT_TRUE(wait_for(log, "listening on")) << read_all(log);
  EXPECT_EQ(read_all(log).find("made a certificate"), std::string::npos);
  EXPECT_EQ(read_all(log).find("made a token key"), std::string::npos);
  EXPECT_EQ(read_all(state / "ocr-server-cert.pem"), cert);
  // The token from before the restart still passes: the request gets as far
  // as the missing picture.
  EXPECT_EQ(without_log_id(
                post(port, "/rest/2.0/ocr/v1/accurate_basic?access_token=" + token, "image=").body),
            error_body(216200, "empty image"));
  EXPECT_EQ(post(port, "/oauth/2.0/token", "grant_type=client_credentials&client_id=x").status,
            401);
}

// A token key or client secret that another user owns, or that its group or
// others may read or write, is refused with a message that names the fault;
// a client secret of the server's own replaces the built-in one.
TEST(ProgramTest, SecretFilesMustBeTheServersOwn) {
  fs::path dir = fs::path(test_cert_dir()) / "secret-files";
  fs::create_directories(dir);
  const uid_t stranger = 4242;
  struct Case {
    const char *name;
    const char *option;
    std::string contents;
    mode_t mode;
    bool strangers; // chowned to another user
    const char *says;
  } cases[] = {
      {"key-stranger", "--token-key", std::string(64, 'a'), 0600, true,
       "the token key FILE belongs to uid 4242, not to uid"},
      {"key-group-writable", "--token-key", std::string(64, 'a'), 0620, false,
       "the token key FILE may be written by other users"},
      {"key-others-writable", "--token-key", std::string(64, 'a'), 0602, false,
       "may be written by other users"},
      {"key-others-readable", "--token-key", std::string(64, 'a'), 0604, false,
       "may be read by other users"},
      {"secret-stranger", "--client-secret-file", "s3cret\n", 0400, true,
       "the client secret FILE belongs to uid 4242"},
      {"secret-group-writable", "--client-secret-file", "s3cret\n", 0620, false,
       "the client secret FILE may be written by other users"},
      {"secret-group-readable", "--client-secret-file", "s3cret\n", 0640, false,
       "may be read by other users"},
      {"secret-folder", "--client-secret-file", "", 0700, false, "is not a regular file"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.strangers && ::geteuid() != 0) {
      std::printf("skipped %s: only root can give a file to another user\n", c.name);
      continue;
    }
    fs::path file = dir / c.name;
    if (c.contents.empty())
      fs::create_directories(file);
    else
      std::ofstream(file) << c.contents;
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    if (c.strangers) {
      ASSERT_EQ(::chown(file.c_str(), stranger, stranger), 0);
    }
    CommandRun run = run_program(std::string("--plain-http --listen 127.0.0.1:0 --state-dir ") +
                                 (dir / "state").string() + " " + c.option + " " + file.string());
    EXPECT_EQ(run.exit_code, 1);
    std::string says = c.says;
    if (auto at = says.find("FILE"); at != std::string::npos)
      says.replace(at, 4, file.string());
    EXPECT_NE(run.out.find(says), std::string::npos) << run.out;
  }

  fs::path secret = dir / "client-secret", log = dir / "server.log";
  std::ofstream(secret) << "s3cret\n";
  fs::permissions(secret, fs::perms::owner_read);
  int port = free_loopback_port();
  Started server(OCR_ECHO_SERVER_PROGRAM, log,
                 {"--listen", "127.0.0.1:" + std::to_string(port), "--plain-http", "--state-dir",
                  (dir / "state").string(), "--client-secret-file", secret.string()});
  ASSERT_TRUE(wait_for(log, "listening on http://127.0.0.1:")) << read_all(log);
  httplib::Client client("127.0.0.1", port);
  auto token_with = [&](const std::string &client_secret) {
    auto result = client.Post("/oauth/2.0/token",
                              "grant_type=client_credentials&client_id=" LUMISCRIBE_API_KEY
                              "&client_secret=" +
                                  client_secret,
                              "application/x-www-form-urlencoded");
    return result ? result->status : -1;
  };
  EXPECT_EQ(token_with("s3cret"), 200);
  EXPECT_EQ(token_with(LUMISCRIBE_SECRET_KEY), 401);
}

// With --plain-http and no --balancer no address is trusted, loopback
// neither: any local user can connect from it, and one that held every
// connection would lock the balancer out.
TEST(ProgramTest, PlainHttpTrustsNoAddressByDefault) {
  fs::path dir = fs::path(test_cert_dir()) / "untrusted";
  fs::path log = dir / "server.log";
  fs::create_directories(dir);
  int port = free_loopback_port();
  Started server(OCR_ECHO_SERVER_PROGRAM, log,
                 {"--listen", "127.0.0.1:" + std::to_string(port), "--plain-http", "--state-dir",
                  (dir / "state").string()});
  ASSERT_TRUE(wait_for(log, "listening on http://127.0.0.1:")) << read_all(log);
  // 16 idle connections are let in, as from any one client; the 17th is
  // closed at once.
  std::vector<std::intptr_t> held;
  for (int i = 0; i < 17; ++i)
    held.push_back(connect_loopback(port, 2));
  char byte;
  ASSERT_GE(held.back(), 0);
  EXPECT_EQ(::recv(static_cast<int>(held.back()), &byte, 1, 0), 0) << "the 17th is closed";
  int open = 0;
  for (std::size_t i = 0; i + 1 < held.size(); ++i)
    open += held[i] >= 0 && ::recv(static_cast<int>(held[i]), &byte, 1, MSG_DONTWAIT) < 0;
  EXPECT_EQ(open, 16);
  for (std::intptr_t connection : held)
    close_connection(connection);
}

// SIGTERM with a recognition in flight: the health check turns to 503, no
// new connection is taken, the recognition is answered, and the program ends
// with exit code 0. Plain HTTP, as behind a balancer.
TEST(ProgramTest, StopsGracefullyOnSigterm) {
  fs::path dir = fs::path(test_cert_dir()) / "graceful";
  fs::path log = dir / "server.log";
  fs::create_directories(dir);
  int port = free_loopback_port();
  // Long enough that the draining window outlasts a loaded machine's delays.
  setenv("LUMISCRIBE_ECHO_DELAY_MS", "6000", 1);
  Started server(OCR_ECHO_SERVER_PROGRAM, log,
                 {"--listen", "127.0.0.1:" + std::to_string(port), "--plain-http", "--state-dir",
                  (dir / "state").string()});
  unsetenv("LUMISCRIBE_ECHO_DELAY_MS");
  ASSERT_TRUE(wait_for(log, "listening on http://127.0.0.1:")) << read_all(log);

  httplib::Client probe("127.0.0.1", port), worker("127.0.0.1", port);
  probe.set_keep_alive(true);
  for (httplib::Client *client : {&probe, &worker})
    client->set_read_timeout(60);
  auto healthy = probe.Get("/healthz");
  ASSERT_TRUE(healthy);
  EXPECT_EQ(healthy->status, 200);
  EXPECT_EQ(healthy->body, "{\"status\":\"ok\",\"in_flight\":0}");

  auto token = worker.Post("/oauth/2.0/token",
                           "grant_type=client_credentials&client_id=" LUMISCRIBE_API_KEY
                           "&client_secret=" LUMISCRIBE_SECRET_KEY,
                           "application/x-www-form-urlencoded");
  ASSERT_TRUE(token);
  Reply recognized;
  std::thread in_flight([&] {
    auto result = worker.Post("/rest/2.0/ocr/v1/general_basic?access_token=" +
                                  json_field(token->body, "access_token"),
                              "image=" + percent_encode(base64_of(png_header(321, 40))),
                              "application/x-www-form-urlencoded");
    if (result)
      recognized = {result->status, result->body};
  });
  bool started = false;
  int checks = 1;
  for (int i = 0; i < 600 && !started; ++i, ++checks) {
    auto health = probe.Get("/healthz");
    started = health && health->body.find("\"in_flight\":1") != std::string::npos;
    if (!started)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(started);
  // The server keeps a connection only if it is back waiting for its next
  // request when the stop comes; it is once it has logged the last answer.
  ASSERT_TRUE(wait_for_count(log, "GET /healthz 200", checks)) << read_all(log);
  server.signal(SIGTERM);
  ASSERT_TRUE(wait_for(log, "stopping: no new connections; recognitions in flight: 1"));
  // The connection the probe already has is still served while draining.
  auto draining = probe.Get("/healthz");
  ASSERT_TRUE(draining) << read_all(log);
  EXPECT_EQ(draining->status, 503);
  EXPECT_EQ(json_field(draining->body, "status"), "draining");
  EXPECT_FALSE(httplib::Client("127.0.0.1", port).Get("/healthz")) << "no new connection";

  in_flight.join();
  EXPECT_EQ(recognized.status, 200);
  EXPECT_EQ(without_log_id(recognized.body),
            "{\"log_id\":N,\"words_result_num\":4,\"words_result\":[{\"words\":\"general\"},"
            "{\"words\":\"CHN_ENG\"},{\"words\":\"png\"},{\"words\":\"321\"}]}");
  EXPECT_EQ(server.wait(), 0);
  EXPECT_NE(read_all(log).find("lumiscribe-ocr-server: stopped\n"), std::string::npos);
}

} // namespace
} // namespace ocr_service::testing
