/*
 * Builds the picker sheets and brings their answers back through the navigation stack. Each show
 * function hands a builder to showAppSheet and waits; a tap inside the sheet pops it with a
 * QVariant, which the function unpacks into an optional. The single-choice sheets pop on the first
 * tap, so their marks stay as built. In the week-off sheet taps only change its own list, and the
 * save button pops it. Weekdays run from 0 for Sunday to 6 for Saturday throughout.
 */
#include "features/employees/employee_day_pickers.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/l10n/strings.h"
#include "core/nav/nav_stack.h"
#include "core/responsive/app_sheet.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/calc_kit.h"
#include "features/common/kit/language_follow.h"

namespace qirvane {

QString employeeWeekdayName(const Strings& s, int weekday) {
  static const char* const keys[] = {"empSun", "empMon", "empTue", "empWed", "empThu", "empFri", "empSat"};
  static const char* const names[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  // The C++ remainder keeps the sign of its left side, so 7 is added and the remainder taken
  // again: -1 gives -1, then 6, Saturday; 7 gives 0, then 7, then 0, Sunday. The result is always
  // a valid index into both arrays, which must stay in the same order.
  const int d = ((weekday % 7) + 7) % 7;
  return keyedText(s, keys[d], names[d]);
}

std::optional<QString> employeeWeekOffWords(const Strings& s, const QList<int>& days) {
  if (days.isEmpty()) return std::nullopt;
  QList<int> sorted = days;
  // Sorting comes first because std::unique removes only neighbouring duplicates: {5, 0, 5}
  // becomes {0, 5, 5}, then {0, 5}, and reads "Sunday · Friday".
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  QStringList names;
  for (int d : sorted) names << employeeWeekdayName(s, d);
  return names.join(QStringLiteral(" \u00B7 "));
}

// ---- rows ------------------------------------------------------------------------------

EmployeeWeekdayRow::EmployeeWeekdayRow(QString label, bool selected, bool many, std::function<void()> onTap,
                                       QWidget* parent)
    : QWidget(parent), label_(std::move(label)), selected_(selected), many_(many), onTap_(std::move(onTap)) {
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(label_);
  setMinimumHeight(48);
  // The accessible name is a copy of the label, so it has to be set again whenever the label is
  // replaced, or a screen reader would keep the old text.
  kit::followHeldTexts(this, [this](const kit::ReadInNew& inNew) {
    label_ = inNew(label_);
    setAccessibleName(label_);
  });
}

// A tap does not change the row by itself: it only calls onTap_, and the owner answers through
// here. This keeps the owner's list the one source of what is selected.
void EmployeeWeekdayRow::setSelected(bool on) {
  selected_ = on;
  update();
}

QSize EmployeeWeekdayRow::sizeHint() const { return {240, 50}; }

void EmployeeWeekdayRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor accent = sky().accent;
  // The inset of 1 leaves room for the selected border: a pen 2 wide is centred on the path and
  // reaches 1 pixel outside it, just to the widget's edge.
  const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
  QPainterPath path;
  path.addRoundedRect(r, 12, 12);
  QColor fill = selected_ ? accent : sky().card;
  // The selected card is only tinted, at a tenth of the accent's strength, so the accent-coloured
  // label stays readable on it.
  if (selected_) fill.setAlphaF(0.10);
  p.fillPath(path, selected_ ? fill : sky().card);
  p.setPen(QPen(selected_ ? accent : sky().line, selected_ ? 2 : 1));
  p.drawPath(path);
  // The mark: a tick box for a choice of many, a round mark for a choice of one.
  const QColor markColor = selected_ ? accent : sky().brand;
  // An 18 pixel square centred in the height: in a row 50 high it starts at y 16 and covers x 16
  // to 34, which leaves 14 pixels before the label at 48.
  const QRectF mark(16, (height() - 18) / 2.0, 18, 18);
  p.setPen(QPen(markColor, 2));
  if (many_) {
    if (selected_) {
      QPainterPath box;
      box.addRoundedRect(mark, 4, 4);
      p.fillPath(box, markColor);
      // The 16 pixel icon is shifted by 1 to sit centred in the 18 pixel box, in the card colour
      // so that it shows against the filled square.
      p.drawPixmap(mark.topLeft() + QPointF(1, 1), IconRegistry::pixmap(QStringLiteral("round/check"), 16, sky().card));
    } else {
      p.drawRoundedRect(mark.adjusted(1, 1, -1, -1), 3, 3);
    }
  } else {
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(mark.adjusted(1, 1, -1, -1));
    if (selected_) {
      p.setBrush(markColor);
      p.setPen(Qt::NoPen);
      // Insetting the 18 pixel square by 5 on each side leaves a dot 8 across, inside a ring 16
      // across.
      p.drawEllipse(mark.adjusted(5, 5, -5, -5));
    }
  }
  QFont f = controls::fontPx(15, 700);
  p.setFont(f);
  p.setPen(selected_ ? accent : sky().ink);
  const QRect text = rect().adjusted(48, 0, -14, 0);
  // The label is one line and is cut with an ellipsis when it is wider than the space between the
  // mark and the right margin.
  p.drawText(text, Qt::AlignVCenter | Qt::AlignLeading, QFontMetrics(f).elidedText(label_, Qt::ElideRight, text.width()));
}

void EmployeeWeekdayRow::mouseReleaseEvent(QMouseEvent*) {
  if (onTap_) onTap_();
}

void EmployeeWeekdayRow::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    if (onTap_) onTap_();
    return;
  }
  // Other keys go to the base class, which leaves them unaccepted so that they can travel on to
  // the parent widget.
  QWidget::keyPressEvent(e);
}

namespace {

QWidget* sheetTitle(const QString& text, QWidget* parent) {
  auto c = controls::labelContent(text, controls::fontPx(18, 800), sky().ink, 2);
  c.align = Qt::AlignCenter;
  auto* t = new AutoText(c, parent);
  t->setObjectName(QStringLiteral("empSheetTitle"));
  kit::followShownText(t);
  return t;
}

QWidget* sheetSub(const QString& text, QWidget* parent) {
  auto c = controls::labelContent(text, controls::fontPx(12.5), sky().muted, 3);
  c.align = Qt::AlignCenter;
  auto* t = new AutoText(c, parent);
  kit::followShownText(t);
  return t;
}

// Closes the sheet that `from` sits in. With a value, the function awaiting the sheet receives it
// as its answer; without one it sees the same result as a dismissal. Nothing happens when no
// navigation stack is found for the widget.
void popSheet(QWidget* from, std::optional<QVariant> value) {
  if (NavStack* st = NavStack::of(from)) {
    if (value) st->pop(*value);
    else st->pop();
  }
}

SheetOptions pickerOptions() {
  SheetOptions o;
  o.intent = SheetIntent::picker;
  o.showDragHandle = true;
  return o;
}

// A square number cell of the day-of-month grid.
class EmpDayCell : public QWidget {
 public:
  // The selection is fixed at construction, with no setter: a tap on a cell closes the sheet, so
  // the grid never has to redraw a changed choice.
  EmpDayCell(int day, bool selected, std::function<void()> onTap, QWidget* parent)
      : QWidget(parent), day_(day), selected_(selected), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("empDayCell") + QString::number(day));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(36, 36);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // This sets both the minimum and the maximum height, so 42 replaces the minimum of 36 set
    // above; only the width stretches with the grid column.
    setFixedHeight(42);
  }
  bool selected() const { return selected_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The square takes the shorter side less a pixel of margin all round, and is centred: a cell
    // 60 by 42 draws a 40 pixel square at x 10, y 1.
    const qreal side = std::min(width(), height()) - 2;
    const QRectF r(QPointF((width() - side) / 2.0, (height() - side) / 2.0), QSizeF(side, side));
    QPainterPath path;
    path.addRoundedRect(r, 10, 10);
    p.fillPath(path, selected_ ? sky().accent : sky().card);
    p.setPen(QPen(selected_ ? sky().accent : sky().line, 1));
    p.drawPath(path);
    p.setFont(controls::fontPx(14, selected_ ? 800 : 600));
    p.setPen(selected_ ? QColor(Qt::white) : sky().ink);
    p.drawText(r, Qt::AlignCenter, QString::number(day_));
  }
  void mouseReleaseEvent(QMouseEvent*) override {
    if (onTap_) onTap_();
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
      if (onTap_) onTap_();
      return;
    }
    QWidget::keyPressEvent(e);
  }

 private:
  int day_;
  bool selected_;
  std::function<void()> onTap_;
};

}  // namespace

// ---- week-off sheet -------------------------------------------------------------------

EmployeeWeekOffSheet::EmployeeWeekOffSheet(const Strings& s, QList<int> current, QString title, QString subtitle,
                                           QWidget* parent)
    : QWidget(parent), days_(std::move(current)) {
  setObjectName(QStringLiteral("empWeekOffSheet"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(16, 14, 16, 16);
  col->setSpacing(8);
  // An empty title or subtitle stands for the default wording, so callers pass their own only when
  // the sheet is not about one employee's setting.
  col->addWidget(sheetTitle(title.isEmpty() ? keyedText(s, "empWeekOff", "Weekly day off") : title, this));
  col->addWidget(sheetSub(subtitle.isEmpty()
                              ? keyedText(s, "empWeekOffSub", "Pick as many as you like. These days never cut his salary.")
                              : subtitle,
                          this));
  col->addSpacing(4);
  for (int d = 0; d < 7; ++d) {
    auto* row = new EmployeeWeekdayRow(employeeWeekdayName(s, d), days_.contains(d), true, [this, d] { toggle(d); }, this);
    row->setObjectName(QStringLiteral("empWeekOffRow") + QString::number(d));
    // Rows are appended from 0 to 6, so a row's position in rows_ is its weekday number; toggle()
    // relies on this to find the row to repaint.
    rows_.append(row);
    col->addWidget(row);
  }
  col->addSpacing(6);
  // The list is read when the button is tapped, not when the sheet is built, so the answer holds
  // every toggle made until then. Saving with no day picked answers an empty list.
  auto* save = new CalcSaveButton(s[Txt::save], [this] { popSheet(this, QVariant::fromValue(days_)); }, false, this);
  save->setObjectName(QStringLiteral("empWeekOffSave"));
  col->addWidget(save);
}

void EmployeeWeekOffSheet::toggle(int weekday) {
  // removeAll also takes out repeats that came in with the starting list, so one tap is enough to
  // clear a day. A day picked again goes to the end: from {5, 0}, two taps on 5 give {0}, then {0,
  // 5}.
  if (days_.contains(weekday)) days_.removeAll(weekday);
  else days_.append(weekday);
  if (weekday >= 0 && weekday < rows_.size()) rows_[weekday]->setSelected(days_.contains(weekday));
}

QCoro::Task<std::optional<QList<int>>> showEmployeeWeekOffSheet(QWidget* context, const Strings& s, QList<int> current,
                                                                QString title, QString subtitle) {
  // The builder keeps a pointer to the strings rather than a copy, so they must still be alive
  // when showAppSheet runs it.
  const Strings* texts = &s;
  SheetBuilder build = [texts, current, title, subtitle]() -> QWidget* {
    return new EmployeeWeekOffSheet(*texts, current, title, subtitle);
  };
  const NavResult r = co_await showAppSheet(context, build, pickerOptions());
  // No answer and an empty list mean different things: nullopt is a sheet closed without saving,
  // so the caller should keep what it has, while an empty list is a saved choice of no days off.
  if (!r.value || !r.value->canConvert<QList<int>>()) co_return std::nullopt;
  co_return r.value->value<QList<int>>();
}

// ---- weekday sheet -------------------------------------------------------------------

QCoro::Task<std::optional<int>> showEmployeeWeekdaySheet(QWidget* context, const Strings& s, std::optional<int> current,
                                                         QString title) {
  // The words are looked up before the builder is made, so it captures only copies and does not
  // depend on the strings object when it runs.
  QStringList names;
  for (int d = 0; d < 7; ++d) names << employeeWeekdayName(s, d);
  const QString none = keyedText(s, "empNone", "None");
  SheetBuilder build = [names, none, current, title]() -> QWidget* {
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("empWeekdaySheet"));
    auto* col = new QVBoxLayout(sheet);
    col->setContentsMargins(16, 14, 16, 16);
    col->setSpacing(8);
    col->addWidget(sheetTitle(title, sheet));
    col->addSpacing(4);
    for (int d = 0; d < 7; ++d) {
      // With no current weekday, or with a value outside 0 to 6 such as -1, no row is marked.
      const bool on = current && *current == d;
      auto* row = new EmployeeWeekdayRow(names[d], on, false, [sheet, d] { popSheet(sheet, QVariant(d)); }, sheet);
      row->setObjectName(QStringLiteral("empWeekdayRow") + QString::number(d));
      col->addWidget(row);
    }
    auto* noneBtn = new QPushButton(none, sheet);
    noneBtn->setObjectName(QStringLiteral("empWeekdayNone"));
    kit::followShownText(noneBtn);
    noneBtn->setFlat(true);
    noneBtn->setMinimumHeight(40);
    QPalette p = noneBtn->palette();
    p.setColor(QPalette::ButtonText, sky().muted);
    noneBtn->setPalette(p);
    // "None" is a choice of its own and needs a value: popping without one would look like a
    // dismissal to the code below, and the caller could not tell the two apart.
    QObject::connect(noneBtn, &QPushButton::clicked, sheet, [sheet] { popSheet(sheet, QVariant(-1)); });
    col->addWidget(noneBtn, 0, Qt::AlignHCenter);
    return sheet;
  };
  const NavResult r = co_await showAppSheet(context, build, pickerOptions());
  if (!r.value || !r.value->canConvert<int>()) co_return std::nullopt;
  co_return r.value->toInt();
}

// ---- day-of-month sheet ---------------------------------------------------------------

QCoro::Task<std::optional<int>> showEmployeeDayOfMonthSheet(QWidget* context, const Strings& s,
                                                            std::optional<int> current) {
  // The day is answered exactly as tapped: 31 comes back as 31 and is not turned into a month's
  // last date here, so that meaning is left to whoever uses the stored day.
  const QString title = keyedText(s, "empPayDayOfMonth", "Pay day");
  const QString sub = keyedText(s, "empPickDaySub", "The day of every month his salary is written.");
  const QString note = keyedText(s, "empLastDayNote", "31 means the last day \u2014 a short month pays on its own last day.");
  SheetBuilder build = [title, sub, note, current]() -> QWidget* {
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("empDayOfMonthSheet"));
    auto* col = new QVBoxLayout(sheet);
    col->setContentsMargins(16, 14, 16, 16);
    col->setSpacing(8);
    col->addWidget(sheetTitle(title, sheet));
    col->addWidget(sheetSub(sub, sheet));
    auto* grid = new QGridLayout;
    grid->setSpacing(6);
    // Days fill rows of seven, counted from zero: day 8 gives 7 / 7 = 1 and 7 % 7 = 0, the start
    // of the second row, and day 31 lands in row 4, column 2. The columns do not stand for
    // weekdays.
    for (int day = 1; day <= 31; ++day)
      grid->addWidget(new EmpDayCell(day, current && *current == day, [sheet, day] { popSheet(sheet, QVariant(day)); }, sheet),
                      (day - 1) / 7, (day - 1) % 7);
    col->addLayout(grid);
    auto* info = new QHBoxLayout;
    auto* ic = new QLabel(sheet);
    ic->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/info"), 18, sky().muted));
    info->addWidget(ic, 0, Qt::AlignTop);
    info->addWidget(new AutoText(controls::labelContent(note, controls::fontPx(12.5), sky().muted, 3), sheet), 1);
    col->addLayout(info);
    return sheet;
  };
  const NavResult r = co_await showAppSheet(context, build, pickerOptions());
  // A dismissed sheet carries no value; checking for one first keeps it from being read as day 0,
  // which the grid does not offer.
  if (!r.value || !r.value->canConvert<int>()) co_return std::nullopt;
  co_return r.value->toInt();
}

}  // namespace qirvane
