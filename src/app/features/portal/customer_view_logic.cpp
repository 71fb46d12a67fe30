/*
 * Turns database rows into the titles, amounts, kinds and tones the customer screens show. Strings
 * and currency are passed in, and so is the current time where lateness matters, so these
 * functions read no provider. Two small helpers are shared: one decides when a khata goes by its
 * number, the other counts the calendar days between two moments.
 */
#include "features/portal/customer_view_logic.h"

#include <QHash>

#include "core/l10n/count_text.h"
#include "core/format/date_format.h"
#include "core/format/khata_phone.h"
#include "core/format/money_format.h"
#include "core/l10n/strings.h"

namespace qirvane {

namespace {
// The name "Khata" says nothing about the item, so it is treated like a hidden one. The comparison
// is exact.
bool customerNumberedForm(const db::Khata& khata, bool itemHidden) { return itemHidden || khata.name() == u"Khata"; }
// Counts local calendar days, not spans of 24 hours: 23:30 to 00:10 the next morning is 1. The
// result is negative when the second moment falls on an earlier day.
qint64 customerDayGap(const QDateTime& from, const QDateTime& to) {
  return from.toLocalTime().date().daysTo(to.toLocalTime().date());
}
}  // namespace

QString customerKhataNumbered(const Strings& s, const db::Khata& khata) {
  return s[Txt::navKhata] + QStringLiteral(" #") + noLabel(khata);
}

QString customerKhataTitle(const Strings& s, const db::Khata& khata, bool itemHidden) {
  return customerNumberedForm(khata, itemHidden) ? customerKhataNumbered(s, khata) : khata.name();
}

// Unlike the title, this keeps the number beside the name: for a khata named Fridge with number 12
// it gives "#12 · Fridge", where customerKhataTitle() gives "Fridge".
QString customerKhataLabel(const Strings& s, const db::Khata& khata, bool itemHidden) {
  if (customerNumberedForm(khata, itemHidden)) return customerKhataNumbered(s, khata);
  return QStringLiteral("#") + noLabel(khata) + QStringLiteral(" · ") + khata.name();
}

bool customerMayOpenKhata(const std::optional<db::Khata>& khata, const std::optional<db::Party>& party,
                          const std::optional<QString>& userId) {
  if (!khata || khata->deletedAt() || khata->hiddenForCustomer()) return false;
  if (!party || party->deletedAt() || party->id() != khata->partyId()) return false;
  // An empty user id is refused first, so it can't match an equally empty link.
  return userId && !userId->isEmpty() && party->linkedUserId() == *userId;
}

// A settlement mark outweighs the type, so a "received" entry that carries one is shown as
// settled. Types other than "received" count as a purchase.
CustomerEntryKind customerEntryKind(const db::Entry& entry) {
  if (entry.settlement() && !entry.settlement()->isEmpty()) return CustomerEntryKind::settled;
  return entry.type() == u"received" ? CustomerEntryKind::received : CustomerEntryKind::purchase;
}

// Leaves out only "gave" entries whose note is exactly this text; the order of the rest is kept.
QList<db::Entry> customerListedEntries(const QList<db::Entry>& entries) {
  QList<db::Entry> out;
  out.reserve(entries.size());
  for (const db::Entry& e : entries)
    if (!(e.type() == u"gave" && e.note().value_or(QString()) == u"Installment profit")) out.append(e);
  return out;
}

CustomerEntryRow customerEntryRow(const Strings& s, const db::Entry& entry, const QString& currency) {
  CustomerEntryRow row;
  row.kind = customerEntryKind(entry);
  // The stored sign is dropped; the kind alone decides whether a plus is shown.
  const QString amount = formatPaisa(qAbs(entry.amountPaisa()), currency);
  switch (row.kind) {
    case CustomerEntryKind::settled:
      row.title = s[Txt::navSettled];
      row.amount = amount;
      break;
    case CustomerEntryKind::received:
      row.title = s[Txt::paid];
      row.amount = QStringLiteral("+") + amount;
      break;
    case CustomerEntryKind::purchase: {
      const QString note = entry.note().value_or(QString()).trimmed();
      row.title = note.isEmpty() ? s[Txt::purchase] : note;
      row.amount = amount;
      break;
    }
  }
  row.date = formatDate(entry.entryDate());
  return row;
}

QString customerBalanceWord(const Strings& s, qint64 balancePaisa) {
  if (balancePaisa > 0) return s[Txt::remaining];
  if (balancePaisa < 0) return s[Txt::inYourFavour];
  return s[Txt::navSettled];
}

// Due on the 3rd and now the 5th gives 2; due today or later gives 0.
int customerDaysLate(const QDateTime& due, const QDateTime& now) { return int(qMax<qint64>(0, customerDayGap(due, now))); }

// The first match wins: closed, then overdue, then next due. A closed khata shows no amount, even
// with an overdue sum on the card.
std::optional<QString> customerKhataChipLabel(const CustomerKhataCard& card, bool closed, const QString& currency,
                                              const Strings& s, const QDateTime& now) {
  const QString sep = QStringLiteral("  ·  ");
  if (closed) return s[Txt::navSettled];
  if (card.overduePaisa > 0) {
    const int d = card.effectiveDue ? customerDaysLate(*card.effectiveDue, now) : 0;
    // Also covers an overdue sum without a due date: the plain word is used, with no day count.
    const QString late = d < 1 ? s[Txt::homeLate]
                               : countText(d, QStringLiteral("{n} ") + keyedText(s, "dayLateLower", "day late"),
                                           QStringLiteral("{n} ") + s[Txt::daysLateLower]);
    return late + sep + formatPaisa(card.overduePaisa, currency);
  }
  if (card.nextDuePaisa > 0 && card.effectiveDue)
    return s[Txt::recDue] + u' ' + formatDateShort(*card.effectiveDue) + sep + formatPaisa(card.nextDuePaisa, currency);
  return std::nullopt;
}

// Here the gap runs from now to the due date, the other way round from customerDaysLate(). Due
// today (0) up to three days ahead is soon, four days is later.
CustomerDueTone customerDueTone(const QDateTime& due, const QDateTime& now) {
  const qint64 d = customerDayGap(now, due);
  if (d < 0) return CustomerDueTone::late;
  return d <= 3 ? CustomerDueTone::soon : CustomerDueTone::later;
}

CustomerPlanFacts customerPlanFacts(const Strings& s, const db::InstallmentPlan& plan,
                                    const QList<db::Installment>& installments) {
  CustomerPlanFacts facts;
  // Leaves before first() below, which needs a list that is not empty.
  if (installments.isEmpty()) return facts;
  // The amount met most often; a tie goes to the one met first.
  QHash<qint64, int> counts;
  for (const db::Installment& i : installments) ++counts[i.amountPaisa()];
  int best = 0;
  for (const db::Installment& i : installments) {
    // Strictly greater is what settles a tie: for 400, 500, 500, 400 both amounts count 2, and 400
    // stays.
    if (counts[i.amountPaisa()] > best) {
      best = counts[i.amountPaisa()];
      facts.installmentPaisa = i.amountPaisa();
    }
  }
  const qint64 n = installments.size();
  // The list is not sorted here, so the caller's order decides which date counts as the first.
  const QDateTime first = installments.first().dueDate();
  if (plan.frequency() == u"monthly") {
    // Each installment of a monthly plan counts as one month, so 12 of them give 12 months.
    facts.dateText = fill(s[Txt::everyMonthDayN], {{QStringLiteral("{n}"), QString::number(first.toLocalTime().date().day())}});
    facts.durationText = countText(s, n, Txt::nMonthsOne, Txt::nMonths);
  } else {
    facts.dateText = plan.frequency() == u"weekly" ? s[Txt::weekly] : formatDate(first);
    facts.durationText = countText(s, n, Txt::nPaymentsOne, Txt::nPayments);
  }
  return facts;
}

QList<CustomerDetailRow> customerDescriptionRows(const QString& description, const QSet<QString>& knownLabelsLower) {
  QList<CustomerDetailRow> rows;
  for (const QString& raw : description.split(u'\n')) {
    const QString line = raw.trimmed();
    if (line.isEmpty()) continue;
    const qsizetype colon = line.indexOf(u':');
    // A colon at either end leaves no label or no value, so the whole line becomes one unlabelled
    // row. Otherwise the first colon splits: "Time: 10:30" gives "Time" and "10:30".
    if (colon <= 0 || colon == line.size() - 1) {
      rows.append({std::nullopt, line});
      continue;
    }
    const QString label = line.left(colon).trimmed();
    // Only the label is lowered here, so the set has to hold lower-case entries. A match drops the
    // whole line, value included.
    if (knownLabelsLower.contains(label.toLower())) continue;
    rows.append({label, line.mid(colon + 1).trimmed()});
  }
  return rows;
}

}  // namespace qirvane
