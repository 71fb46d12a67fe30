#pragma once
// "/supplier/:id/payment/:pid" and "/suppliers/bazaar/payment/:pid": one supplier
// payment, refund, bonus or bonus cut, read-only and live: the amount and its last
// change, the date, the accounts it moved, method, reference, note, the bill it was
// written with and the proof photo; edit and delete for those who may pay suppliers.
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/watch.h"
#include "core/l10n/strings.h"
#include "core/nav/screen.h"
#include "db/tables/supplier_payments.h"

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace qirvane {

class ProviderContainer;
class SupplierPaymentAccounts;
class SupplierViewRow;
class WalletAppBar;

// The page's title word for a payment: "Bonus" for a bonus or a bonus cut, "Refund" for
// other money in, else "Pay". Money in or any bonus shows in the money-in colour.
QString supplierPaymentTitle(const Strings& s, const db::SupplierPayment& payment);
bool supplierPaymentShowsIn(const db::SupplierPayment& payment);

class SupplierPaymentViewScreen : public Screen {
  Q_OBJECT
 public:
  SupplierPaymentViewScreen(ProviderContainer& container, std::optional<QString> supplierId, QString paymentId, QWidget* parent = nullptr);
  ~SupplierPaymentViewScreen() override;

  enum class Page { locked, empty, payment };
  Page page() const { return page_; }
  QString title() const;
  QLabel* message() const { return message_; }
  QToolButton* editAction() const { return edit_; }
  QToolButton* deleteAction() const { return delete_; }
  QLabel* amountLabel() const { return amount_; }
  QList<SupplierViewRow*> rows() const;
  SupplierPaymentAccounts* accounts() const { return accounts_; }
  // Asks, then moves the payment (and its account entries) to the trash.
  void deletePayment();

 protected:
  void render() override;

 private:
  struct Loaded {
    std::optional<db::SupplierPayment> payment;
    int legCount = 0;
  };
  void buildBody(const db::SupplierPayment& p);
  static QCoro::Task<> deleteTask(QPointer<SupplierPaymentViewScreen> self);

  QPointer<ProviderContainer> container_;
  std::optional<QString> supplierId_;
  QString paymentId_;
  Page page_ = Page::empty;
  Loaded loaded_;
  bool read_ = false;
  QString builtKey_;

  std::shared_ptr<Watch<Loaded>> watch_;
  WalletAppBar* bar_;
  QToolButton* edit_;
  QToolButton* delete_;
  QScrollArea* scroll_;
  QWidget* body_ = nullptr;
  QVBoxLayout* list_ = nullptr;
  QLabel* message_;
  QLabel* amount_ = nullptr;
  SupplierPaymentAccounts* accounts_ = nullptr;
};

void registerSupplierPaymentViewScreen(ProviderContainer& container);

}  // namespace qirvane
