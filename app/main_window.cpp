#include "app/main_window.h"

#include <optional>
#include <string_view>

#include "app/builtin_picture.h"
#include "app/notification_area.h"
#include "app/program_options.h"
#include "app/result_copy.h"
#include "app/shortcuts.h"
#include "capture/capture_region.h"
#include "http/http_fetch.h"
#include "ocr/ocr_protocol.h"
#include "ocr/recognition.h"
#include "ocr/recognition_failure.h"
#include "runtime/text/codepage.h"
#include "runtime/text/fatal.h"
#include "json/json_object.h"

namespace {

// The sources are UTF-8; the window layer takes code page 936.
Text cp936(std::string_view utf8) {
  return utf16_to_cp936(utf8_to_utf16(utf8));
}

// The control names, as the handlers address them.
struct ControlNames {
  Text capture = cp936("按钮2");
  Text recognise = cp936("按钮1");
  Text clear = cp936("按钮3");
  Text about = cp936("按钮4");
  Text settings = cp936("按钮5");
  Text mode_one = cp936("单选框2");
  Text mode_two = cp936("单选框1");
  Text preview_frame = cp936("分组框1");
  Text preview = cp936("图片框1");
  Text result_frame = cp936("分组框2");
  Text result = cp936("编辑框2");
};

const ControlNames &names() {
  static const ControlNames control_names;
  return control_names;
}

// Said when the user chose a region but another program kept the clipboard
// to itself all the while the copy waited for it.
void tell_copy_failed() {
  MessageBoxShow(main_window().self(), cp936(kCopyFailedUtf8), failure_caption());
}

// "截图": the overlay runs modally; afterwards the clipboard's bitmap goes to
// the preview, and the preview's bytes to the picture file. Only a bitmap
// put there while the overlay was open is taken: whatever the clipboard held
// before is not this capture, so a capture given up, or one whose copy
// failed, leaves the preview and the picture file as they were. 1 when a
// region was copied.
std::int32_t capture_and_store() {
  std::uint32_t clipboard_before = clipboard_sequence_number();
  std::int32_t copied = capture_region();
  if (capture_copy_failed()) {
    tell_copy_failed();
    return 0;
  }
  if (clipboard_sequence_number() == clipboard_before || !clipboard_holds_bitmap())
    return copied;
  std::optional<Bytes> bitmap = clipboard_bitmap_file();
  if (!bitmap)
    return 0;
  Widget preview = main_window().control(names().preview);
  preview.set_picture(*bitmap);
  store_picture_file(preview.picture());
  return copied;
}

// A press reads two answers, each into a new script engine; engines started
// while the window waits for the user make the press that much shorter.
void prepare_next_recognition() {
  WhenIdle([] { prepare_json_engines(2); });
}

void recognise() {
  Window &window = main_window();
  run_recognition({window.self(), window.control(names().preview), window.control(names().result),
                   window.control(names().mode_two), window.control(names().mode_one)},
                  program_options().recognition);
  prepare_next_recognition();
}

// How much of the text the done sign shows.
constexpr std::size_t kDoneSignCharacters = 40;

bool copy_wanted(bool after_capture) {
  CopyResult when = program_options().copy_result;
  return when == CopyResult::Always || (when == CopyResult::AfterHotkey && after_capture);
}

// "开始识别"; what it adds to the result box then goes to the clipboard when
// the settings ask for it. A capture from anywhere (the hotkey, the
// notification area) also says it is done when the window is not in front.
void recognise_and_copy(bool after_capture) {
  Widget result = main_window().control(names().result);
  std::size_t start = result_end(result);
  recognise();
  ResultCopy copied =
      copy_wanted(after_capture) ? copy_result_added_since(result, start) : ResultCopy::NothingNew;
  if (copied == ResultCopy::Failed)
    MessageBoxShow(main_window().self(), cp936(kResultNotCopiedUtf8), failure_caption());
  if (!after_capture)
    return;
  std::u16string beginning = result_added_beginning(result, start, kDoneSignCharacters);
  if (!beginning.empty())
    tell_capture_recognised(std::wstring(beginning.begin(), beginning.end()),
                            copied == ResultCopy::Copied);
}

void recognise_by_button() {
  recognise_and_copy(false);
}

void recognise_capture() {
  recognise_and_copy(true);
}

// Ctrl+A in the result box, then the paste of pictures.
bool main_window_key(int key, int flags) {
  return select_all_key(main_window().control(names().result), key, flags) &&
         paste_picture_key(key, flags);
}

// "清空内容": the result box only; the preview and the picture file stay.
void clear_result() {
  main_window().control(names().result).set_content("");
}

// "更多免费软件请点击": the built-in picture in the preview; the picture file
// is left alone, so the next recognition still reads it.
void show_builtin_picture() {
  main_window().control(names().preview).set_picture(builtin_picture());
}

ControlForm control(const Text &name, ControlKind kind, int left, int top, int width, int height,
                    std::string_view text_utf8, const Text &parent = {}) {
  ControlForm form;
  form.name = name;
  form.kind = kind;
  form.left = left;
  form.top = top;
  form.width = width;
  form.height = height;
  form.text = cp936(text_utf8);
  form.parent = parent;
  return form;
}

std::vector<ControlForm> main_controls() {
  std::vector<ControlForm> controls;
  controls.push_back(control(names().capture, ControlKind::Button, 2, 2, 60, 32, "截图"));
  controls.back().events.clicked = capture_and_store;
  controls.push_back(control(names().recognise, ControlKind::Button, 62, 2, 60, 32, "开始识别"));
  controls.back().events.clicked = recognise_by_button;
  controls.push_back(control(names().clear, ControlKind::Button, 123, 2, 60, 32, "清空内容"));
  controls.back().events.clicked = clear_result;
  controls.push_back(
      control(names().about, ControlKind::Button, 183, 2, 120, 32, "更多免费软件请点击"));
  controls.back().events.clicked = show_builtin_picture;
  // The settings sit in the room left of the result box.
  controls.push_back(control(names().settings, ControlKind::Button, 450, 2, 52, 32, "设置"));
  controls.back().events.clicked = show_settings_window;
  controls.push_back(
      control(names().mode_one, ControlKind::RadioButton, 304, 1, 144, 19, "模式一（默认）"));
  controls.back().checked = true;
  controls.push_back(
      control(names().mode_two, ControlKind::RadioButton, 304, 21, 128, 19, "模式二（备用）"));
  controls.push_back(
      control(names().preview_frame, ControlKind::GroupBox, 7, 40, 497, 472, "图片预览"));
  controls.push_back(control(names().preview, ControlKind::PictureBox, 8, 16, 481, 448, "",
                             names().preview_frame));
  controls.back().border = true;
  controls.back().display_mode = PictureMode::Fitted;
  controls.back().animate = true;
  controls.push_back(
      control(names().result_frame, ControlKind::GroupBox, 504, 5, 513, 507, "识别结果"));
  controls.push_back(
      control(names().result, ControlKind::EditBox, 7, 14, 497, 485, "", names().result_frame));
  controls.back().multi_line = true;
  return controls;
}

ShortcutTargets shortcut_targets() {
  Window &window = main_window();
  return {window.self(),
          window.control(names().preview),
          window.control(names().result),
          window.control(names().capture),
          capture_and_store,
          recognise_by_button,
          recognise_capture};
}

// The hotkey and the paste and drop of pictures need the window's handle, so
// they are set up once it exists.
void main_window_created() {
  ShortcutTargets targets = shortcut_targets();
  install_capture_hotkey(targets);
  install_notification_area(targets);
  accept_dropped_pictures(targets);
  WhenIdle(prepare_http_fetch);
  prepare_next_recognition();
}

WindowForm main_form() {
  WindowForm form;
  form.caption = cp936("Lumiscribe 免费版 更多免费软件请点击进群交流 660012345");
  form.left = 50;
  form.top = 50;
  form.width = 1028;
  form.height = 545;
  form.border = WindowBorder::FixedSingle;
  form.minimize_box = true;
  form.maximize_box = false;
  form.placement = WindowPlacement::Centred;
  form.esc_closes = true;
  form.show_in_taskbar = true;
  form.always_on_top = false;
  form.controls = main_controls();
  form.events.created = main_window_created;
  form.events.key_pressed = main_window_key;
  return form;
}

} // namespace

Window &main_window() {
  static Window window(main_form());
  return window;
}

int start_lumiscribe() {
  init_capture_state();
  AtProgramEnd(free_capture_state);
  AtProgramEnd(release_json_engines);
  if (!WindowLoad(main_window()))
    FatalError("the main window could not be loaded");
  RunMessageLoop();
  return 0;
}
