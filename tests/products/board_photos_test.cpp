// The products board's photos: each card's thumbnail through the image seam, the full
// photo on large tiles, and which of the two a size picks.
#include <gtest/gtest.h>

#include <QHBoxLayout>

#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QListView>
#include <QPushButton>
#include <QElapsedTimer>
#include <QBuffer>
#include <QImage>
#include <QSet>
#include <QTest>
#include <qcoro/qcorotimer.h>
#include <QScopeGuard>
#include <QThread>

#include <memory>

#include "core/account/app_mode.h"
#include "core/db/app_db.h"
#include "core/db/queries/phase5_queries.h"
#include "core/engage/ads_pacing.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/stock/product_view_prefs.h"
#include "core/theme/qirvane_theme.h"
#include "core/providers/clock_step.h"
#include "core/util/clock.h"
#include "features/common/kit/stored_image.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/stock/product_board_logic.h"
#include "features/common/stock/product_entry_delegate.h"
#include "features/common/stock/product_filter_page.h"
#include "features/common/stock/product_folder_section.h"
#include "features/common/stock/product_hooks.h"
#include "features/common/stock/product_folder_providers.h"
#include "features/products/products_screen.h"
#include "features/common/money/wallet_cards.h"
#include "support/background_reads.h"
#include "support/test_env.h"
#include "products/board_names.h"
#include "products/shop_fixture.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::Shop;
using test::names;

// The body awaits nothing, so the answer is ready without a turn of the event loop. The bytes are
// taken by value and so belong to the coroutine's frame, whatever the caller does with its own
// copy.
QCoro::Task<std::optional<QByteArray>> bytesLater(std::optional<QByteArray> b) { co_return b; }
// Bytes that come on a later turn of the event loop, as a download does.
QCoro::Task<std::optional<QByteArray>> bytesAfterAWhile(std::optional<QByteArray> b) {
  // The pause leaves room for a paint with no full photo yet, which LargeTilesDrawTheFullPhoto
  // checks on its first paint of the large tile.
  co_await QCoro::sleepFor(std::chrono::milliseconds(5));
  co_return b;
}

// A product with a photo shows it in its card, fetched once as a thumbnail through the
// image seam; a product without one, or whose photo cannot be had, the placeholder.
TEST(ProductsBoard, CardsShowTheirProductsPhotos) {
  Shop shop;
  QByteArray red;
  {
    // A plain red PNG: a single pixel of the drawn thumbnail then tells whether the photo is
    // there.
    QImage img(64, 64, QImage::Format_RGB32);
    img.fill(QColor(220, 20, 20));
    QBuffer buffer(&red);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
  }
  QStringList asked;
  ImageSourceSeam& seam = shop.container->read(imageSourceSeamProvider);
  // Nothing is in memory, so a card has to ask thumbBytes. imageBytes below answers nothing
  // either, so red on a card can only have come from the thumbnail.
  seam.peekImage = [](const QString&, bool) -> std::optional<QByteArray> { return std::nullopt; };
  seam.thumbBytes = [&](QString ref) {
    asked << ref;
    return bytesLater(ref == u"biz/p/fan.png" ? std::optional<QByteArray>(red) : std::nullopt);
  };
  seam.imageBytes = [&](QString ref) { return bytesLater(std::nullopt); };
  shop.product(QStringLiteral("p1"), QStringLiteral("Fan"), 3, 100);
  shop.product(QStringLiteral("p2"), QStringLiteral("Gone photo"), 3, 100);
  shop.product(QStringLiteral("p3"), QStringLiteral("Heater"), 3, 100);
  // Only p1 and p2 get a photo, and only p1's reference has bytes behind it; p3 keeps none. That
  // gives the three states the cards are compared in.
  shop.db->connection().run(QStringLiteral("UPDATE products SET photo_url = 'biz/p/fan.png' WHERE id = 'p1'"));
  shop.db->connection().run(QStringLiteral("UPDATE products SET photo_url = 'biz/p/none.png' WHERE id = 'p2'"));
  shop.db->announce({QStringLiteral("products")});
  shop.container->read(userPrefsProvider).set(productsViewKey(QStringLiteral("biz")), QStringLiteral("list"));
  ProductsScreen board(*shop.container, {std::nullopt, true});
  board.resize(390, 844);
  board.show();
  Shop::settle();
  board.renderNow();
  // The checks below go by row number, so the order is pinned first: row 0 has its photo, row 1
  // fails to get one, row 2 has none.
  ASSERT_EQ(names(board), (QStringList{"Fan", "Gone photo", "Heater"}));
  QListView* list = board.list();
  const auto thumbCentre = [&](int row) {
    const QRect r = list->visualRect(list->model()->index(row, 0));
    // The thumbnail: 44 square after the card's 12 margin and 10 inset, centred down.
    return QPoint(r.left() + 12 + 10 + 22, r.center().y());
  };
  list->viewport()->repaint();
  // The bytes and the repaint may take several turns, so each try settles and grabs a new picture,
  // for up to 3000 ms.
  ASSERT_TRUE(test::waitFor([&] {
    Shop::settle();
    const QImage shot = list->viewport()->grab().toImage();
    return shot.pixelColor(thumbCentre(0)) == QColor(220, 20, 20);
  }, 3000)) << "the fetched photo fills the first card's thumbnail";
  const QImage shot = list->viewport()->grab().toImage();
  EXPECT_NE(shot.pixelColor(thumbCentre(1)), QColor(220, 20, 20)) << "a photo that cannot be had shows the placeholder";
  EXPECT_EQ(shot.pixelColor(thumbCentre(1)), shot.pixelColor(thumbCentre(2))) << "the same placeholder as no photo at all";
  // One more paint after both answers are in. The list of requests must still hold two entries: a
  // photo that failed is not asked for again on a repaint either.
  list->viewport()->repaint();
  Shop::settle();
  EXPECT_EQ(asked, (QStringList{"biz/p/fan.png", "biz/p/none.png"})) << "each photo is asked for once";
  EXPECT_FALSE(test::savePng(&board, QStringLiteral("products_board_photos")).isEmpty());
}

TEST(ProductPhotoPicks, TheThumbnailWhileItIsSharpElseTheFullPhoto) {
  struct Case {
    double side;
    double dpr;
    ProductPhotoPick pick;
  };
  // Side times dpr is the size in device pixels, and 256 is the last one the thumbnail serves.
  // 50.5 fits 64, while 64.2 needs 128. Above 256 the full photo is decoded at the next multiple
  // of 64: 185 at 2x is 370, so 384; 600 at 2x is 1200, so 1216. 5000 stops at 2048, a side of 0
  // still decodes at 64, and a dpr of 0 counts as 1, so 100 gives 128.
  const QList<Case> cases{
      {44, 1, {false, 64}},    {44, 2, {false, 128}},    {50.5, 1, {false, 64}},   {64.2, 1, {false, 128}},
      {128, 2, {false, 256}},  {256, 1, {false, 256}},   {129, 2, {true, 320}},    {185, 2, {true, 384}},
      {600, 2, {true, 1216}},  {5000, 1, {true, 2048}},  {0, 1, {false, 64}},      {100, 0, {false, 128}},
  };
  for (const Case& c : cases) {
    const ProductPhotoPick got = productPhotoPick(c.side, c.dpr);
    EXPECT_EQ(got.full, c.pick.full) << c.side << " at " << c.dpr;
    EXPECT_EQ(got.decodeSide, c.pick.decodeSide) << c.side << " at " << c.dpr;
  }
}

// A large tile draws the full photo, sharp at its size, with the thumbnail standing in
// until it comes; a small one stays with the thumbnail and never fetches the full photo.
TEST(ProductsBoard, LargeTilesDrawTheFullPhoto) {
  Shop shop;
  const auto pngOf = [](QSize size, QColor colour) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return out;
  };
  // The thumbnail is red and the full photo blue, so one pixel tells which of the two was drawn.
  const QByteArray thumb = pngOf({256, 256}, QColor(220, 20, 20));
  const QByteArray full = pngOf({1200, 900}, QColor(20, 40, 220));
  QStringList thumbsAsked, fullsAsked;
  ImageSourceSeam& seam = shop.container->read(imageSourceSeamProvider);
  // As the upload service does, a fetched thumbnail is then in the memory cache.
  seam.peekImage = [&](const QString&, bool wantThumb) -> std::optional<QByteArray> {
    if (wantThumb && !thumbsAsked.isEmpty()) return thumb;
    return std::nullopt;
  };
  seam.thumbBytes = [&](QString ref) {
    thumbsAsked << ref;
    return bytesLater(thumb);
  };
  seam.imageBytes = [&](QString ref) {
    fullsAsked << ref;
    return bytesAfterAWhile(full);
  };
  shop.product(QStringLiteral("p1"), QStringLiteral("Fan"), 3, 100);
  shop.db->connection().run(QStringLiteral("UPDATE products SET photo_url = 'biz/p/fan.png' WHERE id = 'p1'"));
  const QList<db::Product> rows = Phase5Queries(*shop.db).productBoard(QStringLiteral("biz"), 10, {}, QStringLiteral("name"), qirvane::now());
  ASSERT_EQ(rows.size(), 1);
  ProductBoardModel model(nullptr, [](const db::Product& r) { return r.id(); }, [](const db::Product&, int) { return QVariant(); });
  model.setRows(rows);
  ProductThumbCache cache(*shop.container);
  struct Size {
    const char* name;
    int viewWidth;
    double dpr;
    QColor settled;
    // The total of full fetches so far, not those of this size alone, as fullsAsked is not cleared
    // between sizes. The one large tile therefore comes last.
    int fullFetches;
  };
  // Three columns: a 390 window gives tiles about 116 across, a 599 one about 185.
  const QList<Size> sizes{{"phone tile at 1x", 390, 1, QColor(220, 20, 20), 0},
                          {"phone tile at 2x", 390, 2, QColor(220, 20, 20), 0},
                          {"large tile at 2x", 599, 2, QColor(20, 40, 220), 1}};
  for (const Size& sz : sizes) {
    ProductEntryLook look;
    look.grid = true;
    look.columns = 3;
    look.viewWidth = sz.viewWidth;
    ProductEntryDelegate delegate(&model, &look);
    delegate.setThumbs(&cache);
    const QSize cell = delegate.tileSize(sz.viewWidth);
    QImage canvas;
    // Each call paints the tile anew on a canvas of cell times dpr device pixels. The painter
    // works in the cell's own units, but pixelColor counts device pixels, hence the factor on both
    // coordinates.
    const auto paint = [&] {
      canvas = QImage(cell * sz.dpr, QImage::Format_ARGB32_Premultiplied);
      canvas.setDevicePixelRatio(sz.dpr);
      canvas.fill(Qt::white);
      QPainter p(&canvas);
      QStyleOptionViewItem option;
      option.rect = QRect(QPoint(0, 0), cell);
      delegate.paint(&p, option, model.index(0, 0));
      p.end();
      // The middle of the photo square under the tile's top gap.
      const int face = cell.width() - 10;
      return canvas.pixelColor(int((10 + face / 2.0) * sz.dpr), int((8 + face / 2.0) * sz.dpr));
    };
    // Painting is what asks for the photos. Only the large tile's first paint is checked: its
    // thumbnail is already at hand from the sizes before.
    const QColor first = paint();
    if (sz.fullFetches > 0) {
      EXPECT_EQ(first, QColor(220, 20, 20)) << "the thumbnail stands in while the full photo comes";
    }
    // No view repaints this tile when bytes arrive, so each try paints it itself. The count after
    // it shows that these repaints do not fetch the full photo again.
    ASSERT_TRUE(test::waitFor([&] { return paint() == sz.settled; }, 3000)) << sz.name;
    canvas.save(QStringLiteral(QIRVANE_TEST_PNG_DIR "/products_tile_photo_%1_%2x.png").arg(sz.viewWidth).arg(int(sz.dpr)));
    EXPECT_EQ(fullsAsked.size(), sz.fullFetches) << sz.name;
  }
  EXPECT_EQ(thumbsAsked, QStringList{"biz/p/fan.png"}) << "the thumbnail is fetched once and serves both small sizes";
}

}  // namespace
}  // namespace qirvane
