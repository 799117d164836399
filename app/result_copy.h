// What a recognition adds to the result box, on the clipboard by itself when
// the settings ask for it; and Ctrl+A in the result box.
#pragma once

#include <cstddef>
#include <string>

#include "runtime/window/window.h"

enum class ResultCopy { NothingNew, Copied, Failed };

// Where the result box's text ends now (in UTF-16 units), read before a
// recognition appends to it.
std::size_t result_end(Widget result);
// The text appended after `start`, without its last line break, on the
// clipboard as Unicode text.
ResultCopy copy_result_added_since(Widget result, std::size_t start);
// The first characters of what was appended after `start`, for a short
// notice; ends with "…" when there is more.
std::u16string result_added_beginning(Widget result, std::size_t start, std::size_t characters);

// The main window's key handler for the result box: Ctrl+A there selects
// all of its text and uses the key up (false); every other key goes on (true).
bool select_all_key(Widget result, int key, int flags);
