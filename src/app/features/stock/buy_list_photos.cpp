#include "features/stock/buy_list_photos.h"

#include <QPointer>
#include <qcoro/qcorosignal.h>

#include <memory>

#include "core/media/upload_service.h"
#include "core/pdf/pdf_doc_config.h"
#include "core/util/async.h"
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

// The answer of one download or the end of the budget, whichever comes first, on the
// program's timer source (virtual in tests).
class BudgetWaker : public QObject {
  Q_OBJECT
 public:
  std::optional<QByteArray> bytes;
  bool answered = false;
 signals:
  void woken();
};

// A download that outlives it runs on to its own limit and keeps its thumbnail for the
// next list; its answer is dropped.
QCoro::Task<> fetchInto(QPointer<UploadService> service, QString key, std::shared_ptr<BudgetWaker> waker) {
  if (!service) co_return;
  auto fetch = service->thumbBytes(key);
  std::optional<QByteArray> bytes = co_await fetch;
  if (waker->answered) co_return;
  waker->answered = true;
  waker->bytes = std::move(bytes);
  emit waker->woken();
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
    const qint64 left = kBuyListPhotoBudgetMs - (Clock::current().nowMs() - started);
    if (!service || left <= 0) break;
    // Each download gets what is left of the budget; one that runs past it counts as no photo.
    auto waker = std::make_shared<BudgetWaker>();
    BudgetWaker* w = waker.get();
    const TimerId timer = TimerSource::current().start(left, w, [w] {
      if (w->answered) return;
      w->answered = true;
      emit w->woken();
    });
    auto woken = qCoro(w, &BudgetWaker::woken);
    spawn(fetchInto(service, key, waker), nullptr, QStringLiteral("buy list photo"));
    if (!w->answered) co_await woken;
    TimerSource::current().cancel(timer);
    addBuyListPhoto(out, key, waker->bytes);
  }
  co_return out;
}

}  // namespace qirvane

#include "buy_list_photos.moc"
