// The protocol over HTTPS against the server in process, with a stand-in
// engine: the token exchange, routing of the recognition endpoints and every
// error of the protocol.
#include <gtest/gtest.h>
#include <httplib.h>

#include "tests/service/support/fake_engines.h"
#include "tests/service/support/test_server.h"

namespace ocr_service::testing {
namespace {

// Every test in the suite shares one server and one engine-call counter. Both are made once,
// before the first test runs.
class ProtocolTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // One worker with room for eight waiting jobs. The concurrent test's eight threads each send
    // one request at a time, so they always fit. Every engine the factory makes adds to calls_ on
    // each call.
    server_ = new TestServer(1, 8, [] { return std::make_unique<EchoEngine>(&calls_); });
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  // Builds the body the engine's echoed lines give. The log id is written as N, because replies
  // are compared after without_log_id.
  static std::string answer(const std::vector<std::string> &lines) {
    std::string body = "{\"log_id\":N,\"words_result_num\":" + std::to_string(lines.size()) +
                       ",\"words_result\":[";
    for (std::size_t i = 0; i < lines.size(); ++i)
      body += (i ? ",{\"words\":\"" : "{\"words\":\"") + lines[i] + "\"}";
    return body + "]}";
  }

  static TestServer *server_;
  static std::atomic<int> calls_;
};
TestServer *ProtocolTest::server_ = nullptr;
std::atomic<int> ProtocolTest::calls_{0};

// The id and secret come from the support header, so the server and the tests agree on them.
const std::string kCredentials =
    std::string("client_id=") + kClientId + "&client_secret=" + kClientSecret;

// Each case must yield a fresh token of at least 32 printable bytes in a body of exactly three
// members.
TEST_F(ProtocolTest, TokenExchangeGivesPrintableRandomTokens) {
  struct Case {
    const char *name;
    std::string target, body;
  } cases[] = {
      {"fields in the body", "/oauth/2.0/token?", "grant_type=client_credentials&" + kCredentials},
      {"fields in the query", "/oauth/2.0/token?grant_type=client_credentials&" + kCredentials, ""},
      {"unknown fields ignored", "/oauth/2.0/token",
       "scope=x&grant_type=client_credentials&" + kCredentials},
  };
  // Starts empty, so the first token is compared against an empty string.
  std::string previous;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Reply reply = server_->post(c.target, c.body);
    EXPECT_EQ(reply.status, 200);
    std::string token = json_field(reply.body, "access_token");
    EXPECT_GE(token.size(), 32u);
    // Every byte must lie strictly between space and DEL: printable, with no space in it.
    for (char ch : token)
      EXPECT_TRUE(ch > ' ' && ch < 0x7F) << reply.body;
    // expires_in is 2592000 seconds, 30 × 86400, or thirty days; TokensExpireWithTheClock relies
    // on the same figure.
    EXPECT_EQ(reply.body, "{\"access_token\":\"" + token +
                              "\",\"expires_in\":2592000,\"scope\":\"" +
                              json_field(reply.body, "scope") + "\"}");
    EXPECT_NE(token, previous);
    previous = token;
    // Clients of the cloud service send access_token only for this scope.
    std::string scope = " " + json_field(reply.body, "scope") + " ";
    EXPECT_NE(scope.find(" brain_all_scope "), std::string::npos) << scope;
  }
}

// A wrong id, a missing id and a wrong secret all give the same 401 answer. A wrong or missing
// grant_type gives 400 unsupported_grant_type, even when the credentials are right.
TEST_F(ProtocolTest, TokenExchangeRefusesWrongClientsAndGrants) {
  struct Case {
    std::string body;
    int status;
    std::string answer;
  } cases[] = {
      {"grant_type=client_credentials&client_id=someone&client_secret=" +
           std::string(kClientSecret),
       401, R"({"error":"invalid_client","error_description":"Client authentication failed"})"},
      {"grant_type=client_credentials&client_secret=" + std::string(kClientSecret), 401,
       R"({"error":"invalid_client","error_description":"Client authentication failed"})"},
      {"grant_type=client_credentials&client_id=" + std::string(kClientId) + "&client_secret=wrong",
       401, R"({"error":"invalid_client","error_description":"Client authentication failed"})"},
      {"grant_type=password&" + kCredentials, 400,
       R"({"error":"unsupported_grant_type","error_description":"The authorization grant type is not supported"})"},
      {kCredentials, 400,
       R"({"error":"unsupported_grant_type","error_description":"The authorization grant type is not supported"})"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.body);
    Reply reply = server_->post("/oauth/2.0/token", c.body);
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(reply.body, c.answer);
  }
}

// The endpoint picks the model and language_type passes through unchanged. auto_detect on
// accurate_basic and detect_language=true on general_basic both reach the engine as detect.
// detect_language=true is ignored on accurate_basic, and an explicit language_type wins over it.
TEST_F(ProtocolTest, RecognitionRoutesEndpointLanguageAndFormat) {
  auto png = png_header(120, 40);
  struct Case {
    std::string endpoint, fields;
    std::vector<std::string> lines;
  } cases[] = {
      {"accurate_basic", "", {"accurate", "CHN_ENG", "png", "120"}},
      {"general_basic", "", {"general", "CHN_ENG", "png", "120"}},
      {"accurate_basic", "&language_type=ENG", {"accurate", "ENG", "png", "120"}},
      {"general_basic",
       "&language_type=CHN_ENG&detect_direction=false&probability=false",
       {"general", "CHN_ENG", "png", "120"}},
      {"general_basic", "&language_type=JAP", {"general", "JAP", "png", "120"}},
      {"accurate_basic", "&language_type=KOR", {"accurate", "KOR", "png", "120"}},
      {"general_basic", "&language_type=FRE", {"general", "FRE", "png", "120"}},
      {"general_basic", "&language_type=SPA", {"general", "SPA", "png", "120"}},
      {"general_basic", "&language_type=POR", {"general", "POR", "png", "120"}},
      {"general_basic", "&language_type=GER", {"general", "GER", "png", "120"}},
      {"general_basic", "&language_type=ITA", {"general", "ITA", "png", "120"}},
      {"accurate_basic", "&language_type=RUS", {"accurate", "RUS", "png", "120"}},
      {"accurate_basic", "&language_type=auto_detect", {"accurate", "detect", "png", "120"}},
      {"general_basic", "&detect_language=true", {"general", "detect", "png", "120"}},
      {"accurate_basic", "&detect_language=true", {"accurate", "CHN_ENG", "png", "120"}},
      {"general_basic", "&detect_language=false", {"general", "CHN_ENG", "png", "120"}},
      // A language given is a language known.
      {"general_basic",
       "&detect_language=true&language_type=ENG",
       {"general", "ENG", "png", "120"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.endpoint + c.fields);
    Reply reply = server_->recognize(c.endpoint, png, c.fields);
    EXPECT_EQ(reply.status, 200);
    // The log id differs per request, so it is masked before comparing.
    EXPECT_EQ(without_log_id(reply.body), answer(c.lines));
  }
}

TEST_F(ProtocolTest, TokenAndFieldsMayComeInEitherPlace) {
  std::string token = server_->token();
  // Percent-encoding keeps Base64's '+' and '/' intact through form decoding.
  std::string image = "image=" + percent_encode(base64_of(png_header(99, 40)));
  Reply in_body =
      server_->post("/rest/2.0/ocr/v1/accurate_basic", image + "&access_token=" + token);
  EXPECT_EQ(without_log_id(in_body.body), answer({"accurate", "CHN_ENG", "png", "99"}));
  // A client that sends Base64 unencoded has its '+' turned into spaces.
  std::string raw = base64_of(png_header(0xFBFF, 40));
  ASSERT_NE(raw.find('+'), std::string::npos);
  Reply unencoded =
      server_->post("/rest/2.0/ocr/v1/general_basic?access_token=" + token, "image=" + raw);
  // The mangled picture is answered with 216202 and is not recognized.
  EXPECT_EQ(without_log_id(unencoded.body), error_body(216202, "image size error"));
}

TEST_F(ProtocolTest, QueryWithASecondQuestionMarkIsServed) {
  // As the cloud service's Node SDK sends it; the second request on the same
  // kept-alive connection is mended too.
  httplib::SSLClient client("127.0.0.1", server_->port());
  // The test server's certificate cannot be verified by this client.
  client.enable_server_certificate_verification(false);
  // Keep-alive makes both posts share one connection, so the mending must hold for a later request
  // on it, not only the first.
  client.set_keep_alive(true);
  std::string body = "image=" + percent_encode(base64_of(png_header(101, 40)));
  // The token is followed by a second '?'. The reader turns it into '&', so the token ends where
  // that '?' stood.
  std::string query = "?aipSdk=node&access_token=" + server_->token() + "?aipSdk=node";
  for (const char *endpoint : {"accurate_basic", "general_basic"}) {
    SCOPED_TRACE(endpoint);
    auto reply = client.Post(std::string("/rest/2.0/ocr/v1/") + endpoint + query, body,
                             "application/x-www-form-urlencoded");
    ASSERT_TRUE(reply);
    EXPECT_EQ(without_log_id(reply->body),
              answer({endpoint[0] == 'a' ? "accurate" : "general", "CHN_ENG", "png", "101"}));
  }
}

// Every protocol error comes back with HTTP 200 and its code in the body. The counter check at the
// end proves that none of these requests reached an engine.
TEST_F(ProtocolTest, RecognitionErrorsFollowTheTable) {
  std::string token = server_->token();
  std::string tampered = token;
  // Changes one character to a different letter, so the token keeps its length and alphabet but no
  // longer matches what the server issued.
  tampered[10] = tampered[10] == 'a' ? 'b' : 'a';
  auto image = [](const std::vector<std::uint8_t> &bytes) {
    return "image=" + percent_encode(base64_of(bytes));
  };
  // A hundred 'x' bytes are valid Base64 input once encoded, but they do not form a picture.
  std::vector<std::uint8_t> text(100, 'x');
  struct Case {
    const char *name;
    std::string token, body;
    int code;
    const char *message;
  } cases[] = {
      {"no token", "", image(png_header(100, 40)), 110, "Access token invalid or no longer valid"},
      {"made-up token", "abc", image(png_header(100, 40)), 110,
       "Access token invalid or no longer valid"},
      {"tampered token", tampered, image(png_header(100, 40)), 110,
       "Access token invalid or no longer valid"},
      {"unknown language", token, image(png_header(100, 40)) + "&language_type=JPN", 216100,
       "invalid param"},
      {"no image", token, "language_type=ENG", 216101, "not enough param"},
      {"empty image", token, "image=", 216200, "empty image"},
      {"not Base64", token, "image=%21%21%21%21", 216201, "image format error"},
      {"not a picture", token, image(text), 216201, "image format error"},
      {"GIF", token, image({'G', 'I', 'F', '8', '9', 'a', 20, 0, 20, 0}), 216201,
       "image format error"},
      {"PNG cut short", token, image({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0}), 216201,
       "image format error"},
      {"too narrow", token, image(png_header(14, 40)), 216202, "image size error"},
      {"too tall", token, image(png_header(100, 8193)), 216202, "image size error"},
      {"more pixels than a recognition may hold", token, image(png_header(8192, 8192)), 216202,
       "image size error"},
      {"header claims a huge picture", token, image(png_header(0x7FFFFFFF, 0x7FFFFFFF)), 216202,
       "image size error"},
  };
  // Read before the loop; the check after it shows every case was refused before recognition.
  int calls_before = calls_;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Reply reply = server_->post("/rest/2.0/ocr/v1/accurate_basic?access_token=" + c.token, c.body);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(without_log_id(reply.body), error_body(c.code, c.message));
  }
  EXPECT_EQ(calls_, calls_before) << "no refused picture reaches an engine";
}

// The locating endpoints, named without _basic, add a box to every line.
TEST_F(ProtocolTest, LocatingEndpointsAnswerWithEachLinesBox) {
  struct Case {
    std::string endpoint, fields;
    std::vector<std::string> lines;
  } cases[] = {
      {"accurate", "", {"accurate", "CHN_ENG", "png", "120"}},
      {"general", "&language_type=ENG", {"general", "ENG", "png", "120"}},
      {"general", "&detect_language=true", {"general", "detect", "png", "120"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.endpoint);
    Reply reply = server_->recognize(c.endpoint, png_header(120, 40), c.fields);
    std::string body = without_log_id(reply.body);
    // The stand-in engine's lines have no box: each is at 0,0 and empty.
    std::string expected = answer(c.lines);
    // Each line object ends with the closing quote of its words followed by '}'. The box is
    // inserted between the two. Moving on by the inserted length plus 2 steps past that '}', so
    // the same spot is not found again.
    for (std::size_t at = 0; (at = expected.find("\"}", at)) != std::string::npos;) {
      std::string location = ",\"location\":{\"left\":0,\"top\":0,\"width\":0,\"height\":0}";
      expected.insert(at + 1, location);
      at += location.size() + 2;
    }
    EXPECT_EQ(body, expected);
  }
}

// Boolean fields take only lowercase true or false, so yes, 1 and TRUE are refused. An empty or
// unknown granularity is refused, language_type is case-sensitive, and a NUL byte is refused. Each
// case gives 216100 and never reaches an engine.
TEST_F(ProtocolTest, BadValuesOfEveryParameterAreRefused) {
  struct Case {
    const char *endpoint, *fields;
  } cases[] = {
      {"accurate_basic", "&detect_direction=yes"},
      {"general_basic", "&probability=1"},
      {"general_basic", "&paragraph=TRUE"},
      {"accurate", "&recognize_granularity=tiny"},
      {"general", "&recognize_granularity="},
      {"general", "&vertexes_location=on"},
      {"accurate", "&language_type=chn_eng"},
      // Telling the language from the picture is accurate_basic's alone.
      {"general_basic", "&language_type=auto_detect"},
      {"accurate", "&language_type=auto_detect"},
      {"general_basic", "&detect_language=1"},
      {"accurate_basic", "&language_type=%00"},
  };
  int calls_before = calls_;
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.endpoint) + c.fields);
    Reply reply = server_->recognize(c.endpoint, png_header(100, 40), c.fields);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(without_log_id(reply.body), error_body(216100, "invalid param"));
  }
  EXPECT_EQ(calls_, calls_before) << "no refused request reaches an engine";
}

// url, pdf_file and ofd_file are answered 216102 when they come without a picture. With a picture
// present, the url is ignored and recognition goes ahead.
TEST_F(ProtocolTest, AddressesAndDocumentsAreNotFetched) {
  std::string token = server_->token();
  std::string picture = "image=" + percent_encode(base64_of(png_header(100, 40)));
  struct Case {
    const char *endpoint;
    std::string body;
    std::string answer;
  } cases[] = {
      {"accurate_basic", "url=https%3A%2F%2Fexample.com%2Fa.png",
       error_body(216102, "service not support")},
      {"general", "url=https%3A%2F%2Fexample.com%2Fa.png&recognize_granularity=small",
       error_body(216102, "service not support")},
      {"accurate_basic", "pdf_file=JVBERi0xLjQ%3D", error_body(216102, "service not support")},
      {"general_basic", "ofd_file=UEsDBA%3D%3D", error_body(216102, "service not support")},
      // With a picture, the address is not needed.
      {"general_basic", picture + "&url=https%3A%2F%2Fexample.com%2Fa.png",
       answer({"general", "CHN_ENG", "png", "100"})},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.body);
    Reply reply = server_->post(
        std::string("/rest/2.0/ocr/v1/") + c.endpoint + "?access_token=" + token, c.body);
    EXPECT_EQ(without_log_id(reply.body), c.answer);
  }
}

TEST_F(ProtocolTest, EncodedPictureOverTenMegabytesIsRefused) {
  // The value is 10485760 + 4 'A' bytes. That is a multiple of four, so it is well-formed Base64
  // and only its length can cause the refusal.
  std::string body = "image=" + std::string((10u << 20) + 4, 'A');
  Reply reply =
      server_->post("/rest/2.0/ocr/v1/general_basic?access_token=" + server_->token(), body);
  EXPECT_EQ(without_log_id(reply.body), error_body(216202, "image size error"));
}

TEST_F(ProtocolTest, BodyOverTwelveMegabytesIsRefusedBeforeItArrives) {
  // Only the head is sent: the answer must come without waiting for the body.
  std::string request = "POST /rest/2.0/ocr/v1/accurate_basic?access_token=" + server_->token() +
                        " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                        "Content-Type: application/x-www-form-urlencoded\r\n"
                        "Content-Length: 13000000\r\n\r\nimage=AAAA";
  std::string response = raw_exchange(server_->port(), request);
  // rfind at position 0 tests only for a prefix: the status line must start the response.
  EXPECT_EQ(response.rfind("HTTP/1.1 200", 0), 0u) << response;
  std::size_t body = response.find("\r\n\r\n");
  ASSERT_NE(body, std::string::npos);
  EXPECT_EQ(without_log_id(response.substr(body + 4)), error_body(216202, "image size error"));
}

// An unknown endpoint, a malformed version segment, GET on a recognition path and the root path
// all give 404 with error 3.
TEST_F(ProtocolTest, UnknownMethodsAndPathsAreRefused) {
  struct Case {
    std::string target;
    bool post;
  } cases[] = {{"/rest/2.0/ocr/v1/handwriting", true},
               {"/rest/2x0/ocr/v1/accurate_basic", true},
               {"/rest/2.0/ocr/v1/accurate_basic", false},
               {"/", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.target);
    Reply reply = c.post ? server_->post(c.target, "") : server_->get(c.target);
    EXPECT_EQ(reply.status, 404);
    EXPECT_EQ(without_log_id(reply.body), error_body(3, "Unsupported openapi method"));
  }
}

TEST_F(ProtocolTest, TokensExpireWithTheClock) {
  std::string token = server_->token();
  // Captures token by reference, so the token fetched later is the one sent.
  auto ask = [&] {
    return without_log_id(server_
                              ->post("/rest/2.0/ocr/v1/accurate_basic?access_token=" + token,
                                     "image=" + percent_encode(base64_of(png_header(100, 40))))
                              .body);
  };
  // One second short of thirty days the token still works; at exactly 2592000 seconds it has
  // expired, with error 111. The suite's server keeps the advanced clock afterwards.
  server_->advance_clock(2592000 - 1);
  EXPECT_EQ(ask(), answer({"accurate", "CHN_ENG", "png", "100"}));
  server_->advance_clock(1);
  EXPECT_EQ(ask(), error_body(111, "Access token expired"));
  // A token fetched now is good for its own thirty days.
  token = server_->token();
  EXPECT_EQ(ask(), answer({"accurate", "CHN_ENG", "png", "100"}));
}

TEST_F(ProtocolTest, ConcurrentRequestsEachGetTheirOwnAnswer) {
  constexpr int kThreads = 8, kRequests = 4;
  std::vector<std::thread> threads;
  std::atomic<int> right{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRequests; ++i) {
        // i stays below 10, so 100 + t*10 + i gives every one of the 32 requests a distinct width.
        // An answer carrying another request's width would not count as right.
        std::uint32_t width = 100 + t * 10 + i;
        Reply reply =
            server_->recognize(i % 2 ? "general_basic" : "accurate_basic", png_header(width, 40));
        if (without_log_id(reply.body) ==
            answer({i % 2 ? "general" : "accurate", "CHN_ENG", "png", std::to_string(width)}))
          ++right;
      }
    });
  }
  for (std::thread &thread : threads)
    thread.join();
  EXPECT_EQ(right, kThreads * kRequests);
}

TEST(ProtocolLimitsTest, FullQueueAnswersQpsLimit) {
  Gate gate;
  // A server of its own with one worker and one queue slot. Its engine blocks until the gate
  // opens.
  TestServer server(1, 1, [&gate] { return std::make_unique<GateEngine>(gate); });
  auto picture = png_header(100, 40);
  // One request on the worker, one waiting: the queue is full.
  std::thread first([&] {
    EXPECT_NE(server.recognize("accurate_basic", picture).body.find("done"), std::string::npos);
  });
  // Waits until the first request is inside the engine, holding the only worker.
  gate.wait_for_waiters(1);
  std::thread second([&] {
    EXPECT_NE(server.recognize("general_basic", picture).body.find("done"), std::string::npos);
  });
  // Polls until the second request sits in the queue, leaving no room.
  while (server.jobs_waiting() < 1)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::string refused = server.recognize("accurate_basic", picture).body;
  // With the worker busy and the queue full, the third request is refused at once with error 18
  // instead of waiting.
  EXPECT_EQ(without_log_id(refused), error_body(18, "Open api qps request limit reached"));
  // Opening the gate lets both held requests finish; their answers carry "done".
  gate.open();
  first.join();
  second.join();
}

TEST(ProtocolLimitsTest, EngineFailureIsAnInternalError) {
  TestServer server(1, 1, [] { return std::make_unique<ThrowingEngine>(); });
  Reply reply = server.recognize("accurate_basic", png_header(100, 40));
  // An exception from the engine becomes 282000 internal error in the body.
  EXPECT_EQ(without_log_id(reply.body), error_body(282000, "internal error"));
}

} // namespace
} // namespace ocr_service::testing
