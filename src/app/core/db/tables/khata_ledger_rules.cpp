/*
 * Turns column values handed in by the caller into derived amounts, states, flags and keys,
 * without touching a database or a clock: the current day comes in as an argument. Texts outside
 * the known words fall through to a default branch instead of failing. isSuspectedDuplicateGroup
 * relies on entryDuplicateSource for what counts as one origin, and reminder ids and the dateless
 * marker come from shared helpers.
 */
#include "khata_ledger_rules.h"

#include <QSet>
#include <nlohmann/json.hpp>

#include "core/reminders/reminder_rules.h"
#include "core/util/time_util.h"
#include "core/util/uuid.h"

namespace qirvane {

qint64 entryBalanceEffect(const QString& type, qint64 amountPaisa) {
  return type == QLatin1String("received") ? -amountPaisa : amountPaisa;
}

bool mayRebuildKhataFromEntries(const KhataRebuildBasis& basis) {
  return basis.entriesLocalComplete || basis.fullEntryHistoryLocal || basis.khatasNeverPulled;
}

KhataMirrorFlags khataMirrorFlags(const QList<KhataGroupMembershipState>& memberships) {
  KhataMirrorFlags flags;
  for (const auto& m : memberships) {
    // All three conditions must hold before hideFromCustomers is looked at, so hiddenForCustomer
    // is never set without inHiddenGroup.
    if (!m.membershipLive || !m.groupLive || !m.hidden) continue;
    flags.inHiddenGroup = true;
    if (m.hideFromCustomers) flags.hiddenForCustomer = true;
  }
  return flags;
}

QString entryDuplicateSource(const QString& entryId, const std::optional<QString>& sourceDeviceId) {
  return sourceDeviceId ? *sourceDeviceId : entryId;
}

bool isSuspectedDuplicateGroup(const QList<DuplicateCandidate>& group) {
  if (group.size() < 2) return false;
  QSet<QString> sources;
  for (const auto& e : group) {
    // One resolved entry clears the whole group, not just itself.
    if (e.resolved) return false;
    sources.insert(entryDuplicateSource(e.id, e.sourceDeviceId));
  }
  // Two entries from one device give one source and pass as intended repeats; two entries without
  // a device give two sources, their own ids, and are suspected.
  return sources.size() > 1;
}

QList<qint64> pourInstallmentPayments(qint64 availablePaisa, const QList<qint64>& amountsInSeqOrder) {
  QList<qint64> paid;
  paid.reserve(amountsInSeqOrder.size());
  qint64 left = availablePaisa > 0 ? availablePaisa : 0;
  for (qint64 amount : amountsInSeqOrder) {
    // With 250 available, amounts 100, 100, 100 take 100, 100, 50. A zero or negative amount takes
    // 0, so it can't raise what is left, and its slot stays in the result to keep indexes aligned
    // with the input.
    const qint64 take = amount > 0 ? std::min(amount, left) : 0;
    paid.append(take);
    left -= take;
  }
  return paid;
}

QString installmentStatus(qint64 amountPaisa, qint64 paidPaisa, const QDate& dueDay, const QDate& today,
                          bool khataInHiddenGroup, const QString& currentStatus) {
  // Tested before the date, so a covered installment stays "paid" however old its due day is.
  if (paidPaisa >= amountPaisa) return QStringLiteral("paid");
  // An installment due today is not late yet. Lateness also wins over "partial" below.
  const bool late = khataInHiddenGroup ? currentStatus == QLatin1String("overdue") : dueDay < today;
  if (late) return QStringLiteral("overdue");
  return paidPaisa > 0 ? QStringLiteral("partial") : QStringLiteral("pending");
}

// One marker for the whole program: the reminder rules own it.
QDateTime reminderNoDueAt() { return kNoDueAt(); }

bool reminderHasNoDate(const QDateTime& dueAt) { return isNoDueSentinel(dueAt); }

QStringList reminderPhotoKeys(const QString& imagesJson) {
  QStringList keys;
  // With exceptions off, malformed text yields a discarded value, which fails the array test
  // below.
  const auto parsed = nlohmann::json::parse(imagesJson.toStdString(), nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_array()) return keys;
  for (const auto& element : parsed) {
    if (element.is_string()) keys.append(QString::fromStdString(element.get<std::string>()));
  }
  return keys;
}

bool isZakatReminderTag(const std::optional<QString>& tag) {
  return tag && (*tag == QLatin1String("zakat") || tag->startsWith(QLatin1String("zakat:")));
}

QString expenseReminderId(const QString& expenseId) {
  // The prefix is part of the hashed name; changing it would give existing expenses different
  // reminder ids.
  return uuidV5Url(QStringLiteral("qirvane:expense:reminder:") + expenseId);
}

CallPromise callPromiseFor(const QString& outcome, const std::optional<QDateTime>& nextCallAt) {
  if (outcome != QLatin1String("promised")) return {};
  CallPromise promise;
  // Without a next call the promise is still opened, only without a date.
  if (nextCallAt) promise.promiseDate = localMidnight(*nextCallAt);
  promise.promiseStatus = QStringLiteral("open");
  return promise;
}

QString shownCallOutcome(const QString& outcome) {
  static const QStringList kKnown = {QStringLiteral("promised"), QStringLiteral("no_answer"),
                                     QStringLiteral("other_person"), QStringLiteral("paying_now"),
                                     QStringLiteral("due_date_changed")};
  return kKnown.contains(outcome) ? outcome : QStringLiteral("no_answer");
}

QString editLogActionRead(const QString& action) {
  return action == QLatin1String("update") ? QStringLiteral("edit") : action;
}

QString guaranteeHistoryKey(const QString& action, const std::optional<QString>& status) {
  // A creation is named before the status is read, whatever the status says.
  if (action == QLatin1String("create")) return QStringLiteral("guarantee_requested");
  if (status == QStringLiteral("removed")) return QStringLiteral("guarantor_removed");
  if (status == QStringLiteral("accepted")) return QStringLiteral("guarantee_accepted");
  // Reached by every other status, a missing one included.
  return QStringLiteral("guarantor_restored");
}

}  // namespace qirvane
