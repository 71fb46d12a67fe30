/*
 * Edits one pending-goods filter through chips on two tiles, with every change passing through
 * set(), which stores it, rebuilds the tiles and then tells the caller. Since the tiles are built
 * afresh each time, a chip's selected state and its tap action come from the filter at that moment
 * and need no syncing. The date chip goes by way of the coroutine chooseDates(), which returns to
 * set() once its sheet has answered. showPendingFilterPage() puts the page in a form sheet and
 * waits for it to close.
 */
#include "features/common/stock/pending_filter_page.h"
#include "core/l10n/count_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/l10n/language_notifier.h"
#include "core/nav/nav_stack.h"
#include "core/responsive/app_sheet.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/calendar.h"
#include "core/util/clock.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/filters/khata_filter_date_sheet.h"
#include "features/common/kit/product_page_aids.h"
#include "features/common/kit/language_follow.h"

namespace qirvane {

using namespace controls;

PendingFilterPage::PendingFilterPage(PendingFilter filter, bool hasBazaar, std::function<void(const PendingFilter&)> onChange,
                                     QStringList supplierNames, QWidget* parent)
    : QWidget(parent), filter_(std::move(filter)), hasBazaar_(hasBazaar), onChange_(std::move(onChange)), names_(std::move(supplierNames)) {
  setObjectName(QStringLiteral("pendingFilterPage"));
  const FilterSheetFrame frame = buildFilterSheetFrame(this, QStringLiteral("pendingFilter"), [this] { set(PendingFilter{}); });
  clear_ = frame.clear;
  tilesHost_ = frame.tilesHost;
  tiles_ = frame.tiles;
  footer_ = frame.footer;
  // Built now, and again in the new words when the language changes (the filter stays).
  kit::followLanguage(this, [this] { rebuild(); });
}

QString PendingFilterPage::footerText() const {
  return filter_.isDefault() ? QString() : countText(filter_.activeCount(), QStringLiteral("{n} filter"), QStringLiteral("{n} filters"));
}

// The callback runs last, when the page already shows the new filter. It also runs when f equals
// the current filter, as there is no comparison.
void PendingFilterPage::set(const PendingFilter& f) {
  filter_ = f;
  rebuild();
  if (onChange_) onChange_(filter_);
}

QCoro::Task<> PendingFilterPage::chooseDates() {
  // The page may be destroyed while the date sheet is open, so this guard is checked after the
  // wait before any member is touched.
  QPointer<PendingFilterPage> self(this);
  const Strings& s = currentStrings();
  FilterDateSheetArgs args;
  args.mode = QStringLiteral("past");
  args.firstDate = QDate(2015, 1, 1);
  // The upper bound is 1 January five years after the shop's current year: a shop day in 2025
  // gives 1 January 2030.
  args.lastDate = QDate(calendar::shopDay(Clock::current().now()).year() + 5, 1, 1);
  args.title = s[Txt::date] + QStringLiteral(" \u2014 ") + s[Txt::chooseDates];
  args.hint = keyedText(s, "pendFilterDateSub", "The bill's date.");
  if (filter_.from) args.initialFrom = filter_.from->toLocalTime().date();
  if (filter_.to) args.initialTo = filter_.to->toLocalTime().date();
  const std::optional<FilterDateResult> r = co_await showFilterDateSheet(this, args);
  // A sheet closed without a result leaves the filter alone, while a result with neither end set
  // clears the dates.
  if (!self || !r) co_return;
  if (!r->from && !r->to) {
    set(filter_.copyWith({.clearDates = true}));
    co_return;
  }
  // Starts from cleared dates so that a one-sided choice does not keep the old other end: with 1
  // to 10 May set, choosing only "from 5 May" leaves the end open.
  PendingFilter next = filter_.copyWith({.clearDates = true});
  // Both ends are stored as local midnight at the start of the chosen day, the form the sheet's
  // initial dates are read back from above.
  if (r->from) next.from = QDateTime(*r->from, QTime(0, 0));
  if (r->to) next.to = QDateTime(*r->to, QTime(0, 0));
  set(next);
}

void PendingFilterPage::rebuild() {
  const Strings& s = currentStrings();
  clear_->setVisible(!filter_.isDefault());
  footer_->setText(footerText());
  clearFilterTiles(tiles_);
  const auto chipRow = [this](const QList<QWidget*>& chips) { return filterChipFlow(tilesHost_, chips); };
  const QString bazaar = keyedText(s, "bazaar", "Bazaar");
  // Supplier: all, the open market, each supplier; a selected chip tapped again clears.
  {
    QList<QWidget*> chips;
    chips << filterChip(s[Txt::pAll], !filter_.supplier, [this] { set(filter_.copyWith({.clearSupplier = true})); }, {},
                        QStringLiteral("pendSupplierAll"));
    // The supplier has three states: none means all, an empty name means the open market, and
    // other text is a supplier's name.
    const bool onBazaar = filter_.supplier && filter_.supplier->isEmpty();
    // A filter already on the open market keeps its chip even when hasBazaar_ is false, so the
    // choice stays visible and can be tapped off.
    if (hasBazaar_ || onBazaar)
      chips << filterChip(bazaar, onBazaar,
                          [this, onBazaar] {
                            set(onBazaar ? filter_.copyWith({.clearSupplier = true}) : filter_.copyWith({.supplier = QString()}));
                          },
                          QStringLiteral("outlined/storefront"), QStringLiteral("pendSupplierBazaar"));
    for (const QString& name : names_) {
      // An unset supplier equals no name, so none of these chips is on while "all" is selected.
      const bool on = filter_.supplier == name;
      chips << filterChip(name, on, [this, on, name] { set(on ? filter_.copyWith({.clearSupplier = true}) : filter_.copyWith({.supplier = name})); },
                          QStringLiteral("outlined/local_shipping"), QStringLiteral("pendSupplier_") + name);
    }
    // The badge is taken from the filter and not from names_, so a chosen supplier that is absent
    // from the list is still named on the tile.
    const QString badge = !filter_.supplier ? QString() : filter_.supplier->isEmpty() ? bazaar : *filter_.supplier;
    auto* t = new FilterTile(QStringLiteral("outlined/local_shipping"), keyedText(s, "purSupplierRow", "Supplier"),
                             keyedText(s, "pendFilterSupplierSub", "Only one supplier's bills."), filter_.supplier.has_value(), badge,
                             false, false, std::nullopt, chipRow(chips), tilesHost_);
    t->setObjectName(QStringLiteral("pendTileSupplier"));
    tiles_->addWidget(t);
  }
  // Dates.
  {
    const QString summary = pendingDateSummary(filter_, s[Txt::expFrom], s[Txt::expTo]);
    const bool dated = filter_.from || filter_.to;
    QList<QWidget*> chips{
        filterChip(keyedText(s, "any", "Any"), !dated, [this] { set(filter_.copyWith({.clearDates = true})); }, {},
                   QStringLiteral("pendDateAny")),
        filterChip(dated ? summary : s[Txt::chooseDates], dated, [this] { spawn(chooseDates(), this, QStringLiteral("pending dates")); },
                   QStringLiteral("round/date_range"), QStringLiteral("pendDatePick"))};
    auto* t = new FilterTile(QStringLiteral("round/date_range"), s[Txt::date], keyedText(s, "pendFilterDateSub", "The bill's date."),
                             dated, summary, false, false, std::nullopt, chipRow(chips), tilesHost_);
    t->setObjectName(QStringLiteral("pendTileDate"));
    tiles_->addWidget(t);
  }
  // The stretch takes up the spare height and keeps the tiles at the top.
  tiles_->addStretch(1);
}

QCoro::Task<> showPendingFilterPage(QWidget* context, PendingFilter filter, bool hasBazaar,
                                    std::function<void(const PendingFilter&)> onChange, QStringList supplierNames) {
  // The builder holds its own copies, so it does not depend on this function's parameters and
  // starts the page from the filter given at opening.
  SheetBuilder build = [filter, hasBazaar, onChange, supplierNames]() -> QWidget* {
    return new PendingFilterPage(filter, hasBazaar, onChange, supplierNames);
  };
  SheetOptions sheet;
  sheet.intent = SheetIntent::form;
  co_await showAppSheet(context, build, sheet);
}

}  // namespace qirvane
