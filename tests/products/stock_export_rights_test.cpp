// The stock paper's column choices are stored with the business, which a staff member
// changes only under "edit_business": a switch tapped in the same turn as that right
// goes (taken away, or his membership ended) stores nothing and says why.
#include <gtest/gtest.h>

#include <QApplication>
#include <QVBoxLayout>

#include "core/db/query.h"
#include "core/nav/nav_stack.h"
#include "core/pdf/pdf_doc_config.h"
#include "core/repos/folder_repo.h"
#include "features/common/kit/snack_bar.h"
#include "features/products/stock_export_sheet.h"
#include "products/shop_fixture.h"
#include "products/stock_sheet_host.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::Shop;

// The member holds "edit_business" as the sheet opens; `change` ends it in the same turn
// as the tap.
void columnChoiceAfter(const char* change) {
  Shop shop;
  shop.stock();
  // The shop belongs to another; the signed-in user works in it.
  shop.db->connection().run(QStringLiteral("UPDATE businesses SET owner_id = 'boss' WHERE id = 'biz'"));
  shop.asMember(QStringLiteral(R"({"view_products":"true","edit_business":"true"})"));
  test::SheetHost h(shop);
  ASSERT_TRUE(h.sheet->mayChangeColumns());
  const QString before = query::scalar<QString>(shop.db->connection(), QStringLiteral("SELECT settings_json FROM businesses WHERE id = 'biz'"));
  shop.db->connection().run(QStringLiteral("DELETE FROM outbox"));
  shop.db->connection().run(QString::fromLatin1(change));
  h.sheet->writeCfg([](pdf::PdfDocConfig& cfg) { cfg.stkShowFolder = !cfg.stkShowFolder; });
  Shop::settle();
  EXPECT_EQ(query::scalar<QString>(shop.db->connection(), QStringLiteral("SELECT settings_json FROM businesses WHERE id = 'biz'")), before);
  EXPECT_EQ(query::scalar<qint64>(shop.db->connection(), QStringLiteral("SELECT COUNT(*) FROM outbox")), 0);
  QStringList snacks;
  for (QWidget* w : QApplication::allWidgets())
    if (auto* bar = qobject_cast<SnackBar*>(w)) snacks << bar->message();
  EXPECT_TRUE(snacks.contains(QStringLiteral("You don't have access to this"))) << snacks.join(u'|').toStdString();
  EXPECT_FALSE(snacks.contains(QStringLiteral("Could not save. Please try again."))) << snacks.join(u'|').toStdString();
}

TEST(StockExportRights, AColumnChoiceAfterTheBusinessRightWasTakenAwayStoresNothingAndSaysSo) {
  columnChoiceAfter("UPDATE business_members SET permissions_json = '{\"view_products\":\"true\"}'");
}

TEST(StockExportRights, AColumnChoiceAfterTheMembershipEndedStoresNothingAndSaysSo) {
  columnChoiceAfter("UPDATE business_members SET deleted_at = 1, is_active = 0");
}

}  // namespace
}  // namespace qirvane
