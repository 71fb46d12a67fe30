// Reading a member's permissions, the object "Save" sends, refused-call messages and
// the permission switches with the keys they need.
#include <gtest/gtest.h>

#include "core/auth/permissions.h"
#include "features/common/people/employee_form_logic.h"

namespace qirvane {
namespace {

// Checks the form's rules without a window or a database: a member's permission JSON is read into
// an EmployeeFormState, the switches change that state, and buildEmployeePerms turns it into the
// object that is sent. Members are built in memory with only the JSON varying. Permission keys are
// mostly taken from the catalogue, so the tests keep working when its keys change.
db::BusinessMember memberWith(const QString& json) {
  return db::BusinessMember(QStringLiteral("m1"), QDateTime::fromSecsSinceEpoch(0), std::nullopt, QDateTime::fromSecsSinceEpoch(0),
                         std::nullopt, std::nullopt, std::nullopt, QStringLiteral("biz"), QStringLiteral("u9"),
                         QStringLiteral("employee"), json, true, std::nullopt);
}

TEST(EmployeeFormLogic, LoadsTheMembersPermissionsAndFallsBackOnBadJson) {
  const QString someKey = kAllPermKeys().first();
  const QString apprKey = kAllApprovalKeys().first();
  // Grants are the text "true". The phone is trimmed, and the wallet list "w2, ,w1," becomes w2
  // and w1: blank entries go, the order stays.
  const EmployeeFormState st = employeeFormFor(memberWith(
      QStringLiteral(R"({"_name":"Bilal","_phone":" 0300 1234567 ","%1":"true","%2":"true","view_customers":"assigned",)"
                     R"("wallet_scope":"picked","wallet_ids":"w2, ,w1,"})")
          .arg(someKey, apprKey)));
  EXPECT_TRUE(st.isEdit());
  EXPECT_EQ(st.name, "Bilal");
  EXPECT_EQ(st.loadedPhone, "0300 1234567");
  EXPECT_TRUE(st.isOn(someKey));
  EXPECT_TRUE(st.isOn(apprKey));
  EXPECT_FALSE(st.isOn(kAllPermKeys().last()));
  EXPECT_EQ(st.viewMode, "assigned");
  EXPECT_EQ(st.walletScope, "picked");
  EXPECT_EQ(st.walletIds, (QStringList{"w2", "w1"}));
  EXPECT_EQ(st.memberUserId(), "u9");

  // Three ways to be wrong: no JSON at all, JSON that is not an object, and an object whose value
  // has the wrong type.
  for (const QString& bad : {QStringLiteral("not json"), QStringLiteral("[1,2]"), QStringLiteral("{\"%1\":true}").arg(someKey)}) {
    const EmployeeFormState b = employeeFormFor(memberWith(bad));
    EXPECT_EQ(b.name, "") << bad.toStdString();
    EXPECT_FALSE(b.isOn(someKey)) << "a boolean true grants nothing";
    // A stored member without view_customers sees all customers, while a new form below starts
    // with assigned ones; keep the two defaults apart.
    EXPECT_EQ(b.viewMode, "all");
    EXPECT_EQ(b.walletScope, "all");
  }
  // A new form starts with assigned customers and every wallet.
  const EmployeeFormState fresh = employeeFormFor(std::nullopt);
  EXPECT_FALSE(fresh.isEdit());
  EXPECT_EQ(fresh.viewMode, "assigned");
  EXPECT_EQ(fresh.walletScope, "all");
}

TEST(EmployeeFormLogic, PermissionsObjectListsCatalogueKeysThenScopeThenIdentity) {
  EmployeeFormState st = employeeFormFor(std::nullopt);
  st.perms[kAllPermKeys().at(1)] = true;
  // A key outside the catalogue may sit in the state but must not reach the object; the comparison
  // of the whole key list proves it.
  st.perms[QStringLiteral("not_a_catalogue_key")] = true;
  Payload p = buildEmployeePerms(st, QStringLiteral("Bilal"), QStringLiteral("0300"));
  QStringList expected = kAllPermKeys() + kAllApprovalKeys();
  expected << "view_customers" << "_name" << "_phone";
  EXPECT_EQ(p.keys(), expected);
  EXPECT_EQ(p.str(kAllPermKeys().at(1)), "true");
  // A key that is off is sent as "false", not left out.
  EXPECT_EQ(p.str(kAllPermKeys().at(0)), "false");
  // The wallet keys are left out while every wallet is allowed; picking wallets adds both, between
  // the customer view and the identity.
  EXPECT_FALSE(p.has("wallet_scope"));

  st.walletScope = QStringLiteral("picked");
  st.walletIds = {QStringLiteral("w2"), QStringLiteral("w1")};
  p = buildEmployeePerms(st, QStringLiteral("Bilal"), QStringLiteral("0300"));
  const QStringList keys = p.keys();
  EXPECT_EQ(keys.mid(keys.size() - 5), (QStringList{"view_customers", "wallet_scope", "wallet_ids", "_name", "_phone"}));
  EXPECT_EQ(p.str("wallet_ids"), "w2,w1");
}

TEST(EmployeeFormLogic, MessagesAndPhoneDigits) {
  const Strings& s = Strings::english();
  struct Case {
    const char* code;
    const char* text;
  } cases[] = {{"bad_phone", "Add a phone number to this customer first"},
               {"phone_taken", "That phone already has a login. Use a different number."},
               {"forbidden", "Something went wrong"},
               {"network", "No internet. Try again."},
               {"weird_code", "No internet. Try again."}};
  // A code without a text of its own, such as weird_code, reads like a lost connection.
  for (const Case& c : cases) EXPECT_EQ(employeeLoginErrorText(s, c.code), c.text) << c.code;
  // Only digits stay, and the result is text, so the leading zero is kept.
  EXPECT_EQ(phoneDigits(QStringLiteral(" 0300-123 4567\t")), "03001234567");
}

TEST(EmployeeFormLogic, SwitchesFollowTheKeysTheyNeed) {
  // A key with needs in another area.
  QString key;
  QStringList needs;
  // Takes the first catalogue key that needs others; on a hit, needs still holds the list of that
  // key.
  for (const QString& k : kAllPermKeys()) {
    needs = resolvePermDependencies(k);
    if (!needs.isEmpty()) {
      key = k;
      break;
    }
  }
  ASSERT_FALSE(key.isEmpty());
  EmployeeFormState st = employeeFormFor(std::nullopt);
  // The needs are listed although the key itself is still off, so a question can be asked before
  // anything changes.
  EXPECT_EQ(missingDependencies(st, key), needs);
  for (const QString& n : needs) st.perms[n] = true;
  EXPECT_TRUE(missingDependencies(st, key).isEmpty()) << "all needed keys on: no question";

  // A whole area on brings the needed keys of other areas; off touches only its own.
  for (const PermArea& area : kPermissionAreas()) {
    if (!area.keys().contains(key)) continue;
    EmployeeFormState a = employeeFormFor(std::nullopt);
    setPermArea(a, area, true);
    for (const QString& n : needs) EXPECT_TRUE(a.isOn(n)) << n.toStdString();
    setPermArea(a, area, false);
    for (const QString& k : area.keys()) EXPECT_FALSE(a.isOn(k));
    // Needed keys inside the area went off with it; only those of other areas must stay on.
    for (const QString& n : needs)
      if (!area.keys().contains(n)) {
        EXPECT_TRUE(a.isOn(n)) << "kept: " << n.toStdString();
      }
  }

  // Select all shows every customer; clear leaves the view alone.
  EmployeeFormState all = employeeFormFor(std::nullopt);
  setAllPerms(all, true);
  EXPECT_EQ(all.viewMode, "all");
  all.viewMode = QStringLiteral("assigned");
  setAllPerms(all, false);
  EXPECT_EQ(all.viewMode, "assigned");
  EXPECT_EQ(customersBadge(Strings::english(), all), "Assigned only · 0");
}

TEST(EmployeeFormLogic, MemberNamesFallBackToPhoneThenDash) {
  EXPECT_EQ(memberDisplayName(memberWith(R"({"_name":"  Bilal ","_phone":"0300"})")), "Bilal");
  // A blank name counts as none, and unreadable JSON acts like an empty object: a dash for the
  // name, but an empty text for the phone.
  EXPECT_EQ(memberDisplayName(memberWith(R"({"_name":" ","_phone":"0300"})")), "0300");
  EXPECT_EQ(memberDisplayName(memberWith(R"({})")), "—");
  EXPECT_EQ(memberDisplayName(memberWith(R"(oops)")), "—");
  EXPECT_EQ(memberPhone(memberWith(R"(oops)")), "");
}

}  // namespace
}  // namespace qirvane
