// Actions cut half way: each runs in a child process that ends itself, as a kill would,
// right after its n-th SQL statement, for n = 1, 2, ... until one run goes through; after
// every cut the file is read again: the action is whole or none of it is there, every
// kept figure equals its lines, and the outbox holds what must still go up.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "core/db/bulk_delete.h"
#include "core/import/customer_import.h"
#include "core/khata/khata_draft.h"
#include "core/repos/employee_repo.h"
#include "core/repos/expense_repo.h"
#include "new_khata/khata_fixture.h"
#include "support/await.h"
#include "support/event_wait.h"

namespace qirvane::test {
namespace {

using namespace qirvane::khata;

int gStatementsLeft = 0;

int endAfterStatements(unsigned, void*, void*, void*) {
  if (--gStatementsLeft == 0) _exit(77);
  return 0;
}

// Runs `action` in a child process over `db`'s connection, ended right after its
// `after`-th statement. True when the child was ended before the action finished.
bool cutAfter(AppDb& db, int after, const std::function<void()>& action) {
  const pid_t pid = fork();
  if (pid == 0) {
    gStatementsLeft = after;
    sqlite3_trace_v2(db.connection().handle(), SQLITE_TRACE_PROFILE, &endAfterStatements, nullptr);
    try {
      action();
    } catch (...) {
      _exit(3);
    }
    _exit(0);
  }
  // A child forked while another thread of this process held a lock may wait on it for
  // ever: past the hang bound it is killed, which is one more cut at some point of the
  // action (what every case checks holds for a kill anywhere).
  int status = 0;
  QElapsedTimer waited;
  waited.start();
  pid_t ended = 0;
  while ((ended = waitpid(pid, &status, WNOHANG)) == 0 && waited.elapsed() < kHangBoundMs) usleep(2000);
  if (ended == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return true;
  }
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 3) << "the action failed on its own";
  return WIFEXITED(status) && WEXITSTATUS(status) == 77;
}

class HalfWay : public KhataFixture {
 protected:
  qint64 q(const char* sql) { return count(sql); }
  // Every khata's, customer's and wallet's kept balance equals its lines.
  void expectFiguresEqualLines() {
    EXPECT_EQ(q("SELECT COUNT(*) FROM khatas k WHERE k.balance_paisa <> (SELECT COALESCE(SUM(CASE WHEN e.type = 'gave' "
                "THEN e.amount_paisa ELSE -e.amount_paisa END), 0) FROM entries e WHERE e.khata_id = k.id AND "
                "e.deleted_at IS NULL)"),
              0);
    EXPECT_EQ(q("SELECT COUNT(*) FROM parties p WHERE p.balance_paisa <> (SELECT COALESCE(SUM(k.balance_paisa), 0) FROM "
                "khatas k WHERE k.party_id = p.id AND k.deleted_at IS NULL)"),
              0);
  }
};

TEST_F(HalfWay, ANewKhataAndItsKeptDraftGoTogether) {
  int cuts = 0;
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    db->setSetting(kKhataDraftKey, QStringLiteral("{\"kind\":1}"));
    const qint64 khatasBefore = q("SELECT COUNT(*) FROM khatas");
    const qint64 outboxBefore = q("SELECT COUNT(*) FROM outbox");
    KhataForm f = form(KhataKind::Credit);
    f.lines = {line("Fan", "1", "100")};
    f.advanceText = QStringLiteral("50");
    const bool cut = cutAfter(*db, n, [&] {
      createKhataFromForm(repos(), f, owner, [](qint64 a) { return ResolvedLegs{QList<WalletLeg>{{"cash", a}}, QStringLiteral("cash")}; });
    });
    const bool made = q("SELECT COUNT(*) FROM khatas") == khatasBefore + 1;
    EXPECT_TRUE(made || q("SELECT COUNT(*) FROM khatas") == khatasBefore);
    EXPECT_EQ(db->getSetting(kKhataDraftKey).has_value(), !made) << "a saved khata is never offered again as unsaved";
    if (!made) {
      EXPECT_EQ(q("SELECT COUNT(*) FROM outbox"), outboxBefore) << "nothing queued for what is not there";
    }
    expectFiguresEqualLines();
    if (!cut) break;
    ++cuts;
  }
  EXPECT_GT(cuts, 5);
  // The same save with the draft's removal refused once: neither is written.
  db->setSetting(kKhataDraftKey, QStringLiteral("{\"kind\":1}"));
  run("CREATE TRIGGER refuse_draft BEFORE DELETE ON app_settings WHEN OLD.key = 'khata_draft_v1' BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  const qint64 khatas = q("SELECT COUNT(*) FROM khatas");
  KhataForm f = form(KhataKind::Credit);
  f.lines = {line("Fan", "1", "100")};
  EXPECT_ANY_THROW(createKhataFromForm(repos(), f, owner, {}));
  EXPECT_EQ(q("SELECT COUNT(*) FROM khatas"), khatas);
  run("DROP TRIGGER refuse_draft");
}

TEST_F(HalfWay, ASalaryLineAndItsExpenseGoTogether) {
  for (const char* t : {"expense_categories", "employees", "employee_txns", "wallets"}) db->setCursor(t, QDateTime::currentDateTime());
  EmployeeRepo staff(*db);
  clock.setNow(QDateTime(QDate(2024, 4, 30), QTime(9, 0)).toMSecsSinceEpoch());
  for (const char* id : {"e1", "e2", "e3"})
    run("INSERT INTO employees (id, business_id, name, salary_kind, salary_paisa, auto_add, pay_day, joining_date, "
        "created_at, updated_at) VALUES (?, 'biz', ?, 'monthly', 30000, 1, 31, ?, 0, 0)",
        QString::fromLatin1(id), QString::fromLatin1(id), toUnixSeconds(QDateTime(QDate(2023, 10, 1), QTime(0, 0))));
  const auto expectPaired = [&] {
    EXPECT_EQ(q("SELECT COUNT(*) FROM employee_txns t WHERE t.deleted_at IS NULL AND t.kind = 'salary_due' AND NOT EXISTS "
                "(SELECT 1 FROM expenses x WHERE x.id = t.expense_id AND x.deleted_at IS NULL)"),
              0)
        << "every salary line names its live expense";
    EXPECT_EQ(q("SELECT COUNT(*) FROM expenses x WHERE x.deleted_at IS NULL AND x.employee_id IS NOT NULL AND NOT EXISTS "
                "(SELECT 1 FROM employee_txns t WHERE t.expense_id = x.id AND t.deleted_at IS NULL)"),
              0)
        << "every salary expense has its line";
    EXPECT_EQ(q("SELECT COUNT(*) FROM employee_txns WHERE deleted_at IS NULL"),
              q("SELECT COUNT(DISTINCT employee_id || period_start) FROM employee_txns WHERE deleted_at IS NULL"))
        << "no period twice";
  };
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    const bool cut = cutAfter(*db, n, [&] { staff.postAutoSalary(QStringLiteral("biz"), QStringLiteral("owner")); });
    expectPaired();
    if (!cut) break;
  }
  EXPECT_EQ(q("SELECT COUNT(*) FROM employee_txns WHERE deleted_at IS NULL"), 18);
  EXPECT_EQ(q("SELECT COUNT(*) FROM expenses WHERE deleted_at IS NULL AND employee_id IS NOT NULL"), 18);
}

// "Delete all data" deletes in short transactions after its mark, so a UI write never waits
// for the whole of it; cut anywhere, the next open finishes it, and nothing half done stays.
TEST_F(HalfWay, DeleteAllDataOfABusinessCutAnywhereIsFinishedAtTheNextOpen) {
  // More entries than one short transaction of a chunked delete takes.
  run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2500) INSERT INTO entries (id, business_id, "
      "khata_id, type, amount_paisa, entry_date, created_at, updated_at) SELECT 'bulk-' || i, 'biz', 'k1', 'gave', 100, 0, 0, 0 "
      "FROM n");
  const qint64 parties = q("SELECT COUNT(*) FROM parties WHERE business_id = 'biz'");
  const qint64 entriesNow = q("SELECT COUNT(*) FROM entries WHERE business_id = 'biz'");
  ASSERT_GT(entriesNow, 0);
  int n = 1;
  for (;; ++n) {
    SCOPED_TRACE(n);
    const bool cut = cutAfter(*db, n, [&] { bulk::resetBusinessData(db->connection(), QStringLiteral("biz")); });
    bulk::finishPending(db->connection());
    const qint64 p = q("SELECT COUNT(*) FROM parties WHERE business_id = 'biz'");
    const qint64 e = q("SELECT COUNT(*) FROM entries WHERE business_id = 'biz'");
    const qint64 k = q("SELECT COUNT(*) FROM khatas WHERE business_id = 'biz'");
    const bool whole = p == parties && e == entriesNow && k > 0;
    const bool none = p == 0 && e == 0 && k == 0;
    EXPECT_TRUE(whole || none) << "parties " << p << " entries " << e << " khatas " << k;
    if (!cut || none) break;
  }
  EXPECT_GT(n, 2);
}

// Rows written while "Delete all data" runs between its short transactions (here by
// triggers on the rows it deletes, before and after it reaches the customers) are not the
// data it was asked to delete: each keeps its row and its queued upload.
TEST_F(HalfWay, DeleteAllDataKeepsARowWrittenBetweenItsTransactionsWithItsUpload) {
  run("INSERT INTO cash_entries (id, business_id, direction, amount_paisa, entry_date, created_at, updated_at) VALUES "
      "('c1', 'biz', 'in', 100, 0, 0, 0)");
  run("INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, created_at, updated_at) VALUES "
      "('e-old', 'biz', 'k1', 'gave', 100, 0, 0, 0)");
  run("INSERT INTO outbox (table_name, row_id, payload_json) VALUES ('entries', 'e-old', '{\"business_id\":\"biz\"}')");
  for (const auto& [table, party] : {std::pair{"entries", "p_mid"}, std::pair{"cash_entries", "p_late"}})
    db->connection().run(QStringLiteral("CREATE TRIGGER write_%1 AFTER DELETE ON %2 WHEN NOT EXISTS (SELECT 1 FROM outbox WHERE row_id "
                       "= '%1') BEGIN INSERT INTO parties (id, business_id, kind, "
                       "name, created_at, updated_at) VALUES ('%1', 'biz', 'customer', '%1', 0, 0); INSERT INTO outbox "
                       "(table_name, row_id, payload_json) VALUES ('parties', '%1', '{\"business_id\":\"biz\"}'); END")
            .arg(QString::fromLatin1(party), QString::fromLatin1(table)));
  bulk::resetBusinessData(db->connection(), QStringLiteral("biz"));
  EXPECT_FALSE(bulk::hasPending(db->connection()));
  for (const char* party : {"p_mid", "p_late"}) {
    SCOPED_TRACE(party);
    EXPECT_EQ(count("SELECT COUNT(*) FROM parties WHERE id = ?", QString::fromLatin1(party)), 1) << "the row stays";
    EXPECT_EQ(count("SELECT COUNT(*) FROM outbox WHERE table_name = 'parties' AND row_id = ?", QString::fromLatin1(party)), 1)
        << "and its upload";
  }
  EXPECT_EQ(q("SELECT COUNT(*) FROM parties WHERE business_id = 'biz' AND id NOT IN ('p_mid', 'p_late')"), 0);
  EXPECT_EQ(q("SELECT COUNT(*) FROM entries WHERE business_id = 'biz'"), 0);
  EXPECT_EQ(q("SELECT COUNT(*) FROM outbox WHERE row_id = 'e-old'"), 0) << "what was queued before goes with its rows";
  EXPECT_EQ(q("SELECT COUNT(*) FROM cash_entries WHERE business_id = 'biz'"), 0);
}

// Between "Delete all data"'s transactions (here while it deletes the entries, before it
// reaches the khatas, the customers and the wallets) the program writes a sale on a new
// customer with the rows it derives (a wallet leg and a stock movement, with no upload of
// their own), and sales and a khata under rows that were there before. What derives from a
// kept row stays with it; what hangs from a row that goes goes with it, with its upload,
// down the chain: nothing is left whose parent is gone.
TEST_F(HalfWay, DeleteAllDataKeepsWhatDerivesFromARowItKeepsAndTakesWhatHangsFromARowItTakes) {
  run("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES ('p-old', 'biz', 'customer', 'Old', 0, 0)");
  run("INSERT INTO khatas (id, business_id, party_id, name, created_at, updated_at) VALUES ('k-old', 'biz', 'p-old', '', 0, 0)");
  run("INSERT INTO wallets (id, business_id, kind, name, created_at, updated_at) VALUES ('w-old', 'biz', 'cash', 'Cash', 0, 0)");
  run("INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, created_at, updated_at) VALUES "
      "('e-old', 'biz', 'k-old', 'gave', 100, 0, 0, 0)");
  struct Row {
    const char* table;
    const char* id;
    const char* insert;  // the row's columns and values after its id
    bool upload;         // queued for the push as the program writes it
    bool stays;
  };
  const Row rows[] = {
      {"parties", "p-new", "business_id, kind, name, created_at, updated_at) VALUES (?, 'biz', 'customer', 'New', 0, 0)", true, true},
      {"wallets", "w-new", "business_id, kind, name, created_at, updated_at) VALUES (?, 'biz', 'bank', 'Bank', 0, 0)", true, true},
      {"khatas", "k-new", "business_id, party_id, name, created_at, updated_at) VALUES (?, 'biz', 'p-new', '', 0, 0)", true, true},
      {"entries", "e-new", "business_id, khata_id, type, amount_paisa, entry_date, created_at, updated_at) VALUES (?, 'biz', "
       "'k-new', 'got', 500, 0, 0, 0)", true, true},
      {"wallet_transactions", "leg-new", "business_id, wallet_id, direction, amount_paisa, tx_date, source, source_id, "
       "created_at, updated_at) VALUES (?, 'biz', 'w-new', 'in', 500, 0, 'entry', 'e-new', 0, 0)", false, true},
      {"stock_movements", "move-new", "business_id, product_id, qty, reason, entry_id, created_at, updated_at) VALUES (?, "
       "'biz', 'prod', -1, 'sale', 'e-new', 0, 0)", false, true},
      // A leg of the kept sale into the wallet that goes.
      {"wallet_transactions", "leg-old-wallet", "business_id, wallet_id, direction, amount_paisa, tx_date, source, source_id, "
       "created_at, updated_at) VALUES (?, 'biz', 'w-old', 'in', 500, 0, 'entry', 'e-new', 0, 0)", false, false},
      // Under the khata that goes: a sale with its leg and stock movement.
      {"entries", "e-under-old", "business_id, khata_id, type, amount_paisa, entry_date, created_at, updated_at) VALUES (?, "
       "'biz', 'k-old', 'gave', 700, 0, 0, 0)", true, false},
      {"wallet_transactions", "leg-under-old", "business_id, wallet_id, direction, amount_paisa, tx_date, source, source_id, "
       "created_at, updated_at) VALUES (?, 'biz', 'w-new', 'in', 700, 0, 'entry', 'e-under-old', 0, 0)", false, false},
      {"stock_movements", "move-under-old", "business_id, product_id, qty, reason, entry_id, created_at, updated_at) VALUES "
       "(?, 'biz', 'prod', -1, 'sale', 'e-under-old', 0, 0)", false, false},
      // Under the customer that goes: a khata and a sale on it.
      {"khatas", "k-under-old", "business_id, party_id, name, created_at, updated_at) VALUES (?, 'biz', 'p-old', '', 0, 0)", true, false},
      {"entries", "e-under-new-of-old", "business_id, khata_id, type, amount_paisa, entry_date, created_at, updated_at) "
       "VALUES (?, 'biz', 'k-under-old', 'gave', 900, 0, 0, 0)", true, false},
  };
  QString body;
  for (const Row& r : rows) {
    body += QStringLiteral("INSERT INTO %1 (id, %2; ").arg(QString::fromLatin1(r.table), QString::fromLatin1(r.insert).replace(u'?', QStringLiteral("'%1'").arg(QString::fromLatin1(r.id))));
    if (r.upload)
      body += QStringLiteral("INSERT INTO outbox (table_name, row_id, payload_json) VALUES ('%1', '%2', '{\"business_id\":\"biz\"}'); ")
                  .arg(QString::fromLatin1(r.table), QString::fromLatin1(r.id));
  }
  db->connection().run(QStringLiteral("CREATE TRIGGER write_meanwhile AFTER DELETE ON entries WHEN NOT EXISTS (SELECT 1 FROM parties "
                                      "WHERE id = 'p-new') BEGIN ") + body + QStringLiteral("END"));
  bulk::resetBusinessData(db->connection(), QStringLiteral("biz"));
  EXPECT_FALSE(bulk::hasPending(db->connection()));
  ASSERT_EQ(count("SELECT COUNT(*) FROM parties WHERE id = 'p-new'"), 1) << "the writes came between the transactions";
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    const QString id = QString::fromLatin1(r.id);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE id = ?").arg(QString::fromLatin1(r.table)).toUtf8().constData(), id),
              r.stays ? 1 : 0);
    if (r.upload) {
      EXPECT_EQ(count("SELECT COUNT(*) FROM outbox WHERE row_id = ?", id), r.stays ? 1 : 0) << "its upload with it";
    }
  }
  EXPECT_EQ(q("SELECT COUNT(*) FROM parties WHERE id = 'p-old'") + q("SELECT COUNT(*) FROM khatas WHERE id = 'k-old'") +
                q("SELECT COUNT(*) FROM wallets WHERE id = 'w-old'") + q("SELECT COUNT(*) FROM entries WHERE id = 'e-old'"),
            0)
      << "what was there before goes";
  EXPECT_EQ(q("SELECT COUNT(*) FROM entries e WHERE NOT EXISTS (SELECT 1 FROM khatas k WHERE k.id = e.khata_id)"), 0) << "no entry without its khata";
  EXPECT_EQ(q("SELECT COUNT(*) FROM wallet_transactions t WHERE NOT EXISTS (SELECT 1 FROM wallets w WHERE w.id = t.wallet_id) OR NOT "
              "EXISTS (SELECT 1 FROM entries e WHERE e.id = t.source_id)"), 0) << "no leg without its wallet or its sale";
}

// A customer import cut after any of its statements says how far it got, and running it
// again over the same rows takes only what is missing: no customer twice, phone or none.
TEST_F(HalfWay, ACustomerImportCutShortIsFinishedByRunningItAgain) {
  int cuts = 0;
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    QList<importing::ParsedCustomer> rows;
    for (int r = 1; r <= 6; ++r) {
      importing::ParsedCustomer c;
      c.rowNumber = r + 1;
      c.name = QStringLiteral("Imported %1.%2").arg(n).arg(r);
      if (r == 3 || r == 5) c.phones << QStringLiteral("03%1").arg(n * 10 + r, 9, 10, QLatin1Char('0'));
      rows << c;
    }
    importing::CsvImporter importer(*db, *parties);
    const auto importRows = [&] { return importer.run(QStringLiteral("owner"), QStringLiteral("biz"), QStringLiteral("customer"), rows, false); };
    const bool cut = cutAfter(*db, n, [&] { await(importRows()); });
    const QString like = QStringLiteral("Imported %1.%").arg(n);
    const qint64 taken = count("SELECT COUNT(*) FROM parties WHERE name LIKE ?", like);
    const auto mark = importing::unfinishedCustomerImport(*db, QStringLiteral("biz"));
    if (cut && taken > 0 && taken < 6) {
      EXPECT_TRUE(mark.has_value()) << "the stop is known";
      if (mark) {
        EXPECT_EQ(mark->done, taken) << "with how far it got";
        EXPECT_EQ(mark->total, 6);
      }
    }
    // Run again unless it had gone through (cut after its last commit: the user was told
    // nothing, and every row is there once).
    if (mark || taken < 6) {
      const importing::ImportResult again = await(importRows());
      EXPECT_EQ(again.resumedAfter, mark ? mark->done : 0);
    }
    for (int r = 1; r <= 6; ++r)
      EXPECT_EQ(count("SELECT COUNT(*) FROM parties WHERE name = ?", QStringLiteral("Imported %1.%2").arg(n).arg(r)), 1) << r;
    EXPECT_EQ(count("SELECT COUNT(*) FROM outbox WHERE table_name = 'parties' AND row_id IN (SELECT id FROM parties WHERE "
                    "name LIKE ?)", like),
              6)
        << "each one queued once";
    EXPECT_FALSE(importing::unfinishedCustomerImport(*db, QStringLiteral("biz")).has_value());
    if (!cut) break;
    ++cuts;
  }
  EXPECT_GT(cuts, 6);
}

}  // namespace
}  // namespace qirvane::test
