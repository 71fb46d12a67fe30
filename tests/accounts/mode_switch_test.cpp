/*
 * Covers switching between modes, accounts and shops: the rules for which modes a login is
 * offered, the storing of the chosen mode, and the sheet that lists the choices. The sheet tests
 * let it finish its own load, replace its content with fixed data, and then look rows up by object
 * name. A choice is passed to actOnSwitchChoice as text and takes effect through the providers.
 * The last known user and the theme are process-wide, so tests that change them put them back.
 */
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/account/app_mode.h"
#include "core/db/app_db.h"
#include "core/l10n/language_notifier.h"
#include "core/prefs/customer_business.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/text/auto_text.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/account/mode_switch.h"
#include "support/test_env.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

TEST(ModeSwitchTest, ModesOfferedByLoginKind) {
  struct Case {
    LoginKind login;
    bool owns, employed;
    QStringList modes;
  };
  // The login kind outranks the two flags: with both set, an owner gets two modes, an employee
  // login one and a customer login none. An owner with neither a business nor a job gets an empty
  // list.
  for (const Case& c : std::vector<Case>{
           {LoginKind::owner, true, true, {appmode::kShopkeeper, appmode::kEmployee}},
           {LoginKind::owner, true, false, {appmode::kShopkeeper}},
           {LoginKind::owner, false, false, {}},
           {LoginKind::employee, true, true, {appmode::kEmployee}},  // a staff login never owns
           {LoginKind::customer, true, true, {}},
       }) {
    EXPECT_EQ(switchableModes(c.login, c.owns, c.employed), c.modes) << int(c.login) << c.owns << c.employed;
  }
  // The type is read from the domain of the login name; an address outside the two special domains
  // counts as a business account.
  EXPECT_EQ(accountTypeText(QStringLiteral("c.0311.x@") + customerLoginDomain()), QStringLiteral("Customer"));
  EXPECT_EQ(accountTypeText(QStringLiteral("e.0300.y@") + employeeLoginDomain()), QStringLiteral("Employee"));
  EXPECT_EQ(accountTypeText(QStringLiteral("ali@shop.pk")), QStringLiteral("Business"));
}

// A mode the device cannot store (a refused write) is never shown: the change throws
// with the mode as it was, for choosing a mode and for clearing it alike.
TEST(ModeSwitchTest, ARefusedModeWriteKeepsTheModeAsItWas) {
  // Each test with a database opens a file name of its own, so the triggers and the stored mode of
  // this one do not reach the others.
  auto db = AppDb::openFile(test::testDir() + QStringLiteral("/refused_mode.sqlite"), QStringLiteral("refused_mode"));
  // The empty deleter leaves ownership with db, which is declared first and so outlives the
  // container.
  ProviderContainer c({dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
  AppModeNotifier& mode = c.read(appModeProvider);
  // Stored before the triggers exist, so there is a row to protect: the next set meets the update
  // trigger and clear meets the delete trigger.
  mode.set(appmode::kShopkeeper);
  // The WHEN clause limits the refusal to the app_mode row; other settings can still be written.
  db->connection().exec(QStringLiteral(
      "CREATE TRIGGER mode_kept_a BEFORE UPDATE ON app_settings WHEN old.key = 'app_mode' BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
  db->connection().exec(QStringLiteral(
      "CREATE TRIGGER mode_kept_b BEFORE DELETE ON app_settings WHEN old.key = 'app_mode' BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
  // Listening starts after the first set, so the counter would only move if one of the refused
  // changes were announced.
  int told = 0;
  QObject listener;
  c.listen(appModeProvider, &listener, [&](AppModeNotifier&) { ++told; });
  EXPECT_ANY_THROW(mode.set(appmode::kEmployee));
  EXPECT_ANY_THROW(mode.clear());
  EXPECT_EQ(mode.value(), appmode::kShopkeeper);
  // The value in memory and the stored one are both checked, since a failed write could leave them
  // apart.
  EXPECT_EQ(db->getSetting(QStringLiteral("app_mode")), appmode::kShopkeeper);
  EXPECT_EQ(told, 0);
}

TEST(ModeSwitchTest, SheetRowsAndPictures) {
  auto db = AppDb::openFile(test::testDir() + QStringLiteral("/m.sqlite"), QStringLiteral("m"));
  ProviderContainer c({dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
  // Makes A the current account, which is why its row below has no remove button while that of B
  // has one.
  setLastKnownUserId(QStringLiteral("A"));
  c.read(appModeProvider).set(appmode::kShopkeeper);
  SwitchData data;
  data.modes = {appmode::kShopkeeper, appmode::kEmployee};
  data.accounts = {SavedAccount{QStringLiteral("A"), QStringLiteral("ali@shop.pk"), QStringLiteral("Ali Raza"), {}},
                   SavedAccount{QStringLiteral("B"), QStringLiteral("e.03001234567.b1@") + employeeLoginDomain(),
                                QStringLiteral("Employee (03001234567)"), {}}};
  // The sheet loads its own data after it is built, so the tests let that end before calling
  // setData and the two do not compete. The wait gives up after three seconds without failing by
  // itself.
  auto waitLoaded = [](ModeSwitchSheet& sheet) {
    QElapsedTimer t;
    t.start();
    while (!sheet.loaded() && t.elapsed() < 3000) qirvane::test::waitForEvents();
  };
  {
    ModeSwitchSheet sheet(c);
    waitLoaded(sheet);
    sheet.setData(data);
    EXPECT_TRUE(sheet.findChild<QWidget*>(QStringLiteral("switchMode_shopkeeper")));
    EXPECT_TRUE(sheet.findChild<QWidget*>(QStringLiteral("switchMode_employee")));
    EXPECT_FALSE(sheet.findChild<QToolButton*>(QStringLiteral("switchAccount_ARemove")));  // the current account
    EXPECT_TRUE(sheet.findChild<QToolButton*>(QStringLiteral("switchAccount_BRemove")));
    EXPECT_TRUE(sheet.findChild<QWidget*>(QStringLiteral("switchAddAccount")));
    // The same sheet gets new data, so its old mode rows must really go: findChild also finds
    // hidden widgets, and hiding them would not pass.
    data.modes = {appmode::kShopkeeper};
    sheet.setData(data);
    EXPECT_FALSE(sheet.findChild<QWidget*>(QStringLiteral("switchMode_shopkeeper")));  // one mode: no section
    // Puts both modes back, because the shops section and the pictures below reuse this data.
    data.modes = {appmode::kShopkeeper, appmode::kEmployee};
  }
  // The shops section: only in customer mode and only with more than one shop; a choice
  // makes that shop the portal's.
  {
    SwitchData shops = data;
    shops.customerShops = {{QStringLiteral("s1"), QStringLiteral("Bismillah Store")},
                           {QStringLiteral("s2"), QStringLiteral("Madina Traders")}};
    struct Case {
      QString mode;
      int shopCount;
      bool shown;
    };
    // The first case meets both conditions and each of the others breaks one: a single shop in
    // customer mode, then two shops in shopkeeper mode.
    for (const Case& k : {Case{appmode::kCustomer, 2, true}, Case{appmode::kCustomer, 1, false},
                          Case{appmode::kShopkeeper, 2, false}}) {
      // Set before the sheet is built, so the sheet sees the mode from its start.
      c.read(appModeProvider).set(k.mode);
      SwitchData d = shops;
      d.customerShops = d.customerShops.mid(0, k.shopCount);
      ModeSwitchSheet sheet(c);
      waitLoaded(sheet);
      sheet.setData(d);
      EXPECT_EQ(bool(sheet.findChild<QWidget*>(QStringLiteral("switchShop_s1"))), k.shown) << k.mode.toStdString() << k.shopCount;
    }
    QPointer<ProviderContainer> pc(&c);
    // The choice is text made of a kind and an id, here shop and s2. The call is asynchronous, so
    // events are processed until it is ready, for at most 200 rounds; no parent widget is given.
    auto acting = actOnSwitchChoice(QPointer<QWidget>(), pc, QStringLiteral("shop:s2"));
    for (int i = 0; i < 200 && !acting.isReady(); ++i) test::waitForEvents();
    EXPECT_EQ(c.read(activeCustomerBusinessIdProvider).value(), std::optional<QString>(QStringLiteral("s2")));
    // The choice was made in customer mode's setting of shops; the pictures below are meant to
    // show shopkeeper mode again.
    c.read(appModeProvider).set(appmode::kShopkeeper);
  }
  // Two themes, three languages and two widths give 12 pictures, told apart by file name.
  for (const bool dark : {false, true}) {
    ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
    for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
      c.read(languageProvider).setValue(lang);
      for (const int width : {460, 390}) {
        ModeSwitchSheet sheet(c);
        waitLoaded(sheet);
        sheet.setData(data);
        sheet.resize(width, 420);
        sheet.setAutoFillBackground(true);
        sheet.show();
        QApplication::processEvents();
        test::savePng(&sheet, QStringLiteral("mode_switch_%1_%2_%3")
                                  .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"), appLanguageName(lang))
                                  .arg(width));
      }
    }
  }
  c.read(languageProvider).setValue(AppLanguage::en);
  // The theme and the last known user outlive this test's container, so both are reset by hand.
  ThemeController::instance().setTheme(buildQirvaneThemeLight());
  forgetLastKnownUserId();
}

// A long account label stays on one line at the row's own width and ends in an
// ellipsis; its type chip follows it whole, the login name under it ends in an ellipsis
// too, and the row keeps to a narrow sheet.
TEST(ModeSwitchTest, ALongAccountLabelEndsInAnEllipsisBeforeItsChip) {
  auto db = AppDb::openFile(test::testDir() + QStringLiteral("/long_label.sqlite"), QStringLiteral("long_label"));
  ProviderContainer c({dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
  setLastKnownUserId(QStringLiteral("A"));
  c.read(appModeProvider).set(appmode::kShopkeeper);
  struct Case {
    AppLanguage lang;
    QString label;
  };
  // Each label is too long for a sheet 360 wide. The Urdu one is in Arabic script, so eliding is
  // also tried on right-to-left text.
  for (const Case& k : std::vector<Case>{
           {AppLanguage::en, QStringLiteral("Muhammad Abdul Rehman Qureshi General Store and Wholesale Traders")},
           {AppLanguage::ur, QStringLiteral("\u0645\u062d\u0645\u062f \u0639\u0628\u062f\u0627\u0644\u0631\u062d\u0645\u0627\u0646 "
                                            "\u0642\u0631\u06cc\u0634\u06cc \u062c\u0646\u0631\u0644 \u0633\u0679\u0648\u0631 "
                                            "\u0627\u06cc\u0646\u0688 \u06c1\u0648\u0644 \u0633\u06cc\u0644 \u0679\u0631\u06cc\u0688\u0631\u0632")},
           {AppLanguage::hi, QStringLiteral("Sharma ji ki Kirana aur Thok Vyapar ki Badi Dukaan Sadar Bazaar wali")},
       }) {
    c.read(languageProvider).setValue(k.lang);
    // The customer domain gives this account its "Customer" chip, and the long middle part makes
    // the login name overflow its line as well.
    const QString login = QStringLiteral("c.03001234567.01a2ba3d-a84c-7f9d-8a66-3d4cfc5e7a10@") + customerLoginDomain();
    SwitchData data;
    data.accounts = {SavedAccount{QStringLiteral("A"), QStringLiteral("ali@shop.pk"), QStringLiteral("Ali"), {}},
                     SavedAccount{QStringLiteral("B"), login, k.label, {}}};
    ModeSwitchSheet sheet(c);
    for (int i = 0; i < 300 && !sheet.loaded(); ++i) test::waitForEvents();
    sheet.setData(data);
    sheet.resize(360, 420);
    sheet.show();
    QApplication::processEvents();
    auto* row = sheet.findChild<QWidget*>(QStringLiteral("switchAccount_B"));
    ASSERT_TRUE(row);
    auto* name = row->findChild<AutoText*>(QStringLiteral("switchAccount_BName"));
    ASSERT_TRUE(name) << appLanguageName(k.lang).toStdString();
    // Both checks are needed: a label on one line might simply be cut off, and an elided one might
    // still take two lines.
    EXPECT_EQ(name->item().lineCount(), 1) << appLanguageName(k.lang).toStdString();
    EXPECT_TRUE(name->item().isElided()) << appLanguageName(k.lang).toStdString();
    QLabel* chip = nullptr;
    // The chip is found by its text, which is expected to be the English word in all three
    // languages.
    for (QLabel* l : row->findChildren<QLabel*>())
      if (l->text() == QStringLiteral("Customer")) chip = l;
    ASSERT_TRUE(chip);
    // The same order is expected for Urdu: name on the left, chip on the right. The row is not
    // mirrored.
    EXPECT_LE(name->geometry().right(), chip->geometry().left());
    // The chip's corner is converted to sheet coordinates first, because its geometry is relative
    // to the widget that holds it and cannot be compared with the sheet's width directly.
    EXPECT_LE(row->mapTo(&sheet, chip->geometry().bottomRight()).x(), sheet.width());
    auto* sub = row->findChild<AutoText*>(QStringLiteral("switchAccount_BSub"));
    ASSERT_TRUE(sub);
    // The widget keeps the full login name; the ellipsis affects what is drawn, not the text it
    // returns.
    EXPECT_EQ(sub->text(), login);
    EXPECT_EQ(sub->item().lineCount(), 1);
    EXPECT_TRUE(sub->item().isElided());
    EXPECT_LE(row->mapTo(&sheet, sub->geometry().topRight()).x(), sheet.width());
    test::savePng(&sheet, QStringLiteral("mode_switch_long_label_%1_360").arg(appLanguageName(k.lang)));
  }
  c.read(languageProvider).setValue(AppLanguage::en);
  forgetLastKnownUserId();
}

}  // namespace
}  // namespace qirvane
