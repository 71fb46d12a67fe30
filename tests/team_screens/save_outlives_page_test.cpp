// A save that waits for the backend between its steps belongs to the program: the
// employee panel, or the page that started a quick login, closed while the backend
// answers (or while the new password is on screen) neither cuts the save in half nor
// hides how it ended. The rows this side keeps are written, and the password and the
// closing words show on the window.
#include "team_screens_fixture.h"

#include <QPushButton>

#include "core/util/async.h"
#include "features/common/account/credential_sheet.h"
#include "features/common/people/quick_employee_login.h"
#include "features/team/employee_form_screen.h"

namespace qirvane {
namespace {

using test::TeamScreensFixture;

class SaveOutlivesPage : public TeamScreensFixture {
 protected:
  void SetUp() override {
    TeamScreensFixture::SetUp();
    db->connection().run(QStringLiteral("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) "
                                        "VALUES ('p1', 'biz', 'customer', 'Asif', 0, 0)"));
  }
  CredentialSheet* credentialSheet() const { return window->findChild<CredentialSheet*>(QStringLiteral("credentialSheet")); }
  void closeCredentials() {
    ASSERT_TRUE(until([&] { return credentialSheet() != nullptr; })) << "the password is shown";
    credentialSheet()->findChild<QPushButton*>(QStringLiteral("credentialDone"))->click();
    settle();
  }
  qint64 assignedTo(const QString& userId) {
    return query::scalar<qint64>(db->connection(),
                                 QStringLiteral("SELECT COUNT(*) FROM party_assignments WHERE deleted_at IS NULL AND party_id = 'p1' "
                                                "AND assigned_user_id = ?"),
                                 userId);
  }
  static Payload madeLogin(const char* userId) {
    Payload p;
    p.set("username", "03001234567").set("password", "k7Q9pz").set("userId", userId);
    return p;
  }
};

// The employee panel: an existing member's scope changed, or a new employee with his
// customers picked; the panel is closed at a different wait of the save each time.
TEST_F(SaveOutlivesPage, TheEmployeePanelClosedMidSaveStillStoresTheScope) {
  enum class Closed { whileTheBackendAnswers, whileThePasswordShows };
  const struct {
    const char* what;
    bool existing;
    Closed closed;
    const char* userId;
  } cases[] = {
      {"an edit, closed while set_perms answers", true, Closed::whileTheBackendAnswers, "u-a"},
      {"a new login, closed while create answers", false, Closed::whileTheBackendAnswers, "u-new"},
      {"a new login, closed while its password shows", false, Closed::whileThePasswordShows, "u-new"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Nothing of the case before is left on the window: its snack, its password sheet.
    SnackBarHost::of(window.get())->hideCurrent();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(credentialSheet());
    db->connection().run(QStringLiteral("DELETE FROM party_assignments"));
    db->connection().run(QStringLiteral("DELETE FROM outbox"));
    db->connection().run(QStringLiteral("DELETE FROM business_members WHERE id = 'm1'"));
    std::optional<db::BusinessMember> m;
    if (c.existing) {
      member(QStringLiteral("m1"), QStringLiteral("u-a"), QStringLiteral(R"({"_name":"Bilal","_phone":"03001234567"})"));
      m = query::queryOne<db::BusinessMembersTable>(db->connection(), QStringLiteral("SELECT * FROM business_members WHERE id = 'm1'"));
    }
    QPointer<EmployeeFormScreen> f = host(new EmployeeFormScreen(*container, m));
    if (!c.existing) {
      f->setName(QStringLiteral("Bilal"));
      f->setPhone(QStringLiteral("03001234567"));
    }
    f->setViewMode(QStringLiteral("assigned"));
    f->editState().assignedIds = {QStringLiteral("p1")};
    requests.clear();
    reply = [&, existing = c.existing, closed = c.closed](const Payload&) {
      if (closed == Closed::whileTheBackendAnswers) delete f.data();
      return existing ? Payload() : madeLogin("u-new");
    };
    f->save();
    if (c.closed == Closed::whileThePasswordShows) {
      ASSERT_TRUE(until([&] { return credentialSheet() != nullptr; }));
      delete f.data();
      settle();
    }
    if (!c.existing) closeCredentials();
    ASSERT_TRUE(until([&] { return !f && snack() == QStringLiteral("Done"); })) << snack().toStdString();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].object("permissions")->str("view_customers"), "assigned");
    EXPECT_EQ(assignedTo(QString::fromLatin1(c.userId)), 1) << "the customers he may see are stored";
    EXPECT_GE(count(QStringLiteral("SELECT COUNT(*) FROM outbox WHERE table_name = 'party_assignments'")), 1) << "and pushed";
    reply = nullptr;
  }
}

// The quick login: the page that started it closed while the backend makes the login.
TEST_F(SaveOutlivesPage, TheQuickLoginsPageClosedWhileTheBackendAnswersStillLinksTheRecord) {
  db->connection().run(QStringLiteral("INSERT INTO employees (id, business_id, name, phone, status, created_at, updated_at) "
                                      "VALUES ('e1', 'biz', 'Kashif', '0311 5550000', 'active', 0, 0)"));
  QPointer<QWidget> page = host(new QWidget);
  reply = [&](const Payload&) {
    delete page.data();
    return madeLogin("u-k");
  };
  spawn(showQuickAddEmployee(page.data(), container.get(), QStringLiteral("e1"), QStringLiteral("Kashif"),
                             QStringLiteral("0311 5550000")),
        window.get());
  ASSERT_TRUE(until([&] { return window->findChild<AddEmployeeSheet*>() != nullptr; }));
  window->findChild<AddEmployeeSheet*>()->submit();
  closeCredentials();
  ASSERT_TRUE(until([&] { return !quickAddEmployeeBusy(); }));
  EXPECT_FALSE(page);
  EXPECT_EQ(query::scalar<QString>(db->connection(), QStringLiteral("SELECT user_id FROM employees WHERE id = 'e1'")), "u-k");
  EXPECT_GE(count(QStringLiteral("SELECT COUNT(*) FROM outbox WHERE table_name = 'employees'")), 1);
  EXPECT_EQ(snack(), "Login created. Tap their name to set what they can do.");
}

// The row a save hangs on moves while the backend answers: the employee record the
// quick login links is trashed or changed on another device, a customer picked for the
// panel's scope is trashed. The login exists on the backend either way, and its
// password is shown; what this side writes takes the row as it stands, and the last
// words say what happened to it, never the success words for a record left unlinked.
TEST_F(SaveOutlivesPage, TheRowMovedWhileTheBackendAnswersIsTakenAsItStands) {
  const QString gone = QStringLiteral("This was deleted. You can find it in Trash.");
  const struct {
    const char* what;
    bool quickLogin;
    const char* moved;  // the pull's write, while the backend answers
    const char* linked;
    qint64 assigned;
    QString said;
  } cases[] = {
      {"quick login, the record trashed", true, "UPDATE employees SET deleted_at = 1718460000, deleted_by = 'u2', updated_at = 1718460000 WHERE id = 'e1'",
       "", 0, gone},
      {"quick login, the record changed", true, "UPDATE employees SET phone = '0311 5551111', updated_at = 1718460000 WHERE id = 'e1'",
       "u-k", 0, QStringLiteral("Login created. Tap their name to set what they can do.")},
      {"the panel, a picked customer trashed", false, "UPDATE parties SET deleted_at = 1718460000, deleted_by = 'u2', updated_at = 1718460000 WHERE id = 'p1'",
       "", 0, gone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SnackBarHost::of(window.get())->hideCurrent();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    db->connection().run(QStringLiteral("DELETE FROM employees"));
    db->connection().run(QStringLiteral("DELETE FROM party_assignments"));
    db->connection().run(QStringLiteral("DELETE FROM business_members"));
    db->connection().run(QStringLiteral("UPDATE parties SET deleted_at = NULL, deleted_by = NULL"));
    db->connection().run(QStringLiteral("INSERT INTO employees (id, business_id, name, phone, status, created_at, updated_at) "
                                        "VALUES ('e1', 'biz', 'Kashif', '0311 5550000', 'active', 0, 0)"));
    db->connection().run(QStringLiteral("DELETE FROM outbox"));
    const QString moved = QString::fromLatin1(c.moved);
    const QString table = moved.section(QLatin1Char(' '), 1, 1);
    reply = [&, moved, table](const Payload&) {
      db->connection().run(moved);
      db->announce({table});
      return madeLogin("u-k");
    };
    QPointer<QWidget> page = host(new QWidget);
    if (c.quickLogin) {
      spawn(showQuickAddEmployee(page.data(), container.get(), QStringLiteral("e1"), QStringLiteral("Kashif"),
                                 QStringLiteral("0311 5550000")),
            window.get());
      ASSERT_TRUE(until([&] { return window->findChild<AddEmployeeSheet*>() != nullptr; }));
      window->findChild<AddEmployeeSheet*>()->submit();
      closeCredentials();
      ASSERT_TRUE(until([&] { return !quickAddEmployeeBusy(); }));
    } else {
      QPointer<EmployeeFormScreen> f = host(new EmployeeFormScreen(*container, std::nullopt));
      f->setName(QStringLiteral("Bilal"));
      f->setPhone(QStringLiteral("03001234567"));
      f->setViewMode(QStringLiteral("assigned"));
      f->editState().assignedIds = {QStringLiteral("p1")};
      f->save();
      closeCredentials();
      settle();
      delete f.data();
    }
    settle();
    EXPECT_EQ(query::scalar<QString>(db->connection(), QStringLiteral("SELECT COALESCE(user_id, '') FROM employees WHERE id = 'e1'")),
              QString::fromLatin1(c.linked));
    if (QString::fromLatin1(c.linked).isEmpty()) {
      EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM outbox WHERE table_name = 'employees'")), 0) << "nothing queued";
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM party_assignments WHERE deleted_at IS NULL")), c.assigned);
    EXPECT_EQ(snack(), c.said);
    if (QString::fromLatin1(c.moved).contains(QStringLiteral("phone"))) {
      EXPECT_EQ(query::scalar<QString>(db->connection(), QStringLiteral("SELECT phone FROM employees WHERE id = 'e1'")), "0311 5551111")
          << "the change that arrived is kept";
    }
    delete page.data();
    reply = nullptr;
  }
}

}  // namespace
}  // namespace qirvane
