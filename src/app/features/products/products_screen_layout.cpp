// The products board's building: the bar, tools, search, folders, list, table header,
// summary, bulk bar and floating buttons, and where the floating buttons stand.
#include "features/products/products_screen.h"

#include "features/products/products_board_parts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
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

namespace {
}  // namespace

// ---- building ----------------------------------------------------------------------

void ProductsScreen::buildUi() {
  // The order of the addWidget() calls on this column is the order on the page, from the title bar
  // down to the bulk bar. Most parts are made hidden and take no room until a render shows them.
  // The floating buttons are left out of it and placed by placeFabs().
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);

  bar_ = new QWidget(this);
  bar_->setObjectName(QStringLiteral("productsBar"));
  bar_->setFixedHeight(62);
  barRow_ = new QHBoxLayout(bar_);
  barRow_->setContentsMargins(8, 4, 8, 4);
  barRow_->setSpacing(4);
  auto* titles = new QWidget(bar_);
  auto* tl = new QVBoxLayout(titles);
  tl->setContentsMargins(8, 0, 0, 0);
  tl->setSpacing(0);
  title_ = new AutoText(titles);
  title_->setObjectName(QStringLiteral("productsTitle"));
  subtitle_ = new AutoText(titles);
  subtitle_->setObjectName(QStringLiteral("productsSubtitle"));
  // The stretch above and the one after the subtitle keep the two texts together in the middle of
  // the bar's height, also when the subtitle is hidden.
  tl->addStretch(1);
  tl->addWidget(title_);
  tl->addWidget(subtitle_);
  tl->addStretch(1);
  folderMark_ = new FolderTitleMark(bar_);
  folderMark_->hide();
  barRow_->addWidget(folderMark_);
  // The titles take all the spare width, which pushes the filter and menu buttons to the far end.
  barRow_->addWidget(titles, 1);
  filterBtn_ = new WalletFilterButton(0, [this] { openFilters(); }, bar_);
  filterBtn_->setObjectName(QStringLiteral("productsFilterBtn"));
  barRow_->addWidget(filterBtn_);
  moreBtn_ = new QPushButton(bar_);
  moreBtn_->setObjectName(QStringLiteral("productsMoreBtn"));
  moreBtn_->setProperty("qirvaneButton", QStringLiteral("text"));
  moreBtn_->setFixedSize(40, 40);
  // The entries are built at each tap, so they follow the permissions and the language of that
  // moment.
  connect(moreBtn_, &QPushButton::clicked, this, [this] { spawn(showActionSheet(this, menuActions()), this, QStringLiteral("menu")); });
  barRow_->addWidget(moreBtn_);
  col->addWidget(bar_);

  // Inside a folder: where it stands in the tree, each level above a tap away.
  crumbs_ = new QScrollArea(this);
  crumbs_->setObjectName(QStringLiteral("folderCrumbs"));
  crumbs_->setFrameShape(QFrame::NoFrame);
  crumbs_->setWidgetResizable(true);
  // With both scroll bars off, a path wider than the window can still be scrolled, but no bar
  // covers part of the 44-point strip.
  crumbs_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  crumbs_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  crumbs_->setFixedHeight(44);
  crumbs_->hide();
  col->addWidget(crumbs_);

  // Under the title: the folder-conversion banner, then the tools row (the board's top only).
  bannerHolder_ = new QWidget(this);
  bannerHolder_->setObjectName(QStringLiteral("productsBannerHolder"));
  auto* bhl = new QVBoxLayout(bannerHolder_);
  bhl->setContentsMargins(12, 4, 12, 4);
  bannerHolder_->hide();
  col->addWidget(bannerHolder_);

  toolsRow_ = new QWidget(this);
  toolsRow_->setObjectName(QStringLiteral("productsToolsRow"));
  auto* trl = new QHBoxLayout(toolsRow_);
  trl->setContentsMargins(8, 0, 8, 4);
  auto* toolsLine = new QWidget(toolsRow_);
  toolsLine->setMaximumWidth(520);
  auto* tll = new QHBoxLayout(toolsLine);
  tll->setContentsMargins(0, 0, 0, 0);
  tll->setSpacing(0);
  // Makes one tool, gives it an equal share of the line and records it in tools_, in the order of
  // the calls. The button is returned so that the alerts tool can carry its dot.
  const auto tool = [this, toolsLine, tll](const char* key, std::function<void()> action) {
    auto* b = new BoardTool(key, toolsLine);
    connect(b, &QAbstractButton::clicked, this, std::move(action));
    tll->addWidget(b, 1);
    tools_ << b;
    return b;
  };
  const auto push = [this](const char* route) {
    return [this, route] {
      // A tap that arrives when the board is no longer on screen opens nothing, so no page is
      // pushed on top of another screen.
      if (isVisible()) AppRouter::instance().pushLocation(QString::fromLatin1(route));
    };
  };
  tool("productsToolSearch", [this] { toggleSearch(); });
  tool("productsToolScan", [this] { scanFind(); });
  tool("productsToolStockIn", push("/products/stock-in"));
  // The dot is built on the button itself, so it moves and hides with it. It starts hidden, until
  // the board has something to show by it.
  alertsDot_ = new ToolDot(tool("productsToolAlerts", push("/products/alerts")));
  alertsDot_->hide();
  tool("productsToolVariations", push("/products/variations"));
  // Centred: the two stretches share what the line leaves past its 520 points.
  trl->addStretch(1);
  // The weights are 1, 100 and 1. In an 816-point window the margins leave 800, the line stops at
  // its maximum of 520 and the stretches get 140 each. In a narrow one the line is under its
  // maximum and takes nearly all of the width.
  trl->addWidget(toolsLine, 100);
  trl->addStretch(1);
  col->addWidget(toolsRow_);

  searchBox_ = new QWidget(this);
  auto* sl = new QHBoxLayout(searchBox_);
  sl->setContentsMargins(12, 4, 12, 6);
  search_ = new QLineEdit(searchBox_);
  search_->setObjectName(QStringLiteral("productsSearch"));
  search_->setMinimumHeight(40);
  search_->addAction(QIcon(IconRegistry::pixmap(QStringLiteral("round/search"), 20, sky().muted)), QLineEdit::LeadingPosition);
  sl->addWidget(search_, 1);
  // Clearing searches at once with an empty text instead of going through the typing delay, then
  // takes the focus away from whichever widget has it.
  sl->addWidget(new SearchClearButton(search_, [this] {
    searchNow(QString());
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
  }, searchBox_));
  scanBtn_ = new QPushButton(searchBox_);
  scanBtn_->setObjectName(QStringLiteral("productsScanBtn"));
  scanBtn_->setProperty("qirvaneButton", QStringLiteral("text"));
  scanBtn_->setFixedSize(40, 40);
  scanBtn_->setIconSize(QSize(22, 22));
  connect(scanBtn_, &QPushButton::clicked, this, [this] { scanFind(); });
  sl->addWidget(scanBtn_);
  // Each keystroke starts the wait over, so a search runs after a pause in typing and not for
  // every letter. textEdited is sent for the user's typing only; text set by code does not start
  // the wait.
  connect(search_, &QLineEdit::textEdited, this, [this] { searchWait_.restart(); });
  // Lets eventFilter() see presses on the box around the field, so that the margins focus it too.
  searchBox_->installEventFilter(this);
  col->addWidget(searchBox_);

  summaryCard_ = new ProductsSummaryCard(this);
  summaryCard_->setObjectName(QStringLiteral("productsSummaryCard"));
  col->addWidget(summaryCard_);

  chips_ = new ActiveFilterChips(this);
  col->addWidget(chips_);


  // Under the header one view scrolls everything the board holds: the folders above the
  // products (or below them), the heading, the rows, or the empty board; the folders go
  // out of sight with the rows. The list grows to its rows and never scrolls by itself.
  boardScroll_ = new QScrollArea(this);
  boardScroll_->setObjectName(QStringLiteral("productsBoardScroll"));
  boardScroll_->setFrameShape(QFrame::NoFrame);
  // The body follows the width of the view, so folders and rows lay themselves out to the window
  // and no sideways scrolling is needed.
  boardScroll_->setWidgetResizable(true);
  boardScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* body = new QWidget(boardScroll_);
  body->setObjectName(QStringLiteral("productsBoardBody"));
  bodyCol_ = new QVBoxLayout(body);
  bodyCol_->setContentsMargins(0, 0, 0, 0);
  bodyCol_->setSpacing(0);
  foldersRow_ = new QWidget(body);
  foldersRow_->setObjectName(QStringLiteral("productsFolders"));
  auto* fl = new QVBoxLayout(foldersRow_);
  fl->setContentsMargins(12, 4, 12, 4);
  folderSection_ = new ProductFolderSection(foldersRow_);
  // The section only reports what was tapped, through these three callbacks; opening, menus and
  // adding folders remain with the board.
  folderSection_->onOpen = [this](const QString& id) { openFolder(id); };
  folderSection_->onMenu = [this](const QString& id) { openFolderMenu(id); };
  folderSection_->onSuggest = [this](const FolderSuggestion& s) { addSuggestedFolder(s); };
  fl->addWidget(folderSection_);
  bodyCol_->addWidget(foldersRow_);

  // The first function gives the model the product's id as the identity of a row. The second
  // answers only the text roles with the name, which also serves screen readers; the picture of
  // the row is the delegate's work, drawn from the product itself.
  model_ = new ProductBoardModel(
      nullptr, [](const db::Product& p) { return p.id(); },
      [](const db::Product& p, int role) -> QVariant {
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return p.name();
        return {};
      },
      this);
  productsLabel_ = new BoardSectionLabel(body);
  bodyCol_->addWidget(productsLabel_);
  productsLabel_->hide();
  // The table's header stays above the scrolling view.
  tableHeader_ = new ProductTableHeader(&look_, this);
  tableHeader_->setObjectName(QStringLiteral("productsTableHeader"));
  // Added to the outer column before boardScroll_ is, which is what puts the header above the
  // scrolling view although it is created among the body's widgets. Moving this line below that
  // call would put the header under the list.
  col->addWidget(tableHeader_);
  tableHeader_->hide();

  list_ = new BoardListView(body);
  list_->setObjectName(QStringLiteral("productsList"));
  // The rows stand on the board's own ground, as the folders over them do.
  list_->viewport()->setAutoFillBackground(false);
  // The entries are laid out again when the width changes, so a grid finds its new number of
  // columns.
  list_->setResizeMode(QListView::Adjust);
  list_->setModel(model_);
  // A change of rows only raises a flag here. One update may send several of these signals, and
  // they all fold into a single mark instead of a measuring of the list for each.
  const auto shapeChanged = [this] { rowsMoved_ = true; };
  connect(model_, &QAbstractItemModel::rowsInserted, this, shapeChanged);
  connect(model_, &QAbstractItemModel::rowsRemoved, this, shapeChanged);
  connect(model_, &QAbstractItemModel::rowsMoved, this, shapeChanged);
  connect(model_, &QAbstractItemModel::modelReset, this, shapeChanged);
  // A compact board with its order "Together" shows the level's folders as the first
  // entries of the same list or grid: their model, then the products'.
  folderModel_ = makeBoardFolderModel(this);
  // The proxy puts its sources one after the other, so the order of the addSourceModel() calls
  // decides what comes first. With 2 folders and 5 products, rows 0 and 1 are folders and rows 2
  // to 6 are products.
  mergedModel_ = new QConcatenateTablesProxyModel(this);
  mergedModel_->addSourceModel(folderModel_);
  mergedModel_->addSourceModel(model_);
  connect(mergedModel_, &QAbstractItemModel::rowsInserted, this, shapeChanged);
  connect(mergedModel_, &QAbstractItemModel::rowsRemoved, this, shapeChanged);
  connect(mergedModel_, &QAbstractItemModel::rowsMoved, this, shapeChanged);
  connect(mergedModel_, &QAbstractItemModel::modelReset, this, shapeChanged);
  merged_.folders = folderModel_;
  // The list of cards with ads on: an ad slot after every nine products, the folders of
  // a merged list ahead of them.
  adSlots_ = new ProductAdSlotsModel(model_, this);
  // The same folders again, this time ahead of the products with ad slots. Row numbers therefore
  // differ between the models the list may show, and a row must be turned into an id through
  // entryAt() and not by indexing model_.
  mergedAdModel_ = new QConcatenateTablesProxyModel(this);
  mergedAdModel_->addSourceModel(folderModel_);
  mergedAdModel_->addSourceModel(adSlots_);
  // The casts give both pointers one type, which the braced list needs before the loop can go over
  // it.
  for (QAbstractItemModel* m : {static_cast<QAbstractItemModel*>(adSlots_), static_cast<QAbstractItemModel*>(mergedAdModel_)}) {
    connect(m, &QAbstractItemModel::rowsInserted, this, shapeChanged);
    connect(m, &QAbstractItemModel::rowsRemoved, this, shapeChanged);
    connect(m, &QAbstractItemModel::modelReset, this, shapeChanged);
  }
  // The container is dereferenced here without a test, so it has to be set before buildUi() runs.
  // The thumbnail cache and the listener below need it too.
  ads_ = new InFeedAdSource(*container_, this);
  delegate_ = new ProductEntryDelegate(model_, &look_, list_);
  // The delegate gets the address of merged_, as it does of look_, so it reads their present state
  // at each paint and needs no call when they change. Both must live as long as it paints.
  delegate_->setMerged(&merged_);
  delegate_->trackHover(list_);
  delegate_->setAdSlots(adSlots_, ads_);
  auto* thumbs = new ProductThumbCache(*container_, this);
  delegate_->setThumbs(thumbs);
  // A picture that has arrived changes no row's height, so a repaint is enough; the ads below need
  // a new layout first.
  connect(thumbs, &ProductThumbCache::arrived, this, [this] { list_->viewport()->update(); });
  list_->setItemDelegate(delegate_);
  // A banner that comes or goes changes the height of the ad slots.
  connect(ads_, &InFeedAdSource::changed, this, [this] {
    // The layout has to come before the repaint, because the rows after a slot move when its
    // height changes.
    list_->doItemsLayout();
    list_->viewport()->update();
  });
  // The new value is not used here; the render reads the setting again and picks the model that
  // fits.
  container_->listen(showAdsProvider, this, [this](bool&) { scheduleRender(); });
  // A long press on the desktop is the right click (or the context-menu key).
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    const QModelIndex idx = list_->indexAt(pos);
    // A right click on the empty ground past the last row has no index and opens no menu.
    if (!idx.isValid()) return;
    // At most one of the two ids leads to an action, with the folder looked at first. An entry
    // that gives neither, being no folder and no product, is ignored.
    const auto [folderId, productId] = entryAt(idx);
    if (!folderId.isEmpty()) openFolderMenu(folderId);
    else if (!productId.isEmpty()) rowLongPress(productId);
  });
  connect(list_, &QListView::clicked, this, [this](const QModelIndex& idx) {
    if (!idx.isValid()) return;
    const auto [folderId, productId] = entryAt(idx);
    if (!folderId.isEmpty()) {
      // The same click picks or opens, depending on the mode. Folders and products are toggled in
      // separate sets, so both can be part of one selection.
      if (selecting_) toggleFolderSelect(folderId);
      else openFolder(folderId);
    } else if (!productId.isEmpty()) {
      if (selecting_) toggleSelect(productId);
      else openProduct(productId);
    }
  });
  bodyCol_->addWidget(list_);

  // The bar along the bottom while selecting: "Select all" and the actions.
  bulkBar_ = new QWidget(this);
  bulkBar_->setObjectName(QStringLiteral("productsBulkBar"));
  auto* bbCol = new QVBoxLayout(bulkBar_);
  bbCol->setContentsMargins(0, 0, 0, 0);
  bbCol->setSpacing(0);
  // A widget one point high serves as the dividing line. It needs autoFillBackground, since its
  // colour is nothing but the palette's window colour, set in renderBulkBar().
  bulkLine_ = new QWidget(bulkBar_);
  bulkLine_->setFixedHeight(1);
  bulkLine_->setAutoFillBackground(true);
  bbCol->addWidget(bulkLine_);
  auto* bb = new QHBoxLayout;
  bbCol->addLayout(bb);
  bb->setContentsMargins(12, 8, 12, 10);
  bb->setSpacing(8);
  selectAllBtn_ = new QPushButton(bulkBar_);
  selectAllBtn_->setObjectName(QStringLiteral("productsSelectAll"));
  selectAllBtn_->setProperty("qirvaneButton", QStringLiteral("text"));
  selectAllBtn_->setCheckable(true);
  selectAllBtn_->setFixedSize(44, 44);
  // Qt flips a checkable button before clicked is sent, so its own state must not be taken for the
  // selection. toggleSelectAll() works from the picks, and the render then sets the tick to match
  // them.
  connect(selectAllBtn_, &QPushButton::clicked, this, [this] { toggleSelectAll(); });
  bb->addWidget(selectAllBtn_);
  bb->addStretch(1);
  bulkActionsBtn_ = new QPushButton(bulkBar_);
  bulkActionsBtn_->setObjectName(QStringLiteral("productsBulkActions"));
  bulkActionsBtn_->setProperty("qirvaneButton", QStringLiteral("filled"));
  bulkActionsBtn_->setMinimumHeight(44);
  connect(bulkActionsBtn_, &QPushButton::clicked, this, [this] { spawn(openBulkSheet(), this, QStringLiteral("bulk sheet")); });
  bb->addWidget(bulkActionsBtn_);
  // Starts hidden; renderBulkBar() shows it while selecting, if the account has access.
  bulkBar_->hide();

  // Without access a lock stands over the message; the two meet in the middle.
  lockIcon_ = new QLabel(body);
  lockIcon_->setObjectName(QStringLiteral("productsLockIcon"));
  lockIcon_->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
  bodyCol_->addWidget(lockIcon_, 1);
  lockIcon_->hide();
  // The empty board's picture over its title, in the same place.
  emptyArt_ = new QLabel(body);
  emptyArt_->setObjectName(QStringLiteral("productsEmptyArt"));
  emptyArt_->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
  bodyCol_->addWidget(emptyArt_, 1);
  emptyArt_->hide();
  // A folder route waits for the folders in the middle of the page.
  folderWait_ = new TurningRing(body, 32);
  folderWait_->setObjectName(QStringLiteral("productsFolderWait"));
  folderWait_->setColor(sky().accent);
  // The ring keeps its own size in the middle of a cell that stretches with the page; without the
  // alignment the cell would stretch the ring instead.
  bodyCol_->addWidget(folderWait_, 1, Qt::AlignCenter);
  folderWait_->hide();
  message_ = new QLabel(body);
  message_->setObjectName(QStringLiteral("productsMessage"));
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);
  message_->setFont(fontPx(15, 600));
  message_->setContentsMargins(24, 24, 24, 24);
  // The message stretches like the icon cells above it, so a picture resting on the bottom of its
  // cell and the text in the next cell share the height evenly.
  bodyCol_->addWidget(message_, 1);
  message_->hide();
  messageSub_ = new QLabel(body);
  messageSub_->setObjectName(QStringLiteral("productsMessageSub"));
  messageSub_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  messageSub_->setWordWrap(true);
  messageSub_->setFont(fontPx(13, 400));
  messageSub_->setContentsMargins(24, 0, 24, 8);
  // No stretch here: the second text takes only the height it needs and stays directly under the
  // message's cell.
  bodyCol_->addWidget(messageSub_);
  messageSub_->hide();
  // The empty board's doors at the root: scan and add, or the full form.
  doors_ = new QWidget(body);
  doors_->setObjectName(QStringLiteral("productsEmptyDoors"));
  auto* dl = new QVBoxLayout(doors_);
  dl->setContentsMargins(16, 8, 16, 8);
  dl->setSpacing(10);
  // Makes a door in the shared column and returns it, so that its text and visibility can be set
  // later. The highlighted one of a pair gets the filled style and the other the outlined style.
  const auto door = [this, dl](const char* key, bool highlighted, std::function<void()> action) {
    auto* b = new BoardDoor(doors_, highlighted);
    b->setObjectName(QString::fromLatin1(key));
    b->setProperty("qirvaneButton", highlighted ? QStringLiteral("filled") : QStringLiteral("outlined"));
    connect(b, &QPushButton::clicked, this, std::move(action));
    dl->addWidget(b, 0, Qt::AlignHCenter);
    return b;
  };
  scanDoor_ = door("productsEmptyDoorScan", true, [this] { scanFill(); });
  typeDoor_ = door("productsEmptyDoorType", false, [] { AppRouter::instance().pushLocation(QStringLiteral("/product/new")); });
  // Inside an empty folder: a product or a folder made in it.
  folderProductDoor_ = door("folderEmptyDoorProduct", true, [this] {
    // The folder is read at the tap, not when the door is made, so it is the one the board shows
    // then. The test is needed because reading an empty optional is undefined.
    if (args_.folderId)
      AppRouter::instance().pushLocation(QStringLiteral("/product/new?folderId=") + QString::fromUtf8(QUrl::toPercentEncoding(*args_.folderId)));
  });
  folderFolderDoor_ = door("folderEmptyDoorFolder", false, [this] {
    if (args_.folderId) AppRouter::instance().pushLocation(newFolderRoute(args_.folderId));
  });
  bodyCol_->addWidget(doors_);
  doors_->hide();
  doorsTail_ = new QWidget(body);
  // An empty part with the same stretch as the message. It balances the space above, so text and
  // doors stand near the middle instead of the doors being pushed to the lower edge.
  bodyCol_->addWidget(doorsTail_, 1);
  doorsTail_->hide();
  // A short board leaves the rest of the view empty under its last entry.
  bodyCol_->addStretch(0);
  // The body is handed over once its layout is filled, as QScrollArea expects the layout to be
  // there already. From here on the scroll area owns it.
  boardScroll_->setWidget(body);
  // The only part of the outer column with a stretch, so all the height the other parts leave goes
  // to the board.
  col->addWidget(boardScroll_, 1);
  // Made earlier but added last, which is what puts it along the bottom. Since it is in the column
  // and not floating, the scrolling view gets shorter while it shows and no row is hidden behind
  // it.
  col->addWidget(bulkBar_);

  addBtn_ = new QPushButton(this);
  addBtn_->setObjectName(QStringLiteral("productAddFab"));
  addBtn_->setProperty("qirvaneButton", QStringLiteral("filled"));
  addBtn_->setMinimumHeight(48);
  connect(addBtn_, &QPushButton::clicked, this, [this] {
    // At the root the route has no query. Inside a folder with the id "f1" it becomes
    // /product/new?folderId=f1, so the form knows where the product was started.
    QString route = QStringLiteral("/product/new");
    if (args_.folderId) route += QStringLiteral("?folderId=") + QString::fromUtf8(QUrl::toPercentEncoding(*args_.folderId));
    AppRouter::instance().pushLocation(route);
  });
  // A new folder here (inside the folder shown), in the quieter tint.
  folderBtn_ = new QPushButton(this);
  folderBtn_->setObjectName(QStringLiteral("folderNewButton"));
  folderBtn_->setProperty("qirvaneButton", QStringLiteral("outlined"));
  folderBtn_->setMinimumHeight(48);
  // Here the optional is passed on as it is, with no test: at the root it is empty, and the route
  // is made for a folder without a parent.
  connect(folderBtn_, &QPushButton::clicked, this, [this] { AppRouter::instance().pushLocation(newFolderRoute(args_.folderId)); });
  folderBtn_->hide();
}

// The floating buttons along the lower end: the product's at the corner, the folder's
// before it, 10 points apart.
void ProductsScreen::placeFabs() {
  // A resize can come before buildUi() has made the buttons, and there is nothing to place then.
  // folderBtn_ needs no test of its own if this runs after building.
  if (!addBtn_) return;
  // right is the edge the next button ends at. In a window 400 wide it starts at 384: an add
  // button 130 wide stands at 254, right drops to 244, and a folder button 120 wide stands at 124,
  // which leaves 10 between them.
  int right = width() - 16;
  for (QPushButton* b : {addBtn_, folderBtn_}) {
    // isHidden() looks at the button's own flag only. isVisible() would also be false before the
    // window shows, and the buttons would miss their first placing. A hidden button takes no room,
    // so the folder's can move into the corner.
    if (b->isHidden()) continue;
    // Short labels still give a button of at least 120 by 48; longer ones widen it.
    const QSize hint = b->sizeHint().expandedTo(QSize(120, 48));
    b->setGeometry(right - hint.width(), height() - hint.height() - 16, hint.width(), hint.height());
    // The buttons overlap the scrolling view, so they are lifted over their siblings each time to
    // stay in sight and take the taps.
    b->raise();
    right -= hint.width() + 10;
  }
}

void ProductsScreen::mousePressEvent(QMouseEvent* e) {
  // A press that no child has taken arrives here, and it ends typing in the search field as a tap
  // beside the field is expected to do.
  if (search_ && search_->hasFocus()) search_->clearFocus();
  Screen::mousePressEvent(e);
}

bool ProductsScreen::eventFilter(QObject* watched, QEvent* e) {
  if (watched == searchBox_ && e->type() == QEvent::MouseButtonPress && search_ && search_->isEnabled()) {
    search_->setFocus(Qt::MouseFocusReason);
    // The press is stopped here. If it went on up to the screen, mousePressEvent() would take the
    // focus away again right after it was given. A disabled field is left to the normal handling.
    return true;
  }
  return Screen::eventFilter(watched, e);
}

void ProductsScreen::resizeEvent(QResizeEvent* e) {
  Screen::resizeEvent(e);
  // No layout holds the floating buttons, so each change of size has to move them by hand, at
  // once. The rest of the board follows in the scheduled render, as its form may depend on the new
  // width.
  placeFabs();
  scheduleRender();
}

}  // namespace qirvane
