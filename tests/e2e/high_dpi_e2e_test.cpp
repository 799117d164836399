// The main window at 150 % and 200 % display scaling. Wine gives every
// window its prefix's DPI (LogPixels) and stretches nothing, so the program
// runs for these cases in a Wine prefix of its own, made once beside the
// test run's prefix, whose LogPixels each case sets; every other test keeps
// running at 96 DPI.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <thread>

#include "tests/e2e/e2e_fixture.h"

namespace {

struct Placement {
  const char *selector;
  int left, top, width, height; // in the parent's client area, at 96 DPI
};

// The main window's controls as its layout gives them.
const Placement kLayout[] = {
    {"button:截图", 2, 2, 60, 32},
    {"button:开始识别", 62, 2, 60, 32},
    {"button:清空内容", 123, 2, 60, 32},
    {"button:更多免费软件请点击", 183, 2, 120, 32},
    {"radio:模式一（默认）", 304, 1, 144, 19},
    {"radio:模式二（备用）", 304, 21, 128, 19},
    {"group:图片预览", 7, 40, 497, 472},
    {"picture", 8, 16, 481, 448},
    {"group:识别结果", 504, 5, 513, 507},
    {"edit", 7, 14, 497, 485},
};

std::string in_prefix(const std::string &prefix) {
  return "WINEPREFIX=" + prefix;
}

int wine_in(const std::string &prefix, std::vector<std::string> command, int milliseconds = 60000) {
  command.insert(command.begin(), {"env", in_prefix(prefix)});
  return run_program(command, milliseconds);
}

class HighDpiTest : public testing::Test {
protected:
  static void SetUpTestSuite() {
    const char *base = std::getenv("WINEPREFIX");
    if (!base)
      return;
    prefix_ = std::string(base) + "-dpi";
    if (!std::filesystem::exists(prefix_ + "/system.reg")) {
      // Made once and kept, like the test run's own prefix; windows stay
      // unmanaged in the virtual display, as there.
      wine_in(prefix_, {"wineboot", "-i"}, 600000);
      wine_in(prefix_, {"wine", "reg", "add", "HKCU\\Software\\Wine\\X11 Driver", "/v", "Managed",
                        "/d", "N", "/f"});
    }
  }

  static void TearDownTestSuite() {
    if (!prefix_.empty())
      wine_in(prefix_, {"wineserver", "-k"});
  }

  void SetUp() override {
    if (prefix_.empty())
      GTEST_SKIP() << "WINEPREFIX is not set: the tests run outside scripts/test";
    service = std::make_unique<FakeOcrService>(built_in_service_port());
    ASSERT_TRUE(service->listening()) << "port " << built_in_service_port() << " is taken";
  }

  // A fresh start of the DPI prefix at this DPI, and Lumiscribe in it.
  void start_at(LumiscribeSession &session, int dpi) {
    wine_in(prefix_, {"wineserver", "-k"});
    ASSERT_EQ(wine_in(prefix_, {"wine", "reg", "add", "HKCU\\Control Panel\\Desktop", "/v",
                                "LogPixels", "/t", "REG_DWORD", "/d", std::to_string(dpi), "/f"}),
              0);
    session.use_wine_prefix(prefix_);
    ASSERT_TRUE(session.start());
  }

  static std::string prefix_;
  std::unique_ptr<FakeOcrService> service;
};

std::string HighDpiTest::prefix_;

TEST_F(HighDpiTest, MainWindowScalesItsClientAreaAndEveryControl) {
  std::vector<int> client96;
  {
    LumiscribeSession session; // the test run's prefix, at 96 DPI
    ASSERT_TRUE(session.start());
    client96 = session.numbers("client main");
    ASSERT_EQ(client96.size(), 2u);
    ScreenRect outer = session.rect("main");
    EXPECT_EQ(outer.right - outer.left, 1028); // exactly as described at 100 %
    EXPECT_EQ(outer.bottom - outer.top, 545);
    for (const Placement &control : kLayout) {
      SCOPED_TRACE(control.selector);
      EXPECT_EQ(session.numbers(std::string("place ") + control.selector),
                (std::vector<int>{control.left, control.top, control.width, control.height}));
    }
  }
  for (int dpi : {144, 192}) {
    SCOPED_TRACE(dpi);
    const double scale = dpi / 96.0;
    LumiscribeSession session;
    start_at(session, dpi);
    std::vector<int> client = session.numbers("client main");
    ASSERT_EQ(client.size(), 2u);
    EXPECT_NEAR(client[0], client96[0] * scale, 1.0);
    EXPECT_NEAR(client[1], client96[1] * scale, 1.0);
    for (const Placement &control : kLayout) {
      SCOPED_TRACE(control.selector);
      std::vector<int> place = session.numbers(std::string("place ") + control.selector);
      ASSERT_EQ(place.size(), 4u);
      EXPECT_NEAR(place[0], control.left * scale, 1.0);
      EXPECT_NEAR(place[1], control.top * scale, 1.0);
      EXPECT_NEAR(place[2], control.width * scale, 1.0);
      EXPECT_NEAR(place[3], control.height * scale, 1.0);
    }
  }
}

// A 1-pixel checkerboard on the screen, captured at 150 % and 200 %: the
// picture file holds exactly the screen's pixels, while the hint panel is
// the 96-DPI one scaled.
std::string number(int value) {
  return std::to_string(value);
}

bool black_square(int x, int y) {
  return (x + y) % 2 == 0;
}

bool show_checkerboard() {
  constexpr int kWidth = 1920, kHeight = 1080;
  std::string pixels;
  pixels.reserve(std::size_t(kWidth) * kHeight * 3);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      pixels.append(3, black_square(x, y) ? '\0' : '\xff');
  std::string path = (std::filesystem::temp_directory_path() / "lumiscribe-dpi-board.ppm").string();
  write_file(path, "P6 1920 1080 255\n" + pixels);
  std::string probe =
      (std::filesystem::temp_directory_path() / "lumiscribe-dpi-pixel.rgb").string();
  for (int attempt = 0; attempt < 50; ++attempt) {
    run_program({"display", "-window", "root", path}, 30000);
    run_program({"import", "-window", "root", "-crop", "2x1+1700+100", "+repage", "-depth", "8",
                 "rgb:" + probe});
    if (read_file(probe) == std::string("\0\0\0\xff\xff\xff", 6))
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return false;
}

TEST_F(HighDpiTest, CaptureIsPixelExactAndThePanelScales) {
  constexpr int kLeft = 1601, kTop = 101, kWidth = 201, kHeight = 151;
  for (int dpi : {144, 192}) {
    SCOPED_TRACE(dpi);
    const double scale = dpi / 96.0;
    LumiscribeSession session;
    start_at(session, dpi);
    // The main window at 200 % is larger than the screen: it goes below
    // the part captured.
    ASSERT_EQ(session.command("move-main 0 400"), "ok");
    ASSERT_TRUE(show_checkerboard());
    ASSERT_EQ(session.command("begin-press " + kCaptureButton), "ok");
    ASSERT_EQ(session.command("wait-overlay 30000"), "ok");
    ScreenRect panel = session.rect("panel");
    EXPECT_NEAR(panel.left, 10 * scale, 1.0);
    EXPECT_NEAR(panel.top, 10 * scale, 1.0);
    EXPECT_NEAR(panel.right - panel.left, 172 * scale, 1.0);
    EXPECT_NEAR(panel.bottom - panel.top, 146 * scale, 1.0);
    xdo({"mousemove", number(kLeft), number(kTop), "mousedown", "1", "mousemove", "1700", "170",
         "mousemove", number(kLeft + kWidth - 1), number(kTop + kHeight - 1), "mouseup", "1"});
    xdo({"mousemove", "1700", "170", "click", "--repeat", "2", "--delay", "60", "1"});
    ASSERT_EQ(session.command("wait-no-overlay 30000"), "ok");
    ASSERT_EQ(session.command("end-press 60000"), "ok");

    std::string file = read_file(session.directory() + "/1.jpg");
    std::size_t stride = std::size_t(kWidth) * 4;
    ASSERT_EQ(file.size(), 58 + stride * kHeight);
    int wrong = 0;
    for (int row = 0; row < kHeight; ++row)
      for (int column = 0; column < kWidth; ++column) {
        std::size_t at = 58 + std::size_t(kHeight - 1 - row) * stride + std::size_t(column) * 4;
        std::uint8_t expected = black_square(kLeft + column, kTop + row) ? 0 : 255;
        wrong += std::uint8_t(file[at]) != expected || std::uint8_t(file[at + 1]) != expected ||
                 std::uint8_t(file[at + 2]) != expected;
      }
    EXPECT_EQ(wrong, 0) << "pixels that differ from the screen's";
  }
}

} // namespace
