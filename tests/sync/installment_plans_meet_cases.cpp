// Rows of the meeting table (two_devices_meet_test.cpp runs them) for a khata's
// installment plan replaced on both devices, or replaced on one while the other cancels
// it: each khata keeps one plan on both devices and the backend (none when a cancel
// holds), the installments of that plan alone live, its standing markup the markup of
// that plan, its balance its lines, and each plan's making and cancelling in the history.
// And rows written on one device under several parents the other trashed: they all go
// with their parents, though one meeting takes them together.
#include "core/db/queries/installment_queries.h"
#include "core/repos/installment_repo.h"

#include "two_devices_meet.h"

namespace qirvane::meet_test {
namespace {

using T = TwoDevicesMeetTest;

// What the khata owes before any plan: its principal.
constexpr qint64 kPrincipal = 10000;

// A khata of its own with its principal and a plan of two installments whose markup is 900.
QString addKhataWithPlan(T& t) {
  const QString khata = QStringLiteral("k-plan-%1").arg(++t.khatas);
  t.one.db->transaction([&] {
    auto k = db::KhatasCompanion::insert(khata, t.biz, QStringLiteral("p1"));
    k.khataNo = 300 + t.khatas;
    OutboxTx(*t.one.db).insert<db::KhatasTable>(k);
  });
  AddEntryArgs e;
  e.actorUserId = t.owner;
  e.amountPaisa = kPrincipal;
  e.businessId = t.biz;
  e.date = kMeetDay;
  e.khataId = khata;
  e.type = QStringLiteral("gave");
  e.notify = false;
  EXPECT_EQ(EntryRepo(*t.one.db).addEntry(e).result, LedgerResult::Written);
  PlanArgs a;
  a.actorUserId = t.owner;
  a.businessId = t.biz;
  a.khataId = khata;
  a.markupPaisa = 900;
  a.totalPaisa = kPrincipal + 900;
  a.rows = {{1, kMeetDay.addMonths(1), 5450, 0}, {2, kMeetDay.addMonths(2), 5450, 0}};
  EXPECT_TRUE(InstallmentRepo(*t.one.db).createPlan(OwnerPermissions{}, a).planId);
  return khata;
}

std::optional<db::InstallmentPlan> planOf(Device& d, const QString& khata) { return Phase3Queries(*d.db).planForKhata(khata); }

// The khata's plan replaced by one of three installments charging markup.
void replacePlan(Device& d, T& t, const QString& khata, qint64 markup) {
  const auto plan = planOf(d, khata);
  ASSERT_TRUE(plan);
  PlanArgs a;
  a.actorUserId = t.owner;
  a.markupPaisa = markup;
  a.totalPaisa = kPrincipal + markup;
  const qint64 each = (kPrincipal + markup) / 3;
  a.rows = {{1, kMeetDay.addMonths(1), each, 0}, {2, kMeetDay.addMonths(2), each, 0}, {3, kMeetDay.addMonths(3), kPrincipal + markup - 2 * each, 0}};
  EXPECT_EQ(InstallmentRepo(*d.db).replacePlan(OwnerPermissions{}, *plan, a).result, LedgerResult::Written);
}

// The khata's sale set to principal and its plan replaced with it, as the planner saves
// a new total: the plan's total is the sale's amount and its markup.
void replacePlanAndSale(Device& d, T& t, const QString& khata, qint64 principal, qint64 markup) {
  const auto plan = planOf(d, khata);
  ASSERT_TRUE(plan);
  EditEntryArgs e;
  e.actorUserId = t.owner;
  e.amountPaisa = principal;
  e.date = kMeetDay;
  e.entryId = query::scalar<QString>(d.db->connection(),
                                     QStringLiteral("SELECT id FROM entries WHERE khata_id = ? AND type = 'gave' AND note IS NOT 'Installment profit' "
                                                    "ORDER BY created_at, id LIMIT 1"),
                                     khata);
  e.notify = false;
  ASSERT_EQ(EntryRepo(*d.db).editEntry(e), LedgerResult::Written);
  PlanArgs a;
  a.actorUserId = t.owner;
  a.markupPaisa = markup;
  a.totalPaisa = principal + markup;
  const qint64 each = (principal + markup) / 3;
  a.rows = {{1, kMeetDay.addMonths(1), each, 0}, {2, kMeetDay.addMonths(2), each, 0}, {3, kMeetDay.addMonths(3), principal + markup - 2 * each, 0}};
  EXPECT_EQ(InstallmentRepo(*d.db).replacePlan(OwnerPermissions{}, *plan, a).result, LedgerResult::Written);
}

void trashPlanKhata(Device& d, T& t, const QString& khata) {
  EXPECT_EQ(KhataRepo(*d.db).moveToTrash(khata, t.owner), LedgerResult::Written);
}

// The khata's plan cancelled from the planner: its markup booked back.
void removePlan(Device& d, T& t, const QString& khata) {
  const auto plan = planOf(d, khata);
  ASSERT_TRUE(plan);
  EXPECT_EQ(InstallmentRepo(*d.db).removePlan(OwnerPermissions{}, t.owner, *plan), LedgerResult::Written);
}

// The live employees named Naveed (those of the case that made them).
QStringList liveNaveeds(Device& d) {
  return query::queryMapped<QString>(
      d.db->connection(), QStringLiteral("SELECT id FROM employees WHERE name = 'Naveed' AND deleted_at IS NULL ORDER BY id"),
      [](const sqlite::Statement& st) { return st.text(0); });
}
// No pay line of the case is live under an employee in the trash, on any device.
const char* const kNoPayLineUnderATrashedEmployee =
    "SELECT COUNT(*) = 0 FROM employee_txns t JOIN employees e ON e.id = t.employee_id WHERE e.deleted_at IS NOT NULL AND "
    "t.deleted_at IS NULL";

// The khata's standing markup, and its balance against its lines.
#define PLAN_MARKUP_OF_THE_KHATA                                                                                          \
  "(SELECT COALESCE(SUM(CASE WHEN type = 'gave' AND note = 'Installment profit' THEN amount_paisa WHEN type = 'received' " \
  "AND settlement = 'markup' THEN -amount_paisa ELSE 0 END), 0) FROM entries WHERE khata_id = ?1 AND deleted_at IS NULL)"
#define PLAN_BALANCE_IS_ITS_LINES                                                                                           \
  "(SELECT balance_paisa FROM khatas WHERE id = ?1) = (SELECT COALESCE(SUM(CASE type WHEN 'gave' THEN amount_paisa WHEN " \
  "'received' THEN -amount_paisa ELSE 0 END), 0) FROM entries WHERE khata_id = ?1 AND deleted_at IS NULL)"
// No installment is live under a plan that is not, none is gone under a live one, and no
// plan is live but cancelled.
#define PLAN_INSTALLMENTS_FOLLOW_THEIR_PLANS                                                                                    \
  "NOT EXISTS (SELECT 1 FROM installments i JOIN installment_plans p ON p.id = i.plan_id WHERE p.khata_id = ?1 AND "          \
  "(i.deleted_at IS NULL) != (p.deleted_at IS NULL)) AND NOT EXISTS (SELECT 1 FROM installment_plans WHERE khata_id = ?1 " \
  "AND (deleted_at IS NULL) != (status = 'active'))"

// One live plan of three installments, the markup standing that plan's (its total less the principal).
const char* const kOnePlanKept =
    "SELECT (SELECT COUNT(*) FROM installment_plans WHERE khata_id = ?1 AND deleted_at IS NULL AND status = 'active') = 1 AND "
    "(SELECT COUNT(*) FROM installments i JOIN installment_plans p ON p.id = i.plan_id WHERE p.khata_id = ?1 AND i.deleted_at IS NULL) = 3 AND "
    PLAN_INSTALLMENTS_FOLLOW_THEIR_PLANS " AND " PLAN_MARKUP_OF_THE_KHATA
    " = (SELECT total_paisa - 10000 FROM installment_plans WHERE khata_id = ?1 AND deleted_at IS NULL) AND " PLAN_BALANCE_IS_ITS_LINES;
// One live plan of three installments, written with the sale that stands: its total is
// that sale's amount and the markup standing.
const char* const kOnePlanOfTheSaleKept =
    "SELECT (SELECT COUNT(*) FROM installment_plans WHERE khata_id = ?1 AND deleted_at IS NULL AND status = 'active') = 1 AND "
    "(SELECT COUNT(*) FROM installments i JOIN installment_plans p ON p.id = i.plan_id WHERE p.khata_id = ?1 AND i.deleted_at IS NULL) = 3 AND "
    PLAN_INSTALLMENTS_FOLLOW_THEIR_PLANS " AND " PLAN_MARKUP_OF_THE_KHATA
    " = (SELECT total_paisa FROM installment_plans WHERE khata_id = ?1 AND deleted_at IS NULL) - (SELECT amount_paisa FROM entries WHERE "
    "khata_id = ?1 AND type = 'gave' AND note IS NOT 'Installment profit' AND deleted_at IS NULL ORDER BY created_at, id LIMIT 1) AND "
    PLAN_BALANCE_IS_ITS_LINES;
// No live plan, no live installment, no markup standing.
const char* const kNoPlanKept =
    "SELECT (SELECT COUNT(*) FROM installment_plans WHERE khata_id = ?1 AND deleted_at IS NULL) = 0 AND "
    "(SELECT COUNT(*) FROM installments i JOIN installment_plans p ON p.id = i.plan_id WHERE p.khata_id = ?1 AND i.deleted_at IS NULL) = 0 AND "
    PLAN_INSTALLMENTS_FOLLOW_THEIR_PLANS " AND " PLAN_MARKUP_OF_THE_KHATA " = 0 AND " PLAN_BALANCE_IS_ITS_LINES;

QStringList liveIdsThere(T& t, const QString& table, const QString& column, const QStringList& of) {
  QStringList out;
  for (const QString& id : of) {
    out += query::queryMapped<QString>(
        t.store->db(),
        QStringLiteral("SELECT row_id FROM \"rest_%1\" WHERE json_extract(body, '$.%2') = ? AND json_extract(body, '$.deleted_at') IS NULL "
                       "ORDER BY row_id")
            .arg(table, column),
        [](const sqlite::Statement& st) { return st.text(0); }, id);
  }
  out.sort();
  return out;
}

QStringList liveIdsHere(Device& d, const QString& table, const QString& column, const QStringList& of) {
  QStringList out;
  for (const QString& id : of)
    out += query::queryMapped<QString>(
        d.db->connection(), QStringLiteral("SELECT id FROM \"%1\" WHERE \"%2\" = ? AND deleted_at IS NULL ORDER BY id").arg(table, column),
        [](const sqlite::Statement& st) { return st.text(0); }, id);
  out.sort();
  return out;
}

// Once the devices met: the backend holds the khata's live plans and installments as the
// devices do, and every device's history holds the making of each plan and entry of the
// khata and the cancelling of each plan cancelled.
void checkBackendAndHistory(T& t, const QString& khata) {
  const QStringList plans = query::queryMapped<QString>(
      t.one.db->connection(), QStringLiteral("SELECT id FROM installment_plans WHERE khata_id = ? ORDER BY id"),
      [](const sqlite::Statement& st) { return st.text(0); }, khata);
  EXPECT_EQ(liveIdsThere(t, QStringLiteral("installment_plans"), QStringLiteral("khata_id"), {khata}).join(QLatin1Char(',')).toStdString(),
            liveIdsHere(t.one, QStringLiteral("installment_plans"), QStringLiteral("khata_id"), {khata}).join(QLatin1Char(',')).toStdString())
      << "backend plans";
  EXPECT_EQ(liveIdsThere(t, QStringLiteral("installments"), QStringLiteral("plan_id"), plans).join(QLatin1Char(',')).toStdString(),
            liveIdsHere(t.one, QStringLiteral("installments"), QStringLiteral("plan_id"), plans).join(QLatin1Char(',')).toStdString())
      << "backend installments";
  for (Device* d : {&t.one, &t.two}) {
    SCOPED_TRACE(d == &t.one ? "history on device one" : "history on device two");
    EXPECT_EQ(T::number(*d,
                        QStringLiteral("SELECT COUNT(*) FROM installment_plans p WHERE p.khata_id = ? AND (NOT EXISTS (SELECT 1 FROM edit_logs l "
                                       "WHERE l.table_name = 'installment_plans' AND l.row_id = p.id AND l.action = 'create') OR "
                                       "(p.deleted_at IS NOT NULL AND NOT EXISTS (SELECT 1 FROM edit_logs l WHERE l.table_name = "
                                       "'installment_plans' AND l.row_id = p.id AND l.action = 'delete')))"),
                        khata),
              0)
        << "a plan whose making or cancelling the history does not hold";
    EXPECT_EQ(T::number(*d,
                        QStringLiteral("SELECT COUNT(*) FROM entries e WHERE e.khata_id = ? AND NOT EXISTS (SELECT 1 FROM edit_logs l WHERE "
                                       "l.table_name = 'entries' AND l.row_id = e.id AND l.action = 'create')"),
                        khata),
              0)
        << "an entry whose making the history does not hold";
  }
}

}  // namespace

std::vector<MeetCase> installmentPlanMeetCases() {
  const QString khatas = QStringLiteral("khatas");
  return {
      {"a khata's plan replaced on both", khatas, addKhataWithPlan, [](T& t, const QString& k) { replacePlan(t.one, t, k, 500); },
       [](T& t, const QString& k) { replacePlan(t.two, t, k, 300); }, true, -1, kOnePlanKept, checkBackendAndHistory},
      {"a khata's plan replaced on both, the one here with more markup than before", khatas, addKhataWithPlan,
       [](T& t, const QString& k) { replacePlan(t.one, t, k, 1500); }, [](T& t, const QString& k) { replacePlan(t.two, t, k, 0); }, true, -1,
       kOnePlanKept, checkBackendAndHistory},
      {"a khata's plan replaced twice here with a sync between, once there", khatas, addKhataWithPlan,
       [](T& t, const QString& k) {
         replacePlan(t.one, t, k, 500);
         ASSERT_TRUE(await(t.one.engine->syncNow(), 60000).ok());
         replacePlan(t.one, t, k, 700);
       },
       [](T& t, const QString& k) { replacePlan(t.two, t, k, 300); }, true, -1, kOnePlanKept, checkBackendAndHistory},
      // A cancel holds against a replacement made apart, as a trash against an edit.
      {"a khata's plan replaced here, cancelled there", khatas, addKhataWithPlan, [](T& t, const QString& k) { replacePlan(t.one, t, k, 500); },
       [](T& t, const QString& k) { removePlan(t.two, t, k); }, true, -1, kNoPlanKept, checkBackendAndHistory},
      {"a khata's plan cancelled here, replaced there", khatas, addKhataWithPlan, [](T& t, const QString& k) { removePlan(t.one, t, k); },
       [](T& t, const QString& k) { replacePlan(t.two, t, k, 500); }, true, -1, kNoPlanKept, checkBackendAndHistory},
      // Two replacements the backend stamps within one second: the plan kept is the one
      // written with the sale that stands, whichever device synced first.
      {"a khata's plan replaced on both with a new total", khatas, addKhataWithPlan,
       [](T& t, const QString& k) { replacePlanAndSale(t.one, t, k, 12000, 500); },
       [](T& t, const QString& k) { replacePlanAndSale(t.two, t, k, 15000, 300); }, true, -1, kOnePlanOfTheSaleKept, checkBackendAndHistory},
      // A khata in the trash keeps its rows live, to come back with it: with one plan.
      {"a khata's plan replaced on both, the khata then trashed here", khatas, addKhataWithPlan,
       [](T& t, const QString& k) {
         replacePlan(t.one, t, k, 500);
         trashPlanKhata(t.one, t, k);
       },
       [](T& t, const QString& k) { replacePlan(t.two, t, k, 300); }, false, -1, kOnePlanKept, checkBackendAndHistory},
      {"a khata's plan replaced on both, the khata then trashed there", khatas, addKhataWithPlan,
       [](T& t, const QString& k) { replacePlan(t.one, t, k, 500); },
       [](T& t, const QString& k) {
         replacePlan(t.two, t, k, 300);
         trashPlanKhata(t.two, t, k);
       },
       false, -1, kOnePlanKept, checkBackendAndHistory},
      // Both cancel it: its markup is booked back once.
      {"a khata's plan cancelled on both", khatas, addKhataWithPlan, [](T& t, const QString& k) { removePlan(t.one, t, k); },
       [](T& t, const QString& k) { removePlan(t.two, t, k); }, true, -1, kNoPlanKept, checkBackendAndHistory},
      {"pay lines written there for two employees deleted here", QStringLiteral("employees"),
       [](T& t) {
         const QString first = t.addEmployee(t.one);
         t.addEmployee(t.one);
         return first;
       },
       [](T& t, const QString&) {
         for (const QString& e : liveNaveeds(t.one)) t.trashEmployee(t.one, e);
       },
       [](T& t, const QString&) {
         for (const QString& e : liveNaveeds(t.two)) t.addPayLineFor(t.two, e);
       },
       false, -1, kNoPayLineUnderATrashedEmployee},
  };
}

}  // namespace qirvane::meet_test
