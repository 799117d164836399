// The state directory as another local user could prepare it: files and links
// planted where the server writes its keys, a directory others may write to,
// a directory that is a link. The server refuses rather than write through them.
#include <gtest/gtest.h>

#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "service/access/certificate.h"
#include "service/access/token_key.h"
#include "service/platform/private_file.h"
#include "service/platform/state_files.h"
#include "tests/service/support/test_server.h"

namespace ocr_service {
namespace {

namespace fs = std::filesystem;

std::string contents_of(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class StateFilesTest : public ::testing::Test {
protected:
  void SetUp() override {
    fs::create_directories(dir);
    fs::permissions(dir, fs::perms::owner_all);
  }
  fs::path dir = fs::path(testing::test_cert_dir()) /
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::string temporary_of(const fs::path &path) {
    return path.string() + ".tmp" + std::to_string(::getpid());
  }
};

TEST_F(StateFilesTest, PlantedTemporaryFilesAndLinksAreNotWrittenThrough) {
  fs::path victim = dir / "victim";
  std::ofstream(victim) << "victim";
  struct Case {
    const char *name;
    bool link; // a link to the victim, or a file of its own
  } cases[] = {{"planted-file", false}, {"planted-link", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    fs::path key = dir / (std::string(c.name) + ".pem");
    fs::path planted = temporary_of(key);
    if (c.link)
      fs::create_symlink(victim, planted);
    else
      std::ofstream(planted) << "planted";
    std::string error;
    EXPECT_FALSE(write_state_file(key.string(), "PRIVATE KEY", true, error));
    EXPECT_NE(error, "");
    std::string made_error;
    EXPECT_NE(create_private_file(key.string(), "KEY", made_error), PrivateFileResult::created);
    EXPECT_FALSE(fs::exists(key));
    EXPECT_EQ(contents_of(victim), "victim");
    if (!c.link) {
      EXPECT_EQ(contents_of(planted), "planted");
    }
  }
}

TEST_F(StateFilesTest, StateDirectoryIsMadePrivateAndCheckedOnEveryStart) {
  fs::path made = dir / "made" / "state";
  std::string error;
  ASSERT_TRUE(prepare_state_dir(made.string(), error)) << error;
  EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all);

  fs::path wide = dir / "wide";
  fs::create_directories(wide);
  fs::permissions(wide, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read |
                            fs::perms::group_exec | fs::perms::others_exec);
  EXPECT_TRUE(prepare_state_dir(wide.string(), error)) << error;
  EXPECT_EQ(fs::status(wide).permissions() & fs::perms::all, fs::perms::owner_all);

  struct Case {
    const char *name;
    fs::perms perms;
    bool link;
    const char *error;
  } cases[] = {
      {"group-writable", fs::perms::owner_all | fs::perms::group_all, false,
       "may be written by other users"},
      {"world-writable", fs::perms::all, false, "may be written by other users"},
      {"a link", fs::perms::owner_all, true, "is not a directory"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    fs::path target = dir / (std::string(c.name) + "-target");
    fs::create_directories(target);
    fs::permissions(target, c.perms);
    fs::path state = target;
    if (c.link) {
      state = dir / c.name;
      fs::create_directory_symlink(target, state);
    }
    error.clear();
    EXPECT_FALSE(prepare_state_dir(state.string(), error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    // Nothing is made in it: neither a token key nor a certificate.
    EXPECT_NE(ensure_token_key(state.string()).error, "");
    EXPECT_NE(ensure_certificate(state.string()).error, "");
    EXPECT_TRUE(fs::is_empty(target));
  }
}

TEST_F(StateFilesTest, MadeCertificateLastsAYearAtMost) {
  CertificateFiles files = ensure_certificate((dir / "state").string());
  ASSERT_EQ(files.error, "");
  FILE *file = std::fopen(files.cert_file.c_str(), "r");
  ASSERT_NE(file, nullptr);
  X509 *cert = PEM_read_X509(file, nullptr, nullptr, nullptr);
  std::fclose(file);
  ASSERT_NE(cert, nullptr);
  std::time_t year = std::time(nullptr) + 366L * 24 * 3600;
  std::time_t month = std::time(nullptr) + 31L * 24 * 3600;
  EXPECT_LT(X509_cmp_time(X509_get0_notAfter(cert), &year), 0);
  EXPECT_GT(X509_cmp_time(X509_get0_notAfter(cert), &month), 0);
  X509_free(cert);
  EXPECT_EQ(fs::status(files.key_file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

} // namespace
} // namespace ocr_service
