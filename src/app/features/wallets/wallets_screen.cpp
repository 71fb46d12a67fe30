/*
 * Builds the accounts page: a searchable list of wallet cards with a total card, filter chips, a
 * menu and a bottom bar. Provider listeners and database watches fill members such as wallets_,
 * totals_ and lastHits_, then call scheduleRender; render throws the old cards and chips away and
 * builds new ones from those members. filter_ feeds the in and out figures, while query_ picks the
 * matching cards and the entry hits, so each has its own set of watches to rebuild. A viewer who
 * sees just some accounts is served by one watch per wallet, merged here, in place of one for the
 * whole business. Writes such as the order, the filter and the cash account go through the repo or
 * the prefs.
 */
#include "features/wallets/wallets_screen.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/route_table.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/util/log.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/app_config_repo.h"
#include "core/repos/money_providers.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/kit/control_support.h"
#include "features/common/money/payment_leg_resolver.h"
#include "features/common/account/reveal_gate.h"
#include "features/common/money/wallet_cards.h"
#include "features/wallets/wallet_filter_page.h"
#include "features/common/money/wallet_providers.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_screen_logic.h"
#include "features/common/documents/wallet_statement_pdf.h"
#include "features/wallets/wallet_details_share.h"
#include "features/common/kit/action_sheet.h"
#include "core/pdf/pdf_present.h"
#include "core/db/query.h"
#include "features/common/kit/user_write.h"

namespace qirvane {

using namespace controls;
using db::Wallet;
using db::WalletTransaction;

namespace {
// Both the load in the constructor and the save in setFilter use this key; if it changed, filters
// already stored under it would no longer be found.
const QString kListFilterKey = QStringLiteral("cb_filter_list");
// Caps the entry hits twice: passed to each per-wallet watch, then applied again to the merged
// list. Three wallets can thus hand over up to 120 rows, of which 40 are shown.
constexpr int kHitLimit = 40;
}  // namespace

// Widgets come first, then the stored filter, then the listeners, because the callbacks use the
// widgets and the figure watches are opened with filter_. Texts, icons and most visibility are
// left to render, so a language or permission change needs no second path.
WalletsScreen::WalletsScreen(ProviderContainer& container, QWidget* parent)
    : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("WalletsScreen"));
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  dayBook_ = new QToolButton(bar_);
  dayBook_->setObjectName(QStringLiteral("walletsDayBook"));
  dayBook_->setAutoRaise(true);
  connect(dayBook_, &QToolButton::clicked, this, [] { AppRouter::instance().pushLocation(QStringLiteral("/roznamcha")); });
  bar_->actions()->addWidget(dayBook_);
  // The count starts at 0 and is brought up to date by render from filter_.activeCount().
  filterButton_ = new WalletFilterButton(0, [this] { openFilters(); }, bar_);
  bar_->actions()->addWidget(filterButton_);
  more_ = bar_->addAction(QStringLiteral("walletsMore"), QStringLiteral("round/more_vert"), QString());
  connect(more_, &QToolButton::clicked, this, &WalletsScreen::openMenu);

  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("walletsSearch"));
  search_->setClearButtonEnabled(true);
  // The clear mark empties the search and lets the field go, as a press elsewhere does.
  if (auto* clear = search_->findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction")))
    connect(clear, &QAction::triggered, search_, [this] { search_->clearFocus(); }, Qt::QueuedConnection);
  search_->setMinimumHeight(44);
  // Runs on each change of the text, the clear mark included; setQuery drops the changes that make
  // no difference after trimming and lowercasing.
  connect(search_, &QLineEdit::textChanged, this, &WalletsScreen::setQuery);

  chips_ = new QWidget(this);
  chipsLayout_ = new QHBoxLayout(chips_);
  chipsLayout_->setContentsMargins(0, 0, 0, 0);

  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("walletsMessage"));
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  lock_ = new QLabel(this);
  lock_->setObjectName(QStringLiteral("walletsLock"));
  // Lock and message share the free height equally when access is refused. The lock sits at the
  // bottom of its half and render moves the message to the top of the other, so the two meet in
  // the middle of the page.
  lock_->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
  lock_->hide();

  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  content_ = new QWidget;
  content_->setObjectName(QStringLiteral("walletsContent"));
  content_->setMaximumWidth(1360);
  contentLayout_ = new QVBoxLayout(content_);
  contentLayout_->setContentsMargins(16, 4, 16, 16);
  contentLayout_->setSpacing(8);
  // The body is wrapped so that it stays centred once the window is wider than its 1360 maximum.
  scroll_->setWidget(centredBody(scroll_, content_));

  bottom_ = new QWidget(this);
  auto* bl = new QHBoxLayout(bottom_);
  bl->setContentsMargins(16, 8, 16, 16);
  transfer_ = new QPushButton(bottom_);
  transfer_->setObjectName(QStringLiteral("walletsTransfer"));
  transfer_->setMinimumHeight(52);
  transfer_->setProperty("qirvaneButton", QStringLiteral("outlined"));
  connect(transfer_, &QPushButton::clicked, this, [] { AppRouter::instance().pushLocation(QStringLiteral("/wallets/transfer")); });
  add_ = new QPushButton(bottom_);
  add_->setObjectName(QStringLiteral("walletsAdd"));
  add_->setMinimumHeight(52);
  add_->setProperty("qirvaneButton", QStringLiteral("filled"));
  connect(add_, &QPushButton::clicked, this, [] { AppRouter::instance().pushLocation(QStringLiteral("/wallets/new")); });
  bl->addWidget(transfer_, 1);
  bl->addWidget(add_, 1);

  auto* top = new QVBoxLayout;
  top->setContentsMargins(16, 0, 16, 4);
  top->addWidget(search_);
  top->addWidget(chips_);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  l->addLayout(top);
  // Lock, message and scroll area all take stretch 1 and compete for the same space; render
  // decides which of them are visible, and the hidden ones take no room.
  l->addWidget(lock_, 1);
  l->addWidget(message_, 1);
  l->addWidget(scroll_, 1);
  // The bottom bar keeps to the body's width on a wide window, centred like the body.
  bottom_->setMaximumWidth(1360);
  l->addWidget(centredBody(this, bottom_));

  // The stored filter, applied when it differs from the default; nothing is stored now.
  const WalletTxFilter stored = loadWalletFilter(container.read(userPrefsProvider), kListFilterKey);
  if (!(stored == WalletTxFilter{})) filter_ = stored;

  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  // The shop's row: a currency changed while the page is open shows on its amounts.
  container.listen(activeBusinessProvider, this, [this](auto&) { scheduleRender(); });
  container.listen(balancesHiddenProvider, this, [this](BalancesHiddenNotifier&) { scheduleRender(); });
  // Permissions decide both which accounts are watched and whether personal expenses are masked,
  // so watches opened for the former viewer can't be kept; both sets are rebuilt before the page
  // is drawn again.
  container.listen(walletViewerProvider, this, [this](ValueNotifier<WalletViewer>&) {
    rebuildFigureWatches();
    rebuildHitWatches();
    scheduleRender();
  });
  container.listen(
      walletsProvider, this,
      [this](AsyncCell<QList<Wallet>>& cell) {
        // While the cell has no value, the last known list stays on the page and walletsLoaded_
        // keeps its state, so a reload doesn't blank the cards.
        if (!cell.value().hasValue()) return;
        // Compares ids position by position, so a new order counts as a change as well: A, B
        // turning into B, A gives true. A new balance or name on the same ids gives false and
        // leaves the watches running.
        const bool idsChanged = [&] {
          const auto& next = cell.value().value();
          if (next.size() != wallets_.size()) return true;
          for (int i = 0; i < next.size(); ++i)
            if (next[i].id() != wallets_[i].id()) return true;
          return false;
        }();
        // Must be set before the rebuilds below, which loop over wallets_ to open one watch per
        // account.
        wallets_ = cell.value().value();
        walletsLoaded_ = true;
        // Just the per-wallet watches depend on the list; the business-wide ones are opened by
        // business id and need no rebuild when an account comes or goes.
        if (idsChanged && narrowed()) {
          rebuildFigureWatches();
          rebuildHitWatches();
        }
        scheduleRender();
      },
      true);
  // For a narrowed viewer whose accounts haven't arrived, this opens no watch; the listener above
  // does it when the list comes in.
  rebuildFigureWatches();
  scheduleRender();
}

// Tells whether this viewer is held to certain accounts, either by an explicit id list or by group
// permissions that differ from the default. It selects between the business-wide queries and the
// per-wallet ones, so the figures, the hits and the statement words must all ask it.
bool WalletsScreen::narrowed() const {
  if (!container_) return false;
  const WalletViewer& v = walletViewerOf(*container_);
  return v.allowedWalletIds() || !(walletGroupPermsOf(v) == WalletGroupPerms{});
}

// Drops the old watches and the old sum, then opens new ones for the current filter, viewer and
// business. Call it after any of these changes, since a watch keeps the filter and mask it was
// opened with. Without a business it stops with no watches and totals_ unset.
void WalletsScreen::rebuildFigureWatches() {
  bizTotals_.reset();
  walletTotals_.clear();
  totals_.reset();
  if (!container_) return;
  const auto biz = container_->read(activeBusinessIdProvider).value();
  if (!biz) return;
  const bool mask = !walletViewerOf(*container_).hasPerm(QStringLiteral("view_personal_expenses"));
  WalletRepo& repo = container_->read(walletRepoProvider);
  if (!narrowed()) {
    bizTotals_ = repo.watchBusinessPeriodTotals(*biz, filter_, mask);
    bizTotals_->listen(this, [this](const std::pair<qint64, qint64>&) { collectFigures(); });
  } else {
    // Without this stop, an account list that hasn't arrived would be taken for an empty one.
    if (!walletsLoaded_) return;
    for (const Wallet& w : wallets_) {
      auto watch = repo.watchPeriodTotals(w.id(), filter_, mask);
      walletTotals_.push_back(watch);
      watch->listen(this, [this](const std::pair<qint64, qint64>&) { collectFigures(); });
    }
  }
  // Takes up the values the new watches hold now, without waiting for their first callback.
  collectFigures();
}

// Turns the open watches into totals_. For a narrowed viewer it adds the pairs member by member:
// (500, 200) and (100, 50) give (600, 250), and a loaded but empty list gives (0, 0). If neither
// case holds, totals_ keeps what rebuildFigureWatches left, which is unset.
void WalletsScreen::collectFigures() {
  if (bizTotals_) {
    totals_ = bizTotals_->value();
  } else if (narrowed() && walletsLoaded_) {
    std::pair<qint64, qint64> sum{0, 0};
    for (const auto& w : walletTotals_) {
      const auto v = w->value();
      sum.first += v.first;
      sum.second += v.second;
    }
    totals_ = sum;
  }
  scheduleRender();
}

// Opens the watches behind the search results. Everything is dropped first, so results and id sets
// of the former query or viewer can't mix with the new ones. With no query, no business or no
// right to view entries, it goes straight to collectHits, which finds no watches and empties the
// hits.
void WalletsScreen::rebuildHitWatches() {
  bizHits_.reset();
  walletHits_.clear();
  personal_.reset();
  assigned_.reset();
  // Unset differs from an empty set: it says the ids haven't been delivered yet, and render hands
  // that state on to the masking helpers.
  personalIds_.reset();
  assignedIds_.reset();
  if (!container_ || query_.isEmpty()) return collectHits();
  const auto biz = container_->read(activeBusinessIdProvider).value();
  const WalletViewer& v = walletViewerOf(*container_);
  if (!biz || !v.hasPerm(QStringLiteral("view_wallet_entries"))) return collectHits();
  AppDb& db = container_->read(dbProvider);
  const bool canSeePersonal = v.hasPerm(QStringLiteral("view_personal_expenses"));
  const std::optional<QString> assignedUser = container_->read(assignedFilterUserIdProvider);
  // The ids are needed just for a viewer who may not see personal expenses; render uses them to
  // decide how such an entry's title is masked.
  if (!canSeePersonal) {
    personal_ = watchPersonalExpenseIds(db, *biz);
    personal_->listen(this, [this](const QSet<QString>& ids) {
      personalIds_ = ids;
      scheduleRender();
    });
  }
  if (assignedUser) {
    assigned_ = Phase1Queries(db).watchAssignedEntryIds(*biz, *assignedUser);
    assigned_->listen(this, [this](const QSet<QString>& ids) {
      assignedIds_ = ids;
      scheduleRender();
    });
  }
  // A fresh filter with nothing but the query: the page's filter_ narrows the money figures, not
  // the search, so an entry outside the chosen dates can still be found.
  WalletTxFilter f;
  f.query = query_;
  WalletRepo& repo = container_->read(walletRepoProvider);
  if (!narrowed()) {
    // No row limit is passed here, so the cut to kHitLimit is made in collectHits.
    bizHits_ = repo.watchBusinessTransactions(*biz, assignedUser, f, !canSeePersonal);
    bizHits_->listen(this, [this](const QList<WalletTransaction>&) { collectHits(); });
  } else {
    for (const Wallet& w : wallets_) {
      auto watch = repo.watchTransactions(w.id(), assignedUser, f, kHitLimit, !canSeePersonal);
      walletHits_.push_back(watch);
      watch->listen(this, [this](const QList<WalletTransaction>&) { collectHits(); });
    }
  }
  collectHits();
}

// Makes lastHits_ from whichever watches are open. The per-wallet lists must be sorted together
// before the cut: cutting first would let one wallet's older rows push out newer ones of another.
// Entries of 3 and 1 May in one wallet and 2 May in the other come out as 3, 2, 1.
void WalletsScreen::collectHits() {
  if (bizHits_) {
    lastHits_ = bizHits_->value().mid(0, kHitLimit);
  } else if (!walletHits_.empty()) {
    QList<WalletTransaction> all;
    for (const auto& w : walletHits_) all += w->value();
    std::sort(all.begin(), all.end(), walletTxNewerFirst);
    lastHits_ = all.mid(0, kHitLimit);
  } else {
    lastHits_.clear();
  }
  scheduleRender();
}

// Takes the new filter, stores it and reopens the figure watches. The hit watches are left alone
// because they don't use filter_. Called by the filter page, by a chip that removes one condition
// and by the clear button.
void WalletsScreen::setFilter(const WalletTxFilter& filter) {
  if (!container_) return;
  filter_ = filter;
  // The filter applies at once; a refused store only says so.
  UserPrefs& prefs = container_->read(userPrefsProvider);
  runUserWrite(this, [&] { saveWalletFilter(prefs, kListFilterKey, filter_); }, QStringLiteral("wallet filter"));
  rebuildFigureWatches();
  scheduleRender();
}

void WalletsScreen::setQuery(const QString& text) {
  // Normalised before comparing, so typing a space after "cash" or changing it to "Cash" starts no
  // new queries.
  const QString q = text.trimmed().toLower();
  if (q == query_) return;
  query_ = q;
  if (query_.isEmpty()) lastHits_.clear();
  rebuildHitWatches();
  scheduleRender();
}

// Dragging is offered on windows narrower than 600, to a viewer who may manage wallets, and while
// nothing is searched: a search shows a subset, where a drop position wouldn't match the full
// order that gets saved.
bool WalletsScreen::reorderable() const {
  return container_ && width() < 600 && query_.isEmpty() &&
         walletViewerOf(*container_).hasPerm(QStringLiteral("manage_wallets"));
}

// newIndex is the gap the wallet goes into, counted while it still stands in its old place. For a
// wallet at 1, gaps 1 and 2 both lie beside it and mean no move, hence the two early-out tests.
// wallets_ isn't changed here; the new order shows when walletsProvider delivers it.
void WalletsScreen::moveWallet(int oldIndex, int newIndex) {
  if (!container_ || !walletViewerOf(*container_).hasPerm(QStringLiteral("manage_wallets")) || !currentUserId()) return;
  if (oldIndex == newIndex || oldIndex + 1 == newIndex) return;
  WalletRepo& repo = container_->read(walletRepoProvider);
  runUserWrite(this, [&] { repo.saveOrder(walletReorder(wallets_, oldIndex, newIndex)); }, QStringLiteral("wallet order"));
}

// Narrow windows: a card's handle dragged and released over another card puts the
// card in that one's place (above it over its upper half, below it over its lower half).
bool WalletsScreen::eventFilter(QObject* watched, QEvent* event) {
  // The walletId property marks a drag handle. Objects without one, and handles while reordering
  // is off, go to the base class.
  auto* handle = qobject_cast<QLabel*>(watched);
  const QString id = handle ? handle->property("walletId").toString() : QString();
  if (id.isEmpty() || !reorderable()) return Screen::eventFilter(watched, event);
  const auto indexOf = [this](const QString& id) {
    for (int i = 0; i < wallets_.size(); ++i)
      if (wallets_[i].id() == id) return i;
    return -1;
  };
  if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease)
    return Screen::eventFilter(watched, event);
  const auto* me = static_cast<QMouseEvent*>(event);
  if (event->type() == QEvent::MouseButtonPress && me->button() == Qt::LeftButton) {
    dragFrom_ = indexOf(id);
    handle->setCursor(Qt::ClosedHandCursor);
    // The press is consumed so that it doesn't travel on to the widgets under the handle. Qt then
    // sends the release to this same handle, wherever the pointer is by that time.
    return true;
  }
  if (event->type() == QEvent::MouseButtonRelease && dragFrom_) {
    // The release arrives at the dragged handle, not at the card under the pointer, so the
    // position is taken globally and mapped into content_, where the cards are compared.
    const QPoint at = content_->mapFromGlobal(me->globalPosition().toPoint());
    const int from = *dragFrom_;
    dragFrom_.reset();
    handle->setCursor(Qt::OpenHandCursor);
    for (auto* other : content_->findChildren<WalletCard*>()) {
      if (!other->isVisible()) continue;
      // While handles are shown a card is a child of its row, so its own geometry is relative to
      // that row; mapTo brings it into the coordinates of at.
      const QRect box(other->mapTo(content_, QPoint()), other->size());
      // A drop on the card itself, or in the space between cards, matches nothing and changes
      // nothing.
      if (!box.contains(at) || other->wallet().id() == id) continue;
      const bool lowerHalf = at.y() > box.center().y();
      // The lower half means the gap after the card. Dragging wallet 0 onto the lower half of card
      // 2 gives 3; onto the upper half of card 1 it gives 1, which moveWallet ignores because the
      // wallet already stands there.
      moveWallet(from, indexOf(other->wallet().id()) + (lowerHalf ? 1 : 0));
      break;
    }
    return true;
  }
  return Screen::eventFilter(watched, event);
}

void WalletsScreen::resizeEvent(QResizeEvent* event) {
  // handlesShown_ holds what the last full render used, so 700 to 650 costs no rebuild while 650
  // to 590 does, provided reordering is otherwise allowed.
  Screen::resizeEvent(event);
  // The handles come and go as the window crosses the compact width.
  if (reorderable() != handlesShown_) scheduleRender();
}

// Makes sure the business has its cash account, for a viewer who may manage wallets. Render queues
// it until it has run, so it can be called several times; the flag is set before the work so that
// calls already waiting return at once.
void WalletsScreen::bootstrap() {
  if (bootstrapped_ || !container_ || !walletsFeatureOn()) return;
  if (!walletViewerOf(*container_).hasPerm(QStringLiteral("manage_wallets"))) return;
  bootstrapped_ = true;
  const auto biz = container_->read(activeBusinessIdProvider).value();
  const auto user = currentUserId();
  if (!biz || !user) return;
  // Upkeep of the page's opening: refused, the page opens all the same and the next
  // visit makes the account.
  try {
    container_->read(walletRepoProvider).ensureCashWallet(*biz, *user, paymentHeals(*container_));
  } catch (const std::exception& e) {
    // Cleared so that a later render queues another attempt. Nothing here asks for a render, so a
    // write that keeps failing doesn't loop by itself.
    bootstrapped_ = false;
    logLine("[wallets] ", QStringLiteral("cash account not made: ") + QString::fromUtf8(e.what()));
  }
}

void WalletsScreen::openFilters() {
  if (!container_) return;
  WalletFilterPageArgs args;
  args.currency = walletCurrencyOf(container_->read(dbProvider), container_->read(activeBusinessIdProvider).value());
  args.filter = filter_;
  QPointer<WalletsScreen> self = this;
  // The page reports through this callback, and each report applies at once through setFilter. The
  // guarded pointer covers the case where the screen is gone by then.
  args.onChanged = [self](const WalletTxFilter& f) {
    if (self) self->setFilter(f);
  };
  args.labelOf = [](const QString& source) { return walletSourceLabel(currentStrings(), source); };
  // These choices are left out here; the statement's page hides amount and sort but keeps kind and
  // added-by.
  args.showAmount = args.showSort = args.showKind = args.showAddedBy = false;
  openWalletFilterPage(this, std::move(args));
}

// Names the menu entries this viewer may use. The statement needs three permissions together,
// since it prints entries with their amounts, and at least one account.
QStringList WalletsScreen::menuLabels() const {
  QStringList out;
  if (!container_) return out;
  const WalletViewer& v = walletViewerOf(*container_);
  if (v.hasPerm(QStringLiteral("wallet_share_details"))) out << (*container_->read(stringsProvider))[Txt::shareAccountDetails];
  if (v.hasPerm(QStringLiteral("wallet_statements")) && v.hasPerm(QStringLiteral("view_wallet_entries")) &&
      v.hasPerm(QStringLiteral("view_wallet_entry_amounts")) && !wallets_.isEmpty())
    out << (*container_->read(stringsProvider))[Txt::allAccountsStatement];
  return out;
}

void WalletsScreen::openMenu() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  QList<SheetAction> actions;
  QPointer<WalletsScreen> self = this;
  const WalletViewer& viewer = walletViewerOf(*container_);
  if (viewer.hasPerm(QStringLiteral("wallet_share_details"))) {
    QPointer<ProviderContainer> cp = container_;
    // asPng has three states: unset from a tap on the row itself, which leaves the format to the
    // share flow, false for the PDF button and true for the image button.
    const auto share = [self, cp](std::optional<bool> asPng) {
      if (self) spawn(shareWalletDetailsFlow(QPointer<QWidget>(self.data()), cp, asPng), self, QStringLiteral("share details"));
    };
    SheetAction sh{QStringLiteral("round/share"), s[Txt::shareAccountDetails], std::nullopt, [share] { share(std::nullopt); }};
    sh.key = QStringLiteral("walletsMenuShare");
    if (!viewer.employeeMode || viewer.hasPerm(QStringLiteral("edit_business")))
      sh.trailing << SheetTrailing{QStringLiteral("round/tune"), [] {
                                     AppRouter::instance().pushLocation(QStringLiteral("/document-settings?type=wallet_details"));
                                   }, s[Txt::customize]};
    sh.trailing << SheetTrailing{QStringLiteral("outlined/description"), [share] { share(false); }, s[Txt::sendAsPdf]};
    if (pdf::docPngSupported())
      sh.trailing << SheetTrailing{QStringLiteral("round/add_photo_alternate"), [share] { share(true); }, s[Txt::sendAsImage]};
    actions << sh;
  }
  // Asks menuLabels instead of testing the permissions again, so the rule for the statement stands
  // in one place.
  if (menuLabels().contains(s[Txt::allAccountsStatement])) {
    const auto run = [self](bool asPng) {
      if (self) self->statementAll(asPng);
    };
    // Unlike sharing the details, a tap on this row has a fixed format: PDF, the same as its first
    // send button.
    SheetAction st{QStringLiteral("outlined/description"), s[Txt::allAccountsStatement], std::nullopt, [run] { run(false); }};
    st.key = QStringLiteral("walletsMenuStatement");
    const WalletViewer& v = walletViewerOf(*container_);
    if (!v.employeeMode || v.hasPerm(QStringLiteral("edit_business")))
      st.trailing << SheetTrailing{QStringLiteral("round/tune"), [] {
                                     AppRouter::instance().pushLocation(
                                         QStringLiteral("/document-settings?type=statement_wallet"));
                                   }, s[Txt::customize]};
    st.trailing << SheetTrailing{QStringLiteral("outlined/description"), [run] { run(false); }, s[Txt::sendAsPdf]};
    if (pdf::docPngSupported())
      st.trailing << SheetTrailing{QStringLiteral("round/add_photo_alternate"), [run] { run(true); }, s[Txt::sendAsImage]};
    actions << st;
  }
  spawn(showActionSheet(this, actions), this, QStringLiteral("wallets menu"));
}

void WalletsScreen::statementAll(bool asPng) { spawn(statementAllTask(this, asPng), this, QStringLiteral("all accounts statement")); }

// Lets the user choose a filter on a page of its own, then shares a statement of the listed
// accounts. It is static and holds a guarded pointer because the screen can be destroyed while the
// filter page is open; a plain this would dangle after the wait.
QCoro::Task<> WalletsScreen::statementAllTask(QPointer<WalletsScreen> self, bool asPng) {
  if (!self || !self->container_) co_return;
  ProviderContainer& c = *self->container_;
  const auto biz = c.read(activeBusinessIdProvider).value();
  if (!biz) co_return;
  // Copied before the wait, so the statement covers the accounts listed when it was asked for,
  // even if wallets_ changes meanwhile.
  const QList<Wallet> wallets = self->wallets_;
  // The source words for the filter page: the business's own list, read by one query,
  // unless the viewer sees only some accounts; then those accounts' rows are read.
  QSet<QString> words;
  WalletRepo& repo = c.read(walletRepoProvider);
  if (!self->narrowed()) {
    const auto sources = repo.watchBusinessSources(*biz)->value();  // a copy: the watch is a temporary
    for (const QString& w : sources) words.insert(w);
  } else {
    for (const Wallet& w : wallets)
      for (const WalletTransaction& tx : repo.statementRows(w.id())) words.insert(tx.source());
  }
  QStringList sources(words.begin(), words.end());
  // The set has no fixed order, so without sorting the words could be listed differently from one
  // run to the next.
  sources.sort();
  // Starts from the page's filter, so confirming without a change uses that one. Choices land in
  // this shared copy and not in filter_; the screen's figures and stored filter stay as they are.
  auto picked = std::make_shared<WalletTxFilter>(self->filter_);
  WalletFilterPageArgs args;
  args.currency = walletCurrencyOf(c.read(dbProvider), biz);
  args.filter = self->filter_;
  args.onChanged = [picked](const WalletTxFilter& f) { *picked = f; };
  args.labelOf = [](const QString& source) { return walletSourceLabel(currentStrings(), source); };
  args.sources = sources;
  args.currentUserId = currentUserId();
  args.employees = walletStaffWatch(c.read(dbProvider), *biz);
  args.showAmount = false;
  args.showSort = false;
  args.confirmLabel = (*c.read(stringsProvider))[Txt::createStatement];
  // Kept aside because args is moved into the page below, while the staff list is still needed
  // afterwards to name the chosen person.
  const auto staff = args.employees;
  auto page = showWalletFilterPage(self, std::move(args));
  const bool go = co_await page;
  // Ends here when the page wasn't confirmed, and checks screen and container anew, since either
  // may have gone during the wait.
  if (!go || !self || !self->container_) co_return;
  std::optional<QString> by;
  if (picked->createdBy) {
    // The viewer's own entries are labelled "me"; the badge lookup is for other members.
    if (currentUserId() == picked->createdBy) by = currentStrings()[Txt::me];
    else by = walletAddedByBadge(*picked, walletFilterMembers(staff->value()), std::nullopt);
  }
  auto sharing = shareWalletsStatement(QPointer<QWidget>(self.data()), self->container_, wallets, *picked, by, asPng);
  co_await sharing;
}

// takeAt hands the layout item over to the caller, so it is deleted here, while its widget is a
// separate object owned by its parent. The widget goes through deleteLater because it may still be
// handling the event that led to this rebuild. Stretch items have no widget, hence the test.
void WalletsScreen::clearContent() {
  while (QLayoutItem* item = contentLayout_->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
}

// Redraws the page from the members alone. It has four endings: no access, no accounts, the plain
// list, and the search results or their "nothing matched" message. Each path must set the
// visibility it depends on, because the widgets keep the state the former render gave them.
void WalletsScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  paintCanvas(this);
  bar_->retheme();
  bar_->setTitle(s[Txt::cashAndBank]);
  QPalette mp = message_->palette();
  mp.setColor(QPalette::WindowText, t.muted);
  message_->setPalette(mp);
  message_->setFont(walletFont(15, 500));
  clearContent();

  const WalletViewer& v = walletViewerOf(*container_);
  if (!walletScreenAllowed(*container_)) {
    // The cards were already cleared above, so nothing of an earlier, permitted view remains
    // behind the message.
    for (QWidget* w : std::initializer_list<QWidget*>{search_, chips_, scroll_, bottom_, filterButton_, dayBook_, more_})
      w->hide();
    message_->show();
    message_->setText(s[Txt::noAccessToThis]);
    message_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lock_->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/lock"), 40, t.muted, devicePixelRatioF()));
    lock_->show();
    return;
  }
  lock_->hide();
  message_->setAlignment(Qt::AlignCenter);
  // Queued so that the write runs after this render has returned; the account it may add would
  // otherwise change the list while the page is being built from it.
  if (!bootstrapped_ && v.hasPerm(QStringLiteral("manage_wallets")))
    QMetaObject::invokeMethod(this, [this] { bootstrap(); }, Qt::QueuedConnection);

  const auto biz = container_->read(activeBusinessIdProvider).value();
  const QString bizId = biz.value_or(QString());
  const QString currency = walletCurrencyOf(container_->read(dbProvider), biz);
  const WalletGroupPerms balancePerms = walletBalancePermsOf(v);
  const bool manage = v.hasPerm(QStringLiteral("manage_wallets"));
  const bool manual = v.hasPerm(QStringLiteral("wallet_manual_txn"));

  dayBook_->setVisible(AppConfigRepo::notifiers().roznamchaEnabled.value() &&
                       v.hasPerm(QStringLiteral("view_roznamcha")));
  dayBook_->setToolTip(s[Txt::dayBook]);
  dayBook_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/calendar_month"), 22, t.ink, devicePixelRatioF())));
  // With no accounts there is nothing to filter, share or state, so both buttons go.
  filterButton_->setVisible(!wallets_.isEmpty());
  more_->setVisible(!wallets_.isEmpty());
  filterButton_->setCount(filter_.activeCount());
  search_->show();
  search_->setPlaceholderText(s[Txt::searchAccountEtc]);

  // Active filter chips.
  while (QLayoutItem* item = chipsLayout_->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  chips_->setVisible(filter_.active());
  if (filter_.active()) {
    // Each chip carries the one change that removes its condition. It is applied to filter_ as it
    // stands at the click: with dates and a direction set, pressing the dates chip leaves the
    // direction in force.
    const auto chip = [&](const QString& label, WalletTxFilter::Changes clear) {
      auto* b = new QPushButton(label + QStringLiteral("  \u00D7"), chips_);
      b->setProperty("qirvaneButton", QStringLiteral("outlined"));
      connect(b, &QPushButton::clicked, this, [this, clear] { setFilter(filter_.copyWith(clear)); });
      chipsLayout_->addWidget(b);
    };
    // Either end may be open; the missing one is left blank beside the dash, and the chip clears
    // both ends together.
    if (filter_.from || filter_.to) {
      WalletTxFilter::Changes c;
      c.clearDates = true;
      chip((filter_.from ? formatDateShort(*filter_.from) : QString()) + QStringLiteral(" \u2013 ") +
               (filter_.to ? formatDateShort(*filter_.to) : QString()),
           c);
    }
    if (filter_.direction) {
      WalletTxFilter::Changes c;
      c.clearDirection = true;
      chip(*filter_.direction == u"in" ? s[Txt::moneyIn] : s[Txt::moneyOut], c);
    }
    if (filter_.source) {
      WalletTxFilter::Changes c;
      c.clearSource = true;
      chip(walletSourceLabel(s, *filter_.source), c);
    }
    // openFilters doesn't offer this choice, yet the chip is drawn whenever filter_ carries one,
    // so it can be seen and removed.
    if (filter_.createdBy) {
      WalletTxFilter::Changes c;
      c.clearCreatedBy = true;
      chip(s[Txt::addedBy] + QStringLiteral(": ") +
               walletAddedByLabel(container_->read(dbProvider), s, biz, *filter_.createdBy),
           c);
    }
    auto* clear = new QPushButton(s[Txt::clear], chips_);
    clear->setObjectName(QStringLiteral("walletsClearFilters"));
    clear->setProperty("qirvaneButton", QStringLiteral("text"));
    connect(clear, &QPushButton::clicked, this, [this] { setFilter(WalletTxFilter{}); });
    chipsLayout_->addWidget(clear);
    chipsLayout_->addStretch(1);
  }

  // Bottom bar.
  bottom_->setVisible(manage || manual);
  // A transfer needs two accounts, so one wallet isn't enough to show the button.
  transfer_->setVisible(manual && wallets_.size() > 1);
  transfer_->setText(s[Txt::transfer]);
  transfer_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/swap_horiz"), 20, sky().accent, devicePixelRatioF())));
  transfer_->setIconSize(QSize(20, 20));
  add_->setVisible(manage);
  add_->setText(s[Txt::cbAddAccount]);
  add_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/add"), 20, ThemeController::instance().theme().scheme.onPrimary,
                                           devicePixelRatioF())));
  add_->setIconSize(QSize(20, 20));

  // Decided once and used by both the plain list and the search results. The card sums wallets_,
  // not the matches, so the total doesn't shrink while searching.
  const bool showTotal = walletTotalCardShown(wallets_, bizId, balancePerms, v.hasPerm(QStringLiteral("view_wallet_total")));
  const auto totalCard = [&] {
    if (showTotal) {
      auto* total = new WalletTotalCard(walletTotalBalance(wallets_), totals_, filter_.active(), currency, content_);
      QPointer<WalletsScreen> self(this);
      total->setBalancesHidden(container_->read(balancesHiddenProvider).value(), [self] {
        if (self) spawn(toggleBalancesHidden(QPointer<QWidget>(self.data()), self->container_), self, QStringLiteral("wallets eye"));
      });
      contentLayout_->addWidget(total);
    }
  };
  // Set before the cards are built, because the card lambda reads it and resizeEvent later
  // compares against it.
  handlesShown_ = reorderable();
  const auto card = [&](const Wallet& w) {
    // Copied, since the click comes later, when wallets_ may have been replaced and w would refer
    // to nothing.
    const QString id = w.id();
    auto* c = new WalletCard(w, currency, walletBalanceAllowed(w, w.businessId(), balancePerms),
                             [id] { AppRouter::instance().pushLocation(QStringLiteral("/wallet/") + id); }, content_);
    c->setBalancesHidden(container_->read(balancesHiddenProvider).value());
    if (!handlesShown_) {
      contentLayout_->addWidget(c);
      return;
    }
    // The card and, at its end, the handle that drags it to another place.
    auto* row = new QWidget(content_);
    auto* rl = new QHBoxLayout(row);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(4);
    c->setParent(row);
    rl->addWidget(c, 1);
    auto* handle = new QLabel(row);
    handle->setObjectName(QStringLiteral("walletDragHandle_") + id);
    // This property and the event filter below are what make the label draggable: eventFilter
    // finds the wallet through it.
    handle->setProperty("walletId", id);
    handle->setAccessibleName(w.name());
    handle->setPixmap(IconRegistry::pixmap(QStringLiteral("round/drag_indicator"), 24, t.muted, devicePixelRatioF()));
    handle->setAlignment(Qt::AlignCenter);
    handle->setFixedWidth(32);
    handle->setCursor(Qt::OpenHandCursor);
    handle->installEventFilter(this);
    rl->addWidget(handle);
    contentLayout_->addWidget(row);
  };

  message_->hide();
  scroll_->show();
  if (query_.isEmpty()) {
    // Waits for walletsLoaded_, so the "no accounts" message isn't shown while the list is still
    // on its way.
    if (wallets_.isEmpty() && walletsLoaded_) {
      scroll_->hide();
      message_->show();
      message_->setText(s[Txt::noAccountsYet]);
      return;
    }
    totalCard();
    for (const Wallet& w : wallets_) card(w);
    // The tile for adding a drawer is offered until one of the accounts is a drawer.
    const bool hasDrawer = std::any_of(wallets_.begin(), wallets_.end(), [](const Wallet& w) { return isDrawerWallet(w); });
    if (manage && !hasDrawer)
      contentLayout_->addWidget(new WalletAddDrawerTile(
          [] { AppRouter::instance().pushLocation(QStringLiteral("/wallets/new?kind=drawer")); }, content_));
    contentLayout_->addStretch(1);
    return;
  }

  // Accounts are matched here against the list in memory, entries by the database watches; the
  // message below needs both to be empty.
  QList<Wallet> matches;
  for (const Wallet& w : wallets_)
    if (walletMatchesQuery(s, w, query_)) matches.append(w);
  const QList<WalletTransaction> hits = lastHits_;
  if (matches.isEmpty() && hits.isEmpty()) {
    scroll_->hide();
    message_->show();
    message_->setText(s[Txt::nothingMatched]);
    return;
  }
  totalCard();
  if (!matches.isEmpty()) {
    contentLayout_->addWidget(
        walletSectionLabel(s[Txt::cbAccounts] + QStringLiteral(" (%1)").arg(matches.size()), content_));
    for (const Wallet& w : matches) card(w);
  }
  if (!hits.isEmpty()) {
    const bool canSeePersonal = v.hasPerm(QStringLiteral("view_personal_expenses"));
    const bool canAmounts = v.hasPerm(QStringLiteral("view_wallet_entry_amounts"));
    const std::optional<QString> assignedUser = container_->read(assignedFilterUserIdProvider);
    contentLayout_->addWidget(walletSectionLabel(QStringLiteral("Entries (%1)").arg(hits.size()), content_));
    for (const WalletTransaction& tx : hits) {
      // Stays null when the entry's account isn't in wallets_; the line below the title then shows
      // the date alone. The pointer is used within this pass, during which the list doesn't
      // change.
      const Wallet* owner = nullptr;
      for (const Wallet& w : wallets_)
        if (w.id() == tx.walletId()) owner = &w;
      const ZaatiMask mask = zaatiMaskOf(canSeePersonal, personalIds_, tx.source(), tx.sourceId());
      const bool restricted = walletEntryRestricted(tx, assignedUser, assignedIds_);
      QString sub = owner ? walletOneLine(s, *owner) + QStringLiteral(" \u00B7 ") : QString();
      sub += formatDate(tx.txDate());
      const bool in = tx.direction() == u"in";
      // Left unset for a viewer without the right to amounts, so the row is told there is none
      // instead of being given a zero.
      std::optional<QString> amount;
      if (canAmounts)
        amount = (in ? QStringLiteral("+ ") : QStringLiteral("\u2212 ")) + formatPaisa(tx.amountPaisa(), currency);
      // Leads to the account's page and names the entry in the query part, so that page knows
      // which one was chosen.
      const QString route = QStringLiteral("/wallet/") + tx.walletId() + QStringLiteral("?tx=") + tx.id();
      auto* row = new WalletResultRow(walletEntryTitle(s, tx, mask, restricted), sub, in, amount,
                                      [route] { AppRouter::instance().pushLocation(route); }, content_);
      row->setObjectName(QStringLiteral("walletHit_") + tx.id());
      contentLayout_->addWidget(row);
    }
  }
  contentLayout_->addStretch(1);
}

void registerWalletsScreen(ProviderContainer& container) {
  // The route match goes unused because this page takes nothing from its address.
  registerScreen(container, QStringLiteral("WalletsScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new WalletsScreen(c, parent);
                 });
}

// A press that no child widget took ends the typing in the search field. Focus outside this screen
// is left alone, which is what the ancestor test is for.
void WalletsScreen::mousePressEvent(QMouseEvent* e) {
  if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
  Screen::mousePressEvent(e);
}

}  // namespace qirvane
