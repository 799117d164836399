// The overlay's drawing steps, each into a given device context, so that
// they are tested on a memory bitmap as well as shown on the screen.
#pragma once

#include <windows.h>

#include <vector>

#include "capture/overlay_geometry.h"

// The selection's frame and its eight handle squares in one colour.
void draw_selection(HDC dc, const OverlayPicture &picture, COLORREF colour);
// The six lines of the size label and the frame around them; no background.
void draw_size_label(HDC dc, const SizeLabel &label, HFONT font, COLORREF text_colour,
                     COLORREF frame_colour);
// The size label with its frame wide enough for its lines in this font (the
// widest line in pixels), so four-digit numbers stay inside it.
int widest_line(HDC dc, const SizeLabel &label, HFONT font);
SizeLabel fitted_size_label(HDC dc, HFONT font, const Rect &selection, Point mouse,
                            const Rect &monitor, int dpi);
// Where those two draw: the frame's four sides and the handle squares; the
// label's frame and its lines' text.
std::vector<RECT> selection_areas(const OverlayPicture &picture);
RECT size_label_area(HDC dc, const SizeLabel &label, HFONT font);
// The panel: its background picture's top-left width x height, and the
// boxes' white text. Above 96 DPI the background's part for the panel's
// size at 96 DPI is stretched over width x height.
void draw_panel(HDC dc, HDC background, int width, int height, HFONT font,
                const std::vector<PanelTextBox> &boxes, int dpi = kLayoutDpi);
