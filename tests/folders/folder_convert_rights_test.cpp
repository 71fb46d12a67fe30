// The offer to turn old categories into folders, tapped by a staff member in the same
// turn as his right to the folders goes (taken away, or his membership ended): nothing
// is made, and the answer says why, not that the folders are not ready yet.
#include <gtest/gtest.h>

#include "core/db/query.h"
#include "features/common/kit/snack_bar.h"
#include "features/products/product_folder_convert_banner.h"
#include "products/shop_fixture.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

class FolderConvertRights : public ::testing::Test, public test::Shop {
 protected:
  void SetUp() override {
    // The shop belongs to another; the signed-in user works in it.
    db->connection().run(QStringLiteral("UPDATE businesses SET owner_id = 'boss' WHERE id = 'biz'"));
    product(QStringLiteral("p1"), QStringLiteral("Sandal"), 2, 100);
    db->connection().run(QStringLiteral("UPDATE products SET category = 'Shoes' WHERE id = 'p1'"));
    db->setCursor(QStringLiteral("product_folders"), QDateTime::fromSecsSinceEpoch(1));
    db->announce({QStringLiteral("products")});
  }
  qint64 count(const QString& sql) { return query::scalar<qint64>(db->connection(), sql); }
};

TEST_F(FolderConvertRights, ATapAfterTheFolderRightWentMakesNothingAndSaysSo) {
  const struct {
    const char* what;
    const char* change;
  } cases[] = {
      {"the folder rights taken away",
       "UPDATE business_members SET permissions_json = '{\"view_products\":\"true\"}'"},
      {"the membership ended", "UPDATE business_members SET deleted_at = 1, is_active = 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    asMember(QStringLiteral(R"({"view_products":"true","add_product":"true","edit_product":"true"})"));
    QWidget page;
    auto* banner = new ProductFolderConvertBanner(*container, QStringLiteral("biz"), &page);
    page.resize(390, 300);
    page.show();
    settle();
    ASSERT_TRUE(test::waitFor([&] { return banner->offered(); }));
    // The right goes in the same turn as the tap.
    db->connection().run(QString::fromLatin1(c.change));
    banner->convert(QStringLiteral("Shoes"));
    settle();
    auto* host = SnackBarHost::of(&page);
    const QString snack = host && host->current() ? host->current()->message() : QString();
    EXPECT_EQ(snack.toStdString(), "You don't have access to this");
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM product_folders")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM outbox")), 0);
    EXPECT_TRUE(banner->busy().isEmpty());
  }
}

}  // namespace
}  // namespace qirvane
