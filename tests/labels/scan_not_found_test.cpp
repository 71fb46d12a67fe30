// The unknown-code sheet: who may create, a form left unsaved, a saved product returned.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "core/db/queries/phase5_queries.h"
#include "core/nav/nav_stack.h"
#include "core/util/async.h"
#include "features/products/scan_not_found.h"
#include "stock_screens/stock_shop.h"

namespace qirvane {
namespace {

using test::StockShop;

struct Sheet {
  explicit Sheet(StockShop& s) : shop(s) {
    spawn([](QPointer<QWidget> ctx, Sheet* self) -> QCoro::Task<> {
      auto showing = showScanNotFound(ctx, QStringLiteral("biz"), QStringLiteral("8901234567890"));
      self->result = co_await showing;
      self->done = true;
    }(shop.base, this),
          shop.base);
    shop.settle();
  }
  QWidget* sheet() const {
    for (QWidget* w : QApplication::allWidgets())
      if (w->objectName() == QStringLiteral("scanNotFoundSheet") && w->isVisible()) return w;
    return nullptr;
  }
  QPushButton* button(const char* name) const { return sheet() ? sheet()->findChild<QPushButton*>(QString::fromLatin1(name)) : nullptr; }
  StockShop& shop;
  std::optional<db::Product> result;
  bool done = false;
};

TEST(ScanNotFound, WithoutTheRightOnlyCancel) {
  StockShop shop(QSet<QString>{QStringLiteral("view_products")});
  Sheet s(shop);
  ASSERT_TRUE(s.sheet());
  EXPECT_EQ(s.sheet()->findChild<QLabel*>(QStringLiteral("scanNotFoundCode"))->text(), QStringLiteral("8901234567890"));
  EXPECT_TRUE(s.button("scanNotFoundCreate")->isHidden());
  s.button("scanNotFoundCancel")->click();
  shop.settle();
  EXPECT_TRUE(s.done);
  EXPECT_FALSE(s.result);
}

TEST(ScanNotFound, CreateReturnsTheSavedProductAndLeavingTheFormKeepsTheSheet) {
  StockShop shop;
  int opened = 0;
  std::shared_ptr<NavResultSlot> gate;
  std::optional<QString> answer;
  shop.container->read(scanProductCreatorProvider).create = [&](QWidget*, QString, QString code) -> QCoro::Task<std::optional<QString>> {
    ++opened;
    EXPECT_EQ(code, QStringLiteral("8901234567890"));
    gate = std::make_shared<NavResultSlot>();
    auto wait = awaitNavResult(gate);
    co_await wait;
    co_return answer;
  };
  Sheet s(shop);
  ASSERT_TRUE(s.button("scanNotFoundCreate"));
  s.button("scanNotFoundCreate")->click();
  shop.settle();
  EXPECT_FALSE(s.button("scanNotFoundCreate")->isEnabled());
  EXPECT_FALSE(s.button("scanNotFoundCancel")->isEnabled());
  s.button("scanNotFoundCreate")->click();  // a second tap does nothing
  shop.settle();
  EXPECT_EQ(opened, 1);
  gate->complete({});  // left without saving
  shop.settle();
  EXPECT_FALSE(s.done);
  EXPECT_TRUE(s.button("scanNotFoundCreate")->isEnabled());
  // Saved this time: the form stored the barcode; the caller gets the row.
  shop.run("INSERT INTO products (id, business_id, name, barcode, price_paisa, created_at, updated_at) VALUES ('new', 'biz', 'Soap', "
           "'8901234567890', 0, 0, 0)");
  answer = QStringLiteral("new");
  s.button("scanNotFoundCreate")->click();
  shop.settle();
  gate->complete({});
  shop.settle();
  ASSERT_TRUE(s.done);
  ASSERT_TRUE(s.result);
  EXPECT_EQ(s.result->id(), QStringLiteral("new"));
  EXPECT_EQ(s.result->barcode(), QStringLiteral("8901234567890"));
}

// The sheet as a shopkeeper sees it in every look: the heading, the muted line, the code
// in its bordered box, and the create button with its plus sign.
TEST(ScanNotFound, Pictures) {
  test::forEachLook([](StockShop& shop, const QString& tail) {
    Sheet s(shop);
    ASSERT_TRUE(s.sheet());
    QPushButton* create = s.button("scanNotFoundCreate");
    ASSERT_TRUE(create);
    EXPECT_FALSE(create->isHidden());
    // The narrow sheet is as tall as its parts: the code box is not squeezed over its code.
    auto* code = s.sheet()->findChild<QLabel*>(QStringLiteral("scanNotFoundCode"));
    EXPECT_GE(code->height(), code->sizeHint().height());
    EXPECT_EQ(create->property("qirvaneButton").toString(), "filled") << "the plus sign is drawn on the brand";
    EXPECT_FALSE(test::savePng(shop.window.get(), QStringLiteral("scan_not_found_") + tail).isEmpty());
    s.button("scanNotFoundCancel")->click();
    shop.settle();
    EXPECT_TRUE(s.done);
  });
}

}  // namespace
}  // namespace qirvane
