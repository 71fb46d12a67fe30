#pragma once
// A painted list of cards for the prefilled and repeating expense lists: a tinted icon
// square, a title with an optional chip, a muted subtitle, an amount and an optional
// action icon at the end. One delegate draws every row; no widget per row.
#include <QColor>
#include <QString>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

class QListView;

namespace qirvane {

struct ExpenseCardLook {
  QString icon;
  QColor iconColor;
  QString title;
  std::optional<QString> chip;
  QString subtitle;
  std::optional<QString> amount;
  QColor amountColor;
  std::optional<QString> actionIcon;
};

class ExpenseCardDelegate : public QStyledItemDelegate {
 public:
  ExpenseCardDelegate(std::function<ExpenseCardLook(int row)> look, QObject* parent);
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // Where the action icon of a row drawn in `rowRect` sits.
  static QRect actionRect(const QRect& rowRect);
  static constexpr int kRowHeight = 80;

 private:
  std::function<ExpenseCardLook(int)> look_;
};

// The list: a tap on a row calls onTap, a tap on its action icon onAction.
QListView* newExpenseCardList(QWidget* parent, std::function<ExpenseCardLook(int row)> look,
                              std::function<void(int row)> onTap, std::function<void(int row)> onAction);

}  // namespace qirvane
