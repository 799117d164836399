#include "service/front/http_server.h"

#include <httplib.h>
#include <openssl/ssl.h>

#include <charconv>
#include <chrono>
#include <thread>

#include "service/front/request_log.h"
#include "service/platform/connection_socket.h"
#include "service/wire/form.h"

namespace ocr_service {
namespace {

// What the logger needs to know about the request this thread is serving:
// httplib serves one request at a time per thread.
thread_local char request_error[48] = "0";

// Room for a chunked body's framing beside the largest body taken.
constexpr std::size_t kBodyFramingBytes = 1u << 20;

long milliseconds_since_start() {
  auto elapsed = std::chrono::steady_clock::now() - request_started_at();
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void set_request_error(std::string_view error) {
  std::size_t size = std::min(error.size(), sizeof request_error - 1);
  error.copy(request_error, size);
  request_error[size] = '\0';
}

constexpr std::size_t kBodyReserveBytes = 1u << 20;

void send(httplib::Response &res, const HttpAnswer &answer) {
  res.status = answer.status;
  res.set_content(answer.body, "application/json; charset=utf-8");
  set_request_error(answer.log_error);
}

std::optional<std::size_t> declared_length(const httplib::Request &req) {
  if (!req.has_header("Content-Length"))
    return std::nullopt;
  std::string text = req.get_header_value("Content-Length");
  std::size_t length = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
  if (error != std::errc() || end != text.data() + text.size())
    return SIZE_MAX;
  return length;
}

enum class BodyRead { whole, too_large, broken };

// The body. A declared length over the limit is refused before any of the
// body is read; a chunked body is read only up to the limit. A connection that
// breaks off (or is cut off for taking too long) leaves the body unfinished.
BodyRead read_body(const httplib::Request &req, const httplib::ContentReader &reader,
                   std::string &body) {
  auto length = declared_length(req);
  if (length && *length > kMaxBodyBytes)
    return BodyRead::too_large;
  // What a client declares is not trusted with memory before it has sent it.
  if (length)
    body.reserve(std::min<std::size_t>(*length, kBodyReserveBytes));
  bool too_large = false;
  bool read = reader([&](const char *data, std::size_t size) {
    if (body.size() + size > kMaxBodyBytes) {
      too_large = true;
      return false;
    }
    body.append(data, size);
    return true;
  });
  if (too_large)
    return BodyRead::too_large;
  return read ? BodyRead::whole : BodyRead::broken;
}

// httplib takes route patterns as regular expressions; the paths hold dots.
std::string exact_path(std::string_view path) {
  std::string pattern;
  for (char c : path) {
    if (std::string_view(".^$|()[]{}*+?\\").find(c) != std::string_view::npos)
      pattern.push_back('\\');
    pattern.push_back(c);
  }
  return pattern;
}

void refuse_large_body(OcrService &service, httplib::Response &res) {
  send(res, service.error(ErrorCode::image_size));
  // The rest of the body is still on its way; the connection cannot carry
  // another request after it.
  res.set_header("Connection", "close");
}

// The whole body, or false once the answer for a body that cannot be taken
// is set. From here on the request is being answered, with no deadline.
bool take_body(OcrService &service, const httplib::Request &req,
               const httplib::ContentReader &reader, httplib::Response &res, std::string &body) {
  switch (read_body(req, reader, body)) {
  case BodyRead::whole:
    ConnectionGuard::body_read();
    return true;
  case BodyRead::too_large:
    refuse_large_body(service, res);
    return false;
  case BodyRead::broken:
    // Nobody may be left to read it; the log says why the request ended.
    send(res, service.error(ErrorCode::internal));
    res.status = 408;
    res.set_header("Connection", "close");
    set_request_error("incomplete_body");
    return false;
  }
  return false;
}

// A body this server will not read: an encoded one (the HTTP library would
// inflate it, a few kilobytes into hundreds of megabytes, before any limit
// applies) or a multipart one (the protocol sends forms). Told from the head,
// before any of the body is read.
bool unreadable_body_kind(const httplib::Request &req) {
  std::string encoding = req.get_header_value("Content-Encoding");
  if (!encoding.empty() && encoding != "identity")
    return true;
  std::string type = req.get_header_value("Content-Type");
  return type.compare(0, 10, "multipart/") == 0 || type.compare(0, 10, "Multipart/") == 0;
}

void refuse_body_kind(OcrService &service, httplib::Response &res) {
  send(res, service.error(ErrorCode::invalid_param));
  res.status = 415;
  res.set_header("Connection", "close");
  set_request_error("unsupported_body");
}

// A head refused before the library reads it gets the protocol's error and
// the connection closes: the rest of the head is still on its way.
void refuse_head(OcrService &service, httplib::Stream &stream, HeadRead why) {
  int status = static_cast<int>(why);
  std::string body = service.error(ErrorCode::invalid_param).body;
  std::string reason = why == HeadRead::line_too_long ? "URI Too Long"
                                                       : "Request Header Fields Too Large";
  std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + reason +
                       "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
                       std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  stream.write(answer.data(), answer.size());
  write_log_line(format_log_line("-", "-", status,
                                 why == HeadRead::line_too_long ? "request_line_too_long"
                                                                : "head_too_large",
                                 milliseconds_since_start()));
}

// TLS 1.2 and 1.3 with forward-secret AEAD suites only: no static RSA key
// exchange, no CBC.
void use_forward_secret_suites(SSL_CTX *context) {
  SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
  SSL_CTX_set_cipher_list(context, "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
                                   "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
                                   "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305");
}

} // namespace

HttpServer::HttpServer(OcrService &service, const std::string &cert_file,
                       const std::string &key_file, const ConnectionLimits &limits)
    : service_(service), guard_(limits) {
  auto server = std::make_unique<TlsServer>(cert_file.c_str(), key_file.c_str(), front_settings());
  TlsServer *tls = server.get();
  listening_socket_ = [tls] { return tls->listening_socket(); };
  server_ = std::move(server);
  if (server_->is_valid()) {
    guard_.watch(tls->ssl_context());
    use_forward_secret_suites(tls->ssl_context());
  }
  configure();
}

HttpServer::HttpServer(OcrService &service, const ConnectionLimits &limits)
    : service_(service), guard_(limits) {
  auto server = std::make_unique<PlainServer>(front_settings());
  PlainServer *plain = server.get();
  listening_socket_ = [plain] { return plain->listening_socket(); };
  server_ = std::move(server);
  configure();
}

FrontSettings HttpServer::front_settings() {
  FrontSettings settings;
  settings.head.max_body_bytes = kMaxBodyBytes + kBodyFramingBytes;
  settings.guard = &guard_;
  settings.refuse = [this](httplib::Stream &stream, HeadRead why) {
    refuse_head(service_, stream, why);
  };
  return settings;
}

void HttpServer::configure() {
  server_->new_task_queue = [this] { return guard_.make_queue(); };
  // httplib writes a response's head and body separately; with Nagle's
  // algorithm the body would wait for the peer's delayed acknowledgement,
  // tens of milliseconds per request.
  server_->set_tcp_nodelay(true);
  server_->set_payload_max_length(kMaxBodyBytes);
  server_->set_read_timeout(30);
  server_->set_write_timeout(30);
  server_->set_keep_alive_timeout(10);
  // httplib closes a connection after five requests by default. A balancer
  // in front then opens a new connection every five requests, and a client
  // served directly pays for a TLS handshake as often.
  server_->set_keep_alive_max_count(100);
  add_routes();
}

HttpServer::~HttpServer() = default;

bool HttpServer::valid() const {
  return server_->is_valid();
}

void HttpServer::add_routes() {
  using httplib::ContentReader, httplib::Request, httplib::Response;
  server_->set_pre_routing_handler([this](const Request &req, Response &res) {
    set_request_error("0");
    ConnectionGuard::head_read();
    if (!unreadable_body_kind(req))
      return httplib::Server::HandlerResponse::Unhandled;
    refuse_body_kind(service_, res);
    return httplib::Server::HandlerResponse::Handled;
  });
  server_->set_exception_handler([this](const Request &, Response &res, std::exception_ptr) {
    // What went wrong inside stays in the server; the client gets the
    // protocol's answer for an internal error.
    res.headers.clear();
    send(res, service_.error(ErrorCode::internal));
    res.status = 500;
    res.set_header("Connection", "close");
    set_request_error("exception");
  });
  server_->set_expect_100_continue_handler([this](const Request &req, Response &res) {
    auto length = declared_length(req);
    if (!length || *length <= kMaxBodyBytes)
      return 100;
    refuse_large_body(service_, res);
    return res.status;
  });
  server_->Post(exact_path(kTokenPath),
                [this](const Request &req, Response &res, const ContentReader &reader) {
                  std::string body;
                  if (take_body(service_, req, reader, res, body))
                    send(res, service_.token(query_of(req.target), body));
                });
  for (auto [path, endpoint] :
       {std::pair{kAccuratePath, Endpoint::accurate}, std::pair{kGeneralPath, Endpoint::general},
        std::pair{kAccurateLocatedPath, Endpoint::accurate_located},
        std::pair{kGeneralLocatedPath, Endpoint::general_located}}) {
    server_->Post(exact_path(path), [this, endpoint = endpoint](const Request &req, Response &res,
                                                                const ContentReader &reader) {
      std::string body;
      if (take_body(service_, req, reader, res, body))
        send(res, service_.recognize(endpoint, query_of(req.target), body));
    });
  }
  server_->Get("/healthz", [this](const Request &, Response &res) {
    send(res, service_.health());
    res.set_header("Cache-Control", "no-store");
  });
  server_->set_error_handler([this](const Request &, Response &res) {
    // Unknown paths and methods. Answers of the endpoints themselves (the
    // token exchange's 400 and 401) keep their own body.
    if (!res.body.empty())
      return;
    if (res.status == 413)
      return refuse_large_body(service_, res);
    int status = res.status;
    send(res, service_.error(ErrorCode::unsupported_method));
    if (status != 404)
      res.status = status;
  });
  server_->set_logger([](const Request &req, const Response &res) {
    write_log_line(format_log_line(req.method.empty() ? "-" : req.method,
                                   req.path.empty() ? "-" : req.path, res.status, request_error,
                                   milliseconds_since_start()));
    set_request_error("0");
    ConnectionGuard::answered();
  });
}

int HttpServer::bind(const std::string &host, int port) {
  int bound = port == 0 ? server_->bind_to_any_port(host)
                        : (server_->bind_to_port(host, port) ? port : -1);
  // The library listens with a backlog of five.
  if (bound >= 0)
    raise_listen_backlog(listening_socket_());
  return bound;
}

bool HttpServer::run() {
  run_state_ = RunState::running;
  bool served = stop_requested_ || server_->listen_after_bind();
  run_state_ = RunState::ended;
  return served;
}

void HttpServer::stop() {
  stop_requested_ = true;
  while (run_state_ == RunState::running && !server_->is_running())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  server_->stop();
}

} // namespace ocr_service
