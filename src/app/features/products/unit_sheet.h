#pragma once
// The unit picker of the product form: ready-made units in four groups as chips, and a
// box for a unit of one's own. It gives back the picked unit, trimmed, or none.
#include <QList>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <optional>

#include "core/l10n/strings.h"

class QWidget;

namespace qirvane {

struct UnitGroup {
  QString heading;
  QStringList units;  // labels in the language of the texts; blank ones left out
};

// Counting, Weight, Liquid and Length with their units, in the texts' language.
QList<UnitGroup> unitSheetGroups(const Strings& s);
// A chip is selected when its label equals the current unit, trimmed, ignoring case.
bool unitChipSelected(const QString& label, const QString& currentUnit);
// What a pick gives back: the trimmed text, none when blank (the sheet stays open).
std::optional<QString> unitPickText(const QString& typed);

QCoro::Task<std::optional<QString>> showUnitSheet(QWidget* context, QString currentUnit, const Strings& s);

}  // namespace qirvane
