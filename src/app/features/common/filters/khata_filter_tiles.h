#pragma once
// What the tiles of the khata filter page show for a filter model: each tile's on
// state, badge and veil, the labels of its chips, and the dots of the page's tabs.
// The page builds its widgets from these; they read the model and change nothing.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include "features/common/kit/chip_flow.h"

#include <functional>
#include <optional>
#include <utility>

#include "core/l10n/strings.h"
#include "features/common/filters/khata_filter_date_sheet.h"
#include "features/common/filters/khata_filter_vm.h"

namespace qirvane {

// A wrapping row of chips, 7 apart in both directions.
struct KhataTileLook {
  bool on = false;
  QString badge;
  bool veiled = false;
};

// The badge text of a date range: "a → b", "From a", "To b", or empty.
QString filterDatesBadge(const Strings& s, const std::optional<QDateTime>& from, const std::optional<QDateTime>& to);

KhataTileLook balanceTileLook(const Strings& s, const KhataFilterVm& vm);

// `today` is the local midnight of today.
bool callsDayTodayLike(const KhataFilterVm& vm, const QDateTime& today);
KhataTileLook callsTileLook(const Strings& s, const KhataFilterVm& vm, const QDateTime& today);

// The label of a due bucket ("Late", "Due today", ...); empty for "any", "calls" and others.
QString filterDueBucketLabel(const Strings& s, const QString& due);
bool filterDueBucketIsLate(const QString& due);
bool dueRangeAllPast(const KhataFilterVm& vm, const QDateTime& today);
bool dueLateSideOn(const KhataFilterVm& vm, const QDateTime& today);
bool dueDueSideOn(const KhataFilterVm& vm, const QDateTime& today);
KhataTileLook dueTileLook(const Strings& s, const KhataFilterVm& vm);
QString dueLateChipLabel(const Strings& s, const KhataFilterVm& vm, const QDateTime& today);
QString dueDueChipLabel(const Strings& s, const KhataFilterVm& vm, const QDateTime& today);

QString noPayChoiceLabel(const Strings& s, const QString& choice);
KhataTileLook noPayTileLook(const Strings& s, const KhataFilterVm& vm);
QString typeChoiceLabel(const Strings& s, const QString& type);
KhataTileLook typeTileLook(const Strings& s, const KhataFilterVm& vm);

// A money report's choice as its badge: "All time", "Today", "This month", the range.
QString moneyChoiceLabel(const Strings& s, const QString& choice, const std::optional<QDateTime>& from,
                         const std::optional<QDateTime>& to);
KhataTileLook openedTileLook(const Strings& s, const KhataFilterVm& vm);
KhataTileLook khataNoTileLook(const KhataFilterVm& vm);

// The change a tile's date sheet makes ("calls", "due", "late", "opened", "rec", "sale",
// "disc"): the filter key and the mutation, or nothing to change. `sideOn`: the due or
// late side that opened the sheet was on; `today`: today's date.
using KhataFilterChange = std::pair<QString, std::function<void(KhataFilterVm&)>>;
std::optional<KhataFilterChange> filterDatesChange(const QString& which, const FilterDateResult& result, bool sideOn,
                                                   QDate today);

// Tabs: 0 All, 1 Status, 2 Due, 3 Money, 4 More.
bool filterTabDot(const KhataFilterVm& vm, int tab);

}  // namespace qirvane
