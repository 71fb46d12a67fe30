#pragma once
// Personal ("zaati") expenses: the owner's private spending, kept from staff without
// the right to see it. A category is personal when it or its direct parent is flagged
// personal; trashed categories count too, so trashing a personal category never shows
// its expenses to staff. Every screen and document that hides or masks personal rows
// reads its sets and its per-row mask from here.
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

#include "core/db/watch.h"

namespace qirvane {

class AppDb;

// How an account transaction row is shown to the viewer.
enum class ZaatiMask {
  none,     // as it is
  unknown,  // the personal ids have not loaded yet: without its own text
  personal  // a personal expense: masked
};

ZaatiMask zaatiMaskOf(bool canSeePersonal, const std::optional<QSet<QString>>& personalIds, const QString& sourceTable,
                      const std::optional<QString>& sourceId);

// The business's personal category ids, live and trashed categories alike.
std::shared_ptr<Watch<QSet<QString>>> watchPersonalCategoryIds(AppDb& db, const QString& businessId);
// Ids of the business's expenses (trashed ones too) in a personal category.
std::shared_ptr<Watch<QSet<QString>>> watchPersonalExpenseIds(AppDb& db, const QString& businessId);
// Ids of the business's repeating expenses (trashed ones too) in a personal category.
std::shared_ptr<Watch<QSet<QString>>> watchPersonalRecurringIds(AppDb& db, const QString& businessId);
// One read of the personal expense ids, for documents.
QSet<QString> personalExpenseIdsOnce(AppDb& db, const QString& businessId);

}  // namespace qirvane
