// The disputes screen: the open disputes with the entry's amount, the three answers,
// the customer's notification, a refused entry edit keeping the dispute open, the
// right, and how it looks.
#include "comms/comms_fixture.h"

#include <QListView>

#include "core/format/money_format.h"
#include "features/comms/dispute_screen.h"
#include "features/common/kit/snack_bar.h"
#include "support/event_wait.h"

using namespace Qt::StringLiterals;

namespace qirvane {
namespace {

// These tests open the disputes screen over the fixture's database, answer disputes, and check
// both what the screen says and what the tables hold afterwards. A test seeds entries and disputes
// first, then calls open(), which hands back a screen that has been given time to load and draw,
// and waits for the expected number of rows before reading any. Of the two customers seeded in
// SetUp, p1 has a login and p2 has none, and the notification counts rest on that difference. The
// refused-edit test skips the screen and calls the attach step directly with its own edit
// callback.
class DisputesTest : public test::CommsFixture {
 protected:
  void SetUp() override {
    CommsFixture::SetUp();
    customer(u"p1"_s, u"Ali Khan"_s, u"cust1"_s);
    customer(u"p2"_s, u"Sara Bibi"_s);
    // The shop starts in INR, so the later switch to PKR is a visible change. Its owner is u1, the
    // same user the staff test turns into an employee.
    run(u"INSERT INTO businesses (id, name, owner_id, currency, created_at, updated_at) VALUES ('biz', 'Shop', 'u1', "
        "'INR', 0, 0)"_s);
  }
  // A load that times out is reported but the screen is still returned. Being loaded says nothing
  // about how many rows are listed, so callers wait for those themselves.
  std::unique_ptr<DisputesScreen> open(QSize size = {390, 844}) {
    auto s = std::make_unique<DisputesScreen>(*container);
    s->resize(size);
    s->show();
    EXPECT_TRUE(test::waitFor([&] { return s->loaded(); }));
    settle();
    s->renderNow();
    return s;
  }
  // Reads the stored row afresh instead of asking the screen. The id must exist, because the
  // result is dereferenced at once.
  db::Dispute row(const QString& id) {
    return *query::queryOne<db::DisputesTable>(db->connection(), u"SELECT * FROM disputes WHERE id = ?"_s, id);
  }
  qint64 notices(const QString& kind) {
    return count(u"SELECT COUNT(*) FROM notifications WHERE kind = '%1'"_s.arg(kind));
  }
};

TEST_F(DisputesTest, EmptyThenCardsWithAmountsAndAnswers) {
  {
    auto screen = open();
    EXPECT_EQ(screen->messageText(), u"No open disputes"_s);
  }
  const QString e1 = entry(u"k1"_s, u"p1"_s, 250000, u"received"_s);
  dispute(e1, u"p1"_s, u"I paid less"_s, u"biz/biz/dispute/shot.jpg"_s);
  // Newest first can be checked because the clock moves between the two disputes.
  clock_.advance(1000);
  // This entry id was never stored and no screenshot is given, so the card has no amount to show
  // and nothing to attach.
  dispute(u"missing-entry"_s, u"p2"_s, u"Never bought this"_s);
  auto screen = open();
  ASSERT_TRUE(test::waitFor([&] { return screen->rows().size() == 2; }));
  // Newest first; an unknown entry shows the reason in the header.
  EXPECT_EQ(screen->headerText(0), u"Never bought this"_s);
  // The header is the amount, a separator and the date; section 1 drops the amount and leaves the
  // date.
  EXPECT_EQ(screen->headerText(1).section(u" · "_s, 1), u"05/06/2025"_s);
  EXPECT_TRUE(screen->headerText(1).contains(u"2,500"_s));
  // 250000 paisa reads as 2,500, with no minus sign although the entry is a received one.
  EXPECT_FALSE(screen->headerText(1).contains(u"-"_s));
  EXPECT_EQ(screen->answersOf(0), (QList<DisputeAnswer>{DisputeAnswer::keep, DisputeAnswer::fix}));
  // Attaching is offered here because this dispute has both a screenshot and a known entry; row 0
  // has neither.
  EXPECT_EQ(screen->answersOf(1), (QList<DisputeAnswer>{DisputeAnswer::attach, DisputeAnswer::keep, DisputeAnswer::fix}));
  // The shop's currency changed while the list is open shows on the amounts.
  EXPECT_TRUE(screen->headerText(1).startsWith(formatPaisa(250000, u"INR")));
  // The change is written in plain SQL and then announced by table name; the header follows later,
  // hence the wait.
  run(u"UPDATE businesses SET currency = 'PKR' WHERE id = 'biz'"_s);
  db->announce({u"businesses"_s});
  EXPECT_TRUE(test::waitFor([&] { return screen->headerText(1).startsWith(formatPaisa(250000, u"PKR")); }))
      << screen->headerText(1).toStdString();
}

TEST_F(DisputesTest, EachAnswerAndWhoIsTold) {
  const QString e1 = entry(u"k1"_s, u"p1"_s, 100000);
  const QString e2 = entry(u"k2"_s, u"p2"_s, 50000);
  const QString kept = dispute(e1, u"p1"_s, u"wrong"_s);
  const QString fixedNoLogin = dispute(e2, u"p2"_s, u"wrong too"_s);
  // A second dispute on e1: answering the first one must leave this one open to be answered by
  // itself.
  const QString attached = dispute(e1, u"p1"_s, u"see the slip"_s, u"biz/biz/dispute/slip.jpg"_s);
  auto screen = open();
  ASSERT_TRUE(test::waitFor([&] { return screen->rows().size() == 3; }));

  screen->answer(kept, DisputeAnswer::keep);
  EXPECT_EQ(row(kept).status(), u"kept"_s);
  EXPECT_EQ(notices(u"dispute_resolved"_s), 1);
  EXPECT_EQ(text(u"SELECT title FROM notifications WHERE kind = 'dispute_resolved'"_s), u"Dispute reviewed"_s);

  // A customer without a login is told nothing.
  screen->answer(fixedNoLogin, DisputeAnswer::fix);
  EXPECT_EQ(row(fixedNoLogin).status(), u"fixed"_s);
  // Still 1, the notice p1 got above: the fix for p2 is stored without adding another.
  EXPECT_EQ(notices(u"dispute_resolved"_s), 1);

  screen->answer(attached, DisputeAnswer::attach);
  EXPECT_EQ(row(attached).status(), u"fixed"_s);
  // The entry is read back to show that attaching sets the photo and leaves amount and note alone.
  const db::Entry after = *Phase1Queries(*db).getEntry(e1);
  EXPECT_EQ(after.photoUrl(), u"biz/biz/dispute/slip.jpg"_s);
  EXPECT_EQ(after.amountPaisa(), 100000);
  EXPECT_EQ(after.note(), u"rice"_s);
  // The photo edit sends no edit notice of its own.
  EXPECT_EQ(notices(u"entry_edited"_s), 0);
  ASSERT_TRUE(test::waitFor([&] { return screen->rows().isEmpty(); }));
}

TEST_F(DisputesTest, ARefusedEditKeepsTheDisputeOpenAndSaysWhy) {
  QWidget window;
  window.resize(390, 844);
  const QString e1 = entry(u"k1"_s, u"p1"_s, 100000);
  const QString id = dispute(e1, u"p1"_s, u"see the slip"_s, u"biz/biz/dispute/slip.jpg"_s);
  int edits = 0;
  const std::optional<QString> refused =
      attachScreenshotAndFix(*container, row(id), [&](const EditEntryArgs& a) {
        ++edits;
        EXPECT_EQ(a.photoUrl, u"biz/biz/dispute/slip.jpg"_s);
        EXPECT_FALSE(a.notify);
        // This result must stop the work before the dispute is resolved: the message comes back,
        // the dispute stays open, nobody is notified and the entry gets no photo.
        return LedgerResult::KhataClosed;
      });
  EXPECT_EQ(edits, 1);
  ASSERT_TRUE(refused);
  EXPECT_EQ(*refused, u"This khata is closed \u2014 reopen it first"_s);
  EXPECT_EQ(row(id).status(), u"open"_s);
  EXPECT_EQ(notices(u"dispute_resolved"_s), 0);
  EXPECT_FALSE(Phase1Queries(*db).getEntry(e1)->photoUrl());

  // An entry that is gone: the dispute is only resolved.
  const QString gone = dispute(u"no-such-entry"_s, u"p1"_s, u"?"_s, u"biz/biz/dispute/x.jpg"_s);
  EXPECT_FALSE(attachScreenshotAndFix(*container, row(gone), [&](const EditEntryArgs&) {
    ++edits;
    return LedgerResult::Written;
  }));
  // Still 1: without an entry the edit callback is not called, and the empty result means success.
  EXPECT_EQ(edits, 1);
  EXPECT_EQ(row(gone).status(), u"fixed"_s);
}

TEST_F(DisputesTest, StaffWithoutTheRightSeeNoAccess) {
  // The right is stored as the string "true", not as a JSON boolean, and the screen still has to
  // deny access.
  run(u"INSERT INTO business_members (id, business_id, user_id, role, permissions_json, is_active, created_at, "
      "updated_at) VALUES ('m1', 'biz', 'u1', 'employee', '{\"handle_complaints\":\"true\"}', 1, 0, 0)"_s);
  // u1 also owns the shop, so the mode is switched to employee before the screen is built.
  container->read(appModeProvider).set(appmode::kEmployee);
  settle();
  // Built without open() and its wait, so the message has to be there at the first draw.
  DisputesScreen screen(*container);
  screen.renderNow();
  EXPECT_EQ(screen.messageText(), u"You don't have access to this"_s);
}

TEST_F(DisputesTest, Looks) {
  const QString e1 = entry(u"k1"_s, u"p1"_s, 250000, u"received"_s);
  dispute(e1, u"p1"_s, u"I paid 2,000 only, the shop wrote 2,500 by mistake"_s, u"biz/biz/dispute/shot.jpg"_s);
  dispute(entry(u"k2"_s, u"p2"_s, 120000), u"p2"_s, u"I never bought this"_s);
  eachLook([&](const QString& suffix, QSize size) {
    auto screen = open(size);
    // Without this wait a picture could be saved while the list is still filling.
    ASSERT_TRUE(test::waitFor([&] { return screen->rows().size() == 2; }));
    screen->renderNow();
    test::savePng(screen.get(), u"disputes"_s + suffix);
  });
}

}  // namespace
}  // namespace qirvane
