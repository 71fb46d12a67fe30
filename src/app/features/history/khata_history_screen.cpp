/*
 * Builds the history page of one khata and its filter sheet, and registers the page with the
 * router. A watched query fills the model, a delegate paints the rows from the model and the
 * shared row context, and render() redoes the words, icons and colours. A filter change replaces
 * the watch with a new one and schedules a render. The sheet edits a draft of its own and reports
 * each change to the opener, which takes the draft over after the sheet closes with true. The
 * constructor has to build the model and the list before it starts listening, because the
 * callbacks write to both.
 */
#include "features/history/khata_history_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/queries/social_queries.h"
#include "core/format/date_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/nav_stack.h"
#include "core/nav/route_table.h"
#include "core/nav/app_router.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/responsive/app_sheet.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/kit/date_pick.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/kit/keyboard_rules.h"
#include "features/common/kit/layout_aids.h"
#include "features/history/history_export.h"
#include "features/history/logs_filter_sheet.h"
#include "features/history/logs_logic.h"
#include "features/history/logs_screen.h"
#include "features/common/money/money_screen_kit.h"
#include "l10n/text_fields.h"

namespace qirvane {

// An unset day stays unset, so that side of the period is left open. A set day starts at 00:00 on
// the device's clock: 1 March becomes 1 March 00:00 local time.
std::optional<QDateTime> KhataHistoryFilters::fromBound() const {
  if (!from) return std::nullopt;
  return QDateTime(*from, QTime(0, 0), Qt::LocalTime);
}

// With `from` and `to` on the same day the two bounds lie 86,400 seconds apart instead of
// coinciding, so picking one day twice still spans a period.
std::optional<QDateTime> KhataHistoryFilters::toBound() const {
  if (!to) return std::nullopt;
  return QDateTime(*to, QTime(0, 0), Qt::LocalTime).addSecs(86'400);
}

// Empty when nothing is set. The action, if chosen, comes first, and the period follows as a
// single part however many of its ends are set.
QString khataHistorySummary(const Strings& s, const KhataHistoryFilters& f) {
  QStringList parts;
  if (f.action) parts << logsActionLabel(s, *f.action);
  // One set end is enough to show the period. The other end becomes an ellipsis, so with just `to`
  // at 5 March the part reads "… – 05/03/2025".
  if (f.from || f.to) {
    const auto text = [](const std::optional<QDate>& d) {
      return d ? formatDate(QDateTime(*d, QTime(0, 0))) : QStringLiteral("…");
    };
    parts << text(f.from) + QStringLiteral(" – ") + text(f.to);
  }
  return parts.join(QStringLiteral("  ·  "));
}

KhataHistoryScreen::KhataHistoryScreen(ProviderContainer& container, QString khataId, QWidget* parent)
    : Screen(parent), container_(&container), khataId_(std::move(khataId)) {
  setObjectName(QStringLiteral("KhataHistoryScreen"));
  paintCanvas(this);
  hasDb_ = historyHasDb(container);
  // Read just when there is a database, so a non-empty businessId_ also means that dbProvider may
  // be read. The currency listener, the member watch and the PDF export rely on this.
  if (hasDb_) businessId_ = container.read(activeBusinessIdProvider).value().value_or(QString());
  ctx_.me = currentUserId();
  bar_ = new WalletAppBar(this);
  filterBtn_ = bar_->addAction(QStringLiteral("khataHistoryFilter"), QStringLiteral("round/tune"), QString());
  connect(filterBtn_, &QToolButton::clicked, this, [this] { openFilters(); });
  pdfBtn_ = bar_->addAction(QStringLiteral("khataHistoryPdf"), QStringLiteral("outlined/description"), QString());
  connect(pdfBtn_, &QToolButton::clicked, this, [this] { exportPdf(); });

  strip_ = new QWidget(this);
  strip_->setObjectName(QStringLiteral("khataHistoryStrip"));
  auto* sl = new QHBoxLayout(strip_);
  sl->setContentsMargins(12, 6, 4, 6);
  sl->setSpacing(8);
  stripIcon_ = new QLabel(strip_);
  sl->addWidget(stripIcon_);
  stripText_ = new QLabel(strip_);
  stripText_->setMinimumWidth(0);
  // Ignored keeps the text from asking for width. The label takes what the row leaves it, and
  // render() cuts the text to that width; with a normal policy a long summary would push the
  // column wider.
  stripText_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  sl->addWidget(stripText_, 1);
  auto* close = new QToolButton(strip_);
  close->setObjectName(QStringLiteral("khataHistoryStripClose"));
  close->setAutoRaise(true);
  sl->addWidget(close);
  // Resetting to empty filters also hides the strip at the next render. The button accepts its own
  // left click, so the strip's event filter does not open the sheet as well.
  connect(close, &QToolButton::clicked, this, [this] { setFilters({}); });
  // The strip is a plain widget without a clicked signal. Releases on its labels travel up to it,
  // and eventFilter() turns them into opening the filters.
  strip_->installEventFilter(this);

  // Nothing for the filters: a large history mark over the words, centred.
  emptyBox_ = new QWidget(this);
  auto* el = new QVBoxLayout(emptyBox_);
  el->addStretch(1);
  emptyIcon_ = new QLabel(emptyBox_);
  emptyIcon_->setObjectName(QStringLiteral("khataHistoryEmptyIcon"));
  emptyIcon_->setAlignment(Qt::AlignCenter);
  el->addWidget(emptyIcon_);
  empty_ = new QLabel(emptyBox_);
  empty_->setObjectName(QStringLiteral("khataHistoryEmpty"));
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setWordWrap(true);
  el->addWidget(empty_);
  el->addStretch(1);
  list_ = newPaintedList(this, false, true);
  list_->setObjectName(QStringLiteral("khataHistoryList"));
  // Rows are told apart by their log id. The data callback answers an empty QVariant because
  // nothing is shown through item roles: the delegate gets the model itself.
  model_ = new WatchedListModel<db::EditLog>(
      nullptr, [](const db::EditLog& l) { return l.id(); }, [](const db::EditLog&, int) { return QVariant(); }, this);
  list_->setModel(model_);
  // The delegate keeps a pointer to ctx_, not a copy. Changing a field of ctx_ and updating the
  // viewport is therefore enough to repaint with new names, rights or currency, and ctx_ must stay
  // at the same address while the list lives.
  list_->setItemDelegate(new HistoryRowDelegate(&container, &ctx_, model_, list_));
  ctx_.footer = HistoryRowContext::Footer::gap;  // 24 under the last row; no paging here
  // An item view receives its mouse events on the viewport, so a filter on the list itself would
  // miss the releases.
  list_->viewport()->installEventFilter(this);
  // A click is taken where the pointer let go (a row's marks); a row opened by the keys
  // shows its detail.
  connect(list_, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
    if (!rowOpenedByKeys() || !container_ || !index.isValid() || index.row() >= model_->rowCount()) return;
    const db::EditLog log = model_->rowAt(index.row());
    showHistoryDetail(this, *container_, log, ctx_.names.value(log.actorUserId()));
  });

  auto* column = new QWidget(this);
  column->setMaximumWidth(1100);
  auto* cl = new QVBoxLayout(column);
  cl->setContentsMargins(16, 4, 16, 0);
  cl->addWidget(strip_);
  auto* divider = new QFrame(column);
  divider->setObjectName(QStringLiteral("khataHistoryDivider"));
  divider->setFixedHeight(1);
  divider->setAutoFillBackground(true);
  cl->addWidget(divider);
  // The empty box and the list share this place with equal stretch; render() shows one of them and
  // hides the other.
  cl->addWidget(emptyBox_, 1);
  cl->addWidget(list_, 1);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  auto* host = new QHBoxLayout;
  host->addWidget(column);
  l->addLayout(host, 1);

  // The listeners are attached after the widgets above exist, since their callbacks reach into
  // list_.
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  // Both keys share one callback that reads both rights again, so it does not matter which of them
  // changed. A boot without a database attaches neither and keeps the defaults of
  // HistoryRowContext.
  for (const char* key : {"view_expense_totals", "manage_guarantors"})
    if (hasDb_) container.listen(hasPermProvider(QString::fromLatin1(key)), this, [this](bool&) {
      ctx_.mayViewExpenseTotals = container_->read(hasPermProvider(QStringLiteral("view_expense_totals")));
      ctx_.mayUndoGuarantors = container_->read(hasPermProvider(QStringLiteral("manage_guarantors")));
      list_->viewport()->update();
    }, true);
  if (!businessId_.isEmpty()) {
    // Document rows show their amount in the shop's currency, followed while the page is open.
    container.listen(activeBusinessProvider, this, [this](auto&) {
      if (!container_) return;
      ctx_.currency = container_->read(dbProvider).businessCurrency(businessId_);
      list_->viewport()->update();
    }, true);
    // Held in a member so that the watch lives as long as the page and later changes of the staff
    // still arrive.
    members_ = Phase4Queries(container.read(dbProvider)).watchEmployees(businessId_);
    members_->listen(this, [this](const QList<db::BusinessMember>& rows) {
      // Refilled from nothing, so a member who has left the result does not keep an old name. A
      // row whose actor is missing here gets an empty name from value().
      ctx_.names.clear();
      for (const auto& m : rows) ctx_.names.insert(m.userId(), logsMemberName(m));
      list_->viewport()->update();
    });
  }
  rewatch();
  scheduleRender();
}

// Starts a new query for the current filters and drops this page's hold on the previous watch. The
// rows already in the model stay until the new watch answers, so changing a filter does not blank
// the list first. Without a database nothing is watched and loaded_ stays false.
void KhataHistoryScreen::rewatch() {
  if (!container_ || !hasDb_) return;
  history_ = Phase4Queries(container_->read(dbProvider))
                 .watchKhataHistory(khataId_, filters_.action, filters_.fromBound(), filters_.toBound());
  history_->listen(this, [this](const QList<db::EditLog>& rows) {
    // Set with the first answer, even an empty one. render() needs it to tell "no rows" from "not
    // answered yet".
    loaded_ = true;
    model_->setRows(rows);
    list_->viewport()->update();
    scheduleRender();
  });
}

void KhataHistoryScreen::setFilters(const KhataHistoryFilters& f) {
  // Pressing Done on an unchanged draft ends here, without a new query. filters_ must be assigned
  // before rewatch(), which reads its bounds from there.
  if (f == filters_) return;
  filters_ = f;
  rewatch();
  scheduleRender();
}

QString KhataHistoryScreen::stripText() const { return khataHistorySummary(currentStrings(), filters_); }

// Queries by the filters rather than taking the model's rows. The period is handed over twice: as
// the chosen days in the input and as time bounds for the query.
void KhataHistoryScreen::exportPdf() {
  if (!container_ || businessId_.isEmpty()) return;
  KhataHistoryExportInput in;
  in.me = ctx_.me;
  in.names = ctx_.names;
  in.currency = container_->read(dbProvider).businessCurrency(businessId_);
  in.from = filters_.from;
  in.to = filters_.to;
  spawn(exportKhataHistoryPdf(this, container_, businessId_, khataId_, filters_.action, filters_.fromBound(), filters_.toBound(), in),
        this, QStringLiteral("khata history export"));
}

void KhataHistoryScreen::openFilters() {
  QPointer<KhataHistoryScreen> self(this);
  // The lambda captures nothing and takes its values as parameters, because a coroutine copies
  // parameters into its frame while captures would die with the temporary lambda. The page is held
  // by QPointer, as it may be gone when the sheet closes.
  spawn(
      [](QPointer<KhataHistoryScreen> screen, KhataHistoryFilters current) -> QCoro::Task<> {
        // Shared by the sheet's callback and this coroutine, so the last draft can still be read
        // after the sheet widget has been destroyed.
        auto draft = std::make_shared<KhataHistoryFilters>(current);
        auto showing = showAppSheet(screen, [draft]() -> QWidget* {
          auto* sheet = new KhataHistoryFilterSheet(*draft);
          // Attached after the sheet's constructor has already run its first rebuild. Nothing is
          // lost, since the draft still equals the value the sheet was built from.
          sheet->onChange = [draft](const KhataHistoryFilters& f) { *draft = f; };
          return sheet;
        });
        const NavResult result = co_await showing;
        // Just the Done button pops with true. A closing without a value, or with false, leaves
        // the page's filters as they were.
        if (!screen || !result.value || !result.value->toBool()) co_return;
        screen->setFilters(*draft);
      }(self, filters_),
      this, QStringLiteral("khata history filters"));
}

// Handles releases on the strip and on the list's viewport. A strip release is swallowed; a row
// release is acted on and then passed to the base class, so the view can still finish its own
// click handling. The clicked handler in the constructor returns unless the keys opened the row,
// which keeps one click from opening two sheets.
bool KhataHistoryScreen::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::MouseButtonRelease && container_) {
    auto* me = static_cast<QMouseEvent*>(e);
    if (o == strip_) {
      openFilters();
      return true;
    }
    if (o == list_->viewport()) {
      const QPoint pos = me->position().toPoint();
      const QModelIndex index = list_->indexAt(pos);
      if (index.isValid()) {
        // A copy, because an Undo writes to the database and the watch may then replace the
        // model's rows while the log is still in use.
        const db::EditLog log = model_->rowAt(index.row());
        const QString name = ctx_.names.value(log.actorUserId());
        auto* d = static_cast<HistoryRowDelegate*>(list_->itemDelegate());
        // The item's rectangle includes the footer, which has to come off before the marks are
        // hit-tested. A last row 102 high with a gap of 24 is cut to 78, so its bottom is 77 below
        // its top and a release at 90 counts as the gap.
        const QRect rect = list_->visualRect(index).adjusted(0, 0, 0, -d->footerHeight(index.row()));
        if (pos.y() > rect.bottom()) return Screen::eventFilter(o, e);  // the gap under the last row
        switch (d->hitAt(log, rect, pos, layoutDirection() == Qt::RightToLeft)) {
          case HistoryRowDelegate::Hit::undo: undoGuarantorRemoval(*container_, log); break;
          case HistoryRowDelegate::Hit::open: openHistoryRecord(this, *container_, log, name); break;
          // Details, the row's body and the check mark all lead to the detail sheet.
          default: showHistoryDetail(this, *container_, log, name); break;
        }
      }
    }
  }
  return Screen::eventFilter(o, e);
}

void KhataHistoryScreen::resizeEvent(QResizeEvent* e) {
  Screen::resizeEvent(e);
  scheduleRender();
}

// Sets every text, icon and colour anew from the current strings and theme, so a change of either
// needs nothing more than another render. It may run before the first rows arrive.
void KhataHistoryScreen::render() {
  if (!container_) return;
  const Strings& s = currentStrings();
  const SkyTokens& t = sky();
  paintCanvas(this);
  bar_->retheme();
  bar_->setTitle(QStringLiteral("Khata ") + s[Txt::history]);
  filterBtn_->setIcon(historyFilterIcon(filters_.any(), devicePixelRatioF()));
  pdfBtn_->setToolTip(s[Txt::exportPdf]);
  pdfBtn_->setEnabled(!businessId_.isEmpty());
  strip_->setVisible(filters_.any());
  // The font has to be set before the next step measures the text with it.
  stripText_->setFont(walletFont(13, 700));
  // One line, cut with an ellipsis; the whole text stays in the tooltip.
  stripText_->setText(stripText_->fontMetrics().elidedText(stripText(), Qt::ElideRight, std::max(60, stripText_->width())));
  stripText_->setToolTip(stripText());
  stripIcon_->setPixmap(IconRegistry::pixmap(QStringLiteral("round/filter_list"), 18, t.primary, devicePixelRatioF()));
  // The divider and the strip's close button have no member of their own and are found by the
  // object names given in the constructor, so the names must match in both places.
  if (auto* divider = findChild<QFrame*>(QStringLiteral("khataHistoryDivider"))) {
    QPalette dp = divider->palette();
    dp.setColor(QPalette::Window, t.line);
    divider->setPalette(dp);
  }
  strip_->findChild<QToolButton*>(QStringLiteral("khataHistoryStripClose"))
      ->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 18, t.muted, devicePixelRatioF())));
  strip_->setAutoFillBackground(true);
  QPalette bp = strip_->palette();
  bp.setColor(QPalette::Window, t.selected);
  strip_->setPalette(bp);
  // Until the first answer the list is shown, blank, rather than words claiming there is no
  // activity. Without a database it stays that way.
  const bool none = loaded_ && model_->rowCount() == 0;
  emptyBox_->setVisible(none);
  list_->setVisible(!none);
  emptyIcon_->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/history"), 56, t.muted, devicePixelRatioF()));
  empty_->setText(s[Txt::noActivityInPeriod]);
  empty_->setFont(walletFont(15, 700));
}

// ---- the filter sheet ----

KhataHistoryFilterSheet::KhataHistoryFilterSheet(KhataHistoryFilters draft, QWidget* parent)
    : QWidget(parent), draft_(std::move(draft)) {
  setObjectName(QStringLiteral("khataHistoryFilterSheet"));
  new QVBoxLayout(this);
  layout()->setContentsMargins(18, 12, 18, 18);
  rebuild();
}

void KhataHistoryFilterSheet::chooseAction(const std::optional<QString>& a) {
  draft_.action = a;
  rebuild();
}
void KhataHistoryFilterSheet::setFrom(const std::optional<QDate>& d) {
  draft_.from = d;
  rebuild();
}
void KhataHistoryFilterSheet::setTo(const std::optional<QDate>& d) {
  draft_.to = d;
  rebuild();
}
// Drops the action and both days inside the draft. The page does not change until Done is pressed.
void KhataHistoryFilterSheet::clear() {
  draft_ = {};
  rebuild();
}

void KhataHistoryFilterSheet::pickDay(bool start) {
  const QDate today = Clock::current().now().toLocalTime().date();
  const std::optional<QDate> current = start ? draft_.from : draft_.to;
  // The picker opens on the chosen day unless that lies after today, its last allowed day. With
  // today at 10 March, a stored 15 March opens on 10 March and a stored 2 March on 2 March.
  const QDate initial = current && *current <= today ? *current : today;
  spawn(
      [](QPointer<KhataHistoryFilterSheet> sheet, QDate init, QDate last, bool isStart) -> QCoro::Task<> {
        auto picking = pickDate(sheet, init, QDate(2020, 1, 1), last);
        const std::optional<QDate> d = co_await picking;
        // A picker closed without a day leaves the draft alone; removing a day is done by the
        // tile's clear button.
        if (!d || !sheet) co_return;
        if (isStart) sheet->setFrom(d);
        else sheet->setTo(d);
      }(this, initial, today, start),
      this, QStringLiteral("khata history date"));
}

// Reports the draft and then builds the whole content again, so that chips and tiles always follow
// draft_ and no control has to be updated singly.
void KhataHistoryFilterSheet::rebuild() {
  if (onChange) onChange(draft_);
  const Strings& s = currentStrings();
  // Deleted later, not at once, since a rebuild can be set off by a control inside this content.
  if (content_) content_->deleteLater();
  content_ = new QWidget(this);
  layout()->addWidget(content_);
  auto* col = new QVBoxLayout(content_);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(10);
  QPointer<KhataHistoryFilterSheet> self(this);
  // Wraps a click so that it runs from the event loop, after the clicked control has returned from
  // its own handler. The rebuild that follows replaces that control, and the QPointer is checked
  // again in case the sheet closed in between.
  const auto later = [self](std::function<void(KhataHistoryFilterSheet*)> fn) {
    return [self, fn] {
      QMetaObject::invokeMethod(self.data(), [self, fn] {
        if (self) fn(self.data());
      }, Qt::QueuedConnection);
    };
  };
  col->addWidget(historySheetHeading(content_, s[Txt::actions]));
  auto* flow = new ChipFlow(content_);
  flow->add(new FilterChip(s[Txt::pAll], !draft_.action, later([](KhataHistoryFilterSheet* w) { w->chooseAction(std::nullopt); }),
                           QString(), QString(), flow));
  // These keys are what the draft stores and the query receives; the label is looked up for
  // display, so the filter does not depend on the language.
  for (const char* a : {"create", "edit", "delete", "restore"}) {
    const QString action = QString::fromLatin1(a);
    flow->add(new FilterChip(logsActionLabel(s, action), draft_.action == action,
                             later([action](KhataHistoryFilterSheet* w) { w->chooseAction(action); }), QString(), QString(), flow));
  }
  col->addWidget(flow);
  col->addWidget(historySheetHeading(content_, s[Txt::date]));
  auto* tiles = new QHBoxLayout;
  tiles->setSpacing(8);
  tiles->addWidget(historyDateTile(content_, QStringLiteral("khStarts"), s[Txt::starts], draft_.from,
                                   later([](KhataHistoryFilterSheet* w) { w->pickDay(true); }),
                                   later([](KhataHistoryFilterSheet* w) { w->setFrom(std::nullopt); })), 1);
  tiles->addWidget(historyDateTile(content_, QStringLiteral("khEnds"), s[Txt::ends], draft_.to,
                                   later([](KhataHistoryFilterSheet* w) { w->pickDay(false); }),
                                   later([](KhataHistoryFilterSheet* w) { w->setTo(std::nullopt); })), 1);
  col->addLayout(tiles);
  col->addSpacing(18);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  auto* clear = new QPushButton(s[Txt::clear], content_);
  clear->setObjectName(QStringLiteral("khFilterClear"));
  clear->setProperty("qirvaneButton", QStringLiteral("outlined"));
  connect(clear, &QPushButton::clicked, this, later([](KhataHistoryFilterSheet* w) { w->clear(); }));
  auto* done = new QPushButton(s[Txt::done], content_);
  done->setObjectName(QStringLiteral("khFilterDone"));
  done->setProperty("qirvaneButton", QStringLiteral("filled"));
  // Not deferred like the other buttons, because it pops the sheet without rebuilding it. The true
  // is what openFilters() waits for.
  connect(done, &QPushButton::clicked, this, [this] {
    if (auto* stack = NavStack::of(this)) stack->pop(true);
  });
  buttons->addWidget(clear, 1);
  buttons->addWidget(done, 1);
  col->addLayout(buttons);
}

void registerKhataHistoryScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("KhataHistoryScreen"),
                 [](const RouteMatch& m, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   // The khata's id comes from the "id" argument of the matched route.
                   return new KhataHistoryScreen(c, m.args.str(QStringLiteral("id")), parent);
                 });
}

}  // namespace qirvane
