#include "service/access/token_key.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "service/access/token_issuer.h"
#include "service/platform/private_file.h"
#include "tests/service/support/test_server.h"

namespace ocr_service {
namespace {

namespace fs = std::filesystem;

TEST(TokenKeyTest, ParsesHexadecimalKeysOfAtLeast32Bytes) {
  const std::string k64(64, 'a');
  struct Case {
    std::string text;
    std::size_t bytes; // 0: refused
  } cases[] = {
      {k64, 32},
      {"  " + std::string(64, 'F') + "\n", 32},
      {std::string(128, '0') + "\r\n", 64},
      {std::string(62, 'a'), 0},
      {std::string(65, 'a'), 0},
      {std::string(63, 'a') + "g", 0},
      {std::string(32, 'a') + " " + std::string(32, 'a'), 0},
      {"", 0},
      {"\n", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    auto key = parse_token_key(c.text);
    EXPECT_EQ(key ? key->size() : 0u, c.bytes);
  }
  EXPECT_EQ(parse_token_key("00ff" + std::string(60, '1'))->front(), 0x00);
  EXPECT_EQ((*parse_token_key("00ff" + std::string(60, '1')))[1], 0xFF);
}

class TokenKeyFiles : public ::testing::Test {
protected:
  fs::path dir = fs::path(testing::test_cert_dir()) /
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
};

TEST_F(TokenKeyFiles, MadeOnceOwnerOnlyAndKeptAcrossStarts) {
  // Owner-only whatever the umask lets through.
  mode_t old_mask = umask(0);
  TokenKey first = ensure_token_key((dir / "state").string());
  umask(old_mask);
  ASSERT_EQ(first.error, "");
  EXPECT_TRUE(first.created);
  EXPECT_EQ(first.bytes.size(), kTokenKeyBytes);
#ifndef _WIN32
  EXPECT_EQ(fs::status(first.path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
#endif
  EXPECT_FALSE(readable_by_others(first.path));

  TokenKey again = ensure_token_key((dir / "state").string());
  EXPECT_FALSE(again.created);
  EXPECT_EQ(again.bytes, first.bytes);
  EXPECT_EQ(read_token_key(first.path).bytes, first.bytes);
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "state"), fs::directory_iterator()), 1);
}

TEST_F(TokenKeyFiles, GivenFileIsReadAsItIs) {
  fs::create_directories(dir);
  struct Case {
    const char *name;
    std::string contents;
    fs::perms perms;
    const char *error; // part of the message, "" when none
    bool mode_decides;
  } cases[] = {
      {"good", std::string(64, 'b') + "\n", fs::perms::owner_read, "", true},
      {"shared", std::string(64, 'c'), fs::perms::owner_read | fs::perms::others_read,
       "may be read by other users", true},
      {"group", std::string(64, 'c'), fs::perms::owner_read | fs::perms::group_read,
       "may be read by other users", true},
      {"group-writable", std::string(64, 'c'), fs::perms::owner_read | fs::perms::group_write,
       "may be written by other users", true},
      {"short", std::string(40, 'd'), fs::perms::owner_read, "holds no token key", false},
      {"huge", std::string(10000, 'e'), fs::perms::owner_read, "holds no token key", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
#ifdef _WIN32
    // Permission bits are what decides on POSIX; on Windows a file's access
    // list does, and a file made here inherits the folder's (the private-file
    // tests cover that half).
    if (c.mode_decides)
      continue;
#endif
    fs::path path = dir / c.name;
    std::ofstream(path) << c.contents;
    fs::permissions(path, c.perms);
    TokenKey key = read_token_key(path.string());
    EXPECT_NE(key.error.find(c.error), std::string::npos) << key.error;
    EXPECT_EQ(key.error.empty(), *c.error == '\0') << key.error;
    EXPECT_EQ(key.bytes.empty(), !key.error.empty());
  }
  EXPECT_NE(read_token_key((dir / "missing").string()).error.find("cannot read the token key"),
            std::string::npos);
}

TEST(TokenKeyTest, IssuersWithOneKeyAcceptEachOthersTokens) {
  std::int64_t now = 1000;
  std::vector<unsigned char> key(32, 7), other(32, 8);
  TokenIssuer first([&] { return now; }, 60, key), second([&] { return now; }, 60, key),
      stranger([&] { return now; }, 60, other);
  std::string token = first.issue();
  EXPECT_EQ(second.check(token), TokenCheck::valid);
  EXPECT_EQ(stranger.check(token), TokenCheck::invalid);
  now = 1060;
  EXPECT_EQ(second.check(token), TokenCheck::expired);
}

} // namespace
} // namespace ocr_service
