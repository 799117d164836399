// The language the service reads and "合并为段落", end to end: chosen in the
// settings window with the keyboard, sent with the picture, kept in
// settings.ini for the next start; the paragraphs of an answer appended as
// one line each; and, against the real local server, German and Korean
// pictures read in their language and a paragraph of two lines read as
// one. settings.ini lives in the Wine prefix the tests share, so each test
// starts and ends without one.
#include "tests/e2e/e2e_fixture.h"
#include "tests/e2e/local_ocr_server.h"

namespace {

void open_settings(LumiscribeSession &in) {
  ASSERT_EQ(in.command("begin-press button:设置"), "ok");
  ASSERT_EQ(in.command("wait-settings 30000"), "ok");
}

void close_settings(LumiscribeSession &in, const std::string &button) {
  ASSERT_EQ(in.command(button), "ok");
  ASSERT_EQ(in.command("settings-gone 30000"), "ok");
  ASSERT_EQ(in.command("end-press 30000"), "ok");
}

// The language the settings window shows and whether "合并为段落" is on,
// as "NAME 0|1".
std::string recognition_shown(LumiscribeSession &in) {
  std::string answer = in.command("settings-recognition");
  if (answer.rfind("ok ", 0) != 0)
    return answer;
  std::size_t blank = answer.find(' ', 3);
  return from_hex(answer.substr(3, blank - 3)) + answer.substr(blank);
}

// Chooses them in the settings window (by the probe's messages) and takes
// them with 确定.
void choose(LumiscribeSession &in, const std::string &language, bool paragraphs) {
  open_settings(in);
  ASSERT_EQ(in.command("settings-language " + hex(language)), "ok");
  ASSERT_EQ(in.command(paragraphs ? "settings-paragraphs 1" : "settings-paragraphs 0"), "ok");
  close_settings(in, "settings-ok");
}

class RecognitionOptionsTest : public E2eTest {
protected:
  void SetUp() override {
    E2eTest::SetUp();
    ASSERT_EQ(session.command("read-settings"), "ok none") << "left by an earlier test";
  }
  void TearDown() override { session.command("remove-settings"); }

  // What the last recognition request sent beside the picture: its fields
  // after "image=..." (Base64, percent-encoded, holds no "&").
  std::string fields_sent() {
    auto requests = service->requests();
    if (requests.empty())
      return "no request";
    const std::string &body = requests.back().body;
    std::size_t fields = body.find('&');
    return fields == std::string::npos ? "" : body.substr(fields);
  }

  std::string saved() {
    std::string answer = session.command("read-settings");
    return answer == "ok none" ? "" : from_hex(answer.substr(3));
  }

  // A program started anew with settings.ini holding these bytes.
  std::unique_ptr<LumiscribeSession> restart_with_settings(const std::string &file) {
    session.command("close");
    EXPECT_TRUE(session.wait_for_exit(30000));
    EXPECT_EQ(session.command("write-settings " + hex(file)), "ok");
    auto again = std::make_unique<LumiscribeSession>();
    again->put_picture(sample);
    EXPECT_TRUE(again->start());
    return again;
  }
};

std::string paragraph_answer(const std::vector<std::string> &lines,
                             const std::string &paragraphs_json) {
  std::string answer = words_answer(lines);
  answer.pop_back();
  return answer + ",\"paragraphs_result\":" + paragraphs_json + "}";
}

TEST_F(RecognitionOptionsTest, ChosenWithTheKeyboardSentAndKeptForTheNextStart) {
  service->answer_recognition({200, words_answer({"read"})});
  // At the defaults the request is the picture alone.
  recognise();
  EXPECT_EQ(fields_sent(), "");

  open_settings(session);
  EXPECT_EQ(recognition_shown(session), "中英混合 0");
  // The keyboard alone, from the hotkey field that has the focus: Tab on to
  // the language list, Down to Deutsch, Tab to "合并为段落", Space, Enter.
  std::vector<int> field = session.numbers("settings-field-rect");
  ASSERT_EQ(field.size(), 4u);
  xdo({"mousemove", std::to_string((field[0] + field[2]) / 2),
       std::to_string((field[1] + field[3]) / 2), "click", "1"});
  xdo({"key", "--delay", "80", "Tab", "Tab", "Tab", "Tab", "Down", "Down", "Down", "Down", "Down",
       "Down", "Down", "Tab", "space"});
  EXPECT_TRUE(eventually([&] { return recognition_shown(session) == "Deutsch 1"; }))
      << recognition_shown(session);
  xdo({"key", "Return"});
  ASSERT_EQ(session.command("settings-gone 30000"), "ok");
  ASSERT_EQ(session.command("end-press 30000"), "ok");
  std::string file = saved();
  EXPECT_NE(file.find("[recognition]\r\nlanguage=GER\r\nparagraphs=1"), std::string::npos) << file;

  // Taken at once, on both endpoints.
  recognise();
  EXPECT_EQ(fields_sent(), "&language_type=GER&paragraph=true");
  session.click(kModeTwo);
  recognise();
  EXPECT_EQ(fields_sent(), "&language_type=GER&paragraph=true");

  // Each endpoint asks for the language to be told in its own way.
  choose(session, "自动检测", false);
  recognise();
  EXPECT_EQ(fields_sent(), "&detect_language=true");
  session.click(kModeOne);
  recognise();
  EXPECT_EQ(fields_sent(), "&language_type=auto_detect");

  choose(session, "한국어", true);
  session.command("close");
  ASSERT_TRUE(session.wait_for_exit(30000));
  LumiscribeSession again;
  again.put_picture(sample);
  ASSERT_TRUE(again.start());
  open_settings(again);
  EXPECT_EQ(recognition_shown(again), "한국어 1");
  close_settings(again, "settings-cancel");
  ASSERT_TRUE(again.press(kRecogniseButton));
  EXPECT_EQ(fields_sent(), "&language_type=KOR&paragraph=true");
  again.command("remove-settings");
}

TEST_F(RecognitionOptionsTest, EachParagraphOfTheAnswerBecomesOneLine) {
  std::vector<std::string> lines = {"Die Größe der Datei", "ändert sich nicht.", "标题",
                                    "截图识字，", "免费好用"};
  std::string grouped = paragraph_answer(lines, R"([{"words_result_idx":[0,1]},)"
                                                R"({"words_result_idx":[2]},)"
                                                R"({"words_result_idx":[3,4]}])");
  std::string line_by_line =
      "Die Größe der Datei\r\nändert sich nicht.\r\n标题\r\n截图识字，\r\n免费好用\r\n";
  // Without the setting the lines stay as they are, paragraphs or not.
  service->answer_recognition({200, grouped});
  EXPECT_EQ(recognise(), line_by_line);

  auto again = restart_with_settings("[recognition]\r\nparagraphs=1\r\n");
  struct Case {
    const char *what;
    std::string answer;
    std::string appended;
  } cases[] = {
      {"grouped", grouped,
       "Die Größe der Datei ändert sich nicht.\r\n标题\r\n截图识字，免费好用\r\n"},
      {"no paragraphs in the answer", words_answer(lines), line_by_line},
      {"a paragraph that loses a line",
       paragraph_answer(lines, R"([{"words_result_idx":[0,1]},{"words_result_idx":[3,4]}])"),
       line_by_line},
      {"paragraphs that are no lists of lines",
       paragraph_answer(lines, R"([{"words_result_idx":"0,1,2,3,4"},{"x":1}])"), line_by_line},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    service->answer_recognition({200, c.answer});
    ASSERT_TRUE(again->press(kClearButton));
    ASSERT_TRUE(again->press(kRecogniseButton));
    EXPECT_EQ(again->text("edit"), c.appended);
  }
  again->command("remove-settings");
}

// The pictures are drawn here from their text, as a screen shows it: lines
// set close, as a paragraph's are.
std::string text_picture(const std::string &path, const std::string &font,
                         const std::string &text) {
  EXPECT_EQ(run_program({"convert", "-background", "white", "-fill", "#141414", "-font", font,
                         "-pointsize", "26", "-interline-spacing", "0", "label:" + text,
                         "-bordercolor", "white", "-border", "24", "PNG24:" + path}),
            0);
  return read_file(path);
}

const std::string kLatinFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kCjkFont = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

TEST(RecognitionLanguageTest, TheLocalServerReadsEachPictureInTheChosenLanguage) {
  LumiscribeSession session;
  LocalOcrServer server(session.directory() + "/server-state");
  ASSERT_TRUE(server.started()) << "lumiscribe-ocr-server did not start on " << server.address();
  struct Case {
    const char *what;
    std::string font, text, language;
    bool paragraphs;
    std::string appended;
  } cases[] = {
      {"German", kLatinFont, "Größe ändern: süße Äpfel", "Deutsch", false,
       "Größe ändern: süße Äpfel\r\n"},
      {"Korean", kCjkFont, "한국어 인식 시험입니다", "한국어", false, "한국어 인식 시험입니다\r\n"},
      {"a paragraph of two lines", kLatinFont,
       "Die Größe jeder Datei ändert sich\nbeim Speichern nicht mehr.", "Deutsch", true,
       "Die Größe jeder Datei ändert sich beim Speichern nicht mehr.\r\n"},
  };
  session.put_picture(read_file(e2e_settings().sample));
  ASSERT_TRUE(session.start());
  ASSERT_EQ(session.command("read-settings"), "ok none") << "left by an earlier test";
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    session.put_picture(text_picture(session.directory() + "/text.png", c.font, c.text));
    choose(session, c.language, c.paragraphs);
    ASSERT_TRUE(session.press(kClearButton));
    ASSERT_TRUE(session.press(kRecogniseButton));
    EXPECT_EQ(session.text("edit"), c.appended);
  }
  session.command("remove-settings");
}

} // namespace
