#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <stdexcept>

#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/nav/screen.h"
#include "core/repos/visibility_repo.h"
#include "core/theme/qirvane_theme.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/social_queries.h"
#include "core/engage/alert_gate.h"
#include "core/repos/party_repo.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/people/customer_login.h"
#include "features/common/people/customer_visibility.h"
#include "features/common/people/party_support.h"
#include "features/common/kit/product_page_aids.h"
#include "parties/parties_fixture.h"

namespace qirvane {
namespace {

using test::settle;

TEST(CustomerLogin, FailureTexts) {
  const Strings& s = currentStrings();
  EXPECT_EQ(mapLoginError(s, "bad_phone"), "Add a phone number to this customer first");
  EXPECT_EQ(mapLoginError(s, "not_synced"), mapLoginError(s, "party_not_found"));
  EXPECT_TRUE(mapLoginError(s, "not_synced").startsWith("This customer hasn't saved online yet."));
  EXPECT_TRUE(mapLoginError(s, "not_owner").startsWith("You're signed in to a different account."));
  EXPECT_TRUE(mapLoginError(s, "business_mismatch").startsWith("This customer belongs to another shop."));
  EXPECT_EQ(mapLoginError(s, "network"), "No internet. Try again.");
  EXPECT_EQ(mapLoginError(s, "teapot"), "Something went wrong");
}

QCoro::Task<CustomerLogin> failWith(QString code) {
  throw AppError::withCode(code);
  co_return CustomerLogin{};
}

QCoro::Task<CustomerLogin> failUnexpectedly() {
  throw std::runtime_error("disk full");
  co_return CustomerLogin{};
}

// How a task that may fail with something other than a login failure ended.
struct PassedOn {
  bool done = false;
  QString what;
};
QCoro::Task<> passOn(QCoro::Task<> task, std::shared_ptr<PassedOn> out) {
  try {
    co_await task;
  } catch (const std::runtime_error& e) {
    out->what = QString::fromUtf8(e.what());
  }
  out->done = true;
}

// A narrow window whose page stack starts at a home page, over the parties' shop.
struct LoginPage {
  LoginPage() {
    window.resize(420, 800);
    auto* l = new QVBoxLayout(&window);
    stack = new NavStack(&window);
    l->addWidget(stack);
    setProviderContainer(&window, f.container.get());
    stack->replaceAll(new QLabel("home"), "home");
    window.show();
    settle();
  }
  ScopedVirtualTime time;
  test::PartiesFixture f;
  QWidget window;
  NavStack* stack = nullptr;
};

TEST(CustomerLogin, CreatingNeedsAPhoneAndShowsTheMappedFailure) {
  LoginPage page;
  ScopedVirtualTime& time = page.time;
  test::PartiesFixture& f = page.f;
  QWidget& window = page.window;
  NavStack* stack = page.stack;
  int calls = 0;
  QString code = "teapot";
  f.container->read(customerLoginSeamProvider).create = [&](QString, QString, QString, QString) {
    ++calls;
    return failWith(code);
  };
  const QString id = f.party("Ali", "customer", {"03001234567"});
  const db::Party party = *Phase1Queries(*f.db).getParty(id);
  QWidget* ctx = stack->top();
  auto snack = [&] {
    QString shown;
    for (SnackBar* bar : window.findChildren<SnackBar*>())
      if (bar->isVisible()) shown = bar->message();
    return shown;
  };
  // A refusal is reported in the error kind.
  auto snackIsError = [&] {
    for (SnackBar* bar : window.findChildren<SnackBar*>())
      if (bar->isVisible()) return bar->isError();
    return false;
  };
  // Without a phone the snack says so and the customer's page opens to add one; from
  // that page itself nothing more opens.
  AppRouter::instance().setView(stack);
  auto blank = test::startVoid(createCustomerLogin(ctx, *f.container, party, "  "));
  settle();
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(snack(), "Add a phone number to this customer first");
  EXPECT_TRUE(snackIsError());
  EXPECT_EQ(AppRouter::instance().currentLocation(), "/customer/" + id);
  const int pages = stack->count();
  auto again = test::startVoid(createCustomerLogin(stack->top(), *f.container, party, ""));
  settle();
  EXPECT_EQ(stack->count(), pages);
  AppRouter::instance().setView(nullptr);
  bool busy = false;
  auto run = test::startVoid(createCustomerLogin(ctx, *f.container, party, "03001234567", [&](bool on) { busy = on; }));
  for (int i = 0; i < 60 && !run->done; ++i) {
    time.advance(500);
    settle();
  }
  EXPECT_TRUE(run->done);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(busy);
  EXPECT_EQ(snack(), "Something went wrong");
  EXPECT_TRUE(snackIsError());
  // A failure that is no login failure goes on to the caller, and the busy mark (the
  // customer page's menu button) still comes back.
  f.container->read(customerLoginSeamProvider).create = [&](QString, QString, QString, QString) {
    ++calls;
    return failUnexpectedly();
  };
  auto broken = std::make_shared<PassedOn>();
  {
    auto runner = passOn(createCustomerLogin(ctx, *f.container, party, "03001234567", [&](bool on) { busy = on; }), broken);
  }
  for (int i = 0; i < 60 && !broken->done; ++i) {
    time.advance(500);
    settle();
  }
  EXPECT_TRUE(broken->done);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(broken->what, "disk full");
  EXPECT_FALSE(busy);
}

// The app login sheet is headed "App login"; its entries follow whether the customer
// has a login, and a divider parts them from "What this customer sees".
TEST(CustomerLogin, TheSheetIsHeadedAndItsEntriesFollowTheLogin) {
  LoginPage page;
  test::PartiesFixture& f = page.f;
  QWidget& window = page.window;
  NavStack* stack = page.stack;
  CustomerLoginSeam& seam = f.container->read(customerLoginSeamProvider);
  seam.create = [](QString, QString, QString, QString) { return failWith("teapot"); };
  seam.show = [](QString, QString) { return failWith("teapot"); };
  seam.reset = [](QString, QString) { return failWith("teapot"); };
  seam.revoke = [](QString, QString) -> QCoro::Task<> { co_return; };
  const QString without = f.party("Ali", "customer", {"03001234567"});
  const QString with = f.party("Sana", "customer", {"03007654321"});
  f.db->connection().run("UPDATE parties SET linked_user_id = 'u-sana' WHERE id = ?", with);
  const struct {
    QString id;
    QStringList rows;
  } cases[] = {
      {without, {"loginCreate", "loginVisibility"}},
      {with, {"loginShow", "loginReset", "loginRemove", "loginVisibility"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows.join(' ').toStdString());
    const db::Party party = *Phase1Queries(*f.db).getParty(c.id);
    auto sheet = test::startVoid(openAppLoginSheet(stack->top(), *f.container, party, {}));
    settle();
    QWidget* column = nullptr;
    for (QWidget* w : window.findChildren<QWidget*>("actionSheetColumn"))
      if (w->isVisible()) column = w;
    ASSERT_TRUE(column);
    auto* title = column->findChild<QLabel*>("actionSheetTitle");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), QString("App login"));
    // The rows and the divider in their order down the column.
    QStringList order;
    auto* lay = column->layout();
    for (int i = 0; i < lay->count(); ++i)
      if (QWidget* w = lay->itemAt(i)->widget()) order << (w->objectName() == "actionSheetDivider" ? QString("-") : w->objectName());
    QStringList expected{"actionSheetHeading"};
    expected << c.rows.mid(0, c.rows.size() - 1) << "-" << c.rows.last();
    EXPECT_EQ(order, expected);
    stack->pop();
    settle();
  }
}

// Each switch of the visibility sheet says beneath it where its value comes from;
// a value set for this customer alone reads "Custom for this customer" in the accent
// colour, a followed one in the muted colour.
TEST(CustomerVisibility, TheSheetMarksTheCustomersOwnChoicesInTheAccentColour) {
  LoginPage page;
  test::PartiesFixture& f = page.f;
  const QString id = f.party("Ali", "customer", {"03001234567"});
  f.container->read(visibilityRepoProvider).setVisibility("u1", "b1", "show_item", "party", false, id);
  const db::Party party = *Phase1Queries(*f.db).getParty(id);
  auto sheet = test::startVoid(openCustomerVisibilitySheet(page.stack->top(), *f.container, party));
  settle();
  const struct {
    const char* name;
    const char* text;
    QColor colour;
  } cases[] = {
      {"custVisSub_show_item", "Custom for this customer", sky().primary},
      {"custVisSub_show_guarantees", "Following All customers", sky().muted},
      {"custVisAlertSub_payments", "Following shop settings", sky().muted},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QLabel* sub = nullptr;
    for (QLabel* l : page.window.findChildren<QLabel*>(c.name))
      if (l->isVisible()) sub = l;
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->text(), QString(c.text));
    EXPECT_EQ(sub->palette().color(QPalette::WindowText), c.colour);
  }
  QCheckBox* item = nullptr;
  for (QCheckBox* b : page.window.findChildren<QCheckBox*>("custVis_show_item"))
    if (b->isVisible()) item = b;
  ASSERT_TRUE(item);
  EXPECT_FALSE(item->isChecked());
  EXPECT_FALSE(item->text().contains('\n'));
  EXPECT_TRUE(dynamic_cast<ProductSwitch*>(item)) << "the choices are switches";
}

// An alert switched while the sheet stands is written onto the choices as stored then:
// another kind another device switched meanwhile keeps its choice.
TEST(CustomerVisibility, AnAlertSwitchKeepsAnotherKindChangedMeanwhile) {
  LoginPage page;
  test::PartiesFixture& f = page.f;
  const QString id = f.party("Ali", "customer", {"03001234567"});
  const db::Party party = *Phase1Queries(*f.db).getParty(id);
  auto sheet = test::startVoid(openCustomerVisibilitySheet(page.stack->top(), *f.container, party));
  settle();
  // Another device turned reminders off for him; its row arrives with a pull.
  f.container->read(partyRepoProvider).setAlertPrefs(id, {{QStringLiteral("reminders"), false}});
  QCheckBox* payments = nullptr;
  for (QCheckBox* b : page.window.findChildren<QCheckBox*>("custVisAlert_payments"))
    if (b->isVisible()) payments = b;
  ASSERT_TRUE(payments);
  ASSERT_TRUE(payments->isChecked());
  payments->click();
  settle();
  const QMap<QString, bool> stored = decodePartyAlertPrefs(Phase1Queries(*f.db).getParty(id)->alertPrefs());
  EXPECT_EQ(stored.value(QStringLiteral("payments"), true), false);
  EXPECT_EQ(stored.value(QStringLiteral("reminders"), true), false) << "the other device's choice was written over";
}

TEST(CustomerVisibility, OverrideThenGroupsThenAllCustomers) {
  test::PartiesFixture f;
  const QString p = f.party("Ali");
  auto& tags = f.container->read(tagRepoProvider);
  const QString g1 = tags.create("b1", "u1", "Street");
  const QString g2 = tags.create("b1", "u1", "VIP");
  tags.addMember("b1", g1, p, "u1");
  tags.addMember("b1", g2, p, "u1");
  VisibilityRepo& vis = f.container->read(visibilityRepoProvider);
  auto rows = [&] { return Phase4Queries(*f.db).watchVisibilitySettings("b1")->value(); };
  const QSet<QString> groups{g1, g2};
  const QHash<QString, QString> names{{g1, "Street"}, {g2, "VIP"}};
  // No rows: shown, following all customers.
  EXPECT_TRUE(visibleFor(rows(), p, groups, "show_item"));
  EXPECT_EQ(visibilitySource(rows(), p, groups, names, "show_item"), "Following All customers");
  vis.setVisibility("u1", "b1", "show_item", "tag", false, std::nullopt, g1);
  EXPECT_FALSE(visibleFor(rows(), p, groups, "show_item"));
  EXPECT_EQ(visibilitySource(rows(), p, groups, names, "show_item"), "Following group Street");
  // Groups disagree: off wins.
  vis.setVisibility("u1", "b1", "show_description", "tag", true, std::nullopt, g2);
  vis.setVisibility("u1", "b1", "show_description", "tag", false, std::nullopt, g1);
  EXPECT_FALSE(visibleFor(rows(), p, groups, "show_description"));
  // All customers only.
  vis.setVisibility("u1", "b1", "show_complaints", "all", false);
  EXPECT_FALSE(visibleFor(rows(), p, groups, "show_complaints"));
  EXPECT_EQ(visibilitySource(rows(), p, groups, names, "show_complaints"), "Following All customers");
  // The customer's own override wins and stays until the overrides are cleared.
  vis.setVisibility("u1", "b1", "show_item", "party", true, p);
  EXPECT_TRUE(visibleFor(rows(), p, groups, "show_item"));
  EXPECT_EQ(visibilitySource(rows(), p, groups, names, "show_item"), "Custom for this customer");
  vis.clearPartyOverrides("b1", p, "u1");
  EXPECT_FALSE(visibleFor(rows(), p, groups, "show_item"));
  EXPECT_FALSE(hasPartyOverride(rows(), p, "show_item"));
}

}  // namespace
}  // namespace qirvane
