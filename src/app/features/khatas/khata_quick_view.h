#pragma once
// The khata quick view: one khata at a glance (customer, balance, due state, item)
// with its follow-up actions (call, WhatsApp, a new due date, hide from home, open
// the ledger or the customer), so a list can be worked through without opening
// each ledger.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

#include "core/db/queries/redesign_home_queries.h"
#include "db/tables/installments.h"

namespace qirvane {

class AppDb;
class InstallmentRepo;
class KhataRepo;
class LedgerPermissions;
class ProviderContainer;

// The due pill: "{d}d late", "Due today" or "Due in {n}d"; none without a due date
// or when nothing is owed.
struct QuickViewDue {
  QString text;
  bool late = false;
  bool today = false;
};
std::optional<QuickViewDue> quickViewDue(const KhataBoardItem& item, const QDateTime& now);

// The installment whose due date a new due date moves: the unpaid part due on the
// effective due day, else the earliest unpaid part; none when all are paid.
std::optional<QString> installmentToMove(const QList<db::Installment>& parts,
                                         const std::optional<QDateTime>& effectiveDue);

// Writes a new due date for the item's khata (or its plan's installment). The
// khata's other details are read afresh inside the write, so an edit made
// meanwhile (here or on another device) is kept. False when nothing was written.
bool writeNewDueDate(AppDb& db, KhataRepo& khatas, InstallmentRepo& plans, const LedgerPermissions& perms, const KhataBoardItem& item, const QDateTime& day,
                     const QString& actorUserId);

// The durations of "Hide from home", in seconds.
QList<std::pair<QString, qint64>> snoozeChoices();

// The quick view's content for the item (what the sheet shows).
QWidget* makeKhataQuickView(QWidget* outer, ProviderContainer& container, const KhataBoardItem& item, bool fromHome);

// Opens the quick view over `context`; completes when it closes.
QCoro::Task<> showKhataQuickView(QWidget* context, ProviderContainer& container, KhataBoardItem item,
                                 bool fromHome = false);
// Looks the khata up again and opens its quick view; nothing when it is gone.
QCoro::Task<> reopenKhataQuickView(QWidget* context, ProviderContainer& container, QString khataId, bool fromHome);

// A calendar in a sheet: the picked day at local midnight, or nothing.
QCoro::Task<std::optional<QDateTime>> pickDay(QWidget* context, QDateTime initial, QDate first, QDate last);

}  // namespace qirvane
