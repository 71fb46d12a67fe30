#pragma once
// The keyboard of a sheet that lists rows to pick from (an account, a customer): one
// row is the current one, drawn with a ring; Up and Down move it (also while the
// sheet's search field has the keys), Enter or Space picks it, and Enter in the search
// field picks it too. The rows are asked for each time (a search rebuilds them); after a
// rebuild the first row is current again. A list drawn by an item view (rows that are
// not widgets) is walked by the view's rows the same way (a view that takes the keys
// itself, by Tab from the search, walks the same current row: Up and Down move it, Enter
// and Space pick it), and so is a list one widget
// paints itself (its rows' places asked for). A sheet without a search holds the keys
// itself; Tab still reaches the buttons a row carries, and Enter on one of those is the
// button's own.
#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>

class QAbstractItemView;
class QLineEdit;
class QWidget;

namespace qirvane {

class ListSheetKeys : public QObject {
  Q_OBJECT
 public:
  using Rows = std::function<QList<QWidget*>()>;
  using Pick = std::function<void(int row)>;
  // Rows one widget paints: how many there are and where each lies in it.
  struct Painted {
    QWidget* canvas = nullptr;
    std::function<int()> count;
    std::function<QRect(int row)> place;
  };
  // Watches `sheet` (the keys that reach it from any of its controls) and `search`.
  ListSheetKeys(QWidget* sheet, QLineEdit* search, Rows rows, Pick pick);
  // The rows of `view`'s model; the current one is kept (clamped) while the model is
  // read again, until rowsChanged().
  ListSheetKeys(QWidget* sheet, QLineEdit* search, QAbstractItemView* view, Pick pick);
  ListSheetKeys(QWidget* sheet, QLineEdit* search, Painted painted, Pick pick);

  // The current row's index (-1: no row).
  int current() const;
  // -1: no row is current (Enter picks nothing; Down or Up makes the first current).
  void setCurrent(int row);
  // The rows were read again in place: the ring is drawn on the current one.
  void redraw();
  // The rows were built again: the first is current.
  void rowsChanged();
  // Picks the current row; false without one.
  bool pickCurrent();

  // The rows shown may lag what was typed in the search (a search applied after a
  // typing pause, rows read off the UI thread). `lagging` applies a search still
  // waiting and says whether the rows for the text typed are yet to come; a pick by
  // keys made meanwhile waits for them, and is made once the sheet, having shown
  // them (and set its current row), calls rowsRead().
  void setRowsLag(std::function<bool()> lagging);
  void rowsRead();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void mark();
  int count() const;
  // Enter or Space: the current row now, or once the rows typed for are shown.
  bool pickByKeys();

  // Held as plain objects: compared while the sheet or the field may be going away.
  QPointer<QObject> sheet_;
  QPointer<QObject> search_;
  Rows rows_;
  Pick pick_;
  int current_ = 0;
  bool none_ = false;  // no row is current
  std::function<bool()> lagging_;
  bool held_ = false;       // a pick by keys waits for the rows
  bool sheetKeys_ = false;  // no search: the sheet itself holds the keys
  QPointer<QWidget> ring_;
  QPointer<QAbstractItemView> view_;
  Painted painted_;
  QPointer<QWidget> canvas_;
};

}  // namespace qirvane
