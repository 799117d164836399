#include "service/lines/ink_components.h"

#include <algorithm>

#include "service/recognition/job_deadline.h"

namespace ocr_service {

Mask ink_of(const GreyImage &image, int threshold) {
  Mask mask{image.width, image.height, std::vector<std::uint8_t>(image.pixels.size())};
  for (std::size_t i = 0; i < image.pixels.size(); ++i)
    mask.ink[i] = image.pixels[i] < threshold;
  return mask;
}

// Eight-connected pieces of ink, by flood fill. A large picture takes a
// while, so the job's time is looked at on every row.
std::vector<Component> components_of(const Mask &mask) {
  std::vector<Component> out;
  std::vector<std::uint8_t> seen(mask.ink.size());
  std::vector<int> stack;
  for (int y = 0; y < mask.height; ++y) {
    check_job_deadline();
    for (int x = 0; x < mask.width; ++x) {
      std::size_t index = static_cast<std::size_t>(y) * mask.width + x;
      if (!mask.ink[index] || seen[index])
        continue;
      Component c{x, y, x, y, 0};
      seen[index] = 1;
      stack.assign(1, static_cast<int>(index));
      while (!stack.empty()) {
        int i = stack.back();
        stack.pop_back();
        int cx = i % mask.width, cy = i / mask.width;
        ++c.area;
        c.left = std::min(c.left, cx), c.right = std::max(c.right, cx);
        c.top = std::min(c.top, cy), c.bottom = std::max(c.bottom, cy);
        for (int ny = std::max(0, cy - 1); ny <= std::min(mask.height - 1, cy + 1); ++ny) {
          for (int nx = std::max(0, cx - 1); nx <= std::min(mask.width - 1, cx + 1); ++nx) {
            std::size_t n = static_cast<std::size_t>(ny) * mask.width + nx;
            if (mask.ink[n] && !seen[n]) {
              seen[n] = 1;
              stack.push_back(static_cast<int>(n));
            }
          }
        }
      }
      out.push_back(c);
    }
  }
  return out;
}

} // namespace ocr_service
