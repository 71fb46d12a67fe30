#pragma once
// A khata's figures as its page shows them, read on one device while a pull and a push
// cross: its lines' sums, its Remaining and its customer's, and every telling of the
// bus read as a screen reads.
#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/repos/entry_repo.h"
#include "support/event_wait.h"
#include "two_devices.h"

namespace qirvane::test {

struct KhataFigures {
  qint64 given = 0;
  qint64 paid = 0;
  qint64 remaining = 0;
  qint64 customer = 0;
  bool agree() const { return given - paid == remaining && remaining == customer; }
  friend bool operator==(const KhataFigures&, const KhataFigures&) = default;
  std::string text() const {
    return QStringLiteral("given %1 paid %2 remaining %3 customer %4").arg(given).arg(paid).arg(remaining).arg(customer).toStdString();
  }
};

inline KhataFigures khataFiguresOf(Device& d, const QString& khata, const QString& customer) {
  auto& c = d.db->connection();
  const auto sum = [&](bool received) {
    return query::scalar<qint64>(c, QStringLiteral("SELECT COALESCE(SUM(amount_paisa), 0) FROM entries WHERE khata_id = ? AND deleted_at IS NULL "
                                                   "AND (type = 'received') = ?"),
                                 khata, received ? 1 : 0);
  };
  KhataFigures f;
  f.given = sum(false);
  f.paid = sum(true);
  f.remaining = query::scalar<qint64>(c, QStringLiteral("SELECT balance_paisa FROM khatas WHERE id = ?"), khata);
  f.customer = query::scalar<qint64>(c, QStringLiteral("SELECT balance_paisa FROM parties WHERE id = ?"), customer);
  return f;
}

// The devices keep the backend's stamps in whole seconds: once this answers true, a write
// reads as newer than every version written before the call.
inline bool nextWholeSecond() {
  const qint64 second = QDateTime::currentSecsSinceEpoch();
  return eventually([&] { return QDateTime::currentSecsSinceEpoch() > second; });
}

// The device's user changes the amount of a payment, with no notice sent.
inline LedgerResult editPaymentTo(Device& d, const QString& actor, const QString& entry, qint64 paisa, const QDateTime& day) {
  EditEntryArgs e;
  e.actorUserId = actor;
  e.amountPaisa = paisa;
  e.date = day;
  e.entryId = entry;
  e.notify = false;
  return EntryRepo(*d.db).editEntry(e);
}

// What a screen is told: `read` again, at the next turn, after each change of what it
// read, every answer kept in order.
template <class T>
class Tellings {
 public:
  Tellings(Device& d, std::function<T()> read) : watched_(d.db->watch<T>(std::move(read))) {
    watched_->listen(&listening_, [this](const T& t) { told.push_back(t); });
  }
  std::vector<T> told;

 private:
  QObject listening_;
  std::shared_ptr<Watch<T>> watched_;
};

}  // namespace qirvane::test
