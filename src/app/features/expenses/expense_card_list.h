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
class QWidget;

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

class TurningRing;
class WalletSaveButton;

// The page of such a list: the list at most 1360 wide in the middle with room under its
// last card, a loading ring over it, the page's message, and the add button floating
// wide at the bottom corner. `message` leaves the screen's column; the stage takes the
// rest of it.
struct ExpenseListStage {
  QWidget* foot = nullptr;  // holds the add button
  TurningRing* loading = nullptr;
};
ExpenseListStage placeExpenseListStage(QWidget* screen, QListView* list, QWidget* message, WalletSaveButton* add);
// The add button's label, icon and a width that shows the whole label.
void setExpenseAddButton(WalletSaveButton* add, const QString& label);

}  // namespace qirvane
