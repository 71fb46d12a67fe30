// Performs the crash test's user actions on one account database, printing the index
// of each action once it has been committed. The test kills it at random points.
#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>
#include <memory>
#include <unistd.h>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/repos/entry_repo.h"
#include "core/repos/khata_repo.h"
#include "core/repos/ledger_seams.h"
#include "core/repos/wallet_legs.h"
#include "crash_actions.h"

using namespace qirvane;

namespace {

// Called after an action's repository call has returned, so a printed index means that action
// finished. The reverse doesn't hold: a kill between the commit and this write leaves one finished
// action whose index was never printed.
void said(int i) {
  char line[32];
  // An int takes at most 11 characters with its sign, so with the newline the text fits the buffer
  // and n is its true length: for 7 it is 2.
  const int n = std::snprintf(line, sizeof line, "%d\n", i);
  // One write per line, unbuffered: the test reads it even when we die right after.
  if (::write(1, line, size_t(n)) != n) std::_Exit(3);
}

// Runs at each start and adds its rows only once. The four inserts share one transaction, so the
// business row stands for all of them: without it, a kill after the first insert would leave a
// business that later starts take as complete, with no party or wallets.
void seed(AppDb& db) {
  auto& c = db.connection();
  if (query::scalar<qint64>(c, QStringLiteral("SELECT COUNT(*) FROM businesses WHERE id = 'biz'")) > 0) return;
  db.transaction([&] {
    c.run(QStringLiteral("INSERT INTO businesses (id, owner_id, name, created_at, updated_at) "
                         "VALUES ('biz', 'owner', 'Shop', 0, 0)"));
    c.run(QStringLiteral("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) "
                         "VALUES ('p1', 'biz', 'customer', 'Ali', 0, 0)"));
    c.run(QStringLiteral("INSERT INTO wallets (id, business_id, kind, name, is_cash_default, created_at, updated_at) "
                         "VALUES ('cash', 'biz', 'bank', 'Cash', 1, 0, 0)"));
    c.run(QStringLiteral("INSERT INTO wallets (id, business_id, kind, name, is_cash_default, created_at, updated_at) "
                         "VALUES ('bank', 'biz', 'bank', 'Bank', 0, 0, 0)"));
  });
}

// Everything that varies comes from the arguments, with no clock or random id: action 90 is dated
// 11:30, 90 minutes after 10:00.
AddEntryArgs entryArgs(int i, const QString& khataId, const QString& type, qint64 amount) {
  AddEntryArgs a;
  a.actorUserId = QStringLiteral("owner");
  a.businessId = QStringLiteral("biz");
  a.sourceDeviceId = QStringLiteral("crash");
  a.date = QDateTime(QDate(2026, 1, 1), QTime(10, 0)).addSecs(i * 60);
  a.khataId = khataId;
  a.type = type;
  a.amountPaisa = amount;
  a.id = crash::idFor("entry", i);
  return a;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: crash_worker <database> <actions>\n");
    return 2;
  }
  const QString path = QString::fromLocal8Bit(argv[1]);
  const int actions = std::atoi(argv[2]);
  std::unique_ptr<AppDb> db = AppDb::openFile(path, QStringLiteral("crash"));
  seed(*db);
  EntryRepo entries(*db);
  KhataRepo khatas(*db);
  const OwnerPermissions owner;
  // Empty until an openKhata action fills it, so one has to come before the first sale or payment.
  // Each later openKhata replaces it, and the entries after it go to the newest khata.
  QString khataId;
  for (int i = 0; i < actions; ++i) {
    switch (crash::kindOf(i)) {
      case crash::Kind::openKhata: {
        CreateKhataArgs k;
        k.actorUserId = QStringLiteral("owner");
        k.businessId = QStringLiteral("biz");
        k.partyId = QStringLiteral("p1");
        k.description = crash::khataMarker(i);
        k.openedAt = QDateTime(QDate(2026, 1, 1), QTime(9, 0));
        const CreateKhataResult r = khatas.createKhata(owner, k);
        // Each kind of action has its own exit code, 4 to 8, so the code tells which kind was
        // refused.
        if (!r.id) return 4;
        khataId = *r.id;
        break;
      }
      case crash::Kind::sale:
        if (entries.addEntry(entryArgs(i, khataId, QStringLiteral("gave"), crash::saleAmount(i))).result !=
            LedgerResult::Written)
          return 5;
        break;
      case crash::Kind::splitPayment: {
        // The amount is the sum of the same two parts that become the legs below, so they agree:
        // 300 in cash and 200 by bank make an entry of 500.
        AddEntryArgs a = entryArgs(i, khataId, QStringLiteral("received"), crash::cashPart(i) + crash::bankPart(i));
        a.legs = QList<WalletLeg>{{QStringLiteral("cash"), crash::cashPart(i)}, {QStringLiteral("bank"), crash::bankPart(i)}};
        if (entries.addEntry(a).result != LedgerResult::Written) return 6;
        break;
      }
      case crash::Kind::trash:
        if (entries.moveToTrash(crash::paymentOf(i), QStringLiteral("owner")) != LedgerResult::Written) return 7;
        break;
      case crash::Kind::restore:
        if (entries.restoreFromTrash(crash::paymentOf(i), QStringLiteral("owner")) != LedgerResult::Written) return 8;
        break;
    }
    // Reached only when the action succeeded; a refused one returns above and its index isn't
    // printed.
    said(i);
  }
  db->close();
  return 0;
}
