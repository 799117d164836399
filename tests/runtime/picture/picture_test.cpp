/*
 * Unit tests for format detection from the first eight bytes, for fitting a picture into a box,
 * and for BMP, cursor and PCX decoding of files built byte by byte. Decoded pixels are 0xAARRGGBB
 * words from the top row down. Damaged input must give an empty image rather than partial pixels.
 */
#include "runtime/picture/picture.h"

#include <gtest/gtest.h>

#include "tests/runtime/picture/picture_builders.h"

using namespace picture_builders;

namespace {

constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kGreen = 0xFF00FF00;
constexpr std::uint32_t kBlue = 0xFF0000FF;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kBlack = 0xFF000000;

// Detection needs eight bytes, so each signature is zero-filled to that length.
Bytes padded(Bytes bytes) {
  bytes.resize(8, 0);
  return bytes;
}

// Icon and cursor need a non-zero image count at offset 4. GIF accepts only 87a and 89a. The PCX
// cases show that version 6 and a zero encoding byte are refused.
TEST(PictureFormat, RecognisedFromTheFirstEightBytes) {
  struct Case {
    Bytes bytes;
    PictureFormat format;
  } cases[] = {
      {padded({'B', 'M'}), PictureFormat::Bmp},
      {padded({0xFF, 0xD8}), PictureFormat::Jpeg},
      {padded({0x89, 'P', 'N', 'G'}), PictureFormat::Png},
      {padded({0, 0, 1, 0, 1, 0}), PictureFormat::Icon},
      {padded({0, 0, 1, 0, 0, 0}), PictureFormat::None}, // no images
      {padded({0, 0, 2, 0, 0, 1}), PictureFormat::Cursor},
      {padded({'G', 'I', 'F', '8', '7', 'a'}), PictureFormat::Gif},
      {padded({'G', 'I', 'F', '8', '9', 'a'}), PictureFormat::Gif},
      {padded({'G', 'I', 'F', '8', '8', 'a'}), PictureFormat::None},
      {padded({0x0A, 5, 1, 8}), PictureFormat::Pcx256},
      {padded({0x0A, 0, 1, 8}), PictureFormat::Pcx256},
      {padded({0x0A, 6, 1, 8}), PictureFormat::None},
      {padded({0x0A, 3, 1, 1}), PictureFormat::PcxMono},
      {padded({0x0A, 5, 0, 8}), PictureFormat::None},
      {{'B', 'M', 0, 0, 0, 0, 0}, PictureFormat::None}, // seven bytes
      {{}, PictureFormat::None},
      {padded({'h', 'e', 'l', 'l', 'o'}), PictureFormat::None},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(picture_format(c.bytes), c.format);
  }
}

// Pictures that fit keep their size and are centred by halving the spare space. Larger ones shrink
// by one factor so the aspect ratio holds, with sizes truncated. For example, 1920 x 1080 in 481 x
// 448 scales by 481/1920 to 481 x 270 at top (448 - 270) / 2 = 89.
TEST(PictureFit, CentresSmallPicturesAndShrinksLargeOnesByOneFactor) {
  struct Case {
    int box_width, box_height, image_width, image_height;
    PictureRect expected;
  } cases[] = {
      {481, 448, 100, 50, {190, 199, 100, 50}},  // natural size, centred
      {481, 448, 481, 448, {0, 0, 481, 448}},    // exactly fits
      {481, 448, 962, 448, {0, 112, 481, 224}},  // wider: halved
      {481, 448, 100, 896, {215, 0, 50, 448}},   // taller: halved
      {481, 448, 1920, 1080, {0, 89, 481, 270}}, // a screen capture
      {481, 448, 1000, 10, {0, 222, 481, 4}},    // 4.81 truncated to 4
      {481, 448, 482, 10, {0, 219, 481, 9}},     // 9.979 truncated to 9
      {481, 448, 0, 10, {}},
      {0, 448, 10, 10, {}},
  };
  // A zero image or box dimension gives the empty rectangle.
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.image_width << "x" << c.image_height);
    EXPECT_EQ(picture_fit(c.box_width, c.box_height, c.image_width, c.image_height), c.expected);
  }
}

// Three pixels wide, two high: the bottom row stored first.
DibLayout two_rows_24() {
  // 24-bit rows of nine bytes are padded to twelve, a multiple of four. Each pixel is stored blue,
  // green, red.
  DibLayout layout(3, 2, 24);
  layout.rows = {0,   0,   255, 0, 255, 0, 255, 0,   0,   0, 0, 0,  // bottom: red green blue
                 255, 255, 255, 0, 0,   0, 255, 255, 255, 0, 0, 0}; // top: white black white
  return layout;
}

// Bottom-up storage is flipped, so the white-black-white row comes first. Cutting the last row's
// three padding bytes still decodes, so only its pixel bytes are required.
TEST(DecodeBmp, TwentyFourBitRowsBottomFirstWithPadding) {
  Bytes file = bmp_file(two_rows_24());
  PictureImage image = decode_bmp(file);
  ASSERT_EQ(image.width, 3);
  ASSERT_EQ(image.height, 2);
  EXPECT_EQ(image.pixels,
            (std::vector<std::uint32_t>{kWhite, kBlack, kWhite, kRed, kGreen, kBlue}));
  // The last row may do without its padding.
  EXPECT_EQ(decode_bmp(Bytes(file.begin(), file.end() - 3)).pixels, image.pixels);
}

// A negative height means top-down storage, so the stored row order is kept.
TEST(DecodeBmp, NegativeHeightStoresTheTopRowFirst) {
  DibLayout layout = two_rows_24();
  layout.height = -2;
  PictureImage image = decode_bmp(bmp_file(layout));
  EXPECT_EQ(image.pixels,
            (std::vector<std::uint32_t>{kRed, kGreen, kBlue, kWhite, kBlack, kWhite}));
}

// 14 bytes of file header plus 44 of header put the rows at 58. With every fourth byte zero, the
// pixels are made opaque, so 0x10 0x20 0x30 becomes 0xFF302010.
TEST(DecodeBmp, CaptureLayoutWithHeaderSize44IsOpaque) {
  // The program's own capture: 32 bits, header-size field 44, rows at 58, and
  // a reserved fourth byte of zero that must not make the picture invisible.
  DibLayout layout(2, 1, 32, 44);
  layout.rows = {0x10, 0x20, 0x30, 0, 0xFF, 0xFF, 0xFF, 0};
  Bytes file = bmp_file(layout);
  ASSERT_EQ(file.size(), 58u + 8u);
  ASSERT_EQ(file[10], 58);
  PictureImage image = decode_bmp(file);
  EXPECT_EQ(image.pixels, (std::vector<std::uint32_t>{0xFF302010, kWhite}));
}

TEST(DecodeBmp, SixteenBitDefaultAndBitFieldLayouts) {
  DibLayout rgb555(2, 1, 16);
  // Plain 16-bit is 5-5-5. 0x7C00 is full red and 0x001F full blue, each stretched from 31 to 255.
  rgb555.rows = {0x00, 0x7C, 0x1F, 0x00}; // red, blue
  EXPECT_EQ(decode_bmp(bmp_file(rgb555)).pixels, (std::vector<std::uint32_t>{kRed, kBlue}));

  // Compression 3 reads three masks after the 40-byte header. 0x07E0 gives green six bits.
  DibLayout rgb565(2, 1, 16, 40, 3);
  rgb565.masks = {0xF800, 0x07E0, 0x001F};
  rgb565.rows = {0xE0, 0x07, 0x00, 0xF8}; // green, red
  EXPECT_EQ(decode_bmp(bmp_file(rgb565)).pixels, (std::vector<std::uint32_t>{kGreen, kRed}));
}

// Three masks leave no alpha mask, so the 0x80 byte is ignored.
TEST(DecodeBmp, ThirtyTwoBitAlphaMaskIsHonouredUnlessAllZero) {
  DibLayout layout(1, 1, 32, 40, 3);
  layout.masks = {0xFF0000, 0xFF00, 0xFF};
  layout.rows = {0x01, 0x02, 0x03, 0x80};
  EXPECT_EQ(decode_bmp(bmp_file(layout)).pixels[0], 0xFF030201u); // no alpha mask: opaque

  // A 56-byte header carries four masks at offset 14 + 40. The fourth mask makes 0x80 the alpha,
  // unless every pixel's alpha is zero, which reads as opaque.
  layout.header_size = 56; // masks inside the header, alpha mask included
  layout.masks.clear();
  Bytes file = bmp_file(layout);
  const std::uint32_t masks[] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
  for (int i = 0; i < 4; ++i)
    for (int b = 0; b < 4; ++b)
      file[14 + 40 + 4 * i + b] = std::uint8_t(masks[i] >> (8 * b));
  EXPECT_EQ(decode_bmp(file).pixels[0], 0x80030201u);
  file.back() = 0; // every pixel's alpha zero
  EXPECT_EQ(decode_bmp(file).pixels[0], 0xFF030201u);
}

// An index beyond the two-entry table reads as opaque black rather than failing.
TEST(DecodeBmp, PaletteDepths) {
  DibLayout layout(3, 1, 8);
  layout.palette = {0xFF0000, 0x00FF00};
  layout.rows = {1, 0, 7, 0}; // index 7 lies outside the table
  EXPECT_EQ(decode_bmp(bmp_file(layout)).pixels,
            (std::vector<std::uint32_t>{kGreen, kRed, kBlack}));

  DibLayout mono(9, 1, 1);
  mono.palette = {0x000000, 0xFFFFFF};
  // One bit per pixel, most significant first. 0xA0 gives 1 0 1, and the ninth pixel is the top
  // bit of 0x80. The row is padded to four bytes.
  mono.rows = {0xA0, 0x80, 0, 0};
  auto pixels = decode_bmp(bmp_file(mono)).pixels;
  ASSERT_EQ(pixels.size(), 9u);
  EXPECT_EQ(pixels[0], kWhite);
  EXPECT_EQ(pixels[1], kBlack);
  EXPECT_EQ(pixels[2], kWhite);
  EXPECT_EQ(pixels[8], kWhite);
}

// Each case changes one field of a valid file, and each must give an empty image.
TEST(DecodeBmp, DamagedFilesGiveNothing) {
  Bytes good = bmp_file(two_rows_24());
  struct Case {
    const char *what;
    Bytes bytes;
  } cases[] = {
      {"truncated rows", Bytes(good.begin(), good.end() - 4)},
      {"header only", Bytes(good.begin(), good.begin() + 30)},
      {"pixel offset past the end",
       [&] {
         Bytes b = good;
         // The pixel offset is bytes 10 to 13. Raising byte 11 moves the rows past the end.
         b[11] = 0x7F;
         return b;
       }()},
      {"pixel offset inside the file header",
       [&] {
         Bytes b = good;
         // An offset of 2 would place the rows inside the 14-byte file header.
         b[10] = 2;
         return b;
       }()},
      {"depth 7",
       [&] {
         Bytes b = good;
         // Byte 28 is the bits-per-pixel field.
         b[28] = 7;
         return b;
       }()},
      {"run-length compression at 24 bits",
       [&] {
         Bytes b = good;
         // Byte 30 is the compression field, and run-length exists only for 4 and 8 bits.
         b[30] = 1;
         return b;
       }()},
      {"zero width",
       [&] {
         Bytes b = good;
         // The width field starts at 18, so the width of 3 becomes 0.
         b[18] = 0;
         return b;
       }()},
      {"width of 2^31-1",
       [&] {
         Bytes b = good;
         // A width of 0x7FFFFFFF needs far more row bytes than the file holds.
         b[18] = b[19] = b[20] = 0xFF;
         b[21] = 0x7F;
         return b;
       }()},
      {"header size 300",
       [&] {
         Bytes b = good;
         // Byte 15 raises the header size field past the bytes the file has.
         b[15] = 1;
         return b;
       }()},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(decode_bmp(c.bytes).empty());
  }
}

// The cursor's DIB height is doubled to cover colour and mask rows. A set mask bit makes a pixel
// transparent: it keeps its colour with alpha 0. Mask rows are stored bottom first and padded to
// four bytes, so 0x40 hits the bottom right pixel and 0x80 the top left.
TEST(DecodeCursor, MaskMakesPixelsTransparent) {
  DibLayout layout(2, 2, 8);
  layout.palette = {0xFF0000, 0x0000FF};
  layout.rows = {0, 1, 0, 0, 1, 0, 0, 0};      // bottom: red blue; top: blue red
  Bytes mask = {0x40, 0, 0, 0, 0x80, 0, 0, 0}; // bottom right, top left transparent
  Bytes file = cursor_file(layout, mask, 5, 7);
  EXPECT_EQ(picture_format(file), PictureFormat::Cursor);
  PictureImage image = decode_cursor(file);
  EXPECT_EQ(image.pixels, (std::vector<std::uint32_t>{0x000000FF, kRed, kRed, 0x000000FF}));
}

// Once any pixel has non-zero alpha, the mask is ignored. With all alpha zero, the mask decides,
// and a clear bit means opaque.
TEST(DecodeCursor, ThirtyTwoBitImagesCarryTheirOwnAlpha) {
  DibLayout layout(1, 1, 32);
  layout.rows = {0x10, 0x20, 0x30, 0x40};
  Bytes mask = {0x80, 0, 0, 0}; // ignored once the image has alpha
  EXPECT_EQ(decode_cursor(cursor_file(layout, mask, 0, 0)).pixels[0], 0x40302010u);
  layout.rows[3] = 0; // no alpha at all: the mask decides
  EXPECT_EQ(decode_cursor(cursor_file(layout, {0x00, 0, 0, 0}, 0, 0)).pixels[0], 0xFF302010u);
}

// Byte 18 is the low byte of the directory's image offset, and 0xFF points past the end of this
// 70-byte file. The shorter files lack image bytes or most of the directory.
TEST(DecodeCursor, DamagedDirectoriesGiveNothing) {
  DibLayout layout(1, 1, 32);
  layout.rows = {1, 2, 3, 4};
  Bytes good = cursor_file(layout, {0, 0, 0, 0}, 0, 0);
  Bytes offset_out = good;
  offset_out[18] = 0xFF;
  Bytes truncated(good.begin(), good.end() - 6);
  EXPECT_TRUE(decode_cursor(offset_out).empty());
  EXPECT_TRUE(decode_cursor(truncated).empty());
  EXPECT_TRUE(decode_cursor(Bytes(good.begin(), good.begin() + 10)).empty());
}

// Appends the 0x0C marker and a 768-byte, 256-entry RGB table. Only entries 0 and 1 are set, from
// 0xRRGGBB values with the high byte first.
Bytes with_palette(Bytes file, std::uint32_t first, std::uint32_t second) {
  file.push_back(0x0C);
  Bytes table(768, 0);
  for (int i = 0; i < 3; ++i) {
    table[i] = std::uint8_t(first >> (16 - 8 * i));
    table[3 + i] = std::uint8_t(second >> (16 - 8 * i));
  }
  file.insert(file.end(), table.begin(), table.end());
  return file;
}

// A byte with its top two bits set is a run whose low six bits are the count. 0xC5 1 fills line
// one's four bytes and the first byte of line two, and two literal zeros follow. Each line's
// fourth byte lies beyond the 3-pixel width.
TEST(DecodePcx, TwoHundredFiftySixColoursWithRunsAcrossLines) {
  // 3 x 2, 4 bytes a line: one run of five 1s crosses into the second line.
  Bytes data = {0xC5, 1, 0, 0, 0xC2, 1};
  Bytes file = with_palette(pcx_file(5, 8, 1, 3, 2, 4, data), 0x102030, 0xFF0000);
  ASSERT_EQ(picture_format(file), PictureFormat::Pcx256);
  PictureImage image = decode_pcx(file);
  EXPECT_EQ(image.pixels,
            (std::vector<std::uint32_t>{kRed, kRed, kRed, kRed, 0xFF102030, 0xFF102030}));
}

// Set bits are white. 0xA0 gives 1 0 1, and 0xC1 0xC0 is a run of one 0xC0 byte whose two top bits
// make pixels 8 and 9 white.
TEST(DecodePcx, MonochromeSetBitsAreWhite) {
  Bytes file = pcx_file(3, 1, 1, 10, 1, 2, {0xA0, 0xC1, 0xC0});
  ASSERT_EQ(picture_format(file), PictureFormat::PcxMono);
  auto pixels = decode_pcx(file).pixels;
  ASSERT_EQ(pixels.size(), 10u);
  EXPECT_EQ(pixels[0], kWhite);
  EXPECT_EQ(pixels[1], kBlack);
  EXPECT_EQ(pixels[2], kWhite);
  EXPECT_EQ(pixels[8], kWhite);
  EXPECT_EQ(pixels[9], kWhite);
}

// The damaged files lack the trailing table, declare two lines with data for one, or end on a run
// count. Others have fewer bytes per line than the width, or a 30000 x 30000 image from two data
// bytes. The last is cut inside the 128-byte header.
TEST(DecodePcx, DamagedFilesGiveNothing) {
  Bytes good = with_palette(pcx_file(5, 8, 1, 2, 1, 2, {7, 8}), 0, 0);
  struct Case {
    const char *what;
    Bytes bytes;
  } cases[] = {
      {"no colour table", pcx_file(5, 8, 1, 2, 1, 2, {7, 8})},
      {"rows cut short", with_palette(pcx_file(5, 8, 1, 2, 2, 2, {7, 8}), 0, 0)},
      {"run count at the end", pcx_file(3, 1, 1, 8, 1, 1, {0xC1})},
      {"bytes per line below the width", with_palette(pcx_file(5, 8, 1, 4, 1, 2, {1, 2}), 0, 0)},
      {"a huge image from a short stream", pcx_file(3, 1, 1, 30000, 30000, 3750, {0xFF, 0})},
      {"header only", Bytes(good.begin(), good.begin() + 100)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(decode_pcx(c.bytes).empty());
  }
  // The unaltered file decodes, so each failure above comes from its damage.
  EXPECT_FALSE(decode_pcx(good).empty());
}

} // namespace
