// Every kind of PNG a client may send comes out as the same grey pixels on
// every platform: leptonica's readers on Linux, the platform's imaging
// component on Windows. Each fixture is two rows of six pixels (white, black,
// grey 100, red 200, green 200, blue 200); in the ones with transparency the
// second row is fully transparent and lies on the mean colour of the opaque
// first row (92, 92, 92).
#include <gtest/gtest.h>

#include "service/picture/image_decode.h"
#include "service/picture/jpeg_scans.h"
#include "tests/service/support/hostile_pictures.h"
#include "tests/service/support/test_server.h"

namespace ocr_service::testing {
namespace {

// The colours as grey (0.3 R + 0.5 G + 0.2 B, rounded).
const std::vector<int> kGreys = {255, 0, 100, 60, 100, 40};
const std::vector<int> kOpaqueMean(6, 92);

TEST(PictureKindsTest, EveryPngKindGivesTheSameGrey) {
  struct Case {
    const char *fixture;
    std::vector<int> first_row, second_row;
  } cases[] = {
      {"kinds_rgb.png", kGreys, kGreys},
      {"kinds_palette.png", kGreys, kGreys},
      {"kinds_grey.png", kGreys, kGreys},
      {"kinds_bilevel.png", {255, 0, 255, 0, 255, 0}, {255, 0, 255, 0, 255, 0}},
      {"kinds_rgba.png", kGreys, kOpaqueMean},
      {"kinds_grey_alpha.png", kGreys, kOpaqueMean},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.fixture);
    std::optional<GreyImage> image = decode_image(read_fixture(c.fixture), ImageFormat::png);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, 6);
    ASSERT_EQ(image->height, 2);
    std::vector<int> first, second;
    for (int x = 0; x < 6; ++x) {
      first.push_back(image->at(x, 0));
      second.push_back(image->at(x, 1));
    }
    EXPECT_EQ(first, c.first_row);
    EXPECT_EQ(second, c.second_row);
  }
}

TEST(PictureKindsTest, DamagedPicturesAreRefused) {
  quiet_image_library();
  std::vector<std::uint8_t> png = read_fixture("kinds_rgb.png");
  std::vector<std::uint8_t> jpeg = read_fixture("english_line.jpg");
  struct Case {
    const char *name;
    std::vector<std::uint8_t> bytes;
    ImageFormat format;
  } cases[] = {
      {"PNG cut short", {png.begin(), png.begin() + 40}, ImageFormat::png},
      {"PNG signature alone", {png.begin(), png.begin() + 8}, ImageFormat::png},
      {"JPEG start alone", {jpeg.begin(), jpeg.begin() + 4}, ImageFormat::jpeg},
      // Decoded, it would take its decoder over the picture once per scan.
      {"JPEG of more scans than any encoder writes", empty_scans_jpeg(64, 64, kMostJpegScans + 1),
       ImageFormat::jpeg},
      {"nothing", {}, ImageFormat::png},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(decode_image(c.bytes, c.format));
  }
}

} // namespace
} // namespace ocr_service::testing
