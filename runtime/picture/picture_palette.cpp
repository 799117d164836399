/*
 * Builds a palette of up to 256 opaque colours on a fixed open-addressing hash table, then packs
 * pixels as indexes into it. `of` runs every pixel through `add`, which keeps colours in order of
 * first appearance, and then picks the bit depth. `pack_rows` looks each pixel up with `index_of`,
 * so it only suits the picture the palette was built from.
 */
#include "runtime/picture/picture_palette.h"

namespace {

// A multiplicative hash. `slots` must be a power of two so that the mask works as a modulus.
std::size_t slot_of(std::uint32_t colour, std::size_t slots) {
  return (colour * 2654435761u >> 8) & (slots - 1);
}

} // namespace

int PicturePalette::index_of(std::uint32_t colour) const {
  // The probe always ends: at most 256 of the 1024 slots are ever filled, so it reaches an empty
  // slot.
  for (std::size_t slot = slot_of(colour, kSlots);; slot = (slot + 1) & (kSlots - 1)) {
    if (keys_[slot] == colour)
      return indexes_[slot];
    // A zero key marks an empty slot, and no opaque colour is 0 because its alpha is 255.
    if (keys_[slot] == 0)
      return -1;
  }
}

// False once a 257th colour turns up.
bool PicturePalette::add(std::uint32_t colour) {
  std::size_t slot = slot_of(colour, kSlots);
  while (keys_[slot] != 0) {
    if (keys_[slot] == colour)
      return true;
    slot = (slot + 1) & (kSlots - 1);
  }
  // This is checked only after probing, so a repeat of a known colour still succeeds once 256 are
  // held.
  if (colours_.size() == 256)
    return false;
  keys_[slot] = colour;
  indexes_[slot] = std::uint8_t(colours_.size());
  colours_.push_back(colour);
  return true;
}

std::optional<PicturePalette> PicturePalette::of(const PictureImage &image) {
  if (image.empty() || image.pixels.size() != std::size_t(image.width) * image.height)
    return std::nullopt;
  PicturePalette palette;
  std::uint32_t previous = 0; // never an opaque colour
  for (std::uint32_t pixel : image.pixels) {
    if (pixel == previous)
      continue; // runs of one colour are the common case on a screen
    if ((pixel >> 24) != 255 || !palette.add(pixel))
      return std::nullopt;
    previous = pixel;
  }
  std::size_t count = palette.colours_.size();
  // For example, 3 colours take 2 bits and 17 colours take 8.
  palette.bits_ = count <= 2 ? 1 : count <= 4 ? 2 : count <= 16 ? 4 : 8;
  return palette;
}

void PicturePalette::pack_rows(const PictureImage &image, int first_row, int rows,
                               std::uint8_t *out) const {
  const std::size_t width = std::size_t(image.width);
  // At 2 bits four pixels share a byte, and place 0 shifts by 6 into the highest bits.
  const int per_byte = 8 / bits_;
  for (int row = 0; row < rows; ++row) {
    const std::uint32_t *in = image.pixels.data() + std::size_t(first_row + row) * width;
    std::uint8_t *line = out + std::size_t(row) * row_bytes(image.width);
    // Starting at 0 forces a lookup for the first pixel, since no opaque colour equals 0.
    std::uint32_t previous = 0;
    int index = 0;
    std::uint8_t byte = 0;
    for (std::size_t x = 0; x < width; ++x) {
      if (in[x] != previous) {
        previous = in[x];
        index = index_of(previous);
      }
      int place = int(x % per_byte);
      byte |= std::uint8_t(index << (8 - bits_ * (place + 1)));
      if (place == per_byte - 1) {
        *line++ = byte;
        byte = 0;
      }
    }
    // Writes the last partial byte, whose unused low bits are still zero.
    if (width % per_byte != 0)
      *line = byte;
  }
}
