#pragma once
// The khatas board's rules without widgets: the keys its reads restart by.
#include <QString>

#include <optional>

namespace qirvane {

// The key of the board's rows: the business, the member the list is narrowed to, the
// sort and the filter's key. The page limit is not part of it: a later page is read on
// its own and appended.
QString kbRowsKey(const QString& businessId, const std::optional<QString>& member, const QString& sort,
                  const QString& filterSig);
// The key of the figures above the list: as the rows' key without the sort, and with
// whether late calls are left out of the recovery rate.
QString kbSummaryKey(const QString& businessId, const std::optional<QString>& member, const QString& filterSig,
                     bool excludeLate);

}  // namespace qirvane
