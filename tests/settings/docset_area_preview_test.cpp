// The document settings preview of the types their own areas build (accounts, suppliers,
// loans, expenses, the day book, investors): nothing to show before the shop has a sample, then
// the real document's first page once it has one, and nothing for a member without the
// area's right.
#include <QTest>
#include <gtest/gtest.h>

#include "core/account/app_mode.h"
#include "core/auth/permission_providers.h"
#include "core/providers/shared_providers.h"
#include "core/util/clock.h"
#include "docset_fixture.h"
#include "features/settings/doc_settings_editor.h"
#include "support/await.h"
#include "entry/feature_hooks.h"

namespace qirvane {
namespace {

using pdf::PdfDocConfig;
using pdf::PreviewMiss;
using pdf::PreviewResult;

// The first and third tests walk this list, so a type added here also needs a sample in
// seedAreaSamples, or the second loop of the first test fails.
constexpr const char* kAreaPreviewTypes[] = {"wallet_details", "statement_wallet", "statement_supplier",
                                             "statement_loan", "expense_report", "roznamcha", "statement_investor"};

// Renders a type with its default settings and waits for the result. 40 is the resolution: an A4
// page comes out about 331 by 468 pixels, which is enough to prove that a picture was made.
PreviewResult areaPreview(test::DocsetShop& shop, const char* type) {
  return test::await(renderDocPreview(QPointer<ProviderContainer>(shop.container.get()), QString::fromLatin1(type),
                                      PdfDocConfig::defaultsFor(QString::fromLatin1(type)), 40, false),
                     30000);
}

// Writes rows for business b1, so it relies on the row DocsetShop inserts. The supplier and the
// investor get no money rows: their statements are expected to show for the name alone.
void seedAreaSamples(test::DocsetShop& shop) {
  auto& c = shop.db->connection();
  // Taken from Clock rather than the system time, and two days back, so the samples lie in the
  // recent past whenever the test runs.
  const qint64 day = Clock::current().now().addDays(-2).toSecsSinceEpoch();
  // The balance is stored, not summed here: 50000 paisa (Rs 500) matches the single incoming
  // transaction below. Change both together.
  c.run(QStringLiteral("INSERT INTO wallets (id, business_id, kind, name, account_no, account_title, balance_paisa, "
                       "created_at, updated_at) VALUES ('w-bank', 'b1', 'bank', 'Meezan', '01234567890', 'Al Noor', 50000, 0, 0)"));
  c.run(QStringLiteral("INSERT INTO wallet_transactions (id, business_id, wallet_id, direction, amount_paisa, tx_date, source, "
                       "created_at, updated_at) VALUES ('t1', 'b1', 'w-bank', 'in', 50000, ?, 'manual', ?, ?)"),
        day, day, day);
  c.run(QStringLiteral("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) "
                       "VALUES ('s1', 'b1', 'supplier', 'Saleem Traders', 0, 0)"));
  c.run(QStringLiteral("INSERT INTO loan_people (id, business_id, name, created_at, updated_at) VALUES ('l1', 'b1', 'Bashir', 0, 0)"));
  c.run(QStringLiteral("INSERT INTO loan_txns (id, business_id, loan_person_id, kind, amount_paisa, tx_date, created_at, updated_at) "
                       "VALUES ('lt1', 'b1', 'l1', 'given', 20000, ?, ?, ?)"),
        day, day, day);
  c.run(QStringLiteral("INSERT INTO expenses (id, business_id, amount_paisa, expense_date, created_at, updated_at) "
                       "VALUES ('x1', 'b1', 1500, ?, ?, ?)"),
        day, day, day);
  c.run(QStringLiteral("INSERT INTO investors (id, business_id, name, created_at, updated_at) VALUES ('i1', 'b1', 'Tariq', 0, 0)"));
  // The inserts go straight to the connection, so the changed tables are announced by hand once
  // all rows exist. The first test has already previewed the empty shop in the same container.
  shop.db->announce({QStringLiteral("investors"), QStringLiteral("wallets"), QStringLiteral("wallet_transactions"), QStringLiteral("parties"),
                     QStringLiteral("loan_people"), QStringLiteral("loan_txns"), QStringLiteral("expenses")});
}

TEST(DocAreaPreview, EachTypeShowsItsRealDocumentOnceTheShopHasASample) {
  test::DocsetShop shop;
  bindFeatureHooks(*shop.container);
  shop.activate();
  shop.container->read(appModeProvider).set(appmode::kShopkeeper);
  // Asked before seeding, in the container used afterwards, so the test also proves that an early
  // miss does not stick once rows arrive.
  for (const char* type : kAreaPreviewTypes) EXPECT_EQ(areaPreview(shop, type).miss, PreviewMiss::noData) << type;
  seedAreaSamples(shop);
  for (const char* type : kAreaPreviewTypes) {
    const PreviewResult r = areaPreview(shop, type);
    EXPECT_EQ(r.miss, PreviewMiss::none) << type;
    // Checked apart from the miss, because a result can report no miss and still carry no bytes.
    EXPECT_FALSE(QImage::fromData(r.png).isNull()) << type;
  }
}

// A shop whose row has not reached this device yet still shows the Khatas export (its
// rows are made up, its money in "Rs"); the documents that need the shop's own records
// have nothing to show.
TEST(DocAreaPreview, TheKhatasExportShowsBeforeTheShopsRowArrives) {
  test::DocsetShop shop;
  bindFeatureHooks(*shop.container);
  // No businesses row has this id, and activate() is not called, so the active business is set
  // while its record is absent.
  shop.container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("b-not-yet"));
  const PreviewResult r = areaPreview(shop, "khatas_export");
  EXPECT_EQ(r.miss, PreviewMiss::none);
  EXPECT_FALSE(QImage::fromData(r.png).isNull());
  EXPECT_EQ(areaPreview(shop, "statement_khata").miss, PreviewMiss::noData);
}

TEST(DocAreaPreview, AMemberWithoutTheAreasRightSeesNoPicture) {
  test::DocsetShop shop;
  bindFeatureHooks(*shop.container);
  shop.activate();
  // With the samples in place, noData below can come from the missing right alone and not from
  // empty tables.
  seedAreaSamples(shop);
  // The fixture's business belongs to owner-1, so u1 reaches it through the member row below,
  // whose empty permissions grant nothing.
  setLastKnownUserId(QStringLiteral("u1"));
  shop.db->connection().run(QStringLiteral(
      "INSERT INTO business_members (id, business_id, user_id, role, permissions_json, is_active, created_at, updated_at) "
      "VALUES ('m1', 'b1', 'u1', 'employee', '{}', 1, 0, 0)"));
  shop.container->read(appModeProvider).set(appmode::kEmployee);
  for (const char* type : kAreaPreviewTypes) EXPECT_EQ(areaPreview(shop, type).miss, PreviewMiss::noData) << type;
  // The last known user is not held by the shop and would outlive it. The checks above are
  // EXPECTs, so a failed one still reaches this reset.
  setLastKnownUserId(std::nullopt);
}

}  // namespace
}  // namespace qirvane
