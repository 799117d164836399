// The drawing half of the OCR bench's GDI screen set: the plan's crops laid
// out as Windows programs lay out interface text, drawn with GDI, and read
// back from the screen.
#include <windows.h>

#include "bench/gdi_screen_drawing_win.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "runtime/handles/win_handles.h"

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

namespace {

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

GdiCrop crop_header(const std::vector<std::wstring> &f) {
  GdiCrop crop;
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

} // namespace

std::vector<GdiCrop> read_plan(std::istream &source) {
  std::vector<GdiCrop> crops;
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

namespace {

BYTE font_quality(const std::wstring &name) {
  if (name == L"plain")
    return NONANTIALIASED_QUALITY;
  if (name == L"cleartype")
    return CLEARTYPE_QUALITY;
  return ANTIALIASED_QUALITY;
}

GdiFont make_font(const GdiCrop &crop, bool bold) {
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
  Layout(HDC dc, const GdiCrop &crop, bool draw, int width = 0)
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
      const GdiCropRow &row = crop_.rows[n];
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
    for (const GdiCropRow &row : crop_.rows)
      label_width = std::max(label_width, int(text_size(dc_, row.cells[0]).cx));
    int height = text_height_ + crop_.size / 2 + 2;
    for (size_t n = 0; n < crop_.rows.size(); ++n) {
      const GdiCropRow &row = crop_.rows[n];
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
    for (const GdiCropRow &row : crop_.rows)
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
  const GdiCrop &crop_;
  bool draw_;
  int width_;
  int text_height_ = 0, line_height_ = 0, pad_ = 8, right_ = 0;
};

// The bitmap's pixels as the rows of a bottom-up 24-bit DIB.
std::vector<char> dib_rows(HDC dc, HBITMAP bitmap, SIZE size, BITMAPINFOHEADER *header) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = size.cx;
  info.bmiHeader.biHeight = size.cy;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  int stride = (size.cx * 3 + 3) & ~3;
  std::vector<char> pixels(size_t(stride) * size.cy);
  if (!GetDIBits(dc, bitmap, 0, size.cy, pixels.data(), &info, DIB_RGB_COLORS))
    pixels.clear();
  if (header)
    *header = info.bmiHeader;
  return pixels;
}

bool write_bmp(const std::wstring &path, HDC dc, HBITMAP bitmap, SIZE size) {
  BITMAPINFOHEADER header;
  std::vector<char> pixels = dib_rows(dc, bitmap, size, &header);
  if (pixels.empty())
    return false;
  BITMAPFILEHEADER file = {};
  file.bfType = 0x4d42;
  file.bfOffBits = sizeof(file) + sizeof(header);
  file.bfSize = DWORD(file.bfOffBits + pixels.size());
  std::ofstream out(path.c_str(), std::ios::binary);
  out.write(reinterpret_cast<const char *>(&file), sizeof(file));
  out.write(reinterpret_cast<const char *>(&header), sizeof(header));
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

} // namespace

HWND make_crop_window() {
  WNDCLASSW type = {};
  type.lpfnWndProc = window_procedure;
  type.hInstance = GetModuleHandleW(nullptr);
  type.lpszClassName = L"LumiscribeGdiScreenSet";
  type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  RegisterClassW(&type);
  return CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, type.lpszClassName, L"", WS_POPUP, 0, 0,
                         100, 100, nullptr, nullptr, type.hInstance, nullptr);
}

namespace {

// The font's face as GDI chose it: a face it lacks is quietly replaced, and
// the set must not claim a font it was not drawn in.
bool face_is(HDC dc, const std::wstring &face) {
  wchar_t chosen[LF_FACESIZE] = {};
  GetTextFaceW(dc, LF_FACESIZE, chosen);
  return lstrcmpiW(chosen, face.c_str()) == 0;
}

// Whether the face has a glyph for every character of the crop: GDI draws a
// missing one as an empty box, which the truth would not show.
bool face_covers(HDC dc, const GdiCrop &crop) {
  for (const GdiCropRow &row : crop.rows)
    for (const std::wstring &cell : row.cells) {
      std::vector<WORD> glyphs(cell.size());
      GetGlyphIndicesW(dc, cell.c_str(), int(cell.size()), glyphs.data(),
                       GGI_MARK_NONEXISTING_GLYPHS);
      if (std::find(glyphs.begin(), glyphs.end(), WORD(0xffff)) != glyphs.end())
        return false;
    }
  return true;
}

// Selects the crop's font into a DC and measures the crop; a face GDI
// replaced, or one that lacks a character, leaves the size empty.
class CropFont {
public:
  CropFont(HDC dc, const GdiCrop &crop) : font_(make_font(crop, false)), keep_(dc, font_.get()) {
    if (!face_is(dc, crop.face))
      std::fprintf(stderr, "gdi_screen_set: no font face %s\n", narrow(crop.face).c_str());
    else if (face_covers(dc, crop))
      size_ = Layout(dc, crop, false).run();
    else
      uncovered_ = true;
  }
  SIZE size() const { return size_; }
  bool uncovered() const { return uncovered_; }

private:
  GdiFont font_;
  SelectionGuard keep_;
  SIZE size_ = {0, 0};
  bool uncovered_ = false;
};

} // namespace

Drawn draw_crop(HWND window, const GdiCrop &crop, const std::wstring &out_dir) {
  WindowDc dc(window);
  CropFont font(dc.get(), crop);
  if (font.uncovered())
    return Drawn::uncovered;
  SIZE size = font.size();
  if (size.cx == 0)
    return Drawn::failed;
  SetWindowPos(window, HWND_TOPMOST, 0, 0, size.cx, size.cy, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  pump_messages();
  Layout(dc.get(), crop, true, size.cx).run();
  // Wine shows a window's drawing on the display a moment later: let it.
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
  bool written = write_bmp(out_dir + L"\\" + crop.file, copy.get(), bitmap.get(), size);
  ReleaseDC(nullptr, screen);
  return written ? Drawn::yes : Drawn::failed;
}

std::vector<char> draw_crop_offscreen(const GdiCrop &crop, SIZE *size) {
  HDC screen = GetDC(nullptr);
  MemoryDc dc(CreateCompatibleDC(screen));
  std::vector<char> pixels;
  {
    CropFont font(dc.get(), crop);
    *size = font.size();
    if (size->cx > 0) {
      GdiBitmap bitmap(CreateCompatibleBitmap(screen, size->cx, size->cy));
      {
        SelectionGuard keep_bitmap(dc.get(), bitmap.get());
        Layout(dc.get(), crop, true, size->cx).run();
      }
      pixels = dib_rows(dc.get(), bitmap.get(), *size, nullptr);
    }
  }
  ReleaseDC(nullptr, screen);
  return pixels;
}
