/*
 * Feeds one screen from background database watches on the totals, the bills and the payments.
 * rebuildWatches() decides from the business, the page limit and the search text whether the
 * queries must be replaced. Answers are kept in optionals; those for the list pass through
 * rebuildRows() into the model, and render() shows the state whenever a render is scheduled. Tab,
 * search box and scroll position only change the inputs of that path. An optional without a value
 * means "not answered yet", which render() tells apart from an empty answer.
 */
#include "features/suppliers/bazaar_purchases_screen.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/route_table.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/kit/calc_kit.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/stock/stock_paint.h"
#include "features/suppliers/purchase_edit_door.h"
#include "features/common/people/supplier_providers.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_screen_logic.h"
#include "features/suppliers/supplier_view_kit.h"

namespace qirvane {

namespace {
// The step by which scrolling raises the query limit, and the limit a tab change goes back to. The
// header starts limit_ at the same 50, which setTab() relies on when it tests for a list still at
// one page.
constexpr int kBazaarPage = 50;
}

// Builds the widgets once and leaves titles, theme colours and icons to render(), so a change of
// language or theme needs no rebuild of the tree.
BazaarPurchasesScreen::BazaarPurchasesScreen(ProviderContainer& container, QWidget* parent) : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("BazaarPurchasesScreen"));
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  auto* column = new QWidget;
  column->setMaximumWidth(1100);
  auto* cl = new QVBoxLayout(column);
  cl->setContentsMargins(16, 8, 16, 24);
  cl->setSpacing(12);
  card_ = new SupplierBalanceCard(column);
  card_->setObjectName(QStringLiteral("bazaarTotals"));
  buttons_ = new QWidget(column);
  new QVBoxLayout(buttons_);
  buttons_->layout()->setContentsMargins(0, 0, 0, 0);
  buttons_->layout()->setSpacing(8);
  search_ = new QLineEdit(column);
  search_->setObjectName(QStringLiteral("bazaarSearch"));
  search_->setClearButtonEnabled(true);
  search_->setMinimumHeight(44);
  searchIcon_ = search_->addAction(QIcon(), QLineEdit::LeadingPosition);
  // Clearing the field applies at once; typing restarts the wait, so a query runs for the finished
  // word and not for each letter.
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (t.isEmpty()) applySearch();
    else searchWait_.restart();
  });
  tabsHolder_ = new QWidget(column);
  tabsHolder_->setObjectName(QStringLiteral("bazaarTabs"));
  new QVBoxLayout(tabsHolder_);
  tabsHolder_->layout()->setContentsMargins(0, 0, 0, 0);
  list_ = newPaintedList(column, true, true);
  list_->setObjectName(QStringLiteral("bazaarList"));
  // rebuildRows() gives the list the full height of its rows, so the outer scroll area does the
  // scrolling and a bar of its own would have nothing to move.
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Rows are identified by their card's key. The data function answers an empty QVariant for every
  // role; the delegate is handed the model itself.
  rows_ = new WatchedListModel<SupplierTimelineRow>(nullptr, [](const SupplierTimelineRow& r) { return r.card.key; },
                                                    [](const SupplierTimelineRow&, int) { return QVariant(); }, this);
  list_->setModel(rows_);
  list_->setItemDelegate(new SupplierTimelineDelegate(rows_, &noFocus_, list_));
  connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) {
    if (i.isValid()) tapRow(i.row());
  });
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  new StockLongPress(list_);
  connect(list_, &QListView::customContextMenuRequested, this, [this](const QPoint& pos) {
    const QModelIndex i = list_->indexAt(pos);
    if (i.isValid()) openRowMenu(i.row());
  });
  // The empty state: a shop front over its line.
  emptyIcon_ = new QLabel(column);
  emptyIcon_->setObjectName(QStringLiteral("bazaarEmptyIcon"));
  emptyIcon_->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
  emptyIcon_->setContentsMargins(0, 24, 0, 0);
  empty_ = new QLabel(column);
  empty_->setObjectName(QStringLiteral("bazaarEmpty"));
  empty_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  empty_->setContentsMargins(0, 8, 0, 0);
  empty_->setWordWrap(true);
  // The order here is the order on the page, top to bottom. The casts give the braced list a
  // single element type.
  for (QWidget* w : {static_cast<QWidget*>(card_), buttons_, static_cast<QWidget*>(search_), tabsHolder_,
                     static_cast<QWidget*>(list_), static_cast<QWidget*>(emptyIcon_), static_cast<QWidget*>(empty_)})
    cl->addWidget(w);
  cl->addStretch(1);
  scroll_ = centredScroll(this, column, QString());
  // Hands on the distance left to the bottom, not the position, since that is what decides whether
  // another page is wanted.
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this,
          [this](int v) { scrolledTo(scroll_->verticalScrollBar()->maximum() - v); });
  lockIcon_ = new QLabel(this);
  lockIcon_->setObjectName(QStringLiteral("bazaarLockIcon"));
  lockIcon_->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
  lock_ = new QLabel(this);
  lock_->setObjectName(QStringLiteral("bazaarLock"));
  lock_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  lock_->setContentsMargins(0, 12, 0, 0);
  lock_->setWordWrap(true);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  // The stage wraps the scroll area, so from here on it is the stage that goes into the layout and
  // that render() shows or hides against the lock.
  const SupplierScrollTopStage top = supplierScrollTopStage(scroll_, scroll_->verticalScrollBar(), QStringLiteral("bazaar-top"), this);
  scrollStage_ = top.stage;
  top.fab->setObjectName(QStringLiteral("bazaarScrollTop"));
  l->addWidget(scrollStage_, 1);
  l->addWidget(lockIcon_, 1);
  l->addWidget(lock_, 1);

  // The card texts are made in rebuildRows(), so a new language needs new rows and not only a new
  // render.
  container.listen(stringsProvider, this, [this](AppStrings&) {
    rebuildRows();
    scheduleRender();
  });
  // Each of these can change what may be read or tapped. The watches go first: they set lastBiz_,
  // from which rebuildRows() takes the currency.
  const auto again = [this](auto&) {
    rebuildWatches();
    rebuildRows();
    scheduleRender();
  };
  container.listen(myMembershipProvider, this, again);
  container.listen(activeBusinessIdProvider, this, again);
  container.listen(suppliersEnabledProvider, this, again);
  // The shop's row: a currency changed elsewhere shows on every amount at once.
  container.listen(activeBusinessProvider, this, [this](auto&) {
    rebuildRows();
    scheduleRender();
  });
  rebuildWatches();
  scheduleRender();
}

BazaarPurchasesScreen::~BazaarPurchasesScreen() = default;

// Without a container no permission is held, so a late call during teardown answers false.
bool BazaarPurchasesScreen::perm(const char* key) const {
  return container_ && container_->read(hasPermProvider(QString::fromLatin1(key)));
}

// An empty string stands both for no container and for no active business, so callers have one
// case to test.
QString BazaarPurchasesScreen::businessId() const {
  return container_ ? container_->read(activeBusinessIdProvider).value().value_or(QString()) : QString();
}

// Brings the watches in line with the business, the limit and the search text. It may be called
// freely: when none of them changed it returns before touching a query.
void BazaarPurchasesScreen::rebuildWatches() {
  if (!container_) return;
  const QString biz = businessId();
  // Another shop's figures must not stand under this one's name, so here the old answers are
  // dropped at once. A change of limit or search keeps them.
  if (biz != lastBiz_) {
    lastBiz_ = biz;
    totals_.reset();
    bills_.reset();
    payments_.reset();
    key_.clear();
  }
  // Without a business or the right to see suppliers nothing is watched. Clearing the key makes
  // the next allowed call build the watches again, even for the same business and search.
  if (biz.isEmpty() || !suppliersAllowed(*container_)) {
    totalsWatch_.reset();
    billsWatch_.reset();
    paymentsWatch_.reset();
    key_.clear();
    return;
  }
  // Business b1 on its second page with the search "tea" gives "b1|100|tea". The tab is not part
  // of it, because bills and payments are watched side by side.
  const QString key = biz + QLatin1Char('|') + QString::number(limit_) + QLatin1Char('|') + query_;
  if (key == key_) return;
  key_ = key;
  // The shown rows stay until the new key's rows arrive.
  if (scope_) scope_->deleteLater();
  // The listeners of one key hang on one scope object, so the previous set can be dropped as a
  // whole.
  scope_ = new QObject(this);
  AppDb& db = container_->read(dbProvider);
  // Copies for the query functions, which run in the background on a connection passed to them and
  // so must not read this screen's members.
  const int limit = limit_;
  const QString q = query_;
  totalsWatch_ = db.watchInBackground<SupplierTotals>([biz](sqlite::Connection& c) { return SupplierQueries::bazaarTotalsOn(c, biz); });
  billsWatch_ = db.watchInBackground<QList<db::SupplierPurchase>>(
      [biz, limit, q](sqlite::Connection& c) { return bazaarPurchasesOn(c, biz, limit, q); });
  paymentsWatch_ = db.watchInBackground<QList<db::SupplierPayment>>(
      [biz, limit, q](sqlite::Connection& c) { return bazaarPaymentsOn(c, biz, limit, q); });
  // The totals only reach the card, so unlike the two lists they need no new rows.
  totalsWatch_->listen(scope_, [this](const SupplierTotals& t) {
    totals_ = t;
    scheduleRender();
  });
  billsWatch_->listen(scope_, [this](const QList<db::SupplierPurchase>& rows) {
    bills_ = rows;
    rebuildRows();
    scheduleRender();
  });
  paymentsWatch_->listen(scope_, [this](const QList<db::SupplierPayment>& rows) {
    payments_ = rows;
    rebuildRows();
    scheduleRender();
  });
}

// Remakes entries and rows from the answers already held; the lists are not queried here. A tab
// whose answer has not come yet gives no rows.
void BazaarPurchasesScreen::rebuildRows() {
  if (!container_) return;
  entries_.clear();
  // Each entry gets either a purchase or a payment, never both. tapRow() depends on this: an entry
  // without a purchase is opened as a payment.
  if (tab_ == 0 && bills_) {
    for (const auto& b : *bills_) {
      SupplierEntry e;
      e.purchase = b;
      entries_.append(e);
    }
  } else if (tab_ == 1 && payments_) {
    for (const auto& p : *payments_) {
      SupplierEntry e;
      e.payment = p;
      entries_.append(e);
    }
  }
  const Strings& s = *container_->read(stringsProvider);
  SupplierCardContext ctx;
  ctx.currency = walletCurrencyOf(container_->read(dbProvider), lastBiz_.isEmpty() ? std::nullopt : std::optional<QString>(lastBiz_));
  ctx.showBalances = perm("view_supplier_balances");
  ctx.showRefNo = false;
  ctx.paymentsIconOut = true;
  // The right goes with the tab and is stored in every row, so tapRow() and openRowMenu() only
  // have to look at the row.
  const bool tappable = tab_ == 0 ? perm("record_purchase") : perm("pay_suppliers");
  QList<SupplierTimelineRow> rows;
  for (const SupplierTimelineCard& c : placeSupplierTimeline(entries_, {}, false, std::nullopt))
    rows.append({c, supplierCardTexts(s, c, entries_, {}, ctx), tappable});
  rows_->setRows(rows);
  // As tall as all rows together, and 0 for none, so that the page scrolls as one piece.
  list_->setFixedHeight(int(rows.size()) * SupplierTimelineDelegate::kRowHeight);
  list_->doItemsLayout();
}

void BazaarPurchasesScreen::setTab(int tab) {
  if (tab < 0 || tab > 1) return;
  // The tab already chosen, tapped again, starts its list over at one page.
  if (tab == tab_ && limit_ == kBazaarPage) return;
  tab_ = tab;
  limit_ = kBazaarPage;
  // With the limit still at 50 the key is unchanged, no query runs and the other tab's held answer
  // shows at once. Coming from 150, the limit falls to 50 and new queries start, while the held
  // rows stand in until they answer.
  rebuildWatches();
  rebuildRows();
  scheduleRender();
}

// Also called directly when the field is cleared, so a wait still running is cancelled first. The
// text is compared trimmed: a space typed at the end starts no query.
void BazaarPurchasesScreen::applySearch() {
  searchWait_.cancel();
  const QString q = search_->text().trimmed();
  if (q == query_) return;
  query_ = q;
  rebuildWatches();
  scheduleRender();
}

// Asks for more when the end is near and the last page came back full. With 50 rows at limit 50
// the limit becomes 100; until the answer arrives 50 is below 100, so further scrolling does not
// raise it again. If 63 rows come, the list has ended and the limit stays.
void BazaarPurchasesScreen::scrolledTo(int remaining) {
  const int shown = int(rows_->rowCount());
  if (remaining > 600 || shown < limit_) return;
  limit_ += kBazaarPage;
  rebuildWatches();
}

void BazaarPurchasesScreen::tapRow(int row) {
  if (row < 0 || row >= rows_->rowCount() || row >= entries_.size()) return;
  const SupplierTimelineRow& r = rows_->rowAt(row);
  if (!r.tappable) return;
  // The card carries the index of its entry, so the entry is found through it and not by the row
  // number.
  const SupplierEntry& e = entries_[r.card.index];
  if (e.purchase) openPurchaseView(e.purchase->id());
  else AppRouter::instance().pushLocation(QStringLiteral("/suppliers/bazaar/payment/") + e.payment->id());
}

void BazaarPurchasesScreen::openRowMenu(int row) {
  if (row < 0 || row >= rows_->rowCount() || row >= entries_.size()) return;
  const SupplierTimelineRow& r = rows_->rowAt(row);
  if (!r.tappable) return;  // the tap's right: bills "record_purchase", payments "pay_suppliers"
  spawn(showSupplierRecordMenu(this, container_, entries_[r.card.index], std::nullopt), this, QStringLiteral("bazaar row menu"));
}

void BazaarPurchasesScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  paintCanvas(this);
  bar_->retheme();
  bar_->setTitle(keyedText(s, "bazaar", "Bazaar"));
  const bool ok = suppliersAllowed(*container_);
  scrollStage_->setVisible(ok);
  lockIcon_->setVisible(!ok);
  lock_->setVisible(!ok);
  // The lock picture is only drawn when it shows; the early return below then leaves the content
  // behind the hidden stage as it was.
  if (!ok) lockIcon_->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/lock"), 56, t.muted, devicePixelRatioF()));
  QPalette lp = lock_->palette();
  lp.setColor(QPalette::WindowText, t.muted);
  lock_->setPalette(lp);
  lock_->setFont(walletFont(15, 500));
  if (!ok) {
    lock_->setText(s[Txt::noAccessToThis]);
    return;
  }
  const QString currency = walletCurrencyOf(container_->read(dbProvider), lastBiz_.isEmpty() ? std::nullopt : std::optional<QString>(lastBiz_));
  // While the totals load the card stands with its dashes.
  card_->setVisible(perm("view_supplier_total"));
  card_->setLoading(!totals_.has_value());
  if (totals_) {
    // One signed figure is split for the card: a net of 500 shows 500 owed and no advance, a net
    // of -300 shows no debt and 300 advance. The change is made on a copy, so totals_ stays as the
    // database answered.
    const qint64 net = bazaarNetPaisa(*totals_);
    SupplierTotals shown = *totals_;
    shown.owedPaisa = net > 0 ? net : 0;
    shown.advancePaisa = net < 0 ? -net : 0;
    card_->setStatLabels(keyedText(s, "bazaarBought", "Bought"), keyedText(s, "bazaarPaid", "Paid"));
    card_->setValues(shown, 0, 0, currency);
  }
  const bool record = perm("record_purchase"), pay = perm("pay_suppliers"), returns = perm("supplier_returns");
  // The buttons are refilled only when a right, the language or the brightness changes. A member
  // who may buy and return but not pay starts the key with "101".
  const QString key = QStringLiteral("%1%2%3|%4|%5").arg(record).arg(pay).arg(returns).arg(appLanguageName(s.language())).arg(int(t.brightness));
  if (key != buttonsShown_) {
    buttonsShown_ = key;
    SupplierButtonRoutes r;
    if (record) r.purchase = QStringLiteral("/products/stock-in?bazaar=1");
    if (pay) r.pay = QStringLiteral("/suppliers/bazaar/pay");
    if (returns) r.returns = QStringLiteral("/suppliers/bazaar/return/new");
    // Taking money back needs the same right as paying.
    if (pay) r.receive = QStringLiteral("/suppliers/bazaar/receive");
    fillSupplierButtons(buttons_, s, r);
  }
  search_->setPlaceholderText(keyedText(s, "bazaarSearchHint", "Search item, bill no. or note"));
  searchIcon_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/search"), 20, t.muted, devicePixelRatioF())));
  const QString tabsKey = s[Txt::purchases] + QLatin1Char('|') + s[Txt::payments];
  // Made at the first render and again when a label changes. The old control is deleted later, not
  // at once.
  if (tabsKey != tabsShown_ || !tabs_) {
    tabsShown_ = tabsKey;
    if (tabs_) tabs_->deleteLater();
    // The control's callback holds a guarded pointer, so it does nothing once the screen is gone.
    QPointer<BazaarPurchasesScreen> self(this);
    tabs_ = new CalcSegmented({SegmentOption{QString(), s[Txt::purchases], 0}, SegmentOption{QString(), s[Txt::payments], 1}}, tab_,
                              [self](const QVariant& v) {
                                if (self) self->setTab(v.toInt());
                              },
                              tabsHolder_);
    tabs_->setObjectName(QStringLiteral("bazaarTabs-segments"));
    tabsHolder_->layout()->addWidget(tabs_);
  }
  // Set on every render, so a tab chosen through setTab() from code also shows in the segments.
  tabs_->setSelected(tab_);
  const int n = rows_->rowCount();
  list_->setVisible(n > 0);
  empty_->setVisible(n == 0);
  QPalette ep = empty_->palette();
  ep.setColor(QPalette::WindowText, t.muted);
  empty_->setPalette(ep);
  empty_->setFont(walletFont(14, 500));
  // Keeps "still loading" apart from "nothing there": before the answer the text is blank and the
  // shop front hidden, so the page does not claim to be empty too early.
  const bool answered = tab_ == 0 ? bills_.has_value() : payments_.has_value();
  emptyIcon_->setVisible(n == 0 && answered);
  if (n == 0 && answered)
    emptyIcon_->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/storefront"), 48, t.muted, devicePixelRatioF()));
  if (!answered) empty_->clear();
  else if (!query_.isEmpty()) empty_->setText(s[Txt::noResults]);
  else empty_->setText(tab_ == 0 ? keyedText(s, "bazaarNone", "Nothing bought from the bazaar yet")
                                 : keyedText(s, "bazaarNoPayments", "No bazaar payments yet"));
  // A change of theme alone alters no row, so the painted list is told to draw itself again.
  list_->viewport()->update();
}

// Puts a factory under the screen's name; each call makes a new screen owned by the given parent.
void registerBazaarPurchasesScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("BazaarPurchasesScreen"), [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* {
    return new BazaarPurchasesScreen(c, parent);
  });
}

}  // namespace qirvane
