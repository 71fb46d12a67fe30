// The account form: names by kind, branch fields, upper-case IBAN, extra details,
// the unsaved-change test, editing the built-in accounts, the drawer and access.
#include "wallet_fixture.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

#include "core/db/queries/phase1_queries.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/party_repo.h"
#include "core/repos/wallet_fields.h"
#include "features/common/wallet_controls.h"
#include "features/wallets/wallet_form_screen.h"
#include "features/common/wallet_screen_logic.h"

namespace qirvane {
namespace {

using test::WalletFixture;

class WalletFormTest : public WalletFixture {
 protected:
  void type(WalletFormScreen& f, const QString& key, const QString& text) {
    QLineEdit* e = f.box(key)->edit();
    e->clear();
    QTest::keyClicks(e, text);
  }
  db::Wallet stored(const QString& id) { return *repo().getWallet(id); }
};

TEST_F(WalletFormTest, BankNamesFromHolderOrProviderAndOtherNeedsAName) {
  {
    WalletFormScreen f(*container, std::nullopt, false);
    f.renderNow();
    type(f, "provider", "HBL");
    type(f, "holder", "Ali Traders");
    type(f, "iban", "pk36scbl");
    EXPECT_EQ(f.box("iban")->edit()->text(), "PK36SCBL");
    type(f, "branchCode", "0042");
    f.save();
    settle();
    ASSERT_TRUE(f.savedId());
    const auto w = stored(*f.savedId());
    EXPECT_EQ(w.name(), "Ali Traders");
    EXPECT_EQ(w.providerName(), QString("HBL"));
    EXPECT_EQ(w.iban(), QString("PK36SCBL"));
    EXPECT_EQ(w.branchCode(), QString("0042"));
  }
  {
    WalletFormScreen f(*container, std::nullopt, false);
    type(f, "provider", "Meezan");
    f.save();
    settle();
    ASSERT_TRUE(f.savedId());
    EXPECT_EQ(stored(*f.savedId()).name(), "Meezan");
  }
  {
    WalletFormScreen f(*container, std::nullopt, false);
    f.setKind("other");
    f.renderNow();
    type(f, "provider", "Committee");
    f.save();
    settle();
    EXPECT_FALSE(f.savedId());
    EXPECT_EQ(f.box("name")->error(), QString("Name is required"));
    QTest::keyClicks(f.box("name")->edit(), "B");
    EXPECT_FALSE(f.box("name")->error());  // typing clears it
  }
  {
    // A digital wallet keeps no branch, even when one was typed under "bank".
    WalletFormScreen f(*container, std::nullopt, false);
    type(f, "provider", "JazzCash");
    type(f, "branchName", "Mall Road");
    f.setKind("mobile_wallet");
    f.save();
    settle();
    ASSERT_TRUE(f.savedId());
    EXPECT_FALSE(stored(*f.savedId()).branchName());
    EXPECT_EQ(stored(*f.savedId()).kind(), "mobile_wallet");
  }
}

TEST_F(WalletFormTest, ExtraDetailsSavedFieldsAndLimits) {
  PartyRepo& parties = container->read(partyRepoProvider);
  const QString textDef = parties.createFieldDef("u1", "biz", "Card holder", "text", true, 0, "wallet");
  parties.createFieldDef("u1", "biz", "Cheque", "photo", true, 1, "wallet");
  WalletFormScreen f(*container, std::nullopt, false);
  f.renderNow();
  ASSERT_EQ(f.rowCount(), 2);  // the saved fields, text first
  ASSERT_TRUE(f.rowEdit(0));
  EXPECT_EQ(f.rowEdit(0)->maxLength(), 400);
  EXPECT_FALSE(f.rowEdit(1));  // the photo row has no text
  f.addField({"Limit", "number", false});
  ASSERT_EQ(f.rowCount(), 3);
  EXPECT_EQ(f.rowEdit(2)->maxLength(), 40);
  f.rowEdit(2)->setText("50000");
  f.addField({"Empty label kept", "text", false});
  f.rowEdit(3)->setText(" ");  // a label alone is not kept
  f.addField({"Future", "text", true});  // recorded for later accounts at once
  EXPECT_EQ(Phase1Queries(*db).autoAddFieldDefs("biz", "wallet").size(), 3);
  type(f, "provider", "UBL");
  f.save();
  settle();
  ASSERT_TRUE(f.savedId());
  const auto fields = decodeWalletFields(stored(*f.savedId()).customFieldsJson());
  ASSERT_EQ(fields.size(), 1);
  EXPECT_EQ(fields[0].label, "Limit");
  EXPECT_EQ(fields[0].value, "50000");
  EXPECT_EQ(fields[0].type, "number");

  // A one-off row goes at once; a saved one asks, then stops appearing on new accounts.
  WalletFormScreen g(*container, std::nullopt, false);
  ASSERT_EQ(g.rowCount(), 3);
  g.addField({"One-off", "text", false});
  g.removeRow(3);
  EXPECT_EQ(g.rowCount(), 3);
  g.removeRow(0);
  settle();
  EXPECT_EQ(g.rowCount(), 3);  // waiting for the answer
  ASSERT_TRUE(answer(true));
  EXPECT_EQ(g.rowCount(), 2);
  const auto left = Phase1Queries(*db).autoAddFieldDefs("biz", "wallet");
  for (const auto& d : left) EXPECT_NE(d.id(), textDef);

  // Editing an existing account adds no saved fields.
  WalletFormScreen edit(*container, *f.savedId(), false);
  settle();
  EXPECT_EQ(edit.rowCount(), 1);
}

TEST_F(WalletFormTest, EditKeepsZeroOpeningEmptyAndBuiltInCashShowsOnlyItsBalance) {
  const QString id = bank("hbl", "HBL");
  WalletFormScreen f(*container, id, false);
  settle();
  f.renderNow();
  ASSERT_TRUE(f.formShown());
  EXPECT_EQ(f.box("opening")->edit()->text(), "");
  EXPECT_FALSE(f.dirty());
  f.box("opening")->edit()->setText("0");
  EXPECT_FALSE(f.dirty());  // still 0 paisa
  f.box("opening")->edit()->setText("12.5");
  EXPECT_TRUE(f.dirty());
  type(f, "provider", "HBL");
  f.save();
  settle();
  EXPECT_EQ(stored(id).openingPaisa(), 1250);

  NewWallet hand;
  hand.actorUserId = "u1";
  hand.businessId = "biz";
  hand.kind = "cash";
  hand.name = "Cash";
  hand.id = cashWalletIdFor("biz");
  hand.isCashDefault = true;
  const std::optional<QString> cash = repo().createWallet(hand);
  db->connection().exec(QStringLiteral("UPDATE wallets SET custom_fields_json = '[{\"label\":\"Box\",\"value\":\"2\",\"type\":\"text\"}]' WHERE id = '") + *cash + "'");
  WalletFormScreen c(*container, *cash, false);
  settle();
  c.renderNow();
  EXPECT_FALSE(c.box("provider")->isVisibleTo(&c));
  EXPECT_TRUE(c.box("opening")->isVisibleTo(&c));
  c.box("opening")->edit()->setText("300");
  c.save();
  settle();
  EXPECT_EQ(stored(*cash).openingPaisa(), 30000);
  EXPECT_EQ(stored(*cash).kind(), "cash");
  EXPECT_EQ(decodeWalletFields(stored(*cash).customFieldsJson()).size(), 1);  // saved back unchanged
}

TEST_F(WalletFormTest, MissingOrHiddenAccountAndNoAccess) {
  const QString id = bank("hbl", "HBL");
  repo().trashWallet(id, "u1");
  WalletFormScreen f(*container, id, false);
  settle();
  f.renderNow();
  EXPECT_FALSE(f.formShown());
  EXPECT_EQ(f.message()->text(), "This account was deleted");
  asStaff({{"view_wallets", "true"}});
  WalletFormScreen g(*container, std::nullopt, false);
  g.renderNow();
  EXPECT_EQ(g.message()->text(), "You don't have access to this");
}

TEST_F(WalletFormTest, DrawerTwinRestoresTheOldDrawerWithItsOwnOpening) {
  const QString drawer = repo().ensureDrawerWallet("biz", "u1", std::nullopt, std::nullopt, 70000);
  db->connection().exec(QStringLiteral("UPDATE wallets SET deleted_at = 1700000000 WHERE id = '") + drawer + "'");
  WalletFormScreen f(*container, std::nullopt, true);
  f.renderNow();
  f.box("opening")->edit()->setText("999");
  f.save();
  settle();
  EXPECT_TRUE(f.saving());
  ASSERT_TRUE(answer(false));  // cancelled: nothing written, not saving
  EXPECT_FALSE(f.saving());
  EXPECT_TRUE(stored(drawer).deletedAt());
  f.save();
  settle();
  ASSERT_TRUE(answer(true));
  ASSERT_EQ(f.savedId(), drawer);
  EXPECT_FALSE(stored(drawer).deletedAt());
  EXPECT_EQ(stored(drawer).openingPaisa(), 70000);
}

struct DirtyCase {
  const char* what;
  WalletFormInput in;
  bool dirty;
};

TEST(WalletFormRulesTest, NewFormUnsavedChanges) {
  WalletFormInput base;
  WalletFormInput kind = base;
  kind.kind = "mobile_wallet";
  WalletFormInput dated = base;
  dated.openingAsOf = QDateTime(QDate(2025, 1, 1), QTime(0, 0));
  WalletFormInput spaces = base;
  spaces.holder = "   ";
  WalletFormInput row = base;
  row.rows.append(WalletFormRow{"Label", "text", "v", std::nullopt});
  WalletFormInput labelOnly = base;
  labelOnly.rows.append(WalletFormRow{"Label", "text", "", std::nullopt});
  const std::vector<DirtyCase> cases{{"untouched", base, false},  {"another kind", kind, true},
                                     {"a date", dated, true},      {"blank text", spaces, false},
                                     {"a row value", row, true},   {"a row label only", labelOnly, false}};
  for (const auto& c : cases) EXPECT_EQ(walletFormDirty(c.in, std::nullopt, false, false), c.dirty) << c.what;
  EXPECT_FALSE(walletFormDirty(kind, std::nullopt, false, true));  // never while saving
}

TEST_F(WalletFormTest, Pictures) {
  const QString id = bank("hbl", "Ali Traders");
  db->connection().exec("UPDATE wallets SET provider_name = 'HBL', account_no = '0012345678', iban = 'PK36HABB0012345678' WHERE id = 'hbl'");
  eachLook([&](const QString& suffix, QSize size) {
    WalletFormScreen fresh(*container, std::nullopt, false);
    fresh.addField({"Card", "text", false});
    fresh.resize(size);
    fresh.show();
    settle();
    fresh.renderNow();
    EXPECT_GT(QFileInfo(test::savePng(&fresh, "wallet_form_new" + suffix)).size(), 0);
    WalletFormScreen edit(*container, id, false);
    edit.resize(size);
    edit.show();
    settle();
    edit.renderNow();
    EXPECT_GT(QFileInfo(test::savePng(&edit, "wallet_form_edit" + suffix)).size(), 0);
  });
}

}  // namespace
}  // namespace qirvane
