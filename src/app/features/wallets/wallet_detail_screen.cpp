/*
 * Shows one account as a live page: header, details, search, filter chips, the received / spent
 * switch and the entries. The constructor builds the fixed widgets once; after that, listeners and
 * database watches put new values into fields and call scheduleRender(), and render() draws the
 * page from those fields, with renderList() for the rows. Changes to the filter, search or page
 * size go through rebuildQueries(), which replaces the watches. The queries bring entries of both
 * directions, and the chosen side is picked out while drawing. Start-up order matters: the linked
 * entry is looked at first, then the stored filter, then the listeners and the first queries.
 */
#include "core/text/decimal_cap_formatter.h"
#include "features/common/kit/date_pick.h"
#include "features/wallets/wallet_detail_screen.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/account/app_mode.h"
#include "core/account/danger_service.h"
#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/format/date_format.h"
#include "core/format/khata_phone.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/nav/route_table.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/clock_step.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/money_providers.h"
#include "core/repos/wallet_fields.h"
#include "core/theme/icons.h"
#include "features/common/kit/highlight_pulse.h"
#include "features/common/khata/khata_filter_chips.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "core/util/animation_speed.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/kit/image_viewer.h"
#include "features/common/kit/stored_image.h"
#include "features/common/kit/control_support.h"
#include "features/common/account/email_code_confirm.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/account/reveal_gate.h"
#include "features/common/money/wallet_cards.h"
#include "features/common/money/wallet_controls.h"
#include "features/wallets/wallet_details.h"
#include "features/wallets/wallet_details_card.h"
#include "features/wallets/wallet_filter_page.h"
#include "features/common/money/wallet_providers.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_screen_logic.h"
#include "features/common/documents/wallet_statement_pdf.h"
#include "core/pdf/pdf_present.h"
#include "core/pdf/pdf_doc_config.h"
#include "core/platform/facades.h"
#include "core/repos/app_config_repo.h"
#include "core/sync/request_sync.h"
#include "features/common/kit/user_write.h"
namespace qirvane {

using namespace controls;
using db::Wallet;
using db::WalletTransaction;

namespace {
// The key holds no account id, so the filter is shared: what is chosen on one account's page is
// loaded on the next one's.
const QString kTxFilterKey = QStringLiteral("cb_filter_tx");
// The first page size and the step of each loadMore(). A new filter or search goes back to it.
constexpr int kPage = 50;
// The ceiling for growth the user did not ask for: renderList() stops there and prepareFocus()
// does not reach past it. The button and scrolling can still go further.
constexpr int kAutoLimit = 500;
}  // namespace

// Builds the widgets, settles the starting filter and then subscribes. Texts, icons and colours
// are mostly left to render(), so that a change of language or theme reaches them.
WalletDetailScreen::WalletDetailScreen(ProviderContainer& container, QString walletId, std::optional<QString> focusTx,
                                       QWidget* parent)
    : Screen(parent), container_(&container), id_(std::move(walletId)), focusTx_(std::move(focusTx)) {
  setObjectName(QStringLiteral("WalletDetailScreen"));
  paintCanvas(this);
  // Set before prepareFocus() runs, as that compares the linked entry's direction with this one.
  filter_.direction = QStringLiteral("in");

  bar_ = new WalletAppBar(this);
  filterButton_ = new WalletFilterButton(0, [this] { openFilters(); }, bar_);
  bar_->actions()->addWidget(filterButton_);
  more_ = bar_->addAction(QStringLiteral("walletMore"), QStringLiteral("round/more_vert"), QString());
  connect(more_, &QToolButton::clicked, this, &WalletDetailScreen::openMenu);

  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("walletDetailMessage"));
  message_->setAlignment(Qt::AlignCenter);

  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  body_ = new QWidget;
  body_->setMaximumWidth(1360);
  auto* bl = new QVBoxLayout(body_);
  bl->setContentsMargins(16, 4, 16, 16);
  bl->setSpacing(8);
  header_ = new WalletDetailHeader(body_);
  bl->addWidget(header_);
  drawerTransfer_ = new QPushButton(body_);
  drawerTransfer_->setObjectName(QStringLiteral("drawerTransferBtn"));
  drawerTransfer_->setProperty("qirvaneButton", QStringLiteral("outlined"));
  drawerTransfer_->setMinimumHeight(44);
  connect(drawerTransfer_, &QPushButton::clicked, this,
          [this] { AppRouter::instance().pushLocation(QStringLiteral("/wallet/") + id_ + QStringLiteral("/transfer")); });
  bl->addWidget(drawerTransfer_);
  detailsToggle_ = new QPushButton(body_);
  detailsToggle_->setObjectName(QStringLiteral("walletDetailsStrip"));
  detailsToggle_->setProperty("qirvaneButton", QStringLiteral("outlined"));
  detailsToggle_->setMinimumHeight(44);
  {
    auto* tl = new QHBoxLayout(detailsToggle_);
    tl->setContentsMargins(14, 0, 12, 0);
    tl->setSpacing(10);
    stripIcon_ = new QLabel(detailsToggle_);
    stripText_ = new QLabel(detailsToggle_);
    stripText_->setObjectName(QStringLiteral("walletDetailsStripText"));
    stripChevron_ = new QLabel(detailsToggle_);
    // The labels lie on top of the button. Without this they would be the target of presses, and
    // the strip is meant to act as one button.
    for (QLabel* part : {stripIcon_, stripText_, stripChevron_}) part->setAttribute(Qt::WA_TransparentForMouseEvents);
    tl->addWidget(stripIcon_);
    tl->addWidget(stripText_, 1);
    tl->addWidget(stripChevron_);
  }
  connect(detailsToggle_, &QPushButton::clicked, this, [this] { toggleDetails(!detailsOpen_); });
  bl->addWidget(detailsToggle_);
  details_ = new QWidget(body_);
  details_->setObjectName(QStringLiteral("walletDetailsOpen"));
  {
    auto* dl = new QVBoxLayout(details_);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->setSpacing(8);
    // The card has a layout of its own inside the details, so render() can replace it without
    // disturbing the photos and the hide button below.
    cardHost_ = new QVBoxLayout;
    cardHost_->setContentsMargins(0, 0, 0, 0);
    dl->addLayout(cardHost_);
    photos_ = new ChipFlow(details_, 8);
    photos_->setObjectName(QStringLiteral("walletDetailsPhotos"));
    dl->addWidget(photos_);
    hideDetails_ = new QPushButton(details_);
    hideDetails_->setObjectName(QStringLiteral("walletDetailsHide"));
    hideDetails_->setProperty("qirvaneButton", QStringLiteral("text"));
    connect(hideDetails_, &QPushButton::clicked, this, [this] { toggleDetails(false); });
    dl->addWidget(hideDetails_, 0, Qt::AlignLeft);
  }
  bl->addWidget(details_);
  search_ = new QLineEdit(body_);
  search_->setObjectName(QStringLiteral("walletDetailSearch"));
  // Must come before the findChild below: Qt creates the clear action when the clear button is
  // switched on.
  search_->setClearButtonEnabled(true);
  searchIcon_ = search_->addAction(QIcon(), QLineEdit::LeadingPosition);
  searchIcon_->setObjectName(QStringLiteral("walletDetailSearchIcon"));
  // The clear mark empties the search and lets the field go, as a press elsewhere does.
  if (auto* clear = search_->findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction")))
    connect(clear, &QAction::triggered, search_, [this] { search_->clearFocus(); }, Qt::QueuedConnection);
  search_->setMinimumHeight(42);
  // Each keystroke restarts the queries from the first page. The raw text is kept here and trimmed
  // in live(); it is not part of filter_ and so is not stored with it.
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    search_text_ = text;
    limit_ = kPage;
    rebuildQueries();
    scheduleRender();
  });
  bl->addWidget(search_);
  chips_ = new ActiveFilterChips(body_);
  chips_->setObjectName(QStringLiteral("walletDetailChips"));
  bl->addWidget(chips_);
  // The received / spent switch scrolls with the page until it reaches the top, then
  // stays there over the rows: it lives on the viewport, above the page, and a slot of
  // its height keeps its place in the body (placeSwitch).
  switchSlot_ = new QWidget(body_);
  switchSlot_->setObjectName(QStringLiteral("walletSwitchSlot"));
  // Lets eventFilter() hear when the layout moves, resizes, shows or hides the slot, as the switch
  // itself is not in that layout.
  switchSlot_->installEventFilter(this);
  // A child of the viewport, not of the body, so scrolling does not carry it off; placeSwitch()
  // sets its position by hand.
  switch_ = new QWidget(scroll_->viewport());
  switch_->setObjectName(QStringLiteral("walletDirectionSwitch"));
  auto* sl = new QHBoxLayout(switch_);
  sl->setContentsMargins(0, 4, 0, 4);
  inBtn_ = new QPushButton(switch_);
  inBtn_->setObjectName(QStringLiteral("walInBtn"));
  outBtn_ = new QPushButton(switch_);
  outBtn_->setObjectName(QStringLiteral("walOutBtn"));
  for (QPushButton* b : {inBtn_, outBtn_}) {
    b->setMinimumHeight(52);
    sl->addWidget(b, 1);
  }
  connect(inBtn_, &QPushButton::clicked, this, [this] { pickDirection(QStringLiteral("in")); });
  connect(outBtn_, &QPushButton::clicked, this, [this] { pickDirection(QStringLiteral("out")); });
  // A first estimate, made before the buttons have texts. placeSwitch() measures again once they
  // do.
  switchSlot_->setFixedHeight(switch_->sizeHint().height());
  bl->addWidget(switchSlot_);
  list_ = new QWidget(body_);
  list_->setObjectName(QStringLiteral("walletDetailList"));
  listLayout_ = new QVBoxLayout(list_);
  listLayout_->setContentsMargins(0, 0, 0, 0);
  listLayout_->setSpacing(6);
  bl->addWidget(list_);
  empty_ = new QLabel(body_);
  empty_->setObjectName(QStringLiteral("walletDetailEmpty"));
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setContentsMargins(0, 40, 0, 0);
  bl->addWidget(empty_);
  loadMore_ = new QPushButton(body_);
  loadMore_->setObjectName(QStringLiteral("walLoadMore"));
  loadMore_->setProperty("qirvaneButton", QStringLiteral("text"));
  connect(loadMore_, &QPushButton::clicked, this, &WalletDetailScreen::loadMore);
  bl->addWidget(loadMore_);
  bl->addStretch(1);
  scroll_->setWidget(centredBody(scroll_, body_));
  toTop_ = new QToolButton(this);
  toTop_->setObjectName(QStringLiteral("wallet_top"));
  toTop_->setFixedSize(40, 40);
  toTop_->setIconSize(QSize(20, 20));
  toTop_->hide();
  // The animation is created for one run and deletes itself when it stops. With instant animations
  // its duration is 0 and the page jumps to the top.
  connect(toTop_, &QToolButton::clicked, this, [this] {
    auto* anim = new QPropertyAnimation(scroll_->verticalScrollBar(), "value", this);
    anim->setDuration(AnimationSpeed::instant() ? 0 : 300);
    anim->setEasingCurve(controls::easeOut());
    anim->setEndValue(0);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
  });
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    QScrollBar* bar = scroll_->verticalScrollBar();
    toTop_->setVisible(value > 600);
    toTop_->raise();
    placeSwitch();
    // Loads more within 400 pixels of the end, if the current page is full. loadMore() raises
    // limit_ at once, so 50 rows against a new limit of 100 fail this test, and further scroll
    // steps do not ask again before more rows arrive.
    if (bar->maximum() - value < 400 && rows_.size() >= limit_) loadMore();
  });

  // Sits outside the scroll area, so the two money buttons stay in view however long the list is.
  bottom_ = new QWidget(this);
  auto* bb = new QHBoxLayout(bottom_);
  bb->setContentsMargins(16, 8, 16, 16);
  moneyOut_ = new WalletSaveButton(bottom_);
  moneyOut_->setObjectName(QStringLiteral("walletMoneyOut"));
  moneyIn_ = new WalletSaveButton(bottom_);
  moneyIn_->setObjectName(QStringLiteral("walletMoneyIn"));
  for (QPushButton* b : {static_cast<QPushButton*>(moneyOut_), static_cast<QPushButton*>(moneyIn_)}) {
    b->setMinimumHeight(52);
    bb->addWidget(b, 1);
  }
  connect(moneyOut_, &QPushButton::clicked, this, [this] {
    AppRouter::instance().pushLocation(QStringLiteral("/wallet/") + id_ + QStringLiteral("/move?dir=out"));
  });
  connect(moneyIn_, &QPushButton::clicked, this, [this] {
    AppRouter::instance().pushLocation(QStringLiteral("/wallet/") + id_ + QStringLiteral("/move?dir=in"));
  });

  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  // The message and the scroll area share the same place in the layout; render() shows one and
  // hides the other.
  l->addWidget(message_, 1);
  l->addWidget(scroll_, 1);
  // The bottom bar keeps to the body's width on a wide window, centred like the body.
  bottom_->setMaximumWidth(1360);
  l->addWidget(centredBody(this, bottom_));

  // A deep-linked transaction decides the direction before the stored filter comes in.
  if (focusTx_) prepareFocus();
  // Read after prepareFocus(), so a stored "in" cannot hide a linked "out" entry: with
  // keepDirection_ set, the stored filter takes over the entry's side. Otherwise a filter without
  // a direction starts on "in".
  WalletTxFilter stored = loadWalletFilter(container.read(userPrefsProvider), kTxFilterKey);
  if (keepDirection_) stored.direction = filter_.direction;
  else if (!stored.direction) stored.direction = QStringLiteral("in");
  if (!(stored == filter_)) filter_ = stored;

  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  // The shop's row: a currency changed while the page is open shows on its amounts.
  container.listen(activeBusinessProvider, this, [this](auto&) { scheduleRender(); });
  container.listen(balancesHiddenProvider, this, [this](BalancesHiddenNotifier&) { scheduleRender(); });
  // Past midnight the day headers say "Yesterday" for what was today.
  onNewDay(container, this, [this](const QDate&) { scheduleRender(); });
  // Permissions decide which rows the queries may return, so a changed viewer needs new watches
  // and not just a new drawing.
  container.listen(walletViewerProvider, this, [this](ValueNotifier<WalletViewer>&) {
    rebuildQueries();
    scheduleRender();
  });
  container.listen(
      walletProvider(id_), this,
      [this](AsyncCell<std::optional<Wallet>>& cell) {
        // While the cell has no value, the account already on show is left as it is.
        if (!cell.value().hasValue()) return;
        walletLoaded_ = true;
        const auto& w = cell.value().value();
        // A deleted account is treated like a missing one: wallet_ becomes empty, and the header,
        // details and money buttons disappear with the next render.
        if (w && !w->deletedAt()) wallet_ = w;
        else wallet_.reset();
        scheduleRender();
      },
      true);
  // Comes after the filter, direction and limit are settled, so the first watches already ask for
  // the right rows.
  rebuildQueries();
  scheduleRender();
}

// The filter without its direction. It drives the chips and the filter count, since the side is
// chosen by the switch and is not felt as a narrowing.
WalletTxFilter WalletDetailScreen::narrowing() const {
  WalletTxFilter::Changes c;
  c.clearDirection = true;
  return filter_.copyWith(c);
}

// What the queries and the statement work with: the narrowing filter plus the trimmed search.
// Without a direction, both sides are loaded and the switch can show both totals.
WalletTxFilter WalletDetailScreen::live() const {
  WalletTxFilter f = narrowing();
  f.query = search_text_.trimmed();
  return f;
}

// Also counts the typed search, unlike narrowing().active(). renderList() needs this wider test,
// because a search leaves gaps in the rows just as a filter does.
bool WalletDetailScreen::narrowed() const { return narrowing().active() || !search_text_.trimmed().isEmpty(); }

// The one way in for filter changes from the filter page, the chips and the switch: it completes
// the direction, goes back to the first page, stores the filter and restarts the queries.
void WalletDetailScreen::setFilter(WalletTxFilter filter) {
  if (!container_) return;
  // Chips and "Clear" pass filters without a direction. Filling in the present side keeps the user
  // on "spent", say, after clearing everything.
  if (!filter.direction) filter.direction = filter_.direction ? filter_.direction : QStringLiteral("in");
  filter_ = filter;
  limit_ = kPage;
  // The filter applies at once; a refused store only says so.
  UserPrefs& prefs = container_->read(userPrefsProvider);
  runUserWrite(this, [&] { saveWalletFilter(prefs, kTxFilterKey, filter_); }, QStringLiteral("wallet filter"));
  rebuildQueries();
  scheduleRender();
}

void WalletDetailScreen::pickDirection(const QString& direction) {
  // Pressing the side already on show writes nothing to the preferences and keeps the loaded
  // pages.
  if (filter_.direction == direction) return;
  WalletTxFilter next = filter_;
  next.direction = direction;
  setFilter(next);
}

// Widens the limit and asks again from the newest entry; it does not fetch a separate second page.
// Called by the button, by scrolling and by renderList() for a thinly filled side.
void WalletDetailScreen::loadMore() {
  limit_ += kPage;
  rebuildQueries();
  scheduleRender();
}

// Replaces the watches with ones for the present filter, limit and permissions. Rows and totals
// already held stay on the page until the new watches report, so there is no blank moment in
// between.
void WalletDetailScreen::rebuildQueries() {
  // The old watches are dropped before the access check, so a viewer who has lost access leaves
  // none running.
  txWatch_.reset();
  totalsWatch_.reset();
  personal_.reset();
  assigned_.reset();
  if (!container_) return;
  const WalletViewer& v = walletViewerOf(*container_);
  if (!walletScreenAllowed(*container_)) return;
  AppDb& db = container_->read(dbProvider);
  WalletRepo& repo = container_->read(walletRepoProvider);
  const bool canSeePersonal = v.hasPerm(QStringLiteral("view_personal_expenses"));
  // With a value, the viewer sees just what is assigned to that user id; without one, no such
  // limit applies. It goes to both the rows and the totals so that they agree.
  const std::optional<QString> scope = container_->read(assignedFilterUserIdProvider);
  const WalletTxFilter f = live();
  txWatch_ = repo.watchTransactions(id_, scope, f, limit_, !canSeePersonal);
  txWatch_->listen(this, [this](const QList<WalletTransaction>& rows) {
    rows_ = rows;
    rowsLoaded_ = true;
    scheduleRender();
  });
  // The totals get no limit, so the sums on the switch cover all matching entries and not just the
  // rows loaded so far.
  totalsWatch_ = repo.watchPeriodTotals(id_, f, !canSeePersonal, scope);
  totalsWatch_->listen(this, [this](const std::pair<qint64, qint64>& t) {
    totals_ = t;
    scheduleRender();
  });
  const auto biz = container_->read(activeBusinessIdProvider).value();
  // The ids of personal expenses are needed only to mask them for a viewer who may not see them.
  // For others the set is emptied, so that ids from an earlier permission state are not kept.
  if (!canSeePersonal && biz) {
    personal_ = watchPersonalExpenseIds(db, *biz);
    personal_->listen(this, [this](const QSet<QString>& ids) {
      personalIds_ = ids;
      scheduleRender();
    });
  } else {
    personalIds_ = QSet<QString>{};
  }
  // renderList() uses these ids to tell which entries a limited viewer may read in full.
  if (scope && biz) {
    assigned_ = Phase1Queries(db).watchAssignedEntryIds(*biz, *scope);
    assigned_->listen(this, [this](const QSet<QString>& ids) {
      assignedIds_ = ids;
      scheduleRender();
    });
  }
}

// Prepares the page for an entry named in the route: it turns the switch to the entry's side and
// makes the first load long enough to contain it. It must run before the stored filter is read and
// before the first queries.
void WalletDetailScreen::prepareFocus() {
  if (!container_ || !focusTx_) return;
  WalletRepo& repo = container_->read(walletRepoProvider);
  const auto tx = repo.getTransaction(*focusTx_);
  // A deleted entry does not turn the switch. keepDirection_ is set only when the side really
  // changes, and tells the constructor to hold on to it.
  if (tx && !tx->deletedAt() && tx->direction() != filter_.direction) {
    keepDirection_ = true;
    filter_.direction = tx->direction();
  }
  const auto rank = walletTxRankNewest(container_->read(dbProvider), id_, *focusTx_);
  // Five rows more than the rank are loaded: rank 48 raises the limit from 50 to 53, rank 120 to
  // 125. At rank 500 or beyond the limit stays, so that a link to an old entry does not load a
  // huge list.
  if (rank && limit_ < *rank + 5 && *rank < kAutoLimit) limit_ = *rank + 5;
}

// Finds a row by the object name that renderList() gives it; the prefix must be the same in both
// places.
WalletResultRow* WalletDetailScreen::rowFor(const QString& txId) const {
  return list_->findChild<WalletResultRow*>(QStringLiteral("walletTx_") + txId);
}

// Puts the switch over its slot, or at the top of the viewport once the slot has scrolled past it.
// Called on scrolling, on slot events and at the end of the switch part of render().
void WalletDetailScreen::placeSwitch() {
  // isHidden() tells whether the slot itself was hidden; isVisible() would also be false while the
  // page as a whole is not yet on screen.
  if (switchSlot_->isHidden()) {
    switch_->hide();
    return;
  }
  // With totals the buttons have two lines of text, without them one, so the slot's height is
  // taken anew. The resize may call this method again through eventFilter(), which settles as the
  // height is then unchanged.
  switchSlot_->setFixedHeight(switch_->sizeHint().height());
  const QPoint at = switchSlot_->mapTo(scroll_->viewport(), QPoint(0, 0));
  // A slot at y = 80 puts the switch at 80; one scrolled to y = -120 leaves it at 0.
  switch_->setGeometry(at.x(), std::max(0, at.y()), switchSlot_->width(), switchSlot_->height());
  switch_->show();
  switch_->raise();
}

// Only reacts to the slot's events and does not swallow them: everything goes on to the base
// class.
bool WalletDetailScreen::eventFilter(QObject* watched, QEvent* e) {
  if (watched == switchSlot_) {
    switch (e->type()) {
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide: placeSwitch(); break;
      default: break;
    }
  }
  return Screen::eventFilter(watched, e);
}

void WalletDetailScreen::resizeEvent(QResizeEvent* e) {
  Screen::resizeEvent(e);
  // A hidden bottom bar takes no room, so the button then sits closer to the lower edge.
  const int bottom = bottom_->isVisible() ? bottom_->height() : 0;
  toTop_->move(width() - toTop_->width() - 20, height() - bottom - toTop_->height() - 16);
}

// Brings every widget in line with the present fields, permissions, language and theme. It can run
// often, so the costly parts, the details card and the chips, are rebuilt only when their content
// has changed.
void WalletDetailScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  const MoneyColors& m = money();
  paintCanvas(this);
  bar_->retheme();
  toTop_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/arrow_upward"), 20, t.ink, devicePixelRatioF())));
  QPalette mp = message_->palette();
  mp.setColor(QPalette::WindowText, t.muted);
  message_->setPalette(mp);
  empty_->setPalette(mp);
  // Without access the title, the actions and the body go, a message takes their place, and
  // nothing below is drawn.
  if (!walletScreenAllowed(*container_)) {
    bar_->setTitle(QString());
    for (QWidget* w : std::initializer_list<QWidget*>{scroll_, bottom_, filterButton_, more_}) w->hide();
    message_->show();
    message_->setText(s[Txt::noAccessToThis]);
    return;
  }
  // Undoes the branch above, for a viewer whose access comes back while the page is open.
  message_->hide();
  scroll_->show();
  const WalletViewer& v = walletViewerOf(*container_);
  const auto biz = container_->read(activeBusinessIdProvider).value();
  const QString currency = walletCurrencyOf(container_->read(dbProvider), biz);
  const bool manual = v.hasPerm(QStringLiteral("wallet_manual_txn"));
  const bool manage = v.hasPerm(QStringLiteral("manage_wallets"));
  const bool statements = v.hasPerm(QStringLiteral("wallet_statements")) &&
                          v.hasPerm(QStringLiteral("view_wallet_entries")) &&
                          v.hasPerm(QStringLiteral("view_wallet_entry_amounts"));
  const bool entries = v.hasPerm(QStringLiteral("view_wallet_entries"));
  const bool amounts = v.hasPerm(QStringLiteral("view_wallet_entry_amounts"));
  // The right to see the balance is separate from the right to see entries or their amounts, so
  // someone may see rows without the balance.
  const bool balance = wallet_ && walletBalanceAllowed(*wallet_, wallet_->businessId(), walletBalancePermsOf(v));
  const WalletTxFilter narrow = narrowing();

  bar_->setTitle(wallet_ ? walletDisplayName(s, *wallet_) : QString());
  filterButton_->setVisible(entries);
  // Counts neither the direction nor the typed search, as both are already visible on the page
  // itself.
  filterButton_->setCount(narrow.activeCount());
  more_->setVisible(wallet_ && (manual || manage || statements));

  header_->setVisible(bool(wallet_));
  if (wallet_) header_->setInputs(*wallet_, walletDisplayName(s, *wallet_), currency, totals_, narrow.active(), balance,
                                   container_->read(balancesHiddenProvider).value());
  drawerTransfer_->setVisible(wallet_ && isDrawerWallet(*wallet_) && manual);
  drawerTransfer_->setText(s[Txt::transfer]);
  drawerTransfer_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/swap_horiz"), 18, sky().accent, devicePixelRatioF())));

  // Details strip.
  bool hasPhoto = false;
  if (wallet_)
    for (const WalletField& f : decodeWalletFields(wallet_->customFieldsJson()))
      hasPhoto = hasPhoto || (f.type == u"photo" && !f.value.isEmpty());
  // The strip needs the permission and something to show: written details or at least one photo.
  // An account with photos alone still gets one.
  const bool strip = wallet_ && v.hasPerm(QStringLiteral("view_wallet_account_details")) &&
                     (walletHasDetails(*wallet_, s) || hasPhoto);
  detailsToggle_->setVisible(strip && !detailsOpen_);
  details_->setVisible(strip && detailsOpen_);
  if (strip && !detailsOpen_) {
    // The closed strip shows the account number if there is one, otherwise a general label, so the
    // most wanted detail is readable without opening.
    const QString number = prettyAccountNo(wallet_->accountNo().value_or(QString()));
    stripIcon_->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/credit_card"), 20, t.primary, devicePixelRatioF()));
    stripText_->setText(number.isEmpty() ? s[Txt::accountDetails] : number);
    stripText_->setFont(walletFont(14, 700));
    stripChevron_->setPixmap(IconRegistry::pixmap(QStringLiteral("round/expand_more"), 20, t.muted, devicePixelRatioF()));
  }
  if (strip && detailsOpen_) {
    const QString name = walletDisplayName(s, *wallet_);
    const QString copyAll = detailsText();
    // Joins everything the card and photos depend on, with a theme colour standing in for the
    // theme. A separator character keeps neighbouring parts apart, so "ab" + "c" differs from "a"
    // + "bc". Anything new that the card shows has to be added here, or the card will not follow
    // its changes.
    const QString key = QStringList{wallet_->id(), name, copyAll, wallet_->customFieldsJson(), s[Txt::copied],
                                    t.heroStart.name()}
                            .join(QChar(0x1f));
    if (key != detailsKey_) {
      detailsKey_ = key;
      // takeAt() hands over the layout item but not the widget in it, so both are released. The
      // widget goes by deleteLater, as it may still be handling the event that led here.
      while (QLayoutItem* item = cardHost_->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
      }
      QPointer<WalletDetailScreen> self(this);
      cardHost_->addWidget(new WalletDetailsCard(*wallet_, s, name, true, copyAll,
                                                 [self] {
                                                   if (self) showSnack(self, currentStrings()[Txt::copied]);
                                                 },
                                                 details_));
      photos_->clear();
      for (const WalletField& f : decodeWalletFields(wallet_->customFieldsJson())) {
        if (f.type != u"photo" || f.value.isEmpty()) continue;
        auto* thumb = new QPushButton(photos_);
        thumb->setObjectName(QStringLiteral("walletDetailsPhoto"));
        thumb->setFixedSize(56, 56);
        thumb->setFlat(true);
        thumb->setCursor(Qt::PointingHandCursor);
        thumb->setToolTip(f.label);
        auto* hl = new QHBoxLayout(thumb);
        hl->setContentsMargins(0, 0, 0, 0);
        auto* img = new R2Image(*container_, f.value, ImageFit::cover, true, thumb);
        // Lets the press through to the button underneath, which opens the preview.
        img->setAttribute(Qt::WA_TransparentForMouseEvents);
        hl->addWidget(img);
        const QString ref = f.value;
        connect(thumb, &QPushButton::clicked, this, [this, ref] {
          spawn(showImagePreview(this, std::nullopt, ref), this, QStringLiteral("wallet detail photo"));
        });
        photos_->add(thumb);
      }
    }
    photos_->setVisible(!photos_->items().isEmpty());
    hideDetails_->setText(s[Txt::hideDetails]);
    hideDetails_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/expand_less"), 18, t.primary, devicePixelRatioF())));
  }
  // switchFrom_ is set by toggleDetails() alone, so the height moves after a tap on the strip and
  // not on ordinary renders.
  if (strip && switchFrom_) animateDetailsSwitch(detailsOpen_ ? details_ : static_cast<QWidget*>(detailsToggle_));
  // Cleared even when nothing was animated; a leftover height would start a movement at some
  // later, unrelated render.
  switchFrom_.reset();

  search_->setVisible(entries);
  search_->setPlaceholderText(s[Txt::search]);
  searchIcon_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/search"), 20, t.muted, devicePixelRatioF())));

  // Chips of the narrowing filter: a tap drops one; from two on, "Clear" drops them all.
  QList<ActiveFilterChip> chips;
  if (entries && narrow.active()) {
    // The chip keeps just the change that removes it and applies it to the filter as it stands
    // when tapped, so a filter changed since this render is not put back.
    const auto chip = [&](const QString& label, WalletTxFilter::Changes clear) {
      chips.append({[this, clear] { setFilter(narrowing().copyWith(clear)); }, label});
    };
    if (narrow.from || narrow.to) {
      WalletTxFilter::Changes c;
      c.clearDates = true;
      // The period's name is cleared along with the dates; left behind, it would name a range that
      // no longer applies.
      c.periodKey = QString();
      // A named period by its name; any other range by its dates.
      QString label;
      if (narrow.periodKey == u"today") label = s[Txt::ledToday];
      else if (narrow.periodKey == u"week") label = s[Txt::perThisWeek];
      else if (narrow.periodKey == u"month") label = s[Txt::perThisMonth];
      else if (narrow.periodKey == u"lastMonth") label = s[Txt::perLastMonth];
      else
        label = (narrow.from ? formatDateShort(*narrow.from) : QString()) + QStringLiteral(" \u2013 ") +
                (narrow.to ? formatDateShort(*narrow.to) : QString());
      chip(label, c);
    }
    if (narrow.source) {
      WalletTxFilter::Changes c;
      c.clearSource = true;
      chip(walletSourceLabel(s, *narrow.source), c);
    }
    // Either end may be open: with a minimum alone the label is the amount and a dash with nothing
    // after it.
    if (narrow.minPaisa || narrow.maxPaisa) {
      WalletTxFilter::Changes c;
      c.clearAmounts = true;
      chip((narrow.minPaisa ? formatPaisa(*narrow.minPaisa, currency) : QString()) + QStringLiteral(" \u2013 ") +
               (narrow.maxPaisa ? formatPaisa(*narrow.maxPaisa, currency) : QString()),
           c);
    }
    if (narrow.createdBy) {
      WalletTxFilter::Changes c;
      c.clearCreatedBy = true;
      chip(s[Txt::addedBy] + QStringLiteral(": ") +
               walletAddedByLabel(container_->read(dbProvider), s, biz, *narrow.createdBy),
           c);
    }
    if (narrow.sort != u"newest") {
      WalletTxFilter::Changes c;
      c.sort = QStringLiteral("newest");
      chip(narrow.sort == u"oldest" ? s[Txt::oldestFirst] : s[Txt::biggestAmountFirst], c);
    }
  }
  QStringList labels;
  for (const ActiveFilterChip& c : chips) labels << c.label;
  // Only a change of what the chips say makes the row anew (a rebuild would drop a pressed pill).
  if (labels != chipLabels_ || chips_->chipCount() != chips.size()) {
    chipLabels_ = labels;
    // An empty filter clears all narrowing at once, while setFilter() keeps the side on show.
    chips_->setChips(chips, s[Txt::clear], [this] { setFilter(WalletTxFilter{}); });
  }
  if (chips.isEmpty()) chips_->setVisible(false);

  // Received / spent.
  const bool showSwitch = entries && (!rows_.isEmpty() || narrow.active());
  switchSlot_->setVisible(showSwitch);
  paintCanvas(switch_);  // opaque over the rows that pass under it
  // The total goes on a second line, if it has arrived and the viewer may see amounts.
  const auto sideText = [&](const QString& label, std::optional<qint64> total) {
    return total && amounts ? label + QStringLiteral("\n") + formatPaisa(*total, currency) : label;
  };
  inBtn_->setText(sideText(s[Txt::received], totals_ ? std::optional<qint64>(totals_->first) : std::nullopt));
  outBtn_->setText(sideText(s[Txt::spent], totals_ ? std::optional<qint64>(totals_->second) : std::nullopt));
  inBtn_->setProperty("qirvaneButton", filter_.direction == u"in" ? QStringLiteral("filled") : QStringLiteral("outlined"));
  outBtn_->setProperty("qirvaneButton", filter_.direction == u"out" ? QStringLiteral("filled") : QStringLiteral("outlined"));
  for (QPushButton* b : {inBtn_, outBtn_}) {
    // Qt works out style rules that depend on a property when a widget is polished, so changing
    // the property alone would leave the old look.
    b->style()->unpolish(b);
    b->style()->polish(b);
  }
  // Has to follow the texts and the slot's visibility, as both decide the size and presence of the
  // switch.
  placeSwitch();

  list_->setVisible(entries);
  renderList();
  // renderList() returns at once without this permission, so the empty text and the button are
  // hidden here.
  if (!entries) {
    empty_->hide();
    loadMore_->hide();
  }

  bottom_->setVisible(wallet_ && manual);
  moneyOut_->setLabel(QStringLiteral("\u2212  ") + s[Txt::moneyOut]);
  moneyIn_->setLabel(QStringLiteral("+  ") + s[Txt::moneyIn]);
  moneyOut_->setFill(m.negative);
  moneyIn_->setFill(m.positive);
}

// Rebuilds all rows from rows_: it picks the chosen side, groups it by day, adds the starting
// balance at its place and masks what the viewer may not read. It also decides on the empty text,
// on loading more and on the linked row.
void WalletDetailScreen::renderList() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const WalletViewer& v = walletViewerOf(*container_);
  const bool entries = v.hasPerm(QStringLiteral("view_wallet_entries"));
  if (!entries) return;
  const bool amounts = v.hasPerm(QStringLiteral("view_wallet_entry_amounts"));
  const bool manual = v.hasPerm(QStringLiteral("wallet_manual_txn"));
  const bool manage = v.hasPerm(QStringLiteral("manage_wallets"));
  const bool canSeePersonal = v.hasPerm(QStringLiteral("view_personal_expenses"));
  const std::optional<QString> scope = container_->read(assignedFilterUserIdProvider);
  const QString currency = walletCurrencyOf(container_->read(dbProvider), container_->read(activeBusinessIdProvider).value());
  const bool balance = wallet_ && walletBalanceAllowed(*wallet_, wallet_->businessId(), walletBalancePermsOf(v));
  const bool isNarrowed = narrowed();

  while (QLayoutItem* item = listLayout_->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  QList<WalletTransaction> tab;
  for (const WalletTransaction& tx : rows_)
    if (tx.direction() == filter_.direction) tab.append(tx);
  // Fewer rows than asked for means there are no more: 37 against a limit of 50 is complete, while
  // exactly 50 may not be.
  const bool allLoaded = rowsLoaded_ && rows_.size() < limit_;
  // The starting balance is shown only when the list reaches back to the beginning without gaps,
  // and to a viewer who may see both balance and amounts.
  const bool opening = wallet_ && !isNarrowed && allLoaded && balance && amounts;
  // Worked out from the present balance over rows_, which has both sides, and not over `tab`: an
  // entry on the other side moves the balance too. A narrowed list has gaps and so gets no running
  // figures.
  const QHash<QString, qint64> running =
      (!isNarrowed && balance && amounts && wallet_) ? walletRunningBalances(rows_, wallet_->balancePaisa())
                                                     : QHash<QString, qint64>{};
  // Sorted by amount, entries of one day lie scattered, so day headers would repeat and say
  // little.
  const bool byDay = narrowing().sort != u"biggest";
  const QDateTime now = Clock::current().now();
  const auto items = walletGroupRows(tab, byDay, opening ? std::optional<QDate>(walletOpeningDay(*wallet_)) : std::nullopt);
  WalletResultRow* focusRow = nullptr;
  for (const WalletListItem& item : items) {
    if (item.kind == WalletListItem::Kind::header) {
      auto* h = new QLabel(walletDayLabel(s, item.day, now), list_);
      h->setFont(walletFont(12.5, 600));
      h->setContentsMargins(4, 8, 0, 0);
      QPalette p = h->palette();
      p.setColor(QPalette::WindowText, sky().muted);
      h->setPalette(p);
      listLayout_->addWidget(h);
      continue;
    }
    if (item.kind == WalletListItem::Kind::opening) {
      QPointer<WalletDetailScreen> self = this;
      std::function<void()> tap;
      // Without the permission the handler stays empty, and the row is passed no action.
      if (manage) tap = [self] {
        if (self) self->openOpeningMenu();
      };
      listLayout_->addWidget(new WalletOpeningRow(*wallet_, currency, tap, list_));
      continue;
    }
    // item.row counts within `tab`, the list given to walletGroupRows, not within rows_.
    const WalletTransaction& tx = tab[item.row];
    // Two separate reasons to hold back an entry: it is a personal expense the viewer may not see,
    // or it is not assigned to them. Title, note and party below must respect both.
    const ZaatiMask mask = zaatiMaskOf(canSeePersonal, personalIds_, tx.source(), tx.sourceId());
    const bool hidden = walletEntryRestricted(tx, scope, assignedIds_);
    const QString note = tx.note().value_or(QString()).trimmed();
    QString title = walletEntryTitle(s, tx, mask, hidden);
    QString tail;
    QStringList sub{formatDate(tx.txDate())};
    EntryLegNoteParts parts;
    // The note is taken apart only for an entry the viewer may read in full; for others `parts`
    // stays empty and no party name or khata number can slip into the row.
    if (tx.source() == u"entry" && mask == ZaatiMask::none && !hidden) parts = entryLegNoteParts(note);
    // With khata number 12 and a party, the party becomes the title, "#12" its tail, and date,
    // source and the rest of the note go on the second line. Without a party the source is the
    // title.
    if (parts.khataNo) {
      title = parts.party.value_or(walletSourceLabel(s, tx.source()));
      tail = QStringLiteral("#") + *parts.khataNo;
      sub << walletSourceLabel(s, tx.source());
      if (parts.note) sub << *parts.note;
    } else if (mask == ZaatiMask::none && !hidden && !note.isEmpty()) {
      sub << walletSourceLabel(s, tx.source());
    }
    const bool in = tx.direction() == u"in";
    std::optional<QString> amount;
    if (amounts) amount = (in ? QStringLiteral("+ ") : QStringLiteral("\u2212 ")) + formatPaisa(tx.amountPaisa(), currency);
    const QString route = QStringLiteral("/wallet/") + id_ + QStringLiteral("/tx/") + tx.id();
    auto* row = new WalletResultRow(title, sub.join(QStringLiteral(" \u00B7 ")), in, amount,
                                    [route] { AppRouter::instance().pushLocation(route); }, list_);
    // rowFor() looks the row up under this name.
    row->setObjectName(QStringLiteral("walletTx_") + tx.id());
    row->setTitleTail(tail);
    if (running.contains(tx.id())) row->setBalanceLine(formatPaisa(running.value(tx.id()), currency));
    if (manual && walletTxDeletable(tx.source())) {
      QPointer<WalletDetailScreen> self = this;
      // The entry is captured by value, since rows_ may be replaced before the user holds the row.
      row->setOnHold([self, tx] {
        if (self) spawn(deleteTxTask(self, tx), self, QStringLiteral("wallet delete entry"));
      });
    }
    if (focusTx_ && tx.id() == *focusTx_) focusRow = row;
    listLayout_->addWidget(row);
  }
  // Before the first rows arrive the list counts as shown, so "no entries" does not flash up while
  // loading. The starting balance alone is also enough to keep the empty text away.
  const bool showList = !tab.isEmpty() || !rowsLoaded_ || opening;
  empty_->setVisible(!showList);
  // Entries on the other side mean the account is not empty, so the text then says that nothing
  // matched and not that there are no entries yet.
  empty_->setText(isNarrowed || !rows_.isEmpty() ? s[Txt::nothingMatched] : s[Txt::cbNoEntriesYet]);
  loadMore_->setVisible(rowsLoaded_ && rows_.size() >= limit_);
  loadMore_->setText(s[Txt::loadMore]);

  // A rare direction: grow the page by itself, up to the automatic ceiling.
  if (rowsLoaded_ && rows_.size() >= limit_ && tab.size() < 20 && limit_ < kAutoLimit) {
    // With 50 rows of which 3 are on the chosen side, the limit goes to 100, 150 and so on, until
    // 20 rows are found, all are loaded or the limit reaches 500. The call is queued so that the
    // queries are not replaced in the middle of this render.
    QPointer<WalletDetailScreen> self = this;
    QMetaObject::invokeMethod(this, [self] {
      if (self) self->loadMore();
    }, Qt::QueuedConnection);
  }
  // Also called without a row, which hides a pulse left from an earlier drawing.
  placeFocusPulse(focusRow);
  // Scrolls once in the life of the page, and only after the row has really been drawn. Later
  // rebuilds move the pulse but do not pull the user back.
  if (focusRow && !focusDone_) {
    focusDone_ = true;
    // The shared focus scroll: it waits for the row (the list may be rebuilt meanwhile)
    // and brings the row as drawn then into view.
    QPointer<WalletDetailScreen> self(this);
    scrollToFocus([self]() -> QWidget* { return self ? self->focusRowNow_.data() : nullptr; }, 0.3, this);
  }
}

// Lays the highlight over the linked row. focusRowNow_ is renewed on each rebuild, because the
// scroll started in renderList() asks for the row as it is now, not the one it began with.
void WalletDetailScreen::placeFocusPulse(WalletResultRow* row) {
  focusRowNow_ = row;
  if (!row) {
    if (focusPulse_) focusPulse_->hide();
    return;
  }
  if (!focusPulse_) {
    focusPulse_ = overlayPulse(list_, 12);
    focusPulse_->setObjectName(QStringLiteral("walletFocusPulse"));
  }
  // Makes the layout place the new rows right away; otherwise the geometry read next would not yet
  // be that of the list.
  listLayout_->activate();
  focusPulse_->setGeometry(row->geometry());
  focusPulse_->show();
  focusPulse_->raise();
  focusPulse_->setActive(true);
  // The rows settle after the layout runs: follow the row once more then.
  QPointer<WalletDetailScreen> self(this);
  // Guarded separately from the screen: another rebuild may delete the row before the queued call
  // runs.
  QPointer<WalletResultRow> held(row);
  QMetaObject::invokeMethod(this, [self, held] {
    if (self && held && self->focusPulse_) self->focusPulse_->setGeometry(held->geometry());
  }, Qt::QueuedConnection);
}

// Ties the screen to its route name. "id" names the account, and "tx" the entry to focus on; an
// empty "tx" counts as none.
void registerWalletDetailScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("WalletDetailScreen"),
                 [](const RouteMatch& match, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   std::optional<QString> tx;
                   const QString t = match.args.str(QStringLiteral("tx"));
                   if (!t.isEmpty()) tx = t;
                   return new WalletDetailScreen(c, match.args.str(QStringLiteral("id")), tx, parent);
                 });
}

// Only notes the wish and the old height. render() changes which part is visible and then starts
// the movement.
void WalletDetailScreen::toggleDetails(bool open) {
  if (open == detailsOpen_) return;
  // The switch grows or shrinks from the height of what is shown now.
  switchFrom_ = (detailsOpen_ ? details_ : static_cast<QWidget*>(detailsToggle_))->height();
  detailsOpen_ = open;
  scheduleRender();
}

// Moves the newly shown part from the old height to its own. Called with switchFrom_ set, which it
// reads without a check.
void WalletDetailScreen::animateDetailsSwitch(QWidget* shown) {
  const int from = *switchFrom_;
  if (!switchAnim_) {
    switchAnim_ = new QVariantAnimation(this);
    switchAnim_->setDuration(260);
    switchAnim_->setEasingCurve(controls::easeOut());
  }
  switchAnim_->stop();
  // Handlers of an earlier run hold the other widget; left connected, they would go on setting its
  // height during the new run.
  switchAnim_->disconnect(this);
  // Each side keeps its own limits outside a move.
  const auto release = [this](QWidget* w) {
    w->setMinimumHeight(w == detailsToggle_ ? 44 : 0);
    w->setMaximumHeight(QWIDGETSIZE_MAX);
  };
  // stop() does not emit finished(), so a run cut short has not released its widget. Both are
  // freed here before a new height is fixed.
  release(details_);
  release(detailsToggle_);
  if (from <= 0) return;
  // It starts at the old height; the new one is measured once the parts just added
  // are shown (they show on the next turn of the event loop).
  shown->setFixedHeight(from);
  QPointer<QWidget> target = shown;
  QMetaObject::invokeMethod(
      this,
      [this, target, from, release] {
        // The queued call may come after the widget is gone or after another call has already
        // started the animation; either way there is nothing left to do.
        if (!target || !switchAnim_ || switchAnim_->state() == QAbstractAnimation::Running) return;
        int to = target == detailsToggle_ ? 44 : 0;
        if (QLayout* l = target->layout()) {
          l->invalidate();
          // A part that has just been shown may not have its width yet, so the body's width stands
          // in. The width matters because photos that wrap onto more lines make the details
          // taller.
          const int w = target->width() > 0 ? target->width() : body_->width();
          to = std::max(to, l->hasHeightForWidth() ? l->totalHeightForWidth(w) : l->totalSizeHint().height());
        }
        // With no height to move to, or none to change, the fixed height set above has to be
        // lifted here, as finished() will not come.
        if (to <= 0 || to == from) {
          release(target);
          return;
        }
        connect(switchAnim_, &QVariantAnimation::valueChanged, this, [target](const QVariant& v) {
          if (target) target->setFixedHeight(v.toInt());
        });
        // Gives the widget back its normal limits at the end; held at a fixed height, the details
        // could not grow with new content.
        connect(switchAnim_, &QVariantAnimation::finished, this, [target, release] {
          if (target) release(target);
        });
        switchAnim_->setStartValue(from);
        switchAnim_->setEndValue(to);
        AnimationSpeed::start(switchAnim_);
      },
      Qt::QueuedConnection);
}

void WalletDetailScreen::mousePressEvent(QMouseEvent* e) {
  // A press on a free part of the page ends typing in the search field. Focus outside this screen
  // is left alone.
  if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
  Screen::mousePressEvent(e);
}

}  // namespace qirvane
