// The recogniser's best path: repeats of one character make one, "nothing"
// between two repeats makes two, and each character keeps its steps.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "service/learned/line_recognition.h"

namespace ocr_service::testing {
namespace {

// One step per entry: the class that wins it (probability 0.9).
std::vector<float> path(const std::vector<int> &winners, int classes) {
  // Probabilities are laid out step by step, each step holding one value per class; each losing
  // class gets 0.1 spread over all classes, so with 4 classes each loser holds 0.025 while the
  // winner holds 0.9.
  std::vector<float> probabilities(winners.size() * classes, 0.1f / classes);
  for (std::size_t step = 0; step < winners.size(); ++step)
    probabilities[step * classes + winners[step]] = 0.9f;
  return probabilities;
}

TEST(BestPathTest, RepeatsMergeAndNothingSeparates) {
  // Class 0 has an empty key and stands for "nothing"; it adds no text and only separates repeats.
  const std::vector<std::string> keys{"", "a", "b", " "};
  struct Case {
    const char *name;
    std::vector<int> winners;
    std::string text;
  } cases[] = {
      {"repeats are one character", {1, 1, 1, 0, 2, 2}, "ab"},
      {"nothing between repeats makes two", {1, 0, 1}, "aa"},
      {"nothing at all", {0, 0, 0}, ""},
      {"the space class is a character", {1, 3, 2}, "a b"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<LearnedCharacter> read =
        decode_best_path(path(c.winners, 4), static_cast<int>(c.winners.size()), 4, keys);
    std::string text;
    for (const LearnedCharacter &character : read)
      text += character.text;
    EXPECT_EQ(text, c.text);
  }
}

// Winners {0, 1, 1, 0, 0, 2} give "x" on steps 1 to 2 and "y" on step 5, with "nothing" on steps
// 0, 3 and 4.
TEST(BestPathTest, EachCharacterKeepsItsStepsAndBestProbability) {
  std::vector<LearnedCharacter> read =
      decode_best_path(path({0, 1, 1, 0, 0, 2}, 3), 6, 3, {"", "x", "y"});
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].first_step, 1);
  EXPECT_EQ(read[0].last_step, 2);
  EXPECT_EQ(read[1].first_step, 5);
  EXPECT_FLOAT_EQ(read[1].confidence, 0.9f);
}

TEST(BestPathTest, TooFewProbabilitiesGiveNothing) {
  // Two steps of three classes need six values, and only five are given.
  EXPECT_TRUE(decode_best_path(std::vector<float>(5, 0.5f), 2, 3, {"", "x", "y"}).empty());
}

TEST(KeyListTest, NothingComesFirstAndASpaceLast) {
  std::string file = ::testing::TempDir() + "keys.txt";
  // A multi-byte line ended by CRLF and a line "A" should load as two keys, with the carriage
  // return dropped, "nothing" put before them and a space after them.
  std::ofstream(file, std::ios::binary) << "\xe4\xb8\x80\r\nA\n";
  std::vector<std::string> keys = load_key_list(file);
  std::remove(file.c_str());
  EXPECT_EQ(keys, (std::vector<std::string>{"", "\xe4\xb8\x80", "A", " "}));
  // Once the file is removed, loading it gives an empty list.
  EXPECT_TRUE(load_key_list(file).empty());
}

TEST(RecognizerInputTest, TheLineIsScaledToTheModelsHeightAndSpansMinusOneToOne) {
  GreyImage image(200, 40, 255);
  for (int x = 10; x < 20; ++x)
    for (int y = 0; y < 40; ++y)
      image.at(x, y) = 0;
  // The box is 100 by 20, so scaling it to a height of 48 multiplies it by 2.4: the width becomes
  // 240, and x 36 maps back to x 15, inside the dark bar.
  RecognizerInput input = recognizer_input(image, {0, 10, 100, 30}, 48, 2000);
  EXPECT_EQ(input.height, 48);
  EXPECT_EQ(input.width, 240);
  EXPECT_FLOAT_EQ(input.tensor[0], 1.0f);
  EXPECT_FLOAT_EQ(input.tensor[36], -1.0f); // x 36 of 240 is x 15 of the box
  // A 200 by 10 box at a height of 48 would be 960 wide, so it is capped at the limit of 300.
  EXPECT_EQ(recognizer_input(image, {0, 0, 200, 10}, 48, 300).width, 300);
}

} // namespace
} // namespace ocr_service::testing
