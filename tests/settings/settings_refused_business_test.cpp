// The business's own settings changed from the settings screen while the business went
// (trashed on another device, or removed for good) as the currency picker was open: the
// change is not written and the screen says so, never that it was done.
#include "core/repos/team_repos.h"
#include "features/settings/settings_screen.h"
#include "settings_fixture.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::await;

class SettingsRefusedBusinessTest : public test::SettingsFixture {};

TEST_F(SettingsRefusedBusinessTest, ACurrencyPickedAfterTheBusinessWentIsNotSaidToBeChanged) {
  const struct {
    const char* what;
    const char* change;
  } cases[] = {
      {"trashed on another device", "UPDATE businesses SET deleted_at = 1 WHERE id = 'b1'"},
      {"removed for good", "DELETE FROM businesses WHERE id = 'b1'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    db->connection().run(QStringLiteral("DELETE FROM businesses"));
    db->connection().run(QStringLiteral("DELETE FROM outbox"));
    business(QStringLiteral("b1"), QStringLiteral("Madina Traders"), 1, true);
    auto* s = push(new SettingsScreen(*container));
    const QString change = QString::fromLatin1(c.change);
    s->setCurrencyPicker([this, change](QString) -> QCoro::Task<std::optional<QString>> {
      db->connection().run(change);  // while the picker is open
      co_return QStringLiteral("AED");
    });
    await(s->pickCurrency());
    EXPECT_NE(snack().toStdString(), "Currency changed to AED");
    EXPECT_EQ(snack().toStdString(), "This was deleted. You can find it in Trash.");
    EXPECT_EQ(query::scalar<qint64>(db->connection(), QStringLiteral("SELECT COUNT(*) FROM businesses WHERE currency = 'AED'")), 0);
    EXPECT_EQ(query::scalar<qint64>(db->connection(), QStringLiteral("SELECT COUNT(*) FROM outbox")), 0);
    stack->pop();
    settle();
  }
}

}  // namespace
}  // namespace qirvane
