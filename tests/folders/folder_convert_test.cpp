// The board's offer to turn old categories into folders: who sees it, what a tap
// makes, the not-ready answer before folders were ever pulled, and "No thanks".
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "core/db/query.h"
#include "core/l10n/language_notifier.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/snack_bar.h"
#include "features/products/product_folder_convert_banner.h"
#include "products/shop_fixture.h"
#include "support/memory_language.h"
#include "support/test_env.h"

namespace qirvane {
namespace {

class FolderConvert : public ::testing::Test, public test::Shop {
 protected:
  void SetUp() override {
    product(QStringLiteral("p1"), QStringLiteral("Sandal"), 2, 100);
    product(QStringLiteral("p2"), QStringLiteral("Boot"), 1, 100);
    product(QStringLiteral("p3"), QStringLiteral("Bag"), 1, 100);
    db->connection().run(QStringLiteral("UPDATE products SET category = 'Shoes' WHERE id IN ('p1','p2')"));
    db->connection().run(QStringLiteral("UPDATE products SET category = 'Bags' WHERE id = 'p3'"));
    db->announce({QStringLiteral("products")});
  }
  struct Host {
    explicit Host(ProviderContainer& c) : banner(new ProductFolderConvertBanner(c, QStringLiteral("biz"), &page)) {
      page.resize(390, 300);
      page.show();
      settle();
    }
    QString snack() {
      auto* host = SnackBarHost::of(&page);
      return host && host->current() ? host->current()->message() : QString();
    }
    QWidget page;
    ProductFolderConvertBanner* banner;
  };
  qint64 count(const QString& sql) { return query::scalar<qint64>(db->connection(), sql); }
};

TEST_F(FolderConvert, ATapMakesTheFolderOnceFoldersWerePulled) {
  Host h(*container);
  ASSERT_TRUE(h.banner->offered());
  EXPECT_EQ(h.banner->categories(), (QStringList{"Bags", "Shoes"}));
  EXPECT_EQ(h.banner->titleText(), "Your 2 categories can become folders");

  // Never pulled on this device: nothing is made and the chip stays.
  h.banner->convert(QStringLiteral("Shoes"));
  settle();
  EXPECT_EQ(h.snack(), "Not ready yet \u2014 please try again in a moment");
  EXPECT_EQ(count("SELECT COUNT(*) FROM product_folders"), 0);
  EXPECT_TRUE(h.banner->busy().isEmpty());
  EXPECT_TRUE(h.banner->offered());

  db->setCursor(QStringLiteral("product_folders"), QDateTime::fromSecsSinceEpoch(1));
  h.banner->convert(QStringLiteral("Shoes"));
  settle();
  EXPECT_EQ(h.snack(), "Shoes is a folder now");
  EXPECT_EQ(count("SELECT COUNT(*) FROM product_folders WHERE name = 'Shoes'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE folder_id IS NOT NULL"), 2);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !h.banner->offered(); })) << "a business with a folder is not offered any more";
}

TEST_F(FolderConvert, OnlyForEditorsOfAShopWithoutFoldersUntilDismissed) {
  {
    folder(QStringLiteral("f1"), QStringLiteral("Anything"));
    Host h(*container);
    EXPECT_FALSE(h.banner->offered());
    db->connection().run(QStringLiteral("DELETE FROM product_folders"));
    db->announce({QStringLiteral("product_folders")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return h.banner->offered(); }));
    h.banner->dismiss();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !h.banner->offered(); }));
  }
  Host again(*container);
  EXPECT_FALSE(again.banner->offered()) << "a dismissal stays";
}

TEST_F(FolderConvert, Looks) {
  Host h(*container);
  for (const bool dark : {false, true}) {
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      test::MemoryLanguage language(lang);
      for (const int width : {1280, 390}) {
        QWidget frame;
        ProductFolderConvertBanner banner(*container, QStringLiteral("biz"), &frame);
        frame.resize(width == 1280 ? 700 : 366, 200);
        banner.resize(frame.width(), banner.heightForWidth(frame.width()) > 0 ? banner.heightForWidth(frame.width()) : banner.sizeHint().height());
        frame.show();
        settle();
        banner.adjustSize();
        banner.resize(frame.width(), banner.height());
        test::savePng(&banner, QStringLiteral("folder_convert_%1_%2_%3").arg(appLanguageName(lang), dark ? "dark" : "light").arg(width));
      }
    }
  }
  ThemeController::instance().setTheme(buildQirvaneThemeLight());
}

}  // namespace
}  // namespace qirvane
