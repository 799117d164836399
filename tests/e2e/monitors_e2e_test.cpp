// "截图" on two monitors side by side, the second one left of the primary,
// so the desktop starts at a negative x. The virtual display of the other
// tests cannot place two heads apart (Xvfb puts every Xinerama screen at
// 0,0), so these tests run their own X server: Xorg's dummy driver with two
// screens in a Xinerama layout, which Wine lists as two monitors once it is
// told to read Xinerama rather than RandR. The program runs in a Wine prefix
// of its own beside the test run's, started on that display.
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include "tests/e2e/e2e_fixture.h"

namespace {

// The layout in X's coordinates: the left screen (1280 x 1024) at 0,0, the
// primary (1920 x 1080) right of it. Wine puts the primary at 0,0, so X's x
// is Wine's x + 1280.
constexpr int kLeftWidth = 1280;
constexpr int kLeftHeight = 1024;
constexpr int kPrimaryWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kDesktopWidth = kLeftWidth + kPrimaryWidth;

const char kXorgConf[] = R"(Section "ServerFlags"
  Option "Xinerama" "on"
  Option "AutoAddDevices" "false"
  Option "DontVTSwitch" "true"
  # Wine 8 frees the video-mode list it reads from this extension wrongly.
  Option "DisableVidModeExtension" "true"
EndSection
Section "Device"
  Identifier "primary card"
  Driver "dummy"
  VideoRam 65536
EndSection
Section "Device"
  Identifier "left card"
  Driver "dummy"
  VideoRam 65536
EndSection
Section "Monitor"
  Identifier "primary monitor"
  HorizSync 5.0 - 1000.0
  VertRefresh 5.0 - 200.0
  Modeline "1920x1080" 148.50 1920 2008 2052 2200 1080 1084 1089 1125
EndSection
Section "Monitor"
  Identifier "left monitor"
  HorizSync 5.0 - 1000.0
  VertRefresh 5.0 - 200.0
  Modeline "1280x1024" 108.00 1280 1328 1440 1688 1024 1025 1028 1066
EndSection
Section "Screen"
  Identifier "primary"
  Device "primary card"
  Monitor "primary monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "1920x1080"
    Virtual 1920 1080
  EndSubSection
EndSection
Section "Screen"
  Identifier "left"
  Device "left card"
  Monitor "left monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "1280x1024"
    Virtual 1280 1024
  EndSubSection
EndSection
Section "ServerLayout"
  Identifier "two monitors"
  Screen 0 "primary" 1280 0
  Screen 1 "left" 0 0
EndSection
)";

struct Rgb {
  std::uint8_t red, green, blue;
  bool operator==(const Rgb &) const = default;
};

// Blocks of 8 x 8 whose colours differ from their neighbours' and, across
// the desktop's 400 blocks, from each other's in one row.
Rgb known_pixel(int x, int y) {
  int bx = x / 8, by = y / 8;
  return {std::uint8_t(bx * 37), std::uint8_t(by * 53), std::uint8_t(bx / 7 + by * 3)};
}

std::string known_picture() {
  std::string ppm =
      "P6\n" + std::to_string(kDesktopWidth) + " " + std::to_string(kHeight) + "\n255\n";
  ppm.reserve(ppm.size() + std::size_t(kDesktopWidth) * kHeight * 3);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kDesktopWidth; ++x) {
      Rgb pixel = known_pixel(x, y);
      ppm += char(pixel.red);
      ppm += char(pixel.green);
      ppm += char(pixel.blue);
    }
  return ppm;
}

std::string temp_path(const std::string &name) {
  return (std::filesystem::temp_directory_path() / name).string();
}

std::string screen_pixel(int x, int y) {
  std::string path = temp_path("lumiscribe-e2e-monitor-pixel.rgb");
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

std::string hex_of(Rgb pixel) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "%02x%02x%02x", pixel.red, pixel.green, pixel.blue);
  return hex;
}

int wine_in(const std::string &prefix, std::vector<std::string> command, int milliseconds = 60000) {
  command.insert(command.begin(), {"env", "WINEPREFIX=" + prefix});
  return run_program(command, milliseconds);
}

bool file_exists(const std::string &path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

class TwoMonitorTest : public testing::Test {
protected:
  static void SetUpTestSuite() {
    const char *base = std::getenv("WINEPREFIX");
    if (!base) {
      skip_reason_ = "WINEPREFIX is not set: the tests run outside scripts/test";
      return;
    }
    if (!start_server())
      return;
    prefix_ = std::string(base) + "-monitors";
    if (!file_exists(prefix_ + "/system.reg"))
      wine_in(prefix_, {"wineboot", "-i"}, 600000);
    for (const char *value : {"Managed", "UseXRandR"})
      wine_in(prefix_, {"wine", "reg", "add", "HKCU\\Software\\Wine\\X11 Driver", "/v", value, "/d",
                        "N", "/f"});
  }

  // An X server of the two screens, on the first free display from :150.
  static bool start_server() {
    std::string directory = temp_path("lumiscribe-e2e-monitors");
    std::filesystem::create_directories(directory);
    write_file(directory + "/xorg.conf", kXorgConf);
    for (int number = 150; number < 200; ++number) {
      std::string display = ":" + std::to_string(number);
      if (file_exists("/tmp/.X" + std::to_string(number) + "-lock") ||
          file_exists("/tmp/.X11-unix/X" + std::to_string(number)))
        continue;
      server_ =
          new ChildProcess({"Xorg", "-config", directory + "/xorg.conf", "-noreset", "-nolisten",
                            "tcp", "-logfile", directory + "/xorg.log", display});
      for (int waited = 0; waited < 30000 && server_->running(); waited += 100) {
        if (file_exists("/tmp/.X11-unix/X" + std::to_string(number))) {
          const char *previous = std::getenv("DISPLAY");
          previous_display_ = previous ? previous : "";
          setenv("DISPLAY", display.c_str(), 1);
          return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      delete server_;
      server_ = nullptr;
    }
    skip_reason_ = "Xorg with the dummy driver did not start; see its log";
    return false;
  }

  static void TearDownTestSuite() {
    if (!prefix_.empty())
      wine_in(prefix_, {"wineserver", "-k"});
    if (server_) {
      delete server_; // ends the server
      server_ = nullptr;
      if (previous_display_.empty())
        unsetenv("DISPLAY");
      else
        setenv("DISPLAY", previous_display_.c_str(), 1);
    }
  }

  void SetUp() override {
    if (!skip_reason_.empty())
      GTEST_FAIL() << skip_reason_;
    session.use_wine_prefix(prefix_);
    session.put_picture(read_file(e2e_settings().sample));
    ASSERT_TRUE(session.start());
  }

  // The known picture over both screens, once the program runs (Wine paints
  // the root window when its first window appears).
  void show_known_picture() {
    std::string picture = temp_path("lumiscribe-e2e-monitors/known.ppm");
    write_file(picture, known_picture());
    for (int attempt = 0; attempt < 50; ++attempt) {
      run_program({"display", "-window", "root", picture}, 30000);
      if (screen_pixel(100, 900) == hex_of(known_pixel(100, 900)) &&
          screen_pixel(3000, 300) == hex_of(known_pixel(3000, 300)))
        return;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    FAIL() << "the known picture does not show";
  }

  // "截图" pressed with the pointer at (x, y) in X's coordinates.
  void open_overlay_with_pointer_at(int x, int y) {
    xdo({"mousemove", std::to_string(x), std::to_string(y)});
    // A pointer moved over none of Wine's windows reaches its record of the
    // pointer only when something asks for it (see the probe's "pointer").
    ASSERT_EQ(session.command("pointer"),
              "ok " + std::to_string(x - kLeftWidth) + " " + std::to_string(y));
    ASSERT_EQ(session.command("begin-press " + kCaptureButton), "ok");
    ASSERT_EQ(session.command("wait-overlay 30000"), "ok");
  }

  static std::string skip_reason_;
  static std::string prefix_;
  static std::string previous_display_;
  static ChildProcess *server_;
  LumiscribeSession session;
};

std::string TwoMonitorTest::skip_reason_;
std::string TwoMonitorTest::prefix_;
std::string TwoMonitorTest::previous_display_;
ChildProcess *TwoMonitorTest::server_ = nullptr;

TEST_F(TwoMonitorTest, TheOverlayCoversBothAndThePanelIsOnTheMonitorUnderThePointer) {
  struct Case {
    const char *where;
    int pointer_x, pointer_y; // X's coordinates
    int panel_left;           // Wine's
  } cases[] = {
      {"on the left monitor", 300, 600, -kLeftWidth + 10},
      {"on the primary", kLeftWidth + 900, 500, 10},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.where);
    open_overlay_with_pointer_at(c.pointer_x, c.pointer_y);
    // Every monitor, negative coordinates included.
    EXPECT_EQ(session.numbers("rect overlay"),
              (std::vector<int>{-kLeftWidth, 0, kPrimaryWidth, kHeight}));
    std::vector<int> panel = session.numbers("rect panel");
    ASSERT_EQ(panel.size(), 4u);
    EXPECT_EQ(panel[0], c.panel_left);
    EXPECT_EQ(panel[1], 10);
    ASSERT_EQ(session.command("close-overlay"), "ok");
    ASSERT_EQ(session.command("wait-no-overlay 30000"), "ok");
    ASSERT_EQ(session.command("end-press 30000"), "ok");
  }
}

TEST_F(TwoMonitorTest, ACopyAcrossTheBoundaryHasExactlyTheScreensPixels) {
  show_known_picture();
  ASSERT_EQ(session.command("clipboard-clear"), "ok");
  open_overlay_with_pointer_at(kLeftWidth - 100, 300);
  // From 100 pixels left of the boundary to 100 right of it.
  xdo({"mousemove", std::to_string(kLeftWidth - 100), "300", "mousedown", "1", "mousemove",
       std::to_string(kLeftWidth), "350", "mousemove", std::to_string(kLeftWidth + 100), "400",
       "mouseup", "1"});
  xdo({"mousemove", std::to_string(kLeftWidth), "350", "click", "--repeat", "2", "--delay", "60",
       "1"});
  ASSERT_EQ(session.command("wait-no-overlay 30000"), "ok");
  ASSERT_EQ(session.command("end-press 30000"), "ok");

  std::string file = read_file(session.directory() + "/1.jpg");
  constexpr int kWidth = 201, kHeightCopied = 101;
  ASSERT_EQ(file.size(), 58u + std::size_t(kWidth) * kHeightCopied * 4);
  int wrong = 0;
  for (int row = 0; row < kHeightCopied && wrong < 5; ++row)
    for (int column = 0; column < kWidth && wrong < 5; ++column) {
      // Bottom row first, each pixel blue, green, red, unused.
      std::size_t at = 58 + (std::size_t(kHeightCopied - 1 - row) * kWidth + column) * 4;
      Rgb got{std::uint8_t(file[at + 2]), std::uint8_t(file[at + 1]), std::uint8_t(file[at])};
      Rgb want = known_pixel(kLeftWidth - 100 + column, 300 + row);
      if (!(got == want)) {
        ++wrong;
        ADD_FAILURE() << "pixel " << column << "," << row << ": " << hex_of(got) << ", not "
                      << hex_of(want);
      }
    }
}

} // namespace
