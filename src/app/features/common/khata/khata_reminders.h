#pragma once
// Payment reminders to customers: the due bucket of a khata, the reminder text, and
// the flows that remind the owners of many khatas (asking whom, reviewing, sending)
// or of one khata from its quick view. Reminders reach customers through their app
// login only; a customer who owes nothing overall is never reminded.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

#include "core/db/queries/customer_home_queries.h"
#include "core/db/queries/redesign_home_queries.h"
#include "core/l10n/strings.h"

namespace qirvane {

class ProviderContainer;

// "late", "today", "soon" (the next seven days) or "due".
QString khataDueBucket(const KhataBoardItem& item, const QDateTime& now);
int dueBucketRank(const QString& bucket);
struct ReminderText {
  QString body, title;
};
ReminderText khataReminderMsg(const Strings& s, const QString& bucket, qint64 amountPaisa, const QString& currency);

struct RemindCandidate {
  QString bucket;
  db::Party party;
  int rank = 0;
};
// One candidate per customer with an owing khata, with his most urgent bucket, in
// order of first appearance.
QList<RemindCandidate> remindCandidates(const QList<KhataBoardItem>& items, const QDateTime& now);
// What a reminder asks for: the overdue amount, else the next due, else the balance;
// nothing when the customer owes nothing overall (the shop would be asking for money
// it owes him).
std::optional<qint64> reminderAmount(const CustomerHomeSummary& s);

// Why a one-khata reminder was not sent.
enum class RemindOneResult { Sent, NoLogin, Cooldown, AlertsOff, NothingOwed, NoBusiness };

// "Remind who?": the group chosen ("all", "late", "today" or "soon"; a group only when
// someone is in it), or none when the sheet is closed.
QCoro::Task<std::optional<QString>> pickAudience(QWidget* context, QList<RemindCandidate> candidates);
// The many-owner flow over the board's (or a group's) khatas.
QCoro::Task<> remindKhataOwners(QWidget* context, ProviderContainer& container, QString businessId, QString currency,
                                QList<KhataBoardItem> items, bool askAudience = true);
// The quick view's one-khata reminder; reports through snacks on `outer`.
QCoro::Task<> remindOne(QWidget* outer, ProviderContainer& container, KhataBoardItem item);
// The decision and the send of the one-khata reminder, without widgets.
RemindOneResult remindOneNow(ProviderContainer& container, const KhataBoardItem& item, const QString& currency,
                             const QDateTime& now);

}  // namespace qirvane
