#include "service/lines/line_finder.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "service/lines/image_prepare.h"
#include "service/lines/ink_components.h"
#include "service/recognition/job_deadline.h"

namespace ocr_service {
namespace {

// A run of ink this many text heights long, across or down, is a rule, a
// frame or an underline: no character is that long.
constexpr double kRuleAcross = 3.0;
constexpr double kRuleDown = 2.5;
constexpr int kMinRule = 16;
// Bands of ink rows lower than this part of the usual band are the dots,
// accents and punctuation of a neighbouring line when they sit this close.
constexpr double kSmallBand = 0.4;
constexpr double kNearBand = 0.35;
// A band this many times the usual height is not one line.
constexpr double kTallBand = 2.2;
// Small text enlarged more than this is read worse, not better: the
// interpolation blurs its strokes into each other.
constexpr double kMaxLineUpscale = 1.8;
// Gaps wider than this many line heights part the cells of a line.
constexpr double kWideGap = 1.2;

// The ground's grey: the most common of the light values.
std::uint8_t ground_of(const GreyImage &image, int threshold) {
  std::array<std::size_t, 256> histogram{};
  for (std::uint8_t value : image.pixels)
    ++histogram[value];
  int best = 255;
  for (int v = std::clamp(threshold, 0, 255); v < 256; ++v) {
    if (histogram[v] > histogram[best])
      best = v;
  }
  return static_cast<std::uint8_t>(best);
}

// The height of the text, from the pieces of ink shaped like characters or
// parts of them; rules are too flat or too thin, frames too large.
int text_height(const std::vector<Component> &components, int image_height) {
  std::vector<int> heights;
  for (const Component &c : components) {
    if (c.height() >= 3 && c.width() <= 4 * c.height() && c.height() <= 4 * c.width() &&
        c.height() < image_height * 9 / 10)
      heights.push_back(c.height());
  }
  if (heights.empty())
    return 0;
  std::size_t at = heights.size() * 7 / 10;
  std::nth_element(heights.begin(), heights.begin() + at, heights.end());
  return heights[at];
}

void paint(GreyImage &image, Mask &mask, int x, int y, std::uint8_t ground) {
  image.at(x, y) = ground;
  mask.at(x, y) = 0;
}

// Paints over runs of ink too long to be part of a character, with the
// anti-aliased pixel on either side of the run.
void erase_rules(GreyImage &image, Mask &mask, int height, std::uint8_t ground) {
  int across = std::max(kMinRule, static_cast<int>(kRuleAcross * height));
  int down = std::max(kMinRule, static_cast<int>(kRuleDown * height));
  Mask original = mask;
  for (int y = 0; y < mask.height; ++y) {
    for (int x = 0; x < mask.width;) {
      int end = x;
      while (end < mask.width && original.at(end, y))
        ++end;
      if (end - x >= across) {
        for (int i = x; i < end; ++i) {
          for (int dy = -1; dy <= 1; ++dy) {
            if (y + dy >= 0 && y + dy < mask.height && (dy == 0 || !original.at(i, y + dy)))
              paint(image, mask, i, y + dy, ground);
          }
        }
      }
      x = end == x ? x + 1 : end;
    }
  }
  for (int x = 0; x < mask.width; ++x) {
    for (int y = 0; y < mask.height;) {
      int end = y;
      while (end < mask.height && original.at(x, end))
        ++end;
      if (end - y >= down) {
        for (int i = y; i < end; ++i) {
          for (int dx = -1; dx <= 1; ++dx) {
            if (x + dx >= 0 && x + dx < mask.width && (dx == 0 || !original.at(x + dx, i)))
              paint(image, mask, x + dx, i, ground);
          }
        }
      }
      y = end == y ? y + 1 : end;
    }
  }
}

std::vector<TextLineBox> bands_of(const Mask &mask) {
  std::vector<TextLineBox> bands;
  int start = -1;
  for (int y = 0; y <= mask.height; ++y) {
    bool ink = false;
    for (int x = 0; y < mask.height && x < mask.width && !ink; ++x)
      ink = mask.at(x, y);
    if (ink && start < 0)
      start = y;
    if (!ink && start >= 0) {
      bands.push_back({{0, start, mask.width, y}, {}});
      start = -1;
    }
  }
  return bands;
}

int median_height(const std::vector<TextLineBox> &bands) {
  std::vector<int> heights;
  for (const TextLineBox &b : bands)
    heights.push_back(b.height());
  if (heights.empty())
    return 0;
  std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
  return heights[heights.size() / 2];
}

// Low bands (dots, accents, a comma's tail) join the nearer line when it is
// close; far from any line they are specks and go.
std::vector<TextLineBox> merge_small_bands(std::vector<TextLineBox> bands) {
  int usual = median_height(bands);
  for (std::size_t i = 0; i < bands.size();) {
    if (bands.size() < 2 || bands[i].height() >= kSmallBand * usual) {
      ++i;
      continue;
    }
    int gap_up = i > 0 ? bands[i].top - bands[i - 1].bottom : 1 << 30;
    int gap_down = i + 1 < bands.size() ? bands[i + 1].top - bands[i].bottom : 1 << 30;
    int gap = std::min(gap_up, gap_down);
    if (gap <= kNearBand * usual) {
      std::size_t into = gap_up <= gap_down ? i - 1 : i + 1;
      bands[into].top = std::min(bands[into].top, bands[i].top);
      bands[into].bottom = std::max(bands[into].bottom, bands[i].bottom);
      bands.erase(bands.begin() + static_cast<std::ptrdiff_t>(i));
      i = i > 0 ? i - 1 : 0;
    } else if (bands[i].height() <= 2) {
      bands.erase(bands.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  return bands;
}

// The band's ink from left to right, as pieces split by gaps wider than
// `gap`; each piece with its own top and bottom.
std::vector<TextLineBox> pieces_of(const Mask &mask, const TextLineBox &band, int gap) {
  std::vector<TextLineBox> pieces;
  int blank = 0;
  for (int x = 0; x < mask.width; ++x) {
    int top = -1, bottom = -1;
    for (int y = band.top; y < band.bottom; ++y) {
      if (mask.at(x, y)) {
        top = top < 0 ? y : top;
        bottom = y + 1;
      }
    }
    if (top < 0) {
      ++blank;
      continue;
    }
    if (pieces.empty() || blank > gap) {
      pieces.push_back({{x, top, x + 1, bottom}, {}});
    } else {
      TextLineBox &p = pieces.back();
      p.right = x + 1;
      p.top = std::min(p.top, top);
      p.bottom = std::max(p.bottom, bottom);
    }
    blank = 0;
  }
  return pieces;
}

// The enclosed pieces of ground inside a piece of ink (its box cut out as
// `piece`): none or one for an icon (a mark on a filled square), several for
// a Chinese character dense enough at a small size to look solid (第).
int holes_in(const Mask &piece) {
  Mask ground{piece.width + 2, piece.height + 2, {}};
  ground.ink.assign(static_cast<std::size_t>(ground.width) * ground.height, 1);
  for (int y = 0; y < piece.height; ++y) {
    for (int x = 0; x < piece.width; ++x)
      ground.at(x + 1, y + 1) = !piece.at(x, y);
  }
  // The ground around the piece is one component (the frame added above);
  // each other one is a hole.
  return static_cast<int>(components_of(ground).size()) - 1;
}

// An icon before the text: the first piece of ink on the line, solid,
// about square and set apart from what follows.
bool is_icon(const Component &c, int band_height, int gap_after) {
  double fill = static_cast<double>(c.area) / (c.width() * c.height());
  double aspect = static_cast<double>(c.width()) / c.height();
  return fill >= 0.6 && aspect >= 0.6 && aspect <= 1.6 && 4 * c.height() > band_height &&
         gap_after >= std::max(3, c.width() * 2 / 5);
}

void erase_icon(GreyImage &image, Mask &mask, TextLineBox &band, std::uint8_t ground) {
  std::vector<TextLineBox> pieces = pieces_of(mask, band, 0);
  if (pieces.size() < 2)
    return;
  Mask piece{pieces[0].width(), pieces[0].height(), {}};
  piece.ink.resize(static_cast<std::size_t>(piece.width) * piece.height);
  for (int y = 0; y < piece.height; ++y) {
    for (int x = 0; x < piece.width; ++x)
      piece.at(x, y) = mask.at(pieces[0].left + x, pieces[0].top + y);
  }
  std::vector<Component> parts = components_of(piece);
  if (parts.size() != 1 || !is_icon(parts[0], band.height(), pieces[1].left - pieces[0].right) ||
      holes_in(piece) > 1)
    return;
  // What lies left of the text is the icon with its frame, in whatever grey.
  int right = std::min(mask.width, pieces[0].right + (pieces[1].left - pieces[0].right) / 2);
  for (int y = band.top; y < band.bottom; ++y) {
    for (int x = 0; x < right; ++x)
      paint(image, mask, x, y, ground);
  }
}

// Where two pieces of one band stand at different heights, the band is not
// one line: columns of text that do not line up.
bool pieces_line_up(const std::vector<TextLineBox> &pieces, int band_height) {
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    for (std::size_t j = i + 1; j < pieces.size(); ++j) {
      int smaller = std::min(pieces[i].height(), pieces[j].height());
      if (smaller * 2 < band_height)
        continue;
      if (pieces[i].overlap(pieces[j]).height() * 2 < smaller)
        return false;
    }
  }
  return true;
}

// Lines of one character each, one under the other: text set vertically.
bool one_character_lines(const std::vector<TextLineBox> &lines) {
  if (lines.size() < 3)
    return false;
  return std::all_of(lines.begin(), lines.end(),
                     [](const TextLineBox &line) { return 2 * line.width() <= 3 * line.height(); });
}

} // namespace

LineLayout find_lines(GreyImage &image) {
  LineLayout layout;
  if (image.empty())
    return layout;
  int threshold = otsu_threshold(image);
  std::uint8_t ground = ground_of(image, threshold);
  Mask mask = ink_of(image, threshold);
  int height = text_height(components_of(mask), image.height);
  if (height == 0)
    return layout;
  erase_rules(image, mask, height, ground);
  std::vector<TextLineBox> bands = merge_small_bands(bands_of(mask));
  int usual = median_height(bands);
  layout.sure = !bands.empty();
  for (TextLineBox &band : bands) {
    check_job_deadline();
    erase_icon(image, mask, band, ground);
    std::vector<TextLineBox> pieces = pieces_of(mask, band, 2 * band.height());
    if (pieces.empty())
      continue;
    if (band.height() > kTallBand * usual || band.height() > 2 * pieces.back().right ||
        !pieces_line_up(pieces, band.height()))
      layout.sure = false;
    TextLineBox line = band;
    line.left = pieces.front().left;
    line.right = pieces.back().right;
    line.top = std::min_element(pieces.begin(), pieces.end(), [](auto &a, auto &b) {
                 return a.top < b.top;
               })->top;
    line.bottom = std::max_element(pieces.begin(), pieces.end(), [](auto &a, auto &b) {
                    return a.bottom < b.bottom;
                  })->bottom;
    std::vector<TextLineBox> spaced =
        pieces_of(mask, band, static_cast<int>(kWideGap * band.height()));
    for (std::size_t i = 1; i < spaced.size(); ++i)
      line.gaps.emplace_back(spaced[i - 1].right, spaced[i].left);
    layout.lines.push_back(line);
  }
  if (layout.lines.empty() || one_character_lines(layout.lines))
    layout.sure = false;
  return layout;
}

std::vector<TextLineBox> TextLineBox::cells() const {
  std::vector<TextLineBox> out;
  int from = left;
  for (auto [gap_left, gap_right] : gaps) {
    out.push_back({{from, top, gap_left, bottom}, {}});
    from = gap_right;
  }
  out.push_back({{from, top, right, bottom}, {}});
  return out;
}

std::vector<TextLineBox> short_pieces(const GreyImage &image, const TextLineBox &cell,
                                      int longest_heights) {
  int longest = std::max(1, cell.height()) * std::max(1, longest_heights);
  std::vector<TextLineBox> pieces;
  int from = cell.left;
  while (cell.right - from > longest) {
    int end = from + longest, best = end;
    long least = -1;
    for (int x = end - longest / 4; x < end; ++x) {
      long ink = 0;
      for (int y = std::max(cell.top, 0); y < std::min(cell.bottom, image.height); ++y)
        ink += x >= 0 && x < image.width ? 255 - image.at(x, y) : 0;
      if (least < 0 || ink < least)
        least = ink, best = x;
    }
    pieces.push_back({{from, cell.top, best, cell.bottom}, {}});
    from = best;
  }
  pieces.push_back({{from, cell.top, cell.right, cell.bottom}, {}});
  return pieces;
}

namespace {

// The line's rectangle inside the picture.
PixelBox clamped(const GreyImage &image, const PixelBox &line) {
  return line.clamped(image.width, image.height);
}

std::array<std::size_t, 256> histogram_of(const GreyImage &image, const PixelBox &box) {
  std::array<std::size_t, 256> histogram{};
  for (int y = box.top; y < box.bottom; ++y) {
    for (int x = box.left; x < box.right; ++x)
      ++histogram[image.at(x, y)];
  }
  return histogram;
}

// The commonest light grey: the line's ground.
int ground_of(const std::array<std::size_t, 256> &histogram) {
  return static_cast<int>(std::max_element(histogram.begin() + 128, histogram.end()) -
                          histogram.begin());
}

struct CutMargins {
  int x = 0, y = 0;
};

CutMargins cut_margins(int line_height) {
  return {std::max(6, line_height / 2), std::max(4, line_height / 3)};
}

double cut_factor(int line_height, int target_height) {
  return line_height > 0
             ? std::clamp(static_cast<double>(target_height) / line_height, 1.0, kMaxLineUpscale)
             : 1.0;
}

} // namespace

GreyImage cut_line(const GreyImage &image, const TextLineBox &line, int target_height) {
  PixelBox box = clamped(image, line);
  auto ground = static_cast<std::uint8_t>(ground_of(histogram_of(image, box)));
  int h = box.height();
  CutMargins margin = cut_margins(h);
  GreyImage out(box.width() + 2 * margin.x, h + 2 * margin.y, ground);
  for (int y = box.top; y < box.bottom; ++y) {
    std::copy_n(&image.pixels[static_cast<std::size_t>(y) * image.width + box.left], box.width(),
                &out.at(margin.x, y - box.top + margin.y));
  }
  double factor = cut_factor(h, target_height);
  return factor > 1.0 ? scale_bilinear(out, factor) : out;
}

CutPlace cut_place(const GreyImage &image, const TextLineBox &line, int target_height) {
  PixelBox box = clamped(image, line);
  CutMargins margin = cut_margins(box.height());
  return {box.left - margin.x, box.top - margin.y, cut_factor(box.height(), target_height)};
}

bool drawn_unsmoothed(const GreyImage &image, const TextLineBox &line) {
  std::array<std::size_t, 256> histogram = histogram_of(image, clamped(image, line));
  int ground = ground_of(histogram);
  int ink = static_cast<int>(
      std::find_if(histogram.begin(), histogram.end(), [](std::size_t n) { return n > 0; }) -
      histogram.begin());
  if (ground - ink < 64)
    return false;
  int dark_end = ink + (ground - ink) / 4, light_start = ground - (ground - ink) / 4;
  std::size_t dark = 0, between = 0;
  for (int v = ink; v < light_start; ++v)
    (v <= dark_end ? dark : between) += histogram[v];
  return dark > 0 && between * 10 < dark;
}

CellCut cut_cell(const GreyImage &image, const TextLineBox &cell, int target_height) {
  CellCut out;
  out.cut = cut_line(image, cell, target_height);
  if (drawn_unsmoothed(image, cell))
    out.softened = soften(out.cut);
  out.place = cut_place(image, cell, target_height);
  return out;
}

GreyImage soften(const GreyImage &image) {
  GreyImage out(image.width, image.height);
  auto at = [&](int x, int y) {
    return static_cast<int>(
        image.at(std::clamp(x, 0, image.width - 1), std::clamp(y, 0, image.height - 1)));
  };
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      int sum = 4 * at(x, y) + 2 * (at(x - 1, y) + at(x + 1, y) + at(x, y - 1) + at(x, y + 1)) +
                at(x - 1, y - 1) + at(x + 1, y - 1) + at(x - 1, y + 1) + at(x + 1, y + 1);
      out.at(x, y) = static_cast<std::uint8_t>((sum + 8) / 16);
    }
  }
  return out;
}

} // namespace ocr_service
