// Pictures for the picture box: recognising the format from the first bytes,
// the decoders that need no platform help (BMP, cursor files, PCX), and the
// geometry of the display modes. JPEG, PNG, GIF and icons are decoded by the
// platform (picture_decode_win.cpp).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "runtime/picture/picture_image.h"
#include "runtime/text/text.h"

// One frame of a picture; a still picture has one, an animated GIF several.
struct PictureFrame {
  PictureImage image;
  int delay_ms = 0;
};

enum class PictureFormat { None, Bmp, Jpeg, Png, Icon, Cursor, Gif, Pcx256, PcxMono };

// The format the picture box takes the bytes for; fewer than 8 bytes, or bytes
// that start like no known format, give None.
PictureFormat picture_format(const Bytes &bytes);

// Each decoder gives the empty image for anything it cannot read in full.
PictureImage decode_bmp(std::span<const std::uint8_t> file);
PictureImage decode_cursor(std::span<const std::uint8_t> file);
PictureImage decode_pcx(std::span<const std::uint8_t> file);

// The first image of an icon or cursor file when it is stored as PNG (which
// the platform decodes); empty when the first image is a bitmap or missing.
std::span<const std::uint8_t> icon_png_payload(std::span<const std::uint8_t> file);

// Every format the picture box knows, with the platform's help (Windows
// only); an empty list for bytes that hold no picture. Without `animate` a GIF
// gives its first frame only.
std::vector<PictureFrame> decode_picture(const Bytes &bytes, bool animate);

// A PNG file of exactly these pixels: palette indexes when there are at most
// 256 opaque colours, else 24-bit when every pixel is opaque, else with its
// alpha. Empty when the image is empty or too large to encode.
Bytes encode_png(const PictureImage &image);

struct PictureRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const PictureRect &) const = default;
};

// Display mode 2 ("fitted"): a picture that fits the box keeps its natural
// size, a larger one is shrunk by one factor for both sides (never enlarged),
// sides truncated to whole pixels; either way it is centred.
PictureRect picture_fit(int box_width, int box_height, int image_width, int image_height);

// Modes: 0 natural size at the top-left corner, 1 tiled, 2 fitted.
enum class PictureMode { Natural = 0, Tiled = 1, Fitted = 2 };
