#include "tests/e2e/lumiscribe_session.h"

#include <stdlib.h>

#include <cstdio>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

constexpr int kProbeAnswerMs = 120000;

std::string from_hex(const std::string &hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

std::string after_ok(const std::string &answer) {
  return answer.rfind("ok ", 0) == 0 ? answer.substr(3) : std::string();
}

} // namespace

E2eSettings &e2e_settings() {
  static E2eSettings settings;
  return settings;
}

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void write_file(const std::string &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), std::streamsize(bytes.size()));
}

LumiscribeSession::LumiscribeSession() : probe_program_(e2e_settings().probe) {
  std::string pattern = (fs::temp_directory_path() / "lumiscribe-e2e-XXXXXX").string();
  if (mkdtemp(pattern.data()))
    directory_ = root_ = pattern;
  fs::copy_file(e2e_settings().program, directory_ + "/lumiscribe.exe");
}

LumiscribeSession::LumiscribeSession(const std::string &directory)
    : directory_(directory), root_(directory), probe_program_(directory + "/lumiscribe_probe.exe") {
  fs::create_directories(directory_);
  fs::copy_file(e2e_settings().probe, probe_program_, fs::copy_options::overwrite_existing);
  fs::copy_file(e2e_settings().program, directory_ + "/lumiscribe.exe",
                fs::copy_options::overwrite_existing);
}

LumiscribeSession::~LumiscribeSession() {
  if (probe_ && alive())
    command("close");
  if (program_ && !program_->wait(10000))
    program_->kill();
  if (probe_)
    probe_->write_line("quit");
  probe_.reset();
  program_.reset();
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

void LumiscribeSession::move_into(const std::string &folder) {
  std::string inner = directory_ + "/" + folder;
  fs::create_directories(inner);
  for (const char *name : {"lumiscribe.exe", "1.jpg"})
    if (fs::exists(directory_ + "/" + name))
      fs::rename(directory_ + "/" + name, inner + "/" + name);
  directory_ = inner;
}

void LumiscribeSession::put_picture(const std::string &bytes) {
  write_file(directory_ + "/1.jpg", bytes);
}

bool LumiscribeSession::start(const std::string &program, int wait_ms) {
  // Once in a long while a Wine process start stalls in the virtual display
  // and the window never comes; a second start then succeeds. The program
  // itself is not at fault there, so one more try is allowed.
  for (int attempt = 1; attempt <= 2; ++attempt) {
    program_ = std::make_unique<ChildProcess>(under_wine(directory_ + "/" + program));
    probe_ = std::make_unique<ChildProcess>(under_wine(probe_program_), true);
    if (command("wait " + std::to_string(wait_ms)) == "ok") {
      // The program's icon is in by now. On an X display with no tray of
      // its own, Wine shows a tray window at the screen's top left, over
      // the pictures the tests put there; it shows again when a test asks
      // where it is (tray-rect).
      command("tray-hide");
      return true;
    }
    std::fprintf(stderr, "e2e: start %d of %s showed no window in %d s\n", attempt, program.c_str(),
                 wait_ms / 1000);
    probe_->write_line("quit");
    probe_.reset();
    program_->kill();
    program_.reset();
  }
  return false;
}

std::vector<std::string> LumiscribeSession::under_wine(const std::string &program) const {
  if (wine_prefix_.empty() && environment_.empty())
    return {"wine", program};
  std::vector<std::string> command{"env"};
  if (!wine_prefix_.empty())
    command.push_back("WINEPREFIX=" + wine_prefix_);
  command.insert(command.end(), environment_.begin(), environment_.end());
  command.insert(command.end(), {"wine", program});
  return command;
}

std::vector<int> LumiscribeSession::numbers(const std::string &command_line) {
  std::istringstream answer(after_ok(command(command_line)));
  std::vector<int> values;
  for (int value; answer >> value;)
    values.push_back(value);
  return values;
}

std::string LumiscribeSession::command(const std::string &line) {
  if (!probe_)
    return "error no probe";
  probe_->write_line(line);
  return probe_->read_line(kProbeAnswerMs).value_or("error no answer");
}

std::string LumiscribeSession::text(const std::string &selector) {
  return from_hex(after_ok(command("text " + selector)));
}

bool LumiscribeSession::checked(const std::string &selector) {
  return command("checked " + selector) == "ok 1";
}

bool LumiscribeSession::press(const std::string &selector) {
  return command("press " + selector) == "ok";
}

std::string LumiscribeSession::press_answer(const std::string &selector) {
  return command("press " + selector);
}

std::optional<LumiscribeSession::MessageBoxTexts> LumiscribeSession::message_box(int wait_ms) {
  std::string answer = command("box " + std::to_string(wait_ms));
  if (answer.rfind("ok ", 0) != 0)
    return std::nullopt;
  std::istringstream parts(answer.substr(3));
  std::string caption, text;
  parts >> caption >> text;
  return MessageBoxTexts{from_hex(caption), from_hex(text)};
}

bool LumiscribeSession::dismiss_message_box() {
  return command("dismiss") == "ok";
}

ScreenRect LumiscribeSession::rect(const std::string &selector) {
  ScreenRect rect;
  std::istringstream(after_ok(command("rect " + selector))) >> rect.left >> rect.top >>
      rect.right >> rect.bottom;
  return rect;
}

std::string LumiscribeSession::pixel(const std::string &selector, int x, int y) {
  return after_ok(command("pixel " + selector + " " + std::to_string(x) + " " + std::to_string(y)));
}

bool LumiscribeSession::alive() {
  return command("alive") == "ok 1";
}

void LumiscribeSession::click(const std::string &selector) {
  ScreenRect at = rect(selector);
  // No --sync: it waits for the pointer to move and hangs when the pointer is
  // already there (the window opens at the same place in every test). The X
  // server handles the move before the click all the same.
  run_program({"xdotool", "mousemove", std::to_string((at.left + at.right) / 2),
               std::to_string((at.top + at.bottom) / 2), "click", "1"});
}

void LumiscribeSession::key(const std::string &name) {
  run_program({"xdotool", "key", name});
}

std::optional<int> LumiscribeSession::wait_for_exit(int milliseconds) {
  return program_ ? program_->wait(milliseconds) : std::nullopt;
}
