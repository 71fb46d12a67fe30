#pragma once
// Pieces the customer's screens share: the painted entry list, the money figures row,
// small cards and the Escape-to-close of a pushed page.
#include <QFrame>
#include <QList>
#include <QListView>
#include <QString>
#include <QStyledItemDelegate>

#include "db/tables/entries.h"
#include "features/common/kit/watched_list_model.h"

class QLabel;
class QVBoxLayout;

namespace qirvane {

class AutoText;
class ProviderContainer;

// Entry rows without a frame or a scroll bar of their own: the list is as tall as its
// rows and scrolls with the page around it.
class CustomerEntryList : public QListView {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 62;
  explicit CustomerEntryList(QWidget* parent = nullptr);
  void setEntries(const QList<db::Entry>& entries, const QString& currency);
  const QList<db::Entry>& entries() const { return model_->rows(); }
  const QString& currency() const { return currency_; }

 signals:
  void entryClicked(const QString& entryId);

 private:
  WatchedListModel<db::Entry>* model_;
  QString currency_ = QStringLiteral("PKR");
};

// One entry row: the tinted icon tile, title and date, the amount at the end.
class CustomerEntryDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit CustomerEntryDelegate(const CustomerEntryList* list);
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  const CustomerEntryList* list_;
};

// "Purchased", "Paid", "Late": three equal figures between thin rules.
class CustomerFiguresRow : public QWidget {
  Q_OBJECT
 public:
  explicit CustomerFiguresRow(QWidget* parent = nullptr);
  void setFigures(qint64 purchasedPaisa, qint64 paidPaisa, qint64 latePaisa, const QString& currency);
  QString figureText(int i) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // Each amount on one line, smaller when its share of the row is too narrow.
  void fitAmounts();
  QList<AutoText*> captions_;
  QList<QLabel*> amounts_;
  QList<QLabel*> icons_;
};

// The customer's colours: what is owed red, what was paid (or is in their favour) green.
QColor customerDueColor();
QColor customerPaidColor();
QColor customerBalanceColor(qint64 balancePaisa);
QFrame* customerDivider(QWidget* parent);

// A bordered card; its layout holds the content.
QFrame* customerCard(QWidget* parent, const QString& objectName, QVBoxLayout** body);
// Brings the canvas, the cards and the rules under `root` in line with the theme.
void customerRestyle(QWidget* root);
void customerMuted(QLabel* label, qreal px = 13, int weight = 400);
void customerInk(QLabel* label, const QColor& color, qreal px, int weight);
QLabel* customerIcon(QWidget* parent, const QString& icon, int size, const QColor& color);
void customerSetIcon(QLabel* label, const QString& icon, int size, const QColor& color);
// Escape closes the page that holds `screen`.
void closeOnEscape(QWidget* screen);

}  // namespace qirvane
