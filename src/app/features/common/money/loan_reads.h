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

// ---- The board's figures ---------------------------------------------------------------

// What the board shows and filters by for one person, worked out once per read.
struct LoanBoardFigures {
  qint64 balance = 0;
  qint64 deadTotal = 0;           // the written-off lines
  bool anyDead = false;           // a written-off line, whatever its amount
  bool late = false;              // a past-due line on the side of the balance
  std::optional<QDateTime> last;  // the latest line's date
  friend bool operator==(const LoanBoardFigures&, const LoanBoardFigures&) = default;
};
// Person id -> figures; a person without lines has no entry (all zero).
using LoanFiguresMap = QHash<QString, LoanBoardFigures>;

LoanBoardFigures loanBoardFiguresOf(const QList<db::LoanTxn>& mine, const QDateTime& now);
LoanFiguresMap loanBoardFiguresOf(const LoanTxnMap& lines, const QDateTime& now);

// One person's lines of one kind taken together (as a grouped read gives them): the
// summed amount, the latest date, and how many are past due with an amount above and
// below zero. A line's effect is linear in its amount, so the groups give the same
// figures as the lines.
struct LoanKindGroup {
  QString kind;
  qint64 amountPaisa = 0;
  std::optional<QDateTime> last;
  int lateAbove = 0, lateBelow = 0;
};
LoanBoardFigures loanFiguresOfGroups(const QList<LoanKindGroup>& groups);

// One row of the board: the person and their figures.
struct LoanBoardRow {
  db::LoanPerson person;
  LoanBoardFigures figures;
  friend bool operator==(const LoanBoardRow&, const LoanBoardRow&) = default;
};
QList<LoanBoardRow> loanBoardRowsOf(const QList<db::LoanPerson>& people, const LoanFiguresMap& figures);

// Narrows by who, then by the filter's bounds; sorts, in one pass over the figures.
QList<LoanBoardRow> applyLoanFilter(const QList<LoanBoardRow>& rows, const LoanFilter& filter);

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
