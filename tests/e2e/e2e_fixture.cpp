/*
 * Helpers for the end-to-end tests. They build scripted service answers in the service's JSON
 * shape, pick apart recorded request heads, poll for a condition and drive the pointer through
 * xdotool. The fixture's SetUp starts the fake service before the program, so the program's first
 * requests find the port listening. Texts from the probe come as lower-case hex and are decoded by
 * from_hex, or inline by the tooltip reader.
 */
#include "tests/e2e/e2e_fixture.h"

#include <algorithm>
#include <chrono>
#include <sstream>
#include <thread>

#include "tests/e2e/child_process.h"

namespace {

// Only quotes and backslashes are escaped; all other characters pass through unchanged, control
// characters included.
std::string json_string(const std::string &text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\')
      out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string lower(std::string text) {
  // The cast to unsigned char keeps bytes above 127, as in UTF-8 text, out of tolower's undefined
  // range.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

} // namespace

std::string words_answer_with_count(const std::string &count,
                                    const std::vector<std::string> &lines) {
  std::string answer = "{\"log_id\":7203914551,";
  // An empty count leaves the field out; words_answer({"a","b"}) gives words_result_num 2 and
  // words_result [{"words":"a"},{"words":"b"}].
  if (!count.empty())
    answer.append("\"words_result_num\":").append(count).append(",");
  answer.append("\"words_result\":[");
  for (std::size_t i = 0; i < lines.size(); ++i)
    answer.append(i ? ",{\"words\":" : "{\"words\":").append(json_string(lines[i])).append("}");
  return answer.append("]}");
}

std::string words_answer(const std::vector<std::string> &lines) {
  return words_answer_with_count(std::to_string(lines.size()), lines);
}

std::string request_line(const std::string &head) {
  // With no CRLF, find gives npos and the whole head is returned.
  return head.substr(0, head.find("\r\n"));
}

std::vector<std::string> header_lines(const std::string &head,
                                      const std::vector<std::string> &names) {
  std::vector<std::string> found;
  std::istringstream lines(head);
  std::string line;
  std::getline(lines, line); // the request line
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    // A line without a colon is taken whole as its name, and a name listed twice adds the line
    // twice.
    std::string name = lower(line.substr(0, line.find(':')));
    for (const auto &wanted : names)
      if (name == lower(wanted))
        found.push_back(line);
  }
  return found;
}

std::string capture_button_tooltip(LumiscribeSession &session) {
  ScreenRect button = session.rect(kCaptureButton);
  // Moving the pointer away first makes the move to the button's centre a fresh hover.
  run_program({"xdotool", "mousemove", "5", "5"});
  run_program({"xdotool", "mousemove", std::to_string((button.left + button.right) / 2),
               std::to_string((button.top + button.bottom) / 2)});
  std::string answer = session.command("tooltip 30000");
  if (answer.rfind("ok ", 0) != 0)
    return answer;
  std::string text;
  // Reads the hex pairs after "ok ", so "ok 6869" gives "hi"; an odd last digit is dropped.
  for (std::size_t i = 3; i + 1 < answer.size(); i += 2)
    text += char(std::stoi(answer.substr(i, 2), nullptr, 16));
  return text;
}

void E2eTest::SetUp() {
  service = std::make_unique<FakeOcrService>(built_in_service_port());
  ASSERT_TRUE(service->listening())
      << "port " << built_in_service_port() << " is taken (is `make run` running?)";
  sample = read_file(e2e_settings().sample);
  ASSERT_FALSE(sample.empty());
  session.put_picture(sample);
  ASSERT_TRUE(session.start());
}

std::string E2eTest::recognise() {
  EXPECT_TRUE(session.press(kRecogniseButton));
  return session.text("edit");
}

bool eventually(const std::function<bool()> &condition, int milliseconds) {
  // Checks at 0, 50, and so on up to `milliseconds`, so a limit of 0 still checks once; time spent
  // in the condition adds to the real wait.
  for (int waited = 0; waited <= milliseconds; waited += 50) {
    if (condition())
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

int xdo(const std::vector<std::string> &arguments) {
  std::vector<std::string> command{"xdotool"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return run_program(command);
}

std::string hex(const std::string &bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char byte : bytes) {
    out += digits[byte >> 4];
    out += digits[byte & 15];
  }
  return out;
}

std::string from_hex(const std::string &text) {
  std::string bytes;
  // A trailing odd digit is ignored, and a non-hex pair makes std::stoi throw.
  for (std::size_t i = 0; i + 1 < text.size(); i += 2)
    bytes += char(std::stoi(text.substr(i, 2), nullptr, 16));
  return bytes;
}
