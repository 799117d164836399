// The result box's appended text onto the clipboard, and its Ctrl+A. The
// box is read in UTF-16 as the platform holds it, so nothing is lost to a
// code page on the way to the clipboard.
#include <windows.h>

#include <string>

#include "app/result_copy.h"
#include "capture/capture_region.h"

namespace {

HWND handle_of(Widget widget) {
  return static_cast<HWND>(WindowHandle(widget));
}

std::u16string text_of(HWND edit) {
  int length = GetWindowTextLengthW(edit);
  std::u16string text(std::size_t(length) + 1, u'\0');
  int copied = GetWindowTextW(edit, reinterpret_cast<wchar_t *>(text.data()), length + 1);
  text.resize(std::size_t(copied > 0 ? copied : 0));
  return text;
}

std::u16string added_since(Widget result, std::size_t start) {
  std::u16string text = text_of(handle_of(result));
  if (start >= text.size())
    return {};
  text.erase(0, start);
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, u"\r\n") == 0)
    text.resize(text.size() - 2);
  return text;
}

} // namespace

std::size_t result_end(Widget result) {
  return std::size_t(GetWindowTextLengthW(handle_of(result)));
}

ResultCopy copy_result_added_since(Widget result, std::size_t start) {
  std::u16string added = added_since(result, start);
  if (added.empty())
    return ResultCopy::NothingNew;
  return put_text_on_clipboard(WindowHandle(result.window().self()), added) ? ResultCopy::Copied
                                                                            : ResultCopy::Failed;
}

std::u16string result_added_beginning(Widget result, std::size_t start, std::size_t characters) {
  // One line: each line break becomes a blank.
  std::u16string added;
  for (char16_t c : added_since(result, start))
    if (c == u'\n')
      added += u' ';
    else if (c != u'\r')
      added += c;
  if (added.size() <= characters)
    return added;
  // A surrogate pair is never cut in two.
  std::size_t cut = characters;
  if (added[cut - 1] >= 0xD800 && added[cut - 1] <= 0xDBFF)
    --cut;
  return added.substr(0, cut) + u"…";
}

bool select_all_key(Widget result, int key, int flags) {
  if (key != 'A' || flags != kModifierCtrl)
    return true;
  HWND edit = handle_of(result);
  if (GetFocus() != edit)
    return true;
  SendMessageW(edit, EM_SETSEL, 0, -1);
  return false;
}
