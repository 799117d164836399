/*
 * Tests the benchmark's screen-drawing helpers. read_plan turns a tab-separated plan into GdiCrop
 * records with their text rows. draw_crop draws a crop in a window from make_crop_window, reads it
 * back and writes a BMP into a directory. One test compares each written file with
 * draw_crop_offscreen's pixels for the same crop; another checks the Drawn results for text a face
 * cannot cover and for a face GDI lacks.
 */
#include <windows.h>

#include "bench/gdi_screen_drawing_win.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// The text row before any crop is dropped. The first crop line has fourteen tab-separated fields,
// and its rows follow until end. The second crop line stops after its size, so it and the row
// inside it must vanish.
const char kPlan[] =
    "text\tw\tbefore any crop\n"
    "crop\t000.bmp\tpanel\tcleartype\t15\tNoto Sans CJK SC\tffffff\t1a1a1a\t8a8a8a\tf0f0f0"
    "\t202020\te6e6e6\t0078d4\t4\t-1\n"
    "text\tw\t保存文件\n"
    "text\tp\tOpen\tCtrl+O\n"
    "end\n"
    "crop\t001.bmp\tplain\tplain\t15\n"
    "text\tw\ta record too short to be a crop\n"
    "end\n";

TEST(GdiScreenPlan, ReadsCropsWithTheirRowsAndSkipsIncompleteRecords) {
  std::istringstream source(kPlan);
  std::vector<GdiCrop> crops = read_plan(source);
  ASSERT_EQ(crops.size(), 1u);
  const GdiCrop &crop = crops[0];
  EXPECT_EQ(crop.file, L"000.bmp");
  EXPECT_EQ(crop.layout, L"panel");
  EXPECT_EQ(crop.quality, L"cleartype");
  EXPECT_EQ(crop.face, L"Noto Sans CJK SC");
  EXPECT_EQ(crop.size, 15);
  EXPECT_EQ(crop.radius, 4);
  EXPECT_EQ(crop.marked, -1);
  // Colours are six hex digits read as red, green, blue; the second colour lands in ink and the
  // seventh in accent.
  EXPECT_EQ(crop.ink, RGB(0x1a, 0x1a, 0x1a));
  EXPECT_EQ(crop.accent, RGB(0x00, 0x78, 0xd4));
  ASSERT_EQ(crop.rows.size(), 2u);
  EXPECT_FALSE(crop.rows[0].in_panel);
  // The plan's UTF-8 text comes back as a wide string. A w row is outside the panel and a p row
  // inside it, and each further tab starts a new cell.
  EXPECT_EQ(crop.rows[0].cells, std::vector<std::wstring>{L"\u4fdd\u5b58\u6587\u4ef6"});
  EXPECT_TRUE(crop.rows[1].in_panel);
  EXPECT_EQ(crop.rows[1].cells, (std::vector<std::wstring>{L"Open", L"Ctrl+O"}));
}

// Builds a complete crop with a fixed face, size, colours and radius. The file is named after
// layout and quality, so each crop in a run writes its own file.
GdiCrop crop_of(const wchar_t *layout, const wchar_t *quality, std::vector<GdiCropRow> rows) {
  GdiCrop crop;
  crop.file = std::wstring(layout) + L"-" + quality + L".bmp";
  crop.layout = layout;
  crop.quality = quality;
  crop.face = L"Noto Sans CJK SC";
  crop.size = 16;
  crop.ground = RGB(255, 255, 255);
  crop.ink = RGB(20, 20, 20);
  crop.rule = RGB(138, 138, 138);
  crop.fill = RGB(240, 240, 240);
  crop.panel_ground = RGB(32, 32, 32);
  crop.panel_ink = RGB(230, 230, 230);
  crop.accent = RGB(0, 120, 212);
  crop.radius = 3;
  crop.rows = std::move(rows);
  return crop;
}

// GetTempPathA's result ends in a separator, so the name is appended directly. CreateDirectoryA
// failing on an existing directory is ignored, so later tests reuse it.
std::string temp_dir() {
  char path[MAX_PATH];
  GetTempPathA(MAX_PATH, path);
  std::string dir = std::string(path) + "gdi_screen_drawing_test";
  CreateDirectoryA(dir.c_str(), nullptr);
  return dir;
}

// Returns the whole file as raw bytes, or an empty string if it cannot be opened, which the size
// check then catches.
std::string file_bytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// What the set holds is what was drawn: each crop read back from the screen
// equals the same crop drawn off the screen, pixel for pixel, so no crop
// carries a stale picture of the one before or a part of the desktop.
TEST(GdiScreenDrawing, ReadsBackFromTheScreenExactlyWhatWasDrawn) {
  std::vector<GdiCrop> crops = {
      crop_of(L"plain", L"plain",
              {{false, {L"\u6253\u5f00\u6587\u4ef6"}}, {false, {L"Open file"}}}),
      crop_of(L"icon", L"greyscale", {{false, {L"\u8bbe\u7f6e"}}}),
      crop_of(L"buttons", L"cleartype", {{false, {L"\u786e\u5b9a"}}, {false, {L"Cancel"}}}),
      crop_of(L"fields", L"greyscale", {{false, {L"\u540d\u79f0\uff1a", L"report.pdf"}}}),
      crop_of(L"table", L"plain", {{false, {L"A", L"\u4e00"}}, {false, {L"B", L"\u4e8c"}}}),
      crop_of(L"panel", L"cleartype", {{false, {L"\u7a97\u53e3"}}, {true, {L"\u9762\u677f"}}}),
  };
  std::string dir = temp_dir();
  HWND window = make_crop_window();
  ASSERT_NE(window, nullptr);
  for (const GdiCrop &crop : crops) {
    SCOPED_TRACE(narrow(crop.file));
    ASSERT_EQ(draw_crop(window, crop, widen(dir)), Drawn::yes);
    SIZE size;
    std::vector<char> expected = draw_crop_offscreen(crop, &size);
    ASSERT_FALSE(expected.empty());
    std::string written = file_bytes(dir + "\\" + narrow(crop.file));
    // The file is a 14-byte file header and a 40-byte info header followed directly by the pixels,
    // with no colour table between.
    const size_t header = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    ASSERT_EQ(written.size(), header + expected.size());
    const auto *info =
        reinterpret_cast<const BITMAPINFOHEADER *>(written.data() + sizeof(BITMAPFILEHEADER));
    EXPECT_EQ(info->biWidth, size.cx);
    EXPECT_EQ(info->biHeight, size.cy);
    EXPECT_TRUE(written.compare(header, std::string::npos, expected.data(), expected.size()) == 0);
  }
  DestroyWindow(window);
}

// A face without one of the crop's characters would draw a box the truth
// does not have; a face GDI does not have would be replaced by another.
TEST(GdiScreenDrawing, RefusesCropsItCannotDrawTruthfully) {
  std::string dir = temp_dir();
  HWND window = make_crop_window();
  GdiCrop uncovered = crop_of(L"plain", L"plain", {{false, {L"ab\ue000c"}}});
  uncovered.file = L"uncovered.bmp";
  // Deleting first means the absence check below proves this call wrote nothing, rather than
  // finding a file left by an earlier run.
  DeleteFileA((dir + "\\uncovered.bmp").c_str());
  EXPECT_EQ(draw_crop(window, uncovered, widen(dir)), Drawn::uncovered);
  EXPECT_EQ(GetFileAttributesA((dir + "\\uncovered.bmp").c_str()), INVALID_FILE_ATTRIBUTES);
  GdiCrop missing = crop_of(L"plain", L"plain", {{false, {L"abc"}}});
  missing.face = L"No Such Face Anywhere";
  EXPECT_EQ(draw_crop(window, missing, widen(dir)), Drawn::failed);
  DestroyWindow(window);
}

} // namespace
