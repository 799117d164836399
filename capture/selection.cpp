#include "capture/selection.h"

#include <utility>

#include "capture/overlay_geometry.h"

namespace {

void add(Reaction &reaction, EffectKind kind, int pointer = 0, Rect area = {}) {
  reaction.effects.push_back(Effect{kind, pointer, area});
}

// Writes the pointer property only when it changes, so that moving inside
// one zone does not reset the shape on every move.
void show_pointer(SelectionModel &model, Reaction &reaction, int pointer) {
  if (model.pointer == pointer)
    return;
  model.pointer = pointer;
  add(reaction, EffectKind::SetPointer, pointer);
}

// A repaint of the overlay. The handles are laid out here, at the moment of
// the rendering, because later steps of the same reaction hit-test them.
void render(SelectionModel &model, Reaction &reaction) {
  model.handles = layout_handles(normalised(model.selection));
  add(reaction, EffectKind::RenderOverlay);
}

bool in_square(const Rect &square, int x, int y) {
  return square.left <= x && x <= square.right && square.top <= y && y <= square.bottom;
}

// The zone's own test, without the ones before it in the test order.
bool zone_hit(SelectionModel &model, int zone, int x, int y) {
  const Rect &s = model.selection;
  switch (zone) {
  case 2:
    return in_square(model.handles[1], x, y) || (y == s.top && s.left - 2 < x && x < s.right - 2);
  case 4:
    return in_square(model.handles[3], x, y) || (x == s.left && s.top - 2 < y && y < s.bottom - 2);
  case 5:
    return in_square(model.handles[4], x, y) || (x == s.right && s.top - 2 < y && y < s.bottom - 2);
  case 7:
    return in_square(model.handles[6], x, y) ||
           (y == s.bottom && s.left - 2 < x && x < s.right - 2);
  case kZoneInterior:
    return point_in_rect(model.selection, x, y);
  default: // the corners: their handle square alone
    return in_square(model.handles[zone - 1], x, y);
  }
}

// The edit a drag of the grabbed zone makes with the pointer at (x, y).
void edit_zone(SelectionModel &model, int x, int y) {
  Rect &s = model.selection;
  switch (model.grab_zone) {
  case 1:
    s.left = x, s.top = y;
    break;
  case 2:
    s.top = y;
    break;
  case 3:
    s.right = x, s.top = y;
    break;
  case 4:
    s.left = x;
    break;
  case 5:
    s.right = x;
    break;
  case 6:
    s.left = x, s.bottom = y;
    break;
  case 7:
    s.bottom = y;
    break;
  case 8:
    s.right = x, s.bottom = y;
    break;
  case kZoneInterior:
    move_rect_to(s, model.press_corner.x + x - model.press_point.x,
                 model.press_corner.y + y - model.press_point.y);
    break;
  default:
    break;
  }
}

// The zone under the pointer: grabbed while the left button is down (and
// then kept for the whole drag), otherwise shown as the pointer's shape.
void update_hover(SelectionModel &model, Reaction &reaction, int x, int y) {
  if (model.zone_grabbed)
    return;
  int zone = zone_at(model, x, y);
  if (model.left_down) {
    model.grab_zone = zone;
    model.zone_grabbed = zone != kZoneNone;
    return;
  }
  show_pointer(model, reaction, pointer_for_zone(zone));
}

void pointer_move(SelectionModel &model, Reaction &reaction, int x, int y) {
  if (model.selection_made) {
    update_hover(model, reaction, x, y);
    if (model.zone_grabbed && model.left_down) {
      edit_zone(model, x, y);
      if (model.grab_zone >= 1 && model.grab_zone <= 9)
        render(model, reaction);
    }
  } else if (model.left_down) {
    model.selection.right = x;
    model.selection.bottom = y;
    render(model, reaction);
  }
  add(reaction, EffectKind::RenderPanel);
  add(reaction, EffectKind::DodgeIfOverPanel);
}

void cancel(SelectionModel &model, Reaction &reaction) {
  add(reaction, EffectKind::ReleaseMouse);
  if (model.selection_made || model.left_down) {
    if (model.left_down)
      model.cancel_pending = true;
    // Something was there to cancel: the overlay stays open below.
    model.selection_made = true;
  }
  model.left_down = false;
  model.zone_grabbed = false;
  model.grab_zone = 0;
  model.selection = Rect{-1, -1, -1, -1};
  add(reaction, EffectKind::ShowFrozenImage);
  // Written unconditionally: a cancel always shows the default pointer.
  model.pointer = kDefaultPointer;
  add(reaction, EffectKind::SetPointer, kDefaultPointer);
  if (!model.selection_made)
    add(reaction, EffectKind::DestroyOverlay);
  model.selection_made = false;
}

// ESC, and Delete with a selection: back to Idle when there is something to
// drop (a release still to come finishes the cancel), otherwise close.
void escape(SelectionModel &model, Reaction &reaction) {
  if (model.selection_made || model.left_down) {
    if (model.left_down)
      model.cancel_pending = true;
    model.selection_made = true;
    cancel(model, reaction);
  } else {
    add(reaction, EffectKind::DestroyOverlay);
  }
}

void nudge(SelectionModel &model, Reaction &reaction, int key, Point mouse) {
  int dx = key == kKeyLeft ? -1 : key == kKeyRight ? 1 : 0;
  int dy = key == kKeyUp ? -1 : key == kKeyDown ? 1 : 0;
  model.selection.left += dx;
  model.selection.right += dx;
  model.selection.top += dy;
  model.selection.bottom += dy;
  render(model, reaction);
  update_hover(model, reaction, mouse.x, mouse.y);
}

void copy(SelectionModel &model, Reaction &reaction, int x, int y, ScreenSize screen) {
  if (!model.selection_made || !point_in_rect(model.selection, x, y))
    return;
  Rect area = clamp_to_screen(model.selection, screen);
  if (!has_pixels(area))
    return;
  model.copied = 1;
  add(reaction, EffectKind::CopyToClipboard, 0, area);
  // selection_made is still true, so the cancel only erases the frame.
  cancel(model, reaction);
  add(reaction, EffectKind::DestroyOverlay);
}

} // namespace

Phase phase(const SelectionModel &model) {
  if (model.selection_made)
    return model.left_down ? Phase::Editing : Phase::Adjusting;
  return model.left_down ? Phase::Drawing : Phase::Idle;
}

void reset_capture_state(SelectionModel &model) {
  model.selection_made = false;
  model.left_down = false;
  model.zone_grabbed = false;
  model.copied = 0;
  model.cancel_pending = false;
  model.selection = Rect{-5, -5, -5, -5};
  model.pointer = kDefaultPointer;
}

Reaction handle_left_press(SelectionModel &model, int x, int y) {
  x = event_coordinate(x);
  y = event_coordinate(y);
  Reaction reaction;
  if (phase(model) == Phase::Idle) {
    add(reaction, EffectKind::CaptureMouse);
    model.selection.left = x;
    model.selection.top = y;
  } else if (model.pointer == kDefaultPointer) {
    // Over no zone of the selection: a new one needs a cancel first.
    model.left_down = false;
    return reaction;
  }
  model.left_down = true;
  model.press_corner = Point{model.selection.left, model.selection.top};
  model.press_point = Point{x, y};
  pointer_move(model, reaction, x, y);
  return reaction;
}

Reaction handle_pointer_move(SelectionModel &model, int x, int y) {
  Reaction reaction;
  pointer_move(model, reaction, event_coordinate(x), event_coordinate(y));
  return reaction;
}

Reaction handle_left_release(SelectionModel &model, int x, int y) {
  x = event_coordinate(x);
  y = event_coordinate(y);
  Reaction reaction;
  add(reaction, EffectKind::ReleaseMouse);
  model.left_down = false;
  model.zone_grabbed = false;
  if (x != model.selection.left || y != model.selection.top) {
    model.selection_made = true;
    render(model, reaction);
  }
  if (model.cancel_pending) {
    model.selection_made = false;
    model.left_down = false;
    model.zone_grabbed = false;
    model.copied = 0;
    model.cancel_pending = false;
  }
  normalise_rect(model.selection);
  pointer_move(model, reaction, x, y);
  return reaction;
}

Reaction cancel_selection(SelectionModel &model) {
  Reaction reaction;
  cancel(model, reaction);
  return reaction;
}

Reaction handle_key_down(SelectionModel &model, int key, int modifiers, Point mouse,
                         ScreenSize screen) {
  Reaction reaction;
  if (key == kKeyEsc && modifiers == 0)
    escape(model, reaction);
  else if (key >= kKeyLeft && key <= kKeyDown && model.selection_made)
    nudge(model, reaction, key, mouse);
  if (key == kKeyDelete && model.selection_made)
    escape(model, reaction);
  else if (key == kKeyEnter && model.selection_made)
    copy(model, reaction, model.selection.left, model.selection.top, screen);
  return reaction;
}

Reaction copy_selection(SelectionModel &model, int x, int y, ScreenSize screen) {
  Reaction reaction;
  copy(model, reaction, event_coordinate(x), event_coordinate(y), screen);
  return reaction;
}

Reaction handle_close_request(SelectionModel &model) {
  Reaction reaction;
  if (model.selection_made) {
    cancel(model, reaction);
    reaction.close_allowed = false;
  }
  return reaction;
}

int zone_at(SelectionModel &model, int x, int y) {
  static constexpr int kTestOrder[] = {8, 1, 2, 3, 4, 5, 6, 7, kZoneInterior};
  for (int zone : kTestOrder)
    if (zone_hit(model, zone, x, y))
      return zone;
  return kZoneNone;
}

int pointer_for_zone(int zone) {
  static constexpr int kPointers[] = {
      kDefaultPointer, kPointerSizeNwSe, kPointerSizeNs, kPointerSizeNeSw, kPointerSizeWe,
      kPointerSizeWe,  kPointerSizeNeSw, kPointerSizeNs, kPointerSizeNwSe, kPointerMove};
  return zone >= 0 && zone <= kZoneInterior ? kPointers[zone] : kDefaultPointer;
}

void normalise_rect(Rect &rect) {
  if (rect.right < rect.left)
    std::swap(rect.left, rect.right);
  if (rect.bottom < rect.top)
    std::swap(rect.top, rect.bottom);
}

Rect normalised(Rect rect) {
  normalise_rect(rect);
  return rect;
}

bool point_in_rect(Rect &rect, int x, int y) {
  normalise_rect(rect);
  return rect.left <= x && x <= rect.right && rect.top <= y && y <= rect.bottom;
}

void move_rect_to(Rect &rect, int x, int y) {
  rect.right = rect.right + x - rect.left;
  rect.bottom = rect.bottom + y - rect.top;
  rect.left = x;
  rect.top = y;
}

int event_coordinate(int value) {
  return value >= 0x8000 && value <= 0xFFFF ? value - 0x10000 : value;
}
