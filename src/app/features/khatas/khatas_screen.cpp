/*
 * Runs the khata board: a bar, a search field, a balances card, filter chips and a painted list in
 * the master pane, with the opened khata beside it. The constructor builds the widgets, then
 * subscribes to the business, language, rights, pending requests and clock. Those listeners mostly
 * update a field and then schedule a render or restart the queries. render() pushes the current
 * state into the widgets, while the event filter tells taps, holds, eye presses and right clicks
 * apart. The same class serves as a standalone route and as a home tab.
 */
#include "features/khatas/khatas_screen.h"

#include "features/common/kit/pull_refresh.h"
#include "features/common/kit/scroll_foot.h"
#include "features/common/kit/turning_spinner.h"
#include "features/common/khata/khata_calls.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/queries/redesign_home_queries.h"
#include "core/db/queries/social_queries.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/clock_step.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/khata_group_repo.h"
#include "core/repos/khata_repo.h"
#include "core/repos/ledger_providers.h"
#include "core/responsive/app_sheet.h"
#include "core/responsive/master_detail_host.h"
#include "core/responsive/window_class.h"
#include "core/format/money_format.h"
#include "core/sync/sync_engine.h"
#include "core/sync/sync_providers.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/log.h"
#include "core/util/time_util.h"
#include "core/util/uuid.h"
#include "core/sync/request_sync.h"
#include "features/common/account/approval_gate.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/home/home_tab_back.h"
#include "features/khatas/balances_card.h"
#include "features/common/khata/khata_filter_chips.h"
#include "features/khatas/khata_filter_page.h"
#include "features/khatas/khata_groups_screens.h"
#include "features/common/khata/khata_quick_view.h"
#include "features/common/khata/khata_reminders.h"
#include "features/common/khata/khata_sheets.h"
#include "features/common/account/reveal_gate.h"
#include "features/common/kit/user_write.h"

namespace qirvane {

using namespace controls;

namespace {
// A small bar of icon-over-label items; the row is rebuilt when its signature changes.
void clearLayout(QLayout* l) {
  // Buttons go through deleteLater() so that one whose click led to the rebuild is not destroyed
  // under its own handler. Deleting the layout item frees stretches as well, which have no widget.
  while (QLayoutItem* item = l->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
}
}  // namespace

KhatasScreen::KhatasScreen(ProviderContainer& container, KhatasScreenArgs args, QWidget* parent)
    : Screen(parent), container_(&container), args_(std::move(args)) {
  setObjectName(QStringLiteral("KhatasScreen"));
  noFrom_ = new BoundText(this);
  noTo_ = new BoundText(this);
  npFrom_ = new BoundText(this);
  npTo_ = new BoundText(this);
  // The widgets must exist before the listeners below are added, since those write to the delegate
  // and schedule renders.
  buildUi();

  // Without an account database (no boot yet) the board stays an empty frame.
  if (!db()) {
    scheduleRender();
    return;
  }
  // The user's sort, then the route's discount window or the remembered filter.
  try {
    // A stored sort id that is no longer known is ignored, and a failed read is logged. In both
    // cases the default sort stays and the board still opens.
    const auto sort = container.read(userPrefsProvider).get(QStringLiteral("khatas_sort"));
    if (sort && isKbSortId(*sort)) st_.sort = *sort;
  } catch (const std::exception& e) {
    logLine("khatas", QString::fromUtf8(e.what()));
  }
  container.listen(activeBusinessIdProvider, this, [this](ActiveBusinessNotifier& n) { businessChanged(n.value()); },
                   true);
  // The currency comes from the entry of the business list whose id matches the current business.
  // Until the list has loaded, or when no entry matches, the previous currency stands.
  container.listen(businessesProvider, this, [this](AsyncCell<QList<db::Business>>& cell) {
    if (!cell.value().hasValue()) return;
    for (const auto& b : cell.value().value())
      if (biz_ && b.id() == *biz_) currency_ = b.currency();
    delegate_->setCurrency(currency_);
    scheduleRender();
  }, true);
  // A standalone board takes its discount window from the route and does not restore the
  // remembered filter. Both ends must be given; with one end missing the filter keeps its
  // defaults. Hiding settled khatas is switched off so that they can appear in the window too.
  if (args_.standalone) {
    if (args_.discountFrom && args_.discountTo) {
      st_.filter.discChoice = QStringLiteral("custom");
      st_.filter.discFrom = args_.discountFrom;
      st_.filter.discTo = args_.discountTo;
      st_.filter.hideSettled = false;
    }
  } else {
    restoreLastFilter();
  }
  container.listen(pendingKhataDueProvider, this, [this](PendingKhataDueNotifier& n) {
    if (n.value()) applyPendingDue(*n.value());
  }, true);
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  // The rights this page reads follow the member's row while it is open.
  container.listen(myMembershipProvider, this, [this](AsyncCell<std::optional<db::BusinessMember>>&) { scheduleRender(); });
  container.listen(balancesHiddenProvider, this, [this](BalancesHiddenNotifier& n) {
    hidden_ = n.value();
    scheduleRender();
  }, true);
  // The documents hub asks for the export sheet through a flag.
  container.listen(pendingKhataExportProvider, this, [this](PendingKhataExportNotifier& n) {
    if (!n.value()) return;
    QPointer<KhatasScreen> self(this);
    // The sheet opens in the next event loop turn, outside the notification. The flag is checked
    // again there and cleared before the sheet opens, so two queued requests lead to one sheet.
    QMetaObject::invokeMethod(this, [self] {
      if (!self || !self->container_ || !self->container_->read(pendingKhataExportProvider).value()) return;
      self->container_->read(pendingKhataExportProvider).set(false);
      spawn(showKhataExportSheet(self), self, QStringLiteral("export"));
    }, Qt::QueuedConnection);
  }, true);
  // A system may end an app in the background without running destructors, so pending memory is
  // flushed as soon as the app stops being active, and not just when the screen is destroyed.
  onApplicationState(this, [this](Qt::ApplicationState s) {
    if (s != Qt::ApplicationActive) flushPendingMemory();
  });
  // The clock-driven keys follow the program's clock: the calling list moves on with
  // each five-minute step, every other list and the chips with each new day.
  onClockStep(container, this, [this](const ClockStep&) {
    if (st_.filter.due == u"calls") restartQueries();
  });
  onNewDay(container, this, [this](const QDate&) {
    restartQueries();
    scheduleRender();
  });
  restartQueries();
  scheduleRender();
}

KhatasScreen::~KhatasScreen() {
  // The hold timer's callback uses this screen, so it is cancelled before anything is torn down.
  cancelHold();
  flushPendingMemory();
}

// Reading the provider throws while there is no account database. That is turned into null here,
// so callers can test for it at any time.
AppDb* KhatasScreen::db() const {
  if (!container_) return nullptr;
  try {
    return &container_->read(dbProvider);
  } catch (...) {
    return nullptr;
  }
}

std::optional<QString> KhatasScreen::memberUserId() const {
  if (!container_) return std::nullopt;
  return container_->read(assignedFilterUserIdProvider);
}

ProviderContainer* KhatasScreen::container() const { return container_.data(); }

// Without a container or database the answer is false, so buttons that depend on a right stay away
// until the right can really be read.
bool KhatasScreen::perm(const QString& key) const {
  if (!container_ || !db()) return false;
  return container_->read(hasPermProvider(key));
}

// ---- building ----------------------------------------------------------------------

void KhatasScreen::buildUi() {
  // Widgets are created once here and kept. Most texts, and whatever depends on the member's
  // rights, are filled in by render(), which can run again whenever the language or the rights
  // change.
  master_ = new QWidget(this);
  auto* col = new QVBoxLayout(master_);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);

  bar_ = new QWidget(master_);
  bar_->setObjectName(QStringLiteral("khatasBar"));
  bar_->setFixedHeight(62);
  barRow_ = new QHBoxLayout(bar_);
  barRow_->setContentsMargins(8, 4, 8, 4);
  barRow_->setSpacing(2);
  col->addWidget(bar_);

  auto* searchBox = new QWidget(master_);
  auto* sl = new QHBoxLayout(searchBox);
  sl->setContentsMargins(12, 4, 12, 6);
  search_ = new QLineEdit(searchBox);
  search_->setObjectName(QStringLiteral("khatasSearch"));
  search_->setClearButtonEnabled(false);
  search_->setMinimumHeight(40);
  search_->addAction(QIcon(IconRegistry::pixmap(QStringLiteral("round/search"), 20, sky().muted)),
                     QLineEdit::LeadingPosition);
  sl->addWidget(search_, 1);
  // textEdited is emitted for the user's own typing and not for changes made by code, so the clear
  // button reports the empty text through this callback.
  auto* clear = new SearchClearButton(search_, [this] { onSearchTyped(QString()); }, searchBox);
  sl->addWidget(clear);
  connect(search_, &QLineEdit::textEdited, this, &KhatasScreen::onSearchTyped);
  col->addWidget(searchBox);

  card_ = new BalancesCard(master_);
  // As every choice of the calling list: the later-only option, the money filters and
  // the due window go off too.
  card_->onHideLate = [this](bool on) { withVm([on](KhataFilterVm& vm) { vm.pickCalls(vm.callsThrough, on); }); };
  card_->onToggleHidden = [this] {
    if (container_) spawn(toggleBalancesHidden(this, container_), this, QStringLiteral("balances"));
  };
  card_->onExcludeLate = [this](bool on) {
    excludeLate_ = on;
    restartQueries();
    scheduleRender();
  };
  col->addWidget(card_);

  chipsArea_ = new ActiveFilterChips(master_);
  col->addWidget(chipsArea_);

  // The khata id is the row's key, which lets openQuickView() find a row again after the list has
  // changed. The accessible text uses the delegate's amount, so a screen reader gets the same dash
  // or bullets as the eye. The delegate is tested for null because it is created after the model.
  model_ = new KhataBoardModel(
      nullptr, [](const KhataBoardItem& i) { return i.khata.id(); },
      [this](const KhataBoardItem& i, int role) -> QVariant {
        if (role == Qt::DisplayRole) return i.party.name();
        if (role == Qt::AccessibleTextRole) return i.party.name() + u' ' + (delegate_ ? delegate_->amountText(i) : QString());
        return {};
      },
      this);
  list_ = newPaintedList(master_, true, false);
  list_->setObjectName(QStringLiteral("khatasList"));
  list_->setModel(model_);
  delegate_ = new KhataRowDelegate(model_, list_);
  list_->setItemDelegate(delegate_);
  // Mouse, paint and resize events of the rows arrive at the viewport and not at the list itself,
  // so the filter goes there.
  list_->viewport()->installEventFilter(this);
  // A plain tap ends here. The event filter consumes the release after a hold, on the eye or from
  // the right button, so those don't open or tick the row as well.
  connect(list_, &QListView::clicked, this, [this](const QModelIndex& idx) {
    if (!idx.isValid()) return;
    const QString id = model_->rowAt(idx.row()).khata.id();
    if (selecting_)
      toggleSelect(id);
    else
      openKhata(id);
  });
  connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { checkPaging(); });
  // The list scrolls on past its last row (150 under the floating "New khata" button,
  // else 16), so no amount stays hidden beneath the button.
  connect(list_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { extendListEnd(); });
  // The range can change without any scrolling, for example when rows arrive that don't fill the
  // viewport, so paging is checked here as well as on scrolling.
  connect(list_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { checkPaging(); });
  col->addWidget(list_, 1);
  puller_ = pullToSync(list_, *container_);
  auto* ring = new TurningRing(list_->viewport(), 24);
  ring->setObjectName(QStringLiteral("khatasPullRing"));
  ring->hide();
  pullRing_ = ring;
  // Colour and position are set at each change, because the theme and the list's width may differ
  // since the last refresh.
  connect(puller_, &PullToRefresh::refreshingChanged, ring, [this, ring](bool on) {
    ring->setColor(sky().primary);
    ring->move((list_->viewport()->width() - ring->width()) / 2, 12);
    ring->setVisible(on);
    ring->raise();
  });

  // This panel lies directly on the viewport, outside any layout. Its geometry is set by hand when
  // the viewport is resized and when renderEmpty() shows it.
  empty_ = new QWidget(list_->viewport());
  empty_->setObjectName(QStringLiteral("khatasEmpty"));
  auto* el = new QVBoxLayout(empty_);
  el->setContentsMargins(24, 90, 24, 24);
  el->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  emptyIcon_ = new QLabel(empty_);
  emptyIcon_->setObjectName(QStringLiteral("khatasEmptyIcon"));
  emptyIcon_->setAlignment(Qt::AlignCenter);
  el->addWidget(emptyIcon_, 0, Qt::AlignHCenter);
  emptyText_ = new QLabel(empty_);
  emptyText_->setAlignment(Qt::AlignCenter);
  emptyText_->setWordWrap(true);
  emptyText_->setFont(fontPx(15, 600));
  el->addWidget(emptyText_);
  emptyClear_ = new QPushButton(empty_);
  emptyClear_->setObjectName(QStringLiteral("khatasEmptyClear"));
  emptyClear_->setProperty("qirvaneButton", QStringLiteral("outlined"));
  emptyClear_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 18, sky().primary)));
  connect(emptyClear_, &QPushButton::clicked, this, [this] { clearAllFilters(); });
  el->addWidget(emptyClear_, 0, Qt::AlignHCenter);
  empty_->hide();

  // The button floats over the list and belongs to no layout; placeFloating() gives it its place.
  newKhata_ = new QPushButton(master_);
  newKhata_->setObjectName(QStringLiteral("newKhataButton"));
  newKhata_->setProperty("qirvaneButton", QStringLiteral("filled"));
  newKhata_->setMinimumHeight(48);
  connect(newKhata_, &QPushButton::clicked, this, [] { AppRouter::instance().pushLocation(QStringLiteral("/new-khata")); });
  scrollTop_ = new ScrollTopFab(list_->verticalScrollBar(), QStringLiteral("khatasTop"), master_);
  master_->installEventFilter(this);

  // Until the account and its business are there: a bar titled "Khatas" over a spinner.
  loading_ = new QWidget(master_);
  loading_->setObjectName(QStringLiteral("khatasLoading"));
  // The panel covers the whole master pane, and without a filled background the unfinished board
  // would show through.
  loading_->setAutoFillBackground(true);
  auto* ll = new QVBoxLayout(loading_);
  ll->setContentsMargins(0, 0, 0, 0);
  auto* loadingBar = new QLabel(loading_);
  loadingBar->setObjectName(QStringLiteral("khatasLoadingTitle"));
  loadingBar->setFixedHeight(62);
  loadingBar->setContentsMargins(16, 0, 16, 0);
  loadingBar->setFont(fontPx(19, 800));
  ll->addWidget(loadingBar);
  auto* spinner = new TurningRing(loading_, 32);
  spinner->setObjectName(QStringLiteral("khatasLoadingRing"));
  ll->addStretch(1);
  ll->addWidget(spinner, 0, Qt::AlignHCenter);
  ll->addStretch(1);
  loading_->hide();

  // The builder has three outcomes: the empty state without a route, the registered screen when
  // the route resolves to one, and otherwise a plain page with a title. The container is tested as
  // well because the builder can be called long after this point.
  host_ = new MasterDetailHost(
      master_,
      [this](const std::optional<QString>& route) -> QWidget* {
        const Strings& s = currentStrings();
        if (!route || !container_)
          return new DetailEmptyState(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/receipt_long"), 56, sky().muted)),
                                      s[Txt::selectKhataToView]);
        const auto match = resolveLocation(*route);
        const ScreenFactory* f = match ? container_->read(screenRegistryProvider).screen(match->screenId()) : nullptr;
        if (f) return (*f)(*match, *container_, host_);
        return makeTitlePage(match ? match->screenId() : *route, QStringLiteral("khataDetail"));
      },
      this);
  connect(host_, &MasterDetailHost::selectionChanged, this, [this](const std::optional<QString>& route) {
    // Splitting starts with the empty part before the leading slash, so index 2 is the second path
    // part: "/a/b/c" gives "b". No route gives an empty key, which highlights no row.
    openKey_ = route ? route->section(u'/', 2, 2) : QString();
    delegate_->setCurrentKey(openKey_);
    list_->viewport()->update();
  });
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->addWidget(host_);
}

bool KhatasScreen::eventFilter(QObject* o, QEvent* e) {
  // A resize moves the floating buttons and refits the bar. renderBar() rebuilds only when its
  // signature changes, so dragging the window edge does not recreate the buttons at each step.
  if (o == master_ && e->type() == QEvent::Resize) {
    placeFloating();
    if (loading_ && !loading_->isVisible() && db()) renderBar();  // the home-tab back button follows the width
    fitBar();
  }
  // A press on empty space takes the keyboard away from the search field.
  if (o == master_ && e->type() == QEvent::MouseButtonPress) dropTypingFocus();
  if (o != list_->viewport()) return Screen::eventFilter(o, e);
  switch (e->type()) {
    // The zero timer lets this paint finish before the figures are started. While the rows are
    // still being read nothing is started, and pendingFigures_ is left set for a later paint.
    case QEvent::Paint:
      // The rows are on screen: the figures are read in the next turn.
      if (pendingFigures_ && !(rowsWatch_ && rowsWatch_->isRunning())) QTimer::singleShot(0, this, [this] { startFigures(); });
      break;
    case QEvent::Resize:
      empty_->setGeometry(list_->viewport()->rect());
      break;
    case QEvent::MouseButtonPress: {
      auto* me = static_cast<QMouseEvent*>(e);
      // A new press drops what the last one left behind. If the release after a hold went to
      // another widget, holdFired_ would still be set and would swallow this tap.
      cancelHold();
      holdFired_ = false;
      const QModelIndex idx = list_->indexAt(me->position().toPoint());
      if (me->button() != Qt::LeftButton || !idx.isValid() || !delegate_->quickView()) break;
      holdAt_ = me->position().toPoint();
      // The timer keeps the khata's id and not its row number, since rows can move before it
      // fires. openQuickView() looks the row up again and does nothing if it has gone.
      const QString id = model_->rowAt(idx.row()).khata.id();
      holdTimer_ = TimerSource::current().start(kHoldMs, this, [this, id] {
        holdTimer_ = 0;
        holdFired_ = true;
        openQuickView(id);
      });
      break;
    }
    // Moving further than the drag distance means scrolling, not holding. With a distance of 10, a
    // move of 6 across and 5 down (11) cancels the hold, while 5 and 5 (10) does not.
    case QEvent::MouseMove:
      if (holdTimer_ && (static_cast<QMouseEvent*>(e)->position().toPoint() - holdAt_).manhattanLength() >
                            QApplication::startDragDistance())
        cancelHold();
      break;
    case QEvent::MouseButtonRelease: {
      auto* me = static_cast<QMouseEvent*>(e);
      cancelHold();
      if (holdFired_) {
        // The hold opened the quick view: the release opens nothing more.
        holdFired_ = false;
        return true;
      }
      const QModelIndex idx = list_->indexAt(me->position().toPoint());
      if (!idx.isValid() || !delegate_->quickView()) break;
      // visualRect() and the mouse position are both in viewport coordinates, so they can be
      // compared directly. A left release outside the eye falls through to the list, which then
      // emits clicked.
      const bool onEye = me->button() == Qt::LeftButton &&
                         delegate_->eyeRect(list_->visualRect(idx)).contains(me->position().toPoint());
      if (onEye) {
        openQuickView(model_->rowAt(idx.row()).khata.id());
        return true;
      }
      if (me->button() == Qt::RightButton) {
        openRowMenu(model_->rowAt(idx.row()).khata.id(), list_->viewport()->mapToGlobal(me->position().toPoint()));
        return true;
      }
      break;
    }
    default:
      break;
  }
  return Screen::eventFilter(o, e);
}

void KhatasScreen::dropTypingFocus() {
  // Focus is taken away only when it lies in this screen, so a field in another window keeps the
  // keyboard.
  if (QWidget* f = QApplication::focusWidget(); f && (f == this || isAncestorOf(f))) f->clearFocus();
}

void KhatasScreen::cancelHold() {
  // Zero means that no hold is running, so this can be called at any time, also twice in a row.
  if (!holdTimer_) return;
  TimerSource::current().cancel(holdTimer_);
  holdTimer_ = 0;
}

void KhatasScreen::openQuickView(const QString& khataId) {
  // While selecting, a tap ticks rows, so no quick view opens. The item goes to the coroutine by
  // value and stays intact when the model is refreshed under the open sheet.
  if (selecting_ || !container_) return;
  const int row = model_->indexOfKey(khataId);
  if (row < 0) return;
  spawn(showKhataQuickView(this, *container_, model_->rowAt(row)), this, QStringLiteral("quick view"));
}

// ---- the watched reads ------------------------------------------------------------------

void KhatasScreen::renderBar() {
  const Strings& s = currentStrings();
  const bool active = filtersActive();
  // The signature gathers what the bar's content depends on, so the bar is rebuilt only when one
  // of these changes. "0|0|1|Sort|1010|1" reads: not selecting, none selected, filters on,
  // English, the delete and reminder rights, and the narrow-tab condition met. A new condition for
  // a button must be added here too, or the old buttons stay.
  const QString sig = QString::number(int(selecting_)) + u'|' + QString::number(selected_.size()) + u'|' +
                      QString::number(int(active)) + u'|' + s[Txt::toolbarSort] + u'|' +
                      QString::number(int(perm(QStringLiteral("delete_khata")))) +
                      QString::number(int(perm(QStringLiteral("export_data")))) +
                      QString::number(int(perm(QStringLiteral("send_reminders")))) +
                      QString::number(int(perm(QStringLiteral("manage_khata_groups")))) + u'|' +
                      QString::number(int(!args_.standalone && db() && !isWide(this) && !homeFooterOn(*container_)));
  if (sig == barSig_) {
    fitBar();
    return;
  }
  barSig_ = sig;
  clearLayout(barRow_);
  QPointer<KhatasScreen> self(this);
  auto iconButton = [&](const QString& icon, const QString& tip, const QString& name, bool enabled,
                        std::function<void()> fn) {
    auto* b = new QPushButton(bar_);
    b->setObjectName(name);
    b->setToolTip(tip);
    b->setIcon(QIcon(IconRegistry::pixmap(icon, 22, sky().ink)));
    b->setIconSize(QSize(22, 22));
    b->setProperty("qirvaneButton", QStringLiteral("text"));
    b->setEnabled(enabled);
    b->setFixedSize(44, 44);
    QObject::connect(b, &QPushButton::clicked, this, std::move(fn));
    barRow_->addWidget(b);
  };
  // Selecting replaces the whole bar. The number of ticks is part of the signature, so each change
  // of the count redraws the title and the enabled state of the group and delete buttons.
  if (selecting_) {
    iconButton(QStringLiteral("round/close"), s[Txt::cancel], QStringLiteral("selectCancel"), true, [this] { exitSelect(); });
    auto* title = new QLabel(fill(s[Txt::nSelected], {{QStringLiteral("{n}"), QString::number(selected_.size())}}), bar_);
    title->setObjectName(QStringLiteral("selectTitle"));
    title->setFont(fontPx(17, 800));
    barRow_->addWidget(title, 1);
    iconButton(QStringLiteral("round/done_all"), s[Txt::selectAll], QStringLiteral("selectAll"), true,
               [this] { selectAllFiltered(); });
    if (perm(QStringLiteral("manage_khata_groups")))
      iconButton(QStringLiteral("round/menu_book"), s[Txt::addToKhataGroup], QStringLiteral("selectToGroup"),
                 !selected_.isEmpty(), [this] { spawn(addSelectedToGroup(), this, QStringLiteral("group")); });
    if (perm(QStringLiteral("delete_khata")))
      iconButton(QStringLiteral("round/delete"), s[Txt::deleteAction], QStringLiteral("selectDelete"),
                 !selected_.isEmpty(), [this] { spawn(deleteSelected(), this, QStringLiteral("delete")); });
    fitBar();
    return;
  }
  if (args_.standalone)
    iconButton(QStringLiteral("round/arrow_back"), s[Txt::cancel], QStringLiteral("khatasBack"), true,
               [] { AppRouter::instance().back(); });
  else if (QWidget* back = db() ? homeTabBackButton(bar_, *container_) : nullptr)
    barRow_->addWidget(back);
  // On the tab the items shrink together to fit the bar (fitBar); the standalone board
  // keeps them at their size in a strip that scrolls sideways.
  QHBoxLayout* row = barRow_;
  QWidget* itemParent = bar_;
  // The items sit inside the strip's own widget and not directly in the bar's row. fitBar()
  // therefore finds none of them there and leaves their size alone.
  if (args_.standalone) {
    auto* strip = new QScrollArea(bar_);
    strip->setObjectName(QStringLiteral("khatasBarStrip"));
    strip->setFrameShape(QFrame::NoFrame);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setWidgetResizable(true);
    strip->viewport()->setAutoFillBackground(false);
    itemParent = new QWidget(strip);
    itemParent->setAutoFillBackground(false);
    row = new QHBoxLayout(itemParent);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(barRow_->spacing());
    strip->setWidget(itemParent);
    barRow_->addWidget(strip, 1);
  }
  row->addStretch(1);
  auto item = [&](const QString& icon, const QString& label, const QString& name, bool on, bool dot,
                  std::function<void()> fn) {
    auto* w = new LabeledBarItem(icon, label, std::move(fn), on, dot, itemParent);
    w->setObjectName(name);
    row->addWidget(w);
  };
  // Either right is enough to offer selection, since deleting and grouping are checked separately
  // once the select bar is drawn.
  if (perm(QStringLiteral("delete_khata")) || perm(QStringLiteral("manage_khata_groups")))
    item(QStringLiteral("round/checklist"), QStringLiteral("Select"), QStringLiteral("barSelect"), false, false,
         [this] { enterSelect(); });
  item(QStringLiteral("outlined/groups"), QStringLiteral("Groups"), QStringLiteral("barGroups"), false, false,
       [] { AppRouter::instance().pushLocation(QStringLiteral("/khata-groups")); });
  if (perm(QStringLiteral("send_reminders")))
    item(QStringLiteral("outlined/record_voice_over"), QStringLiteral("Remind"), QStringLiteral("barRemind"), false, false,
         [this] { remindAll(); });
  item(QStringLiteral("round/sort"), QStringLiteral("Sort"), QStringLiteral("barSort"), false, false,
       [this] { spawn(pickSort(), this, QStringLiteral("sort")); });
  item(QStringLiteral("round/filter_list"), QStringLiteral("Filter"), QStringLiteral("kbBarFilter"), active, active,
       [this] {
         // Search text still waiting to be applied goes in first, so the filter page starts from
         // what the field shows.
         searchWait_.flush();
         spawn(showKhataFilterPage(this), this, QStringLiteral("filters"));
       });
  item(QStringLiteral("round/star_outline"), QStringLiteral("Presets"), QStringLiteral("barPresets"), false, false,
       [this] { spawn(openPresets(), this, QStringLiteral("presets")); });
  if (perm(QStringLiteral("export_data")))
    item(QStringLiteral("round/download"), QStringLiteral("Export"), QStringLiteral("barExport"), false, false,
         [this] {
           // The same flush before exporting keeps the sheet in step with the text typed a moment
           // ago.
           searchWait_.flush();
           spawn(showKhataExportSheet(this), this, QStringLiteral("export"));
         });
  row->addStretch(1);
  fitBar();
}

void KhatasScreen::fitBar() {
  // The row's labels are never cut: when the bar is too narrow for the items, they are
  // drawn smaller together until they fit.
  QList<LabeledBarItem*> items;
  int others = 0, widgets = 0;
  // Bar items are collected for scaling, and other widgets, such as the back button, only use up
  // width. Stretches have no widget and count as neither.
  for (int i = 0; i < barRow_->count(); ++i) {
    QWidget* w = barRow_->itemAt(i)->widget();
    if (!w) continue;
    ++widgets;
    if (auto* item = qobject_cast<LabeledBarItem*>(w)) items << item;
    else others += w->sizeHint().width();
  }
  if (items.isEmpty()) return;
  // The natural width is added up, not the current one, so a bar that was already shrunk can grow
  // back when the window widens.
  int natural = 0;
  for (auto* item : items) natural += item->naturalSize().width();
  const QMargins m = barRow_->contentsMargins();
  // A pane 400 wide with margins of 8 on both sides, a 44 px back button and 7 items has 8 widgets
  // and 7 gaps of 2, which leaves 400 - 16 - 44 - 14 = 326 for the items.
  const int available = master_->width() - m.left() - m.right() - others - barRow_->spacing() * (widgets - 1);
  const qreal scale = barItemsFitScale(natural, available);
  for (auto* item : items) item->setScale(scale);
}

void KhatasScreen::renderChips() {
  const Strings& s = currentStrings();
  const QList<KbChip> chips = kbActiveChips(s, st_, nowTime(), createdByLabel());
  QString sig;
  // The separator keeps different chips from producing the same signature: without it "ab", "c"
  // and "a", "bc" would look alike and the old chips would stay.
  for (const auto& c : chips) sig += c.label + u'\x1f';
  if (sig == chipsSig_) return;
  chipsSig_ = sig;
  QList<ActiveFilterChip> list;
  for (const auto& c : chips) {
    // The clear function is copied into the chip's callback because the list it comes from ends
    // with this method. It runs through withVm(), like the card's filter choice.
    auto clear = c.clear;
    list.append({[this, clear] { withVm(clear); }, c.label});
  }
  static_cast<ActiveFilterChips*>(chipsArea_)->setChips(list, s[Txt::clearFilters], [this] { clearAllFilters(); });
}

void KhatasScreen::renderEmpty() {
  const Strings& s = currentStrings();
  // An empty model means "no khatas" only once a read has finished. Without hasResult_ the message
  // would flash while the first rows are loading.
  const bool show = hasResult_ && model_->rowCount() == 0;
  empty_->setVisible(show);
  if (!show) return;
  const bool active = filtersActive();
  // Filters are named first, then the search, and a board with neither says that there are no
  // khatas yet. The clear button and the icon appear for filters alone.
  emptyText_->setText(active ? s[Txt::noKhatasMatchFilters] : !st_.query.isEmpty() ? s[Txt::noResults] : s[Txt::noKhatasYet]);
  emptyClear_->setText(s[Txt::clearFilters]);
  emptyClear_->setVisible(active);
  emptyIcon_->setVisible(active);
  if (active) emptyIcon_->setPixmap(IconRegistry::pixmap(QStringLiteral("round/filter_alt_off"), 48, sky().muted, devicePixelRatioF()));
  empty_->setGeometry(list_->viewport()->rect());
}

void KhatasScreen::extendListEnd() {
  QScrollBar* bar = list_->verticalScrollBar();
  // Rows have one fixed height, so the total is a multiplication, done in 64 bits so that a long
  // list cannot overflow.
  const qint64 rows = qint64(model_->rowCount()) * KhataRowDelegate::style().height;
  // isHidden() reports whether the button itself was hidden. isVisible() would also be false while
  // the window is not shown yet, and the room at the end would come out too small.
  const int end = newKhata_->isHidden() ? 16 : 150;
  // Rows of 1000 px in total, a viewport of 600 and the button shown give 1000 + 150 - 600 = 550.
  // Rows of 300 give a negative number, which becomes 0.
  const int wanted = int(std::max<qint64>(0, rows + end - list_->viewport()->height()));
  // Changing the range emits rangeChanged, which calls this method again. The comparison with the
  // wanted value ends that loop.
  if (rows == 0 || bar->maximum() == wanted) return;
  // The shared foot keeps the as-needed bar on while the room needs a range (raising the
  // range alone would show a hidden bar, relay the list and come back here for ever).
  keepScrollFoot(list_, int(rows), end);
}

void KhatasScreen::placeFloating() {
  // Placed from the master pane's own size on every resize: a pane laid out after
  // the last render must not keep buttons placed for its earlier size.
  newKhata_->adjustSize();
  const QSize fab = newKhata_->sizeHint();
  const int w = master_->width(), h = master_->height();
  // In a pane of 400 by 700 a button with a hint of 140 by 40 gets x 240, y 632 and a size of 148
  // by 48. The extra 8 px of width leaves 12 free at the right edge.
  newKhata_->setGeometry(w - fab.width() - 20, h - std::max(48, fab.height()) - 20, fab.width() + 8,
                         std::max(48, fab.height()));
  newKhata_->raise();
  const QSize top = scrollTop_->sizeHint();
  const bool withAdd = !newKhata_->isHidden();
  // With the button shown, 84 clears its 48 px height and 20 px margin and leaves 16 between the
  // two. Without it the scroll button drops to 20 above the bottom edge.
  scrollTop_->setGeometry(w - top.width() - 24, h - top.height() - (withAdd ? 84 : 20), top.width(), top.height());
  scrollTop_->raise();
  if (loading_) loading_->setGeometry(master_->rect());
  extendListEnd();
}

void KhatasScreen::render() {
  if (!container_) return;
  const Strings& s = currentStrings();
  // Both the database and a business are needed. Until then the rest of the method is skipped, so
  // no rights or figures are read.
  const bool waiting = !db() || !biz_;
  loading_->findChild<QLabel*>(QStringLiteral("khatasLoadingTitle"))->setText(s[Txt::khatas]);
  static_cast<TurningRing*>(loading_->findChild<QWidget*>(QStringLiteral("khatasLoadingRing")))->setColor(sky().primary);
  loading_->setVisible(waiting);
  if (waiting) {
    // No account or business yet: the title over the spinner, nothing else.
    loading_->setGeometry(master_->rect());
    loading_->raise();
    return;
  }
  search_->setPlaceholderText(s[Txt::searchNamePhoneBill]);
  renderBar();
  renderChips();
  renderEmpty();
  // The delegate gets a pointer to the selection, not a copy, so later ticks need just a repaint.
  // The rights are read again at each render, which is why the membership listener only has to
  // schedule one.
  delegate_->setSelecting(selecting_, &selected_);
  delegate_->setQuickView(true);
  delegate_->setMoneyMask(perm(QStringLiteral("view_balances")), hidden_);
  delegate_->setContactVisible(perm(QStringLiteral("view_customer_contact")));
  delegate_->setQuery(st_.query);
  // The delegate's setters store values without telling the view, so the rows are repainted here.
  list_->viewport()->update();

  const QDateTime now = nowTime();
  BalancesCardInput in;
  in.summary = summary_;
  in.currency = currency_;
  in.canSeeReceivables = perm(QStringLiteral("view_receivable_total"));
  in.canSeeOverdue = perm(QStringLiteral("view_overdue_total"));
  in.canSeeCount = perm(QStringLiteral("view_khata_count"));
  in.hidden = hidden_;
  // The late figure is left out once the user has set a due window of their own.
  in.showLate = !st_.filter.dueFrom && !st_.filter.dueTo;
  // The tick belongs to a calling list that still lies ahead (today, later or unset).
  in.callsOn = st_.filter.due == u"calls" && !kbCallsWindowIsPast(st_, now);
  in.callsHideLate = st_.filter.callsHideLate;
  // The three windows are worked out from the same moment, so the labels agree even when a render
  // runs across midnight.
  const KbWindow rec = kbRecWindow(st_, now), sale = kbSaleWindow(st_, now), disc = kbDiscWindow(st_, now);
  const QString dot = QStringLiteral(" · ");
  if (rec.from || rec.to) {
    in.recoveredLabel = s[Txt::recovered] + dot + kbMoneyRangeLabel(s, st_.filter.recChoice, rec);
    // A sum that has not been read yet is passed as 0.
    in.wasDuePaisa = wasDue_.value_or(0);
    in.excludeLate = excludeLate_;
  }
  if (st_.filter.dueFrom || st_.filter.dueTo)
    in.dueLabel = s[Txt::recDue] + dot + kbRangeText(QString(), st_.filter.dueFrom, st_.filter.dueTo).trimmed();
  if (sale.from || sale.to) in.saleLabel = s[Txt::saleWord] + dot + kbMoneyRangeLabel(s, st_.filter.saleChoice, sale);
  if (!st_.filter.discChoice.isEmpty())
    in.discLabel = textOr(s.extraTexts(), QStringLiteral("kbDiscHead"), QStringLiteral("Discount given")) + dot +
                   kbMoneyRangeLabel(s, st_.filter.discChoice, disc);
  card_->setInput(in);

  // Visibility is set before extendListEnd(), which chooses between 150 and 16 by it. The text and
  // icon follow before placeFloating(), which measures the button with them.
  newKhata_->setVisible(perm(QStringLiteral("add_khata")));
  extendListEnd();
  newKhata_->setText(s[Txt::newKhata]);
  newKhata_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/add"), 20, ThemeController::instance().theme().scheme.onPrimary,
                                                devicePixelRatioF())));
  newKhata_->setIconSize(QSize(20, 20));
  placeFloating();
  emit boardChanged();
}

// ---- registration ------------------------------------------------------------------------------

void registerKhataScreens(ProviderContainer& container) {
  // The quick view reaches the two call sheets through these hooks. They are filled by position,
  // history first and next call second, so their order matters.
  quickViewCallSheets() = {showCallHistoryFor, showNextCallSheetFor};
  registerScreen(container, QStringLiteral("KhatasScreen"),
                 [](const RouteMatch& match, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   KhatasScreenArgs a;
                   a.standalone = true;
                   // Both dates are optional here; the constructor applies the window only when it
                   // gets the two of them.
                   a.discountFrom = match.args.date(QStringLiteral("discountFrom"));
                   a.discountTo = match.args.date(QStringLiteral("discountTo"));
                   return new KhatasScreen(c, a, parent);
                 });
  registerKhataGroupScreens(container);
  // The tab is built with default arguments, so it is not standalone and starts from the
  // remembered filter.
  registerHomeTab(container, 2, [](ProviderContainer& c, QWidget* parent) -> QWidget* {
    return new KhatasScreen(c, KhatasScreenArgs{}, parent);
  });
}

}  // namespace qirvane
