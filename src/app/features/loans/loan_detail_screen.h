#pragma once
// "/loan/:id": one loan person: who, what was given and received, the balance with its
// side, the lines with late and photo marks, the line filter, the Gave and Received
// buttons and the menu of actions on the person (one at a time).
#include <QPointer>
#include <QStyledItemDelegate>

#include <optional>

#include "core/nav/screen.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/watched_list_model.h"
#include "features/common/money/loan_reads.h"

class QLabel;
class QListView;
class QHBoxLayout;
class QPushButton;
class QToolButton;

class QScrollArea;

namespace qirvane {

class ProviderContainer;
class ShrinkTitle;
class WalletAppBar;
class WalletFilterButton;
class WalletSaveButton;

struct LoanLineContext {
  QSet<QString> late;
  QString currency = QStringLiteral("PKR");
};

class LoanLineDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  LoanLineDelegate(const LoanLineContext* ctx, const WatchedListModel<db::LoanTxn>* model, QObject* parent);
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  const LoanLineContext* ctx_;
  const WatchedListModel<db::LoanTxn>* model_;
};

class LoanDetailScreen : public Screen {
  Q_OBJECT
 public:
  LoanDetailScreen(ProviderContainer& container, QString personId, QWidget* parent = nullptr);
  ~LoanDetailScreen() override;

  const LoanEntryFilter& filter() const { return filter_; }
  void setFilter(const LoanEntryFilter& f);
  QList<db::LoanTxn> shownLines() const { return model_->rows(); }
  // The ids of the lines marked late.
  const QSet<QString>& lateLines() const { return ctx_.late; }
  qint64 balance() const;
  bool busy() const { return busy_; }
  void openMenu();
  // The rows of the more menu, by the rights and the person's state.
  QList<SheetAction> menuActions();
  // The menu's actions; each refuses while another runs.
  void correctBalance();
  void deletePerson();
  void reopen();
  void statement(bool asImages);
  // The guarantors sheet of the person.
  void openGuarantors();

 protected:
  void render() override;

 private:
  void refresh();
  bool begin();
  void end();

  QPointer<ProviderContainer> container_;
  QString personId_;
  LoanEntryFilter filter_;
  std::optional<db::LoanPerson> person_;
  bool personKnown_ = false;
  QList<db::LoanTxn> lines_;
  LoanLineContext ctx_;
  bool busy_ = false;

  WalletAppBar* bar_;
  WalletFilterButton* filterButton_;
  QToolButton* more_;
  QLabel* denied_;
  QWidget* page_;
  QPushButton* hero_;
  QHBoxLayout* heroRow_;
  QWidget* avatar_ = nullptr;  // remade when the name or photo changes
  QString avatarFor_;
  QLabel* heroName_;
  QPushButton* heroPhone_;  // dials the number
  QLabel* heroClosed_;
  QPushButton* call_;
  QPushButton* whatsapp_;
  QLabel* gave_;
  QLabel* received_;
  QLabel* balanceCaption_ = nullptr;
  ShrinkTitle* balance_;
  QLabel* side_;
  QLabel* header_;
  QLabel* count_;
  QLabel* emptyIcon_;
  QLabel* empty_;
  QListView* list_;
  // The cards, the header and the lines scroll as one page; the list holds all its rows.
  QScrollArea* body_ = nullptr;
  void fitLinesHeight();
  WatchedListModel<db::LoanTxn>* model_;
  QWidget* bottom_;
  WalletSaveButton* gaveButton_;
  WalletSaveButton* receivedButton_;
};

void registerLoanDetailScreen(ProviderContainer& container);

}  // namespace qirvane
