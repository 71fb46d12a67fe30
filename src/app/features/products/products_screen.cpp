// The products board: its opening, its sources (business, alerts, preferences, the
// queries), its filters and search, and its registration; building, selecting and
// painting live in products_screen_layout.cpp, _bulk.cpp and _render.cpp.
#include "features/products/products_screen.h"

#include "features/products/products_board_parts.h"

#include <QAbstractButton>
#include <QConcatenateTablesProxyModel>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <utility>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/engage/ads_pacing.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/folder_repo.h"
#include "core/stock/buy_list_hides.h"
#include "core/stock/folder_tree.h"
#include "features/common/stock/product_folder_glyph.h"
#include "features/common/stock/product_folder_icons.h"
#include "features/products/product_folder_convert_banner.h"
#include "features/products/product_folder_menu.h"
#include "features/common/stock/product_folder_picker.h"
#include "features/common/stock/product_folder_providers.h"
#include "features/common/stock/product_folder_section.h"
#include "core/responsive/window_class.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/providers/clock_step.h"
#include "core/util/clock.h"
#include "core/util/log.h"
#include "core/util/time_util.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/button_text_align.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/home/home_tab_back.h"
#include "features/common/khata/khata_filter_chips.h"
#include "core/repos/product_repo.h"
#include "core/sync/request_sync.h"
#include "core/nav/nav_stack.h"
#include "core/util/async.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/in_feed_ads.h"
#include "features/common/stock/product_board_logic.h"
#include "features/products/product_board_scan.h"
#include "features/common/stock/product_bulk.h"
#include "features/products/product_view_providers.h"
#include "features/products/product_detail_screen.h"
#include "features/common/stock/product_hooks.h"
#include "features/products/product_trash.h"
#include "features/products/stock_export_sheet.h"
#include "features/common/stock/stock_move_hooks.h"
#include "features/common/stock/product_alerts_logic.h"
#include "features/common/stock/stock_in_picker_logic.h"
#include "features/common/stock/buy_list_hidden.h"
#include "features/common/stock/product_filter_page.h"
#include "features/products/product_form_screen.h"
#include "features/common/kit/product_page_aids.h"
#include "features/products/products_view_settings_screen.h"
#include "features/common/money/wallet_cards.h"


namespace qirvane {

using namespace controls;

// The lookup is passed in, so hasAccess() can hand over perm(). The first key granted ends the
// loop; with none granted, or an empty key list, the answer is no.
bool mayOpenProducts(const std::function<bool(const QString&)>& has) {
  for (const QString& k : productAccessKeys())
    if (has(k)) return true;
  return false;
}

ProductsScreen::ProductsScreen(ProviderContainer& container, ProductsScreenArgs args, QWidget* parent)
    : Screen(parent), container_(&container), args_(std::move(args)) {
  // The widgets are built before any source is listened to, because the handlers below reach
  // straight for model_ and bannerHolder_, which the header starts at null.
  setObjectName(QStringLiteral("ProductsScreen"));
  look_.routeFolderId = args_.folderId;
  buildUi();
  // Without a database the board draws once and listens to nothing, so a database that turns up
  // later does not wake this screen.
  if (!db()) {
    scheduleRender();
    return;
  }
  container.listen(activeBusinessIdProvider, this, [this](ActiveBusinessNotifier& n) { businessChanged(n.value()); }, true);
  container.listen(businessesProvider, this, [this](AsyncCell<QList<db::Business>>& cell) {
    // A cell that is loading or has failed carries no value; the currency already held, PKR at the
    // start, then stays.
    if (!cell.value().hasValue()) return;
    currency_ = businessCurrencyIn(cell.value().value(), biz_);
    scheduleRender();
  }, true);
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  // Rights are watched: one given or taken while the board is open opens or locks it,
  // and shows or hides its figures, tools, doors and menu entries at once.
  QStringList keys = productAccessKeys();
  // These rights do not all open the board, but they change what it shows. Skipping the ones
  // already in the list keeps one change from running rightsChanged() twice.
  for (const char* k : {"view_cost", "view_buy_rate", "view_buy_list", "view_stock_history", "record_purchase", "import_data",
                        "share_documents", "stock_reports"})
    if (!keys.contains(QLatin1String(k))) keys << QString::fromLatin1(k);
  for (const QString& key : keys)
    container.listen(hasPermProvider(key), this, [this](bool&) { rightsChanged(); });
  // Past midnight the "no sale in" days and the best sellers count from the new day:
  // the reads that took the day in are made again, the rows shown staying until then.
  onNewDay(container, this, [this](const QDate&) {
    // restartQueries() reads again only when a key differs, and the time is handed to the read,
    // not to the key. With the same filter both keys would compare equal after midnight and the
    // old day's reads would go on, so they are forgotten first.
    listKey_.reset();
    scopeKey_.reset();
    topWatch_.reset();
    topIds_.reset();
    restartQueries();
  });
  scheduleRender();
}

void ProductsScreen::rightsChanged() {
  // The dot and the list follow what the user may now see.
  if (biz_ && db()) {
    // watchAlerts() starts over under the new rights. restartQueries() reads again only if the
    // right changes a key, as when view_cost is taken while the board is sorted by cost.
    watchAlerts();
    restartQueries();
  }
  scheduleRender();
}

// Defined here and not in the header, where FolderRepo is only declared: the unique_ptr holding it
// needs the full type to destroy it.
ProductsScreen::~ProductsScreen() = default;

AppDb* ProductsScreen::db() const { return productPageDb(container_); }

// Read afresh at each call and never stored, so an answer must not be kept across a change of
// rights. A container that is gone or a missing database counts as no right.
bool ProductsScreen::perm(const QString& key) const {
  if (!container_ || !db()) return false;
  return container_->read(hasPermProvider(key));
}

bool ProductsScreen::hasAccess() const {
  return biz_ && mayOpenProducts([this](const QString& k) { return perm(k); });
}

// ---- sources -----------------------------------------------------------------------

void ProductsScreen::businessChanged(const std::optional<QString>& biz) {
  // bizScope_ tells the first call from a repeat. At the start biz_ is empty, so a first call
  // without a business would look unchanged and the setup below would be skipped.
  if (biz == biz_ && bizScope_) return;
  // An empty id is stored as no business, so the rest of the class needs to test only whether biz_
  // is set.
  biz_ = biz && !biz->isEmpty() ? biz : std::nullopt;
  // Another business: its products only, never the last one's.
  model_->setRows({});
  count_.reset();
  summary_.reset();
  folders_.clear();
  foldersLoaded_ = false;
  folderCounts_.clear();
  folderWorth_.reset();
  if (worthScope_) worthScope_->deleteLater();
  // deleteLater() leaves the pointer set until the event loop runs. watchFolderWorth() takes a set
  // pointer to mean the worth is already followed, so it is cleared by hand here.
  worthScope_ = nullptr;
  pendingIds_.reset();
  topIds_.reset();
  listKey_.reset();
  scopeKey_.reset();
  if (bizScope_) bizScope_->deleteLater();
  // The listeners of one business hang on this object and go when it goes. Everything that listens
  // on it, watchPrefs() included, must therefore start after this line.
  bizScope_ = new QObject(this);
  foldersWatch_.reset();
  countsWatch_.reset();
  // restartQueries() makes the pending and top watches only when there is none, so one left over
  // from the last business would be kept and would supply the wrong ids.
  pendingWatch_.reset();
  topWatch_.reset();
  AppDb* d = db();
  if (convertBanner_) {
    convertBanner_->deleteLater();
    convertBanner_ = nullptr;
    bannerHolder_->hide();
  }
  // Categories that could become folders: offered at the board's top level.
  if (biz_ && d && container_ && !args_.folderId) {
    convertBanner_ = new ProductFolderConvertBanner(*container_, *biz_, bannerHolder_);
    bannerHolder_->layout()->addWidget(convertBanner_);
    connect(convertBanner_, &ProductFolderConvertBanner::offeredChanged, this, [this] { scheduleRender(); });
    bannerHolder_->setVisible(convertBanner_->offered() && !selecting_);
  }
  if (biz_ && d) {
    // The folder watch reads through its repository: the repository lives with the screen.
    if (!folderRepo_) folderRepo_ = std::make_unique<FolderRepo>(*d);
    foldersWatch_ = folderRepo_->watchFolders(*biz_);
    foldersWatch_->listen(bizScope_, [this](const QList<db::ProductFolder>& f) {
      folders_ = f;
      foldersLoaded_ = true;
      // Folder ids go into both query keys, and a folder route holds its first read until the
      // folders have come, so a new folder list runs the queries again. The folder counts below
      // touch no key and only need a redraw.
      restartQueries();
      scheduleRender();
    });
    countsWatch_ = folderRepo_->watchFolderCounts(*biz_);
    countsWatch_->listen(bizScope_, [this](const QHash<QString, qint64>& c) {
      folderCounts_ = c;
      scheduleRender();
    });
  }
  watchPrefs();
  watchAlerts();
  restartQueries();
  scheduleRender();
}

// The Alerts tool's dot: the business's alert counts and, for whoever may see the buy
// list, the count of products to buy (less the ones hidden from it). The board's top only.
void ProductsScreen::watchAlerts() {
  // Everything the dot reads is cleared before the checks below, so a user who has just lost a
  // right, or a change of business, does not leave an old dot standing.
  alertCounts_.reset();
  buyCount_ = 0;
  buyHiddenIds_.clear();
  buyWatched_ = false;
  alertsWatch_.reset();
  buyWatch_.reset();
  if (alertsScope_) alertsScope_->deleteLater();
  AppDb* d = db();
  if (!biz_ || !d || !container_ || args_.folderId || !hasAccess()) return;
  alertsScope_ = new QObject(this);
  const QString b = *biz_;
  alertsWatch_ = d->watchInBackground<ProductAlertCounts>(
      [b](sqlite::Connection& c) { return ProductAlertQueries::productAlertCountsOn(c, b); });
  alertsWatch_->listen(alertsScope_, [this](const ProductAlertCounts& c) {
    alertCounts_ = c;
    scheduleRender();
  });
  if (!perm(QStringLiteral("view_buy_list"))) return;
  container_->listen(buyListHiddenProvider(b), alertsScope_, [this, b](AsyncCell<QMap<QString, qint64>>& cell) {
    if (!cell.value().hasValue() || !container_ || !db()) return;
    const QStringList ids = hiddenIdsOf(cell.value().valueOr({}));
    // buyWatched_ marks the first delivery. With nothing hidden the first list is empty, just like
    // buyHiddenIds_ at its start, and comparing the two alone would never start the count.
    if (buyWatched_ && ids == buyHiddenIds_) return;
    buyHiddenIds_ = ids;
    buyWatched_ = true;
    // The hidden ids are fixed inside the query, so a changed list needs a new watch; assigning it
    // lets go of the one before.
    buyWatch_ = Phase5Queries(*db()).watchBuyListCount(b, buyHiddenIds_);
    buyWatch_->listen(alertsScope_, [this](const qint64& n) {
      buyCount_ = n;
      scheduleRender();
    });
  }, true);
}

bool ProductsScreen::alertsDot() const {
  // No dot until the alert counts have arrived. The buy list's count may still be missing then and
  // reads as 0.
  if (!biz_ || !alertCounts_) return false;
  AlertRights r;
  r.manageStock = perm(QStringLiteral("manage_stock"));
  r.seeBuyList = perm(QStringLiteral("view_buy_list"));
  r.manageShowcase = perm(QStringLiteral("manage_showcase"));
  r.viewCost = perm(QStringLiteral("view_cost"));
  return productAlertsDot(*alertCounts_, r, r.seeBuyList ? buyCount_ : 0);
}

void ProductsScreen::watchPrefs() {
  // Back to the defaults first, so the last business's choices do not shape this board while its
  // own are on their way.
  prefs_ = ProductsViewPrefs{};
  if (!biz_ || !container_ || !db()) return;
  watchProductsViewPrefs(*container_, *biz_, bizScope_, [this, b = *biz_](const ProductsViewPrefs& v) {
    if (biz_ != b) return;  // a scope on its way out
    prefs_ = v;
    watchFolderWorth();
    scheduleRender();
  });
  // Settles the worth for the defaults too, as the listener's own call comes only with
  // preferences. If they have already come, this second call finds nothing to change.
  watchFolderWorth();
}

// The folders' worth is a pass over every product of the business: followed only while
// the folders show their totals or their stock.
void ProductsScreen::watchFolderWorth() {
  const bool wanted = biz_ && container_ && db() && (prefs_.showWorth || prefs_.showFolderStock);
  // Acts only on a change. Wanted with a scope, or unwanted without one, returns here, so each
  // preference update may call this without starting the pass over the products again.
  if (wanted == bool(worthScope_)) return;
  if (!wanted) {
    worthScope_->deleteLater();
    worthScope_ = nullptr;
    folderWorth_.reset();
    return;
  }
  // A child of bizScope_, so following the worth cannot outlast the business it was started for.
  worthScope_ = new QObject(bizScope_);
  container_->listen(productFolderWorthProvider(*biz_), worthScope_, [this](AsyncCell<QHash<QString, FolderWorthRecord>>& cell) {
    // A cell without a value leaves the last worth in place, so the totals do not vanish while
    // they are being worked out again.
    if (cell.value().hasValue()) folderWorth_ = cell.value().value();
    scheduleRender();
  }, true);
}

void ProductsScreen::restartQueries() {
  // Folder, id, filter and rights changes all come through here. The method gathers the ids the
  // filter needs, builds one key for the rows and one for the figures, and restarts only the read
  // whose key has changed, so calling it once too often costs little.
  AppDb* d = db();
  if (!d || !biz_ || !hasAccess()) return;
  const QString biz = *biz_;
  // The sort is clamped on a copy. filter_ keeps what the user chose, so a cost sort returns by
  // itself when view_cost is given back.
  const ProductFilter queried = filter_.copyWith({.sort = clampCostSort(filter_.sort, perm(QStringLiteral("view_cost")))});

  // The ids the goods and insight facets need, watched only while asked for.
  if (queried.needsPendingIds() && !pendingWatch_) {
    pendingWatch_ = Phase5Queries(*d).watchPendingStockProductIds(biz);
    // The ids come back through this same method. On that pass pendingWatch_ is set, so no second
    // watch starts and the code goes on to the reads below.
    pendingWatch_->listen(bizScope_, [this](const QSet<QString>& ids) {
      pendingIds_ = ids;
      restartQueries();
    });
  } else if (!queried.needsPendingIds()) {
    // The ids go with the watch. Were they kept, asking for the facet again would run at once on
    // an old set instead of waiting for a fresh one.
    pendingWatch_.reset();
    pendingIds_.reset();
  }
  if (queried.needsTopIds() && !topWatch_) {
    topWatch_ = Phase5Queries(*d).watchTopSoldProductIds(biz);
    topWatch_->listen(bizScope_, [this](const QStringList& ids) {
      topIds_ = ids;
      restartQueries();
    });
  } else if (!queried.needsTopIds()) {
    topWatch_.reset();
    topIds_.reset();
  }
  // A folder route waits for the folders, the goods facet for its ids: the last rows stay.
  if (args_.folderId && !foldersLoaded_) return;
  // Not yet known and known to be empty are different here: an unset pendingIds_ waits, while an
  // empty set goes on and is used as the answer.
  if (queried.needsPendingIds() && !pendingIds_) return;
  if (queried.needsTopIds() && !topIds_) return;

  scope_ = productBoardScope(folders_, args_.folderId, queried);
  const ProductIdArms arms = productIdArms(queried, pendingIds_.value_or(QSet<QString>()), topIds_.value_or(QStringList()));
  // Two keys, because the rows and the figures can cover different folders: the list takes the
  // level's own folder ids and may be held to unfiled products, while the count and summary take
  // the whole scope. Going from one to the other may restart only one of the reads.
  const auto listKey = ProductBoardQuery::make(biz, queried, scope_.listFolderIds, arms.idsIn, arms.idsOut, scope_.unfiledOnly);
  const auto scopeKey = ProductBoardQuery::make(biz, queried, scope_.scopeFolderIds, arms.idsIn, arms.idsOut, false);
  // An empty folder scope inside a folder route means the folder is gone: nothing to read.
  if (args_.folderId && scope_.scopeFolderIds.isEmpty()) {
    // Folders still loading were turned away above, so an empty scope here is not merely an early
    // one.
    listKey_ = listKey;
    model_->setRows({});
    return;
  }
  if (listKey != listKey_) {
    listKey_ = listKey;
    if (rowsScope_) rowsScope_->deleteLater();
    rowsScope_ = new QObject(this);
    const ProductBoardFilter f = listKey.boardFilter();
    const QString sort = queried.sort;
    const QDateTime now = qirvane::now();
    // The read runs off the UI thread, so it captures copies and never this. Rows stop at kLimit
    // while the count below is given no limit, so the count can be higher than the number of rows
    // listed.
    rowsWatch_ = d->watchInBackground<QList<db::Product>>([biz, f, sort, now](sqlite::Connection& c) {
      return Phase5Queries::productBoardOn(c, biz, ProductBoardQuery::kLimit, f, sort, now);
    });
    rowsWatch_->listen(rowsScope_, [this](const QList<db::Product>& rows) { onRows(rows); });
  }
  if (scopeKey != scopeKey_) {
    scopeKey_ = scopeKey;
    // The figures are dropped at once, unlike the rows, which stay until new ones come. Meanwhile
    // count() falls back on the model: with 40 rows loaded it says 40 until the real count
    // arrives.
    count_.reset();
    summary_.reset();
    if (figuresScope_) figuresScope_->deleteLater();
    figuresScope_ = new QObject(this);
    const ProductBoardFilter f = scopeKey.boardFilter();
    const QDateTime now = qirvane::now();
    countWatch_ = d->watchInBackground<qint64>(
        [biz, f, now](sqlite::Connection& c) { return Phase5Queries::productBoardCountOn(c, biz, f, now); });
    countWatch_->listen(figuresScope_, [this](const qint64& n) {
      count_ = n;
      scheduleRender();
    });
    summaryWatch_ = d->watchInBackground<ProductBoardSummary>(
        [biz, f, now](sqlite::Connection& c) { return Phase5Queries::productBoardSummaryOn(c, biz, f, now); });
    summaryWatch_->listen(figuresScope_, [this](const ProductBoardSummary& s) {
      summary_ = s;
      scheduleRender();
    });
  }
}

void ProductsScreen::onRows(const QList<db::Product>& rows) {
  ++deliveries_;
  // Best sellers are put in the order of topIds_, which is why that is a list and not a set. With
  // no ids, or another filter, the rows keep the order of the query.
  if (topIds_ && !topIds_->isEmpty() && filter_.needsTopIds()) model_->setRows(productsByRank(rows, *topIds_));
  else model_->setRows(rows);
  // A view whose rows were added, removed or moved drops its item layout at once and
  // lays them out again only on a later timer turn; a paint before it (a repaint queued
  // ahead of the timer, a picture taken) would show an empty list. Lay out now.
  if (std::exchange(rowsMoved_, false)) list_->doItemsLayout();
  scheduleRender();
}

// ---- operations --------------------------------------------------------------------

void ProductsScreen::watchCostFacts() {
  // The key is the ids joined by commas, as in "p1,p2", which is split into two ids further down.
  // It is empty while the buying rate is hidden or the user has no access.
  const QString key = look_.showBuy && hasAccess() ? pickCostKey(model_->rows()) : QString();
  if (key == costKey_) return;
  costKey_ = key;
  // Deleted at once and not later, so facts for the earlier products cannot be delivered after the
  // key has moved on.
  delete costScope_.data();
  costWatch_.reset();
  AppDb* d = db();
  if (key.isEmpty() || !d || !biz_) {
    look_.costFacts.clear();
    return;
  }
  costScope_ = new QObject(this);
  const QString biz = *biz_;
  const QStringList ids = key.split(QLatin1Char(','));
  costWatch_ = d->watchInBackground<QHash<QString, ProductCostFacts>>(
      [biz, ids](sqlite::Connection& c) { return pickCostFactsOn(c, biz, ids); });
  costWatch_->listen(costScope_, [this](const QHash<QString, ProductCostFacts>& facts) {
    look_.costFacts = facts;
    // The facts change only what the rows paint, so repainting the view is enough and no full
    // render is asked for.
    list_->viewport()->update();
  });
}

void ProductsScreen::setFilter(const ProductFilter& f) {
  // Every filter change passes through here, from the search, the filter page and the stock
  // report. An equal filter stops at this line, so applying the same text twice restarts nothing.
  if (f == filter_) return;
  filter_ = f;
  look_.query = f.query;
  restartQueries();
  scheduleRender();
}

void ProductsScreen::searchTyped() { searchNow(search_->text()); }

void ProductsScreen::searchNow(const QString& text) {
  // The text is applied now, so the delayed call still waiting is dropped; otherwise it would run
  // the search a second time.
  searchWait_.cancel();
  // setText() moves the cursor to the end and clears the undo history, so a field that already
  // holds the text is left alone.
  if (search_->text() != text) search_->setText(text);
  // Only the filter gets the trimmed text: typing "rice " searches for "rice" while the field
  // keeps its space, so the next word can be typed.
  setFilter(filter_.copyWith({.query = text.trimmed()}));
}

void ProductsScreen::toggleSearch() {
  if (searchOpen_) {
    search_->clear();
    search_->clearFocus();
    searchOpen_ = false;
    searchNow(QString());
  } else {
    searchOpen_ = true;
    // Shown here and not left to the coming render, so that the field is visible when it is given
    // the focus on the next line.
    searchBox_->show();
    search_->setFocus();
  }
  scheduleRender();
}

void ProductsScreen::clearAllFilters() { setFilter(filter_.cleared()); }

void ProductsScreen::openStockReport() {
  // Typed text may still be waiting out its pause. It is applied first, so the filter handed to
  // the sheet matches what the search box says.
  searchWait_.flush();
  if (!container_ || !db()) return;
  // The sheet may still call back after the board is gone; the guarded pointer turns that call
  // into nothing.
  QPointer<ProductsScreen> self(this);
  spawn(showStockExportSheet(this, *container_, perm(QStringLiteral("view_cost")), filter_, folders_,
                             [self](const ProductFilter& f) {
                               if (self) self->setFilter(f);
                             }),
        this, QStringLiteral("stock report"));
}

void ProductsScreen::openFilters() {
  // What was typed counts at once, without waiting for the pause after the last key.
  searchNow(search_->text());
  ProductFilterPageOptions options;
  options.folderCounts = rolledUpFolderCounts(folders_, folderCounts_);
  // The folder, goods, supplier, insight, rate and showcase facets belong to the root;
  // suppliers only while they are in use and the user may see them.
  options.showFolderGroup = !args_.folderId;
  options.showRootGroups = !args_.folderId;
  if (!args_.folderId && container_) {
    const ProductHooks hooks = container_->read(productHooksProvider);
    if (hooks.pickSupplier && hooks.suppliersShown && hooks.suppliersShown()) options.onPickSupplier = hooks.pickSupplier;
  }
  // The same right that clamps the sort in restartQueries(), so the page does not offer a sort the
  // board would then replace.
  options.showStuckValueSort = perm(QStringLiteral("view_cost"));
  QPointer<ProductsScreen> self(this);
  auto onChange = [self](const ProductFilter& next) {
    if (self) self->setFilter(next);
  };
  // The lambda captures nothing and takes all it needs as parameters. It is a temporary, and
  // captures would die with it at the first suspension, while parameters taken by value are copied
  // into the coroutine's own frame.
  spawn([](QWidget* board, ProductFilter f, QList<db::ProductFolder> folders, std::function<void(const ProductFilter&)> change,
           ProductFilterPageOptions o) -> QCoro::Task<> {
    co_await showProductFilterPage(board, std::move(f), std::move(folders), std::move(change), std::move(o));
  }(this, filter_, folders_, std::move(onChange), options), this, QStringLiteral("filters"));
}

void ProductsScreen::toggleSelect(const QString& productId) {
  if (look_.selected.contains(productId)) look_.selected.remove(productId);
  else look_.selected.insert(productId);
  // Picking a product also turns selection on. Unpicking the last one does not turn it off: the
  // mode stays, with nothing selected, until it is left.
  selecting_ = true;
  scheduleRender();
}

void ProductsScreen::exitSelect() {
  selecting_ = false;
  look_.selected.clear();
  selectedFolders_.clear();
  scheduleRender();
}

void ProductsScreen::openProduct(const QString& productId) {
  // Does not look at selecting_, unlike openFolder(), so a caller must send a click meant as a
  // pick to toggleSelect() instead.
  AppRouter::instance().pushLocation(QStringLiteral("/product/") + productId);
}

void ProductsScreen::scanFind() {
  // The business id is copied into the task when it starts, so there must be one. The board and
  // the container go in as guarded pointers, since either may be gone before the scan ends.
  if (!biz_) return;
  spawn(boardScanFind(QPointer<QWidget>(this), QPointer<ProviderContainer>(container_), *biz_), this, QStringLiteral("board scan"));
}

void ProductsScreen::scanFill() {
  if (!biz_) return;
  spawn(boardScanFill(QPointer<QWidget>(this), QPointer<ProviderContainer>(container_), *biz_), this, QStringLiteral("board scan fill"));
}

void ProductsScreen::openFolder(const QString& folderId) {
  // During selection a folder is picked, not opened, so the selection is not left behind on
  // another level.
  if (selecting_) return toggleFolderSelect(folderId);
  AppRouter::instance().pushLocation(QStringLiteral("/products/folder/") + folderId);
}

// ---- registration ------------------------------------------------------------------

void registerProductScreens(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("ProductsScreen"),
                 [](const RouteMatch& match, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   ProductsScreenArgs a;
                   a.folderId = match.args.optStr(QStringLiteral("id"));
                   // A route with an id opens that folder and is not standalone; one without an id
                   // is the standalone root board.
                   a.standalone = !a.folderId;
                   return new ProductsScreen(c, a, parent);
                 });
  registerProductFormScreens(container);
  registerProductDetailScreen(container);
  registerProductsViewSettingsScreen(container);
  // The tab uses default arguments: no folder, and standalone false. That flag is the only thing
  // in the arguments that tells the tab's root board from the routed one.
  registerHomeTab(container, 3, [](ProviderContainer& c, QWidget* parent) -> QWidget* {
    return new ProductsScreen(c, ProductsScreenArgs{}, parent);
  });
}

}  // namespace qirvane
