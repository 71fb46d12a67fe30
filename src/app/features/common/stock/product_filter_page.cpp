/*
 * Lets the user narrow and sort a product list through tiles of chips, with one filter value held
 * in the page as the single source for what is drawn. A tapped chip makes a changed copy of that
 * value and hands it to set(), which stores it, draws the tiles again and reports it, so a choice
 * takes effect at once and there is no apply step. The folder and supplier choosers are coroutines
 * that wait for a picker and then end in set() too. The function at the end wraps the page in an
 * app sheet and waits for it to close.
 */
#include "features/common/stock/product_filter_page.h"
#include "core/l10n/count_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/l10n/language_notifier.h"
#include "core/nav/nav_stack.h"
#include "core/responsive/app_sheet.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/stock/product_detail_logic.h"
#include "features/common/stock/product_folder_picker.h"
#include "features/common/kit/product_page_aids.h"
#include "features/common/kit/language_follow.h"

namespace qirvane {

using namespace controls;

namespace {
// Reads the current strings on each call and keeps nothing, so a rebuild is enough to change the
// words.
QString pfpText(const char* key, const char* fallback) { return keyedText(currentStrings(), key, fallback); }
}  // namespace

// Three outcomes: no id gives an empty string, an id in the list gives that folder's name, and an
// id that matches no folder in the list gives the "No folder" text.
QString productFilterFolderLabel(const std::optional<QString>& folderId, const QList<db::ProductFolder>& folders) {
  if (!folderId) return {};
  for (const auto& f : folders)
    if (f.id() == *folderId) return f.name();
  return pfpText("folderNone", "No folder");
}

ProductFilterPage::ProductFilterPage(ProductFilter filter, QList<db::ProductFolder> folders,
                                     std::function<void(const ProductFilter&)> onChange, ProductFilterPageOptions options,
                                     QWidget* parent)
    : QWidget(parent), filter_(std::move(filter)), folders_(std::move(folders)), onChange_(std::move(onChange)),
      options_(std::move(options)) {
  setObjectName(QStringLiteral("productFilterPage"));
  // The frame's parts must be in the members before followLanguage() below, because rebuild() uses
  // the clear button, the footer and the tile layout without a null check.
  const FilterSheetFrame frame = buildFilterSheetFrame(this, QStringLiteral("productFilter"), [this] { clear(); });
  clear_ = frame.clear;
  tilesHost_ = frame.tilesHost;
  tiles_ = frame.tiles;
  footer_ = frame.footer;
  // Built now, and again in the new words when the language changes (the filter stays).
  kit::followLanguage(this, [this] { rebuild(); });
}

// With a window 1000 high the limit is 860 - 40 = 820; at 250 high it would be 175, so the floor
// of 200 applies. A page that is itself the window has no limit.
int ProductFilterPage::tallest() const {
  const QWidget* w = window();
  if (!w || w == this) return QWIDGETSIZE_MAX;
  // The whole sheet, with its frame, stays within 86 % of the window.
  return std::max(200, int(w->height() * 0.86) - 40);
}

QSize ProductFilterPage::sizeHint() const {
  QSize s = QWidget::sizeHint();
  s.setHeight(std::min(s.height(), tallest()));
  return s;
}

// Capped like sizeHint(), so both ways a layout asks for the height agree. The -1 Qt returns when
// height does not depend on width passes through, as tallest() is at least 200.
int ProductFilterPage::heightForWidth(int width) const { return std::min(QWidget::heightForWidth(width), tallest()); }

QString ProductFilterPage::footerText() const {
  return filter_.active() ? countText(filter_.activeCount(), QStringLiteral("{n} filter"), QStringLiteral("{n} filters")) : QString();
}

bool ProductFilterPage::clearShown() const { return filter_.active(); }

// The one way the filter changes after construction. The new value is stored first because
// rebuild() reads it, and the listener is told last, when the page already shows it. Nothing is
// compared with the old value, so setting an equal filter also rebuilds and reports.
void ProductFilterPage::set(const ProductFilter& f) {
  filter_ = f;
  rebuild();
  if (onChange_) onChange_(filter_);
}

void ProductFilterPage::clear() { set(filter_.cleared()); }

QCoro::Task<> ProductFilterPage::chooseFolder() {
  // The page may be destroyed while the picker is open, so this guard is taken before the wait and
  // tested before any member is touched again.
  QPointer<ProductFilterPage> self(this);
  FolderPickerInput input;
  input.folders = folders_;
  input.counts = options_.folderCounts;
  input.selectedId = filter_.folderId;
  input.title = pfpText("folderPick", "Choose folder");
  auto picking = showProductFolderPicker(this, std::move(input));
  const std::optional<std::optional<QString>> answer = co_await picking;
  // Dismissed, or answered after the page closed: nothing changes.
  if (!self || !answer) co_return;
  // The answer is an optional inside an optional: the outer one empty means dismissed, the inner
  // one empty means no folder was chosen, which clears the folder, and an inner value is the
  // folder's id.
  if (*answer) set(filter_.copyWith({.folderId = **answer}));
  else set(filter_.copyWith({.clearFolder = true}));
}

QCoro::Task<> ProductFilterPage::chooseSupplier() {
  if (!options_.onPickSupplier) co_return;
  QPointer<ProductFilterPage> self(this);
  const std::optional<PickedSupplier> picked = co_await options_.onPickSupplier(this);
  if (!self || !picked) co_return;
  // The pair is name first, id second. An empty id clears the supplier, whatever the name says;
  // otherwise both are stored, since the tile shows the name from the filter.
  if (picked->second.isEmpty()) set(filter_.copyWith({.clearSupplier = true}));
  else set(filter_.copyWith({.supplierId = picked->second, .supplierName = picked->first}));
}

// Throws away the tiles and makes them again from the filter, so no chip carries state of its own.
// The key list is emptied along with them and refilled in the order shown.
void ProductFilterPage::rebuild() {
  const Strings& s = currentStrings();
  clear_->setVisible(filter_.active());
  footer_->setText(footerText());
  clearFilterTiles(tiles_);
  tileKeys_.clear();
  const auto chipRow = [this](const QList<QWidget*>& chips) { return filterChipFlow(tilesHost_, chips); };
  const auto tile = [&](const QString& key, const QString& icon, const QString& title, const QString& sub, bool active,
                        const QString& badge, const QList<QWidget*>& chips) {
    tileKeys_ << key;
    // The badge is dropped for an inactive tile, so callers can pass the label of the current
    // value even when that value is "any".
    auto* t = new FilterTile(icon, title, sub, active, active ? badge : QString(), false, false, std::nullopt, chipRow(chips), tilesHost_);
    t->setObjectName(QStringLiteral("pfTile_") + key);
    tiles_->addWidget(t);
  };
  // One chip per value, with the one equal to the current value selected. The label function runs
  // right here, so it may hold the strings by reference; the other is copied into the tap and runs
  // later, so it reads the filter as it stands at that moment. Keys join prefix and value, as in
  // "pfStock_low".
  const auto values = [&](const QStringList& vals, const QString& current, const std::function<QString(const QString&)>& label,
                          const std::function<ProductFilter(const QString&)>& with, const QString& keyPrefix) {
    QList<QWidget*> chips;
    for (const QString& v : vals)
      chips << filterChip(label(v), v == current, [this, with, v] { set(with(v)); }, {}, keyPrefix + v);
    return chips;
  };

  tile(QStringLiteral("stock"), QStringLiteral("outlined/inventory_2"), pfpText("stockStatus", "Stock"),
       pfpText("filterStockSub", "Only what is in stock, running low, or finished"), filter_.stockStatus != u"any",
       productStockLabel(s, filter_.stockStatus),
       values({QStringLiteral("any"), QStringLiteral("inStock"), QStringLiteral("low"), QStringLiteral("out")}, filter_.stockStatus,
              [&s](const QString& v) { return productStockLabel(s, v); },
              [this](const QString& v) { return filter_.copyWith({.stockStatus = v}); }, QStringLiteral("pfStock_")));

  // Needs both the option and at least one folder to choose from.
  if (options_.showFolderGroup && !folders_.isEmpty()) {
    const QString name = productFilterFolderLabel(filter_.folderId, folders_);
    // Exactly one of the two chips is selected: "All" without a folder id, else the second, which
    // then carries the folder's name in place of "Choose folder". Tapping it again opens the
    // picker.
    QList<QWidget*> chips{
        filterChip(pfpText("allFolders", "All"), !filter_.folderId, [this] { set(filter_.copyWith({.clearFolder = true})); }, {},
                   QStringLiteral("pfFolderAll")),
        filterChip(filter_.folderId ? name : pfpText("folderPick", "Choose folder"), filter_.folderId.has_value(),
                   [this] { spawn(chooseFolder(), this, QStringLiteral("folder chooser")); }, QStringLiteral("outlined/folder"),
                   QStringLiteral("pfFolderPick"))};
    tile(QStringLiteral("folder"), QStringLiteral("outlined/folder"), pfpText("folders", "Folders"),
         pfpText("filterFolderSub", "One folder and everything inside it"), filter_.folderId.has_value(), name, chips);
  }

  if (options_.showRootGroups) {
    tile(QStringLiteral("goods"), QStringLiteral("outlined/shopping_bag"), pfpText("filterGoods", "Goods"),
         pfpText("filterGoodsSub", "What has arrived, and what is still on the way"), filter_.goods != u"any",
         productGoodsLabel(s, filter_.goods),
         values({QStringLiteral("any"), QStringLiteral("received"), QStringLiteral("pending")}, filter_.goods,
                [&s](const QString& v) { return productGoodsLabel(s, v); },
                [this](const QString& v) { return filter_.copyWith({.goods = v}); }, QStringLiteral("pfGoods_")));
    // The same condition chooseSupplier() starts with: without a picker function there is no tile.
    if (options_.onPickSupplier) {
      // The page has no list of suppliers, so unlike the folder's name, which is looked up by id,
      // this name comes from the filter itself.
      QList<QWidget*> chips{
          filterChip(pfpText("allSuppliers", "All suppliers"), !filter_.supplierId,
                     [this] { set(filter_.copyWith({.clearSupplier = true})); }, {}, QStringLiteral("pfSupplierAll")),
          filterChip(filter_.supplierId ? filter_.supplierName.value_or(QString()) : pfpText("siSupplier", "Supplier"),
                     filter_.supplierId.has_value(), [this] { spawn(chooseSupplier(), this, QStringLiteral("supplier chooser")); },
                     QStringLiteral("outlined/local_shipping"), QStringLiteral("pfSupplierPick"))};
      tile(QStringLiteral("supplier"), QStringLiteral("outlined/local_shipping"), pfpText("siSupplier", "Supplier"),
           pfpText("filterSupplierSub", "Everything you buy from one supplier"), filter_.supplierId.has_value(),
           filter_.supplierName.value_or(QString()), chips);
    }
    tile(QStringLiteral("insight"), QStringLiteral("round/tune"), pfpText("filterInsight", "Insights"),
         pfpText("filterInsightSub", "What is not selling, and what sells the most"), filter_.insight != u"any",
         productInsightLabel(s, filter_.insight),
         values({QStringLiteral("any"), QStringLiteral("noSale7"), QStringLiteral("noSale30"), QStringLiteral("noSale90"), QStringLiteral("top")},
                filter_.insight, [&s](const QString& v) { return productInsightLabel(s, v); },
                [this](const QString& v) { return filter_.copyWith({.insight = v}); }, QStringLiteral("pfInsight_")));
    // This choice is a bool, not one of several strings, so its two chips are written out instead
    // of going through the values helper.
    tile(QStringLiteral("rate"), QStringLiteral("outlined/sell"), pfpText("filterRate", "Selling rate"),
         pfpText("filterRateSub", "Products that would sell for nothing at the counter"), filter_.noRate,
         pfpText("rateMissing", "No selling rate"),
         {filterChip(pfpText("any", "Any"), !filter_.noRate, [this] { set(filter_.copyWith({.noRate = false})); }, {}, QStringLiteral("pfRateAny")),
          filterChip(pfpText("rateMissing", "No selling rate"), filter_.noRate, [this] { set(filter_.copyWith({.noRate = true})); }, {},
                     QStringLiteral("pfRateMissing"))});
    tile(QStringLiteral("showcase"), QStringLiteral("outlined/storefront"), pfpText("showcase", "Showcase"),
         pfpText("filterShowcaseSub", "Only what your customers can see"), filter_.showcase != u"any",
         productShowcaseLabel(s, filter_.showcase),
         values({QStringLiteral("any"), QStringLiteral("yes"), QStringLiteral("no")}, filter_.showcase,
                [&s](const QString& v) { return productShowcaseLabel(s, v); },
                [this](const QString& v) { return filter_.copyWith({.showcase = v}); }, QStringLiteral("pfShowcase_")));
  }

  // A sort is always set, and "name" plays the part "any" has elsewhere: it leaves the tile
  // inactive and without a badge.
  QStringList sorts{QStringLiteral("name"), QStringLiteral("priceLow"), QStringLiteral("priceHigh"), QStringLiteral("stockLow"),
                    QStringLiteral("stockHigh"), QStringLiteral("recent")};
  if (options_.showStuckValueSort) sorts << QStringLiteral("stuckValue");
  tile(QStringLiteral("sort"), QStringLiteral("round/tune"), pfpText("sort", "Sort"), pfpText("filterSortSub", "The order the list is in"),
       filter_.sort != u"name", productSortLabel(s, filter_.sort),
       values(sorts, filter_.sort, [&s](const QString& v) { return productSortLabel(s, v); },
              [this](const QString& v) { return filter_.copyWith({.sort = v}); }, QStringLiteral("pfSort_")));
  // Added after the last tile so that spare height gathers at the bottom and the tiles stay
  // together at the top.
  tiles_->addStretch(1);
}

QCoro::Task<bool> showProductFilterPage(QWidget* context, ProductFilter filter, QList<db::ProductFolder> folders,
                                        std::function<void(const ProductFilter&)> onChange, ProductFilterPageOptions options) {
  // The builder holds its own copies and the page gets copies of those, so each page it builds
  // starts from the filter passed in here.
  SheetBuilder build = [filter, folders, onChange, options]() -> QWidget* { return new ProductFilterPage(filter, folders, onChange, options); };
  SheetOptions sheet;
  sheet.intent = SheetIntent::form;
  co_await showAppSheet(context, build, sheet);
  // The result carries no choice: changes went out through the callback while the sheet was open.
  co_return false;
}

}  // namespace qirvane
