// Staff and approvals, end to end: the owner (device A) makes a staff login that may add
// entries, each new entry waiting for approval; the staff member signs in on device B and
// adds one entry on each of the shop's two khatas, and is killed with SIGKILL right after
// the second shows. Started again, the staff member still holds both entries with their
// pending requests, is refused the approvals page, and the backend refuses the request
// approved by its own maker. The owner keeps one request and rejects the other ("Reject &
// undo"): the rejected entry goes on both devices and the staff member is told. The
// history shows the staff member's entries; a khata is trashed and restored, another
// trashed and deleted forever. Both databases then hold the same rows.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QLabel>
#include <QListView>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "core/backend/backend_client.h"
#include "core/db/app_db.h"
#include "core/nav/app_router.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/khata_repo.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/trash_repo.h"
#include "core/sync/request_sync.h"
#include "core/util/payload.h"
#include "features/history/approvals_screen.h"
#include "features/history/logs_screen.h"
#include "features/home/home_screen.h"
#include "features/team/perm_check_grid.h"
#include "road_support.h"
#include "support/await.h"
#include "support/test_env.h"
#include "support/event_wait.h"

namespace qirvane::test {
namespace staff_road {

const QString kShop = QStringLiteral("Rehman Traders");
const QString kCustomer = QStringLiteral("Kashif Mehmood");
const QString kStaff = QStringLiteral("Asif Khan");
const QString kStaffPhone = QStringLiteral("03214445566");

// The two khatas' sales and the staff member's two entries.
constexpr qint64 kFirstSale = 100000;
constexpr qint64 kSecondSale = 80000;
constexpr qint64 kKept = 50000;
constexpr qint64 kRejected = 20000;

// Where the owner's device leaves the staff login for the staff member's device.
QString loginFile() { return qEnvironmentVariable(kHomeVar) + QStringLiteral("/../staff-login.txt"); }

QString firstKhata(RoadDevice& d) { return d.text(QStringLiteral("SELECT id FROM khatas ORDER BY opened_at, created_at, id LIMIT 1")); }
QString secondKhata(RoadDevice& d) {
  return d.text(QStringLiteral("SELECT id FROM khatas ORDER BY opened_at, created_at, id LIMIT 1 OFFSET 1"));
}
qint64 balanceOf(RoadDevice& d, const QString& khataId) {
  return d.count(QStringLiteral("SELECT balance_paisa FROM khatas WHERE id = '%1'").arg(khataId));
}

// Back from an open ledger to the shell.
void leaveLedger(RoadDevice& d) {
  if (!d.find(QStringLiteral("ledgerBack"))) return;
  d.click(QStringLiteral("ledgerBack"));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("ledgerBack")) == nullptr; }));
}

// The khata board, and the row of one khata clicked.
void openKhata(RoadDevice& d, const QString& khataId) {
  leaveLedger(d);
  d.click(QStringLiteral("navKhatas"));
  QListView* list = nullptr;
  int row = -1;
  ASSERT_TRUE(until([&] {
    list = d.find<QListView>(QStringLiteral("khatasList"));
    if (!list || !list->model()) return false;
    for (int i = 0; i < list->model()->rowCount(); ++i)
      if (list->model()->index(i, 0).data(Qt::UserRole + 1000).toString() == khataId) row = i;
    return row >= 0;
  })) << khataId.toStdString();
  list->scrollTo(list->model()->index(row, 0));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
  RoadDevice::settle();
  // On a wide window the ledger opens beside the board.
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("ledgerChipGave")) != nullptr; })) << khataId.toStdString();
}

// A "gave" entry on the open ledger.
void addGave(RoadDevice& d, const QString& rupees, const QString& step) {
  d.click(QStringLiteral("ledgerChipGave"));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("entryAmount")) != nullptr; }));
  d.type(QStringLiteral("entryAmount"), rupees);
  d.shot(step);
  d.click(QStringLiteral("entrySave"));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("entrySave")) == nullptr; }));
}

// A right of the employee form's hub, on whichever tab shows it: its area's card opens
// the area's page, where the right's tile is ticked.
void tick(RoadDevice& d, const QString& area, const QString& name) {
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("hubArea_") + area) != nullptr; })) << area.toStdString();
  d.tap(QStringLiteral("hubArea_") + area);
  RoadDevice::settle();
  PermCheckTile* tile = nullptr;
  ASSERT_TRUE(until([&] { return (tile = d.find<PermCheckTile>(name)) != nullptr; })) << name.toStdString();
  if (!tile->on()) QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
  RoadDevice::settle();
  ASSERT_TRUE(until([&] { return (tile = d.find<PermCheckTile>(name)) && tile->on(); })) << name.toStdString();
}

// The owner's shop: one customer with two khatas sold on credit, and a staff login that
// may add entries, each waiting for approval.
void ownerSetUp(RoadDevice& d) {
  d.start();
  ASSERT_EQ(d.landing(), QStringLiteral("/login"));
  d.signIn();
  ASSERT_EQ(d.landing({QStringLiteral("/login")}), QStringLiteral("/create-business"));
  createShop(d, kShop);
  if (::testing::Test::HasFatalFailure()) return;
  addCustomer(d, kCustomer, QStringLiteral("03111234567"));
  if (::testing::Test::HasFatalFailure()) return;
  addCreditKhata(d, kCustomer, QStringLiteral("Sugar 20 kg"), QStringLiteral("1"), QStringLiteral("1000"));
  if (::testing::Test::HasFatalFailure()) return;
  leaveLedger(d);
  addCreditKhata(d, kCustomer, QStringLiteral("Tea 5 kg"), QStringLiteral("1"), QStringLiteral("800"));
  if (::testing::Test::HasFatalFailure()) return;
  // A khata's own row coming back in a pull reads 0 for a moment, until the pull's rebuild.
  ASSERT_TRUE(until([&] { return balanceOf(d, firstKhata(d)) == kFirstSale; }));
  ASSERT_TRUE(until([&] { return balanceOf(d, secondKhata(d)) == kSecondSale; }));

  // More, Users & permissions, Employees, Add.
  leaveLedger(d);
  d.click(QStringLiteral("navMore"));
  d.tap(QStringLiteral("moreUsers"));
  d.click(QStringLiteral("usersEmployees"));
  d.click(QStringLiteral("addEmployee"));
  // The staff record, then its login in one step.
  d.type(QStringLiteral("empName"), kStaff);
  d.type(QStringLiteral("empPhone"), kStaffPhone);
  d.shot(QStringLiteral("10_staff_record"));
  d.tap(QStringLiteral("empSave"));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("confirmYes")) != nullptr; }));
  d.shot(QStringLiteral("11_make_login"));
  d.click(QStringLiteral("confirmYes"));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("quickDone")) != nullptr; }));
  EXPECT_EQ(d.textOf(QStringLiteral("quickName")), kStaff);
  d.click(QStringLiteral("quickDone"));
  // The new login, shown once.
  ASSERT_TRUE(until([&] { return !d.textOf(QStringLiteral("credentialValue_password")).isEmpty(); }, 30000));
  d.shot(QStringLiteral("12_staff_login"));
  keepShownLogin(d, loginFile());
  if (::testing::Test::HasFatalFailure()) return;
  d.click(QStringLiteral("credentialDone"));
  // What the login may do: from the member's row.
  d.tap(QStringLiteral("teamRowMember"));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("formSave")) != nullptr; }));
  // Rights: every customer, adding entries; approval: a new entry.
  tick(d, QStringLiteral("khata"), QStringLiteral("perm_add_entry"));
  // The alerts, where the owner's decisions reach him.
  d.click(QStringLiteral("hubPageBack"));
  tick(d, QStringLiteral("messages"), QStringLiteral("perm_view_alerts"));
  // Which customers: on the customers area's page.
  d.click(QStringLiteral("hubPageBack"));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("hubArea_customers")) != nullptr; }));
  d.tap(QStringLiteral("hubArea_customers"));
  RoadDevice::settle();
  QRadioButton* all = nullptr;
  ASSERT_TRUE(until([&] { return (all = d.find<QRadioButton>(QStringLiteral("scopeAll"))) != nullptr; }));
  QTest::mouseClick(all, Qt::LeftButton, {}, QPoint(8, all->height() / 2));
  RoadDevice::settle();
  d.shot(QStringLiteral("13_staff_rights"));
  auto* tabs = d.find<QTabWidget>(QStringLiteral("formTabs"));
  ASSERT_NE(tabs, nullptr);
  QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
  RoadDevice::settle();
  tick(d, QStringLiteral("khata"), QStringLiteral("perm_approve_entry_add"));
  d.shot(QStringLiteral("14_staff_approvals"));
  d.click(QStringLiteral("formSave"));
  // Saved on the backend first (its answer closes the form); the member's row comes with a later pull.
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("formSave")) == nullptr; }));
  d.shot(QStringLiteral("15_team_after_save"));
  ASSERT_TRUE(d.synced()) << d.waitingRows();
}

// The staff member signs in and adds an entry on each khata; killed once the second shows.
void staffEntries(RoadDevice& d) {
  const QStringList login = keptLogin(loginFile());
  ASSERT_EQ(login.size(), 2);
  d.start();
  ASSERT_EQ(d.landing(), QStringLiteral("/login"));
  d.signIn(login[0], login[1]);
  const QString at = d.landing({QStringLiteral("/login")});
  d.shot(QStringLiteral("02_staff_signed_in"));
  ASSERT_EQ(at, QStringLiteral("/"));
  ASSERT_TRUE(until([&] { return d.count(QStringLiteral("SELECT COUNT(*) FROM khatas")) == 2; }, 60000));
  ASSERT_TRUE(until([&] { return balanceOf(d, secondKhata(d)) == kSecondSale; }, 60000));
  // Only what the rights allow: no approvals in the side bar.
  EXPECT_EQ(d.find(QStringLiteral("navApprovals")), nullptr);
  d.shot(QStringLiteral("03_staff_home"));

  const QString first = firstKhata(d), second = secondKhata(d);
  openKhata(d, first);
  if (::testing::Test::HasFatalFailure()) return;
  addGave(d, QStringLiteral("500"), QStringLiteral("04_staff_entry_filled"));
  if (::testing::Test::HasFatalFailure()) return;
  // Recorded at once, its request pending.
  ASSERT_TRUE(until([&] { return balanceOf(d, first) == kFirstSale + kKept; }));
  openKhata(d, second);
  if (::testing::Test::HasFatalFailure()) return;
  addGave(d, QStringLiteral("200"), QStringLiteral("05_staff_second_entry"));
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(until([&] { return balanceOf(d, second) == kSecondSale + kRejected; }));
  ASSERT_TRUE(until([&] { return d.count(QStringLiteral("SELECT COUNT(*) FROM action_approvals WHERE status = 'pending'")) == 2; }));
  d.shot(QStringLiteral("06_staff_ledger"));
  waitToBeKilled();
}

// Started again after the kill: both entries and requests are there and reach the backend;
// the approvals page and a self-approval are refused.
void staffAgain(RoadDevice& d) {
  d.start();
  ASSERT_EQ(d.landing(), QStringLiteral("/"));
  EXPECT_EQ(d.count(QStringLiteral("SELECT COUNT(*) FROM entries WHERE deleted_at IS NULL AND amount_paisa IN (50000, 20000)")), 2);
  EXPECT_EQ(d.count(QStringLiteral("SELECT COUNT(*) FROM action_approvals WHERE status = 'pending' AND action_type = 'entry_add'")), 2);
  ASSERT_TRUE(d.synced()) << d.waitingRows();

  // The approvals page, opened by its address: refused on screen.
  AppRouter::instance().pushLocation(QStringLiteral("/approvals"));
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("approvalsDenied")) != nullptr; }));
  ApprovalsScreen* refused = d.findOf<ApprovalsScreen>();
  ASSERT_NE(refused, nullptr);
  EXPECT_FALSE(refused->allowed());
  EXPECT_TRUE(refused->cards().isEmpty());
  d.shot(QStringLiteral("07_staff_approvals_refused"));
  // And by the backend: the staff member's own request written as approved.
  Payload self;
  self.set(QStringLiteral("id"), d.text(QStringLiteral("SELECT id FROM action_approvals LIMIT 1")))
      .set(QStringLiteral("business_id"), d.text(QStringLiteral("SELECT business_id FROM action_approvals LIMIT 1")))
      .set(QStringLiteral("employee_id"), d.text(QStringLiteral("SELECT employee_id FROM action_approvals LIMIT 1")))
      .set(QStringLiteral("action_type"), "entry_add")
      .set(QStringLiteral("target_table"), "entries")
      .set(QStringLiteral("target_row_id"), d.text(QStringLiteral("SELECT target_row_id FROM action_approvals LIMIT 1")))
      .set(QStringLiteral("status"), "approved");
  QString code;
  try {
    await(d.client()->upsert(QStringLiteral("action_approvals"), {self}));
  } catch (const AppError& e) {
    code = e.code();
  }
  EXPECT_EQ(code.toStdString(), "42501");
}

// The owner decides: keeps the first khata's entry, rejects the second's; then the
// history, and the trash.
void ownerDecides(RoadDevice& d) {
  d.start();
  ASSERT_EQ(d.landing(), QStringLiteral("/"));
  const QString first = firstKhata(d), second = secondKhata(d);
  ASSERT_TRUE(until([&] { return d.count(QStringLiteral("SELECT COUNT(*) FROM action_approvals WHERE status = 'pending'")) == 2; }, 60000));
  ASSERT_TRUE(until([&] { return balanceOf(d, second) == kSecondSale + kRejected; }, 60000));

  d.click(QStringLiteral("navApprovals"));
  ApprovalsScreen* screen = nullptr;
  ASSERT_TRUE(until([&] { return (screen = d.findOf<ApprovalsScreen>()) && screen->cards().size() == 2; }));
  d.idle();
  d.shot(QStringLiteral("20_approvals"));
  // Who asked, on each card.
  for (const ApprovalCardItem& c : screen->cards()) EXPECT_EQ(c.memberName, kStaff);
  auto press = [&](const QString& khataId, bool keep) {
    const QList<ApprovalCardItem> cards = screen->cards();
    int row = -1;
    for (int i = 0; i < cards.size(); ++i)
      if (d.text(QStringLiteral("SELECT khata_id FROM entries WHERE id = '%1'").arg(cards[i].approval.targetRowId())) == khataId) row = i;
    ASSERT_GE(row, 0) << khataId.toStdString();
    QListView* list = screen->list();
    const QRect card = list->visualRect(list->model()->index(row, 0)).adjusted(0, 6, 0, -6);
    const auto buttons = ApprovalCardDelegate::buttonRects(card, card.width() >= 600);
    // The pointer rests on the other button: the click lands where it is sent.
    QCursor::setPos(list->viewport()->mapToGlobal((keep ? buttons.first : buttons.second).center()));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, (keep ? buttons.second : buttons.first).center());
    RoadDevice::settle();
  };
  press(first, true);
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(until([&] { return screen->cards().size() == 1; }));
  press(second, false);
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(until([&] { return d.find(QStringLiteral("rejectReason")) != nullptr; }));
  d.type(QStringLiteral("rejectReason"), QStringLiteral("Not sold today"));
  d.shot(QStringLiteral("21_reject_and_undo"));
  d.click(QStringLiteral("rejectYes"));
  // The rejected entry is put back; the kept one stays.
  ASSERT_TRUE(until([&] { return balanceOf(d, second) == kSecondSale; })) << balanceOf(d, second);
  EXPECT_EQ(balanceOf(d, first), kFirstSale + kKept);
  EXPECT_EQ(d.count(QStringLiteral("SELECT COUNT(*) FROM action_approvals WHERE status = 'approved'")), 1);
  EXPECT_EQ(d.count(QStringLiteral("SELECT COUNT(*) FROM action_approvals WHERE status = 'rejected' AND reject_reason = 'Not sold today'")),
            1);
  ASSERT_TRUE(until([&] { return screen->cards().isEmpty(); }));
  d.shot(QStringLiteral("22_approvals_done"));
  ASSERT_TRUE(d.synced()) << d.waitingRows();

  // The history: the staff member's entries under their name.
  d.click(QStringLiteral("navLogs"));
  LogsScreen* logs = nullptr;
  const QString staffId = d.text(QStringLiteral("SELECT employee_id FROM action_approvals LIMIT 1"));
  ASSERT_TRUE(until([&] {
    if (!(logs = d.findOf<LogsScreen>()) || !logs->loaded()) return false;
    int byStaff = 0;
    for (const db::EditLog& l : logs->shown())
      if (l.actorUserId() == staffId && l.targetTable() == u"entries") ++byStaff;
    return byStaff >= 2;
  }));
  d.idle();
  d.shot(QStringLiteral("23_history"));

  // Trash: the first khata from its menu, restored; the second trashed and deleted forever.
  // The trash page is not open to the owner's clicks yet: restore and delete forever go
  // through the repositories the page calls.
  const QString owner = currentActorId();
  for (const QString& id : {first, second}) {
    openKhata(d, id);
    if (::testing::Test::HasFatalFailure()) return;
    d.click(QStringLiteral("ledgerMore"));
    d.tap(QStringLiteral("menuTrash"));
    d.click(QStringLiteral("confirmYes"));
    ASSERT_TRUE(until(
        [&] { return d.count(QStringLiteral("SELECT COUNT(*) FROM khatas WHERE deleted_at IS NOT NULL AND id = '%1'").arg(id)) == 1; }));
  }
  d.shot(QStringLiteral("24_khatas_trashed"));
  ASSERT_EQ(d.container().read(khataRepoProvider).restoreFromTrash(first, owner), LedgerResult::Written);
  requestSync(d.container());
  EXPECT_EQ(balanceOf(d, first), kFirstSale + kKept);
  const QString biz = d.text(QStringLiteral("SELECT business_id FROM khatas LIMIT 1"));
  // Deleted forever at once: the move to trash may still wait in the outbox, and the
  // purge sends it first, or the backend would keep the khata it still holds live.
  EXPECT_TRUE(await(d.container().read(trashRepoProvider).permanentDelete(biz, {}, {second})));
  EXPECT_EQ(d.count(QStringLiteral("SELECT COUNT(*) FROM khatas WHERE id = '%1'").arg(second)), 0);
  EXPECT_EQ(d.count(QStringLiteral("SELECT COUNT(*) FROM entries WHERE khata_id = '%1'").arg(second)), 0);
  openKhata(d, first);
  if (::testing::Test::HasFatalFailure()) return;
  d.idle();
  d.shot(QStringLiteral("25_restored_khata"));
  ASSERT_TRUE(d.synced()) << d.waitingRows();
}

// The staff member's window left open while the owner decides: the rejection's notice
// comes to the home's bell by itself.
void staffOpen(RoadDevice& d) {
  d.start();
  ASSERT_EQ(d.landing(), QStringLiteral("/"));
  HomeAlertsBell* bell = nullptr;
  ASSERT_TRUE(until([&] { return (bell = static_cast<HomeAlertsBell*>(d.find<QToolButton>(QStringLiteral("homeAlerts")))) && bell->isVisible(); }, 60000))
      << "no alerts bell on the staff member's home";
  ASSERT_FALSE(bell->badge().has_value()) << "a notice before the decision";
  tell(QStringLiteral("open"));
  ASSERT_TRUE(until(
      [&] {
        bell = static_cast<HomeAlertsBell*>(d.find<QToolButton>(QStringLiteral("homeAlerts")));
        return bell && bell->isVisible() && bell->badge().has_value();
      },
      120000))
      << "the rejection never showed on the open window";
  d.shot(QStringLiteral("07_staff_told_while_open"));
}

// The staff member's device after the decisions: the rejected entry is gone, the staff
// member has been told.
void staffDecided(RoadDevice& d) {
  d.start();
  ASSERT_EQ(d.landing(), QStringLiteral("/"));
  // The khata deleted forever is gone here too, with its entries (the rejected one among them).
  ASSERT_TRUE(until([&] { return d.count(QStringLiteral("SELECT COUNT(*) FROM khatas")) == 1; }, 60000))
      << d.text(QStringLiteral("SELECT group_concat(id || ' ' || ifnull(deleted_at, '-'), '; ') FROM khatas")).toStdString() << " tombs "
      << d.text(QStringLiteral("SELECT group_concat(table_name || ' ' || row_id, '; ') FROM deleted_rows")).toStdString();
  ASSERT_TRUE(until([&] { return d.count(QStringLiteral("SELECT COUNT(*) FROM entries WHERE amount_paisa = 20000")) == 0; }, 60000));
  ASSERT_TRUE(until(
      [&] {
        return d.count(QStringLiteral(
                   "SELECT COUNT(*) FROM notifications WHERE kind = 'approval_decided' AND data_json LIKE '%rejected%'")) == 1;
      },
      60000));
  ASSERT_TRUE(until([&] { return d.count(QStringLiteral("SELECT balance_paisa FROM khatas")) == kFirstSale + kKept; }, 60000));
  ASSERT_TRUE(d.synced()) << d.waitingRows();
  d.shot(QStringLiteral("08_staff_after_decisions"));
}

void ownerLast(RoadDevice& d) {
  d.start();
  ASSERT_EQ(d.landing(), QStringLiteral("/"));
  ASSERT_TRUE(d.synced()) << d.waitingRows();
  // The run at start pulls what the other device sent: a run awaited to its end has it.
  ASSERT_TRUE(d.pulled());
}

TEST(StaffRoadDevice, DISABLED_Run) {
  runRoadDevice(QStringLiteral("road_staff"), {
      {"owner", ownerSetUp},
      {"staff", staffEntries},
      {"staff-again", staffAgain},
      {"staff-open", staffOpen},
      {"decide", ownerDecides},
      {"staff-decided", staffDecided},
      {"owner-last", ownerLast},
  });
}

class StaffRoad : public RoadTest {
 protected:
  void SetUp() override {
    deviceTest = QStringLiteral("StaffRoadDevice.DISABLED_Run");
    RoadTest::SetUp();
  }
};

TEST_F(StaffRoad, AStaffEntryWaitsAndTheOwnerKeepsOneAndRejectsAnother) {
  const Run owner = device(QStringLiteral("a"), QStringLiteral("owner"));
  ASSERT_TRUE(owner.done()) << owner.output.toStdString();
  const Run staff = device(QStringLiteral("b"), QStringLiteral("staff"), QStringLiteral("shown"));
  ASSERT_TRUE(staff.output.contains(QStringLiteral("ROAD:shown"))) << staff.output.toStdString();
  EXPECT_EQ(staff.status, QProcess::CrashExit) << staff.output.toStdString();
  const Run again = device(QStringLiteral("b"), QStringLiteral("staff-again"));
  ASSERT_TRUE(again.done()) << again.output.toStdString();
  // The staff member's window stays open, in a process of its own, while the owner decides.
  const std::unique_ptr<QProcess> open = launch(QStringLiteral("b"), QStringLiteral("staff-open"));
  ASSERT_TRUE(open->waitForStarted());
  QString openOut;
  const auto openSaid = [&](const char* what) {
    openOut += QString::fromLocal8Bit(open->readAll());
    return openOut.contains(QLatin1String(what)) || open->state() == QProcess::NotRunning;
  };
  ASSERT_TRUE(until([&] { return openSaid("ROAD:open"); }, 120000));
  ASSERT_TRUE(openOut.contains(QStringLiteral("ROAD:open"))) << openOut.toStdString();
  const Run decide = device(QStringLiteral("a"), QStringLiteral("decide"));
  ASSERT_TRUE(decide.done()) << decide.output.toStdString();
  ASSERT_TRUE(until([&] { return openSaid("ROAD:done") && (open->state() == QProcess::NotRunning || open->waitForFinished(100)); }, 180000));
  open->waitForFinished(qirvane::test::kHangBoundMs);
  EXPECT_TRUE(openOut.contains(QStringLiteral("ROAD:done"))) << openOut.toStdString();
  const Run told = device(QStringLiteral("b"), QStringLiteral("staff-decided"));
  ASSERT_TRUE(told.done()) << told.output.toStdString();
  const Run last = device(QStringLiteral("a"), QStringLiteral("owner-last"));
  ASSERT_TRUE(last.done()) << last.output.toStdString();

  auto a = databaseOf(QStringLiteral("a"));
  auto b = databaseOf(QStringLiteral("b"));
  ASSERT_TRUE(a && b);
  for (const QString& table : {QStringLiteral("businesses"), QStringLiteral("parties"), QStringLiteral("khatas"), QStringLiteral("entries"),
                               QStringLiteral("action_approvals"), QStringLiteral("business_members")}) {
    const QStringList ra = rowsOf(*a, table), rb = rowsOf(*b, table);
    EXPECT_EQ(ra.join(QLatin1Char('\n')).toStdString(), rb.join(QLatin1Char('\n')).toStdString()) << table.toStdString();
  }
}

}  // namespace staff_road
}  // namespace qirvane::test
