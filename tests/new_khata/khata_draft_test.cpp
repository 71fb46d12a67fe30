// The stored new-khata draft: its JSON form, tolerant reading, freshness and owner.
#include <gtest/gtest.h>

#include "core/khata/khata_draft.h"
#include "new_khata/khata_fixture.h"

namespace qirvane::test {
namespace {

using namespace qirvane::khata;

// The tests work on the one setting under kKhataDraftKey: a write replaces what was there and a
// refused read deletes it, so the order of statements inside a test matters.
class Drafts : public KhataFixture {
 protected:
  // Local noon. The "at" of 1709622000000 in the JSON below is 07:00 UTC that day: the same moment
  // at UTC+5, and less than a day away from it at any other offset.
  QDateTime t0 = QDateTime(QDate(2024, 3, 5), QTime(12, 0));
  KhataDraft draft() {
    KhataDraft d;
    d.savedAt = t0;
    d.userId = QStringLiteral("u1");
    d.businessId = QStringLiteral("biz");
    d.type = 2;
    d.partyId = QStringLiteral("p1");
    d.openedOn = t0;
    KhataDraftLine l;
    l.nameText = QStringLiteral("Fan");
    l.rateText = QStringLiteral("100");
    l.hiddenCostPaisa = 2500;
    d.lines << l;
    d.legs << DraftLeg{std::nullopt, 0};
    InstallmentDraft p;
    p.count = 2;
    p.rows << khata::ScheduleRow{1, t0, 5000, 0};
    d.plan = p;
    return d;
  }
  void store(const char* json) { db->setSetting(kKhataDraftKey, QString::fromUtf8(json)); }
  // The reading time is t0 plus the minutes, so age is tested without waiting: 23 * 60 + 59 stands
  // one minute short of a full day.
  std::optional<KhataDraft> read(const QString& user = QStringLiteral("u1"), int minutesLater = 0) {
    return KhataDraftStore::read(*db, user, t0.addSecs(minutesLater * 60));
  }
};

TEST_F(Drafts, RoundTripAndOwnership) {
  KhataDraftStore::write(*db, draft());
  const auto back = read();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->type, 2);
  EXPECT_EQ(back->lines[0].hiddenCostPaisa, 2500);
  ASSERT_TRUE(back->plan);
  EXPECT_EQ(back->plan->rows[0].amountPaisa, 5000);
  EXPECT_FALSE(back->plan->split);  // written as null
  EXPECT_EQ(back->legs.size(), 1);
  EXPECT_TRUE(read(QStringLiteral("u1"), 23 * 60 + 59));
  EXPECT_FALSE(read(QStringLiteral("u2")));  // another user's: removed
  EXPECT_FALSE(db->getSetting(kKhataDraftKey));
  KhataDraftStore::write(*db, draft());
  EXPECT_FALSE(read(QStringLiteral("u1"), 24 * 60));  // exactly a day old
  // A savedAt one hour ahead of the reading time does not make the draft stale.
  KhataDraft future = draft();
  future.savedAt = t0.addSecs(3600);
  KhataDraftStore::write(*db, future);
  EXPECT_TRUE(read());
}

TEST_F(Drafts, TolerantReading) {
  // The last two cases differ in one key: a name alone does not make a readable draft, a party
  // does.
  const struct {
    const char* json;
    bool readable;
  } cases[] = {
      {"not json", false},
      {"[1,2]", false},
      {R"({"party":"p1"})", false},
      {R"({"at":1709622000000.5,"party":"p1"})", false},
      {R"({"at":1709622000000,"uid":"u1","name":"Only a name"})", false},
      {R"({"at":1709622000000,"uid":"u1","party":"p1"})", true},
  };
  for (const auto& c : cases) {
    store(c.json);
    EXPECT_EQ(read().has_value(), c.readable) << c.json;
    if (!c.readable) {
      EXPECT_FALSE(db->getSetting(kKhataDraftKey)) << c.json;
    }
  }
  // Bad values inside a readable draft fall back one by one instead of refusing the whole: 2500.9
  // is cut to 2500, and what is not text drops out of "guar".
  store(R"({"at":1709622000000,"uid":"u1","party":"p1","bdp":"yes","guar":["a",1,null,"b"],
            "lines":[{"dk":"","hc":2500.9,"n":"x"}],"extras":[{"t":""}],
            "plan":{"c":"3","f":"","rows":[{"s":1}]}})");
  const auto d = read();
  ASSERT_TRUE(d);
  // A "bdp" of the wrong type reads as false, while a missing one, further down, reads as true.
  EXPECT_FALSE(d->discountAllPct);
  EXPECT_EQ(d->guarantorIds, (QStringList{"a", "b"}));
  EXPECT_EQ(d->lines[0].discountKind, "amt");
  EXPECT_EQ(d->lines[0].hiddenCostPaisa, 2500);
  EXPECT_EQ(d->extras[0].type, "text");
  EXPECT_EQ(d->plan->count, 0);
  EXPECT_EQ(d->plan->frequency, "monthly");
  EXPECT_TRUE(d->plan->rows.isEmpty());
  EXPECT_FALSE(d->plan->split);
  EXPECT_TRUE(d->legs.isEmpty());
  store(R"({"at":1709622000000,"uid":"u1","party":"p1"})");
  EXPECT_TRUE(read()->discountAllPct);  // missing "bdp"
  store("");
  EXPECT_FALSE(read());
  EXPECT_TRUE(db->getSetting(kKhataDraftKey));  // an empty text stays
}

}  // namespace
}  // namespace qirvane::test
