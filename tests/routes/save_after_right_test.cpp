// A form a staff member has typed into, whose right goes while it is open: through the
// program's own root, router and container, each form that writes is opened by a staff
// member holding every right, typed into, and then the right it needs is taken away,
// or his membership ends. Its Save then writes nothing, says why in the form's words
// and keeps what was typed; with the rights kept the same Save writes.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <functional>

#include "core/auth/permissions.h"
#include "core/repos/app_config_repo.h"
#include "core/l10n/language_notifier.h"
#include "db/tables/entries.h"
#include "features/common/khata/ledger_texts.h"
#include "features/ledger/entry_screen.h"
#include "route_fixture.h"
#include "support/refused_writes.h"

namespace qirvane {
namespace {

using namespace Qt::StringLiterals;
using test::settle;

const QString kClerk = u"staff-1"_s;

enum class RightChange { kept, rightTaken, membershipEnded };

struct RightFormCase {
  const char* name;
  QString right;      // what the form's write needs
  QString table;      // where it writes
  QString fieldName;  // the field typed into (empty: the first editable one)
  QString saveName;
  bool ledgerWords;   // refused in the ledger's words, else "You don't have access to this"
};

class SaveAfterRightTest : public test::RouteFixture {
 protected:
  qint64 count(const QString& sql) { return query::scalar<qint64>(db->connection(), sql); }

  void grant(const QStringList& keys, bool ended = false) {
    QJsonObject perms{{u"view_customers"_s, u"all"_s}};
    for (const QString& k : keys) perms.insert(k, u"true"_s);
    const QString json = QString::fromUtf8(QJsonDocument(perms).toJson(QJsonDocument::Compact));
    if (count(u"SELECT COUNT(*) FROM business_members WHERE id = 'bm-staff'"_s) == 0)
      db->connection().run(u"INSERT INTO business_members (id, business_id, user_id, role, permissions_json, is_active, "
                           "created_at, updated_at) VALUES ('bm-staff', ?, ?, 'employee', ?, 1, 0, 0)"_s,
                           biz.businessId, kClerk, json);
    db->connection().run(u"UPDATE business_members SET permissions_json = ?, is_active = ?, deleted_at = ?, "
                         "updated_at = updated_at + 1 WHERE id = 'bm-staff'"_s,
                         json, qint64(ended ? 0 : 1), ended ? QVariant(qint64(1700000000)) : QVariant());
    db->announce({u"business_members"_s});
  }

  // Opens the form as the staff member and answers its page.
  QWidget* open(const QString& form) {
    NavStack* stack = AppRouter::instance().view();
    if (form.startsWith(u"entry"_s)) {
      AppRouter::instance().pushLocation(u"/ledger/khata-000000"_s);
      if (!settle()) return nullptr;
      EntryScreenArgs args;
      args.businessId = biz.businessId;
      args.khataId = u"khata-000000"_s;
      args.type = form == u"entryReceived"_s ? u"received"_s : u"gave"_s;
      if (form == u"entryEdit"_s) {
        args.entry = query::queryOne<db::EntriesTable>(
            db->connection(), u"SELECT * FROM entries WHERE khata_id = 'khata-000000' AND deleted_at IS NULL "
                              "AND settlement IS NULL ORDER BY id LIMIT 1"_s);
        if (!args.entry) return nullptr;
        args.type = args.entry->type();
      }
      (void)pushEntryScreen(stack->top(), *container, args);
    } else {
      AppRouter::instance().pushLocation(form);
    }
    if (!settle()) return nullptr;
    return stack->top();
  }

  static QLineEdit* fieldOf(QWidget* page, const QString& name) {
    if (!name.isEmpty()) return page->findChild<QLineEdit*>(name);
    for (auto* e : page->findChildren<QLineEdit*>())
      if (e->isVisibleTo(page) && e->isEnabled() && !e->isReadOnly()) return e;
    return nullptr;
  }
};

TEST_F(SaveAfterRightTest, AFormSavedAfterItsRightWentWritesNothingAndKeepsWhatWasTyped) {
  // Payment accounts off: the entry alone is written.
  auto& walletsOn = AppConfigRepo::notifiers().khataWalletsEnabled;
  const bool walletsWere = walletsOn.value();
  walletsOn.set(false);
  struct Restore {
    std::function<void()> f;
    ~Restore() { f(); }
  } restore{[&] { walletsOn.set(walletsWere); }};
  const QList<RightFormCase> forms = {
      {"entryReceived", u"add_entry"_s, u"entries"_s, u"entryAmount"_s, u"entrySave"_s, true},
      {"entryGave", u"add_entry"_s, u"entries"_s, u"entryAmount"_s, u"entrySave"_s, true},
      {"entryEdit", u"edit_entry"_s, u"entries"_s, u"entryAmount"_s, u"entrySave"_s, true},
      {"/business-profile", u"edit_business"_s, u"businesses"_s, {}, u"profileSave"_s, false},
      {"/stamp-maker", u"edit_business"_s, u"businesses"_s, u"stampName"_s, u"stampSave"_s, false},
  };
  for (const RightFormCase& f : forms) {
    for (const RightChange change : {RightChange::rightTaken, RightChange::membershipEnded, RightChange::kept}) {
      SCOPED_TRACE(std::string(f.name) + (change == RightChange::kept ? " kept" : change == RightChange::rightTaken ? " right taken" : " ended"));
      db->connection().run(u"DELETE FROM business_members WHERE id = 'bm-staff'"_s);
      grant(kAllPermKeys());
      boot(QSize(1280, 800), kClerk, appmode::kEmployee, u"/"_s);
      QPointer<QWidget> page = open(QString::fromLatin1(f.name));
      ASSERT_TRUE(page);
      QLineEdit* field = fieldOf(page, f.fieldName);
      ASSERT_TRUE(field);
      field->setFocus();
      field->selectAll();
      QTest::keyClicks(field, u"432"_s);
      ASSERT_TRUE(settle());
      const QString typed = field->text();

      QStringList keys = kAllPermKeys();
      if (change == RightChange::rightTaken) keys.removeAll(f.right);
      grant(keys, change == RightChange::membershipEnded);
      ASSERT_TRUE(settle());
      ASSERT_EQ(AppRouter::instance().view()->top(), page.data()) << "the form with typed input is kept";
      test::hideShownSnacks();

      const qint64 outboxBefore = count(u"SELECT COUNT(*) FROM outbox WHERE table_name = '%1'"_s.arg(f.table));
      auto* save = page->findChild<QPushButton*>(f.saveName);
      ASSERT_TRUE(save);
      save->click();
      ASSERT_TRUE(settle());
      const qint64 written = count(u"SELECT COUNT(*) FROM outbox WHERE table_name = '%1'"_s.arg(f.table)) - outboxBefore;
      if (change == RightChange::kept) {
        EXPECT_GE(written, 1);
        continue;
      }
      EXPECT_EQ(written, 0);
      const QString words = f.ledgerWords ? ledgerRefusalText(currentStrings(), LedgerResult::NoPermission, false)
                                          : currentStrings()[Txt::noAccessToThis];
      EXPECT_EQ(test::shownSnack(), words);
      ASSERT_TRUE(page);
      EXPECT_EQ(AppRouter::instance().view()->top(), page.data());
      EXPECT_EQ(field->text(), typed);
    }
  }
}

// Every form of the router that writes, with the right going in the very turn its Save
// is pressed: the page has had no chance to follow, so only the write itself can tell.
struct RouteRightCase {
  QString location;    // "%1": the fixture's customer, "%2": its supplier
  QStringList rights;  // every key that grants the form's write
  QString saveName;    // empty: the page's visible button named "...Save"
  QString fieldName;   // empty: the first editable line
  QString words = {};  // the form's own refusal; empty: "You don't have access to this"
};

TEST_F(SaveAfterRightTest, EveryFormThatWritesRefusesWhenTheRightGoesAsSaveIsPressed) {
  const QList<RouteRightCase> forms = {
      {u"/new-khata?party=%1"_s, {u"add_khata"_s}, u"khSave"_s, {}, u"You may not open khatas — ask the owner"_s},
      {u"/khata/khata-000000/edit"_s, {u"edit_khata"_s, u"close_khata"_s, u"manage_installments"_s}, u"khSave"_s, {},
       u"You may not change khatas — ask the owner"_s},
      {u"/party/%1/edit"_s, {u"edit_customer"_s, u"rate_customer"_s, u"add_khata"_s, u"edit_khata"_s}, u"partyFormSave"_s, {}},
      {u"/product/new"_s, {u"add_product"_s}, u"productFormSave"_s, {}},
      {u"/product/product-000000/edit"_s, {u"edit_product"_s}, u"productFormSave"_s, {}},
      {u"/loan/new"_s, {u"manage_loans"_s, u"loan_money"_s}, u"loanSaveBtn"_s, {}},
      {u"/loan/loan-1/edit"_s, {u"manage_loans"_s}, u"loanSaveBtn"_s, {}},
      {u"/offer/new"_s, {u"manage_offers"_s}, u"offerSave"_s, {}},
      {u"/offer/offer-1/edit"_s, {u"manage_offers"_s}, u"offerSave"_s, {}},
      {u"/wallets/new"_s, {u"manage_wallets"_s}, u"walletSave"_s, {}},
      {u"/wallet/wallet-cash/edit"_s, {u"manage_wallets"_s}, u"walletSave"_s, {}},
      {u"/wallet/wallet-cash/move"_s,
       {u"wallet_manual_txn"_s, u"manage_wallets"_s, u"loan_money"_s, u"pay_suppliers"_s, u"pay_employee"_s, u"manage_expenses"_s}, {}, {}},
      {u"/expenses/categories/new"_s, {u"manage_expense_categories"_s}, {}, {}},
      {u"/expenses/categories/ecat-1/edit"_s, {u"manage_expense_categories"_s}, {}, {}},
      {u"/products/folders/new"_s, {u"add_product"_s, u"edit_product"_s}, {}, {}},
      {u"/products/folders/folder-1/edit"_s, {u"edit_product"_s}, {}, {}},
  };
  for (const RouteRightCase& f : forms) {
    const QString location = f.location.arg(customerParty, supplierId);
    for (const RightChange change : {RightChange::kept, RightChange::rightTaken, RightChange::membershipEnded}) {
      SCOPED_TRACE(location.toStdString() + (change == RightChange::kept ? " kept" : change == RightChange::rightTaken ? " right taken" : " ended"));
      db->connection().run(u"DELETE FROM business_members WHERE id = 'bm-staff'"_s);
      grant(kAllPermKeys());
      boot(QSize(1280, 800), kClerk, appmode::kEmployee, u"/"_s);
      AppRouter::instance().pushLocation(location);
      ASSERT_TRUE(settle());
      QPointer<QWidget> page = AppRouter::instance().view()->top();
      ASSERT_EQ(AppRouter::instance().currentLocation(), location);
      QPointer<QLineEdit> field = fieldOf(page, f.fieldName);
      ASSERT_TRUE(field);
      field->setFocus();
      QTest::keyClicks(field, u"432"_s);
      ASSERT_TRUE(settle());
      const QString typed = field->text();
      QPushButton* save = nullptr;
      for (auto* b : page->findChildren<QPushButton*>())
        if (b->isVisibleTo(page) && (f.saveName.isEmpty() ? b->objectName().endsWith(u"Save"_s) : b->objectName() == f.saveName)) save = b;
      ASSERT_TRUE(save);
      test::hideShownSnacks();
      const qint64 outboxBefore = count(u"SELECT COUNT(*) FROM outbox"_s);
      QStringList keys = kAllPermKeys();
      if (change == RightChange::rightTaken)
        for (const QString& k : f.rights) keys.removeAll(k);
      if (change != RightChange::kept) grant(keys, change == RightChange::membershipEnded);
      save->click();
      ASSERT_TRUE(settle());
      const qint64 written = count(u"SELECT COUNT(*) FROM outbox"_s) - outboxBefore;
      if (change == RightChange::kept) {
        EXPECT_GE(written, 1) << "the control writes";
        continue;
      }
      EXPECT_EQ(written, 0);
      EXPECT_EQ(test::shownSnack(), f.words.isEmpty() ? currentStrings()[Txt::noAccessToThis] : f.words);
      ASSERT_TRUE(page && field);
      EXPECT_EQ(AppRouter::instance().view()->top(), page.data()) << "the form is kept";
      EXPECT_EQ(field->text(), typed);
    }
  }
}

}  // namespace
}  // namespace qirvane
