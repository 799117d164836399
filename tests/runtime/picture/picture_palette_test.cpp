/*
 * Checks PicturePalette::of, which builds a palette only for opaque images of at most 256 colours
 * and picks 1, 2, 4 or 8 bits per index. It also checks pack_rows, which writes indexes with the
 * leftmost pixel in the high bits and zero-fills each row's last byte.
 */
#include "runtime/picture/picture_palette.h"

#include <gtest/gtest.h>

namespace {

// A one-row image with `colours` distinct opaque colours, cycling.
PictureImage cycling(int width, int colours) {
  PictureImage image{width, 1, {}};
  for (int x = 0; x < width; ++x)
    image.pixels.push_back(0xFF000000u | std::uint32_t(x % colours) * 0x010203u);
  return image;
}

// There is no 3-bit depth, so 5 colours already need 4 bits and 17 need 8.
TEST(PicturePalette, TheFewestBitsThatHoldEveryColour) {
  struct Case {
    int colours;
    int bits;
  } cases[] = {{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 4}, {16, 4}, {17, 8}, {256, 8}};
  for (auto c : cases) {
    SCOPED_TRACE(c.colours);
    auto palette = PicturePalette::of(cycling(600, c.colours));
    ASSERT_TRUE(palette);
    EXPECT_EQ(palette->bits(), c.bits);
    EXPECT_EQ(int(palette->colours().size()), c.colours);
  }
}

// 257 colours, one alpha byte lowered to 0x7F, or no pixels at all each give no palette.
TEST(PicturePalette, NoneForManyColoursTransparencyOrNothing) {
  EXPECT_FALSE(PicturePalette::of(cycling(600, 257)));
  PictureImage translucent = cycling(10, 2);
  translucent.pixels[7] &= 0x7FFFFFFFu;
  EXPECT_FALSE(PicturePalette::of(translucent));
  EXPECT_FALSE(PicturePalette::of(PictureImage{}));
}

TEST(PicturePalette, RowsPackLeftmostPixelHighestAndPadTheLastByte) {
  // 2 colours, 1 bit each: A B B A A A B A B | A B ...
  const std::uint32_t a = 0xFF112233u, b = 0xFF445566u;
  PictureImage image{9,
                     2,
                     {a, b, b, a, a, a, b, a, b, //
                      b, a, a, a, a, a, a, a, a}};
  auto palette = PicturePalette::of(image);
  ASSERT_TRUE(palette);
  ASSERT_EQ(palette->colours(), (std::vector<std::uint32_t>{a, b}));
  ASSERT_EQ(palette->row_bytes(9), 2u);
  std::vector<std::uint8_t> rows(4, 0xEE);
  palette->pack_rows(image, 0, 2, rows.data());
  // Two bytes per 9-pixel row at 1 bit. Row one packs 0 1 1 0 0 0 1 0 into 0b01100010 and its
  // ninth pixel into the top bit of the next byte. The spare low bits are written as 0 over the
  // 0xEE fill.
  EXPECT_EQ(rows, (std::vector<std::uint8_t>{0b01100010, 0b10000000, 0b10000000, 0}));
  // The second row alone.
  std::vector<std::uint8_t> second(2, 0xEE);
  // Starting at row 1 packs just that row into the start of the buffer.
  palette->pack_rows(image, 1, 1, second.data());
  EXPECT_EQ(second, (std::vector<std::uint8_t>{0b10000000, 0}));
}

TEST(PicturePalette, FourBitIndexesInPairs) {
  // The palette comes from five colours, so it uses 4 bits. Indexes 0, 1, 2 pack as 0x01, 0x20
  // with the spare nibble zeroed.
  PictureImage image = cycling(3, 5); // indexes 0 1 2
  auto palette = PicturePalette::of(cycling(5, 5));
  ASSERT_TRUE(palette);
  std::vector<std::uint8_t> row(2, 0xEE);
  palette->pack_rows(image, 0, 1, row.data());
  EXPECT_EQ(row, (std::vector<std::uint8_t>{0x01, 0x20}));
}

} // namespace
