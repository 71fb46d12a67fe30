// The employee form against a scripted "employee-auth": a new login shows its
// password once, edits send the permissions and only then write local rows, a
// refusal writes nothing, and a looked-up login never carries a password.
#include "team_screens_fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include "core/auth/permissions.h"
#include "core/nav/nav_stack.h"
#include "core/util/async.h"

#include <algorithm>
#include "features/common/account/credential_sheet.h"
#include "features/team/employee_form_screen.h"
#include "features/team/perm_area_hub.h"
#include "features/team/perm_check_grid.h"
#include "features/common/people/quick_employee_login.h"

namespace qirvane {
namespace {

using test::TeamScreensFixture;

// Runs the employee form, its sheets and the quick login against a backend whose answers each test
// scripts through reply, failNext or setRpc, while requests keeps what was sent. A test seeds
// rows, opens the form, acts on it and waits with until, because saving, deleting and looking up
// finish later than the call that starts them. It then compares three things: the calls made, the
// rows stored and what the window says. The order matters throughout: the backend answers first,
// and local rows follow only when it agreed.
class EmployeeFormTest : public TeamScreensFixture {
 protected:
  // The id must exist, as the result is used unchecked. Deleted rows are found too, which lets a
  // test read deletedAt after a delete.
  db::BusinessMember stored(const QString& id) {
    return *query::queryOne<db::BusinessMembersTable>(db->connection(), QStringLiteral("SELECT * FROM business_members WHERE id = ?"), id);
  }
  // Without an id this is the form for a new employee. A member is read once, here, so his row has
  // to be seeded before. The form is drawn before it is returned, so its labels can be read at
  // once.
  EmployeeFormScreen* open(const std::optional<QString>& memberId) {
    std::optional<db::BusinessMember> m;
    if (memberId) m = stored(*memberId);
    auto* f = host(new EmployeeFormScreen(*container, m));
    f->renderNow();
    return f;
  }
  // Null while no login is being shown, which tests use both to wait for the sheet and to prove
  // that it did not come.
  CredentialSheet* credentialSheet() const { return window->findChild<CredentialSheet*>(QStringLiteral("credentialSheet")); }
  // The sheet comes only after the backend has answered, hence the wait. A failed ASSERT leaves
  // this helper only; the calling test goes on.
  void closeCredentials() {
    ASSERT_TRUE(until([&] { return credentialSheet() != nullptr; }));
    credentialSheet()->findChild<QPushButton*>(QStringLiteral("credentialDone"))->click();
    settle();
  }
  // The row's id is made from the customer alone, p1 gives pa-p1, so assign a customer once per
  // test. No customer row is created along with it.
  void assign(const QString& partyId, const QString& userId) {
    db->connection().run(QStringLiteral("INSERT INTO party_assignments (id, business_id, party_id, assigned_user_id, created_at, "
                                        "updated_at) VALUES (?, 'biz', ?, ?, 0, 0)"),
                         QStringLiteral("pa-") + partyId, partyId, userId);
  }
  // Counts over all members, so a test that compares it with a fixed number must seed assignments
  // for one member only.
  qint64 liveAssignments() { return count(QStringLiteral("SELECT COUNT(*) FROM party_assignments WHERE deleted_at IS NULL")); }
};

TEST_F(EmployeeFormTest, NewEmployeeGetsALoginAndSeesThePasswordOnce) {
  // Set before the form is saved, since the answer is asked for while the save runs.
  reply = [](const Payload&) {
    Payload p;
    p.set("username", "03001234567").set("password", "k7Q9pz").set("userId", "u-new");
    return p;
  };
  auto* f = open(std::nullopt);
  EXPECT_EQ(f->findChild<QLabel*>(QStringLiteral("formTitle"))->text(), "Add employee");
  {
    // The note under the permission count is the table's own line.
    QStringList notes;
    // Other notes may exist but be blank; only the filled ones are compared.
    for (const QLabel* note : f->findChildren<QLabel*>(QStringLiteral("hubNote")))
      if (!note->text().isEmpty()) notes << note->text();
    EXPECT_EQ(notes, QStringList{QStringLiteral("\"Select all\" also gives all customers")});
  }
  eachLook([&](const QString& suffix, QSize size) {
    window->resize(size);
    settle();
    f->renderNow();
    test::savePng(window.get(), QStringLiteral("employee_form_new") + suffix);
  });
  window->resize(1100, 860);
  f->setName(QStringLiteral("  Bilal "));
  f->setPhone(QStringLiteral("0300 1234567"));
  f->renderNow();
  // Kept to check at the end that the button gets the same text back after the ring.
  const QString idleSave = f->findChild<QPushButton*>(QStringLiteral("formSave"))->text();
  EXPECT_FALSE(idleSave.isEmpty());
  f->save();
  {
    // While the save runs the button holds a small turning ring instead of its text.
    ASSERT_TRUE(until([&] { return credentialSheet() != nullptr; }));
    // The save is not over while the login sheet stands open, which gives a steady moment to draw
    // the form and read the busy button.
    f->renderNow();
    auto* saveButton = f->findChild<QPushButton*>(QStringLiteral("formSave"));
    EXPECT_TRUE(saveButton->text().isEmpty());
    auto* ring = saveButton->findChild<QWidget*>(QStringLiteral("busyRing"));
    ASSERT_TRUE(ring);
    EXPECT_TRUE(ring->isVisibleTo(saveButton));
  }
  closeCredentials();
  ASSERT_EQ(requests.size(), 1);
  // One call makes the login. The name arrives trimmed, and the catalogue number that an edit
  // sends is left out here.
  EXPECT_EQ(requests[0].str("action"), "create");
  EXPECT_EQ(requests[0].str("fullName"), "Bilal");
  EXPECT_FALSE(requests[0].has("permsCatalogBuild"));
  const Payload perms = *requests[0].object("permissions");
  EXPECT_EQ(perms.str("view_customers"), "assigned");
  // Inside the permissions the phone stays as typed, with its space.
  EXPECT_EQ(perms.str("_phone"), "0300 1234567");
  ASSERT_TRUE(until([&] { return f->left(); }));
  EXPECT_EQ(snack(), "Done");
  EXPECT_FALSE(f->state().busy);
  f->renderNow();
  EXPECT_EQ(f->findChild<QPushButton*>(QStringLiteral("formSave"))->text(), idleSave);
  // The ring stays a child of the button and is only hidden, so it is looked up again and asked
  // whether it can be seen.
  EXPECT_FALSE(f->findChild<QPushButton*>(QStringLiteral("formSave"))->findChild<QWidget*>(QStringLiteral("busyRing"))->isVisibleTo(f));
}

TEST_F(EmployeeFormTest, EmptyNameAsksForItAndCallsNobody) {
  auto* f = open(std::nullopt);
  f->setPhone(QStringLiteral("03001234567"));
  f->save();
  // The name is entered on the account sheet, so the form opens that sheet along with the message.
  ASSERT_TRUE(until([&] { return window->findChild<QWidget*>(QStringLiteral("accountSheet")) != nullptr; }));
  EXPECT_EQ(snack(), "Name is required");
  EXPECT_TRUE(requests.isEmpty());
  // A new employee's sheet: name, phone, note and Done only.
  QWidget* sheet = window->findChild<QWidget*>(QStringLiteral("accountSheet"));
  EXPECT_TRUE(sheet->findChild<QLabel*>(QStringLiteral("accountNote")));
  EXPECT_FALSE(sheet->findChild<QPushButton*>(QStringLiteral("accountReset")));
  test::savePng(window.get(), QStringLiteral("employee_account_new_en_light_1100"));
  // Closing the sheet with the name still empty must not start the save by itself.
  sheet->findChild<QPushButton*>(QStringLiteral("accountDone"))->click();
  settle();
  EXPECT_TRUE(requests.isEmpty());
}

TEST_F(EmployeeFormTest, EditSendsPermissionsFirstAndClearsScopeForAllCustomers) {
  member(QStringLiteral("m1"), QStringLiteral("u-a"),
         QStringLiteral(R"({"_name":"Bilal","_phone":"0300 1234567","view_customers":"assigned"})"));
  // Gives the member one assigned customer, so that there is a row to lose when his view becomes
  // all customers.
  assign(QStringLiteral("p1"), QStringLiteral("u-a"));
  auto* f = open(QStringLiteral("m1"));
  EXPECT_EQ(f->findChild<QLabel*>(QStringLiteral("formTitle"))->text(), "Bilal");
  // The ids come from party_assignments and not from the permissions JSON, which holds only the
  // mode; the badge counts them.
  EXPECT_EQ(f->state().assignedIds, QStringList{"p1"});
  EXPECT_EQ(customersBadge(Strings::english(), f->state()), "Assigned only · 1");
  eachLook([&](const QString& suffix, QSize size) {
    window->resize(size);
    settle();
    f->renderNow();
    test::savePng(window.get(), QStringLiteral("employee_form_edit") + suffix);
  });
  f->setPhone(QStringLiteral("0300-123 4567"));  // the same number written differently
  f->setViewMode(QStringLiteral("all"));
  f->save();
  ASSERT_TRUE(until([&] { return f->left(); }));
  // Phones are compared by their digits: "0300-123 4567" and "0300 1234567" both give 03001234567,
  // so no change_identity call is made.
  ASSERT_EQ(requests.size(), 1) << "no phone change";
  EXPECT_EQ(requests[0].str("action"), "set_perms");
  EXPECT_EQ(requests[0].i64("permsCatalogBuild"), 3);
  EXPECT_EQ(requests[0].object("permissions")->str("_phone"), "0300 1234567") << "the loaded phone is kept";
  // With all customers in view the single assignment has no use and is removed, 1 down to 0.
  EXPECT_EQ(liveAssignments(), 0);
}

TEST_F(EmployeeFormTest, RefusalOrNoConnectionWritesNothing) {
  member(QStringLiteral("m1"), QStringLiteral("u-a"), QStringLiteral(R"({"_name":"Bilal","_phone":"03001234567"})"));
  assign(QStringLiteral("p1"), QStringLiteral("u-a"));
  auto* f = open(QStringLiteral("m1"));
  // This change would remove the assignment if the save went through, so a count of 1 afterwards
  // shows that nothing was written.
  f->setViewMode(QStringLiteral("all"));
  // Here the call itself fails; in the second half the call succeeds and its answer carries an
  // error. Both have to stop the save.
  backend->failNext(QStringLiteral("503"));
  f->save();
  ASSERT_TRUE(until([&] { return !snack().isEmpty(); }));
  EXPECT_EQ(snack(), "No internet. Try again.");
  EXPECT_EQ(liveAssignments(), 1);
  EXPECT_FALSE(f->left());
  EXPECT_FALSE(f->state().busy);

  reply = [](const Payload&) {
    Payload p;
    p.set("error", "phone_taken");
    return p;
  };
  // Other digits this time, so the save has to change the login's identity.
  f->setPhone(QStringLiteral("0311 7654321"));
  f->save();
  // Waits for the exact text, because the message of the first attempt may still be showing.
  ASSERT_TRUE(until([&] { return snack() == "That phone already has a login. Use a different number."; }));
  EXPECT_EQ(requests.last().str("action"), "change_identity");
  EXPECT_EQ(liveAssignments(), 1);
  // The form still holds the old number as the loaded one, as the login was not changed.
  EXPECT_EQ(f->state().loadedPhone, "03001234567");
}

// Deleting a member ends his login at the backend before anything is written here: with
// no connection or a refusal his row stays, the form stays and nothing says he went.
TEST_F(EmployeeFormTest, DeletingAMemberEndsHisLoginFirstOrWritesNothing) {
  // A failure is a call that did not get through, an error is an answer that says no; with neither
  // the backend agreed.
  const struct {
    const char* name;
    const char* failure;  // the backend's answer: a failed request's code, or an error
    const char* error;
    bool deleted;
  } cases[] = {
      {"no connection", "503", nullptr, false},
      {"refused", nullptr, "forbidden", false},
      {"ended", nullptr, nullptr, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round gets its own member and login, m1 with u-1, then m2 with u-2, since rows of
    // earlier rounds stay in the table.
    const QString id = QStringLiteral("m%1").arg(++n);
    member(id, QStringLiteral("u-%1").arg(n), QStringLiteral(R"({"_name":"Bilal","_phone":"03001234567"})"));
    requests.clear();
    // Set anew in each round, so the refusal of one case does not reach the next.
    reply = [error = c.error](const Payload&) {
      Payload p;
      if (error) p.set("error", error);
      return p;
    };
    // Scripted before the delete starts, as it applies to the next call.
    if (c.failure) backend->failNext(QString::fromLatin1(c.failure));
    auto* f = open(id);
    f->deleteForever();
    settle();
    ASSERT_TRUE(answer(true));
    ASSERT_TRUE(until([&] { return !snack().isEmpty(); }));
    // "Done" must appear exactly when the row went; any other message belongs to the two cases
    // that failed.
    EXPECT_EQ(snack() == QStringLiteral("Done"), c.deleted) << snack().toStdString();
    if (!c.failure) {
      ASSERT_FALSE(requests.isEmpty());
      EXPECT_EQ(requests.first().str("action"), "deactivate");
    }
    // A delete marks the row and keeps it, so it can still be read and its mark compared.
    EXPECT_EQ(stored(id).deletedAt().has_value(), c.deleted);
    EXPECT_EQ(f->left(), c.deleted);
    // The wait above takes any message, so the old one has to go before the next round.
    SnackBarHost::of(window.get())->hideCurrent();
    settle();
  }
}

// His login ended at the backend but the member row here refused: the login is switched on
// again, the row stays live and the refusal is shown; the form stays open.
TEST_F(EmployeeFormTest, ARefusedDeleteSwitchesHisLoginBackOn) {
  member(QStringLiteral("m1"), QStringLiteral("u-a"), QStringLiteral(R"({"_name":"Bilal","_phone":"03001234567"})"));
  reply = [](const Payload&) { return Payload(); };
  // Makes every update of the table fail inside SQLite. The member is inserted before and only
  // read later, so just the delete, which is an update, runs into it.
  db->connection().run(
      QStringLiteral("CREATE TRIGGER refuse_delete BEFORE UPDATE ON business_members BEGIN SELECT RAISE(ABORT, 'disk is full'); END"));
  auto* f = open(QStringLiteral("m1"));
  f->deleteForever();
  settle();
  ASSERT_TRUE(answer(true));
  ASSERT_TRUE(until([&] { return !snack().isEmpty(); }));
  EXPECT_EQ(snack(), "Something went wrong");
  // Waited for separately, so the test does not depend on whether the message or the second call
  // comes first.
  ASSERT_TRUE(until([&] { return requests.size() == 2; }));
  EXPECT_EQ(requests[0].str("action"), "deactivate");
  EXPECT_EQ(requests[1].str("action"), "reactivate");
  // The login is named by the user id u-a, not by the member id m1.
  EXPECT_EQ(requests[1].str("userId"), "u-a");
  EXPECT_FALSE(stored(QStringLiteral("m1")).deletedAt().has_value());
  EXPECT_FALSE(f->left());
  // The form must become usable again, so the owner can try once more.
  EXPECT_TRUE(until([&] { return !f->state().busy; }));
}

// His login ended at the backend, the member row here refused, and switching the login on
// again fails too: the owner is told his login is still off, and the account sheet offers
// Reactivate, so he can switch it on himself.
TEST_F(EmployeeFormTest, ALoginThatCannotBeSwitchedOnAgainIsShownOff) {
  member(QStringLiteral("m1"), QStringLiteral("u-a"), QStringLiteral(R"({"_name":"Bilal","_phone":"03001234567"})"));
  // The answer depends on the action: ending the login succeeds, switching it on again is refused.
  reply = [](const Payload& body) {
    Payload p;
    if (body.str("action") == "reactivate") p.set("error", "forbidden");
    return p;
  };
  db->connection().run(
      QStringLiteral("CREATE TRIGGER refuse_delete BEFORE UPDATE ON business_members BEGIN SELECT RAISE(ABORT, 'disk is full'); END"));
  auto* f = open(QStringLiteral("m1"));
  f->deleteForever();
  settle();
  ASSERT_TRUE(answer(true));
  // Waits until the form is idle too, so the message read next is the one the whole attempt ended
  // with.
  ASSERT_TRUE(until([&] { return requests.size() == 2 && !f->state().busy; }));
  EXPECT_EQ(requests[1].str("action"), "reactivate");
  EXPECT_EQ(snack(), "His login could not be switched on again: he cannot sign in. Turn it on with Reactivate.");
  EXPECT_FALSE(f->left());
  f->openAccountSheet();
  ASSERT_TRUE(until([&] { return window->findChild<QWidget*>(QStringLiteral("accountSheet")) != nullptr; }));
  QWidget* sheet = window->findChild<QWidget*>(QStringLiteral("accountSheet"));
  // The trigger blocks every update of the member row, so the row cannot have told the sheet that
  // the login is off; it has to come from the failed attempt.
  EXPECT_TRUE(sheet->findChild<QPushButton*>(QStringLiteral("accountReactivate")));
  EXPECT_FALSE(sheet->findChild<QPushButton*>(QStringLiteral("accountDeactivate")));
}

// A ticked customer trashed by a pull while the backend takes the new rights: the backend
// already holds them, so the rows here are stored without that customer, the owner is told
// it was deleted, and the form holds what was stored.
TEST_F(EmployeeFormTest, ACustomerTrashedWhileSaveWaitsIsLeftOutAndTheRestIsStored) {
  member(QStringLiteral("m1"), QStringLiteral("u-a"),
         QStringLiteral(R"({"_name":"Bilal","_phone":"03001234567","view_customers":"assigned"})"));
  // Both customers and the group are live when the form opens; only p2 goes while the save waits.
  db->connection().run(QStringLiteral("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES "
                                      "('p1', 'biz', 'customer', 'Asif', 0, 0), ('p2', 'biz', 'customer', 'Nadia', 0, 0)"));
  db->connection().run(QStringLiteral("INSERT INTO tags (id, business_id, name, created_at, updated_at) VALUES ('t1', 'biz', 'Bazaar', 0, 0)"));
  auto* f = open(QStringLiteral("m1"));
  f->setViewMode(QStringLiteral("assigned"));
  // The choices are put straight into the state, in place of the pickers.
  f->editState().assignedIds = {QStringLiteral("p1"), QStringLiteral("p2")};
  f->editState().tagIds = {QStringLiteral("t1")};
  // Runs between the request and the local write, which is the gap under test. The row changes
  // first and is announced after, as a pull would do it.
  reply = [&](const Payload&) {
    db->connection().run(QStringLiteral(
        "UPDATE parties SET deleted_at = 1718460000, deleted_by = 'u2', updated_at = 1718460000 WHERE id = 'p2'"));
    db->announce({QStringLiteral("parties")});
    return Payload();
  };
  f->save();
  ASSERT_TRUE(until([&] { return !snack().isEmpty() && !f->state().busy; }));
  EXPECT_EQ(snack(), "This was deleted. You can find it in Trash.");
  // The backend is not called a second time because of the customer that was left out.
  EXPECT_EQ(requests.size(), 1);
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM party_assignments WHERE deleted_at IS NULL AND assigned_user_id = 'u-a' "
                                 "AND party_id = 'p1'")), 1);
  // Counted over everything: the one row is p1, found by the query above, so p2 has none.
  EXPECT_EQ(liveAssignments(), 1) << "the trashed customer is not assigned";
  // The group is untouched by the trashed customer: leaving one choice out must not drop the
  // others.
  EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM member_tag_assignments WHERE deleted_at IS NULL AND tag_id = 't1'")), 1);
  EXPECT_EQ(f->state().assignedIds, QStringList{QStringLiteral("p1")});
}

TEST_F(EmployeeFormTest, LookedUpLoginShowsTheUserNameButNeverAPassword) {
  member(QStringLiteral("m1"), QStringLiteral("u-a"), QStringLiteral(R"({"_name":"Bilal","_phone":"03001234567"})"));
  reply = [](const Payload&) {
    Payload p;
    // The answer carries a password on purpose, so the test shows that the form holds it back even
    // when the backend sends one.
    p.set("username", "03001234567").set("password", "leaked-secret");
    return p;
  };
  auto* f = open(QStringLiteral("m1"));
  f->showLogin();
  ASSERT_TRUE(until([&] { return !dialogText(QStringLiteral("confirmMessage")).isEmpty(); }));
  const QString shown = dialogText(QStringLiteral("confirmMessage"));
  EXPECT_TRUE(shown.contains("03001234567"));
  EXPECT_FALSE(shown.contains("leaked-secret"));
  // The login sheet is the one that shows a new password, so it must not open for a lookup.
  EXPECT_FALSE(credentialSheet());
  EXPECT_EQ(requests.last().str("action"), "get");
  answer(false);
  EXPECT_FALSE(f->state().busy);
}

TEST_F(EmployeeFormTest, OwnKhataIsWrittenOnlyWhenChanged) {
  member(QStringLiteral("m1"), QStringLiteral("u-a"), QStringLiteral(R"({"_name":"Bilal","_phone":"03001234567"})"));
  // The employee record is tied to the member by user_id; that link is what gives the form its
  // switch.
  db->connection().run(QStringLiteral("INSERT INTO employees (id, business_id, name, user_id, show_khata, created_at, updated_at) "
                                      "VALUES ('e1', 'biz', 'Bilal', 'u-a', 1, 0, 0)"));
  auto* f = open(QStringLiteral("m1"));
  ASSERT_TRUE(f->state().ownKhata);
  EXPECT_FALSE(f->findChild<QCheckBox*>(QStringLiteral("ownKhata"))->isVisibleTo(f)) << "it lives on its area's page";
  // The switch exists from the start but can be seen only while its area's page is open.
  f->permissionsHub()->openArea(QStringLiteral("employees"));
  EXPECT_TRUE(f->findChild<QCheckBox*>(QStringLiteral("ownKhata"))->isVisibleTo(f));
  f->renderNow();
  settle();
  test::savePng(window.get(), QStringLiteral("employee_area_own_khata_en_light_1100"));
  // The customers' and the accounts' choices on their pages, as the owner sees them.
  f->setViewMode(QStringLiteral("assigned"));
  f->setWalletScope(QStringLiteral("picked"));
  for (const char* area : {"customers", "wallets"}) {
    f->permissionsHub()->openArea(QString::fromLatin1(area));
    f->renderNow();
    settle();
    test::savePng(window.get(), QStringLiteral("employee_area_%1_en_light_1100").arg(QLatin1String(area)));
  }
  // Back to the area with the switch after the two other pages were drawn.
  f->permissionsHub()->openArea(QStringLiteral("employees"));
  f->setOwnKhata(false);
  f->save();
  ASSERT_TRUE(until([&] { return f->left(); }));
  // The query's one number is the column itself, not a number of rows: 0 means the switch was
  // stored as off.
  EXPECT_EQ(count(QStringLiteral("SELECT show_khata FROM employees WHERE id = 'e1'")), 0);

  // Without a linked record there is no switch.
  member(QStringLiteral("m2"), QStringLiteral("u-b"), QStringLiteral(R"({"_name":"Kashif"})"));
  // No employees row carries u-b, so the area's page opens without the switch.
  auto* g = open(QStringLiteral("m2"));
  EXPECT_FALSE(g->state().ownKhata);
  g->permissionsHub()->openArea(QStringLiteral("employees"));
  EXPECT_FALSE(g->findChild<QCheckBox*>(QStringLiteral("ownKhata"))->isVisibleTo(g));
}

// A business with no accounts: the accounts picker says so, not the groups' empty line.
TEST_F(EmployeeFormTest, TheEmptyAccountsPickerSaysThereAreNoAccounts) {
  db->connection().run(QStringLiteral("DELETE FROM wallets"));
  auto* f = open(std::nullopt);
  f->pickWalletIds();
  QLabel* empty = nullptr;
  // The wait also keeps the label it finds, so the pointer is set once the wait has succeeded.
  ASSERT_TRUE(until([&] { return (empty = window->findChild<QLabel*>(QStringLiteral("tickEmpty"))) != nullptr; }));
  EXPECT_EQ(empty->text(), QStringLiteral("No accounts yet"));
}

TEST_F(EmployeeFormTest, SwitchingOnAskesForTheKeysItNeeds) {
  // Takes the first catalogue key that needs others; the test relies on the catalogue having one.
  QString key;
  for (const QString& k : kAllPermKeys())
    if (!resolvePermDependencies(k).isEmpty()) {
      key = k;
      break;
    }
  auto* f = open(std::nullopt);
  // A switch lives on its area's page.
  const auto openAreaOf = [](PermAreaHub* hub, const QList<PermArea>& areas, const QString& k) {
    for (const PermArea& a : areas)
      if (a.keys().contains(k)) hub->openArea(a.id);
    return hub->keyTile(k);
  };
  openAreaOf(f->permissionsHub(), kPermissionAreas(), key)->click();
  ASSERT_TRUE(until([&] { return !dialogText(QStringLiteral("confirmTitle")).isEmpty(); }));
  EXPECT_EQ(dialogText(QStringLiteral("confirmTitle")), "Turn on \"" + permLabel(key, AppLanguage::en) + "\"");
  EXPECT_TRUE(dialogText(QStringLiteral("confirmMessage")).startsWith("For this to work, these will turn on too:\n\n•  "));
  // Saying no leaves the key off as well; it is not switched on without the keys it needs.
  answer(false);
  EXPECT_FALSE(f->state().isOn(key));
  // The area's page is still open from the first click, so its tile can be taken directly.
  f->permissionsHub()->keyTile(key)->click();
  ASSERT_TRUE(until([&] { return !dialogText(QStringLiteral("confirmTitle")).isEmpty(); }));
  answer(true);
  EXPECT_TRUE(f->state().isOn(key));
  for (const QString& n : resolvePermDependencies(key)) EXPECT_TRUE(f->state().isOn(n));
  // Approvals never ask.
  f->tabs()->setCurrentIndex(1);
  const QString appr = kAllApprovalKeys().first();
  openAreaOf(f->approvalsHub(), kApprovalAreas(), appr)->click();
  settle();
  EXPECT_TRUE(f->state().isOn(appr));
  EXPECT_TRUE(dialogText(QStringLiteral("confirmTitle")).isEmpty());
  test::savePng(window.get(), QStringLiteral("employee_form_approvals_en_light_1100"));
}

TEST_F(EmployeeFormTest, InactiveMemberIsOfferedReactivation) {
  // The last argument stores the member as inactive, which decides between the two buttons on the
  // sheet.
  member(QStringLiteral("m1"), QStringLiteral("u-a"), QStringLiteral(R"({"_name":"Bilal","_phone":"03001234567"})"), false);
  auto* f = open(QStringLiteral("m1"));
  f->openAccountSheet();
  ASSERT_TRUE(until([&] { return window->findChild<QWidget*>(QStringLiteral("accountSheet")) != nullptr; }));
  QWidget* sheet = window->findChild<QWidget*>(QStringLiteral("accountSheet"));
  EXPECT_TRUE(sheet->findChild<QPushButton*>(QStringLiteral("accountReactivate")));
  EXPECT_FALSE(sheet->findChild<QPushButton*>(QStringLiteral("accountDeactivate")));
  test::savePng(window.get(), QStringLiteral("employee_account_edit_en_light_1100"));
  // A phone of six digits is refused before any call.
  sheet->findChild<QLineEdit*>(QStringLiteral("accountPhone"))->setText(QStringLiteral("123-456"));
  sheet->findChild<QPushButton*>(QStringLiteral("accountDone"))->click();
  ASSERT_TRUE(until([&] { return !snack().isEmpty(); }));
  EXPECT_EQ(snack(), "Add a phone number to this customer first");
  EXPECT_TRUE(requests.isEmpty());
}

// The account picker tells two bank accounts of one name apart: under each name its bank
// and masked number, then the balance; cash has no such line.
TEST_F(EmployeeFormTest, TheAccountPickerShowsEachAccountsBankAndNumber) {
  // Two bank accounts share the name "Shop", so only the second line can tell them apart; the cash
  // account has neither bank nor number.
  db->connection().run(QStringLiteral(
      "INSERT INTO wallets (id, business_id, kind, name, provider_name, account_no_last4, balance_paisa, is_cash_default, position, "
      "created_at, updated_at) VALUES ('w-cash', 'biz', 'cash', 'Cash', NULL, NULL, 5000, 1, 0, 0, 0), "
      "('w-a', 'biz', 'bank', 'Shop', 'Meezan', '1234', 150000, 0, 1, 0, 0), "
      "('w-b', 'biz', 'bank', 'Shop', 'HBL', '5678', 0, 0, 2, 0, 0)"));
  auto* f = open(std::nullopt);
  f->pickWalletIds();
  ASSERT_TRUE(until([&] { return window->findChild<QCheckBox*>(QStringLiteral("tick_w-b")) != nullptr; }));
  // A row: its title, then its muted second line when it has one.
  const auto line = [&](const char* id) {
    QString text = window->findChild<QCheckBox*>(QString::fromLatin1("tick_") + QLatin1String(id))->text();
    if (auto* sub = window->findChild<QLabel*>(QString::fromLatin1("tickLine_") + QLatin1String(id))) text += u'\n' + sub->text();
    return text;
  };
  // One line break means a name and a single line under it. Without the dot that joins the parts,
  // that line is the balance alone.
  EXPECT_EQ(line("w-cash").count(QLatin1Char('\n')), 1);
  EXPECT_FALSE(line("w-cash").section(QLatin1Char('\n'), 1).contains(QStringLiteral(" · "))) << line("w-cash").toStdString();
  for (const auto& [id, bank, last4] : {std::tuple{"w-a", "Meezan", "1234"}, std::tuple{"w-b", "HBL", "5678"}}) {
    // Everything after the first line break, so the bank and the number are looked for under the
    // name and not in it.
    const QString second = line(id).section(QLatin1Char('\n'), 1);
    EXPECT_TRUE(second.contains(QLatin1String(bank)) && second.contains(QLatin1String(last4)) && second.contains(QStringLiteral(" · ")))
        << second.toStdString();
  }
  test::savePng(window.get(), QStringLiteral("employee_wallet_picker_en_light_1100"));
}

TEST_F(EmployeeFormTest, DevicesSheetMarksOnlyDevicesStillSignedOut) {
  member(QStringLiteral("m1"), QStringLiteral("u-a"), QStringLiteral(R"({"_name":"Bilal","_phone":"03001234567"})"));
  QList<Payload> devices;
  // An empty seen or revoked time leaves the field out, while an empty platform or version is sent
  // as an empty text; the form has to cope with both.
  const auto row = [](const char* id, const char* platform, const char* seen, const char* revoked, const char* version) {
    Payload p;
    p.set("id", id).set("platform", platform).set("app_version", version);
    if (*seen) p.set("last_seen_at", seen);
    if (*revoked) p.set("revoked_at", revoked);
    return p;
  };
  // What counts is which time is later. d1 was signed out on 4 March and seen on 5 March, so it is
  // in use again; d2 was seen on 1 March and signed out on 2 March, so it stays out; d3 has
  // neither time.
  devices << row("d1", "android", "2026-03-05T10:00:00Z", "2026-03-04T10:00:00Z", "2.1")   // signed in again
          << row("d2", "ios", "2026-03-01T10:00:00Z", "2026-03-02T10:00:00Z", "")        // signed out by the owner
          << row("d3", "", "", "", "");
  QList<Payload> revoked;
  backend->setRpc(QStringLiteral("list_member_devices"), [&](const Payload&) {
    // The answer is a JSON array, so it is started as one and the devices are added to it.
    Payload list(nlohmann::ordered_json::array());
    for (const Payload& d : devices) list.json().push_back(d.json());
    return list;
  });
  // Keeps the arguments of each call, to check below that one device was signed out and for whom.
  backend->setRpc(QStringLiteral("revoke_member_device"), [&](const Payload& args) {
    revoked << args;
    return Payload();
  });
  auto* f = open(QStringLiteral("m1"));
  f->openDevicesSheet();
  ASSERT_TRUE(until([&] { return window->findChildren<QWidget*>(QStringLiteral("deviceTile")).size() == 3; }));
  settle();
  const QList<QWidget*> tiles = window->findChildren<QWidget*>(QStringLiteral("deviceTile"));
  QStringList marked;
  // Reads the label only of tiles that carry the mark; of the three this must be d2 alone.
  for (QWidget* t : tiles)
    if (t->findChild<QLabel*>(QStringLiteral("deviceRevoked"))) marked << t->findChild<AutoText*>(QStringLiteral("deviceLabel"))->text();
  EXPECT_EQ(marked, QStringList{"iPhone / iPad"});
  QStringList details;
  for (QWidget* t : tiles) details << t->findChild<QLabel*>(QStringLiteral("deviceDetail"))->text();
  EXPECT_TRUE(details.contains(QStringLiteral(""))) << "no version and no time: an empty line";
  // The version stands before the time, and the time is shown without seconds. Any tile may match,
  // so the order of the devices does not matter here.
  EXPECT_TRUE(std::any_of(details.begin(), details.end(), [](const QString& d) { return d.startsWith("v2.1 · Last active: 5 Mar") && !d.endsWith(":00:00"); }));
  test::savePng(window.get(), QStringLiteral("employee_devices_en_light_1100"));
  // Signing a device out asks first; the call goes out after the answer.
  tiles.first()->findChild<QPushButton*>(QStringLiteral("deviceLogout"))->click();
  ASSERT_TRUE(until([] { return !dialogText(QStringLiteral("confirmTitle")).isEmpty(); }));
  answer(true);
  ASSERT_TRUE(until([&] { return snack() == "Logged out"; }));
  ASSERT_EQ(revoked.size(), 1);
  // The device belongs to the login, so the user id is sent and not the member id.
  EXPECT_EQ(revoked[0].str("p_user_id"), "u-a");
}

// On a narrow sheet the guidance under the phone and a device's long name each stop
// at two lines and end in an ellipsis, in every language.
TEST_F(EmployeeFormTest, AccountSheetTextsStopAtTwoLines) {
  member(QStringLiteral("m1"), QStringLiteral("u-a"), QStringLiteral(R"({"_name":"Bilal","_phone":"03001234567"})"));
  backend->setRpc(QStringLiteral("list_member_devices"), [](const Payload&) {
    Payload d;
    d.set("id", "d1").set("platform", "android").set("model",
        "Samsung Galaxy A54 5G Awesome Black Dual SIM with the shop's second number and the old charger");
    Payload list(nlohmann::ordered_json::array());
    list.json().push_back(d.json());
    return list;
  });
  struct Case {
    AppLanguage lang;
    const char* widget;
    bool devices;
  };
  // Two texts in three languages, as the same sentence breaks differently in each.
  for (const Case& k : {Case{AppLanguage::en, "accountPhoneHelp", false}, Case{AppLanguage::ur, "accountPhoneHelp", false},
                        Case{AppLanguage::hi, "accountPhoneHelp", false}, Case{AppLanguage::en, "deviceLabel", true},
                        Case{AppLanguage::ur, "deviceLabel", true}, Case{AppLanguage::hi, "deviceLabel", true}}) {
    Language scope(*container, k.lang);
    // Narrow enough that both texts need more than two lines; a wider window would leave nothing
    // to cut.
    window->resize(200, 844);
    auto* f = open(QStringLiteral("m1"));
    if (k.devices) f->openDevicesSheet();
    else f->openAccountSheet();
    const QString name = QString::fromLatin1(k.widget);
    ASSERT_TRUE(until([&] { return window->findChild<AutoText*>(name) != nullptr; })) << k.widget;
    // Lines can be counted only after the sheet has been laid out at this width.
    settle();
    auto* text = window->findChild<AutoText*>(name);
    const std::string at = std::string(k.widget) + " " + appLanguageName(k.lang).toStdString();
    EXPECT_EQ(text->item().lineCount(), 2) << at;
    // Two lines alone could also be a text that just fits; the ellipsis shows that the rest was
    // cut.
    EXPECT_TRUE(text->item().isElided()) << at;
    EXPECT_LE(text->mapTo(window.get(), QPoint(text->width(), 0)).x(), window->width()) << at;
    test::savePng(window.get(), QStringLiteral("employee_%1_%2_200").arg(name, appLanguageName(k.lang)));
    // The sheet is taken down before its form. The widget names repeat in each round, so a sheet
    // left open could be found in the place of the new one.
    if (NavStack* nav = NavStack::of(text)) nav->pop();
    delete f;
    settle();
  }
}

TEST_F(EmployeeFormTest, QuickLoginChecksTheEntries) {
  // The sheet lives on the stack, but adding it to the layout makes the window its parent; it is
  // taken out again at the end, so that the test alone owns it.
  AddEmployeeSheet sheet(QStringLiteral("Kashif"), std::nullopt);
  window->layout()->addWidget(&sheet);
  window->show();
  sheet.nameEdit()->setText(QStringLiteral("  "));
  sheet.phoneEdit()->setText(QStringLiteral("x"));
  // Both entries are wrong here and the name is reported, so the name is checked before the phone.
  sheet.submit();
  EXPECT_EQ(snack(), "Name is required");
  sheet.nameEdit()->setText(QStringLiteral("Kashif"));
  // Six digits once the signs are dropped, one too few: the seven of "12 34-567" below pass.
  sheet.phoneEdit()->setText(QStringLiteral("12 34-56"));
  sheet.submit();
  EXPECT_EQ(snack(), "Enter a valid phone number");
  // A refused entry leaves no result, so whoever opened the sheet cannot go on with half of it.
  EXPECT_FALSE(sheet.result());
  sheet.phoneEdit()->setText(QStringLiteral(" 12 34-567 "));
  sheet.submit();
  ASSERT_TRUE(sheet.result());
  // Only the outer spaces go; the phone keeps the writing inside it.
  EXPECT_EQ(sheet.result()->phone, "12 34-567");
  window->layout()->removeWidget(&sheet);
  sheet.setParent(nullptr);
}

TEST_F(EmployeeFormTest, QuickLoginForDepartedStaffOnlyExplains) {
  db->connection().run(QStringLiteral("INSERT INTO employees (id, business_id, name, status, created_at, updated_at) "
                                      "VALUES ('e1', 'biz', 'Nadeem', 'left', 0, 0)"));
  window->show();
  const db::Employee e = *query::queryOne<db::EmployeesTable>(db->connection(), QStringLiteral("SELECT * FROM employees WHERE id = 'e1'"));
  // Starts the flow without waiting for its end; settle then lets it run up to its message.
  spawn(offerEmployeeLogin(window.get(), container.get(), e), window.get());
  settle();
  EXPECT_EQ(snack(), "Nadeem has left the job. Bring him back first.");
  // The flow ends with the explanation and does not go on to offer a login.
  EXPECT_TRUE(dialogText(QStringLiteral("confirmTitle")).isEmpty());
}

TEST_F(EmployeeFormTest, QuickLoginMakesLinksAndShowsTheLogin) {
  // Active and not yet tied to a login: user_id is left empty and is filled by the flow.
  db->connection().run(QStringLiteral("INSERT INTO employees (id, business_id, name, phone, status, created_at, updated_at) "
                                      "VALUES ('e1', 'biz', 'Kashif', '0311 5550000', 'active', 0, 0)"));
  reply = [](const Payload&) {
    Payload p;
    p.set("username", "03115550000").set("password", "n3wPass").set("userId", "u-k");
    return p;
  };
  window->show();
  spawn(showQuickAddEmployee(window.get(), container.get(), QStringLiteral("e1"), QStringLiteral("Kashif"),
                             QStringLiteral("0311 5550000")),
        window.get());
  ASSERT_TRUE(until([&] { return window->findChild<AddEmployeeSheet*>() != nullptr; }));
  // The flag is up from the moment the sheet opens until the flow has ended, and it is what turns
  // the second start away.
  EXPECT_TRUE(quickAddEmployeeBusy());
  // A second start while one runs opens nothing.
  spawn(showQuickAddEmployee(window.get(), container.get(), QStringLiteral("e1"), QStringLiteral("Kashif"), std::nullopt),
        window.get());
  settle();
  EXPECT_EQ(window->findChildren<AddEmployeeSheet*>().size(), 1);
  // Sent without typing, so the name and phone handed to the flow have to be in the fields
  // already.
  window->findChild<AddEmployeeSheet*>()->submit();
  closeCredentials();
  // The flow is over only after the login sheet has been closed, so the flag is waited for and not
  // read at once.
  ASSERT_TRUE(until([&] { return !quickAddEmployeeBusy(); }));
  ASSERT_EQ(requests.size(), 1);
  const Payload perms = *requests[0].object("permissions");
  // The quick way sends only the customer view and the identity; the full form lists each
  // catalogue key, on or off.
  EXPECT_EQ(perms.keys(), (QStringList{"view_customers", "_name", "_phone"}));
  // The user id from the backend's answer is written to the employee's row, which ties the record
  // to the new login.
  EXPECT_EQ(query::scalar<QString>(db->connection(), QStringLiteral("SELECT user_id FROM employees WHERE id = 'e1'")), "u-k");
  EXPECT_EQ(snack(), "Login created. Tap their name to set what they can do.");
}

}  // namespace
}  // namespace qirvane
