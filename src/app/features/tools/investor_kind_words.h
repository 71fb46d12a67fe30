#pragma once
// How every investor screen names a ledger line: its label, the one line on what it
// does, the money form's chip label, its icon and colour; and the typed-amount rules
// of the money form.
#include <QColor>
#include <QList>
#include <QString>

#include <optional>

#include "core/l10n/strings.h"
#include "core/repos/investor_repo.h"

namespace qirvane {

// Each takes the stored kind, so a kind this program does not know still gets words
// ("His khata", no description, a receipt icon).
QString investorKindLabel(const Strings& s, const QString& kind);
QString investorKindSub(const Strings& s, const QString& kind);
QString investorKindIcon(const QString& kind);
// By the line's effect on capital and profit together: above 0 money-in, below 0
// money-out, 0 muted.
QColor investorKindColor(const QString& kind, qint64 amountPaisa);
// "Investment", "Profit", "Investment back"; any other kind its label.
QString investorCategoryLabel(const Strings& s, InvestorTxnKind kind);

// The chips on each side of the money form: money in is an investment; money out is a
// profit payment or money given back.
QList<InvestorTxnKind> investorMoneyCategories(bool in);
// Whether the kind moves money through an account ("in" or "out").
bool investorKindMovesMoney(InvestorTxnKind kind);
// Whether a typed "-" counts: profit added and corrections always, any kind when the
// edited line was stored below zero.
bool investorNegativeAllowed(InvestorTxnKind kind, std::optional<qint64> storedPaisa);
// The amount a typed text stands for: none without a digit; a leading "-" only where
// negatives are allowed, else ignored.
std::optional<qint64> investorTypedAmount(const QString& text, bool negativeAllowed);
// The money form's colour role: a kind whose capital and profit changes cancel, or one
// that moves no money, takes the brand colour; money out the money-out, in the money-in.
enum class InvestorFill { primary, moneyIn, moneyOut };
InvestorFill investorFillOf(InvestorTxnKind kind);

}  // namespace qirvane
