// The repositories as the screens reach them through the provider container: a sale
// entered through the entry repository moves stock through the shared stock port, a
// staff member's action gates into the shared approval queue, and rejecting it takes
// the sale and its stock back.
#include "ledger/ledger_fixture.h"

#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/stock_ops.h"

namespace qirvane::test {
namespace {

// Adds to the shop an owner, an employee "m" and ten units of rice. The inherited entry repository
// still uses the recording ports, so these tests go through the container's repository to reach
// the shared stock port and approval queue.
class ProvidedRepos : public LedgerFixture {
 protected:
  void SetUp() override {
    LedgerFixture::SetUp();
    // The fixture already owns the database, so the shared pointer gets a deleter that does
    // nothing; otherwise it would be deleted twice.
    container = std::make_unique<ProviderContainer>(
        std::vector<Override>{dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
    run("INSERT INTO business_members (id, business_id, user_id, role, created_at, updated_at) "
        "VALUES ('bm-o', 'biz', 'owner', 'owner', 0, 0)");
    run("INSERT INTO business_members (id, business_id, user_id, role, permissions_json, is_active, created_at, "
        "updated_at) VALUES ('bm-m', 'biz', 'm', 'employee', "
        "'{\"add_entry\":\"true\",\"edit_entry\":\"true\",\"approve_entry_add\":\"true\"}', 1, 0, 0)");
    run("INSERT INTO products (id, business_id, name, created_at, updated_at) VALUES ('rice', 'biz', 'Rice', 0, 0)");
    MovementArgs in;
    in.actorUserId = "owner";
    in.businessId = "biz";
    in.productId = "rice";
    in.reason = "purchase";
    in.qty = 10;
    in.unitCostPaisa = 150;
    in.costValuePaisa = 1500;
    // The purchase goes through the real stock code, inside a transaction as the method's name
    // asks, so that stock_cached starts at 10. Its cost is 10 × 150 = 1500.
    db->transaction([&] { StockOps(*db).addMovementInTx(in); });
  }
  void TearDown() override {
    // The container goes first, as its repositories use the database that the base class then
    // closes.
    container.reset();
    LedgerFixture::TearDown();
  }
  double stockOf(const QString& product) {
    return query::scalar<double>(db->connection(), QStringLiteral("SELECT stock_cached FROM products WHERE id = ?"), product);
  }
  std::unique_ptr<ProviderContainer> container;
};

TEST_F(ProvidedRepos, OwnerPermissionsByDefaultAndASaleMovesStockThroughTheSharedPort) {
  EXPECT_TRUE(container->read(ledgerPermissionsProvider).has(perm::addKhata));
  EXPECT_TRUE(container->read(ledgerPermissionsProvider).has(perm::manageInstallments));
  // Every repository the frame names is built from the one database.
  container->read(khataRepoProvider);
  container->read(partyRepoProvider);
  container->read(paymentRepoProvider);
  container->read(installmentRepoProvider);
  container->read(transferRepoProvider);
  container->read(productRepoProvider);
  container->read(sectionRepoProvider);

  // The fallback is the opposite of the expected answer, here and in the next check, so a missing
  // value fails the test.
  EXPECT_FALSE(container->read(hasLivePiecesProvider({QStringLiteral("biz"), QStringLiteral("rice")})).value().valueOr(true));
  run("INSERT INTO stock_lots (id, business_id, product_id, lot_code, created_at, updated_at) "
      "VALUES ('l1', 'biz', 'phone', 'IMEI-1', 0, 0)");
  // The lot is enough to make this true; "phone" has no row in products.
  EXPECT_TRUE(container->read(hasLivePiecesProvider({QStringLiteral("biz"), QStringLiteral("phone")})).value().valueOr(false));

  auto a = entry("gave", 1000);
  // 2.5 units at 400 make up the entry's 1000. Stock goes from 10 to 7.5, and trashing the entry
  // brings back the 2.5.
  a.productLines = {{QStringLiteral("rice"), std::nullopt, QStringLiteral("Rice"), 2.5, 400}};
  const auto r = container->read(entryRepoProvider).addEntry(a);
  ASSERT_EQ(r.result, LedgerResult::Written);
  EXPECT_DOUBLE_EQ(stockOf("rice"), 7.5);
  ASSERT_EQ(container->read(entryRepoProvider).moveToTrash(*r.id, "owner"), LedgerResult::Written);
  EXPECT_DOUBLE_EQ(stockOf("rice"), 10);
}

// The sale counts at once and the request follows it: stock is already 8 while the request is
// pending. Rejecting it marks the entry as deleted, returns the 2 units and brings the khata
// balance back to 0.
TEST_F(ProvidedRepos, AStaffSaleQueuesARequestWhoseRejectionTakesTheSaleBack) {
  auto a = entry("gave", 800);
  a.actorUserId = "m";
  // Asks for the approval gate. The plain sale in the test above leaves it unset.
  a.gateApproval = true;
  a.productLines = {{QStringLiteral("rice"), std::nullopt, QStringLiteral("Rice"), 2, 400}};
  const auto r = container->read(entryRepoProvider).addEntry(a);
  ASSERT_EQ(r.result, LedgerResult::Written);
  EXPECT_DOUBLE_EQ(stockOf("rice"), 8);
  // The request is found through the entry it targets, and its own id is what the rejection needs.
  const auto req = query::scalarOpt<QString>(
      db->connection(), QStringLiteral("SELECT id FROM action_approvals WHERE target_row_id = ? AND status = 'pending'"), *r.id);
  ASSERT_TRUE(req.has_value());
  ASSERT_TRUE(container->read(approvalRepoProvider).reject(*req, "owner", std::nullopt));
  EXPECT_EQ(count("SELECT COUNT(*) FROM entries WHERE id = ? AND deleted_at IS NOT NULL", *r.id), 1);
  EXPECT_DOUBLE_EQ(stockOf("rice"), 10);
  EXPECT_EQ(khataBalance(), 0);
}

}  // namespace
}  // namespace qirvane::test
