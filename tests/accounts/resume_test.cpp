/*
 * Checks what the app may reopen after a restart: a saved route with its tab, and a separate quick
 * view note kept as piped text. The first test covers the route rules alone. The second writes
 * through a settings database and reads back, so its steps build on each other and must stay in
 * order. Two process-wide values, the draft flag and the pending quick view, are put back by hand.
 */
#include <gtest/gtest.h>

#include "core/account/resume_session.h"
#include "core/db/app_db.h"
#include "support/test_env.h"

namespace qirvane {
namespace {

TEST(ResumeTest, WhichLocationsResumeAndWhatIsSaved) {
  struct Case {
    const char* location;
    bool resumable;
  };
  // Whether "/new-khata" may resume depends on this process-wide flag, so it is set before the
  // table runs and cleared again after the one check that needs it on.
  newKhataDraftFresh() = false;
  // A query does not change the verdict: "/party/new?x=1" is refused like "/party/new". A location
  // must also start with a slash, so "ledger/k1" fails where "/ledger/k1" passes.
  for (const Case& c : std::vector<Case>{{"/", true},
                                         {"/ledger/k1", true},
                                         {"/login", false},
                                         {"/party/new", false},
                                         {"/party/new?x=1", false},
                                         {"/create-business", false},
                                         {"/new-khata", false},
                                         {"", false},
                                         {"ledger/k1", false}}) {
    EXPECT_EQ(ResumeSession::canResume(QString::fromUtf8(c.location)), c.resumable) << c.location;
  }
  newKhataDraftFresh() = true;
  EXPECT_TRUE(ResumeSession::canResume(QStringLiteral("/new-khata")));
  newKhataDraftFresh() = false;

  // Dropping the last parameter drops the "?" too, while parameters that are kept stay byte for
  // byte, so "%20" is not decoded.
  EXPECT_EQ(withoutOneShotParams(QStringLiteral("/ledger/k1?fk=entry&fid=e9")), QStringLiteral("/ledger/k1"));
  EXPECT_EQ(withoutOneShotParams(QStringLiteral("/customer/p1?open=notes&q=ali")), QStringLiteral("/customer/p1?q=ali"));
  EXPECT_EQ(withoutOneShotParams(QStringLiteral("/khatas?q=a%20b")), QStringLiteral("/khatas?q=a%20b"));
}

TEST(ResumeTest, StoredPlaceAndQuickView) {
  auto db = AppDb::openFile(test::testDir() + QStringLiteral("/r.sqlite"), QStringLiteral("r"));
  ResumeSession::save(*db, QStringLiteral("shopkeeper"), QStringLiteral("/login"), 1, QStringLiteral("u1"));
  EXPECT_FALSE(db->getSetting(QStringLiteral("resume_last_place")));  // never written
  ResumeSession::save(*db, QStringLiteral("shopkeeper"), QStringLiteral("/ledger/k1"), 2, QStringLiteral("u1"));
  // The whole text is compared, so key order and the unquoted tab number are part of the stored
  // format.
  EXPECT_EQ(db->getSetting(QStringLiteral("resume_last_place")),
            QStringLiteral("{\"uid\":\"u1\",\"mode\":\"shopkeeper\",\"route\":\"/ledger/k1\",\"tab\":2}"));
  const auto place = ResumeSession::read(*db);
  ASSERT_TRUE(place);
  EXPECT_EQ(place->tab, 2);
  EXPECT_TRUE(place->usableFor(QStringLiteral("shopkeeper"), QStringLiteral("u1")));
  EXPECT_FALSE(place->usableFor(QStringLiteral("employee"), QStringLiteral("u1")));
  EXPECT_FALSE(place->usableFor(QStringLiteral("shopkeeper"), QStringLiteral("u2")));
  EXPECT_FALSE(place->usableFor(QStringLiteral("shopkeeper"), std::nullopt));  // offline: no session user

  // An old place that became non-resumable, and a tab that is not an integer.
  db->setSetting(QStringLiteral("resume_last_place"), QStringLiteral("{\"uid\":\"u1\",\"mode\":\"shopkeeper\",\"route\":\"/otp\",\"tab\":1}"));
  // The route is checked again on reading, so a place stored under older rules cannot bring back
  // "/otp".
  EXPECT_FALSE(ResumeSession::read(*db));
  db->setSetting(QStringLiteral("resume_last_place"), QStringLiteral("{\"uid\":\"u1\",\"mode\":\"shopkeeper\",\"route\":\"/\",\"tab\":\"x\"}"));
  // A bad tab costs only the tab: the place survives and falls back to 0.
  EXPECT_EQ(ResumeSession::read(*db)->tab, 0);
  db->setSetting(QStringLiteral("resume_last_place"), QStringLiteral("[1]"));
  EXPECT_FALSE(ResumeSession::read(*db));

  // Decoding wants exactly four fields and a khata id that is not empty; these have three, five,
  // an empty third field, and nothing.
  for (const char* bad : {"u1|shopkeeper|k1", "u1|shopkeeper|k1|1|x", "u1|shopkeeper||1", ""})
    EXPECT_FALSE(QuickViewResume::decode(QString::fromUtf8(bad))) << bad;
  QuickViewResume::opened(*db, QStringLiteral("k1"), true, QStringLiteral("shopkeeper"), false, QStringLiteral("u1"));
  EXPECT_FALSE(db->getSetting(QStringLiteral("resume_quick_view")));  // resuming off
  QuickViewResume::opened(*db, QStringLiteral("k1"), true, QStringLiteral("shopkeeper"), true, QStringLiteral("u1"));
  EXPECT_EQ(db->getSetting(QStringLiteral("resume_quick_view")), QStringLiteral("u1|shopkeeper|k1|1"));
  QuickViewResume::loadPending(*db, QStringLiteral("employee"), QStringLiteral("u1"));
  EXPECT_FALSE(QuickViewResume::pending());
  EXPECT_FALSE(db->getSetting(QStringLiteral("resume_quick_view")));  // read once, used or not
  QuickViewResume::opened(*db, QStringLiteral("k1"), false, QStringLiteral("shopkeeper"), true, QStringLiteral("u1"));
  QuickViewResume::loadPending(*db, QStringLiteral("shopkeeper"), QStringLiteral("u1"));
  ASSERT_TRUE(QuickViewResume::pending());
  EXPECT_EQ(QuickViewResume::pending()->khataId, QStringLiteral("k1"));
  EXPECT_FALSE(QuickViewResume::pending()->fromHome);
  // The pending value outlives this test's database, so it is cleared for whichever test runs
  // next.
  QuickViewResume::pending().reset();
}

}  // namespace
}  // namespace qirvane
