// The Windows package as a user gets it: unzipped into a folder and started
// with its one double-click, with no OCR server of ours running. The starter
// brings up the Windows OCR server from the package, Lumiscribe recognises
// the sample picture through it, and the server goes when Lumiscribe ends.
#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/e2e/e2e_fixture.h"

namespace {

namespace fs = std::filesystem;

bool service_answers() {
  std::string address = "https://127.0.0.1:" + std::to_string(built_in_service_port()) + "/";
  return run_program({"curl", "-sk", "--max-time", "10", "-o", "/dev/null", address}, 20000) == 0;
}

// Everything in the zip's one top folder, into the session's directory.
bool unpack(const std::string &zip, const std::string &into) {
  fs::path scratch = fs::path(into) / "unzipped";
  if (run_program({"python3", "-m", "zipfile", "-e", zip, scratch.string()}, 120000) != 0)
    return false;
  std::error_code error;
  for (const fs::directory_entry &top : fs::directory_iterator(scratch, error)) {
    for (const fs::directory_entry &entry : fs::directory_iterator(top.path(), error)) {
      fs::path target = fs::path(into) / entry.path().filename();
      fs::remove_all(target, error);
      fs::rename(entry.path(), target, error);
      if (error)
        return false;
    }
  }
  fs::remove_all(scratch, error);
  return fs::exists(fs::path(into) / "lumiscribe-start.exe");
}

TEST(PackageTest, StartsItsOwnServerRecognisesAndStopsIt) {
  const std::string &zip = e2e_settings().package;
  if (zip.empty())
    GTEST_SKIP() << "no package was made for this tree (scripts/dist)";
  ASSERT_TRUE(fs::exists(zip)) << zip;
  ASSERT_FALSE(service_answers())
      << "an OCR service answers at the built-in host already (is `make run` running?)";

  LumiscribeSession session;
  ASSERT_TRUE(unpack(zip, session.directory()));
  session.put_picture(read_file(e2e_settings().sample));
  // The starter shows the main window only once the server answers, after
  // it has loaded both models.
  ASSERT_TRUE(session.start("lumiscribe-start.exe", 180000));
  EXPECT_TRUE(service_answers());
  ASSERT_TRUE(session.press(kRecogniseButton));
  EXPECT_EQ(session.text("edit"), "Lumiscribe 识别示例\r\n"
                                  "截图识字，免费好用\r\n"
                                  "The quick brown fox jumps over the lazy dog\r\n"
                                  "OCR 2024\r\n");

  EXPECT_EQ(session.command("close"), "ok");
  EXPECT_EQ(session.wait_for_exit(60000), 0) << "the starter did not end with Lumiscribe";
  bool stopped = false;
  for (int i = 0; i < 300 && !stopped; ++i) {
    stopped = !service_answers();
    if (!stopped)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(stopped) << "the package's server still answers after Lumiscribe ended";
}

} // namespace
