// Which notifications reach a customer: the customer's own choice, the tags' rules, the
// shop's rule for all, else on; and the repositories asking the gate.
#include "engage/hub_fixture.h"

#include "core/engage/alert_gate.h"
#include "core/repos/ledger_providers.h"
#include "db/tables/parties.h"

namespace qirvane {
namespace {

class HubAlertGateTest : public test::HubFixture {
 protected:
  void rule(const char* scope, const std::optional<QString>& tag, const char* group, bool on) {
    run("INSERT INTO customer_visibility_settings (id, business_id, scope, tag_id, setting_key, value, created_at, updated_at) "
        "VALUES (?, 'biz', ?, ?, ?, ?, 0, 0)",
        QStringLiteral("r%1").arg(++rules_), QString::fromLatin1(scope), tag, QStringLiteral("alert_") + QString::fromLatin1(group),
        qint64(on ? 1 : 0));
  }
  void tagged(const QString& party, const QString& tag) {
    run("INSERT INTO party_tags (id, business_id, party_id, tag_id, created_at, updated_at) VALUES (?, 'biz', ?, ?, 0, 0)",
        QStringLiteral("pt%1").arg(++rules_), party, tag);
  }
  int rules_ = 0;
};

TEST_F(HubAlertGateTest, DecisionFollowsTheLevelsInOrder) {
  rule("all", std::nullopt, "reminders", true);
  rule("all", std::nullopt, "payments", false);
  rule("tag", QStringLiteral("vip"), "payments", true);
  rule("tag", QStringLiteral("late"), "payments", false);
  rule("tag", std::nullopt, "entry_added", false);  // a tag rule without a tag: no effect
  rule("section", QStringLiteral("vip"), "entry_edited", false);  // another scope: no effect
  tagged(QStringLiteral("both"), QStringLiteral("vip"));
  tagged(QStringLiteral("both"), QStringLiteral("late"));
  tagged(QStringLiteral("vip"), QStringLiteral("vip"));
  const PartyAlertRules rules = loadPartyAlertRules(*db, QStringLiteral("biz"));
  struct Case {
    const char* party;
    std::optional<QString> prefs;
    const char* kind;
    bool allowed;
  };
  const Case cases[] = {
      {"p1", std::nullopt, "chat_message", true},                   // outside the groups
      {"p1", QStringLiteral(R"({"chat_message":false})"), "complaint_update", true},
      {"p1", QStringLiteral(R"({"reminders":false})"), "installment_due", false},  // own choice beats the rule for all
      {"p1", QStringLiteral(R"({"payments":"no"})"), "payment_confirmed", false},  // not a boolean: the rule for all decides
      {"p1", QStringLiteral("not json"), "reminder", true},
      {"both", std::nullopt, "payment_rejected", false},            // one tag off outweighs one on
      {"vip", std::nullopt, "payment_confirmed", true},             // the tag beats the rule for all
      {"vip", std::nullopt, "entry_added", true},                   // no rule anywhere
      {"vip", std::nullopt, "entry_edited", true},
      {"", std::nullopt, "payment_confirmed", false},               // no party: the tag level is skipped
  };
  for (const Case& c : cases)
    EXPECT_EQ(partyAlertAllowedFor(rules, QString::fromLatin1(c.party), c.prefs, QString::fromLatin1(c.kind)), c.allowed)
        << c.party << " " << c.kind;
  // No rows at all: everything is allowed.
  EXPECT_TRUE(loadPartyAlertRules(*db, QStringLiteral("other")).isEmpty());
}

TEST_F(HubAlertGateTest, RepositoriesAskTheGateAndReadTheRulesOncePerChange) {
  CustomerAlertGate& gate = container->read(customerAlertGateProvider);
  auto* rulesGate = dynamic_cast<PartyRulesAlertGate*>(&gate);
  ASSERT_NE(rulesGate, nullptr);
  const auto party = query::queryOne<db::PartiesTable>(db->connection(), QStringLiteral("SELECT * FROM parties WHERE id = 'p1'"));
  ASSERT_TRUE(party);
  EXPECT_TRUE(gate.allowed(QStringLiteral("biz"), *party, QStringLiteral("reminder")));
  for (int i = 0; i < 20; ++i) gate.allowed(QStringLiteral("biz"), *party, QStringLiteral("reminder"));
  EXPECT_EQ(rulesGate->loads(), 1);  // many parties, one read
  // A committed rule change is seen by the next question.
  db->transaction([&] { rule("all", std::nullopt, "reminders", false); });
  settle();
  EXPECT_FALSE(gate.allowed(QStringLiteral("biz"), *party, QStringLiteral("reminder")));
  EXPECT_TRUE(gate.allowed(QStringLiteral("biz"), *party, QStringLiteral("payment_confirmed")));
}

}  // namespace
}  // namespace qirvane
