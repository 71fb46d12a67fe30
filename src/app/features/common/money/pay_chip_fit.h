#pragma once
// The payment account chips' size rungs and the fitting rule that picks the largest
// rung at which the whole chip row fits its width, and the label rule of a non-cash
// account chip.
#include <QFont>
#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <utility>

#include "core/l10n/strings.h"
#include "db/tables/wallets.h"

namespace qirvane {

struct PayChipScale {
  double chipFont, chipIcon, chipGap, chipPadFill, chipPadHug;
  double doorFont, doorIcon, doorGap, doorPad;
};

// Rung 0 (largest) to 4.
const std::array<PayChipScale, 5>& payChipScales();

struct PayChipNeed {
  QString text;
  double extra = 0;
};

// The chosen account of the one-account row; none is the cash chip.
struct PaymentAccountChoice {
  std::optional<db::Wallet> wallet;
  friend bool operator==(const PaymentAccountChoice& a, const PaymentAccountChoice& b) {
    return (a.wallet ? a.wallet->id() : QString()) == (b.wallet ? b.wallet->id() : QString()) &&
           a.wallet.has_value() == b.wallet.has_value();
  }
  friend size_t qHash(const PaymentAccountChoice& c, size_t seed = 0) {
    return c.wallet ? qHash(c.wallet->id(), seed) : seed;
  }
};

enum class PayCashRow { none, drawer, hand };

// With a live drawer: "hand" when the chosen wallet is the built-in Cash wallet,
// otherwise "drawer"; without a drawer "none".
PayCashRow payCashRowFor(const QString& businessId, bool hasDrawer, const PaymentAccountChoice& choice);

// (title, sub): the trimmed provider name or the display name; "•• " and the last four.
std::pair<QString, std::optional<QString>> paymentChipLabelParts(const Strings& strings, const db::Wallet& wallet);

// The single-line width of the text in bold at fontSize (times the text scale).
double payTextWidth(const QString& text, const QFont& style, double textScale, double fontSize);
double payChipWidth(const PayChipNeed& need, const PayChipScale& scale, const QFont& style, double textScale,
                    bool door = false);
int payChipRung(const QFont& style, const QList<PayChipNeed>& needs, const std::optional<PayChipNeed>& doorNeed,
                double textScale, double maxWidth);

}  // namespace qirvane
