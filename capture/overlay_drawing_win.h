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
// Where those two draw: the frame's four sides and the handle squares; the
// label's frame and its lines' text.
std::vector<RECT> selection_areas(const OverlayPicture &picture);
RECT size_label_area(HDC dc, const SizeLabel &label, HFONT font);
// The panel: its background picture's top-left width x height, and the
// boxes' white text.
void draw_panel(HDC dc, HDC background, int width, int height, HFONT font,
                const std::vector<PanelTextBox> &boxes);
