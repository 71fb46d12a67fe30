// Every kept figure of two devices that write and sync both ways, against a full
// recomputation from the rows after each write: the rows each device stores come back to
// it, and the other's changes arrive, as upserts onto rows it already holds (a group
// renamed, hidden or shown, a membership removed and added again, a khata trashed and
// restored, each pulled onto the row it replaces). The second device starts with a
// first pull of everything, written to while the pull runs.
#include <QTimer>

#include <functional>

#include "core/db/change_bus.h"
#include "core/repos/khata_group_repo.h"
#include "db/kept_figures.h"
#include "db/tables/entries.h"
#include "db/tables/khata_group_members.h"
#include "db/tables/khata_groups.h"
#include "db/tables/khatas.h"

#include "two_devices.h"

namespace qirvane {
namespace {

using test::await;
using test::Device;
using test::TwoDevicesTest;

// One fixed local time for the entries these helpers write, so no figure depends on the day the
// test runs.
const QDateTime kKeptFiguresDay = QDateTime(QDate(2026, 2, 9), QTime(11, 0));
const QString kActor = QStringLiteral("actor");

// Device one's starting books and the short writers the test builds on. The rows set up here reach
// device two only through the pull that the test itself starts.
class KeptFiguresSyncTest : public TwoDevicesTest {
 protected:
  // Leaves k1 at 5000 in the group g1, k2 at 12000 and k3 at -700 in no group. Only device one
  // syncs here: if device two pulled now, the test would have no first pull left to write into.
  void SetUp() override {
    TwoDevicesTest::SetUp();
    party(one, QStringLiteral("p1"), QStringLiteral("Ali"));
    party(one, QStringLiteral("p2"), QStringLiteral("Bano"));
    khata(one, QStringLiteral("k1"), QStringLiteral("p1"), 5000);
    khata(one, QStringLiteral("k2"), QStringLiteral("p2"), 12000);
    khata(one, QStringLiteral("k3"), QStringLiteral("p1"), -700);
    entry(one, QStringLiteral("k3"), QStringLiteral("k3-paid"), QStringLiteral("received"), 700);
    group(one, QStringLiteral("g1"), QStringLiteral("Shown"), {QStringLiteral("k1")});
    // A fatal failure in SetUp makes gtest skip the test body, so the test never runs on books
    // that did not go up.
    ASSERT_TRUE(await(one.engine->syncNow(), 60000).ok());
  }

  // Writes the khata and its opening entry in one transaction. An amount of zero or less writes
  // the khata alone: k3 is given -700, and SetUp brings it there with a separate received entry.
  // The opening entry's id is the khata's with "-gave" added, the id by which the test later edits
  // "k1-gave".
  void khata(Device& d, const QString& id, const QString& partyId, qint64 paisa) {
    d.db->transaction([&] {
      OutboxTx tx(*d.db);
      tx.insert<db::KhatasTable>(db::KhatasCompanion::insert(id, biz, partyId));
      if (paisa > 0)
        tx.insert<db::EntriesTable>(db::EntriesCompanion::insert(id + QStringLiteral("-gave"), biz, id, QStringLiteral("gave"), paisa, kKeptFiguresDay));
    });
  }
  void entry(Device& d, const QString& khataId, const QString& id, const QString& type, qint64 paisa) {
    d.db->transaction([&] { OutboxTx(*d.db).insert<db::EntriesTable>(db::EntriesCompanion::insert(id, biz, khataId, type, paisa, kKeptFiguresDay)); });
  }
  // The group commits before its memberships are added, so there is a moment when it stands empty.
  void group(Device& d, const QString& id, const QString& name, const QStringList& khatas) {
    d.db->transaction([&] { OutboxTx(*d.db).insert<db::KhataGroupsTable>(db::KhataGroupsCompanion::insert(id, biz, name)); });
    KhataGroupRepo(*d.db).addKhatas(biz, id, kActor, khatas, false);
  }
  // Reads the row as the device holds it now, trashed or not, so a repo call gets what the last
  // sync left. The row must exist, as first() needs a list that is not empty.
  static db::KhataGroup groupOf(Device& d, const QString& id) {
    return query::queryList<db::KhataGroupsTable>(d.db->connection(), QStringLiteral("SELECT * FROM khata_groups WHERE id = ?"), id)
        .first();
  }
  // A khata removed from a group and added again may have several rows for the same pair. The live
  // one wins even if it is older; among trashed ones the highest rowid wins.
  static QString memberOf(Device& d, const QString& groupId, const QString& khataId) {
    return query::scalar<QString>(d.db->connection(),
                                  QStringLiteral("SELECT id FROM khata_group_members WHERE group_id = ? AND khata_id = ? ORDER BY "
                                                 "deleted_at IS NULL DESC, rowid DESC LIMIT 1"),
                                  groupId, khataId);
  }
  template <typename Table>
  static void trash(Device& d, const QString& id) {
    d.db->transaction([&] { OutboxTx(*d.db).softDelete<Table>(id, kActor); });
  }
  template <typename Table>
  static void restore(Device& d, const QString& id) {
    d.db->transaction([&] { OutboxTx(*d.db).restore<Table>(id); });
  }

  void expectFiguresRecomputed(const std::string& when) {
    for (Device* d : {&one, &two}) {
      SCOPED_TRACE(d == &one ? "device one" : "device two");
      kept_figures::expectEveryFigureRecomputed(d->db->connection(), when);
    }
  }
};

TEST_F(KeptFiguresSyncTest, EveryKeptFigureEqualsItsRecomputationAfterEachWriteOnEitherDevice) {
  // The second device's first pull, with a group and an entry written while it runs.
  bool wrote = false, pullRunning = false;
  // Waits for the pull to store entries. The writes below commit entries too, so without the flag,
  // set before the timer starts, each run would schedule another.
  QObject::connect(&two.db->changes(), &ChangeBus::committed, two.engine.get(), [&](const QSet<QString>& tables) {
    if (wrote || !tables.contains(QStringLiteral("entries"))) return;
    wrote = true;
    // Puts the writes off to the next turn of the event loop, out of the commit that announced the
    // tables.
    QTimer::singleShot(0, two.engine.get(), [&] {
      // Noted before writing, so the check after the sync proves that the writes fell inside the
      // pull and not after it.
      pullRunning = two.engine->isRunning();
      group(two, QStringLiteral("g2"), QStringLiteral("Hidden"), {QStringLiteral("k2")});
      two.db->transaction([&] {
        // Only the id and the flag are set, so the group's name is left out of this update.
        db::KhataGroupsCompanion c;
        c.id = QStringLiteral("g2");
        c.hidden = true;
        OutboxTx(*two.db).update<db::KhataGroupsTable>(c);
      });
      // Brings k1 to 5900 on device two while its 5000 comes from the pull.
      entry(two, QStringLiteral("k1"), QStringLiteral("k1-more"), QStringLiteral("gave"), 900);
    });
  });
  const SyncReport first = await(two.engine->syncNow(), 60000);
  ASSERT_TRUE(first.ok()) << first.toString().toStdString();
  ASSERT_TRUE(wrote);
  EXPECT_TRUE(pullRunning);
  converge();
  expectFiguresRecomputed("the first pull");

  KhataGroupRepo groupsOne(*one.db), groupsTwo(*two.db);
  // The steps build on one another and their order matters: a restore needs the trashing before
  // it, often done on the other device and brought over by the sync between them.
  const struct {
    const char* what;
    std::function<void()> write;
  } writes[] = {
      {"a shown group renamed", [&] { groupsTwo.rename(groupOf(two, QStringLiteral("g1")), QStringLiteral("Renamed")); }},
      {"renamed again on the other device", [&] { groupsOne.rename(groupOf(one, QStringLiteral("g1")), QStringLiteral("Again")); }},
      {"the shown group hidden", [&] { groupsOne.setHidden(groupOf(one, QStringLiteral("g1")), true); }},
      {"the group shown again", [&] { groupsTwo.setHidden(groupOf(two, QStringLiteral("g1")), false); }},
      {"a hidden group renamed", [&] { groupsOne.rename(groupOf(one, QStringLiteral("g2")), QStringLiteral("Still hidden")); }},
      {"an entry added", [&] { entry(one, QStringLiteral("k2"), QStringLiteral("k2-paid"), QStringLiteral("received"), 2500); }},
      {"an entry edited",
       [&] {
         two.db->transaction([&] {
           db::EntriesCompanion c;
           // Device two edits an entry that device one created: 5000 becomes 6100, so k1 goes from
           // 5900 to 7000 and g1, which still holds it, changes with it.
           c.id = QStringLiteral("k1-gave");
           c.amountPaisa = 6100;
           OutboxTx(*two.db).update<db::EntriesTable>(c);
         });
       }},
      {"an entry trashed", [&] { trash<db::EntriesTable>(one, QStringLiteral("k3-paid")); }},
      {"the entry restored", [&] { restore<db::EntriesTable>(two, QStringLiteral("k3-paid")); }},
      {"a khata moved from the shown group to the hidden one",
       [&] {
         // Both groups change before the next sync: g1 is left empty, and g2 holds k1 and k2.
         groupsOne.removeKhatas(QStringLiteral("g1"), {QStringLiteral("k1")}, kActor, false);
         groupsOne.addKhatas(biz, QStringLiteral("g2"), kActor, {QStringLiteral("k1")}, false);
       }},
      {"a membership removed and added again",
       [&] {
         // No sync runs between the two calls, so the removal and the new membership travel
         // together.
         groupsTwo.removeKhatas(QStringLiteral("g2"), {QStringLiteral("k2")}, kActor, false);
         groupsTwo.addKhatas(biz, QStringLiteral("g2"), kActor, {QStringLiteral("k2")}, false);
       }},
      {"a removed membership restored",
       [&] {
         // Read before the removal, while the row is live, so the restore brings back the very row
         // that removeKhatas trashed.
         const QString member = memberOf(one, QStringLiteral("g2"), QStringLiteral("k1"));
         groupsOne.removeKhatas(QStringLiteral("g2"), {QStringLiteral("k1")}, kActor, false);
         restore<db::KhataGroupMembersTable>(one, member);
       }},
      {"a group upserted over its own row",
       [&] {
         two.db->transaction([&] {
           db::KhataGroupsCompanion c = db::KhataGroupsCompanion::insert(QStringLiteral("g2"), biz, QStringLiteral("Upserted"));
           // Stated again because the insert companion is given only id, business and name; the
           // group is meant to stay hidden while its name changes.
           c.hidden = true;
           OutboxTx(*two.db).upsert<db::KhataGroupsTable>(c);
         });
       }},
      {"a membership upserted over its own row",
       [&] {
         // Using the existing id makes the upsert land on the stored row. Group and khata stay the
         // same, so a figure that counted it as a new membership would come out too high.
         const QString member = memberOf(one, QStringLiteral("g2"), QStringLiteral("k2"));
         one.db->transaction([&] {
           OutboxTx(*one.db).upsert<db::KhataGroupMembersTable>(
               db::KhataGroupMembersCompanion::insert(member, biz, QStringLiteral("g2"), QStringLiteral("k2")));
         });
       }},
      {"a khata trashed", [&] { trash<db::KhatasTable>(two, QStringLiteral("k2")); }},
      {"the khata restored", [&] { restore<db::KhatasTable>(one, QStringLiteral("k2")); }},
      {"a party trashed", [&] { trash<db::PartiesTable>(one, QStringLiteral("p1")); }},
      {"the party restored", [&] { restore<db::PartiesTable>(two, QStringLiteral("p1")); }},
      {"the hidden group deleted", [&] { groupsTwo.remove(groupOf(two, QStringLiteral("g2")), kActor); }},
      {"the deleted group restored", [&] { restore<db::KhataGroupsTable>(one, QStringLiteral("g2")); }},
      {"a new khata in the shown group", [&] {
         // g1 has been empty since k1 moved out, so this takes it from no khata to one of 4400.
         khata(two, QStringLiteral("k4"), QStringLiteral("p2"), 4400);
         groupsTwo.addKhatas(biz, QStringLiteral("g1"), kActor, {QStringLiteral("k4")}, false);
       }},
  };
  // Checks after each write, not once at the end, so a figure that goes wrong and is put right by
  // a later step still fails, under the name of the write that upset it.
  for (const auto& w : writes) {
    SCOPED_TRACE(w.what);
    w.write();
    converge();
    expectFiguresRecomputed(w.what);
  }
}

}  // namespace
}  // namespace qirvane
