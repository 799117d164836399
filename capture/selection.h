// The capture overlay's selection: a portable model of what the user has
// selected on the frozen screen and how each mouse and key event changes it.
//
// The overlay's window procedure feeds these routines with its events and
// then carries out the returned Reaction: an ordered list of effects (take or
// release the mouse, repaint the overlay, repaint the panel, change the
// pointer, erase the frame, copy to the clipboard, destroy the overlay). The
// model holds no window and calls no platform function, so every phase change
// is tested without one. The drawing geometry the window side paints from is
// in capture/overlay_geometry.h; the BMP file layout in capture/bmp_layout.h.
//
// Coordinates are the overlay's client coordinates, which the overlay takes
// as screen pixels of the primary screen. A Rect's right and bottom are
// inclusive: column `right` and row `bottom` belong to it. While an edge is
// dragged across its opposite edge the stored selection keeps the crossed
// values (left > right or top > bottom) until the release normalises it.
//
// Phases follow from two flags:
//   Idle      selection_made = false, left_down = false
//   Drawing   selection_made = false, left_down = true
//   Adjusting selection_made = true,  left_down = false
//   Editing   selection_made = true,  left_down = true
#pragma once

#include <array>
#include <cstdint>
#include <vector>

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const Point &) const = default;
};

// Inclusive on all four sides when it is a selection or a handle square.
struct Rect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  bool operator==(const Rect &) const = default;
};

struct ScreenSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// Values of the overlay's mouse-pointer property. The stock shapes are
// written as their number (ToBytes of the integer); kDefaultPointer stands for
// the built-in cursor file the overlay shows over no zone.
inline constexpr int kDefaultPointer = -1;
inline constexpr int kPointerMove = 8;      // four-way arrow: the interior
inline constexpr int kPointerSizeNeSw = 9;  // top-right and bottom-left corners
inline constexpr int kPointerSizeNs = 10;   // top and bottom edges
inline constexpr int kPointerSizeNwSe = 11; // top-left and bottom-right corners
inline constexpr int kPointerSizeWe = 12;   // left and right edges

// Zones of the selection: 1..8 the handles and edges (1 top-left, 2 top,
// 3 top-right, 4 left, 5 right, 6 bottom-left, 7 bottom, 8 bottom-right),
// 9 the interior, 0 anywhere else.
inline constexpr int kZoneNone = 0;
inline constexpr int kZoneInterior = 9;

// Key codes the model reacts to.
inline constexpr int kKeyEnter = 13;
inline constexpr int kKeyEsc = 27;
inline constexpr int kKeyLeft = 37;
inline constexpr int kKeyUp = 38;
inline constexpr int kKeyRight = 39;
inline constexpr int kKeyDown = 40;
inline constexpr int kKeyDelete = 46;

enum class Phase { Idle, Drawing, Adjusting, Editing };

// The selection part of the overlay's state record. The overlay's CaptureState
// holds one of these beside its drawing resources; its fields keep the names
// the rest of the capture code uses for them.
struct SelectionModel {
  std::int32_t copied = 0;     // 1 once a region went to the clipboard: the capture's result
  bool selection_made = false; // a finished selection exists
  bool zone_grabbed = false;   // the current left drag has grabbed a zone
  bool left_down = false;      // an accepted left press has not been released yet
  std::int32_t grab_zone = 0;  // the zone the current drag edits, 0..9
  Rect selection;
  Point press_corner;            // selection.left/top at the last accepted left press
  Point press_point;             // where that press was
  std::array<Rect, 8> handles;   // the handle squares of the latest rendering (inclusive)
  bool cancel_pending = false;   // a cancel came while the left button was down
  int pointer = kDefaultPointer; // what the overlay's pointer property holds now
};

Phase phase(const SelectionModel &model);

enum class EffectKind {
  CaptureMouse,     // SetCapture for the overlay window
  ReleaseMouse,     // ReleaseCapture
  RenderOverlay,    // render_overlay (selection): see overlay_picture ()
  RenderPanel,      // render_panel
  DodgeIfOverPanel, // if WindowFromPoint (MouseX, MouseY) is the panel: dodge_panel
  SetPointer,       // write `pointer` to the overlay's pointer property
  ShowFrozenImage,  // blit the whole frozen image onto the overlay window (erases the frame)
  CopyToClipboard,  // copy `area` (inclusive, within the screen) of the frozen image to the
                    // clipboard
  DestroyOverlay,   // WindowDestroy (overlay)
};

struct Effect {
  EffectKind kind;
  int pointer = 0; // SetPointer: kDefaultPointer or a stock shape number
  Rect area;       // CopyToClipboard: the clamped selection, inclusive
  bool operator==(const Effect &) const = default;
};

// What the window side does after a model routine returns, in this order.
// Each effect draws from the model's state as it is when the routine has
// returned; that state draws the same picture as the state the effect was
// issued in (the model changes nothing an effect reads after issuing it).
struct Reaction {
  std::vector<Effect> effects;
  // handle_close_request only: true lets the overlay close, false keeps it.
  bool close_allowed = true;
};

// When the overlay is created: selection_made, left_down, zone_grabbed,
// copied and cancel_pending cleared, the selection (-5, -5, -5, -5) (every
// pixel of its frame and handles off the screen), and `pointer` the default
// pointer, which the overlay writes to its pointer property at creation.
// grab_zone is kept from the previous run.
void reset_capture_state(SelectionModel &model);

// Event reactions. x and y are the event's coordinates as the window layer
// delivers them, each an unsigned 16-bit number (0..65535): a position left of
// or above the overlay, which arrives while the mouse is captured, comes as a
// value of 32768 or more and is read as the negative position it stands for.
Reaction handle_left_press(SelectionModel &model, int x, int y);
Reaction handle_pointer_move(SelectionModel &model, int x, int y);
Reaction handle_left_release(SelectionModel &model, int x, int y);
// The right-button-release reaction; also ESC, Delete, a close request with
// a selection, and the end of a copy. In the Idle phase it destroys the
// overlay.
Reaction cancel_selection(SelectionModel &model);
// key: the virtual-key code; modifiers: the event's modifier flags. mouse is
// the cursor's position (MouseX, MouseY), which the pointer shape follows after
// an arrow-key nudge; screen the primary screen's size, which Enter's copy is
// clamped to.
Reaction handle_key_down(SelectionModel &model, int key, int modifiers, Point mouse,
                         ScreenSize screen);
// The double-click reaction, and Enter's (at the selection's left-top
// corner): with a selection that holds (x, y), copy it, clamped to the
// screen, to the clipboard, cancel it and destroy the overlay. A selection
// that has no pixel on the screen (moved off it with the arrow keys) is not
// copied: nothing happens and the overlay stays open.
Reaction copy_selection(SelectionModel &model, int x, int y, ScreenSize screen);
// A close request: with a selection, cancels it and refuses the close
// (close_allowed false); otherwise allows it and does nothing.
Reaction handle_close_request(SelectionModel &model);

// The zone under (x, y), testing 8, 1, 2, 3, 4, 5, 6, 7, 9 in that order
// against the handles of the latest rendering and the selection's edge lines.
// Normalises the selection, as the interior test does.
int zone_at(SelectionModel &model, int x, int y);
// The pointer value a zone shows: kDefaultPointer for zone 0.
int pointer_for_zone(int zone);

// Rectangle helpers over inclusive rectangles.
void normalise_rect(Rect &rect);
Rect normalised(Rect rect);
// Normalises rect in place, then tests left <= x <= right, top <= y <= bottom.
bool point_in_rect(Rect &rect, int x, int y);
// Keeps the size and puts the left-top corner at (x, y).
void move_rect_to(Rect &rect, int x, int y);
// The value an event coordinate (0..65535) stands for.
int event_coordinate(int value);
