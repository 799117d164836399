// The recognition answer in each shape a request may ask for.
#include <gtest/gtest.h>

#include "service/front/recognition_answer.h"

namespace ocr_service {
namespace {

// Builds the outcome every case renders: two lines, the first with three characters whose last
// fields 100, 80 and 60 appear as 1, 0.8 and 0.6 in the probability case, the second with one
// character at 50, read as 0.5. The final 3 is the value the direction case reports.
RecognitionOutcome two_lines() {
  ResultLine first("\xE4\xBD\xA0\xE5\xA5\xBD A");
  // Lines are given by their edges, and the answer turns them into left, top, width and height:
  // this line becomes width 70-10=60 and height 44-20=24, as location_1 expects.
  first.left = 10, first.top = 20, first.right = 70, first.bottom = 44;
  // Each character has its own box, written the same way in the characters case: the last one
  // becomes width 70-60=10 and height 42-22=20.
  first.chars = {{"\xE4\xBD\xA0", 10, 20, 30, 44, true, 100},
                 {"\xE5\xA5\xBD", 32, 20, 52, 44, false, 80},
                 {"A", 60, 22, 70, 42, true, 60}};
  ResultLine second("b");
  second.left = 10, second.top = 90, second.right = 20, second.bottom = 110;
  second.chars = {{"b", 10, 90, 20, 110, true, 50}};
  return {ErrorCode::none, {first, second}, 3};
}

// Each flag of the shape adds one member to every line and nothing else, so the lines-alone case
// gives only the words.
TEST(RecognitionAnswerTest, GivesWhatTheRequestAskedFor) {
  // The first line's text and box, shared by every expected body.
  const std::string words_1 = "\"words\":\"\xE4\xBD\xA0\xE5\xA5\xBD A\"";
  const std::string location_1 = "\"location\":{\"left\":10,\"top\":20,\"width\":60,\"height\":24}";
  struct Case {
    const char *name;
    AnswerShape shape;
    std::string body;
  } cases[] = {
      {"lines alone",
       {},
       "{\"log_id\":7,\"words_result_num\":2,\"words_result\":[{" + words_1 +
           "},{\"words\":\"b\"}]}"},
      {"located",
       {.location = true},
       "{\"log_id\":7,\"words_result_num\":2,\"words_result\":[{" + words_1 + "," + location_1 +
           "},{\"words\":\"b\",\"location\":{\"left\":10,\"top\":90,\"width\":10,\"height\":20}}]"
           "}"},
      {"corners",
       {.vertexes = true},
       "{\"log_id\":7,\"words_result_num\":2,\"words_result\":[{" + words_1 +
           ",\"vertexes_location\":[{\"x\":10,\"y\":20},{\"x\":70,\"y\":20},{\"x\":70,\"y\":44},"
           "{\"x\":10,\"y\":44}]},{\"words\":\"b\",\"vertexes_location\":[{\"x\":10,\"y\":90},"
           "{\"x\":20,\"y\":90},{\"x\":20,\"y\":110},{\"x\":10,\"y\":110}]}]}"},
      {"characters",
       {.characters = true},
       "{\"log_id\":7,\"words_result_num\":2,\"words_result\":[{" + words_1 +
           ",\"chars\":[{\"char\":\"\xE4\xBD\xA0\",\"location\":{\"left\":10,\"top\":20,"
           "\"width\":20,\"height\":24}},{\"char\":\"\xE5\xA5\xBD\",\"location\":{\"left\":32,"
           "\"top\":20,\"width\":20,\"height\":24}},{\"char\":\"A\",\"location\":{\"left\":60,"
           "\"top\":22,\"width\":10,\"height\":20}}]},{\"words\":\"b\",\"chars\":[{\"char\":\"b\","
           "\"location\":{\"left\":10,\"top\":90,\"width\":10,\"height\":20}}]}]}"},
      // Confidences 1, 0.8 and 0.6: mean 0.8, variance 0.08/3.
      {"probability",
       {.probability = true},
       "{\"log_id\":7,\"words_result_num\":2,\"words_result\":[{" + words_1 +
           ",\"probability\":{\"average\":0.8,\"min\":0.6,\"variance\":0.026667}},{\"words\":"
           "\"b\",\"probability\":{\"average\":0.5,\"min\":0.5,\"variance\":0}}]}"},
      {"direction and paragraphs",
       {.paragraphs = true, .direction = true},
       "{\"log_id\":7,\"direction\":3,\"words_result_num\":2,\"words_result\":[{" + words_1 +
           "},{\"words\":\"b\"}],\"paragraphs_result_num\":2,\"paragraphs_result\":[{"
           "\"words_result_idx\":[0]},{\"words_result_idx\":[1]}]}"},
  };
  // Every case renders the same outcome with log id 7, so the expected bodies differ only because
  // of the shape.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    HttpAnswer answer = recognition_answer(two_lines(), c.shape, 7);
    EXPECT_EQ(answer.status, 200);
    // The whole body is compared byte for byte, so the order of the members and the number format
    // are fixed too: 0.08/3 is written rounded as 0.026667, and a variance of zero is written as
    // 0.
    EXPECT_EQ(answer.body, c.body);
  }
}

// With no lines, both counts are still written as 0 and both lists are empty. No location member
// appears, because there is no line to carry one.
TEST(RecognitionAnswerTest, NoLinesIsAnEmptyList) {
  HttpAnswer answer = recognition_answer({}, {.location = true, .paragraphs = true}, 9);
  EXPECT_EQ(answer.body, "{\"log_id\":9,\"words_result_num\":0,\"words_result\":[],"
                         "\"paragraphs_result_num\":0,\"paragraphs_result\":[]}");
}

} // namespace
} // namespace ocr_service
