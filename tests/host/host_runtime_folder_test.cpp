// A login that set no runtime folder takes the one the system keeps for the user, when it
// is the user's own and closed to others, so that a second start finds the running one.
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

#include "runtime_folder.h"

namespace qirvane {
namespace {

struct Case {
  const char* name;
  const char* before;  // XDG_RUNTIME_DIR as the login set it (nullptr: unset)
  unsigned uidOffset;  // the folder is kept for getuid() + this
  int mode;            // the folder's mode (-1: no folder; -2: a plain file)
  bool taken;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {"TheUsersOwn", nullptr, 0, 0700, true},
    {"SetButEmpty", "", 0, 0700, true},
    {"OpenToOthers", nullptr, 0, 0755, false},
    {"AnotherUsers", nullptr, 1, 0700, false},
    {"Missing", nullptr, 0, -1, false},
    {"AFileNotAFolder", nullptr, 0, -2, false},
    {"TheLoginsOwnIsKept", "/somewhere/else", 0, 0700, false},
};

class HostRuntimeFolder : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    if (const char* v = std::getenv("XDG_RUNTIME_DIR")) saved_ = std::string(v);
  }
  void TearDown() override {
    if (saved_) ::setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
    else ::unsetenv("XDG_RUNTIME_DIR");
  }
  std::optional<std::string> saved_;
};

TEST_P(HostRuntimeFolder, ALoginWithoutOneTakesTheUsersOwnOnly) {
  const Case& c = GetParam();
  QTemporaryDir base;
  ASSERT_TRUE(base.isValid());
  const unsigned uid = unsigned(::getuid()) + c.uidOffset;
  const std::string folder = base.path().toStdString() + "/" + std::to_string(uid);
  if (c.mode == -2) {
    FILE* f = std::fopen(folder.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  } else if (c.mode >= 0) {
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(folder.c_str(), mode_t(c.mode)), 0);
  }
  if (c.before) ::setenv("XDG_RUNTIME_DIR", c.before, 1);
  else ::unsetenv("XDG_RUNTIME_DIR");

  useTheUsersRuntimeFolder(base.path().toStdString(), uid);

  const char* after = std::getenv("XDG_RUNTIME_DIR");
  if (c.taken) {
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(std::string(after), folder);
  } else if (c.before) {
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(std::string(after), std::string(c.before));
  } else {
    EXPECT_EQ(after, nullptr);
  }
}

// Left with none at all, the login gets the program's own private one, made 0700 (also
// when a folder on the way is missing), and one it set stays its own.
TEST_F(HostRuntimeFolder, ALoginLeftWithNoneGetsAPrivateOneOfItsOwn) {
  QTemporaryDir base;
  ASSERT_TRUE(base.isValid());
  const std::string folder = base.path().toStdString() + "/data/Qirvane/runtime";
  ::unsetenv("XDG_RUNTIME_DIR");
  usePrivateRuntimeFolderIfNone(folder);
  const char* after = std::getenv("XDG_RUNTIME_DIR");
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(std::string(after), folder);
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ::setenv("XDG_RUNTIME_DIR", "/somewhere/else", 1);
  usePrivateRuntimeFolderIfNone(folder);
  EXPECT_EQ(std::string(std::getenv("XDG_RUNTIME_DIR")), "/somewhere/else");
}

INSTANTIATE_TEST_SUITE_P(Folders, HostRuntimeFolder, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qirvane
