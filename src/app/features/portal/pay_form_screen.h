#pragma once
// "/customer-pay-form": the customer reports a payment made to the shop outside the
// program: the amount, the shop's method it went through, an optional screenshot,
// reference and note, and (with several open khatas) which khata it is for. One
// press of "Submit payment" writes at most one pending submission.
#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QSet>

#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/queries/customer_home_queries.h"
#include "core/nav/screen.h"
#include "db/tables/khatas.h"
#include "db/tables/payment_methods.h"
#include "features/portal/pay_customer.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace qirvane {

class ProviderContainer;
class WalletAppBar;

class CustomerPayFormScreen : public Screen {
  Q_OBJECT
 public:
  // Without `args` the form serves the customer's own party in the active customer business.
  CustomerPayFormScreen(ProviderContainer& container, std::optional<CustomerPayFormArgs> args,
                        QWidget* parent = nullptr);

  // The shop and party the form is built for, once known.
  const std::optional<CustomerPayFormArgs>& args() const { return args_; }
  void chooseMethod(const QString& methodId);  // the chosen one again clears the choice
  std::optional<QString> chosenMethod() const { return methodId_; }
  void chooseKhata(const std::optional<QString>& khataId);
  std::optional<QString> targetKhata() const { return targetKhataId_; }
  // Keeps a staged screenshot (its key and the picked bytes shown meanwhile).
  void setScreenshot(const QString& key, const QByteArray& bytes);
  void removeScreenshot();
  std::optional<QString> screenshotKey() const { return screenshotKey_; }
  // Answers the new submission's id, or none when nothing was written.
  std::optional<QString> submit();

  bool busy() const { return busy_; }
  bool amountError() const { return amountError_; }
  bool methodError() const { return methodError_; }
  bool closedError() const { return closedError_; }
  bool showsClosedNotice() const;
  QString titleText() const;
  QLineEdit* amountField() const { return amount_; }
  QLineEdit* referenceField() const { return reference_; }
  QLineEdit* noteField() const { return note_; }
  QComboBox* khataChoice() const { return khataBox_; }
  QPushButton* submitButton() const { return submit_; }
  QWidget* methodCard(const QString& methodId) const;

 protected:
  void render() override;

 private:
  void start(const CustomerPayFormArgs& args);
  void renderMethods();
  void renderScreenshot();
  void renderKhataChoice();
  static QCoro::Task<> pickScreenshot(QPointer<CustomerPayFormScreen> self);

  QPointer<ProviderContainer> container_;
  bool fromOpener_ = false;
  std::optional<CustomerPayFormArgs> args_;
  bool partyLoading_ = true;

  std::optional<QList<db::PaymentMethod>> methods_;
  std::optional<QList<CustomerKhataCard>> cards_;
  std::optional<db::Khata> watchedKhata_;
  std::optional<QSet<QString>> hiddenKeys_;

  std::optional<QString> methodId_;
  std::optional<QString> screenshotKey_;
  QByteArray screenshotBytes_;
  std::optional<QString> targetKhataId_;
  bool busy_ = false;
  bool amountError_ = false;
  bool methodError_ = false;
  bool closedError_ = false;
  bool picking_ = false;

  WalletAppBar* bar_;
  QLabel* message_;
  QWidget* scroll_;
  QWidget* lateBanner_;
  QLabel* lateText_;
  QWidget* closedNotice_;
  QLabel* closedNoticeText_;
  QLabel* amountLabel_;
  QLineEdit* amount_;
  QAction* amountIcon_;
  QLabel* amountErrorText_;
  QPushButton* prefillChip_;
  QLabel* methodsHeading_;
  QLabel* methodErrorText_;
  QWidget* methodsHost_;
  QVBoxLayout* methodsLayout_;
  QLabel* screenshotHeading_;
  QWidget* screenshotHost_;
  QLabel* referenceLabel_;
  QLineEdit* reference_;
  QLabel* noteLabel_;
  QLineEdit* note_;
  QLabel* khataLabel_;
  QComboBox* khataBox_;
  QLabel* info_;
  QWidget* bottom_;
  QLabel* closedLine_;
  QPushButton* submit_;
  QWidget* loading_;
};

}  // namespace qirvane
