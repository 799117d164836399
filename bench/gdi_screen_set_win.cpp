// Draws the OCR bench's GDI screen crops: interface strings laid out as
// Windows programs draw them (plain lines, a line after a small icon, buttons,
// input fields, a table grid, a dark panel in a light window), with TextOutW
// and DrawTextW in the font quality the plan names, in a window of our own,
// read back from the screen and written as 24-bit BMP files. A crop whose
// face lacks one of its characters is not drawn; its file is named on the
// output after "uncovered ".
//
//   gdi_screen_set.exe PLAN OUT_DIR     draws every crop of the plan
//   gdi_screen_set.exe --fonts          lists the font faces GDI offers
//
// The plan is UTF-8, one record a line, fields separated by tabs:
//   crop FILE LAYOUT QUALITY SIZE FACE GROUND INK RULE FACE_FILL PANEL_GROUND
//        PANEL_INK ACCENT RADIUS MARKED
//   text ZONE CELL...        (ZONE: w for the window, p for the dark panel)
//   end
// Colours are RRGGBB; QUALITY is plain, greyscale or cleartype; MARKED is the
// index of the accented button or the focused field, -1 for none.#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/gdi_screen_drawing_win.h"

namespace {

// Face names go out as UTF-8: some faces have only a Chinese name.
int CALLBACK list_face(const LOGFONTW *font, const TEXTMETRICW *, DWORD, LPARAM) {
  if (font->lfFaceName[0] != L'@')
    std::printf("%s\n", narrow(font->lfFaceName).c_str());
  return 1;
}

int list_fonts() {
  HDC screen = GetDC(nullptr);
  LOGFONTW wanted = {};
  wanted.lfCharSet = GB2312_CHARSET;
  EnumFontFamiliesExW(screen, &wanted, list_face, 0, 0);
  ReleaseDC(nullptr, screen);
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  if (argc == 2 && std::string(argv[1]) == "--fonts")
    return list_fonts();
  if (argc != 3) {
    std::fprintf(stderr, "usage: gdi_screen_set PLAN OUT_DIR | --fonts\n");
    return 2;
  }
  std::ifstream plan(argv[1], std::ios::binary);
  std::vector<GdiCrop> crops = read_plan(plan);
  if (crops.empty()) {
    std::fprintf(stderr, "gdi_screen_set: no crops in %s\n", argv[1]);
    return 1;
  }
  SetProcessDPIAware();
  HWND window = make_crop_window();
  std::wstring out_dir = widen(argv[2]);
  // A crop whose face lacks a character is left out and named on the
  // output, so the set's manifest lists only what was drawn.
  for (const GdiCrop &crop : crops) {
    Drawn drawn = draw_crop(window, crop, out_dir);
    if (drawn == Drawn::failed) {
      std::fprintf(stderr, "gdi_screen_set: %s was not drawn\n", narrow(crop.file).c_str());
      return 1;
    }
    if (drawn == Drawn::uncovered)
      std::printf("uncovered %s\n", narrow(crop.file).c_str());
  }
  DestroyWindow(window);
  return 0;
}
