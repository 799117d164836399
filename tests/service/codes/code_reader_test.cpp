// The code reader on screens put together from the committed codes of every
// generator (fixtures/codes/, render_code_fixtures.py) and the text fixtures:
// each kind, both polarities, each quarter turn, several codes at once, a
// small code, and text that must not be read as a code.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "service/codes/code_candidates.h"
#include "service/codes/code_reader.h"
#include "service/picture/image_decode.h"
#include "service/picture/quarter_turn.h"
#include "tests/service/support/test_server.h"

namespace ocr_service::testing {
namespace {

GreyImage fixture_picture(const std::string &name) {
  std::vector<std::uint8_t> bytes = read_fixture(name);
  std::optional<GreyImage> picture = decode_image(bytes, probe_image(bytes).format);
  if (!picture)
    throw std::runtime_error("cannot decode fixture " + name);
  return *picture;
}

std::string code_text(const std::string &name) {
  return split_lines(read_fixture_text("codes/" + name + ".txt")).at(0);
}

GreyImage scaled(const GreyImage &picture, int factor) {
  GreyImage large(picture.width * factor, picture.height * factor);
  for (int y = 0; y < large.height; ++y) {
    for (int x = 0; x < large.width; ++x)
      large.at(x, y) = picture.at(x / factor, y / factor);
  }
  return large;
}

void invert(GreyImage &picture) {
  for (std::uint8_t &pixel : picture.pixels)
    pixel = static_cast<std::uint8_t>(255 - pixel);
}

void paste(GreyImage &on, const GreyImage &picture, int left, int top) {
  for (int y = 0; y < picture.height && top + y < on.height; ++y) {
    for (int x = 0; x < picture.width && left + x < on.width; ++x)
      on.at(left + x, top + y) = picture.at(x, y);
  }
}

// A screen of text lines and a table around the places codes go: the text
// fixtures tiled over a 1200 x 900 window.
GreyImage text_screen(bool dark) {
  GreyImage screen(1200, 900, 255);
  const char *texts[] = {"chinese_line.png",       "ruled_table.png",      "english_line.jpg",
                         "symbols_grey_alpha.png", "unsmoothed_small.png", "japanese_line.png"};
  int index = 0;
  for (int top = 10; top + 110 < screen.height; top += 120) {
    for (int left = 10; left + 290 < screen.width; left += 330)
      paste(screen, fixture_picture(texts[index++ % 6]), left, top);
  }
  if (dark)
    invert(screen);
  return screen;
}

struct CodeCase {
  const char *name; // fixtures/codes/NAME.png
  const char *kind;
};

const CodeCase kCodes[] = {
    {"zxing_qr_code", "QR_CODE"},
    {"zxing_data_matrix", "DATA_MATRIX"},
    {"zxing_aztec", "AZTEC"},
    {"zxing_pdf_417", "PDF_417"},
    {"zxing_code_128", "CODE_128"},
    {"zxing_code_39", "CODE_39"},
    {"zxing_code_93", "CODE_93"},
    {"zxing_ean_13", "EAN_13"},
    {"zxing_ean_8", "EAN_8"},
    {"zxing_upc_a", "UPC_A"},
    {"zxing_itf", "ITF"},
    {"zxing_codabar", "CODABAR"},
    {"qrencode_qr_code", "QR_CODE"},
    {"python_qrcode_qr_code", "QR_CODE"},
    {"zint_data_matrix", "DATA_MATRIX"},
    {"zint_pdf_417", "PDF_417"},
    {"zint_code_128", "CODE_128"},
    {"zint_ean_13", "EAN_13"},
    {"dmtxwrite_data_matrix", "DATA_MATRIX"},
};

class CodeReaderTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!code_reader_present())
      GTEST_SKIP() << "this server is built without the code reader";
  }
};

// Each code, light on dark as well as dark on light, and turned each
// quarter turn, stands among text on a screen; it is read with its kind and
// text, once, in its place.
TEST_F(CodeReaderTest, ReadsEveryKindInBothPolaritiesAndEachQuarterTurn) {
  for (const CodeCase &c : kCodes) {
    GreyImage code = scaled(fixture_picture(std::string("codes/") + c.name + ".png"), 3);
    for (bool dark : {false, true}) {
      for (int turns = 0; turns < 4; ++turns) {
        SCOPED_TRACE(std::string(c.name) + (dark ? " light on dark" : "") + " turned " +
                     std::to_string(turns));
        GreyImage turned = turn_clockwise(code, turns);
        if (dark)
          invert(turned);
        GreyImage screen = text_screen(dark);
        paste(screen, turned, 620, 250);
        std::vector<FoundCode> found = find_codes(screen);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].kind, c.kind);
        EXPECT_EQ(found[0].text, code_text(c.name));
        EXPECT_GE(found[0].left, 620 - 4);
        EXPECT_GE(found[0].top, 250 - 4);
        EXPECT_LE(found[0].right, 620 + turned.width + 4);
        EXPECT_LE(found[0].bottom, 250 + turned.height + 4);
      }
    }
  }
}

// Four codes of four kinds, two of them light on dark cards, and the
// smallest QR code at two pixels a module: all of them, top to bottom.
TEST_F(CodeReaderTest, ReadsSeveralCodesOfOnePictureInReadingOrder) {
  GreyImage screen = text_screen(false);
  struct Placed {
    const char *name;
    int factor, left, top;
    bool dark;
  } placed[] = {
      {"qrencode_qr_code_v1", 2, 40, 20, false},
      {"zint_data_matrix", 3, 700, 140, true},
      {"zxing_code_128", 2, 100, 330, false},
      {"python_qrcode_qr_code", 3, 620, 420, true},
  };
  for (const Placed &p : placed) {
    GreyImage code = scaled(fixture_picture(std::string("codes/") + p.name + ".png"), p.factor);
    if (p.dark)
      invert(code);
    paste(screen, code, p.left, p.top);
  }
  std::vector<FoundCode> found = find_codes(screen);
  ASSERT_EQ(found.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_EQ(found[i].text, code_text(placed[i].name)) << i;
}

// Text, tables and pictures of both polarities are not codes.
TEST_F(CodeReaderTest, FindsNoCodeInText) {
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    EXPECT_TRUE(find_codes(text_screen(dark)).empty());
  }
  for (const char *name : {"chinese_line.png", "dark_three_lines.png", "ruled_table.png",
                           "capture_44.bmp", "korean_line.png", "dark_ground.bmp"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(find_codes(fixture_picture(name)).empty());
  }
}

// The places given to the two-dimensional codes' detectors: a small code
// among text is one of its own, not much larger than the code.
TEST(CodePlacesTest, ASmallCodeAmongTextIsAPlaceOfItsOwn) {
  GreyImage screen = text_screen(false);
  GreyImage code = scaled(fixture_picture("codes/dmtxwrite_data_matrix.png"), 2);
  paste(screen, code, 640, 250);
  std::vector<CodeBox> places = square_code_places(screen, 48);
  bool found = std::any_of(places.begin(), places.end(), [&](const CodeBox &place) {
    bool holds = place.left <= 640 && place.top <= 250 && place.right >= 640 + code.width &&
                 place.bottom >= 250 + code.height;
    return holds &&
           (place.right - place.left) * (place.bottom - place.top) <= 4 * code.width * code.height;
  });
  EXPECT_TRUE(found);
}

} // namespace
} // namespace ocr_service::testing
