/*
 * Turns the worth components into the rows of the breakdown. A fixed table gives each part its
 * key, texts, look and route, and its order is the order on screen. buildWorthParts walks that
 * table, leaves out parts that are not enabled, and works out each amount and whether it adds or
 * takes away.
 */
#include "features/common/money/worth_parts.h"

#include <cstdlib>

#include "core/l10n/strings.h"

namespace qirvane {

namespace {
struct WorthPartSpec {
  const char* key;
  const char* label;  // keyed text, or none for cash
  const char* sub;
  const char* icon;
  const char* color;
  const char* route;
};
// The keys must match those that worthPartOf, worthPartAdds and the enabled set use.
const WorthPartSpec kWorthWorthPartSpecs[] = {
    {"cash", nullptr, nullptr, "outlined/account_balance_wallet", "#0EA5E9", "/wallets"},
    {"custlena", "nwCustLena", "nwCustLenaSub", "outlined/groups", "#10B981", "/khatas"},
    {"suppliers", "nwSuppliers", "nwSuppliersSub", "outlined/local_shipping", "#14B8A6", "/suppliers"},
    {"loans", "nwLoans", "nwLoansSub", "outlined/volunteer_activism", "#84CC16", "/loans"},
    {"stock", "nwStock", "nwStockSub", "outlined/inventory_2", "#F59E0B", "/products"},
    {"staffadv", "nwStaffAdv", "nwStaffAdvSub", "outlined/badge", "#06B6D4", "/employees"},
    {"custdena", "nwCustDena", "nwCustDenaSub", "outlined/assignment_return", "#F97316", "/khatas"},
    {"salarydue", "nwSalaryDue", "nwSalaryDueSub", "outlined/payments", "#EC4899", "/employees"},
};

}  // namespace

QList<WorthPart> buildWorthParts(const WorthComponents& c, bool withRoutes, const QSet<QString>& enabled, const Strings& s) {
  QList<WorthPart> out;
  for (const WorthPartSpec& spec : kWorthWorthPartSpecs) {
    const QString key = QString::fromLatin1(spec.key);
    if (!enabled.contains(key)) continue;
    WorthPart p;
    p.key = key;
    p.label = spec.label ? keyedText(s, spec.label, spec.label) : QStringLiteral("Cash & Bank");
    p.sub = spec.sub ? keyedText(s, spec.sub, spec.sub) : QString();
    p.icon = QString::fromLatin1(spec.icon);
    p.color = QColor(QString::fromLatin1(spec.color));
    // A part without an amount shows as 0.
    const qint64 v = worthPartOf(c, key).value_or(0);
    // These two can go either way, so the sign of the amount decides: -500 shows as 500 with adds
    // false, and 0 counts as adding. The other parts keep a direction set by their key.
    const bool signedPart = key == u"suppliers" || key == u"loans";
    p.paisa = signedPart ? std::abs(v) : v;
    p.adds = signedPart ? v >= 0 : worthPartAdds(key).value_or(true);
    if (withRoutes) p.route = QString::fromLatin1(spec.route);
    out << p;
  }
  return out;
}

}  // namespace qirvane
