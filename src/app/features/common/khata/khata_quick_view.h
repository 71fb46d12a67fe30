#pragma once
// The khata quick view: one khata at a glance (customer, balance, due state, item)
// with its follow-up actions (call, WhatsApp, a new due date, hide from home, open
// the ledger or the customer), so a list can be worked through without opening
// each ledger.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

#include "core/db/queries/redesign_home_queries.h"
#include "core/db/queries/phase1_queries.h"
#include "core/l10n/strings.h"
#include "db/tables/call_logs.h"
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

// The call sheets the quick view opens (the last-call line, "Next call"); set by the
// calls feature. While one is missing its control is left inert.
struct QuickViewCallSheets {
  std::function<QCoro::Task<>(QWidget* context, QString partyId)> history;
  // True when a next call was saved.
  std::function<QCoro::Task<bool>(QWidget* context, QStringList khataIds, QString partyId)> nextCall;
};
QuickViewCallSheets& quickViewCallSheets();

// "Guarantees {n} khatas of {name}": the first owner alone, or with " +" and the
// number of other owners (owners counted in the list's order).
QString quickViewGuaranteesLine(const Strings& s, const QList<GuaranteedKhata>& list);
// "No calls yet", or "Last call" with the day and the call's note in quotes.
QString quickViewLastCallLine(const Strings& s, const std::optional<db::CallLog>& call);

// The "open" section of a route location ("/ledger/k1?open=schedule").
struct OpenSection {
  static std::optional<QString> of(const QString& location);
  static QString on(const QString& location, const QString& section);
};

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
