// The drawing half of the OCR bench's GDI screen set: a plan of crops (see
// gdi_screen_set_win.cpp for its form), each laid out as Windows programs
// draw interface text and drawn with GDI in a window, then read back from the
// screen. Include after <windows.h>.
#pragma once

#include <windows.h>

#include <istream>
#include <string>
#include <vector>

struct GdiCropRow {
  bool in_panel = false;
  std::vector<std::wstring> cells;
};

struct GdiCrop {
  std::wstring file, layout, quality, face;
  int size = 16, radius = 0, marked = -1;
  COLORREF ground = 0, ink = 0, rule = 0, fill = 0, panel_ground = 0, panel_ink = 0, accent = 0;
  std::vector<GdiCropRow> rows;
};

std::wstring widen(const std::string &text);
std::string narrow(const std::wstring &text);

// Every crop of a plan; records that are incomplete are skipped.
std::vector<GdiCrop> read_plan(std::istream &source);

// The popup window the crops are drawn in, at the screen's top left.
HWND make_crop_window();

enum class Drawn { yes, uncovered, failed };

// Draws the crop in the window, reads it back from the screen and writes it
// to OUT_DIR\FILE as a 24-bit BMP. A crop whose face lacks one of its
// characters is not drawn (GDI would show a box the truth does not have).
Drawn draw_crop(HWND window, const GdiCrop &crop, const std::wstring &out_dir);

// The crop drawn into a bitmap of its own, off the screen, as the rows of a
// bottom-up 24-bit DIB; empty when its face is missing.
std::vector<char> draw_crop_offscreen(const GdiCrop &crop, SIZE *size);
