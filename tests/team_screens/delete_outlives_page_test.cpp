// "Delete employee" waits for the backend to end his login before his record goes here.
// The world moves while it waits: the panel is closed, or a pull trashes the record
// (another device deleted him). The delete belongs to the program: the record goes and
// the window hears how it ended; a login already ended elsewhere is never switched on
// again for a record that went.
#include "team_screens_fixture.h"

#include <QPointer>

#include "core/util/async.h"
#include "features/team/employee_form_screen.h"

namespace qirvane {
namespace {

using test::TeamScreensFixture;

class DeleteOutlivesPage : public TeamScreensFixture {};

TEST_F(DeleteOutlivesPage, DeleteForeverEndsAsTheWorldStandsWhenTheBackendAnswers) {
  enum class Moved { closed, trashed };
  const struct {
    const char* what;
    Moved moved;
    const char* deletedBy;
    const char* said;
  } cases[] = {
      {"the panel closed while the login ends", Moved::closed, "u1", "Done"},
      {"the record trashed by a pull while the login ends", Moved::trashed, "other-device",
       "This was deleted. You can find it in Trash."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SnackBarHost::of(window.get())->hideCurrent();
    db->connection().run(QStringLiteral("DELETE FROM business_members WHERE id = 'm1'"));
    member(QStringLiteral("m1"), QStringLiteral("u-a"), QStringLiteral(R"({"_name":"Bilal","_phone":"03001234567"})"));
    const auto m =
        query::queryOne<db::BusinessMembersTable>(db->connection(), QStringLiteral("SELECT * FROM business_members WHERE id = 'm1'"));
    ASSERT_TRUE(m);
    QPointer<EmployeeFormScreen> f = host(new EmployeeFormScreen(*container, m));
    requests.clear();
    reply = [&, moved = c.moved](const Payload&) {
      if (moved == Moved::closed) delete f.data();
      else
        db->connection().run(QStringLiteral("UPDATE business_members SET deleted_at = 1718460000, deleted_by = 'other-device', "
                                            "is_active = 0, updated_at = 1718460000 WHERE id = 'm1'"));
      return Payload();
    };
    f->deleteForever();
    ASSERT_TRUE(until([] { return !dialogText(QStringLiteral("confirmTitle")).isEmpty(); }));
    ASSERT_TRUE(answer(true));
    ASSERT_TRUE(until([&] { return snack() == QString::fromUtf8(c.said); })) << snack().toStdString();
    ASSERT_GE(requests.size(), 1);
    EXPECT_EQ(requests[0].str("action"), "deactivate");
    EXPECT_EQ(requests.size(), 1) << "his login is not switched on again";
    EXPECT_EQ(query::scalar<QString>(db->connection(), QStringLiteral("SELECT COALESCE(deleted_by, '') FROM business_members WHERE id = 'm1'")),
              QString::fromLatin1(c.deletedBy));
    reply = nullptr;
    if (f) delete f.data();
    settle();
  }
}

}  // namespace
}  // namespace qirvane
