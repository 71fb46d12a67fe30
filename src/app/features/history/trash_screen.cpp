/*
 * Builds the trash page: it turns the merged records of a TrashSourceFeed into filtered rows on a
 * worker thread, paints them with a delegate, and restores or purges them. Whatever changes the
 * inputs (feed, language, permissions, app mode, day, filter) goes through rebuildRows, which ends
 * in showRows and a scheduled render. The selection is shared state: when it is empty the bulk
 * actions mean the whole listed set, otherwise just the picked ids. Bulk work runs in coroutines
 * that ask first, then set the busy flag, act and clear it. They hold the screen by QPointer and
 * test it again after each wait, since the page can be closed meanwhile.
 */
#include "features/history/trash_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include "core/providers/clock_step.h"
#include "core/account/app_mode.h"
#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/repos/trash_repo.h"
#include "core/responsive/app_sheet.h"
#include "core/sync/request_sync.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/kit/date_pick.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/kit/keyboard_rules.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/confirm_danger.h"
#include "features/common/kit/snack_bar.h"
#include "features/history/history_row.h"
#include "features/history/logs_filter_sheet.h"
#include "features/history/trash_reads.h"
#include "features/common/trash/trash_restore.h"
#include "features/common/money/money_screen_kit.h"
#include "l10n/text_fields.h"

namespace qirvane {

namespace {

constexpr int kTrashRowHeight = 68;
// Measured between press and release in eventFilter. There is no timer, so a held row reacts when
// the pointer lets go.
constexpr qint64 kTrashLongPressMs = 500;

QString trashKindIcon(TrashKind kind) {
  // The switch has no default, so a compiler that warns about unhandled enumerators can point out
  // a newly added kind.
  switch (kind) {
    case TrashKind::customers: return QStringLiteral("outlined/person_outline");
    case TrashKind::khatas: return QStringLiteral("outlined/menu_book");
    case TrashKind::entries: return QStringLiteral("outlined/receipt_long");
    case TrashKind::products: return QStringLiteral("outlined/inventory_2");
    case TrashKind::variations: return QStringLiteral("outlined/style");
    case TrashKind::wallets: return QStringLiteral("outlined/account_balance_wallet");
    case TrashKind::walletEntries: return QStringLiteral("round/swap_vert");
    case TrashKind::expenses: return QStringLiteral("outlined/receipt");
    case TrashKind::suppliers: return QStringLiteral("outlined/local_shipping");
    case TrashKind::purchases: return QStringLiteral("outlined/shopping_bag");
    case TrashKind::supplierPayments: return QStringLiteral("outlined/payments");
    case TrashKind::loanPeople: return QStringLiteral("outlined/currency_exchange");
    case TrashKind::loanLines: return QStringLiteral("outlined/receipt_long");
  }
  // Reached just for a value outside the enumerators; the caller then gets an empty icon name.
  return {};
}

// The day is taken in local time, so the Today and Yesterday filters turn over at local midnight
// and not at midnight UTC.
QDate trashToday() { return Clock::current().now().toLocalTime().date(); }

// A restore is still attributed when no user id is known: the literal "offline" stands in for it.
QString trashActor() { return currentUserId().value_or(QStringLiteral("offline")); }

// Shared by the row delegate and the icon of the select-all button, so both draw the same tick.
// The tick's points are fractions of the box and scale with it, but the corner radius and pen
// widths are fixed.
void trashPaintBox(QPainter* p, const QRectF& r, bool ticked) {
  const SkyTokens& t = sky();
  QPainterPath path;
  path.addRoundedRect(r, 4, 4);
  if (ticked) {
    p->fillPath(path, t.primary);
    p->setPen(QPen(t.onBrand, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p->drawPolyline(QPolygonF({QPointF(r.left() + r.width() * 0.22, r.center().y()),
                               QPointF(r.left() + r.width() * 0.42, r.bottom() - r.height() * 0.26),
                               QPointF(r.right() - r.width() * 0.2, r.top() + r.height() * 0.28)}));
  } else {
    p->setPen(QPen(t.muted, 1.8));
    p->setBrush(Qt::NoBrush);
    p->drawPath(path);
  }
}

}  // namespace

// ---- the row ----

TrashRowDelegate::TrashRowDelegate(const WatchedListModel<TrashRow>* model, SelectedFn selected, QObject* parent)
    : QStyledItemDelegate(parent), model_(model), selected_(std::move(selected)) {}

// Takes its width from the view's option, so a row spans the list, and a height that does not
// depend on the content; paint cuts the text to fit instead.
QSize TrashRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return {option.rect.width(), kTrashRowHeight};
}

// Used both for painting and for hit testing in eventFilter, so the area that reacts is the area
// drawn. For a 400 px wide row at 0,0 and a label 50 px wide, w is 74 and the box starts at 399 -
// 8 - 74 = 317. A row that may not be restored gives an invalid rect, which draws nothing and
// contains no point.
QRect TrashRowDelegate::restoreRect(const TrashRow& row, const QRect& rect) {
  if (!row.mayRestore) return {};
  const QString label = currentStrings()[Txt::restore];
  const int w = QFontMetrics(walletFont(13.5, 700)).horizontalAdvance(label) + 24;
  return {rect.right() - 8 - w, rect.center().y() - 17, w, 34};
}

void TrashRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const TrashRow& row = model_->rowAt(index.row());
  const SkyTokens& t = sky();
  const QRect r = option.rect;
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  // Outside selection mode no row counts as picked, and selected_ is tested before the call
  // because an empty std::function throws when called.
  const bool picked = selecting && selected_ && selected_(row.id);
  if (picked) p->fillRect(r, t.selected);
  else if (option.state & QStyle::State_MouseOver) p->fillRect(r, t.fill);
  // Icons are asked for at the device's pixel ratio, so they stay sharp on scaled displays.
  const qreal dpr = p->device()->devicePixelRatioF();
  const QRectF lead(r.left() + 16, r.center().y() - 11, 22, 22);
  // In selection mode the tick box takes the place of the kind icon, inset by 2 px within the same
  // 22 px square, so the text beside it does not move.
  if (selecting) trashPaintBox(p, lead.adjusted(2, 2, -2, -2), picked);
  else p->drawPixmap(lead.topLeft(), IconRegistry::pixmap(trashKindIcon(row.kind), 22, t.muted, dpr));
  const QRect restore = restoreRect(row, r);
  const int x = r.left() + 54;
  // Text stops 8 px before the Restore label, or 16 px before the row's edge when there is none.
  // In the 400 px example that is 309, which leaves 309 - 54 = 255 px for text.
  const int right = restore.isValid() ? restore.left() - 8 : r.right() - 16;
  // The floor of 40 keeps the width positive for eliding and wrapping when the row is very narrow.
  const int w = std::max(40, right - x);
  QFont tf = walletFont(14.5, 600);
  p->setFont(tf);
  p->setPen(t.ink);
  p->drawText(QRect(x, r.top() + 8, w, 22), Qt::AlignLeft | Qt::AlignVCenter,
              QFontMetrics(tf).elidedText(row.title, Qt::ElideRight, w));
  QFont sf = walletFont(12, 400);
  p->setFont(sf);
  p->setPen(t.muted);
  const QFontMetrics sm(sf);
  // Two lines at most, the second cut with an ellipsis.
  QString first = row.subtitle;
  QString second;
  if (sm.horizontalAdvance(first) > w) {
    // Shortens the text one character at a time until it fits, then goes back to the last space.
    // If 14 characters of "Old stock removed today" fit, the cut at "Old stock remo" moves back to
    // 9, giving "Old stock" and "removed today".
    int cut = int(first.size());
    while (cut > 0 && sm.horizontalAdvance(first.left(cut)) > w) --cut;
    const int space = int(first.left(cut).lastIndexOf(QLatin1Char(' ')));
    // Without a space the word is split where it stops fitting. A space at index 0 is not used
    // either, as it would leave the first line empty.
    if (space > 0) cut = space;
    second = first.mid(cut).trimmed();
    first = first.left(cut);
  }
  p->drawText(QRect(x, r.top() + 31, w, 16), Qt::AlignLeft | Qt::AlignVCenter, first);
  if (!second.isEmpty())
    p->drawText(QRect(x, r.top() + 47, w, 16), Qt::AlignLeft | Qt::AlignVCenter, sm.elidedText(second, Qt::ElideRight, w));
  if (restore.isValid()) {
    QFont bf = walletFont(13.5, 700);
    p->setFont(bf);
    p->setPen(t.primary);
    p->drawText(restore, Qt::AlignCenter, currentStrings()[Txt::restore]);
  }
  // The divider starts at the text column, not at the row's left edge, and is drawn last so that
  // it lies over the hover or selection fill.
  p->setPen(QPen(t.line, 1));
  p->drawLine(QPoint(x, r.bottom()), QPoint(r.right(), r.bottom()));
  p->restore();
}

// ---- the screen ----

TrashScreen::TrashScreen(ProviderContainer& container, QWidget* parent) : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("TrashScreen"));
  paintCanvas(this);
  // Read once, here. With no database or no active business the id stays empty; then no feed is
  // made and allowed() stays false for the life of this screen.
  if (historyHasDb(container)) businessId_ = container.read(activeBusinessIdProvider).value().value_or(QString());
  bar_ = new WalletAppBar(this);
  filterBtn_ = bar_->addAction(QStringLiteral("trashFilterDoor"), QStringLiteral("round/tune"), QString());
  connect(filterBtn_, &QToolButton::clicked, this, [this] { openFilterSheet(); });

  denied_ = new QWidget(this);
  auto* dl = new QVBoxLayout(denied_);
  dl->addStretch(1);
  deniedIcon_ = new QLabel(denied_);
  deniedIcon_->setAlignment(Qt::AlignCenter);
  dl->addWidget(deniedIcon_);
  deniedText_ = new QLabel(denied_);
  deniedText_->setObjectName(QStringLiteral("trashDenied"));
  deniedText_->setAlignment(Qt::AlignCenter);
  deniedText_->setWordWrap(true);
  dl->addWidget(deniedText_);
  dl->addStretch(2);

  body_ = new QWidget(this);
  body_->setMaximumWidth(1100);
  auto* col = new QVBoxLayout(body_);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  notice_ = new QLabel(body_);
  notice_->setObjectName(QStringLiteral("trashNotice"));
  notice_->setWordWrap(true);
  notice_->setContentsMargins(16, 10, 16, 10);
  notice_->setAutoFillBackground(true);
  col->addWidget(notice_);

  strip_ = new QWidget(body_);
  strip_->setObjectName(QStringLiteral("trashStrip"));
  strip_->setAutoFillBackground(true);
  auto* sl = new QHBoxLayout(strip_);
  sl->setContentsMargins(12, 6, 4, 6);
  auto* stripIcon = new QLabel(strip_);
  stripIcon->setObjectName(QStringLiteral("trashStripIcon"));
  sl->addWidget(stripIcon);
  stripLabel_ = new QLabel(strip_);
  stripLabel_->setObjectName(QStringLiteral("trashStripText"));
  // An ignored horizontal policy stops a long filter text from forcing the strip wider than the
  // page. The label gets whatever width is left and the text is cut to that.
  stripLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // Watched for resizes, because the text is elided by hand and has to be cut again when the
  // label's width changes.
  stripLabel_->installEventFilter(this);
  sl->addWidget(stripLabel_, 1);
  auto* stripClose = new QToolButton(strip_);
  stripClose->setObjectName(QStringLiteral("trashStripClear"));
  stripClose->setAutoRaise(true);
  connect(stripClose, &QToolButton::clicked, this, [this] { setFilter({}); });
  sl->addWidget(stripClose);
  auto* stripHost = new QWidget(body_);
  auto* sh = new QHBoxLayout(stripHost);
  sh->setContentsMargins(16, 8, 16, 0);
  sh->addWidget(strip_);
  col->addWidget(stripHost);
  // render() hides this wrapper instead of the strip itself, so the margins around the strip go
  // with it. It must be stored as QObject*, the type render() reads back.
  strip_->setProperty("host", QVariant::fromValue<QObject*>(stripHost));

  bulkBar_ = new QWidget(body_);
  bulkBar_->setObjectName(QStringLiteral("trashBulkBar"));
  auto* bl = new QHBoxLayout(bulkBar_);
  bl->setContentsMargins(8, 4, 8, 4);
  bl->setSpacing(4);
  const auto bulkButton = [&](const char* name) {
    auto* b = new QPushButton(bulkBar_);
    b->setObjectName(QString::fromLatin1(name));
    b->setProperty("qirvaneButton", QStringLiteral("text"));
    bl->addWidget(b);
    return b;
  };
  selectAllBtn_ = bulkButton("trashSelectAll");
  restoreAllBtn_ = bulkButton("trashRestoreAll");
  deleteAllBtn_ = bulkButton("trashDeleteAll");
  bl->addStretch(1);
  auto* bulkScroll = new QScrollArea(body_);
  bulkScroll->setObjectName(QStringLiteral("trashBulkScroll"));
  bulkScroll->setWidget(bulkBar_);
  // The buttons stretch with the page when there is room and scroll sideways when their labels
  // need more than the width.
  bulkScroll->setWidgetResizable(true);
  bulkScroll->setFrameShape(QFrame::NoFrame);
  bulkScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  bulkScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  bulkScroll->setFixedHeight(48);
  bulkScroll->viewport()->setAutoFillBackground(false);
  bulkBar_->setAutoFillBackground(false);
  col->addWidget(bulkScroll);
  bulkBar_->setProperty("host", QVariant::fromValue<QObject*>(bulkScroll));
  connect(selectAllBtn_, &QPushButton::clicked, this, [this] { pressSelectAll(); });
  connect(restoreAllBtn_, &QPushButton::clicked, this, [this] { pressRestoreAll(); });
  connect(deleteAllBtn_, &QPushButton::clicked, this, [this] { pressDeleteAll(); });

  divider_ = new QWidget(body_);
  divider_->setFixedHeight(1);
  divider_->setAutoFillBackground(true);
  col->addWidget(divider_);

  empty_ = new QLabel(body_);
  empty_->setObjectName(QStringLiteral("trashEmpty"));
  empty_->setAlignment(Qt::AlignCenter);
  col->addWidget(empty_, 1);

  list_ = newPaintedList(body_, true, true);
  list_->setObjectName(QStringLiteral("trashList"));
  // Rows are keyed by record id, which is what rowOf looks up. The value callback returns nothing
  // because the delegate reads the whole row from the model and paints it itself.
  model_ = new WatchedListModel<TrashRow>(
      nullptr, [](const TrashRow& r) { return r.id; }, [](const TrashRow&, int) { return QVariant(); }, this);
  list_->setModel(model_);
  // The delegate asks the live selection on each paint rather than keeping a copy, so a selection
  // change needs just a viewport update to show.
  delegate_ = new TrashRowDelegate(model_, [this](const QString& id) { return selection_.contains(id); }, list_);
  list_->setItemDelegate(delegate_);
  // Mouse events of an item view arrive at its viewport, so a filter on the list itself would miss
  // them.
  list_->viewport()->installEventFilter(this);
  // A click is taken where the pointer let go (a row's Restore); a row opened by the keys
  // is a tap on the row.
  connect(list_, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
    if (rowOpenedByKeys() && !busy_ && index.isValid() && index.row() < model_->rowCount()) tap(model_->rowAt(index.row()).id);
  });
  strip_->installEventFilter(this);
  col->addWidget(list_, 1);

  // The denied page and the body share the same stretch; render() shows at most one of them, which
  // then fills the space under the bar.
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  l->addWidget(denied_, 1);
  l->addWidget(centredBody(this, body_), 1);

  // The rows carry texts built from the current strings, so a language change has to build them
  // again and not just repaint. The explicit render covers the labels outside the list.
  container.listen(stringsProvider, this, [this](AppStrings&) {
    rebuildRows();
    scheduleRender();
  });
  if (!businessId_.isEmpty()) {
    // The permissions decide both whether the page opens and what the viewer passed to the merge
    // may see, so a change in one needs new rows as well as a new render.
    for (const QString& key : trashPermissionKeys())
      container.listen(hasPermProvider(key), this, [this](bool&) {
        rebuildRows();
        scheduleRender();
      });
    container.listen(appModeProvider, this, [this](AppModeNotifier&) {
      rebuildRows();
      scheduleRender();
    });
    // Made just when there is a business, so a null feed_ also stands for "no business";
    // rebuildRows and loaded() test for it.
    feed_ = new TrashSourceFeed(container.read(dbProvider), businessId_, this);
    connect(feed_, &TrashSourceFeed::changed, this, [this] { rebuildRows(); });
    // "Today" and "Yesterday" are the days that are, also on a page left open overnight.
    onNewDay(container, this, [this](const QDate&) { rebuildRows(); });
  }
  // The first build is started by hand, as the listeners above are not relied on to fire during
  // construction.
  rebuildRows();
  scheduleRender();
}

TrashScreen::~TrashScreen() = default;

// An empty business id answers before the permission is read, so a screen without a business
// counts as not allowed.
bool TrashScreen::allowed() const {
  return container_ && !businessId_.isEmpty() && container_->read(hasPermProvider(QStringLiteral("access_trash")));
}

bool TrashScreen::owner() const {
  return container_ && container_->read(appModeProvider).value() == appmode::kShopkeeper;
}

// True when the sources have arrived and the rows on show belong to the latest request. While a
// merge runs, or asked_ has moved past merged_, the list may still be the previous one.
bool TrashScreen::loaded() const { return feed_ && feed_->loaded() && merged_ == asked_ && !merging_; }

// A copy taken on the UI thread for the worker, which must not read the container. For an owner
// the permission set is left empty and the flag alone speaks; for others it holds the trash
// permissions they have now.
TrashViewer TrashScreen::viewer() const {
  TrashViewer v;
  v.owner = owner();
  if (!v.owner && container_)
    for (const QString& key : trashPermissionKeys())
      if (container_->read(hasPermProvider(key))) v.perms.insert(key);
  return v;
}

void TrashScreen::rebuildRows() {
  // Numbers the request. A merge remembers the number it started with, and a different number at
  // its end means its inputs are out of date.
  ++asked_;
  if (!container_ || !feed_ || !allowed()) {
    // Marks the request as answered with an empty list. A merge still running carries an older
    // number, so its result is dropped when it ends and cannot bring the rows back. No render is
    // scheduled here; the listeners that can change access do that themselves.
    merged_ = asked_;
    model_->setRows({});
    return;
  }
  // One merge at a time on a worker; changes meanwhile start one more when it ends.
  if (merging_) return;
  // If request 5 is being merged when a change comes in, asked_ becomes 6 and the call returns
  // above. When 5 ends it finds 6, discards its rows and calls rebuildRows, which starts request 7
  // with the latest inputs. Many changes during one merge therefore cost one more merge, not one
  // each.
  merging_ = true;
  // The lambda captures nothing and takes its inputs as parameters, because parameters are copied
  // into the coroutine frame while captures would die with the temporary lambda at the first
  // suspension.
  spawn(
      [](QPointer<TrashScreen> self, quint64 asked, const Strings* s, TrashSources src, TrashViewer viewer, TrashFilter filter,
         QDate today) -> QCoro::Task<> {
        // The worker gets its own sources, viewer, filter and day, so the UI thread can change its
        // own copies meanwhile. The strings are passed as a pointer and are not copied.
        QFuture<QList<TrashRow>> work = QtConcurrent::run([s, src = std::move(src), viewer = std::move(viewer), filter, today] {
          return applyTrashFilter(buildTrashFeed(*s, src, viewer), filter, today);
        });
        QList<TrashRow> shown = co_await work;
        // The page may have been closed during the merge. Past this point the code is back from
        // the wait and touches members.
        if (!self) co_return;
        // Cleared before the number is compared, since the rebuildRows call below would otherwise
        // return early and no new merge would start.
        self->merging_ = false;
        if (asked != self->asked_) {
          self->rebuildRows();
          co_return;
        }
        self->merged_ = asked;
        self->showRows(std::move(shown));
      }(this, asked_, &currentStrings(), feed_->sources(), viewer(), filter_, trashToday()),
      this, QStringLiteral("trash rows"));
}

void TrashScreen::showRows(QList<TrashRow> shown) {
  // Ids that are no longer listed leave the selection.
  if (!selection_.isEmpty()) {
    // With a and b selected and a new list of b and c, just b stays selected. This also covers a
    // filter change: a row that is filtered out leaves the selection, so a bulk action cannot
    // reach rows that are not shown.
    QSet<QString> listed;
    for (const auto& r : shown) listed.insert(r.id);
    selection_.intersect(listed);
  }
  model_->setRows(shown);
  list_->viewport()->update();
  scheduleRender();
}

// Does not touch the list; a restored row leaves it when the feed reports the change. A failure
// with a message is shown here, so callers need not report it again. Exceptions pass through, and
// both callers catch them.
bool TrashScreen::restoreOne(TrashKind kind, const QString& id) {
  if (!container_) return false;
  const TrashRestoreOutcome out = trashRestore(*container_, kind, id, trashActor());
  // Depends on the outcome's own flag and not on success, so a sync can be requested even when the
  // failure text is set.
  if (out.sync) requestSync(*container_);
  if (!out.failure.isEmpty()) {
    SnackOptions o;
    o.error = true;
    showSnack(this, out.failure, o);
  }
  return out.restored;
}

// Returns a copy, so the caller can keep it while the model's rows are replaced.
std::optional<TrashRow> TrashScreen::rowOf(const QString& id) const {
  const int i = model_->indexOfKey(id);
  if (i < 0) return std::nullopt;
  return model_->rowAt(i);
}

void TrashScreen::setFilter(const TrashFilter& f) {
  // Closing the sheet without a change ends here and costs no merge.
  if (f == filter_) return;
  filter_ = f;
  // The strip and the filter dot follow when the merge ends, through the render that showRows
  // schedules.
  rebuildRows();
}

QString TrashScreen::title() const {
  return selection_.isEmpty() ? QStringLiteral("Trash") : QString::number(selection_.size()) + QStringLiteral(" selected");
}

QString TrashScreen::stripText() const { return trashFilterStrip(currentStrings(), filter_); }

// A plain tap does something just while a selection exists: it then toggles the row as a long
// press does. With nothing selected it is ignored, so the first pick takes a long press, a right
// click or Select all.
void TrashScreen::tap(const QString& id) {
  if (busy_ || !owner() || selection_.isEmpty() || !rowOf(id)) return;
  longPress(id);
}

void TrashScreen::longPress(const QString& id) {
  if (busy_ || !owner() || !rowOf(id)) return;
  // QSet::remove tells whether the id was there: a selected row is taken out, and one that was not
  // is put in. Taking out the last id ends selection mode.
  if (!selection_.remove(id)) selection_.insert(id);
  list_->viewport()->update();
  scheduleRender();
}

void TrashScreen::restoreRow(const QString& id) {
  const auto row = rowOf(id);
  // Works without a selection and for viewers who are not the owner; the row's own mayRestore
  // decides.
  if (busy_ || !row || !row->mayRestore) return;
  bool ok = false;
  try {
    ok = restoreOne(row->kind, row->id);
  } catch (...) {
    SnackOptions o;
    o.error = true;
    showSnack(this, currentStrings()[Txt::somethingWentWrong], o);
    return;
  }
  // A false result shows nothing here, since restoreOne reports its failure text itself.
  if (ok) showSnack(this, currentStrings()[Txt::done]);
}

// An empty selection stands for the whole list. Rows the viewer may not restore are left out in
// both cases, so the result can be smaller than the selection.
QList<TrashRow> TrashScreen::restorable() const {
  QList<TrashRow> out;
  for (const auto& r : model_->rows())
    if (r.mayRestore && (selection_.isEmpty() || selection_.contains(r.id))) out << r;
  return out;
}

// An empty label means the action is not offered: render() hides the button and pressSelectAll
// returns. The "Unselect all" text is compared literally in pressSelectAll and render(), so a new
// wording has to go into all three places.
QString TrashScreen::selectAllLabel() const {
  if (!owner() || model_->rowCount() == 0) return {};
  bool all = !selection_.isEmpty();
  for (const auto& r : model_->rows())
    if (all && !selection_.contains(r.id)) all = false;
  return all ? QStringLiteral("Unselect all") : QStringLiteral("Select all");
}

// Counts the rows that can be restored, not the ones picked. With 5 selected of which 2 may be
// restored it reads "Restore 2", while the delete button beside it says "Delete 5 forever".
QString TrashScreen::restoreAllLabel() const {
  const qsizetype n = restorable().size();
  if (n == 0) return {};
  return selection_.isEmpty() ? QStringLiteral("Restore all") : QStringLiteral("Restore ") + QString::number(n);
}

// Unlike restoring, purging is offered to the owner alone, whatever the rows permit.
QString TrashScreen::deleteAllLabel() const {
  if (!owner() || model_->rowCount() == 0) return {};
  return selection_.isEmpty() ? QStringLiteral("Delete all forever")
                              : QStringLiteral("Delete ") + QString::number(selection_.size()) + QStringLiteral(" forever");
}

void TrashScreen::pressSelectAll() {
  if (busy_ || selectAllLabel().isEmpty()) return;
  // Every listed id is compared, not the counts: a hand-picked set of the same size
  // as the list is not "all".
  const bool all = selectAllLabel() == QStringLiteral("Unselect all");
  for (const auto& r : model_->rows()) {
    if (all) selection_.remove(r.id);
    else selection_.insert(r.id);
  }
  // The selection is not part of the model, so no model signal repaints the ticks; the viewport is
  // told directly.
  list_->viewport()->update();
  scheduleRender();
}

// The rows are a copy made at the button press. What is confirmed is what is restored, even if the
// list changes while the dialog is open. An empty list ends the task before a dialog appears.
QCoro::Task<> trashRestoreManyTask(QPointer<TrashScreen> screen, QList<TrashRow> rows) {
  if (rows.isEmpty() || !screen) co_return;
  auto asking = confirmDialog(screen, trashRestoreMessage(int(rows.size())), QStringLiteral("Restore?"),
                              currentStrings()[Txt::restore], QStringLiteral("Cancel"));
  const bool yes = co_await asking;
  // Cancel leaves the selection as it was, because nothing has been changed up to here.
  if (!yes || !screen) co_return;
  ProviderContainer* container = screen->container_.data();
  screen->setBusy(true);
  int failures = 0;
  bool threw = false;
  try {
    // A failure is counted and the loop goes on, but an exception ends it: rows before it stay
    // restored and the rest are not tried.
    for (const auto& row : rows)
      if (!screen->restoreOne(row.kind, row.id)) ++failures;
  } catch (...) {
    threw = true;
  }
  if (!threw && container) requestSync(*container);
  if (!screen) co_return;
  const Strings& s = currentStrings();
  if (threw) {
    SnackOptions o;
    o.error = true;
    showSnack(screen, s[Txt::somethingWentWrong], o);
  } else {
    // Cleared even when some rows failed. After an exception it is kept, so the same rows can be
    // tried again.
    screen->selection_.clear();
    if (failures == 0) {
      showSnack(screen, s[Txt::done]);
    } else {
      SnackOptions o;
      o.error = true;
      // With 5 rows and 2 failures the text starts with 3/5. It is shown in the error style
      // although some rows were restored.
      showSnack(screen,
                QString::number(rows.size() - failures) + QLatin1Char('/') + QString::number(rows.size()) +
                    QStringLiteral(" · ") + s[Txt::done],
                o);
    }
  }
  // Reached by each path that set the flag, as long as the screen still exists; without it the
  // body would go on ignoring the mouse.
  screen->setBusy(false);
}

void TrashScreen::pressRestoreAll() {
  if (busy_) return;
  spawn(trashRestoreManyTask(this, restorable()), this, QStringLiteral("trash restore"));
}

namespace {
// Sends one family of ids to the repo call that purges it and passes on its result. The ids and
// the business id are taken by value, so the coroutine frame owns them during the wait.
QCoro::Task<bool> trashRunArm(TrashRepo& repo, QString businessId, TrashPurgeArm arm, QStringList ids) {
  // The repo methods tell families apart by argument position. This empty list fills the positions
  // before the wanted one: khatas go second, entries third, products fourth. Moving an id list by
  // one place would aim it at another kind of record.
  const QStringList none;
  QCoro::Task<bool> call = [&]() {
    switch (arm) {
      case TrashPurgeArm::customers:
      // Customers and suppliers share one call, as both live in the parties table.
      case TrashPurgeArm::suppliers: return repo.permanentDelete(businessId, ids);
      case TrashPurgeArm::khatas: return repo.permanentDelete(businessId, none, ids);
      case TrashPurgeArm::entries: return repo.permanentDelete(businessId, none, none, ids);
      case TrashPurgeArm::products: return repo.permanentDelete(businessId, none, none, none, ids);
      case TrashPurgeArm::wallets: return repo.permanentDeleteWallets(businessId, none, ids);
      case TrashPurgeArm::walletEntries: return repo.permanentDeleteWallets(businessId, ids);
      case TrashPurgeArm::expenses: return repo.permanentDeleteExpenses(businessId, ids);
      case TrashPurgeArm::purchases: return repo.permanentDeleteSupplierRecords(businessId, none, ids);
      case TrashPurgeArm::supplierPayments: return repo.permanentDeleteSupplierRecords(businessId, ids);
      case TrashPurgeArm::variations: return repo.permanentDeleteVariants(businessId, ids);
      case TrashPurgeArm::loanPeople: return repo.permanentDeleteLoans(businessId, ids);
      case TrashPurgeArm::loanLines: break;
    }
    // Loan lines leave the switch and land here, which also gives the lambda a return value on
    // every path.
    return repo.permanentDeleteLoans(businessId, none, ids);
  }();
  const bool ok = co_await call;
  co_return ok;
}
}  // namespace

namespace {
// The table each family of the purge deletes from.
const char* trashArmTable(TrashPurgeArm arm) {
  // The names must match the family each arm purges in trashRunArm. They go into the SQL text
  // directly, since a table name cannot be a bound parameter; the ids are bound.
  switch (arm) {
    case TrashPurgeArm::customers:
    case TrashPurgeArm::suppliers: return "parties";
    case TrashPurgeArm::khatas: return "khatas";
    case TrashPurgeArm::entries: return "entries";
    case TrashPurgeArm::products: return "products";
    case TrashPurgeArm::wallets: return "wallets";
    case TrashPurgeArm::walletEntries: return "wallet_transactions";
    case TrashPurgeArm::expenses: return "expenses";
    case TrashPurgeArm::purchases: return "supplier_purchases";
    case TrashPurgeArm::supplierPayments: return "supplier_payments";
    case TrashPurgeArm::variations: return "product_variants";
    case TrashPurgeArm::loanPeople: return "loan_people";
    case TrashPurgeArm::loanLines: break;
  }
  return "loan_txns";
}

// True when every row of the plan is still on this device and out of the trash: each
// was restored (a pull of another device's restore) while the purge waited, and the
// purge, which takes only rows still in the trash, deleted none of them.
bool trashPlanAllRestored(AppDb& db, const TrashPurgePlan& plan) {
  for (const auto& [arm, ids] : plan) {
    // An arm without ids has nothing to disprove, and an empty IN list is not valid in standard
    // SQL.
    if (ids.isEmpty()) continue;
    const qint64 live = query::scalar<qint64>(db.connection(),
                                              QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(trashArmTable(arm)) +
                                                  QStringLiteral(" WHERE deleted_at IS NULL AND id IN (") +
                                                  query::placeholders(ids.size()) + QLatin1Char(')'),
                                              ids);
    // One row short is enough to answer no: with 3 ids and 2 live rows, the third is still in the
    // trash or gone from the table. The query counts rows, so an id given twice would count once
    // and the ids of an arm must be distinct.
    if (live != ids.size()) return false;
  }
  return true;
}
}  // namespace

// Checks, plans, asks, purges arm by arm and then reports. The rows and ids are copies from the
// moment of the press, so a row that appears while the dialog is open is not included.
QCoro::Task<> trashDeleteTask(QPointer<TrashScreen> screen, QList<TrashRow> rows, QSet<QString> ids, bool all) {
  if (ids.isEmpty() || !screen || !screen->container_) co_return;
  const QString businessId = screen->businessId_;
  // Ownership is tested here as well as in the button's label, since the task does not rely on the
  // button having been hidden.
  if (businessId.isEmpty() || !screen->owner()) co_return;
  // The plan groups the ids by family; the same plan words the question, drives the purge and is
  // checked afterwards.
  const TrashPurgePlan plan = trashPurgePlan(rows, ids);
  if (plan.isEmpty()) {
    SnackOptions o;
    o.error = true;
    showSnack(screen, currentStrings()[Txt::somethingWentWrong], o);
    co_return;
  }
  auto asking = confirmDangerDialog(screen, trashDeleteMessage(plan, all), QStringLiteral("Delete forever?"),
                              QStringLiteral("Delete forever"), QStringLiteral("Cancel"));
  const bool yes = co_await asking;
  // The wait may have outlived both the page and the container, so both are tested before the repo
  // is read from it.
  if (!yes || !screen || !screen->container_) co_return;
  TrashRepo& repo = screen->container_->read(trashRepoProvider);
  screen->setBusy(true);
  bool ok = true;
  bool threw = false;
  try {
    // The arms run one after another in the plan's order. A false result does not stop the later
    // ones, but an exception does, and arms already finished stay purged.
    for (const auto& arm : plan) {
      auto running = trashRunArm(repo, businessId, arm.first, arm.second);
      const bool armOk = co_await running;
      ok = ok && armOk;
    }
  } catch (...) {
    threw = true;
  }
  if (!screen) co_return;
  if (threw) {
    // The selection is kept on this path, so the same rows can be picked up again; both other
    // outcomes clear it.
    SnackOptions o;
    o.error = true;
    showSnack(screen, currentStrings()[Txt::somethingWentWrong], o);
  } else if (trashPlanAllRestored(screen->container_->read(dbProvider), plan)) {
    // This check comes before the success texts because an arm can report success without having
    // removed a row, for instance when a restore arrived first.
    screen->selection_.clear();
    SnackOptions o;
    o.error = true;
    showSnack(screen, keyedText(currentStrings(), "trashNothingDeleted", "Nothing was deleted — it was restored meanwhile"), o);
  } else {
    screen->selection_.clear();
    const Strings& s = currentStrings();
    // A single false is enough for the second text: arms giving true, false, true leave ok false.
    showSnack(screen, ok ? keyedText(s, "trashDeletedForever", "Deleted permanently")
                         : keyedText(s, "trashDeletedOffline",
                                     "Deleted on this phone — the cloud copy is removed by the 30-day cleanup (you were offline)"));
  }
  screen->setBusy(false);
}

void TrashScreen::pressDeleteAll() {
  if (busy_ || deleteAllLabel().isEmpty()) return;
  // Noted before ids is filled, because it also decides how the question is worded. "All" means
  // the rows now listed: with a filter set, hidden rows are not purged.
  const bool all = selection_.isEmpty();
  QSet<QString> ids = selection_;
  if (all)
    for (const auto& r : model_->rows()) ids.insert(r.id);
  spawn(trashDeleteTask(this, model_->rows(), ids, all), this, QStringLiteral("trash delete forever"));
}

void TrashScreen::setBusy(bool busy) {
  busy_ = busy;
  // Stops the mouse for the body and its children, but not for the keyboard, which is why the
  // press handlers test busy_ too. The app bar lies outside the body and still reacts.
  body_->setAttribute(Qt::WA_TransparentForMouseEvents, busy);
  list_->viewport()->update();
  scheduleRender();
}

// ---- the filter sheet ----

namespace {

// Edits a copy of the filters; the screen takes them when the sheet closes.
class TrashFilterSheet : public QWidget {
 public:
  // The filters are held by a shared pointer because openFilterSheet reads them after the sheet
  // and its widgets are gone.
  TrashFilterSheet(std::shared_ptr<TrashFilter> pending, TrashViewer viewer)
      : pending_(std::move(pending)), viewer_(std::move(viewer)) {
    setObjectName(QStringLiteral("trashFilterSheet"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(18, 12, 18, 18);
    rebuild();
  }
  TrashFilter& pending() { return *pending_; }
  void change(std::function<void(TrashFilter&)> fn) {
    // The value changes at once, but the rebuild is queued: it replaces the very chip or button
    // whose click is being handled, so that handler has to return first.
    fn(*pending_);
    QMetaObject::invokeMethod(this, [self = QPointer<QWidget>(this), this] {
      if (self) rebuild();
    }, Qt::QueuedConnection);
  }
  void pickDay(bool start) {
    const QDate today = trashToday();
    const std::optional<QDate> cur = start ? pending_->start : pending_->end;
    // Starts at the day already chosen, or today when there is none, and not later than today,
    // which is also the last day on offer.
    const QDate initial = std::min(cur.value_or(today), today);
    QPointer<TrashFilterSheet> self(this);
    spawn(
        [](QPointer<TrashFilterSheet> sheet, QDate init, QDate last, bool isStart) -> QCoro::Task<> {
          auto picking = pickDate(sheet, init, QDate(2020, 1, 1), last);
          const std::optional<QDate> d = co_await picking;
          // A cancelled picker gives no date and leaves the pending filters alone.
          if (!d || !sheet) co_return;
          // Setting either day switches the period to custom, so the preset chips lose their mark
          // when the sheet is rebuilt.
          sheet->change([d, isStart](TrashFilter& f) {
            (isStart ? f.start : f.end) = d;
            f.period = TrashPeriod::custom;
          });
        }(self, initial, today, start),
        this, QStringLiteral("trash filter date"));
  }
  void clearDay(bool start) {
    change([start](TrashFilter& f) {
      (start ? f.start : f.end).reset();
      // The period falls back to all when both ends are gone. Clearing the start while an end is
      // still set leaves a custom range open on one side.
      if (!f.start && !f.end) f.period = TrashPeriod::all;
    });
  }

 private:
  // Builds the content again from the pending filters instead of updating widgets, so the marks on
  // the chips and the dates cannot drift from the values.
  void rebuild() {
    const Strings& s = currentStrings();
    // Deleted later and not at once, so the old widgets live until control is back in the event
    // loop.
    if (content_) content_->deleteLater();
    content_ = new QWidget(this);
    column_->addWidget(content_);
    auto* col = new QVBoxLayout(content_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    const auto chips = [&](QList<std::tuple<QString, bool, std::function<void()>>> items) {
      auto* flow = new ChipFlow(content_);
      for (auto& it : items) flow->add(new FilterChip(std::get<0>(it), std::get<1>(it), std::get<2>(it), QString(), QString(), flow));
      col->addWidget(flow);
    };
    col->addWidget(historySheetHeading(content_, keyedText(s, "trWhatLabel", "").toUpper()));
    QList<std::tuple<QString, bool, std::function<void()>>> kinds;
    // No kind set means all kinds, so this chip is marked exactly when the optional is empty.
    kinds.append({s[Txt::pAll], !pending_->kind, [this] { change([](TrashFilter& f) { f.kind.reset(); }); }});
    // Casting the index needs the kinds to be numbered from 0 without gaps, up to kTrashKindCount
    // - 1.
    for (int i = 0; i < kTrashKindCount; ++i) {
      const auto kind = TrashKind(i);
      if (!trashKindVisible(kind, viewer_)) continue;
      kinds.append({trashKindLabel(s, kind), pending_->kind == kind, [this, kind] { change([kind](TrashFilter& f) { f.kind = kind; }); }});
    }
    chips(kinds);
    col->addWidget(historySheetHeading(content_, s[Txt::period].toUpper()));
    QList<std::tuple<QString, bool, std::function<void()>>> periods;
    for (const TrashPeriod p : {TrashPeriod::all, TrashPeriod::today, TrashPeriod::yesterday}) {
      // A throwaway filter that carries the period just to get its label; the pending filters are
      // not touched.
      TrashFilter label;
      label.period = p;
      periods.append({trashPeriodLabel(s, label), pending_->period == p, [this, p] {
                        change([p](TrashFilter& f) {
                          f.period = p;
                          // A preset drops the custom days, otherwise the date tiles would still
                          // show a range that no longer fits the period.
                          f.start.reset();
                          f.end.reset();
                        });
                      }});
    }
    chips(periods);
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(8);
    QPointer<TrashFilterSheet> self(this);
    // Wraps a tile's callback so that it runs from the event loop, after the tile has finished its
    // own click. The sheet is tested again when it runs, because it may have closed in between.
    const auto later = [self](std::function<void(TrashFilterSheet*)> fn) {
      return [self, fn] {
        QMetaObject::invokeMethod(self.data(), [self, fn] {
          if (self) fn(self.data());
        }, Qt::QueuedConnection);
      };
    };
    tiles->addWidget(historyDateTile(content_, QStringLiteral("trashStarts"), s[Txt::starts], pending_->start,
                                     later([](TrashFilterSheet* w) { w->pickDay(true); }),
                                     later([](TrashFilterSheet* w) { w->clearDay(true); })), 1);
    tiles->addWidget(historyDateTile(content_, QStringLiteral("trashEnds"), s[Txt::ends], pending_->end,
                                     later([](TrashFilterSheet* w) { w->pickDay(false); }),
                                     later([](TrashFilterSheet* w) { w->clearDay(false); })), 1);
    col->addLayout(tiles);
    auto* buttons = new QHBoxLayout;
    auto* clear = new QPushButton(s[Txt::clear], content_);
    clear->setObjectName(QStringLiteral("trashFilterClear"));
    clear->setProperty("qirvaneButton", QStringLiteral("outlined"));
    // Resets the pending copy and leaves the sheet open; the list changes when the sheet closes.
    connect(clear, &QPushButton::clicked, this, [this] { change([](TrashFilter& f) { f = {}; }); });
    auto* done = new QPushButton(s[Txt::done], content_);
    done->setObjectName(QStringLiteral("trashFilterDone"));
    done->setProperty("qirvaneButton", QStringLiteral("filled"));
    connect(done, &QPushButton::clicked, this, [this] {
      // Just closes the sheet. Nothing is handed back through the pop, since the result is already
      // in the shared filters.
      if (auto* stack = NavStack::of(this)) stack->pop({});
    });
    buttons->addWidget(clear, 1);
    buttons->addWidget(done, 1);
    col->addSpacing(8);
    col->addLayout(buttons);
  }

  std::shared_ptr<TrashFilter> pending_;
  TrashViewer viewer_;
  QVBoxLayout* column_;
  QWidget* content_ = nullptr;
};

}  // namespace

void TrashScreen::openFilterSheet() {
  if (!allowed()) return;
  // A copy, so choices in the sheet do not start a merge one by one; the list is rebuilt once, on
  // closing.
  auto pending = std::make_shared<TrashFilter>(filter_);
  const TrashViewer v = viewer();
  SheetOptions o;
  o.showDragHandle = true;
  spawn(
      [](QPointer<TrashScreen> self, std::shared_ptr<TrashFilter> p, TrashViewer viewer, SheetOptions opt) -> QCoro::Task<> {
        auto showing = showAppSheet(self, [p, viewer]() -> QWidget* { return new TrashFilterSheet(p, viewer); }, opt);
        co_await showing;
        // Closed by "Done" or dismissed: the pending filters apply either way.
        if (self) self->setFilter(*p);
      }(this, pending, v, o),
      this, QStringLiteral("trash filters"));
}

// ---- input ----

bool TrashScreen::eventFilter(QObject* o, QEvent* e) {
  // The strip's one line is cut again to its new width.
  if (o == stripLabel_ && e->type() == QEvent::Resize && !stripText().isEmpty())
    stripLabel_->setText(QFontMetrics(stripLabel_->font()).elidedText(stripText(), Qt::ElideRight, std::max(40, stripLabel_->width())));
  // Clicks on the label and the icon reach the strip too, as a plain QLabel passes mouse events on
  // to its parent. The clear button takes its own clicks, so it does not open the sheet.
  if (o == strip_ && e->type() == QEvent::MouseButtonRelease) {
    openFilterSheet();
    return true;
  }
  if (list_ && o == list_->viewport() && !busy_) {
    if (e->type() == QEvent::MouseButtonPress) {
      auto* me = static_cast<QMouseEvent*>(e);
      const QModelIndex index = list_->indexAt(me->position().toPoint());
      // The id is remembered and not the row number, because the rows can be replaced between
      // press and release.
      pressedId_ = index.isValid() ? model_->rowAt(index.row()).id : QString();
      pressedAt_ = Clock::current().nowMs();
      // A right click selects on the press. The id is cleared so that the release does not count
      // as a second action.
      if (me->button() == Qt::RightButton && !pressedId_.isEmpty()) {
        longPress(pressedId_);
        pressedId_.clear();
      }
    } else if (e->type() == QEvent::MouseButtonRelease) {
      auto* me = static_cast<QMouseEvent*>(e);
      const QPoint pos = me->position().toPoint();
      const QModelIndex index = list_->indexAt(pos);
      if (index.isValid() && me->button() == Qt::LeftButton) {
        // A copy, so the id handed on below stays valid if an action replaces the model's rows.
        const TrashRow row = model_->rowAt(index.row());
        // A press on one row released on another does nothing.
        if (row.id == pressedId_) {
          // The Restore area is tested first, so it works even in selection mode and however long
          // it was held. Elsewhere the time decides: pressed at 1000 ms, a release at 1450 is a
          // tap and one at 1500 a long press.
          if (TrashRowDelegate::restoreRect(row, list_->visualRect(index)).contains(pos)) restoreRow(row.id);
          else if (Clock::current().nowMs() - pressedAt_ >= kTrashLongPressMs) longPress(row.id);
          else tap(row.id);
        }
      }
      // Forgotten on each release, also one outside the rows, so an old press cannot pair with a
      // later release.
      pressedId_.clear();
    }
  }
  // The list's events are passed on and not swallowed, so its own scrolling, hover and click
  // handling still work.
  return Screen::eventFilter(o, e);
}

// ---- render ----

void TrashScreen::render() {
  if (!container_) return;
  const Strings& s = currentStrings();
  const SkyTokens& t = sky();
  const qreal dpr = devicePixelRatioF();
  paintCanvas(this);
  bar_->retheme();
  const bool ok = allowed();
  const bool noBusiness = businessId_.isEmpty();
  // Without a business neither the denied page nor the body is shown and the title is blank: that
  // state is not a lack of permission.
  denied_->setVisible(!ok && !noBusiness);
  // Hidden through the parent that holds the body, so the space this holder takes in the layout is
  // freed as well.
  body_->parentWidget()->setVisible(ok);
  filterBtn_->setVisible(ok);
  if (!ok) {
    bar_->setTitle(noBusiness ? QString() : QStringLiteral("Trash"));
    deniedIcon_->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/lock"), 42, t.muted, dpr));
    deniedText_->setText(s[Txt::noAccessToThis]);
    deniedText_->setFont(walletFont(15, 500));
    QPalette dp = deniedText_->palette();
    dp.setColor(QPalette::WindowText, t.muted);
    deniedText_->setPalette(dp);
    // The widgets below keep their old contents while hidden; the next render with access sets
    // them all again.
    return;
  }
  bar_->setTitle(title());
  // The filter door: accent with a dot while a filter is set.
  const bool active = filter_.active();
  // Drawn at device size and then marked with the ratio: at 2.0 the pixmap is 52 by 52 but painted
  // in 26 by 26 units. The 22 unit icon sits at 2,2 and the 8 unit dot fills the top right corner.
  QPixmap door(QSize(26, 26) * dpr);
  door.setDevicePixelRatio(dpr);
  door.fill(Qt::transparent);
  {
    // The inner block ends the painter before the pixmap is used as an icon.
    QPainter p(&door);
    p.setRenderHint(QPainter::Antialiasing);
    p.drawPixmap(QPointF(2, 2), IconRegistry::pixmap(QStringLiteral("round/tune"), 22, active ? t.primary : t.muted, dpr));
    if (active) {
      p.setPen(Qt::NoPen);
      p.setBrush(t.primary);
      p.drawEllipse(QRectF(18, 0, 8, 8));
    }
  }
  filterBtn_->setIcon(QIcon(door));
  filterBtn_->setIconSize(QSize(26, 26));
  filterBtn_->setToolTip(QStringLiteral("Filters"));

  const bool dark = t.brightness == Brightness::dark;
  notice_->setText(s[Txt::trashHelp]);
  notice_->setFont(walletFont(12, 500));
  QPalette np = notice_->palette();
  np.setColor(QPalette::WindowText, dark ? QColor(0xFF838B) : QColor(0xDC2626));
  np.setColor(QPalette::Window, dark ? QColor(0x3A1E22) : QColor(0xFCE9E9));
  notice_->setPalette(np);

  auto* stripHost = qobject_cast<QWidget*>(strip_->property("host").value<QObject*>());
  stripHost->setVisible(active);
  if (active) {
    stripLabel_->setFont(walletFont(13, 700));
    // Before the first layout the label may have next to no width, hence the floor. The resize
    // handler in eventFilter cuts the text again once the real width is known.
    const int w = std::max(40, stripLabel_->width());
    stripLabel_->setText(QFontMetrics(stripLabel_->font()).elidedText(stripText(), Qt::ElideRight, w));
    QPalette sp = strip_->palette();
    sp.setColor(QPalette::Window, t.selected);
    sp.setColor(QPalette::WindowText, t.primary);
    strip_->setPalette(sp);
    stripLabel_->setPalette(sp);
    // Found by the object names given in the constructor. The result is used without a null test,
    // so the names must stay the same in both places.
    strip_->findChild<QLabel*>(QStringLiteral("trashStripIcon"))
        ->setPixmap(IconRegistry::pixmap(QStringLiteral("round/filter_list"), 18, t.primary, dpr));
    strip_->findChild<QToolButton*>(QStringLiteral("trashStripClear"))
        ->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 18, t.primary, dpr)));
  }

  const bool none = model_->rowCount() == 0;
  empty_->setVisible(none);
  list_->setVisible(!none);
  divider_->setVisible(!none);
  empty_->setText(s[Txt::trashEmpty]);
  empty_->setFont(walletFont(14, 500));
  QPalette ep = empty_->palette();
  ep.setColor(QPalette::WindowText, t.muted);
  empty_->setPalette(ep);
  QPalette divp = divider_->palette();
  divp.setColor(QPalette::Window, t.line);
  divider_->setPalette(divp);
  // Switches the delegate between kind icons and tick boxes. It is a plain field with no signal,
  // so the viewport update at the end of this method makes it visible.
  delegate_->selecting = owner() && !selection_.isEmpty();

  const QString selectLabel = none ? QString() : selectAllLabel();
  const QString restoreLabel = none ? QString() : restoreAllLabel();
  const QString deleteLabel = none ? QString() : deleteAllLabel();
  auto* bulkHost = qobject_cast<QWidget*>(bulkBar_->property("host").value<QObject*>());
  // The delete label need not be tested: it is offered under the same conditions as the select
  // label, an owner and at least one row.
  bulkHost->setVisible(!selectLabel.isEmpty() || !restoreLabel.isEmpty());
  // An empty label hides its button, which lets the label methods decide what is offered without a
  // second set of conditions here.
  const auto setButton = [&](QPushButton* b, const QString& label, const QPixmap& icon, const QColor& colour) {
    b->setVisible(!label.isEmpty());
    b->setText(label);
    b->setIcon(QIcon(icon));
    QPalette bp = b->palette();
    bp.setColor(QPalette::ButtonText, colour);
    b->setPalette(bp);
    b->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
  };
  QPixmap box(QSize(18, 18) * dpr);
  box.setDevicePixelRatio(dpr);
  box.fill(Qt::transparent);
  {
    QPainter p(&box);
    p.setRenderHint(QPainter::Antialiasing);
    // The box is ticked when the button would unselect, that is, when every listed row is
    // selected.
    trashPaintBox(&p, QRectF(2, 2, 14, 14), selectLabel == QStringLiteral("Unselect all"));
  }
  setButton(selectAllBtn_, selectLabel, box, t.primary);
  setButton(restoreAllBtn_, restoreLabel, IconRegistry::pixmap(QStringLiteral("outlined/history"), 18, t.primary, dpr), t.primary);
  setButton(deleteAllBtn_, deleteLabel, IconRegistry::pixmap(QStringLiteral("outlined/delete_forever"), 18, money().negative, dpr),
            money().negative);
  list_->viewport()->update();
}

// Ties the route name to a factory, so the router builds a new screen from the container and
// parent it passes in.
void registerTrashScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("TrashScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* { return new TrashScreen(c, parent); });
}

}  // namespace qirvane
