#pragma once
// What the customer's screens show, worked out without widgets: khata titles, entry
// rows, balance words, due chips, plan facts and description rows.
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

#include "core/db/queries/customer_home_queries.h"
#include "db/tables/entries.h"
#include "db/tables/installment_plans.h"
#include "db/tables/installments.h"
#include "db/tables/khatas.h"
#include "db/tables/parties.h"

namespace qirvane {

class Strings;

// "Khata #A-7": the word Khata, " #" and the khata number label.
QString customerKhataNumbered(const Strings& s, const db::Khata& khata);
// The numbered form when the item is hidden or the khata is named exactly "Khata",
// else the khata's name (the ledger's title).
QString customerKhataTitle(const Strings& s, const db::Khata& khata, bool itemHidden);
// The numbered form under the same condition, else "#12 · Fridge" (pay label, cards).
QString customerKhataLabel(const Strings& s, const db::Khata& khata, bool itemHidden);

// Whether the signed-in customer may see a khata opened by id: it is live, not hidden
// from customers and belongs to a live party linked to the user.
bool customerMayOpenKhata(const std::optional<db::Khata>& khata, const std::optional<db::Party>& party,
                          const std::optional<QString>& userId);

enum class CustomerEntryKind { settled, received, purchase };
CustomerEntryKind customerEntryKind(const db::Entry& entry);
// The entries a customer is shown: the installment markup lines left out.
QList<db::Entry> customerListedEntries(const QList<db::Entry>& entries);
struct CustomerEntryRow {
  CustomerEntryKind kind = CustomerEntryKind::purchase;
  QString title;
  QString amount;  // "+" before a plain payment
  QString date;
};
CustomerEntryRow customerEntryRow(const Strings& s, const db::Entry& entry, const QString& currency);

// "Remaining", "In your favour" or "Settled" by the sign of a balance.
QString customerBalanceWord(const Strings& s, qint64 balancePaisa);

// Whole calendar days from the due day to today, never below 0.
int customerDaysLate(const QDateTime& due, const QDateTime& now);
// The home card's chip, or none.
std::optional<QString> customerKhataChipLabel(const CustomerKhataCard& card, bool closed, const QString& currency,
                                              const Strings& s, const QDateTime& now);

// The due row's tone: past, within three days, later.
enum class CustomerDueTone { late, soon, later };
CustomerDueTone customerDueTone(const QDateTime& due, const QDateTime& now);

struct CustomerPlanFacts {
  qint64 installmentPaisa = 0;
  QString dateText;
  QString durationText;
  friend bool operator==(const CustomerPlanFacts&, const CustomerPlanFacts&) = default;
};
// Installments in seq order, at least one.
CustomerPlanFacts customerPlanFacts(const Strings& s, const db::InstallmentPlan& plan,
                                    const QList<db::Installment>& installments);

struct CustomerDetailRow {
  std::optional<QString> label;
  QString value;
  friend bool operator==(const CustomerDetailRow&, const CustomerDetailRow&) = default;
};
// The description's lines as rows; a "label: text" line whose label (any case) is one
// of the custom text fields' labels is left to that field's own row.
QList<CustomerDetailRow> customerDescriptionRows(const QString& description, const QSet<QString>& knownLabelsLower);

}  // namespace qirvane
