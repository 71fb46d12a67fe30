#pragma once
// Pieces the supplier pages share: a detail row (icon, small caption over the value, a
// chevron when it opens something), the account lines of a payment (one per wallet leg
// the viewer may see, each opening that wallet at the leg) and the back-to-top corner of
// the long lists.
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "core/db/watch.h"
#include "db/tables/wallet_transactions.h"
#include "db/tables/wallets.h"

class QScrollBar;
class QVBoxLayout;

namespace qirvane {

class AppDb;
class ProviderContainer;
class ScrollTopFab;

// `content` with the back-to-top button over its bottom-right corner, shown once `bar` is
// scrolled more than 320 px; `stage` takes the content's place in the page.
struct SupplierScrollTopStage {
  QWidget* stage = nullptr;
  ScrollTopFab* fab = nullptr;
  QVBoxLayout* corner = nullptr;  // the floating corner's column; more buttons go under the arrow
};
SupplierScrollTopStage supplierScrollTopStage(QWidget* content, QScrollBar* bar, const QString& heroTag, QWidget* parent);

class SupplierViewRow : public QWidget {
  Q_OBJECT
 public:
  SupplierViewRow(QString icon, QString caption, QString value, std::function<void()> onTap, QWidget* parent = nullptr);
  const QString& caption() const { return caption_; }
  const QString& value() const { return value_; }
  void tap();
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  QString icon_;
  QString caption_;
  QString value_;
  std::function<void()> onTap_;
};

// One wallet leg of a payment with its wallet row (none when the row is missing).
struct SupplierPaymentLeg {
  db::WalletTransaction tx;
  std::optional<db::Wallet> wallet;
};
// The payment's live legs in the order they were written.
QList<SupplierPaymentLeg> supplierPaymentLegsOf(AppDb& db, const QString& paymentId);
// The wallet page at one leg.
QString walletLegLocation(const QString& walletId, const QString& txId);

// The accounts a payment moved: nothing without "view_supplier_balances" or without legs
// (a bonus cut has none); a leg whose wallet the viewer may not see is left out.
class SupplierPaymentAccounts : public QWidget {
  Q_OBJECT
 public:
  SupplierPaymentAccounts(ProviderContainer& container, QString paymentId, bool compact, QWidget* parent = nullptr);
  // The wallet names shown, in order.
  QStringList names() const;
  int legCount() const { return legs_.size(); }
  // Opens the wallet of the shown line at index.
  void openLine(int index);

 private:
  void rebuild();
  QPointer<ProviderContainer> container_;
  QString paymentId_;
  bool compact_;
  QList<SupplierPaymentLeg> legs_;
  QList<SupplierPaymentLeg> shown_;
  QVBoxLayout* list_;
  std::shared_ptr<Watch<QList<SupplierPaymentLeg>>> watch_;
};

}  // namespace qirvane
