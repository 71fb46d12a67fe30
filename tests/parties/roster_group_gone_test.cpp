// The roster's "Add to group" while the world moves: a selected customer trashed by a
// pull while the group picker is open.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/providers/shared_providers.h"
#include "core/repos/tag_repo.h"
#include "features/parties/parties_register.h"
#include "features/parties/party_roster.h"
#include "parties/party_screens_fixture.h"
#include "support/event_wait.h"
#include "support/routed_stack.h"
#include "support/refused_writes.h"

namespace qirvane {
namespace {

using test::settle;

class RosterGroupGone : public test::PartyScreensTest {
 protected:
  void TearDown() override {
    test::hideShownSnacks();
    PartyScreensTest::TearDown();
  }
  QWidget* shownPicker() {
    for (QWidget* w : QApplication::allWidgets())
      if (w->objectName() == "partyGroupPicker" && w->isVisible()) return w;
    return nullptr;
  }
  QStringList members(const QString& tag) {
    return query::queryMapped<QString>(f.db->connection(),
                                       "SELECT party_id FROM party_tags WHERE tag_id = ? AND deleted_at IS NULL ORDER BY party_id",
                                       [](const sqlite::Statement& st) { return st.text(0); }, tag);
  }
};

// Nothing is written and the row-gone words show, wherever the gone customer stands in
// the selection; the selection then holds only the customers still here, so picking the
// group again adds them.
TEST_F(RosterGroupGone, ACustomerTrashedWhileTheGroupIsPickedAddsNobodyAndLeavesTheSelection) {
  for (const int goneAt : {0, 1}) {
    SCOPED_TRACE(goneAt);
    const QStringList picked{f.party(QStringLiteral("Amna %1").arg(goneAt)), f.party(QStringLiteral("Bilal %1").arg(goneAt))};
    const QString tag = TagRepo(*f.db).create("b1", "owner", QStringLiteral("Street %1").arg(goneAt));
    auto* roster = new PartyRosterBody(*f.container, business(), "customer", nullptr, 16);
    stack->pushPage(roster, "roster");
    settle();
    PartyRosterController& ctl = roster->controller();
    ctl.startSelect();
    ctl.replaceSelection(picked);

    auto first = test::startVoid(roster->addSelectedToGroup());
    settle();
    QWidget* sheet = shownPicker();
    ASSERT_TRUE(sheet);
    // Another device's trash arrives while the picker is open.
    f.db->connection().run(
        QStringLiteral("UPDATE parties SET deleted_at = 1718460000, updated_at = 1718460000 WHERE id = '%1'").arg(picked[goneAt]));
    f.db->announce({QStringLiteral("parties")});
    settle();
    sheet->findChild<QPushButton*>("partyGroup_" + tag)->click();
    settle();
    EXPECT_TRUE(members(tag).isEmpty());
    EXPECT_EQ(test::shownSnack(), currentStrings()[Txt::deletedFindInTrash]);
    EXPECT_TRUE(ctl.selecting);
    const QString kept = picked[1 - goneAt];
    EXPECT_EQ(ctl.selected.join(u',').toStdString(), kept.toStdString());
    test::hideShownSnacks();

    auto again = test::startVoid(roster->addSelectedToGroup());
    settle();
    sheet = shownPicker();
    ASSERT_TRUE(sheet);
    sheet->findChild<QPushButton*>("partyGroup_" + tag)->click();
    settle();
    EXPECT_EQ(members(tag).join(u',').toStdString(), kept.toStdString());
    EXPECT_FALSE(ctl.selecting);
    test::hideShownSnacks();
    stack->pop();
    settle();
  }
}

}  // namespace
}  // namespace qirvane
