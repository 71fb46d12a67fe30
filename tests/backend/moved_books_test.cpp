// Books whose saved sign-in moved with them (another folder, another account's home):
// the sign-in's token stays where it was kept, so the copy is signed out at start and
// the sign-in page says why, while a sign-in that stayed in place goes on working.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "core/account/account_startup.h"
#include "core/account/token_store.h"
#include "local_backend_fixture.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::await;

enum class Tokens { kept, none };

struct MoveCase {
  const char* name;
  bool otherFolder;  // the session file is read from a copy in another folder
  Tokens tokens;     // the token store the moved books meet
  bool signedIn;     // the start goes on signed in
};

const MoveCase kMoves[] = {
    {"LeftWhereItWas", false, Tokens::kept, true},
    {"CopiedToAnotherFolder", true, Tokens::kept, false},
    {"CopiedToAnotherAccount", true, Tokens::none, false},
    {"SamePathInAnotherAccount", false, Tokens::none, false},
};

class MovedBooksTest : public test::LocalBackendTest, public ::testing::WithParamInterface<MoveCase> {
 protected:
  void TearDown() override {
    RefreshTokenStore::setCurrent(nullptr);
    signInNotKeptHere() = false;
  }
};

TEST_P(MovedBooksTest, StartsSignedInOnlyWhereTheSignInWasKept) {
  const MoveCase& c = GetParam();
  RefreshTokenStore::setCurrent(std::make_unique<FileTokenStore>(dir.filePath(QStringLiteral("tokens.json"))));
  auto first = client(QStringLiteral("owner"));
  await(first->signInWithPassword(QStringLiteral("a@shop.test"), QStringLiteral("password-a")));
  // The token is written on the next turns.
  const FileTokenStore kept(dir.filePath(QStringLiteral("tokens.json")));
  ASSERT_TRUE(test::eventually([&] { return QFile::exists(kept.path()); }));
  BackendSettings settings = first->settings();
  first.reset();

  if (c.otherFolder) {
    QDir(dir.path()).mkpath(QStringLiteral("moved"));
    const QString copy = dir.filePath(QStringLiteral("moved/owner-session.json"));
    ASSERT_TRUE(QFile::copy(settings.sessionFile, copy));
    settings.sessionFile = copy;
  }
  if (c.tokens == Tokens::none)
    RefreshTokenStore::setCurrent(std::make_unique<FileTokenStore>(dir.filePath(QStringLiteral("other-tokens.json"))));

  HttpBackendClient moved(settings);
  ASSERT_TRUE(moved.currentSession()) << "the copy reads as signed in before the start looks";
  const StartPlan plan = await(planStart(&moved));
  EXPECT_EQ(plan.userId.has_value(), c.signedIn);
  EXPECT_EQ(moved.currentSession().has_value(), c.signedIn);
  EXPECT_EQ(signInNotKeptHere(), !c.signedIn) << "the sign-in page says why";
  if (c.signedIn) {
    EXPECT_EQ(*plan.userId, ownerA);
    EXPECT_EQ(await(moved.select(query(QStringLiteral("businesses")))).size(), 1);
    return;
  }
  EXPECT_FALSE(QFile::exists(settings.sessionFile)) << "the next start is signed out too";
  // Signing in again on this computer syncs the books, and the page stops saying it.
  await(moved.signInWithPassword(QStringLiteral("a@shop.test"), QStringLiteral("password-a")));
  EXPECT_EQ(await(moved.select(query(QStringLiteral("businesses")))).size(), 1);
  EXPECT_EQ(await(planStart(&moved)).userId, ownerA);
  EXPECT_FALSE(signInNotKeptHere());
}

INSTANTIATE_TEST_SUITE_P(Moves, MovedBooksTest, ::testing::ValuesIn(kMoves),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qirvane
