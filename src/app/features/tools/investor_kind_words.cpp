/*
 * Turns a ledger line's kind, which is stored as text, into the words, icon and colour shown for
 * it, and sets the sign and digit rules for amounts typed into the money form. One constant table
 * holds the words, and label, description and icon are found through the same lookup, with general
 * wording when no row matches. Colour and fill are not in the table: they follow from the effect
 * and the wallet direction that the shared investor code gives for a kind. Nothing here keeps
 * state, so calls may come in any order.
 */
#include "features/tools/investor_kind_words.h"

#include "core/repos/money_directions.h"
#include "core/theme/qirvane_theme.h"
#include "core/tools/investor_math.h"
#include "core/format/money_format.h"

namespace qirvane {

namespace {
// One row of words. The members point at string literals, so they stay valid for the whole
// program; each key travels with the fallback text that keyedText is given beside it.
struct InvestorWords {
  const char* kind;
  const char* labelKey;
  const char* labelFallback;
  const char* subKey;
  const char* subFallback;
  const char* icon;
};
// A kind without a row here still works but shows the general fallback words. The kind texts must
// equal the stored ones exactly, since the comparison is case-sensitive.
constexpr InvestorWords kInvestorWords[] = {
    {"opening", "invKindOpening", "Starting money", "invKindOpeningSub",
     "What he already had in the shop when you added him", "outlined/flag"},
    {"invest_in", "invKindInvestIn", "Money added", "invKindInvestInSub", "He put more money into the shop",
     "round/south_west"},
    {"invest_out", "invKindInvestOut", "Money returned", "invKindInvestOutSub", "He took some of his money back",
     "round/north_east"},
    {"profit_add", "invKindProfitAdd", "Profit added", "invKindProfitAddSub",
     "You owe him this profit. No money moves anywhere.", "round/trending_up"},
    {"profit_pay", "invKindProfitPay", "Profit paid", "invKindProfitPaySub", "You are giving him his profit now",
     "outlined/payments"},
    {"profit_to_invest", "invKindProfitToInvest", "Profit kept as investment", "invKindProfitToInvestSub",
     "His profit stays in the shop and becomes his investment", "round/refresh"},
    {"adjust", "invKindAdjust", "Correction", "invKindAdjustSub", "Fix a wrong number, without moving any money",
     "round/tune"},
};
// Answers a pointer into the constant table, or null for an unknown kind, so callers test it
// before reading a member.
const InvestorWords* investorWordsOf(const QString& kind) {
  for (const InvestorWords& w : kInvestorWords)
    if (kind == QLatin1String(w.kind)) return &w;
  return nullptr;
}
}  // namespace

QString investorKindLabel(const Strings& s, const QString& kind) {
  const InvestorWords* w = investorWordsOf(kind);
  return w ? keyedText(s, w->labelKey, w->labelFallback) : keyedText(s, "invKhata", "His khata");
}

QString investorKindSub(const Strings& s, const QString& kind) {
  const InvestorWords* w = investorWordsOf(kind);
  return w ? keyedText(s, w->subKey, w->subFallback) : QString();
}

QString investorKindIcon(const QString& kind) {
  const InvestorWords* w = investorWordsOf(kind);
  return w ? QString::fromLatin1(w->icon) : QStringLiteral("outlined/receipt_long");
}

// Only the sum counts: a line that adds 500 to capital and takes 500 from profit gives 0 and is
// muted, although both figures moved.
QColor investorKindColor(const QString& kind, qint64 amountPaisa) {
  const InvestorEffect e = effectOf(kind, amountPaisa);
  const qint64 sum = e.capitalPaisa + e.profitPaisa;
  if (sum == 0) return sky().muted;
  return sum < 0 ? money().negative : money().positive;
}

// The three kinds offered as chips get their own short names here; the default branch goes back
// through the stored text to the table's label.
QString investorCategoryLabel(const Strings& s, InvestorTxnKind kind) {
  switch (kind) {
    case InvestorTxnKind::investIn: return keyedText(s, "invCatInvestment", "Investment");
    case InvestorTxnKind::profitPay: return keyedText(s, "invCatProfit", "Profit");
    case InvestorTxnKind::investOut: return keyedText(s, "invCatInvestBack", "Investment back");
    default: return investorKindLabel(s, investorTxnKindText(kind));
  }
}

QList<InvestorTxnKind> investorMoneyCategories(bool in) {
  if (in) return {InvestorTxnKind::investIn};
  return {InvestorTxnKind::profitPay, InvestorTxnKind::investOut};
}

bool investorKindMovesMoney(InvestorTxnKind kind) {
  return investorWalletDirectionOf(investorTxnKindText(kind)).has_value();
}

// The second rule lets a line stored at -500 be edited without losing its sign; a stored 0 or a
// new line does not qualify.
bool investorNegativeAllowed(InvestorTxnKind kind, std::optional<qint64> storedPaisa) {
  if (kind == InvestorTxnKind::profitAdd || kind == InvestorTxnKind::adjust) return true;
  return storedPaisa && *storedPaisa < 0;
}

// Without a digit the answer is none, so "-" or a blank field stays distinct from a typed "0".
// "-250" gives the negated paisa of 250 when negatives are allowed and the positive amount when
// they are not.
std::optional<qint64> investorTypedAmount(const QString& text, bool negativeAllowed) {
  const QString t = text.trimmed();
  bool digit = false;
  for (QChar c : t)
    if (c >= u'0' && c <= u'9') digit = true;
  if (!digit) return std::nullopt;
  const qint64 paisa = paisaFromText(t);
  return negativeAllowed && t.startsWith(QLatin1Char('-')) ? -paisa : paisa;
}

InvestorFill investorFillOf(InvestorTxnKind kind) {
  const QString key = investorTxnKindText(kind);
  // An amount of 1 is enough as a probe: only whether the two changes cancel matters here, not
  // their size.
  const InvestorEffect e = effectOf(key, 1);
  if (e.capitalPaisa + e.profitPaisa == 0) return InvestorFill::primary;
  const auto dir = investorWalletDirectionOf(key);
  if (!dir) return InvestorFill::primary;
  return *dir == u"out" ? InvestorFill::moneyOut : InvestorFill::moneyIn;
}

}  // namespace qirvane
