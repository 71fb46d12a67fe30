// A khata group's name that the database refuses to store (a full disk) shows the error
// and asks again with the name as typed, for a new group and for a rename alike.
#include <QLineEdit>
#include <QPushButton>

#include "core/prefs/account_notifiers.h"
#include "core/providers/shared_providers.h"
#include "core/repos/khata_group_repo.h"
#include "core/repos/ledger_providers.h"
#include "core/util/async.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/snack_bar.h"
#include "features/khatas/khata_groups_screens.h"
#include "ledger_screens_fixture.h"

namespace qirvane {
namespace {

// Drives a new group's name and then a rename through the same prompt, first while the database
// rejects the write and then once it accepts it. The fixture makes the statement fail with an
// SQLite trigger, finds the visible prompt by object name and reads the result straight from the
// table, so the words on screen and the stored row are checked apart. Each retry needs the trigger
// dropped first, which also frees its name for the next refusal.
class KhataGroupNamesTest : public test::LedgerScreensFixture {
 protected:
  void SetUp() override {
    LedgerScreensFixture::SetUp();
    setLastKnownUserId(QStringLiteral("owner"));
    container->read(activeBusinessIdProvider).setBusiness(QStringLiteral("biz"));
  }
  void TearDown() override {
    // The id is set through a free function, not through the container, so it is cleared here to
    // keep it from reaching a later test.
    setLastKnownUserId(std::nullopt);
    LedgerScreensFixture::TearDown();
  }
  void refuse(const char* op) {
    // RAISE(ABORT) fails the one statement and undoes its changes. With %1 as INSERT a new group
    // is refused while an UPDATE would still pass.
    run(QStringLiteral("CREATE TRIGGER refuse_groups BEFORE %1 ON khata_groups BEGIN SELECT RAISE(ABORT, 'disk full'); END")
            .arg(QLatin1String(op))
            .toUtf8()
            .constData());
  }
  QLineEdit* field() {
    // Hidden fields of the same name are passed over; null means that no prompt is open.
    for (auto* f : window->findChildren<QLineEdit*>(QStringLiteral("nameField")))
      if (f->isVisible()) return f;
    return nullptr;
  }
  void save(const QString& name) {
    ASSERT_TRUE(field());
    field()->setText(name);
    QPushButton* button = nullptr;
    for (auto* b : window->findChildren<QPushButton*>(QStringLiteral("nameSave")))
      if (b->isVisible()) button = b;
    ASSERT_TRUE(button);
    test::click(button);
    test::settle();
  }
  bool errorShown() {
    auto* host = SnackBarHost::of(window.get());
    return host && host->current() && host->current()->isError() && snackText() == "Something went wrong";
  }
  std::optional<QString> storedName() { return text("SELECT name FROM khata_groups WHERE deleted_at IS NULL"); }
};

TEST_F(KhataGroupNamesTest, ARefusedNameIsAskedAgainAsTyped) {
  auto* list = new KhataGroupsScreen(*container);
  stack->pushPage(list, QStringLiteral("groups"));
  test::settle();
  refuse("INSERT");
  // The task waits for the prompt, so it is started and left running while the test types the
  // answer.
  spawn(list->createGroup(), list);
  test::settle();
  save(QStringLiteral("Market street"));
  EXPECT_TRUE(errorShown());
  ASSERT_TRUE(field()) << "the prompt is back";
  EXPECT_EQ(field()->text(), "Market street");
  EXPECT_FALSE(storedName());
  run("DROP TRIGGER refuse_groups");
  save(field()->text());
  EXPECT_EQ(storedName(), "Market street");

  const QString gid = *text("SELECT id FROM khata_groups");
  auto* detail = new KhataGroupDetailScreen(*container, gid);
  stack->pushPage(detail, QStringLiteral("group"));
  test::settle();
  refuse("UPDATE");
  test::click(detail->findChild<QPushButton*>(QStringLiteral("groupMenu")));
  test::settle();
  auto* rename = window->findChild<ActionSheetRow*>(QStringLiteral("groupRename"));
  ASSERT_TRUE(rename);
  // -1 picks the row itself and not a trailing button on it.
  rename->choose(-1);
  test::settle(8);
  save(QStringLiteral("Bazaar side"));
  EXPECT_TRUE(errorShown());
  ASSERT_TRUE(field());
  EXPECT_EQ(field()->text(), "Bazaar side");
  EXPECT_EQ(storedName(), "Market street");
  run("DROP TRIGGER refuse_groups");
  save(field()->text());
  EXPECT_EQ(storedName(), "Bazaar side");
}

}  // namespace
}  // namespace qirvane
