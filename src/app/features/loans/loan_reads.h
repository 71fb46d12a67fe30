#pragma once
// What the loan screens derive from the live people and lines: a person's balance,
// late lines and write-offs from the grouped lines, the late-loan count, the board's
// "who" choice, the text search, and the board and line filters. Pure functions; the
// caller passes now.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

#include "core/loans/loan_ledger.h"
#include "db/tables/loan_people.h"
#include "db/tables/loan_txns.h"

namespace qirvane {

// Person id -> that person's live lines, in store order. A person without lines has no entry.
using LoanTxnMap = QHash<QString, QList<db::LoanTxn>>;

enum class LoanWho { all, willGet, willGive, overdue, closed, dead };

struct LoanOverdueSummary {
  int loans = 0;   // late lines
  int people = 0;  // people with at least one late line
  friend bool operator==(const LoanOverdueSummary&, const LoanOverdueSummary&) = default;
};

QList<LoanLine> loanLinesOf(const QList<db::LoanTxn>& txns);
QList<LoanDueLine> loanDueLinesOf(const QList<db::LoanTxn>& txns);

qint64 loanBalanceFor(const LoanTxnMap& lines, const QString& personId);
QList<LoanDueLine> loanOverdueFor(const LoanTxnMap& lines, const QString& personId, const QDateTime& now);
qint64 loanDeadTotalFor(const LoanTxnMap& lines, const QString& personId);
LoanOverdueSummary loanOverdueCountOf(const QList<db::LoanPerson>& people, const LoanTxnMap& lines,
                                      const QDateTime& now);

// "get", "give", "overdue", "closed", "dead"; anything else all.
LoanWho loanWhoOf(const std::optional<QString>& text);
// The route's text of a choice ("" for all).
QString loanWhoText(LoanWho who);
QList<db::LoanPerson> applyLoanWho(const QList<db::LoanPerson>& people, LoanWho who, const QDateTime& now,
                                   const LoanTxnMap& lines);
// Name or address containing the trimmed, lower-cased query, or a phone or WhatsApp
// number containing the query's normalised digits.
QList<db::LoanPerson> filterLoanPeople(const QList<db::LoanPerson>& people, const QString& query);

// ---- Filters -------------------------------------------------------------------------

struct LoanFilter {
  LoanWho who = LoanWho::all;
  bool hideSettled = false;
  std::optional<QDate> from, to;
  std::optional<qint64> minPaisa, maxPaisa;
  QString sort = QStringLiteral("amount");  // "amount", "name", "recent"

  struct Changes {
    std::optional<LoanWho> who;
    std::optional<bool> hideSettled;
    std::optional<QDate> from, to;
    std::optional<qint64> minPaisa, maxPaisa;
    std::optional<QString> sort;
    bool clearDates = false;
    bool clearAmounts = false;
  };
  LoanFilter copyWith(const Changes& c) const;
  bool active() const { return activeCount() > 0; }
  int activeCount() const;
  friend bool operator==(const LoanFilter&, const LoanFilter&) = default;
};
size_t qHash(const LoanFilter& f, size_t seed = 0);

struct LoanEntryFilter {
  std::optional<QString> side;  // "gave" or "received"
  bool withPhoto = false;
  std::optional<QDate> from, to;
  QString sort = QStringLiteral("recent");  // "recent", "oldest", "amount"

  struct Changes {
    std::optional<QString> side;
    std::optional<bool> withPhoto;
    std::optional<QDate> from, to;
    std::optional<QString> sort;
    bool clearSide = false;
    bool clearDates = false;
  };
  LoanEntryFilter copyWith(const Changes& c) const;
  bool active() const { return activeCount() > 0; }
  int activeCount() const;
  friend bool operator==(const LoanEntryFilter&, const LoanEntryFilter&) = default;
};
size_t qHash(const LoanEntryFilter& f, size_t seed = 0);

// Narrows by who, then by the filter's bounds; sorts. Each person's balance and last
// movement are worked out once per call.
QList<db::LoanPerson> applyLoanFilter(const QList<db::LoanPerson>& people, const LoanFilter& filter,
                                      const QDateTime& now, const LoanTxnMap& lines);
QList<db::LoanTxn> applyLoanEntryFilter(const QList<db::LoanTxn>& lines, const LoanEntryFilter& filter);

// ---- The person's stored lists --------------------------------------------------------

struct LoanGuarantor {
  QString id;    // a party id, or another loan person's id
  QString name;  // as the picker gave it
  friend bool operator==(const LoanGuarantor&, const LoanGuarantor&) = default;
};

QString encodeLoanPhones(const QStringList& numbers);
QStringList decodeLoanPhones(const QString& text);
QString encodeLoanGuarantors(const QList<LoanGuarantor>& guarantors);
QList<LoanGuarantor> decodeLoanGuarantors(const QString& text);
QSet<QString> loanGuarantorExcludeIds(const QList<LoanGuarantor>& guarantors, const std::optional<QString>& linkedPartyId,
                                      const std::optional<QString>& editedPersonId, const QSet<QString>& twinPartyIds);
// The string items of a JSON array, in order; anything else gives none.
QStringList decodeLoanPhotos(const std::optional<QString>& text);

}  // namespace qirvane
