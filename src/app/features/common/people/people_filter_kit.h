#pragma once
// What the filter pages of the people lists (loans, investors, staff, suppliers) build
// alike on FilterShell: the tiles named by the page's prefix, the typed amount range
// with its badge, the "Any" and "Choose dates" chips, the names of the shell's
// buttons and the sheet the page opens in. Each page keeps its own tiles, texts and
// rules.
#include <QDate>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include <qcoro/qcorotask.h>

#include "core/nav/nav_stack.h"
#include "core/l10n/strings.h"
#include "core/util/clock.h"
#include "core/responsive/app_sheet.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/money/wallet_controls.h"

class QLineEdit;
class QObject;
class QWidget;

namespace qirvane {

class ChipFlow;
class FilterShell;
class Strings;

// "", "From 5 Mar", "To 9 Mar" or "5 Mar → 9 Mar".
QString filterDaySummary(const Strings& s, const std::optional<QDate>& from, const std::optional<QDate>& to);
// Typed bounds of an amount range: each above 0 or none; an upper below the lower swaps
// them.
std::pair<std::optional<qint64>, std::optional<qint64>> filterAmountBounds(const QString& minText,
                                                                           const QString& maxText);

// The tiles of one page in the order added, each named `prefix` + its key. With
// `badgeOnlyWhenOn` a tile that is off shows no badge.
class FilterTileList {
 public:
  FilterTileList(QString prefix, bool badgeOnlyWhenOn) : prefix_(std::move(prefix)), badgeOnlyWhenOn_(badgeOnlyWhenOn) {}
  void add(const QString& key, const QString& icon, const QString& title, const QString& sub, bool active,
           const QString& badge, QWidget* controls);
  const QList<QWidget*>& tiles() const { return tiles_; }

 private:
  QString prefix_;
  bool badgeOnlyWhenOn_;
  QList<QWidget*> tiles_;
};

// One bound of an amount range: digits and a dot, at most 12. It is made once and
// lives across the page's rebuilds, so typing keeps its focus.
QLineEdit* filterAmountField(const QString& name, const std::optional<qint64>& paisa, QWidget* parent,
                             QObject* context, std::function<void()> edited);
// The two bounds side by side, each with `symbol` before "From" and "To".
QWidget* filterAmountRow(QLineEdit* min, QLineEdit* max, const QString& symbol, const Strings& s);
// "lo – hi" of the bounds set, blank when neither is.
QString filterAmountBadge(const std::optional<qint64>& lo, const std::optional<qint64>& hi, const QString& currency);
// Brings the tile named `tileName` in line without rebuilding the page.
void setFilterTileState(FilterShell* shell, const QString& tileName, bool on, const QString& badge);

// "Any" (chosen while no day is set) and the chip that opens the date choice.
ChipFlow* filterDateChips(const Strings& s, bool dated, std::function<void()> any, const QString& anyKey,
                          const QString& chooseLabel, std::function<void()> choose, const QString& chooseKey,
                          const QString& chooseIcon, const QString& anyLabel = {});

// Names the shell's clear button (when it has one) and its done button.
void nameFilterButtons(FilterShell* shell, const QString& clearName, const QString& doneName);

// What a page hands the date sheet (of type `Args`) to ask for past days: from 2015 to
// five years ahead, under the page's title and hint, opening on the days chosen.
template <class Args>
Args pastFilterDays(const QString& title, const QString& hint, const std::optional<QDate>& from,
                    const std::optional<QDate>& to) {
  const QDate today = Clock::current().now().toLocalTime().date();
  Args a;
  a.firstDate = QDate(2015, 1, 1);
  a.lastDate = QDate(today.year() + 5, 1, 1);
  a.mode = QStringLiteral("past");
  a.title = title;
  a.hint = hint;
  a.initialFrom = from;
  a.initialTo = to;
  return a;
}

// Opens the page as a form sheet; ends with the sheet's answer.
QCoro::Task<NavResult> showFilterForm(QWidget* context, SheetBuilder build);

// A filter page over one `Filter` (with `from`/`to` days, `copyWith`, `activeCount`,
// `active`): its column, the shell it builds again on each change, the chips that
// change the filter, the date tile and, when it has them, the typed amount bounds.
// The page built on it adds its own tiles in `rebuild`.
template <typename Filter>
class PeopleFilterPage : public QWidget {
 public:
  using Day = std::remove_cvref_t<decltype(std::declval<Filter>().from)>;

  const Filter& filter() const { return filter_; }
  FilterShell* shell() const { return shell_; }
  QLineEdit* minField() const { return min_; }
  QLineEdit* maxField() const { return max_; }
  // Takes `f` and tells the owner; the page is built again unless an amount is being
  // typed (`rebuildPage` false).
  void set(const Filter& f, bool rebuildPage = true) {
    filter_ = f;
    if (rebuildPage) rebuild();
    if (onChange_) onChange_(filter_);
  }
  // The days chosen in the date sheet.
  void setDays(const Day& from, const Day& to) {
    Filter next = filter_.copyWith({.clearDates = true});
    next.from = from;
    next.to = to;
    set(next);
  }

 protected:
  PeopleFilterPage(const QString& name, Filter filter, std::function<void(const Filter&)> onChange, QWidget* parent)
      : QWidget(parent), filter_(std::move(filter)), onChange_(std::move(onChange)) {
    setObjectName(name);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
  }

  virtual void rebuild() = 0;

  // The page is built again in the new words when the language changes (the filter and
  // the typed bounds stay).
  void changeEvent(QEvent* e) override {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::LanguageChange) rebuild();
  }

  // The typed bounds, named `prefix` + "Min"/"Max" (`fieldParent` holds them between
  // rebuilds); typing moves the tile `tileName` without rebuilding the page.
  void addAmountFields(const QString& prefix, QWidget* fieldParent, const QString& currency, const QString& tileName) {
    currency_ = currency;
    amountTile_ = tileName;
    min_ = filterAmountField(prefix + QStringLiteral("Min"), filter_.minPaisa, fieldParent, this, [this] { applyAmounts(); });
    max_ = filterAmountField(prefix + QStringLiteral("Max"), filter_.maxPaisa, fieldParent, this, [this] { applyAmounts(); });
  }
  QString amountBadge() const { return filterAmountBadge(filter_.minPaisa, filter_.maxPaisa, currency_); }
  QWidget* amountRow(const Strings& s) const {
    return filterAmountRow(min_, max_, WalletAmountField::currencySymbol(currency_) + QLatin1Char(' '), s);
  }

  // A chip that sets the filter with `change` made.
  template <typename Change>
  void chip(ChipFlow* flow, const QString& label, bool selected, const Change& change, const QString& key,
            const QString& icon = {}) {
    flow->add(new FilterChip(label, selected, [this, change] { set(filter_.copyWith(change)); }, icon, key));
  }

  // The date tile: "Any" (key prefix + "Any", worded `anyLabel` when given) clears the
  // days, the next chip (prefix + "Choose", showing `chooseLabel` while no day is set)
  // runs `choose`.
  void addDateTile(FilterTileList& tiles, const Strings& s, const QString& prefix, const QString& summary,
                   const QString& chooseLabel, const QString& sub, std::function<void()> choose,
                   const QString& anyLabel = {}) {
    const bool dated = filter_.from || filter_.to;
    ChipFlow* date = filterDateChips(
        s, dated, [this] { set(filter_.copyWith({.clearDates = true})); }, prefix + QStringLiteral("Any"),
        dated ? summary : chooseLabel, std::move(choose), prefix + QStringLiteral("Choose"),
        QStringLiteral("outlined/event"), anyLabel);
    tiles.add(QStringLiteral("date"), QStringLiteral("outlined/event"), s[Txt::date], sub, dated, summary, date);
  }

  // The shell of `tiles`, its buttons named prefix + "FilterClear" and "FilterDone";
  // clearing empties the typed bounds too.
  void placeShell(const Strings& s, const FilterTileList& tiles, const std::optional<QString>& confirmLabel,
                  const QString& prefix) {
    shell_ = new FilterShell(s, tiles.tiles(), filter_.activeCount(), filter_.active(), [this] {
      if (min_) min_->clear();
      if (max_) max_->clear();
      set(Filter{});
    }, confirmLabel, {}, this);
    nameFilterButtons(shell_, prefix + QStringLiteral("FilterClear"), prefix + QStringLiteral("FilterDone"));
    layout_->addWidget(shell_);
  }

  Filter filter_;
  std::function<void(const Filter&)> onChange_;
  QVBoxLayout* layout_;
  QPointer<FilterShell> shell_;
  QLineEdit* min_ = nullptr;
  QLineEdit* max_ = nullptr;

 private:
  void applyAmounts() {
    const auto [lo, hi] = filterAmountBounds(min_->text(), max_->text());
    Filter next = filter_.copyWith({.clearAmounts = true});
    next.minPaisa = lo;
    next.maxPaisa = hi;
    if (next.active() != filter_.active() || next.activeCount() != filter_.activeCount()) {
      // The frame's "Clear" and its count change: build the page again, the typing
      // staying in its field where it was.
      QLineEdit* typing = min_->hasFocus() ? min_ : max_->hasFocus() ? max_ : nullptr;
      const int caret = typing ? typing->cursorPosition() : 0;
      set(next);
      if (typing) {
        typing->setFocus();
        typing->setCursorPosition(caret);
      }
      return;
    }
    // The tile follows without rebuilding the fields being typed in.
    set(next, false);
    setFilterTileState(shell_, amountTile_, bool(lo || hi), amountBadge());
  }

  QString currency_;
  QString amountTile_;
};

}  // namespace qirvane
