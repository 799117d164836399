// The settings window: the capture hotkey, recorded from the keys the user
// presses in a hotkey field, and whether it is on; whether closing the
// window keeps the program in the notification area; when the recognised
// text is copied; the language the service reads and whether it groups the
// lines into paragraphs. A key another program holds, or one that other programs
// need (it types, moves the caret or edits), is said there with its reason
// and the window stays open; a key taken is kept in settings.ini with the
// other choices.
#include <windows.h>

#include <commctrl.h>

#include <new>
#include <span>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/program_options.h"
#include "app/shortcuts.h"
#include "runtime/text/codepage.h"
#include "runtime/text/fatal.h"

namespace {

constexpr WORD kHotkeyField = 101;
constexpr WORD kOnSwitch = 102;
constexpr WORD kStatusLine = 103;
constexpr WORD kKeepSwitch = 104;
constexpr WORD kCopyChoice = 105;
constexpr WORD kLanguageChoice = 106;
constexpr WORD kParagraphSwitch = 107;

// A dialog's template built in memory: the header, then each item, each
// starting on a DWORD boundary. Kept as WORDs, which is what it is made of.
class DialogTemplate {
public:
  DialogTemplate(const wchar_t *caption, short width, short height) {
    DLGTEMPLATE header{};
    header.style = DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    header.cx = width;
    header.cy = height;
    append(&header, sizeof header);
    words_.push_back(0); // no menu
    words_.push_back(0); // the dialog class
    text(caption);
    words_.push_back(9); // points
    text(L"MS Shell Dlg");
  }

  void add(const wchar_t *window_class, const wchar_t *title, DWORD style, short x, short y,
           short width, short height, WORD id) {
    align();
    DLGITEMTEMPLATE item{};
    item.style = style | WS_CHILD | WS_VISIBLE;
    item.x = x;
    item.y = y;
    item.cx = width;
    item.cy = height;
    item.id = id;
    append(&item, sizeof item);
    text(window_class);
    text(title);
    words_.push_back(0); // no creation data
    ++reinterpret_cast<DLGTEMPLATE *>(words_.data())->cdit;
  }

  const DLGTEMPLATE *get() const { return reinterpret_cast<const DLGTEMPLATE *>(words_.data()); }

private:
  void append(const void *data, std::size_t size) {
    const auto *from = static_cast<const WORD *>(data);
    words_.insert(words_.end(), from, from + size / sizeof(WORD));
  }
  void text(const wchar_t *value) {
    for (const wchar_t *at = value; *at; ++at)
      words_.push_back(WORD(*at));
    words_.push_back(0);
  }
  void align() {
    if (words_.size() % 2)
      words_.push_back(0);
  }

  std::vector<WORD> words_;
};

DialogTemplate settings_template() {
  DialogTemplate dialog(L"Lumiscribe 设置", 228, 168);
  dialog.add(L"STATIC", L"截图快捷键：", SS_LEFT, 8, 11, 60, 10, 0xFFFF);
  dialog.add(HOTKEY_CLASSW, L"", WS_BORDER | WS_TABSTOP, 70, 8, 150, 14, kHotkeyField);
  dialog.add(L"BUTTON", L"启用截图快捷键（在任何程序中按下即可截图）", BS_AUTOCHECKBOX | WS_TABSTOP,
             8, 28, 212, 12, kOnSwitch);
  dialog.add(L"BUTTON", L"关闭窗口时保留在通知区域", BS_AUTOCHECKBOX | WS_TABSTOP, 8, 44, 212, 12,
             kKeepSwitch);
  dialog.add(L"STATIC", L"识别后复制结果：", SS_LEFT, 8, 63, 74, 10, 0xFFFF);
  dialog.add(L"COMBOBOX", L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 84, 60, 136, 60,
             kCopyChoice);
  dialog.add(L"STATIC", L"识别语言：", SS_LEFT, 8, 81, 74, 10, 0xFFFF);
  dialog.add(L"COMBOBOX", L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 84, 78, 136, 120,
             kLanguageChoice);
  dialog.add(L"BUTTON", L"合并为段落", BS_AUTOCHECKBOX | WS_TABSTOP, 8, 96, 212, 12,
             kParagraphSwitch);
  dialog.add(L"STATIC", L"", SS_LEFT, 8, 114, 212, 26, kStatusLine);
  dialog.add(L"BUTTON", L"确定", BS_DEFPUSHBUTTON | WS_TABSTOP, 114, 146, 50, 14, IDOK);
  dialog.add(L"BUTTON", L"取消", BS_PUSHBUTTON | WS_TABSTOP, 170, 146, 50, 14, IDCANCEL);
  return dialog;
}

// The copy choices in the list's order, which is CopyResult's.
const wchar_t *const kCopyChoices[] = {L"从不", L"快捷键截图后", L"每次识别后"};
// The languages, each in its own words, in RecognitionLanguage's order.
const wchar_t *const kLanguageChoices[kRecognitionLanguageCount] = {
    L"中英混合",  L"English", L"日本語",   L"한국어",  L"Français", L"Español",
    L"Português", L"Deutsch", L"Italiano", L"Русский", L"自动检测"};

std::wstring name_of(const CaptureHotkey &hotkey) {
  std::u16string name = utf8_to_utf16(hotkey_name_on_layout(hotkey.modifiers, hotkey.key));
  return std::wstring(name.begin(), name.end());
}

// Why the combination in the field cannot be the hotkey, in the user's words.
std::wstring problem_message(HotkeyProblem problem, const CaptureHotkey &wanted) {
  std::wstring name = name_of(wanted);
  switch (problem) {
  case HotkeyProblem::NoKey:
    return L"请按下一个组合键：Ctrl、Alt、Shift 或 Win 加上另一个键。";
  case HotkeyProblem::TypesCharacter:
    return name + L" 会在所有程序中输入字符，请加上 Ctrl 或 Win。";
  case HotkeyProblem::AltGr:
    return name + L" 在某些键盘布局上会输入字符（Ctrl+Alt 即 AltGr），请去掉 Alt，或加上 Win。";
  case HotkeyProblem::AltAccessKey:
    return name +
           L" 是各程序打开菜单用的键（Alt 加数字键盘的数字还会输入字符），请改用 Ctrl 或 Win。";
  case HotkeyProblem::NeedsModifier:
    // Taken as the hotkey, the key would reach no program any more.
    return name + L" 不带 Ctrl、Alt 或 Win，各程序就收不到这个键了（移动光标、编辑、确认等），"
                  L"请加上其中一个（Shift 不算）。只有 F1–F24 和 PrintScreen 可以单独使用。";
  case HotkeyProblem::None:
    break;
  }
  return {};
}

void say(HWND dialog, const std::wstring &text) {
  SetDlgItemTextW(dialog, kStatusLine, text.c_str());
}

// The hotkey field speaks in its own modifier bits, and records no Win key:
// its HOTKEYF_EXT marks a key of the extended block (the arrows, Insert,
// Home, ...). A key with Win, which only settings.ini can hold, is shown
// with that flag and read back as it was while the field still shows it.
WORD field_value(const CaptureHotkey &hotkey) {
  BYTE flags = 0;
  flags |= (hotkey.modifiers & kHotkeyShift) ? HOTKEYF_SHIFT : 0;
  flags |= (hotkey.modifiers & kHotkeyCtrl) ? HOTKEYF_CONTROL : 0;
  flags |= (hotkey.modifiers & kHotkeyAlt) ? HOTKEYF_ALT : 0;
  flags |= (hotkey.modifiers & kHotkeyWin) ? HOTKEYF_EXT : 0;
  return MAKEWORD(BYTE(hotkey.key), flags);
}

CaptureHotkey hotkey_of_field(HWND dialog) {
  WORD value = WORD(SendDlgItemMessageW(dialog, kHotkeyField, HKM_GETHOTKEY, 0, 0));
  BYTE flags = HIBYTE(value);
  CaptureHotkey hotkey;
  hotkey.key = LOBYTE(value);
  hotkey.modifiers = ((flags & HOTKEYF_SHIFT) ? kHotkeyShift : 0) |
                     ((flags & HOTKEYF_CONTROL) ? kHotkeyCtrl : 0) |
                     ((flags & HOTKEYF_ALT) ? kHotkeyAlt : 0);
  if (value == field_value(capture_hotkey()))
    hotkey.modifiers = capture_hotkey().modifiers;
  hotkey.on = IsDlgButtonChecked(dialog, kOnSwitch) == BST_CHECKED;
  return hotkey;
}

constexpr UINT_PTR kFieldSubclassId = 0x16E0;

// Tab and Shift+Tab move the focus on; they are no hotkey. The field takes
// the Shift of Shift+Tab as the start of a new combination and drops the
// key it held before Tab leaves, so a field left without a key gets back
// the last whole combination it held (kept as the subclass's data).
LRESULT CALLBACK field_procedure(HWND field, UINT message, WPARAM wparam, LPARAM lparam,
                                 UINT_PTR id, DWORD_PTR last_whole) {
  if (message == WM_KILLFOCUS && last_whole != 0 &&
      LOBYTE(WORD(SendMessageW(field, HKM_GETHOTKEY, 0, 0))) == 0)
    SendMessageW(field, HKM_SETHOTKEY, WPARAM(last_whole), 0);
  if (message == WM_NCDESTROY)
    RemoveWindowSubclass(field, field_procedure, id);
  LRESULT result = DefSubclassProc(field, message, wparam, lparam);
  if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN || message == HKM_SETHOTKEY) {
    WORD value = WORD(SendMessageW(field, HKM_GETHOTKEY, 0, 0));
    if (LOBYTE(value) != 0)
      SetWindowSubclass(field, field_procedure, id, value);
  }
  return result;
}

void show_choices(HWND dialog, WORD list, std::span<const wchar_t *const> choices, int chosen) {
  for (const wchar_t *choice : choices)
    SendDlgItemMessageW(dialog, list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choice));
  SendDlgItemMessageW(dialog, list, CB_SETCURSEL, WPARAM(chosen), 0);
}

// The list's choice, or -1 when it has none in 0..last.
int choice_of(HWND dialog, WORD list, int last) {
  LRESULT choice = SendDlgItemMessageW(dialog, list, CB_GETCURSEL, 0, 0);
  return choice >= 0 && choice <= last ? int(choice) : -1;
}

void show_options(HWND dialog) {
  const ProgramOptions &options = program_options();
  CheckDlgButton(dialog, kKeepSwitch,
                 options.keep_in_notification_area ? BST_CHECKED : BST_UNCHECKED);
  show_choices(dialog, kCopyChoice, kCopyChoices, int(options.copy_result));
  show_choices(dialog, kLanguageChoice, kLanguageChoices, int(options.recognition.language));
  CheckDlgButton(dialog, kParagraphSwitch,
                 options.recognition.paragraphs ? BST_CHECKED : BST_UNCHECKED);
}

ProgramOptions options_of(HWND dialog) {
  ProgramOptions options = program_options();
  options.keep_in_notification_area = IsDlgButtonChecked(dialog, kKeepSwitch) == BST_CHECKED;
  if (int copy = choice_of(dialog, kCopyChoice, int(CopyResult::Always)); copy >= 0)
    options.copy_result = CopyResult(copy);
  if (int language = choice_of(dialog, kLanguageChoice, kRecognitionLanguageCount - 1);
      language >= 0)
    options.recognition.language = RecognitionLanguage(language);
  options.recognition.paragraphs = IsDlgButtonChecked(dialog, kParagraphSwitch) == BST_CHECKED;
  return options;
}

void show_current(HWND dialog) {
  CaptureHotkey current = capture_hotkey();
  SetWindowSubclass(GetDlgItem(dialog, kHotkeyField), field_procedure, kFieldSubclassId, 0);
  SendDlgItemMessageW(dialog, kHotkeyField, HKM_SETHOTKEY, field_value(current), 0);
  CheckDlgButton(dialog, kOnSwitch, current.on ? BST_CHECKED : BST_UNCHECKED);
  show_options(dialog);
  if (current.on && !capture_hotkey_registered())
    say(dialog, name_of(current) + L" 已被其他程序占用，请换一个组合键。");
  else
    say(dialog, L"点击上面的框，再按下新的组合键。");
  // Free while the field records, so the present key can be pressed there.
  release_capture_hotkey();
}

// 确定: the key is checked, taken and saved; any failure is said and the
// window stays open.
void accept(HWND dialog) {
  CaptureHotkey wanted = hotkey_of_field(dialog);
  HotkeyProblem problem = hotkey_problem(wanted.modifiers, wanted.key);
  if (wanted.on && problem != HotkeyProblem::None) {
    say(dialog, problem_message(problem, wanted));
    return;
  }
  if (problem != HotkeyProblem::None) {
    // Turned off with nothing usable in the field: the key stays as it was.
    wanted.modifiers = capture_hotkey().modifiers;
    wanted.key = capture_hotkey().key;
  }
  if (!change_capture_hotkey(wanted)) {
    say(dialog, name_of(wanted) + L" 已被其他程序占用，请换一个组合键。");
    release_capture_hotkey(); // the field goes on recording
    return;
  }
  program_options() = options_of(dialog);
  if (!save_capture_hotkey_setting(wanted) || !save_program_options(program_options())) {
    say(dialog, L"快捷键已生效，但无法保存到 settings.ini，下次启动时不会保留。");
    return;
  }
  EndDialog(dialog, IDOK);
}

INT_PTR CALLBACK settings_procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  // No exception may leave a window procedure; ours are exhausted memory and
  // programming errors, both fatal.
  try {
    if (message == WM_INITDIALOG) {
      show_current(dialog);
      return TRUE;
    }
    if (message == WM_COMMAND && LOWORD(wparam) == IDOK) {
      accept(dialog);
      return TRUE;
    }
    if (message == WM_COMMAND && LOWORD(wparam) == IDCANCEL) {
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    }
    return FALSE;
  } catch (const std::bad_alloc &) {
    FatalError("out of memory");
  } catch (...) {
    FatalError("the settings window failed");
  }
}

} // namespace

void show_settings_window() {
  INITCOMMONCONTROLSEX classes{sizeof classes, ICC_HOTKEY_CLASS};
  InitCommonControlsEx(&classes);
  DialogTemplate dialog = settings_template();
  HWND main = static_cast<HWND>(WindowHandle(main_window().self()));
  INT_PTR closed_by =
      DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialog.get(), main, settings_procedure, 0);
  // Given up (or closed): the key the user had is taken again.
  if (closed_by != IDOK)
    change_capture_hotkey(capture_hotkey());
}
