/*
 * Drives a ledger page through the router and feeds it through the entry repository, so the screen
 * shows what the application's own code stored. openLedger, many and scrollToEnd settle before
 * returning; addStored leaves that to its caller.
 */
#pragma once
// The ledger screen over the shared ledger fixture: opening khata k1's ledger at a
// width, storing entries, and scrolling to the end of the list.
#include <QScrollArea>
#include <QScrollBar>

#include <optional>

#include "core/nav/route_table.h"
#include "core/repos/wallet_ops.h"
#include "features/ledger/ledger_screen.h"
#include "ledger_screens_fixture.h"

namespace qirvane::test {

class LedgerScreenTest : public LedgerScreensFixture {
 protected:
  LedgerScreen* openLedger(std::optional<FocusTarget> focus = std::nullopt, int width = 1000) {
    window->resize(width, 760);
    QString loc = QStringLiteral("/ledger/k1");
    if (focus) loc = focusLocation(loc, focus->id, focus->kind);
    AppRouter::instance().pushLocation(loc);
    test::settle(8);
    // Another page type on top gives null: the expectation records a failure without stopping, so
    // null still reaches the caller.
    auto* s = qobject_cast<LedgerScreen*>(stack->top());
    EXPECT_TRUE(s);
    return s;
  }
  QString addStored(const QString& side, qint64 amount, std::optional<QList<WalletLeg>> legs = std::nullopt,
                    const QString& khataId = QStringLiteral("k1"), int day = 4) {
    AddEntryArgs a;
    a.actorUserId = QStringLiteral("owner");
    a.amountPaisa = amount;
    a.businessId = QStringLiteral("biz");
    a.date = QDateTime(QDate(2024, 3, 1).addDays(day), QTime(10, 0));
    a.khataId = khataId;
    a.type = side;
    a.legs = legs;
    a.notify = false;
    return *container->read(entryRepoProvider).addEntry(a).id;
  }
  // One transaction holds all n inserts. Dates run backwards from n days before 1 March 2024:
  // many(3) stores 100, 101 and 102 paisa on 27, 26 and 25 February, so larger amounts are older.
  void many(int n) {
    db->transaction([&] {
      for (int i = 0; i < n; ++i) addStored(QStringLiteral("gave"), 100 + i, std::nullopt, QStringLiteral("k1"), -n - i);
    });
    test::settle();
  }
  void scrollToEnd(LedgerScreen* s) {
    auto* area = s->findChild<QScrollArea*>(QStringLiteral("ledgerScroll"));
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    s->maybeGrow();
    test::settle();
  }
};

}  // namespace qirvane::test
