// The load client of cluster_bench.sh: several clients send one picture for
// recognition over and over for a while, each on its own kept-alive
// connection with one token, and the figures are printed on one line:
//   ocr_load_client URL CLIENT_ID CLIENT_SECRET PICTURE CLIENTS SECONDS
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Base64 encodes each group of three bytes as four symbols, writing '+', '/' and '=' as %2B, %2F
// and %3D so the result can stand as a form field value; the 62-letter alphabet covers values 0 to
// 61 and the last two are chosen apart.
std::string percent_encoded_base64(const std::string &bytes) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t chunk = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size())
      chunk |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size())
      chunk |= static_cast<unsigned char>(bytes[i + 2]);
    for (int k = 0; k < 4; ++k) {
      // Symbol k needs byte k-1 of the group, so it becomes padding when that byte lies past the
      // end: for the two bytes "ab", k=3 checks 0+3-1=2 >= 2 and writes one %3D; a single byte
      // gets two.
      if (k >= 2 && i + k - 1 >= bytes.size()) {
        out += "%3D";
        continue;
      }
      int value = (chunk >> (18 - 6 * k)) & 63;
      out += value < 62 ? std::string(1, alphabet[value]) : value == 62 ? "%2B" : "%2F";
    }
  }
  return out;
}

// Shared by every client thread; the mutex guards both fields, and each thread adds to them once,
// when it finishes.
struct Totals {
  std::mutex mutex;
  std::vector<double> latencies_ms;
  int errors = 0;
};

// Takes one token, then posts the same body on the same kept-alive connection until END; latencies
// stay local and are merged under the lock once, so requests never wait on each other for it.
void run_client(const std::string &url, const std::string &credentials, const std::string &body,
                Clock::time_point end, Totals &totals) {
  httplib::Client client(url);
  client.enable_server_certificate_verification(false);
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  client.set_read_timeout(120);
  auto token_reply =
      client.Post("/oauth/2.0/token", credentials, "application/x-www-form-urlencoded");
  std::string token;
  if (token_reply) {
    std::size_t at = token_reply->body.find("\"access_token\":\"");
    if (at != std::string::npos) {
      // 16 is the length of the "access_token":" pattern, so AT lands on the token's first
      // character and the token runs to the next quote.
      at += 16;
      token = token_reply->body.substr(at, token_reply->body.find('"', at) - at);
    }
  }
  std::vector<double> latencies;
  // A client without a token counts one error and sends no recognition.
  int errors = token.empty() ? 1 : 0;
  while (!token.empty() && Clock::now() < end) {
    auto start = Clock::now();
    auto reply = client.Post("/rest/2.0/ocr/v1/accurate_basic?access_token=" + token, body,
                             "application/x-www-form-urlencoded");
    // Only a 200 reply with a words_result field is timed; any other reply counts as an error and
    // the loop goes on until END.
    if (!reply || reply->status != 200 ||
        reply->body.find("\"words_result\"") == std::string::npos) {
      ++errors;
      continue;
    }
    latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::lock_guard lock(totals.mutex);
  totals.latencies_ms.insert(totals.latencies_ms.end(), latencies.begin(), latencies.end());
  totals.errors += errors;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: %s URL CLIENT_ID CLIENT_SECRET PICTURE CLIENTS SECONDS\n",
                 argv[0]);
    return 2;
  }
  std::ifstream in(argv[4], std::ios::binary);
  std::string picture{std::istreambuf_iterator<char>(in), {}};
  std::string credentials = std::string("grant_type=client_credentials&client_id=") + argv[2] +
                            "&client_secret=" + argv[3];
  std::string body = "image=" + percent_encoded_base64(picture);
  int clients = std::stoi(argv[5]);
  auto start = Clock::now();
  auto end = start + std::chrono::seconds(std::stoi(argv[6]));
  Totals totals;
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c)
    threads.emplace_back([&] { run_client(argv[1], credentials, body, end, totals); });
  for (std::thread &thread : threads)
    thread.join();
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::vector<double> &l = totals.latencies_ms;
  std::sort(l.begin(), l.end());
  double median = l.empty() ? 0 : l[l.size() / 2];
  // Median takes the upper middle value; for 200 latencies the p95 index is 190, and the min keeps
  // it inside short lists, e.g. index 0 for one value.
  double p95 = l.empty() ? 0 : l[std::min(l.size() - 1, l.size() * 95 / 100)];
  // The rate divides successful recognitions by the whole run's time, token requests included.
  std::printf("%8.1f recognitions/s  median %7.2f ms  p95 %7.2f ms  (%zu in %.1f s, %d errors)\n",
              static_cast<double>(l.size()) / seconds, median, p95, l.size(), seconds,
              totals.errors);
  return 0;
}
