// What the capture overlay and its hint panel draw, as portable geometry and
// code page 936 texts: the frame and handle squares of the selection, the
// size label beside the cursor, the panel's colour readout and hints, where
// the panel jumps to, and the part of the screen a copy takes. The GDI half
// (capture/*_win.cpp) only hands these to FrameRect, FillRect, TextOutA,
// DrawTextA and BitBlt.
//
// Rectangles named `*_fill`, `frame` or `box` are in the platform's form for
// FrameRect, FillRect and DrawTextA: right and bottom exclusive. Everything
// else is inclusive, like the selection (capture/selection.h).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "capture/selection.h"
#include "runtime/text/text.h"
#include "runtime/window/window.h"

// The eight handle squares of a normalised selection, inclusive, in index
// order: top-left, top middle, top-right, left middle, right middle,
// bottom-left, bottom middle, bottom-right. Each is (cx - 2, cy - 2, cx + 2,
// cy + 2) around its centre, the middles' halves taken exactly and each edge
// then truncated toward zero: 5 x 5 pixels around an integral centre, 4 in
// the direction of a half-integral one.
std::array<Rect, 8> layout_handles(const Rect &normalised_selection);

// One rendering of the overlay: the frame for FrameRect (a one-pixel outline
// whose outer pixels are the selection's border columns and rows) and the
// eight handle squares for FillRect, all in the frame colour.
struct OverlayPicture {
  Rect frame;
  std::array<Rect, 8> handle_fills;
};
// Draws from a normalised copy of model.selection (a crossed selection looks
// like its normalised form) and stores the squares in model.handles, which the
// zone hit-test uses until the next rendering. The window side calls it in
// every render_overlay, the paint reaction's included.
OverlayPicture overlay_picture(SelectionModel &model);

// The size label drawn next to the cursor while the left button is down (and
// the cursor is over the overlay rather than the panel): six lines, the k-th
// drawn with TextOutA at (origin.x, origin.y + 12 k), then a one-pixel frame of
// the label frame colour around it. No background: the screen shows through.
struct SizeLabel {
  Point origin;
  std::array<Text, 6> lines; // code page 936
  Rect frame;                // for FrameRect
  int line_height = 12;      // kLabelLineHeight at the overlay's DPI
};
inline constexpr int kLabelLineHeight = 12;
// selection as stored (it is normalised here); mouse the cursor's screen
// position (MouseX, MouseY); screen_width ScreenWidth. The label sits 8 pixels
// right of and below the cursor, left of it within 70 pixels of the right
// edge, above it when 84 pixels or more are above. The size and cursor lines
// lose their closing parenthesis at four-digit widths and x positions.
// These distances are at 96 DPI; at `dpi` the label's offsets, line height
// and frame scale with it, while the numbers stay the screen's pixels.
SizeLabel size_label(const Rect &selection, Point mouse, int screen_width, int dpi = kLayoutDpi);
// The same on the monitor under the cursor: mouse and monitor (right and
// bottom exclusive) in the overlay's coordinates, the edges those of that
// monitor, so the label never lands on another screen or off every screen.
// text_width is the widest line as drawn, in pixels; when it is more than
// the frame above holds (53 pixels at 96 DPI: four-digit numbers in most
// fonts), the frame widens to hold it and the label keeps to the monitor.
SizeLabel size_label(const Rect &selection, Point mouse, const Rect &monitor, int dpi,
                     int text_width = 0);

// The hint panel's text: white, transparent, DrawTextA with this format.
inline constexpr std::uint32_t kPanelTextColour = 0xFFFFFF;
inline constexpr int kPanelTextFormat = 16 | 8192; // DT_WORDBREAK | DT_EDITCONTROL
struct PanelTextBox {
  Rect box;  // for DrawTextA
  Text text; // code page 936
};
// "·当前像素RGB(  5, 64,255)": red, green and blue of a COLORREF (lowest,
// second and third byte), each padded with blanks to three characters.
Text colour_readout_text(std::uint32_t colour);
// The boxes the panel draws, top to bottom: the readout of `colour` (the
// screen pixel under the cursor), then the hints of the phase that
// selection_made and left_down give. panel_width is the panel's current width.
// At `dpi` the boxes are those at 96 DPI scaled (panel_width is the scaled
// one), so the text keeps its place on the scaled background.
std::vector<PanelTextBox> panel_text_boxes(bool selection_made, bool left_down,
                                           std::uint32_t colour, int panel_width,
                                           int dpi = kLayoutDpi);

// dodge_panel: the panel's new left when the cursor touches it at mouse_x.
// Left of the screen's middle it goes 8 pixels from the right edge, otherwise
// 8 pixels (at 96 DPI) from the left edge; its top is not changed.
int dodge_panel_left(int screen_width, int mouse_x, int panel_width, int dpi = kLayoutDpi);
// The same within the monitor under the cursor (right exclusive, overlay
// coordinates): the panel stays on the screen the user looks at.
int dodge_panel_left(const Rect &monitor, int mouse_x, int panel_width, int dpi);

// A copy's part of the screen: the normalised selection with each side
// clamped to the screen, inclusive. Width and height are right - left + 1
// and bottom - top + 1; a selection entirely off the screen gives a rectangle
// without pixels (has_pixels false).
Rect clamp_to_screen(const Rect &selection, ScreenSize screen);
bool has_pixels(const Rect &area);
int inclusive_width(const Rect &area);
int inclusive_height(const Rect &area);
