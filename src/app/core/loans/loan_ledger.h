#pragma once
// The arithmetic every loan screen, document and the loan repository share: the line
// kinds and how each is stored, a line's signed effect on the balance, a person's
// balance and gross totals, the board's totals, the late lines and which way money
// moves through Cash & Bank. Pure functions over plain values; the caller passes now.
//
// Sign of a balance: positive, the person owes the shop ("Will get"); negative, the
// shop owes the person ("Will give"); zero, settled.
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace qirvane {

// In this order wherever kinds are listed.
enum class LoanTxnKind { opening, given, taken, repaidIn, repaidOut, dead, adjust };

struct LoanLine {
  QString kind;  // the stored kind text
  qint64 amountPaisa = 0;
};

struct LoanDueLine {
  QString id;
  QString kind;
  qint64 amountPaisa = 0;
  std::optional<QDateTime> dueDate;
  friend bool operator==(const LoanDueLine&, const LoanDueLine&) = default;
};

// Exact, case-sensitive; any other text gives none.
std::optional<LoanTxnKind> loanTxnKindOf(const QString& kind);
// The stored text of a kind ("opening", "given", "taken", "repaid_in", "repaid_out", "dead", "adjust").
QString loanTxnKindKey(LoanTxnKind kind);
// taken and repaid_in count negative, the other five with the amount's own sign,
// an unknown kind 0.
qint64 loanEffectOf(const QString& kind, qint64 amountPaisa);
qint64 loanBalanceOf(const QList<LoanLine>& lines);
// (given, received), both >= 0: the positive and the sizes of the negative effects of
// every line but the written-off ones.
std::pair<qint64, qint64> loanPersonTotals(const QList<LoanLine>& lines);
// (to get, to give) over the people's balances.
std::pair<qint64, qint64> loanBoardTotals(const QList<qint64>& balances);
// The past-due lines on the side of the present balance (`sign`), in input order. A
// line due today is not late; compared by local calendar day.
QList<LoanDueLine> loanOverdueLines(const QList<LoanDueLine>& lines, const QDateTime& now, qint64 sign);
// "out" for given and repaid_out, "in" for taken and repaid_in, none otherwise.
std::optional<QString> loanWalletDirectionOf(const QString& kind);

}  // namespace qirvane
