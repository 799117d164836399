// The deployment in deploy/ as scripts/cluster runs it on loopback: nginx
// ends TLS and balances over instances of the real server program (with the
// echo engine, for exact answers at speed) that share one token key.
#include <gtest/gtest.h>

#include <httplib.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>

#include "tests/service/support/command_run_posix.h"
#include "tests/service/support/fake_engines.h"
#include "tests/service/support/test_server.h"

namespace ocr_service::testing {
namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path &path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

CommandRun run_cluster_script(const std::string &arguments) {
  return run_command(std::string(CLUSTER_SCRIPT) + " " + arguments);
}

// nginx and N instances, each with one worker, stopped again at the end of
// the test, or by the script's watchdog should this process die first.
class Cluster {
public:
  explicit Cluster(int instances, int queue = 16) {
    char pattern[] = "/tmp/lumiscribe-cluster-test-XXXXXX";
    if (const char *made = mkdtemp(pattern))
      dir_ = made;
    // The free port may be taken by someone else before nginx binds it.
    for (int attempt = 0; attempt < 3 && !started_; ++attempt) {
      port_ = free_loopback_port();
      CommandRun run =
          run_cluster_script("start --instances " + std::to_string(instances) +
                             " --listen 127.0.0.1:" + std::to_string(port_) + " --dir " + dir_ +
                             " --server " OCR_ECHO_SERVER_PROGRAM + " --workers 1 --queue " +
                             std::to_string(queue) + " --stop-with " + std::to_string(getpid()));
      started_ = run.exit_code == 0;
      output_ += run.out;
    }
  }
  ~Cluster() {
    run_cluster_script("stop --dir " + dir_);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  bool started() const { return started_; }
  const std::string &output() const { return output_; }
  int port() const { return port_; }
  int instance_port(int k) const { return std::stoi(instance_file(k, "port")); }
  pid_t instance_pid(int k) const { return std::stoi(instance_file(k, "pid")); }
  std::string instance_log(int k) const { return instance_file(k, "server.log"); }
  std::string access_log() const { return read_all(fs::path(dir_) / "nginx/logs/access.log"); }
  // nginx's own log and the one for the service's requests.
  std::string error_logs() const {
    return read_all(fs::path(dir_) / "nginx/logs/error.log") +
           read_all(fs::path(dir_) / "nginx/logs/lumiscribe-ocr-error.log");
  }
  bool restart(int k) {
    CommandRun run = run_cluster_script("restart " + std::to_string(k) + " --dir " + dir_);
    output_ += run.out;
    return run.exit_code == 0;
  }

private:
  std::string instance_file(int k, const std::string &name) const {
    return read_all(fs::path(dir_) / ("instance-" + std::to_string(k)) / name);
  }

  std::string dir_;
  std::string output_;
  int port_ = 0;
  bool started_ = false;
};

std::unique_ptr<httplib::Client> client_of(const std::string &scheme_host_port) {
  auto client = std::make_unique<httplib::Client>(scheme_host_port);
  client->enable_server_certificate_verification(false);
  client->set_keep_alive(true);
  client->set_tcp_nodelay(true);
  client->set_connection_timeout(10);
  client->set_read_timeout(60);
  client->set_write_timeout(60);
  return client;
}
std::unique_ptr<httplib::Client> through_nginx(const Cluster &cluster) {
  return client_of("https://127.0.0.1:" + std::to_string(cluster.port()));
}
std::unique_ptr<httplib::Client> straight_to(const Cluster &cluster, int k) {
  return client_of("http://127.0.0.1:" + std::to_string(cluster.instance_port(k)));
}

Reply post(httplib::Client &client, const std::string &target, const std::string &body) {
  auto result = client.Post(target, body, "application/x-www-form-urlencoded");
  if (!result)
    return {0, "transport error: " + httplib::to_string(result.error())};
  return {result->status, result->body};
}

Reply token_exchange(httplib::Client &client) {
  return post(client, "/oauth/2.0/token",
              "grant_type=client_credentials&client_id=" LUMISCRIBE_API_KEY
              "&client_secret=" LUMISCRIBE_SECRET_KEY);
}
std::string token_from(httplib::Client &client) {
  return json_field(token_exchange(client).body, "access_token");
}

// The echo engine names the endpoint, language, format and width it saw, so
// every answer shows whether it belongs to its request.
Reply recognize(httplib::Client &client, const std::string &token, const std::string &endpoint,
                int width) {
  return post(client, "/rest/2.0/ocr/v1/" + endpoint + "?access_token=" + token,
              "image=" + percent_encode(base64_of(png_header(width, 40))));
}
std::string echo_answer(const std::string &endpoint, int width) {
  return "{\"log_id\":N,\"words_result_num\":4,\"words_result\":[{\"words\":\"" +
         endpoint.substr(0, endpoint.find('_')) +
         "\"},{\"words\":\"CHN_ENG\"},{\"words\":\"png\"},{\"words\":\"" + std::to_string(width) +
         "\"}]}";
}

std::size_t count_of(const std::string &text, const std::string &part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

TEST(ClusterTest, TokenThroughNginxIsAcceptedByWhicheverInstanceServes) {
  Cluster cluster(2);
  ASSERT_TRUE(cluster.started()) << cluster.output();
  auto nginx = through_nginx(cluster);
  std::string token = token_from(*nginx);
  ASSERT_FALSE(token.empty());
  // Round robin over two instances: consecutive requests take turns.
  for (int width = 100; width < 106; ++width) {
    SCOPED_TRACE(width);
    Reply reply = recognize(*nginx, token, "general_basic", width);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(without_log_id(reply.body), echo_answer("general_basic", width));
  }
  for (int k : {1, 2}) {
    SCOPED_TRACE(k);
    EXPECT_GE(count_of(cluster.instance_log(k), "POST /rest/2.0/ocr/v1/general_basic 200 error=0"),
              1u);
    EXPECT_EQ(without_log_id(recognize(*straight_to(cluster, k), token, "accurate_basic", 77).body),
              echo_answer("accurate_basic", 77));
  }
  EXPECT_EQ(json_field(nginx->Get("/healthz")->body, "status"), "ok");
}

// Recognitions from several clients at once, each with a fresh token as
// Lumiscribe fetches one for every recognition, until stopped; every failure
// is kept.
class Load {
public:
  Load(int port, int clients) {
    for (int c = 0; c < clients; ++c)
      threads_.emplace_back([=, this] { run_client(port, c); });
  }
  ~Load() { stop(); }
  void stop() {
    stopping_ = true;
    for (std::thread &thread : threads_)
      if (thread.joinable())
        thread.join();
  }
  int done() const { return done_; }
  std::vector<std::string> failures() {
    std::lock_guard lock(mutex_);
    return failures_;
  }

private:
  void run_client(int port, int client) {
    auto nginx = client_of("https://127.0.0.1:" + std::to_string(port));
    for (int i = 0; !stopping_; ++i) {
      int width = 15 + (client * 389 + i) % 3000;
      std::string endpoint = i % 2 ? "general_basic" : "accurate_basic";
      Reply exchange = token_exchange(*nginx);
      std::string token = json_field(exchange.body, "access_token");
      Reply reply = token.empty() ? exchange : recognize(*nginx, token, endpoint, width);
      if (reply.status != 200 || without_log_id(reply.body) != echo_answer(endpoint, width)) {
        std::lock_guard lock(mutex_);
        failures_.push_back("client " + std::to_string(client) + " request " + std::to_string(i) +
                            (token.empty() ? " (token)" : "") + ": " +
                            std::to_string(reply.status) + " " + reply.body);
      }
      ++done_;
    }
  }

  std::atomic<bool> stopping_{false};
  std::atomic<int> done_{0};
  std::mutex mutex_;
  std::vector<std::string> failures_;
  std::vector<std::thread> threads_;
};

std::string lines_without(const std::string &text, const std::string &part) {
  std::string kept;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line.find(part) == std::string::npos)
      kept += line + "\n";
  return kept;
}

// Answers whose head went out with a 200 and whose body did not follow in
// full (body=SENT/LENGTH in the access log): their instance died while
// sending them, too late for nginx to try another.
std::string answers_cut_off(const std::string &access_log) {
  std::string cut_off;
  std::istringstream lines(access_log);
  for (std::string line; std::getline(lines, line);) {
    std::size_t body = line.find(" body=");
    std::size_t slash = line.find('/', body);
    if (body == std::string::npos || slash == std::string::npos)
      continue;
    std::string sent = line.substr(body + 6, slash - body - 6), length = line.substr(slash + 1);
    if (length != "-" && sent != length)
      cut_off += line + "\n";
  }
  return cut_off;
}

// Requests that nginx sent to a second instance: their upstream_status
// names two answers ("502, 200").
std::size_t retried_in(const std::string &access_log) {
  std::size_t retried = 0;
  std::istringstream lines(access_log);
  for (std::string line; std::getline(lines, line);) {
    std::size_t status = line.find("upstream_status=");
    if (status != std::string::npos && line.find(", ", status) < line.find(' ', status))
      ++retried;
  }
  return retried;
}

void pause_for(std::chrono::milliseconds span) {
  std::this_thread::sleep_for(span);
}

bool gone_within(pid_t pid, std::chrono::seconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (kill(pid, 0) != 0)
      return true;
    pause_for(std::chrono::milliseconds(50));
  }
  return false;
}

// How long after its return instance K answered its first recognition
// through nginx (printed for the record, not judged); -1: not within 5 s.
double first_work_after_return(const Cluster &cluster, int k) {
  const std::string served = "POST /rest/2.0/ocr/v1/";
  std::size_t before = count_of(cluster.instance_log(k), served);
  auto returned = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - returned < std::chrono::seconds(5)) {
    if (count_of(cluster.instance_log(k), served) > before)
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - returned).count();
    pause_for(std::chrono::milliseconds(10));
  }
  return -1;
}

std::string failure_report(const std::vector<std::string> &failures, const Cluster &cluster) {
  if (failures.empty())
    return {};
  return std::to_string(failures.size()) + " failed, the first: " + failures.front() +
         "\nnginx's retries and refusals:\n" +
         lines_without(cluster.access_log(), "upstream_status=200 ") +
         "answers cut off after their head:\n" + answers_cut_off(cluster.access_log()) +
         "nginx's errors:\n" + lines_without(cluster.error_logs(), "[notice]");
}

TEST(ClusterTest, KillReturnAndRollingRestartLoseNothing) {
  // Each recognition takes a little while, so that the instances are lost
  // with work in flight.
  setenv("LUMISCRIBE_ECHO_DELAY_MS", "5", 1);
  Cluster cluster(2);
  unsetenv("LUMISCRIBE_ECHO_DELAY_MS");
  ASSERT_TRUE(cluster.started()) << cluster.output();
  // Issued by instance 1 itself, for after its return.
  std::string early_token = token_from(*straight_to(cluster, 1));
  ASSERT_FALSE(early_token.empty());
  pid_t stopped = cluster.instance_pid(2);

  const auto step = std::chrono::milliseconds(1000);
  Load load(cluster.port(), 4);
  pause_for(step);
  ASSERT_EQ(kill(cluster.instance_pid(1), SIGKILL), 0);
  pause_for(step);
  ASSERT_TRUE(cluster.restart(1)) << cluster.output();
  double returned_after = first_work_after_return(cluster, 1);
  pause_for(step);
  ASSERT_TRUE(cluster.restart(2)) << cluster.output();
  pause_for(step);
  ASSERT_TRUE(cluster.restart(1)) << cluster.output();
  pause_for(step);
  load.stop();

  std::vector<std::string> failures = load.failures();
  EXPECT_TRUE(failures.empty()) << failure_report(failures, cluster);
  EXPECT_GE(returned_after, 0) << "instance 1 took no work after it came back";
  std::string access = cluster.access_log();
  // Refused connections, dropped requests and retries leave no token behind.
  EXPECT_EQ(access.find("access_token"), std::string::npos);
  EXPECT_EQ(cluster.error_logs().find("access_token"), std::string::npos) << cluster.error_logs();
  std::cout << "kill 1, return 1, restart 2, restart 1: " << load.done() << " recognitions, "
            << failures.size() << " lost, " << retried_in(access)
            << " requests sent on to a second instance; instance 1 took work " << returned_after
            << " s after it came back\n";

  // The graceful stop answered what it had and said so.
  ASSERT_TRUE(gone_within(stopped, std::chrono::seconds(60)));
  std::string stopped_log = cluster.instance_log(2);
  EXPECT_NE(stopped_log.find("lumiscribe-ocr-server: stopped\n"), std::string::npos) << stopped_log;
  EXPECT_EQ(
      without_log_id(recognize(*straight_to(cluster, 1), early_token, "general_basic", 99).body),
      echo_answer("general_basic", 99));
}

// Each instance takes one recognition at a time and lets two wait.
constexpr int kSlotsPerInstance = 3;

TEST(ClusterTest, AFullInstanceHandsTheRequestToAnother) {
  setenv("LUMISCRIBE_ECHO_DELAY_MS", "20", 1);
  Cluster cluster(2, kSlotsPerInstance - 1);
  unsetenv("LUMISCRIBE_ECHO_DELAY_MS");
  ASSERT_TRUE(cluster.started()) << cluster.output();
  // More clients than one instance holds, fewer than both do: round robin
  // alone overfills one instance now and then.
  Load load(cluster.port(), kSlotsPerInstance + 2);
  pause_for(std::chrono::seconds(4));
  load.stop();

  std::vector<std::string> failures = load.failures();
  EXPECT_TRUE(failures.empty()) << failure_report(failures, cluster);
  std::string access = cluster.access_log();
  std::size_t handed_on = count_of(access, "upstream_status=503, 200");
  EXPECT_GT(handed_on, 0u) << "no instance was ever full; the test shows nothing";
  std::cout << "above one instance's capacity: " << load.done() << " recognitions, "
            << failures.size() << " lost, " << handed_on << " handed on by a full instance\n";
}

TEST(ClusterTest, WhenEveryInstanceIsFullTheClientGetsErrorEighteen) {
  setenv("LUMISCRIBE_ECHO_DELAY_MS", "20", 1);
  Cluster cluster(2, kSlotsPerInstance - 1);
  unsetenv("LUMISCRIBE_ECHO_DELAY_MS");
  ASSERT_TRUE(cluster.started()) << cluster.output();
  Load load(cluster.port(), 3 * kSlotsPerInstance);
  pause_for(std::chrono::seconds(3));
  load.stop();

  std::vector<std::string> failures = load.failures();
  EXPECT_FALSE(failures.empty()) << "the cluster was never full";
  for (const std::string &failure : failures) {
    // The last instance's own answer, passed through: HTTP 503 with the
    // protocol's JSON, never nginx's page or its "no instance" error.
    SCOPED_TRACE(failure);
    std::string body = failure.substr(failure.find(": ") + 2);
    EXPECT_EQ(body.substr(0, 4), "503 ");
    EXPECT_EQ(without_log_id(body.substr(4)), error_body(18, "Open api qps request limit reached"));
  }
  std::cout << "far above capacity: " << load.done() << " recognitions, " << failures.size()
            << " answered error 18\n";
}

// A request that ends every instance it reaches (as a picture made to crash
// the server would) is tried on two instances, not handed round the whole
// pool; the instances it ended come back and serve.
TEST(ClusterTest, ARequestThatKillsItsInstanceReachesTwoAtMost) {
  constexpr int kFatalWidth = 666;
  setenv("LUMISCRIBE_ECHO_FATAL_WIDTH", std::to_string(kFatalWidth).c_str(), 1);
  Cluster cluster(3);
  unsetenv("LUMISCRIBE_ECHO_FATAL_WIDTH");
  ASSERT_TRUE(cluster.started()) << cluster.output();
  auto client = through_nginx(cluster);
  std::string token = token_from(*client);
  ASSERT_FALSE(token.empty());
  pid_t pids[] = {cluster.instance_pid(1), cluster.instance_pid(2), cluster.instance_pid(3)};

  Reply fatal = recognize(*client, token, "general_basic", kFatalWidth);
  EXPECT_NE(fatal.status, 200) << fatal.body;
  std::vector<int> ended;
  for (int k = 1; k <= 3; ++k) {
    if (gone_within(pids[k - 1], std::chrono::seconds(3)))
      ended.push_back(k);
  }
  EXPECT_EQ(ended.size(), 2u) << cluster.access_log();

  for (int k : ended)
    ASSERT_TRUE(cluster.restart(k)) << cluster.output();
  for (int width : {99, 100, 101}) {
    SCOPED_TRACE(width);
    EXPECT_EQ(without_log_id(recognize(*client, token, "general_basic", width).body),
              echo_answer("general_basic", width));
  }
}

} // namespace
} // namespace ocr_service::testing
