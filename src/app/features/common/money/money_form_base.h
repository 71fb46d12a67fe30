#pragma once
// What the money forms of the side ledgers (loans, investors, staff) share: the amount
// field with its message, the payment split card with its message, the account
// remembered from the last save, the checks before a save, the legs to write, and
// the question before leaving typed input. Each form gives its own rules: which leg
// is remembered on a tie, which amounts it takes, and where a refusal shows.
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

#include "features/common/money/payment_leg_resolver.h"

class QLabel;
class QVBoxLayout;
class QWidget;

namespace qirvane {

class PaymentSplitCard;
class ProviderContainer;
class Screen;
class Strings;
class WalletAmountField;

// Which wallet is "the" wallet of a split whose largest legs are equal.
enum class MoneyTieRule {
  smallerWalletId,  // the lexicographically smaller wallet id (primaryLegId)
  earlierLeg,       // the leg that comes first
};

// Where a refusal of the repository (or of the cash wallet) is shown.
enum class MoneyRefusalPlace { underAmount, underSplit, snack };

struct MoneyFormRules {
  MoneyTieRule tie = MoneyTieRule::smallerWalletId;
  // Whether a typed 0 is an amount (a form that sets a balance takes it).
  bool allowZero = false;
  MoneyRefusalPlace refusal = MoneyRefusalPlace::underSplit;
  // The device setting that remembers the last account ("loan.lastWalletId").
  QString lastWalletSetting;
  // The prefix of the controls' object names ("loanMoney" gives "loanMoneyAmount", ...).
  QString namePrefix;
};

// A typed amount in paisa, or none when the text holds no digit at all (blank, "abc",
// "."). Separators and letters around digits are ignored; a minus sign is not read.
std::optional<qint64> moneyTypedPaisa(const QString& text);

// The wallet to remember of the legs by the tie rule; none for no legs.
std::optional<QString> rememberedWalletOf(const QList<WalletLeg>& legs, MoneyTieRule tie);

class MoneyFormBase : public QObject {
  Q_OBJECT
 public:
  // The controls are made as children of `body` and added to `layout` in this order:
  // the amount field, its message, then the split card's holder. The owner adds its
  // other controls around them.
  MoneyFormBase(ProviderContainer& container, MoneyFormRules rules, QWidget* body, QVBoxLayout* layout,
                std::function<void()> changed);

  const MoneyFormRules& rules() const { return rules_; }
  WalletAmountField* amountField() const { return amount_; }
  QWidget* cardHolder() const { return cardHolder_; }
  PaymentSplitCard* card() const { return card_; }
  QString amountText() const;
  void setAmountText(const QString& text);
  // The typed amount, 0 when none.
  qint64 amountPaisa() const;

  const PaymentSplit& split() const { return split_; }
  void setSplit(const PaymentSplit& split);
  std::optional<QString> amountError() const { return amountError_; }
  std::optional<QString> splitError() const { return splitError_; }
  void setAmountError(std::optional<QString> text);
  void setSplitError(std::optional<QString> text);
  void clearErrors();

  // A new line's account: the remembered wallet while it is live and not archived (the
  // cash chip when it is the wallet the chip stands for), else the cash chip. Leaves a
  // split that already has legs.
  void prefillAccount();
  // A saved line's account: its live legs as a split.
  void hydrate(const std::optional<QString>& fallbackWalletId, const QString& source, const QString& sourceId);

  // The checks before a save, in order: an amount ("Write the amount"), an account
  // ("Choose where it was paid from"), a complete split ("The parts must add up to
  // {r}"). Sets the message and answers none when one fails.
  std::optional<qint64> checkedAmount(const Strings& s, const QString& currency);
  // The legs to write for the amount; none when the cash wallet cannot be made (the
  // message is set). Remembers the wallet of the legs before the line is written, so
  // the choice stays even when the write is refused.
  std::optional<QList<WalletLeg>> resolveAndRemember(const Strings& s, const QString& actor, const QString& businessId,
                                                     qint64 amountPaisa);
  // Shows a refusal where the rules say.
  void showRefusal(QWidget* screen, const QString& text);

  // Brings the amount field and the card in line with the state: the card shows only
  // while the amount is above 0.
  void render(const QString& title, const QString& currency, const QColor& ink, bool enabled,
              PaymentDefault paymentDefault = PaymentDefault::sticky);

  // The standard question before leaving typed input ("Discard?"), wrapped around the
  // screen; the returned widget is what the route's factory hands to the router.
  static QWidget* guard(ProviderContainer& container, Screen* screen, std::function<bool()> dirty, QWidget* parent,
                        const QString& objectName);

 private:
  QPointer<ProviderContainer> container_;
  MoneyFormRules rules_;
  std::function<void()> changed_;
  WalletAmountField* amount_;
  QLabel* amountErrorLabel_;
  QWidget* cardHolder_;
  PaymentSplitCard* card_ = nullptr;
  PaymentSplit split_;
  std::optional<QString> amountError_, splitError_;
};

}  // namespace qirvane
