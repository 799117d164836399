/*
 * Checks the byte-string primitives: cutting with counts and positions clamped into the data,
 * building and comparing, one-based get and set, and BytesRead, which reads a value of a numbered
 * kind at a one-based position, little-endian, with bytes past the end read as zero.
 */
#include <gtest/gtest.h>

#include "runtime/text/text.h"

namespace {

TEST(BytesCut, LeftAndMidClampIntoTheBytes) {
  const Bytes data{1, 2, 3, 4};
  EXPECT_EQ(BytesLeft(data, 2), (Bytes{1, 2}));
  EXPECT_EQ(BytesLeft(data, 9), data);
  EXPECT_EQ(BytesLeft(data, -1), Bytes{});
  // BytesMid treats start 0 as position 1, so two bytes come back; start -7 on the next line
  // clamps to the first byte the same way.
  EXPECT_EQ(BytesMid(data, 0, 2), (Bytes{1, 2})); // unlike TextMid
  EXPECT_EQ(BytesMid(data, -7, 1), (Bytes{1}));
  EXPECT_EQ(BytesMid(data, 3, 9), (Bytes{3, 4}));
  EXPECT_EQ(BytesMid(data, 5, 1), Bytes{});
  EXPECT_EQ(BytesMid(data, 2, -1), Bytes{});
  // Start plus count does not fit in an int here, yet the result is still empty because the start
  // lies past the end.
  EXPECT_EQ(BytesMid(data, 2147483647, 2147483647), Bytes{});
  EXPECT_EQ(BytesLength(Bytes{}), 0);
}

TEST(BytesBuild, ZeroedConcatAndCompare) {
  EXPECT_EQ(BytesZeroed(3), (Bytes{0, 0, 0}));
  EXPECT_EQ(BytesZeroed(0), Bytes{});
  EXPECT_EQ(BytesZeroed(-1), Bytes{});
  const Bytes a{1, 0}, b{}, c{2};
  EXPECT_EQ(BytesConcat(a, b, c), (Bytes{1, 0, 2}));
  EXPECT_EQ(BytesConcat(b, b), Bytes{});
  EXPECT_EQ(BytesCompare(Bytes{1, 2, 3}, Bytes{1, 2, 4}, 2), 0);
  EXPECT_EQ(BytesCompare(Bytes{1, 2, 3}, Bytes{1, 2, 4}, 3), -1);
  // 0x80 sorts above 0x7F, so bytes compare as unsigned.
  EXPECT_EQ(BytesCompare(Bytes{0x80}, Bytes{0x7F}, 1), 1);
  EXPECT_EQ(BytesCompare(Bytes{1}, Bytes{1, 2}, 5), -1);
}

TEST(BytesAccess, GetsAndSetsByOneBasedIndex) {
  Bytes data{5, 6};
  EXPECT_EQ(BytesGet(data, 2), 6);
  BytesSet(data, 1, 9);
  EXPECT_EQ(data, (Bytes{9, 6}));
}

TEST(BytesRead, ReadsEachKindLittleEndianWithMissingBytesAsZero) {
  Bytes bmp = BytesZeroed(29);
  BytesSet(bmp, 29, 24);
  // Kind 2 at position 29 reads byte 29 and a missing byte 30 as zero, giving 24.
  EXPECT_EQ(std::get<std::int64_t>(BytesRead(bmp, 2, 29)), 24);

  const Bytes data{0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xF0, 0x3F};
  EXPECT_EQ(std::get<std::int64_t>(BytesRead(data, 1, 1)), 0xFE);
  // Kinds 2 and 3 read two and four bytes as signed, so 0xFFFE and 0xFFFFFFFE both come out as -2.
  EXPECT_EQ(std::get<std::int64_t>(BytesRead(data, 2, 1)), -2);
  EXPECT_EQ(std::get<std::int64_t>(BytesRead(data, 3, 1)), -2);
  EXPECT_EQ(std::get<std::int64_t>(BytesRead(data, 4, 1)), 0x3FF00000FFFFFFFELL);
  EXPECT_EQ(std::get<std::int64_t>(BytesRead(data, 7, 2)), 1);
  EXPECT_EQ(std::get<std::int64_t>(BytesRead(Bytes{0, 0, 0, 0}, 7, 1)), 0);
  EXPECT_EQ(std::get<std::int64_t>(BytesRead(data, 9, 1)), 0xFFFFFFFELL);
  EXPECT_EQ(std::get<double>(BytesRead(Bytes{0, 0, 0x80, 0x3F}, 5, 1)), 1.0);
  EXPECT_EQ(std::get<double>(BytesRead(Bytes{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, 6, 1)), 1.0);
  EXPECT_EQ(std::get<double>(BytesRead(Bytes{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, 8, 1)), 1.0);
  EXPECT_EQ(std::get<Text>(BytesRead(Bytes{'x', 'a', 'b', 0, 'c'}, 10, 2)), "ab");
  EXPECT_EQ(std::get<Text>(BytesRead(Bytes{'x', 'a'}, 10, 2)), "a");
  EXPECT_EQ(std::get<Text>(BytesRead(Bytes{'x'}, 10, 5)), "");
  // A position below 1 or past the end reads nothing, that is zero.
  EXPECT_EQ(std::get<std::int64_t>(BytesRead(data, 3, 0)), 0);
  EXPECT_EQ(std::get<std::int64_t>(BytesRead(data, 3, 100)), 0);
  // Position 8 holds the last byte, 0x3F; the bytes past it read as zero, so kind 3 gives 0x3F.
  EXPECT_EQ(std::get<std::int64_t>(BytesRead(data, 3, 8)), 0x3F);
}

} // namespace
