#include "core/sync/installment_plans_meeting.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>

#include "core/db/app_db.h"
#include "core/db/queries/installment_queries.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/redesign_home_queries.h"
#include "core/db/query.h"
#include "core/repos/installment_repo.h"
#include "core/repos/member_rights.h"
#include "core/repos/repo_base.h"
#include "core/util/payload.h"
#include "core/util/time_util.h"
#include "core/util/uuid.h"
#include "db/tables/entries.h"
#include "db/tables/installment_plans.h"
#include "db/tables/installments.h"

namespace qirvane::sync {

// Named, not anonymous: the build may join this file with others of the sync layer.
namespace plans_met {

const QString kMeetPlans = QStringLiteral("installment_plans");
const QString kMeetInstallments = QStringLiteral("installments");
const QString kMeetEntries = QStringLiteral("entries");
const QString kMeetEditLogs = QStringLiteral("edit_logs");

struct PlanRow {
  QString id, createdBy;
  qint64 created = 0, updated = 0;
  std::optional<qint64> stamp;  // the backend's, in whole seconds
  bool live = false;            // not in the trash and not cancelled
};

struct EndLine {
  QString id, plan, actor;
  qint64 at = 0;
};

// The cancel line the meeting writes for a plan it cancels: one on every device.
QString meetingLineId(const QString& planId) { return derivedId(QStringLiteral("installment-plan-met"), planId); }

// A history line written alike on every device: its id and time come from the rows.
void writeLine(AppDb& db, const QString& id, const QString& business, const QString& table, const QString& row, const QString& actor,
               const QString& action, const Payload& after, qint64 at) {
  db.connection().run(QStringLiteral("INSERT OR REPLACE INTO edit_logs (id, business_id, table_name, row_id, actor_user_id, action, "
                                     "before_json, after_json, at, client_created_at) VALUES (?, ?, ?, ?, ?, ?, NULL, ?, ?, ?)"),
                      id, business, table, row, actor, action, after.toString(), at, at);
  Payload p;
  p.set(QStringLiteral("id"), id)
      .set(QStringLiteral("business_id"), business)
      .set(QStringLiteral("table_name"), table)
      .set(QStringLiteral("row_id"), row)
      .set(QStringLiteral("actor_user_id"), actor)
      .set(QStringLiteral("action"), action)
      .set(QStringLiteral("after"), after)
      .set(QStringLiteral("at"), isoUtc(fromUnixSeconds(at)))
      .set(QStringLiteral("client_created_at"), isoUtc(fromUnixSeconds(at)));
  OutboxTx(db, OutboxTx::Checks::program).queueOutbox(kMeetEditLogs, id, p);
}

// Cancels the plan as a cancel does: "cancelled", it and its live installments in the
// trash under one stamp, and its cancel line.
void cancelPlan(AppDb& db, const QString& business, const QString& planId, const QString& by, qint64 at) {
  const QDateTime when = fromUnixSeconds(at);
  // The meeting's own step: it writes under a khata in the trash too.
  OutboxTx tx(db, OutboxTx::Checks::program);
  db::InstallmentPlansCompanion c;
  c.id = planId;
  c.status = QStringLiteral("cancelled");
  c.deletedAt = std::optional<QDateTime>(when);
  c.deletedBy = std::optional<QString>(by);
  c.updatedAt = when;
  tx.update<db::InstallmentPlansTable>(c);
  for (const db::Installment& i : Phase3Queries(db).installmentsOfPlan(planId)) {
    db::InstallmentsCompanion d;
    d.id = i.id();
    d.deletedAt = std::optional<QDateTime>(when);
    d.deletedBy = std::optional<QString>(by);
    d.updatedAt = when;
    tx.update<db::InstallmentsTable>(d);
  }
  Payload after;
  after.set("status", "cancelled");
  writeLine(db, meetingLineId(planId), business, kMeetPlans, planId, by, QStringLiteral("delete"), after, at);
}

// The markup the plan charged: its own "Installment profit" entry while live.
qint64 markupOf(AppDb& db, const QString& khata, const PlanRow& plan) {
  if (const auto named = query::scalarOpt<qint64>(
          db.connection(), QStringLiteral("SELECT amount_paisa FROM entries WHERE id = ? AND deleted_at IS NULL"),
          installmentMarkupEntryId(plan.id)))
    return *named;
  // A plan made before its markup entry was named after it: the one its maker charged in
  // the seconds it was made.
  return query::scalarOpt<qint64>(db.connection(),
                                  QStringLiteral("SELECT amount_paisa FROM entries WHERE khata_id = ? AND type = 'gave' AND "
                                                 "note = 'Installment profit' AND deleted_at IS NULL AND created_by IS ? AND "
                                                 "created_at BETWEEN ? AND ? + 2 ORDER BY created_at, id LIMIT 1"),
                                  khata, plan.createdBy, plan.created, plan.created)
      .value_or(0);
}

qint64 standingMarkup(AppDb& db, const QString& khata) {
  return query::scalar<qint64>(db.connection(),
                               QStringLiteral("SELECT COALESCE(SUM(CASE WHEN type = 'gave' AND note = 'Installment profit' THEN amount_paisa "
                                              "WHEN type = 'received' AND settlement = 'markup' THEN -amount_paisa ELSE 0 END), 0) "
                                              "FROM entries WHERE khata_id = ? AND deleted_at IS NULL"),
                               khata);
}

// The khata's one entry of the meeting's markup: what brings its standing markup to the
// markup of the plan kept. Two devices that write it apart write one row; each meeting of
// the khata figures it again from the other markup entries as they stand, so the copy
// that lands last is set right by the next.
QString markupFixId(const QString& khata) { return derivedId(QStringLiteral("installment-plans-met-markup"), khata); }

// Sets the khata's markup entry so that its standing markup is want: made only by a
// meeting that cancelled a plan (start); one made before is set again, and goes to the
// trash when nothing is left to set. Answers whether it wrote.
bool settleMarkup(AppDb& db, const QString& business, const QString& khata, qint64 want, bool start, const QString& by, qint64 at) {
  const QString id = markupFixId(khata);
  std::optional<qint64> own;  // its signed amount, when there
  bool live = false;
  {
    auto st = db.connection().prepare(QStringLiteral(
        "SELECT CASE WHEN type = 'received' THEN -amount_paisa ELSE amount_paisa END, deleted_at IS NULL FROM entries WHERE id = ?"));
    st->bindAll(id);
    if (st->step()) {
      own = st->i64(0);
      live = st->i64(1) != 0;
    }
    st->reset();
  }
  const qint64 target = want - (standingMarkup(db, khata) - (live ? *own : 0));
  if (!own && (!start || target == 0)) return false;
  if (own && (live ? *own == target : target == 0)) return false;
  const QDateTime when = fromUnixSeconds(at);
  const QDateTime day = localMidnight(when);
  const bool back = target < 0;
  const qint64 amount = back ? -target : target;
  if (!own) {
    db::EntriesCompanion e =
        db::EntriesCompanion::insert(id, business, khata, back ? QStringLiteral("received") : QStringLiteral("gave"), amount, day);
    e.createdAt = when;
    e.createdBy = std::optional<QString>(by);
    e.updatedAt = when;
    e.clientCreatedAt = when;
    Payload after;
    after.set("type", back ? "received" : "gave").set("amount_paisa", amount).set("entry_date", dateOnly(day));
    if (back) {
      e.settlement = std::optional<QString>(QStringLiteral("markup"));
      after.set("settlement", "markup");
    } else {
      e.note = std::optional<QString>(QStringLiteral("Installment profit"));
      after.set("note", "Installment profit");
    }
    OutboxTx(db, OutboxTx::Checks::program).insert<db::EntriesTable>(e);
    writeLine(db, madeLogIdFor(kMeetEntries, id), business, kMeetEntries, id, by, QStringLiteral("create"), after, at);
    return true;
  }
  db::EntriesCompanion e;
  e.id = id;
  e.updatedAt = when;
  if (target == 0) {
    e.deletedAt = std::optional<QDateTime>(when);
    e.deletedBy = std::optional<QString>(by);
  } else {
    e.type = back ? QStringLiteral("received") : QStringLiteral("gave");
    e.amountPaisa = amount;
    e.settlement = back ? std::optional<QString>(QStringLiteral("markup")) : std::nullopt;
    e.note = back ? std::nullopt : std::optional<QString>(QStringLiteral("Installment profit"));
    e.deletedAt = std::optional<QDateTime>();
    e.deletedBy = std::optional<QString>();
  }
  OutboxTx(db, OutboxTx::Checks::program).update<db::EntriesTable>(e);
  return true;
}

bool pendingUnder(AppDb& db, const QString& khata) {
  return query::scalar<qint64>(db.connection(),
                               QStringLiteral("SELECT EXISTS(SELECT 1 FROM outbox o WHERE (o.table_name = 'installment_plans' AND o.row_id IN "
                                              "(SELECT id FROM installment_plans WHERE khata_id = ?1)) OR (o.table_name = 'installments' AND "
                                              "o.row_id IN (SELECT i.id FROM installments i JOIN installment_plans p ON p.id = i.plan_id "
                                              "WHERE p.khata_id = ?1)))"),
                               khata) == 1;
}

// Meets the plans of one khata. Answers the tables written.
QStringList meetKhata(AppDb& db, const QString& khata, const QString& actor) {
  std::optional<QString> business;
  {
    auto st = db.connection().prepare(QStringLiteral("SELECT business_id FROM khatas WHERE id = ?"));
    st->bindAll(khata);
    if (st->step()) business = st->text(0);
    st->reset();
  }
  // A khata in the trash keeps its rows live, to come back with them: its plans meet as
  // those of a live khata, so that it comes back with one.
  if (!business) return {};
  if (!memberMayWrite(db, *business, actor, QStringLiteral("manage_installments"))) return {};
  if (pendingUnder(db, khata)) return {};  // met once its own changes are sent
  const QList<PlanRow> plans = query::queryMapped<PlanRow>(
      db.connection(),
      QStringLiteral("SELECT id, coalesce(created_by, ''), created_at, updated_at, server_updated_at, "
                     "deleted_at IS NULL AND status != 'cancelled' FROM installment_plans WHERE khata_id = ? ORDER BY id"),
      [](const sqlite::Statement& s) {
        return PlanRow{s.text(0), s.text(1), s.i64(2), s.i64(3), s.isNull(4) ? std::nullopt : std::optional<qint64>(s.i64(4)), s.i64(5) != 0};
      },
      khata);

  // A cancel holds: the plans that replaced a cancelled plan while apart go with it.
  QSet<QString> held;
  QHash<QString, EndLine> heldBy;  // plan held -> the cancel that holds it
  if (memberMayWrite(db, *business, actor, QStringLiteral("view_logs"))) {
    QStringList ids;
    for (const PlanRow& p : plans) ids << p.id;
    QList<EndLine> lines;
    for (qsizetype from = 0; from < ids.size(); from += 400) {
      const QStringList some = ids.mid(from, 400);
      auto st = db.connection().prepare(QStringLiteral("SELECT id, row_id, coalesce(actor_user_id, ''), at FROM edit_logs WHERE table_name = "
                                                       "'installment_plans' AND action = 'delete' AND row_id IN (%1) ORDER BY at, id")
                                            .arg(query::placeholders(some.size())));
      for (int i = 0; i < some.size(); ++i) st->bind(i + 1, some[i]);
      while (st->step()) lines.append({st->text(0), st->text(1), st->text(2), st->i64(3)});
      st->reset();
    }
    QSet<QString> lineIds;
    for (const EndLine& l : lines) lineIds.insert(l.id);
    QHash<QString, QStringList> replacedBy;  // plan -> the plans that replaced it
    QSet<QString> replacements;             // the ids of the replacements' cancel lines
    for (const PlanRow& old : plans)
      for (const PlanRow& next : plans) {
        const QString line = installmentReplacedLineId(old.id, next.id);
        if (old.id == next.id || !lineIds.contains(line)) continue;
        replacedBy[old.id] << next.id;
        replacements.insert(line);
      }
    for (const EndLine& l : lines) {
      // A cancel the meeting wrote holds nothing: the plan that replaced the one it
      // cancelled on another device meanwhile meets the others as any live plan.
      if (replacements.contains(l.id) || l.id == meetingLineId(l.plan)) continue;
      // A cancel: every plan that descends from the plan by replacements is held by it.
      QStringList walk = replacedBy.value(l.plan);
      while (!walk.isEmpty()) {
        const QString p = walk.takeFirst();
        if (held.contains(p)) continue;
        held.insert(p);
        heldBy.insert(p, l);
        walk += replacedBy.value(p);
      }
    }
  }

  // Of the live plans left, the one the backend took last.
  QList<int> left;
  QStringList cancel;
  for (int i = 0; i < plans.size(); ++i) {
    if (!plans[i].live) continue;
    if (held.contains(plans[i].id)) cancel << plans[i].id;
    else left << i;
  }
  std::optional<int> kept;
  if (!left.isEmpty()) {
    // A plan the backend has not stamped yet is met once its copy is back.
    if (left.size() > 1)
      for (const int i : left)
        if (!plans[i].stamp) return {};
    // Two the backend took within one second (as the devices keep its stamps): the one
    // written with the khata's sale as it stands (its total that sale's amount and its
    // markup), which every device holds alike once both are pulled; then the id.
    const QHash<int, bool> withTheSale = [&] {
      QHash<int, bool> out;
      const auto sale = RedesignHomeQueries(db).principalGaveEntry(khata);
      for (const int i : left) {
        const auto total = query::scalarOpt<qint64>(db.connection(), QStringLiteral("SELECT total_paisa FROM installment_plans WHERE id = ?"), plans[i].id);
        out.insert(i, sale && total && *total - markupOf(db, khata, plans[i]) == sale->amountPaisa());
      }
      return out;
    }();
    kept = *std::max_element(left.begin(), left.end(), [&](int a, int b) {
      if (*plans[a].stamp != *plans[b].stamp) return *plans[a].stamp < *plans[b].stamp;
      if (withTheSale.value(a) != withTheSale.value(b)) return withTheSale.value(b);
      return plans[a].id < plans[b].id;
    });
    for (const int i : left)
      if (i != *kept) cancel << plans[i].id;
  }
  const bool fixed = query::scalar<qint64>(db.connection(), QStringLiteral("SELECT COUNT(*) FROM entries WHERE id = ?"), markupFixId(khata)) > 0;
  if (cancel.isEmpty() && !fixed) return {};
  std::sort(cancel.begin(), cancel.end());

  // One stamp for the meeting's writes: the latest of the khata's plans and of the
  // cancels that hold.
  qint64 stamp = 0;
  for (const PlanRow& p : plans) stamp = std::max(stamp, p.updated);
  for (const QString& p : cancel)
    if (heldBy.contains(p)) stamp = std::max(stamp, heldBy.value(p).at);
  QStringList wrote;
  if (!cancel.isEmpty()) wrote << kMeetPlans << kMeetInstallments << kMeetEditLogs;
  for (const QString& p : cancel) cancelPlan(db, *business, p, heldBy.contains(p) ? heldBy.value(p).actor : plans[*kept].createdBy, stamp);
  QString by = kept ? plans[*kept].createdBy : heldBy.value(cancel.value(0)).actor;
  if (by.isEmpty()) by = actor;
  if (settleMarkup(db, *business, khata, kept ? markupOf(db, khata, plans[*kept]) : 0, !cancel.isEmpty(), by, stamp))
    wrote << kMeetEntries << kMeetEditLogs;
  if (wrote.isEmpty()) return {};
  wrote << QStringLiteral("khatas");
  // The khata's balance from its lines, and the kept plan's installments from its payments.
  Phase1Queries(db).recomputeBalancesForKhata(khata);
  Phase3Queries(db).reconcileInstallmentsForKhata(khata);
  return wrote;
}

}  // namespace plans_met

QStringList meetInstallmentPlans(AppDb& db, const QStringList& planIds, const QString& actorUserId) {
  QStringList khatas;
  for (qsizetype from = 0; from < planIds.size(); from += 400) {
    const QStringList some = planIds.mid(from, 400);
    auto st = db.connection().prepare(
        QStringLiteral("SELECT DISTINCT khata_id FROM installment_plans WHERE id IN (%1) ORDER BY khata_id").arg(query::placeholders(some.size())));
    for (int i = 0; i < some.size(); ++i) st->bind(i + 1, some[i]);
    while (st->step()) khatas << st->text(0);
    st->reset();
  }
  khatas.removeDuplicates();
  QStringList wrote;
  for (const QString& k : khatas) wrote += plans_met::meetKhata(db, k, actorUserId);
  wrote.removeDuplicates();
  return wrote;
}

}  // namespace qirvane::sync
