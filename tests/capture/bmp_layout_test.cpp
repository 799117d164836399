#include "capture/bmp_layout.h"

#include <gtest/gtest.h>

namespace {

std::uint32_t field32(const Bytes &bytes, int offset) {
  return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
         std::uint32_t(bytes[offset + 3]) << 24;
}

std::uint16_t field16(const Bytes &bytes, int offset) {
  return std::uint16_t(bytes[offset] | bytes[offset + 1] << 8);
}

// What GetDIBits reports for a 201 x 101 bitmap made from a 32-bit screen.
DibHeader screen_bitmap_header() {
  DibHeader header;
  header.width = 201;
  header.height = 101;
  header.planes = 1;
  header.bit_count = 32;
  header.image_size = 201 * 101 * 4;
  return header;
}

TEST(BmpLayout, ACaptureOf201By101PixelsFieldByField) {
  DibHeader header = dib_header_for_file(screen_bitmap_header());
  EXPECT_EQ(header, screen_bitmap_header()); // a screen bitmap's header is kept as reported
  Bytes pixels(header.image_size);
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = std::uint8_t(i * 7);
  Bytes file = bmp_file_bytes(header, pixels);

  ASSERT_EQ(file.size(), 81262u);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  struct Field {
    int offset, size;
    std::uint32_t value;
  } fields[] = {
      {2, 4, 81262}, {6, 2, 0},  {8, 2, 0},   {10, 4, 58}, {14, 4, 44},    {18, 4, 201},
      {22, 4, 101},  {26, 2, 1}, {28, 2, 32}, {30, 4, 0},  {34, 4, 81204}, {38, 4, 0},
      {42, 4, 0},    {46, 4, 0}, {50, 4, 0},  {54, 4, 0},
  };
  for (const Field &f : fields) {
    SCOPED_TRACE(f.offset);
    EXPECT_EQ(f.size == 4 ? field32(file, f.offset) : field16(file, f.offset), f.value);
  }
  EXPECT_EQ(Bytes(file.begin() + 58, file.end()), pixels);
}

// With no bitmap on the clipboard nothing is filled in: 58 bytes of header.
TEST(BmpLayout, NoBitmapGivesTheHeaderAlone) {
  Bytes file = bmp_file_bytes(dib_header_for_file(DibHeader{}), Bytes{});
  Bytes expected(58, 0);
  expected[0] = 'B';
  expected[1] = 'M';
  expected[2] = 58;
  expected[10] = 58;
  expected[14] = 44;
  EXPECT_EQ(file, expected);
}

TEST(BmpLayout, RowsAreWholeWords) {
  struct Case {
    int width, bits;
    std::int64_t stride;
  } cases[] = {{201, 32, 804}, {201, 24, 604}, {3, 24, 12}, {1, 16, 4},
               {3, 16, 8},     {0, 32, 0},     {1, 1, 4},   {33, 1, 8}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.bits);
    EXPECT_EQ(dib_stride(c.width, c.bits), c.stride);
  }
}

// Headers the platform may report that the file cannot take as they are.
TEST(BmpLayout, HeadersAreMadeFitForTheFile) {
  struct Case {
    const char *name;
    DibHeader reported;
    std::uint16_t bit_count;
    std::uint32_t compression, image_size, colours_used;
  } cases[] = {
      // 16-bit displays report bit fields; the rows are read as plain RGB.
      {"bit fields", {10, 4, 1, 16, 3, 80, 0, 0, 0, 0}, 16, 0, 80, 0},
      // An image size left 0 is the rows' size.
      {"no image size", {3, 2, 1, 24, 0, 0, 0, 0, 0, 0}, 24, 0, 24, 0},
      // A colour table would overrun the 44-byte buffer: read 32-bit pixels.
      {"8-bit", {10, 5, 1, 8, 0, 60, 0, 0, 256, 0}, 32, 0, 200, 0},
      {"monochrome", {33, 2, 1, 1, 0, 16, 0, 0, 2, 2}, 32, 0, 264, 0},
      {"negative height", {2, 2, 1, 32, 0, 0, 0, 0, 0, 0}, 32, 0, 16, 0},
  };
  cases[4].reported.height = -2;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    DibHeader header = dib_header_for_file(c.reported);
    EXPECT_EQ(header.bit_count, c.bit_count);
    EXPECT_EQ(header.compression, c.compression);
    EXPECT_EQ(header.image_size, c.image_size);
    EXPECT_EQ(header.colours_used, c.colours_used);
    EXPECT_EQ(header.width, c.reported.width);
    EXPECT_EQ(header.height, c.reported.height);
  }
}

// The file always holds exactly the image size the header states.
TEST(BmpLayout, PixelBytesMatchTheStatedImageSize) {
  DibHeader header = dib_header_for_file(DibHeader{1, 2, 1, 32, 0, 0, 0, 0, 0, 0});
  Bytes shorter = bmp_file_bytes(header, Bytes{1, 2, 3});
  EXPECT_EQ(shorter.size(), 58u + 8u);
  EXPECT_EQ(Bytes(shorter.begin() + 58, shorter.end()), (Bytes{1, 2, 3, 0, 0, 0, 0, 0}));
  Bytes longer = bmp_file_bytes(header, Bytes(20, 9));
  EXPECT_EQ(longer.size(), 58u + 8u);
  EXPECT_EQ(field32(longer, 2), 66u);
}

} // namespace
