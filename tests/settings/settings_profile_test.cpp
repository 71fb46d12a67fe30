// The personal profile and the change of the login e-mail against the local backend.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "core/account/app_mode.h"
#include "features/settings/email_change_sheet.h"
#include "features/settings/profile_screen.h"
#include "settings_fixture.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::await;

// Tests fill the local row with row(), open the form with open() and read single columns back with
// column(). The e-mail tests mostly leave the form out and drive the sheet directly.
class ProfileTest : public test::SettingsFixture {
 protected:
  // The e-mail equals the owner's login. City and address are left out, so the form starts with
  // them empty; replacing the row clears them again.
  void row(const QString& gender, const QString& dob) {
    db->connection().run(QStringLiteral("INSERT OR REPLACE INTO profiles (user_id, full_name, phone, email, father_name, gender, "
                                        "date_of_birth, updated_at) VALUES (?, 'Asad Khan', '0300 1111111', 'owner@shop.test', "
                                        "'Karim', ?, ?, 0)"),
                         ownerId, gender, dob);
    db->announce({QStringLiteral("profiles")});
  }
  PersonalProfileScreen* open() {
    auto* s = push(new PersonalProfileScreen(*container));
    // The form is filled some time after the push, and anything typed before that could be lost.
    // EXPECT is used because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(test::waitFor([&] { return s->loaded(); }, 3000));
    s->renderNow();
    return s;
  }
  QString column(const char* name) {
    // A column name cannot be bound as a parameter, so it is put into the SQL text; callers pass
    // literals.
    return text(QStringLiteral("SELECT %1 FROM profiles WHERE user_id = '%2'").arg(QLatin1String(name), ownerId));
  }
};

TEST_F(ProfileTest, FillsOnceAndSavesWhatTheFieldsSay) {
  row(QStringLiteral("male"), QStringLiteral("born in spring"));
  auto* s = open();
  EXPECT_EQ(s->field(QStringLiteral("fullName"))->text(), QStringLiteral("Asad Khan"));
  EXPECT_EQ(s->gender()->currentData().toString(), QString());  // lower case is no gender
  EXPECT_EQ(s->findChild<QToolButton*>(QStringLiteral("profileDob"))->text(), QStringLiteral("born in spring"));
  // A later row does not overwrite what is being typed.
  s->field(QStringLiteral("city"))->setText(QStringLiteral("Lahore"));
  db->connection().run(QStringLiteral("UPDATE profiles SET city = 'Multan' WHERE user_id = ?"), ownerId);
  db->announce({QStringLiteral("profiles")});
  // Nothing is meant to change here, so there is no condition to wait for; the pause gives a wrong
  // overwrite the time to show itself.
  settle(100);
  EXPECT_EQ(s->field(QStringLiteral("city"))->text(), QStringLiteral("Lahore"));

  // Two spaces count as an empty name: nothing is saved and the message names the field.
  s->field(QStringLiteral("fullName"))->setText(QStringLiteral("  "));
  EXPECT_FALSE(s->save());
  EXPECT_EQ(snack(), QStringLiteral("Full name"));
  // Saved without its outer spaces, as "Asad Ali". The two fields cleared next behave differently:
  // the phone keeps its old number, while the father's name becomes NULL.
  s->field(QStringLiteral("fullName"))->setText(QStringLiteral(" Asad Ali "));
  s->field(QStringLiteral("phone"))->clear();
  s->field(QStringLiteral("fatherName"))->clear();
  ASSERT_TRUE(s->save());
  EXPECT_EQ(snack(), QStringLiteral("Done"));
  EXPECT_EQ(column("full_name"), QStringLiteral("Asad Ali"));
  EXPECT_EQ(column("phone"), QStringLiteral("0300 1111111"));  // an empty phone is not passed
  EXPECT_EQ(column("father_name"), QStringLiteral("<null>"));
  // The stored "male" matched none of the choices and showed as no gender. Saving writes what the
  // form shows, so the old word is gone.
  EXPECT_EQ(column("gender"), QStringLiteral("<null>"));
  EXPECT_EQ(column("date_of_birth"), QStringLiteral("born in spring"));  // kept unless a date is picked
  // The typed city wins over "Multan", which was written to the row while the form was open.
  EXPECT_EQ(column("city"), QStringLiteral("Lahore"));
  // A picked date replaces the free text and is stored year first; the label turns the same value
  // into day first, 03/02/1990.
  s->setDateOfBirth(QDate(1990, 2, 3));
  s->gender()->setCurrentIndex(s->gender()->findData(QStringLiteral("Female")));
  ASSERT_TRUE(s->save());
  EXPECT_EQ(column("date_of_birth"), QStringLiteral("1990-02-03"));
  EXPECT_EQ(column("gender"), QStringLiteral("Female"));
  EXPECT_EQ(dobLabel(QStringLiteral("1990-02-03")), QStringLiteral("03/02/1990"));
}

// Gender offers its three values and nothing else; the address takes one line and grows
// to two; a refused write keeps the form as typed and says so.
TEST_F(ProfileTest, GenderAddressAndARefusedSave) {
  row(QStringLiteral("Other"), QString());
  auto* s = open();
  QStringList offered;
  for (int i = 0; i < s->gender()->count(); ++i) offered << s->gender()->itemText(i);
  // The exact list also shows that there is no empty entry to choose.
  EXPECT_EQ(offered, (QStringList{"Male", "Female", "Other"}));
  EXPECT_EQ(s->gender()->currentText(), QStringLiteral("Other"));

  QPlainTextEdit* address = s->address();
  ASSERT_TRUE(address);
  EXPECT_TRUE(address->isEnabled());
  // The height limit while the address is still empty, taken as the measure for one line.
  const int oneLine = address->maximumHeight();
  address->setPlainText(QStringLiteral("Shop 4, Anarkali\nLahore"));
  settle();
  const int twoLines = address->maximumHeight();
  // Asks for at least half a line more, which leaves room for margins and rounding: with a line
  // spacing of 16 pixels the limit has to rise by 8 or more.
  EXPECT_GE(twoLines, oneLine + address->fontMetrics().lineSpacing() / 2);
  // Four lines have to give the same limit as two.
  address->setPlainText(QStringLiteral("a\nb\nc\nd"));
  settle();
  EXPECT_EQ(address->maximumHeight(), twoLines) << "a third line scrolls inside the field";
  address->setPlainText(QStringLiteral("Shop 4, Anarkali\nLahore"));
  ASSERT_TRUE(s->save());
  EXPECT_EQ(column("address"), QStringLiteral("Shop 4, Anarkali\nLahore"));

  // Updates and inserts are both refused, so the save fails whichever statement it uses.
  // RAISE(ABORT) undoes the statement and returns the given text as the error.
  db->connection().run(QStringLiteral("CREATE TRIGGER refuse_profiles BEFORE UPDATE ON profiles BEGIN SELECT RAISE(ABORT, 'disk is full'); END"));
  db->connection().run(QStringLiteral("CREATE TRIGGER refuse_profiles_in BEFORE INSERT ON profiles BEGIN SELECT RAISE(ABORT, 'disk is full'); END"));
  s->field(QStringLiteral("city"))->setText(QStringLiteral("Multan"));
  EXPECT_FALSE(s->save());
  EXPECT_TRUE(snack().startsWith(QStringLiteral("Something went wrong"))) << snack().toStdString();
  EXPECT_FALSE(snack().contains(QStringLiteral("disk is full"))) << "the database's words stay in the log";
  // The form keeps the refused city although the row does not have it, so the user can try again
  // without typing.
  EXPECT_EQ(s->field(QStringLiteral("city"))->text(), QStringLiteral("Multan"));
  EXPECT_EQ(address->toPlainText(), QStringLiteral("Shop 4, Anarkali\nLahore"));
  EXPECT_NE(column("city"), QStringLiteral("Multan"));
}

TEST_F(ProfileTest, EmployeesOnlyRead) {
  row(QStringLiteral("Male"), QString());
  // Set before the screen is opened, so the form is built for an employee from the start.
  container->read(appModeProvider).set(QStringLiteral("employee"));
  auto* s = open();
  EXPECT_EQ(s->gender()->currentData().toString(), QStringLiteral("Male"));
  EXPECT_FALSE(s->field(QStringLiteral("fullName"))->isEnabled());
  EXPECT_FALSE(s->gender()->isEnabled());
  EXPECT_TRUE(s->saveButton()->isHidden());
  EXPECT_TRUE(s->changeEmailButton()->isHidden());
  // Called directly, past the hidden button: the refusal lies in save() itself and not just in
  // what is shown.
  EXPECT_FALSE(s->save());
}

// No login, an empty one and the logins in the customer and employee domains are refused. The
// domains come from the functions that define them, so the cases follow a change there.
TEST_F(ProfileTest, OnlyAnOwnersOwnLoginCanChangeItsEmail) {
  const std::pair<std::optional<QString>, bool> cases[] = {
      {std::nullopt, false},
      {QString(), false},
      {QStringLiteral("x@") + customerLoginDomain(), false},
      {QStringLiteral("x@") + employeeLoginDomain(), false},
      {QStringLiteral("owner@shop.test"), true},
  };
  for (const auto& [email, can] : cases) EXPECT_EQ(canChangeEmail(email), can) << email.value_or(QStringLiteral("none")).toStdString();
}

// The sheet moves from step 0 to step 1 when the code for the present address is sent, to step 2
// when the new address gets its code, and to step 3 when the change is done.
TEST_F(ProfileTest, EmailChangeWalksBothCodesAndEndsChangedEvenWhenTheLocalRowFails) {
  row(QStringLiteral("Male"), QString());
  ChangeEmailSheet sheet(*container);
  sheet.show();
  sheet.sendFirst();
  ASSERT_TRUE(test::waitFor([&] { return sheet.step() == 1; }, 5000));
  EXPECT_EQ(lastAddress, QStringLiteral("owner@shop.test"));
  // Copied now, because the code for the new address will replace lastCode before the test ends.
  const QString first = lastCode;
  // The code fields take digits only, at most six.
  sheet.firstCode()->setFocus();
  // The letter is dropped, the digits 1 to 6 fill the field, and the 7 no longer fits.
  QTest::keyClicks(sheet.firstCode(), QStringLiteral("12a34567"));
  EXPECT_EQ(sheet.firstCode()->text(), QStringLiteral("123456"));
  // Checked before any request.
  for (const auto& [code, email] : {std::pair{QStringLiteral("12345"), QStringLiteral("new@mail.test")},
                                    std::pair{QStringLiteral("123456"), QStringLiteral("no-at-sign")}}) {
    // First a code that is one digit short with a good address, then a code of full length with an
    // address that has no @.
    sheet.firstCode()->setText(code);
    sheet.newEmail()->setText(email);
    lastAddress.clear();
    sheet.start();
    // Read right after start() without waiting, so the refusal has to come within the call itself.
    EXPECT_EQ(sheet.error(), QStringLiteral("Please check the code and email, then try again."));
    EXPECT_EQ(sheet.step(), 1);
  }
  sheet.firstCode()->setText(first);
  // Differs from the present address in capitals only and still counts as the same. The refusal
  // does not use up the first code, which is sent again with the next address.
  sheet.newEmail()->setText(QStringLiteral("OWNER@shop.test"));
  sheet.start();
  ASSERT_TRUE(test::waitFor([&] { return !sheet.busy(); }, 5000));
  EXPECT_EQ(sheet.error(), QStringLiteral("That is already your email."));
  EXPECT_EQ(sheet.step(), 1);
  sheet.newEmail()->setText(QStringLiteral("  New@Mail.Test "));
  sheet.start();
  ASSERT_TRUE(test::waitFor([&] { return sheet.step() == 2; }, 5000));
  // The code goes to the trimmed, lower-case address, while the sheet goes on showing the capitals
  // as they were typed.
  EXPECT_EQ(lastAddress, QStringLiteral("new@mail.test"));
  EXPECT_EQ(sheet.shownEmail()->text(), QStringLiteral("New@Mail.Test"));
  // The local row cannot be written: the change on the server still counts.
  db->connection().exec(QStringLiteral("CREATE TRIGGER no_profile_change BEFORE UPDATE ON profiles BEGIN SELECT RAISE(ABORT, 'locked'); END;"));
  // By now lastCode holds the code sent to the new address.
  sheet.secondCode()->setText(lastCode);
  sheet.commit();
  ASSERT_TRUE(test::waitFor([&] { return !sheet.busy() && sheet.step() == 3; }, 5000)) << sheet.error().value_or(QString()).toStdString();
  EXPECT_FALSE(sheet.error().has_value());
  // Signing in with the new address proves the change on the backend; the local row below still
  // has the old one, because the trigger refused the update.
  EXPECT_NO_THROW(store->passwordGrant(QStringLiteral("new@mail.test"), QStringLiteral("password-1")));
  EXPECT_EQ(text(QStringLiteral("SELECT email FROM profiles WHERE user_id = '%1'").arg(ownerId)), QStringLiteral("owner@shop.test"));
}

TEST_F(ProfileTest, EmailChangeUpdatesTheProfileRowAfterTheCommit) {
  row(QStringLiteral("Male"), QString());
  ChangeEmailSheet sheet(*container);
  sheet.sendFirst();
  ASSERT_TRUE(test::waitFor([&] { return sheet.step() == 1; }, 5000));
  sheet.firstCode()->setText(lastCode);
  sheet.newEmail()->setText(QStringLiteral("new@mail.test"));
  sheet.start();
  ASSERT_TRUE(test::waitFor([&] { return sheet.step() == 2; }, 5000));
  // A code that is sure to be wrong: when the real one happens to be 000000, 111111 is used
  // instead.
  sheet.secondCode()->setText(lastCode == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000"));
  sheet.commit();
  ASSERT_TRUE(test::waitFor([&] { return !sheet.busy(); }, 5000));
  EXPECT_EQ(sheet.error(), QStringLiteral("That code is wrong. Please check and try again."));
  // One wrong try does not spoil the code; the right one is accepted on the same step.
  sheet.secondCode()->setText(lastCode);
  sheet.commit();
  ASSERT_TRUE(test::waitFor([&] { return sheet.step() == 3; }, 5000));
  EXPECT_EQ(text(QStringLiteral("SELECT email FROM profiles WHERE user_id = '%1'").arg(ownerId)), QStringLiteral("new@mail.test"));
  // A reason without words of its own gets the general message.
  EXPECT_EQ(emailChangeMessage(QStringLiteral("unknown_code")), QStringLiteral("Something went wrong. Please try again."));
}

// The device follows the new address even when the sheet is closed while the server
// answers, and even when it had no profile row yet.
TEST_F(ProfileTest, EmailChangeFollowsOnTheDeviceAfterTheSheetClosed) {
  // Made on the heap so that it can be deleted in the middle of the request. No row() comes first,
  // so the profile row itself has to be created by the change.
  auto* sheet = new ChangeEmailSheet(*container);
  sheet->sendFirst();
  ASSERT_TRUE(test::waitFor([&] { return sheet->step() == 1; }, 5000));
  sheet->firstCode()->setText(lastCode);
  sheet->newEmail()->setText(QStringLiteral("new@mail.test"));
  sheet->start();
  ASSERT_TRUE(test::waitFor([&] { return sheet->step() == 2; }, 5000));
  sheet->secondCode()->setText(lastCode);
  sheet->commit();
  // No turn of the event loop lies between commit() and this, so the backend's answer can only
  // arrive after the sheet is gone.
  delete sheet;
  // With the sheet gone there is no step or error to look at, so the database is what the test
  // waits on.
  ASSERT_TRUE(test::waitFor(
      [&] { return text(QStringLiteral("SELECT email FROM profiles WHERE user_id = '%1'").arg(ownerId)) == u"new@mail.test"; },
      5000));
  EXPECT_NO_THROW(store->passwordGrant(QStringLiteral("new@mail.test"), QStringLiteral("password-1")));
}

TEST_F(ProfileTest, Pictures) {
  row(QStringLiteral("Male"), QStringLiteral("1990-02-03"));
  savePictures(QStringLiteral("settings_profile"), [this] { return new PersonalProfileScreen(*container); });
  savePictures(QStringLiteral("settings_email_change"), [this] {
    // Without a parent, because savePictures deletes each widget it was given.
    auto* sheet = new ChangeEmailSheet(*container);
    return sheet;
  });
}

}  // namespace
}  // namespace qirvane
