// The account form open while another device's change of the account lands (a pull
// writes the row): Save writes only what the user changed here, so a field the other
// device changed and the user never touched keeps the other device's value; a field both
// changed is not saved, nothing is written, the form says so and shows the row afresh.
#include "wallet_fixture.h"

#include <QLineEdit>

#include <functional>

#include "core/l10n/strings.h"
#include "core/repos/wallet_fields.h"
#include "features/common/money/wallet_controls.h"
#include "features/wallets/wallet_form_screen.h"
#include "support/edited_row.h"
#include "support/event_wait.h"
#include "support/refused_writes.h"

namespace qirvane {
namespace {

using namespace Qt::StringLiterals;
using test::WalletFixture;

class WalletFormMeanwhileTest : public WalletFixture {
 protected:
  // Each case edits its own account, as the fixture makes it.
  void make(const QString& id) {
    id_ = id;
    NewWallet w = account(id, u"Ali Traders"_s);
    w.providerName = u"HBL"_s;
    w.accountTitle = u"Ali Traders"_s;
    w.accountNo = u"0011223344"_s;
    w.iban = u"PK36HABB0011223344"_s;
    w.branchName = u"Saddar"_s;
    w.openingPaisa = 500000;
    w.customFields = {WalletField{u"Card holder"_s, u"Ali"_s, u"text"_s}};
    repo().createWallet(w);
  }
  void TearDown() override {
    test::hideShownSnacks();
    WalletFixture::TearDown();
  }
  test::EditedRow row() { return {&db->connection(), u"wallets"_s, id_}; }
  QString id_;
  static void type(WalletFormScreen& f, const char* key, const QString& value) { f.box(QString::fromLatin1(key))->edit()->setText(value); }
  static QString shown(WalletFormScreen& f, const char* key) { return f.box(QString::fromLatin1(key))->edit()->text(); }
  static void open(WalletFormScreen& f) {
    f.show();
    ASSERT_TRUE(test::eventually([&] {
      f.renderNow();
      return f.formShown() && !shown(f, "provider").isEmpty();
    }));
  }
};

TEST_F(WalletFormMeanwhileTest, AFieldChangedElsewhereAndOneChangedHereBothStand) {
  struct Apart {
    const char* what;
    const char* pull;       // the other device's change
    const char* key;        // the field the user changes here
    QString typed;
    const char* column;     // and where it is kept
    const char* pulledColumn;
    QString pulledValue;    // what the other device wrote, which must stand
  };
  const Apart cases[] = {
      {"the IBAN there, the branch here", "iban = 'PK36HABB9999999999'", "branchName", u"Mall Road"_s, "branch_name", "iban",
       u"PK36HABB9999999999"_s},
      {"the opening there, the number here", "opening_paisa = 750000", "accountNo", u"5566778899"_s, "account_no",
       "opening_paisa", u"750000"_s},
      {"an extra detail there, the IBAN here",
       "custom_fields_json = '[{\"label\":\"Card holder\",\"value\":\"Bilal\",\"type\":\"text\"}]'", "iban",
       u"PK36HABB1111111111"_s, "iban", "custom_fields_json", u"Bilal"_s},
  };
  for (const Apart& c : cases) {
    SCOPED_TRACE(c.what);
    make(QString::fromUtf8(c.what));
    WalletFormScreen f(*container, id_, false);
    open(f);
    type(f, c.key, c.typed);
    row().pulled(QString::fromUtf8(c.pull));
    f.save();
    ASSERT_TRUE(test::eventually([&] { return f.savedId() || !test::shownSnack().isEmpty(); })) << "saving";
    ASSERT_TRUE(f.savedId()) << test::shownSnack().toStdString();
    EXPECT_EQ(row().column(c.column), c.typed);
    EXPECT_TRUE(row().column(c.pulledColumn).contains(c.pulledValue)) << "the other device's change stands";
    EXPECT_EQ(row().column("provider_name"), u"HBL"_s);
  }
}

TEST_F(WalletFormMeanwhileTest, AFieldChangedHereAndElsewhereIsRefusedAndReadAfresh) {
  const test::BothChanged cases[] = {
      {"the IBAN", "iban = 'PK36HABB9999999999'", "iban", u"PK36HABB1111111111"_s, "iban", u"PK36HABB9999999999"_s,
       u"PK36HABB9999999999"_s},
      {"the account number", "account_no = '9988776655'", "accountNo", u"5566778899"_s, "account_no", u"9988776655"_s,
       u"9988776655"_s},
  };
  for (const test::BothChanged& c : cases) {
    SCOPED_TRACE(c.what);
    make(QString::fromUtf8(c.what));
    WalletFormScreen f(*container, id_, false);
    open(f);
    type(f, c.field, c.typed);
    type(f, "branchName", u"Mall Road"_s);
    row().pulled(QString::fromUtf8(c.pull));
    const qint64 before = row().queued();
    f.save();
    ASSERT_TRUE(test::eventually([&] { return f.savedId() || !test::shownSnack().isEmpty(); }));
    EXPECT_FALSE(f.savedId());
    test::expectRefusedAsChangedMeanwhile(row(), before, c.column, c.standing, "branch_name", u"Saddar"_s);
    EXPECT_EQ(shown(f, c.field), c.shown) << "the form shows the row as it stands";
    EXPECT_EQ(shown(f, "branchName"), u"Saddar"_s);
    // Saved again from the fresh read, the user's change goes onto it.
    test::hideShownSnacks();
    type(f, "branchName", u"Mall Road"_s);
    f.save();
    ASSERT_TRUE(test::eventually([&] { return f.savedId().has_value(); }));
    EXPECT_EQ(row().column("branch_name"), u"Mall Road"_s);
    EXPECT_EQ(row().column(c.column), c.standing);
  }
}

}  // namespace
}  // namespace qirvane
