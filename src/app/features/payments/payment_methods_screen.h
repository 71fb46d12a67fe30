#pragma once
// "/payment-methods": the ways the shop's customers can pay it (bank accounts, mobile
// wallets, QR codes, cash), with the details a customer needs. A tap opens the editor
// sheet; the bin deletes after asking. The fields object keeps its order: the account
// number first, the extra fields as entered, the special instructions last.
#include <QPointer>
#include <QStyledItemDelegate>

#include <memory>
#include <optional>

#include "core/db/background_watch.h"
#include "core/nav/screen.h"
#include "db/tables/payment_methods.h"
#include "features/common/comms/business_list_page.h"
#include "features/common/kit/watched_list_model.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QTextEdit;
class QToolButton;
class QVBoxLayout;

namespace qirvane {

class ProviderContainer;
class Strings;
class WalletAppBar;

using MethodFields = QList<std::pair<QString, QString>>;

// The fields object of a save: "Account Number" (trimmed, when not empty), then each
// extra pair with a name (trimmed; the first of a name wins), then "__instructions".
MethodFields buildMethodFields(const QString& accountNumber, const MethodFields& extras, const QString& instructions);
// The stored fields of a method in their stored order (values that are not text in
// their text form).
MethodFields methodFieldsOf(const db::PaymentMethod& method);
// The row's subtitle: every field but the instructions as "name: value", joined by " · ".
QString methodSubtitle(const db::PaymentMethod& method);
// The icon of a method type; the wallet for an unknown or missing type.
QString paymentTypeIcon(const std::optional<QString>& type);
// The type's display name ("Bank account", "JazzCash", "EasyPaisa", "Raast", "Cash",
// "Other"); none for a method without a type or with one outside that list.
std::optional<QString> paymentTypeName(const Strings& s, const std::optional<QString>& type);

// The editor sheet of one method (none: a new method).
class PaymentMethodEditor : public QWidget {
  Q_OBJECT
 public:
  PaymentMethodEditor(ProviderContainer& container, QString businessId, std::optional<db::PaymentMethod> method,
                      QWidget* parent = nullptr);

  void addExtraField(const QString& name = {}, const QString& value = {});
  void removeExtraField(int index);
  int extraFieldCount() const { return int(extras_.size()); }
  void setQrKey(const std::optional<QString>& key);
  const std::optional<QString>& qrKey() const { return qrKey_; }
  // Saves and closes the sheet; a blank label does nothing. Answers the saved id.
  std::optional<QString> save();
  void pickQr();

 private:
  void renderQr();

  QPointer<ProviderContainer> container_;
  QString businessId_;
  std::optional<db::PaymentMethod> method_;
  std::optional<QString> qrKey_;
  QLineEdit* label_;
  QLineEdit* accountTitle_;
  QLineEdit* accountNumber_;
  QVBoxLayout* extrasBox_;
  QList<std::pair<QLineEdit*, QLineEdit*>> extras_;
  QTextEdit* instructions_;
  QLabel* qrThumb_;
  QPushButton* qrButton_;
  QToolButton* qrClear_;
  QCheckBox* visible_;
};

class PaymentMethodRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  PaymentMethodRowDelegate(const WatchedListModel<db::PaymentMethod>* model, QObject* parent);
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  static QRectF deleteRect(const QRect& rect);

 private:
  const WatchedListModel<db::PaymentMethod>* model_;
};

class PaymentMethodsScreen : public Screen {
  Q_OBJECT
 public:
  explicit PaymentMethodsScreen(ProviderContainer& container, QWidget* parent = nullptr);

  bool allowed() const;
  bool loaded() const { return rows_.loaded(); }
  QList<db::PaymentMethod> rows() const { return model_->rows(); }
  QString messageText() const;
  QPushButton* addButton() const { return add_; }
  QListView* list() const { return list_; }

  void openEditor(const std::optional<QString>& methodId);
  void askDelete(const QString& methodId);

 protected:
  void render() override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void rebuildWatch();
  void placeAdd();

  QPointer<ProviderContainer> container_;
  BusinessRowsWatch<db::PaymentMethod> rows_;
  WalletAppBar* bar_;
  BusinessListFrame frame_;
  QListView* list_;
  WatchedListModel<db::PaymentMethod>* model_;
  QPushButton* add_;
};

void registerPaymentMethodsScreen(ProviderContainer& container);
// Both screens of the shop's side of customer payments.
void registerPaymentScreens(ProviderContainer& container);

}  // namespace qirvane
