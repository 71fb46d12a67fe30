#pragma once
// The painted pieces of an employee's page: the login card, a card of the details tab,
// the rows of his khata, and the small colour, font and icon helpers they share with
// the page.
#include <QColor>
#include <QIcon>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>

#include "db/tables/employee_txns.h"
#include "features/common/kit/watched_list_model.h"
#include "features/employees/employee_detail_logic.h"

class QLabel;

namespace qirvane {

namespace emp_ui {
// The colour at alpha `a`.
QColor tint(QColor c, qreal a);
// Sets a label's colour and the wallet font of the size and weight.
void ink(QLabel* l, const QColor& c, qreal px, int weight);
// A registry icon at twice the pixel density.
QIcon icon(const QString& name, int size, const QColor& colour);
// Who the page's writes are made by: the signed-in user, "offline" without one.
QString actor();
}  // namespace emp_ui

// The login card: a key and "Login & permissions" with whether he can sign in; a
// chevron and a tap only in the owner's view.
class EmployeeLoginCard : public QWidget {
  Q_OBJECT
 public:
  explicit EmployeeLoginCard(QWidget* parent = nullptr);
  void set(bool hasLogin, bool tappable, QString title, QString line);
  bool tappable() const { return tappable_; }
  QString line() const { return line_; }
  std::function<void()> onTap;
  QSize sizeHint() const override { return {360, 64}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  bool hasLogin_ = false, tappable_ = false;
  QString title_, line_;
};

// One card of the details tab.
class EmployeeDetailCard : public QWidget {
  Q_OBJECT
 public:
  EmployeeDetailCard(EmployeeDetailRow row, std::function<void()> onTap, QWidget* parent = nullptr);
  const EmployeeDetailRow& row() const { return row_; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override;
  QSize sizeHint() const override { return {360, heightForWidth(360)}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  QString shownValue(int width) const;
  EmployeeDetailRow row_;
  std::function<void()> onTap_;
};

class EmployeeTxnDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  EmployeeTxnDelegate(const WatchedListModel<db::EmployeeTxn>* model, const QString* currency, const QString* focus,
                      QObject* parent);
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  static constexpr int kRowHeight = 78;
  // Only the day and the note under the label (the employee's own view).
  void setPlainLines(bool plain) { plain_ = plain; }

 private:
  bool plain_ = false;
  const WatchedListModel<db::EmployeeTxn>* model_;
  const QString* currency_;
  const QString* focus_;
};

}  // namespace qirvane
