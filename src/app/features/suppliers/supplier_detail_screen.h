#pragma once
// "/supplier/:id": one supplier's page: who he is, what is still to pay him today, the
// big buttons for the common actions, and the timeline of bills, returns, payments,
// refunds, bonuses, balance corrections and the starting balance.
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/background_watch.h"
#include "core/db/watch.h"
#include "core/nav/screen.h"
#include "db/tables/parties.h"
#include "db/tables/supplier_corrections.h"
#include "db/tables/party_phones.h"
#include "features/common/kit/watched_list_model.h"
#include "features/suppliers/supplier_detail_logic.h"

class QHBoxLayout;
class QLabel;
class QListView;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace qirvane {

class ProviderContainer;
class WalletAppBar;

// An outlined button with an accent icon before a one-line label.
QPushButton* supplierFaceButton(const QString& icon, const QString& label, std::function<void()> onTap, QWidget* parent);

// The big buttons: "Purchase" and "Pay" on one line, "Return" and "Money came back" on
// the next, each only with its right (a location left empty leaves its button out).
struct SupplierButtonRoutes {
  QString purchase, pay, returns, receive;
};
void fillSupplierButtons(QWidget* holder, const Strings& s, const SupplierButtonRoutes& routes);

// The balance card: still to pay today, the totals and the starting-balance notes.
class SupplierBalanceCard : public QWidget {
  Q_OBJECT
 public:
  explicit SupplierBalanceCard(QWidget* parent = nullptr);
  void setValues(const SupplierTotals& totals, qint64 openingPaisa, qint64 correctionsPaisa, const QString& currency);
  // Other captions for the first two figures (the bazaar's "Bought" and "Paid").
  void setStatLabels(QString bought, QString paid);
  // While the totals load every figure reads "—", with no word and the plain card.
  void setLoading(bool loading);
  bool loading() const { return loading_; }
  QString amountText() const;
  QString signWord() const;
  QList<SupplierBalanceNote> notes() const;
  bool showsReturned() const { return !loading_ && totals_.returnedPaisa > 0; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override;
  QSize sizeHint() const override { return {360, heightForWidth(360)}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  SupplierTotals totals_;
  qint64 opening_ = 0;
  qint64 corr_ = 0;
  QString currency_ = QStringLiteral("PKR");
  QString bought_, paid_;
  bool loading_ = false;
};

struct SupplierTimelineRow {
  SupplierTimelineCard card;
  SupplierCardTexts texts;
  bool tappable = false;
};

class SupplierTimelineDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  SupplierTimelineDelegate(const WatchedListModel<SupplierTimelineRow>* model, const QString* focusKey, QObject* parent);
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  static constexpr int kRowHeight = 78;

 private:
  const WatchedListModel<SupplierTimelineRow>* model_;
  const QString* focusKey_;
};

class SupplierDetailScreen : public Screen {
  Q_OBJECT
 public:
  SupplierDetailScreen(ProviderContainer& container, QString partyId, std::optional<QString> pay, QWidget* parent = nullptr);
  ~SupplierDetailScreen() override;

  const QString& lens() const { return lens_; }
  void setLens(const QString& lens);
  QList<SupplierTimelineRow> shownRows() const { return rows_->rows(); }
  const std::optional<SupplierPageData>& data() const { return data_; }
  QString focusKey() const { return focusKey_; }
  // A tap: a bill or payment opens, a correction or the starting balance opens its menu.
  void tapRow(int row);
  // A long press or right click: a bill's or a payment's menu (open, delete), behind the
  // tap's right; on the other cards the tap's menu.
  void openRowMenu(int row);
  void openOpeningMenu();

 protected:
  void render() override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  bool perm(const char* key) const;
  void rebuildWatches();
  void rebuildRows();
  void renderHero(const Strings& s);
  void renderButtons(const Strings& s);
  void renderLenses(const Strings& s);
  QString currencyNow() const;
  void openCorrectionMenu(const db::SupplierCorrection& c);
  static QCoro::Task<> openingDateTask(QPointer<SupplierDetailScreen> self);
  static QCoro::Task<> removeOpeningTask(QPointer<SupplierDetailScreen> self);
  static QCoro::Task<> editCorrectionTask(QPointer<SupplierDetailScreen> self, db::SupplierCorrection c);
  static QCoro::Task<> deleteCorrectionTask(QPointer<SupplierDetailScreen> self, db::SupplierCorrection c);

  QPointer<ProviderContainer> container_;
  QString partyId_;
  std::optional<QString> pay_;
  QString lens_ = QStringLiteral("all");
  QString focusKey_;
  bool focusArmed_ = false;
  std::optional<db::Party> party_;
  bool partyRead_ = false;
  std::optional<SupplierPageData> data_;
  QList<db::PartyPhone> phones_;
  QString phonesKey_;
  QString lastBiz_;
  std::shared_ptr<Watch<std::optional<db::Party>>> partyWatch_;
  std::shared_ptr<BackgroundWatch<SupplierPageData>> pageWatch_;
  QPointer<QObject> pageScope_;
  QString lensesShown_;
  QString avatarKey_;
  QString buttonsShown_;

  WalletAppBar* bar_;
  QScrollArea* scroll_;
  QWidget* column_;
  QWidget* hero_;
  QLabel* heroName_;
  QLabel* heroShop_;
  QLabel* heroPhone_;
  QWidget* heroAvatar_ = nullptr;
  QHBoxLayout* heroRow_ = nullptr;
  QToolButton* whatsApp_;
  QToolButton* call_;
  SupplierBalanceCard* balance_;
  QWidget* buttons_;
  QScrollArea* lenses_;
  QListView* list_;
  WatchedListModel<SupplierTimelineRow>* rows_;
  QLabel* empty_;
  QLabel* message_;
};

// A bill's or a payment's menu on a supplier list: open it, or delete it through its
// door. Payments open under the supplier when one is given, else under the bazaar.
QCoro::Task<> showSupplierRecordMenu(QWidget* page, ProviderContainer* container, SupplierEntry entry, std::optional<QString> partyId);

void registerSupplierDetailScreen(ProviderContainer& container);

}  // namespace qirvane
