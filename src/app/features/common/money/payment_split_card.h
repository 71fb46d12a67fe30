#pragma once
// The controls through which every money form chooses its payment accounts: PayChip
// (one chip), PaymentAccountChips (the one-account row: cash chip, account chip, an
// optional door) and PaymentSplitCard (one account, or one row per account with its
// amount). They hold no data of their own: every choice goes to the form, which sets
// the new inputs. Accounts are picked through an AccountPicker the host provides.
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "features/common/money/pay_chip_fit.h"
#include "features/common/money/payment_leg_resolver.h"
#include "features/common/money/payment_split_card_logic.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class QVariantAnimation;

namespace qirvane {

// Icons of the chips (names in the vendored icon set).
struct PayChipIcons {
  static QString cash() { return QStringLiteral("outlined/wallet"); }
  static QString drawer() { return QStringLiteral("outlined/storefront"); }
  static QString bank() { return QStringLiteral("filled/wallet"); }
  static QString split() { return QStringLiteral("outlined/swap_horiz"); }
  static QString remove() { return QStringLiteral("round/close"); }
};

struct PayChipLook {
  bool selected = false;
  QString icon;
  QString label;
  std::optional<QString> sub;
  bool enabled = true;
  bool hug = false;
  bool dense = false;
  std::optional<int> rung;
  bool door = false;
  double maxWidth = 10000;
  bool alignStart = false;
  // What a screen reader announces; the label when absent.
  std::optional<QString> semanticLabel;
};

class PayChip : public QWidget {
  Q_OBJECT
 public:
  PayChip(PayChipLook look, std::function<void()> onTap, QWidget* parent = nullptr);
  void setLook(PayChipLook look);
  const PayChipLook& look() const { return look_; }
  const PayChipScale& scale() const;
  // The content's natural width at the chip's rung.
  int contentWidth() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  PayChipLook look_;
  std::function<void()> onTap_;
  // How selected the chip is drawn, 0..1: a change of selection blends over 160 ms.
  qreal shownSelected_ = 0;
  QVariantAnimation* selectAnim_ = nullptr;
};

// Opens the account picker and answers with the chosen wallet (or none when closed).
using AccountPicker =
    std::function<void(QWidget* anchor, const QString& title, const QList<db::Wallet>& candidates,
                       const std::optional<QString>& currentId, bool hideCash,
                       std::function<void(std::optional<db::Wallet>)> done)>;

struct PayRowDoor {
  QString label;
  QString icon;
  std::function<void()> onTap;
  QString key;
};

struct PaymentAccountChipsInputs {
  QString businessId;
  PaymentAccountChoice value;
  std::function<void(const PaymentAccountChoice&)> onChanged;
  bool enabled = true;
  bool showSelection = true;
  std::optional<PayRowDoor> door;
  std::function<void()> onClear;
  QList<db::Wallet> wallets;  // what the viewer may see, in order
  bool hasDrawer = false;
  AccountPicker picker;
};

class PaymentAccountChips : public QWidget {
  Q_OBJECT
 public:
  explicit PaymentAccountChips(PaymentAccountChipsInputs inputs, QWidget* parent = nullptr);
  void setInputs(PaymentAccountChipsInputs inputs);
  PayChip* cashChip() const { return cash_; }
  PayChip* accountChip() const { return account_; }
  PayChip* doorChip() const { return door_; }
  int rung() const { return rung_; }
  QSize sizeHint() const override { return {320, 48}; }

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  void relayout();
  void tapCash();
  void tapAccount();
  QList<db::Wallet> otherAccounts() const;
  bool choiceIsCash() const;

  PaymentAccountChipsInputs in_;
  PayChip* cash_;
  PayChip* account_;
  PayChip* door_;
  int rung_ = 0;
};

struct PaymentSplitCardInputs {
  QString businessId;
  QString title;
  qint64 totalPaisa = 0;
  PaymentSplit value;
  std::function<void(const PaymentSplit&)> onChanged;
  bool enabled = true;
  bool allowSplit = true;
  PaymentDefault paymentDefault = PaymentDefault::cash;
  bool optional = false;
  std::optional<QString> errorText;
  std::function<void(qint64)> onRaiseTotal;
  QList<db::Wallet> wallets;  // the pickable wallets (visible, not archived), in order
  std::optional<QString> cashChipId;
  bool hasDrawer = false;
  QString currency = QStringLiteral("PKR");
  AccountPicker picker;
  // Where the wallets, the cash chip, the drawer and the currency above were read. While
  // it is set, the open card reads them again when the business's wallets or the
  // viewer's rights change, or the shop's row, and draws its words anew when the
  // language changes.
  QPointer<ProviderContainer> container;
};

// Fills the wallets the viewer may pick (live, not archived, in order), what the cash
// chip stands for, whether a live drawer exists and the business's currency from the
// boot's providers, and names the container so the card follows them.
void fillPaymentInputsFrom(ProviderContainer& container, PaymentSplitCardInputs& in);

class PaymentSplitCard : public QWidget {
  Q_OBJECT
 public:
  explicit PaymentSplitCard(PaymentSplitCardInputs inputs, QWidget* parent = nullptr);
  void setInputs(PaymentSplitCardInputs inputs);
  const SplitTotalFollower& follower() const { return follower_; }

 private:
  void rebuild();
  // What decides the card's widgets (not the amounts): while it stays the same, a
  // change is shown on the widgets there, so a field being typed in keeps its focus.
  QString structureKey() const;
  void refreshInPlace();
  void showStatus();
  void pick(const std::optional<PaymentLeg>& current, const QList<PaymentLeg>& taken,
            std::function<void(std::optional<db::Wallet>)> done);
  void addLeg(bool prefill, PaymentSplit base);
  void emitChanged(const PaymentSplit& split, bool follow);
  PayChipLook rowChipLook(const PaymentLeg& leg) const;
  QString rowKey(const PaymentLeg& leg) const;
  // Listens to the named container for the card's business (again after a change).
  void followSources();
  // Reads the wallets, the drawer, the cash chip and the currency again on the next turn
  // and shows them; `words` also builds every control anew in the current language.
  void queueReread(bool words);

  PaymentSplitCardInputs in_;
  SplitTotalFollower follower_;
  QVBoxLayout* layout_;
  QHash<QString, QPointer<QLineEdit>> fields_;
  QString builtKey_;
  QPointer<QLabel> status_;
  QPointer<QLabel> error_;
  QPointer<ProviderContainer> followed_;
  QString followedBusiness_;
  QList<ProviderSubscription> follows_;
  bool rereadQueued_ = false;
  bool rereadWords_ = false;
};

}  // namespace qirvane
