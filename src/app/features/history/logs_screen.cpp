/*
 * Shows one shop's edit history: a filter strip, a card with day-close totals and a list that
 * grows by 50 rows. The filters, page limit and permissions shape background watches, whose
 * answers land in raw_ and totals_; scheduleRender then leads to render, which puts the state on
 * the widgets. ctx_ is shared with the row delegate, so a change there also needs the list
 * repainted. A change of shop drops what belongs to the old one before readBusiness starts new
 * watches. Deleting, exporting and filtering run as coroutines that hold the screen by QPointer,
 * since it may be gone when they resume.
 */
#include "features/history/logs_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/logs/history_wording.h"
#include "core/nav/route_table.h"
#include "core/nav/app_router.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/clock_step.h"
#include "core/providers/shared_providers.h"
#include "core/repos/repo_base.h"
#include "core/responsive/app_sheet.h"
#include "core/sync/request_sync.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "features/common/kit/keyboard_rules.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "features/common/money/expense_privacy.h"
#include "features/history/approvals_screen.h"
#include "features/history/history_export.h"
#include "features/history/logs_filter_sheet.h"
#include "features/common/money/money_screen_kit.h"
#include "l10n/text_fields.h"

namespace qirvane {

namespace {

// A missing row and an empty currency both give PKR. This is a single read, not a watch, so
// callers read again when the shop's row changes.
QString logsCurrency(ProviderContainer& c, const QString& businessId) {
  const auto cur = query::scalarOpt<QString>(c.read(dbProvider).connection(),
                                             QStringLiteral("SELECT currency FROM businesses WHERE id = ?"), businessId);
  return cur && !cur->isEmpty() ? *cur : QStringLiteral("PKR");
}

QToolButton* logsBarButton(WalletAppBar* bar, const QString& name, const QString& icon) {
  return bar->addAction(name, icon, QString());
}

}  // namespace

// ---- the day-close card ----

DayCloseCard::DayCloseCard(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("logsDayClose"));
  // At 150 the card is 141 high and its padded inside 117. The rows painted below end 76 + 42 =
  // 118 under the inside's top, so a smaller minimum would push the lower figures towards the
  // edge.
  setMinimumHeight(150);
}

void DayCloseCard::setValues(const QString& periodLabel, const DayCloseTotals& totals, const QString& currency) {
  label_ = periodLabel;
  totals_ = totals;
  currency_ = currency;
  update();
}

QString DayCloseCard::netText() const { return formatPaisa(totals_.netPaisa(), currency_); }

void DayCloseCard::paintEvent(QPaintEvent*) {
  const SkyTokens& t = sky();
  const Strings& s = currentStrings();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The half pixel puts the one-pixel outline on pixel centres, which keeps it sharp; the other 4
  // pixels are the gap above and below the card.
  const QRectF card = QRectF(rect()).adjusted(0.5, 4.5, -0.5, -4.5);
  QPainterPath path;
  path.addRoundedRect(card, 16, 16);
  p.fillPath(path, t.card);
  p.setPen(QPen(t.line, 1));
  p.drawPath(path);
  // Painter coordinates are not mirrored by the layout direction, so each position below is worked
  // out for both directions.
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const Qt::Alignment start = rtl ? Qt::AlignRight : Qt::AlignLeft;
  const Qt::Alignment end = rtl ? Qt::AlignLeft : Qt::AlignRight;
  const QRectF inner = card.adjusted(16, 12, -16, -12);
  // The heading and the actions chip.
  const QString chip = QString::number(totals_.count) + QLatin1Char(' ') + s[Txt::actions];
  QFont cf = walletFont(11.5, 700);
  const qreal chipW = QFontMetricsF(cf).horizontalAdvance(chip) + 18;
  const QRectF chipRect(rtl ? inner.left() : inner.right() - chipW, inner.top(), chipW, 22);
  QPainterPath chipPath;
  chipPath.addRoundedRect(chipRect, 11, 11);
  p.fillPath(chipPath, t.selected);
  p.setFont(cf);
  p.setPen(t.primary);
  p.drawText(chipRect, Qt::AlignCenter, chip);
  QFont hf = walletFont(11.5, 800);
  hf.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
  p.setFont(hf);
  p.setPen(t.muted);
  // The heading gets what the chip leaves, less a gap of 8, on whichever side the chip is not. A
  // long period label is therefore elided before it reaches the chip.
  const QRectF head(inner.left() + (rtl ? chipW + 8 : 0), inner.top(), inner.width() - chipW - 8, 22);
  p.drawText(head, start | Qt::AlignVCenter,
             QFontMetricsF(hf).elidedText((s[Txt::net] + QStringLiteral(" · ") + label_).toUpper(), Qt::ElideRight, head.width()));
  // The net figure, shrunk to fit.
  const QString net = formatPaisa(totals_.netPaisa(), currency_);
  // The size drops one step at a time from 28 until the figure fits the inside width. 14 is the
  // floor, even for a figure that is still too wide.
  qreal size = 28;
  QFont nf = walletFont(size, 800);
  while (size > 14 && QFontMetricsF(nf).horizontalAdvance(net) > inner.width()) nf = walletFont(size -= 1, 800);
  p.setFont(nf);
  p.setPen(money().forAmount(totals_.netPaisa()));
  p.drawText(QRectF(inner.left(), inner.top() + 24, inner.width(), 38), start | Qt::AlignVCenter, net);
  p.setPen(QPen(t.line, 1));
  p.drawLine(QPointF(inner.left(), inner.top() + 68), QPointF(inner.right(), inner.top() + 68));
  // Received and sales side by side.
  const qreal half = (inner.width() - 12) / 2;
  const auto stat = [&](int i, const QString& icon, const QColor& colour, const QString& label, qint64 amount) {
    // With an inside width of 312, half is 150. Left to right the boxes start at 0 and 162; right
    // to left the first starts at 162 and the second at 0.
    const qreal x = rtl ? inner.right() - (i + 1) * half - i * 12 : inner.left() + i * (half + 12);
    const QRectF box(x, inner.top() + 76, half, 42);
    const QRectF circle(rtl ? box.right() - 32 : box.left(), box.top() + 5, 32, 32);
    QColor tint = colour;
    tint.setAlphaF(0.12);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawEllipse(circle);
    p.drawPixmap(QPointF(circle.center().x() - 9, circle.center().y() - 9),
                 IconRegistry::pixmap(icon, 18, colour, devicePixelRatioF()));
    const QRectF text = rtl ? box.adjusted(0, 0, -40, 0) : box.adjusted(40, 0, 0, 0);
    QFont lf = walletFont(11.5, 500);
    p.setFont(lf);
    p.setPen(t.muted);
    p.drawText(QRectF(text.left(), text.top(), text.width(), 18), start | Qt::AlignVCenter,
               QFontMetricsF(lf).elidedText(label, Qt::ElideRight, text.width()));
    // From here to the end of the lambda this name hides the money() colours, so the icon's colour
    // has to come in as an argument.
    const QString money = formatPaisa(amount, currency_);
    qreal ms = 15;
    QFont mf = walletFont(ms, 800);
    while (ms > 9 && QFontMetricsF(mf).horizontalAdvance(money) > text.width()) mf = walletFont(ms -= 1, 800);
    p.setFont(mf);
    p.setPen(t.ink);
    p.drawText(QRectF(text.left(), text.top() + 18, text.width(), 22), start | Qt::AlignVCenter, money);
  };
  stat(0, QStringLiteral("round/south_west"), money().positive, s[Txt::totalReceived], totals_.receivedPaisa);
  stat(1, QStringLiteral("round/north_east"), money().negative, s[Txt::totalSales], totals_.givenPaisa);
  Q_UNUSED(end);
}

// ---- the screen ----

LogsScreen::LogsScreen(ProviderContainer& container, LogsScreenArgs args, QWidget* parent)
    : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("LogsScreen"));
  paintCanvas(this);
  // The id stays empty while no shop is known. The page then shows only its bar, and
  // followBusiness fills it in once the provider has a value.
  if (historyHasDb(container)) businessId_ = container.read(activeBusinessIdProvider).value().value_or(QString());
  filters_.period = args.initialPeriod.value_or(LogPeriod::all);
  filters_.action = args.initialAction;
  filters_.tables = args.initialTables;
  // A date from the route wins over the route's period: with only a start given, the period
  // becomes custom and runs from that day to today. filters_ is written directly because
  // setFilters would start watches before the list and model exist.
  if (args.initialFrom || args.initialTo) {
    if (args.initialFrom) filters_.customFrom = args.initialFrom->date();
    if (args.initialTo) filters_.customTo = args.initialTo->date();
    filters_.customRange = logsRangeFromFields(filters_.customFrom, filters_.customTo,
                                               logsShopToday(Clock::current().now()));
    filters_.period = LogPeriod::custom;
  }
  ctx_.me = currentUserId();

  bar_ = new WalletAppBar(this);
  closeSel_ = logsBarButton(bar_, QStringLiteral("logsCloseSelection"), QStringLiteral("round/close"));
  // While selecting, the close button takes the back arrow's place at the bar's start.
  bar_->actions()->removeWidget(closeSel_);
  if (auto* row = qobject_cast<QHBoxLayout*>(bar_->layout())) row->insertWidget(0, closeSel_);
  // Looked up by object name, so it can be null; render tests it before use.
  backArrow_ = bar_->findChild<QToolButton*>(QStringLiteral("walletBack"));
  filterBtn_ = logsBarButton(bar_, QStringLiteral("logsFilter"), QStringLiteral("round/tune"));
  pdfBtn_ = logsBarButton(bar_, QStringLiteral("logsPdf"), QStringLiteral("outlined/description"));
  deleteBtn_ = logsBarButton(bar_, QStringLiteral("logsDelete"), QStringLiteral("outlined/delete"));
  selectAllBtn_ = logsBarButton(bar_, QStringLiteral("logsSelectAll"), QStringLiteral("filled/check_circle"));
  deleteSelBtn_ = logsBarButton(bar_, QStringLiteral("logsDeleteSelected"), QStringLiteral("outlined/delete"));
  connect(closeSel_, &QToolButton::clicked, this, [this] { setSelecting(false); });
  connect(filterBtn_, &QToolButton::clicked, this, [this] { openFilterSheet(); });
  connect(pdfBtn_, &QToolButton::clicked, this, [this] { exportPdf(); });
  connect(deleteBtn_, &QToolButton::clicked, this, [this] { setSelecting(true); });
  connect(selectAllBtn_, &QToolButton::clicked, this, [this] { selectAllFiltered(); });
  connect(deleteSelBtn_, &QToolButton::clicked, this, [this] { deleteSelected(); });

  strip_ = new QWidget(this);
  strip_->setObjectName(QStringLiteral("logsStrip"));
  auto* sl = new QHBoxLayout(strip_);
  sl->setContentsMargins(12, 6, 4, 6);
  auto* stripIcon = new QLabel(strip_);
  stripIcon->setObjectName(QStringLiteral("logsStripIcon"));
  sl->addWidget(stripIcon);
  stripText_ = new QLabel(strip_);
  stripText_->setObjectName(QStringLiteral("logsStripText"));
  // The label's text must not set the width of the page. With Ignored the layout decides the
  // width, and the text is then cut to it.
  stripText_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  stripText_->installEventFilter(this);
  sl->addWidget(stripText_, 1);
  auto* stripClose = new QToolButton(strip_);
  stripClose->setObjectName(QStringLiteral("logsStripClose"));
  stripClose->setAutoRaise(true);
  sl->addWidget(stripClose);
  // The button takes its own click, so closing the strip does not also open the filter sheet.
  connect(stripClose, &QToolButton::clicked, this, [this] { setFilters(logsClearedFilters(filters_)); });
  strip_->installEventFilter(this);

  card_ = new DayCloseCard(this);
  empty_ = new QLabel(this);
  empty_->setObjectName(QStringLiteral("logsEmpty"));
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setWordWrap(true);

  list_ = newPaintedList(this, false, true);
  list_->setObjectName(QStringLiteral("logsList"));
  // Rows are identified by log id. The second callback answers only the accessible text role, with
  // the name of the changed table.
  model_ = new WatchedListModel<db::EditLog>(
      nullptr, [](const db::EditLog& l) { return l.id(); },
      [](const db::EditLog& l, int role) { return role == Qt::AccessibleTextRole ? QVariant(l.targetTable()) : QVariant(); },
      this);
  list_->setModel(model_);
  // The delegate gets the address of ctx_, not a copy, so names, currency and ticks are changed in
  // place and show with the next repaint.
  list_->setItemDelegate(new HistoryRowDelegate(&container, &ctx_, model_, list_));
  list_->viewport()->installEventFilter(this);
  // A click is taken where the pointer let go (a row's marks); a row opened by the keys
  // is ticked while choosing and otherwise shows its detail.
  connect(list_, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
    if (!rowOpenedByKeys() || !container_ || !index.isValid() || index.row() >= model_->rowCount()) return;
    const db::EditLog log = model_->rowAt(index.row());
    if (ctx_.selecting) toggle(log.id());
    else showHistoryDetail(this, *container_, log, ctx_.names.value(log.actorUserId()));
  });
  connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { maybeGrow(); });
  // The range can change without the value moving, for example when a short page arrives or the
  // window gets taller, and the list may then need more rows without any scrolling.
  connect(list_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { maybeGrow(); });

  auto* column = new QWidget(this);
  auto* cl = new QVBoxLayout(column);
  cl->setContentsMargins(16, 4, 16, 0);
  cl->setSpacing(6);
  cl->addWidget(strip_);
  cl->addWidget(card_);
  cl->addWidget(empty_, 1);
  cl->addWidget(list_, 1);
  column->setMaximumWidth(760);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  auto* host = new QHBoxLayout;
  host->addWidget(column);
  l->addLayout(host, 1);

  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  if (historyHasDb(container)) {
    for (const char* key : {"delete_logs", "view_expenses", "view_personal_expenses", "view_expense_totals",
                            "view_suppliers", "manage_guarantors"})
      container.listen(hasPermProvider(QString::fromLatin1(key)), this, [this](bool&) {
        // The feed is asked again because view_suppliers is part of its query. Its answer runs
        // applyRows, which applies the expense permissions. The totals depend on none of these, so
        // they are left alone.
        readPerms();
        rewatch();
      });
    // The wide shell keeps this page while another shop is chosen: that shop's history.
    container.listen(activeBusinessIdProvider, this, [this](ActiveBusinessNotifier& n) {
      followBusiness(n.value().value_or(QString()));
    });
    // The shop's row: a currency changed while the history is open shows on the card and
    // on the document rows.
    container.listen(activeBusinessProvider, this, [this](auto&) {
      if (!container_ || businessId_.isEmpty()) return;
      ctx_.currency = logsCurrency(*container_, businessId_);
      list_->viewport()->update();
      scheduleRender();
    });
    // Today, yesterday and the rolling weeks end at the shop's midnight, which falls on a
    // five-minute mark.
    onClockStep(container, this, [this](const ClockStep&) { followClock(); });
  }
  // Comes after the widgets and listeners are set up, because the watches it starts report into
  // list_, model_ and the card.
  readBusiness();
  if (args.exportOnOpen) {
    QPointer<LogsScreen> self(this);
    // Queued so that the sheet opens after the constructor has returned, and guarded because the
    // screen may be deleted before the event loop gets here.
    QMetaObject::invokeMethod(this, [self] {
      if (self) spawn(runExportFlow(self), self, QStringLiteral("history export"));
    }, Qt::QueuedConnection);
  }
  scheduleRender();
}

LogsScreen::~LogsScreen() = default;

// Starts the employee, feed and totals watches for businessId_, for the constructor and for
// followBusiness. With an empty id it only clears the names, since the methods it calls return
// early.
void LogsScreen::readBusiness() {
  members_.reset();
  ctx_.names.clear();
  readPerms();
  if (container_ && !businessId_.isEmpty()) {
    AppDb& db = container_->read(dbProvider);
    members_ = Phase4Queries(db).watchEmployees(businessId_);
    members_->listen(this, [this](const QList<db::BusinessMember>& rows) {
      // Built anew from each answer, so an employee no longer in the list loses the name here
      // instead of keeping an old one.
      ctx_.names.clear();
      for (const auto& m : rows) ctx_.names.insert(m.userId(), logsMemberName(m));
      list_->viewport()->update();
      scheduleRender();
    });
    ctx_.currency = logsCurrency(*container_, businessId_);
  }
  rewatch();
  rewatchTotals();
}

void LogsScreen::followBusiness(const QString& businessId) {
  // A notice that names the same shop stops here; going on would throw away the selection and
  // scroll the list back to its first page.
  if (businessId == businessId_) return;
  businessId_ = businessId;
  // A staff member or customer of the shop left behind filters nothing here; the
  // period, action and "what changed" stay.
  filters_.actorUserId.reset();
  filters_.party.reset();
  filters_.partyEntryIds.reset();
  setSelecting(false);
  // The old rows, totals and watches go before the new ones start, so nothing of the former shop
  // is shown or added up under the new one.
  limit_ = 50;
  loaded_ = false;
  raw_.clear();
  totals_ = DayCloseTotals{};
  feed_.reset();
  totalsWatch_.reset();
  selectAllWatch_.reset();
  // readPerms starts the three personal-expense watches only while pe_ is null. Without this reset
  // the new shop would be filtered with the old shop's ids.
  pe_.reset();
  pr_.reset();
  pc_.reset();
  personalExpenses_.reset();
  personalRecurring_.reset();
  personalCategories_.reset();
  ctx_.currency.clear();
  model_->setRows({});
  readBusiness();
  scheduleRender();
}

const QList<db::EditLog>& LogsScreen::shown() const { return model_->rows(); }

// Copies the current permissions into members and ctx_. It is called again before "select all" and
// before an export, so both work from fresh values.
void LogsScreen::readPerms() {
  if (!container_ || businessId_.isEmpty()) return;
  const auto has = [this](const char* k) { return container_->read(hasPermProvider(QString::fromLatin1(k))); };
  mayDelete_ = has("delete_logs");
  mayViewExpenses_ = has("view_expenses");
  mayViewPersonal_ = has("view_personal_expenses");
  includeSuppliers_ = has("view_suppliers");
  ctx_.mayViewExpenseTotals = has("view_expense_totals");
  ctx_.mayUndoGuarantors = has("manage_guarantors");
  // The personal ids are needed only by someone who may see expenses but not personal ones. pe_
  // stands for all three watches, so repeated calls do not start them again.
  if (!businessId_.isEmpty() && mayViewExpenses_ && !mayViewPersonal_ && !pe_) {
    AppDb& db = container_->read(dbProvider);
    pe_ = watchPersonalExpenseIds(db, businessId_);
    pr_ = watchPersonalRecurringIds(db, businessId_);
    pc_ = watchPersonalCategoryIds(db, businessId_);
    pe_->listen(this, [this](const QSet<QString>& ids) { personalExpenses_ = ids; applyRows(); });
    pr_->listen(this, [this](const QSet<QString>& ids) { personalRecurring_ = ids; applyRows(); });
    pc_->listen(this, [this](const QSet<QString>& ids) { personalCategories_ = ids; applyRows(); });
  }
}

std::optional<QSet<QString>> LogsScreen::hiddenExpenseIds() const {
  // Without view_expenses there is no id to work out: callers pass mayViewExpenses_ along beside
  // this set.
  if (!mayViewExpenses_) return QSet<QString>();
  if (mayViewPersonal_) return QSet<QString>();
  // None means "not known yet" and differs from an empty set, which means nothing is personal. One
  // missing answer out of the three is enough for none.
  if (!personalExpenses_ || !personalRecurring_ || !personalCategories_) return std::nullopt;
  return *personalExpenses_ | *personalRecurring_ | *personalCategories_;
}

void LogsScreen::rewatch() {
  if (!container_ || businessId_.isEmpty()) return;
  // The window is fixed at the moment of this call. It does not move with the clock by itself;
  // followClock asks again when it has to.
  const EditLogFeedArgs args = logsFeedArgs(filters_, Clock::current().now(), limit_, includeSuppliers_);
  const QString biz = businessId_;
  // The query runs off the UI thread, so it captures copies and not the screen.
  feed_ = container_->read(dbProvider).watchInBackground<QList<db::EditLog>>(
      [biz, args](sqlite::Connection& c) { return editLogsFeedOn(c, biz, args); });
  feed_->listen(this, [this](const QList<db::EditLog>& rows) {
    raw_ = rows;
    // Set before applyRows, because the maybeGrow queued there asks for another page only once
    // this one has arrived.
    loaded_ = true;
    applyRows();
  });
}

void LogsScreen::followClock() {
  if (!container_ || businessId_.isEmpty()) return;
  const LogRange range = logsRange(filters_, Clock::current().now());
  // In the period "today" the steps at 23:50 and 23:55 give the window already in use and stop
  // here; the step at midnight gives a new one, and both watches restart.
  if (range.from == window_.from && range.to == window_.to) return;
  rewatch();
  rewatchTotals();
}

// Only the period, the employee and the customer shape the totals. The action and "what changed"
// filters are not passed on, so choosing those leaves the figures as they are.
void LogsScreen::rewatchTotals() {
  if (!container_ || businessId_.isEmpty()) return;
  const LogRange range = logsRange(filters_, Clock::current().now());
  // Remembered here and not in rewatch, which also runs just to load more rows; followClock
  // compares against the window of the totals.
  window_ = range;
  const QString biz = businessId_;
  const std::optional<QString> actor = filters_.actorUserId;
  const std::optional<QStringList> entryIds =
      filters_.party ? std::optional<QStringList>(filters_.partyEntryIds.value_or(QStringList())) : std::nullopt;
  // Every entry log of the window: read off the UI thread, and only when the filters change.
  totalsWatch_ = container_->read(dbProvider).watchInBackground<DayCloseTotals>([biz, actor, entryIds, range](sqlite::Connection& c) {
    return entryLogTotalsOn(c, biz, actor, entryIds, range.from, range.to);
  });
  totalsWatch_->listen(this, [this](const DayCloseTotals& totals) {
    totals_ = totals;
    scheduleRender();
  });
}

void LogsScreen::applyRows() {
  // A full page means more rows exist (or are on their way): a ring ends the list until
  // a shorter page shows the feed is complete.
  const auto footer = raw_.size() >= limit_ ? HistoryRowContext::Footer::more : HistoryRowContext::Footer::end;
  const bool footerMoved = footer != ctx_.footer;
  ctx_.footer = footer;
  // Fullness is judged on raw_, before anything is hidden. With a limit of 50, 50 rows read and 10
  // of them hidden, 40 are shown and the list still counts as having more.
  model_->setRows(history::visibleExpenseLogs(raw_, mayViewExpenses_, hiddenExpenseIds()));
  // The footer is part of the last row's height, and the list keeps the heights it has laid out. A
  // repaint alone would leave the old height in place.
  if (footerMoved) list_->doItemsLayout();
  list_->viewport()->update();
  scheduleRender();
  // Queued so that the scroll bar has its new range first. It also keeps rewatch from replacing
  // feed_ while feed_'s own listener may still be running.
  QMetaObject::invokeMethod(this, [self = QPointer<LogsScreen>(this)] {
    if (self) self->maybeGrow();
  }, Qt::QueuedConnection);
}

void LogsScreen::maybeGrow() {
  // Only a list that is laid out tells how far its end is.
  if (!list_->isVisible() || list_->viewport()->height() <= 0) return;
  QScrollBar* bar = list_->verticalScrollBar();
  const int left = std::max(0, bar->maximum() - bar->value());
  // Within 400 pixels of the end the limit goes from 50 to 100 and the whole list is read again.
  // If 73 rows come back, 73 is below 100 and the growing stops. Clearing loaded_ keeps further
  // scroll signals from raising the limit again before the answer.
  if (left < 400 && raw_.size() >= limit_ && loaded_) {
    limit_ += 50;
    loaded_ = false;
    rewatch();
  }
}

void LogsScreen::setFilters(const LogsFilters& f) {
  // The sheet hands over its draft however it is closed, so an unchanged draft is common and must
  // not restart the watches.
  if (f == filters_) return;
  filters_ = f;
  rewatch();
  rewatchTotals();
  scheduleRender();
}

QString LogsScreen::stripText() const {
  if (!container_ || !logsFiltersActive(filters_)) return {};
  return logsStripText(currentStrings(), filters_, ctx_.me, ctx_.names);
}

// Without the right to delete, turning selection on leaves it off. Both directions begin with
// nothing ticked, so no ids are carried into a later selection.
void LogsScreen::setSelecting(bool on) {
  ctx_.selecting = on && mayDelete_;
  selected_.clear();
  ctx_.selected.clear();
  list_->viewport()->update();
  scheduleRender();
}

void LogsScreen::toggle(const QString& logId) {
  if (!ctx_.selecting) return;
  if (ctx_.selected.contains(logId)) {
    ctx_.selected.remove(logId);
    selected_.removeAll(logId);
  } else {
    ctx_.selected.insert(logId);
    selected_.append(logId);
  }
  list_->viewport()->update();
  scheduleRender();
}

void LogsScreen::selectAllFiltered() {
  // A watch still present means an answer is on its way. A second press is ignored, as it would be
  // compared with a selection about to be replaced.
  if (!container_ || businessId_.isEmpty() || selectAllWatch_) return;
  readPerms();
  // The limit is far above the page's, so rows that have not been scrolled to yet are selected as
  // well.
  const EditLogFeedArgs args = logsFeedArgs(filters_, Clock::current().now(), 1'000'000, includeSuppliers_);
  const QString biz = businessId_;
  const bool mayView = mayViewExpenses_;
  const std::optional<QSet<QString>> hidden = hiddenExpenseIds();
  const QStringList selected = selected_;
  // Every filtered row is read, filtered and compared with the selection on the worker:
  // the UI thread only takes the answer.
  selectAllWatch_ = container_->read(dbProvider).watchInBackground<LogsSelection>(
      [biz, args, mayView, hidden, selected](sqlite::Connection& c) {
        QStringList ids;
        const QList<db::EditLog> visible = history::visibleExpenseLogs(editLogsFeedOn(c, biz, args), mayView, hidden);
        ids.reserve(visible.size());
        for (const auto& r : visible) ids << r.id();
        return logsSelectAllFrom(selected, ids);
      });
  selectAllWatch_->listen(this, [this](const LogsSelection& next) {
    selected_ = next.ids;
    ctx_.selected = next.set;
    // The watch serves for one answer only: left alive, a later change in the logs could alter the
    // user's ticks. It is dropped after this listener has returned, because the listener belongs
    // to it.
    QMetaObject::invokeMethod(this, [self = QPointer<LogsScreen>(this)] {
      if (self) self->selectAllWatch_.reset();
    }, Qt::QueuedConnection);
    list_->viewport()->update();
    scheduleRender();
  });
}

void LogsScreen::deleteSelected() {
  if (selected_.isEmpty()) return;
  purge(selected_);
}

namespace {
// The parameters are copies kept for as long as the dialog is open, so the shop and the rows stay
// those of the moment the button was pressed, even if the page moves to another shop meanwhile.
QCoro::Task<> logsRunPurge(QPointer<LogsScreen> self, QPointer<ProviderContainer> container, QString businessId,
                       QStringList ids, QString title) {
  const Strings& s = currentStrings();
  auto asked = confirmDialog(self, s[Txt::deleteHistoryWarn], title, s[Txt::deleteAction], s[Txt::cancel]);
  const bool yes = co_await asked;
  // The screen or the container may have gone while the dialog was open, so both are tested again
  // after the wait.
  if (!yes || !self || !container) co_return;
  AppDb& db = container->read(dbProvider);
  try {
    db.transaction([&] { OutboxTx(db).purgeHistory(businessId, ids); });
  } catch (const std::exception& e) {
    // Nothing changed; the selection stays, and the error snack says so.
    if (self) showFailure(self, e, QStringLiteral("history purge"));
    co_return;
  }
  // Comes before the test of the screen: the rows are already purged, and the sync needs only the
  // container.
  requestSync(*container);
  if (!self) co_return;
  // Clears the ticks too, whose rows have just been purged.
  self->setSelecting(false);
  showSnack(self, s[Txt::done]);
}
}  // namespace

void LogsScreen::purge(const QStringList& ids) {
  const Strings& s = currentStrings();
  const QString title = s[Txt::deleteAction] + QStringLiteral(" (") + QString::number(ids.size()) + QLatin1Char(')');
  spawn(logsRunPurge(this, container_, businessId_, ids, title), this, QStringLiteral("history purge"));
}

void LogsScreen::openFilterSheet() {
  if (!container_ || businessId_.isEmpty()) return;
  QPointer<LogsScreen> self(this);
  // The sheet works on its own copy of the filters; filters_ changes only when the callback hands
  // the draft to setFilters, if the screen still exists.
  spawn(showLogsFilterSheet(this, *container_, businessId_, filters_,
                            [self](const LogsFilters& f) {
                              if (self) self->setFilters(f);
                            }),
        this, QStringLiteral("history filters"));
}

// Gathers by value what an export needs, so a later change of filter or shop does not alter one
// already started.
HistoryExportInput LogsScreen::exportInput() {
  readPerms();
  HistoryExportInput in;
  in.businessId = businessId_;
  // Uses the export's own limit instead of limit_, so the document does not depend on how far the
  // list has been scrolled.
  in.feed = logsFeedArgs(filters_, Clock::current().now(), kHistoryExportLimit, includeSuppliers_);
  in.mayViewExpenses = mayViewExpenses_;
  in.hiddenExpenseIds = hiddenExpenseIds();
  in.mayViewTotals = ctx_.mayViewExpenseTotals;
  in.me = ctx_.me;
  in.names = ctx_.names;
  in.currency = ctx_.currency.isEmpty() ? QStringLiteral("PKR") : ctx_.currency;
  const LogRange range = logsRange(filters_, Clock::current().now());
  in.totalsActor = filters_.actorUserId;
  // The same rule as in rewatchTotals: left unset without a customer, and an empty list for a
  // customer whose entries are not known.
  if (filters_.party) in.totalsEntryIds = filters_.partyEntryIds.value_or(QStringList());
  in.totalsFrom = range.from;
  in.totalsTo = range.to;
  return in;
}

void LogsScreen::exportPdf() {
  if (!container_ || businessId_.isEmpty()) return;
  spawn(exportHistoryPdf(this, container_, exportInput()), this, QStringLiteral("history export"));
}

// Takes a QPointer and reaches the screen only through it, because the screen can be deleted
// during either wait.
QCoro::Task<> LogsScreen::runExportFlow(QPointer<LogsScreen> self) {
  if (!self || !self->container_ || self->businessId_.isEmpty()) co_return;
  // The filter sheet first; however it closes, its choices stand.
  auto choosing = showLogsFilterSheet(self, *self->container_, self->businessId_, self->filters_, [self](const LogsFilters& f) {
    if (self) self->setFilters(f);
  });
  co_await choosing;
  if (!self || !self->container_) co_return;
  // The input is gathered only now, after the sheet has closed, so it holds the filters just
  // chosen.
  auto exporting = exportHistoryPdf(self.data(), self->container_, self->exportInput());
  co_await exporting;
}

bool LogsScreen::eventFilter(QObject* o, QEvent* e) {
  // The strip's one line is cut again to its new width.
  if (o == stripText_ && e->type() == QEvent::Resize && strip_->isVisible())
    stripText_->setText(stripText_->fontMetrics().elidedText(stripText(), Qt::ElideRight, std::max(60, stripText_->width())));
  if (e->type() == QEvent::MouseButtonRelease) {
    auto* me = static_cast<QMouseEvent*>(e);
    if (o == list_->viewport() && me->button() == Qt::LeftButton) {
      onListRelease(me->position().toPoint());
      // The list must still see the release to finish its own click handling. The clicked handler
      // then does nothing for a pointer click, so the row is not acted on twice.
      return false;
    }
    if (o == strip_ && me->button() == Qt::LeftButton) {
      openFilterSheet();
      return true;
    }
  }
  return Screen::eventFilter(o, e);
}

void LogsScreen::onListRelease(const QPoint& pos) {
  const QModelIndex index = list_->indexAt(pos);
  if (!index.isValid() || !container_) return;
  const db::EditLog log = model_->rowAt(index.row());
  auto* delegate = static_cast<HistoryRowDelegate*>(list_->itemDelegate());
  const QString name = ctx_.names.value(log.actorUserId());
  // The footer is cut off the last row before the hit test. A row at 300 that is 80 high with a
  // footer of 48 keeps 300 to 331, so a release at 340 does nothing.
  const QRect rect = list_->visualRect(index).adjusted(0, 0, 0, -delegate->footerHeight(index.row()));
  if (pos.y() > rect.bottom()) return;  // the footer under the last row
  switch (delegate->hitAt(log, rect, pos, layoutDirection() == Qt::RightToLeft)) {
    case HistoryRowDelegate::Hit::check: toggle(log.id()); break;
    case HistoryRowDelegate::Hit::undo: undoGuarantorRemoval(*container_, log); break;
    case HistoryRowDelegate::Hit::open: openHistoryRecord(this, *container_, log, name); break;
    case HistoryRowDelegate::Hit::details:
    case HistoryRowDelegate::Hit::row: showHistoryDetail(this, *container_, log, name); break;
  }
}

// Rebuilds what the widgets show from the current state and can run any number of times. Colours,
// fonts and texts are set on each run, so a new theme or language needs no separate path.
void LogsScreen::render() {
  if (!container_) return;
  const Strings& s = currentStrings();
  const SkyTokens& t = sky();
  paintCanvas(this);
  bar_->retheme();
  const bool noBusiness = businessId_.isEmpty();
  const bool sel = ctx_.selecting;
  bar_->setTitle(sel ? QString::number(selected_.size()) + QLatin1Char(' ') + s[Txt::selectedLower] : s[Txt::history]);
  closeSel_->setVisible(sel);
  if (backArrow_) backArrow_->setVisible(!sel);
  filterBtn_->setVisible(!sel && !noBusiness);
  pdfBtn_->setVisible(!sel && !noBusiness);
  deleteBtn_->setVisible(!sel && !noBusiness && mayDelete_);
  selectAllBtn_->setVisible(sel);
  deleteSelBtn_->setVisible(sel);
  deleteSelBtn_->setEnabled(!selected_.isEmpty());
  filterBtn_->setToolTip(QString());
  pdfBtn_->setToolTip(s[Txt::exportPdf]);
  deleteBtn_->setToolTip(s[Txt::deleteHistory]);
  selectAllBtn_->setToolTip(s[Txt::selectAll]);
  deleteSelBtn_->setToolTip(s[Txt::deleteAction]);
  const bool active = logsFiltersActive(filters_);
  filterBtn_->setIcon(historyFilterIcon(active, devicePixelRatioF()));
  deleteSelBtn_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/delete"), 22, money().negative, devicePixelRatioF())));
  // Without a shop all four are hidden. With one, the strip, the empty text and the list are
  // decided again below, and only the card keeps what is set here.
  for (QWidget* w : std::initializer_list<QWidget*>{strip_, card_, empty_, list_}) w->setVisible(!noBusiness);
  if (noBusiness) return;
  strip_->setVisible(active);
  if (active) {
    stripText_->setFont(walletFont(13, 700));
    QPalette sp = stripText_->palette();
    sp.setColor(QPalette::WindowText, t.ink);
    stripText_->setPalette(sp);
    const QString text = stripText();
    // The width can still be tiny before the first layout, hence the floor of 60. The resize
    // handler in eventFilter cuts the text again, and the tooltip holds it in full.
    stripText_->setText(stripText_->fontMetrics().elidedText(text, Qt::ElideRight, std::max(60, stripText_->width())));
    stripText_->setToolTip(text);
    strip_->findChild<QLabel*>(QStringLiteral("logsStripIcon"))
        ->setPixmap(IconRegistry::pixmap(QStringLiteral("round/filter_list"), 18, t.primary, devicePixelRatioF()));
    strip_->findChild<QToolButton*>(QStringLiteral("logsStripClose"))
        ->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 18, t.muted, devicePixelRatioF())));
    // The window colour set below is painted only when the widget fills its own background.
    strip_->setAutoFillBackground(true);
    QPalette bp = strip_->palette();
    bp.setColor(QPalette::Window, t.selected);
    strip_->setPalette(bp);
  }
  card_->setValues(logsPeriodLabel(s, filters_, filters_.period), totals_, ctx_.currency);
  const bool none = model_->rowCount() == 0;
  // Exactly one of the two is visible. They have the same stretch in the column, so one takes the
  // other's place.
  empty_->setVisible(none);
  list_->setVisible(!none);
  empty_->setText(s[Txt::noActivityInPeriod]);
  empty_->setFont(walletFont(14, 500));
  QPalette ep = empty_->palette();
  ep.setColor(QPalette::WindowText, t.muted);
  empty_->setPalette(ep);
}

// ---- registration ----

void registerHistoryScreens(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("LogsScreen"),
                 [](const RouteMatch& m, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   LogsScreenArgs a;
                   // An unknown period name gives none, and the constructor then falls back to the
                   // whole history.
                   if (const auto p = m.args.optStr(QStringLiteral("period"))) a.initialPeriod = logPeriodFromName(*p);
                   a.initialAction = m.args.optStr(QStringLiteral("action"));
                   const QStringList tables = m.args.list(QStringLiteral("table"));
                   // Without a table in the route the filter stays unset and is not an empty list.
                   if (!tables.isEmpty()) a.initialTables = tables;
                   a.initialFrom = m.args.date(QStringLiteral("from"));
                   a.initialTo = m.args.date(QStringLiteral("to"));
                   a.exportOnOpen = m.args.flag(QStringLiteral("export"));
                   return new LogsScreen(c, a, parent);
                 });
  registerKhataHistoryScreen(container);
  registerApprovalScreens(container);
}

}  // namespace qirvane
