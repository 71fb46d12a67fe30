/*
 * Shows the bottom sheets in which an employee's day is entered, either as a total of hours or as
 * a list of in and out times, and works out what such a day pays. Each show function hands
 * showAppSheet a builder, waits, and reads back one QVariant that the sheet's Save button passed
 * through closeSheet; a sheet closed without a value gives nullopt. The two larger sheets hold the
 * edited state in members and rebuild their widgets after a change, so what is shown is derived
 * from that state. The sessions sheet opens the time picker on top of itself and applies the
 * answer to its own list.
 */
#include "features/employees/employee_punch_sheets.h"

#include <algorithm>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QFontMetricsF>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/employees/employee_ledger.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/nav_stack.h"
#include "core/responsive/app_sheet.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/kit/fit_text.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

namespace {
// Sets the colour under both palette roles because labels draw with WindowText and buttons with
// ButtonText, so one helper serves the headings and the flat add button.
void punchInk(QWidget* w, const QColor& c, qreal px, int weight = 500) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, c);
  p.setColor(QPalette::ButtonText, c);
  w->setPalette(p);
  w->setFont(walletFont(px, weight));
}
// Finds the navigation stack from any widget inside the sheet and pops it. The value given here is
// what the awaiting show function receives as its NavResult value; with no stack found nothing
// happens.
void closeSheet(QWidget* from, std::optional<QVariant> value) {
  if (NavStack* st = NavStack::of(from)) {
    if (value) st->pop(*value);
    else st->pop();
  }
}
SheetOptions punchSheetOptions() {
  SheetOptions o;
  o.intent = SheetIntent::picker;
  o.showDragHandle = true;
  return o;
}
QLabel* sheetHeading(const QString& text, qreal px, QWidget* parent, bool muted = false) {
  auto* l = new QLabel(text, parent);
  punchInk(l, muted ? sky().muted : sky().ink, px, muted ? 500 : 800);
  l->setAlignment(Qt::AlignCenter);
  return l;
}
// formatDate is given a QDateTime, so the plain day is passed as its midnight.
QString whoAndDay(const db::Employee& e, QDate day) {
  return e.name() + QStringLiteral(" \u00B7 ") + formatDate(QDateTime(day, QTime(0, 0)));
}
// The disabled colours matter in the hours sheet, which turns Save off while the total is zero.
QPushButton* saveButton(const QString& label, const QString& key, QWidget* parent) {
  auto* b = new QPushButton(label, parent);
  b->setObjectName(key);
  b->setMinimumHeight(50);
  b->setCursor(Qt::PointingHandCursor);
  b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 14px; font-weight: 800; }"
                                  "QPushButton:disabled { background: %2; color: %3; }")
                       .arg(sky().primary.name(), sky().line.name(), sky().muted.name()));
  return b;
}
// A cell whose text shrinks until it fits on one line; a square one is as high as it
// is wide (the hour grid).
class FitCell : public QPushButton {
 public:
  // The fit() here runs before any layout has given the cell its width; resizeEvent repeats it
  // with the real one.
  FitCell(const QString& text, qreal px, int weight, bool square, QWidget* parent)
      : QPushButton(text, parent), px_(px), weight_(weight), square_(square) {
    if (square_) {
      QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
      sp.setHeightForWidth(true);
      setSizePolicy(sp);
    }
    fit();
  }
  bool hasHeightForWidth() const override { return square_; }
  int heightForWidth(int w) const override { return square_ ? w : QPushButton::heightForWidth(w); }
  QSize sizeHint() const override { return square_ ? QSize(44, 44) : QPushButton::sizeHint(); }
  // A button's usual minimum width follows its text, which would keep a narrow row from squeezing
  // it. The small fixed minimum lets the layout go below that, and fit() then shrinks the text.
  QSize minimumSizeHint() const override { return square_ ? QSize(28, 28) : QSize(40, QPushButton::minimumSizeHint().height()); }

 protected:
  // Fixing the height from inside a resize causes another resize, and the height test ends that
  // loop once the cell is square. The text is fitted afterwards, against the new width.
  void resizeEvent(QResizeEvent* e) override {
    QPushButton::resizeEvent(e);
    // The sheet lays its rows out by their hints; a square takes its width as its height.
    if (square_ && height() != width()) setFixedHeight(width());
    fit();
  }

 private:
  // Starts from the full size px_ at each call, so text that was shrunk grows back when the cell
  // widens. It goes down in half steps and stops at about 7 pixels even if the text is still too
  // wide.
  void fit() {
    // The 12 pixels cover the session row's cells, whose 4 pixel padding and 1 pixel border take
    // 10 across both sides. The floor of 8 keeps the room positive for a cell with no width yet.
    const qreal room = std::max(8, width() - 12);
    qreal size = px_;
    while (size > 7 && QFontMetricsF(walletFont(size, weight_)).horizontalAdvance(text()) > room) size -= 0.5;
    const QFont f = walletFont(size, weight_);
    // Setting the font only when it differs avoids a needless layout pass from within a resize.
    if (f != font()) setFont(f);
  }
  qreal px_;
  int weight_;
  bool square_;
};

// A number cell of the hours sheet; the selected one filled with the accent colour.
QPushButton* numberCell(const QString& text, bool on, const QString& key, bool square, QWidget* parent) {
  // The look is fixed by on when the cell is made and does not follow the checked state, so a new
  // selection shows only once the sheet has rebuilt its cells.
  auto* b = new FitCell(text, 15, on ? 800 : 700, square, parent);
  b->setObjectName(key);
  if (!square) b->setMinimumHeight(42);
  b->setCursor(Qt::PointingHandCursor);
  b->setCheckable(true);
  b->setChecked(on);
  b->setStyleSheet(on ? QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 10px; }")
                            .arg(sky().accent.name())
                      : QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 10px; }")
                            .arg(sky().card.name(), sky().ink.name(), sky().line.name()));
  return b;
}
}  // namespace

// Pays a single day by its minutes, taking the salary figure as an hourly rate. Minutes up to the
// daily length count as worked and the rest as overtime: 600 minutes against a daily 480 give 480
// and 120. A negative total counts as zero, and an employee with no daily length set gets 480
// minutes. HoursSheet splits its total by the same rule, so the pay it shows matches the split it
// returns.
qint64 employeeDayPay(const db::Employee& e, qint64 totalMinutes) {
  const qint64 daily = e.dailyMinutes() > 0 ? e.dailyMinutes() : 480;
  const qint64 total = qMax<qint64>(0, totalMinutes);
  SalaryTerms terms;
  terms.kind = SalaryKind::hourly;
  terms.ratePaisa = e.salaryPaisa();
  terms.halfDayBp = 5000;
  terms.dailyMinutes = int(daily);
  terms.overtimeBp = int(e.overtimeBp());
  AttendanceTally tally;
  tally.workedMinutes = qMin(total, daily);
  tally.overtimeMinutes = total > daily ? total - daily : 0;
  return salaryForPeriod(1, tally, terms, 1).amountPaisa;
}

// ---- time picker -----------------------------------------------------------------------

QCoro::Task<std::optional<QDateTime>> pickPunchTime(QWidget* context, QDate day, QString label, QDateTime start) {
  // A valid start is turned into local time before its clock time is read; without one the picker
  // opens at 09:00.
  const QTime initial = start.isValid() ? start.toLocalTime().time() : QTime(9, 0);
  const QString saveText = currentStrings()[Txt::save];
  SheetBuilder build = [label, initial, saveText]() -> QWidget* {
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("empTimeSheet"));
    auto* col = new QVBoxLayout(sheet);
    col->setContentsMargins(16, 14, 16, 16);
    col->setSpacing(12);
    col->addWidget(sheetHeading(label, 18, sheet));
    // Rebuilding the time from hour and minute drops the seconds, in keeping with the HH:mm
    // display.
    auto* edit = new QTimeEdit(QTime(initial.hour(), initial.minute()), sheet);
    edit->setObjectName(QStringLiteral("empTimeEdit"));
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    edit->setAlignment(Qt::AlignCenter);
    edit->setMinimumHeight(56);
    edit->setFont(walletFont(26, 800));
    col->addWidget(edit);
    auto* ok = saveButton(saveText, QStringLiteral("empTimeOk"), sheet);
    // The time is read when the button is clicked, so it is the one the user last set.
    QObject::connect(ok, &QPushButton::clicked, sheet, [sheet, edit] { closeSheet(sheet, QVariant(edit->time())); });
    col->addWidget(ok);
    return sheet;
  };
  const NavResult r = co_await showAppSheet(context, build, punchSheetOptions());
  // Closing the sheet without Save leaves no value, which callers take as no change.
  if (!r.value || !r.value->canConvert<QTime>()) co_return std::nullopt;
  const QTime t = r.value->toTime();
  // The answer falls on the given day whatever date start had. A time past midnight therefore also
  // lands on that day, and SessionsSheet passes out times through closePunchAt before storing
  // them.
  co_return QDateTime(day, QTime(t.hour(), t.minute()));
}

// ---- one session ---------------------------------------------------------------------

PunchSessionRow::PunchSessionRow(int index, const PunchSession& session, const QString& openText,
                                 std::function<void()> editIn, std::function<void()> editOut, std::function<void()> remove,
                                 std::optional<QString> trailing, bool dense, QWidget* parent)
    : QWidget(parent) {
  const SkyTokens& t = sky();
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, dense ? 2 : 4, 0, dense ? 2 : 4);
  row->setSpacing(dense ? 6 : 10);
  auto* number = new QLabel(QString::number(index + 1), this);
  punchInk(number, t.muted, 12, 800);
  number->setFixedWidth(18);
  row->addWidget(number);
  // Builds one tappable time. The lambda uses the constructor's locals by reference, which is fine
  // only because it is called within the constructor; the click handler keeps its own copy of tap.
  const auto cell = [&](const QString& text, bool muted, std::function<void()> tap, const QString& key) {
    auto* b = new FitCell(text, dense ? 13 : 14, 700, false, this);
    b->setObjectName(key);
    b->setMinimumHeight(dense ? 34 : 42);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 10px; "
                                    "padding: 0 4px; }")
                         .arg(t.card.name(), (muted ? t.muted : t.ink).name(), t.line.name()));
    // An empty callback makes the tap do nothing, where calling an empty std::function would
    // throw.
    connect(b, &QPushButton::clicked, this, [tap] {
      if (tap) tap();
    });
    return b;
  };
  row->addWidget(cell(punchHhmm(session.in), false, std::move(editIn), QStringLiteral("punchIn")), 1);
  auto* arrow = new QLabel(QStringLiteral("\u2192"), this);
  punchInk(arrow, t.muted, 14, 700);
  row->addWidget(arrow);
  // A session with no out time is still open: its cell shows openText in the muted colour and can
  // be tapped to close it. Both cells have stretch 1, so the spare width is shared evenly.
  row->addWidget(cell(session.out ? punchHhmm(*session.out) : openText, !session.out, std::move(editOut), QStringLiteral("punchOut")), 1);
  if (trailing) {
    auto* tail = new QLabel(*trailing, this);
    tail->setObjectName(QStringLiteral("punchLength"));
    tail->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    tail->setMinimumWidth(56);
    punchInk(tail, t.muted, 12, 700);
    row->addWidget(tail);
  }
  auto* close = new QToolButton(this);
  close->setObjectName(QStringLiteral("punchRemove"));
  close->setAutoRaise(true);
  close->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), dense ? 16 : 20, t.muted, 2.0)));
  close->setFixedSize(dense ? 30 : 40, dense ? 30 : 40);
  connect(close, &QToolButton::clicked, this, [remove] {
    if (remove) remove();
  });
  row->addWidget(close);
}

// ---- hours sheet -----------------------------------------------------------------------

namespace {
// Lets the user set a day's total by tapping an hour and a quarter of an hour. total_ is the one
// value that changes; the regular and overtime parts, the pay and the selected cells are worked
// out from it at each rebuild.
class HoursSheet : public QWidget {
 public:
  // The strings are kept by reference, so they must outlive the sheet; the employee is held as its
  // own copy.
  HoursSheet(const Strings& s, QString currency, QDate day, db::Employee e, qint64 start, bool showMoney)
      : s_(s), currency_(std::move(currency)), day_(day), e_(std::move(e)), showMoney_(showMoney) {
    setObjectName(QStringLiteral("empHoursSheet"));
    total_ = qMax<qint64>(0, start);
    daily_ = e_.dailyMinutes() > 0 ? e_.dailyMinutes() : 480;
    col_ = new QVBoxLayout(this);
    col_->setContentsMargins(16, 14, 16, 16);
    col_->setSpacing(10);
    rebuild();
  }
  void setTotal(qint64 v) {
    total_ = qMax<qint64>(0, v);
    rebuild();
  }

 private:
  // Runs from inside a cell's own click through setTotal, so the old widgets include the button
  // still sending its signal. They are therefore removed with deleteLater rather than deleted at
  // once, and hidden so that old and new are not seen together in the meantime.
  void rebuild() {
    while (QLayoutItem* item = col_->takeAt(0)) {
      if (QWidget* w = item->widget()) {
        w->hide();
        w->deleteLater();
      }
      // The hour grid and the minute row are nested layouts whose cells are children of the sheet.
      // Deleting the layout would leave those buttons on the sheet, so they are taken out one by
      // one first.
      if (QLayout* l = item->layout()) {
        while (QLayoutItem* inner = l->takeAt(0)) {
          if (QWidget* w = inner->widget()) {
            w->hide();
            w->deleteLater();
          }
          delete inner;
        }
      }
      // For a widget this frees only the layout's wrapper; for a nested layout it frees the layout
      // itself, since a QLayout is its own item.
      delete item;
    }
    const SkyTokens& t = sky();
    const qint64 regular = qMin(total_, daily_);
    // With a daily length of 480, a total of 570 gives 480 regular and 90 overtime; exactly 480
    // gives no overtime.
    const qint64 overtime = total_ > daily_ ? total_ - daily_ : 0;
    col_->addWidget(sheetHeading(keyedText(s_, "empHoursTitle", "How many hours?"), 18, this));
    auto* who = sheetHeading(whoAndDay(e_, day_), 12.5, this, true);
    who->setObjectName(QStringLiteral("empHoursWho"));
    new ElideLabelText(who, who->text());
    col_->addWidget(who);

    auto* summary = new QWidget(this);
    summary->setObjectName(QStringLiteral("empHoursSummary"));
    summary->setAttribute(Qt::WA_StyledBackground, true);
    summary->setStyleSheet(QStringLiteral("#empHoursSummary { background: %1; border-radius: 14px; }").arg(t.selected.name()));
    auto* sl = new QVBoxLayout(summary);
    sl->setContentsMargins(12, 10, 12, 10);
    sl->setSpacing(2);
    auto* big = sheetHeading(employeeHoursWord(s_, total_), 26, summary);
    big->setObjectName(QStringLiteral("empHoursTotal"));
    sl->addWidget(big);
    if (overtime >= 1) {
      auto* ot = sheetHeading(keyedText(s_, "empOvertimeIs", "{h} overtime").replace(QStringLiteral("{h}"), employeeHoursWord(s_, overtime)),
                              13, summary);
      ot->setObjectName(QStringLiteral("empHoursOvertime"));
      punchInk(ot, t.warn, 13, 700);
      sl->addWidget(ot);
    }
    // The pay line needs both the caller's permission to show money and a salary above zero.
    if (showMoney_ && e_.salaryPaisa() > 0) {
      auto* pay = sheetHeading(keyedText(s_, "empDayComesTo", "This day comes to") + QStringLiteral("  ") +
                                   formatPaisa(employeeDayPay(e_, total_), currency_),
                               13, summary, true);
      pay->setObjectName(QStringLiteral("empHoursPay"));
      sl->addWidget(pay);
    }
    col_->addWidget(summary);

    auto* hoursHead = new QLabel(keyedText(s_, "empHoursWord", "Hours"), this);
    punchInk(hoursHead, t.muted, 12.5, 700);
    col_->addWidget(hoursHead);
    auto* grid = new QGridLayout;
    grid->setSpacing(6);
    // Fourteen hours in two rows of seven: hour 7 sits at row 0, column 6 and hour 8 at row 1,
    // column 0. A total below one hour or from 15 hours up selects no cell.
    for (int h = 1; h <= 14; ++h) {
      QPushButton* c = numberCell(QString::number(h), total_ / 60 == h, QStringLiteral("empHourCell%1").arg(h), true, this);
      // Changes the hours and keeps the minutes: at 510 (8:30), tapping 9 gives 540 + 30 = 570.
      connect(c, &QPushButton::clicked, this, [this, h] { setTotal(h * 60 + total_ % 60); });
      grid->addWidget(c, (h - 1) / 7, (h - 1) % 7);
    }
    col_->addLayout(grid);
    auto* minutesHead = new QLabel(keyedText(s_, "empMinutesWord", "Minutes"), this);
    punchInk(minutesHead, t.muted, 12.5, 700);
    col_->addWidget(minutesHead);
    auto* minutes = new QHBoxLayout;
    minutes->setSpacing(6);
    for (const int m : {0, 15, 30, 45}) {
      QPushButton* c = numberCell(QString::number(m), total_ % 60 == m, QStringLiteral("empMinCell%1").arg(m), false, this);
      // Integer division cuts the total down to whole hours before the minutes are added: at 510,
      // tapping 45 gives 480 + 45 = 525. A total such as 500, with 20 odd minutes, shows no minute
      // cell selected until one is tapped.
      connect(c, &QPushButton::clicked, this, [this, m] { setTotal(total_ / 60 * 60 + m); });
      minutes->addWidget(c, 1);
    }
    col_->addLayout(minutes);
    auto* info = new QLabel(keyedText(s_, "empOvertimeAfter", "Anything past {h} counts as overtime.")
                                .replace(QStringLiteral("{h}"), employeeHoursWord(s_, daily_)),
                            this);
    info->setWordWrap(true);
    punchInk(info, t.muted, 12);
    col_->addWidget(info);
    QPushButton* save = saveButton(s_[Txt::save], QStringLiteral("empHoursSave"), this);
    save->setEnabled(total_ > 0);
    // The split is captured by value, which stays right because setTotal rebuilds this button
    // along with everything else.
    connect(save, &QPushButton::clicked, this, [this, regular, overtime] {
      // The order is regular, then overtime; showEmployeeHoursSheet reads the two back by
      // position.
      closeSheet(this, QVariant::fromValue(QList<qint64>{regular, overtime}));
    });
    col_->addWidget(save);
  }

  const Strings& s_;
  QString currency_;
  QDate day_;
  db::Employee e_;
  bool showMoney_;
  qint64 total_ = 0;
  qint64 daily_ = 480;
  QVBoxLayout* col_;
};

// Edits a working copy of the day's sessions. Changes stay in sessions_ until Save encodes and
// returns them, so closing the sheet otherwise discards them.
class SessionsSheet : public QWidget {
 public:
  SessionsSheet(const Strings& s, QDate day, db::Employee e, QList<PunchSession> sessions)
      : s_(s), day_(day), e_(std::move(e)), sessions_(std::move(sessions)) {
    setObjectName(QStringLiteral("empTimesSheet"));
    col_ = new QVBoxLayout(this);
    col_->setContentsMargins(16, 14, 16, 16);
    col_->setSpacing(8);
    rebuild();
  }
  const QList<PunchSession>& sessions() const { return sessions_; }

 private:
  // Unlike in HoursSheet, everything added to this column is a widget, so there are no nested
  // layouts to empty. The total's inner layout belongs to its box and goes with it.
  void rebuild() {
    while (QLayoutItem* item = col_->takeAt(0)) {
      if (QWidget* w = item->widget()) {
        w->hide();
        w->deleteLater();
      }
      delete item;
    }
    const SkyTokens& t = sky();
    col_->addWidget(sheetHeading(keyedText(s_, "empTimesTitle", "In and out"), 18, this));
    auto* who = sheetHeading(whoAndDay(e_, day_), 12.5, this, true);
    who->setObjectName(QStringLiteral("empTimesWho"));
    new ElideLabelText(who, who->text());
    col_->addWidget(who);
    if (sessions_.isEmpty()) {
      auto* none = sheetHeading(keyedText(s_, "empNoTimes", "No times yet"), 13.5, this, true);
      none->setObjectName(QStringLiteral("empNoTimes"));
      col_->addWidget(none);
    }
    const QString open = keyedText(s_, "empStillIn", "still inside");
    // The callbacks hold the row's index, not the session. That works because a change to the list
    // is followed by a rebuild, which numbers the rows afresh.
    for (int i = 0; i < sessions_.size(); ++i) {
      auto* row = new PunchSessionRow(
          i, sessions_[i], open, [this, i] { edit(i, true); }, [this, i] { edit(i, false); },
          [this, i] {
            // Queued so that the row is taken down after its own click has been fully handled. The
            // index is checked when the call runs, as the list may have become shorter by then.
            QMetaObject::invokeMethod(this, [this, i] {
              if (i < sessions_.size()) sessions_.removeAt(i);
              rebuild();
            }, Qt::QueuedConnection);
          },
          std::nullopt, false, this);
      row->setObjectName(QStringLiteral("empSessionRow%1").arg(i));
      col_->addWidget(row);
    }
    auto* add = new QPushButton(QStringLiteral("+  ") + keyedText(s_, "empAddTime", "Add a time"), this);
    add->setObjectName(QStringLiteral("empAddSession"));
    add->setFlat(true);
    add->setCursor(Qt::PointingHandCursor);
    punchInk(add, t.primary, 13.5, 700);
    connect(add, &QPushButton::clicked, this, [this] { addTime(); });
    col_->addWidget(add, 0, Qt::AlignLeft);
    const PunchTotal total = totalOfPunches(sessions_, e_.dailyMinutes());
    // The total in its box: the time icon, then the hours.
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("empTimesTotalBox"));
    box->setAttribute(Qt::WA_StyledBackground, true);
    box->setMinimumHeight(44);
    box->setStyleSheet(QStringLiteral("#empTimesTotalBox { background: %1; border-radius: 12px; }").arg(t.selected.name()));
    auto* bl = new QHBoxLayout(box);
    bl->setContentsMargins(12, 0, 12, 0);
    bl->setSpacing(8);
    bl->addStretch(1);
    auto* clock = new QLabel(box);
    clock->setObjectName(QStringLiteral("empTimesTotalIcon"));
    clock->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/schedule"), 18, t.ink, devicePixelRatioF()));
    bl->addWidget(clock);
    // PunchTotal keeps regular and overtime minutes apart, so the day's full length is their sum:
    // 480 and 90 show as 570 minutes. The overtime part is then repeated on a line of its own.
    auto* sum = new QLabel(employeeHoursWord(s_, total.minutes + total.overtimeMinutes), box);
    sum->setObjectName(QStringLiteral("empTimesTotal"));
    punchInk(sum, t.ink, 15, 800);
    bl->addWidget(sum);
    bl->addStretch(1);
    col_->addWidget(box);
    if (total.overtimeMinutes > 0) {
      auto* ot = sheetHeading(keyedText(s_, "empOvertimeIs", "{h} overtime").replace(QStringLiteral("{h}"), employeeHoursWord(s_, total.overtimeMinutes)),
                              13, this);
      punchInk(ot, t.warn, 13, 700);
      col_->addWidget(ot);
    }
    QPushButton* save = saveButton(s_[Txt::save], QStringLiteral("empTimesSave"), this);
    // When encodePunches gives nothing, an empty string is sent instead, so Save still returns a
    // value and differs from closing the sheet.
    connect(save, &QPushButton::clicked, this, [this] { closeSheet(this, QVariant::fromValue(encodePunches(sessions_).value_or(QString()))); });
    col_->addWidget(save);
  }
  // The picker opens where the last session ended, or where it began if it is still open, and at
  // 09:00 on an empty day. After 09:00 to 13:00 it offers 13:00. The picked time becomes the in of
  // a new open session at the end of the list.
  void addTime() {
    QDateTime start(day_, QTime(9, 0));
    if (!sessions_.isEmpty()) start = sessions_.last().out.value_or(sessions_.last().in);
    spawnPick(keyedText(s_, "empPunchIn", "In"), start, [this](const QDateTime& at) { sessions_.append({at, std::nullopt}); });
  }
  void edit(int i, bool in) {
    if (i >= sessions_.size()) return;
    const PunchSession p = sessions_[i];
    // An open session has no out time yet, so the picker starts from its in time.
    const QDateTime start = in ? p.in : p.out.value_or(p.in);
    spawnPick(in ? keyedText(s_, "empPunchIn", "In") : keyedText(s_, "empPunchOut", "Out"), start, [this, i, in](const QDateTime& at) {
      // The list may have changed while the picker was open, so the index is checked again before
      // it is used.
      if (i >= sessions_.size()) return;
      PunchSession& q = sessions_[i];
      if (in) {
        q.in = at;
        // The out time is worked out again from the new in time, keeping the pair consistent after
        // the in is moved.
        if (q.out) q.out = closePunchAt(at, *q.out);
      } else {
        q.out = closePunchAt(q.in, at);
      }
    });
  }
  // Common path of addTime and edit: ask for a time, let apply change the list, then rebuild. A
  // cancelled picker leaves the list as it was.
  void spawnPick(const QString& label, const QDateTime& start, std::function<void(const QDateTime&)> apply) {
    // The lambda captures nothing and takes everything as parameters, because a coroutine copies
    // its parameters into its own frame while captures would end with the lambda object, before
    // the picker answers.
    auto run = [](QPointer<SessionsSheet> self, QDate day, QString label, QDateTime start,
                  std::function<void(const QDateTime&)> apply) -> QCoro::Task<> {
      auto picking = pickPunchTime(self, day, label, start);
      const auto at = co_await picking;
      // The sheet may be gone by the time the picker closes. This test must come before apply,
      // whose callbacks hold a plain pointer to the sheet.
      if (!self || !at) co_return;
      apply(*at);
      self->rebuild();
    };
    spawn(run(this, day_, label, start, std::move(apply)), this, QStringLiteral("punch time"));
  }

  const Strings& s_;
  QDate day_;
  db::Employee e_;
  QList<PunchSession> sessions_;
  QVBoxLayout* col_;
};
}  // namespace

QCoro::Task<std::optional<PunchTotal>> showEmployeeHoursSheet(QWidget* context, QString currency, QDate day,
                                                              db::Employee employee, qint64 startMinutes, const Strings& s,
                                                              bool showMoney) {
  // The builder keeps a pointer to the caller's strings and copies of the rest, so the strings
  // must live as long as the sheet does.
  const Strings* texts = &s;
  SheetBuilder build = [texts, currency, day, employee, startMinutes, showMoney]() -> QWidget* {
    return new HoursSheet(*texts, currency, day, employee, startMinutes, showMoney);
  };
  const NavResult r = co_await showAppSheet(context, build, punchSheetOptions());
  if (!r.value || !r.value->canConvert<QList<qint64>>()) co_return std::nullopt;
  const QList<qint64> v = r.value->value<QList<qint64>>();
  // Checks that both parts are there before they are read by position.
  if (v.size() != 2) co_return std::nullopt;
  co_return PunchTotal{v[0], v[1]};
}

QCoro::Task<std::optional<QList<PunchSession>>> showPunchSessionsSheet(QWidget* context, QDate day, db::Employee employee,
                                                                      const Strings& s, QList<PunchSession> sessions) {
  const Strings* texts = &s;
  SheetBuilder build = [texts, day, employee, sessions]() -> QWidget* { return new SessionsSheet(*texts, day, employee, sessions); };
  const NavResult r = co_await showAppSheet(context, build, punchSheetOptions());
  if (!r.value || !r.value->canConvert<QString>()) co_return std::nullopt;
  const QString text = r.value->toString();
  // Turns the empty string sent for a day without encoded times back into no text before parsing.
  // A saved sheet thus gives a list, while the nullopt above means it was closed without saving.
  co_return parsePunches(text.isEmpty() ? std::nullopt : std::optional<QString>(text), std::nullopt, std::nullopt);
}

}  // namespace qirvane
