// "截图" end to end: the real program under Wine with a known picture on the
// virtual screen, real drags, clicks and keys through xdotool, the clipboard
// and 1.jpg read back afterwards.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <thread>

#include "tests/e2e/e2e_fixture.h"
#include "tests/e2e/local_ocr_server.h"

namespace {

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

struct Rgb {
  std::uint8_t red, green, blue;
  bool operator==(const Rgb &) const = default;
};

// The picture on the screen: 8 x 8 blocks of colours that differ from their
// neighbours, and two plain areas right of the main window for the readout.
Rgb known_pixel(int x, int y) {
  if (x >= 1560 && y >= 880)
    return {5, 64, 255};
  if (x >= 1560 && y >= 60 && y < 240)
    return {255, 255, 255};
  int bx = x / 8, by = y / 8;
  return {std::uint8_t(bx * 37), std::uint8_t(by * 53), std::uint8_t((bx + by) * 29)};
}

std::string temp_path(const std::string &name) {
  return (std::filesystem::temp_directory_path() / name).string();
}

// A pixel of the screen as X shows it, "RRGGBB".
std::string screen_pixel(int x, int y) {
  std::string path = temp_path("lumiscribe-e2e-pixel.rgb");
  run_program({"import", "-window", "root", "-crop",
               "1x1+" + std::to_string(x) + "+" + std::to_string(y), "+repage", "-depth", "8",
               "rgb:" + path});
  std::string rgb = read_file(path);
  char hex[8] = "";
  if (rgb.size() == 3)
    std::snprintf(hex, sizeof hex, "%02x%02x%02x", std::uint8_t(rgb[0]), std::uint8_t(rgb[1]),
                  std::uint8_t(rgb[2]));
  return hex;
}

// `display -window root` makes a picture the root window's background (and
// answers 1 even when it did so). Shown once the program runs: Wine paints
// the root window when its first window of the session appears. True once
// the screen shows `expected` at (x, y).
bool show_on_screen(const std::string &picture, int x, int y, const std::string &expected) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    run_program({"display", "-window", "root", picture}, 30000);
    if (screen_pixel(x, y) == expected)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return false;
}

bool show_known_picture() {
  std::string pixels;
  pixels.reserve(std::size_t(kScreenWidth) * kScreenHeight * 3);
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) {
      Rgb p = known_pixel(x, y);
      pixels += char(p.red);
      pixels += char(p.green);
      pixels += char(p.blue);
    }
  std::string path = temp_path("lumiscribe-e2e-screen.ppm");
  write_file(path, "P6 " + std::to_string(kScreenWidth) + " " + std::to_string(kScreenHeight) +
                       " 255\n" + pixels);
  Rgb corner = known_pixel(100, 100);
  char hex[8];
  std::snprintf(hex, sizeof hex, "%02x%02x%02x", corner.red, corner.green, corner.blue);
  return show_on_screen(path, 100, 100, hex);
}

std::uint32_t field(const std::string &bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i)
    value = value << 8 | std::uint8_t(bytes[at + std::size_t(i)]);
  return value;
}

std::string number(int value) {
  return std::to_string(value);
}

// A strip of the hint panel as the screen shows it, 8 bits a channel.
std::string panel_strip(LumiscribeSession &session, int left, int top, int width, int height) {
  ScreenRect panel = session.rect("panel");
  std::string path = temp_path("lumiscribe-e2e-panel.rgb");
  run_program({"import", "-window", "root", "-crop",
               number(width) + "x" + number(height) + "+" + number(panel.left + left) + "+" +
                   number(panel.top + top),
               "+repage", "-depth", "8", "rgb:" + path});
  return read_file(path);
}

// The colour readout, and the place of the third hint, which only a
// selection shows.
std::string readout_pixels(LumiscribeSession &session) {
  return panel_strip(session, 5, 30, 162, 12);
}
std::string selection_hint_pixels(LumiscribeSession &session) {
  return panel_strip(session, 5, 120, 162, 12);
}

class CaptureTest : public E2eTest {
protected:
  void SetUp() override {
    E2eTest::SetUp();
    if (HasFatalFailure())
      return;
    ASSERT_TRUE(show_known_picture());
    picture_file = session.directory() + "/1.jpg";
  }

public: // the cases of a table drive the overlay through these
  // Presses "截图" and waits for the overlay with its panel in place.
  void open_overlay() {
    ASSERT_EQ(session.command("begin-press " + kCaptureButton), "ok");
    ASSERT_EQ(session.command("wait-overlay 30000"), "ok");
  }

  // The overlay gone and the button's handler done.
  void expect_closed() {
    EXPECT_EQ(session.command("wait-no-overlay 30000"), "ok");
    EXPECT_EQ(session.command("end-press 60000"), "ok");
  }

  // Nothing tells when the program has handled the last input and decided
  // to stay open, so the overlay is given a while to go, and must not.
  void expect_open() { EXPECT_EQ(session.command("wait-no-overlay 700"), "error overlay stays"); }

  void move(int x, int y) { xdo({"mousemove", number(x), number(y)}); }

  void drag(int from_x, int from_y, int to_x, int to_y) {
    xdo({"mousemove", number(from_x), number(from_y), "mousedown", "1", "mousemove",
         number((from_x + to_x) / 2), number((from_y + to_y) / 2), "mousemove", number(to_x),
         number(to_y), "mouseup", "1"});
  }

  void double_click(int x, int y) {
    xdo({"mousemove", number(x), number(y), "click", "--repeat", "2", "--delay", "60", "1"});
  }

  void right_click(int x, int y) { xdo({"mousemove", number(x), number(y), "click", "3"}); }

  void key(const std::string &name) { xdo({"key", name}); }

  // The picture file is a BMP of this rectangle of the known picture.
  void expect_picture_file_of(int left, int top, int width, int height) {
    std::string file = read_file(picture_file);
    std::size_t stride = std::size_t(width) * 4;
    ASSERT_EQ(file.size(), 58 + stride * std::size_t(height));
    EXPECT_EQ(file.substr(0, 2), "BM");
    EXPECT_EQ(field(file, 2, 4), file.size());
    EXPECT_EQ(field(file, 10, 4), 58u);
    EXPECT_EQ(field(file, 14, 4), 44u);
    EXPECT_EQ(field(file, 18, 4), std::uint32_t(width));
    EXPECT_EQ(field(file, 22, 4), std::uint32_t(height));
    EXPECT_EQ(field(file, 28, 2), 32u);
    EXPECT_EQ(field(file, 34, 4), stride * std::size_t(height));
    int wrong = 0;
    for (int row = 0; row < height; ++row)
      for (int column = 0; column < width; ++column) {
        std::size_t at = 58 + std::size_t(height - 1 - row) * stride + std::size_t(column) * 4;
        Rgb stored{std::uint8_t(file[at + 2]), std::uint8_t(file[at + 1]), std::uint8_t(file[at])};
        wrong += stored != known_pixel(left + column, top + row);
      }
    EXPECT_EQ(wrong, 0) << "pixels that differ from the screen's";
  }

  std::string picture_file;
};

TEST_F(CaptureTest, DragThenDoubleClickStoresTheRegionEverywhere) {
  ASSERT_EQ(session.command("clipboard-clear"), "ok");
  open_overlay();
  drag(100, 100, 300, 200);
  double_click(150, 150);
  expect_closed();
  EXPECT_EQ(session.command("clipboard"), "ok 201 101 32");
  expect_picture_file_of(100, 100, 201, 101);
  EXPECT_EQ(read_file(picture_file).size(), 81262u);
  // The preview shows it at natural size, centred in its 479 x 446 client.
  std::string shown = session.pixel("picture", (479 - 201) / 2 + 104, (446 - 101) / 2 + 54);
  Rgb expected = known_pixel(204, 154);
  char hex[8];
  std::snprintf(hex, sizeof hex, "%02x%02x%02x", expected.red, expected.green, expected.blue);
  EXPECT_EQ(shown, hex);
  EXPECT_TRUE(session.alive());
}

TEST_F(CaptureTest, ReversedDragHandleAcrossTheCornerArrowsAndEnter) {
  open_overlay();
  drag(300, 200, 100, 100); // the selection (100, 100, 300, 200)
  // The top-left handle dragged across the bottom-right corner: the
  // selection turns inside out and is normalised on release.
  move(101, 101);
  drag(100, 100, 400, 330); // (300, 200, 400, 330)
  for (const char *arrow : {"Right", "Right", "Right", "Down", "Down", "Left"})
    key(arrow); // (302, 202, 402, 332)
  key("Return");
  expect_closed();
  EXPECT_EQ(session.command("clipboard"), "ok 101 131 32");
  expect_picture_file_of(302, 202, 101, 131);
}

TEST_F(CaptureTest, EscAndRightClickInEachPhase) {
  struct Case {
    const char *what;
    std::function<void(CaptureTest &)> before_giving_up; // leaves the overlay Idle
  } cases[] = {
      {"idle", [](CaptureTest &) {}},
      {"drawing: Esc, then the release",
       [](CaptureTest &t) {
         t.move(500, 100);
         xdo({"mousedown", "1", "mousemove", "600", "150"});
         t.key("Escape");
         t.expect_open();
         xdo({"mouseup", "1"});
         t.expect_open();
       }},
      {"adjusting: a right click",
       [](CaptureTest &t) {
         t.drag(500, 100, 600, 150);
         t.right_click(550, 120);
         t.expect_open();
       }},
      {"editing: Esc while a handle is held, then the release",
       [](CaptureTest &t) {
         t.drag(500, 100, 600, 150);
         t.move(600, 150);
         xdo({"mousedown", "1", "mousemove", "640", "170"});
         t.key("Escape");
         t.expect_open();
         xdo({"mouseup", "1"});
         t.expect_open();
       }},
  };
  // A bitmap another program put on the clipboard before the overlay opened
  // is not this capture: giving up leaves it there and takes nothing.
  std::string before = read_file(picture_file);
  for (const auto &c : cases) {
    for (bool right_click : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.what << (right_click ? ", right click" : ", Esc"));
      ASSERT_EQ(session.command("clipboard-put 7 3 ff0000"), "ok");
      open_overlay();
      c.before_giving_up(*this);
      if (right_click)
        this->right_click(800, 700);
      else
        key("Escape");
      expect_closed();
      EXPECT_EQ(session.command("clipboard"), "ok 7 3 32");
      EXPECT_EQ(read_file(picture_file), before);
    }
  }
}

TEST_F(CaptureTest, GivingUpWithAnEmptyClipboardKeepsPreviewAndPictureFile) {
  std::string before = read_file(picture_file);
  ASSERT_TRUE(session.press(kAboutButton));
  std::string preview = session.pixel("picture", 240, 224);
  ASSERT_EQ(session.command("clipboard-clear"), "ok");
  open_overlay();
  key("Escape");
  expect_closed();
  EXPECT_EQ(read_file(picture_file), before);
  EXPECT_EQ(session.pixel("picture", 240, 224), preview);
}

TEST_F(CaptureTest, EscOrRightClickWhileThePanelSlidesInClosesWithoutHarm) {
  for (bool right : {false, true}) {
    SCOPED_TRACE(right ? "right click" : "Esc");
    ASSERT_EQ(session.command("begin-press " + kCaptureButton), "ok");
    ASSERT_EQ(session.command("wait-overlay-shown 30000"), "ok");
    if (right)
      right_click(700, 700);
    else
      key("Escape");
    expect_closed();
    EXPECT_TRUE(session.alive());
  }
  // And the program captures as before.
  open_overlay();
  drag(100, 100, 120, 110);
  double_click(110, 105);
  expect_closed();
  expect_picture_file_of(100, 100, 21, 11);
}

TEST_F(CaptureTest, CloseRequestFirstClearsTheSelectionThenCloses) {
  ASSERT_EQ(session.command("clipboard-clear"), "ok");
  open_overlay();
  std::string no_selection = selection_hint_pixels(session);
  drag(100, 100, 300, 200);
  // The close request goes straight to the window, past the input still on
  // its way: it is made once the panel tells that the selection exists.
  ASSERT_TRUE(eventually([&] { return selection_hint_pixels(session) != no_selection; }));
  ASSERT_EQ(session.command("close-overlay"), "ok");
  expect_open();
  // Nothing selected any more: a double-click where the selection was
  // copies nothing.
  double_click(150, 150);
  expect_open();
  ASSERT_EQ(session.command("close-overlay"), "ok");
  expect_closed();
  EXPECT_EQ(session.command("clipboard"), "ok none");
}

TEST_F(CaptureTest, PanelReadsTheColourUnderThePointerAndDodgesIt) {
  open_overlay();
  std::string at_open = readout_pixels(session);
  move(1700, 950); // (5, 64, 255)
  ASSERT_TRUE(eventually([&] { return readout_pixels(session) != at_open; }));
  std::string blue = readout_pixels(session);
  move(1800, 1000);
  move(1700, 150); // white
  ASSERT_TRUE(eventually([&] { return readout_pixels(session) != blue; }));
  std::string white = readout_pixels(session);
  move(1800, 1000); // blue again, elsewhere: the same readout
  EXPECT_TRUE(eventually([&] { return readout_pixels(session) == blue; }));
  EXPECT_EQ(white.size(), 162u * 12 * 3);

  // Touching the panel sends it to the other side of the screen.
  move(60, 60);
  EXPECT_TRUE(eventually([&] { return session.rect("panel").left == kScreenWidth - 172 - 8; }));
  move(1800, 60);
  EXPECT_TRUE(eventually([&] { return session.rect("panel").left == 8; }));
  key("Escape");
  expect_closed();
}

// The whole way: text on the screen, captured, recognised by the local
// server.
TEST(CaptureRecognitionTest, CapturedTextIsRecognised) {
  LumiscribeSession session;
  LocalOcrServer server(session.directory() + "/server-state");
  ASSERT_TRUE(server.started());
  std::string screen = temp_path("lumiscribe-e2e-text-screen.png");
  ASSERT_EQ(run_program({"convert", "-size", "1920x1080", "xc:white", e2e_settings().sample,
                         "-geometry", "+20+20", "-composite", screen}),
            0);
  ASSERT_TRUE(session.start());
  ASSERT_TRUE(show_on_screen(screen, 5, 5, "ffffff"));
  ASSERT_EQ(session.command("begin-press " + kCaptureButton), "ok");
  ASSERT_EQ(session.command("wait-overlay 30000"), "ok");
  xdo({"mousemove", "20", "20", "mousedown", "1", "mousemove", "300", "120", "mousemove", "579",
       "219", "mouseup", "1"});
  xdo({"mousemove", "300", "120", "click", "--repeat", "2", "--delay", "60", "1"});
  ASSERT_EQ(session.command("wait-no-overlay 30000"), "ok");
  ASSERT_EQ(session.command("end-press 60000"), "ok");
  ASSERT_TRUE(session.press(kRecogniseButton));
  EXPECT_EQ(session.text("edit"), "Lumiscribe 识别示例\r\n"
                                  "截图识字，免费好用\r\n"
                                  "The quick brown fox jumps over the lazy dog\r\n"
                                  "OCR 2024\r\n");
}

} // namespace
