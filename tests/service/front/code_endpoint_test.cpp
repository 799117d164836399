// The qrcode endpoint over HTTPS against the server in process: its answer
// as the cloud gives it, its one option, and the errors every endpoint
// answers alike.
#include <gtest/gtest.h>

#include "service/codes/code_reader.h"
#include "service/front/code_endpoint.h"
#include "tests/service/support/fake_engines.h"
#include "tests/service/support/test_server.h"

namespace ocr_service::testing {
namespace {

class CodeEndpointTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    server_ = new TestServer(1, 4, [] { return std::make_unique<EchoEngine>(); });
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    if (!code_reader_present())
      GTEST_SKIP() << "this server is built without the code reader";
  }
  static TestServer *server_;
};
TestServer *CodeEndpointTest::server_ = nullptr;

std::string image_field(const std::vector<std::uint8_t> &bytes) {
  return "image=" + percent_encode(base64_of(bytes));
}

TEST_F(CodeEndpointTest, AnswersEachCodeWithItsKindAndText) {
  std::vector<std::uint8_t> png = read_fixture("codes/qrencode_qr_code.png");
  std::string text = split_lines(read_fixture_text("codes/qrencode_qr_code.txt")).at(0);
  Reply plain = server_->recognize("qrcode", png);
  EXPECT_EQ(plain.status, 200);
  EXPECT_EQ(without_log_id(plain.body),
            "{\"log_id\":N,\"codes_result_num\":1,\"codes_result\":[{\"type\":\"QR_CODE\","
            "\"text\":[\"" +
                text + "\"]}]}");
  Reply located = server_->recognize("qrcode", png, "&location=true");
  EXPECT_NE(located.body.find("\"location\":{\"top\":4,\"left\":4,\"width\":25,\"height\":25}"),
            std::string::npos)
      << located.body;
}

TEST_F(CodeEndpointTest, PictureWithoutCodesAnswersNone) {
  Reply reply = server_->recognize("qrcode", read_fixture("chinese_line.png"));
  EXPECT_EQ(without_log_id(reply.body),
            "{\"log_id\":N,\"codes_result_num\":0,\"codes_result\":[]}");
}

TEST_F(CodeEndpointTest, BadRequestsGetTheErrorsOfEveryEndpoint) {
  std::string token = server_->token();
  std::vector<std::uint8_t> png = read_fixture("codes/zxing_ean_8.png");
  struct Case {
    const char *name;
    std::string token, body;
    int code;
    const char *message;
  } cases[] = {
      {"no token", "", image_field(png), 110, "Access token invalid or no longer valid"},
      {"bad location", token, image_field(png) + "&location=yes", 216100, "invalid param"},
      {"no image", token, "location=true", 216101, "not enough param"},
      {"an address", token, "url=https%3A%2F%2Fexample.com%2Fa.png", 216102, "service not support"},
      {"empty image", token, "image=", 216200, "empty image"},
      {"not Base64", token, "image=%21%21%21%21", 216201, "image format error"},
      {"PNG cut short", token, image_field({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0}),
       216201, "image format error"},
      {"header only", token, image_field(png_header(100, 40)), 216201, "image format error"},
      {"too narrow", token, image_field(png_header(14, 40)), 216202, "image size error"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Reply reply = server_->post(std::string(kCodesPath) + "?access_token=" + c.token, c.body);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(without_log_id(reply.body), error_body(c.code, c.message));
  }
}

} // namespace
} // namespace ocr_service::testing
