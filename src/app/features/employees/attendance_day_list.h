#pragma once
// The rows of the attendance register, painted: one card per employee with his name,
// the day's status line and either the four status chips or, for someone paid by the
// hour, the in/out buttons and his list of times. The card's parts are laid out by one
// function, which both the painting and the taps read, so a tap always lands on what
// was drawn.
#include <QFont>
#include <QHash>
#include <QList>
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStyledItemDelegate>

#include <optional>

#include "db/tables/employee_attendance.h"
#include "db/tables/employees.h"
#include "features/common/kit/watched_list_model.h"

namespace qirvane {

class Strings;

// One employee on the day shown, with his mark of that day if any.
struct AttendanceDayRow {
  db::Employee employee;
  std::optional<db::EmployeeAttendance> mark;
  friend bool operator==(const AttendanceDayRow&, const AttendanceDayRow&) = default;
};

// The tappable parts of a card.
enum class AttPart { name, more, chip, punch, hours, timeIn, timeOut, timeRemove, addTime };

struct AttHit {
  AttPart part = AttPart::name;
  QString status;  // a chip's status
  int index = -1;  // a time's place in the day's list
  QRect rect;
  friend bool operator==(const AttHit&, const AttHit&) = default;
};

struct AttRowLayout {
  QRect card;
  QRect avatar;
  QRect nameLine;
  QRect statusLine;
  QList<AttHit> hits;
  QList<QRect> timeRows;  // one per time, for the number, arrow and length
  std::optional<QRect> divider;
  // The hit at a point, if any.
  std::optional<AttHit> at(const QPoint& p) const;
  std::optional<AttHit> find(AttPart part, const QString& status = {}, int index = -1) const;
};

// How the cards read: whether the user may mark, and whether a write runs now (the
// controls are drawn disabled then) or the day's marks are still on their way.
struct AttendanceListState {
  bool mayMark = false;
  bool busy = false;
  bool ready = false;
  bool enabled() const { return mayMark && !busy && ready; }
  friend bool operator==(const AttendanceListState&, const AttendanceListState&) = default;
};

// The list's insets around the cards: 14 px each side, 6 px above the first, 96 px
// under the last (clear of the floating button).
constexpr int kAttSide = 14;
constexpr int kAttTop = 6;
constexpr int kAttFoot = 96;
constexpr int kAttGap = 8;

// The card's height for the row (without the list's insets).
int attendanceCardHeight(const AttendanceDayRow& row, bool mayMark);
// The parts of a card laid in `cell` (the whole list cell, insets included).
AttRowLayout attendanceRowLayout(const AttendanceDayRow& row, const QRect& cell, bool mayMark, bool first, bool last);

// The words a card shows besides the name and the status line: the punch button's
// ("In" or "Out") and the hours button's (the day's hours, or "Hours").
struct AttendanceRowWords {
  QString punch;
  QString hours;
};
AttendanceRowWords attendanceRowWords(const Strings& s, const AttendanceDayRow& row);

class AttendanceRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  AttendanceRowDelegate(const WatchedListModel<AttendanceDayRow>* model, const AttendanceListState* state,
                        QObject* parent);
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // Draws ahead the pictures of the first cards a list of `rows` shows (as many as fill
  // `height`), as the last paint would draw them, so a day stepped to paints copies.
  // Stops once `budgetMs` is spent; true when every one is drawn. Nothing is drawn
  // before the list has been painted once.
  bool drawAhead(const QList<AttendanceDayRow>& rows, const AttendanceListState& state, int height, int budgetMs);
  bool hasPainted() const { return surface_.has_value(); }
  // How many card pictures have been drawn, ahead or at a paint.
  int picturesDrawn() const { return picturesDrawn_; }
  // An employee's chips blend from the `from` status to the `to` status ("" for none)
  // over 200 ms; his card is drawn afresh while they do.
  static constexpr int kChipFadeMs = 200;
  void fadeChip(const QString& employeeId, const QString& from, const QString& to);
  int chipFadesStarted() const { return fadesStarted_; }

 private:
  // Draws the card in `cell`.
  void paintCard(QPainter* p, const QRect& cell, const AttendanceDayRow& row, const AttendanceListState& state, bool first,
                 bool last) const;
  // Everything besides the row a card's pixels depend on.
  QString lookOf(qreal dpr, bool antialiased, const AttendanceListState& state, bool first, bool last) const;
  // The card's picture: one already drawn from the same row and look, else a new one.
  const QPixmap& pictureOf(const AttendanceDayRow& row, const AttendanceListState& state, const QSize& size, bool first,
                           bool last) const;

  // Each employee's cards as last drawn (the shown day's and the days either side), with
  // what they were drawn from: a card that has not changed is copied, not drawn again (a
  // moving pager draws every shown card per frame).
  struct Drawn {
    AttendanceDayRow row;
    QString look;
    QSize size;
    QPixmap picture;
  };
  static constexpr int kKeptPerEmployee = 4;
  // How the list's painter draws, as seen at the last paint.
  struct Surface {
    qreal dpr = 1;
    QPainter::RenderHints hints;
    QFont font;
    int width = 0;
  };
  // How strongly the chip of `chip` shows as chosen on the card (0..1).
  double chipWeight(const QString& employeeId, const QString& chip, const QString& shown) const;
  struct ChipFade {
    QString from;
    QString to;
    double t = 0;
  };
  QHash<QString, ChipFade> fades_;
  int fadesStarted_ = 0;
  const WatchedListModel<AttendanceDayRow>* model_;
  const AttendanceListState* state_;
  mutable QHash<QString, QList<Drawn>> drawn_;
  mutable int drawnCount_ = 0;
  mutable int picturesDrawn_ = 0;
  mutable std::optional<Surface> surface_;
};

}  // namespace qirvane
