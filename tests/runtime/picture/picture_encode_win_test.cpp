/*
 * Round-trips images through encode_png and decode_picture and requires the exact pixels back. The
 * cases cover one colour, counts past 256, translucency and large noisy images. Empty input must
 * yield no bytes.
 */
#include <gtest/gtest.h>

#include "runtime/picture/picture.h"

namespace {

// `colours` distinct colours over an image of odd size, so that packed rows
// end inside a byte; alpha 255 unless `alpha` is given.
PictureImage image_with(int colours, std::uint32_t alpha = 255) {
  // At 13 pixels wide, packed rows of 1, 2 and 4 bits per pixel (13, 26 and 52 bits) all end
  // mid-byte.
  PictureImage image{13, 7, {}};
  for (int i = 0; i < image.width * image.height; ++i)
    image.pixels.push_back(alpha << 24 | (std::uint32_t(i * 7 % colours) * 0x0A0B0Cu & 0xFFFFFF));
  return image;
}

// Noise that deflate cannot shrink, over many batches of rows, so the
// compressed stream outgrows its first buffer.
PictureImage noise(int width, int height, std::uint32_t alpha_mask) {
  PictureImage image{width, height, {}};
  std::uint32_t state = 12345;
  for (int i = 0; i < width * height; ++i) {
    // A linear congruential step from a fixed seed, so every run builds the same pixels.
    state = state * 1103515245u + 12345u;
    image.pixels.push_back((state >> 8 | state << 24) | ~alpha_mask);
  }
  return image;
}

// Each case must come back as one frame with identical size and pixels, so any palette or packing
// the encoder picks has to be lossless.
TEST(EncodePng, DecodesToExactlyThePixelsItWasMadeOf) {
  PictureImage many{300, 2, {}};
  // i * 0x1357 stays below 2^24 for i < 600, giving 600 distinct opaque colours, more than a
  // 256-entry palette holds.
  for (int i = 0; i < 600; ++i)
    many.pixels.push_back(0xFF000000u | std::uint32_t(i) * 0x1357u);
  PictureImage two_colour_noise = noise(1021, 77, 0);
  for (auto &pixel : two_colour_noise.pixels)
    pixel = pixel % 9 == 0 ? 0xFF1E1E1Eu : 0xFFF0F0F0u;
  struct Case {
    const char *what;
    PictureImage image;
  } cases[] = {
      {"one colour", image_with(1)},          {"two colours", image_with(2)},
      {"three colours", image_with(3)},       {"sixteen colours", image_with(16)},
      {"91 colours", image_with(91)},         {"600 colours", many},
      {"translucent", image_with(2, 0x80)},   {"one pixel", PictureImage{1, 1, {0xFF123456u}}},
      {"opaque noise", noise(517, 301, 0)},   {"translucent noise", noise(263, 150, 0xFF000000u)},
      {"two-colour noise", two_colour_noise},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Bytes png = encode_png(c.image);
    ASSERT_EQ(picture_format(png), PictureFormat::Png);
    auto frames = decode_picture(png, false);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].image.width, c.image.width);
    EXPECT_EQ(frames[0].image.height, c.image.height);
    EXPECT_EQ(frames[0].image.pixels, c.image.pixels);
  }
}

// Both a default image and one whose size says 4 x 4 but holds no pixels encode to an empty byte
// vector.
TEST(EncodePng, AnEmptyImageGivesNothing) {
  EXPECT_TRUE(encode_png(PictureImage{}).empty());
  EXPECT_TRUE(encode_png(PictureImage{4, 4, {}}).empty());
}

} // namespace
