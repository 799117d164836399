#include "service/picture/jpeg_scans.h"

#include "service/picture/byte_reader.h"

namespace ocr_service {
namespace {

constexpr std::uint8_t kStartOfScan = 0xDA, kEndOfImage = 0xD9;

bool stands_alone(std::uint8_t marker) {
  return (marker >= 0xD0 && marker <= 0xD8) || marker == 0x01;
}

// Where the marker after the entropy-coded data that starts at `at` begins:
// a 0xFF there is either a stuffed zero byte, a restart marker (both part of
// the data) or fill before the next marker.
std::size_t after_entropy_data(const std::vector<std::uint8_t> &bytes, std::size_t at) {
  for (; at + 1 < bytes.size(); ++at) {
    if (bytes[at] != 0xFF)
      continue;
    std::uint8_t next = bytes[at + 1];
    if (next != 0x00 && next != 0xFF && !(next >= 0xD0 && next <= 0xD7))
      return at;
  }
  return bytes.size();
}

} // namespace

int jpeg_scan_count(const std::vector<std::uint8_t> &bytes, int enough) {
  ByteReader in{bytes};
  int scans = 0;
  std::size_t at = 2; // past the start of image
  while (scans < enough && in.has(at, 2) && bytes[at] == 0xFF) {
    std::uint8_t marker = bytes[at + 1];
    if (marker == 0xFF) { // fill byte
      ++at;
      continue;
    }
    at += 2;
    if (marker == kEndOfImage)
      break;
    if (stands_alone(marker))
      continue;
    if (!in.has(at, 2) || in.be(at, 2) < 2)
      break;
    at += in.be(at, 2);
    if (marker == kStartOfScan) {
      ++scans;
      at = after_entropy_data(bytes, at);
    }
  }
  return scans;
}

} // namespace ocr_service
