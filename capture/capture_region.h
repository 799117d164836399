// Screen capture: the full-screen overlay in which the user drags out a
// region of the frozen screen and copies it to the clipboard, and the
// conversion of the clipboard's bitmap into BMP file bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "runtime/text/optional_args.h"
#include "runtime/text/text.h"

// Freezes the whole virtual screen (every monitor), runs the overlay modally
// and returns once it is gone: 1 when a region went to the clipboard, 0 when
// the user gave up or the copy could not be made (capture_copy_failed says
// which).
//   draw_cursor         draw the mouse cursor into the frozen image (false)
//   frame_colour        the selection frame and its handles (0x0082640A)
//   label_frame_colour  the frame around the size label (0, black)
//   label_text_colour   the size label's text (0, black)
// Colours are 0x00BBGGRR values as MakeRgb makes them.
std::int32_t capture_region(std::optional<bool> draw_cursor = std::nullopt,
                            std::optional<std::uint32_t> frame_colour = std::nullopt,
                            std::optional<std::uint32_t> label_frame_colour = std::nullopt,
                            std::optional<std::uint32_t> label_text_colour = std::nullopt);

// Whether the last capture's copy failed: the user chose a region, but the
// clipboard stayed held by another program for all the time a copy waits.
bool capture_copy_failed();

// Run once by the start routine before the main window loads, and at the
// program's end.
void init_capture_state();
void free_capture_state();

// Why clipboard_bitmap_file gave nothing, with the bitmap's size.
struct ClipboardBitmapRefusal {
  enum class Reason { None, OverPixelLimit, OutOfMemory };
  Reason reason = Reason::None;
  std::int64_t width = 0, height = 0;
};
// The BMP file of whatever bitmap the clipboard holds; with none, the 58-byte
// file of an empty bitmap. Nothing for a bitmap larger than the pictures the
// decoders take (refused before any of it is copied) or one the memory left
// cannot hold; `refusal`, when given, says which.
std::optional<Bytes> clipboard_bitmap_file(ClipboardBitmapRefusal *refusal = nullptr);
// clipboard_bitmap_file, with an empty value for what it refuses.
Bytes clipboard_bitmap_bytes();
// Changes whenever any program changes the clipboard's contents.
std::uint32_t clipboard_sequence_number();
// Whether the clipboard holds a bitmap at all (its own or another program's).
bool clipboard_holds_bitmap();
// Puts `text` on the clipboard as Unicode text for the window `owner` (an
// HWND), waiting for a clipboard another program holds as the capture's
// copy does. True once the clipboard has changed and holds the text.
bool put_text_on_clipboard(void *owner, const std::u16string &text);
