// The account statement's preview follows the right to download account statements, as
// the account screens do: a member who may see the accounts but not their statements
// gets no picture.
#include <QTest>
#include <gtest/gtest.h>

#include "core/account/app_mode.h"
#include "core/auth/permission_providers.h"
#include <QDeadlineTimer>
#include "core/providers/shared_providers.h"
#include "core/util/clock.h"
#include "docset_fixture.h"
#include "entry/feature_hooks.h"
#include "features/settings/doc_settings_editor.h"
#include "support/await.h"

namespace qirvane {
namespace {

// Both cases use the same shop, account and entry, and their permissions differ only in
// wallet_statements, so a different preview result can only come from that right.
TEST(DocWalletStatementPreview, FollowsTheRightToAccountStatements) {
  struct Case {
    const char* what;
    const char* permissions;
    pdf::PreviewMiss miss;
  };
  const Case cases[] = {
      {"statements too",
       R"({"view_wallets":"true","view_wallet_other_accounts":"true","view_wallet_balances":"true","view_wallet_entries":"true",)"
       R"("view_wallet_entry_amounts":"true","wallet_statements":"true"})",
       pdf::PreviewMiss::none},
      {"accounts, entries and amounts, no statements",
       R"({"view_wallets":"true","view_wallet_other_accounts":"true","view_wallet_balances":"true","view_wallet_entries":"true",)"
       R"("view_wallet_entry_amounts":"true"})",
       pdf::PreviewMiss::noData},
  };
  test::DocsetShop shop;
  auto& conn = shop.db->connection();
  const qint64 day = Clock::current().now().addDays(-2).toSecsSinceEpoch();
  conn.run(QStringLiteral("INSERT INTO wallets (id, business_id, kind, name, account_no, account_title, balance_paisa, "
                          "created_at, updated_at) VALUES ('w-bank', 'b1', 'bank', 'Meezan', '01234567890', 'Al Noor', 50000, 0, 0)"));
  // The account has a real entry in both cases, 50000 paisa in, matching its balance. The noData
  // result in the second case therefore comes from the missing right and not from an empty
  // account.
  conn.run(QStringLiteral("INSERT INTO wallet_transactions (id, business_id, wallet_id, direction, amount_paisa, tx_date, source, "
                          "created_at, updated_at) VALUES ('t1', 'b1', 'w-bank', 'in', 50000, ?, 'manual', ?, ?)"),
           day, day, day);
  // The member starts with no permissions; each case writes its own set into this row.
  conn.run(QStringLiteral("INSERT INTO business_members (id, business_id, user_id, role, permissions_json, is_active, created_at, "
                          "updated_at) VALUES ('m1', 'b1', 'u1', 'employee', '{}', 1, 0, 0)"));
  // Each round replaces the container. It borrows the shop's database through a shared_ptr whose
  // deleter does nothing, so dropping a container leaves the database usable for the next round.
  for (const Case& c : cases) {
    // Written before the new container exists, so the sign-in below starts from this case's
    // permissions and not the previous one's.
    conn.run(QStringLiteral("UPDATE business_members SET permissions_json = ? WHERE id = 'm1'"), QString::fromLatin1(c.permissions));
    // The member signs in on a fresh start of the account.
    shop.container = std::make_unique<ProviderContainer>(
        std::vector<Override>{dbProvider.overrideWithValue(std::shared_ptr<AppDb>(shop.db.get(), [](AppDb*) {}))});
    // u1 is the user on member row m1, which ties this sign-in to the permissions just written.
    setLastKnownUserId(QStringLiteral("u1"));
    bindFeatureHooks(*shop.container);
    shop.activate();
    shop.container->read(appModeProvider).set(appmode::kEmployee);
    const auto may = [&](const char* key) { return shop.container->read(hasPermProvider(QString::fromLatin1(key))); };
    // Permissions are not there at once, so the event loop is turned until they are, for at most
    // five seconds. The loop waits on view_wallets because both cases grant it; waiting on
    // wallet_statements would use up the whole deadline in the second case.
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired() && !may("view_wallets")) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Without this the second case could pass merely because no permissions had loaded yet.
    ASSERT_TRUE(may("view_wallets")) << c.what;
    // Checks that the right itself arrived as the case describes, so a wrong preview below can be
    // told apart from a wrong permission.
    EXPECT_EQ(may("wallet_statements"), c.miss == pdf::PreviewMiss::none) << c.what;
    const pdf::PreviewResult r =
        test::await(renderDocPreview(QPointer<ProviderContainer>(shop.container.get()), QStringLiteral("statement_wallet"),
                                     pdf::PdfDocConfig::defaultsFor(QStringLiteral("statement_wallet")), 40, false),
                    30000);
    EXPECT_EQ(r.miss, c.miss) << c.what;
  }
  // The last known user id is not part of the shop, so it is cleared by hand to keep later tests
  // from starting as u1.
  setLastKnownUserId(std::nullopt);
}

}  // namespace
}  // namespace qirvane
