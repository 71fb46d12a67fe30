#include "features/common/loan_filter_pages.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/nav/app_router.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/responsive/app_sheet.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "features/common/chip_flow.h"
#include "features/common/filter_kit.h"
#include "features/common/khata_filter_date_sheet.h"
#include "features/common/loan_kit.h"
#include "features/common/wallet_controls.h"

namespace qirvane {

namespace {
QString loanShortDay(const QDate& d) { return QLocale::c().toString(d, QStringLiteral("d MMM")); }
}  // namespace

QString loanWhoLabel(const Strings& s, LoanWho who) {
  switch (who) {
    case LoanWho::all: return s[Txt::pAll];
    case LoanWho::willGet: return loanText(s, "loanChipGet", "I will get");
    case LoanWho::willGive: return loanText(s, "loanChipGive", "I will give");
    case LoanWho::overdue: return loanText(s, "loanChipOverdue", "Late");
    case LoanWho::dead: return loanText(s, "loanChipDead", "Dead");
    case LoanWho::closed: return loanText(s, "loanChipClosed", "Closed");
  }
  return {};
}

QString loanDateSummary(const Strings& s, const std::optional<QDate>& from, const std::optional<QDate>& to) {
  if (from && to) return loanShortDay(*from) + QStringLiteral(" \u2192 ") + loanShortDay(*to);
  if (from) return s[Txt::expFrom] + QLatin1Char(' ') + loanShortDay(*from);
  if (to) return s[Txt::expTo] + QLatin1Char(' ') + loanShortDay(*to);
  return {};
}

std::pair<std::optional<qint64>, std::optional<qint64>> loanAmountBounds(const QString& minText, const QString& maxText) {
  const auto bound = [](const QString& text) -> std::optional<qint64> {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    const qint64 v = paisaFromText(t);
    return v > 0 ? std::optional<qint64>(v) : std::nullopt;
  };
  auto lo = bound(minText), hi = bound(maxText);
  if (lo && hi && *hi < *lo) std::swap(lo, hi);
  return {lo, hi};
}

// ---- the board's page ------------------------------------------------------------------

LoanFilterBody::LoanFilterBody(QString currency, LoanFilter filter, bool anyClosed,
                               std::function<void(const LoanFilter&)> onChange, QWidget* parent)
    : QWidget(parent), currency_(std::move(currency)), filter_(std::move(filter)), anyClosed_(anyClosed),
      onChange_(std::move(onChange)) {
  setObjectName(QStringLiteral("loanFilterPage"));
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  // The amount fields live across rebuilds, so typing keeps its focus.
  const auto field = [this](const QString& key, const std::optional<qint64>& v) {
    auto* e = new QLineEdit(v ? rupeesFromPaisa(*v) : QString());
    e->setObjectName(key);
    e->setMaxLength(12);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), e));
    e->setMinimumHeight(40);
    connect(e, &QLineEdit::textEdited, this, [this] { applyAmounts(); });
    return e;
  };
  min_ = field(QStringLiteral("loanFilterMin"), filter_.minPaisa);
  max_ = field(QStringLiteral("loanFilterMax"), filter_.maxPaisa);
  rebuild();
}

void LoanFilterBody::set(const LoanFilter& f, bool rebuildPage) {
  filter_ = f;
  if (rebuildPage) rebuild();
  if (onChange_) onChange_(filter_);
}

void LoanFilterBody::applyAmounts() {
  const auto [lo, hi] = loanAmountBounds(min_->text(), max_->text());
  LoanFilter next = filter_.copyWith({.clearAmounts = true});
  next.minPaisa = lo;
  next.maxPaisa = hi;
  // The tiles' looks follow without rebuilding the fields being typed in.
  set(next, false);
  if (shell_) {
    for (auto* t : shell_->findChildren<FilterTile*>())
      if (t->objectName() == u"loanTile_amount") {
        const Strings& s = currentStrings();
        const bool on = filter_.minPaisa || filter_.maxPaisa;
        const QString badge = on ? (filter_.minPaisa ? formatPaisa(*filter_.minPaisa, currency_) : QString()) +
                                       QStringLiteral(" \u2013 ") +
                                       (filter_.maxPaisa ? formatPaisa(*filter_.maxPaisa, currency_) : QString())
                                 : QString();
        t->setState({on, badge, false, false, std::nullopt});
        (void)s;
      }
  }
}

void LoanFilterBody::rebuild() {
  const Strings& s = currentStrings();
  // Keep the amount fields: take them out of the old page first.
  for (QLineEdit* e : {min_, max_}) e->setParent(nullptr);
  if (shell_) shell_->deleteLater();
  using C = LoanFilter::Changes;
  QList<QWidget*> tiles;
  const auto tile = [&](const QString& key, const QString& icon, const QString& title, const QString& sub, bool active,
                        const QString& badge, QWidget* controls) {
    auto* t = new FilterTile(icon, title, sub, active, active ? badge : QString(), false, false, std::nullopt, controls);
    t->setObjectName(QStringLiteral("loanTile_") + key);
    tiles << t;
  };
  const auto chip = [this](ChipFlow* flow, const QString& label, bool selected, const C& change, const QString& key,
                           const QString& icon = {}) {
    flow->add(new FilterChip(label, selected, [this, change] { set(filter_.copyWith(change)); }, icon, key));
  };

  auto* who = new ChipFlow(nullptr, 7);
  QList<std::pair<LoanWho, QString>> whoChips{{LoanWho::all, {}},
                                              {LoanWho::willGet, QStringLiteral("round/south_west")},
                                              {LoanWho::willGive, QStringLiteral("round/north_east")},
                                              {LoanWho::overdue, QStringLiteral("outlined/schedule")},
                                              {LoanWho::dead, QStringLiteral("outlined/money_off")}};
  if (anyClosed_ || filter_.who == LoanWho::closed) whoChips.append({LoanWho::closed, QStringLiteral("outlined/check_circle")});
  for (const auto& [w, icon] : whoChips) {
    const bool selected = filter_.who == w;
    // Tapping the chosen chip goes back to everybody.
    chip(who, loanWhoLabel(s, w), selected, C{.who = selected ? LoanWho::all : w},
         QStringLiteral("loanWho_") + (w == LoanWho::all ? QStringLiteral("all") : loanWhoText(w)), icon);
  }
  tile(QStringLiteral("who"), QStringLiteral("outlined/person_outline"), loanText(s, "loanWhoTitle", "Who to show"),
       loanText(s, "loanWhoSub", "One side only, the late ones, or the closed ones."), filter_.who != LoanWho::all,
       loanWhoLabel(s, filter_.who), who);

  auto* settled = new ChipFlow(nullptr, 7);
  const QString hide = loanText(s, "loanHideSettled", "Hide settled");
  chip(settled, hide, filter_.hideSettled, C{.hideSettled = !filter_.hideSettled}, QStringLiteral("loanHideSettledChip"),
       QStringLiteral("outlined/visibility_off"));
  tile(QStringLiteral("settled"), QStringLiteral("outlined/visibility_off"), hide,
       loanText(s, "loanHideSettledSub", "Leave out everybody who is square with you."), filter_.hideSettled, QString(),
       settled);

  auto* date = new ChipFlow(nullptr, 7);
  const bool dated = filter_.from || filter_.to;
  const QString summary = loanDateSummary(s, filter_.from, filter_.to);
  chip(date, s[Txt::dueAny], !dated, C{.clearDates = true}, QStringLiteral("loanDateAny"));
  QPointer<LoanFilterBody> self(this);
  date->add(new FilterChip(dated ? summary : s[Txt::chooseDates], dated, [self] {
    if (self) spawn(chooseDates(self), self, QStringLiteral("loan filter dates"));
  }, QStringLiteral("outlined/event"), QStringLiteral("loanDateChoose")));
  tile(QStringLiteral("date"), QStringLiteral("outlined/event"), s[Txt::date],
       loanText(s, "loanFilterDateSub", "When money last moved with him."), dated, summary, date);

  auto* amounts = new QWidget;
  auto* al = new QHBoxLayout(amounts);
  al->setContentsMargins(0, 0, 0, 0);
  const QString symbol = WalletAmountField::currencySymbol(currency_) + QLatin1Char(' ');
  min_->setPlaceholderText(symbol + s[Txt::expFrom]);
  max_->setPlaceholderText(symbol + s[Txt::expTo]);
  al->addWidget(min_);
  al->addWidget(max_);
  const bool amountOn = filter_.minPaisa || filter_.maxPaisa;
  tile(QStringLiteral("amount"), QStringLiteral("outlined/price_check"), s[Txt::amountBetween],
       loanText(s, "loanFilterAmountSub", "How big his balance is, either way."), amountOn,
       (filter_.minPaisa ? formatPaisa(*filter_.minPaisa, currency_) : QString()) + QStringLiteral(" \u2013 ") +
           (filter_.maxPaisa ? formatPaisa(*filter_.maxPaisa, currency_) : QString()),
       amounts);

  auto* sort = new ChipFlow(nullptr, 7);
  const QString big = loanText(s, "loanSortAmount", "Biggest first");
  chip(sort, big, filter_.sort == u"amount", C{.sort = QStringLiteral("amount")}, QStringLiteral("loanSort_amount"));
  chip(sort, s[Txt::nameAToZDash], filter_.sort == u"name", C{.sort = QStringLiteral("name")}, QStringLiteral("loanSort_name"));
  chip(sort, s[Txt::recentlyActive], filter_.sort == u"recent", C{.sort = QStringLiteral("recent")},
       QStringLiteral("loanSort_recent"));
  tile(QStringLiteral("sort"), QStringLiteral("round/sort"), s[Txt::sort], s[Txt::whichEntryFirst],
       filter_.sort != u"amount",
       filter_.sort == u"name" ? s[Txt::nameAToZDash] : filter_.sort == u"recent" ? s[Txt::recentlyActive] : QString(), sort);

  shell_ = new FilterShell(s, tiles, filter_.activeCount(), filter_.active(), [this] {
    min_->clear();
    max_->clear();
    set(LoanFilter{});
  }, std::nullopt, {}, this);
  if (shell_->resetButton()) shell_->resetButton()->setObjectName(QStringLiteral("loanFilterClear"));
  shell_->applyButton()->setObjectName(QStringLiteral("loanFilterDone"));
  layout_->addWidget(shell_);
}

QCoro::Task<> LoanFilterBody::chooseDates(QPointer<LoanFilterBody> self) {
  if (!self) co_return;
  const Strings& s = currentStrings();
  const QDate today = Clock::current().now().toLocalTime().date();
  FilterDateSheetArgs a;
  a.firstDate = QDate(2015, 1, 1);
  a.lastDate = QDate(today.year() + 5, 1, 1);
  a.mode = QStringLiteral("past");
  a.title = s[Txt::date] + QStringLiteral(" \u2014 ") + s[Txt::chooseDates];
  a.hint = loanText(s, "loanFilterDateSub", "When money last moved with him.");
  a.initialFrom = self->filter_.from;
  a.initialTo = self->filter_.to;
  auto ask = showFilterDateSheet(self, a);
  const std::optional<FilterDateResult> r = co_await ask;
  if (!self || !r) co_return;
  LoanFilter next = self->filter_.copyWith({.clearDates = true});
  next.from = r->from;
  next.to = r->to;
  self->set(next);
}

// ---- one person's line page ------------------------------------------------------------

LoanEntryFilterBody::LoanEntryFilterBody(LoanEntryFilter filter, std::function<void(const LoanEntryFilter&)> onChange,
                                         QWidget* parent)
    : QWidget(parent), filter_(std::move(filter)), onChange_(std::move(onChange)) {
  setObjectName(QStringLiteral("loanEntryFilterPage"));
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  rebuild();
}

void LoanEntryFilterBody::set(const LoanEntryFilter& f) {
  filter_ = f;
  rebuild();
  if (onChange_) onChange_(filter_);
}

void LoanEntryFilterBody::rebuild() {
  const Strings& s = currentStrings();
  if (shell_) shell_->deleteLater();
  using C = LoanEntryFilter::Changes;
  QList<QWidget*> tiles;
  const auto tile = [&](const QString& key, const QString& icon, const QString& title, const QString& sub, bool active,
                        const QString& badge, QWidget* controls) {
    auto* t = new FilterTile(icon, title, sub, active, active ? badge : QString(), false, false, std::nullopt, controls);
    t->setObjectName(QStringLiteral("loanEntryTile_") + key);
    tiles << t;
  };
  const auto chip = [this](ChipFlow* flow, const QString& label, bool selected, const C& change, const QString& key,
                           const QString& icon = {}) {
    flow->add(new FilterChip(label, selected, [this, change] { set(filter_.copyWith(change)); }, icon, key));
  };

  auto* side = new ChipFlow(nullptr, 7);
  chip(side, s[Txt::pAll], !filter_.side, C{.clearSide = true}, QStringLiteral("loanSide_all"));
  for (const auto& [value, label, icon] :
       {std::tuple{QStringLiteral("gave"), s[Txt::gave], QStringLiteral("round/north_east")},
        std::tuple{QStringLiteral("received"), s[Txt::received], QStringLiteral("round/south_west")}}) {
    const bool on = filter_.side == value;
    chip(side, label, on, on ? C{.clearSide = true} : C{.side = value}, QStringLiteral("loanSide_") + value, icon);
  }
  tile(QStringLiteral("side"), QStringLiteral("round/north_east"), loanText(s, "loanWhichWay", "Which way"),
       loanText(s, "loanWhichWaySub", "Money you gave, or money you got."), filter_.side.has_value(),
       filter_.side == u"gave" ? s[Txt::gave] : filter_.side == u"received" ? s[Txt::received] : QString(), side);

  auto* date = new ChipFlow(nullptr, 7);
  const bool dated = filter_.from || filter_.to;
  const QString summary = loanDateSummary(s, filter_.from, filter_.to);
  chip(date, s[Txt::dueAny], !dated, C{.clearDates = true}, QStringLiteral("loanEntryDateAny"));
  QPointer<LoanEntryFilterBody> self(this);
  date->add(new FilterChip(dated ? summary : s[Txt::chooseDates], dated, [self] {
    if (self) spawn(chooseDates(self), self, QStringLiteral("loan line filter dates"));
  }, QStringLiteral("outlined/event"), QStringLiteral("loanEntryDateChoose")));
  tile(QStringLiteral("date"), QStringLiteral("outlined/event"), s[Txt::date],
       loanText(s, "loanEntryDateSub", "Only the days you choose."), dated, summary, date);

  auto* photo = new ChipFlow(nullptr, 7);
  const QString withPhoto = loanText(s, "loanFilterPhoto", "With photo");
  chip(photo, withPhoto, filter_.withPhoto, C{.withPhoto = !filter_.withPhoto}, QStringLiteral("loanWithPhotoChip"),
       QStringLiteral("outlined/photo_library"));
  tile(QStringLiteral("photo"), QStringLiteral("outlined/photo_library"), withPhoto,
       loanText(s, "loanFilterPhotoSub", "Only the entries with a photo of the paper."), filter_.withPhoto, QString(), photo);

  auto* sort = new ChipFlow(nullptr, 7);
  const QString oldest = loanText(s, "loanSortOldest", "Oldest first");
  const QString big = loanText(s, "loanSortAmount", "Biggest first");
  chip(sort, s[Txt::recentlyActive], filter_.sort == u"recent", C{.sort = QStringLiteral("recent")},
       QStringLiteral("loanEntrySort_recent"));
  chip(sort, oldest, filter_.sort == u"oldest", C{.sort = QStringLiteral("oldest")}, QStringLiteral("loanEntrySort_oldest"));
  chip(sort, big, filter_.sort == u"amount", C{.sort = QStringLiteral("amount")}, QStringLiteral("loanEntrySort_amount"));
  tile(QStringLiteral("sort"), QStringLiteral("round/sort"), s[Txt::sort], s[Txt::whichEntryFirst],
       filter_.sort != u"recent", filter_.sort == u"oldest" ? oldest : filter_.sort == u"amount" ? big : QString(), sort);

  shell_ = new FilterShell(s, tiles, filter_.activeCount(), filter_.active(), [this] { set(LoanEntryFilter{}); },
                           std::nullopt, {}, this);
  if (shell_->resetButton()) shell_->resetButton()->setObjectName(QStringLiteral("loanEntryFilterClear"));
  shell_->applyButton()->setObjectName(QStringLiteral("loanEntryFilterDone"));
  layout_->addWidget(shell_);
}

QCoro::Task<> LoanEntryFilterBody::chooseDates(QPointer<LoanEntryFilterBody> self) {
  if (!self) co_return;
  const Strings& s = currentStrings();
  const QDate today = Clock::current().now().toLocalTime().date();
  FilterDateSheetArgs a;
  a.firstDate = QDate(2015, 1, 1);
  a.lastDate = QDate(today.year() + 5, 1, 1);
  a.mode = QStringLiteral("past");
  a.title = s[Txt::date] + QStringLiteral(" \u2014 ") + s[Txt::chooseDates];
  a.hint = loanText(s, "loanEntryDateSub", "Only the days you choose.");
  a.initialFrom = self->filter_.from;
  a.initialTo = self->filter_.to;
  auto ask = showFilterDateSheet(self, a);
  const std::optional<FilterDateResult> r = co_await ask;
  if (!self || !r) co_return;
  LoanEntryFilter next = self->filter_.copyWith({.clearDates = true});
  next.from = r->from;
  next.to = r->to;
  self->set(next);
}

QCoro::Task<> showLoanFilterPage(QWidget* context, QString currency, LoanFilter filter, bool anyClosed,
                                 std::function<void(const LoanFilter&)> onChange) {
  SheetBuilder build = [currency, filter, anyClosed, onChange]() -> QWidget* {
    return new LoanFilterBody(currency, filter, anyClosed, onChange);
  };
  SheetOptions options;
  options.intent = SheetIntent::form;
  auto shown = showAppSheet(context, build, options);
  co_await shown;
}

QCoro::Task<> showLoanEntryFilterPage(QWidget* context, LoanEntryFilter filter,
                                      std::function<void(const LoanEntryFilter&)> onChange) {
  SheetBuilder build = [filter, onChange]() -> QWidget* { return new LoanEntryFilterBody(filter, onChange); };
  SheetOptions options;
  options.intent = SheetIntent::form;
  auto shown = showAppSheet(context, build, options);
  co_await shown;
}

}  // namespace qirvane
