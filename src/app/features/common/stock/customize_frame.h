#pragma once
// The frame of a "Customize this page" screen: the bar, a muted line saying what the
// page does, the list of sections (made by the caller, dragged to reorder) and "Reset
// to default" under it, in a centred column.
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QString>

#include <functional>

class QColor;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace qirvane {

class WalletAppBar;

struct CustomizeFrame {
  WalletAppBar* bar = nullptr;
  QLabel* sub = nullptr;
  QPushButton* reset = nullptr;
};

// The section list: a row moves only when dragged by its handle (a row widget's child
// named "<prefix>Handle", as addCustomizeRow makes it).
class CustomizeList : public QListWidget {
 public:
  explicit CustomizeList(QString handleName, QWidget* parent = nullptr)
      : QListWidget(parent), handleName_(std::move(handleName)) {}
  // Whether a press at `viewportPos` (in the viewport's coordinates) would start a drag.
  bool onHandle(const QPoint& viewportPos) const;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void startDrag(Qt::DropActions actions) override;

 private:
  QString handleName_;
  bool pressedOnHandle_ = false;
};

// One section row appended to `list`: the section's mark (`icon`, in `onColour` while
// on, muted while off), its name in bold over at most two lines (muted while off), its
// switch (none and a lock instead when `locked`) and the drag handle. The parts are named
// "<prefix>Row_<id>", "<prefix>Name_<id>", "<prefix>_<id>" (the switch), "<prefix>Lock"
// and "<prefix>Handle". `onToggle` gets the switch's new state.
void addCustomizeRow(QListWidget* list, const QString& prefix, const QString& id, const QString& icon, const QString& name,
                     bool on, bool locked, const QColor& onColour, std::function<void(bool)> onToggle);

// Moves a row of a column of row widgets by hand. Pressing `handle` lifts the row at
// once; with `holdAnywhere`, holding the button on the row for half a second lifts it
// too. While lifted, a picture of the row follows the pointer up and down over the
// column; letting go calls `drop(index, to)`, `to` being the number of the column's rows
// whose middle lies above the picture's middle, when that changes the order. The release
// that lands a row is no tap. Owned by the row.
class RowMover : public QObject {
 public:
  static constexpr int kHoldMs = 500;
  RowMover(QWidget* row, QWidget* handle, QVBoxLayout* column, int index, std::function<void(int, int)> drop,
           bool holdAnywhere);
  ~RowMover() override;
  // Off: nothing lifts (a row being moved is put back).
  void setEnabled(bool on);
  // The lifted picture while a row is being moved, else none.
  QWidget* lifted() const { return lift_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void lift();
  void follow(const QPoint& globalPos);
  void land(const QPoint& globalPos);
  void putBack();
  QWidget* row_;
  QWidget* handle_;
  QPointer<QVBoxLayout> column_;
  int index_;
  std::function<void(int, int)> drop_;
  bool holdAnywhere_;
  bool enabled_ = true;
  bool pressed_ = false;
  bool landed_ = false;  // a handle's landing whose release the row may still see
  quint64 hold_ = 0;
  QPoint pressAt_;   // global
  int grabDy_ = 0;   // the pointer's height on the row at the press
  QPointer<QLabel> lift_;
};

// Lays `list` out in `page` with the bar, the line and the reset button; `name` prefixes
// the parts' object names (name + "Sub", "List", "Reset").
CustomizeFrame buildCustomizeFrame(QWidget* page, QListWidget* list, const QString& name);
// The frame's texts, colours and icon in the current theme.
void renderCustomizeFrame(const CustomizeFrame& frame, const QString& title, const QString& sub, const QString& reset);

}  // namespace qirvane
