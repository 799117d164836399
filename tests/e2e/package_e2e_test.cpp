// The Windows package as a user gets it: unzipped into a folder and started
// with its one double-click, with no OCR server of ours running. The starter
// brings up the Windows OCR server from the package beside a window that is
// there at once, Lumiscribe recognises the sample picture through it, and the
// server goes when Lumiscribe ends.
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "tests/e2e/e2e_fixture.h"

namespace {

namespace fs = std::filesystem;

const char kSampleText[] = "Lumiscribe 识别示例\r\n"
                           "截图识字，免费好用\r\n"
                           "The quick brown fox jumps over the lazy dog\r\n"
                           "OCR 2024\r\n";

bool service_answers() {
  std::string address = "https://127.0.0.1:" + std::to_string(built_in_service_port()) + "/";
  return run_program({"curl", "-sk", "--max-time", "10", "-o", "/dev/null", address}, 20000) == 0;
}

bool wait_until_service_stops() {
  for (int i = 0; i < 300; ++i) {
    if (!service_answers())
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// Everything in the zip's one top folder, into `into`.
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
  // A path of the building machine in a shipped program would be looked for
  // on every user's machine, or at least shown to them.
  for (const char *program : {"lumiscribe.exe", "lumiscribe-start.exe", "lumiscribe-ocr-server.exe"}) {
    SCOPED_TRACE(program);
    std::string bytes = read_file(session.directory() + "/" + program);
    ASSERT_FALSE(bytes.empty());
    std::string root = LUMISCRIBE_SOURCE_DIR, wide_root;
    for (char c : root)
      wide_root += std::string{c, '\0'};
    EXPECT_EQ(bytes.find(root), std::string::npos);
    EXPECT_EQ(bytes.find(wide_root), std::string::npos);
  }
  session.put_picture(read_file(e2e_settings().sample));
  // The window shows while the server still loads its models; a press made
  // at once waits for the server instead of failing.
  ASSERT_TRUE(session.start("lumiscribe-start.exe", 60000));
  ASSERT_TRUE(session.press(kRecogniseButton));
  EXPECT_FALSE(session.message_box());
  EXPECT_EQ(session.text("edit"), kSampleText);

  EXPECT_EQ(session.command("close"), "ok");
  EXPECT_EQ(session.wait_for_exit(60000), 0) << "the starter did not end with Lumiscribe";
  EXPECT_TRUE(wait_until_service_stops())
      << "the package's server still answers after Lumiscribe ended";
}

// The package in a Wine prefix of its own whose drive Z: is gone, so that
// nothing of this machine (the build tree, Debian's models) is in reach, as
// on a user's machine: what the package needs must be in it. Made once
// beside the test run's prefix and kept.
class PackageFolderTest : public testing::Test {
protected:
  static void SetUpTestSuite() {
    const char *base = std::getenv("WINEPREFIX");
    if (!base || e2e_settings().package.empty())
      return;
    prefix_ = std::string(base) + "-package";
    if (!fs::exists(prefix_ + "/system.reg")) {
      wine({"wineboot", "-i"}, 600000);
      wine({"wine", "reg", "add", "HKCU\\Software\\Wine\\X11 Driver", "/v", "Managed", "/d", "N",
            "/f"});
    }
    wine({"wineserver", "-w"});
    std::error_code ignored;
    fs::remove(prefix_ + "/dosdevices/z:", ignored);
    staging_ = prefix_ + "/drive_c/lumiscribe-package";
    fs::remove_all(staging_, ignored);
    fs::create_directories(staging_);
    if (!unpack(e2e_settings().package, staging_))
      staging_.clear();
  }

  static void TearDownTestSuite() {
    if (!prefix_.empty()) {
      wine({"wineserver", "-k"});
      std::error_code ignored;
      fs::remove_all(staging_, ignored);
    }
  }

  void SetUp() override {
    if (prefix_.empty())
      GTEST_SKIP() << "no package, or WINEPREFIX is not set: the tests run outside scripts/test";
    ASSERT_FALSE(staging_.empty()) << "the package did not unpack";
    ASSERT_FALSE(service_answers()) << "an OCR service answers at the built-in host already";
  }

  static int wine(std::vector<std::string> command, int milliseconds = 60000) {
    command.insert(command.begin(), {"env", "WINEPREFIX=" + prefix_});
    return run_program(command, milliseconds);
  }

  // The package copied into C:\users\Public\<folder>, the session there.
  std::unique_ptr<LumiscribeSession> unpacked_in(const std::string &folder,
                                                 const std::string &locale) {
    std::string directory = prefix_ + "/drive_c/users/Public/" + folder;
    std::error_code ignored;
    fs::remove_all(directory, ignored);
    fs::create_directories(directory);
    fs::copy(staging_, directory, fs::copy_options::recursive);
    auto session = std::make_unique<LumiscribeSession>(directory);
    session->use_wine_prefix(prefix_);
    session->add_environment("LANG=" + locale);
    session->add_environment("LC_ALL=" + locale);
    session->put_picture(read_file(e2e_settings().sample));
    return session;
  }

  // %LOCALAPPDATA%\Lumiscribe of the prefix's user.
  static std::string local_data(const std::string &file) {
    std::error_code ignored;
    for (const fs::directory_entry &user : fs::directory_iterator(prefix_ + "/drive_c/users", ignored)) {
      fs::path path = user.path() / "AppData/Local/Lumiscribe" / file;
      if (user.path().filename() != "Public" && fs::exists(user.path() / "AppData/Local"))
        return path.string();
    }
    return {};
  }

  // Starts the package and presses "开始识别" at once; gives the result
  // box's text and the notice the starter showed meanwhile or within
  // `notice_ms` after (dismissed), if any.
  struct Outcome {
    std::string text;
    std::optional<LumiscribeSession::MessageBoxTexts> notice;
  };
  Outcome start_and_recognise(LumiscribeSession &session, int notice_ms = 0) {
    Outcome outcome;
    if (!session.start("lumiscribe-start.exe", 60000)) {
      ADD_FAILURE() << "no window";
      return outcome;
    }
    std::string answer = session.press_answer(kRecogniseButton);
    EXPECT_TRUE(answer == "ok" || answer == "ok box") << answer;
    outcome.notice = session.message_box(answer == "ok box" ? 0 : notice_ms);
    if (outcome.notice) {
      EXPECT_TRUE(session.dismiss_message_box());
    }
    outcome.text = session.text("edit");
    return outcome;
  }

  void close(LumiscribeSession &session) {
    EXPECT_EQ(session.command("close"), "ok");
    EXPECT_EQ(session.wait_for_exit(60000), 0);
    EXPECT_TRUE(wait_until_service_stops());
  }

  static std::string prefix_, staging_;
};

std::string PackageFolderTest::prefix_, PackageFolderTest::staging_;

// A user's Downloads or Desktop under any account name, or a folder they
// name themselves, on a Chinese and on a Western Windows.
TEST_F(PackageFolderTest, ReadsWithItsOwnLearnedEngineInAnyFolder) {
  const char *folders[] = {"pkg", "文档", "Jörg 한글", "it's a folder"};
  const char *locales[] = {"zh_CN.UTF-8", "C.UTF-8"}; // code pages 936 and 1252
  for (const char *locale : locales) {
    for (const char *folder : folders) {
      SCOPED_TRACE(std::string(locale) + " " + folder);
      auto session = unpacked_in(folder, locale);
      Outcome outcome = start_and_recognise(*session);
      EXPECT_EQ(outcome.text, kSampleText);
      EXPECT_FALSE(outcome.notice) << outcome.notice->text;
      std::string log = read_file(local_data("ocr-server.log"));
      std::string wanted = std::string("learned text engine: C:\\users\\Public\\") + folder;
      EXPECT_NE(log.find(wanted), std::string::npos) << log;
      EXPECT_EQ(log.find("unavailable"), std::string::npos) << log;
      close(*session);
    }
  }
}

// Without the Visual C++ runtime (a clean Windows), or with a damaged model,
// the server reads with Tesseract alone and the user is told once what is
// missing, what it costs and how to get it.
TEST_F(PackageFolderTest, TellsOnceWhatTheLearnedEngineLacks) {
  struct Case {
    const char *name;
    const char *dll_overrides;
    bool damage_model;
    const char *told;
  } cases[] = {
      {"no runtime", "mscoree=;mshtml=;vcruntime140=;msvcp140=", false,
       "Visual C++ 2015–2022 可再发行组件包"},
      {"damaged model", "mscoree=;mshtml=", true, "learned 文件夹的文件缺失或已损坏"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    fs::remove(local_data("learned-engine-notice.txt"), ignored);
    for (int start = 1; start <= 2; ++start) {
      SCOPED_TRACE(start);
      auto session = unpacked_in("文档", "zh_CN.UTF-8");
      session->add_environment(std::string("WINEDLLOVERRIDES=") + c.dll_overrides);
      if (c.damage_model)
        write_file(session->directory() + "/learned/models/ch_PP-OCRv4_det_infer.onnx", "damaged");
      Outcome outcome = start_and_recognise(*session, start == 1 ? 60000 : 3000);
      // Tesseract alone still reads the sample.
      EXPECT_NE(outcome.text.find("The quick brown fox jumps over the lazy dog"), std::string::npos)
          << outcome.text;
      if (start == 1) {
        ASSERT_TRUE(outcome.notice) << "nothing told the user";
        EXPECT_NE(outcome.notice->text.find(c.told), std::string::npos) << outcome.notice->text;
        EXPECT_NE(outcome.notice->text.find("带边框的文字会读得差一些"), std::string::npos)
            << outcome.notice->text;
      } else {
        EXPECT_FALSE(outcome.notice) << "told again: " << outcome.notice->text;
      }
      std::string log = read_file(local_data("ocr-server.log"));
      EXPECT_EQ(log.rfind("lumiscribe-ocr-server: learned text engine unavailable", 0), 0u) << log;
      close(*session);
    }
  }
}

} // namespace
