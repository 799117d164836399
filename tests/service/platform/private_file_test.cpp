// Files for the user alone (the token key): made once, whole, never replaced,
// and not readable by anyone else, on every platform.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "service/platform/private_file.h"
#include "tests/service/support/test_platform.h"

namespace ocr_service::testing {
namespace {

std::string contents_of(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(PrivateFileTest, MadeOnceForTheUserAlone) {
  std::string dir = make_temporary_directory();
  ASSERT_FALSE(dir.empty());
  std::string path = (std::filesystem::path(dir) / "key").string(), error;

  EXPECT_EQ(create_private_file(path, "first\n", error), PrivateFileResult::created) << error;
  EXPECT_EQ(contents_of(path), "first\n");
  EXPECT_FALSE(readable_by_others(path));

  EXPECT_EQ(create_private_file(path, "second\n", error), PrivateFileResult::exists) << error;
  EXPECT_EQ(contents_of(path), "first\n");
  // Nothing is left beside it.
  int entries = 0;
  for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(dir))
    ++entries;
  EXPECT_EQ(entries, 1);

  std::string missing_dir = (std::filesystem::path(dir) / "no" / "key").string();
  EXPECT_EQ(create_private_file(missing_dir, "x", error), PrivateFileResult::failed);
  EXPECT_FALSE(error.empty());
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

} // namespace
} // namespace ocr_service::testing
