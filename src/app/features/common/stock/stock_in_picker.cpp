/*
 * Shows a business's products and folders as a board, lets products and their types be picked into
 * lines, and hands the picked list to the caller when the page closes. The folder path, filter,
 * search text and picked lines live in logic_; restartQueries turns them into background watches,
 * whose answers reach the model through onRows, while render redraws the widgets around it.
 * Clicks, the Enter key and newly made products all go through tapProduct and add, and done closes
 * the page with the result. After a change of folder, filter or search text, restartQueries has to
 * run, or the board keeps answering the earlier question. Steps that wait for a sheet or form
 * check afterwards that the page still exists.
 */
#include "features/common/stock/stock_in_picker.h"

#include <QAction>
#include <QConcatenateTablesProxyModel>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/queries/phase5_queries.h"
#include "core/db/queries/product_queries.h"
#include "core/hooks/product_form_seam.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/stock_ops.h"
#include "core/repos/variant_repo.h"
#include "core/responsive/app_sheet.h"
#include "core/stock/product_board_query.h"
#include "core/stock/product_view_prefs.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/comms/reply_thread_page.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/list_sheet_keys.h"
#include "features/common/kit/scroll_foot.h"
#include "features/common/stock/product_board_logic.h"
#include "features/common/stock/product_filter_page.h"
#include "features/common/stock/product_folder_providers.h"
#include "features/common/stock/product_folder_section.h"
#include "features/common/stock/variant_picker.h"
#include "features/common/stock/stock_in_picker_rows.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_cards.h"
#include "features/common/money/wallet_screen_logic.h"

namespace qirvane {

using namespace controls;

namespace {

// The board's list, with room under its last row so the floating doors never cover it.
class PickListView : public FootedListView {
 public:
  // Neither the list nor its viewport fills its background, so the page's canvas shows through.
  explicit PickListView(QWidget* parent) : FootedListView(parent) {
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
  }
};


// Looks the text up at each call, so a language change shows at the next render.
QString pkText(const char* key, const char* fallback) { return keyedText(currentStrings(), key, fallback); }

}  // namespace

ItemPickerPage::ItemPickerPage(ProviderContainer& container, ItemPickConfig config, QWidget* parent)
    : Screen(parent), container_(&container), logic_(std::move(config)) {
  setObjectName(QStringLiteral("ItemPickerScreen"));
  look_.table = false;
  // The watches below end in code that uses the search field, the list and its model, so the
  // widgets have to exist first.
  buildUi();
  const QString biz = logic_.config().businessId;
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  // Rights are watched: the New item and Folder doors and the buying rates follow a right
  // given or taken while the page is open.
  for (const char* key : {"add_product", "edit_product", "view_buy_rate"})
    container.listen(hasPermProvider(QString::fromLatin1(key)), this, [this](bool&) { scheduleRender(); });
  container.listen(productFoldersProvider(biz), this, [this](AsyncCell<QList<db::ProductFolder>>& cell) {
    // While the cell holds no value, the folders already known stay in place.
    if (!cell.value().hasValue()) return;
    folders_ = cell.value().value();
    // The folders decide which folder ids the board query covers, so the rows are asked for again.
    restartQueries();
    scheduleRender();
  }, true);
  // Counts change only what is displayed, so no board query is restarted for them.
  container.listen(productFolderCountsProvider(biz), this, [this](AsyncCell<QHash<QString, qint64>>& cell) {
    if (!cell.value().hasValue()) return;
    folderCounts_ = cell.value().value();
    scheduleRender();
  }, true);
  UserPrefs& prefs = container.read(userPrefsProvider);
  for (const QString& key : {productsViewKey(biz), productsColsKey(biz), productsListSizeKey(biz), productsOrderKey(biz),
                             productsShowBuyKey(biz), productsShowSaleKey(biz), productsShowStockKey(biz), productsShowBarcodeKey(biz)}) {
    auto w = prefs.watch(key);
    // The key is captured by value: the callback outlives the loop that names it. The value itself
    // is kept in prefs_, where render looks it up.
    w->listen(this, [this, key](const std::optional<QString>& v) {
      prefs_.insert(key, v);
      scheduleRender();
    });
    prefWatches_ << w;
  }
  // The quick-add chips come from the buy list's rows, shortest first.
  ReorderQuery quick;
  quick.businessId = biz;
  // The query is copied into the task, which may run after this constructor's local is gone.
  quickWatch_ = container.read(dbProvider).watchInBackground<QList<ReorderRow>>(
      [quick](sqlite::Connection& c) { return ProductCostQueries::reorderRowsOn(c, quick); });
  quickWatch_->listen(this, [this](const QList<ReorderRow>& rows) {
    quickRows_ = rows;
    scheduleRender();
  });
  // The folder watch may already have made this call; a second one with the same question starts
  // no new read, as listKey_ still matches.
  restartQueries();
  scheduleRender();
}

ItemPickerPage::~ItemPickerPage() = default;

bool ItemPickerPage::perm(const QString& key) const { return container_ && container_->read(hasPermProvider(key)); }

QString ItemPickerPage::currency() const {
  if (!container_) return QStringLiteral("PKR");
  const QString c = walletCurrencyOf(container_->read(dbProvider), logic_.config().businessId);
  return c.isEmpty() ? QStringLiteral("PKR") : c;
}

void ItemPickerPage::buildUi() {
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  if (auto* back = bar_->findChild<QToolButton*>(QStringLiteral("walletBack"))) {
    back->setObjectName(QStringLiteral("pickBack"));
    // Drops the bar's own handler, so a click runs only this page's back(), which leaves a folder
    // before it leaves the page.
    back->disconnect();
    connect(back, &QToolButton::clicked, this, [this] { this->back(); });
  }
  // The shared filter button: the tune icon with the number of facets in force in a
  // small badge, in the bar's place for actions.
  auto* filter = new WalletFilterButton(0, [this] { openFilters(); }, bar_);
  filter->setObjectName(QStringLiteral("pickFilters"));
  filter->setToolTip(QStringLiteral("Filters"));
  // The added action only reserves the place. replaceWidget puts the filter button there and
  // returns the old layout item, which is the caller's to delete, as is the replaced button.
  QToolButton* slot = bar_->addAction(QStringLiteral("pickFiltersSlot"), QStringLiteral("round/tune"), QString());
  delete bar_->layout()->replaceWidget(slot, filter);
  delete slot;
  filterBtn_ = filter;

  auto* searchBox = new QWidget(this);
  searchBox->setObjectName(QStringLiteral("pickSearchBox"));
  auto* sl = new QHBoxLayout(searchBox);
  sl->setContentsMargins(16, 4, 16, 4);
  search_ = new QLineEdit(searchBox);
  search_->setObjectName(QStringLiteral("pickSearch"));
  search_->setMinimumHeight(40);
  searchMark_ = search_->addAction(QIcon(), QLineEdit::LeadingPosition);
  clear_ = new QToolButton(searchBox);
  clear_->setObjectName(QStringLiteral("pickSearchClear"));
  clear_->setAutoRaise(true);
  sl->addWidget(search_, 1);
  sl->addWidget(clear_);
  connect(search_, &QLineEdit::textChanged, this, [this] {
    // Typing waits a moment before the read, so each keystroke does not start one.
    searchWait_.restart();
    scheduleRender();
  });
  connect(clear_, &QToolButton::clicked, this, [this] { searchNow(QString()); });

  crumbs_ = new QWidget(this);
  crumbs_->setObjectName(QStringLiteral("pickCrumbs"));
  crumbs_->setFixedHeight(30);
  auto* cl = new QHBoxLayout(crumbs_);
  cl->setContentsMargins(16, 0, 16, 0);
  cl->setSpacing(2);

  quick_ = new QWidget(this);
  quick_->setObjectName(QStringLiteral("pickQuickAdd"));
  auto* ql = new QVBoxLayout(quick_);
  ql->setContentsMargins(16, 6, 16, 4);
  ql->setSpacing(6);
  auto* head = new QHBoxLayout;
  head->setSpacing(4);
  auto* bolt = new QLabel(quick_);
  bolt->setObjectName(QStringLiteral("pickQuickAddIcon"));
  quickLabel_ = new QLabel(quick_);
  quickLabel_->setObjectName(QStringLiteral("pickQuickAddLabel"));
  head->addWidget(bolt);
  head->addWidget(quickLabel_, 1);
  quickChips_ = new ChipFlow(quick_, 8);
  ql->addLayout(head);
  ql->addWidget(quickChips_);

  foldersArea_ = new QScrollArea(this);
  foldersArea_->setObjectName(QStringLiteral("pickFolders"));
  foldersArea_->setFrameShape(QFrame::NoFrame);
  foldersArea_->setWidgetResizable(true);
  foldersArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* foldersRow = new QWidget(foldersArea_);
  auto* fl = new QVBoxLayout(foldersRow);
  fl->setContentsMargins(12, 4, 12, 4);
  folderSection_ = new ProductFolderSection(foldersRow);
  fl->addWidget(folderSection_);
  foldersArea_->setWidget(foldersRow);
  folderSection_->onOpen = [this](const QString& id) { openFolder(id); };

  productsLabel_ = new QLabel(this);
  productsLabel_->setObjectName(QStringLiteral("pickProductsLabel"));
  // The small heading: a box mark, then the upper-cased word.
  productsLabel_->setContentsMargins(36, 6, 16, 2);
  // A child of the label, outside its layout; render moves it to x 16. Its 14 pixels and a gap of
  // 6 make up the label's left margin of 36.
  productsMark_ = new QLabel(productsLabel_);
  productsMark_->setObjectName(QStringLiteral("pickProductsMark"));
  productsMark_->setFixedSize(14, 14);

  model_ = new ProductBoardModel(nullptr, [](const db::Product& p) { return p.id(); },
                                 [](const db::Product& p, int role) -> QVariant {
                                   if (role == Qt::DisplayRole) return p.name();
                                   if (role == Qt::UserRole) return p.id();
                                   return {};
                                 },
                                 this);
  list_ = new PickListView(this);
  list_->setUniformItemSizes(false);
  list_->setObjectName(QStringLiteral("pickList"));
  list_->setResizeMode(QListView::Adjust);
  // With the board's order "mixed" the folders to show are the list's first entries:
  // their model, then the products'. Otherwise the folders' model stays empty.
  folderModel_ = makeBoardFolderModel(this);
  joined_ = new QConcatenateTablesProxyModel(this);
  joined_->addSourceModel(folderModel_);
  joined_->addSourceModel(model_);
  merged_.folders = folderModel_;
  list_->setModel(joined_);
  delegate_ = new PickEntryDelegate(model_, &look_, &logic_, list_);
  delegate_->setMerged(&merged_);
  auto* thumbs = new ProductThumbCache(*container_, this);
  delegate_->setThumbs(thumbs);
  // Thumbnails arrive after their rows are drawn; a repaint is enough, since they do not change
  // the layout.
  connect(thumbs, &ProductThumbCache::arrived, list_->viewport(), [this] { list_->viewport()->update(); });
  list_->setItemDelegate(delegate_);
  // Mouse events of a list view go to its viewport, so the filter has to sit there and not on the
  // list.
  list_->viewport()->installEventFilter(this);
  // The row editors are placed by the page, not by the list, so they have to follow each scroll.
  connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeRowEditors(); });
  // The keys start in the search; the list's current entry is theirs. Enter opens a folder
  // or picks a product into a line, as a click does, and the page stays. Tab takes them
  // to the list, where Space picks too (in the search it types a space); a click leaves
  // them in the search.
  list_->setFocusPolicy(Qt::TabFocus);
  keys_ = new ListSheetKeys(this, search_, list_, [this](int row) {
    // The row counts over both models: with 3 folders listed, row 3 is the first product. entryOf
    // tells which model is meant and the row within it.
    const BoardEntry entry = delegate_->entryOf(joined_->index(row, 0));
    if (entry.kind == BoardEntry::Kind::folder) openFolder(folderModel_->rowAt(entry.row).id());
    else if (entry.kind == BoardEntry::Kind::product)
      spawn(tapProduct(model_->rowAt(entry.row)), this, QStringLiteral("pick product"));
  });
  // Enter right after typing applies the search and picks from its rows once they are read.
  keys_->setRowsLag([this] {
    // The flush comes first, so that listKey_ already stands for the typed text. The rows lag as
    // long as the shown ones answer another question.
    searchWait_.flush();
    return listKey_ && listKey_ != shownKey_;
  });

  empty_ = new QWidget(this);
  empty_->setObjectName(QStringLiteral("pickEmpty"));
  auto* el = new QVBoxLayout(empty_);
  el->addStretch(1);
  emptyIcon_ = new QLabel(empty_);
  emptyIcon_->setObjectName(QStringLiteral("pickEmptyIcon"));
  emptyIcon_->setAlignment(Qt::AlignCenter);
  el->addWidget(emptyIcon_);
  emptyTitle_ = new QLabel(empty_);
  emptyTitle_->setObjectName(QStringLiteral("pickNothing"));
  emptyTitle_->setAlignment(Qt::AlignCenter);
  emptyTitle_->setWordWrap(true);
  emptySub_ = new QLabel(empty_);
  emptySub_->setAlignment(Qt::AlignCenter);
  emptySub_->setWordWrap(true);
  el->addWidget(emptyTitle_);
  el->addWidget(emptySub_);
  create_ = new QPushButton(empty_);
  create_->setObjectName(QStringLiteral("pickCreate"));
  create_->setProperty("qirvaneButton", QStringLiteral("outlined"));
  connect(create_, &QPushButton::clicked, this, [this] { spawn(createProduct(), this, QStringLiteral("new product")); });
  el->addWidget(create_, 0, Qt::AlignHCenter);
  // A stretch of 1 above and 2 below puts the message a third of the way down the free space.
  el->addStretch(2);

  panel_ = new QScrollArea(this);
  panel_->setObjectName(QStringLiteral("pickPickedPanel"));
  panel_->setFrameShape(QFrame::NoFrame);
  panel_->setWidgetResizable(true);
  panel_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  panelBody_ = new QWidget(panel_);
  panelLayout_ = new QVBoxLayout(panelBody_);
  panelLayout_->setContentsMargins(16, 4, 16, 4);
  panelLayout_->setSpacing(6);
  panel_->setWidget(panelBody_);

  footer_ = new QWidget(this);
  auto* ft = new QHBoxLayout(footer_);
  ft->setContentsMargins(16, 8, 16, 12);
  auto* figures = new QVBoxLayout;
  figures->setSpacing(0);
  count_ = new QLabel(footer_);
  count_->setObjectName(QStringLiteral("pickCount"));
  total_ = new QLabel(footer_);
  total_->setObjectName(QStringLiteral("pickTotal"));
  figures->addWidget(count_);
  figures->addWidget(total_);
  ft->addLayout(figures, 1);
  done_ = new QPushButton(footer_);
  done_->setObjectName(QStringLiteral("pickDone"));
  done_->setProperty("qirvaneButton", QStringLiteral("filled"));
  done_->setMinimumHeight(46);
  done_->setMinimumWidth(120);
  connect(done_, &QPushButton::clicked, this, [this] { done(); });
  ft->addWidget(done_);

  // The two floating buttons are in no layout; placeFabs gives them their place and raises them
  // over the list.
  folderFab_ = new QPushButton(this);
  folderFab_->setObjectName(QStringLiteral("pickNewFolderFab"));
  folderFab_->setProperty("qirvaneButton", QStringLiteral("outlined"));
  connect(folderFab_, &QPushButton::clicked, this, [this] { newFolder(); });
  productFab_ = new QPushButton(this);
  productFab_->setObjectName(QStringLiteral("pickNewProductFab"));
  productFab_->setProperty("qirvaneButton", QStringLiteral("filled"));
  connect(productFab_, &QPushButton::clicked, this, [this] { spawn(createProduct(), this, QStringLiteral("new product")); });
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  // Only a product opens the menu; folders and empty space do nothing.
  connect(list_, &QListView::customContextMenuRequested, this, [this](const QPoint& at) {
    const BoardEntry entry = delegate_->entryOf(list_->indexAt(at));
    if (entry.kind == BoardEntry::Kind::product) rowLongPress(model_->rowAt(entry.row));
  });

  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  l->addWidget(searchBox);
  l->addWidget(crumbs_);
  l->addWidget(quick_);
  l->addWidget(foldersArea_);
  l->addWidget(productsLabel_);
  // The list and the empty message share the same stretch, and render shows just one of them, so
  // they take the same place.
  l->addWidget(list_, 1);
  l->addWidget(empty_, 1);
  l->addWidget(panel_);
  l->addWidget(footer_);
}

// ---- reads -------------------------------------------------------------------------

void ItemPickerPage::restartQueries() {
  // Can be called after any change: each watch is compared with what is asked for now, and one
  // that still fits goes on running.
  if (!container_) return;
  AppDb& d = container_->read(dbProvider);
  const QString biz = logic_.config().businessId;
  scope_ = logic_.scope(folders_);
  const ProductFilter f = logic_.filterInForce();
  // The goods and insight facets need their ids: watched only while asked for, and the
  // board waits for them (the last rows stay).
  if (f.needsPendingIds() && !pendingWatch_) {
    // Started once and kept while the facet is on. Its answer calls this method again, which then
    // gets past the return below.
    pendingWatch_ = Phase5Queries(d).watchPendingStockProductIds(biz);
    pendingWatch_->listen(this, [this](const QSet<QString>& ids) {
      pendingIds_ = ids;
      restartQueries();
    });
  } else if (!f.needsPendingIds()) {
    // Dropping the ids with the watch keeps old ones from being applied when the facet is switched
    // on again.
    pendingWatch_.reset();
    pendingIds_.reset();
  }
  if (f.needsTopIds() && !topWatch_) {
    topWatch_ = Phase5Queries(d).watchTopSoldProductIds(biz);
    topWatch_->listen(this, [this](const QStringList& ids) {
      topIds_ = ids;
      restartQueries();
    });
  } else if (!f.needsTopIds()) {
    topWatch_.reset();
    topIds_.reset();
  }
  // Returns before any key is touched, so the rows on show and their watch stay until the ids
  // come.
  if (f.needsPendingIds() && !pendingIds_) return;
  const ProductIdArms arms = productIdArms(f, pendingIds_.value_or(QSet<QString>()), topIds_.value_or(QStringList()));
  const std::optional<QStringList> idsIn = logic_.narrowIds(arms.idsIn);
  const auto key = ProductBoardQuery::make(biz, f, scope_.folderIds, idsIn, arms.idsOut, scope_.unfiledOnly);
  const ProductBoardFilter bf = key.boardFilter();
  const QString sort = f.sort;
  const QDateTime at = now();
  // Products found by their item code alone follow the text matches. A new search text
  // drops the last one's code matches first: the text read below may answer at once.
  const QString q = logic_.query();
  // On the first call the search text is empty, like codeQuery_; the missing watch is what starts
  // the read then.
  if (q != codeQuery_ || !codeIdsWatch_) {
    codeQuery_ = q;
    codeIds_.clear();
    codeRows_.clear();
    codeKey_.reset();
    codeRowsWatch_.reset();
    // The listeners hang on this object and go with it. deleteLater takes effect only from the
    // event loop, which is why each callback also compares the question it was made for.
    if (codeScope_) codeScope_->deleteLater();
    codeScope_ = new QObject(this);
    codeIdsWatch_ = d.watchInBackground<QStringList>([biz, q](sqlite::Connection& c) { return itemCodeIdsOn(c, biz, q); });
    codeIdsWatch_->listen(codeScope_, [this, q](const QStringList& ids) {
      if (q != codeQuery_) return;
      // The found ids only say which products match by code; the call below reads their rows.
      codeIds_ = ids;
      restartQueries();
    });
  }
  if (bf != listKey_) {
    listKey_ = bf;
    if (rowsScope_) rowsScope_->deleteLater();
    rowsScope_ = new QObject(this);
    // Runs in the background, so it captures plain values and nothing of the page.
    rowsWatch_ = d.watchInBackground<QList<db::Product>>([biz, bf, sort, at](sqlite::Connection& c) {
      return Phase5Queries::productBoardOn(c, biz, ProductBoardQuery::kLimit, bf, sort, at);
    });
    // A read of an earlier question may still answer: only the current one counts.
    rowsWatch_->listen(rowsScope_, [this, bf](const QList<db::Product>& rows) {
      if (bf != listKey_) return;
      textRows_ = rows;
      // Has to be worked out before shownKey_ is overwritten in the next line.
      const bool fresh = shownKey_ != bf;
      shownKey_ = bf;
      onRows(rows);
      // Another question's rows start on their first entry; the same question's read again
      // keeps the current one.
      if (fresh) keys_->rowsChanged();
      // Told on every answer, after the model has its new rows, so that a waiting Enter picks from
      // these and not from the earlier ones.
      keys_->rowsRead();
    });
  }
  // Without idsIn there is no limit by id, and every code match counts; with it, only the ids in
  // both lists do.
  QStringList codeIds;
  for (const QString& id : codeIds_)
    if (!idsIn || idsIn->contains(id)) codeIds << id;
  if (!logic_.searching() || codeIds.isEmpty()) {
    codeKey_.reset();
    codeRowsWatch_.reset();
    // Code matches are still on the board from before; the text rows are set again without them.
    if (!codeRows_.isEmpty()) {
      codeRows_.clear();
      onRows(textRows_);
    }
    return;
  }
  // The search text is emptied and the found ids take its place. A product named "Lamp" with the
  // code "A-17" does not hold the text "A-17", so the text would filter it out again; the folder
  // and the other facets still apply.
  const auto codeQuery = ProductBoardQuery::make(biz, f.copyWith({.query = QString()}), scope_.folderIds, codeIds, arms.idsOut,
                                                 scope_.unfiledOnly);
  const ProductBoardFilter cf = codeQuery.boardFilter();
  if (cf == codeKey_) return;
  codeKey_ = cf;
  codeRowsWatch_ = d.watchInBackground<QList<db::Product>>([biz, cf, sort, at](sqlite::Connection& c) {
    return Phase5Queries::productBoardOn(c, biz, ProductBoardQuery::kLimit, cf, sort, at);
  });
  codeRowsWatch_->listen(codeScope_, [this, cf](const QList<db::Product>& rows) {
    if (cf != codeKey_) return;
    codeRows_ = rows;
    // The text rows are passed again unchanged; onRows adds the code matches behind them.
    onRows(textRows_);
  });
}

void ItemPickerPage::onRows(const QList<db::Product>& rows) {
  // Lets render tell "nothing found" from "nothing read yet", so the empty message does not flash
  // up before the first answer.
  ++deliveries_;
  QList<db::Product> all = topIds_ && !topIds_->isEmpty() ? productsByRank(rows, *topIds_) : rows;
  // A product found both ways stands once, at its text place: text rows A, B and code rows B, C
  // give A, B, C.
  QSet<QString> seen;
  for (const auto& p : all) seen.insert(p.id());
  if (logic_.searching())
    for (const auto& p : codeRows_)
      if (!seen.contains(p.id())) all << p;
  model_->setRows(all);
  // Rows differ in height with their picked lines, so new rows need a new layout and not just a
  // repaint.
  list_->doItemsLayout();
  keys_->redraw();
  scheduleRender();
}

// ---- picking -----------------------------------------------------------------------

QCoro::Task<> ItemPickerPage::tapProduct(db::Product product) {
  // The page can be destroyed while the type sheet is open; the guarded pointer tells after the
  // wait.
  QPointer<ItemPickerPage> self(this);
  if (!container_ || closing_) co_return;
  // The types are read at the moment of the tap, not along with the rows.
  const QList<db::ProductVariant> variants = VariantRepo(container_->read(dbProvider)).liveVariants(product.id());
  if (variants.isEmpty()) {
    add(product, std::nullopt);
    co_return;
  }
  auto choosing = showVariantPicker(this, *container_, product, logic_.config().outNote);
  const std::optional<db::ProductVariant> variant = co_await choosing;
  // A dismissed sheet adds nothing: a product that has types does not fall back to a line without
  // one.
  if (!self || !variant || closing_) co_return;
  add(product, *variant);
}

void ItemPickerPage::add(const db::Product& product, const std::optional<db::ProductVariant>& variant) {
  if (closing_) return;
  logic_.add(product, variant);
  // When a single item is asked for, the first pick is the answer and closes the page.
  if (!logic_.config().multi) {
    done();
    return;
  }
  // A picked line makes its product's row taller, so the heights are worked out again.
  list_->doItemsLayout();
  list_->viewport()->update();
  scheduleRender();
}

void ItemPickerPage::removeLine(const QString& key) {
  logic_.remove(key);
  list_->doItemsLayout();
  list_->viewport()->update();
  scheduleRender();
}

void ItemPickerPage::setLineQty(const QString& key, const QString& text) {
  logic_.setQtyText(key, text);
  // A typed quantity leaves the row heights to stand, so a repaint will do where add and
  // removeLine need a new layout.
  list_->viewport()->update();
  scheduleRender();
}

// Without a picked line nothing happens and the page stays. closing_ is set before the pop, so a
// second click or a type sheet that answers late neither adds a line nor closes twice.
void ItemPickerPage::done() {
  if (closing_ || logic_.lines().isEmpty()) return;
  closing_ = true;
  if (NavStack* nav = NavStack::of(this)) nav->popPage(this, QVariant::fromValue(logic_.result()));
}

// The forms are the products area's; without its door the controls that open them stay hidden.
bool ItemPickerPage::canAdd() const {
  // A pick limited to given products offers no new one. Otherwise both the right and the form's
  // door are needed.
  return !logic_.config().allowedIds && perm(QStringLiteral("add_product")) && container_ &&
         container_->read(productFormSeamProvider).newProduct;
}
bool ItemPickerPage::canMakeFolders() const {
  return !logic_.config().allowedIds && perm(QStringLiteral("edit_product")) && container_ &&
         container_->read(productFormSeamProvider).newFolder;
}

QCoro::Task<> ItemPickerPage::createProduct(std::optional<QString> copyOf) {
  QPointer<ItemPickerPage> self(this);
  // The right is asked for again, since it may have been taken after the button was drawn.
  if (!container_ || !canAdd() || closing_) co_return;
  const ProductFormSeam& forms = container_->read(productFormSeamProvider);
  // The open folder goes along to the form; copyOf names the product to copy, or none for a blank
  // form.
  auto making = forms.newProduct(this, *container_, NewProductArgs{logic_.openFolderId(), copyOf});
  const std::optional<QString> saved = co_await making;
  if (!self || !container_ || !saved) co_return;
  // The form gives back only an id, so the product is read from the database; a missing or trashed
  // one is not picked.
  const std::optional<db::Product> product = getProduct(container_->read(dbProvider), *saved);
  if (!self || !product || product->deletedAt()) co_return;
  // Takes the same way as a click, so a new product with types asks for the type too.
  co_await tapProduct(*product);
}

void ItemPickerPage::newFolder() {
  if (!container_ || !canMakeFolders()) return;
  // The new folder shows up through the watched folders; the form's answer is not needed.
  container_->read(productFormSeamProvider).newFolder(this, *container_, logic_.openFolderId());
}

void ItemPickerPage::rowLongPress(const db::Product& product) {
  if (!canAdd() || closing_) return;
  QPointer<ItemPickerPage> self(this);
  // The action runs after this call has returned, so it holds a copy of the id and a guarded
  // pointer, not the product reference.
  const QString id = product.id();
  QList<SheetAction> actions{SheetAction{QStringLiteral("round/content_copy"), pkText("duplicate", "Make a copy"), std::nullopt,
                                         [self, id] {
                                           if (self) spawn(self->createProduct(id), self, QStringLiteral("copy product"));
                                         },
                                         {}, false, QStringLiteral("pickCopy")}};
  spawn(showActionSheet(this, actions), this, QStringLiteral("copy door"));
}

// ---- places ------------------------------------------------------------------------

void ItemPickerPage::openFolder(const QString& folderId) {
  // A typed search still waiting would otherwise be applied inside the folder just opened.
  searchWait_.cancel();
  logic_.openFolder(folderId);
  {
    // Clearing the field would send textChanged and start the search wait again, so its signals
    // are held back.
    const QSignalBlocker quiet(search_);
    search_->clear();
  }
  restartQueries();
  scheduleRender();
}

void ItemPickerPage::searchNow(const QString& text) {
  {
    // The text is set silently and applied below at once, so the waiting search has nothing left
    // to do and is cancelled.
    const QSignalBlocker quiet(search_);
    search_->setText(text);
  }
  searchWait_.cancel();
  logic_.setQuery(text);
  restartQueries();
  scheduleRender();
}

void ItemPickerPage::applyFilter(const ProductFilter& f) {
  // The search text stays out of the filter; it reaches logic_ through setQuery.
  logic_.setFilter(f.copyWith({.query = QString()}));
  restartQueries();
  scheduleRender();
}

bool ItemPickerPage::canPop() {
  // Once closing_ is set the answer is yes even inside a folder; otherwise picks made in a folder
  // could not close the page.
  if (closing_ || logic_.folderPath().isEmpty()) return true;
  // Back inside a folder leaves the folder; the page stays.
  logic_.leaveFolder();
  restartQueries();
  scheduleRender();
  return false;
}

void ItemPickerPage::back() {
  if (!logic_.folderPath().isEmpty()) {
    // Called for its effect of leaving the folder; the answer is not needed.
    canPop();
    return;
  }
  // Pops without a value, which openItemPicker turns into none, so picked lines are dropped.
  if (NavStack* nav = NavStack::of(this)) nav->popPage(this);
}

void ItemPickerPage::applyTypedSearch() {
  // setQuery tells whether the text really changed; typing a letter and deleting it again within
  // the wait reads nothing.
  if (logic_.setQuery(search_->text())) {
    restartQueries();
    scheduleRender();
  }
}

void ItemPickerPage::openFilters() {
  // Applies a search still waiting, so the filter page opens over the current state.
  searchWait_.flush();
  QPointer<ItemPickerPage> self(this);
  ProductFilterPageOptions options;
  options.folderCounts = folderCounts_;
  options.showFolderGroup = logic_.folderPath().isEmpty();
  options.showRootGroups = logic_.folderPath().isEmpty();
  // Everything the coroutine needs is passed as an argument, because arguments are copied into its
  // frame, while captures would end with the temporary lambda.
  spawn(
      [](QPointer<ItemPickerPage> page, ProductFilter f, QList<db::ProductFolder> folders, ProductFilterPageOptions o) -> QCoro::Task<> {
        if (!page) co_return;
        auto showing = showProductFilterPage(page, f, folders, [page](const ProductFilter& next) {
          if (page) page->applyFilter(next);
        }, o);
        co_await showing;
      }(self, logic_.filter(), folders_, options),
      this, QStringLiteral("picker filters"));
}

bool ItemPickerPage::eventFilter(QObject* watched, QEvent* e) {
  // Acts on the release of the left button; other buttons go on to the list, which needs the right
  // one for its context menu.
  if (watched == list_->viewport() && e->type() == QEvent::MouseButtonRelease) {
    auto* m = static_cast<QMouseEvent*>(e);
    if (m->button() != Qt::LeftButton) return false;
    const QModelIndex index = list_->indexAt(m->position().toPoint());
    const BoardEntry entry = delegate_->entryOf(index);
    if (entry.kind == BoardEntry::Kind::folder) {
      openFolder(folderModel_->rowAt(entry.row).id());
      // Reported as handled, so the list does not act on the same release as well.
      return true;
    }
    if (entry.kind != BoardEntry::Kind::product) return false;
    const QRect item = list_->visualRect(index);
    // In a row only the product part picks; the lines under it have their own controls.
    if (!look_.grid && m->position().y() > PickEntryDelegate::box(item).top() + delegate_->topHeight()) return true;
    spawn(tapProduct(model_->rowAt(entry.row)), this, QStringLiteral("pick product"));
    return true;
  }
  return Screen::eventFilter(watched, e);
}

// ---- render ------------------------------------------------------------------------

void ItemPickerPage::resizeEvent(QResizeEvent* e) {
  Screen::resizeEvent(e);
  // The floating buttons are in no layout, so a new size does not move them by itself.
  placeFabs();
  scheduleRender();
}

// The floating doors stand at the bottom end, above the footer, 10 apart.
void ItemPickerPage::placeFabs() {
  // 154 is what two buttons need beside their labels: 56 each, 16 at both page edges and 10
  // between. A page 360 wide leaves 103 per label, so two buttons of 159, the gap and both edges
  // fill exactly 360.
  const int labelMax = std::clamp((width() - 154) / 2, 40, 220);
  int right = width() - 16;
  // The picked panel stands between the list and the footer, so its height is taken off too: a
  // footer at 700 with a panel of 120 gives 568.
  const int bottom = (footer_->isVisible() ? footer_->geometry().top() : height()) - 12 -
                     (panel_->isVisible() ? panel_->height() : 0);
  for (QPushButton* b : {productFab_, folderFab_}) {
    // A hidden button takes no room, so without the product door the folder door moves to the
    // edge.
    if (b->isHidden()) continue;
    // The button's own text may already be shortened; cutting from the kept full text lets the
    // label grow back on a wider page.
    const QString full = b->property("fullText").toString();
    b->setText(b->fontMetrics().elidedText(full, Qt::ElideRight, labelMax));
    const QSize size(std::min(b->sizeHint().width(), labelMax + 56), 44);
    b->setGeometry(right - size.width(), bottom - size.height(), size.width(), size.height());
    b->raise();
    right -= size.width() + 10;
  }
}

void ItemPickerPage::layoutGrid() {
  const QSize grid = look_.grid ? delegate_->tileSize(look_.viewWidth) : QSize();
  const QString sig = QString::number(look_.grid) + u'|' + QString::number(grid.width()) + u'x' + QString::number(grid.height()) + u'|' +
                      QString::number(look_.scale);
  // Called on every render, but the reset below drops the list's current entry, so it runs only
  // when the view mode, the tile size or the scale changed.
  if (sig == layoutSig_) return;
  layoutSig_ = sig;
  if (look_.grid) {
    list_->setViewMode(QListView::IconMode);
    list_->setFlow(QListView::LeftToRight);
    list_->setWrapping(true);
    list_->setMovement(QListView::Static);
    list_->setSpacing(0);
  } else {
    list_->setViewMode(QListView::ListMode);
    list_->setFlow(QListView::TopToBottom);
    list_->setWrapping(false);
  }
  // In row mode this is an invalid size, which switches the view's grid off, so rows can have
  // their own heights.
  list_->setGridSize(grid);
  // Rows grow with their picked lines; tiles all have one size.
  list_->setUniformItemSizes(look_.grid);
  list_->reset();
  list_->doItemsLayout();
}

void ItemPickerPage::render() {
  // The look_ values come first, since the tile size in layoutGrid and the delegate's drawing are
  // worked out from them.
  const SkyTokens& t = sky();
  const QString b = logic_.config().businessId;
  const bool wide = width() >= 600;
  look_.grid = productsGridFromPref(prefs_.value(productsViewKey(b)));
  look_.columns = tileGridCols(wide, tilePhoneColsFromPref(prefs_.value(productsColsKey(b))));
  look_.scale = productsListSizeScale(prefs_.value(productsListSizeKey(b)));
  // The buying rate needs both the display setting and the right; the setting alone does not show
  // it.
  look_.showBuy = productsShowOn(prefs_.value(productsShowBuyKey(b))) && perm(QStringLiteral("view_buy_rate"));
  look_.showSale = productsShowOn(prefs_.value(productsShowSaleKey(b)));
  look_.showStock = productsShowOn(prefs_.value(productsShowStockKey(b)));
  look_.showCode = productsShowOffDefault(prefs_.value(productsShowBarcodeKey(b)));
  look_.textScale = std::clamp(textScale(), 1.0, 1.7);
  look_.currency = currency();
  look_.query = logic_.query();
  watchCostFacts();
  // Before its first layout the list is 100 wide or less, so the page's width stands in. The
  // scroll bar's room is kept free even while it is hidden, so its coming and going does not
  // change the tiles: 360 with a bar of 14 leaves 344.
  look_.viewWidth = std::max(120, (list_->width() > 100 ? list_->width() : width()) - list_->verticalScrollBar()->sizeHint().width() - 2);
  layoutGrid();

  setOneLineBarTitle(bar_, logic_.title(folders_));
  bar_->retheme();
  const int active = logic_.filter().activeCount();
  static_cast<WalletFilterButton*>(filterBtn_)->setCount(active);
  filterBtn_->update();
  search_->setPlaceholderText(pkText("pickSearchHint", "Search name, barcode or code"));
  clear_->setVisible(!search_->text().isEmpty());
  clear_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 18, t.muted)));
  renderCrumbs();
  renderQuickAdd();
  renderFolders();

  const bool hasProducts = model_->rowCount() > 0;
  // Empty means that an answer came with no products and that there is no folder to show either; a
  // place holding only folders keeps the list.
  const bool none = deliveries_ > 0 && !hasProducts && scope_.foldersShown.isEmpty();
  list_->setVisible(!none);
  // With the folders mixed into the list, a products heading would stand over them as well, so it
  // is hidden.
  productsLabel_->setVisible(hasProducts && !foldersMerged_);
  productsLabel_->setText(pkText("navProducts", "Products").toUpper());
  productsLabel_->setFont(fontPx(11.5, 800));
  productsLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(t.muted.name()));
  productsMark_->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/inventory_2"), 14, t.muted, devicePixelRatioF()));
  // Centres the mark beside the text, leaving out the margins of 6 above and 2 below: a height of
  // 30 gives 6 + (30 - 8 - 14) / 2 = 10.
  productsMark_->move(16, 6 + std::max(0, (productsLabel_->height() - 8 - 14) / 2));
  searchMark_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/search"), 20, t.muted, devicePixelRatioF())));
  emptyIcon_->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/inventory_2"), 40, t.muted, devicePixelRatioF()));
  empty_->setVisible(none);
  emptyTitle_->setText(logic_.emptyTitle());
  emptyTitle_->setFont(fontPx(16, 700));
  emptySub_->setText(pkText("pickNothingSub", "Try another word, or make a new product."));
  emptySub_->setStyleSheet(QStringLiteral("color: %1;").arg(t.muted.name()));
  create_->setVisible(canAdd());
  create_->setText(pkText("createNewProduct", "Create new product"));
  create_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/add"), 18, t.accent)));
  folderFab_->setVisible(canMakeFolders());
  // The text goes into a property and not onto the button; placeFabs shortens it to fit.
  folderFab_->setProperty("fullText", pkText("fabFolder", "Folder"));
  folderFab_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/create_new_folder"), 20, t.accent)));
  productFab_->setVisible(canAdd());
  productFab_->setProperty("fullText", pkText("pickNewShort", "New item"));
  productFab_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/add"), 20, t.onBrand)));
  renderPanel();
  renderFooter();
  // Comes after the footer, the panel and the buttons are up to date, because the places depend on
  // which of them are shown.
  placeFabs();
  list_->viewport()->update();
  // Last, because the editors stand over rows whose places depend on everything above.
  placeRowEditors();
}

QCoro::Task<std::optional<QList<PickedItem>>> openItemPicker(QWidget* context, ProviderContainer& container,
                                                              ItemPickConfig config) {
  NavStack* nav = context ? NavStack::of(context) : nullptr;
  // Without a page stack to open on, or without a business, no page is made and the answer is
  // none.
  if (!nav || config.businessId.isEmpty()) co_return std::nullopt;
  auto* page = new ItemPickerPage(container, std::move(config));
  const NavResult r = co_await nav->push(page, QStringLiteral("ItemPickerScreen"));
  // Leaving by the back button gives no value and so none. A list that does come back has at least
  // one line, since done() does nothing without one.
  if (r.cancelled || !r.value || !r.value->canConvert<QList<PickedItem>>()) co_return std::nullopt;
  co_return r.value->value<QList<PickedItem>>();
}

}  // namespace qirvane
