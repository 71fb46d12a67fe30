// The built-in cash wallets for staff whose actions move money but who may not see
// those wallets: they receive the drawer and the Cash row without their figures, and
// their device may make the Cash row once (nothing else of a wallet).
#include <QUrlQuery>

#include "core/repos/wallet_ids.h"
#include "staff_devices.h"

namespace qirvane {
namespace {

using test::await;
using Json = Payload::Json;
using localbackend::Identity;

// Tests act on the store directly: rows are seeded and read back as the owner, and the staff made
// by member() are the ones whose reads and writes are judged.
class CashRowsTest : public test::StaffLoginsTest {
 protected:
  void SetUp() override {
    StaffLoginsTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so without this check the
    // next line would use a session that may not exist.
    if (HasFatalFailure()) return;
    owner = store->authenticate(a->currentSession()->accessToken.toUtf8());
    // The khata in the second test hangs on this party.
    store->upsert(owner, QStringLiteral("parties"), party(QStringLiteral("pa"), QStringLiteral("biz-a"), QStringLiteral("Asad")), {}, false);
  }

  // The Cash row as a member's device makes it when its cash chip first needs it.
  static Payload deviceCashRow(const Identity& by) {
    // The balance of 700 beside an opening of 0 is deliberate: the second test expects 0 to be
    // stored, which shows that the device's figure is not taken.
    return row(cashWalletIdFor(QStringLiteral("biz-a")),
               {{"kind", "cash"}, {"name", "Cash"}, {"provider_name", nullptr}, {"account_title", nullptr}, {"account_no", nullptr},
                {"iban", nullptr}, {"branch_code", nullptr}, {"branch_name", nullptr}, {"custom_fields", Json::array()},
                {"opening_paisa", 0}, {"opening_as_of", nullptr}, {"balance_paisa", 700}, {"is_cash_default", true}, {"position", 0},
                {"is_archived", false}, {"created_by", by.userId.toStdString()}, {"created_at", "2026-01-02T10:00:00Z"},
                {"updated_at", "2026-01-02T10:00:00Z"}, {"deleted_at", nullptr}, {"deleted_by", nullptr}});
  }
  // Reads as the owner, so no figure is withheld. With no match, value(0) gives a default Payload,
  // whose empty id is how a test sees that a row is absent.
  Payload stored(const QString& id) { return store->select(owner, QStringLiteral("wallets"), QUrlQuery(QStringLiteral("id=eq.") + id)).value(0); }

  Identity owner;
};

TEST_F(CashRowsTest, AMoneyMemberReceivesTheBuiltInCashRowsWithoutTheirFigures) {
  const QString drawer = drawerWalletIdFor(QStringLiteral("biz-a")), cash = cashWalletIdFor(QStringLiteral("biz-a"));
  // The bank wallet is the control: it is in none of the expected lists below, not even that of
  // the member shown both cash groups.
  for (const QString& id : {drawer, cash, QStringLiteral("bank")})
    store->upsert(owner, QStringLiteral("wallets"),
                  row(id, {{"kind", id == QLatin1String("bank") ? "bank" : "cash"}, {"name", "W"}, {"opening_paisa", 5000}, {"balance_paisa", 5000}}),
                  {}, false);
  const Identity clerk = member(QStringLiteral("0300 5550001"), {"add_entry"});
  const Identity tills = member(QStringLiteral("0300 5550002"), {"add_entry", "view_wallet_drawer", "view_wallet_cash"});
  const Identity desk = member(QStringLiteral("0300 5550003"), {"add_customer", "edit_customer"});
  const struct {
    const char* what;
    const Identity* who;
    QStringList ids;
    qint64 figures;  // the balance and opening each row shows
    // Hiding the figure in the rows is not enough: with 5000 stored, a match on gt.4000 would tell
    // the clerk that the balance is above 4000, so the filter itself is refused.
    int filterStatus;  // a filter on the balance
  } cases[] = {
      {"a member with add_entry only", &clerk, {drawer, cash}, 0, 403},
      {"a member shown both cash groups", &tills, {drawer, cash}, 5000, 200},
      {"a member without any money right", &desk, {}, 0, 200},
  };
  for (const auto& k : cases) {
    QStringList ids;
    for (const Payload& w : store->select(*k.who, QStringLiteral("wallets"), QUrlQuery())) {
      ids << w.str(QStringLiteral("id"));
      // For the member who receives no rows this loop never runs, so only the id comparison below
      // tests that case.
      EXPECT_EQ(w.i64(QStringLiteral("balance_paisa")), k.figures) << k.what;
      EXPECT_EQ(w.i64(QStringLiteral("opening_paisa")), k.figures) << k.what;
    }
    // Both lists are sorted so that the test does not depend on the order of the rows.
    ids.sort();
    QStringList want = k.ids;
    want.sort();
    EXPECT_EQ(ids, want) << k.what;
    // Stays 200 unless select throws; a refusal arrives as a BackendError carrying its status.
    int status = 200;
    try {
      store->select(*k.who, QStringLiteral("wallets"), QUrlQuery(QStringLiteral("balance_paisa=gt.4000")));
    } catch (const BackendError& e) {
      status = e.status();
    }
    EXPECT_EQ(status, k.filterStatus) << k.what;
  }
}

TEST_F(CashRowsTest, AMoneyMemberMakesTheBuiltInCashRowOnceAndNothingElse) {
  const QString cash = cashWalletIdFor(QStringLiteral("biz-a"));
  const Identity clerk = member(QStringLiteral("0300 5550004"), {"add_entry"});
  const Identity desk = member(QStringLiteral("0300 5550005"), {"add_customer"});
  // The order matters, as the cases share one store: the refused rows come first, while no Cash
  // row exists, and the last two need the row made just before them. Most refused rows differ from
  // the device's row in one field, which ties the 403 to that field.
  const struct {
    const char* what;
    const Identity* who;
    Payload row;
    int status;
  } cases[] = {
      {"another wallet", &clerk, row(QStringLiteral("till"), {{"kind", "cash"}, {"name", "Cash"}, {"is_cash_default", true}}), 403},
      {"the Cash row under another name", &clerk, deviceCashRow(clerk).set(QStringLiteral("name"), "Till"), 403},
      {"the Cash row with an opening", &clerk, deviceCashRow(clerk).set(QStringLiteral("opening_paisa"), 900), 403},
      {"the Cash row with an account number", &clerk, deviceCashRow(clerk).set(QStringLiteral("account_no"), "123"), 403},
      {"the Cash row made as someone else", &clerk, deviceCashRow(clerk).set(QStringLiteral("created_by"), "someone"), 403},
      {"the Cash row by a member without money rights", &desk, deviceCashRow(desk), 403},
      {"the Cash row as the device makes it", &clerk, deviceCashRow(clerk), 201},
      {"the same row sent again", &clerk, deviceCashRow(clerk), 201},
      {"its name changed afterwards", &clerk, row(cash, {{"name", "Till"}, {"balance_paisa", 1}}), 201},
  };
  // A 201 does not prove that a change was kept: the rename is answered 201, yet the name read
  // back below is still Cash.
  for (const auto& k : cases) EXPECT_EQ(write(*k.who, "wallets", k.row), k.status) << k.what;
  const Payload made = stored(cash);
  EXPECT_EQ(made.str(QStringLiteral("name")), QStringLiteral("Cash"));
  EXPECT_EQ(made.str(QStringLiteral("created_by")), clerk.userId);
  // The writes sent 700 and then 1, but with an opening of 0 and no transaction yet the balance is
  // 0.
  EXPECT_EQ(made.i64(QStringLiteral("balance_paisa")), 0);
  EXPECT_TRUE(stored(QStringLiteral("till")).str(QStringLiteral("id")).isEmpty());

  // The payment's leg then reaches the Cash balance on the backend.
  store->upsert(owner, QStringLiteral("khatas"), row(QStringLiteral("k1"), {{"party_id", "pa"}}), {}, false);
  // Fatal on failure, because the leg below names this entry as its source.
  ASSERT_EQ(write(clerk, "entries",
                  row(QStringLiteral("e1"), {{"khata_id", "k1"}, {"type", "received"}, {"amount_paisa", 700}, {"entry_date", "2026-01-02"},
                                             {"account_id", cash.toStdString()}, {"created_by", clerk.userId.toStdString()}})),
            201);
  ASSERT_EQ(write(clerk, "wallet_transactions",
                  row(QStringLiteral("l1"), {{"wallet_id", cash.toStdString()}, {"direction", "in"}, {"amount_paisa", 700},
                                             {"tx_date", "2026-01-02"}, {"source", "entry"}, {"source_id", "e1"}})),
            201);
  // Accepted but without effect: the balance stays at 0 + 700 = 700 from the leg, not 1.
  EXPECT_EQ(write(clerk, "wallets", row(cash, {{"balance_paisa", 1}})), 201);
  EXPECT_EQ(stored(cash).i64(QStringLiteral("balance_paisa")), 700);
}

}  // namespace
}  // namespace qirvane
