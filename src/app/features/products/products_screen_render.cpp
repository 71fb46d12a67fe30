// The products board's rendering: the bar and its title, chips, folders, crumbs,
// the list or grid and its entries, the tools row and the whole board's render.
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
#include "features/common/kit/turning_spinner.h"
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

// renderChips() pairs these labels with its clear actions purely by position, so they must come in
// the same order as the filter checks there: stock status, folder, showcase, goods, supplier,
// insight, no rate, sort.
QStringList ProductsScreen::chipLabels() const { return productFilterChipLabels(filter_, folders_, currentStrings()); }

// While selecting, the number handed on counts products and folders together: 3 ticked products
// and 2 ticked folders give 5.
QString ProductsScreen::titleText() const {
  // Without access a folder route names no folder: the board's own title.
  const std::optional<QString> folder = hasAccess() ? args_.folderId : std::nullopt;
  return productsBoardTitle(selecting_, look_.selected.size() + selectedFolders_.size(), folder, folders_, currentStrings());
}

// False while the folders are still loading, because an id not yet in folders_ proves nothing
// then; render() covers that time with its own waiting flag. A board with no folder in its route
// is never gone.
bool ProductsScreen::folderGone() const {
  return args_.folderId && foldersLoaded_ &&
         !std::any_of(folders_.begin(), folders_.end(), [this](const db::ProductFolder& f) { return f.id() == *args_.folderId; });
}

// The stock value needs both the view_cost right and a summary that has arrived; until then the
// subtitle is built without a value. Without access the count passed on is 0, so the real number
// of products does not show through the header.
QString ProductsScreen::subtitleText() const {
  if (selecting_) return {};
  const bool showValue = perm(QStringLiteral("view_cost"));
  std::optional<QString> value;
  if (showValue && summary_) value = formatPaisa(summary_->valuePaisa, currency_);
  return productsHeaderSubtitle(showValue, hasAccess() ? count() : 0, currentStrings(), value);
}

// ---- rendering ---------------------------------------------------------------------

void ProductsScreen::renderBar() {
  if (leading_) {
    barRow_->removeWidget(leading_);
    // deleteLater() keeps the old button alive until control returns to the event loop, so a
    // render reached from that button's own click does not destroy the sender in the middle of its
    // signal.
    leading_->deleteLater();
    leading_ = nullptr;
  }
  if (selecting_) {
    auto* close = new QPushButton(bar_);
    close->setObjectName(QStringLiteral("productsSelectClose"));
    close->setProperty("qirvaneButton", QStringLiteral("text"));
    close->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 22, sky().ink)));
    close->setFixedSize(40, 40);
    connect(close, &QPushButton::clicked, this, [this] { exitSelect(); });
    leading_ = close;
  } else if (!args_.standalone && !args_.folderId && container_ && db()) {
    leading_ = homeTabBackButton(bar_, *container_);
  } else if (args_.standalone || args_.folderId) {
    auto* back = new QPushButton(bar_);
    back->setObjectName(QStringLiteral("productsBack"));
    back->setProperty("qirvaneButton", QStringLiteral("text"));
    back->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/arrow_back"), 22, sky().ink)));
    back->setFixedSize(40, 40);
    connect(back, &QPushButton::clicked, this, [] { AppRouter::instance().pop(); });
    leading_ = back;
  }
  // leading_ is still null on a top-level tab board that has no container or database yet; the bar
  // then starts with whatever stands next in the row.
  if (leading_) barRow_->insertWidget(0, leading_);
}

// Builds one chip for each filter field that differs from its resting value ("any", "name", unset
// or false). The clear actions read filter_ when tapped, not when rendered, so clearing one chip
// keeps changes made to the other fields since.
void ProductsScreen::renderChips() {
  const Strings& s = currentStrings();
  QList<ActiveFilterChip> chips;
  const ProductFilter& f = filter_;
  const QStringList labels = chipLabels();
  int i = 0;
  // The index moves on only when a chip is added, so labels must hold entries for the active
  // fields alone. With just a supplier and a sort set, the supplier takes label 0 and the sort
  // label 1. QStringList::value() gives an empty text past the end instead of failing.
  const auto add = [&](std::function<void()> clear) { chips << ActiveFilterChip{std::move(clear), labels.value(i++)}; };
  if (f.stockStatus != u"any") add([this] { setFilter(filter_.copyWith({.stockStatus = QStringLiteral("any")})); });
  if (f.folderId) add([this] { setFilter(filter_.copyWith({.clearFolder = true})); });
  if (f.showcase != u"any") add([this] { setFilter(filter_.copyWith({.showcase = QStringLiteral("any")})); });
  if (f.goods != u"any") add([this] { setFilter(filter_.copyWith({.goods = QStringLiteral("any")})); });
  if (f.supplierId) add([this] { setFilter(filter_.copyWith({.clearSupplier = true})); });
  if (f.insight != u"any") add([this] { setFilter(filter_.copyWith({.insight = QStringLiteral("any")})); });
  if (f.noRate) add([this] { setFilter(filter_.copyWith({.noRate = false})); });
  if (f.sort != u"name") add([this] { setFilter(filter_.copyWith({.sort = QStringLiteral("name")})); });
  chips_->setChips(chips, s[Txt::clear], [this] { clearAllFilters(); });
}

// Feeds the folders either to the model that is merged into the list or to the separate section,
// and empties the other one, so a folder is not drawn twice. It reads look_ and scope_, so
// render() must have filled look_ first.
void ProductsScreen::renderFolders() {
  const QString b = biz_.value_or(QString());
  FolderSectionLook look;
  // Tiles always on a wide window, else as the view preference says.
  look.grid = look_.table || look_.grid;
  look.cols = look_.columns;
  look.showCount = prefs_.showFolderCount;
  look.showStock = prefs_.showFolderStock;
  look.showWorth = prefs_.showWorth;
  look.showBuy = look_.showBuy;
  look.rowScale = look_.scale;
  look.reserveLine = look_.grid && look_.showCode;
  look.selecting = selecting_;
  look.selectedIds = selectedFolders_;
  look.currency = currency_;
  look.textScale = look_.textScale;
  look.canManage = perm(QStringLiteral("edit_product"));
  // Ready-made folder offers are tied to the unfiltered top level. They also wait for
  // foldersLoaded_, because an empty folders_ before that would look like a business that has no
  // folders.
  const bool topLevel = !args_.folderId && !productBoardNarrowed(filter_);
  const QList<FolderSuggestion> offers =
      foldersLoaded_ && hasAccess() ? boardFolderSuggestions(topLevel, look.canManage, folders_) : QList<FolderSuggestion>();
  const QHash<QString, qint64> counts = rolledUpFolderCounts(folders_, folderCounts_);
  // The worth records serve the stock figure as well as the money figure, so either preference is
  // enough to pass them on; with both off the section gets none.
  const std::optional<QHash<QString, FolderWorthRecord>> worth = look.showWorth || look.showStock ? folderWorth_ : std::nullopt;
  // The place depends on how many folders and products there are now, not just on the chosen
  // order, so it is worked out anew on each render.
  const BoardFolderPlace place = boardFolderPlace(prefs_.order, look_.table,
                                                  scope_.foldersShown.size(), model_->rowCount());
  if (place == BoardFolderPlace::merged && hasAccess()) {
    merged_.counts = counts;
    merged_.worth = worth;
    merged_.look = look;
    folderModel_->setRows(scope_.foldersShown);
    // The section still receives the look, but with no folders and no offers it has nothing of its
    // own to show while the list carries the folder rows.
    folderSection_->setContent({}, {}, std::nullopt, {}, look);
  } else {
    folderModel_->setRows({});
    folderSection_->setContent(scope_.foldersShown, counts, worth, offers, look);
  }
  // Sets folderPlace_, which the rest of render() reads for the products label, the list's foot
  // and the layout signature. The folder rows are already in their model by now, so a model swap
  // here lays out the current rows.
  placeFolders(place);
  const bool shown = hasAccess() && place != BoardFolderPlace::merged && !folderSection_->isEmptySection();
  // When the folders come last on the page, their row keeps the room for the floating buttons;
  // otherwise it has a plain margin of 4. render() gives the list's foot the opposite treatment.
  foldersRow_->layout()->setContentsMargins(12, 4, 12, place == BoardFolderPlace::below ? boardFabPadFor(look_.scale, look_.textScale) : 4);
  foldersRow_->setVisible(shown);
}

// The crumbs are rebuilt only when the chain, a folder's name or one of the two colours in the key
// changes, so ordinary renders leave the row and its scroll position alone. They stay hidden
// unless the open folder is among the loaded ones, which the code below relies on when it takes
// chain.first().
void ProductsScreen::renderCrumbs() {
  const bool shown = args_.folderId && !selecting_ && hasAccess() &&
                     std::any_of(folders_.begin(), folders_.end(), [this](const db::ProductFolder& f) { return f.id() == *args_.folderId; });
  crumbs_->setVisible(shown);
  if (!shown) return;
  // The chain runs from the open folder upwards: index 0 is the open folder and the last index its
  // topmost ancestor. The crumbs are therefore added from the end back to the start.
  const QStringList chain = folderChain(*args_.folderId, folderParentIndex(folders_));
  QHash<QString, QString> names;
  for (const auto& f : folders_) names.insert(f.id(), f.name());
  QStringList keyParts;
  for (const QString& id : chain) keyParts << id + u'=' + names.value(id);
  const SkyTokens& t = sky();
  // For folder b inside a, the key reads "b=Name>a=Name|" followed by the two colour names. Names
  // are part of it so that a rename redraws the crumbs.
  const QString key = keyParts.join(u'>') + u'|' + t.accent.name() + t.ink.name();
  if (key == crumbKey_) return;
  // Must be compared before crumbKey_ is overwritten. Just the part before the bar counts, so a
  // change of colours redraws the row without scrolling it.
  const bool chainMoved = crumbKey_.section(u'|', 0, 0) != key.section(u'|', 0, 0);
  crumbKey_ = key;
  auto* row = new QWidget(crumbs_);
  row->setAutoFillBackground(false);
  auto* rl = new QHBoxLayout(row);
  rl->setContentsMargins(8, 0, 8, 0);
  rl->setSpacing(2);
  const int levels = int(chain.size());
  // The last crumb stands for the page already open, so it is disabled, heavier and in the ink
  // colour; the others are links in the accent colour.
  const auto crumb = [&](const QString& objectName, const QString& text, bool last, std::function<void()> tap) {
    auto* b = new QPushButton(text, row);
    b->setObjectName(objectName);
    b->setFlat(true);
    b->setFont(fontPx(14, last ? 800 : 600));
    b->setEnabled(!last);
    b->setCursor(last ? Qt::ArrowCursor : Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;padding:6px 6px;color:%1;}")
                         .arg((last ? t.ink : t.accent).name()));
    if (tap) connect(b, &QPushButton::clicked, this, std::move(tap));
    rl->addWidget(b);
    return b;
  };
  // A pixmap label is not mirrored by the layout, so the arrow is picked by the reading direction.
  const auto chevron = [&] {
    auto* c = new QLabel(row);
    c->setPixmap(IconRegistry::pixmap(layoutDirection() == Qt::RightToLeft ? QStringLiteral("round/chevron_left")
                                                                          : QStringLiteral("round/chevron_right"),
                                      18, t.muted, devicePixelRatioF()));
    rl->addWidget(c);
  };
  // Home pops as many pages as the chain has levels. With the chain C, B, A, where C is open, home
  // pops 3, A (index 2) pops 2 and B (index 1) pops 1.
  auto* home = crumb(QStringLiteral("crumbHome"), QString(), false, [this, levels] { upLevels(levels, std::nullopt); });
  home->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/home"), 20, t.accent, devicePixelRatioF())));
  home->setAccessibleName(boardText("stockTab", "Stock"));
  for (int i = levels - 1; i >= 1; --i) {
    chevron();
    const QString id = chain[i];
    crumb(QStringLiteral("crumb_") + id, names.value(id), false, [this, i, id] { upLevels(i, id); });
  }
  chevron();
  crumb(QStringLiteral("crumb_") + chain.first(), names.value(chain.first()), true, {});
  rl->addStretch(1);
  // QScrollArea deletes its former widget here, so the old row goes together with its buttons and
  // their connections.
  crumbs_->setWidget(row);
  // The line along the lower edge.
  crumbs_->setStyleSheet(QStringLiteral("QScrollArea#folderCrumbs{border:none;border-bottom:1px solid %1;background:transparent;}")
                             .arg(t.line.name()));
  // A long chain keeps the open folder's crumb in view.
  if (chainMoved)
    QTimer::singleShot(0, crumbs_, [bar = QPointer<QScrollArea>(crumbs_)] {
      if (bar) bar->horizontalScrollBar()->setValue(bar->horizontalScrollBar()->maximum());
    });
}

void ProductsScreen::upLevels(int count, const std::optional<QString>& folderId) {
  // Each folder level is its own pushed board: popping count pages reaches the level
  // wanted. A board reached directly (a link) has fewer below it: then go there.
  const QString route = folderId ? QStringLiteral("/products/folder/") + *folderId : QString();
  // Popping can take down this very board while one of its crumbs is still handling the click, so
  // the work waits for the event loop. The timer hangs on the router and the lambda holds just the
  // count and the route, so it still runs once the board has gone.
  QTimer::singleShot(0, &AppRouter::instance(), [count, route] {
    int popped = 0;
    while (popped < count && AppRouter::instance().pop()) ++popped;
    // If count is 2 and only one pop succeeds, the stack was too short and the wanted level is
    // opened by its route. An empty route means the board's top.
    if (popped == count) return;
    if (route.isEmpty()) AppRouter::instance().go(QStringLiteral("/products"));
    else AppRouter::instance().pushLocation(route);
  });
}

// Does nothing while selecting, without the edit_product right, or when the folder has left
// folders_ since the row was drawn.
void ProductsScreen::openFolderMenu(const QString& folderId) {
  if (selecting_ || !container_ || !perm(QStringLiteral("edit_product"))) return;
  const auto it = std::find_if(folders_.begin(), folders_.end(), [&](const db::ProductFolder& f) { return f.id() == folderId; });
  if (it == folders_.end()) return;
  // The callback starts a selection holding this one folder. exitSelect() comes first, so that
  // what it resets cannot undo the mode and the id set right after it.
  ProductFolderMenuArgs args{*it, folders_, biz_.value_or(QString()), [this, folderId] {
                               exitSelect();
                               selecting_ = true;
                               selectedFolders_.insert(folderId);
                               scheduleRender();
                             }};
  // The screen and the container go in as QPointer, which turns null when its object is destroyed,
  // because the menu can still be open when either of them goes.
  spawn(showProductFolderMenu(QPointer<QWidget>(this), QPointer<ProviderContainer>(container_), std::move(args)), this,
        QStringLiteral("folder menu"));
}

void ProductsScreen::addSuggestedFolder(const FolderSuggestion& suggestion) {
  AppDb* d = db();
  if (!d || !biz_ || !perm(QStringLiteral("edit_product"))) return;
  // A ready folder is made only under a signed-in user.
  const std::optional<QString> user = currentUserId();
  if (!user || user->isEmpty()) return;
  const QString label = folderSuggestionLabel(suggestion);
  const QString actor = *user;
  std::optional<QString> made;
  // A thrown error is logged and leaves made empty, so it ends in the same failure message as a
  // create() that returns no id.
  try {
    made = FolderRepo(*d).create(actor, *biz_, label, std::nullopt, suggestion.iconKey);
  } catch (const std::exception& e) {
    qWarning().noquote() << "ready folder failed:" << e.what();
  }
  if (!made) {
    showSnack(this, boardText("folderFailed", "That did not work. Please try again."), SnackOptions{std::nullopt, true, {}});
    return;
  }
  showSnack(this, fill(boardText("folderAdded", "{x} added"), {{QStringLiteral("{x}"), label}}));
  // A sync is asked for only once the folder has been made; the failure path has returned before
  // this.
  if (container_) requestSync(*container_, this);
}

// Brings the list's model, its item sizing and the folder row's position in line with the chosen
// place. It compares before it changes anything, so calling it on each render is cheap when
// nothing moved.
void ProductsScreen::placeFolders(BoardFolderPlace place) {
  folderPlace_ = place;
  const bool merged = place == BoardFolderPlace::merged;
  // Ad slots stand among the cards of the list only, never while selecting.
  const bool ads = !look_.grid && !look_.table && !selecting_ && container_ && container_->read(showAdsProvider);
  adSlots_->setAdsOn(ads);
  // One of four models: products or products merged with folders, each with or without ad slots.
  // Rows in the view are therefore not product rows as such, and entryAt() has to translate them.
  QAbstractItemModel* wanted = ads ? (merged ? static_cast<QAbstractItemModel*>(mergedAdModel_) : adSlots_)
                                   : (merged ? static_cast<QAbstractItemModel*>(mergedModel_) : model_);
  // Setting a model again would drop the selection and the scroll position, so it is done only on
  // a real change.
  if (list_->model() != wanted) {
    // The view makes a new selection model for the new model; the old one goes.
    QItemSelectionModel* old = list_->selectionModel();
    list_->setModel(wanted);
    delete old;
    // The pending row layout is dropped and the signature emptied, which makes the layoutGrid()
    // call later in the same render reset and lay out the new model in full, even when the form of
    // the items has not changed.
    rowsMoved_ = false;
    layoutSig_.clear();
  }
  // Merged rows, ad slots and cards (a category line or a match chip makes one taller)
  // have heights of their own; tiles and table rows are all alike.
  list_->setUniformItemSizes(!(merged && !look_.grid) && !ads && (look_.grid || look_.table));
  // Products first: the folder section below the list (or the table), else above it.
  const bool below = place == BoardFolderPlace::below;
  // Compares the current order of the two widgets with the wanted one, so the row is taken out and
  // put back only when it must change sides.
  if (below != (bodyCol_->indexOf(foldersRow_) > bodyCol_->indexOf(list_))) {
    bodyCol_->removeWidget(foldersRow_);
    // The index is looked up after the removal, when the positions have already shifted. Above the
    // list, the row goes before the "Products" label, so that label stays directly over the
    // products.
    bodyCol_->insertWidget(below ? bodyCol_->indexOf(list_) + 1 : bodyCol_->indexOf(productsLabel_), foldersRow_);
  }
}

// Turns a view index into a folder id and a product id, of which at most one is filled. The
// delegate names the kind of entry and its row in that kind's own model, which differs from the
// view's row as soon as folders or ads stand in between.
std::pair<QString, QString> ProductsScreen::entryAt(const QModelIndex& idx) const {
  const BoardEntry entry = delegate_->entryOf(idx);
  if (entry.kind == BoardEntry::Kind::folder) return {folderModel_->rowAt(entry.row).id(), QString()};
  if (entry.kind == BoardEntry::Kind::product) return {QString(), model_->rowAt(entry.row).id()};
  return {};  // an ad slot opens nothing
}

// Lists what the view holds from top to bottom, for example "folder:a", "product:b", "ad",
// "product:c".
QStringList ProductsScreen::listEntries() const {
  QStringList out;
  const QAbstractItemModel* m = list_->model();
  for (int i = 0; i < m->rowCount(); ++i) {
    const QModelIndex idx = m->index(i, 0);
    if (delegate_->entryOf(idx).kind == BoardEntry::Kind::ad) {
      out << QStringLiteral("ad");
      continue;
    }
    const auto [folderId, productId] = entryAt(idx);
    out << (folderId.isEmpty() ? QStringLiteral("product:") + productId : QStringLiteral("folder:") + folderId);
  }
  return out;
}

// Changing the view's form costs a full reset and layout, so it runs only when the signature of
// everything that shapes the items has changed. placeFolders() empties the signature to force a
// run.
void ProductsScreen::layoutGrid() {
  // The grid preference can be on while the table is shown; the table wins.
  const bool tiles = look_.grid && !look_.table;
  const QSize grid = tiles ? delegate_->tileSize(look_.viewWidth) : QSize();
  // With place number 1, tiles on, no table, no selecting, a 120 by 160 tile and a card height of
  // 80, this reads "1100|120x160|80".
  const QString sig = QString::number(int(folderPlace_)) + QString::number(tiles) + QString::number(look_.table) + QString::number(look_.selecting) + u'|' + QString::number(grid.width()) + u'x' + QString::number(grid.height()) +
                      u'|' + QString::number(delegate_->cardHeight());
  if (sig == layoutSig_) return;
  layoutSig_ = sig;
  if (tiles) {
    list_->setViewMode(QListView::IconMode);
    list_->setFlow(QListView::LeftToRight);
    list_->setWrapping(true);
    // Icon mode by default lets items be dragged about; Static pins them to their cells.
    list_->setMovement(QListView::Static);
    list_->setSpacing(0);
  } else {
    list_->setViewMode(QListView::ListMode);
    list_->setFlow(QListView::TopToBottom);
    list_->setWrapping(false);
  }
  // Outside tile mode this is an invalid QSize, which switches the view's fixed grid off, so that
  // rows take the sizes the delegate gives them.
  list_->setGridSize(grid);
  // The cached item size belongs to the old form.
  list_->reset();
  list_->doItemsLayout();
}

// The tools row: the board's top only, never while selecting; each tool by its right.
void ProductsScreen::renderTools() {
  const bool shown = hasAccess() && !selecting_ && !args_.folderId;
  toolsRow_->setVisible(shown);
  if (!shown) return;
  struct Tool {
    const char* icon;
    const char* label;
    const char* english;
    bool visible;
    bool on;
  };
  // Matched to tools_ by index, so the order here must follow the order in which the tools were
  // built, and tools_ may hold no more entries than this table.
  const Tool looks[] = {
      {"round/search", "abSearch", "Search", true, searchOpen_},
      {"round/qr_code_2", "abScan", "Scan", true, false},
      {"outlined/warehouse", "abStockIn", "Stock in", perm(QStringLiteral("manage_stock")) || perm(QStringLiteral("record_purchase")), false},
      {"round/notifications", "abAlerts", "Alerts", true, false},
      {"outlined/category", "abVariations", "Variations", perm(QStringLiteral("edit_product")), false},
  };
  for (int i = 0; i < tools_.size(); ++i) {
    // The cast is unchecked: each widget in tools_ must really be a BoardTool.
    auto* tool = static_cast<BoardTool*>(tools_[i]);
    tool->setVisible(looks[i].visible);
    tool->setLook(QString::fromLatin1(looks[i].icon), boardText(looks[i].label, looks[i].english), looks[i].on);
  }
  alertsDot_->setVisible(alertsDot());
  alertsDot_->update();
}

// Brings the whole board in line with the current state and can be run at any time. The order
// matters: look_ is filled first because the later steps read it, renderFolders() settles
// folderPlace_ before the list is judged, and layoutGrid() comes near the end.
void ProductsScreen::render() {
  const Strings& s = currentStrings();
  const SkyTokens& t = sky();
  const QString b = biz_.value_or(QString());
  const bool access = hasAccess();
  const bool narrowed = productBoardNarrowed(filter_);

  // The view preferences, with their defaults until stored values arrive.
  // Wide by the window, as the view settings decide it: a sidebar beside the board
  // never turns a wide window's board into the phone layout.
  const bool wide = isWide(this);
  look_.grid = prefs_.grid;
  look_.table = wide;
  look_.columns = tileGridCols(wide, prefs_.phoneCols);
  look_.scale = productsListSizeScale(prefs_.listSize);
  // Showing the buying rate takes both the preference and the right, so a stored preference does
  // not reveal it to someone without view_buy_rate.
  look_.showBuy = prefs_.showBuy && perm(QStringLiteral("view_buy_rate"));
  look_.showSale = prefs_.showSale;
  look_.showStock = prefs_.showStock;
  look_.showCode = prefs_.showBarcode;
  // Sizes follow the text scale between 1.0 and 1.7: a setting of 2.0 is drawn as 1.7 and one of
  // 0.9 as 1.0.
  look_.textScale = std::clamp(textScale(), 1.0, 1.7);
  look_.currency = currency_;
  look_.selecting = selecting_;
  // The width the board's view leaves less its scroll bar, so the last column never
  // wraps when the bar shows.
  look_.viewWidth = std::max(120, (boardScroll_->width() > 100 ? boardScroll_->width() : width()) -
                                      boardScroll_->verticalScrollBar()->sizeHint().width() - 2);

  watchCostFacts();

  renderBar();
  renderCrumbs();
  {
    // Gives end() when no folder is open, while selecting, or when the id is not loaded, and the
    // mark beside the title is hidden in all three cases.
    const auto open = args_.folderId && !selecting_ ? std::find_if(folders_.begin(), folders_.end(),
                                                                  [this](const db::ProductFolder& f) { return f.id() == *args_.folderId; })
                                                    : folders_.end();
    folderMark_->setVisible(open != folders_.end() && access);
    if (open != folders_.end()) static_cast<FolderTitleMark*>(folderMark_)->setFolder(*open);
  }
  title_->setContent(labelContent(biz_ ? titleText() : (boardText("stockTab", "").isEmpty() ? QStringLiteral("Products") : boardText("stockTab", "")),
                                  fontPx(19, 800), t.ink));
  // The page of a folder that is gone, or not found while the folders still load,
  // offers nothing: no count, no filter, no search.
  const bool waiting = biz_ && access && args_.folderId && !foldersLoaded_;
  const bool gone = folderGone() || waiting;
  const QString sub = biz_ && !gone ? subtitleText() : QString();
  subtitle_->setContent(labelContent(sub, fontPx(12, 600), t.muted));
  subtitle_->setVisible(!sub.isEmpty());
  filterBtn_->setVisible(access && !selecting_ && !gone);
  // The convert banner stands at the top level only while not selecting.
  bannerHolder_->setVisible(convertBanner_ && convertBanner_->offered() && !selecting_);
  filterBtn_->setCount(filter_.activeCount());
  moreBtn_->setVisible(access && !selecting_ && !args_.folderId);
  moreBtn_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/more_vert"), 22, t.ink)));

  search_->setPlaceholderText(s[Txt::searchNameOrBarcode]);
  scanBtn_->setToolTip(s[Txt::scanBarcode]);
  scanBtn_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/qr_code_2"), 22, t.ink)));
  // Inside a folder the search box stands open, because the tools row with its search tool is
  // shown at the top level only; there it follows searchOpen_.
  searchBox_->setVisible(access && !selecting_ && !gone && (args_.folderId || searchOpen_));
  renderTools();

  summaryCard_->setVisible(access && narrowed && !selecting_);
  if (summaryCard_->isVisible()) {
    const ProductBoardSummary sum = summary_.value_or(ProductBoardSummary{});
    // Until a summary arrives the card gets an empty one and no value, so a missing figure is not
    // passed off as a worth of zero.
    summaryCard_->setFigures(sum, perm(QStringLiteral("view_cost")) && summary_ ? std::optional<QString>(formatPaisa(sum.valuePaisa, currency_))
                                                                              : std::nullopt);
  }
  renderChips();
  // The chips stay while selecting: what narrows the rows can still be seen and cleared.
  chips_->setVisible(access && filter_.active());
  renderFolders();
  renderBulkBar();

  // The page under the header: the list, or one message.
  QString message;
  // Assigned inside the condition below, so it stays false when there is no business, no access or
  // the folder is gone. It also needs a first delivery of rows, so a board still loading does not
  // claim to be empty.
  bool emptyBoard = false;
  if (!biz_) message = QString();
  else if (!access) message = boardText("noAccessProducts", "You do not have access to products");
  else if (folderGone())
    message = boardText("folderGone", "This folder is gone");
  else if ((emptyBoard = model_->rowCount() == 0 && scope_.foldersShown.isEmpty() && deliveries_ > 0))
    message = narrowed         ? boardText("noProductMatch", "Nothing found")
              : args_.folderId ? boardText("folderEmptyTitle", "This folder is empty")
                               : s[Txt::noProductsYet];
  // Before the first delivery the message is empty too, so the list is shown with no rows in it.
  const bool listShown = message.isEmpty() && biz_ && access && !waiting;
  folderWait_->setVisible(waiting);
  folderWait_->setColor(t.accent);
  list_->setVisible(listShown);
  tableHeader_->setVisible(listShown && look_.table && model_->rowCount() > 0);
  // "Products" over the products, unless merged with the folders; on a wide window only
  // when folders stand beside the table.
  productsLabel_->setVisible(listShown && folderPlace_ != BoardFolderPlace::merged && model_->rowCount() > 0 &&
                             (!look_.table || !scope_.foldersShown.isEmpty()));
  static_cast<BoardSectionLabel*>(productsLabel_)->alignToTable = look_.table;
  productsLabel_->update();
  tableHeader_->update();
  message_->setVisible(!listShown && !waiting);
  message_->setText(message);
  const bool locked = biz_ && !access;
  lockIcon_->setVisible(locked);
  if (locked) lockIcon_->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/lock"), 44, t.muted, devicePixelRatioF()));
  // The empty board: its picture (the folder's own tile inside a folder, else the box
  // sign), the bold title and, unless narrowed, the muted line under it.
  message_->setFont(fontPx(15, emptyBoard ? 700 : 600));
  emptyArt_->setVisible(emptyBoard);
  if (emptyBoard) {
    // Stays unset at the top level and when a filter narrows the board, which leads to the general
    // picture instead of the folder's tile.
    std::optional<db::ProductFolder> here;
    if (args_.folderId && !narrowed)
      for (const db::ProductFolder& f : folders_)
        if (f.id() == *args_.folderId) here = f;
    emptyArt_->setPixmap(productsEmptyArt(here, t, devicePixelRatioF()));
  }
  const QString emptySub = !emptyBoard || narrowed ? QString()
                      : args_.folderId        ? boardText("folderEmptySub", "Add a product, or make a folder inside it.")
                                              : boardText("addProductsSub", "Add products to sell them inside a khata.");
  messageSub_->setText(emptySub);
  messageSub_->setVisible(!emptySub.isEmpty());
  QPalette subInk = messageSub_->palette();
  subInk.setColor(QPalette::WindowText, t.muted);
  messageSub_->setPalette(subInk);
  // On the empty board the message gives up its stretch, so it takes no spare height between the
  // picture above and the lines and doors that belong with it; otherwise it fills the page and
  // stands in its middle.
  bodyCol_->setStretchFactor(message_, emptyBoard ? 0 : 1);
  const bool rootDoors = emptyBoard && !narrowed && !args_.folderId;
  // A narrowed board offers no doors, since its products may just be filtered out. Inside a folder
  // each door depends on its own right, so one, both or neither may show.
  const bool productDoor = emptyBoard && !narrowed && args_.folderId && perm(QStringLiteral("add_product"));
  const bool folderDoor = emptyBoard && !narrowed && args_.folderId && perm(QStringLiteral("edit_product"));
  const bool doors = rootDoors || productDoor || folderDoor;
  scanDoor_->setVisible(rootDoors);
  typeDoor_->setVisible(rootDoors);
  folderProductDoor_->setVisible(productDoor);
  folderFolderDoor_->setVisible(folderDoor);
  doors_->setVisible(doors);
  doorsTail_->setVisible(doors || emptyBoard);
  message_->setAlignment(emptyBoard || locked ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignCenter);
  if (doors) {
    scanDoor_->setContent(QStringLiteral("round/qr_code_2"), boardText("emptyDoorScan", "Scan and add"),
                          boardText("emptyDoorScanSub", "Scan a barcode, then create the product from it."));
    typeDoor_->setContent(QStringLiteral("round/edit"), boardText("emptyDoorType", "Write it myself"),
                          boardText("emptyDoorTypeSub", "The full product form."));
    folderProductDoor_->setContent(QStringLiteral("round/add"), s[Txt::addProduct],
                                   boardText("emptyDoorTypeSub", "The full product form."));
    folderFolderDoor_->setContent(QStringLiteral("round/create_new_folder"), boardText("folderNew", "New folder"),
                                  boardText("folderNewSub", "Keep things together inside it."));
  }
  // The empty board's title reads in the ink colour over its muted line; the other
  // messages stand alone in the muted colour.
  QPalette mp = message_->palette();
  mp.setColor(QPalette::WindowText, emptyBoard ? t.ink : t.muted);
  message_->setPalette(mp);
  // Wider than the method whose name it shares: it is also true while the folders load, so the add
  // buttons wait until the folder is known to exist.
  const bool folderGone = waiting || message == boardText("folderGone", "This folder is gone");
  addBtn_->setVisible(access && !selecting_ && perm(QStringLiteral("add_product")) && !folderGone);
  addBtn_->setText(boardText("fabProduct", "Product"));
  addBtn_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/add"), 20, t.onBrand)));
  folderBtn_->setVisible(access && !selecting_ && perm(QStringLiteral("edit_product")) && !folderGone);
  folderBtn_->setText(boardText("fabFolder", "Folder"));
  folderBtn_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/create_new_folder"), 20, t.primary)));
  // Each label at most (width - 154) / 2 points, 40 to 220, shortened with an ellipsis.
  const int labelMax = std::clamp((width() - 154) / 2, 40, 220);
  for (QPushButton* b : {addBtn_, folderBtn_}) {
    // The full text was set again just above, so a label shortened on a narrow window comes back
    // whole once there is room. The buttons must have their final size before placeFabs()
    // positions them.
    b->setText(b->fontMetrics().elidedText(b->text(), Qt::ElideRight, labelMax));
    b->adjustSize();
  }
  placeFabs();
  // The last entry clears the floating buttons; with products first the folders under
  // the list keep that room instead.
  const int fabPad = boardFabPadFor(look_.scale, look_.textScale);
  static_cast<BoardListView*>(list_)->setFoot(folderPlace_ == BoardFolderPlace::below ? 12 : fabPad);
  layoutGrid();
  // layoutGrid() returns early when the form is unchanged, so rows that moved need a layout of
  // their own. The flag is read and cleared in one step, so the layout is not repeated on the next
  // render.
  if (std::exchange(rowsMoved_, false)) list_->doItemsLayout();
  list_->viewport()->update();
  // Sent last, so that listeners find the board already in its new state.
  emit boardChanged();
}

}  // namespace qirvane
