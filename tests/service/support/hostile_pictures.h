// Pictures made to keep a worker busy, made in the test rather than kept as
// files: they are large for what they hold.
#pragma once

#include <cstdint>
#include <vector>

namespace ocr_service::testing {

// A progressive grey JPEG of `scans` scans that hold no data: the decoder
// takes each scan's blocks as empty, but still passes over every block of
// the picture once per scan.
inline std::vector<std::uint8_t> empty_scans_jpeg(int width, int height, int scans) {
  std::vector<std::uint8_t> bytes = {0xFF, 0xD8};
  auto segment = [&bytes](std::uint8_t marker, std::vector<std::uint8_t> payload) {
    std::size_t length = payload.size() + 2;
    bytes.insert(bytes.end(), {0xFF, marker, static_cast<std::uint8_t>(length >> 8),
                               static_cast<std::uint8_t>(length)});
    bytes.insert(bytes.end(), payload.begin(), payload.end());
  };
  std::vector<std::uint8_t> quantisation(65, 1);
  quantisation[0] = 0; // table 0, 8-bit values
  segment(0xDB, quantisation);
  segment(0xC2,
          {8, static_cast<std::uint8_t>(height >> 8), static_cast<std::uint8_t>(height),
           static_cast<std::uint8_t>(width >> 8), static_cast<std::uint8_t>(width), 1, 1, 0x11, 0});
  // A DC table of one code, for "no change".
  std::vector<std::uint8_t> huffman(18, 0);
  huffman[1] = 1;
  segment(0xC4, huffman);
  for (int scan = 0; scan < scans; ++scan)
    segment(0xDA, {1, 1, 0x00, 0, 0, 0x00}); // the DC coefficients, first pass
  bytes.insert(bytes.end(), {0xFF, 0xD9});
  return bytes;
}

} // namespace ocr_service::testing
