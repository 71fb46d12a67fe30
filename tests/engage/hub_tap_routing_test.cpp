// Where an opened notification leads: the rules in order for each mode, values from
// other devices kept inside their path segment or query value, routes that name no
// screen refused, and the notification centre bound to the same decision.
#include "engage/hub_fixture.h"

#include <QJsonDocument>

#include "core/engage/tap_routing.h"
#include "core/nav/route_table.h"
#include "core/providers/shared_providers.h"
#include "core/repos/app_config_provider.h"
#include "features/comms/notification_center.h"
#include "features/more/more_register.h"
#include "features/more/tap_router.h"
#include "support/await.h"
#include "support/fake_backend_client.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

QJsonObject data(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

class HubTapRoutingTest : public test::HubFixture {
 protected:
  void SetUp() override {
    HubFixture::SetUp();
    // The three rows separate the reminder rules: a self reminder tagged for zakat opens the zakat
    // tool, an untagged one opens its own page, and one of kind khata leads nowhere unless the
    // data names a khata.
    run("INSERT INTO reminders (id, business_id, kind, due_at, tag, created_at, updated_at) VALUES "
        "('zak', 'biz', 'self', 0, 'zakat:2026', 0, 0), ('mine', 'biz', 'self', 0, NULL, 0, 0), "
        "('khata', 'biz', 'khata', 0, NULL, 0, 0)");
    TapRoutingHooks& hooks = container->read(tapRoutingHooksProvider);
    // Three answers are possible: nothing hidden, complaints hidden, or unknown for any other
    // business.
    hooks.hiddenKeys = [](ProviderContainer&, const QString& biz) -> std::optional<QSet<QString>> {
      if (biz == u"open") return QSet<QString>{};
      if (biz == u"closed") return QSet<QString>{QStringLiteral("complaints")};
      return std::nullopt;
    };
    // An unknown set counts as hidden, so a customer is not sent to a complaint page that the shop
    // may have switched off.
    hooks.complaintsHidden = [](const std::optional<QSet<QString>>& keys) { return !keys || keys->contains(QStringLiteral("complaints")); };
  }
  std::optional<QString> where(const QString& mode, const char* kind, const char* json, bool centre = false) {
    container->read(appModeProvider).set(mode);
    const AlertDestination d = resolveAlertDestination(*container, QString::fromLatin1(kind), data(json), centre);
    // The store page is no location within the app, so it is told apart before alertLocation() and
    // stands in the table as the plain word "store".
    if (std::holds_alternative<AlertStorePage>(d)) return QStringLiteral("store");
    return alertLocation(d);
  }
};

TEST_F(HubTapRoutingTest, RulesInOrderForEachMode) {
  const QString owner = appmode::kShopkeeper, staff = appmode::kEmployee, customer = appmode::kCustomer;
  struct Case {
    QString mode;
    const char* kind;
    const char* data;
    std::optional<QString> to;
  };
  // A usable route in the data beats the kind. "duplicates" has no leading slash and
  // "/no/such/screen" matches no screen, so both fall back to the kind, approval_pending, and give
  // /approvals. With kind "x" there is nothing to fall back on and the result is empty. In the
  // same way a khata_id beats the reminder's own page: "mine" with k1 opens /ledger/k1.
  const Case cases[] = {
      {owner, "anything", R"({"route":"/duplicates"})", QStringLiteral("/duplicates")},
      {owner, "approval_pending", R"({"route":"duplicates"})", QStringLiteral("/approvals")},  // not a path: the kind decides
      {owner, "approval_pending", R"({"route":"/no/such/screen"})", QStringLiteral("/approvals")},
      {owner, "x", R"({"route":"//evil.example/x"})", std::nullopt},
      {staff, "reminder", R"({"reminder_id":"zak"})", QStringLiteral("/tools/zakat")},
      {owner, "reminder", R"({"reminder_id":"mine"})", QStringLiteral("/reminder/mine")},
      {staff, "reminder", R"({"reminder_id":"mine","khata_id":"k1"})", QStringLiteral("/ledger/k1")},
      {owner, "reminder", R"({"reminder_id":"khata"})", std::nullopt},
      {customer, "reminder", R"({})", QStringLiteral("/customer-pay")},
      {customer, "installment_overdue", R"({})", QStringLiteral("/customer-pay")},
      {customer, "reminder", R"({"reminder_id":"r1","khata_id":"k1"})", QStringLiteral("/customer/ledger/k1")},
      {owner, "payment_submitted", R"({})", QStringLiteral("/confirmations")},
      {owner, "approval_decided", R"({"status":"approved"})", QStringLiteral("/ready-documents")},
      {owner, "approval_decided", R"({"status":"rejected","khata_id":"k1"})", QStringLiteral("/ledger/k1")},
      {owner, "dispute_raised", R"({})", QStringLiteral("/disputes")},
      {customer, "product_report", R"({})", std::nullopt},
      {owner, "complaint_update", R"({"complaint_id":"c1"})", QStringLiteral("/complaint/c1")},
      {customer, "complaint_update", R"({"complaint_id":"c1","business_id":"open"})", QStringLiteral("/customer-complaint/c1")},
      {customer, "complaint_update", R"({"complaint_id":"c1","business_id":"closed"})", QStringLiteral("/customer")},
      {owner, "app_update", R"({})", QStringLiteral("store")},
      {owner, "learn_new_video", R"({"video_id":""})", QStringLiteral("/learn")},
      {owner, "learn_new_video", R"({"video_id":"v 1"})", QStringLiteral("/learn?video=v%201")},
      {customer, "new_offer", R"({})", QStringLiteral("/customer-showcase")},
      {owner, "guarantor_late", R"({"khata_id":"k1"})", QStringLiteral("/guarantor-khata/k1")},
      {customer, "chat_message", R"({})", QStringLiteral("/customer")},
      {owner, "chat_message", R"({"business_id":"biz","party_id":""})", QStringLiteral("/chat-inbox")},
      {owner, "entry_added", R"({"khata_id":"k1","entry_id":"e1"})", QStringLiteral("/ledger/k1?fk=entry&fid=e1")},
      {owner, "mystery", R"({})", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<QString> to = where(c.mode, c.kind, c.data);
    EXPECT_EQ(to, c.to) << c.kind << " " << c.data;
    // A location that matches the table could still name no screen, so each one is also looked up
    // in the route table. "store" is skipped, as it is not a path.
    if (to && *to != u"store") {
      EXPECT_TRUE(resolveLocation(*to).has_value()) << "no screen for " << to->toStdString();
    }
  }
  // The denied rights are set before the container is made anew, so that its providers are worked
  // out from them. Without confirm_payments the notice opens the khata's ledger instead of
  // /confirmations, and without handle_complaints there is no destination at all.
  denied = {QStringLiteral("confirm_payments"), QStringLiteral("handle_complaints")};
  freshContainer();
  EXPECT_EQ(where(owner, "payment_submitted", R"({"khata_id":"k1"})"), QStringLiteral("/ledger/k1"));
  EXPECT_EQ(where(owner, "complaint_update", R"({"complaint_id":"c1"})"), std::nullopt);
}

TEST_F(HubTapRoutingTest, ValuesFromOtherDevicesStayInsideTheirPlace) {
  const QString owner = appmode::kShopkeeper;
  // A crafted id adds neither parameters nor segments.
  EXPECT_EQ(where(owner, "chat_message", R"({"business_id":"b&party=x","party_id":"p/../q"})"),
            QStringLiteral("/chat?biz=b%26party%3Dx&party=p%2F..%2Fq"));
  // The id becomes one path segment: each slash turns into %2F, so the ".." parts can't climb from
  // /complaint/ to /settings.
  EXPECT_EQ(where(owner, "complaint_opened", R"({"complaint_id":"1/../../settings"})"), QStringLiteral("/complaint/1%2F..%2F..%2Fsettings"));
  // Left as it is, the question mark would end the path at "k" and start a query with fk=x.
  // Encoded as %3F it remains part of the id.
  EXPECT_EQ(where(owner, "guarantor_added", R"({"khata_id":"k?fk=x"})"), QStringLiteral("/guarantor-khata/k%3Ffk%3Dx"));
  // A route's query values are rebuilt, each value kept whole.
  EXPECT_EQ(where(owner, "x", R"({"route":"/ledger/k1?fk=entry&fid=a%26b"})"), QStringLiteral("/ledger/k1?fk=entry&fid=a%26b"));
}

TEST_F(HubTapRoutingTest, CentreAndTrayDifferWhereTheRulesSaySo) {
  const QString customer = appmode::kCustomer;
  EXPECT_EQ(where(customer, "complaint_status", R"({"complaint_id":"c1"})", true), std::nullopt);  // the message itself
  // The data names no business, so the hook answers unknown, complaints count as hidden, and the
  // tray falls back to the customer's home.
  EXPECT_EQ(where(customer, "complaint_status", R"({"complaint_id":"c1"})", false), QStringLiteral("/customer"));

  // The centre's hook is bound to the same decision and runs the preparation.
  registerMoreScreens(*container);
  container->read(appModeProvider).set(customer);
  const NotificationTapHook& hook = container->read(notificationTapHookProvider);
  ASSERT_TRUE(hook.destination);
  // Cleared first, so that the true seen afterwards can come only from the hook's call.
  container->read(pendingPayNowProvider).set(false);
  EXPECT_EQ(hook.destination(*container, QStringLiteral("installment_due"), QJsonObject()), QStringLiteral("/customer-pay"));
  // Asking for the destination is not a pure query: for an instalment due it also raises the flag
  // that the pay page picks up.
  EXPECT_TRUE(container->read(pendingPayNowProvider).value());
  // The store is not a location the centre can open, so the hook gives none and the centre shows
  // the message.
  EXPECT_EQ(hook.destination(*container, QStringLiteral("app_update"), QJsonObject()), std::nullopt);
  // Only an update notice reads the configuration again before its message.
  ASSERT_TRUE(hook.beforeMessage);
  EXPECT_TRUE(hook.beforeMessage(*container, QStringLiteral("app_update"), QJsonObject()));
  EXPECT_FALSE(hook.beforeMessage(*container, QStringLiteral("shop_news"), QJsonObject()));
}

// An update notice reads again the configuration the whole boot shares, whether it is
// tapped in the tray or in the notification centre, so the new version shows everywhere.
TEST_F(HubTapRoutingTest, AnUpdateNoticeReadsTheSharedConfigurationAgain) {
  test::FakeBackendClient backend;
  setBackendClient(&backend);
  registerMoreScreens(*container);
  // Read once, before either refresh. Both new numbers must appear through this same pointer,
  // which shows that the shared object is updated in place and not replaced by another.
  const SharedAppConfig shared = container->read(appConfigRepoProvider);
  const auto support = [&](const char* number) {
    Payload row;
    row.json()["key"] = "support";
    row.json()["value"] = Payload::Json{{"whatsapp", number}};
    // Replaces the whole table, so the backend holds a single support row with the latest number.
    backend.table("app_config") = {row};
  };
  support("0300 1111111");
  // The tray's routing itself (the tap's ad grace is a process-wide moment other tests pace by).
  test::await(routeTrayTap(QPointer<ProviderContainer>(container.get()), data(R"({"kind":"app_update"})")));
  EXPECT_EQ(shared->supportWhatsapp, u"0300 1111111");
  support("0300 2222222");
  const NotificationTapHook& hook = container->read(notificationTapHookProvider);
  ASSERT_TRUE(hook.beforeMessage);
  const auto before = hook.beforeMessage(*container, QStringLiteral("app_update"), QJsonObject());
  ASSERT_TRUE(before);
  // beforeMessage() only hands back the work; the configuration is read again when the returned
  // function is called and its task awaited.
  test::await(before());
  EXPECT_EQ(shared->supportWhatsapp, u"0300 2222222");
  // The fake is a local of this test, so the global pointer to it is cleared before it goes out of
  // scope.
  setBackendClient(nullptr);
}

TEST(HubUpdateStore, AFailedRefreshStillRunsTheAction) {
  bool ran = false;
  // The co_return after the throw is never reached, but it makes the lambda a coroutine. The error
  // is therefore stored in the task and surfaces where the refresh is awaited, not at the call.
  auto failing = [] () -> QCoro::Task<> {
    throw std::runtime_error("offline");
    co_return;
  };
  auto task = openUpdateStore(failing, [&ran] { ran = true; });
  ASSERT_TRUE(test::waitFor([&] { return ran; }));
}

}  // namespace
}  // namespace qirvane
