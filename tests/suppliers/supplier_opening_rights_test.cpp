// A supplier's starting balance under a staff member's rights: it is changed only with
// "manage_suppliers" (its date, its removal, a correction that shifts it), asked inside
// the write from his membership as it stands, so that a page, a menu or a question left
// open after the right went writes nothing and says so.
#include <gtest/gtest.h>

#include "core/repos/member_rights.h"
#include "core/repos/supplier_repo.h"
#include "features/common/kit/action_sheet.h"
#include "features/suppliers/supplier_detail_screen.h"
#include "suppliers/supplier_shop.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::chooseRow;
using test::shopSecs;
using test::SupplierShop;
using test::supTimelineRowOf;

// Checks that a supplier's starting balance changes only while the acting user's stored membership
// allows it. Each round builds a new shop with an opening of 30000 and stores the member's row,
// then writes through the repository or through the detail screen's menu and question. A refusal
// is also judged by the data: the opening is unchanged and the outbox is empty. The last known
// user is kept outside the shop, so a round ends by setting it back to the owner.
const QString kOpeningBiz = QStringLiteral("biz");

// The current user is the staff member "m" of the shop, with these rights.
void signInSupplierMember(SupplierShop& shop, const QString& permissionsJson, bool active = true, bool ended = false) {
  shop.run("INSERT OR REPLACE INTO business_members (id, business_id, user_id, role, permissions_json, is_active, deleted_at, "
           "created_at, updated_at) VALUES ('bm-m', 'biz', 'm', 'employee', ?, ?, ?, 0, 0)",
           permissionsJson, qint64(active ? 1 : 0), ended ? QVariant(qint64(1)) : QVariant());
  setLastKnownUserId(QStringLiteral("m"));
}

constexpr const char* kSupplierManager = R"({"view_suppliers":"true","view_supplier_balances":"true","manage_suppliers":"true"})";
// Lacks only "manage_suppliers" of the manager's rights and has two others besides, so a refusal
// cannot come from a missing right to view.
constexpr const char* kSupplierBuyer = R"({"view_suppliers":"true","view_supplier_balances":"true","record_purchase":"true","pay_suppliers":"true"})";

TEST(SupplierOpeningRightsTest, TheStartingBalanceAndItsCorrectionsAreWrittenOnlyUnderTheSupplierRight) {
  // The owner's case stores the buyer's rights for "m" and still writes, since that row is not
  // his. The last case has the manager's rights, so only the ended membership can refuse it.
  const struct {
    const char* what;
    const char* user;
    const char* permissions;
    bool ended;
    bool written;
  } cases[] = {
      {"the owner", "owner", kSupplierBuyer, false, true},
      {"a member who manages suppliers", "m", kSupplierManager, false, true},
      {"a member who records bills and pays, nothing more", "m", kSupplierBuyer, false, false},
      {"a member whose membership ended", "m", kSupplierManager, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SupplierShop shop;
    shop.supplier(QStringLiteral("s1"), QStringLiteral("Ali Traders"), 30000, shopSecs(2024, 3, 10));
    signInSupplierMember(shop, QString::fromLatin1(c.permissions), true, c.ended);
    const QString user = QString::fromLatin1(c.user);
    // Must follow the sign-in, which makes "m" the current user even in the owner's case.
    setLastKnownUserId(user);
    SupplierRepo repo(*shop.db);
    // The steps run in this order on one shop, so when writing is allowed the correction starts
    // from an opening that was already removed.
    const struct {
      const char* step;
      std::function<void()> write;
    } steps[] = {
        {"its date", [&] { repo.setOpening(user, kOpeningBiz, 30000, QStringLiteral("s1"), false, QDateTime(QDate(2024, 3, 1), QTime(0, 0))); }},
        {"its removal", [&] { repo.setOpening(user, kOpeningBiz, 0, QStringLiteral("s1"), false, std::nullopt); }},
        {"a correction", [&] { repo.addCorrection(user, kOpeningBiz, QDateTime(QDate(2024, 3, 18), QTime(12, 0)), std::nullopt, QStringLiteral("s1"), 5000); }},
    };
    for (const auto& st : steps) {
      SCOPED_TRACE(st.step);
      // Emptied before each step, so that the rows counted afterwards come from this write alone.
      shop.run("DELETE FROM outbox");
      // Read again for each step, because an allowed step changes it for the next.
      const qint64 before = shop.count("SELECT opening_owed_paisa FROM supplier_accounts WHERE party_id = 's1'");
      bool refused = false;
      try {
        st.write();
      } catch (const NoAccess& e) {
        refused = true;
        EXPECT_EQ(e.code(), QLatin1String(kNoAccessCode));
      }
      // Checked both ways: an allowed write must not throw, and a forbidden one must throw and not
      // just do nothing.
      EXPECT_EQ(refused, !c.written);
      if (!c.written) {
        EXPECT_EQ(shop.count("SELECT opening_owed_paisa FROM supplier_accounts WHERE party_id = 's1'"), before);
        EXPECT_EQ(shop.count("SELECT COUNT(*) FROM outbox"), 0);
        // This table is not emptied between steps; in a refused case none of them may add a row.
        EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_corrections"), 0);
      } else {
        EXPECT_GE(shop.outbox("supplier_accounts"), 1);
      }
    }
    setLastKnownUserId(QStringLiteral("owner"));
  }
}

// The member asks to remove the starting balance; the owner takes "manage_suppliers"
// away (or ends his membership) while the question is open; he says yes.
TEST(SupplierOpeningRightsTest, RemovingTheStartingBalanceAfterTheRightWentWritesNothingAndSaysSo) {
  for (const bool ended : {false, true}) {
    SCOPED_TRACE(ended ? "membership ended" : "right taken away");
    SupplierShop shop;
    shop.supplier(QStringLiteral("s1"), QStringLiteral("Ali Traders"), 30000, shopSecs(2024, 3, 10));
    shop.bill(QStringLiteral("b12"), QStringLiteral("s1"), shopSecs(2024, 3, 12), 500000);
    signInSupplierMember(shop, QString::fromLatin1(kSupplierManager));
    auto* s = qobject_cast<SupplierDetailScreen*>(shop.open(QStringLiteral("/supplier/s1")));
    ASSERT_TRUE(s);
    // The row may appear some time after the screen opens, so the test waits for it before
    // tapping.
    ASSERT_TRUE(test::waitFor([&] { return supTimelineRowOf(s, QStringLiteral("opening")) >= 0; }));
    shop.settle();
    s->tapRow(supTimelineRowOf(s, QStringLiteral("opening")));
    shop.settle();
    chooseRow(shop, QStringLiteral("supOpenDeleteRow"));
    // The question has to be open before the rights change; otherwise the test would not cover a
    // right lost between asking and answering.
    ASSERT_TRUE(SupplierShop::openConfirm());
    shop.run("DELETE FROM outbox");
    // Written straight to the table while the question stays open, so the answer meets rights that
    // differ from those the menu was opened with.
    signInSupplierMember(shop, QString::fromLatin1(kSupplierBuyer), true, ended);
    ASSERT_TRUE(shop.answer(true));
    EXPECT_EQ(shop.count("SELECT opening_owed_paisa FROM supplier_accounts WHERE party_id = 's1'"), 30000);
    // The removal would touch the date as well as the amount, so both are checked.
    EXPECT_EQ(shop.count("SELECT COUNT(*) FROM supplier_accounts WHERE party_id = 's1' AND opening_as_of IS NOT NULL"), 1);
    EXPECT_EQ(shop.count("SELECT COUNT(*) FROM outbox"), 0);
    EXPECT_EQ(shop.snack().toStdString(), "You don't have access to this");
    setLastKnownUserId(QStringLiteral("owner"));
  }
}

}  // namespace
}  // namespace qirvane
