// Real recognition over HTTPS: rendered fixtures (Chinese and English lines,
// PNG, JPEG, 24-bit BMP and the program's own 44-byte-header BMP, dark
// themes, a ruled table, symbols, other languages, turned pictures) read by
// Tesseract workers in the server, and where the lines and characters lie.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "service/picture/image_decode.h"
#include "service/picture/quarter_turn.h"
#include "service/recognition/recognizer.h"
#include "tests/service/support/grey_bmp.h"
#include "tests/service/support/test_server.h"

namespace ocr_service::testing {
namespace {

class RecognitionTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    limit_engine_threads();
    quiet_image_library();
    server_ = new TestServer(2, 8, [] { return std::make_unique<Recognizer>(""); });
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  static std::string answer(const std::vector<std::string> &lines) {
    std::string body = "{\"log_id\":N,\"words_result_num\":" + std::to_string(lines.size()) +
                       ",\"words_result\":[";
    for (std::size_t i = 0; i < lines.size(); ++i)
      body += (i ? ",{\"words\":\"" : "{\"words\":\"") + lines[i] + "\"}";
    return body + "]}";
  }
  static std::string expected(const std::string &picture) {
    return answer(split_lines(read_fixture_text(picture.substr(0, picture.rfind('.')) + ".txt")));
  }

  static TestServer *server_;
};
TestServer *RecognitionTest::server_ = nullptr;

TEST_F(RecognitionTest, ReadsRenderedLinesInEveryFormat) {
  struct Case {
    const char *picture, *endpoint, *fields;
  } cases[] = {
      {"chinese_line.png", "accurate_basic", ""},
      {"chinese_line.png", "general_basic", ""},
      {"english_line.jpg", "accurate_basic", "&language_type=ENG"},
      {"english_line.jpg", "accurate_basic", ""},
      {"dark_ground.bmp", "accurate_basic", ""},
      {"capture_44.bmp", "accurate_basic", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.picture) + " " + c.endpoint + c.fields);
    Reply reply = server_->recognize(c.endpoint, read_fixture(c.picture), c.fields);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(without_log_id(reply.body), expected(c.picture));
  }
}

// What a page layout analysis gets wrong on screen crops: a dark theme's
// lines split into fragments with "|" lines between them and an icon read as
// a character, table rules read as text and cells run together, symbols and
// version numbers misread, PNGs with alpha, small text drawn without
// smoothing.
TEST_F(RecognitionTest, ReadsScreenCropsLineByLine) {
  struct Case {
    const char *picture, *endpoint;
  } cases[] = {
      {"dark_three_lines.png", "accurate_basic"},
      {"dark_three_lines.png", "general_basic"},
      {"ruled_table.png", "accurate_basic"},
      {"ruled_table.png", "general_basic"},
      {"symbols_grey_alpha.png", "accurate_basic"},
      // A small dark crop in a wide transparent frame: laid on white, the
      // frame would make it look like light text on a light ground.
      {"dark_alpha_frame.png", "accurate_basic"},
      {"dark_alpha_frame.png", "general_basic"},
      // 12 px characters of one-pixel strokes with no smoothing at all.
      {"unsmoothed_small.png", "accurate_basic"},
      // A lone underlined word on a dark button that the learned recogniser
      // reads as nothing: neither endpoint may leave it out.
      {"lone_word_dark.png", "accurate_basic"},
      {"lone_word_dark.png", "general_basic"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.picture) + " " + c.endpoint);
    Reply reply = server_->recognize(c.endpoint, read_fixture(c.picture));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(without_log_id(reply.body), expected(c.picture));
  }
}

struct Box {
  int left = 0, top = 0, width = 0, height = 0;
};

// Every "location" of an answer, in order: lines and characters alike.
std::vector<Box> locations_in(const std::string &body) {
  std::vector<Box> boxes;
  const std::string field = "\"location\":{";
  for (std::size_t at = 0; (at = body.find(field, at)) != std::string::npos; at += field.size()) {
    Box box;
    if (std::sscanf(body.c_str() + at + field.size(),
                    "\"left\":%d,\"top\":%d,\"width\":%d,\"height\":%d", &box.left, &box.top,
                    &box.width, &box.height) == 4)
      boxes.push_back(box);
  }
  return boxes;
}

// The rectangle of the picture's dark pixels.
Box ink_of(const GreyImage &image) {
  int left = image.width, top = image.height, right = 0, bottom = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (image.at(x, y) < 128) {
        left = std::min(left, x), right = std::max(right, x + 1);
        top = std::min(top, y), bottom = std::max(bottom, y + 1);
      }
    }
  }
  return {left, top, right - left, bottom - top};
}

// One line of text: the line's box is where its ink is, and each character's
// box lies inside it, left to right, one for each character but spaces.
TEST_F(RecognitionTest, LocatingEndpointsPlaceLinesAndCharactersOnTheInk) {
  struct Case {
    const char *picture, *endpoint;
    int characters;
  } cases[] = {
      {"chinese_line.png", "accurate", 15},
      {"chinese_line.png", "general", 15},
      {"english_line.jpg", "accurate", 32},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.picture) + " " + c.endpoint);
    auto bytes = read_fixture(c.picture);
    auto picture = decode_image(bytes, probe_image(bytes).format);
    ASSERT_TRUE(picture);
    Box ink = ink_of(*picture);
    Reply reply = server_->recognize(c.endpoint, bytes, "&recognize_granularity=small");
    std::vector<Box> boxes = locations_in(reply.body);
    ASSERT_EQ(boxes.size(), 1u + c.characters) << reply.body;
    const Box &line = boxes[0];
    EXPECT_NEAR(line.left, ink.left, 3);
    EXPECT_NEAR(line.top, ink.top, 3);
    EXPECT_NEAR(line.left + line.width, ink.left + ink.width, 3);
    EXPECT_NEAR(line.top + line.height, ink.top + ink.height, 3);
    for (std::size_t i = 1; i < boxes.size(); ++i) {
      const Box &ch = boxes[i];
      EXPECT_GE(ch.left, line.left);
      EXPECT_LE(ch.left + ch.width, line.left + line.width);
      EXPECT_GE(ch.top, line.top);
      EXPECT_LE(ch.top + ch.height, line.top + line.height);
      if (i > 1) {
        EXPECT_GE(ch.left, boxes[i - 1].left) << "character " << i;
      }
    }
    // The characters spread over the line rather than bunching up.
    EXPECT_LT(boxes[1].left, line.left + line.width / 8);
    EXPECT_GT(boxes.back().left, line.left + line.width * 3 / 4);
  }
}

// A capture turned by each quarter turn reads as the upright one does, with
// the turn in the answer; asked of the upright picture, the answer is 0.
TEST_F(RecognitionTest, TurnedPicturesReadAsUprightOnesWithTheirDirection) {
  auto bytes = read_fixture("chinese_line.png");
  auto upright = decode_image(bytes, probe_image(bytes).format);
  ASSERT_TRUE(upright);
  std::string lines = expected("chinese_line.png");
  std::string words = lines.substr(lines.find("\"words_result_num\""));
  for (int clockwise = 0; clockwise < 4; ++clockwise) {
    SCOPED_TRACE(clockwise);
    int direction = (4 - clockwise) % 4; // counter-clockwise quarter turns
    auto picture = grey_bmp(turn_clockwise(*upright, clockwise));
    Reply reply = server_->recognize(clockwise % 2 ? "accurate_basic" : "general_basic", picture,
                                     "&detect_direction=true");
    EXPECT_EQ(without_log_id(reply.body),
              "{\"log_id\":N,\"direction\":" + std::to_string(direction) + "," + words);
  }
}

// Each language by its own model, loaded by the worker when first asked
// for; and the language told from the picture where the request asks.
TEST_F(RecognitionTest, ReadsEachLanguageWithItsModel) {
  struct Case {
    const char *picture, *endpoint, *fields;
  } cases[] = {
      {"japanese_line.png", "general_basic", "&language_type=JAP"},
      {"korean_line.png", "accurate_basic", "&language_type=KOR"},
      {"french_line.png", "general_basic", "&language_type=FRE"},
      {"japanese_line.png", "accurate_basic", "&language_type=auto_detect"},
      {"korean_line.png", "general_basic", "&detect_language=true"},
      {"chinese_line.png", "accurate_basic", "&language_type=auto_detect"},
      {"english_line.jpg", "accurate_basic", "&language_type=auto_detect"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.picture) + " " + c.endpoint + c.fields);
    Reply reply = server_->recognize(c.endpoint, read_fixture(c.picture), c.fields);
    EXPECT_EQ(without_log_id(reply.body), expected(c.picture));
  }
}

TEST_F(RecognitionTest, ConcurrentCapturesAreAllReadRight) {
  auto picture = read_fixture("capture_44.bmp");
  std::vector<std::string> bodies(3);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    threads.emplace_back([&, i] {
      bodies[i] = without_log_id(
          server_->recognize(i % 2 ? "general_basic" : "accurate_basic", picture).body);
    });
  }
  for (std::thread &thread : threads)
    thread.join();
  for (const std::string &body : bodies)
    EXPECT_EQ(body, expected("capture_44.bmp"));
}

TEST_F(RecognitionTest, OwnCaptureWithoutPixelsIsASizeError) {
  // What the program stores when the clipboard held no bitmap: 58 bytes,
  // header size 44, every size field 0.
  std::vector<std::uint8_t> empty(58, 0);
  empty[0] = 'B';
  empty[1] = 'M';
  empty[2] = 58;
  empty[10] = 58;
  empty[14] = 44;
  Reply reply = server_->recognize("accurate_basic", empty);
  EXPECT_EQ(without_log_id(reply.body), error_body(216202, "image size error"));
}

TEST_F(RecognitionTest, PictureThatDoesNotDecodeIsAFormatError) {
  auto picture = read_fixture("english_line.jpg");
  picture.resize(picture.size() / 3); // the header is whole, the scan is not
  picture.resize(picture.size() + 2, 0);
  Reply reply = server_->recognize("general_basic", picture);
  // Leptonica reads what it can of a cut JPEG; either it reads nothing
  // usable or it refuses: never an internal error or a crash.
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body.find("282000"), std::string::npos) << reply.body;
  auto bmp = read_fixture("capture_44.bmp");
  bmp.resize(bmp.size() / 2);
  EXPECT_EQ(without_log_id(server_->recognize("accurate_basic", bmp).body),
            error_body(216201, "image format error"));
}

} // namespace
} // namespace ocr_service::testing
