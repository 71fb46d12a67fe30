/*
 * Closes a khata as paid, with a discount or as a loss, reopens it, and gives a discount on one
 * that stays open. Each operation reads the khata again inside one action and compares its balance
 * with what the caller expects, so a balance that moved meanwhile throws instead of being settled
 * wrongly. What is forgiven is booked as a received entry carrying a settlement word, called a
 * marker here. The closes write their entries first and then hand the ids to recordClose, whose
 * edit log tells a later reopen which markers to trash.
 */
#include "core/khata/khata_settlement.h"

#include <QSet>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/phase1_queries.h"
#include "core/repos/entry_repo.h"
#include "core/repos/expense_category_repo.h"
#include "core/repos/expense_repo.h"
#include "core/repos/khata_repo.h"
#include "core/repos/money_db.h"
#include "core/repos/repo_base.h"
#include "core/util/errors.h"
#include "core/util/payload.h"
#include "core/util/time_util.h"

namespace qirvane::khata {

namespace {

// The query in lastCloseRecord spells this key out in its JSON path, so the two must change
// together, or reopen would no longer find the records.
const QString kMarkers = QStringLiteral("close_marker_ids");
const QString kExpenses = QStringLiteral("close_expense_ids");

// Turns a refused entry into an exception, which leaves the surrounding action before any later
// step runs. A Written result without an id is refused too, since the callers need the id.
QString written(const AddEntryResult& r) {
  if (r.result != LedgerResult::Written || !r.id)
    throw AppError::withCode(QStringLiteral("entry_refused"), ledgerResultCode(r.result));
  return *r.id;
}

Payload::Json idArray(const QStringList& ids) {
  Payload::Json a = Payload::Json::array();
  for (const auto& id : ids) a.push_back(id.toStdString());
  return a;
}

// A missing key or a value that is not an array gives an empty list, and elements that are not
// strings are skipped.
QStringList idList(const Payload& p, const QString& key) {
  QStringList out;
  const auto it = p.json().find(key.toStdString());
  if (it == p.json().end() || !it->is_array()) return out;
  for (const auto& v : *it)
    if (v.is_string()) out << QString::fromStdString(v.get<std::string>());
  return out;
}

// An expense already in the trash does not count.
bool liveExpense(AppDb& db, const QString& id) {
  return query::scalar<qint64>(db.connection(),
                               QStringLiteral("SELECT COUNT(id) FROM expenses WHERE id = ? AND deleted_at IS NULL"), id) > 0;
}

}  // namespace

// If the screen showed 5000 and a payment of 1000 arrived since, the balance is 4000 and the
// exception carries 4000, so the caller can show the new figure.
db::Khata KhataSettlement::liveKhataWithBalance(const QString& khataId, qint64 expected) {
  const auto k = Phase1Queries(r_.db).getKhata(khataId);
  if (!k) throw AppError::withCode(QStringLiteral("not_found"));
  if (k->balancePaisa() != expected) throw KhataBalanceChanged(k->balancePaisa());
  return *k;
}

// The settlement word keeps this entry from being taken for the khata's advance, because
// openingEntriesOf skips entries that have one.
QString KhataSettlement::addSettlement(const QString& actor, const db::Khata& k, const std::optional<QString>& deviceId,
                                       qint64 amount, const QString& settlement, const QDateTime& at) {
  AddEntryArgs e;
  e.actorUserId = actor;
  e.amountPaisa = amount;
  e.businessId = k.businessId();
  e.sourceDeviceId = deviceId;
  e.date = at;
  e.khataId = k.id();
  e.type = QStringLiteral("received");
  e.settlement = settlement;
  e.notify = false;
  return written(r_.entries.addEntry(e));
}

// The khata passed in must be the one read before the close, because its status goes into the log
// as the earlier state.
void KhataSettlement::recordClose(const db::Khata& khata, const QString& actor, const QString& reason,
                                  const CloseRecord& rec) {
  Payload extras;
  if (!rec.markerIds.isEmpty()) extras.json()[kMarkers.toStdString()] = idArray(rec.markerIds);
  if (!rec.expenseIds.isEmpty()) extras.json()[kExpenses.toStdString()] = idArray(rec.expenseIds);
  const LedgerResult res = r_.khatas.setClosed(khata.id(), actor, true, reason,
                                               extras.json().empty() ? std::nullopt : std::optional<Payload>(extras));
  if (res != LedgerResult::Written) throw AppError::withCode(QStringLiteral("close_refused"), ledgerResultCode(res));
  // The close's own record, kept even when the lists are empty: a later reopen takes
  // back exactly these rows.
  Payload after;
  after.set("status", "closed").set("close_reason", reason);
  // An empty array still counts as a record. A khata closed as paid thus has a record with no
  // markers, and reopen does not go on to guess them from the closing time.
  after.json()[kMarkers.toStdString()] = idArray(rec.markerIds);
  after.json()[kExpenses.toStdString()] = idArray(rec.expenseIds);
  OutboxTx(r_.db).writeEditLog(EditLogArgs{QStringLiteral("edit"), actor, khata.businessId(), khata.id(),
                                           QStringLiteral("khatas"), Payload().set("status", khata.status()), after,
                                           std::nullopt});
}

bool KhataSettlement::closeAsPaid(const QString& actor, const QString& khataId) {
  return r_.db.asOneAction([&]() -> bool {
    const auto k = Phase1Queries(r_.db).getKhata(khataId);
    if (!k) return false;
    // A negative balance is refused as well as a positive one.
    if (k->balancePaisa() != 0) throw KhataBalanceChanged(k->balancePaisa());
    recordClose(*k, actor, QStringLiteral("paid"), {});
    return true;
  });
}

// None does not mean failure: it is returned when nothing was due, and also when the payment
// covered the whole balance and no discount was needed.
std::optional<QString> KhataSettlement::closeWithDiscount(const DiscountClose& a) {
  if (a.balancePaisa < 1) return std::nullopt;
  return r_.db.asOneAction([&]() -> std::optional<QString> {
    const db::Khata k = liveKhataWithBalance(a.khataId, a.balancePaisa);
    const QDateTime now = money::nowSeconds();
    // The payment is held between 0 and the balance. With 5000 due, 4500 received leaves a
    // discount of 500 and the reason "discount"; 6000 is cut to 5000, leaves nothing and closes as
    // "paid".
    const qint64 received = std::clamp<qint64>(a.receivedPaisa, 0, a.balancePaisa);
    if (received > 0) {
      AddEntryArgs p;
      p.actorUserId = a.actorUserId;
      p.amountPaisa = received;
      p.businessId = k.businessId();
      p.sourceDeviceId = a.deviceId;
      p.date = now;
      p.khataId = k.id();
      p.type = QStringLiteral("received");
      p.paymentType = a.paymentType;
      p.legs = a.legs && !a.legs->isEmpty() ? a.legs : std::nullopt;
      written(r_.entries.addEntry(p));
    }
    const qint64 rest = a.balancePaisa - received;
    std::optional<QString> discountId;
    if (rest >= 1) discountId = addSettlement(a.actorUserId, k, a.deviceId, rest, QStringLiteral("discount"), now);
    CloseRecord rec;
    // The payment's id is not recorded, so a reopen takes back the discount but keeps the money
    // received.
    if (discountId) rec.markerIds << *discountId;
    recordClose(k, a.actorUserId, rest < 1 ? QStringLiteral("paid") : QStringLiteral("discount"), rec);
    return discountId;
  });
}

std::optional<QString> KhataSettlement::closeAsLoss(const LossClose& a) {
  if (a.balancePaisa < 1) return std::nullopt;
  return r_.db.asOneAction([&]() -> std::optional<QString> {
    const db::Khata k = liveKhataWithBalance(a.khataId, a.balancePaisa);
    const QDateTime now = money::nowSeconds();
    const QString lossId = addSettlement(a.actorUserId, k, a.deviceId, a.balancePaisa, QStringLiteral("loss"), now);
    CloseRecord rec;
    rec.markerIds << lossId;
    // The loss entry is written either way; the expense needs the caller's wish and both
    // repositories. It is given lossId, and reopen derives the expense's id from that same marker.
    if (a.recordExpense && r_.expenses && r_.categories) {
      const auto category = r_.categories->ensureKhataLossCategory(k.businessId(), a.actorUserId);
      const auto expense = r_.expenses->addKhataLoss(a.actorUserId, a.balancePaisa, k.businessId(), category, now, lossId,
                                                     a.partyName + QStringLiteral(" · ") + k.name());
      if (expense) rec.expenseIds << *expense;
    }
    recordClose(k, a.actorUserId, QStringLiteral("loss"), rec);
    return lossId;
  });
}

// Takes the newest log that holds a marker list, so after several closes the latest one counts.
// Edits of the khata logged without such a list are passed over, and json_valid keeps malformed
// text out. None is also returned when the text does not parse as a payload.
std::optional<KhataSettlement::CloseRecord> KhataSettlement::lastCloseRecord(const QString& khataId) {
  const auto text = query::scalarOpt<QString>(
      r_.db.connection(),
      QStringLiteral("SELECT after_json FROM edit_logs WHERE table_name = 'khatas' AND row_id = ? "
                     "AND json_valid(after_json) AND json_type(after_json, '$.close_marker_ids') = 'array' "
                     "ORDER BY at DESC, client_created_at DESC, rowid DESC LIMIT 1"),
      khataId);
  if (!text) return std::nullopt;
  const auto p = Payload::tryParse(text->toUtf8());
  if (!p) return std::nullopt;
  return CloseRecord{idList(*p, kMarkers), idList(*p, kExpenses)};
}

// False means nothing was changed: the khata was not found, or a loss expense would have to be
// trashed without the right to do so. A refusal by a repository throws instead.
bool KhataSettlement::reopen(const QString& actor, bool mayTrashExpenses, const QString& khataId) {
  return r_.db.asOneAction([&]() -> bool {
    const auto k = Phase1Queries(r_.db).getKhata(khataId);
    if (!k) return false;
    QSet<QString> closeIds;
    if (const auto rec = lastCloseRecord(khataId)) {
      closeIds = QSet<QString>(rec->markerIds.begin(), rec->markerIds.end());
    } else if (k->closedAt()) {
      // A khata closed where no record was kept: the settlement entries its close wrote
      // in the same moment.
      const qint64 closed = toUnixSeconds(*k->closedAt());
      // The window runs from 60 seconds before the close to 1 second after it, as the entries are
      // written shortly before the khata is marked closed. A close at second 1000 matches entries
      // created from 940 to 1001.
      const QStringList ids = query::queryMapped<QString>(
          r_.db.connection(),
          QStringLiteral("SELECT id FROM entries WHERE khata_id = ? AND deleted_at IS NULL AND settlement IN "
                         "('discount', 'loss') AND client_created_at BETWEEN ? AND ?"),
          [](const sqlite::Statement& s) { return s.text(0); }, khataId, closed - 60, closed + 1);
      closeIds = QSet<QString>(ids.begin(), ids.end());
    }
    // Ids from the record are matched against the khata's current entries, and a match without a
    // settlement word is left alone.
    QList<db::Entry> markers;
    for (const db::Entry& e : Phase1Queries(r_.db).entriesForStatement(khataId))
      if (e.settlement() && closeIds.contains(e.id())) markers << e;
    // Checked for all markers before the first is trashed, because returning false is not an
    // exception and would not undo earlier writes.
    if (!mayTrashExpenses)
      for (const auto& m : markers)
        if (liveExpense(r_.db, khataLossExpenseIdFor(m.id()))) return false;
    QStringList trashed, trashedExpenses;
    for (const auto& m : markers) {
      const LedgerResult res = r_.entries.setDeleted(m.id(), actor, true, /*allowSettlement=*/true,
                                                     /*gateApproval=*/false, /*notify=*/false);
      if (res != LedgerResult::Written) throw AppError::withCode(QStringLiteral("reopen_refused"), ledgerResultCode(res));
      trashed << m.id();
      const QString expenseId = khataLossExpenseIdFor(m.id());
      if (r_.expenses && liveExpense(r_.db, expenseId)) {
        r_.expenses->trash(expenseId, actor, false);
        trashedExpenses << expenseId;
      }
    }
    Payload extras;
    if (!trashed.isEmpty()) extras.json()["reopen_marker_ids"] = idArray(trashed);
    if (!trashedExpenses.isEmpty()) extras.json()["reopen_expense_ids"] = idArray(trashedExpenses);
    const LedgerResult res = r_.khatas.setClosed(khataId, actor, false, std::nullopt,
                                                 extras.json().empty() ? std::nullopt : std::optional<Payload>(extras));
    if (res != LedgerResult::Written) throw AppError::withCode(QStringLiteral("reopen_refused"), ledgerResultCode(res));
    return true;
  });
}

// The khata stays open and no close record is written, so a later reopen that follows a record
// does not take this discount back.
std::optional<QString> KhataSettlement::discountRunning(const RunningDiscount& a) {
  if (a.discountPaisa < 1) return std::nullopt;
  return r_.db.asOneAction([&]() -> std::optional<QString> {
    const auto k = Phase1Queries(r_.db).getKhata(a.khataId);
    if (!k || k->deletedAt() || k->status() == QLatin1String("closed")) return std::nullopt;
    const qint64 balance = k->balancePaisa();
    // The discount may equal the balance but not pass it: with 3000 due, 3000 is accepted and 3001
    // throws.
    if (balance != a.seenBalancePaisa || balance < a.discountPaisa) throw KhataBalanceChanged(balance);
    AddEntryArgs e;
    e.actorUserId = a.actorUserId;
    e.amountPaisa = a.discountPaisa;
    e.businessId = k->businessId();
    e.sourceDeviceId = a.deviceId;
    e.date = money::nowSeconds();
    e.khataId = k->id();
    e.type = QStringLiteral("received");
    e.settlement = QStringLiteral("discount");
    const QString note = a.note.trimmed();
    // A blank note leaves the field unset instead of storing an empty text.
    if (!note.isEmpty()) e.note = note;
    e.notify = false;
    e.gateApproval = true;
    return written(r_.entries.addEntry(e));
  });
}

}  // namespace qirvane::khata
