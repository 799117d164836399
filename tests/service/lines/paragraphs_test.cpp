// Lines grouped into paragraphs.
#include <gtest/gtest.h>

#include "service/lines/paragraphs.h"

namespace ocr_service {
namespace {

using Groups = std::vector<std::vector<int>>;

TEST(ParagraphsTest, GroupsLinesAsAReaderDoes) {
  // Lines 20 px high, 10 px apart within a paragraph.
  struct Case {
    const char *name;
    std::vector<RecognizedLine> lines;
    Groups groups;
  } cases[] = {
      {"no lines", {}, {}},
      {"one block",
       {{10, 10, 400, 30, "a", 0}, {10, 40, 380, 60, "b", 0}, {10, 70, 200, 90, "c", 0}},
       {{0, 1, 2}}},
      {"a blank line between",
       {{10, 10, 400, 30, "a", 0},
        {10, 40, 200, 60, "b", 0},
        {10, 90, 400, 110, "c", 0},
        {10, 120, 300, 140, "d", 0}},
       {{0, 1}, {2, 3}}},
      {"first line indented",
       {{50, 10, 400, 30, "a", 0}, {10, 40, 400, 60, "b", 0}, {10, 70, 300, 90, "c", 0}},
       {{0, 1, 2}}},
      {"an indented line further down starts one",
       {{10, 10, 400, 30, "a", 0},
        {10, 40, 200, 60, "b", 0},
        {50, 70, 400, 90, "c", 0},
        {10, 100, 300, 120, "d", 0}},
       {{0, 1}, {2, 3}}},
      {"a heading over its text",
       {{10, 0, 300, 40, "title", 0}, {10, 48, 400, 68, "a", 0}, {10, 78, 400, 98, "b", 0}},
       {{0}, {1, 2}}},
      {"a label and its value in one row",
       {{10, 10, 100, 30, "name", 0}, {300, 10, 400, 30, "value", 0}},
       {{0}, {1}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(group_paragraphs(c.lines), c.groups);
  }
}

} // namespace
} // namespace ocr_service
