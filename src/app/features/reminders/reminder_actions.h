#pragma once
// What the reminder screens do to a reminder: tick it done (or back to the list),
// delete it with an undo, and the pieces every reminder screen shares: the bucket
// colours, the clock format of the system and the small label chip.
#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

#include "core/reminders/reminder_list.h"
#include "db/tables/reminders.h"

namespace qirvane {

class ProviderContainer;
struct QirvaneTheme;

// Whether the system's short time format is a 24-hour one.
bool systemUses24HourClock();

// Late in the money red, today in the accent, the rest muted.
QColor reminderBucketColor(const QirvaneTheme& theme, ReminderBucket bucket);

// "Mark done" / "Next: ..." / "Back on your list". A done reminder goes back to the
// to-do list with its due time; a dated repeating one moves to its next occurrence.
// Starts a sync without waiting and shows the snack while `context` lives. A failed
// write shows the error snack instead, and nothing more happens.
void toggleReminderDone(QWidget* context, ProviderContainer& container, const db::Reminder& reminder);

// Trashes the reminder, starts a sync, and (while `context` lives) shows "Reminder
// deleted" with "Undo" on the window's snack bar, which stays until it is dismissed,
// used or replaced.
void deleteReminderWithUndo(QWidget* context, ProviderContainer& container, const db::Reminder& reminder);

// A small rounded label: an optional icon and one line of text in the colour.
// Emphasised: filled lightly, a stronger border and extra-bold text.
class ReminderChip : public QWidget {
  Q_OBJECT
 public:
  ReminderChip(QString label, QString icon, std::optional<QColor> color, bool emphasis, QWidget* parent = nullptr);
  QString label() const { return label_; }
  bool emphasised() const { return emphasis_; }
  QSize sizeHint() const override;
  // Paints a chip at `at` (top left); answers its width.
  static int paint(QPainter* p, QPointF at, const QString& label, const QString& icon, const QColor& color,
                   bool emphasis, qreal maxWidth);
  static int widthFor(const QString& label, const QString& icon, bool emphasis);
  static constexpr int kHeight = 24;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString label_, icon_;
  std::optional<QColor> color_;
  bool emphasis_;
};

}  // namespace qirvane
