// The time from pressing "开始识别" to the last appended line, for a
// full-screen capture and a small region, against the scripted service
// (which answers at once, so nearly all of it is the program's own work);
// and, with a service that takes 300 ms, what the user sees meanwhile. Run by
// `make bench` (bench/recognition_press_bench.sh); not part of the suite.
#include <algorithm>
#include <cstdio>
#include <future>
#include <thread>

#include "tests/e2e/capture_pictures.h"
#include "tests/e2e/e2e_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::vector<std::string> thirty_lines() {
  std::vector<std::string> lines;
  for (int i = 0; i < 30; ++i)
    lines.push_back("第 " + std::to_string(i + 1) + " 行 recognised text of a full screen");
  return lines;
}

// One press's figures. With a service that closes every connection, the
// program opens two (both TLS handshakes fall on the client's side of the
// figures); with one that keeps them, as the cloud service and the local
// server do, the program's requests share one.
struct PressFigures {
  std::vector<double> total, before_token, between, upload, after_answer, harness;
  std::size_t body_size = 0;
  std::size_t connections = 0;
};

void print_figures(const PressFigures &figures, const char *title, int width, int height,
                   std::size_t picture_size) {
  std::printf("press to last line, %dx%d capture (%zu bytes), %s, median of 5 runs:\n", width,
              height, picture_size, title);
  std::printf("  total                                   %8.1f ms\n", median(figures.total));
  std::printf("  press -> token request in               %8.1f ms  (client: script engine, "
              "connection)\n",
              median(figures.before_token));
  std::printf("  token answered -> picture request opens %8.1f ms  (client: read, preview, "
              "PNG, Base64 + URL encoding)\n",
              median(figures.between));
  std::printf("  picture request on the wire             %8.1f ms  (client sends, service "
              "reads %zu bytes)\n",
              median(figures.upload), figures.body_size);
  std::printf("  answer sent -> last line appended       %8.1f ms  (client: read, convert, "
              "parse, append)\n",
              median(figures.after_answer));
  std::printf("  connections opened in the 5 presses     %8zu\n", figures.connections);
  std::printf("  for scale: a press of the clear button  %8.1f ms  (probe and messages, no "
              "work)\n",
              median(figures.harness));
}

void press_to_last_line(FakeOcrService &service, LumiscribeSession &session, int width, int height,
                        bool keep_connections) {
  service.keep_connections(keep_connections);
  std::string picture = capture_bmp(noisy_capture(width, height));
  session.put_picture(picture);
  auto lines = thirty_lines();
  service.answer_recognition({200, words_answer(lines)});
  PressFigures figures;
  for (int run = 0; run < 5; ++run) {
    Clock::time_point clear_pressed = Clock::now();
    ASSERT_TRUE(session.press(kClearButton));
    figures.harness.push_back(ms(Clock::now() - clear_pressed));
    // A user's next press comes a while after the last one ended; the
    // program readies itself for it meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    service.forget_requests();
    Clock::time_point pressed = Clock::now();
    ASSERT_TRUE(session.press(kRecogniseButton));
    Clock::time_point done = Clock::now();
    auto requests = service.requests();
    auto activity = service.connection_activity(); // start and end of each connection
    ASSERT_EQ(requests.size(), 2u);
    figures.body_size = requests[1].body.size();
    figures.connections += (activity.size() + 1) / 2;
    // A new connection's handshake counts as the client's; on a kept one
    // the request begins with its first byte.
    if (!keep_connections) {
      ASSERT_EQ(activity.size(), 4u);
    }
    Clock::time_point picture_request = keep_connections ? requests[1].started : activity[2];
    figures.total.push_back(ms(done - pressed));
    figures.before_token.push_back(ms(requests[0].arrived - pressed));
    figures.between.push_back(ms(picture_request - requests[0].arrived));
    figures.upload.push_back(ms(requests[1].arrived - picture_request));
    figures.after_answer.push_back(ms(done - requests[1].arrived));
  }
  std::string expected;
  for (const auto &line : lines)
    expected += line + "\r\n";
  EXPECT_EQ(session.text("edit"), expected);
  print_figures(figures,
                keep_connections ? "a service that keeps its connections"
                                 : "a service that closes every connection",
                width, height, picture.size());
}

TEST_F(E2eTest, DISABLED_PressToLastLineForAScreenCapture) {
  for (bool keep : {false, true}) {
    press_to_last_line(*service, session, 1920, 1080, keep);
    press_to_last_line(*service, session, 800, 200, keep);
  }
  service->keep_connections(false);
}

// The first press after the program started, once its window has been up
// for a second (as long as a user takes to reach the button): what loading
// the script engine, the internet and the TLS components costs then.
TEST_F(E2eTest, DISABLED_FirstPressAfterStart) {
  // The fixture's program goes; each run starts one of its own.
  session.command("close");
  for (int waited = 0; session.alive() && waited < 10000; waited += 50)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::vector<double> first, second;
  for (int run = 0; run < 3; ++run) {
    LumiscribeSession fresh;
    fresh.put_picture(capture_bmp(noisy_capture(800, 200)));
    ASSERT_TRUE(fresh.start());
    std::this_thread::sleep_for(std::chrono::seconds(1));
    Clock::time_point pressed = Clock::now();
    ASSERT_TRUE(fresh.press(kRecogniseButton));
    first.push_back(ms(Clock::now() - pressed));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pressed = Clock::now();
    ASSERT_TRUE(fresh.press(kRecogniseButton));
    second.push_back(ms(Clock::now() - pressed));
  }
  std::printf("first press after start, 800x200 capture, median of 3 starts:\n");
  std::printf("  first press                             %8.1f ms\n", median(first));
  std::printf("  the press after it                      %8.1f ms\n", median(second));
}

// What each choice of the settings' recognition options costs a press
// against the defaults, for an 800x200 capture and thirty lines: a language
// adds a field to the request; 合并为段落 adds paragraph=true and, with
// the answer's thirty lines in ten paragraphs, a read of the answer for each
// paragraph and the joining.
TEST_F(E2eTest, DISABLED_PressWithEachRecognitionOption) {
  auto lines = thirty_lines();
  std::string paragraphs;
  for (int p = 0; p < 10; ++p)
    paragraphs += (p ? "," : "") + std::string("{\"words_result_idx\":[") + std::to_string(3 * p) +
                  "," + std::to_string(3 * p + 1) + "," + std::to_string(3 * p + 2) + "]}";
  std::string answer = words_answer(lines);
  answer.pop_back();
  answer += ",\"paragraphs_result_num\":10,\"paragraphs_result\":[" + paragraphs + "]}";
  service->answer_recognition({200, answer});
  session.command("close");
  ASSERT_TRUE(session.wait_for_exit(30000));
  struct Option {
    const char *what;
    const char *settings;
  } options[] = {
      {"defaults", ""},
      {"한국어 (language_type=KOR)", "[recognition]\r\nlanguage=KOR\r\n"},
      {"自动检测 (language_type=auto_detect)", "[recognition]\r\nlanguage=auto_detect\r\n"},
      {"合并为段落 (10 paragraphs of 3 lines)", "[recognition]\r\nparagraphs=1\r\n"},
  };
  std::printf("press to last line, 800x200 capture, 30 lines, median of 7 presses:\n");
  for (const auto &option : options) {
    ASSERT_EQ(session.command(*option.settings ? "write-settings " + hex(option.settings)
                                               : std::string("remove-settings")),
              "ok");
    LumiscribeSession fresh;
    fresh.put_picture(capture_bmp(noisy_capture(800, 200)));
    ASSERT_TRUE(fresh.start());
    std::vector<double> total, after_answer;
    for (int run = 0; run < 7; ++run) {
      ASSERT_TRUE(fresh.press(kClearButton));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      service->forget_requests();
      Clock::time_point pressed = Clock::now();
      ASSERT_TRUE(fresh.press(kRecogniseButton));
      Clock::time_point done = Clock::now();
      auto requests = service->requests();
      ASSERT_EQ(requests.size(), 2u);
      total.push_back(ms(done - pressed));
      after_answer.push_back(ms(done - requests[1].arrived));
    }
    std::printf("  %-40s total %7.1f ms, answer sent -> last line %6.1f ms\n", option.what,
                median(total), median(after_answer));
    fresh.command("close");
    fresh.wait_for_exit(30000);
  }
  session.command("remove-settings");
}

// A second probe, to look at the window while the first one waits for the
// press to end.
class Observer {
public:
  Observer() : probe_({"wine", e2e_settings().probe}, true) {}
  ~Observer() { probe_.write_line("quit"); }
  std::string ask(const std::string &line) {
    probe_.write_line(line);
    return probe_.read_line(120000).value_or("error no answer");
  }

private:
  ChildProcess probe_;
};

TEST_F(E2eTest, DISABLED_SlowServiceShowsPreviewAndWaitPointer) {
  session.put_picture(capture_bmp(noisy_capture(1920, 1080)));
  // A first press loads what every press needs (script engine, internet
  // and imaging components); then the preview shows the built-in picture,
  // so the capture's arrival there can be seen.
  ASSERT_TRUE(session.press(kRecogniseButton));
  ASSERT_TRUE(session.press(kAboutButton));
  ASSERT_TRUE(session.press(kClearButton));
  service->forget_requests();
  service->answer_recognition({200, words_answer({"slow"}), "application/json", 300});
  ScreenRect main = session.rect("main");
  run_program({"xdotool", "mousemove", std::to_string((main.left + main.right) / 2),
               std::to_string((main.top + main.bottom) / 2)});
  ScreenRect box = session.rect("picture");
  std::string pixel_at = "pixel picture " + std::to_string((box.right - box.left) / 2) + " " +
                         std::to_string((box.bottom - box.top) / 2);
  Observer observer;
  std::string before = observer.ask(pixel_at);
  std::string pointer_before = observer.ask("cursor");

  Clock::time_point pressed = Clock::now();
  auto press = std::async(std::launch::async, [this] { return session.press(kRecogniseButton); });
  double preview_after = -1, wait_after = -1;
  std::string preview_pixel;
  while (press.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
    std::string pixel = observer.ask(pixel_at);
    if (preview_after < 0 && pixel != before) {
      preview_after = ms(Clock::now() - pressed);
      preview_pixel = pixel;
    }
    if (wait_after < 0 && observer.ask("cursor") != pointer_before)
      wait_after = ms(Clock::now() - pressed);
  }
  ASSERT_TRUE(press.get());
  double total = ms(Clock::now() - pressed);
  auto requests = service->requests();
  ASSERT_EQ(requests.size(), 2u);
  double answer_leaves = ms(requests[1].arrived - pressed) + 300;
  EXPECT_EQ(session.text("edit"), "slow\r\n");
  std::printf("a service that takes 300 ms, 1920x1080 capture:\n");
  std::printf("  press to last line                      %8.1f ms\n", total);
  std::printf("  preview shows the picture after         %8.1f ms  (%s, before the press %s)\n",
              preview_after, preview_pixel.c_str(), before.c_str());
  std::printf("  pointer changes (wait) after            %8.1f ms  (back to the one before: %s)\n",
              wait_after, observer.ask("cursor") == pointer_before ? "yes" : "no");
  std::printf("  the service's answer left after         %8.1f ms  (while waiting: %s)\n",
              answer_leaves,
              preview_after >= 0 && preview_after < answer_leaves ? "preview shown"
                                                                  : "preview not yet shown");
}

} // namespace
