#pragma once
// Rules that the khata ledger tables keep beyond their column definitions: how an
// entry moves a balance, when a khata's installments may follow its local entries, the
// khata mirror flags of hidden groups, suspected duplicates, installment states,
// reminder markers, call promises and how logged actions are named.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace qirvane {

// ---- khatas and entries ----------------------------------------------------------

// The signed effect of one live entry on its khata's balance: "gave" raises what the
// party owes, "received" (settlements included) lowers it. A type this device does not
// know (a pulled row) counts like "gave", as in every balance the read queries sum, so
// a rebuilt cache and a summed balance never disagree.
qint64 entryBalanceEffect(const QString& type, qint64 amountPaisa);

// Whether a khata's installments may be recomputed from the entries held locally. A
// khata made on this device has every entry here (`entries_local_complete`); otherwise
// the recompute needs the account's whole entry history to be local, or khatas never to
// have been pulled at all. The cached balance does not read the flag: it is summed again
// only on those two account-wide grounds, and otherwise moved by the one change.
struct KhataRebuildBasis {
  bool entriesLocalComplete = false;
  bool fullEntryHistoryLocal = false;
  bool khatasNeverPulled = false;
};
bool mayRebuildKhataFromEntries(const KhataRebuildBasis& basis);

// One membership of a khata in a khata group, with the state of that group.
struct KhataGroupMembershipState {
  bool membershipLive = true;  // member row not soft-deleted
  bool groupLive = true;       // group row not soft-deleted
  bool hidden = false;
  bool hideFromCustomers = false;
};
struct KhataMirrorFlags {
  bool inHiddenGroup = false;
  bool hiddenForCustomer = false;
  friend bool operator==(const KhataMirrorFlags&, const KhataMirrorFlags&) = default;
};
// The two mirror columns of a khata from all of its group memberships: hidden while
// it is a live member of a live hidden group, hidden from customers while one such
// group also hides its khatas from customers.
KhataMirrorFlags khataMirrorFlags(const QList<KhataGroupMembershipState>& memberships);

// The source of an entry for the duplicate check: the recording device, or the
// entry's own id when the device is unknown.
QString entryDuplicateSource(const QString& entryId, const std::optional<QString>& sourceDeviceId);

// One live entry of a group with the same khata, amount and day.
struct DuplicateCandidate {
  QString id;
  std::optional<QString> sourceDeviceId;
  bool resolved = false;  // dup_resolved_at is set
};
// A group is a suspected duplicate while it holds more than one entry from more than
// one source and none of its entries was resolved.
bool isSuspectedDuplicateGroup(const QList<DuplicateCandidate>& group);

// ---- installments ----------------------------------------------------------------

// Pours what the customer paid towards the schedule (received payments less the
// down payment) over the installments in `seq` order; each takes at most its amount.
// A negative amount pours nothing.
QList<qint64> pourInstallmentPayments(qint64 availablePaisa, const QList<qint64>& amountsInSeqOrder);

// The state of one installment: "paid" once covered, "overdue" when its day has
// passed, else "pending" with nothing paid and "partial" with something paid. A khata
// in a hidden group is never turned "overdue" by the date, but one that already is
// stays so.
QString installmentStatus(qint64 amountPaisa, qint64 paidPaisa, const QDate& dueDay, const QDate& today,
                          bool khataInHiddenGroup, const QString& currentStatus);

// ---- reminders -------------------------------------------------------------------

// The `due_at` of a reminder without a date: 2999-12-31 00:00 UTC.
QDateTime reminderNoDueAt();
// Every `due_at` after 2999-01-01 00:00 UTC reads as "no date".
bool reminderHasNoDate(const QDateTime& dueAt);
// The photo keys of `images_json`: the strings of the array, in order; other elements
// are dropped, and text that is not a JSON array gives no photos.
QStringList reminderPhotoKeys(const QString& imagesJson);
// A tag equal to "zakat" or beginning with "zakat:" marks a system zakat reminder.
bool isZakatReminderTag(const std::optional<QString>& tag);
// The id of the reminder tied to an expense, the same on every device.
QString expenseReminderId(const QString& expenseId);

// ---- call logs -------------------------------------------------------------------

struct CallPromise {
  std::optional<QDateTime> promiseDate;   // local midnight of the next call's day
  std::optional<QString> promiseStatus;   // "open"
};
// A "promised" call records the day of its next call as the promised day and an open
// promise; every other outcome records no promise.
CallPromise callPromiseFor(const QString& outcome, const std::optional<QDateTime>& nextCallAt);
// The outcome a call is shown under: the five known words as they are, anything else
// as "no_answer".
QString shownCallOutcome(const QString& outcome);

// ---- edit logs and guarantees ----------------------------------------------------

// Loan people log their edits as "update"; readers take it as "edit".
QString editLogActionRead(const QString& action);
// The history key of a logged change of a guarantee.
QString guaranteeHistoryKey(const QString& action, const std::optional<QString>& status);

}  // namespace qirvane
