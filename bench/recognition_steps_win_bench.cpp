// The program's own work in one recognition press, step by step, for a
// full-screen capture and a small region: reading the picture file, showing
// it in a preview box of the main window's size, making the picture that
// travels (PNG for a bitmap) and building the request body. The service's
// part and the network are left out; recognition_press_bench.sh measures the
// whole press against a service.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <random>
#include <vector>

#include "ocr/ocr_protocol.h"
#include "ocr/upload_picture.h"
#include "runtime/picture/picture_palette.h"
#include "runtime/picture/picture_shrink.h"
#include "runtime/window/window.h"

namespace {

constexpr int kRuns = 7;

double now_ms() {
  LARGE_INTEGER frequency;
  LARGE_INTEGER counter;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// A capture as the program writes it: 32 bits, header-size field 44, rows at
// 58, bottom row first; screen-like content: a flat background with
// text-like noise (the same picture as the press benchmark's).
Bytes capture_bmp(int width, int height) {
  std::uint32_t image_size = std::uint32_t(width) * height * 4;
  Bytes file(58 + image_size, 0);
  auto put = [&file](std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
      file[at + i] = std::uint8_t(value >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put(2, 58 + image_size, 4);
  put(10, 58, 4);
  put(14, 44, 4);
  put(18, std::uint32_t(width), 4);
  put(22, std::uint32_t(height), 4);
  put(26, 1, 2);
  put(28, 32, 2);
  put(34, image_size, 4);
  std::mt19937 random(7);
  for (std::size_t i = 58; i < file.size(); i += 4) {
    bool ink = random() % 9 == 0;
    file[i] = file[i + 1] = file[i + 2] = std::uint8_t(ink ? 30 : 240);
  }
  return file;
}

double median_ms(const std::function<void()> &step) {
  std::vector<double> times;
  for (int run = 0; run < kRuns; ++run) {
    double start = now_ms();
    step();
    times.push_back(now_ms() - start);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

Window &preview_window() {
  static Window window([] {
    WindowForm form;
    form.caption = "recognition_steps_win_bench";
    form.width = 520;
    form.height = 520;
    ControlForm box;
    box.name = "preview";
    box.kind = ControlKind::PictureBox;
    box.left = 8;
    box.top = 16;
    box.width = 481;
    box.height = 448;
    box.border = true;
    box.display_mode = PictureMode::Fitted;
    box.animate = true;
    form.controls.push_back(box);
    ControlForm result;
    result.name = "result";
    result.kind = ControlKind::EditBox;
    result.left = 520;
    result.top = 14;
    result.width = 497;
    result.height = 485;
    result.multi_line = true;
    form.controls.push_back(result);
    form.width = 1040;
    return form;
  }());
  return window;
}

void measure(int width, int height) {
  Bytes picture = capture_bmp(width, height);
  Text path = TextConcat(RunDirectory(), "\\recognition_steps_bench.bmp");
  FileWriteAll(path, picture);
  Widget preview = preview_window().control("preview");
  Bytes upload;
  Text body;
  double read = median_ms([&] { picture = FileReadAll(path); });
  double show = median_ms([&] {
    preview.set_picture(Bytes());
    ProcessEvents();
    preview.set_picture(picture);
  });
  std::vector<PictureFrame> frames;
  double decode = median_ms([&] { frames = decode_picture(picture, true); });
  PictureRect place = picture_fit(481 - 2, 448 - 2, width, height);
  double fit = median_ms([&] {
    if (place.width < width)
      picture_shrink_over(frames[0].image, place.width, place.height, 0xF0F0F0);
  });
  std::optional<PicturePalette> palette;
  double colours = median_ms([&] { palette = PicturePalette::of(frames[0].image); });
  double png = median_ms([&] { upload = upload_picture(picture, preview); });
  double encode = median_ms([&] { body = recognition_body(upload); });
  // The answer's 30 lines, appended in one go as a press does.
  Widget result = preview_window().control("result");
  Text lines;
  for (int i = 1; i <= 30; ++i)
    lines += TextConcat("\xb5\xda ", std::to_string(i),
                        " \xd0\xd0 recognised text of a full screen\r\n");
  std::vector<double> appends;
  for (int run = 0; run < kRuns; ++run) {
    result.set_content("");
    ProcessEvents();
    double start = now_ms();
    EditAppend(result, lines);
    appends.push_back(now_ms() - start);
  }
  std::sort(appends.begin(), appends.end());
  double append = appends[appends.size() / 2];
  DeleteFileA(path.c_str());
  std::printf("%dx%d capture (%zu bytes), median of %d runs:\n", width, height, picture.size(),
              kRuns);
  std::printf("  read the picture file                 %8.1f ms\n", read);
  std::printf("  show it in the preview                %8.1f ms\n", show);
  std::printf("    of which decoding                   %8.1f ms\n", decode);
  std::printf("    of which shrinking to fit           %8.1f ms\n", fit);
  std::printf("  PNG that travels (%zu bytes)     %8.1f ms\n", upload.size(), png);
  std::printf("    of which finding %3zu colours        %8.1f ms\n",
              palette ? palette->colours().size() : std::size_t(0), colours);
  std::printf("  request body, Base64 + URL (%zu bytes) %8.1f ms\n", body.size(), encode);
  std::printf("  append 30 recognised lines            %8.1f ms\n", append);
  std::printf("  sum                                   %8.1f ms\n",
              read + show + png + encode + append);
}

} // namespace

int main() {
  return RunProgram([] {
    WindowLoad(preview_window());
    measure(1920, 1080);
    measure(800, 200);
    WindowDestroy(preview_window());
    ProcessEvents();
    return 0;
  });
}
