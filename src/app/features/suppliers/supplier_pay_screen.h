/*
 * Holds the state of one supplier money form next to the widgets that show it. The starting
 * choices arrive as one SupplierPayArgs and are kept in args_, while direction, reason, split,
 * date and photo have fields of their own. The inline getters answer straight from those fields.
 * The typed amount has no field here: it is reached through the WalletAmountField that
 * amountField() returns.
 */
#pragma once
// "/supplier/:id/pay", "/supplier/:id/receive", "/supplier/:id/payment/:pid/edit" and the
// bazaar's pay and receive: a payment to a supplier, money that came back, a bonus, or
// a bonus cut from what is owed, new or edited.
#include <QDateTime>
#include <QPointer>

#include <optional>

#include "core/l10n/strings.h"
#include "core/nav/screen.h"
#include "features/common/kit/product_page_aids.h"
#include "features/common/money/payment_leg_resolver.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace qirvane {

class ChipFlow;
class MoneyDirectionSwitch;
class PaymentSplitCard;
class SupplierPhotoRow;
class SupplierPickRow;
class ProviderContainer;
class WalletAmountField;
class WalletAppBar;
class WalletDateTile;
class WalletSaveButton;

// Left at its defaults, this describes a new payment out to the bazaar: no supplier, no payment
// id, receive false.
struct SupplierPayArgs {
  std::optional<QString> supplierId;  // none: the bazaar
  std::optional<QString> paymentId;   // an edit
  bool receive = false;
  std::optional<QString> billId;
  std::optional<QDateTime> date;
};

class SupplierPayScreen : public Screen {
  Q_OBJECT
 public:
  SupplierPayScreen(ProviderContainer& container, SupplierPayArgs args, QWidget* parent = nullptr);
  ~SupplierPayScreen() override;

  bool loaded() const { return loaded_; }
  const QString& direction() const { return direction_; }
  const std::optional<QString>& reason() const { return reason_; }
  void setDirection(bool in);
  void setReason(const std::optional<QString>& reason);
  void setSplit(const PaymentSplit& split);
  WalletAmountField* amountField() const { return amount_; }
  QString amountError() const;
  // No error comes back as an empty string, so a caller tests isEmpty() and not for a missing
  // value.
  QString splitError() const { return splitError_.value_or(QString()); }
  void save();
  const std::optional<QString>& photo() const { return photo_; }
  void setPhoto(const std::optional<QString>& photo);
  // The supplier picker's answer: a supplier, or the bazaar (no party).
  void chooseSupplier(const std::optional<QString>& partyId);
  // Reads args_, so the supplier is held there and has no second copy among the fields.
  const std::optional<QString>& supplierId() const { return args_.supplierId; }
  SupplierPickRow* supplierRow() const { return supplierRow_; }
  SupplierPhotoRow* photoRow() const { return photoRow_; }

 protected:
  void render() override;

 private:
  bool allowed() const;
  void load();
  void refreshSupplier();
  void renderReasons(const Strings& s);
  void renderCard(const Strings& s);
  QString currency() const;
  void pickPhoto();
  void pickSupplier();

  // A QPointer turns null when the container is destroyed, so test it before use in work that may
  // run late.
  QPointer<ProviderContainer> container_;
  SupplierPayArgs args_;
  QString direction_;
  std::optional<QString> reason_;
  bool reasonRowShown_ = false;
  bool directionHidden_ = false;
  QDateTime date_;
  PaymentSplit split_;
  bool legsMissing_ = false;
  bool saving_ = false;
  bool loaded_ = false;
  std::optional<QString> amountError_;
  std::optional<QString> splitError_;
  qint64 owed_ = 0;
  std::optional<QString> supplierName_;
  std::optional<QString> photo_;
  std::optional<QString> loadedReasonKey_;
  QString reasonsShown_;

  // Pointers without an initialiser hold garbage until the constructor assigns them, so nothing
  // may read them before that.
  WalletAppBar* bar_;
  QWidget* body_;
  QScrollArea* scroll_;
  MoneyDirectionSwitch* switch_;
  WalletAmountField* amount_;
  QLabel* amountErrorLabel_;
  QPushButton* payFull_;
  QWidget* reasons_;
  QVBoxLayout* reasonsLayout_;
  QLabel* noAccount_;
  QWidget* cardHolder_;
  // Starts null, unlike the pointers around it, so code can tell whether a split card exists yet.
  PaymentSplitCard* card_ = nullptr;
  SupplierPickRow* supplierRow_;
  WalletDateTile* dateTile_;
  QLineEdit* method_;
  QLineEdit* note_;
  SupplierPhotoRow* photoRow_;
  QLabel* remaining_;
  WalletSaveButton* saveButton_;
  ProductLockView lock_;
};

void registerSupplierPayScreen(ProviderContainer& container);

}  // namespace qirvane
