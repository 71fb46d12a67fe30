#pragma once
// The photos a buy list prints beside its lines, by photo key: what the device holds
// first, then downloads while the list's budget of 12 seconds lasts, each given what is
// left of it. A photo that is not found, or does not come in time, leaves its line's
// frame empty; a download cut off that way runs on and keeps its thumbnail for later.
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/pdf/pdf_chrome.h"
#include "core/pdf/pdf_stock.h"
#include "core/stock/reorder_row.h"

namespace qirvane {

class UploadService;

inline constexpr qint64 kBuyListPhotoBudgetMs = 12'000;

// Whether the buy list of these inputs prints its photo column (the business's document
// settings, or the input's own).
bool buyListShowsPhotos(const pdf::ChromeInputs& chrome, const pdf::BuyListInput& in);

// Only what the device holds, at once.
QHash<QString, QImage> localBuyListPhotos(UploadService& uploads, const QList<ReorderRow>& rows);
// The device's first, then the downloads. The service must outlive the wait.
QCoro::Task<QHash<QString, QImage>> loadBuyListPhotos(UploadService* uploads, QList<ReorderRow> rows);

}  // namespace qirvane
