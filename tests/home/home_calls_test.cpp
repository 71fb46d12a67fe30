// The calling list: stream renewal in five-minute steps, urgency chips, the entries
// with "See all", the reminder text and the section on a small business.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <memory>

#include "core/account/app_mode.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/l10n/strings.h"
#include "core/l10n/language_notifier.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/clock.h"
#include "core/util/time_util.h"
#include "features/common/home/home_calls.h"
#include "features/common/kit/snack_bar.h"
#include "l10n/text_fields.h"
#include "support/background_reads.h"
#include "support/clock_from.h"
#include "support/test_env.h"

namespace qirvane {
namespace {

using namespace Qt::StringLiterals;

// Checks the calling list from its plain functions up to the whole section. The first tests fix
// the time and compare results for hand-made input: the stream key, the chips, the order of
// entries and the reminder wording. The fixture tests then fill a database with one shop and its
// customers and build the section over a provider container. The section reads its list in the
// background, so a test must let those reads settle before it looks at rows or messages. Choices
// made in the section come back out through the user's preferences and shared providers.
TEST(HomeCalls, FiveMinuteSteps) {
  const QDate d(2026, 12, 17);
  // Rounds down to the step, so 10:47:31 gives 10:45:00; the as-of time is the last second of the
  // same day.
  EXPECT_EQ(homeCallsNow5(QDateTime(d, QTime(10, 47, 31))), QDateTime(d, QTime(10, 45, 0)));
  EXPECT_EQ(homeCallsAsOf(QDateTime(d, QTime(10, 47, 31))), QDateTime(d, QTime(23, 59, 59)));
  auto db = AppDb::openFile(test::testDir() + u"/calls_key.sqlite"_s, u"calls"_s);
  ScopedVirtualTime time(QDateTime(d, QTime(10, 44, 59)).toMSecsSinceEpoch());
  HomeCallsQuery q;
  // At 10:44:59 the step is 10:40. Two seconds later it is 10:45, so a new stream is due; at
  // 10:49:59 it is still 10:45 and the existing one is handed out again.
  auto a = q.list(*db, u"biz"_s, std::nullopt, u"today"_s);
  time.setNow(QDateTime(d, QTime(10, 45, 1)).toMSecsSinceEpoch());
  auto b = q.list(*db, u"biz"_s, std::nullopt, u"today"_s);
  EXPECT_NE(a, b);
  time.setNow(QDateTime(d, QTime(10, 49, 59)).toMSecsSinceEpoch());
  EXPECT_EQ(q.list(*db, u"biz"_s, std::nullopt, u"today"_s), b);
  EXPECT_NE(q.count(*db, u"biz"_s, std::nullopt, u"overdue"_s), nullptr);
  // The key describes the latest request, here the count: business, the absent third argument
  // written as "null", then the filter.
  EXPECT_TRUE(q.key().startsWith(u"biz|null|overdue|"_s));
  db->close();
}

TEST(HomeCalls, UrgencyChips) {
  const Strings& en = stringsFor(AppLanguage::en);
  const QDate today(2026, 12, 17);
  // Sets just the day and whether it is a promised call, which is what the chip is worked out from
  // here.
  auto item = [](const QDate& day, bool call) {
    AttentionItem i;
    i.date = localMidnight(day);
    i.isCall = call;
    return i;
  };
  HomeCallUrgency u = homeCallUrgency(item(today.addDays(-1), false), today, en);
  EXPECT_EQ(u.text, u"1"_s + en[Txt::dOver]);
  EXPECT_EQ(u.tone, HomeCallUrgency::Tone::warn);
  // One day late is still a warning; at seven days the tone has turned bad.
  u = homeCallUrgency(item(today.addDays(-7), false), today, en);
  EXPECT_EQ(u.text, u"7"_s + en[Txt::dOver]);
  EXPECT_EQ(u.tone, HomeCallUrgency::Tone::bad);
  u = homeCallUrgency(item(today, false), today, en);
  EXPECT_EQ(u.text, en[Txt::dueToday]);
  EXPECT_EQ(u.tone, HomeCallUrgency::Tone::warn);
  // A promised call keeps its own wording and tone even 30 days past its date, where a balance
  // only 7 days late is already bad.
  u = homeCallUrgency(item(today.addDays(-30), true), today, en);
  EXPECT_TRUE(u.text.startsWith(en[Txt::promisedFor] + u' '));
  EXPECT_EQ(u.tone, HomeCallUrgency::Tone::primary);
}

// A click on a row opens the customer; holding it opens the quick view instead, and
// the release that ends the hold is no click.
TEST(HomeCalls, HoldingARowOpensTheQuickView) {
  // The hold is timed on this virtual clock, so advance() replaces real waiting.
  ScopedVirtualTime time;
  AttentionItem item;
  item.partyId = u"p1"_s;
  item.partyName = u"Bilal"_s;
  item.owedPaisa = 5000;
  item.date = QDateTime(QDate(2025, 3, 10), QTime(0, 0));
  struct Case {
    const char* name;
    qint64 holdMs;
    int moveBy;  // pixels moved while held
    int taps, views;
  };
  // A short press is a tap, a full hold is a quick view and no tap, and 40 pixels of movement
  // cancel the hold, so that release counts as a tap again.
  const Case cases[] = {{"click", 100, 0, 1, 0}, {"hold", HomeCallRow::kHoldMs, 0, 0, 1}, {"hold while dragging", HomeCallRow::kHoldMs, 40, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new row for each case, so no press state carries over.
    HomeCallRow row(item, u"PKR"_s, HomeCallRow::Access{});
    row.resize(390, 64);
    row.show();
    int taps = 0, views = 0;
    QObject::connect(&row, &HomeCallRow::tapped, [&] { ++taps; });
    QObject::connect(&row, &HomeCallRow::viewRequested, [&] { ++views; });
    const QPoint at(30, 30);
    QTest::mousePress(&row, Qt::LeftButton, {}, at);
    // The move has to come before the time passes; afterwards the hold would already have fired.
    if (c.moveBy) QTest::mouseMove(&row, at + QPoint(c.moveBy, 0));
    time.advance(c.holdMs);
    // 30 + 40 = 70, so the release is still inside the 390 wide row.
    QTest::mouseRelease(&row, Qt::LeftButton, {}, at + QPoint(c.moveBy, 0));
    EXPECT_EQ(taps, c.taps);
    EXPECT_EQ(views, c.views);
  }
}

TEST(HomeCalls, EntriesAndReminderText) {
  // Spells the entries as letters, r for a row, a for an ad and s for "See all", so a whole order
  // compares as one string.
  auto kinds = [](const QList<HomeCallEntry>& es) {
    QString out;
    for (const auto& e : es) out += e.kind == HomeCallEntry::Kind::row ? u'r' : e.kind == HomeCallEntry::Kind::ad ? u'a' : u's';
    return out;
  };
  // An ad follows each full nine rows: 9 + 9 + 2 rows make two ads. With 18 rows the second ad
  // would stand right before "See all" and is left out, and an empty list gets no "See all"
  // either.
  EXPECT_EQ(kinds(homeCallEntries(20, true)), QString(9, u'r') + u'a' + QString(9, u'r') + u'a' + u"rrs"_s);
  EXPECT_EQ(kinds(homeCallEntries(18, true)), QString(9, u'r') + u'a' + QString(9, u'r') + u's');
  EXPECT_EQ(kinds(homeCallEntries(0, true)), QString());

  const Strings& en = stringsFor(AppLanguage::en);
  // Amounts are in paisa, so 900 reads as Rs 9.
  EXPECT_EQ(homeReminderText(0, 0, 900, u"PKR"_s, en),
            u"You have a pending balance of Rs 9. Please clear it at your convenience."_s);
  // An overdue amount takes precedence: the text names the 500 paisa, not the 200 or the balance
  // of 900.
  EXPECT_EQ(homeReminderText(500, 200, 900, u"PKR"_s, en),
            u"Your payment of Rs 5 is overdue. Please clear your balance at the earliest."_s);
  // Nothing owed, or the balance in the customer's favour: no reminder.
  EXPECT_EQ(homeReminderText(0, 0, 0, u"PKR"_s, en), std::nullopt);
  EXPECT_EQ(homeReminderText(0, 0, -500, u"PKR"_s, en), std::nullopt);
}

// One shop with twenty customers, each with one khata due at 9:00 on a day the clock says is
// today. Tests change the rows with run() and then build their own sections over the shared
// container.
class HomeCallsSectionTest : public ::testing::Test {
 protected:
  // The database comes first because the container hands it to the providers. The business and
  // parties go in before the khatas that refer to them.
  void SetUp() override {
    db = AppDb::openFile(test::testDir() + u"/calls.sqlite"_s, u"calls"_s);
    container = std::make_unique<ProviderContainer>(
        std::vector<Override>{dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
    container->read(appModeProvider).set(appmode::kShopkeeper);
    run("INSERT INTO businesses (id, owner_id, name, currency, created_at, updated_at) VALUES ('biz', 'o', 'Shop', 'PKR', 0, 0)");
    const qint64 due = toUnixSeconds(localMidnight(dueDay).addSecs(3600 * 9));
    for (int i = 0; i < 20; ++i) {
      // Padded to two digits, so the ids run from p00 to p19 and the khatas from kp00 to kp19.
      const QString p = u"p%1"_s.arg(i, 2, 10, QChar(u'0'));
      run("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES (?, 'biz', 'customer', ?, 0, 0)", p,
          u"Customer %1"_s.arg(i));
      run("INSERT INTO khatas (id, business_id, party_id, khata_no, entries_local_complete, opened_at, created_at, updated_at, "
          "due_date, balance_paisa) VALUES (?, 'biz', ?, ?, 1, 0, 0, 0, ?, ?)",
          u"k"_s + p, p, i + 1, due, 10000 + i);
    }
  }
  // The container goes first, since its database pointer owns nothing and would be left pointing
  // at a closed database.
  void TearDown() override {
    container.reset();
    if (db) db->close();
  }
  // Binds the arguments to the question marks of the statement in order.
  template <typename... A>
  void run(const char* sql, const A&... args) {
    db->connection().run(QString::fromUtf8(sql), args...);
  }
  // New Year's Day, the day the calls are due on.
  const QDate dueDay{2026, 1, 1};
  // Initialised from dueDay, so it must stay declared below it.
  test::ClockFrom clock{QDateTime(dueDay, QTime(11, 0))};
  std::unique_ptr<AppDb> db;
  std::unique_ptr<ProviderContainer> container;
};

// "See all" is 13 bold in the accent colour with the chevron after it, in both themes.
TEST_F(HomeCallsSectionTest, SeeAllLooks) {
  for (const bool dark : {false, true}) {
    // Set before the section is built, so the section is styled with this theme from the start.
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
    for (const int width : {390, 1280}) {
      HomeCallsSection section(*container, u"biz"_s, u"PKR"_s, 0);
      section.resize(width, 1600);
      section.show();
      ASSERT_TRUE(test::settleBackgroundReads());
      QApplication::processEvents();
      auto* all = section.findChild<QPushButton*>(u"homeCallsSeeAll"_s);
      ASSERT_TRUE(all);
      EXPECT_EQ(all->text(), currentStrings()[Txt::seeAll]) << "the chevron is an icon, not text";
      EXPECT_FALSE(all->icon().isNull());
      // Style sheet fonts are applied when a widget is polished; before that font() could still
      // give the default.
      all->ensurePolished();
      // 13 pixels at 96 dots per inch are 13 * 72 / 96 = 9.75 points.
      EXPECT_NEAR(all->font().pointSizeF(), 13 * 0.75, 0.01);
      EXPECT_TRUE(all->font().bold());
      EXPECT_TRUE(all->styleSheet().contains(sky().accent.name()));
      test::savePng(&section, u"home_calls_see_all_%1_%2"_s.arg(dark ? u"dark"_s : u"light"_s).arg(width));
    }
  }
  // The controller is shared by the whole process, so later tests would otherwise draw in dark.
  ThemeController::instance().setTheme(buildQirvaneThemeLight());
}

TEST_F(HomeCallsSectionTest, LimitFilterAndSeeAll) {
  HomeCallsSection limited(*container, u"biz"_s, u"PKR"_s, 3);
  HomeCallsSection all(*container, u"biz"_s, u"PKR"_s, 0);
  all.resize(390, 1600);
  // The list is read off the UI thread.
  ASSERT_TRUE(test::settleBackgroundReads());
  // The limit counts entries, not people: the first three entries are all rows, so "See all" falls
  // outside. A limit of 0 means no limit.
  EXPECT_EQ(limited.rowCount(), 3);
  EXPECT_FALSE(limited.seeAllShown());
  EXPECT_EQ(all.rowCount(), 20);
  EXPECT_TRUE(all.seeAllShown());
  EXPECT_EQ(all.findChild<HomeCallsHeader*>()->countText(), u"20"_s);
  test::savePng(&all, u"home_calls_light_en"_s);
  // Nobody is late: all caught up, and the choice is stored for the user.
  all.setFilter(u"overdue"_s);
  ASSERT_TRUE(test::settleBackgroundReads());
  // Due at 9:00 with the clock at 11:00 is still due today; overdue goes by the day, not the hour.
  EXPECT_TRUE(all.emptyShown());
  EXPECT_EQ(container->read(userPrefsProvider).get(u"attn_filter"_s), u"overdue"_s);
  all.seeAll();
  // The section opens no page itself: it sets the home tab and leaves its filter in a provider for
  // the page to pick up.
  EXPECT_EQ(container->read(homeTabProvider).value(), 2);
  EXPECT_EQ(container->read(pendingKhataDueProvider).value(), u"overdue"_s);
  // A stored filter other than the two is ignored.
  container->read(userPrefsProvider).set(u"attn_filter"_s, u"calls"_s);
  HomeCallsSection fresh(*container, u"biz"_s, u"PKR"_s, 0);
  // Checked without settling reads, because the stored filter is looked at while the section is
  // built.
  EXPECT_EQ(fresh.filter(), u"today"_s);
}

// With one person to call, the home's list of two entries ends in "See all"; the layout
// editor's still picture shows that person alone.
TEST_F(HomeCallsSectionTest, TheStillPictureShowsRowsOnly) {
  // A zero balance takes a customer off the list, which leaves the one behind kp00.
  run("UPDATE khatas SET balance_paisa = 0 WHERE id != 'kp00'");
  HomeCallsSection home(*container, u"biz"_s, u"PKR"_s, 2);
  HomeCallsSection still(*container, u"biz"_s, u"PKR"_s, 2);
  still.setStill(true);
  ASSERT_TRUE(test::settleBackgroundReads());
  // One row plus "See all" fill the two entries; in the still section the row stands alone.
  EXPECT_EQ(home.rowCount(), 1);
  EXPECT_TRUE(home.seeAllShown());
  EXPECT_EQ(still.rowCount(), 1);
  EXPECT_FALSE(still.seeAllShown());
}

// A customer with a login who owes nothing: the tap says so instead of ending in silence.
TEST_F(HomeCallsSectionTest, RemindingACustomerWhoOwesNothingSaysSo) {
  // Has a login but no khata, so there is no balance to remind about.
  run("INSERT INTO parties (id, business_id, kind, name, linked_user_id, created_at, updated_at) VALUES ('paid', 'biz', "
      "'customer', 'Paid up', 'cu1', 0, 0)");
  QWidget window;
  window.resize(390, 800);
  auto* section = new HomeCallsSection(*container, u"biz"_s, u"PKR"_s, 3, &window);
  window.show();
  ASSERT_TRUE(test::settleBackgroundReads());
  section->remindParty(u"paid"_s);
  auto* host = SnackBarHost::of(section);
  ASSERT_TRUE(host && host->current());
  EXPECT_EQ(host->current()->message(), stringsFor(AppLanguage::en)[Txt::ptyNothingToRemind]);
  // The message replaces the reminder: no notification row has been written.
  EXPECT_EQ(query::scalar<qint64>(db->connection(), u"SELECT COUNT(*) FROM notifications"_s), 0);
}

}  // namespace
}  // namespace qirvane
