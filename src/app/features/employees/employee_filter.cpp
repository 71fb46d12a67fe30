/*
 * Narrows and orders the list of employees, and runs the page on which that filter is chosen.
 * EmployeeListFilter is a plain value: a chip describes one change, copyWith makes the new filter
 * from it, and set stores that, rebuilds the page and reports it to the caller. The list itself
 * comes from applyEmployeeFilter, which takes the employees, a filter and a way to ask for a
 * balance, and touches no widget. The label functions turn the choices into words for the chips
 * and the tile badges. Choosing dates and opening the page are coroutines, since both wait for the
 * user.
 */
#include "features/employees/employee_filter.h"

#include <QVBoxLayout>

#include <algorithm>

#include "core/responsive/app_sheet.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/kit/language_follow.h"
#include "features/common/people/people_filter_kit.h"
#include "features/common/filters/khata_filter_date_sheet.h"
#include "core/l10n/language_notifier.h"

namespace qirvane {

using db::Employee;

// The filter that the shell's callback puts back. activeCount and the tiles in rebuild name the
// resting choices (all, working, name) themselves, so a changed default has to be changed there as
// well.
const EmployeeListFilter kDefaultEmployeeFilter{};

// An empty field in the changes means "leave as it is", so it can't be used to remove a salary
// kind, a login choice or a date; the clear flags do that. They run last and win: from set
// together with clearDates gives a filter with no dates.
EmployeeListFilter EmployeeListFilter::copyWith(const Changes& c) const {
  EmployeeListFilter f = *this;
  if (c.side) f.side = *c.side;
  if (c.who) f.who = *c.who;
  if (c.salaryKind) f.salaryKind = c.salaryKind;
  if (c.hasLogin) f.hasLogin = c.hasLogin;
  if (c.from) f.from = c.from;
  if (c.to) f.to = c.to;
  if (c.sort) f.sort = *c.sort;
  if (c.clearSalaryKind) f.salaryKind.reset();
  if (c.clearLogin) f.hasLogin.reset();
  if (c.clearDates) {
    f.from.reset();
    f.to.reset();
  }
  return f;
}

// The two dates count as one choice, and the sort isn't counted because it hides nobody. Money to
// pay, men who left and both dates set give 3, not 4.
int EmployeeListFilter::activeCount() const {
  return int(side != EmployeeMoneySide::all) + int(who != EmployeeWho::working) + int(salaryKind.has_value()) +
         int(hasLogin.has_value()) + int(from.has_value() || to.has_value());
}

QString employeeSideLabel(const Strings& s, EmployeeMoneySide side) {
  // The switch has no default, so a compiler that warns about unhandled enum values can point out
  // a new one here. The empty text after it is for a value outside the enum.
  switch (side) {
    case EmployeeMoneySide::all: return s[Txt::pAll];
    case EmployeeMoneySide::toPay: return keyedText(s, "empWeOwe", "To pay");
    case EmployeeMoneySide::advance: return keyedText(s, "empHeOwes", "Advance");
    case EmployeeMoneySide::settled: return s[Txt::navSettled];
  }
  return {};
}

QString employeeWhoLabel(const Strings& s, EmployeeWho who) {
  switch (who) {
    case EmployeeWho::working: return keyedText(s, "empWorking", "Working");
    case EmployeeWho::left: return keyedText(s, "empLeft", "Left");
    case EmployeeWho::all: return s[Txt::pAll];
  }
  return {};
}

QString employeeSalaryKindLabel(const Strings& s, SalaryKind kind) {
  switch (kind) {
    case SalaryKind::monthly: return keyedText(s, "empMonthly", "Monthly");
    case SalaryKind::weekly: return keyedText(s, "empWeekly", "Weekly");
    case SalaryKind::daily: return keyedText(s, "empDaily", "Daily");
    case SalaryKind::hourly: return keyedText(s, "empHourly", "Hourly");
  }
  return {};
}

QString employeeSortLabel(const Strings& s, EmployeeSort sort) {
  switch (sort) {
    case EmployeeSort::name: return s[Txt::nameAToZDash];
    case EmployeeSort::mostToPay: return keyedText(s, "empSortToPay", "Most to pay first");
    case EmployeeSort::mostAdvance: return keyedText(s, "empSortAdvance", "Most advance first");
    case EmployeeSort::newest: return s[Txt::newestFirst];
  }
  return {};
}

// Both ends give "01/03/2024 - 05/03/2024", a single end gives its word and the day, and no dates
// give an empty text.
QString employeeDateSummary(const Strings& s, const std::optional<QDate>& from, const std::optional<QDate>& to) {
  const auto day = [](const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); };
  if (from && to) return day(*from) + QStringLiteral(" - ") + day(*to);
  if (from) return s[Txt::expFrom] + QLatin1Char(' ') + day(*from);
  if (to) return s[Txt::expTo] + QLatin1Char(' ') + day(*to);
  return {};
}

// A positive balance is money the shop has to pay him, a negative one is an advance he holds, and
// zero is settled. The filter's dates aren't looked at here, so they drop nobody from the list;
// balanceOf has to allow for them if the balance should.
QList<Employee> applyEmployeeFilter(const QList<Employee>& employees, const EmployeeListFilter& filter,
                                    const std::function<qint64(const Employee&)>& balanceOf) {
  // Keeps the balance beside the employee, so that it is asked for once per man and not again in
  // each comparison of the sort.
  struct Kept {
    Employee e;
    qint64 balance;
  };
  QList<Kept> kept;
  for (const Employee& e : employees) {
    // Only the exact status "left" counts as having left; a man with any other status is shown as
    // working.
    const bool left = e.status() == u"left";
    if (filter.who == EmployeeWho::working && left) continue;
    if (filter.who == EmployeeWho::left && !left) continue;
    if (filter.salaryKind && salaryKindOf(e.salaryKind()) != *filter.salaryKind) continue;
    if (filter.hasLogin && e.userId().has_value() != *filter.hasLogin) continue;
    // Asked after the cheaper tests, so the men they drop cost no balance. Without a balanceOf
    // everyone stands at 0: "settled" then keeps them all, while "to pay" and "advance" keep none.
    const qint64 b = balanceOf ? balanceOf(e) : 0;
    if (filter.side == EmployeeMoneySide::toPay && b <= 0) continue;
    if (filter.side == EmployeeMoneySide::advance && b >= 0) continue;
    if (filter.side == EmployeeMoneySide::settled && b != 0) continue;
    kept << Kept{e, b};
  }
  // Each order uses a stable sort, so men who compare equal stay in the order the caller gave.
  switch (filter.sort) {
    case EmployeeSort::name: {
      // By code point of the lower-cased name, no locale collation.
      QHash<QString, QString> lower;
      // Lower-cased once per man up front, as the comparison runs many times for each name.
      for (const Kept& k : kept) lower.insert(k.e.id(), k.e.name().toLower());
      std::stable_sort(kept.begin(), kept.end(), [&lower](const Kept& a, const Kept& b) {
        return QString::compare(lower.value(a.e.id()), lower.value(b.e.id()), Qt::CaseSensitive) < 0;
      });
      break;
    }
    case EmployeeSort::mostToPay:
      std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.balance > b.balance; });
      break;
    case EmployeeSort::mostAdvance:
      // Advances are negative, so the smallest number comes first: -500, -200, 0, 300.
      std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.balance < b.balance; });
      break;
    case EmployeeSort::newest:
      std::stable_sort(kept.begin(), kept.end(),
                       [](const Kept& a, const Kept& b) { return a.e.createdAt() > b.e.createdAt(); });
      break;
  }
  QList<Employee> out;
  out.reserve(kept.size());
  for (const Kept& k : kept) out << k.e;
  return out;
}

// ---- the page ------------------------------------------------------------------------------

EmployeeFilterBody::EmployeeFilterBody(EmployeeListFilter filter, std::function<void(const EmployeeListFilter&)> onChange,
                                       std::optional<QString> confirmLabel, QWidget* parent)
    : QWidget(parent), filter_(std::move(filter)), onChange_(std::move(onChange)), confirmLabel_(std::move(confirmLabel)) {
  setObjectName(QStringLiteral("employeeFilterPage"));
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  // Built again in a new language while it stands (some of its words are alike in
  // English for two texts, which only their keys tell apart).
  kit::followLanguage(this, [this] { rebuild(); });
}

FilterShell* EmployeeFilterBody::shell() const { return shell_; }

// Each choice on the page ends here. The page is rebuilt before the caller hears of it, so the
// chips already show the new filter when onChange_ runs.
void EmployeeFilterBody::set(const EmployeeListFilter& f) {
  filter_ = f;
  rebuild();
  if (onChange_) onChange_(filter_);
}

void EmployeeFilterBody::rebuild() {
  const Strings& s = currentStrings();
  // The tap that led here may come from a chip inside this old shell, whose callback is still
  // running. Deleting the shell at once would destroy that chip under its own call, so it goes
  // when control is back in the event loop.
  if (shell_) shell_->deleteLater();
  using C = EmployeeListFilter::Changes;
  FilterTileList tiles(QStringLiteral("efTile_"), true);
  const auto tile = [&tiles](const QString& key, const QString& icon, const QString& title, const QString& sub,
                             bool active, const QString& badge, ChipFlow* chips) {
    tiles.add(key, icon, title, sub, active, badge, chips);
  };
  // A chip carries just its own change and applies it to filter_ as it stands when tapped, so the
  // other choices survive: with "to pay" chosen, tapping "left" gives men who left and are still
  // owed.
  const auto chip = [this](ChipFlow* flow, const QString& label, bool selected, const C& change, const QString& key) {
    flow->add(new FilterChip(label, selected, [this, change] { set(filter_.copyWith(change)); }, {}, key));
  };

  auto* money = new ChipFlow(nullptr, 7);
  // The list sets the order on screen, but the key holds the enum's number, so reordering the enum
  // would rename the chips.
  for (EmployeeMoneySide v : {EmployeeMoneySide::all, EmployeeMoneySide::toPay, EmployeeMoneySide::advance, EmployeeMoneySide::settled})
    chip(money, employeeSideLabel(s, v), filter_.side == v, C{.side = v}, QStringLiteral("efSide%1").arg(int(v)));
  tile(QStringLiteral("money"), QStringLiteral("outlined/account_balance_wallet"), keyedText(s, "empFilterMoney", "Money"),
       keyedText(s, "empFilterMoneySub", "Who you have to pay, and who is carrying your money"),
       filter_.side != EmployeeMoneySide::all, employeeSideLabel(s, filter_.side), money);

  auto* who = new ChipFlow(nullptr, 7);
  for (EmployeeWho v : {EmployeeWho::working, EmployeeWho::left, EmployeeWho::all})
    chip(who, employeeWhoLabel(s, v), filter_.who == v, C{.who = v}, QStringLiteral("efWho%1").arg(int(v)));
  tile(QStringLiteral("who"), QStringLiteral("outlined/badge"), keyedText(s, "empFilterWho", "Who"),
       keyedText(s, "empFilterWhoSub", "Men who work here today, or the ones who left"), filter_.who != EmployeeWho::working,
       employeeWhoLabel(s, filter_.who), who);

  auto* kind = new ChipFlow(nullptr, 7);
  chip(kind, s[Txt::pAll], !filter_.salaryKind, C{.clearSalaryKind = true}, QStringLiteral("efKindAll"));
  for (SalaryKind v : {SalaryKind::monthly, SalaryKind::weekly, SalaryKind::daily, SalaryKind::hourly})
    chip(kind, employeeSalaryKindLabel(s, v), filter_.salaryKind == v, C{.salaryKind = v}, QStringLiteral("efKind%1").arg(int(v)));
  tile(QStringLiteral("salary"), QStringLiteral("outlined/payments"), keyedText(s, "empSalary", "Salary"),
       keyedText(s, "empFilterKindSub", "How he is paid"), filter_.salaryKind.has_value(),
       filter_.salaryKind ? employeeSalaryKindLabel(s, *filter_.salaryKind) : QString(), kind);

  auto* login = new ChipFlow(nullptr, 7);
  const QString hasLogin = keyedText(s, "empHasLoginShort", "Has login");
  const QString noLogin = keyedText(s, "empNoLoginShort", "No login");
  chip(login, s[Txt::pAll], !filter_.hasLogin, C{.clearLogin = true}, QStringLiteral("efLoginAll"));
  // An optional with no value equals neither true nor false, so with no login choice made both of
  // these chips stay unselected and "all" is lit.
  chip(login, hasLogin, filter_.hasLogin == true, C{.hasLogin = true}, QStringLiteral("efLoginYes"));
  chip(login, noLogin, filter_.hasLogin == false, C{.hasLogin = false}, QStringLiteral("efLoginNo"));
  tile(QStringLiteral("login"), QStringLiteral("outlined/key"), keyedText(s, "empLoginTitle", "Login"),
       keyedText(s, "empFilterLoginSub", "Only the men who can sign in, or only the ones who cannot"),
       filter_.hasLogin.has_value(), filter_.hasLogin ? (*filter_.hasLogin ? hasLogin : noLogin) : QString(), login);

  const bool dated = filter_.from || filter_.to;
  QPointer<EmployeeFilterBody> self(this);
  ChipFlow* date = filterDateChips(
      s, dated, [this] { set(filter_.copyWith({.clearDates = true})); }, QStringLiteral("efDateAny"),
      s[Txt::chooseDates],
      [self] {
        if (self) spawn(chooseDates(self), self, QStringLiteral("employee filter dates"));
      },
      QStringLiteral("efDateChoose"), {});
  tile(QStringLiteral("date"), QStringLiteral("outlined/calendar_month"), s[Txt::date],
       keyedText(s, "empFilterDateSub", "The statement then counts only these days"), dated,
       employeeDateSummary(s, filter_.from, filter_.to), date);

  auto* sort = new ChipFlow(nullptr, 7);
  for (EmployeeSort v : {EmployeeSort::name, EmployeeSort::mostToPay, EmployeeSort::mostAdvance, EmployeeSort::newest})
    chip(sort, employeeSortLabel(s, v), filter_.sort == v, C{.sort = v}, QStringLiteral("efSort%1").arg(int(v)));
  // Any order but by name marks this tile as active, though activeCount leaves the sort out.
  tile(QStringLiteral("sort"), QStringLiteral("round/sort"), s[Txt::sort], keyedText(s, "empFilterSortSub", "Who comes first"),
       filter_.sort != EmployeeSort::name, employeeSortLabel(s, filter_.sort), sort);

  shell_ = new FilterShell(s, tiles.tiles(), filter_.activeCount(), filter_.isNarrowed(), [this] { set(kDefaultEmployeeFilter); },
                           confirmLabel_, {}, this);
  layout_->addWidget(shell_);
}

// Static and given a QPointer because the page can be closed while the date sheet is open; a plain
// this would then dangle after the wait.
QCoro::Task<> EmployeeFilterBody::chooseDates(QPointer<EmployeeFilterBody> self) {
  if (!self) co_return;
  const Strings& s = currentStrings();
  const auto a = pastFilterDays<FilterDateSheetArgs>(s[Txt::date] + QStringLiteral(" - ") + s[Txt::chooseDates],
      keyedText(s, "empFilterDateSub", "The statement then counts only these days"), self->filter_.from, self->filter_.to);
  auto ask = showFilterDateSheet(self, a);
  const std::optional<FilterDateResult> r = co_await ask;
  // No result means no dates were chosen, and the filter stays as it was.
  if (!self || !r) co_return;
  // The days are set after copyWith, not through it: clearDates would wipe days passed along with
  // it. Clearing first also keeps an old end from mixing with the new range.
  EmployeeListFilter next = self->filter_.copyWith({.clearDates = true});
  next.from = r->from;
  next.to = r->to;
  self->set(next);
}

// Choices reach the caller through onChange as they are made, so a false result doesn't take them
// back. True needs both a confirm label and a page closed with a true value; without a label the
// answer is false however it closes.
QCoro::Task<bool> showEmployeeFilterPage(QWidget* context, EmployeeListFilter filter,
                                         std::function<void(const EmployeeListFilter&)> onChange,
                                         std::optional<QString> confirmLabel) {
  SheetBuilder build = [filter, onChange, confirmLabel]() -> QWidget* {
    return new EmployeeFilterBody(filter, onChange, confirmLabel);
  };
  auto shown = showFilterForm(context, std::move(build));
  const NavResult r = co_await shown;
  co_return confirmLabel.has_value() && r.value && r.value->toBool();
}

}  // namespace qirvane
