// The employee profile form open while another device's change of the employee lands (a
// pull writes the row): Save writes only what the user changed here, so a field the other
// device changed and the user never touched keeps the other device's value; a field both
// changed is not saved, nothing is written, the form says so and shows the row afresh.
#include "wallets/wallet_fixture.h"

#include <QLineEdit>

#include "core/account/app_mode.h"
#include "core/auth/permission_providers.h"
#include "core/l10n/strings.h"
#include "core/repos/employee_repo.h"
#include "core/repos/ledger_providers.h"
#include "core/text/auto_field.h"
#include "core/util/async.h"
#include "features/common/people/employee_providers.h"
#include "features/employees/employee_profile_form_screen.h"
#include "support/event_wait.h"
#include "support/refused_writes.h"

namespace qirvane {
namespace {

using namespace Qt::StringLiterals;

class EmployeeProfileMeanwhileTest : public test::WalletFixture {
 protected:
  void SetUp() override {
    WalletFixture::SetUp();
    container = std::make_unique<ProviderContainer>(std::vector<Override>{
        dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {})),
        hasPermProvider.overrideWith([](Ref&, const QString&) { return std::make_shared<bool>(true); })});
    container->read(activeBusinessIdProvider).setBusiness(u"biz"_s);
    container->read(appModeProvider).set(appmode::kShopkeeper);
  }
  void TearDown() override {
    test::hideShownSnacks();
    WalletFixture::TearDown();
  }
  // Each case edits its own employee: a phone, a monthly salary paid on the 5th and a
  // more-info field.
  void hire(const QString& id) {
    id_ = id;
    NewEmployee e;
    e.name = u"Bilal"_s;
    e.id = id;
    e.phone = u"03001234567"_s;
    e.salaryPaisa = 2'500'000;
    e.payDay = 5;
    e.autoAdd = true;
    e.extraJson = uR"([{"label":"Shirt size","type":"text","value":"M"}])"_s;
    e.queueApproval = false;
    container->read(employeeRepoProvider).createEmployee(u"u1"_s, u"biz"_s, e);
  }
  std::unique_ptr<EmployeeProfileFormScreen> open() {
    auto f = std::make_unique<EmployeeProfileFormScreen>(*container, id_);
    f->resize(390, 844);
    f->show();
    settle();
    f->renderNow();
    EXPECT_TRUE(f->isEdit() && !f->missing());
    return f;
  }
  // Another device's change, written here as a pull writes it.
  void pulled(const QString& set) {
    db->connection().run(u"UPDATE employees SET %1, updated_at = 1749650000, server_updated_at = 1749650000 WHERE id = ?"_s.arg(set), id_);
    db->announce({u"employees"_s});
  }
  QString column(const char* name) {
    return query::scalar<QString>(db->connection(), u"SELECT IFNULL(CAST(%1 AS TEXT), '') FROM employees WHERE id = ?"_s.arg(QLatin1String(name)),
                                  id_);
  }
  qint64 queued() { return count(u"SELECT COUNT(*) FROM outbox WHERE table_name = 'employees'"_s); }
  // Save, waited for to its end: whether it was written.
  bool save(EmployeeProfileFormScreen& f) {
    bool done = false, ok = false;
    spawn([](EmployeeProfileFormScreen* form, bool* d, bool* o) -> QCoro::Task<> {
      *o = co_await form->save();
      *d = true;
    }(&f, &done, &ok), &f, "test save");
    EXPECT_TRUE(test::eventually([&] { return done; }));
    return ok;
  }
  QString id_;
};

using Box = AutoFormField* (EmployeeProfileFormScreen::*)() const;

TEST_F(EmployeeProfileMeanwhileTest, AFieldChangedElsewhereAndOneChangedHereBothStand) {
  struct Apart {
    const char* what;
    const char* pull;  // the other device's change
    Box box;           // the field the user changes here
    QString typed;
    const char* column;
    QString written;  // and what is kept of it
    const char* pulledColumn;
    QString pulledValue;  // what the other device wrote, which must stand
  };
  const Apart cases[] = {
      {"the phone there, the name here", "phone = '03339998877'", &EmployeeProfileFormScreen::nameField, u"Bilal Khan"_s, "name",
       u"Bilal Khan"_s, "phone", u"03339998877"_s},
      {"the salary there, the note here", "salary_paisa = 3000000", &EmployeeProfileFormScreen::noteField, u"Night shift"_s, "note",
       u"Night shift"_s, "salary_paisa", u"3000000"_s},
      {"the pay day there, the address here", "pay_day = 10", &EmployeeProfileFormScreen::addressField, u"Saddar"_s, "address",
       u"Saddar"_s, "pay_day", u"10"_s},
      {"a more-info field there, the CNIC here", R"(extra_json = '[{"label":"Shirt size","type":"text","value":"L"}]')",
       &EmployeeProfileFormScreen::cnicField, u"35202-1234567-1"_s, "cnic", u"35202-1234567-1"_s, "extra_json", u"\"L\""_s},
      {"the name there, the salary here", "name = 'Bilal Ahmed'", &EmployeeProfileFormScreen::rateField, u"28,000"_s,
       "salary_paisa", u"2800000"_s, "name", u"Bilal Ahmed"_s},
  };
  int n = 0;
  for (const Apart& c : cases) {
    SCOPED_TRACE(c.what);
    hire(u"e%1"_s.arg(++n));
    auto f = open();
    ((*f).*c.box)()->setText(c.typed);
    pulled(QString::fromUtf8(c.pull));
    ASSERT_TRUE(save(*f)) << test::shownSnack().toStdString();
    EXPECT_EQ(column(c.column), c.written);
    EXPECT_TRUE(column(c.pulledColumn).contains(c.pulledValue)) << "the other device's change stands: "
                                                                 << column(c.pulledColumn).toStdString();
  }
}

TEST_F(EmployeeProfileMeanwhileTest, AFieldChangedHereAndElsewhereIsRefusedAndReadAfresh) {
  struct Both {
    const char* what;
    const char* pull;
    Box box;
    QString typed;
    const char* column;
    QString standing;    // what the other device wrote, kept
    QString shownAfter;  // and shown in the form
  };
  const Both cases[] = {
      {"the name", "name = 'Bilal Ahmed'", &EmployeeProfileFormScreen::nameField, u"Bilal Khan"_s, "name", u"Bilal Ahmed"_s,
       u"Bilal Ahmed"_s},
      {"the salary", "salary_paisa = 3000000", &EmployeeProfileFormScreen::rateField, u"28,000"_s, "salary_paisa", u"3000000"_s,
       u"30,000"_s},
      {"the phone", "phone = '03339998877'", &EmployeeProfileFormScreen::phoneField, u"03110000000"_s, "phone", u"03339998877"_s,
       u"03339998877"_s},
  };
  int n = 0;
  for (const Both& c : cases) {
    SCOPED_TRACE(c.what);
    hire(u"b%1"_s.arg(++n));
    auto f = open();
    ((*f).*c.box)()->setText(c.typed);
    f->noteField()->setText(u"Night shift"_s);
    pulled(QString::fromUtf8(c.pull));
    const qint64 before = queued();
    EXPECT_FALSE(save(*f));
    EXPECT_EQ(column(c.column), c.standing) << "the other device's value stands";
    EXPECT_EQ(column("note"), QString()) << "nothing of the save is written";
    EXPECT_EQ(queued(), before) << "nothing queued";
    EXPECT_EQ(test::shownSnack().toStdString(), keyedText(currentStrings(), "changedMeanwhileNotSaved", "").toStdString());
    EXPECT_EQ(((*f).*c.box)()->text(), c.shownAfter) << "the form shows the row as it stands";
    EXPECT_EQ(f->noteField()->text(), QString());
    EXPECT_EQ(f->extraRows().size(), 1) << "the more-info field is shown once";
    // Saved again from the fresh read, the user's change goes onto it.
    test::hideShownSnacks();
    f->noteField()->setText(u"Night shift"_s);
    ASSERT_TRUE(save(*f)) << test::shownSnack().toStdString();
    EXPECT_EQ(column("note"), u"Night shift"_s);
    EXPECT_EQ(column(c.column), c.standing);
  }
}

// What the form holds of its own without the user's typing (a text it trims, a pay day
// the salary's kind does not keep) is no change of his: another device's change of that
// column stands and the save goes through.
TEST_F(EmployeeProfileMeanwhileTest, WhatTheFormShowsOfItsOwnIsNoChangeOfTheUsers) {
  struct Own {
    const char* what;
    const char* before;  // the row as it stood when the form opened
    const char* pull;
    const char* column;
    QString standing;
  };
  const Own cases[] = {
      {"a note the form trims", "note = ' Night shift '", "note = 'Day shift'", "note", u"Day shift"_s},
      {"a pay day a daily salary drops", "salary_kind = 'daily'", "pay_day = 7", "pay_day", u"7"_s},
      // More-info fields filed by another device or an older version, which the form reads
      // and would write again in its own spelling.
      {"more-info fields filed in another key order", R"(extra_json = '[{"value":"M","label":"Shirt size","type":"text"}]')",
       R"(extra_json = '[{"label":"Shirt size","type":"text","value":"L"}]')", "extra_json",
       uR"([{"label":"Shirt size","type":"text","value":"L"}])"_s},
      {"a more-info number filed as a number", R"(extra_json = '[{"label":"Age","type":"number","value":42}]')",
       R"(extra_json = '[{"label":"Age","type":"number","value":43}]')", "extra_json", uR"([{"label":"Age","type":"number","value":43}])"_s},
      {"a more-info text filed with edge spaces and no type", R"(extra_json = '[{"label":"Shirt size","value":" M "}]')",
       R"(extra_json = '[{"label":"Shirt size","value":"L"}]')", "extra_json", uR"([{"label":"Shirt size","value":"L"}])"_s},
  };
  int n = 0;
  for (const Own& c : cases) {
    SCOPED_TRACE(c.what);
    hire(u"o%1"_s.arg(++n));
    db->connection().run(u"UPDATE employees SET %1 WHERE id = ?"_s.arg(QString::fromUtf8(c.before)), id_);
    auto f = open();
    f->nameField()->setText(u"Bilal Khan"_s);
    pulled(QString::fromUtf8(c.pull));
    ASSERT_TRUE(save(*f)) << test::shownSnack().toStdString();
    EXPECT_EQ(column("name"), u"Bilal Khan"_s);
    EXPECT_EQ(column(c.column), c.standing) << "the other device's change stands";
  }
}

}  // namespace
}  // namespace qirvane
