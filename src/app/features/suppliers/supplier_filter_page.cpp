#include "features/suppliers/supplier_filter_page.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/responsive/app_sheet.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/people/people_filter_kit.h"
#include "features/common/filters/khata_filter_date_sheet.h"
#include "features/common/money/wallet_controls.h"
#include "features/common/filters/loan_filter_pages.h"

namespace qirvane {

namespace {
QString supFilterDay(const QDateTime& d) { return QLocale::c().toString(d.toLocalTime().date(), QStringLiteral("d MMM")); }
std::optional<QDate> supFilterDate(const std::optional<QDateTime>& d) {
  return d ? std::optional<QDate>(d->toLocalTime().date()) : std::nullopt;
}
std::optional<QDateTime> supFilterMidnight(const std::optional<QDate>& d) {
  return d ? std::optional<QDateTime>(QDateTime(*d, QTime(0, 0))) : std::nullopt;
}
QString supFilterBalanceLabel(const Strings& s, const std::optional<QString>& balance) {
  if (balance == u"has_balance") return s[Txt::toPay];
  if (balance == u"advance") return s[Txt::advanceGiven];
  if (balance == u"settled") return s[Txt::navSettled];
  return {};
}
}  // namespace

QString supplierBonusSummary(const Strings& s, const SupplierFilter& f) {
  if (f.bonusChoice == u"all") return s[Txt::recAllTime];
  if (f.bonusChoice == u"today") return s[Txt::recToday];
  if (f.bonusChoice == u"month") return s[Txt::recThisMonth];
  if (f.bonusChoice == u"custom") {
    QStringList parts;
    if (f.bonusFrom) parts << supFilterDay(*f.bonusFrom);
    if (f.bonusTo) parts << supFilterDay(*f.bonusTo);
    return parts.join(QStringLiteral(" \u2192 "));
  }
  return {};
}

SupplierFilterBody::SupplierFilterBody(QString currency, SupplierFilter filter, std::function<void(const SupplierFilter&)> onChanged,
                                       QWidget* parent)
    : QWidget(parent), currency_(std::move(currency)), filter_(std::move(filter)), onChanged_(std::move(onChanged)) {
  setObjectName(QStringLiteral("supplierFilterPage"));
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  min_ = filterAmountField(QStringLiteral("supFilterMin"), filter_.minPaisa, nullptr, this, [this] { applyAmounts(); });
  max_ = filterAmountField(QStringLiteral("supFilterMax"), filter_.maxPaisa, nullptr, this, [this] { applyAmounts(); });
  rebuild();
}

void SupplierFilterBody::set(const SupplierFilter& f, bool rebuildPage) {
  filter_ = f;
  if (rebuildPage) rebuild();
  if (onChanged_) onChanged_(filter_);
}

void SupplierFilterBody::applyAmounts() {
  // Each bound above 0 or none, swapped when reversed.
  const auto bounds = filterAmountBounds(min_->text(), max_->text());
  SupplierFilter next = filter_.copyWith({.clearAmounts = true});
  next = next.copyWith({.minPaisa = bounds.first, .maxPaisa = bounds.second});
  set(next, false);
  setFilterTileState(shell_, QStringLiteral("supTile_amount"), filter_.minPaisa || filter_.maxPaisa,
                     filterAmountBadge(filter_.minPaisa, filter_.maxPaisa, currency_));
}

void SupplierFilterBody::rebuild() {
  const Strings& s = currentStrings();
  for (QLineEdit* e : {min_, max_}) e->setParent(nullptr);
  if (shell_) shell_->deleteLater();
  using C = SupplierFilter::Changes;
  FilterTileList tiles(QStringLiteral("supTile_"), false);
  const auto tile = [&tiles](const QString& key, const QString& icon, const QString& title, const QString& sub,
                             bool active, const QString& badge, QWidget* controls) {
    tiles.add(key, icon, title, sub, active, badge, controls);
  };
  const auto chip = [this](ChipFlow* flow, const QString& label, bool selected, const C& change, const QString& key, const QString& icon = {}) {
    flow->add(new FilterChip(label, selected, [this, change] { set(filter_.copyWith(change)); }, icon, key));
  };
  QPointer<SupplierFilterBody> self(this);

  auto* bonus = new ChipFlow(nullptr, 7);
  const QString bonusSummary = supplierBonusSummary(s, filter_);
  chip(bonus, s[Txt::callOff], !filter_.bonusView(), C{.clearBonus = true}, QStringLiteral("supBonusOff"));
  bonus->add(new FilterChip(filter_.bonusView() ? bonusSummary : s[Txt::chooseDates], filter_.bonusView(), [self] {
    if (self) spawn(chooseBonusDates(self), self, QStringLiteral("supplier bonus dates"));
  }, QStringLiteral("outlined/event"), QStringLiteral("supBonusDates")));
  tile(QStringLiteral("bonus"), QStringLiteral("outlined/card_giftcard"), keyedText(s, "supBonusHead", "Bonus given"),
       keyedText(s, "supBonusTileSub", "Who gave you a bonus in the dates you pick, and how much"), filter_.bonusView(), bonusSummary, bonus);

  auto* balance = new ChipFlow(nullptr, 7);
  chip(balance, s[Txt::pAll], !filter_.balance, C{.clearBalance = true}, QStringLiteral("supBalance_all"));
  for (const char* key : {"has_balance", "advance", "settled"}) {
    const QString k = QString::fromLatin1(key);
    const bool selected = filter_.balance == k;
    // Tapping the chosen chip goes back to any balance.
    chip(balance, supFilterBalanceLabel(s, k), selected, selected ? C{.clearBalance = true} : C{.balance = k}, QStringLiteral("supBalance_") + k);
  }
  tile(QStringLiteral("balance"), QStringLiteral("outlined/account_balance_wallet"), QStringLiteral("Balance"), s[Txt::toPayAdvanceSettled],
       filter_.balance.has_value(), supFilterBalanceLabel(s, filter_.balance), balance);

  auto* zero = new ChipFlow(nullptr, 7);
  chip(zero, s[Txt::hideZeroBalance], filter_.hideZero, C{.hideZero = !filter_.hideZero}, QStringLiteral("supHideZero"),
       QStringLiteral("outlined/visibility_off"));
  tile(QStringLiteral("zero"), QStringLiteral("outlined/visibility_off"), s[Txt::hideZeroBalance], s[Txt::settledSuppliersOut], filter_.hideZero,
       QString(), zero);

  const bool dated = filter_.from || filter_.to;
  const QString dateSummary = filterDaySummary(s, supFilterDate(filter_.from), supFilterDate(filter_.to));
  ChipFlow* date = filterDateChips(
      s, dated, [this] { set(filter_.copyWith({.clearDates = true})); }, QStringLiteral("supDateAny"),
      dated ? dateSummary : s[Txt::chooseDates],
      [self] {
        if (self) spawn(chooseDates(self), self, QStringLiteral("supplier filter dates"));
      },
      QStringLiteral("supDateChoose"), QStringLiteral("outlined/event"));
  tile(QStringLiteral("date"), QStringLiteral("outlined/event"), s[Txt::date], s[Txt::byLastPurchaseDate], dated, dateSummary, date);

  QWidget* amounts =
      filterAmountRow(min_, max_, formatPaisa(0, currency_).section(QLatin1Char(' '), 0, 0) + QLatin1Char(' '), s);
  tile(QStringLiteral("amount"), QStringLiteral("outlined/price_check"), s[Txt::amountBetween], s[Txt::howMuchOweBetween],
       filter_.minPaisa || filter_.maxPaisa, filterAmountBadge(filter_.minPaisa, filter_.maxPaisa, currency_), amounts);

  auto* sort = new ChipFlow(nullptr, 7);
  chip(sort, s[Txt::mostOwedFirst], filter_.sort == u"owed", C{.sort = QStringLiteral("owed")}, QStringLiteral("supSort_owed"));
  chip(sort, s[Txt::nameAToZDash], filter_.sort == u"name", C{.sort = QStringLiteral("name")}, QStringLiteral("supSort_name"));
  chip(sort, s[Txt::recentlyActive], filter_.sort == u"recent", C{.sort = QStringLiteral("recent")}, QStringLiteral("supSort_recent"));
  tile(QStringLiteral("sort"), QStringLiteral("round/sort"), s[Txt::sort], s[Txt::whichEntryFirst], filter_.sort != u"owed",
       filter_.sort == u"name" ? s[Txt::nameAToZDash] : filter_.sort == u"recent" ? s[Txt::recentlyActive] : QString(), sort);

  shell_ = new FilterShell(s, tiles.tiles(), filter_.activeCount(), filter_.active(), [this] {
    min_->clear();
    max_->clear();
    set(SupplierFilter{});
  }, std::nullopt, {}, this);
  nameFilterButtons(shell_, QStringLiteral("supFilterClear"), QStringLiteral("supFilterDone"));
  layout_->addWidget(shell_);
}

QCoro::Task<> SupplierFilterBody::chooseDates(QPointer<SupplierFilterBody> self) {
  if (!self) co_return;
  const Strings& s = currentStrings();
  const auto a = pastFilterDays<FilterDateSheetArgs>(s[Txt::date] + QStringLiteral(" \u2014 ") + s[Txt::chooseDates],
      s[Txt::byLastPurchaseDate], supFilterDate(self->filter_.from), supFilterDate(self->filter_.to));
  auto ask = showFilterDateSheet(self, a);
  const std::optional<FilterDateResult> r = co_await ask;
  if (!self || !r) co_return;
  SupplierFilter next = self->filter_.copyWith({.clearDates = true});
  next = next.copyWith({.from = supFilterMidnight(r->from), .to = supFilterMidnight(r->to)});
  self->set(next);
}

QCoro::Task<> SupplierFilterBody::chooseBonusDates(QPointer<SupplierFilterBody> self) {
  if (!self) co_return;
  const Strings& s = currentStrings();
  FilterDateSheetArgs a;
  a.firstDate = QDate(2015, 1, 1);
  a.lastDate = QDate(2100, 1, 1);
  a.mode = QStringLiteral("past");
  a.title = keyedText(s, "supBonusHead", "Bonus given") + QStringLiteral(" \u2014 ") + s[Txt::chooseDates];
  a.hint = keyedText(s, "supBonusTileSub", "Who gave you a bonus in the dates you pick, and how much");
  a.rolling = true;
  a.initialChoice = self->filter_.bonusChoice;
  a.initialFrom = supFilterDate(self->filter_.bonusFrom);
  a.initialTo = supFilterDate(self->filter_.bonusTo);
  auto ask = showFilterDateSheet(self, a);
  const std::optional<FilterDateResult> r = co_await ask;
  if (!self || !r) co_return;
  SupplierFilter next = self->filter_.copyWith({.clearBonus = true});
  next = next.copyWith({.bonusChoice = r->kind});
  if (r->kind == u"custom") next = next.copyWith({.bonusFrom = supFilterMidnight(r->from), .bonusTo = supFilterMidnight(r->to)});
  self->set(next);
}

QCoro::Task<> showSupplierFilterPage(QWidget* context, QString currency, SupplierFilter filter, std::function<void(const SupplierFilter&)> onChanged) {
  SheetBuilder build = [currency, filter, onChanged]() -> QWidget* { return new SupplierFilterBody(currency, filter, onChanged); };
  auto shown = showFilterForm(context, std::move(build));
  co_await shown;
}

}  // namespace qirvane
