/*
 * Shows a business's employees as a painted list with search, filter, a totals card and floating
 * buttons, and makes a staff statement from the same row rules. The employee provider fills
 * employees_, and a background query fills ctx_.sums; refreshRows() passes both, with the search
 * text and filter, through employeeListRows() into model_. EmployeeRowDelegate then paints from
 * model_ and the shared ctx_. follow() keeps the query on the current business and month, while
 * render() sets texts, visibility and the ctx_ currency and money switch. Code that changes the
 * rows calls refreshRows() before scheduleRender(), because render() reads the row count from the
 * model.
 */
#include "features/employees/employees_screen.h"
#include "core/l10n/count_text.h"

#include "features/employees/employee_month_grid.h"
#include "features/employees/salary_slip_pdf.h"
#include "features/employees/employees_statement_pdf.h"
#include "core/pdf/pdf_present.h"
#include "core/util/errors.h"
#include "features/common/people/people_list_kit.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/progress_runner.h"
#include "features/common/kit/snack_bar.h"
#include "features/employees/employee_money_screen.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/db/app_db.h"
#include "core/db/queries/social_queries.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/route_table.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/employee_repo.h"
#include "core/repos/money_providers.h"
#include "core/sync/request_sync.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/util/log.h"
#include "features/common/money/balance_hero_card.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/layout_aids.h"
#include "features/employees/employee_detail_screen.h"
#include "features/employees/employee_profile_form_screen.h"
#include "features/employees/attendance_screen.h"
#include "features/common/people/employee_providers.h"
#include "features/employees/my_khata_screen.h"
#include "features/common/account/reveal_gate.h"
#include "features/common/money/wallet_controls.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_screen_logic.h"
#include "features/common/kit/user_write.h"
#include "core/prefs/account_notifiers.h"

namespace qirvane {

using db::Employee;
using db::EmployeeTxn;

namespace {
constexpr int kRowHeight = 78;
constexpr int kRowHeightShort = 60;

// The filter page hands back its filter through the callback, so the list can change before the
// page is closed. The screen may go away during the await, so the callback tests the QPointer on
// each call.
QCoro::Task<> openFilterTask(QPointer<EmployeesScreen> self) {
  if (!self) co_return;
  auto shown = showEmployeeFilterPage(self, self->filter(), [self](const EmployeeListFilter& f) {
    if (self) self->setFilter(f);
  });
  co_await shown;
}
}  // namespace

// The search narrows the list first, then the filter runs on what is left. balanceOf supplies the
// balance because an Employee row does not carry one. The list and the statement both call this,
// so a change here alters both.
QList<Employee> employeeListRows(const QList<Employee>& employees, const QString& query, const EmployeeListFilter& filter,
                                 const std::function<qint64(const Employee&)>& balanceOf) {
  return applyEmployeeFilter(filterEmployees(employees, query), filter, balanceOf);
}

// The switch has no default, so a kind without a word can be reported by the compiler. The empty
// text after it covers a value outside the four cases.
QString employeeSalaryKindWord(const Strings& s, const QString& storedKind) {
  switch (salaryKindOf(storedKind)) {
    case SalaryKind::monthly: return keyedText(s, "empPerMonth", "month");
    case SalaryKind::weekly: return keyedText(s, "empPerWeek", "week");
    case SalaryKind::daily: return keyedText(s, "empPerDay", "day");
    case SalaryKind::hourly: return keyedText(s, "empPerHour", "hour");
  }
  return {};
}

// A salary of 0 or less counts as not set. A monthly salary above 0 gives the formatted amount,
// then " / ", then the word for month.
QString employeeSalaryLine(const Strings& s, const Employee& e, const QString& currency) {
  if (e.salaryPaisa() <= 0) return keyedText(s, "empNoSalarySet", "Salary not set");
  return formatPaisa(e.salaryPaisa(), currency) + QStringLiteral(" / ") + employeeSalaryKindWord(s, e.salaryKind());
}

// ---- rows -----------------------------------------------------------------------------------

EmployeeRowDelegate::EmployeeRowDelegate(const EmployeeRowContext* ctx, const WatchedListModel<Employee>* model,
                                         QObject* parent)
    : QStyledItemDelegate(parent), ctx_(ctx), model_(model) {}

// A row with money and a designation needs a third text line and gets 78 + 16 = 94 px. Money
// without a designation gets 78, and a row with neither gets 60. The last row adds kFootRoom,
// which lets it scroll clear of the floating buttons. paint() must take off the same foot, or the
// last card would be drawn too tall.
QSize EmployeeRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const Employee& e = model_->rowAt(index.row());
  const bool third = ctx_->showMoney && !e.designation().value_or(QString()).trimmed().isEmpty();
  const int h = third ? kRowHeight + 16 : (ctx_->showMoney || e.designation() ? kRowHeight : kRowHeightShort);
  return {option.rect.width(), h + (index.row() == model_->rowCount() - 1 ? kFootRoom : 0)};
}

// Everything that is not in the Employee row, such as sums, currency and the right to see money,
// is read from ctx_ at paint time. A change there therefore shows after a repaint, without new
// model rows.
void EmployeeRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const SkyTokens& t = sky();
  const Strings& s = currentStrings();
  const Employee& e = model_->rowAt(index.row());
  const bool left = e.status() == u"left";
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  const int foot = index.row() == model_->rowCount() - 1 ? kFootRoom : 0;
  // The insets leave 16 px at each side and 3 px above and below, so neighbouring cards stand 6 px
  // apart. The foot of the last row stays blank below its card.
  const QRect card = option.rect.adjusted(16, 3, -16, -3 - foot);
  paintPersonRowCard(p, card, option.state & QStyle::State_MouseOver);

  // Avatar with the initial, faded for someone who left.
  const QRectF avatar = paintPersonRowAvatar(p, card, e.name(), left);

  // The balance at the end, when the viewer may see money.
  int end = card.right() - 14;
  // A positive balance is what the shop owes the employee and a negative one is an advance the
  // employee holds. The amount is painted without a sign: -50000 paisa shows as 50000 paisa
  // formatted, with the word "Advance" below it.
  if (ctx_->showMoney) {
    const qint64 b = ctx_->sums.value(e.id()).balancePaisa;
    const QRect box(end - 130, card.top(), 130, card.height());
    if (b == 0) {
      p->setFont(walletFont(13, 600));
      p->setPen(money().zero);
      p->drawText(box, Qt::AlignRight | Qt::AlignVCenter, keyedText(s, "empSettled", "Settled"));
    } else {
      const QString amount = formatPaisa(b > 0 ? b : -b, ctx_->currency);
      QFont f = walletFont(15, 800);
      // The font goes down one step at a time from 15 until the amount fits the 130 px box, and
      // stops at 10 so that it stays readable.
      qreal size = 15;
      while (size > 10 && QFontMetrics(f).horizontalAdvance(amount) > box.width()) f = walletFont(size -= 1, 800);
      p->setFont(f);
      // The colours take the shop's side: money it still has to pay gets the negative colour, an
      // advance the positive one.
      p->setPen(b > 0 ? money().negative : money().positive);
      // Amount and caption share one box. Taking 18 px off the bottom lifts the centre of the
      // amount by 9 px, and taking 22 px off the top lowers the centre of the caption by 11 px.
      p->drawText(box.adjusted(0, 0, 0, -18), Qt::AlignRight | Qt::AlignVCenter, amount);
      p->setFont(walletFont(11.5, 500));
      p->setPen(t.muted);
      p->drawText(box.adjusted(0, 22, 0, 0), Qt::AlignRight | Qt::AlignVCenter,
                  b > 0 ? keyedText(s, "empWeOwe", "To pay") : keyedText(s, "empHeOwes", "Advance"));
    }
    // The text column now ends 8 px before the balance box. When money is hidden this step is
    // skipped and the name can use the full card.
    end = box.left() - 8;
  }

  // Name line: the name, a key for a login, a "Left" pill.
  const int x = int(avatar.right()) + 12;
  // Up to two lines go under the name. The block is 22 px high with none, 40 with one and 58 with
  // two, and is centred on the card as a whole.
  QStringList lines;
  const QString designation = e.designation().value_or(QString()).trimmed();
  if (!designation.isEmpty()) lines << designation;
  if (ctx_->showMoney) lines << employeeSalaryLine(s, e, ctx_->currency);
  const int lineH = 18;
  const int blockH = 22 + lineH * int(lines.size());
  int y = card.center().y() - blockH / 2;
  const QString pill = left ? keyedText(s, "empLeft", "Left") : QString();
  QFont pillFont = walletFont(10.5, 700);
  // The pill is its text plus 7 px of padding on each side. Both this width and the key's are 0
  // when absent, so the room for the name needs no separate cases.
  const int pillW = left ? QFontMetrics(pillFont).horizontalAdvance(pill) + 14 : 0;
  const int keyW = e.userId() ? 18 : 0;
  QFont nameFont = walletFont(15, 700);
  p->setFont(nameFont);
  // The name gives way first: the pill and the key are taken off before it is shortened, so a long
  // name does not push them into the balance. At least 20 px stays for the name on a very narrow
  // card.
  const int room = std::max(20, end - x - pillW - keyW - 8);
  const QString name = p->fontMetrics().elidedText(e.name(), Qt::ElideRight, room);
  const int nameW = p->fontMetrics().horizontalAdvance(name);
  p->setPen(t.ink);
  p->drawText(QRect(x, y, room, 22), Qt::AlignLeft | Qt::AlignVCenter, name);
  // The marks follow the width of the name as drawn, after shortening, so they sit right behind a
  // short name. The key is 14 px wide in an 18 px step, which leaves 4 px before the pill.
  int after = x + nameW + 6;
  if (e.userId()) {
    IconRegistry::paint(p, QRectF(after, y + 4, 14, 14), QStringLiteral("outlined/key"), 14, t.muted);
    after += keyW;
  }
  if (left) {
    const QRectF pr(after, y + 3, pillW, 17);
    QPainterPath pp;
    pp.addRoundedRect(pr, 8, 8);
    p->fillPath(pp, t.selected);
    p->setFont(pillFont);
    p->setPen(t.muted);
    p->drawText(pr, Qt::AlignCenter, pill);
  }
  y += 22;
  p->setFont(walletFont(12.5, 400));
  p->setPen(t.muted);
  for (const QString& line : lines) {
    p->drawText(QRect(x, y, std::max(20, end - x), lineH), Qt::AlignLeft | Qt::AlignVCenter,
                p->fontMetrics().elidedText(line, Qt::ElideRight, std::max(20, end - x)));
    y += lineH;
  }
  // The same painter goes on to draw other rows, so the font, pen and render hint set here must
  // not stay on it.
  p->restore();
}

// ---- screen ---------------------------------------------------------------------------------

EmployeesScreen::EmployeesScreen(ProviderContainer& container, QWidget* parent)
    : Screen(parent), container_(&container) {
  // The constructor builds each widget once and leaves most texts and all permission checks to
  // render(). The list and model must exist before the provider listeners at the end, because
  // those reach refreshRows(), which uses both.
  setObjectName(QStringLiteral("EmployeesScreen"));
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  filterButton_ = bar_->addAction(QStringLiteral("empFilter"), QStringLiteral("round/tune"), QString());
  connect(filterButton_, &QToolButton::clicked, this, &EmployeesScreen::openFilter);
  badge_ = new QLabel(filterButton_);
  badge_->setObjectName(QStringLiteral("empFilterBadge"));
  badge_->setAlignment(Qt::AlignCenter);
  badge_->setFixedSize(16, 16);
  // This is only a starting place; render() moves the badge by the button's real width.
  badge_->move(22, 2);
  papers_ = bar_->addAction(QStringLiteral("empPapers"), QStringLiteral("round/share"), QString());
  connect(papers_, &QToolButton::clicked, this, &EmployeesScreen::openPapers);
  team_ = bar_->addAction(QStringLiteral("empTeam"), QStringLiteral("outlined/key"), QString());
  connect(team_, &QToolButton::clicked, this, [] { AppRouter::instance().pushLocation(QStringLiteral("/team")); });

  card_ = new BalanceHeroCard(BalanceHeroCard::Options{}, this);
  card_->setObjectName(QStringLiteral("empTotals"));

  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("empSearch"));
  search_->setClearButtonEnabled(true);
  search_->setMinimumHeight(44);
  search_->addAction(QIcon(IconRegistry::pixmap(QStringLiteral("round/search"), 20, sky().muted)), QLineEdit::LeadingPosition);
  // The text is kept as typed, blanks included, because the empty-list message in render() depends
  // on that. The rows are rebuilt first so that the count and message are worked out from the new
  // result.
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    query_ = text;
    refreshRows();
    scheduleRender();
  });

  header_ = new QWidget(this);
  auto* hl = new QHBoxLayout(header_);
  hl->setContentsMargins(4, 0, 4, 0);
  count_ = new QLabel(header_);
  count_->setObjectName(QStringLiteral("empCount"));
  leftToggle_ = new QPushButton(header_);
  leftToggle_->setObjectName(QStringLiteral("empLeftToggle"));
  leftToggle_->setProperty("qirvaneButton", QStringLiteral("text"));
  // From "working" the button goes to "all"; from any other choice it goes back to "working".
  // copyWith() is given only this one field.
  connect(leftToggle_, &QPushButton::clicked, this, [this] {
    setFilter(filter_.copyWith({.who = filter_.who == EmployeeWho::working ? EmployeeWho::all : EmployeeWho::working}));
  });
  hl->addWidget(count_, 1);
  hl->addWidget(leftToggle_);

  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("empMessage"));
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  denied_ = new QLabel(this);
  denied_->setObjectName(QStringLiteral("empDenied"));
  denied_->setAlignment(Qt::AlignCenter);
  denied_->setWordWrap(true);

  list_ = newPaintedList(this, false, true);
  list_->setObjectName(QStringLiteral("empList"));
  // The id function gives each row its identity. The delegate paints the rows itself, so the model
  // answers only the accessible text role, which gives a screen reader the name.
  model_ = new WatchedListModel<Employee>(nullptr, [](const Employee& e) { return e.id(); },
                                          [](const Employee& e, int role) {
                                            return role == Qt::AccessibleTextRole ? QVariant(e.name()) : QVariant();
                                          },
                                          this);
  list_->setModel(model_);
  // The delegate keeps the address of ctx_, not a copy, so ctx_ must stay a member of this screen
  // and be changed in place.
  list_->setItemDelegate(new EmployeeRowDelegate(&ctx_, model_, list_));
  connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) {
    if (i.isValid()) AppRouter::instance().pushLocation(QStringLiteral("/employee/") + model_->rowAt(i.row()).id());
  });

  // The buttons float over the bottom of the list.
  const PeopleListHost host =
      buildPeopleListHost(this, list_, message_, QStringLiteral("emp-top"), QStringLiteral("empScrollTop"), QStringLiteral("round/badge"));
  bottom_ = host.bottom;
  bottom_->setObjectName(QStringLiteral("empFabs"));
  fab_ = host.fab;
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  attendance_ = new WalletSaveButton(bottom_);
  attendance_->setObjectName(QStringLiteral("empAttendanceButton"));
  attendance_->setMinimumHeight(50);
  connect(attendance_, &QPushButton::clicked, this, [] { AppRouter::instance().pushLocation(QStringLiteral("/attendance")); });
  add_ = new WalletSaveButton(bottom_);
  add_->setObjectName(QStringLiteral("empAddButton"));
  add_->setMinimumHeight(50);
  connect(add_, &QPushButton::clicked, this, [] { AppRouter::instance().pushLocation(QStringLiteral("/employee/new")); });
  buttons->addStretch(1);
  buttons->addWidget(attendance_);
  buttons->addWidget(add_);
  host.column->addLayout(buttons);
  layoutPeopleList(this, bar_, denied_, {card_, search_, header_}, host);

  // Language and the hidden-balances switch change only what is displayed, so a render is enough.
  // The permission and business listeners below also call follow(), since those changes can start
  // or stop the sums query.
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  container.listen(balancesHiddenProvider, this, [this](auto&) { scheduleRender(); });
  for (const Provider<bool>* p :
       {&canSeeEmployeesProvider, &canSeeEmployeeMoneyProvider, &canManageEmployeesProvider, &canMakeEmployeePapersProvider})
    container.listen(*p, this, [this](bool&) {
      follow();
      scheduleRender();
    });
  container.listen(activeBusinessIdProvider, this, [this](auto&) {
    follow();
    scheduleRender();
  });
  // The business row: a currency changed while the list is open shows at once.
  container.listen(activeBusinessProvider, this, [this](auto&) { scheduleRender(); });
  // A cell without a value counts as an empty list. Rows are rebuilt before the render is
  // scheduled because the header, message and share button all depend on their number.
  container.listen(employeesProvider, this, [this](AsyncCell<QList<Employee>>& cell) {
    employees_ = cell.value().valueOr({});
    refreshRows();
    scheduleRender();
  }, true);
  follow();
  scheduleRender();
  // Team members without a profile get one once the first frame is up.
  QTimer::singleShot(0, this, [this] { ensureProfiles(); });
}

EmployeesScreen::~EmployeesScreen() = default;

// Without a container the answer is no, so callers treat that state like a missing permission.
bool EmployeesScreen::perm(const Provider<bool>& p) const { return container_ && container_->read(p); }

// These are the rows after search and filter, in the order painted.
QList<Employee> EmployeesScreen::shownRows() const { return model_->rows(); }
QPushButton* EmployeesScreen::addButton() const { return add_; }
QPushButton* EmployeesScreen::attendanceButton() const { return attendance_; }

// Both the filter page and the "left" toggle come through here, so the rows, badge and labels
// change together.
void EmployeesScreen::setFilter(const EmployeeListFilter& f) {
  filter_ = f;
  refreshRows();
  scheduleRender();
}

// The sums of every employee's records are one grouped statement, run off the UI thread;
// the rows keep their last figures until the new answer arrives.
void EmployeesScreen::follow() {
  if (!container_) return;
  const auto biz = container_->read(activeBusinessIdProvider).value();
  // The old sums are dropped as soon as the business changes, so figures of one business are not
  // shown while the query for the next is still running. Going from no business to one also counts
  // as a change.
  if (biz != lastBiz_) {
    lastBiz_ = biz;
    sumsWatch_.reset();
    ctx_.sums.clear();
    sumsKnown_ = false;
  }
  // No sums query runs without a business and the right to see employees. Since the watch is then
  // null, the next follow() call that passes this test starts a new one.
  if (!biz || !perm(canSeeEmployeesProvider)) {
    sumsWatch_.reset();
    return;
  }
  // "Paid this month" is of the month it is now: a page left open over a month's end
  // wakes just after midnight and sums the new month.
  const auto [from, to] = employeeMonthBounds(Clock::current().now().toLocalTime().date());
  // This return makes follow() cheap enough to call on every render. It goes on only when there is
  // no watch yet, after a reset for instance, or when the first moment of the month has moved.
  if (sumsWatch_ && from == sumsFrom_) return;
  sumsFrom_ = from;
  // A query restarted within the month would otherwise leave the earlier timer pending beside the
  // new one.
  if (monthTimer_) TimerSource::current().cancel(monthTimer_);
  // With `from` at 1 March the target is 1 April. The wait is kept in 64 bits because 31 days are
  // 2,678,400,000 ms, more than a 32-bit int holds.
  const qint64 untilNextMonth = from.addMonths(1).toMSecsSinceEpoch() - Clock::current().nowMs();
  // The extra second puts the wake-up clearly inside the new month, and a negative wait counts as
  // 0. The handler clears monthTimer_ first so that follow() does not cancel a timer that has
  // already fired; follow() then finds a new `from` and replaces the query.
  monthTimer_ = TimerSource::current().start(std::max<qint64>(untilNextMonth, 0) + 1000, this, [this] {
    monthTimer_ = 0;
    follow();
  });
  sumsWatch_ = container_->read(dbProvider).watchInBackground<EmployeeSumsMap>(employeeMoneySumsQuery(*biz, from, to));
  // New sums can change which employees pass a filter on the balance, so the rows are rebuilt as
  // well as repainted.
  sumsWatch_->listen(this, [this](const EmployeeSumsMap& sums) {
    ctx_.sums = sums;
    sumsKnown_ = true;
    refreshRows();
    scheduleRender();
  });
}

// Balances are not part of Employee, so the row data can stay equal while the figures differ. The
// viewport update repaints the cards in that case too.
void EmployeesScreen::refreshRows() {
  const EmployeeSumsMap& sums = ctx_.sums;
  model_->setRows(employeeListRows(employees_, query_, filter_,
                                   [&sums](const Employee& e) { return sums.value(e.id()).balancePaisa; }));
  list_->viewport()->update();
}

// The same conditions decide in render() whether the share button is visible and enabled. They are
// tested again here because permissions or rows can change between that render and the click.
void EmployeesScreen::openPapers() {
  if (!container_ || !perm(canSeeEmployeeMoneyProvider) || !perm(canMakeEmployeePapersProvider) || model_->rowCount() == 0)
    return;
  const Strings& s = *container_->read(stringsProvider);
  // The sheet's actions can run after the page has closed, so they hold a QPointer and do nothing
  // when it is null.
  QPointer<EmployeesScreen> self = this;
  SheetAction row{QStringLiteral("outlined/description"), keyedText(s, "empEveryone", "All employees"), std::nullopt, [self] {
                    if (self) self->makeStatement(false);
                  }};
  // Managers alone get the shortcut to the document settings. The row itself and its PDF button
  // both make a PDF; the image button is added only where image output is supported.
  if (perm(canManageEmployeesProvider))
    row.trailing << SheetTrailing{QStringLiteral("round/tune"),
                                  [] { AppRouter::instance().pushLocation(QStringLiteral("/document-settings?type=statement_person")); },
                                  s[Txt::customize]};
  row.trailing << SheetTrailing{QStringLiteral("outlined/picture_as_pdf"), [self] {
                                  if (self) self->makeStatement(false);
                                },
                                s[Txt::sendAsPdf]};
  if (pdf::docPngSupported())
    row.trailing << SheetTrailing{QStringLiteral("outlined/image"), [self] {
                                    if (self) self->makeStatement(true);
                                  },
                                  s[Txt::sendAsImage]};
  spawn(showActionSheet(this, {row}), this, QStringLiteral("employee papers"));
}

namespace {
// The sheet rows read once from every live record of the business, then the document.
QCoro::Task<> staffStatementWork(QPointer<EmployeesScreen> self, QPointer<ProviderContainer> c, QList<Employee> rows,
                                 EmployeeListFilter f, QStringList chips, QString currency, std::optional<QString> biz,
                                 bool asPng) {
  // The arguments are values held in the coroutine's own frame, so the rows, filter and chips stay
  // valid while the document is made, even if the list changes meanwhile.
  if (!self || !c) co_return;
  // One read covers the whole business and groups its records by employee id, in place of a read
  // for each person. With no business the map is empty.
  const auto records = biz ? employeeRecordsByEmployee(*c, *biz) : QHash<QString, QList<EmployeeTxn>>{};
  QList<EmployeeSheetRow> sheet;
  sheet.reserve(rows.size());
  // An employee without records still gets a row, built from an empty list. The filter's dates are
  // passed on to the row builder.
  for (const Employee& e : rows) sheet << employeeSheetRowFor(e, records.value(e.id()), f.from, f.to);
  auto sharing = shareEmployeesStatementPdf(self.data(), c, asPng, currency, f, sheet, chips);
  co_await sharing;
}

QCoro::Task<> staffStatementTask(QPointer<EmployeesScreen> self, QPointer<ProviderContainer> c, EmployeeListFilter start,
                                 QString query, QList<Employee> employees, EmployeeSumsMap sums, bool asPng) {
  if (!self || !c) co_return;
  // Changes on the page go into this statement's own copy: the list keeps its filter.
  auto chosen = std::make_shared<EmployeeListFilter>(start);
  // The callback writes to a shared copy, which stays alive as long as either the callback or this
  // coroutine needs it. Leaving the page without confirming gives false, and no statement is made.
  auto asking = showEmployeeFilterPage(self, start, [chosen](const EmployeeListFilter& f) { *chosen = f; },
                                       keyedText(*c->read(stringsProvider), "empStatement", "Statement"));
  const bool confirmed = co_await asking;
  // The page and the container may both have gone while the filter page was open, so they are
  // tested again before use.
  if (!confirmed || !self || !c) co_return;
  const Strings& s = *c->read(stringsProvider);
  const EmployeeListFilter f = *chosen;
  // The employees, search text and sums are those of the moment the action was tapped, while the
  // filter is the one just confirmed. The paper can therefore hold other rows than the list behind
  // it.
  const QList<Employee> rows =
      employeeListRows(employees, query, f, [&sums](const Employee& e) { return sums.value(e.id()).balancePaisa; });
  // The chips name what narrows the statement, so the default choices (all sides, working staff,
  // no search) add none. hasLogin has three states: unset adds no chip, while true and false each
  // have their own text.
  QStringList chips;
  if (!query.trimmed().isEmpty()) chips << s[Txt::search] + QStringLiteral(": ") + query.trimmed();
  if (f.side != EmployeeMoneySide::all) chips << employeeSideLabel(s, f.side);
  if (f.who != EmployeeWho::working) chips << employeeWhoLabel(s, f.who);
  if (f.salaryKind) chips << employeeSalaryKindLabel(s, *f.salaryKind);
  if (f.hasLogin)
    chips << (*f.hasLogin ? keyedText(s, "empHasLoginShort", "Has login") : keyedText(s, "empNoLoginShort", "No login"));
  const auto biz = c->read(activeBusinessIdProvider).value();
  QString currency = walletCurrencyOf(c->read(dbProvider), biz);
  if (currency.isEmpty()) currency = QStringLiteral("PKR");
  try {
    // The lambda is a plain function that passes its captures by value to a named coroutine. That
    // coroutine then owns its arguments and does not depend on how long the lambda object lives.
    std::function<QCoro::Task<>()> work = [self, c, rows, f, chips, currency, biz, asPng] {
      return staffStatementWork(self, c, rows, f, chips, currency, biz, asPng);
    };
    auto running = runWithProgressVoid(self, work, keyedText(s, "empStatement", "Statement"));
    co_await running;
  } catch (const std::exception& e) {
    // A failure while the document is made or shared ends here, and is shown only if the page is
    // still open.
    if (self) showRefusalOrFailure(self, e, QStringLiteral("staff statement"));
  }
}
}  // namespace

// The current filter, search, employees and sums are handed over as copies, so later changes on
// the page do not reach a statement already started.
void EmployeesScreen::makeStatement(bool asPng) {
  if (!container_) return;
  spawn(staffStatementTask(this, container_, filter_, query_, employees_, ctx_.sums, asPng), this,
        QStringLiteral("employees statement"));
}

void EmployeesScreen::openFilter() {
  spawn(openFilterTask(this), this, QStringLiteral("employee filter"));
}

void EmployeesScreen::ensureProfiles() {
  if (profilesRun_ || !container_ || !perm(canManageEmployeesProvider)) return;
  const auto biz = container_->read(activeBusinessIdProvider).value();
  if (!biz) return;
  // The flag is set only after the checks above, so a return for a missing permission or business
  // does not use up the one run. It is set before the work, so a failure is not tried again by
  // this page.
  profilesRun_ = true;
  try {
    auto members = Phase4Queries(container_->read(dbProvider)).watchEmployees(*biz);
    // The new profiles need an actor even when no user id is known; "offline" takes its place.
    const QString actor = currentUserId().value_or(QStringLiteral("offline"));
    EmployeeRepo& repo = container_->read(employeeRepoProvider);
    bool made = false;
    // Members marked as deleted are passed over. However many profiles are made, one sync is
    // requested after the loop, and none when nothing was new.
    for (const db::BusinessMember& m : members->value())
      if (!m.deletedAt() && repo.ensureProfileForMember(actor, m)) made = true;
    if (made) requestSync(*container_, this);
  } catch (const std::exception& e) {
    // The user did not ask for this step, so a failure goes to the log and the list stays usable.
    logLine("[employees] ", QStringLiteral("team profiles: ") + QString::fromUtf8(e.what()));
  }
}

// The label sizes of the floating buttons are worked out from the window width, so a new size
// needs a new render.
void EmployeesScreen::resizeEvent(QResizeEvent* e) {
  Screen::resizeEvent(e);
  scheduleRender();
}

// This can run any number of times: it sets each text and visibility from the current state. It
// calls follow() first so that a changed business or month is picked up before figures are shown.
void EmployeesScreen::render() {
  if (!container_) return;
  follow();
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  paintCanvas(this);
  bar_->retheme();
  bar_->setTitle(keyedText(s, "empTitle", "Employees"));
  mutePeopleLabels({message_, denied_, count_});
  const bool allowed = perm(canSeeEmployeesProvider);
  denied_->setVisible(!allowed);
  // This gives every part its broad visibility. The money card, share button, header, list,
  // message and add button are narrowed further below, so those steps must come after this loop.
  for (QWidget* w : std::initializer_list<QWidget*>{filterButton_, papers_, team_, card_, search_, header_, list_, message_, bottom_})
    w->setVisible(allowed);
  if (!allowed) {
    denied_->setFont(walletFont(15, 500));
    denied_->setText(keyedText(s, "empNotAllowed", "You do not have permission to see employees."));
    return;
  }
  filterButton_->setToolTip(s[Txt::filters]);
  team_->setToolTip(s[Txt::employees]);
  papers_->setToolTip(s[Txt::share]);
  papers_->setVisible(perm(canSeeEmployeeMoneyProvider) && perm(canMakeEmployeePapersProvider));
  papers_->setEnabled(model_->rowCount() > 0);
  const int active = filter_.activeCount();
  badge_->setVisible(active > 0);
  badge_->setText(QString::number(active));
  QPalette bp = badge_->palette();
  bp.setColor(QPalette::Window, t.primary);
  bp.setColor(QPalette::WindowText, Qt::white);
  badge_->setPalette(bp);
  badge_->setAutoFillBackground(true);
  badge_->setFont(walletFont(10, 800));
  // The badge is 16 px wide, so it ends 1 px before the button's right edge. The lower limit of 0
  // holds while the button is still narrower than 17 px.
  badge_->move(std::max(0, filterButton_->width() - 17), 1);

  const auto biz = container_->read(activeBusinessIdProvider).value();
  // The card below and the row delegate both use these two values, so they are set before the
  // card's options and the final repaint.
  ctx_.currency = walletCurrencyOf(container_->read(dbProvider), biz);
  ctx_.showMoney = perm(canSeeEmployeeMoneyProvider);

  // The card covers every employee the viewer may see, whatever the search and filter.
  card_->setVisible(ctx_.showMoney);
  if (ctx_.showMoney) {
    // The totals come from employees_ and not from the model, so typing in the search does not
    // change them.
    const StaffMoneyFigures f = staffMoneyFigures(employees_, ctx_.sums);
    BalanceHeroCard::Options o;
    o.icon = QStringLiteral("outlined/manage_accounts");
    o.title = keyedText(s, "empTotalToPay", "Salary to pay");
    o.currency = ctx_.currency;
    o.amountPaisa = f.toPayPaisa;
    o.stats = {BalanceHeroStat{QStringLiteral("round/north_east"), keyedText(s, "empTotalAdvance", "Advance with them"),
                               f.advancePaisa, QStringLiteral("empTotalAdvance"), QString()},
               BalanceHeroStat{QStringLiteral("round/south_west"), keyedText(s, "empTotalPaidMonth", "Paid this month"),
                               f.paidPaisa, QStringLiteral("empTotalPaidMonth"), QString()}};
    // The options are built anew on each render, so the eye follows the stored switch. Tapping it
    // changes that switch, and the listener on it brings the next render.
    o.hidden = container_->read(balancesHiddenProvider).value();
    QPointer<EmployeesScreen> self(this);
    o.onToggleHidden = [self] {
      if (self && self->container_)
        spawn(toggleBalancesHidden(QPointer<QWidget>(self.data()), self->container_), self, QStringLiteral("staff card eye"));
    };
    o.eyeKey = QStringLiteral("empTotalsEye");
    card_->setOptions(o);
  }

  search_->setPlaceholderText(s[Txt::searchNamePhoneBill]);
  const int rows = model_->rowCount();
  // The count runs over all employees, because those who left are not among the rows while only
  // working staff are shown. With two of them the toggle reads "Show left (2)".
  int leftCount = 0;
  for (const Employee& e : employees_)
    if (e.status() == u"left") ++leftCount;
  header_->setVisible(rows > 0);
  count_->setFont(walletFont(13, 600));
  count_->setText(countKeyed(s, rows, "empCount", "{n} employee", "{n} employees"));
  leftToggle_->setVisible(leftCount > 0);
  leftToggle_->setText(filter_.who == EmployeeWho::working
                           ? fill(keyedText(s, "empShowLeft", "Show left ({n})"), {{QStringLiteral("{n}"), QString::number(leftCount)}})
                           : keyedText(s, "empHideLeft", "Hide left"));

  list_->setVisible(rows > 0);
  message_->setVisible(rows == 0);
  // The second message is rich text, so its translated parts are escaped: a "<" or "&" in a
  // translation would otherwise be read as markup.
  if (rows == 0) {
    message_->setFont(walletFont(14, 500));
    // Any typed text, blanks too, reads as a search that found nothing.
    if (!query_.isEmpty()) message_->setText(s[Txt::noResults]);
    else
      message_->setText(QStringLiteral("<b>") + keyedText(s, "empNoneYet", "No employees yet").toHtmlEscaped() +
                        QStringLiteral("</b><br><br>") +
                        keyedText(s, "empNoneYetSub",
                                  "Add the people who work for you \u2014 their salary, advances and attendance live here.")
                            .toHtmlEscaped());
  }

  // The floating buttons: each label fits its share of the window.
  const bool canAdd = perm(canManageEmployeesProvider);
  add_->setVisible(canAdd);
  // With two buttons, a 400 px window gives (400 - 38) / 2 - 70 = 111 px for each label. At 250 px
  // the result of 36 is raised to 52, and at 700 px the 261 is cut to 220. A lone attendance
  // button gets the full 220.
  const int labelMax = canAdd ? std::clamp((width() - 38) / 2 - 70, 52, 220) : 220;
  // Each label is made smaller until it fits its share (an ellipsis only below the
  // smallest size); each button is as wide as its label after its icon (20 px and a
  // gap of 8).
  const auto labelled = [&](WalletSaveButton* b, const QString& icon, const QString& text) {
    // The size drops in half-pixel steps from the normal one. The metrics are then taken at the
    // final size, since both the shortening and the button's width must match the font that is
    // drawn.
    qreal px = walletControlsStyle().saveSize;
    while (px > 6 && controls::textWidth(text, controls::fontPx(px, 700)) > labelMax) px -= 0.5;
    const QFontMetrics fm(controls::fontPx(px, 700));
    const QString shown = fm.elidedText(text, Qt::ElideRight, labelMax);
    b->setLabelPx(px);
    b->setLabel(shown);
    b->setIconName(icon);
    b->setMinimumWidth(fm.horizontalAdvance(shown) + 44 + 28);
    b->setFill(t.primary);
  };
  labelled(attendance_, QStringLiteral("outlined/event_available"), keyedText(s, "empAttendance", "Attendance"));
  labelled(add_, QStringLiteral("round/add"), keyedText(s, "empAdd", "Add employee"));
  // ctx_ may have changed above without any new model rows, so the visible cards are painted
  // again.
  list_->viewport()->update();
}

// This is the one entry point for registering the employee area. The factory builds a new screen
// on each call, and the parent passed in owns it in the Qt way. The calls after it add the related
// pages, the month grid and the salary slip to the same container.
void registerEmployeeScreens(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("EmployeesScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new EmployeesScreen(c, parent);
                 });
  registerEmployeeDetailScreen(container);
  registerMyKhataScreen(container);
  registerEmployeeProfileFormScreen(container);
  registerAttendanceScreen(container);
  registerEmployeeMoneyScreen(container);
  registerEmployeeMonthGrid(container);
  registerSalarySlip(container);
}

}  // namespace qirvane
