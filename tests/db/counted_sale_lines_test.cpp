// The kept counted sale lines against a full computation of the counted-sale rule, and
// the top products' one-pass view (which reads them) against the separate reads (which
// check every line's sale themselves), after random mixes of the writes that change
// whether a line counts: sale lines added, edited, moved to another sale, trashed,
// restored and deleted; entries pulled before or after their lines, trashed, given
// another type, moved to another khata and deleted; counter sales made returns, trashed
// and deleted; groups hidden, shown, trashed and deleted; memberships added, moved and
// trashed; rows pulled over existing ones, a subtree delete, a rolled-back transaction,
// and files whose triggers or table an earlier release left missing or different.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "core/db/app_db.h"
#include "core/db/counted_sale_lines.h"
#include "core/db/queries/hard_delete.h"
#include "core/db/queries/insight_queries.h"
#include "core/db/transaction.h"
#include "db/kept_cache_checks.h"
#include "db/kept_figures.h"
#include "support/test_env.h"

using namespace qirvane;

namespace counted_lines_test {
namespace {

// Both queries return one row per counted line, so their texts can be compared whole and the
// number of rows is the number of counted lines.
QString recomputed() { return QString::fromLatin1(kept_figures::kSaleLinesRecomputed); }
QString kept() { return QString::fromLatin1(kept_figures::kSaleLinesKept); }

// Reads the first column of each row, in the order the query gives them. Two results compare equal
// only when their queries order rows alike, so a query used here needs its own ORDER BY.
QStringList textRows(sqlite::Connection& c, const QString& sqlText) {
  QStringList out;
  auto s = c.prepareUncached(sqlText);
  while (s.step()) out << s.text(0);
  return out;
}
// One row per line of text, as a std::string, so that a failed comparison prints the rows
// themselves. No rows give an empty string.
std::string joined(sqlite::Connection& c, const QString& sqlText) { return textRows(c, sqlText).join(QLatin1Char('\n')).toStdString(); }

// A fixed day keeps the date ranges independent of the clock. Lines are dated up to 39 days before
// it, from 29 January to 9 March 2026.
const QDate kToday{2026, 3, 9};
// Local time, so the result depends on the TZ that SetUp sets: call it only from inside a test.
// The hour must be 0 to 23.
qint64 at(const QDate& d, int hour) { return QDateTime(d, QTime(hour, 0)).toSecsSinceEpoch(); }

class CountedSaleLines : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the file is opened and before any sale time is computed, since days are cut in
    // local time. Karachi is five hours ahead of UTC, so a sale at 02:00 on 9 March is still 8
    // March in UTC.
    qputenv("TZ", "Asia/Karachi");
    path = test::testDir() + QStringLiteral("/counted_sale_lines.sqlite");
    open();
    for (const char* b : {"b1", "b2"})
      c().run(QStringLiteral("INSERT INTO businesses (id, owner_id, name, created_at, updated_at) VALUES (?, 'u', ?, 0, 0)"),
              QString::fromLatin1(b), QString::fromLatin1(b));
    c().run(QStringLiteral("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES ('p', 'b1', 'customer', 'P', 0, 0)"));
    for (int k = 0; k < 4; ++k)
      c().run(QStringLiteral("INSERT INTO khatas (id, business_id, party_id, opened_at, created_at, updated_at) VALUES (?, 'b1', 'p', 0, 0, 0)"),
              QStringLiteral("k%1").arg(k));
    // The product's name differs from the 'Tea' and 'Rice' written on the lines, so the view and
    // the separate reads must agree on a product whose lines carry another name.
    c().run(QStringLiteral("INSERT INTO products (id, business_id, name, created_at, updated_at) VALUES ('p1', 'b1', 'Tea now', 0, 0)"));
  }
  // Used again to reopen the same file. Reset db first: a plain assignment would open the new
  // AppDb while the old one still holds the file.
  void open() { db = AppDb::openFile(path, QStringLiteral("csl")); }
  sqlite::Connection& c() { return db->connection(); }

  // Gives 0 to n - 1, so n must be at least 1. chance(25) is true for the draws 0 to 24 out of 0
  // to 99.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  bool chance(int percent) { return pick(100) < percent; }
  // Few ids of each kind, so lines name entries and counter sales that come later or
  // are gone, and several lines share one sale.
  QString entryId() { return QStringLiteral("e%1").arg(pick(10)); }
  QString counterId() { return QStringLiteral("c%1").arg(pick(5)); }
  // Thirty ids against the hundreds of writes in a test, so many pulls land on a line that already
  // exists and take the update path.
  QString lineId() { return QStringLiteral("l%1").arg(pick(30)); }
  QString groupId() { return QStringLiteral("g%1").arg(pick(2)); }
  QString khata() { return QStringLiteral("k%1").arg(pick(3)); }
  // Null three times in four. A pull that writes null over a trashed row restores it, so pulls
  // both trash and restore.
  QVariant trashMark() { return chance(25) ? QVariant(qint64(9)) : QVariant(); }

  // Each row written the pull's way: inserted, or every column replaced when it exists.
  void pullLine() {
    // Six of the eight values give an entry and three give a counter sale; 7 gives both, which
    // tests the rule on a line that names two sales. No pulled line is without a sale.
    const int with = pick(8);  // 0 to 4: an entry; 5, 6: a counter sale; 7: both
    // The two cost columns are set or null together, so profit figures are compared over lines
    // with a known cost and lines without one. Half of an odd amount is rounded down: 101 gives
    // 50.
    const bool costed = chance(70);
    const qint64 amount = 100 + pick(5000);
    // ON CONFLICT DO UPDATE keeps the existing row and fires its update triggers, unlike INSERT OR
    // REPLACE, which would delete the row and insert another. One pull can change the sale, the
    // figures and the trash mark at once, so the kept line must follow all of them in a single
    // update.
    c().run(QStringLiteral("INSERT INTO sale_items (id, business_id, entry_id, counter_sale_id, sale_date, product_id, name, qty, unit, "
                           "amount_paisa, unit_cost_paisa, cost_value_paisa, created_at, updated_at, deleted_at) VALUES (?1, ?2, ?3, ?4, "
                           "?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, 0, 0, ?13) ON CONFLICT(id) DO UPDATE SET business_id = "
                           "excluded.business_id, entry_id = excluded.entry_id, counter_sale_id = excluded.counter_sale_id, sale_date = "
                           "excluded.sale_date, product_id = excluded.product_id, name = excluded.name, qty = excluded.qty, unit = "
                           "excluded.unit, amount_paisa = excluded.amount_paisa, unit_cost_paisa = excluded.unit_cost_paisa, "
                           "cost_value_paisa = excluded.cost_value_paisa, deleted_at = excluded.deleted_at"),
            lineId(), chance(90) ? QStringLiteral("b1") : QStringLiteral("b2"), with < 5 || with == 7 ? QVariant(entryId()) : QVariant(),
            with >= 5 ? QVariant(counterId()) : QVariant(), at(kToday.addDays(-pick(40)), pick(24)),
            chance(50) ? QVariant(QStringLiteral("p1")) : QVariant(), chance(50) ? QStringLiteral("Tea") : QStringLiteral("Rice"),
            double(1 + pick(4)), chance(50) ? QVariant(QStringLiteral("kg")) : QVariant(), amount,
            costed ? QVariant(amount / 2) : QVariant(), costed ? QVariant(amount / 2) : QVariant(), chance(10) ? QVariant(qint64(9)) : QVariant());
  }
  // About half of the pulled entries (70% of 75%) are live and of type 'gave', which keeps both
  // counting and non-counting lines in the mix. The same id can come back with another khata, type
  // and trash mark together.
  void pullEntry() {
    const QString type = chance(70) ? QStringLiteral("gave") : QStringLiteral("received");
    c().run(QStringLiteral("INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, created_at, updated_at, "
                           "deleted_at) VALUES (?1, 'b1', ?2, ?3, 100, 0, 0, 0, ?4) ON CONFLICT(id) DO UPDATE SET khata_id = "
                           "excluded.khata_id, type = excluded.type, deleted_at = excluded.deleted_at"),
            entryId(), khata(), type, trashMark());
  }
  void pullCounterSale() {
    c().run(QStringLiteral("INSERT INTO counter_sales (id, business_id, kind, sale_date, total_paisa, created_at, updated_at, deleted_at) "
                           "VALUES (?1, 'b1', ?2, 0, 100, 0, 0, ?3) ON CONFLICT(id) DO UPDATE SET kind = excluded.kind, deleted_at = "
                           "excluded.deleted_at"),
            counterId(), chance(70) ? QStringLiteral("sale") : QStringLiteral("return"), trashMark());
  }
  // Three pulls in four make the group hidden, since a shown group takes no line out and would
  // leave the membership writes without effect.
  void pullGroup() {
    c().run(QStringLiteral("INSERT INTO khata_groups (id, business_id, name, hidden, created_at, updated_at, deleted_at) VALUES (?1, 'b1', "
                           "'G', ?2, 0, 0, ?3) ON CONFLICT(id) DO UPDATE SET hidden = excluded.hidden, deleted_at = excluded.deleted_at"),
            groupId(), qint64(chance(75) ? 1 : 0), trashMark());
  }
  // Four memberships over two groups and three khatas, so the same khata can be drawn for both
  // groups, and a change to one group has to be weighed against the other.
  void pullMember() {
    c().run(QStringLiteral("INSERT INTO khata_group_members (id, business_id, group_id, khata_id, created_at, updated_at, deleted_at) "
                           "VALUES (?1, 'b1', ?2, ?3, 0, 0, ?4) ON CONFLICT(id) DO UPDATE SET group_id = excluded.group_id, khata_id = "
                           "excluded.khata_id, deleted_at = excluded.deleted_at"),
            QStringLiteral("m%1").arg(pick(4)), groupId(), khata(), trashMark());
  }
  // The CASE has no ELSE, so a row already trashed gets NULL and is restored. The table name
  // cannot be bound and goes into the text, so pass literals only; an id that does not exist
  // changes nothing.
  void toggleTrash(const char* table, const QString& id) {
    c().run(QStringLiteral("UPDATE %1 SET deleted_at = CASE WHEN deleted_at IS NULL THEN 5 END WHERE id = ?").arg(QLatin1String(table)), id);
  }

  // One write out of twenty equally likely cases, with the line pulls taking four so that there
  // are lines to decide about. Many updates and deletes name an id that is absent at that moment
  // and do nothing, which is why the tests run them in large numbers.
  void randomWrite() {
    switch (pick(20)) {
      case 0: case 1: case 2: case 3: pullLine(); break;
      // Whether the line counts stays the same here, but its kept amount and quantity must change.
      // The cost is left alone, so a costed line's profit grows by 7.
      case 4: c().run(QStringLiteral("UPDATE sale_items SET amount_paisa = amount_paisa + 7, qty = qty + 1 WHERE id = ?"), lineId()); break;
      case 5: c().run(QStringLiteral("UPDATE sale_items SET entry_id = ? WHERE id = ?"), entryId(), lineId()); break;  // another sale
      case 6: toggleTrash("sale_items", lineId()); break;
      case 7: c().run(QStringLiteral("DELETE FROM sale_items WHERE id = ?"), lineId()); break;
      case 8: case 9: pullEntry(); break;
      case 10: toggleTrash("entries", entryId()); break;
      case 11: c().run(QStringLiteral("UPDATE entries SET khata_id = ? WHERE id = ?"), khata(), entryId()); break;  // moved
      case 12: c().run(QStringLiteral("UPDATE entries SET type = CASE WHEN type = 'gave' THEN 'received' ELSE 'gave' END WHERE id = ?"),
                       entryId());
        break;
      // The lines that name this entry keep its id. They stop counting without being written
      // themselves, and count again if a later pull brings a live 'gave' entry with the same id in
      // a khata that is not hidden.
      case 13: c().run(QStringLiteral("DELETE FROM entries WHERE id = ?"), entryId()); break;
      case 14: pullCounterSale(); break;
      case 15: c().run(QStringLiteral("DELETE FROM counter_sales WHERE id = ?"), counterId()); break;
      case 16: pullGroup(); break;
      case 17: c().run(QStringLiteral("UPDATE khata_groups SET hidden = 1 - hidden WHERE id = ?"), groupId()); break;  // hidden, shown
      case 18: pullMember(); break;
      case 19:
        if (chance(50)) toggleTrash("khata_group_members", QStringLiteral("m%1").arg(pick(4)));
        else c().run(QStringLiteral("DELETE FROM khata_groups WHERE id = ?"), groupId());
        break;
    }
  }

  // The kept lines are compared before rebuildAll runs, since the rebuild would repair whatever a
  // trigger had missed. The second comparison checks the rebuild itself. The table is left freshly
  // filled, so a later failure belongs to the writes made after this call. An ASSERT here ends
  // only this helper, and the caller goes on.
  void expectMatches(const char* when) {
    const std::string want = joined(c(), recomputed());
    ASSERT_EQ(joined(c(), kept()), want) << when;
    counted_sale_lines::rebuildAll(c());
    ASSERT_EQ(joined(c(), kept()), want) << when << ": the full rebuild";
  }

  // The screen's view of the last 30 days and the 30 before, against the separate reads.
  void expectViewMatches(const char* when) {
    InsightQueries iq(*db);
    TopSalesViewArgs a;
    // Both ends are included: 8 February to 9 March is 30 days, and 9 January to 7 February the 30
    // before. Lines reach back 39 days, so ten days of the earlier range can hold sales too.
    a.from = kToday.addDays(-29);
    a.to = kToday;
    a.prevFrom = kToday.addDays(-59);
    a.prevTo = kToday.addDays(-30);
    a.weekFrom = kToday.addDays(-6);
    a.weekTo = kToday;
    const QString b = QStringLiteral("b1");
    const TopSalesView v = iq.topSalesView(b, a);
    // The separate read gets the view's own limit and rank, so both sides cut and order the list
    // alike.
    EXPECT_EQ(v.rows, iq.topProducts(b, a.from, a.to, {}, a.limit, a.rank)) << when;
    // The leaders are the first five by profit whatever a.rank says, so this read names both
    // values itself.
    EXPECT_EQ(v.leaders, iq.topProducts(b, a.from, a.to, {}, 5, QStringLiteral("profit"))) << when;
    EXPECT_EQ(v.now, iq.topSalesTotals(b, a.from, a.to, {})) << when;
    EXPECT_EQ(v.prev, iq.topSalesTotals(b, a.prevFrom, a.prevTo, {})) << when;
    EXPECT_EQ(v.days, iq.topSalesDayRows(b, a.from, a.to, {})) << when;
    EXPECT_EQ(v.week7, iq.topSalesDayRows(b, a.weekFrom, a.weekTo, {})) << when;
  }

  QString path;
  std::unique_ptr<AppDb> db;
  // Each test gets a new fixture and starts from this seed, so its mix repeats from run to run.
  // Several draws are arguments of one call, whose order C++ leaves open, so another compiler can
  // produce another mix.
  std::mt19937 rng{23};
};

// One write of each kind that changes which lines count, in turn on a small fixture:
// each step must change the counted lines, and the kept ones must follow.
TEST_F(CountedSaleLines, EachKindOfWriteThatDecidesALineIsFollowed) {
  // The %1 is filled here with 10:00 on kToday, while ?1 to ?3 stay as parameters for run() to
  // bind: the line, its entry and its counter sale.
  const QString sale = QStringLiteral(
      "INSERT INTO sale_items (id, business_id, entry_id, counter_sale_id, sale_date, name, qty, amount_paisa, created_at, updated_at) "
      "VALUES (?1, 'b1', ?2, ?3, %1, 'Tea', 1, 500, 0, 0)")
                           .arg(at(kToday, 10));
  const QString entry = QStringLiteral(
      "INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, created_at, updated_at) VALUES (?1, 'b1', ?2, ?3, "
      "500, 0, 0, 0)");
  // Binds only the parameters that the text names, because SQLite refuses an index the statement
  // does not have. An argument left out, or given as QVariant(), is bound as null where its
  // parameter exists. The search is for plain text, so "?1" would also be found in "?10".
  auto run = [&](const QString& sql, const QVariant& a = {}, const QVariant& b = {}, const QVariant& c3 = {}) {
    auto st = c().prepareUncached(sql);
    const QVariant args[] = {a, b, c3};
    for (int i = 0; i < 3; ++i)
      if (sql.contains(QStringLiteral("?%1").arg(i + 1))) st.bind(i + 1, args[i]);
    st.run();
  };
  run(entry, QStringLiteral("e0"), QStringLiteral("k0"), QStringLiteral("gave"));
  run(entry, QStringLiteral("e1"), QStringLiteral("k1"), QStringLiteral("gave"));
  run(entry, QStringLiteral("e2"), QStringLiteral("k0"), QStringLiteral("gave"));
  run(entry, QStringLiteral("er"), QStringLiteral("k0"), QStringLiteral("received"));
  run(QStringLiteral("INSERT INTO counter_sales (id, business_id, kind, sale_date, total_paisa, created_at, updated_at) VALUES ('c0', "
                     "'b1', 'sale', 0, 500, 0, 0)"));
  run(sale, QStringLiteral("l0"), QStringLiteral("e0"), QVariant());
  run(sale, QStringLiteral("l1"), QStringLiteral("e1"), QVariant());
  run(sale, QStringLiteral("l2"), QVariant(), QStringLiteral("c0"));
  run(sale, QStringLiteral("l3"), QStringLiteral("er"), QVariant());
  run(sale, QStringLiteral("l4"), QStringLiteral("e9"), QVariant());  // its entry comes later
  expectMatches("the fixture");
  // Named ids, so the two queries cannot pass by being wrong in the same way. l3 is left out
  // because 'er' is a payment, and l4 because no entry e9 exists yet.
  ASSERT_EQ(textRows(c(), QStringLiteral("SELECT id FROM counted_sale_lines ORDER BY id")),
            (QStringList{QStringLiteral("l0"), QStringLiteral("l1"), QStringLiteral("l2")}));

  const QString member = QStringLiteral(
      "INSERT INTO khata_group_members (id, business_id, group_id, khata_id, created_at, updated_at) VALUES (?1, 'b1', ?2, ?3, 0, 0)");
  const QString group = QStringLiteral(
      "INSERT INTO khata_groups (id, business_id, name, hidden, created_at, updated_at) VALUES (?1, 'b1', 'G', 1, 0, 0)");
  struct Step {
    const char* what;
    std::function<void()> write;
  };
  // Each step starts from what the one before left, so the order matters. From l0, l1 and l2,
  // hiding k1 leaves l0 and l2, and showing the group brings l1 back. Moving the membership to k0
  // while the group is hidden leaves l1 and l2 instead.
  const Step steps[] = {
      {"a khata put in a hidden group",
       [&] {
         run(group, QStringLiteral("g"));
         run(member, QStringLiteral("m"), QStringLiteral("g"), QStringLiteral("k1"));
       }},
      {"the group shown", [&] { run(QStringLiteral("UPDATE khata_groups SET hidden = 0 WHERE id = 'g'")); }},
      {"the group hidden again", [&] { run(QStringLiteral("UPDATE khata_groups SET hidden = 1 WHERE id = 'g'")); }},
      {"the group trashed", [&] { run(QStringLiteral("UPDATE khata_groups SET deleted_at = 5 WHERE id = 'g'")); }},
      {"the group restored", [&] { run(QStringLiteral("UPDATE khata_groups SET deleted_at = NULL WHERE id = 'g'")); }},
      {"the membership moved to another khata", [&] { run(QStringLiteral("UPDATE khata_group_members SET khata_id = 'k0' WHERE id = 'm'")); }},
      {"the membership trashed", [&] { run(QStringLiteral("UPDATE khata_group_members SET deleted_at = 5 WHERE id = 'm'")); }},
      {"the membership restored", [&] { run(QStringLiteral("UPDATE khata_group_members SET deleted_at = NULL WHERE id = 'm'")); }},
      {"the membership deleted", [&] { run(QStringLiteral("DELETE FROM khata_group_members WHERE id = 'm'")); }},
      {"a hidden group pulled after its member",
       [&] {
         // The membership comes first and names a group that does not exist yet, so l1 still
         // counts. It must drop out when the hidden group is written, with no further write to the
         // membership.
         run(member, QStringLiteral("m2"), QStringLiteral("g2"), QStringLiteral("k1"));
         run(group, QStringLiteral("g2"));
       }},
      {"the group deleted", [&] { run(QStringLiteral("DELETE FROM khata_groups WHERE id = 'g2'")); }},
      {"a membership moved into a hidden group", [&] { run(QStringLiteral("UPDATE khata_group_members SET group_id = 'g' WHERE id = 'm2'")); }},
      {"an entry moved to a hidden khata", [&] { run(QStringLiteral("UPDATE entries SET khata_id = 'k1' WHERE id = 'e0'")); }},
      {"the entry moved back", [&] { run(QStringLiteral("UPDATE entries SET khata_id = 'k0' WHERE id = 'e0'")); }},
      {"a line's entry pulled after it", [&] { run(entry, QStringLiteral("e9"), QStringLiteral("k0"), QStringLiteral("gave")); }},
      {"an entry made a payment", [&] { run(QStringLiteral("UPDATE entries SET type = 'received' WHERE id = 'e9'")); }},
      {"an entry trashed", [&] { run(QStringLiteral("UPDATE entries SET deleted_at = 5 WHERE id = 'e0'")); }},
      {"the entry restored by a pull",
       [&] {
         // The trashed e0 still holds its id, so a plain INSERT would fail. The added clause turns
         // it into an update that clears the mark, and l0 counts again.
         run(entry + QStringLiteral(" ON CONFLICT(id) DO UPDATE SET khata_id = excluded.khata_id, type = excluded.type, deleted_at = NULL"),
             QStringLiteral("e0"), QStringLiteral("k0"), QStringLiteral("gave"));
       }},
      {"an entry deleted", [&] { run(QStringLiteral("DELETE FROM entries WHERE id = 'e0'")); }},
      {"a line moved to another sale", [&] { run(QStringLiteral("UPDATE sale_items SET entry_id = 'e2' WHERE id = 'l3'")); }},
      {"a line's amount edited", [&] { run(QStringLiteral("UPDATE sale_items SET amount_paisa = 650 WHERE id = 'l3'")); }},
      {"a line trashed", [&] { run(QStringLiteral("UPDATE sale_items SET deleted_at = 5 WHERE id = 'l3'")); }},
      {"the line restored by a pull",
       [&] {
         // Also takes the amount back from the edited 650 to 500, so the kept line must return
         // with the pulled figures and not the ones it had when trashed.
         run(sale + QStringLiteral(" ON CONFLICT(id) DO UPDATE SET entry_id = excluded.entry_id, amount_paisa = excluded.amount_paisa, "
                                   "deleted_at = NULL"),
             QStringLiteral("l3"), QStringLiteral("e2"), QVariant());
       }},
      {"a line deleted", [&] { run(QStringLiteral("DELETE FROM sale_items WHERE id = 'l3'")); }},
      {"a counter sale made a return", [&] { run(QStringLiteral("UPDATE counter_sales SET kind = 'return' WHERE id = 'c0'")); }},
      {"the return made a sale again", [&] { run(QStringLiteral("UPDATE counter_sales SET kind = 'sale' WHERE id = 'c0'")); }},
      {"a counter sale trashed", [&] { run(QStringLiteral("UPDATE counter_sales SET deleted_at = 5 WHERE id = 'c0'")); }},
      {"the counter sale restored", [&] { run(QStringLiteral("UPDATE counter_sales SET deleted_at = NULL WHERE id = 'c0'")); }},
      {"a counter sale deleted", [&] { run(QStringLiteral("DELETE FROM counter_sales WHERE id = 'c0'")); }},
      {"a line's counter sale pulled after it",
       [&] {
         // l2 still names c0 after that sale was deleted, so writing the sale again must bring the
         // line back although the line is not touched.
         run(QStringLiteral("INSERT INTO counter_sales (id, business_id, kind, sale_date, total_paisa, created_at, updated_at) VALUES "
                            "('c0', 'b1', 'sale', 0, 500, 0, 0)"));
       }},
      {"a line added", [&] { run(sale, QStringLiteral("l5"), QStringLiteral("e2"), QVariant()); }},
  };
  for (const Step& step : steps) {
    // Taken from the full computation and not from the kept table, so the check that a step
    // changes something does not depend on the triggers under test.
    const std::string before = joined(c(), recomputed());
    step.write();
    EXPECT_NE(joined(c(), recomputed()), before) << step.what << ": the step changes no line";
    expectMatches(step.what);
  }
  // By now l2 and l5 count, each for 500 on kToday.
  expectViewMatches("after the steps");
}

TEST_F(CountedSaleLines, EveryWriteKeepsTheLinesAndTheViewEqualToAFullComputation) {
  int counted = 0, left = 0;
  for (int round = 0; round < 40; ++round) {
    // Rounds 0, 3, 6 and so on, 14 of the 40, put their 25 writes in one transaction. In the
    // others each write commits by itself, so the triggers are tried both ways.
    if (round % 3 == 0) {
      runInTransaction(c(), [&] {
        for (int i = 0; i < 25; ++i) randomWrite();
      });
    } else {
      for (int i = 0; i < 25; ++i) randomWrite();
    }
    expectMatches("after a round");
    expectViewMatches("after a round");
    const qint64 n = textRows(c(), kept()).size();
    counted = std::max<int>(counted, int(n));
    // Live lines less counted ones: with 20 live lines of which 8 count, 12 are left out. The
    // largest value over all rounds is kept, since a single round may happen to have few of
    // either.
    left = std::max<int>(left, int(textRows(c(), QStringLiteral("SELECT id FROM sale_items WHERE deleted_at IS NULL")).size() - n));
  }
  // The mix reached lines that count and live lines that do not.
  EXPECT_GT(counted, 5);
  EXPECT_GT(left, 5);
}

TEST_F(CountedSaleLines, ARolledBackTransactionLeavesTheLinesAsTheyWere) {
  for (int i = 0; i < 150; ++i) randomWrite();
  const std::string before = joined(c(), kept());
  EXPECT_THROW(runInTransaction(c(), [&] {
                 for (int i = 0; i < 60; ++i) randomWrite();
                 // Thrown after all 60 writes, so the rollback has to undo the sales and the kept
                 // lines that the triggers changed with them. The exception must also come out of
                 // runInTransaction.
                 throw std::runtime_error("stop");
               }),
               std::runtime_error);
  // Must come before expectMatches, whose rebuild would hide kept lines that the rollback left
  // behind.
  EXPECT_EQ(joined(c(), kept()), before);
  expectMatches("after the rollback");
}

TEST_F(CountedSaleLines, ASubtreeDeleteLeavesTheLinesRight) {
  for (int i = 0; i < 300; ++i) randomWrite();
  // step() returns true while work remains, so the loop checks the lines between slices, when only
  // part of the khata is gone. The slice that ends the job returns false and is checked after the
  // loop.
  harddelete::SubtreeDeleteJob job(QStringLiteral("b1"), {.khataIds = {QStringLiteral("k1")}}, 7);
  while (job.step(c())) expectMatches("after a slice");
  expectMatches("after the whole subtree");
  expectViewMatches("after the whole subtree");
}

// Triggers missing (a release without the table) or with other text (an earlier
// release's) while the sales are written: the opening step makes them again and fills
// the table, and a version set back fills it again too.
TEST_F(CountedSaleLines, MissingOrDifferentTriggersAreMadeAgainAndTheTableFilledWhenOpened) {
  for (int i = 0; i < 150; ++i) randomWrite();
  // The connection is passed as a function because reopening replaces db; a reference taken now
  // would dangle after the reset.
  test::expectMadeAgainWhenOpened({[this]() -> sqlite::Connection& { return c(); }, counted_sale_lines::triggerNames(),
                                   QStringLiteral("sale_items"), QStringLiteral("counted_sale_lines"), [this] { randomWrite(); }, 150,
                                   [this] { return joined(c(), kept()); }, [this] { return joined(c(), recomputed()); },
                                   [this] {
                                     db.reset();
                                     open();
                                   },
                                   [this](const char* when) { expectMatches(when); }});
  // A failed ASSERT inside the helper does not end this test, and going on from a half-checked
  // file would only add misleading failures.
  if (HasFatalFailure()) return;
  c().exec(QStringLiteral("PRAGMA user_version = 81"));
  // The rows are removed directly and the sales are left alone, so no write to a sale refills the
  // table. The lines can come back only through the fill at opening, which the older version
  // number calls for.
  c().exec(QStringLiteral("DELETE FROM counted_sale_lines"));
  db.reset();
  open();
  expectMatches("a version set back");
  expectViewMatches("a version set back");
}

}  // namespace
}  // namespace counted_lines_test
