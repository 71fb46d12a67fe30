#pragma once
// The reminders list's rows are painted, so assistive technology gets them from the
// list itself: each reminder is a list item named by its headline, holding its tick as
// a button ("Mark done", or "Move back to To do" for a done one) that presses as a tap
// on the tick does. Made as a child of the list before the list is first shown.
#include <QObject>

#include <functional>
#include <optional>

class QListView;

namespace qirvane {

class ReminderTicks : public QObject {
  Q_OBJECT
 public:
  // What the list tells of one model row; nothing for a section heading.
  struct Row {
    QString id;
    QString headline;
    bool done = false;
  };
  explicit ReminderTicks(QListView* list);

  QListView* list() const;
  std::function<std::optional<Row>(int modelRow)> rowAt;
  // The tick of a reminder was pressed.
  std::function<void(const QString& reminderId)> onTick;
  // The width of the tick's touch area at the row's leading side.
  int tickWidth = 52;

  // The model row of the reminder, or -1.
  int modelRowOf(const QString& reminderId) const;
};

}  // namespace qirvane
