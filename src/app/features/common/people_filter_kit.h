#pragma once
// What the filter pages of the people lists (loans, investors, staff, suppliers) build
// alike on FilterShell: the tiles named by the page's prefix, the typed amount range
// with its badge, the "Any" and "Choose dates" chips, the names of the shell's
// buttons and the sheet the page opens in. Each page keeps its own tiles, texts and
// rules.
#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

#include "core/nav/nav_stack.h"
#include "core/util/clock.h"
#include "core/responsive/app_sheet.h"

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
                          const QString& chooseIcon);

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

}  // namespace qirvane
