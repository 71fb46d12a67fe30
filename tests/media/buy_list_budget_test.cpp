// The buy list's photo downloads share one budget of 12 seconds: a download still
// waiting when the budget ends counts as no photo, so a slow network never holds the
// paper longer.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

#include "controls/controls_test_util.h"
#include "core/media/upload_service.h"
#include "core/util/clock.h"
#include "db/tables/products.h"
#include "features/stock/buy_list_photos.h"
#include "support/fake_backend_client.h"

namespace qirvane {
namespace {

ReorderRow lineWithPhoto(const QString& id, const QString& key) {
  const QDateTime t0 = QDateTime::fromMSecsSinceEpoch(0);
  return ReorderRow{db::Product(id, t0, std::nullopt, t0, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("b1"), id, 0,
                                QStringLiteral("piece"), key, std::nullopt, std::nullopt, false, std::nullopt, 0.0,
                                QStringLiteral("[]"), QStringLiteral("[]"), std::nullopt, false, std::nullopt, std::nullopt,
                                std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt)};
}

void settle() {
  for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
}

TEST(BuyListPhotoBudget, ADownloadPastTheBudgetCountsAsNoPhoto) {
  ScopedVirtualTime clock;
  test::FakeBackendClient backend;
  backend.setDelay(60'000);  // the store's address is signed only after a minute
  QTemporaryDir dir;
  UploadService uploads(dir.path(), [&backend]() -> BackendClient* { return &backend; });
  const QList<ReorderRow> rows{lineWithPhoto(QStringLiteral("soap"), QStringLiteral("biz/b1/product_photo/soap.jpg")),
                               lineWithPhoto(QStringLiteral("tea"), QStringLiteral("biz/b1/product_photo/tea.jpg"))};
  auto got = test::start(loadBuyListPhotos(&uploads, rows));
  settle();
  clock.advance(kBuyListPhotoBudgetMs - 1);
  settle();
  EXPECT_FALSE(got->done) << "the budget is not spent yet";
  clock.advance(1);
  settle();
  ASSERT_TRUE(got->done) << "a download still waiting at the end of the budget is dropped";
  EXPECT_TRUE(got->value->isEmpty());
  // The dropped download runs on to its own limits (the thumbnail's, then the photo's)
  // and ends without touching the finished list.
  for (int i = 0; i < 8; ++i) {
    clock.advance(15'000);
    settle();
  }
  EXPECT_TRUE(got->value->isEmpty());
}

}  // namespace
}  // namespace qirvane
