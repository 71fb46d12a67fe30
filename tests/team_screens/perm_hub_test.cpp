// The permission hub's search: every term must be found, labels that start with the
// query come first, search words find permissions their labels do not name.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

#include "core/auth/permissions.h"
#include "features/team/perm_area_hub.h"

namespace qirvane {
namespace {

QString label(const QString& key) { return permLabel(key, AppLanguage::en); }

TEST(PermAreaHubSearch, RanksLabelsThenKeysThenOtherWords) {
  PermHubInputs in;
  in.areas = kPermissionAreas();
  in.isOn = [](const QString&) { return false; };
  PermAreaHub hub(in);
  hub.refresh(AppLanguage::en, Strings::english());

  const QStringList stock = hub.results(QStringLiteral("stock"));
  QStringList stockArea;
  for (const PermArea& a : kPermissionAreas())
    if (a.titleEn == u"Stock") stockArea = a.keys();
  ASSERT_FALSE(stockArea.isEmpty());
  for (const QString& k : stockArea) EXPECT_TRUE(stock.contains(k)) << k.toStdString();
  int labelled = 0;
  while (labelled < stock.size() && label(stock[labelled]).toLower().contains(u"stock")) ++labelled;
  for (int i = labelled; i < stock.size(); ++i) EXPECT_FALSE(label(stock[i]).toLower().contains(u"stock")) << "labels first";

  const QStringList cash = hub.results(QStringLiteral("cash in"));
  ASSERT_GE(cash.size(), 2);
  EXPECT_TRUE(label(cash[0]).toLower().startsWith(u"cash in"));
  EXPECT_TRUE(label(cash[1]).toLower().startsWith(u"cash in"));

  EXPECT_TRUE(hub.results(QStringLiteral("delete entry")).contains(QStringLiteral("delete_entry")));
  EXPECT_TRUE(hub.results(QStringLiteral("  GOLAK ")).contains(QStringLiteral("view_wallets"))) << "search words, any case";
  EXPECT_TRUE(hub.results(QStringLiteral("   ")).isEmpty());

  // Typing shows the matches in place of the areas; nonsense shows "No results".
  hub.search()->setText(QStringLiteral("zzqx"));
  EXPECT_TRUE(hub.findChild<QLabel*>(QStringLiteral("hubNoResults")));
  EXPECT_FALSE(hub.areaShown(kPermissionAreas().first().id));
  hub.search()->setText(QStringLiteral("   "));
  EXPECT_TRUE(hub.areaShown(kPermissionAreas().first().id));
}

// Only the item-rates switch carries a line under it, in the hub's language, in its area
// and among the search results.
TEST(PermAreaHubSearch, TheItemRatesSwitchExplainsItselfUnderneath) {
  PermHubInputs in;
  in.areas = kPermissionAreas();
  in.isOn = [](const QString&) { return false; };
  PermAreaHub hub(in);
  for (const Strings* s : {&Strings::english(), &Strings::romanUrdu()}) {
    hub.refresh(s->language(), *s);
    const auto* note = hub.findChild<QLabel*>(QStringLiteral("permNote_view_supplier_rates"));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->text(), (*s)[Txt::purchaseRatesOwnNote]);
  }
  EXPECT_EQ(hub.findChildren<QLabel*>(QRegularExpression(QStringLiteral("^permNote_"))).size(), 1);
  hub.refresh(AppLanguage::en, Strings::english());
  hub.search()->setText(QStringLiteral("view_supplier_rates"));
  const auto* found = hub.findChild<QLabel*>(QStringLiteral("hubResultNote_view_supplier_rates"));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->text(), Strings::english()[Txt::purchaseRatesOwnNote]);
}

}  // namespace
}  // namespace qirvane
