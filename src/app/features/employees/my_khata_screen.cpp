/*
 * Shows a signed-in employee his own account with the shop: balance card, salary, month of
 * attendance, pay records and salary slip. The profile decides everything: it sets which employee
 * is followed, and following him starts the watch on his records and on his attendance. New
 * records, a new period or a changed setting end in a scheduled render, which fills the widgets
 * from the stored state. The chosen period narrows the list and the slip, while the card counts
 * every record. Without a profile that has its khata opened, a message takes the place of the
 * page.
 */
#include "features/employees/my_khata_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/db/app_db.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/route_table.h"
#include "core/providers/clock_step.h"
#include "core/providers/shared_providers.h"
#include "core/repos/employee_repo.h"
#include "core/repos/money_providers.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/snack_bar.h"
#include "features/employees/employee_detail_screen.h"
#include "features/common/people/employee_doors.h"
#include "features/employees/employee_month_grid.h"
#include "features/common/people/employee_providers.h"
#include "features/employees/employees_screen.h"
#include "features/common/filters/khata_filter_date_sheet.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_screen_logic.h"
#include "core/prefs/user_prefs.h"
#include "core/prefs/account_notifiers.h"
#include "core/nav/app_router.h"

namespace qirvane {

using db::Employee;
using db::EmployeeTxn;

namespace {
// Sets text colour and font on a label. The colour goes through the palette, and render() calls
// this each time so that the labels follow a change of theme.
void khataInk(QLabel* l, const QColor& c, qreal px, int weight) {
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, c);
  l->setPalette(p);
  l->setFont(walletFont(px, weight));
}
// The local day by the app's own clock, the one source of "today" for the period, the date sheet
// and the slip.
QDate today() { return Clock::current().now().toLocalTime().date(); }
}  // namespace

// Both ends are included and days are local. From 5 May to 5 May keeps the whole of 5 May, and
// with neither end set everything is kept.
bool myKhataKeeps(const EmployeeTxn& t, std::optional<QDate> from, std::optional<QDate> to) {
  const QDate day = t.txDate().toLocalTime().date();
  return !(from && day < *from) && !(to && day > *to);
}

// Finds the first day to show or to count from: the chosen start, else the joining date, else the
// day of the earliest record, else the fallback. With no chosen start, a joining date of 1 March
// wins even over a record of 20 February.
QDate myKhataStart(const Employee& e, const QList<EmployeeTxn>& records, std::optional<QDate> from, QDate fallback) {
  if (from) return *from;
  if (e.joiningDate()) return e.joiningDate()->toLocalTime().date();
  QDate earliest;
  // The records need not be sorted, so all are looked at. The isValid() test lets the first one
  // in: no real date is earlier than a null QDate, so without it the search would never begin.
  for (const EmployeeTxn& t : records)
    if (!earliest.isValid() || t.txDate().toLocalTime().date() < earliest) earliest = t.txDate().toLocalTime().date();
  return earliest.isValid() ? earliest : fallback;
}

// ---- Balance card --------------------------------------------------------------------

MyKhataBalanceCard::MyKhataBalanceCard(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("myKhataCard"));
  // The painting uses fixed positions, down to 150 (the small cells start at 90 and are 60 high),
  // so the height has to cover them.
  setFixedHeight(160);
}

// Only stores the values and asks for a repaint. The height is fixed, so new amounts never move
// the layout.
void MyKhataBalanceCard::setValues(const EmployeeTotals& totals, const QString& currency) {
  totals_ = totals;
  currency_ = currency;
  update();
}

// Worded from the employee's side: a balance above 0 is money that the shop owes him. The amount
// is painted without a sign, so this heading is what tells the direction.
QString MyKhataBalanceCard::heading() const {
  const Strings& s = currentStrings();
  const qint64 b = totals_.balancePaisa;
  return b > 0 ? keyedText(s, "empMyToGet", "You will get") : b < 0 ? keyedText(s, "empMyToGive", "You have to give back")
                                                                     : keyedText(s, "empSettled", "Settled");
}

// Paints the tinted card, the balance under its heading, a dividing line and three small totals,
// all from the values last set.
void MyKhataBalanceCard::paintEvent(QPaintEvent*) {
  const SkyTokens& t = sky();
  const Strings& s = currentStrings();
  const bool dark = t.brightness == Brightness::dark;
  const qint64 b = totals_.balancePaisa;
  // Green when he is to receive money, red when he has to give some back, grey when settled, with
  // separate shades for the dark theme.
  const QColor colour = b > 0 ? (dark ? QColor(0x3B, 0xD8, 0x9C) : QColor(0x15, 0x80, 0x3D))
                        : b < 0 ? (dark ? QColor(0xFF, 0x83, 0x8B) : QColor(0xDC, 0x26, 0x26))
                                : (dark ? QColor(0x7E, 0x8C, 0x92) : QColor(0x8F, 0xA1, 0xAB));
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Half a pixel in on each side puts the one-pixel border on whole pixels and keeps it inside the
  // widget.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath path;
  path.addRoundedRect(r, 16, 16);
  p.fillPath(path, b != 0 ? lerpColor(t.card, colour, dark ? 0.16 : 0.07) : t.card);
  QColor edge = colour;
  edge.setAlphaF(0.3f);
  p.setPen(QPen(b != 0 ? edge : t.line, 1));
  p.drawPath(path);
  const qreal x = 16, w = r.width() - 32;
  p.setPen(t.muted);
  p.setFont(walletFont(13, 600));
  p.drawText(QRectF(x, 14, w, 20), Qt::AlignLeft | Qt::AlignVCenter, heading());
  const QString amount = formatPaisa(b < 0 ? -b : b, currency_);
  qreal size = 28;
  // Steps the font down from 28 until the amount fits the width. The last size tried is 15, and an
  // amount still too wide at that size is drawn with it.
  for (; size > 14; size -= 1) {
    p.setFont(walletFont(size, 800));
    if (p.fontMetrics().horizontalAdvance(amount) <= w) break;
  }
  p.setPen(colour);
  p.drawText(QRectF(x, 36, w, 40), Qt::AlignLeft | Qt::AlignVCenter, amount);
  p.setPen(QPen(t.line, 1));
  p.drawLine(QPointF(x, 84), QPointF(x + w, 84));
  const QList<std::pair<QString, qint64>> smalls{{keyedText(s, "empEarned", "Salary written"), totals_.duePaisa},
                                                 {keyedText(s, "empPaid", "Given"), totals_.paidPaisa},
                                                 {keyedText(s, "empAdvanceTotal", "Advance taken"), totals_.advancePaisa}};
  const qreal colW = w / 3;
  for (int i = 0; i < 3; ++i) {
    // Each cell is 8 narrower than its column, which leaves a gap between neighbours. A card 360
    // wide gives w = 327, columns of 109 and cells of 101.
    const QRectF cell(x + i * colW, 90, colW - 8, 60);
    // The caption in up to two lines, a longer one ending in an ellipsis.
    AutoTextItem caption(controls::labelContent(smalls[i].first, walletFont(11.5, 500), t.muted, 2));
    caption.setSurrounding(font(), layoutDirection());
    caption.layout(cell.width());
    caption.draw(&p, cell.topLeft(), t.muted);
    const QString v = formatPaisa(smalls[i].second, currency_);
    qreal vs = 15;
    // The same shrinking for the small amounts, from 15 in half steps down to 9.5. Each cell finds
    // its own size, so a long amount does not make the others smaller.
    for (; vs > 9; vs -= 0.5) {
      p.setFont(walletFont(vs, 700));
      if (p.fontMetrics().horizontalAdvance(v) <= cell.width()) break;
    }
    p.setPen(t.ink);
    // The amount sits at a fixed distance from the top of the cell, so the three stay level
    // whether a caption takes one line or two.
    p.drawText(QRectF(cell.left(), cell.top() + 34, cell.width(), 22), Qt::AlignLeft | Qt::AlignVCenter, v);
  }
}

// ---- Screen --------------------------------------------------------------------------

MyKhataScreen::MyKhataScreen(ProviderContainer& container, QWidget* parent) : Screen(parent), container_(&container) {
  // Builds the widgets once and leaves texts, colours and visibility to render(), so a change of
  // language or theme needs no rebuilding.
  setObjectName(QStringLiteral("MyKhataScreen"));
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  column_ = new QWidget;
  column_->setMaximumWidth(760);
  auto* cl = new QVBoxLayout(column_);
  cl->setContentsMargins(16, 8, 16, 24);
  cl->setSpacing(12);
  card_ = new MyKhataBalanceCard(column_);
  // The salary row: an icon and the caption, the salary line at the end.
  salaryRow_ = new QWidget(column_);
  auto* sr = new QHBoxLayout(salaryRow_);
  sr->setContentsMargins(0, 0, 0, 0);
  sr->setSpacing(10);
  salaryIcon_ = new QLabel(salaryRow_);
  salaryCaption_ = new QLabel(salaryRow_);
  salary_ = new AutoText(salaryRow_);
  salary_->setObjectName(QStringLiteral("myKhataSalary"));
  sr->addWidget(salaryIcon_, 0, Qt::AlignVCenter);
  sr->addWidget(salaryCaption_, 0, Qt::AlignVCenter);
  sr->addWidget(salary_, 1);
  // An empty holder for the month grid, which render() puts in once there is attendance to show.
  // It keeps the grid's place in the column.
  gridHost_ = new QWidget(column_);
  new QVBoxLayout(gridHost_);
  gridHost_->layout()->setContentsMargins(0, 0, 0, 0);
  auto* periodRow = new QHBoxLayout;
  khataCaption_ = new QLabel(column_);
  period_ = new QPushButton(column_);
  period_->setObjectName(QStringLiteral("myKhataPeriod"));
  period_->setCursor(Qt::PointingHandCursor);
  connect(period_, &QPushButton::clicked, this, &MyKhataScreen::pickPeriod);
  slip_ = new QPushButton(column_);
  slip_->setObjectName(QStringLiteral("myKhataSlip"));
  slip_->setProperty("qirvaneButton", QStringLiteral("text"));
  slip_->setCursor(Qt::PointingHandCursor);
  // The task gets the screen as a QPointer, so it can notice that the screen was closed while it
  // waited.
  connect(slip_, &QPushButton::clicked, this, [this] { spawn(slipTask(this), this, QStringLiteral("my salary slip")); });
  periodRow->addWidget(khataCaption_, 1);
  periodRow->addWidget(period_);
  periodRow->addWidget(slip_);
  list_ = newPaintedList(column_, true, true);
  list_->setObjectName(QStringLiteral("myKhataLines"));
  // The list is made as high as all its rows, so it never scrolls by itself: the page around it
  // does.
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Rows are known by their record id. The model hands out only the kind, as accessible text,
  // since the delegate paints the rest from the record.
  model_ = new WatchedListModel<EmployeeTxn>(nullptr, [](const EmployeeTxn& t) { return t.id(); },
                                             [](const EmployeeTxn& t, int role) {
                                               return role == Qt::AccessibleTextRole ? QVariant(t.kind()) : QVariant();
                                             },
                                             this);
  list_->setModel(model_);
  // The delegate keeps the address of currency_, not a copy. render() can therefore change the
  // currency in place, and a repaint of the list is enough to show it.
  auto* delegate = new EmployeeTxnDelegate(model_, &currency_, nullptr, list_);
  delegate->setPlainLines(true);
  list_->setItemDelegate(delegate);
  empty_ = new QLabel(column_);
  empty_->setObjectName(QStringLiteral("myKhataEmpty"));
  empty_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  empty_->setContentsMargins(0, 16, 0, 16);
  cl->addWidget(card_);
  cl->addWidget(salaryRow_);
  cl->addWidget(gridHost_);
  cl->addLayout(periodRow);
  cl->addWidget(list_);
  cl->addWidget(empty_);
  cl->addStretch(1);
  // The scrolled page and the message below share the same place in the layout. render() shows
  // exactly one of them.
  scroll_ = centredScroll(this, column_, QString());
  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("myKhataMessage"));
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  l->addWidget(scroll_, 1);
  l->addWidget(message_, 1);

  // These listeners only schedule a render and keep nothing themselves: render() reads the current
  // values again.
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  container.listen(activeBusinessIdProvider, this, [this](auto&) { scheduleRender(); });
  // The business row: every amount follows a currency changed while the screen is open.
  container.listen(activeBusinessProvider, this, [this](auto&) { scheduleRender(); });
  // An open end of the period reads as today: it moves on with the day.
  onNewDay(container, this, [this](const QDate&) { scheduleRender(); });
  container.listen(myEmployeeProfileProvider, this, [this](AsyncCell<std::optional<Employee>>& cell) {
    // A profile that is still loading or failed to load counts as no profile, so the message is
    // shown until there is one.
    me_ = cell.value().valueOr(std::nullopt);
    follow();
    scheduleRender();
  }, true);
  follow();
  scheduleRender();
}

MyKhataScreen::~MyKhataScreen() = default;

// Makes the watches match the profile. It is called on each profile change and does its work only
// when the employee to follow is another one.
void MyKhataScreen::follow() {
  if (!container_) return;
  // A profile whose khata is closed gives an empty id, just as no profile does. Closing the khata
  // while the screen is open therefore drops the records and stops both watches.
  const QString id = me_ && me_->showKhata() ? me_->id() : QString();
  // An edit of the same employee, such as a new salary, ends here and keeps the running watches.
  // The render that follows shows the edit.
  if (id == followed_) return;
  followed_ = id;
  // Old records and watches go before new ones are started, so that one employee's records are
  // never shown under another's name.
  records_.clear();
  txnWatch_.reset();
  // The month grid comes as soon as the shop marks his first day.
  attendanceSub_.close();
  if (!id.isEmpty())
    attendanceSub_ = container_->listen(employeeHasAttendanceProvider(id), this, [this](AsyncCell<bool>&) { scheduleRender(); });
  if (!id.isEmpty()) {
    txnWatch_ = container_->read(employeeRepoProvider).watchTxns(id);
    txnWatch_->listen(this, [this](const QList<EmployeeTxn>& rows) {
      // All records are kept, not just those of the period, because the card totals, the start of
      // the period and the slip need them too.
      records_ = rows;
      refreshRows();
      scheduleRender();
    });
  }
  // Empties the list at once after a switch, without waiting for the new watch to deliver.
  refreshRows();
}

// Filters the stored records into the model. Call it whenever records_ or either end of the period
// changes.
void MyKhataScreen::refreshRows() {
  QList<EmployeeTxn> kept;
  for (const EmployeeTxn& t : records_)
    if (myKhataKeeps(t, from_, to_)) kept.append(t);
  model_->setRows(kept);
  // The height must follow the number of rows, as the list does not scroll: too small a height
  // would cut off the last records. No rows gives 0, and render() then shows the empty text.
  list_->setFixedHeight(int(kept.size()) * EmployeeTxnDelegate::kRowHeight);
  list_->doItemsLayout();
  list_->viewport()->update();
}

// The list is filtered again from the records in memory, with no new query. The render brings the
// text of the period button up to date.
void MyKhataScreen::setPeriod(std::optional<QDate> from, std::optional<QDate> to) {
  from_ = from;
  to_ = to;
  refreshRows();
  scheduleRender();
}

// With one end open the text still names two days. If only 31 May is set as the end and he joined
// on 1 March, it runs from 1 March to 31 May.
QString MyKhataScreen::periodText() const {
  if (!from_ && !to_) return currentStrings()[Txt::recAllTime];
  const QDate end = to_.value_or(today());
  const QDate start = me_ ? myKhataStart(*me_, records_, from_, today()) : today();
  return formatDate(QDateTime(start, QTime(0, 0))) + QStringLiteral(" - ") + formatDate(QDateTime(end, QTime(0, 0)));
}

void MyKhataScreen::pickPeriod() { spawn(pickPeriodTask(this), this, QStringLiteral("my khata period")); }

// Works through the QPointer alone, because the screen may be destroyed while the sheet is open.
QCoro::Task<> MyKhataScreen::pickPeriodTask(QPointer<MyKhataScreen> self) {
  if (!self || !self->container_) co_return;
  const Strings& s = *self->container_->read(stringsProvider);
  FilterDateSheetArgs a;
  a.firstDate = QDate(2015, 1, 1);
  // The sheet reaches to 1 January of next year: on a day in 2024, that is 1 January 2025.
  a.lastDate = QDate(today().year() + 1, 1, 1);
  a.mode = QStringLiteral("past");
  a.title = keyedText(s, "empSlipPeriod", "Which days?");
  a.hint = keyedText(s, "empSlipPeriodSub", "The slip counts only these days");
  a.initialFrom = self->from_;
  a.initialTo = self->to_;
  auto asking = showFilterDateSheet(self, a);
  const auto result = co_await asking;
  // A sheet closed without a choice leaves the period as it was. The screen is tested again here
  // because time has passed since the sheet opened.
  if (!result || !self) co_return;
  self->setPeriod(result->from, result->to);
}

// Opens the salary slip through the bound door, and does nothing when no slip door is bound or no
// profile is loaded.
QCoro::Task<> MyKhataScreen::slipTask(QPointer<MyKhataScreen> self) {
  if (!self || !self->container_ || !self->me_) co_return;
  const auto& door = self->container_->read(employeeDoorsProvider).slip;
  if (!door) co_return;
  // The first of this month is only the last resort, for an employee with no chosen start, no
  // joining date and no records. Otherwise the slip starts on the same day as the period button
  // shows.
  const QDate first = QDate(today().year(), today().month(), 1);
  const QDate start = myKhataStart(*self->me_, self->records_, self->from_, first);
  // The slip gets all the records together with the two days, not the filtered rows of the list.
  // An open end becomes today.
  auto run = door(self.data(), *self->me_, start, self->to_.value_or(today()), self->records_, false);
  co_await run;
}

void MyKhataScreen::resizeEvent(QResizeEvent* e) {
  Screen::resizeEvent(e);
  scheduleRender();
}

// Brings every widget in line with the stored state. It can run any number of times, and only the
// month grid is created here.
void MyKhataScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  paintCanvas(this);
  bar_->retheme();
  bar_->setTitle(keyedText(s, "empMyKhata", "My khata"));
  khataInk(message_, t.muted, 15, 500);
  const bool open = me_ && me_->showKhata();
  scroll_->setVisible(open);
  message_->setVisible(!open);
  // Everything below reads the profile, so a closed khata has to leave here.
  if (!open) {
    message_->setText(keyedText(s, "empMyKhataNone", "Your khata is not open for you. Ask the shopkeeper."));
    return;
  }
  // Read on each render and before the card and the salary line, which both print with it. The
  // list delegate sees the new value through its pointer.
  currency_ = walletCurrencyOf(container_->read(dbProvider), container_->read(activeBusinessIdProvider).value());
  QList<EmployeeLine> lines;
  for (const EmployeeTxn& r : records_) lines.append({r.kind(), r.amountPaisa()});
  // Totals over all records, whatever period is chosen: picking May changes the list below but not
  // the balance.
  card_->setValues(employeeTotals(lines), currency_);
  salaryIcon_->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/payments"), 20, t.accent, devicePixelRatioF()));
  khataInk(salaryCaption_, t.muted, 13, 600);
  salaryCaption_->setText(keyedText(s, "empSalary", "Salary"));
  // At most two lines, a longer line ending in an ellipsis.
  AutoTextContent salaryLook = controls::labelContent(employeeSalaryLine(s, *me_, currency_), walletFont(14, 600), t.ink, 2);
  salaryLook.align = Qt::AlignRight | Qt::AlignVCenter;
  salary_->setContent(std::move(salaryLook));
  // His month of attendance, once he has any and the grid is bound.
  const auto& gridDoor = container_->read(employeeDoorsProvider).monthGrid;
  const bool attendance = container_->read(employeeHasAttendanceProvider(me_->id())).value().valueOr(false) && bool(gridDoor);
  // The grid is built once per employee and kept between renders. Another employee gets a new one,
  // and the old one is deleted later by the event loop.
  if (attendance && gridFor_ != me_->id()) {
    if (grid_) grid_->deleteLater();
    grid_ = gridDoor(*container_, *me_, gridHost_);
    gridHost_->layout()->addWidget(grid_);
    gridFor_ = me_->id();
  }
  // Hands later edits of the same employee to the existing grid. The cast gives null when there is
  // no grid yet or the door made another kind of widget, and then nothing happens.
  if (auto* g = qobject_cast<EmployeeMonthGrid*>(grid_)) g->setEmployee(*me_);
  gridHost_->setVisible(attendance);
  khataInk(khataCaption_, t.ink, 15, 700);
  khataCaption_->setText(keyedText(s, "empKhata", "Khata"));
  period_->setText(periodText());
  period_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/date_range"), 16, t.accent, 2.0)));
  slip_->setText(keyedText(s, "empSlip", "Salary slip"));
  slip_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/description"), 16, t.accent, 2.0)));
  // No button without a slip door, as pressing it would do nothing.
  slip_->setVisible(bool(container_->read(employeeDoorsProvider).slip));
  // Counts the rows kept by the period, so the empty text also appears when he has records but
  // none of them in the chosen days.
  const bool any = model_->rowCount() > 0;
  list_->setVisible(any);
  empty_->setVisible(!any);
  khataInk(empty_, t.muted, 14, 500);
  empty_->setText(keyedText(s, "empMyKhataEmpty", "Nothing here yet."));
  // The rows are painted by the delegate, so a new currency or theme shows only after a repaint.
  list_->viewport()->update();
}

// Ties the screen's name to a factory that makes a new screen each time its route is opened.
void registerMyKhataScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("MyKhataScreen"), [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* {
    return new MyKhataScreen(c, parent);
  });
}

}  // namespace qirvane
