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
// index of the accented button or the focused field, -1 for none.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/handles/win_handles.h"

namespace {

struct Row {
  bool in_panel = false;
  std::vector<std::wstring> cells;
};

struct Crop {
  std::wstring file, layout, quality, face;
  int size = 16, radius = 0, marked = -1;
  COLORREF ground = 0, ink = 0, rule = 0, fill = 0, panel_ground = 0, panel_ink = 0, accent = 0;
  std::vector<Row> rows;
};

std::wstring widen(const std::string &text) {
  int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring wide(length, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), length);
  return wide;
}

std::string narrow(const std::wstring &text) {
  int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(length, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), bytes.data(), length, nullptr,
                      nullptr);
  return bytes;
}

std::vector<std::wstring> split_tabs(const std::wstring &line) {
  std::vector<std::wstring> fields;
  std::wstringstream stream(line);
  std::wstring field;
  while (std::getline(stream, field, L'\t'))
    fields.push_back(field);
  return fields;
}

COLORREF colour(const std::wstring &hex) {
  unsigned long value = std::wcstoul(hex.c_str(), nullptr, 16);
  return RGB((value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff);
}

Crop crop_header(const std::vector<std::wstring> &f) {
  Crop crop;
  crop.file = f[1];
  crop.layout = f[2];
  crop.quality = f[3];
  crop.size = std::stoi(f[4]);
  crop.face = f[5];
  crop.ground = colour(f[6]);
  crop.ink = colour(f[7]);
  crop.rule = colour(f[8]);
  crop.fill = colour(f[9]);
  crop.panel_ground = colour(f[10]);
  crop.panel_ink = colour(f[11]);
  crop.accent = colour(f[12]);
  crop.radius = std::stoi(f[13]);
  crop.marked = std::stoi(f[14]);
  return crop;
}

// Every crop of the plan; an unreadable plan gives none.
std::vector<Crop> read_plan(const char *path) {
  std::ifstream source(path, std::ios::binary);
  std::vector<Crop> crops;
  std::string line;
  bool open = false;
  while (std::getline(source, line)) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    std::vector<std::wstring> fields = split_tabs(widen(line));
    if (fields.empty())
      continue;
    if (fields[0] == L"crop" && fields.size() >= 15) {
      crops.push_back(crop_header(fields));
      open = true;
    } else if (fields[0] == L"text" && open && fields.size() >= 3) {
      crops.back().rows.push_back({fields[1] == L"p", {fields.begin() + 2, fields.end()}});
    } else if (fields[0] == L"end") {
      open = false;
    }
  }
  return crops;
}

BYTE font_quality(const std::wstring &name) {
  if (name == L"plain")
    return NONANTIALIASED_QUALITY;
  if (name == L"cleartype")
    return CLEARTYPE_QUALITY;
  return ANTIALIASED_QUALITY;
}

GdiFont make_font(const Crop &crop, bool bold) {
  LOGFONTW look = {};
  look.lfHeight = -crop.size;
  look.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  look.lfCharSet = DEFAULT_CHARSET;
  look.lfQuality = font_quality(crop.quality);
  lstrcpynW(look.lfFaceName, crop.face.c_str(), LF_FACESIZE);
  return GdiFont(CreateFontIndirectW(&look));
}

SIZE text_size(HDC dc, const std::wstring &text) {
  SIZE size = {0, 0};
  GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
  return size;
}

// Lays a crop out, and draws it when asked: the same code measures the
// window's size and paints it, so the two cannot disagree.
class Layout {
public:
  // WIDTH is the window's, which the drawing pass needs for full-width bands
  // and the measuring pass finds.
  Layout(HDC dc, const Crop &crop, bool draw, int width = 0)
      : dc_(dc), crop_(crop), draw_(draw), width_(width) {
    TEXTMETRICW metrics;
    GetTextMetricsW(dc, &metrics);
    text_height_ = metrics.tmHeight;
    line_height_ = metrics.tmHeight + metrics.tmExternalLeading + crop.size / 3;
    pad_ = std::max(8, crop.size / 2);
  }

  SIZE run() {
    if (draw_) {
      fill(RECT{0, 0, 30000, 30000}, crop_.ground);
      SetBkMode(dc_, TRANSPARENT);
      SetTextColor(dc_, crop_.ink);
    }
    int y = pad_;
    if (crop_.layout == L"buttons")
      y = buttons(y);
    else if (crop_.layout == L"fields")
      y = fields(y);
    else if (crop_.layout == L"table")
      y = table(y);
    else
      y = lines(y);
    return SIZE{right_ + pad_, y + pad_};
  }

private:
  void fill(RECT box, COLORREF colour) {
    GdiBrush brush(CreateSolidBrush(colour));
    FillRect(dc_, &box, brush.get());
  }

  // A rectangle with rounded corners (square when the radius is 0), drawn with
  // a pen of the given width; the fill may be the window's ground.
  void frame(RECT box, COLORREF border, int width, COLORREF inside, int radius) {
    GdiPen pen(CreatePen(PS_INSIDEFRAME, width, border));
    GdiBrush brush(CreateSolidBrush(inside));
    SelectionGuard keep_pen(dc_, pen.get());
    SelectionGuard keep_brush(dc_, brush.get());
    if (radius > 0)
      RoundRect(dc_, box.left, box.top, box.right, box.bottom, 2 * radius, 2 * radius);
    else
      Rectangle(dc_, box.left, box.top, box.right, box.bottom);
  }

  void text_at(int x, int y, const std::wstring &text) {
    if (draw_)
      TextOutW(dc_, x, y, text.c_str(), int(text.size()));
    right_ = std::max(right_, x + int(text_size(dc_, text).cx));
  }

  void icon(int x, int y, int side) {
    if (!draw_)
      return;
    RECT box{x, y, x + side, y + side};
    frame(box, crop_.accent, 1, crop_.accent, std::max(2, side / 5));
    int inset = side / 4;
    fill(RECT{x + inset, y + side / 2 - side / 10, x + side - inset, y + side / 2 + side / 10 + 1},
         RGB(255, 255, 255));
  }

  // Plain lines, lines after an icon, and lines around a dark panel.
  int lines(int y) {
    bool with_icon = crop_.layout == L"icon";
    for (size_t n = 0; n < crop_.rows.size(); ++n) {
      const Row &row = crop_.rows[n];
      if (row.in_panel && (n == 0 || !crop_.rows[n - 1].in_panel))
        y = panel(y, n);
      if (row.in_panel)
        continue;
      int x = pad_;
      if (with_icon) {
        int side = text_height_ * 9 / 10;
        icon(x, y + (text_height_ - side) / 2, side);
        x += side + crop_.size / 2;
      }
      text_at(x, y, row.cells[0]);
      y += line_height_;
    }
    return y - (line_height_ - text_height_);
  }

  // The run of panel rows starting at FIRST, on a filled band that spans the
  // window (the drawing pass knows the width the measuring pass found).
  int panel(int y, size_t first) {
    size_t last = first;
    while (last < crop_.rows.size() && crop_.rows[last].in_panel)
      ++last;
    int inner = crop_.size / 2;
    int top = y,
        bottom = y + 2 * inner + int(last - first) * line_height_ - (line_height_ - text_height_);
    if (draw_) {
      frame(RECT{pad_ / 2, top, width_ - pad_ / 2, bottom}, crop_.panel_ground, 1,
            crop_.panel_ground, crop_.radius);
      SetTextColor(dc_, crop_.panel_ink);
    }
    for (size_t n = first; n < last; ++n) {
      text_at(pad_ + inner, top + inner + int(n - first) * line_height_, crop_.rows[n].cells[0]);
      right_ =
          std::max(right_, pad_ + inner + int(text_size(dc_, crop_.rows[n].cells[0]).cx) + inner);
    }
    if (draw_)
      SetTextColor(dc_, crop_.ink);
    return bottom + line_height_ - text_height_;
  }

  int buttons(int y) {
    int x = pad_, height = text_height_ + crop_.size * 9 / 10;
    for (size_t n = 0; n < crop_.rows.size(); ++n) {
      const std::wstring &label = crop_.rows[n].cells[0];
      int width = std::max(int(text_size(dc_, label).cx) + crop_.size * 2, crop_.size * 4);
      RECT box{x, y, x + width, y + height};
      if (draw_) {
        bool marked = int(n) == crop_.marked;
        frame(box, marked ? crop_.accent : crop_.rule, 1, marked ? crop_.accent : crop_.fill,
              crop_.radius);
        SetTextColor(dc_, marked ? RGB(255, 255, 255) : crop_.ink);
        DrawTextW(dc_, label.c_str(), int(label.size()), &box,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      }
      right_ = std::max(right_, int(box.right));
      x += width + crop_.size * 2 / 3;
    }
    return y + height;
  }

  // A label, then its value in an input box.
  int fields(int y) {
    int label_width = 0;
    for (const Row &row : crop_.rows)
      label_width = std::max(label_width, int(text_size(dc_, row.cells[0]).cx));
    int height = text_height_ + crop_.size / 2 + 2;
    for (size_t n = 0; n < crop_.rows.size(); ++n) {
      const Row &row = crop_.rows[n];
      text_at(pad_, y + (height - text_height_) / 2, row.cells[0]);
      const std::wstring &value = row.cells.size() > 1 ? row.cells[1] : L"";
      int left = pad_ + label_width + crop_.size / 2;
      int width = std::max(int(text_size(dc_, value).cx) + crop_.size, crop_.size * 8);
      RECT box{left, y, left + width, y + height};
      if (draw_) {
        bool focused = int(n) == crop_.marked;
        frame(box, focused ? crop_.accent : crop_.rule, focused ? 2 : 1, crop_.fill, crop_.radius);
        RECT inside{box.left + crop_.size / 3, box.top, box.right, box.bottom};
        DrawTextW(dc_, value.c_str(), int(value.size()), &inside,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE);
      }
      right_ = std::max(right_, int(box.right));
      y += height + crop_.size / 2;
    }
    return y - crop_.size / 2;
  }

  // A grid with one-pixel cell rules; a marked table has a shaded header row.
  int table(int y) {
    std::vector<int> widths;
    for (const Row &row : crop_.rows)
      for (size_t c = 0; c < row.cells.size(); ++c) {
        widths.resize(std::max(widths.size(), c + 1), 0);
        widths[c] = std::max(widths[c], int(text_size(dc_, row.cells[c]).cx) + crop_.size);
      }
    int height = text_height_ + crop_.size / 2;
    for (size_t r = 0; r < crop_.rows.size(); ++r) {
      int x = pad_;
      for (size_t c = 0; c < crop_.rows[r].cells.size(); ++c) {
        RECT cell{x, y, x + widths[c] + 1, y + height + 1};
        if (draw_)
          frame(cell, crop_.rule, 1, r == 0 && crop_.marked == 0 ? crop_.fill : crop_.ground, 0);
        text_at(x + crop_.size / 2, y + (height - text_height_) / 2 + 1, crop_.rows[r].cells[c]);
        x += widths[c];
      }
      right_ = std::max(right_, x + 1);
      y += height;
    }
    return y + 1;
  }

  HDC dc_;
  const Crop &crop_;
  bool draw_;
  int width_;
  int text_height_ = 0, line_height_ = 0, pad_ = 8, right_ = 0;
};

bool write_bmp(const std::wstring &path, HDC dc, HBITMAP bitmap, int width, int height) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  int stride = (width * 3 + 3) & ~3;
  std::vector<char> pixels(size_t(stride) * height);
  if (!GetDIBits(dc, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS))
    return false;
  BITMAPFILEHEADER file = {};
  file.bfType = 0x4d42;
  file.bfOffBits = sizeof(file) + sizeof(info.bmiHeader);
  file.bfSize = DWORD(file.bfOffBits + pixels.size());
  std::ofstream out(path.c_str(), std::ios::binary);
  out.write(reinterpret_cast<const char *>(&file), sizeof(file));
  out.write(reinterpret_cast<const char *>(&info.bmiHeader), sizeof(info.bmiHeader));
  out.write(pixels.data(), std::streamsize(pixels.size()));
  return bool(out);
}

void pump_messages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_ERASEBKGND)
    return 1; // the crop paints its own ground
  if (message == WM_PAINT) {
    ValidateRect(window, nullptr);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

HWND make_window() {
  WNDCLASSW type = {};
  type.lpfnWndProc = window_procedure;
  type.hInstance = GetModuleHandleW(nullptr);
  type.lpszClassName = L"LumiscribeGdiScreenSet";
  type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  RegisterClassW(&type);
  return CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, type.lpszClassName, L"", WS_POPUP, 0, 0,
                         100, 100, nullptr, nullptr, type.hInstance, nullptr);
}

// The font's face as GDI chose it: a face it lacks is quietly replaced, and
// the set must not claim a font it was not drawn in.
bool face_is(HDC dc, const std::wstring &face) {
  wchar_t chosen[LF_FACESIZE] = {};
  GetTextFaceW(dc, LF_FACESIZE, chosen);
  return lstrcmpiW(chosen, face.c_str()) == 0;
}

// Whether the face has a glyph for every character of the crop: GDI draws a
// missing one as an empty box, which the truth would not show.
bool face_covers(HDC dc, const Crop &crop) {
  for (const Row &row : crop.rows)
    for (const std::wstring &cell : row.cells) {
      std::vector<WORD> glyphs(cell.size());
      GetGlyphIndicesW(dc, cell.c_str(), int(cell.size()), glyphs.data(),
                       GGI_MARK_NONEXISTING_GLYPHS);
      if (std::find(glyphs.begin(), glyphs.end(), WORD(0xffff)) != glyphs.end())
        return false;
    }
  return true;
}

enum class Drawn { yes, uncovered, failed };

// Draws one crop in the window, then reads the window's pixels back from the
// screen, as a capture would.
Drawn draw_crop(HWND window, const Crop &crop, const std::wstring &out_dir) {
  WindowDc dc(window);
  GdiFont font = make_font(crop, false);
  SelectionGuard keep_font(dc.get(), font.get());
  if (!face_is(dc.get(), crop.face)) {
    std::fprintf(stderr, "gdi_screen_set: no font face %s\n", narrow(crop.face).c_str());
    return Drawn::failed;
  }
  if (!face_covers(dc.get(), crop))
    return Drawn::uncovered;
  SIZE size = Layout(dc.get(), crop, false).run();
  SetWindowPos(window, HWND_TOPMOST, 0, 0, size.cx, size.cy, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  pump_messages();
  Layout(dc.get(), crop, true, size.cx).run();
  GdiFlush();
  pump_messages();
  Sleep(20);
  HDC screen = GetDC(nullptr);
  MemoryDc copy(CreateCompatibleDC(screen));
  GdiBitmap bitmap(CreateCompatibleBitmap(screen, size.cx, size.cy));
  {
    SelectionGuard keep_bitmap(copy.get(), bitmap.get());
    BitBlt(copy.get(), 0, 0, size.cx, size.cy, screen, 0, 0, SRCCOPY);
  }
  bool written = write_bmp(out_dir + L"\\" + crop.file, copy.get(), bitmap.get(), size.cx, size.cy);
  ReleaseDC(nullptr, screen);
  return written ? Drawn::yes : Drawn::failed;
}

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
  std::vector<Crop> crops = read_plan(argv[1]);
  if (crops.empty()) {
    std::fprintf(stderr, "gdi_screen_set: no crops in %s\n", argv[1]);
    return 1;
  }
  SetProcessDPIAware();
  HWND window = make_window();
  std::wstring out_dir = widen(argv[2]);
  // A crop whose face lacks a character is left out and named on the
  // output, so the set's manifest lists only what was drawn.
  for (const Crop &crop : crops) {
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
