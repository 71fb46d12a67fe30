/*
 * Builds ledger state for tests in two ways: through the repositories read from the fixture's
 * container, and by raw SQL where rows are inserted directly. The ledger is then opened by route,
 * and its screen is taken from the top of the navigation stack.
 */
#pragma once
// The ledger cards over the shared ledger fixture: storing entries and an installment
// plan for khata k1, opening its ledger and reading an entry back.
#include <QDate>

#include <optional>
#include <tuple>

#include "core/repos/khata_repo.h"
#include "core/repos/party_repo.h"
#include "features/ledger/ledger_screen.h"
#include "ledger_screens_fixture.h"

namespace qirvane::test {

class LedgerCardsTest : public LedgerScreensFixture {
 protected:
  // Stores the entry at 10:00 local time on the given day with notify off, and returns its id. The
  // store must succeed, because the id is dereferenced unchecked.
  QString addStored(const QString& side, qint64 amount, const QString& khataId = QStringLiteral("k1"),
                    std::optional<QString> note = std::nullopt, QDate day = QDate(2024, 3, 4)) {
    AddEntryArgs a;
    a.actorUserId = QStringLiteral("owner");
    a.amountPaisa = amount;
    a.businessId = QStringLiteral("biz");
    a.date = QDateTime(day, QTime(10, 0));
    a.khataId = khataId;
    a.type = side;
    a.note = note;
    a.notify = false;
    return *container->read(entryRepoProvider).addEntry(a).id;
  }
  // Each row is due date, amount, paid amount, in paisa. Two rows become i1 and i2 with seq 1 and
  // 2. Ids are fixed, so a second call would repeat them.
  void plan(const QList<std::tuple<QDate, qint64, qint64>>& rows) {
    run("INSERT INTO installment_plans (id, business_id, khata_id, status, created_at, updated_at) "
        "VALUES ('plan', 'biz', 'k1', 'active', 0, 0)");
    int seq = 1;
    for (const auto& [due, amount, paid] : rows) {
      // Status is 'due' even for a row whose paid amount equals its amount.
      run("INSERT INTO installments (id, business_id, plan_id, seq, due_date, amount_paisa, paid_paisa, status, "
          "created_at, updated_at) VALUES (?, 'biz', 'plan', ?, ?, ?, ?, 'due', 0, 0)",
          QStringLiteral("i%1").arg(seq), seq, QDateTime(due, QTime(12, 0)).toSecsSinceEpoch(), amount, paid);
      ++seq;
    }
  }
  // Khata k1 with every detail its card shows: a description, the owner's private note
  // and a guarantor.
  void giveDetails() {
    run("UPDATE khatas SET description = 'Fridge on credit' WHERE id = 'k1'");
    container->read(khataRepoProvider).setPrivateNote("biz", "k1", "owner", QStringLiteral("pays late"));
    run("INSERT INTO parties (id, business_id, kind, name, linked_user_id, created_at, updated_at) "
        "VALUES ('g1', 'biz', 'guarantor', 'Bilal', NULL, 0, 0)");
    container->read(partyRepoProvider).setKhataGuarantors("owner", "biz", {"g1"}, "k1");
  }
  // Appends extra to the path unchanged; returns null if the top screen is not a LedgerScreen, so
  // callers assert it.
  LedgerScreen* openLedger(const QString& extra = {}) {
    AppRouter::instance().pushLocation(QStringLiteral("/ledger/k1") + extra);
    test::settle(8);
    return qobject_cast<LedgerScreen*>(stack->top());
  }
  // The id must name a stored entry, since the query result is dereferenced directly.
  db::Entry entry(const QString& id) {
    return *query::queryOne<db::EntriesTable>(db->connection(), QStringLiteral("SELECT * FROM entries WHERE id = ?"), id);
  }
};

}  // namespace qirvane::test
