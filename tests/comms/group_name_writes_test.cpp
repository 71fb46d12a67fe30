// A customer group's or section's name that the database refuses to store (a full disk)
// shows the error and is asked again as typed; a refused delete shows the error and
// leaves the group or section, with its members, as it was.
#include <QLineEdit>

#include "comms/broadcast_shop.h"
#include "features/comms/group_detail_screen.h"
#include "features/comms/sections_manager_screen.h"
#include "features/comms/tags_manager_screen.h"

namespace qirvane {
namespace {

using test::CommsShop;

// These tests make SQLite refuse a write through a trigger, then drive the group and section
// screens through their prompts to see that the error is shown and nothing is half stored. Each
// case opens a screen in a new shop, notes the outbox count, sets the trigger, starts the action
// and answers the prompt. The name test then drops the trigger and sends the same text again,
// which must now be stored. The trigger goes in after the screen is open, so seeding and opening
// are not affected.
struct NameShop : CommsShop {
  NameShop() : CommsShop(std::nullopt, QSize(390, 844)) {
    customer("ali", "Ali");
    customer("bano", "Bano");
    tag("t1", "Wholesale");
    member("t1", "ali");
    run("INSERT INTO sections (id, business_id, name, created_at, updated_at) VALUES ('s1', 'biz', 'Market', 0, 0)");
    // There is no WHERE, so both customers land in s1; the section delete case counts on these 2,
    // the group case on Ali alone.
    run("UPDATE parties SET section_id = 's1'");
    settle();
  }
  // Blocks one kind of write on one table and lets the others through. The trigger name is fixed,
  // so a shop can hold one refusal at a time, and dropping "refuse" lifts it.
  void refuse(const char* table, const char* op) {
    // RAISE(ABORT) undoes the failing statement but not earlier statements of the same
    // transaction; those go back only if the caller rolls back.
    run(QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, 'disk full'); END")
            .arg(QLatin1String(op), QLatin1String(table))
            .toUtf8()
            .constData());
  }
  // The text of the name prompt shown now; none when no prompt shows.
  std::optional<QString> promptText() {
    // Searches the whole application, since a prompt need not be a child of the screen. Hidden
    // prompts are skipped, and an empty field gives an empty string, which differs from no prompt.
    for (QWidget* w : QApplication::allWidgets())
      if (w->objectName() == QStringLiteral("namePrompt") && w->isVisible())
        return w->findChild<QLineEdit*>(QStringLiteral("nameField"))->text();
    return std::nullopt;
  }
  bool errorShown() {
    auto* host = SnackBarHost::of(window.get());
    return host && host->current() && host->current()->isError() && snack() == QStringLiteral("Something went wrong");
  }
};

TEST(GroupNameWrites, ARefusedNameIsAskedAgainAsTyped) {
  struct Case {
    const char* name;
    const char* route;
    const char* table;
    const char* op;
    std::function<void(QWidget*)> start;
    const char* stored;  // SQL: how many live rows hold the name 'Bazaar side'
  };
  // Insert cases look the row up by name because the new id is not known beforehand; rename cases
  // look at the fixed id.
  const Case cases[] = {
      {"new group", "/tags", "tags", "INSERT", [](QWidget* s) { qobject_cast<TagsManagerScreen*>(s)->addGroup(); },
       "SELECT COUNT(*) FROM tags WHERE name = 'Bazaar side' AND deleted_at IS NULL"},
      {"group rename", "/tags", "tags", "UPDATE", [](QWidget* s) { qobject_cast<TagsManagerScreen*>(s)->renameGroup("t1"); },
       "SELECT COUNT(*) FROM tags WHERE id = 't1' AND name = 'Bazaar side'"},
      {"rename on the group's page", "/group/t1", "tags", "UPDATE",
       [](QWidget* s) { qobject_cast<GroupDetailScreen*>(s)->rename(); },
       "SELECT COUNT(*) FROM tags WHERE id = 't1' AND name = 'Bazaar side'"},
      {"new section", "/sections", "sections", "INSERT",
       [](QWidget* s) { qobject_cast<SectionsManagerScreen*>(s)->addSection(); },
       "SELECT COUNT(*) FROM sections WHERE name = 'Bazaar side' AND deleted_at IS NULL"},
      {"section rename", "/sections", "sections", "UPDATE",
       [](QWidget* s) { qobject_cast<SectionsManagerScreen*>(s)->renameSection("s1"); },
       "SELECT COUNT(*) FROM sections WHERE id = 's1' AND name = 'Bazaar side'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NameShop shop;
    QWidget* screen = shop.open(QString::fromLatin1(c.route));
    ASSERT_TRUE(screen);
    // Taken after seeding, so the later check compares with whatever is already queued instead of
    // with zero.
    const qint64 queued = shop.outbox(c.table);
    shop.refuse(c.table, c.op);
    c.start(screen);
    shop.settle();
    ASSERT_TRUE(shop.typeName("Bazaar side"));
    EXPECT_TRUE(shop.errorShown());
    EXPECT_EQ(shop.promptText(), QStringLiteral("Bazaar side")) << "the prompt is back with the name as typed";
    EXPECT_EQ(shop.count(c.stored), 0);
    // A name that was not stored must not be queued for sending either.
    EXPECT_EQ(shop.outbox(c.table), queued);
    shop.run("DROP TRIGGER refuse");
    // Sends back exactly what the prompt holds. With the trigger gone it must be stored once and
    // the prompt must close.
    ASSERT_TRUE(shop.typeName(*shop.promptText()));
    EXPECT_EQ(shop.count(c.stored), 1);
    EXPECT_FALSE(shop.promptText());
  }
}

TEST(GroupNameWrites, ARefusedDeleteKeepsTheGroupOrSectionWithItsMembers) {
  struct Case {
    const char* name;
    const char* route;
    const char* table;
    std::function<void(QWidget*)> start;
    const char* members;  // SQL: the members still held
    qint64 memberCount;
  };
  const Case cases[] = {
      {"group", "/tags", "tags", [](QWidget* s) { qobject_cast<TagsManagerScreen*>(s)->deleteGroup("t1"); },
       "SELECT COUNT(*) FROM party_tags WHERE tag_id = 't1' AND deleted_at IS NULL", 1},
      // The section is refused at its last step, after its members were taken out.
      {"section", "/sections", "sections",
       [](QWidget* s) { qobject_cast<SectionsManagerScreen*>(s)->deleteSection("s1"); },
       "SELECT COUNT(*) FROM parties WHERE section_id = 's1'", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NameShop shop;
    QWidget* screen = shop.open(QString::fromLatin1(c.route));
    ASSERT_TRUE(screen);
    const qint64 queuedParties = shop.outbox("parties");
    // UPDATE is refused for both cases because a delete here marks deleted_at and keeps the row.
    shop.refuse(c.table, "UPDATE");
    c.start(screen);
    shop.settle();
    ASSERT_TRUE(shop.answer(true));
    EXPECT_TRUE(shop.errorShown());
    EXPECT_EQ(shop.count(QString("SELECT COUNT(*) FROM %1 WHERE deleted_at IS NULL").arg(QLatin1String(c.table)).toUtf8().constData()), 1);
    // For the section this shows a rollback: its customers had already been taken out when the
    // last step failed, yet both are back in s1.
    EXPECT_EQ(shop.count(c.members), c.memberCount);
    // The outbox rows for those customers must be undone together with their updates.
    EXPECT_EQ(shop.outbox("parties"), queuedParties);
  }
}

}  // namespace
}  // namespace qirvane
