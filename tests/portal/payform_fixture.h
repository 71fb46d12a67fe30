/*
 * Gives a test a database with one shop owned by u1 and two parties in it, of which only p1 is
 * linked to the signed-in user cu. SetUp builds on the container and database of CommsFixture, and
 * the helpers then add rows through plain SQL or, for payment methods, through the repository.
 * Helpers that announce a table do so after writing it, so that open screens can read it again.
 * The theme and the desktop verdict are process-wide, so they are put back once used.
 */
#pragma once
// A customer's device: the shop "biz" (Noor Traders), the customer "cu" signed in with
// the own party "p1" there, the app in customer mode and the customer screens' shop set
// to "biz". Helpers write khatas, payment methods, submissions and visibility rows.
#include "comms/comms_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/nav/route_guard.h"
#include "core/repos/payment_repo.h"
#include "db/tables/outbox.h"
#include "features/portal/pay_customer.h"
#include "core/l10n/language_notifier.h"
#include "core/theme/qirvane_theme.h"

namespace qirvane::test {

class PayformFixture : public CommsFixture {
 protected:
  void SetUp() override {
    CommsFixture::SetUp();
    run(u"INSERT INTO businesses (id, name, owner_id, currency, created_at, updated_at) VALUES ('biz', 'Noor Traders', "
        "'u1', 'PKR', 0, 0)"_s);
    customer(u"p1"_s, u"Ali Khan"_s, u"cu"_s);
    customer(u"p2"_s, u"Someone Else"_s);
    setLastKnownUserId(u"cu"_s);
    container->read(appModeProvider).set(appmode::kCustomer);
    // The desktop gate lets the customer through in these tests.
    setDesktopVerdictSource([] { return DesktopRouteVerdict::allow; });
    container->read(activeCustomerBusinessIdProvider).set(u"biz"_s);
  }
  void TearDown() override {
    setDesktopVerdictSource({});
    CommsFixture::TearDown();
  }
  void khata(const QString& id, int no, const QString& name = u"Khata"_s, const QString& status = u"active"_s,
             const QString& party = u"p1"_s, qint64 balance = 0) {
    // The three texts go in with one arg call; number, status and balance then fill %4, %5 and %6
    // in turn. The table is not announced here.
    run(u"INSERT INTO khatas (id, business_id, party_id, name, khata_no, status, balance_paisa, created_at, updated_at) "
        "VALUES ('%1', 'biz', '%2', '%3', %4, '%5', %6, 0, 0)"_s.arg(id, party, name).arg(no).arg(status).arg(balance));
  }
  // Returns the id the repository gave the method, which tests use to find and choose its card.
  QString method(const QString& label, const QList<std::pair<QString, QString>>& fields = {},
                 std::optional<QString> type = std::nullopt, bool visible = true, qint64 position = 0) {
    SaveMethodArgs a;
    a.actorUserId = u"u1"_s;
    a.businessId = u"biz"_s;
    a.label = label;
    a.fields = fields;
    a.type = type;
    a.isVisible = visible;
    a.position = position;
    a.accountTitle = u"Noor Traders"_s;
    const QString id = container->read(paymentRepoProvider).saveMethod(a);
    db->announce({u"payment_methods"_s});
    return id;
  }
  void hide(const QString& key) {
    run(u"INSERT INTO customer_visibility_settings (id, business_id, setting_key, scope, value, created_at, updated_at) "
        "VALUES ('v_%1', 'biz', '%1', 'all', 0, 0, 0)"_s.arg(key));
    db->announce({u"customer_visibility_settings"_s});
  }
  qint64 submissions() { return count(u"SELECT COUNT(*) FROM payment_submissions"_s); }
  qint64 outboxOf(const QString& table) { return count(u"SELECT COUNT(*) FROM outbox WHERE table_name = '%1'"_s.arg(table)); }
  // Runs shoot for two themes, three languages and two sizes, twelve times in all, with a suffix
  // made of language, theme and width so that no picture overwrites another.
  template <typename F>
  void eachPayLook(F shoot) {
    for (const bool dark : {false, true}) {
      ThemeController::instance().setTheme(dark ? buildQirvaneThemeDark() : buildQirvaneThemeLight());
      for (const AppLanguage lang : {AppLanguage::en, AppLanguage::ur, AppLanguage::hi}) {
        Language scope(*container, lang);
        for (const QSize size : {QSize(1280, 800), QSize(390, 844)})
          shoot(QStringLiteral("_%1_%2_%3").arg(appLanguageName(lang), dark ? "dark" : "light").arg(size.width()), size);
      }
    }
    // The theme outlives the fixture, so the light one is set again after the dark rounds.
    ThemeController::instance().setTheme(buildQirvaneThemeLight());
  }
};

}  // namespace qirvane::test
