/*
 * Builds the parts of a people filter page and turns its days and typed amounts into values and
 * short texts. Typing in an amount field runs the page's callback, which can read both fields
 * through filterAmountBounds and then bring one tile in line through setFilterTileState. That
 * update finds the tile by the object name FilterTileList gave it, so the prefix and key must
 * match on both sides.
 */
#include "features/common/people/people_filter_kit.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "core/format/money_format.h"
#include "core/l10n/strings.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/kit/filter_kit.h"

namespace qirvane {

namespace {
// The C locale gives English month names in every app language, and the year is not shown.
QString shortDay(const QDate& d) { return QLocale::c().toString(d, QStringLiteral("d MMM")); }
}  // namespace

QString filterDaySummary(const Strings& s, const std::optional<QDate>& from, const std::optional<QDate>& to) {
  if (from && to) return shortDay(*from) + QStringLiteral(" \u2192 ") + shortDay(*to);
  if (from) return s[Txt::expFrom] + QLatin1Char(' ') + shortDay(*from);
  if (to) return s[Txt::expTo] + QLatin1Char(' ') + shortDay(*to);
  return {};
}

std::pair<std::optional<qint64>, std::optional<qint64>> filterAmountBounds(const QString& minText,
                                                                           const QString& maxText) {
  const auto bound = [](const QString& text) -> std::optional<qint64> {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    const qint64 v = paisaFromText(t);
    return v > 0 ? std::optional<qint64>(v) : std::nullopt;
  };
  auto lo = bound(minText), hi = bound(maxText);
  // With 500 typed as the lower bound and 200 as the upper, the result runs from 200 to 500. The
  // fields keep their text; a blank or zero side stays open and is never swapped.
  if (lo && hi && *hi < *lo) std::swap(lo, hi);
  return {lo, hi};
}

void FilterTileList::add(const QString& key, const QString& icon, const QString& title, const QString& sub, bool active,
                         const QString& badge, QWidget* controls) {
  auto* t = new FilterTile(icon, title, sub, active, badgeOnlyWhenOn_ && !active ? QString() : badge, false, false,
                           std::nullopt, controls);
  // setFilterTileState looks tiles up by this name, so keys must differ within a page: two tiles
  // sharing one would both change.
  t->setObjectName(prefix_ + key);
  tiles_ << t;
}

QLineEdit* filterAmountField(const QString& name, const std::optional<qint64>& paisa, QWidget* parent,
                             QObject* context, std::function<void()> edited) {
  auto* e = new QLineEdit(paisa ? rupeesFromPaisa(*paisa) : QString(), parent);
  e->setObjectName(name);
  e->setMaxLength(12);
  e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), e));
  e->setMinimumHeight(40);
  // Clearing or setting the field from code does not run `edited`, as textEdited reports typing
  // alone. The connection ends with `context`, even if the field outlives it.
  QObject::connect(e, &QLineEdit::textEdited, context, [edited = std::move(edited)] { edited(); });
  return e;
}

QWidget* filterAmountRow(QLineEdit* min, QLineEdit* max, const QString& symbol, const Strings& s) {
  auto* amounts = new QWidget;
  auto* al = new QHBoxLayout(amounts);
  al->setContentsMargins(0, 0, 0, 0);
  // The currency symbol stays before the typed figure; the hint names the bound.
  min->setPlaceholderText(s[Txt::expFrom]);
  max->setPlaceholderText(s[Txt::expTo]);
  setFieldPrefix(min, symbol);
  setFieldPrefix(max, symbol);
  // Adding the fields to this layout makes the row their parent, and they are deleted with it. A
  // page that keeps them across rebuilds must move them out before the old row is destroyed.
  al->addWidget(min);
  al->addWidget(max);
  return amounts;
}

// The dash stays when one side is open: a lower bound alone reads as the amount and a dash, with
// nothing after it.
QString filterAmountBadge(const std::optional<qint64>& lo, const std::optional<qint64>& hi, const QString& currency) {
  if (!lo && !hi) return {};
  return (lo ? formatPaisa(*lo, currency) : QString()) + QStringLiteral(" \u2013 ") +
         (hi ? formatPaisa(*hi, currency) : QString());
}

// Accepts a null shell, as a page's weak pointer to it may be empty. The badge is shown as given:
// the rule of badgeOnlyWhenOn is not applied here, so pass a blank one for a tile that is off.
void setFilterTileState(FilterShell* shell, const QString& tileName, bool on, const QString& badge) {
  if (!shell) return;
  for (auto* t : shell->findChildren<FilterTile*>())
    if (t->objectName() == tileName) t->setState({on, badge, false, false, std::nullopt});
}

ChipFlow* filterDateChips(const Strings& s, bool dated, std::function<void()> any, const QString& anyKey,
                          const QString& chooseLabel, std::function<void()> choose, const QString& chooseKey,
                          const QString& chooseIcon, const QString& anyLabel) {
  auto* date = new ChipFlow(nullptr, 7);
  // Both chips take their state from `dated`, one of them negated, so exactly one is selected.
  date->add(new FilterChip(anyLabel.isEmpty() ? s[Txt::dueAny] : anyLabel, !dated, std::move(any), {}, anyKey));
  date->add(new FilterChip(chooseLabel, dated, std::move(choose), chooseIcon, chooseKey));
  return date;
}

void nameFilterButtons(FilterShell* shell, const QString& clearName, const QString& doneName) {
  if (shell->resetButton()) shell->resetButton()->setObjectName(clearName);
  shell->applyButton()->setObjectName(doneName);
}

QCoro::Task<NavResult> showFilterForm(QWidget* context, SheetBuilder build) {
  SheetOptions options;
  options.intent = SheetIntent::form;
  auto shown = showAppSheet(context, std::move(build), options);
  co_return co_await shown;
}

}  // namespace qirvane
