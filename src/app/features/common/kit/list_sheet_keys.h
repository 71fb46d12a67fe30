#pragma once
// The keyboard of a sheet that lists rows to pick from (an account, a customer): one
// row is the current one, drawn with a ring; Up and Down move it (also while the
// sheet's search field has the keys), Enter or Space picks it, and Enter in the search
// field picks it too. The rows are asked for each time (a search rebuilds them); after a
// rebuild the first row is current again.
#include <QObject>
#include <QPointer>

#include <functional>

class QLineEdit;
class QWidget;

namespace qirvane {

class ListSheetKeys : public QObject {
  Q_OBJECT
 public:
  using Rows = std::function<QList<QWidget*>()>;
  using Pick = std::function<void(int row)>;
  // Watches `sheet` (the keys that reach it from any of its controls) and `search`.
  ListSheetKeys(QWidget* sheet, QLineEdit* search, Rows rows, Pick pick);

  // The current row's index (-1: no row).
  int current() const;
  void setCurrent(int row);
  // The rows were built again: the first is current.
  void rowsChanged();
  // Picks the current row; false without one.
  bool pickCurrent();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void mark();

  // Held as plain objects: compared while the sheet or the field may be going away.
  QPointer<QObject> sheet_;
  QPointer<QObject> search_;
  Rows rows_;
  Pick pick_;
  int current_ = 0;
  QPointer<QWidget> ring_;
};

}  // namespace qirvane
