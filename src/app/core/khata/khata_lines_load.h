#pragma once
// The item lines of an edited khata, rebuilt from what its opening sale stored: its
// sale items, else the products its entry sold as stock movements, else the item its
// note names ("Fridge × 2"). Read on the caller's connection.
#include <QList>
#include <QString>

#include <optional>

#include "core/khata/item_lines.h"
#include "db/tables/entries.h"

namespace qirvane {
class AppDb;
}

namespace qirvane::khata {

// viewBuyRate: a free line's manual buying rate is shown in its cost text; without the
// right it is kept hidden (hiddenCostPaisa), so an edit keeps it without showing it.
QList<ItemLine> openingSaleLines(AppDb& db, const db::Entry& gave, bool viewBuyRate);

// The lowest rate the shop set for a product (or its variant), for the warning on a line
// sold below it; none when no lowest rate is set.
std::optional<qint64> lowestRateOf(AppDb& db, const QString& productId, const std::optional<QString>& variantId);

// Whether that sale's lines load kept as stored (several products moved, no sale items):
// an edit of the khata then never writes its lines again.
bool openingSaleKeptAsStored(AppDb& db, const QString& gaveEntryId);

}  // namespace qirvane::khata
