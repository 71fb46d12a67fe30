// The trash: the words of every kind of row, who sees and restores what, the kind and
// day filters, selection, bulk restore with refusals, delete forever and its plan,
// and how the screen looks.
#include "history/history_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "core/providers/clock_step.h"
#include "core/l10n/strings.h"
#include "features/common/kit/keyboard_rules.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/trash/trash_feed.h"
#include "features/common/trash/trash_restore.h"
#include "features/history/trash_screen.h"
#include "support/event_wait.h"
#include "support/keyboard.h"

using namespace Qt::StringLiterals;

namespace qirvane {
namespace {

// Turns a value into an SQL literal for put(). Null becomes NULL, a QString is quoted with its
// inner quotes doubled (O'Neil becomes 'O''Neil'), and other types are written bare, so -900 or a
// deletion time stays a number.
QString trashSql(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return u"NULL"_s;
  if (v.typeId() == QMetaType::QString) return u"'"_s + v.toString().replace(u"'"_s, u"''"_s) + u"'"_s;
  return v.toString();
}

// put() writes rows past the app's own code and announceAll() then reports the changed tables, so
// a test seeds first, announces once and shows the page afterwards. open() gives a page of its own
// that has finished loading, for tests that read rows. showTrash() puts the page into a window
// owned by the test, for those that need dialogs, snack bars or the keyboard, and leaves the
// waiting to the test.
class TrashScreenTest : public test::HistoryFixture {
 protected:
  // One row of a table of "biz", created at 0; extra columns as given.
  void put(const QString& table, const QString& id, const QList<std::pair<QString, QVariant>>& cols) {
    // These four columns are filled for each table, so cols names only what comes on top. Table
    // and column names go into the statement as they are; only the values pass through trashSql().
    QStringList names{u"id"_s, u"business_id"_s, u"created_at"_s, u"updated_at"_s};
    QStringList values{trashSql(id), u"'biz'"_s, u"0"_s, u"0"_s};
    for (const auto& [k, v] : cols) {
      names << k;
      values << trashSql(v);
    }
    db->connection().run(u"INSERT INTO "_s + table + u" ("_s + names.join(u", "_s) + u") VALUES ("_s + values.join(u", "_s) + u")"_s);
  }
  // A deletion time on 11 June 2025 at hour h (local), as stored.
  qint64 del(int day, int h) { return at(day, h).toSecsSinceEpoch(); }
  // Covers the tables that put() fills in these tests, and business_members, from which the name
  // of the deleting staff member comes. put() itself announces nothing.
  void announceAll() {
    db->announce({u"parties"_s, u"khatas"_s, u"entries"_s, u"products"_s, u"product_variants"_s, u"wallets"_s,
                  u"wallet_transactions"_s, u"expenses"_s, u"expense_categories"_s, u"loan_people"_s, u"loan_txns"_s,
                  u"supplier_purchases"_s, u"supplier_payments"_s, u"business_members"_s});
  }
  // The trash page in a window of that size, shown.
  TrashScreen* showTrash(QWidget& window, QSize size = QSize(1280, 800)) {
    window.resize(size);
    // The window is the parent and deletes the page, so the pointer is good only while the
    // caller's window lives. There is no layout between them, which is why the page is given its
    // size by hand here and after a later resize.
    auto* screen = new TrashScreen(*container, &window);
    screen->resize(size);
    window.show();
    return screen;
  }
  // The page over every kind's seed, listing the trashed entries only.
  TrashScreen* showSeededEntries(QWidget& window) {
    // Waits twice: first for rows to be there at all, then for the load that the new filter
    // starts. What remains listed is e-disc and e-gave.
    seedEveryKind();
    TrashScreen* screen = showTrash(window);
    EXPECT_TRUE(test::waitFor([&] { return screen->loaded() && !screen->rows().isEmpty(); }));
    TrashFilter entries;
    entries.kind = TrashKind::entries;
    screen->setFilter(entries);
    EXPECT_TRUE(test::waitFor([&] { return screen->loaded(); }));
    return screen;
  }
  // One trashed record of every kind (and a live customer with a live khata).
  void seedEveryKind() {
    // The live customer and the live khata further down give a trashed entry something to name:
    // e-disc is titled with "Live Shop · Main".
    put(u"parties"_s, u"p-live"_s, {{u"name"_s, u"Live Shop"_s}, {u"kind"_s, u"customer"_s}});
    // The stored balance of -900 disagrees with the two trashed khatas on purpose. They hold 500
    // and -200, together 300 paisa, and the expected subtitle says "Rs 3", so the sum of the
    // khatas has to be shown and not this column.
    put(u"parties"_s, u"p-gone"_s, {{u"name"_s, u"Asif"_s}, {u"kind"_s, u"customer"_s}, {u"balance_paisa"_s, -900}, {u"deleted_at"_s, del(11, 9)}});
    put(u"khatas"_s, u"k-gone-a"_s, {{u"party_id"_s, u"p-gone"_s}, {u"name"_s, u"Old"_s}, {u"khata_no"_s, 3}, {u"status"_s, u"open"_s},
                                      {u"opened_at"_s, 0}, {u"balance_paisa"_s, 500}, {u"deleted_at"_s, del(11, 9)}});
    put(u"khatas"_s, u"k-gone-b"_s, {{u"party_id"_s, u"p-gone"_s}, {u"name"_s, u"Second"_s}, {u"khata_no"_s, 4}, {u"status"_s, u"open"_s},
                                      {u"opened_at"_s, 0}, {u"balance_paisa"_s, -200}, {u"deleted_at"_s, del(11, 9)}});
    put(u"khatas"_s, u"k-live"_s, {{u"party_id"_s, u"p-live"_s}, {u"name"_s, u"Main"_s}, {u"khata_no"_s, 7}, {u"status"_s, u"open"_s}, {u"opened_at"_s, 0}});
    put(u"entries"_s, u"e-disc"_s, {{u"khata_id"_s, u"k-live"_s}, {u"type"_s, u"received"_s}, {u"amount_paisa"_s, 1500},
                                     {u"entry_date"_s, del(10, 8)}, {u"settlement"_s, u"discount"_s}, {u"client_created_at"_s, 0},
                                     {u"deleted_at"_s, del(11, 8)}, {u"deleted_by"_s, u"s1"_s}});
    // Its khata does not exist, so the title has to do without a customer and a khata. The
    // negative amount is shown without its sign: -700 paisa reads "Rs 7".
    put(u"entries"_s, u"e-gave"_s, {{u"khata_id"_s, u"k-nowhere"_s}, {u"type"_s, u"gave"_s}, {u"amount_paisa"_s, -700},
                                     {u"entry_date"_s, del(10, 8)}, {u"note"_s, u"tea"_s}, {u"client_created_at"_s, 0},
                                     {u"deleted_at"_s, del(11, 7)}});
    put(u"products"_s, u"pr-gone"_s, {{u"name"_s, u"Soap"_s}, {u"price_paisa"_s, 12000}, {u"deleted_at"_s, del(10, 20)}});
    put(u"products"_s, u"pr-live"_s, {{u"name"_s, u"Shirt"_s}, {u"price_paisa"_s, 5000}});
    // One variant hangs on a live product and the next on a trashed one. They differ in whether
    // they may come back on their own.
    put(u"product_variants"_s, u"v-live-parent"_s, {{u"product_id"_s, u"pr-live"_s}, {u"name"_s, u"Red"_s}, {u"deleted_at"_s, del(10, 19)}});
    put(u"product_variants"_s, u"v-gone-parent"_s, {{u"product_id"_s, u"pr-gone"_s}, {u"name"_s, u"Big"_s}, {u"deleted_at"_s, del(10, 18)}});
    put(u"wallets"_s, u"w-gone"_s, {{u"kind"_s, u"bank"_s}, {u"name"_s, u"Meezan"_s}, {u"deleted_at"_s, del(10, 17)}});
    put(u"wallets"_s, u"w-live"_s, {{u"kind"_s, u"bank"_s}, {u"name"_s, u"HBL"_s}});
    put(u"wallet_transactions"_s, u"t-in"_s, {{u"wallet_id"_s, u"w-live"_s}, {u"direction"_s, u"in"_s}, {u"amount_paisa"_s, 25000},
                                               {u"tx_date"_s, del(9, 10)}, {u"source"_s, u"manual"_s}, {u"deleted_at"_s, del(10, 16)}});
    // The personal mark is on the category, not on the expense. Through it x-home is hidden from
    // staff who may see x-rent.
    put(u"expense_categories"_s, u"c-home"_s, {{u"name"_s, u"Home"_s}, {u"is_personal"_s, 1}});
    put(u"expense_categories"_s, u"c-rent"_s, {{u"name"_s, u"Rent"_s}});
    put(u"expenses"_s, u"x-rent"_s, {{u"amount_paisa"_s, 300000}, {u"expense_date"_s, del(9, 10)}, {u"category_id"_s, u"c-rent"_s},
                                      {u"deleted_at"_s, del(10, 15)}});
    put(u"expenses"_s, u"x-home"_s, {{u"amount_paisa"_s, 1000}, {u"expense_date"_s, del(9, 10)}, {u"category_id"_s, u"c-home"_s},
                                      {u"deleted_at"_s, del(10, 14)}});
    // The spaces around the phone number must be trimmed: the subtitle starts with "0300".
    put(u"loan_people"_s, u"l-gone"_s, {{u"name"_s, u"Bashir"_s}, {u"phone"_s, u" 0300 "_s}, {u"deleted_at"_s, del(10, 13)}});
    put(u"parties"_s, u"s-gone"_s, {{u"name"_s, u"Rafiq"_s}, {u"kind"_s, u"supplier"_s}, {u"shop_name"_s, u"Rafiq Traders"_s},
                                    {u"deleted_at"_s, del(10, 12)}});
    // No supplier is given, here or in the two payments below, and the titles then name the
    // "Bazaar".
    put(u"supplier_purchases"_s, u"b-bazaar"_s, {{u"kind"_s, u"return"_s}, {u"purchase_date"_s, del(9, 10)}, {u"amount_paisa"_s, 4000},
                                                  {u"bill_no"_s, u"77"_s}, {u"deleted_at"_s, del(10, 11)}});
    // A bonus is told by its reason; the payment after it has none and comes in, which makes it a
    // refund.
    put(u"supplier_payments"_s, u"y-bonus"_s, {{u"direction"_s, u"out"_s}, {u"payment_date"_s, del(9, 10)}, {u"amount_paisa"_s, 800},
                                                {u"reason"_s, u"bonus_rate"_s}, {u"deleted_at"_s, del(10, 10)}});
    put(u"supplier_payments"_s, u"y-refund"_s, {{u"direction"_s, u"in"_s}, {u"payment_date"_s, del(9, 10)}, {u"amount_paisa"_s, 900},
                                                 {u"deleted_at"_s, del(10, 9)}});
    // The deleted_by of e-disc points to this staff member, so its subtitle ends in "Bilal".
    staff(u"s1"_s, u"Bilal"_s);
    announceAll();
  }
  std::unique_ptr<TrashScreen> open(QSize size = {390, 844}) {
    auto s = std::make_unique<TrashScreen>(*container);
    s->resize(size);
    s->show();
    // The function returns the page, so a failed wait can only be noted with EXPECT; the test goes
    // on with whatever is there.
    EXPECT_TRUE(test::waitFor([&] { return s->loaded(); }, 5000));
    waitReads();
    s->renderNow();
    return s;
  }
  // Gives a copy of the row, or nothing when the id is not listed. The rights test uses the empty
  // result to tell that a row is hidden.
  static std::optional<TrashRow> rowOf(const TrashScreen& s, const QString& id) {
    for (const auto& r : s.rows())
      if (r.id == id) return r;
    return std::nullopt;
  }
  static QString snack(QWidget* w) {
    // No bar on show gives an empty text, so a test can wait for a message by waiting until this
    // is no longer empty.
    SnackBar* b = SnackBarHost::of(w)->current();
    return b ? b->message() : QString();
  }
};

TEST_F(TrashScreenTest, WordsOfEveryKind) {
  // Amounts are stored in paisa, a hundred to the rupee: the discount of 1500 reads "Rs 15" and
  // the rent of 300000 reads "Rs 3,000".
  seedEveryKind();
  auto screen = open();
  struct Case {
    const char* id;
    const char* title;
    const char* subtitle;
  };
  // Deleted by the owner: no name; by staff member s1: " · Bilal".
  const Case cases[] = {
      {"p-gone", "Asif", "Rs 3 · Deleted on 11/06/2025"},
      {"k-gone-a", "Old · #3", "Deleted on 11/06/2025"},
      {"e-disc", "Discount · Rs 15 — Live Shop · Main", "10/06/2025 · Deleted on 11/06/2025 · Bilal"},
      {"e-gave", "Gave · Rs 7", "10/06/2025 · tea · Deleted on 11/06/2025"},
      {"pr-gone", "Soap", "Rs 120 · Deleted on 10/06/2025"},
      {"v-live-parent", "Shirt · Red", "Deleted on 10/06/2025"},
      {"t-in", "Money in · Rs 250", "09/06/2025 · Deleted on 10/06/2025"},
      {"x-rent", "Rent · Rs 3,000", "09/06/2025 · Deleted on 10/06/2025"},
      {"l-gone", "Bashir", "0300 · Deleted on 10/06/2025"},
      {"s-gone", "Rafiq · Rafiq Traders", "Deleted on 10/06/2025"},
      {"b-bazaar", "Return · Rs 40 — Bazaar", "09/06/2025 · Bill / invoice no: 77 · Deleted on 10/06/2025"},
      {"y-bonus", "Bonus · Rs 8 — Bazaar", "09/06/2025 · Deleted on 10/06/2025"},
      {"y-refund", "Refund · Rs 9 — Bazaar", "09/06/2025 · Deleted on 10/06/2025"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const auto row = rowOf(*screen, QString::fromLatin1(c.id));
    // Ends the test if the row is missing, since the lines below look into it.
    ASSERT_TRUE(row);
    // The expected words hold "·" and "—" and are read as UTF-8; the ids are plain ASCII.
    EXPECT_EQ(row->title, QString::fromUtf8(c.title));
    EXPECT_EQ(row->subtitle, QString::fromUtf8(c.subtitle));
  }
  // Newest deletion first; a variant of a trashed product cannot come back on its own.
  const QList<TrashRow> rows = screen->rows();
  // Equal times are allowed, because p-gone and its two khatas were all deleted on the 11th at 9.
  for (int i = 1; i < rows.size(); ++i) EXPECT_GE(*rows[i - 1].deletedAt, *rows[i].deletedAt);
  EXPECT_TRUE(rowOf(*screen, u"v-live-parent"_s)->mayRestore);
  EXPECT_FALSE(rowOf(*screen, u"v-gone-parent"_s)->mayRestore);
  // The owner may restore a wallet; the rights test below expects the opposite of staff for the
  // same row.
  EXPECT_TRUE(rowOf(*screen, u"w-gone"_s)->mayRestore);
}

TEST_F(TrashScreenTest, StaffSeeOnlyWhatTheirRightsAllow) {
  seedEveryKind();
  struct Case {
    const char* perms;
    QStringList shown, hidden, restorable, notRestorable;
  };
  // With access_trash alone, customers, khatas and entries are listed, yet the ones checked cannot
  // be restored. In the second case delete_entry makes e-disc restorable, while the view rights
  // only bring more kinds into the list.
  const Case cases[] = {
      {R"({"access_trash":"true"})",
       {u"p-gone"_s, u"k-gone-a"_s, u"e-disc"_s},
       {u"pr-gone"_s, u"v-live-parent"_s, u"w-gone"_s, u"t-in"_s, u"x-rent"_s, u"l-gone"_s, u"s-gone"_s, u"b-bazaar"_s},
       {},
       {u"p-gone"_s, u"e-disc"_s}},
      // Wallets show without a restore for staff; the personal expense never shows;
      // no amounts without the balance rights.
      {R"({"access_trash":"true","view_wallets":"true","view_expenses":"true","delete_entry":"true","view_suppliers":"true"})",
       {u"w-gone"_s, u"t-in"_s, u"x-rent"_s, u"s-gone"_s, u"y-bonus"_s},
       {u"x-home"_s, u"pr-gone"_s, u"l-gone"_s},
       {u"e-disc"_s},
       {u"w-gone"_s, u"t-in"_s, u"x-rent"_s, u"s-gone"_s}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.perms);
    // The member row "me" is removed before each case, so the rights of the case before do not
    // carry over.
    db->connection().run(u"DELETE FROM business_members WHERE id = 'me'"_s);
    asEmployee(QString::fromLatin1(c.perms));
    auto screen = open();
    for (const auto& id : c.shown) EXPECT_TRUE(rowOf(*screen, id)) << id.toStdString();
    for (const auto& id : c.hidden) EXPECT_FALSE(rowOf(*screen, id)) << id.toStdString();
    for (const auto& id : c.restorable) EXPECT_TRUE(rowOf(*screen, id)->mayRestore) << id.toStdString();
    for (const auto& id : c.notRestorable) EXPECT_FALSE(rowOf(*screen, id)->mayRestore) << id.toStdString();
    // Staff never select or delete forever.
    EXPECT_TRUE(screen->selectAllLabel().isEmpty());
    EXPECT_TRUE(screen->deleteAllLabel().isEmpty());
    // For the owner a long press starts a selection; for staff it must do nothing, even on a row
    // they can see.
    screen->longPress(u"p-gone"_s);
    EXPECT_TRUE(screen->selection().isEmpty());
  }
  // The rights of the last case still hold here. The owner reads "Money in · Rs 250" and "Bonus ·
  // Rs 8 — Bazaar" for these rows; without the balance rights the amount drops out and the rest
  // stays.
  EXPECT_EQ(rowOf(*open(), u"t-in"_s)->title, u"Money in"_s);
  EXPECT_EQ(rowOf(*open(), u"y-bonus"_s)->title, u"Bonus — Bazaar"_s);
}

TEST_F(TrashScreenTest, WithoutTheRightOnlyTheLockShows) {
  seedEveryKind();
  asEmployee(u"{}"_s);
  // Not made with open(), which expects loaded() to become true.
  auto screen = std::make_unique<TrashScreen>(*container);
  screen->resize(390, 844);
  screen->show();
  waitReads();
  screen->renderNow();
  EXPECT_FALSE(screen->allowed());
  // The trash is full at this point, so the empty list comes from the missing right and not from a
  // lack of rows.
  EXPECT_TRUE(screen->rows().isEmpty());
  EXPECT_EQ(screen->findChild<QLabel*>(u"trashDenied"_s)->text(), u"You don't have access to this"_s);
}

// A trash left open on "Today" overnight lists the new day's deletions, not the old day's.
TEST_F(TrashScreenTest, TodayTurnsOverWhileTheTrashIsOpen) {
  // Deleted at 09:00 on the 11th, the day on which the test clock starts, so "Today" lists it at
  // first.
  put(u"products"_s, u"pr-11"_s, {{u"name"_s, u"Soap"_s}, {u"price_paisa"_s, 100}, {u"deleted_at"_s, del(11, 9)}});
  announceAll();
  auto screen = open();
  TrashFilter today;
  today.period = TrashPeriod::today;
  screen->setFilter(today);
  ASSERT_TRUE(test::waitFor([&] { return screen->rows().size() == 1; }, 5000));
  // Five past midnight on the 12th. The clock takes milliseconds, while deletion times are stored
  // in seconds.
  clock_.setNow(at(12, 0, 5).toMSecsSinceEpoch());
  // The step is checked by hand and the page itself is not touched, so the list can only empty
  // because the page follows this provider.
  container->read(clockStepProvider).check();
  ASSERT_TRUE(test::waitFor([&] { return screen->rows().isEmpty(); }, 5000));
  // Shows that the row has moved to the day before and was not lost.
  TrashFilter yesterday;
  yesterday.period = TrashPeriod::yesterday;
  screen->setFilter(yesterday);
  ASSERT_TRUE(test::waitFor([&] { return screen->rows().size() == 1; }, 5000));
  EXPECT_EQ(screen->rows().first().id, u"pr-11"_s);
}

TEST_F(TrashScreenTest, PeriodsAndKindsFilterTheRows) {
  // The clock stands at 11 June 2025, 12:00.
  const auto row = [](const char* id, TrashKind kind, std::optional<QDateTime> at) {
    TrashRow r;
    r.id = QString::fromLatin1(id);
    r.kind = kind;
    r.deletedAt = at;
    return r;
  };
  // 23:59 and 00:00 of the 10th stand at the two ends of one day, to show that a period takes
  // whole local days. The last row has no deletion time, and only the period "all" keeps it.
  const QList<TrashRow> rows{row("today", TrashKind::entries, at(11, 0, 5)), row("yday-late", TrashKind::khatas, at(10, 23, 59)),
                             row("yday", TrashKind::entries, at(10, 0, 0)), row("older", TrashKind::entries, at(8, 12)),
                             row("none", TrashKind::entries, std::nullopt)};
  struct Case {
    TrashFilter f;
    QStringList kept;
  };
  // The arguments left out stay empty, which means an open start, an open end or no limit on the
  // kind.
  const auto f = [](TrashPeriod p, std::optional<QDate> s = {}, std::optional<QDate> e = {}, std::optional<TrashKind> k = {}) {
    TrashFilter out;
    out.period = p;
    out.start = s;
    out.end = e;
    out.kind = k;
    return out;
  };
  // Both ends of a custom period count: an end on the 10th still keeps 23:59 of that day. With a
  // start only, it runs on through today; with an end only, it reaches back to the oldest dated
  // row. The last case joins a period with a kind, and the khata of 23:59 falls out.
  const Case cases[] = {
      {f(TrashPeriod::all), {u"today"_s, u"yday-late"_s, u"yday"_s, u"older"_s, u"none"_s}},
      {f(TrashPeriod::today), {u"today"_s}},
      {f(TrashPeriod::yesterday), {u"yday-late"_s, u"yday"_s}},
      {f(TrashPeriod::custom, QDate(2025, 6, 10)), {u"today"_s, u"yday-late"_s, u"yday"_s}},
      {f(TrashPeriod::custom, std::nullopt, QDate(2025, 6, 10)), {u"yday-late"_s, u"yday"_s, u"older"_s}},
      {f(TrashPeriod::custom, QDate(2025, 6, 9), QDate(2025, 6, 10)), {u"yday-late"_s, u"yday"_s}},
      {f(TrashPeriod::yesterday, {}, {}, TrashKind::entries), {u"yday"_s}},
  };
  for (const Case& c : cases) {
    QStringList kept;
    // Today's date is handed in, so these cases do not depend on the clock.
    for (const auto& r : applyTrashFilter(rows, c.f, QDate(2025, 6, 11))) kept << r.id;
    EXPECT_EQ(kept, c.kept);
  }
  const Strings& s = stringsFor(AppLanguage::en);
  // The strip joins the kind and the period; a period with an end only reads "To" and the date,
  // and a filter that limits nothing gives an empty strip.
  EXPECT_EQ(trashFilterStrip(s, f(TrashPeriod::custom, QDate(2025, 6, 9), QDate(2025, 6, 10), TrashKind::loanLines)),
            u"Loan entries · 09/06/2025 – 10/06/2025"_s);
  EXPECT_EQ(trashPeriodLabel(s, f(TrashPeriod::custom, std::nullopt, QDate(2025, 6, 10))), u"To 10/06/2025"_s);
  EXPECT_EQ(trashFilterStrip(s, {}), QString());
}

TEST_F(TrashScreenTest, PurgePlanGroupsByCallInListOrder) {
  const auto row = [](const char* id, TrashKind kind) {
    TrashRow r;
    r.id = QString::fromLatin1(id);
    r.kind = kind;
    return r;
  };
  // The kinds are mixed on purpose, with the supplier first, so that the order of the plan can be
  // told from the order of the picks.
  const QList<TrashRow> rows{row("s1", TrashKind::suppliers), row("e1", TrashKind::entries), row("c1", TrashKind::customers),
                             row("e2", TrashKind::entries), row("e3", TrashKind::entries)};
  // The picks name the customer first, but the plan follows the list, so the supplier's group
  // comes first. "ghost" is not on the list and is dropped, which leaves two groups.
  const TrashPurgePlan two = trashPurgePlan(rows, {u"c1"_s, u"s1"_s, u"ghost"_s});
  ASSERT_EQ(two.size(), 2);
  EXPECT_EQ(two[0], std::make_pair(TrashPurgeArm::suppliers, QStringList{u"s1"_s}));
  EXPECT_EQ(two[1], std::make_pair(TrashPurgeArm::customers, QStringList{u"c1"_s}));
  // With several kinds the message gives one total, 2 items, and then names each kind with what
  // goes along with it. With a single kind, as below, the count stands beside the kind itself.
  EXPECT_EQ(trashDeleteMessage(two, false),
            u"This will PERMANENTLY delete 2 item(s), including supplier(s) and ALL their purchases and payments; customer(s) "
            "and ALL their khatas from this phone AND the cloud. This cannot be undone — there is no way to get this data back."_s);
  EXPECT_EQ(trashDeleteMessage(trashPurgePlan(rows, {u"e1"_s, u"e2"_s, u"e3"_s}), false),
            u"This will PERMANENTLY delete 3 transaction(s) from this phone AND the cloud. This cannot be undone — there is no "
            "way to get this data back."_s);
  // Picks that are no longer listed give an empty plan, not a group without ids.
  EXPECT_TRUE(trashPurgePlan(rows, {u"ghost"_s}).isEmpty());
}

TEST_F(TrashScreenTest, SelectionFollowsTheListedRows) {
  seedEveryKind();
  QWidget window;
  TrashScreen* screen = showTrash(window, QSize(390, 844));
  ASSERT_TRUE(test::waitFor([&] { return screen->loaded() && !screen->rows().isEmpty(); }, 5000));
  // With nothing picked, the buttons speak of all rows; after the three picks below they carry the
  // count.
  EXPECT_EQ(screen->selectAllLabel(), u"Select all"_s);
  EXPECT_EQ(screen->deleteAllLabel(), u"Delete all forever"_s);
  screen->tap(u"e-disc"_s);  // a tap selects nothing while the selection is empty
  EXPECT_TRUE(screen->selection().isEmpty());
  // The long press starts the selection; from then on plain taps add to it, across different
  // kinds.
  screen->longPress(u"e-disc"_s);
  screen->tap(u"p-gone"_s);
  screen->tap(u"k-gone-a"_s);
  EXPECT_EQ(screen->title(), u"3 selected"_s);
  EXPECT_EQ(screen->deleteAllLabel(), u"Delete 3 forever"_s);
  EXPECT_EQ(screen->restoreAllLabel(), u"Restore 3"_s);
  // Only entries listed: the hidden picks leave the selection.
  TrashFilter entries;
  entries.kind = TrashKind::entries;
  screen->setFilter(entries);
  ASSERT_TRUE(test::waitFor([&] { return screen->loaded(); }, 5000));
  // The customer and the khata are no longer listed, so they must leave the selection too.
  // Otherwise a later delete would take rows the user cannot see.
  EXPECT_EQ(screen->selection(), QSet<QString>{u"e-disc"_s});
  EXPECT_EQ(screen->title(), u"1 selected"_s);
  // Two entries listed, one picked: "Select all" picks the other too (ids compared, not counts).
  screen->pressSelectAll();
  EXPECT_EQ(screen->selection(), (QSet<QString>{u"e-disc"_s, u"e-gave"_s}));
  EXPECT_EQ(screen->selectAllLabel(), u"Unselect all"_s);
  screen->pressSelectAll();
  EXPECT_TRUE(screen->selection().isEmpty());
  // The strip's one line is cut again when the window narrows, and whole again when it widens.
  TrashFilter longest = entries;
  // A long kind name with a period of two dates gives the strip a text that a narrow window has to
  // cut.
  longest.kind = TrashKind::walletEntries;
  longest.period = TrashPeriod::custom;
  longest.start = QDate(2025, 6, 1);
  longest.end = QDate(2025, 6, 10);
  screen->setFilter(longest);
  auto* line = screen->findChild<QLabel*>(u"trashStripText"_s);
  ASSERT_TRUE(line);
  for (const int width : {330, 1000}) {
    window.resize(width, 844);
    screen->resize(width, 844);
    // The layout has to run before the label is measured, or the text would be compared with the
    // old width.
    settle();
    // Two rules at each width: the shown text fits its label, and it equals the full text exactly
    // when the full text would fit. The second one catches a line that stays cut after the window
    // has grown again.
    EXPECT_LE(line->fontMetrics().horizontalAdvance(line->text()), line->width()) << width;
    EXPECT_EQ(line->text() == screen->stripText(), line->fontMetrics().horizontalAdvance(screen->stripText()) <= line->width())
        << width;
  }
}

// With a row picked, a tap on another row picks it too: by a click on the row and, with
// the keys on the list, by Enter, keypad Enter and Space on its current row.
TEST_F(TrashScreenTest, ARowIsTappedByAClickAndByTheKeys) {
  // Installed before the windows are made, since three of the four ways use the keyboard.
  installKeyboardRules();
  seedEveryKind();
  for (const test::RowOpening& way : test::kRowOpenings) {
    SCOPED_TRACE(way.name);
    // Each way gets a window and a page of its own, so no pick from the way before is left.
    QWidget window;
    TrashScreen* screen = showTrash(window);
    ASSERT_TRUE(test::waitFor([&] { return screen->loaded() && !screen->rows().isEmpty(); }));
    TrashFilter entries;
    entries.kind = TrashKind::entries;
    screen->setFilter(entries);
    ASSERT_TRUE(test::waitFor([&] { return screen->loaded(); }));
    window.activateWindow();
    // Keys go to the active window, so the test does not go on before this one is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    waitReads();
    ASSERT_GE(screen->rows().size(), 2);
    // The ids come from the page, so the test does not rely on which entry is newest. The trash
    // list has no header rows, so row 1 of the model is the second entry.
    const QString first = screen->rows()[0].id, second = screen->rows()[1].id;
    // Without a first pick a tap would select nothing, whichever way it is made.
    screen->longPress(first);
    QListView* list = screen->list();
    const QModelIndex index = list->model()->index(1, 0);
    test::openRow(list, index, way, QPoint(60, 20));
    settle();
    EXPECT_EQ(screen->selection(), (QSet<QString>{first, second}));
  }
}

TEST_F(TrashScreenTest, RestoreOneAndBulkRestoreWithRefusals) {
  put(u"parties"_s, u"p1"_s, {{u"name"_s, u"Corner"_s}, {u"kind"_s, u"customer"_s}});
  put(u"khatas"_s, u"k-open"_s, {{u"party_id"_s, u"p1"_s}, {u"name"_s, u"Open"_s}, {u"khata_no"_s, 1}, {u"status"_s, u"open"_s}, {u"opened_at"_s, 0}});
  put(u"khatas"_s, u"k-closed"_s, {{u"party_id"_s, u"p1"_s}, {u"name"_s, u"Shut"_s}, {u"khata_no"_s, 2}, {u"status"_s, u"closed"_s}, {u"opened_at"_s, 0}});
  // Entries 0 to 2 belong to the open khata and 3 and 4 to the closed one, which makes three that
  // can come back and two that are refused.
  for (int i = 0; i < 5; ++i)
    put(u"entries"_s, u"e"_s + QString::number(i),
        {{u"khata_id"_s, i < 3 ? u"k-open"_s : u"k-closed"_s}, {u"type"_s, u"gave"_s}, {u"amount_paisa"_s, 100 * (i + 1)},
         {u"entry_date"_s, 0}, {u"client_created_at"_s, 0}, {u"deleted_at"_s, del(11, 1 + i)}});
  announceAll();
  QWidget window;
  TrashScreen* screen = showTrash(window);
  ASSERT_TRUE(test::waitFor([&] { return screen->rows().size() == 5; }, 5000));
  // One refused row says why and stays.
  screen->restoreRow(u"e4"_s);
  // The entry itself is fine; its closed khata is the reason for the refusal.
  EXPECT_EQ(snack(&window), u"This entry went into a deleted account — restore the account first"_s);
  waitReads();
  EXPECT_EQ(screen->rows().size(), 5);
  // Cancelling the question changes nothing.
  EXPECT_EQ(screen->restoreAllLabel(), u"Restore all"_s);
  screen->pressRestoreAll();
  ASSERT_TRUE(test::waitFor([&] { return !dialogText(u"confirmMessage"_s).isEmpty(); }, 3000));
  // The question counts all listed rows, also the two that will be refused.
  EXPECT_EQ(dialogText(u"confirmMessage"_s), u"This will restore 5 item(s) from the trash."_s);
  answer(false);
  EXPECT_FALSE(screen->busy());
  // After a no, not one entry may have lost its deletion time.
  EXPECT_EQ(count(u"SELECT COUNT(*) FROM entries WHERE deleted_at IS NULL"_s), 0);
  screen->pressRestoreAll();
  ASSERT_TRUE(test::waitFor([&] { return !dialogText(u"confirmMessage"_s).isEmpty(); }, 3000));
  answer(true);
  // Waits for the exact text, because the bar of the single refusal above may still be showing.
  // "3/5" is restored out of asked.
  ASSERT_TRUE(test::waitFor([&] { return !screen->busy() && snack(&window) == u"3/5 · Done"_s; }, 3000));
  EXPECT_EQ(count(u"SELECT COUNT(*) FROM entries WHERE deleted_at IS NULL"_s), 3);
  // The two refused entries stay listed, so they can be tried again once their khata allows it.
  ASSERT_TRUE(test::waitFor([&] { return screen->rows().size() == 2; }, 5000));
}

// The file refuses the writes: the bulk restore says so as an error and the rows stay.
TEST_F(TrashScreenTest, ARestoreAllThatCannotBeWrittenShowsTheError) {
  put(u"parties"_s, u"p1"_s, {{u"name"_s, u"Corner"_s}, {u"kind"_s, u"customer"_s}});
  put(u"khatas"_s, u"k1"_s, {{u"party_id"_s, u"p1"_s}, {u"name"_s, u"Open"_s}, {u"khata_no"_s, 1}, {u"status"_s, u"open"_s}, {u"opened_at"_s, 0}});
  for (int i = 0; i < 2; ++i)
    put(u"entries"_s, u"e"_s + QString::number(i),
        {{u"khata_id"_s, u"k1"_s}, {u"type"_s, u"gave"_s}, {u"amount_paisa"_s, 100}, {u"entry_date"_s, 0},
         {u"client_created_at"_s, 0}, {u"deleted_at"_s, del(11, 1 + i)}});
  announceAll();
  QWidget window;
  TrashScreen* screen = showTrash(window);
  ASSERT_TRUE(test::waitFor([&] { return screen->rows().size() == 2; }, 5000));
  // Added after the rows were loaded and seeded. Reads and inserts still work, but a restore has
  // to update the entry, and the trigger aborts that.
  db->connection().run(u"CREATE TRIGGER refuse_entries BEFORE UPDATE ON entries BEGIN SELECT RAISE(ABORT, 'disk is full'); END"_s);
  screen->pressRestoreAll();
  ASSERT_TRUE(test::waitFor([&] { return !dialogText(u"confirmMessage"_s).isEmpty(); }, 3000));
  answer(true);
  ASSERT_TRUE(test::waitFor([&] { return !screen->busy() && !snack(&window).isEmpty(); }, 3000));
  // The user gets the general words and not the database's own "disk is full".
  EXPECT_EQ(snack(&window), u"Something went wrong"_s);
  auto* host = SnackBarHost::of(&window);
  ASSERT_TRUE(host && host->current());
  // The bar must be marked as an error, so that a failed write is not taken for a count of
  // refusals.
  EXPECT_TRUE(host->current()->isError());
  // Neither entry was restored, and after the reads have settled both are still listed.
  EXPECT_EQ(count(u"SELECT COUNT(*) FROM entries WHERE deleted_at IS NULL"_s), 0);
  waitReads();
  EXPECT_EQ(screen->rows().size(), 2);
}

TEST_F(TrashScreenTest, ASupplierRestoreThatIsRefusedIsReportedAsRefused) {
  put(u"parties"_s, u"s-live"_s, {{u"name"_s, u"Rafiq"_s}, {u"kind"_s, u"supplier"_s}});
  put(u"parties"_s, u"s-gone"_s, {{u"name"_s, u"Hamid"_s}, {u"kind"_s, u"supplier"_s}, {u"deleted_at"_s, del(11, 9)}});
  put(u"parties"_s, u"c-gone"_s, {{u"name"_s, u"Asif"_s}, {u"kind"_s, u"customer"_s}, {u"deleted_at"_s, del(11, 9)}});
  struct Case {
    const char* id;
    bool restored;
  };
  // A live supplier, a customer and a missing row are refused; a trashed supplier comes back.
  for (const Case c : {Case{"s-live", false}, Case{"c-gone", false}, Case{"ghost", false}, Case{"s-gone", true}}) {
    SCOPED_TRACE(c.id);
    // Calls the restore without a page. The kind says suppliers each time, so for c-gone the id is
    // found in the same table but belongs to a customer, and this must be refused.
    const TrashRestoreOutcome out = trashRestore(*container, TrashKind::suppliers, QString::fromLatin1(c.id), u"u1"_s);
    EXPECT_EQ(out.restored, c.restored);
    // A refusal must come with a reason and a success without one, so the two fields cannot
    // contradict each other.
    EXPECT_EQ(out.failure.isEmpty(), c.restored);
  }
  // The two are s-live, which was never deleted, and s-gone, which came back.
  EXPECT_EQ(count(u"SELECT COUNT(*) FROM parties WHERE deleted_at IS NULL AND kind = 'supplier'"_s), 2);
  EXPECT_EQ(count(u"SELECT COUNT(*) FROM parties WHERE id = 'c-gone' AND deleted_at IS NOT NULL"_s), 1);
}

TEST_F(TrashScreenTest, DeleteForeverActsOnTheListedRowsOnly) {
  QWidget window;
  // The filter leaves two entries listed while the trash holds many other kinds, and nothing is
  // picked.
  TrashScreen* screen = showSeededEntries(window);
  ASSERT_EQ(screen->rows().size(), 2);
  screen->pressDeleteAll();
  ASSERT_TRUE(test::waitFor([&] { return !dialogText(u"confirmMessage"_s).isEmpty(); }, 3000));
  // Without a selection the text says "all" and gives no number, unlike the message for picked
  // rows.
  EXPECT_EQ(dialogText(u"confirmMessage"_s),
            u"This will PERMANENTLY delete all transaction(s) from this phone AND the cloud. This cannot be undone — there is "
            "no way to get this data back."_s);
  {
    // The question that cannot be taken back is the red one: a warning sign and a red button.
    QWidget* question = nullptr;
    // The dialog is a window of its own and nothing here holds a pointer to it, so it is looked up
    // by object name among the visible top-level windows.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == u"confirmDialog"_s && w->isVisible()) question = w;
    ASSERT_NE(question, nullptr);
    EXPECT_NE(question->findChild<QLabel*>(u"confirmWarning"_s), nullptr);
    auto* yes = question->findChild<QPushButton*>(u"confirmYes"_s);
    ASSERT_NE(yes, nullptr);
    // The button's look is kept in a property, so the test can check for the red button without
    // comparing pixels.
    EXPECT_EQ(yes->property("qirvaneButton").toString(), u"danger"_s);
    test::savePng(question, u"trash_delete_forever_question"_s);
  }
  answer(false);
  // Counts all entries, deleted or not. After the no both rows are still in the table.
  EXPECT_EQ(count(u"SELECT COUNT(*) FROM entries"_s), 2);
  screen->pressDeleteAll();
  ASSERT_TRUE(test::waitFor([&] { return !dialogText(u"confirmMessage"_s).isEmpty(); }, 3000));
  answer(true);
  // The work goes on after the answer, so the test waits until the page is idle and a message is
  // up.
  ASSERT_TRUE(test::waitFor([&] { return !screen->busy() && !snack(&window).isEmpty(); }, 5000));
  EXPECT_EQ(snack(&window), u"Deleted permanently"_s);
  // Zero rows without a condition on deleted_at: the entries have left the table and are not just
  // marked again.
  EXPECT_EQ(count(u"SELECT COUNT(*) FROM entries"_s), 0);
  // The other kinds stay in the trash.
  EXPECT_EQ(count(u"SELECT COUNT(*) FROM parties WHERE deleted_at IS NOT NULL"_s), 2);
  // The product was in the trash but not on the filtered list, so the delete must not reach it.
  EXPECT_EQ(count(u"SELECT COUNT(*) FROM products WHERE id = 'pr-gone'"_s), 1);
}

TEST_F(TrashScreenTest, DeleteForeverOfRowsRestoredMeanwhileSaysNothingWasDeleted) {
  QWidget window;
  TrashScreen* screen = showSeededEntries(window);
  ASSERT_EQ(screen->rows().size(), 2);
  screen->pressDeleteAll();
  ASSERT_TRUE(test::waitFor([&] { return !dialogText(u"confirmMessage"_s).isEmpty(); }, 3000));
  // While the question is open, a pull brings both back from another device's restore.
  db->connection().run(u"UPDATE entries SET deleted_at = NULL, deleted_by = NULL"_s);
  // The change above is not announced, so the page may still list both rows as trashed when the
  // yes arrives. The delete has to go by what the database holds now.
  answer(true);
  ASSERT_TRUE(test::waitFor([&] { return !screen->busy() && !snack(&window).isEmpty(); }, 5000));
  EXPECT_EQ(snack(&window), u"Nothing was deleted — it was restored meanwhile"_s);
  // Both entries are still there and live, so an answer given to an outdated question removed
  // nothing.
  EXPECT_EQ(count(u"SELECT COUNT(*) FROM entries WHERE deleted_at IS NULL"_s), 2);
}

TEST_F(TrashScreenTest, Looks) {
  seedEveryKind();
  eachLook([&](const QString& suffix, QSize size) {
    auto screen = open(size);
    // Wide looks show a running selection, the others the list under a filter, so both states get
    // into the pictures.
    if (size.width() > 1000) {
      screen->longPress(u"e-disc"_s);
      screen->longPress(u"p-gone"_s);
    } else {
      TrashFilter f;
      // Yesterday is the 10th, the day on which most of the seeded rows were deleted.
      f.period = TrashPeriod::yesterday;
      screen->setFilter(f);
      EXPECT_TRUE(test::waitFor([&] { return screen->loaded(); }, 5000));
    }
    screen->renderNow();
    test::savePng(screen.get(), u"trash"_s + suffix);
  });
  // Comes after the other pictures, because without rights the page shows the lock and no rows.
  asEmployee(u"{}"_s);
  // Built by hand like the page in the lock test, as open() would wait for a load.
  auto denied = std::make_unique<TrashScreen>(*container);
  denied->resize(390, 844);
  denied->show();
  waitReads();
  denied->renderNow();
  test::savePng(denied.get(), u"trash_denied"_s);
}

}  // namespace
}  // namespace qirvane
