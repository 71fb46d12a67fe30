/*
 * Edits a working copy of the top products filter through a page of tiles and chips, and answers
 * with that copy when its sheet ends with a value. A chip tap calls set directly, while dates,
 * folder and supplier go through an awaited picker whose answer reaches set by way of an apply
 * method. set stores the filter, rebuilds the whole shell from it, and then reports it through
 * onChange. openTopProductsFilter hooks onChange to a shared copy, so its result does not depend
 * on the page still existing.
 */
#include "features/insights/top_products_filter_page.h"

#include <QDateTime>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/prefs/account_notifiers.h"
#include "core/providers/provider_container.h"
#include "core/responsive/app_sheet.h"
#include "core/util/async.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/home/insight_providers.h"
#include "features/insights/top_products_logic.h"
#include "features/common/filters/khata_filter_date_sheet.h"
#include "features/common/stock/product_board_logic.h"
#include "features/common/stock/product_folder_picker.h"
#include "features/common/stock/product_folder_providers.h"
#include "features/common/stock/stock_supplier_picker.h"
#include "features/common/people/supplier_providers.h"
#include "l10n/text_fields.h"

namespace qirvane {

namespace {
// The page may be destroyed while the date sheet is open, so it is held by a QPointer and tested
// again after the await, before applyDates touches it.
QCoro::Task<> topPickDates(QPointer<TopProductsFilterBody> self) {
  if (!self) co_return;
  const Strings& s = currentStrings();
  const auto [from, to] = topWindow(self->filter(), insightToday());
  FilterDateSheetArgs a;
  // The earliest day offered here is also the day applyDates fills in for a missing start, so the
  // two must change together.
  a.firstDate = QDate(2015, 1, 1);
  a.lastDate = insightToday();
  a.mode = QStringLiteral("past");
  a.title = s[Txt::topProducts] + QStringLiteral(" \u2014 ") + s[Txt::date];
  a.hint = QStringLiteral("Insights");
  a.initialFrom = from;
  a.initialTo = to;
  auto ask = showFilterDateSheet(self, a);
  const std::optional<FilterDateResult> r = co_await ask;
  if (!self || !r) co_return;
  self->applyDates(r->from, r->to);
}

// The answer has two levels: an empty outer optional means nothing was chosen and leaves the
// filter alone, while an outer value holding an empty id makes applyFolder clear the folder.
QCoro::Task<> topPickFolder(QPointer<TopProductsFilterBody> self, FolderPickerInput input) {
  if (!self) co_return;
  auto ask = showProductFolderPicker(self, std::move(input));
  const std::optional<std::optional<QString>> r = co_await ask;
  if (!self || !r) co_return;
  self->applyFolder(*r);
}

QCoro::Task<> topPickSupplier(QPointer<TopProductsFilterBody> self, QPointer<ProviderContainer> container) {
  if (!self || !container) co_return;
  auto ask = showStockSupplierPicker(self, *container);
  const std::optional<StockSupplierChoice> r = co_await ask;
  if (!self || !r) co_return;
  self->applySupplier(r->partyId, r->name);
}
}  // namespace

TopProductsFilterBody::TopProductsFilterBody(ProviderContainer& container, TopSalesFilter filter, QWidget* parent)
    : QWidget(parent), container_(&container), f_(std::move(filter)) {
  setObjectName(QStringLiteral("topFilterPage"));
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  // The folder section follows the business's folders; it stays out while they load.
  const QString biz = container.read(activeBusinessIdProvider).value().value_or(QString());
  // Owns the two folder subscriptions. As a child of the page it goes away with it, so their
  // callbacks, which capture this, do not outlive the page.
  folderScope_ = new QObject(this);
  container.listen(
      productFoldersProvider(biz), folderScope_,
      [this](AsyncCell<QList<db::ProductFolder>>& cell) {
        // A cell without a value becomes nullopt, which hides the folder tile just as an empty
        // list does.
        folders_ = cell.value().hasValue() ? std::optional(cell.value().value()) : std::nullopt;
        rebuild();
      },
      true);
  // No rebuild is needed here, because the counts are read only when pickFolder fills its input.
  container.listen(
      productFolderCountsProvider(biz), folderScope_,
      [this](AsyncCell<QHash<QString, qint64>>& cell) { counts_ = cell.value().valueOr({}); }, true);
  container.listen(suppliersEnabledProvider, this, [this](bool&) { rebuild(); });
  container.listen(canSeeSuppliersProvider, this, [this](bool&) { rebuild(); });
  // Titles, chip labels and badges are fixed strings once built, so a language change needs a new
  // shell.
  container.listen(stringsProvider, this, [this](AppStrings&) { rebuild(); });
  rebuild();
}

bool TopProductsFilterBody::showsSuppliers() const {
  return container_ && container_->read(suppliersEnabledProvider) && container_->read(canSeeSuppliersProvider);
}

// The order matters: rebuild reads f_, so the new filter is stored first. Equal filters are not
// skipped; each call rebuilds and reports.
void TopProductsFilterBody::set(const TopSalesFilter& f) {
  f_ = f;
  rebuild();
  if (onChange) onChange(f_);
}

QString TopProductsFilterBody::customWord() const {
  const auto [from, to] = topWindow(f_, insightToday());
  return topRangeWord(from, to);
}

QString TopProductsFilterBody::dateSummary() const {
  if (f_.period == u"custom") return customWord();
  return topPeriodLabel(currentStrings(), f_.period);
}

// No dates at all means the "all" period. If only one end is missing it is filled in: no start
// with an end of 10 March 2024 gives a custom range from 1 January 2015 to 10 March 2024.
void TopProductsFilterBody::applyDates(const std::optional<QDate>& from, const std::optional<QDate>& to) {
  if (!from && !to) {
    set(f_.copyWith({.period = QStringLiteral("all")}));
    return;
  }
  set(f_.copyWith({.period = QStringLiteral("custom"), .customFrom = from.value_or(QDate(2015, 1, 1)),
                   .customTo = to.value_or(insightToday())}));
}

void TopProductsFilterBody::applyFolder(const std::optional<QString>& folderId) {
  if (!folderId) {
    set(f_.copyWith({.clearFolder = true}));
    return;
  }
  const QList<db::ProductFolder> folders = folders_.value_or(QList<db::ProductFolder>{});
  TopSalesFilter next = f_.copyWith({.folderId = *folderId, .folderIds = folderScopeIds(folders, folderId)});
  // The name is dropped before the search, so an id absent from the loaded list cannot keep
  // showing the previous folder's name; the chip and badge then fall back to empty text.
  next.folderName.reset();
  for (const db::ProductFolder& fo : folders)
    if (fo.id() == *folderId) {
      next.folderName = fo.name();
      break;
    }
  set(next);
}

void TopProductsFilterBody::applySupplier(const std::optional<QString>& partyId, const std::optional<QString>& name) {
  // The earlier supplier is cleared as a step of its own, so an empty partyId simply ends with no
  // supplier. An id without a name is stored with an empty name.
  TopSalesFilter next = f_.copyWith({.clearSupplier = true});
  if (partyId) next = next.copyWith({.supplierId = *partyId, .supplierName = name.value_or(QString())});
  set(next);
}

void TopProductsFilterBody::pickDates() { spawn(topPickDates(QPointer<TopProductsFilterBody>(this)), this, QStringLiteral("top dates")); }

void TopProductsFilterBody::pickFolder() {
  FolderPickerInput in;
  in.folders = folders_.value_or(QList<db::ProductFolder>{});
  in.counts = counts_;
  in.selectedId = f_.folderId;
  in.title = keyedText(currentStrings(), "folderPick", "");
  in.allowCreate = false;
  spawn(topPickFolder(QPointer<TopProductsFilterBody>(this), std::move(in)), this, QStringLiteral("top folder"));
}

void TopProductsFilterBody::pickSupplier() {
  spawn(topPickSupplier(QPointer<TopProductsFilterBody>(this), container_), this, QStringLiteral("top supplier"));
}

// Builds a fresh shell from f_ without changing f_. A folder or supplier choice therefore stays in
// the filter even when its tile is hidden.
void TopProductsFilterBody::rebuild() {
  const Strings& s = currentStrings();
  // This often runs inside the click handler of a chip that belongs to the old shell. Deleting the
  // shell at once would destroy that chip and its running callback, so deletion waits for the
  // event loop.
  if (shell_) shell_->deleteLater();
  QList<QWidget*> tiles;
  const auto tile = [&](const QString& key, const QString& icon, const QString& title, const QString& sub, bool active,
                        const QString& badge, QWidget* controls) {
    auto* t = new FilterTile(icon, title, sub, active, badge, false, false, std::nullopt, controls);
    t->setObjectName(QStringLiteral("topFilterTile_") + key);
    tiles << t;
  };
  using C = TopSalesFilter::Changes;
  // The change is captured by value but applied to f_ at the moment of the tap, so it is merged
  // into the current filter. The selected state is fixed at construction and is refreshed by the
  // rebuild that set triggers.
  const auto chip = [this](ChipFlow* flow, const QString& label, bool selected, const C& change, const QString& key,
                           const QString& icon = {}) {
    flow->add(new FilterChip(label, selected, [this, change] { set(f_.copyWith(change)); }, icon, key));
  };

  auto* dates = new ChipFlow(nullptr, 7);
  for (const char* id : {"today", "week", "month", "all"}) {
    const QString period = QString::fromLatin1(id);
    chip(dates, topPeriodLabel(s, period), f_.period == period, C{.period = period}, QStringLiteral("topPeriod_") + period);
  }
  const bool custom = f_.period == u"custom";
  // This chip opens the picker instead of applying a change, so cancelling leaves the period as it
  // was.
  dates->add(new FilterChip(custom ? customWord() : keyedText(s, "tpPickDates", ""), custom, [this] { pickDates(); },
                            QStringLiteral("outlined/event"), QStringLiteral("topPeriod_custom")));
  tile(QStringLiteral("date"), QStringLiteral("outlined/event"), s[Txt::date], keyedText(s, "tpDateSub", ""), f_.period != u"month",
       dateSummary(), dates);

  auto* ranks = new ChipFlow(nullptr, 7);
  for (const TopRank r : {TopRank::money, TopRank::qty, TopRank::profit})
    chip(ranks, topRankLabel(s, r), f_.rank == r, C{.rank = r}, QStringLiteral("topRank_") + topRankOrder(r));
  tile(QStringLiteral("rank"), QStringLiteral("outlined/emoji_events"), keyedText(s, "tpRankTitle", ""), keyedText(s, "tpRankSub", ""),
       f_.rank != TopRank::money, topRankLabel(s, f_.rank), ranks);

  if (showsFolders()) {
    auto* folders = new ChipFlow(nullptr, 7);
    // The temporary UTF-8 bytes live until the end of the full statement, which covers the outer
    // keyedText call. Keeping the constData pointer in a variable of its own would leave it
    // dangling.
    chip(folders, keyedText(s, "allFolders", keyedText(s, "tpAll", "All").toUtf8().constData()), !f_.folderId, C{.clearFolder = true},
         QStringLiteral("topFolder_all"));
    folders->add(new FilterChip(f_.folderId ? f_.folderName.value_or(QString()) : keyedText(s, "folderPick", ""), f_.folderId.has_value(),
                                [this] { pickFolder(); }, QStringLiteral("outlined/folder"), QStringLiteral("topFolder_pick")));
    tile(QStringLiteral("folder"), QStringLiteral("outlined/folder"), keyedText(s, "folders", ""), keyedText(s, "filterFolderSub", ""),
         f_.folderId.has_value(), f_.folderName.value_or(QString()), folders);
  }

  if (showsSuppliers()) {
    auto* sup = new ChipFlow(nullptr, 7);
    // Exactly one of the three supplier chips is lit, because bazaarOnly outranks supplierId. With
    // both set, only the bazaar chip is selected and the badge says bazaar too.
    chip(sup, keyedText(s, "allSuppliers", keyedText(s, "tpAll", "All").toUtf8().constData()), !f_.supplierId && !f_.bazaarOnly, C{.clearSupplier = true},
         QStringLiteral("topSupplier_all"));
    sup->add(new FilterChip(f_.supplierId && !f_.bazaarOnly ? f_.supplierName.value_or(QString()) : keyedText(s, "siSupplier", ""),
                            f_.supplierId.has_value() && !f_.bazaarOnly, [this] { pickSupplier(); }, QStringLiteral("outlined/local_shipping"),
                            QStringLiteral("topSupplier_pick")));
    sup->add(new FilterChip(keyedText(s, "bazaar", ""), f_.bazaarOnly, [this] {
      set(f_.copyWith({.clearSupplier = true}).copyWith({.bazaarOnly = true}));
    }, QStringLiteral("outlined/storefront"), QStringLiteral("topSupplier_bazaar")));
    const QString badge = f_.bazaarOnly ? keyedText(s, "bazaar", "") : f_.supplierName.value_or(QString());
    tile(QStringLiteral("supplier"), QStringLiteral("outlined/local_shipping"), keyedText(s, "siSupplier", ""),
         keyedText(s, "filterSupplierSub", ""), f_.bazaarOnly || f_.supplierId.has_value(), badge, sup);
  }

  auto* count = new ChipFlow(nullptr, 7);
  // A limit outside these four lights no chip, though the badge still shows it and the tile counts
  // as active.
  for (const int n : {10, 25, 50, 500})
    chip(count, topLimitWord(s, n), f_.limit == n, C{.limit = n}, QStringLiteral("topLimit_") + QString::number(n));
  tile(QStringLiteral("count"), QStringLiteral("outlined/format_list_numbered"), keyedText(s, "tpCountTitle", ""), keyedText(s, "tpCountSub", ""),
       f_.limit != 25, topLimitWord(s, f_.limit), count);

  // Reset goes through set like any other edit, so the shared copy in openTopProductsFilter is
  // updated as well.
  shell_ = new FilterShell(s, tiles, f_.activeCount(), f_.active(), [this] { set(TopSalesFilter{}); }, std::nullopt, {}, this);
  // The reset button can be null, so it is tested before it is named.
  if (shell_->resetButton()) shell_->resetButton()->setObjectName(QStringLiteral("topFilterClear"));
  shell_->applyButton()->setObjectName(QStringLiteral("topFilterDone"));
  layout_->addWidget(shell_);
}

QCoro::Task<std::optional<TopSalesFilter>> openTopProductsFilter(QWidget* context, ProviderContainer& container,
                                                                 TopSalesFilter current) {
  // The working filter is kept as it changes, so the answer outlives the page.
  auto last = std::make_shared<TopSalesFilter>(current);
  QPointer<ProviderContainer> c(&container);
  SheetBuilder build = [last, current, c]() -> QWidget* {
    auto* page = new TopProductsFilterBody(*c, current);
    // The page's constructor does not call onChange, so last has to start as current; confirming
    // without an edit then returns the starting filter.
    page->onChange = [last](const TopSalesFilter& f) { *last = f; };
    return page;
  };
  SheetOptions options;
  options.intent = SheetIntent::form;
  const NavResult r = co_await showAppSheet(context, build, options);
  // Edits are already in last by now, so this test is what discards them when the sheet was
  // cancelled or closed without a value.
  if (r.cancelled || !r.hasValue()) co_return std::nullopt;
  co_return *last;
}

}  // namespace qirvane
