/*
 * Checks the pure decisions taken around sign-in: which modes a login may use, whether a first
 * download is needed, where the splash lands, and which business goes with a mode. Most cases are
 * plain inputs and expected results, with no database or widgets. The last test covers the
 * currency catalogue, its labels and its search.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "core/account/app_mode.h"
#include "core/format/currencies.h"
#include "features/splash/splash_decision.h"

namespace qirvane {
namespace {

SplashFacts facts(LoginKind login, QStringList owned, QStringList customer, bool guarantees, QStringList employee) {
  return SplashFacts{login, std::move(owned), std::move(customer), guarantees, std::move(employee)};
}

TEST(SplashDecisionTest, ModesFirstDownloadAndLanding) {
  struct Case {
    const char* what;
    SplashFacts facts;
    // An empty storedMode or wanted stands for a device that has remembered nothing yet.
    std::optional<QString> storedMode, wanted;
    bool download;
    QStringList modes;
    Landing landing;
    std::optional<QString> mode, business;
  };
  const QString S = appmode::kShopkeeper, E = appmode::kEmployee, C = appmode::kCustomer;
  // Take the foreign wanted business: x belongs to an employer, no mode is stored, so the owner
  // lands in shopkeeper mode; x is not among b1 and b2, and the first owned one, b1, replaces it.
  // For a customer or employee login the login kind decides, so owned businesses offer no
  // shopkeeper mode there.
  const std::vector<Case> cases = {
      {"fresh owner", facts(LoginKind::owner, {}, {}, false, {}), {}, {}, true, {}, Landing::createBusiness, {}, {}},
      {"owner, wanted business kept", facts(LoginKind::owner, {"b1", "b2"}, {}, false, {}), {}, QStringLiteral("b2"), false, {S},
       Landing::home, S, QStringLiteral("b2")},
      {"owner, foreign wanted business replaced by the oldest owned", facts(LoginKind::owner, {"b1", "b2"}, {}, false, {"x"}), {},
       QStringLiteral("x"), false, {S, E}, Landing::home, S, QStringLiteral("b1")},
      {"stored employee honoured", facts(LoginKind::owner, {"b1"}, {}, false, {"e1"}), E, {}, false, {S, E}, Landing::home, E,
       QStringLiteral("e1")},
      {"stored employee no longer available", facts(LoginKind::owner, {"b1"}, {}, false, {}), E, {}, false, {S}, Landing::home, S,
       QStringLiteral("b1")},
      {"owner who only guarantees", facts(LoginKind::owner, {}, {}, true, {}), {}, {}, false, {C}, Landing::customerBlocked, C, {}},
      {"customer login", facts(LoginKind::customer, {"b1"}, {"c1"}, false, {"e1"}), {}, {}, false, {C}, Landing::customerBlocked,
       C, {}},
      {"customer login before its download", facts(LoginKind::customer, {}, {}, false, {}), {}, {}, true, {},
       Landing::customerBlocked, {}, {}},
      {"employee login waits for its business", facts(LoginKind::employee, {"own"}, {}, false, {}), {}, {}, true, {}, Landing::home,
       E, {}},
      {"employee login", facts(LoginKind::employee, {}, {"c"}, false, {"e1", "e2"}), {}, QStringLiteral("e2"), false, {E},
       Landing::home, E, QStringLiteral("e2")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(needsFirstDownload(c.facts), c.download);
    EXPECT_EQ(availableModes(c.facts), c.modes);
    // The landing is worked out from the same facts as the two checks above, so a row also shows
    // that the three answers agree.
    const SplashLanding l = decideLanding(c.facts, c.storedMode, c.wanted);
    EXPECT_EQ(l.landing, c.landing);
    EXPECT_EQ(l.mode, c.mode);
    EXPECT_EQ(l.businessId, c.business);
  }
}

TEST(AppModeTest, OwnerModeNeverKeepsAnEmployersBusiness) {
  const QStringList owned = {"o1", "o2"}, employee = {"e1", "e2"}, customer = {"c1"};
  // The fault this mends: an employer's business stayed active in owner mode.
  EXPECT_EQ(businessForMode(appmode::kShopkeeper, QStringLiteral("e1"), owned, employee, customer), QStringLiteral("o1"));
  // An empty result here means the current business already fits the mode and needs no change.
  EXPECT_EQ(businessForMode(appmode::kShopkeeper, QStringLiteral("o2"), owned, employee, customer), std::nullopt);
  EXPECT_EQ(businessForMode(appmode::kShopkeeper, std::nullopt, owned, employee, customer), QStringLiteral("o1"));
  // The result is empty again, but for another reason: nothing is owned, so there is no
  // replacement to offer. A caller cannot tell the two apart from the result alone.
  EXPECT_EQ(businessForMode(appmode::kShopkeeper, QStringLiteral("e1"), {}, employee, customer), std::nullopt);
  EXPECT_EQ(businessForMode(appmode::kEmployee, QStringLiteral("o1"), owned, employee, customer), QStringLiteral("e1"));
  EXPECT_EQ(businessForMode(appmode::kEmployee, QStringLiteral("e2"), owned, employee, customer), std::nullopt);
  EXPECT_EQ(loginKindOf(QStringLiteral("0300.1234.x@") + employeeLoginDomain()), LoginKind::employee);
  // The domain is upper-cased to show that the match ignores case.
  EXPECT_EQ(loginKindOf(QStringLiteral("a@") + customerLoginDomain().toUpper()), LoginKind::customer);
  EXPECT_EQ(loginKindOf(QStringLiteral("owner@example.com")), LoginKind::owner);
  // A missing address counts as an owner login, like an ordinary one.
  EXPECT_EQ(loginKindOf(QString()), LoginKind::owner);
}

TEST(CurrencyCatalogueTest, OrderLabelsAndSearch) {
  const auto& all = currencyOptions();
  // ASSERT stops the test here on a wrong size, so first() and last() below are not reached with
  // an empty list.
  ASSERT_EQ(all.size(), 144);
  QSet<QString> codes;
  for (const auto& o : all) codes.insert(o.code);
  // A set drops repeats, so 144 codes from 144 options means no code occurs twice.
  EXPECT_EQ(codes.size(), 144);
  EXPECT_EQ(all.first().code, QStringLiteral("PKR"));
  EXPECT_EQ(all.last().code, QStringLiteral("ZWL"));
  EXPECT_EQ(currencyLabel(QStringLiteral("PKR")), QStringLiteral("PKR · Pakistani Rupee"));
  // Label lookup is case-sensitive, and a code it does not find comes back exactly as given.
  EXPECT_EQ(currencyLabel(QStringLiteral("pkr")), QStringLiteral("pkr"));
  EXPECT_EQ(currencyLabel(QStringLiteral("XYZ")), QStringLiteral("XYZ"));
  EXPECT_EQ(currencyDropDownText(all.first()), QStringLiteral("PKR · Rs — Pakistani Rupee"));
  const auto codesOf = [](const QList<CurrencyOption>& l) {
    QStringList out;
    for (const auto& o : l) out << o.code;
    return out;
  };
  // Lists are compared in order, so this fixes the order of the results as well as their content.
  // The word is found in the name, since none of these codes contains it.
  EXPECT_EQ(codesOf(searchCurrencies(QStringLiteral("rupee"))), (QStringList{"PKR", "INR", "LKR", "NPR", "MUR", "SCR"}));
  EXPECT_EQ(codesOf(searchCurrencies(QStringLiteral("pk"))), QStringList{"PKR"});
  // Blanks around the query are dropped, so a query of blanks alone counts as empty and returns
  // the whole catalogue.
  EXPECT_EQ(codesOf(searchCurrencies(QStringLiteral("  USD "))), QStringList{"USD"});
  EXPECT_EQ(searchCurrencies(QStringLiteral("  ")).size(), 144);
}

}  // namespace
}  // namespace qirvane
