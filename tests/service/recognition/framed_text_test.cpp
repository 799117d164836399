// Screen text the way interfaces draw it, on pictures made here from the
// rendered fixture lines: a word in a bordered box (a button, a field, a
// tab), cells between table rules, a line after a small icon, light text on
// a dark panel inside a light window. A frame next to the text must neither
// be read as "|" or "[" nor change the characters beside it. Read by the
// server as it ships: Tesseract with the learned engine; and without the
// learned engine, plain lines still read right.
#include <gtest/gtest.h>

#include <algorithm>

#include "service/learned/learned_reader.h"
#include "service/picture/image_decode.h"
#include "service/picture/image_probe.h"
#include "service/recognition/recognizer.h"
#include "tests/service/support/grey_bmp.h"
#include "tests/service/support/test_server.h"

namespace ocr_service::testing {
namespace {

GreyImage fixture_grey(const std::string &name) {
  std::vector<std::uint8_t> bytes = read_fixture(name);
  std::optional<GreyImage> image = decode_image(bytes, probe_image(bytes).format);
  return image ? *image : GreyImage();
}

// `line` on a light ground with `margin` pixels around it.
GreyImage on_ground(const GreyImage &line, int margin, std::uint8_t ground = 255) {
  GreyImage out(line.width + 2 * margin, line.height + 2 * margin, ground);
  for (int y = 0; y < line.height; ++y)
    for (int x = 0; x < line.width; ++x)
      out.at(x + margin, y + margin) = line.at(x, y);
  return out;
}

// A border `thickness` pixels wide around the rectangle, its corners
// rounded off by `radius` pixels when asked.
void draw_frame(GreyImage &image, int left, int top, int right, int bottom, int thickness,
                int radius, std::uint8_t grey) {
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      int inside = std::min({x - left, right - 1 - x, y - top, bottom - 1 - y});
      if (inside >= thickness)
        continue;
      int dx = std::max({0, left + radius - x, x - (right - 1 - radius)});
      int dy = std::max({0, top + radius - y, y - (bottom - 1 - radius)});
      if (dx * dx + dy * dy > radius * radius)
        continue;
      image.at(x, y) = grey;
    }
  }
}

GreyImage framed(const GreyImage &line, int thickness, int radius, std::uint8_t grey) {
  GreyImage out = on_ground(line, 14);
  draw_frame(out, 6, 6, out.width - 6, out.height - 6, thickness, radius, grey);
  return out;
}

// Two lines side by side in the cells of a one-row table with rules all round.
GreyImage table_row(const GreyImage &first, const GreyImage &second) {
  int height = std::max(first.height, second.height) + 16;
  GreyImage out(first.width + second.width + 40, height + 20, 255);
  GreyImage a = on_ground(first, 0), b = on_ground(second, 0);
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      out.at(x + 14, y + 18) = a.at(x, y);
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x)
      out.at(x + first.width + 28, y + 18) = b.at(x, y);
  draw_frame(out, 6, 8, out.width - 6, out.height - 4, 1, 0, 160);
  for (int y = 8; y < out.height - 4; ++y)
    out.at(first.width + 20, y) = 160;
  return out;
}

// A 16 px icon (a filled rounded square with a light mark) before the line.
GreyImage after_icon(const GreyImage &line) {
  GreyImage out = on_ground(line, 10);
  GreyImage wider(out.width + 28, out.height, 255);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x)
      wider.at(x + 28, y) = out.at(x, y);
  int top = (wider.height - 16) / 2;
  for (int y = top; y < top + 16; ++y)
    for (int x = 8; x < 24; ++x)
      wider.at(x, y) = (x > 12 && x < 19 && y > top + 4 && y < top + 11) ? 230 : 70;
  return wider;
}

// The line as light text on a dark panel in the middle of a light window.
GreyImage on_dark_panel(const GreyImage &line) {
  GreyImage out = on_ground(line, 40);
  for (int y = 24; y < out.height - 24; ++y) {
    for (int x = 24; x < out.width - 24; ++x)
      out.at(x, y) = static_cast<std::uint8_t>(255 - out.at(x, y) * 200 / 255);
  }
  return out;
}

std::vector<std::string> words_of(const std::string &body) {
  std::vector<std::string> words;
  const std::string field = "\"words\":\"";
  for (std::size_t at = body.find(field); at != std::string::npos; at = body.find(field, at)) {
    at += field.size();
    words.push_back(body.substr(at, body.find('"', at) - at));
  }
  return words;
}

class FramedTextTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    limit_engine_threads();
    quiet_image_library();
    problem_ = new std::string(learned_engine_problem(LUMISCRIBE_LEARNED_DIR));
    server_ = new TestServer(
        1, 8, [] { return std::make_unique<Recognizer>("", LUMISCRIBE_LEARNED_DIR); });
  }
  static void TearDownTestSuite() {
    delete server_;
    delete problem_;
  }
  void SetUp() override {
    // scripts/setup fetches the engine; a tree without it says so here.
    ASSERT_EQ(*problem_, "") << "the learned engine is missing; run scripts/setup";
  }
  static TestServer *server_;
  static std::string *problem_;
};
TestServer *FramedTextTest::server_ = nullptr;
std::string *FramedTextTest::problem_ = nullptr;

const char *kChinese = "识别结果：文件已保存，共3页。";
const char *kEnglish = "Settings saved. Press OK to continue.";

TEST_F(FramedTextTest, ReadsTextInsideFramesCellsAfterIconsAndOnDarkPanels) {
  GreyImage chinese = fixture_grey("chinese_line.png"), english = fixture_grey("english_line.jpg");
  ASSERT_FALSE(chinese.empty());
  ASSERT_FALSE(english.empty());
  struct Case {
    const char *name;
    GreyImage picture;
    std::vector<std::string> lines;
  } cases[] = {
      {"square 1 px black frame", framed(chinese, 1, 0, 0), {kChinese}},
      {"rounded 2 px grey frame", framed(chinese, 2, 5, 150), {kChinese}},
      {"rounded 1 px light frame, English", framed(english, 1, 4, 190), {kEnglish}},
      {"square 2 px dark frame, English", framed(english, 2, 0, 40), {kEnglish}},
      {"table cells with rules", table_row(chinese, english), {kChinese, kEnglish}},
      {"a line after an icon", after_icon(chinese), {kChinese}},
      {"an English line after an icon", after_icon(english), {kEnglish}},
      {"light text on a dark panel", on_dark_panel(chinese), {kChinese}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (const char *endpoint : {"accurate_basic", "general_basic"}) {
      SCOPED_TRACE(endpoint);
      Reply reply = server_->recognize(endpoint, grey_bmp(c.picture));
      EXPECT_EQ(reply.status, 200);
      EXPECT_EQ(words_of(reply.body), c.lines);
    }
  }
}

// A server whose learned engine is missing reads with Tesseract alone.
TEST(LearnedFallbackTest, WithoutTheLearnedEngineLinesStillReadRight) {
  limit_engine_threads();
  EXPECT_NE(learned_engine_problem("/nonexistent/learned"), "");
  TestServer server(1, 4, [] { return std::make_unique<Recognizer>("", "/nonexistent/learned"); });
  struct Case {
    const char *picture, *text;
  } cases[] = {{"chinese_line.png", kChinese}, {"english_line.jpg", kEnglish}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.picture);
    Reply reply = server.recognize("accurate_basic", read_fixture(c.picture));
    EXPECT_EQ(words_of(reply.body), std::vector<std::string>{c.text});
  }
}

} // namespace
} // namespace ocr_service::testing
