#pragma once
// The keys of the attendance cards. Every part a tap presses (the name, the row's menu,
// the status chips, the in/out and hours buttons, a time, its remove mark, "add time")
// is a stop of the Tab walk, card after card in the order they stand; Shift+Tab walks
// back, and the walk leaves the list past the first and the last. Enter, keypad Enter
// and Space press the part that has the keys, as a tap on it does. A ring marks that part
// while the list holds the keys, and follows it as the list scrolls or its cards change.
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

#include "features/employees/attendance_day_list.h"

class QListView;
class QFrame;

namespace qirvane {

class AttendanceCardKeys : public QObject {
  Q_OBJECT
 public:
  using Press = std::function<void(const QString& employeeId, const AttHit& hit)>;
  AttendanceCardKeys(QListView* list, const WatchedListModel<AttendanceDayRow>* model, const AttendanceListState* state,
                     Press press);

  // The part that has the keys: the card's row and its place among the card's parts.
  int row() const;
  int part() const { return part_; }
  // That part as laid where the list shows it now; none without one.
  std::optional<AttHit> current() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QList<AttHit> partsOf(int row) const;
  void moveTo(int row, int part);
  // One stop on (or back); false past the last (or the first).
  bool step(bool forward);
  void follow();

  // The list while it stands as one: none once it is gone, nor while it is being
  // destroyed (its events then reach the filter as a plain widget's).
  QListView* view() const;

  QPointer<QObject> list_;
  const WatchedListModel<AttendanceDayRow>* model_;
  const AttendanceListState* state_;
  Press press_;
  int part_ = 0;
  QPointer<QFrame> ring_;
};

}  // namespace qirvane
