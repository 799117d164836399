// One run of the real lumiscribe.exe under Wine for a test: a directory of
// its own (so each test has its own 1.jpg), the program, and the probe that
// reads its controls and presses its buttons.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/child_process.h"

// Where the programs are; set from the command line by the test main.
struct E2eSettings {
  std::string program;    // lumiscribe.exe
  std::string probe;      // lumiscribe_probe.exe
  std::string ocr_server; // lumiscribe-ocr-server (native)
  std::string sample;     // the rendered sample picture
  std::string package;    // lumiscribe-VERSION-win64.zip, when it was made
};
E2eSettings &e2e_settings();

std::string read_file(const std::string &path);
void write_file(const std::string &path, const std::string &bytes);

struct ScreenRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

class LumiscribeSession {
public:
  LumiscribeSession();
  // A session in this exact directory (made, and removed at the end), with
  // the probe copied into it: for a Wine prefix that reaches no other
  // folder of this machine.
  explicit LumiscribeSession(const std::string &directory);
  ~LumiscribeSession();
  LumiscribeSession(const LumiscribeSession &) = delete;
  LumiscribeSession &operator=(const LumiscribeSession &) = delete;

  const std::string &directory() const { return directory_; }
  void put_picture(const std::string &bytes);
  // Moves the program and its picture into a new folder of this name
  // (UTF-8) inside the directory, which becomes the directory; before
  // start().
  void move_into(const std::string &folder);
  // Runs the program and the probe in this Wine prefix instead of the
  // test run's own; set before start().
  void use_wine_prefix(const std::string &prefix) { wine_prefix_ = prefix; }
  // Environment settings (NAME=value) for the Wine processes; before start().
  void add_environment(const std::string &setting) { environment_.push_back(setting); }

  // Starts the program (or another program of the directory that starts
  // it) and waits for its main window.
  bool start(const std::string &program = "lumiscribe.exe", int wait_ms = 30000);
  // One probe command and its answer line.
  std::string command(const std::string &line);
  std::string text(const std::string &selector);
  bool checked(const std::string &selector);
  bool press(const std::string &selector);
  // The probe's answer to a press: "ok" once the handler is done, "ok box"
  // when the handler shows a message box and waits for it.
  std::string press_answer(const std::string &selector);
  // The message box the main window owns, if one shows within
  // `wait_ms` milliseconds.
  struct MessageBoxTexts {
    std::string caption;
    std::string text;
  };
  std::optional<MessageBoxTexts> message_box(int wait_ms = 0);
  // Presses its OK; true once it has gone and the handler that showed it is
  // done.
  bool dismiss_message_box();
  ScreenRect rect(const std::string &selector);
  // Numbers the probe answers after "ok" (client, place).
  std::vector<int> numbers(const std::string &command_line);
  std::string pixel(const std::string &selector, int x, int y);
  bool alive();

  // Real input through xdotool: a click at the middle of a control, a key.
  void click(const std::string &selector);
  void key(const std::string &name);

  // The program's exit code once it has ended on its own.
  std::optional<int> wait_for_exit(int milliseconds);

private:
  std::vector<std::string> under_wine(const std::string &program) const;

  std::string directory_;
  std::string root_; // what the destructor removes
  std::string wine_prefix_;
  std::vector<std::string> environment_;
  std::string probe_program_;
  std::unique_ptr<ChildProcess> program_;
  std::unique_ptr<ChildProcess> probe_;
};
