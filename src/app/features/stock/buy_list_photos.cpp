#include "features/stock/buy_list_photos.h"

#include <QPointer>

#include "core/media/upload_service.h"
#include "core/pdf/pdf_doc_config.h"
#include "core/util/clock.h"

namespace qirvane {

namespace {

// The distinct photo keys of the lines, in the list's order.
QStringList buyListPhotoKeys(const QList<ReorderRow>& rows) {
  QStringList keys;
  for (const ReorderRow& r : rows) {
    const QString key = r.product.photoUrl().value_or(QString());
    if (!key.trimmed().isEmpty() && !keys.contains(key)) keys << key;
  }
  return keys;
}

void addBuyListPhoto(QHash<QString, QImage>& out, const QString& key, const std::optional<QByteArray>& bytes) {
  if (!bytes) return;
  QImage image;
  if (image.loadFromData(*bytes)) out.insert(key, image);
}

}  // namespace

bool buyListShowsPhotos(const pdf::ChromeInputs& chrome, const pdf::BuyListInput& in) {
  if (in.configOverride) return in.configOverride->buyShowPhotos;
  return pdf::pdfDocConfig(chrome.business ? chrome.business->settingsJson : QString(), QStringLiteral("buy_list")).buyShowPhotos;
}

QHash<QString, QImage> localBuyListPhotos(UploadService& uploads, const QList<ReorderRow>& rows) {
  QHash<QString, QImage> out;
  for (const QString& key : buyListPhotoKeys(rows)) addBuyListPhoto(out, key, uploads.localThumbBytes(key));
  return out;
}

QCoro::Task<QHash<QString, QImage>> loadBuyListPhotos(UploadService* uploads, QList<ReorderRow> rows) {
  QHash<QString, QImage> out;
  if (!uploads) co_return out;
  QPointer<UploadService> service(uploads);
  out = localBuyListPhotos(*uploads, rows);
  const qint64 started = Clock::current().nowMs();
  for (const QString& key : buyListPhotoKeys(rows)) {
    if (out.contains(key)) continue;
    if (!service || Clock::current().nowMs() - started >= kBuyListPhotoBudgetMs) break;
    auto fetch = service->thumbBytes(key);
    const std::optional<QByteArray> bytes = co_await fetch;
    addBuyListPhoto(out, key, bytes);
  }
  co_return out;
}

}  // namespace qirvane
