// The board's offer to turn old categories into folders: who sees it, what a tap
// makes, the not-ready answer before folders were ever pulled, and "No thanks".
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include <sqlite3.h>

#include "core/db/query.h"
#include "core/l10n/language_notifier.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/turning_spinner.h"
#include "features/common/kit/snack_bar.h"
#include "features/products/product_folder_convert_banner.h"
#include "products/shop_fixture.h"
#include "support/memory_language.h"
#include "support/test_env.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

// Tests the banner from what it offers to the rows a tap writes. Each test starts with three
// products in two categories and no cursor set for product_folders, so a conversion is refused
// until the test sets one. Host keeps the banner on a shown page, and the page is where the snack
// bar answer is looked up. Rows changed by raw SQL are followed by an announcement of their
// tables, and effects that reach the banner through such changes are waited for rather than read
// once.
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
    // The page has to stay declared before the banner: members are built in declaration order, and
    // the banner's constructor is handed the page's address.
    explicit Host(ProviderContainer& c) : banner(new ProductFolderConvertBanner(c, QStringLiteral("biz"), &page)) {
      page.resize(390, 300);
      page.show();
      settle();
    }
    // Gives an empty text when the page has no host or nothing is showing, so a missing snack
    // fails the comparison instead of following a null pointer.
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
  // Two products share Shoes, yet it is listed once, and Bags comes first although its product was
  // added last. The title therefore counts 2 categories, not 3 products.
  EXPECT_EQ(h.banner->categories(), (QStringList{"Bags", "Shoes"}));
  EXPECT_EQ(h.banner->titleText(), "Your 2 categories can become folders");

  // Never pulled on this device: nothing is made and the chip stays.
  h.banner->convert(QStringLiteral("Shoes"));
  settle();
  EXPECT_EQ(h.snack(), "Not ready yet \u2014 please try again in a moment");
  EXPECT_EQ(count("SELECT COUNT(*) FROM product_folders"), 0);
  EXPECT_TRUE(h.banner->busy().isEmpty());
  EXPECT_TRUE(h.banner->offered());

  // The cursor is the one thing that differs from the refused tap above; a time of one second past
  // the epoch is enough to count as pulled.
  db->setCursor(QStringLiteral("product_folders"), QDateTime::fromSecsSinceEpoch(1));
  h.banner->convert(QStringLiteral("Shoes"));
  settle();
  EXPECT_EQ(h.snack(), "Shoes is a folder now");
  EXPECT_EQ(count("SELECT COUNT(*) FROM product_folders WHERE name = 'Shoes'"), 1);
  // p1 and p2 are the Shoes products. p3 is in Bags and must keep an empty folder_id.
  EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE folder_id IS NOT NULL"), 2);
  EXPECT_TRUE(test::waitFor([&] { return !h.banner->offered(); })) << "a business with a folder is not offered any more";
}

// While a category is being turned into a folder its chip holds a turning ring in the
// plus sign's place after the text and takes no taps; the other chips stay as they were.
// The look is read from inside the conversion, at the moment the folder row is written.
TEST_F(FolderConvert, AChipTurnsARingWhileItsCategoryConverts) {
  // Both directions run on one database, so each round first removes the folder and the folder ids
  // the round before it made. With a folder left over, the banner would not be offered and the
  // wait below would fail.
  for (const Qt::LayoutDirection dir : {Qt::LeftToRight, Qt::RightToLeft}) {
    SCOPED_TRACE(dir == Qt::LeftToRight ? "left to right" : "right to left");
    db->connection().run(QStringLiteral("DELETE FROM product_folders"));
    db->connection().run(QStringLiteral("UPDATE products SET folder_id = NULL"));
    db->announce({QStringLiteral("product_folders"), QStringLiteral("products")});
    db->setCursor(QStringLiteral("product_folders"), QDateTime::fromSecsSinceEpoch(1));
    Host h(*container);
    h.page.setLayoutDirection(dir);
    ASSERT_TRUE(test::waitFor([&] { return h.banner->offered(); }));
    h.banner->resize(366, h.banner->heightForWidth(366) > 0 ? h.banner->heightForWidth(366) : h.banner->sizeHint().height());
    settle();
    struct Seen {
      // Each default is the opposite of what is expected later, so a field the probe never wrote
      // fails its check.
      bool probed = false, shoesRing = false, shoesEnabled = true, bagsRing = true, bagsEnabled = false, ringAfterText = false;
    };
    struct Probe {
      ProductFolderConvertBanner* banner;
      QString picture;
      Seen seen;
    } probe{h.banner, QStringLiteral("folder_convert_busy_%1").arg(dir == Qt::LeftToRight ? "ltr" : "rtl"), {}};
    // The lambda captures nothing because SQLite takes a plain function pointer; its state comes
    // in through the user data pointer instead.
    const auto look = [](sqlite3_context* ctx, int, sqlite3_value**) {
      auto* pr = static_cast<Probe*>(sqlite3_user_data(ctx));
      // Chips of an earlier drawing may linger hidden until deleted: the shown one counts.
      const auto chip = [pr](const QString& name) -> QPushButton* {
        for (QPushButton* b : pr->banner->findChildren<QPushButton*>(name))
          if (!b->isHidden()) return b;
        return nullptr;
      };
      QPushButton* shoes = chip(QStringLiteral("folderConvertChip_Shoes"));
      QPushButton* bags = chip(QStringLiteral("folderConvertChip_Bags"));
      pr->seen.probed = shoes && bags;
      if (!pr->seen.probed) return sqlite3_result_null(ctx);
      auto* ring = shoes->findChild<QWidget*>(QStringLiteral("busyRing"));
      pr->seen.shoesRing = ring && !ring->isHidden();
      pr->seen.shoesEnabled = shoes->isEnabled();
      pr->seen.bagsRing = bags->findChild<QWidget*>(QStringLiteral("busyRing")) != nullptr;
      pr->seen.bagsEnabled = bags->isEnabled();
      if (ring) {
        // The ring sits past the text's end: right of the middle left to right, left of it right to left.
        const int mid = shoes->width() / 2;
        const int ringMid = ring->geometry().center().x();
        const bool pageLtr = pr->banner->layoutDirection() == Qt::LeftToRight;
        // In a chip 100 wide the middle is 50: a ring centred at 80 passes left to right, one
        // centred at 20 passes right to left.
        pr->seen.ringAfterText = pageLtr ? ringMid > mid : ringMid < mid;
      }
      test::savePng(pr->banner, pr->picture);
      sqlite3_result_null(ctx);
    };
    sqlite3* raw = db->connection().handle();
    ASSERT_EQ(sqlite3_create_function(raw, "chip_probe", 0, SQLITE_UTF8, &probe, look, nullptr, nullptr), SQLITE_OK);
    db->connection().run(QStringLiteral(
        "CREATE TEMP TRIGGER chip_probe_on_folder AFTER INSERT ON product_folders BEGIN SELECT chip_probe(); END"));
    // Nothing settles between this call and the drop of the trigger, so the folder row has to be
    // written before convert returns; otherwise the probe is never reached and probed stays false.
    h.banner->convert(QStringLiteral("Shoes"));
    // The trigger goes before the function it calls, since an insert that fired it afterwards
    // would fail. The function is then unregistered because its user data points at probe, which
    // ends with this round.
    db->connection().run(QStringLiteral("DROP TRIGGER chip_probe_on_folder"));
    sqlite3_create_function(raw, "chip_probe", 0, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr);
    settle();
    ASSERT_TRUE(probe.seen.probed) << "the folder was written while both chips were on the banner";
    EXPECT_TRUE(probe.seen.shoesRing);
    EXPECT_FALSE(probe.seen.shoesEnabled) << "a converting chip takes no taps";
    EXPECT_TRUE(probe.seen.ringAfterText);
    EXPECT_FALSE(probe.seen.bagsRing);
    EXPECT_TRUE(probe.seen.bagsEnabled);
    EXPECT_EQ(h.snack(), "Shoes is a folder now");
  }
}

TEST_F(FolderConvert, OnlyForEditorsOfAShopWithoutFoldersUntilDismissed) {
  {
    folder(QStringLiteral("f1"), QStringLiteral("Anything"));
    Host h(*container);
    EXPECT_FALSE(h.banner->offered());
    db->connection().run(QStringLiteral("DELETE FROM product_folders"));
    db->announce({QStringLiteral("product_folders")});
    EXPECT_TRUE(test::waitFor([&] { return h.banner->offered(); }));
    h.banner->dismiss();
    EXPECT_TRUE(test::waitFor([&] { return !h.banner->offered(); }));
  }
  // A new banner on the same container and database: the dismissal has to be kept outside the
  // banner that took it, as that one is already destroyed.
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
        // adjustSize may change the width as well, so the frame's width is set again and only the
        // new height is kept.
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
