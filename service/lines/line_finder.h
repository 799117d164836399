// Finding the text lines of a screen crop. A crop of a user interface is not
// a scanned page: its lines are straight and level, but they come with table
// rules, frames, underlines and icons that a page-layout analysis takes for
// text (it returns them as lines of "|" or splits a line around them). The
// finder removes those from the picture and cuts it into lines from the row
// profile of what ink is left, so that each line can be read as one line.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "service/picture/grey_image.h"
#include "service/picture/pixel_box.h"

namespace ocr_service {

struct TextLineBox : PixelBox {
  // Where the line's ink has gaps wider than its height (table cells, a label
  // and its value): the columns of each gap, left then right, exclusive.
  std::vector<std::pair<int, int>> gaps;

  // The stretches between the gaps, left to right: in a long stretch of
  // nothing the recogniser sees quotes and dots, so each is read alone.
  std::vector<TextLineBox> cells() const;
};

// `cell` cut into pieces no wider than `longest_heights` times its height.
// Tesseract's time on one cut grows faster than the cut's width and cannot
// be stopped midway (a 2048 px row of dots held a worker for two minutes),
// and a cell that long is seldom one word: each piece ends at the column
// with the least ink in the last quarter of its stretch, a space between
// words where the cell is text. `image` is dark text on a light ground.
std::vector<TextLineBox> short_pieces(const GreyImage &image, const TextLineBox &cell,
                                      int longest_heights);

struct LineLayout {
  std::vector<TextLineBox> lines; // top to bottom
  // False when the picture does not look like level lines of text (text in
  // columns that do not line up, rotated or vertical text, a photo): its
  // layout is better left to a full page analysis.
  bool sure = false;
};

// `image` is dark text on a light ground. Rules, frames, underlines and icons
// are painted over with the ground's grey, and the lines of what remains are
// returned.
LineLayout find_lines(GreyImage &image);

// One line cut out onto a clean light margin and scaled so that the line is
// about `target_height` pixels high (never shrunk, enlarged at most 1.8
// times): the recogniser reads a line badly when its rectangle is cut tight
// or its characters are only a few pixels high.
GreyImage cut_line(const GreyImage &image, const TextLineBox &line, int target_height);

// Where cut_line's cut lies in the picture: the point (x, y) of the cut is
// (left + x / factor, top + y / factor) there.
struct CutPlace {
  int left = 0, top = 0;
  double factor = 1;
};
CutPlace cut_place(const GreyImage &image, const TextLineBox &line, int target_height);

// True when the line's text was drawn without smoothing: its pixels are
// ink or ground and hardly anything between (bitmap fonts at small sizes,
// as the system draws its Chinese UI font).
bool drawn_unsmoothed(const GreyImage &image, const TextLineBox &line);

// The picture softened by a small blur: strokes drawn one pixel wide
// without smoothing, enlarged, read better with soft edges.
GreyImage soften(const GreyImage &image);

// A cell as the models read it, in one call: cut out (cut_line), where the
// cut lies in the picture (cut_place), and the cut softened when the cell
// was drawn without smoothing (drawn_unsmoothed, soften): the models learnt
// smooth text, and read such a cell with softened edges far better (the
// Ming-style bitmap faces of 11-16 px lost a third of their errors).
struct CellCut {
  GreyImage cut; // as drawn: what the shapes of signs are told by
  std::optional<GreyImage> softened;
  CutPlace place;
  const GreyImage &readable() const { return softened ? *softened : cut; }
};
CellCut cut_cell(const GreyImage &image, const TextLineBox &cell, int target_height);

} // namespace ocr_service
