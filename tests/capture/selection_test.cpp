/*
 * Tests the overlay's selection model with no window: each handler takes the model, changes it and
 * returns a Reaction whose effects name what a window would do, in order. The Overlay helper
 * chains calls on one model and keeps only the last Reaction, so every effect check refers to the
 * final event of a chain. The phase is read back with phase(), and the tests reach each phase by
 * pressing, moving and releasing in set orders. The screen is fixed at 1920 by 1080, so clamped
 * copy areas and nudges can be worked out by hand.
 */
#include "capture/selection.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Passed to the key and copy handlers; clamping ends at 1919 and 1079, the last column and row of
// this screen.
constexpr ScreenSize kScreen{1920, 1080};

// The overlay as its window procedure sees it: events go into the model, the
// effects of the last one are kept for the test to look at.
class Overlay {
public:
  // Each Overlay starts from a reset model: Idle, with the selection at {-5, -5, -5, -5} as
  // NudgingNeedsASelection and ResetKeepsTheGrabbedZoneOnly show.
  Overlay() { reset_capture_state(model); }

  Overlay &press(int x, int y) { return keep(handle_left_press(model, x, y)); }
  Overlay &move(int x, int y) { return keep(handle_pointer_move(model, x, y)); }
  Overlay &release(int x, int y) { return keep(handle_left_release(model, x, y)); }
  // A drag is exactly one move between press and release, and the move and the release both go to
  // the end point.
  Overlay &drag(int x0, int y0, int x1, int y1) {
    return press(x0, y0).move(x1, y1).release(x1, y1);
  }
  Overlay &right_click() { return keep(cancel_selection(model)); }
  // The mouse point defaults to (0, 0); after a nudge the handler picks the pointer shape from
  // this point, as ThePointerFollowsANudgedSelection shows.
  Overlay &key(int code, int modifiers = 0, Point mouse = {}) {
    return keep(handle_key_down(model, code, modifiers, mouse, kScreen));
  }
  // The click point matters: a double click copies only when it falls inside a selection.
  Overlay &double_click(int x, int y) { return keep(copy_selection(model, x, y, kScreen)); }
  Overlay &close_request() { return keep(handle_close_request(model)); }

  // Order-blind check over the last reaction only; kinds() is the one to use when the sequence
  // matters.
  bool did(EffectKind kind) const {
    return std::any_of(last.effects.begin(), last.effects.end(),
                       [kind](const Effect &e) { return e.kind == kind; });
  }
  // Counts SetPointer effects of the last reaction; 0 means that event left the pointer shape
  // alone.
  int pointer_writes() const {
    return int(std::count_if(last.effects.begin(), last.effects.end(),
                             [](const Effect &e) { return e.kind == EffectKind::SetPointer; }));
  }

  SelectionModel model;
  Reaction last;

private:
  // Replaces the previous reaction, so after a chain such as drag(...).double_click(...) only the
  // last call's effects remain.
  Overlay &keep(Reaction reaction) {
    last = std::move(reaction);
    return *this;
  }
};

// The effect kinds in the order the handler listed them, for exact-sequence checks.
std::vector<EffectKind> kinds(const Reaction &reaction) {
  std::vector<EffectKind> result;
  for (const Effect &effect : reaction.effects)
    result.push_back(effect.kind);
  return result;
}

// A press in the Idle phase takes the mouse, draws a one-pixel selection and
// repaints the panel; the release after a drag frames it and sets the pointer
// for the zone under the cursor before the panel is repainted.
TEST(SelectionModel, DrawingAnnouncesItsEffectsInOrder) {
  using enum EffectKind;
  Overlay overlay;
  // The press at (100, 100) starts Drawing with a one-pixel selection, since the rectangle is
  // inclusive at both ends.
  overlay.press(100, 100);
  EXPECT_EQ(kinds(overlay.last),
            (std::vector{CaptureMouse, RenderOverlay, RenderPanel, DodgeIfOverPanel}));
  EXPECT_EQ(overlay.model.selection, (Rect{100, 100, 100, 100}));
  overlay.move(300, 200);
  EXPECT_EQ(kinds(overlay.last), (std::vector{RenderOverlay, RenderPanel, DodgeIfOverPanel}));
  overlay.release(300, 200);
  // The release adds ReleaseMouse before rendering and sets the pointer before the panel is
  // repainted.
  EXPECT_EQ(kinds(overlay.last),
            (std::vector{ReleaseMouse, RenderOverlay, SetPointer, RenderPanel, DodgeIfOverPanel}));
  // Index 2 is the SetPointer effect; the release point (300, 200) is the new selection's
  // bottom-right corner, hence the NW-SE sizing shape.
  EXPECT_EQ(overlay.last.effects[2].pointer, kPointerSizeNwSe);
  EXPECT_EQ(overlay.model.pointer, kPointerSizeNwSe);
}

TEST(SelectionModel, DragsGiveNormalisedSelections) {
  // Each row drags from (x0, y0) to (x1, y1) on a fresh overlay and checks the normalised
  // rectangle, the phase and the pointer.
  struct Case {
    const char *name;
    int x0, y0, x1, y1;
    Rect selection;
    Phase phase;
    int pointer; // at the release point
  } cases[] = {
      {"down-right", 100, 100, 300, 200, {100, 100, 300, 200}, Phase::Adjusting, kPointerSizeNwSe},
      {"up-left", 300, 200, 100, 100, {100, 100, 300, 200}, Phase::Adjusting, kPointerSizeNwSe},
      {"up-right", 100, 200, 300, 100, {100, 100, 300, 200}, Phase::Adjusting, kPointerSizeNeSw},
      {"click", 100, 100, 100, 100, {100, 100, 100, 100}, Phase::Idle, kDefaultPointer},
      {"one column", 100, 100, 100, 200, {100, 100, 100, 200}, Phase::Adjusting, kPointerSizeNwSe},
      // Left of and above the overlay (mouse captured): unsigned 16-bit
      // coordinates that stand for -5 and -10.
      {"off top-left",
       100,
       100,
       65531,
       65526,
       {-5, -10, 100, 100},
       Phase::Adjusting,
       kPointerSizeNwSe},
      // Right of and below the screen: kept as they come until a copy.
      {"off bottom-right",
       100,
       100,
       2500,
       1500,
       {100, 100, 2500, 1500},
       Phase::Adjusting,
       kPointerSizeNwSe},
  };
  // A fresh Overlay per case so no selection or pointer carries over between rows.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Overlay overlay;
    overlay.drag(c.x0, c.y0, c.x1, c.y1);
    EXPECT_EQ(overlay.model.selection, c.selection);
    EXPECT_EQ(phase(overlay.model), c.phase);
    EXPECT_EQ(overlay.model.pointer, c.pointer);
  }
}

TEST(SelectionModel, EventCoordinatesAboveTheSigned16BitRangeAreNegative) {
  // event_coordinate reads the 16-bit value as signed: 32768 becomes 32768 - 65536 = -32768 and
  // 65535 becomes -1, which is how 65531 and 65526 above stand for -5 and -10.
  EXPECT_EQ(event_coordinate(0), 0);
  EXPECT_EQ(event_coordinate(32767), 32767);
  EXPECT_EQ(event_coordinate(32768), -32768);
  EXPECT_EQ(event_coordinate(65535), -1);
}

// The zone under each point of the selection (100, 100, 300, 200) with the
// handles of its rendering, in the test order 8, 1, 2, ..., 7, 9.
TEST(SelectionModel, ZonesAtEdgesAndHandleBoundaries) {
  Overlay overlay;
  overlay.drag(100, 100, 300, 200);
  // Zone 0 is none, 1 to 8 are the top-left, top, top-right, left, right, bottom-left, bottom and
  // bottom-right handles or edges, 9 the interior. Corner squares reach 2 pixels either side: (98,
  // 98) and (102, 102) hit 1, (97, 100) misses and (103, 100) falls to the top edge. Away from the
  // middle squares an edge is the line itself: (150, 99) is 0 yet (200, 98) hits the top edge's
  // middle square.
  struct Case {
    int x, y, zone;
  } cases[] = {
      {100, 100, 1}, {98, 98, 1},   {102, 102, 1}, {97, 100, 0},  {103, 100, 2}, {200, 98, 2},
      {200, 97, 0},  {150, 99, 0},  {297, 100, 2}, {298, 100, 3}, {302, 98, 3},  {303, 100, 0},
      {100, 120, 4}, {100, 150, 4}, {98, 148, 4},  {100, 197, 4}, {100, 198, 6}, {99, 120, 0},
      {300, 120, 5}, {302, 152, 5}, {300, 197, 5}, {300, 198, 8}, {150, 200, 7}, {200, 202, 7},
      {297, 200, 7}, {298, 200, 8}, {302, 202, 8}, {150, 150, 9}, {103, 103, 9}, {299, 199, 8},
      {400, 400, 0}, {150, 201, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(zone_at(overlay.model, c.x, c.y), c.zone);
  }
}

// Where the squares overlap (a tiny selection) the order decides: the
// bottom-right corner is tested first.
TEST(SelectionModel, TheBottomRightHandleWinsOverlaps) {
  Overlay overlay;
  // A 2 by 2 selection puts the squares of corners 1 and 8 over (100, 100), and 8 wins. (98, 98)
  // lies outside the bottom-right square, which spans 99 to 103, so it stays 1; (103, 98) is above
  // it, leaving the top-right square.
  overlay.drag(100, 100, 101, 101);
  EXPECT_EQ(zone_at(overlay.model, 100, 100), 8);
  EXPECT_EQ(zone_at(overlay.model, 98, 98), 1);
  EXPECT_EQ(zone_at(overlay.model, 103, 98), 3);
}

TEST(SelectionModel, PointerIsWrittenOnlyWhenTheZoneChanges) {
  Overlay overlay;
  // The drag leaves the NW-SE pointer, so the first interior move writes Move once and the second,
  // in the same zone, writes nothing.
  overlay.drag(100, 100, 300, 200);
  overlay.move(150, 150);
  EXPECT_EQ(overlay.pointer_writes(), 1);
  EXPECT_EQ(overlay.model.pointer, kPointerMove);
  overlay.move(160, 160);
  EXPECT_EQ(overlay.pointer_writes(), 0);
  overlay.move(100, 150);
  EXPECT_EQ(overlay.model.pointer, kPointerSizeWe);
  overlay.move(200, 100);
  EXPECT_EQ(overlay.model.pointer, kPointerSizeNs);
  // Leaving every zone writes the default pointer once.
  overlay.move(500, 500);
  EXPECT_EQ(overlay.model.pointer, kDefaultPointer);
  EXPECT_EQ(overlay.pointer_writes(), 1);
  EXPECT_FALSE(overlay.did(EffectKind::RenderOverlay)); // hovering draws only the panel
  EXPECT_TRUE(overlay.did(EffectKind::RenderPanel));
}

// Adjusting: a press on a zone grabs it and applies its edit at once; moves
// edit it; the release normalises. Each row: press, move, release point.
TEST(SelectionModel, GrabbedZonesEditTheSelection) {
  struct Case {
    // Each row grabs a zone of the (100, 100, 300, 200) selection at the press point, moves to
    // (mx, my), then releases there.
    const char *name;
    int px, py, mx, my;
    int zone;
    Rect while_dragging;
    Rect after;
  } cases[] = {
      {"top-left handle", 99, 99, 120, 130, 1, {120, 130, 300, 200}, {120, 130, 300, 200}},
      {"top edge", 150, 100, 170, 60, 2, {100, 60, 300, 200}, {100, 60, 300, 200}},
      {"top-right handle", 301, 101, 350, 90, 3, {100, 90, 350, 200}, {100, 90, 350, 200}},
      {"left edge", 100, 120, 50, 500, 4, {50, 100, 300, 200}, {50, 100, 300, 200}},
      {"right edge", 300, 120, 310, 0, 5, {100, 100, 310, 200}, {100, 100, 310, 200}},
      {"bottom-left handle", 100, 200, 90, 210, 6, {90, 100, 300, 210}, {90, 100, 300, 210}},
      {"bottom edge", 150, 200, 0, 250, 7, {100, 100, 300, 250}, {100, 100, 300, 250}},
      {"bottom-right handle", 302, 202, 400, 300, 8, {100, 100, 400, 300}, {100, 100, 400, 300}},
      {"interior", 150, 150, 160, 170, 9, {110, 120, 310, 220}, {110, 120, 310, 220}},
      {"interior off the screen",
       150,
       150,
       65486,
       65486,
       9,
       {-100, -100, 100, 0},
       {-100, -100, 100, 0}},
      // Across the opposite corner: the zone stays 1, the crossed values stay
      // until the release, which normalises them.
      {"top-left across", 100, 100, 400, 300, 1, {400, 300, 300, 200}, {300, 200, 400, 300}},
      {"left across", 100, 150, 350, 150, 4, {350, 100, 300, 200}, {300, 100, 350, 200}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Overlay overlay;
    // The move before the press sets the pointer for the zone; without it the press would be
    // ignored, as APressOverNoZoneIsIgnoredWhileASelectionExists shows.
    overlay.drag(100, 100, 300, 200).move(c.px, c.py).press(c.px, c.py);
    EXPECT_EQ(phase(overlay.model), Phase::Editing);
    EXPECT_EQ(overlay.model.grab_zone, c.zone);
    // The interior row moves by (10, 20), shifting both corners; for "interior off the screen"
    // 65486 stands for -50, a shift of (-200, -200) from (150, 150).
    overlay.move(c.mx, c.my);
    EXPECT_EQ(overlay.model.selection, c.while_dragging);
    EXPECT_EQ(overlay.model.grab_zone, c.zone);
    EXPECT_TRUE(overlay.did(EffectKind::RenderOverlay));
    EXPECT_EQ(overlay.pointer_writes(), 0); // the shape stays during a drag
    // For "top-left across" the left and top become 400 and 300 past the fixed right and bottom,
    // and only the release swaps them into {300, 200, 400, 300}.
    overlay.release(c.mx, c.my);
    EXPECT_EQ(overlay.model.selection, c.after);
    EXPECT_EQ(phase(overlay.model), Phase::Adjusting);
    EXPECT_FALSE(overlay.model.zone_grabbed);
  }
}

TEST(SelectionModel, AGrabbedCornerJumpsToThePressPoint) {
  Overlay overlay;
  // (98, 102) is in the top-left square, so the corner moves to the press point while press_corner
  // keeps the old corner (100, 100).
  overlay.drag(100, 100, 300, 200).move(98, 102).press(98, 102);
  EXPECT_EQ(overlay.model.selection, (Rect{98, 102, 300, 200}));
  EXPECT_EQ(overlay.model.press_corner, (Point{100, 100}));
  EXPECT_EQ(overlay.model.press_point, (Point{98, 102}));
}

// The pointer property decides: a press where it shows the default pointer
// is ignored, even on the selection itself (no move has set its shape).
TEST(SelectionModel, APressOverNoZoneIsIgnoredWhileASelectionExists) {
  Overlay overlay;
  // (500, 500) has the default pointer, so the press has no effects and the later move and release
  // leave the selection untouched.
  overlay.drag(100, 100, 300, 200).move(500, 500).press(500, 500);
  EXPECT_TRUE(overlay.last.effects.empty());
  EXPECT_EQ(phase(overlay.model), Phase::Adjusting);
  overlay.move(400, 400).release(400, 400);
  EXPECT_EQ(overlay.model.selection, (Rect{100, 100, 300, 200}));

  // The move to (500, 500) sets the default pointer, and the press at (150, 150) comes without a
  // move, so the pointer still says no zone and the press is ignored.
  overlay.move(500, 500).press(150, 150);
  EXPECT_FALSE(overlay.model.left_down);
  // Now the move has set the Move pointer, so the same press grabs the interior.
  overlay.move(150, 150).press(150, 150);
  EXPECT_TRUE(overlay.model.left_down);
  EXPECT_FALSE(overlay.did(EffectKind::CaptureMouse)); // editing runs without capture
}

// One cancel scenario: the phase before, the input, the modifier bits (the case names tie 1, 2 and
// 4 to Ctrl, Shift and Alt) and the outcome expected.
struct CancelCase {
  const char *name;
  Phase before;
  int input; // a key code, or one of the two below
  int modifiers;
  Phase after;
  bool destroyed;
  bool cancel_pending;
  bool copied;
};
// Negative sentinels carried in input; the loop below tests them before treating input as a key
// code.
constexpr int kRightClick = -1;
constexpr int kCloseRequest = -2;

// Drawing is a press and a move with no release; Adjusting is a drag then a move into the interior
// so the pointer shows Move; Editing adds a press there and a move with the button held.
Overlay overlay_in(Phase phase) {
  Overlay overlay;
  if (phase == Phase::Drawing)
    overlay.press(100, 100).move(300, 200);
  if (phase == Phase::Adjusting || phase == Phase::Editing)
    overlay.drag(100, 100, 300, 200).move(150, 150);
  if (phase == Phase::Editing)
    overlay.press(150, 150).move(160, 160);
  return overlay;
}

TEST(SelectionModel, CancelsInEachPhase) {
  using enum Phase;
  // Where the button is still down (Drawing, Editing) a cancel sets cancel_pending and leaves the
  // release to finish it; Enter copies and closes only with a selection; a modifier on Esc makes
  // it do nothing.
  const CancelCase cases[] = {
      {"idle right", Idle, kRightClick, 0, Idle, true, false, false},
      {"idle esc", Idle, kKeyEsc, 0, Idle, true, false, false},
      {"idle ctrl esc", Idle, kKeyEsc, 1, Idle, false, false, false},
      {"idle delete", Idle, kKeyDelete, 0, Idle, false, false, false},
      {"idle enter", Idle, kKeyEnter, 0, Idle, false, false, false},
      {"idle close", Idle, kCloseRequest, 0, Idle, false, false, false},
      {"drawing right", Drawing, kRightClick, 0, Idle, false, true, false},
      {"drawing esc", Drawing, kKeyEsc, 0, Idle, false, true, false},
      {"drawing shift esc", Drawing, kKeyEsc, 2, Drawing, false, false, false},
      {"drawing delete", Drawing, kKeyDelete, 0, Drawing, false, false, false},
      {"drawing enter", Drawing, kKeyEnter, 0, Drawing, false, false, false},
      {"drawing close", Drawing, kCloseRequest, 0, Drawing, false, false, false},
      {"adjusting right", Adjusting, kRightClick, 0, Idle, false, false, false},
      {"adjusting esc", Adjusting, kKeyEsc, 0, Idle, false, false, false},
      {"adjusting alt esc", Adjusting, kKeyEsc, 4, Adjusting, false, false, false},
      {"adjusting delete", Adjusting, kKeyDelete, 0, Idle, false, false, false},
      {"adjusting ctrl delete", Adjusting, kKeyDelete, 1, Idle, false, false, false},
      {"adjusting enter", Adjusting, kKeyEnter, 0, Idle, true, false, true},
      {"adjusting close", Adjusting, kCloseRequest, 0, Idle, false, false, false},
      {"editing right", Editing, kRightClick, 0, Idle, false, true, false},
      {"editing esc", Editing, kKeyEsc, 0, Idle, false, true, false},
      {"editing delete", Editing, kKeyDelete, 0, Idle, false, true, false},
      {"editing enter", Editing, kKeyEnter, 0, Idle, true, true, true},
      {"editing close", Editing, kCloseRequest, 0, Idle, false, true, false},
  };
  for (const CancelCase &c : cases) {
    SCOPED_TRACE(c.name);
    Overlay overlay = overlay_in(c.before);
    ASSERT_EQ(phase(overlay.model), c.before);
    if (c.input == kRightClick)
      overlay.right_click();
    else if (c.input == kCloseRequest)
      overlay.close_request();
    else
      overlay.key(c.input, c.modifiers, Point{150, 150});
    EXPECT_EQ(phase(overlay.model), c.after);
    EXPECT_EQ(overlay.did(EffectKind::DestroyOverlay), c.destroyed);
    EXPECT_EQ(overlay.model.cancel_pending, c.cancel_pending);
    EXPECT_EQ(overlay.model.copied, c.copied ? 1 : 0);
    // A close request is allowed only when there is no finished selection (Idle or Drawing);
    // otherwise it drops the selection and keeps the overlay open.
    if (c.input == kCloseRequest) { // a selection is dropped instead of closing
      EXPECT_EQ(overlay.last.close_allowed, c.before == Idle || c.before == Drawing);
    }
    // Leaving a selection resets it to {-1, -1, -1, -1}, unlike the {-5, -5, -5, -5} of a reset,
    // and restores the frozen image and the default pointer.
    if (c.after == Idle && c.before != Idle) {
      EXPECT_EQ(overlay.model.selection, (Rect{-1, -1, -1, -1}));
      EXPECT_TRUE(overlay.did(EffectKind::ShowFrozenImage));
      EXPECT_EQ(overlay.model.pointer, kDefaultPointer);
    }
  }
}

// The release that follows a cancel made while the button was down renders
// once, clears every flag and leaves the overlay open and Idle.
TEST(SelectionModel, TheReleaseAfterACancelFinishesIt) {
  // The two phases in which Esc arrives with the button down and cancel_pending is set.
  for (Phase before : {Phase::Drawing, Phase::Editing}) {
    SCOPED_TRACE(int(before));
    Overlay overlay = overlay_in(before);
    overlay.key(kKeyEsc);
    overlay.move(170, 170).release(170, 170);
    EXPECT_EQ(phase(overlay.model), Phase::Idle);
    EXPECT_FALSE(overlay.model.cancel_pending);
    EXPECT_FALSE(overlay.model.zone_grabbed);
    EXPECT_EQ(overlay.model.copied, 0);
    EXPECT_TRUE(overlay.did(EffectKind::RenderOverlay));
    EXPECT_FALSE(overlay.did(EffectKind::DestroyOverlay));
    // Idle again in earnest: the next press starts a new rectangle.
    overlay.drag(10, 10, 20, 20);
    EXPECT_EQ(overlay.model.selection, (Rect{10, 10, 20, 20}));
  }
}

TEST(SelectionModel, ArrowKeysNudgeWithAnyModifier) {
  struct Case {
    int key, modifiers;
    Rect selection;
  } cases[] = {
      {kKeyLeft, 0, {-1, 100, 200, 200}},
      {kKeyRight, 1, {1, 100, 202, 200}},
      {kKeyUp, 2, {0, 99, 201, 199}},
      {kKeyDown, 7, {0, 101, 201, 201}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.key);
    Overlay overlay;
    overlay.drag(0, 100, 201, 200);
    overlay.key(c.key, c.modifiers, Point{500, 500});
    EXPECT_EQ(overlay.model.selection, c.selection);
    EXPECT_TRUE(overlay.did(EffectKind::RenderOverlay));
  }
}

TEST(SelectionModel, ThePointerFollowsANudgedSelection) {
  Overlay overlay;
  // (303, 200) is one pixel past the bottom-right square (298 to 302), so the pointer is the
  // default.
  overlay.drag(100, 100, 300, 200).move(303, 200);
  EXPECT_EQ(overlay.model.pointer, kDefaultPointer);
  // Nudged right to 101 to 301, the square now spans 299 to 303, so the same mouse point falls in
  // zone 8 and handles[7] holds that square.
  overlay.key(kKeyRight, 0, Point{303, 200});
  EXPECT_EQ(overlay.model.pointer, kPointerSizeNwSe);
  EXPECT_EQ(overlay.model.handles[7], (Rect{299, 198, 303, 202}));
}

TEST(SelectionModel, NudgingNeedsASelection) {
  Overlay overlay;
  overlay.key(kKeyLeft);
  EXPECT_EQ(overlay.model.selection, (Rect{-5, -5, -5, -5}));
  EXPECT_TRUE(overlay.last.effects.empty());
}

// The -999 rectangle comes back when no CopyToClipboard effect exists, so a missing copy fails the
// comparison visibly.
Rect copied_area(const Reaction &reaction) {
  for (const Effect &effect : reaction.effects)
    if (effect.kind == EffectKind::CopyToClipboard)
      return effect.area;
  return Rect{-999, -999, -999, -999};
}

TEST(SelectionModel, ADoubleClickInsideCopiesAndCloses) {
  using enum EffectKind;
  Overlay overlay;
  // The press and release at (150, 150) grab and release the interior without moving it, leaving
  // Adjusting for the double click.
  overlay.drag(100, 100, 300, 200).press(150, 150).release(150, 150).double_click(150, 150);
  EXPECT_EQ(kinds(overlay.last), (std::vector{CopyToClipboard, ReleaseMouse, ShowFrozenImage,
                                              SetPointer, DestroyOverlay}));
  EXPECT_EQ(copied_area(overlay.last), (Rect{100, 100, 300, 200}));
  EXPECT_EQ(overlay.model.copied, 1);
  EXPECT_EQ(phase(overlay.model), Phase::Idle);
}

TEST(SelectionModel, ADoubleClickOutsideOrWithoutSelectionDoesNothing) {
  Overlay overlay;
  overlay.double_click(150, 150);
  EXPECT_TRUE(overlay.last.effects.empty());
  // x = 301 is one column right of the selection's right edge, so the double click is outside.
  overlay.drag(100, 100, 300, 200).double_click(301, 150);
  EXPECT_TRUE(overlay.last.effects.empty());
  EXPECT_EQ(phase(overlay.model), Phase::Adjusting);
  EXPECT_EQ(overlay.model.copied, 0);
}

// The copy is cut at the screen's edges; Enter copies from the selection's
// left-top corner, also after the arrow keys moved it beyond the screen.
TEST(SelectionModel, CopiesAreClampedToTheScreen) {
  struct Case {
    const char *name;
    Rect selection;
    Rect area;
  } cases[] = {
      {"inside", {100, 100, 300, 200}, {100, 100, 300, 200}},
      {"beyond left-top", {-10, -10, 50, 50}, {0, 0, 50, 50}},
      {"beyond right-bottom", {1900, 1000, 2500, 1500}, {1900, 1000, 1919, 1079}},
      {"whole screen and more", {-1, -1, 1920, 1080}, {0, 0, 1919, 1079}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Overlay overlay;
    overlay.drag(100, 100, 300, 200);
    // Set directly, bypassing the handlers, to place the selection beyond the screen before Enter.
    overlay.model.selection = c.selection;
    overlay.key(kKeyEnter);
    EXPECT_EQ(copied_area(overlay.last), c.area);
    EXPECT_TRUE(overlay.did(EffectKind::DestroyOverlay));
  }
}

TEST(SelectionModel, NudgedToColumnMinusOneACopyStartsAtColumnZero) {
  Overlay overlay;
  // Nudged left the selection spans -1 to 49, so the copy starts at column 0 and loses the column
  // at -1.
  overlay.drag(0, 100, 50, 150).key(kKeyLeft).key(kKeyEnter);
  EXPECT_EQ(copied_area(overlay.last), (Rect{0, 100, 49, 150}));
}

// Moved wholly off the screen, a selection has no pixel to copy: Enter
// leaves it, and the overlay, as they are, so it can be moved back.
TEST(SelectionModel, ASelectionWithoutPixelsOnTheScreenIsNotCopied) {
  Overlay overlay;
  // Three nudges take columns 0 to 2 to -3 to -1, none on the screen; one nudge back gives -2 to
  // 0, leaving only column 0 to copy.
  overlay.drag(0, 100, 2, 150);
  for (int i = 0; i < 3; ++i)
    overlay.key(kKeyLeft);
  overlay.key(kKeyEnter);
  EXPECT_TRUE(overlay.last.effects.empty());
  EXPECT_EQ(overlay.model.copied, 0);
  EXPECT_EQ(phase(overlay.model), Phase::Adjusting);
  overlay.key(kKeyRight).key(kKeyEnter);
  EXPECT_EQ(copied_area(overlay.last), (Rect{0, 100, 0, 150}));
}

TEST(SelectionModel, ResetKeepsTheGrabbedZoneOnly) {
  Overlay overlay;
  // The interior press sets grab_zone to 9, the one field the reset leaves.
  overlay.drag(100, 100, 300, 200).move(150, 150).press(150, 150);
  overlay.model.copied = 1;
  overlay.model.cancel_pending = true;
  reset_capture_state(overlay.model);
  EXPECT_EQ(phase(overlay.model), Phase::Idle);
  EXPECT_FALSE(overlay.model.zone_grabbed);
  EXPECT_FALSE(overlay.model.cancel_pending);
  EXPECT_EQ(overlay.model.copied, 0);
  EXPECT_EQ(overlay.model.selection, (Rect{-5, -5, -5, -5}));
  EXPECT_EQ(overlay.model.pointer, kDefaultPointer);
  EXPECT_EQ(overlay.model.grab_zone, 9);
}

} // namespace
