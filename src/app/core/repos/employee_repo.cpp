/*
 * Keeps employees, their pay ledger and their attendance, and posts salaries that have come due.
 * Pay records are written through addTxn, which the opening balance, the replacement in an edit
 * and the automatic salary share, and which brings wallet legs and expenses along. An edit trashes
 * the old record and adds another under an id derived from it. Ids of attendance days, member
 * profiles and automatic salaries are derived too, so doing the same thing twice meets the same
 * row. Multi-step writes are nested in one action or transaction, so an inner method's work stands
 * or falls with its caller's.
 */
#include "core/repos/employee_repo.h"

#include <QCryptographicHash>
#include <QSet>

#include <algorithm>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/employees/salary_periods.h"
#include "core/format/money_format.h"
#include "core/repos/money_db.h"
#include "core/repos/money_record.h"
#include "core/db/row_writes.h"
#include "core/repos/member_rights.h"
#include "core/repos/repo_base.h"
#include "core/util/time_util.h"
#include "core/repos/derived_set_ids.h"
#include "core/util/uuid.h"

namespace qirvane {

using db::Employee;
using db::EmployeesTable;
using db::EmployeeTxn;
using db::EmployeeTxnsCompanion;
using db::EmployeeTxnsTable;

namespace {
const QString kEmpTxns = QStringLiteral("employee_txns");
const QString kEmpSource = QStringLiteral("employee");
const QString kMidDot = QStringLiteral(" \u00B7 ");

// The text put on wallet legs and expenses: the name alone when the note is missing or only
// spaces, otherwise the name, a dot and the note as typed.
QString legNoteOf(const Employee& e, const std::optional<QString>& note) {
  if (note && !note->trimmed().isEmpty()) return e.name() + kMidDot + *note;
  return e.name();
}

// Zero is refused for every kind. A negative amount passes only for opening and adjust, where the
// sign belongs to the record; the other kinds carry their direction themselves, so a fine of -500
// is refused.
bool signedKindAllowed(const QString& kind, qint64 amount) {
  if (amount == 0) return false;
  return amount > 0 || kind == QLatin1String("opening") || kind == QLatin1String("adjust");
}

// Signals an edit whose replacement was refused, so that the whole edit rolls back.
struct EditRefused {};

Payload kindAmount(const QString& kind, qint64 amount) {
  Payload p;
  p.set("kind", kind).set("amount_paisa", amount);
  return p;
}
}  // namespace

// Lays the MD5 of the prefixed member id out as 8-4-4-4-12 hex digits. One member thus gives the
// same employee id on every device. Changing the prefix or the hash would cut members off from
// profiles already stored.
QString employeeIdForMember(const QString& memberId) {
  const QString hex = QString::fromLatin1(
      QCryptographicHash::hash((QStringLiteral("qirvane:employee-from-member:") + memberId).toUtf8(),
                               QCryptographicHash::Md5)
          .toHex());
  return hex.mid(0, 8) + QLatin1Char('-') + hex.mid(8, 4) + QLatin1Char('-') + hex.mid(12, 4) + QLatin1Char('-') +
         hex.mid(16, 4) + QLatin1Char('-') + hex.mid(20, 12);
}

EmployeeRepo::EmployeeRepo(AppDb& db, ApprovalQueue* approvals)
    : db_(db), ops_(db), expenses_(db, approvals), categories_(db), approvals_(approvals) {}

// approvals_ may be null; then nothing is queued and the write that made the offer goes on
// unchanged.
void EmployeeRepo::offer(const ApprovalOffer& o) {
  if (approvals_) approvals_->maybeQueueApproval(o);
}

std::optional<Employee> EmployeeRepo::getEmployee(const QString& id) { return money::rowById<EmployeesTable>(db_, id); }
std::optional<EmployeeTxn> EmployeeRepo::getTxn(const QString& id) { return money::rowById<EmployeeTxnsTable>(db_, id); }

// Takes the connection as an argument so that the direct read and the background watch share one
// query. The id settles the order of records with the same date, which keeps the list steady
// between reads.
QList<EmployeeTxn> EmployeeRepo::liveTxnsOn(sqlite::Connection& c, const QString& employeeId) {
  return query::queryList<EmployeeTxnsTable>(
      c,
      QStringLiteral("SELECT * FROM employee_txns WHERE employee_id = ? AND deleted_at IS NULL ORDER BY tx_date DESC, "
                     "id DESC"),
      employeeId);
}

QList<EmployeeTxn> EmployeeRepo::liveTxnsOf(const QString& employeeId) { return liveTxnsOn(db_.connection(), employeeId); }

// The lambda captures the employee id alone and reads through the connection it is handed, never
// through db_.
std::shared_ptr<BackgroundWatch<QList<EmployeeTxn>>> EmployeeRepo::watchLiveTxnsInBackground(const QString& employeeId) {
  return db_.watchInBackground<QList<EmployeeTxn>>(
      [employeeId](sqlite::Connection& c) { return liveTxnsOn(c, employeeId); });
}

// Includes trashed records, which deleteEmployee needs because their expenses may be live. The
// order is not defined.
QList<EmployeeTxn> EmployeeRepo::txnsOf(const QString& employeeId) {
  return query::queryList<EmployeeTxnsTable>(
      db_.connection(), QStringLiteral("SELECT * FROM employee_txns WHERE employee_id = ?"), employeeId);
}

std::shared_ptr<Watch<QList<EmployeeTxn>>> EmployeeRepo::watchTxns(const QString& employeeId) {
  // The watch captures the database, not the repo, so its query can still run after this repo is
  // gone as long as the database lives. The other watches below do the same.
  AppDb* db = &db_;
  return db_.watch<QList<EmployeeTxn>>([db, employeeId] {
    return query::queryList<EmployeeTxnsTable>(
        db->connection(),
        QStringLiteral("SELECT * FROM employee_txns WHERE employee_id = ? AND deleted_at IS NULL ORDER BY tx_date DESC, "
                       "id DESC"),
        employeeId);
  });
}

// Looks for a usable category in three steps: the row under the derived id, the same row after
// seeding, and for the keys in droppedExpCatKeys an addition by addSuggested. A trashed row ends
// the search with none, so a category the user threw away is neither used nor brought back, and
// the expense is written without one.
std::optional<QString> EmployeeRepo::ensureCategory(const QString& businessId, const QString& actorUserId,
                                                    const QString& key) {
  const QString id = expCatIdFor(businessId, key);
  auto row = categories_.get(id);
  if (row) return row->deletedAt() ? std::nullopt : std::optional<QString>(id);
  categories_.ensureSeeded(businessId, actorUserId);
  row = categories_.get(id);
  if (row) return row->deletedAt() ? std::nullopt : std::optional<QString>(id);
  // A key that seeding did not produce is added only if it is one of the dropped ones; any other
  // key ends without a category.
  if (!droppedExpCatKeys().contains(key)) return std::nullopt;
  const auto added = categories_.addSuggested(businessId, actorUserId, droppedExpCatIcon(key), key);
  if (!added) return std::nullopt;
  // The answered id is looked up before use, since a trashed row under it counts as no category.
  row = categories_.get(*added);
  return row && !row->deletedAt() ? added : std::nullopt;
}

// For an expense made after its record was stored: sets expense_id on that record, in place of an
// add that would have carried it.
void EmployeeRepo::linkExpense(const QString& txnId, const QString& expenseId) {
  db_.transaction([&] {
    EmployeeTxnsCompanion c;
    c.id = txnId;
    c.expenseId = std::optional<QString>(expenseId);
    if (const auto row = getTxn(txnId)) c.updatedAt = row->updatedAt();  // the link leaves updated_at as it was
    OutboxTx(db_).update<EmployeeTxnsTable>(c);
  });
}

// Every refusal comes before the first write and answers none: an amount the kind does not allow,
// an employee who is gone or of another business, a wallet that cannot be used. Then the order
// matters. The due expense is written first because the record stores its id; the record and its
// legs follow; a payment's expense comes last because linking it updates the stored record.
std::optional<QString> EmployeeRepo::addTxn(const QString& actorUserId, qint64 amountPaisa, const QString& businessId,
                                            const Employee& employee, EmployeeTxnKind kind, const QDateTime& dayIn,
                                            const AddTxnArgs& a) {
  const QString kindText = employeeTxnKindText(kind);
  if (!signedKindAllowed(kindText, amountPaisa)) return std::nullopt;
  // The caller's copy may be stale: a record goes only on an employee still stored, not in
  // the trash, and of the business it is written for.
  const auto stored = getEmployee(employee.id());
  if (!stored || stored->deletedAt() || stored->businessId() != businessId) return std::nullopt;
  // editTxn and postAutoSalary pass an id of their own; any other record gets a fresh one.
  const QString id = a.id.value_or(uuidV7());
  const QDateTime at = money::nowSeconds();
  // The record is dated by local midnight, whatever hour the caller passed, while created_at keeps
  // the moment of writing.
  const QDateTime day = localMidnight(dayIn);
  const auto direction = employeeWalletDirectionOf(kindText);
  // A kind without a wallet direction moves no money, so legs passed with it are dropped and not
  // refused.
  const QList<WalletLeg> legs = direction ? a.legs : QList<WalletLeg>{};
  // One unusable wallet refuses the whole record, so a split is never written in part.
  for (const auto& leg : legs)
    if (!ops_.walletUsable(leg.walletId)) return std::nullopt;
  const bool daily = salaryKindOf(employee.salaryKind()) == SalaryKind::daily;
  // The record, its due expense (and category), its wallet legs and a payment's expense
  // are one action: cut anywhere, none of them stays without the others.
  return db_.asOneAction([&]() -> std::optional<QString> {
    std::optional<QString> expenseId;
    // Runs for kinds that write an expense of their own, unless the caller turned it off, as
    // editTxn does for a due that had none. The record's id goes along, which ties the expense to
    // this record.
    if (a.mintDueKharcha && writesKharcha(kindText) && amountPaisa > 0) {
      const auto category = ensureCategory(businessId, actorUserId, expenseCategoryKeyFor(kindText, daily));
      expenseId = expenses_.addWrittenPayKharcha(actorUserId, amountPaisa, businessId, category, employee.id(), day,
                                                 legNoteOf(employee, a.note), id);
      // A due expense already written for this record (a file cut before these went
      // together) is the record's own: linked, not written again.
      if (!expenseId) {
        const auto kept = expenses_.get(salaryDueExpenseIdFor(id));
        if (kept && !kept->deletedAt()) expenseId = kept->id();
      }
    }
    // The record itself names one wallet, that of the primary leg; the full split is kept in the
    // legs written below.
    std::optional<QString> primary;
    if (!legs.isEmpty()) primary = primaryLegOf(legs).walletId;
    // Opening and adjust may be negative, while the legs and the approval's text want the size:
    // -2500 becomes 2500. The record keeps the signed amount.
    const qint64 absolute = amountPaisa < 0 ? -amountPaisa : amountPaisa;
    db_.transaction([&] {
      std::optional<QDateTime> ps, pe;
      if (a.periodStart) ps = localMidnight(*a.periodStart);
      if (a.periodEnd) pe = localMidnight(*a.periodEnd);
      std::optional<QString> basis;
      if (a.basis) basis = a.basis->toString();
      OutboxTx(db_).insert<EmployeeTxnsTable>(EmployeeTxnsCompanion::insert(
          id, businessId, employee.id(), kindText, amountPaisa, day,
          {.createdAt = at, .createdBy = actorUserId, .updatedAt = at, .walletId = primary, .expenseId = expenseId,
           .periodStart = ps, .periodEnd = pe, .auto_ = a.autoPosted, .basisJson = basis, .note = a.note}));
      // Legs are left only when the kind has a wallet direction, so direction is set whenever this
      // branch runs. The legs carry the record's id as their source.
      if (!legs.isEmpty())
        ops_.addSplitInTx({actorUserId, businessId, *direction, legs, legNoteOf(employee, a.note), kEmpSource, id, absolute,
                           day});
      if (a.queueApproval)
        offer({actorUserId, businessId, QStringLiteral("employee_pay"), kEmpTxns, id,
               employee.name() + kMidDot + formatPaisa(absolute), std::nullopt});
    });
    // Must follow the insert above: the method may link an expense to this record, and that is an
    // update of the stored row.
    if (kind == EmployeeTxnKind::salaryPaid || kind == EmployeeTxnKind::bonusPaid)
      mintLegacyPayKharcha(actorUserId, amountPaisa, businessId, day, employee, a.note, kindText, id);
    return std::optional<QString>(id);
  });
}

// Books a payment as an expense only as far as it pays dues that no expense covers yet. It sums
// his live dues of the matching kind without a linked expense, takes off what is already booked
// for him, and writes at most the rest. With unlinked dues of 30000, 10000 booked and a payment of
// 25000, 20000 is open and the expense is 20000. When nothing is open, no expense is written.
void EmployeeRepo::mintLegacyPayKharcha(const QString& actorUserId, qint64 amountPaisa, const QString& businessId,
                                        const QDateTime& day, const Employee& employee,
                                        const std::optional<QString>& note, const QString& kind, const QString& txnId) {
  if (amountPaisa <= 0) return;
  const bool bonus = kind == QLatin1String("bonus_paid");
  const QString dueKind = bonus ? QStringLiteral("bonus_due") : QStringLiteral("salary_due");
  // Only his live dues of that kind: the linked ones and the sum of the rest.
  qint64 unbooked = 0;
  // Expenses of dues that carry their own link. Those dues are left out of unbooked, so their
  // expenses must be left out of booked as well.
  QStringList linked;
  struct Due {
    std::optional<QString> expenseId;
    qint64 amount;
  };
  const QList<Due> dues = query::queryMapped<Due>(
      db_.connection(),
      QStringLiteral("SELECT expense_id, amount_paisa FROM employee_txns WHERE employee_id = ? AND deleted_at IS NULL AND "
                     "kind = ?"),
      [](const sqlite::Statement& s) {
        return Due{s.isNull(0) ? std::nullopt : std::optional<QString>(s.text(0)), s.i64(1)};
      },
      employee.id(), dueKind);
  for (const Due& d : dues) {
    if (d.expenseId) linked << *d.expenseId;
    else unbooked += d.amount;
  }
  // Every due has its own expense, so the payment only settles what is already booked.
  if (unbooked <= 0) return;
  // A salary expense may stand under either of two categories, depending on the salary kind when
  // it was written, so both are summed whatever his kind is now.
  const QStringList cats = bonus ? QStringList{expCatIdFor(businessId, "salary_bonus")}
                                 : QStringList{expCatIdFor(businessId, "salary"), expCatIdFor(businessId, "salary_dihari")};
  // Leaving the linked expenses in would take them off dues they do not belong to and make the
  // open part too small. Without linked ones the NOT IN clause is dropped together with its marks,
  // so marks and bound values still match.
  const qint64 booked = query::scalar<qint64>(
      db_.connection(),
      QStringLiteral("SELECT SUM(amount_paisa) FROM expenses WHERE business_id = ? AND employee_id = ? AND deleted_at IS "
                     "NULL AND category_id IN (") +
          query::placeholders(cats.size()) + QLatin1Char(')') +
          (linked.isEmpty() ? QString() : QStringLiteral(" AND id NOT IN (") + query::placeholders(linked.size()) + QLatin1Char(')')),
      businessId, employee.id(), cats, linked);
  const qint64 open = unbooked - booked;
  if (open <= 0) return;
  const bool daily = salaryKindOf(employee.salaryKind()) == SalaryKind::daily;
  const auto category = ensureCategory(businessId, actorUserId, expenseCategoryKeyFor(dueKind, daily));
  // Capped at both ends: never more than was paid, never more than is still open.
  const auto expenseId = expenses_.addWrittenPayKharcha(actorUserId, std::min(amountPaisa, open), businessId, category,
                                                        employee.id(), day, legNoteOf(employee, note), txnId);
  if (expenseId) linkExpense(txnId, *expenseId);
}

// Replaces the record with a new one under a new id, keeping its period and business. Without a
// kind the old kind stays. None is the answer when the stored kind is not recognised, the amount
// does not fit the kind, the record is no longer live or the add refuses.
std::optional<QString> EmployeeRepo::editTxn(const QString& actorUserId, qint64 amountPaisa, const Employee& employee,
                                             const std::optional<QString>& note, const QDateTime& day,
                                             const EmployeeTxn& txn, std::optional<EmployeeTxnKind> kind,
                                             const QList<WalletLeg>& legs) {
  const auto oldKind = employeeTxnKindOf(txn.kind());
  if (!oldKind) return std::nullopt;
  const EmployeeTxnKind newKind = kind.value_or(*oldKind);
  const QString newKindText = employeeTxnKindText(newKind);
  if (!signedKindAllowed(newKindText, amountPaisa)) return std::nullopt;
  // The trash of the old record and the add of its replacement are one transaction:
  // a refused or failed add leaves the old record live and unchanged.
  try {
    return db_.transaction([&]() -> std::optional<QString> {
      // The caller's copy may be stale, so the stored row is read inside the transaction; a record
      // trashed meanwhile is not edited.
      const auto fresh = getTxn(txn.id());
      if (!fresh || fresh->deletedAt()) return std::nullopt;
      const bool paidKind = newKind == EmployeeTxnKind::salaryPaid || newKind == EmployeeTxnKind::bonusPaid;
      // True when a payment with its own expense stays a payment. That expense goes with the old
      // record, so the replacement needs one again.
      const bool rebook = fresh->expenseId() && employeeWalletDirectionOf(fresh->kind()) && paidKind;
      std::optional<QString> rememberedCategory;
      // Read before the old record goes, so that the new expense stays in the category the old one
      // had, even if that differs from the default for the kind.
      if (rebook)
        if (const auto e = expenses_.get(*fresh->expenseId())) rememberedCategory = e->categoryId();
      // A due that had no expense stays without one when it becomes another due. It then still
      // counts as unbooked in mintLegacyPayKharcha; an expense made here could book the same
      // salary a second time beside the one written at payment.
      const bool legacyDue = !fresh->expenseId() && writesKharcha(fresh->kind()) && writesKharcha(newKindText);
      // The trash comes before the add because addTxn looks at live dues and live expenses. Take
      // an unlinked due of 30000 and a payment of 30000 with its expense, edited to 28000: were
      // the old expense still live, nothing would be open. With it gone, 30000 is open and 28000
      // can be booked.
      deleteTxn(*fresh, actorUserId, false);
      AddTxnArgs a;
      a.legs = legs;
      a.note = note;
      a.periodStart = fresh->periodStart();
      a.periodEnd = fresh->periodEnd();
      a.mintDueKharcha = !legacyDue;
      // The replacement takes the id every device derives from the line it replaces, so
      // two devices' edits of one line meet on one row.
      a.id = successorId(QStringLiteral("employee-line"), fresh->id(), [&](const QString& id) { return getTxn(id).has_value(); });
      const auto newId = addTxn(actorUserId, amountPaisa, fresh->businessId(), employee, newKind, day, a);
      // Thrown, not returned: a plain return would let the transaction commit with the old record
      // trashed and nothing in its place.
      if (!newId) throw EditRefused{};
      if (rebook) {
        const bool daily = salaryKindOf(employee.salaryKind()) == SalaryKind::daily;
        const auto category = rememberedCategory
                                  ? rememberedCategory
                                  : ensureCategory(fresh->businessId(), actorUserId, expenseCategoryKeyFor(newKindText, daily));
        const auto expenseId = expenses_.addWrittenPayKharcha(actorUserId, amountPaisa, fresh->businessId(), category,
                                                              employee.id(), localMidnight(day),
                                                              legNoteOf(employee, note), *newId);
        // addTxn may have written and linked an expense for this payment already; an empty answer
        // here leaves that link as it is.
        if (expenseId) linkExpense(*newId, *expenseId);
      }
      return newId;
    });
  } catch (const EditRefused&) {
    return std::nullopt;
  }
}

// Works from the stored row, so a record that is missing or already in the trash is left alone,
// with no second approval or log line.
void EmployeeRepo::deleteTxn(const EmployeeTxn& txn, const QString& actorUserId, bool queueApproval) {
  db_.asOneAction([&] {
    const auto fresh = getTxn(txn.id());
    if (!fresh || fresh->deletedAt()) return;
    // Takes the record's wallet legs and expense along with it, so the wallet does not keep the
    // effect of a trashed payment.
    money::trashRecordWithLegs<EmployeeTxnsTable>(db_, ops_, expenses_, money::recordWithLegs(kEmpTxns, *fresh),
                                                  actorUserId, money::nowSeconds());
    OutboxTx out(db_);
    const qint64 absolute = fresh->amountPaisa() < 0 ? -fresh->amountPaisa() : fresh->amountPaisa();
    if (queueApproval) {
      Payload undo;
      undo.set("undo_restore", true);
      offer({actorUserId, fresh->businessId(), QStringLiteral("employee_pay"), kEmpTxns, txn.id(), formatPaisa(absolute),
             undo});
    }
    // The log keeps the signed amount, while the approval's text above shows its size.
    out.writeEditLog({QStringLiteral("delete"), actorUserId, fresh->businessId(), txn.id(), kEmpTxns, std::nullopt,
                      kindAmount(fresh->kind(), fresh->amountPaisa())});
  });
}

// Reads the row again and restores from that, so legs, expense and log follow what is stored now
// and not the caller's copy. restoreEmployee calls this for each record that went with the
// employee.
bool EmployeeRepo::restoreTxn(const EmployeeTxn& txn, const QString& actorUserId) {
  return db_.asOneAction([&] {
    const auto row = getTxn(txn.id());
    if (!row) return false;  // removed for good meanwhile: nothing comes back
    return money::restoreRecordWithLegs<EmployeeTxnsTable>(db_, ops_, expenses_, money::recordWithLegs(kEmpTxns, *row),
                                                           actorUserId, kindAmount(row->kind(), row->amountPaisa()));
  });
}

// ---- employee records ----

QString EmployeeRepo::createEmployee(const QString& actorUserId, const QString& businessId, const NewEmployee& e) {
  // ensureProfileForMember passes a derived id here; without one a new id is made.
  const QString id = e.id.value_or(uuidV7());
  const QDateTime at = money::nowSeconds();
  std::optional<QDateTime> joining;
  if (e.joiningDate) joining = localMidnight(*e.joiningDate);
  // The employee and his opening balance are one action.
  db_.transaction([&] {
    OutboxTx out(db_);
    // A row already stored under this id, live or trashed, is not overwritten.
    if (!getEmployee(id)) {
      const auto row = db::EmployeesCompanion::insert(
          id, businessId, e.name,
          {.createdAt = at, .createdBy = actorUserId, .updatedAt = at, .userId = e.userId, .phone = e.phone,
           .whatsapp = e.whatsapp, .cnic = e.cnic, .address = e.address, .designation = e.designation,
           .joiningDate = joining, .note = e.note, .salaryKind = salaryKindText(e.salaryKind),
           .salaryPaisa = e.salaryPaisa, .payDay = e.payDay, .autoAdd = e.autoAdd,
           .attendanceBased = e.attendanceBased, .absentDeduct = e.absentDeduct, .freeLeaves = e.freeLeaves,
           .halfDayBp = qint64(5000), .dailyMinutes = qint64(480), .overtimeBp = qint64(10000),
           .weekOff = e.weekOff, .weekOffs = e.weekOffs, .showKhata = e.showKhata, .extraJson = e.extraJson});
      // A member adds staff only while he holds the right to, as the backend asks at push.
      schema::ColumnMap columns = row.toColumns();
      // The row is inserted straight through rows::insert, so the right is asked for here, before
      // the insert, and the outbox entry is queued by hand below.
      requireMemberRight(db_, EmployeesTable::definition(), columns, OutboxTx::Write::Insert);
      rows::insert<EmployeesTable>(db_.connection(), row);
    }
    // Read back so that the queued payload is the row as stored, whichever way it came to be
    // there.
    const auto row = getEmployee(id);
    if (!row) return;
    out.queueOutbox(QStringLiteral("employees"), id, Payload(row->toWire()));
    if (e.queueApproval)
      offer({actorUserId, businessId, QStringLiteral("employee_add"), QStringLiteral("employees"), id,
             QStringLiteral("Employee ") + e.name, std::nullopt});
    Payload after;
    after.set("name", e.name).set("phone", e.phone);
    // The log line's id is derived from the employee's id, so the same creation written on two
    // devices gives one id.
    out.writeEditLog({QStringLiteral("create"), actorUserId, businessId, id, QStringLiteral("employees"), std::nullopt, after,
                      std::nullopt, madeLogIdFor(QStringLiteral("employees"), id)});
    // addTxn refuses zero, so no balance means no record. A negative opening is allowed. Its own
    // approval is turned off because the offer above already stands for the new employee.
    if (e.openingPaisa != 0) {
      AddTxnArgs a;
      a.queueApproval = false;
      addTxn(actorUserId, e.openingPaisa, businessId, *row, EmployeeTxnKind::opening, at, a);
    }
  });
  return id;
}

// Writes the given changes over the live row and logs them. It does not compare them with what the
// user saw; for a form that was open for a while there is updateEmployeeAs.
WriteResult EmployeeRepo::updateEmployee(const QString& actorUserId, const db::EmployeesCompanion& changes,
                                         const Employee& current, const std::optional<Payload>& logAfter,
                                         bool queueApproval) {
  // The earlier state for the approval comes from the caller's copy, taken before the write.
  const Payload before(current.toWire());
  return db_.asOneAction([&] {
    // Gone meanwhile: trashed (another page, a pull) or removed for good.
    if (!OutboxTx(db_).isLive<EmployeesTable>(current.id())) return WriteResult::refused(QStringLiteral("not_found"));
    db::EmployeesCompanion c = changes;
    c.id = current.id();
    c.updatedAt = money::nowSeconds();
    // The update answers the row as it stands afterwards, which gives the approval and the log the
    // new name and salary.
    const Employee row = OutboxTx(db_).update<EmployeesTable>(c);
    if (queueApproval)
      offer({actorUserId, row.businessId(), QStringLiteral("employee_edit"), QStringLiteral("employees"), row.id(),
             QStringLiteral("Employee ") + row.name(), before});
    Payload oldMap;
    oldMap.set("name", current.name()).set("salary_paisa", current.salaryPaisa());
    Payload newMap;
    newMap.set("name", row.name()).set("salary_paisa", row.salaryPaisa());
    // logAfter replaces the usual name and salary, for a change they would not show: setWeekOffs
    // logs the days.
    OutboxTx(db_).writeEditLog({QStringLiteral("edit"), actorUserId, row.businessId(), row.id(), QStringLiteral("employees"),
                                oldMap, logAfter ? *logAfter : newMap});
    return WriteResult::written();
  });
}

// Saves a form that was loaded earlier. updateEdited is given both the row as loaded and the form,
// so that it can tell the user's edits from fields he left alone. The approval's earlier state and
// the log's old values come from the row read just before the write, not from asLoaded.
WriteResult EmployeeRepo::updateEmployeeAs(const QString& actorUserId, const db::EmployeesCompanion& form,
                                           const Employee& asLoaded) {
  return db_.asOneAction([&] {
    // Read inside the write: what the user left is what stands now.
    const auto now = getEmployee(asLoaded.id());
    if (!now || now->deletedAt()) return WriteResult::refused(QStringLiteral("not_found"));
    db::EmployeesCompanion c = form;
    c.id = asLoaded.id();
    c.updatedAt = money::nowSeconds();
    OutboxTx tx(db_);
    const std::optional<Employee> row = tx.updateEdited<EmployeesTable>(asLoaded, c);
    // No row back means there was nothing to change. That counts as written, but leaves no
    // approval and no log line.
    if (!row) return WriteResult::written();
    offer({actorUserId, row->businessId(), QStringLiteral("employee_edit"), QStringLiteral("employees"), row->id(),
           QStringLiteral("Employee ") + row->name(), Payload(now->toWire())});
    Payload oldMap;
    oldMap.set("name", now->name()).set("salary_paisa", now->salaryPaisa());
    Payload newMap;
    newMap.set("name", row->name()).set("salary_paisa", row->salaryPaisa());
    tx.writeEditLog({QStringLiteral("edit"), actorUserId, row->businessId(), row->id(), QStringLiteral("employees"), oldMap, newMap});
    return WriteResult::written();
  });
}

// Answers the member's employee profile and makes one if needed. It looks under the derived id
// first, then for a live employee with the same user id, and creates only when neither is found. A
// profile in the trash or removed for good gives none, so opening the member again does not bring
// back what was deleted.
std::optional<QString> EmployeeRepo::ensureProfileForMember(const QString& actorUserId, const db::BusinessMember& m) {
  const QString id = employeeIdForMember(m.id());
  if (const auto row = getEmployee(id)) return row->deletedAt() ? std::nullopt : std::optional<QString>(id);
  // Skipped for an empty user id, which would otherwise match any employee stored with an empty
  // one.
  if (!m.userId().isEmpty()) {
    const auto linked = query::scalarOpt<QString>(
        db_.connection(),
        QStringLiteral("SELECT id FROM employees WHERE business_id = ? AND user_id = ? AND deleted_at IS NULL LIMIT 1"),
        m.businessId(), m.userId());
    // An employee entered by hand and linked to this user serves as the profile, so he does not
    // get a second one.
    if (linked) return linked;
  }
  // A profile removed for good has no row left, so its tombstone is what stops a new one under the
  // same id.
  if (money::isTombstoned(db_, m.businessId(), QStringLiteral("employees"), id)) return std::nullopt;
  QString name, phone;
  // Text that does not parse or is not an object leaves name and phone empty, and the fallbacks
  // below apply.
  if (const auto p = Payload::tryParse(m.permissionsJson().toUtf8()); p && p->isObject()) {
    const auto text = [&p](const char* key) {
      // A key that is missing or holds something other than a string reads as empty.
      const auto it = p->json().find(key);
      return it != p->json().end() && it->is_string() ? fromStd(it->get<std::string>()).trimmed() : QString();
    };
    name = text("_name");
    phone = text("_phone");
  }
  NewEmployee e;
  // The name is never blank: first the member's name, then his phone, then a fixed word.
  e.name = !name.isEmpty() ? name : (!phone.isEmpty() ? phone : QStringLiteral("Employee"));
  if (!phone.isEmpty()) e.phone = phone;
  e.id = id;
  e.userId = m.userId();
  e.queueApproval = false;
  return createEmployee(actorUserId, m.businessId(), e);
}

std::shared_ptr<Watch<std::optional<Employee>>> EmployeeRepo::watchEmployee(const QString& id) {
  AppDb* db = &db_;
  return db_.watch<std::optional<Employee>>([db, id] { return money::rowById<EmployeesTable>(*db, id); });
}

std::shared_ptr<Watch<QList<Employee>>> EmployeeRepo::watchEmployees(const QString& businessId) {
  AppDb* db = &db_;
  return db_.watch<QList<Employee>>([db, businessId] {
    // Position decides first and the name, without regard to case, among equal positions.
    return query::queryList<EmployeesTable>(
        db->connection(),
        QStringLiteral("SELECT * FROM employees WHERE business_id = ? AND deleted_at IS NULL ORDER BY position, "
                       "lower(name)"),
        businessId);
  });
}

std::shared_ptr<Watch<std::optional<Employee>>> EmployeeRepo::watchEmployeeOfUser(const QString& businessId,
                                                                                  const QString& userId) {
  AppDb* db = &db_;
  return db_.watch<std::optional<Employee>>([db, businessId, userId] {
    return query::queryOne<EmployeesTable>(
        db->connection(),
        QStringLiteral("SELECT * FROM employees WHERE business_id = ? AND user_id = ? AND deleted_at IS NULL LIMIT 1"),
        businessId, userId);
  });
}

// ---- attendance ----

QString EmployeeRepo::markDay(const QString& actorUserId, const QDateTime& dayIn, const Employee& employee,
                              const AttendanceMark& m) {
  const QDateTime day = localMidnight(dayIn);
  // The id comes from the employee and the date, so one day has one row: a second mark updates it,
  // and two devices marking the same day meet on it.
  const QString id = attendanceIdFor(employee.id(), day.date());
  const QDateTime at = money::nowSeconds();
  db_.transaction([&] {
    db::EmployeeAttendancesCompanion c;
    c.id = id;
    c.status = m.status;
    c.inAt = m.inAt;
    c.outAt = m.outAt;
    c.punches = m.punches;
    c.minutes = m.minutes;
    c.overtimeMinutes = m.overtimeMinutes;
    c.note = m.note;
    c.updatedAt = at;
    OutboxTx out(db_);
    // Finds a trashed row too, which has to be updated, since inserting the same id again would
    // fail.
    if (money::rowById<db::EmployeeAttendancesTable>(db_, id)) {
      // An empty optional writes NULL, so a day that clearDay trashed comes back when it is marked
      // again. Fields left unset, such as the creator and the day, keep the values of the first
      // mark.
      c.deletedAt = std::optional<QDateTime>();
      c.deletedBy = std::optional<QString>();
      out.update<db::EmployeeAttendancesTable>(c);
    } else {
      c.businessId = employee.businessId();
      c.employeeId = employee.id();
      c.day = day;
      c.createdAt = at;
      c.createdBy = std::optional<QString>(actorUserId);
      out.insert<db::EmployeeAttendancesTable>(c);
    }
  });
  return id;
}

void EmployeeRepo::clearDay(const QString& actorUserId, const QDateTime& dayIn, const Employee& employee) {
  const QString id = attendanceIdFor(employee.id(), localMidnight(dayIn).date());
  db_.transaction([&] {
    const auto row = money::rowById<db::EmployeeAttendancesTable>(db_, id);
    // A day never marked or already cleared needs no write.
    if (!row || row->deletedAt()) return;
    OutboxTx(db_).softDelete<db::EmployeeAttendancesTable>(id, actorUserId);
  });
}

// The hour of the argument does not matter: it is cut to local midnight and compared with the
// stored day in Unix seconds.
std::optional<db::EmployeeAttendance> EmployeeRepo::dayFor(const QString& employeeId, const QDateTime& day) {
  return query::queryOne<db::EmployeeAttendancesTable>(
      db_.connection(),
      QStringLiteral("SELECT * FROM employee_attendance WHERE employee_id = ? AND day = ? AND deleted_at IS NULL"),
      employeeId, toUnixSeconds(localMidnight(day)));
}

// Counts the marks of each status from first through last, both included, and adds up the minutes.
// postAutoSalary bases pay on the result.
AttendanceTally EmployeeRepo::tallyFor(const QString& employeeId, const QDate& first, const QDate& last) {
  AttendanceTally t;
  // A day is its stored midnight, which a device in another zone wrote at another hour:
  // the marks near the span are read and each counts for the day it stands for.
  const auto rows = query::queryMapped<std::tuple<QString, qint64, qint64, qint64>>(
      db_.connection(),
      QStringLiteral("SELECT status, COALESCE(minutes, 0), COALESCE(overtime_minutes, 0), day FROM employee_attendance "
                     "WHERE employee_id = ? AND deleted_at IS NULL AND day BETWEEN ? AND ?"),
      [](const sqlite::Statement& s) {
        return std::tuple<QString, qint64, qint64, qint64>(s.text(0), s.i64(1), s.i64(2), s.i64(3));
      },
      employeeId, toUnixSeconds(localMidnight(first)) - 15 * 3600, toUnixSeconds(localMidnight(last)) + 15 * 3600);
  for (const auto& [status, minutes, overtime, day] : rows) {
    // The query reads 15 hours beyond both ends, so it can bring in marks of neighbouring days.
    // The date a mark stands for decides here: a midnight stored 10 hours after the last one
    // counts only if it stands for the last day or an earlier one in the span.
    const QDate marked = dayOfStoredMidnight(fromUnixSeconds(day));
    if (marked < first || marked > last) continue;
    if (status == QLatin1String("present")) ++t.present;
    else if (status == QLatin1String("half")) ++t.half;
    else if (status == QLatin1String("absent")) ++t.absent;
    else if (status == QLatin1String("leave")) ++t.leave;
    else if (status == QLatin1String("off")) ++t.off;
    else if (status == QLatin1String("holiday")) ++t.holiday;
    // Minutes are added whatever the status, also for one that none of the counters above knows.
    t.workedMinutes += minutes;
    t.overtimeMinutes += overtime;
  }
  return t;
}

std::shared_ptr<BackgroundWatch<QList<db::EmployeeAttendance>>> EmployeeRepo::watchDay(const QString& businessId,
                                                                                       const QDateTime& day) {
  // Worked out before the lambda, which then captures plain values and needs nothing from the repo
  // in the background.
  const qint64 d = toUnixSeconds(localMidnight(day));
  return db_.watchInBackground<QList<db::EmployeeAttendance>>([businessId, d](sqlite::Connection& c) {
    return query::queryList<db::EmployeeAttendancesTable>(
        c, QStringLiteral("SELECT * FROM employee_attendance WHERE business_id = ? AND day = ? AND deleted_at IS NULL"),
        businessId, d);
  });
}

std::shared_ptr<Watch<QList<db::EmployeeAttendance>>> EmployeeRepo::watchRange(const QString& employeeId,
                                                                               const QDateTime& first,
                                                                               const QDateTime& last) {
  AppDb* db = &db_;
  const qint64 a = toUnixSeconds(localMidnight(first));
  const qint64 b = toUnixSeconds(localMidnight(last));
  return db_.watch<QList<db::EmployeeAttendance>>([db, employeeId, a, b] {
    return query::queryList<db::EmployeeAttendancesTable>(
        db->connection(),
        QStringLiteral("SELECT * FROM employee_attendance WHERE employee_id = ? AND deleted_at IS NULL AND day BETWEEN ? "
                       "AND ? ORDER BY day"),
        employeeId, a, b);
  });
}

std::shared_ptr<Watch<bool>> EmployeeRepo::watchHasAttendance(const QString& employeeId) {
  AppDb* db = &db_;
  return db_.watch<bool>([db, employeeId] {
    // Stops at the first live mark. Without one there is no row to give a 1, so the answer is
    // false.
    return query::scalar<qint64>(db->connection(),
                                 QStringLiteral("SELECT 1 FROM employee_attendance WHERE employee_id = ? AND deleted_at "
                                                "IS NULL LIMIT 1"),
                                 employeeId) == 1;
  });
}

// Keeps the days from 0 through 6, once each and in order: 6, 0, 9, 6 becomes 0, 6. An empty list
// is valid and means no weekly day off.
WriteResult EmployeeRepo::setWeekOffs(const QString& actorUserId, const QList<int>& days, const Employee& employee) {
  QList<int> valid;
  for (int d : days)
    if (d >= 0 && d <= 6 && !valid.contains(d)) valid.append(d);
  std::sort(valid.begin(), valid.end());
  const auto text = encodeWeekOffs(valid);
  db::EmployeesCompanion c;
  c.weekOffs = text;
  // week_off holds the first of the days, or NULL for none. Both columns are written together
  // because postAutoSalary hands both to parseWeekOffs.
  c.weekOff = valid.isEmpty() ? std::optional<qint64>() : std::optional<qint64>(valid.first());
  Payload after;
  after.set("week_offs", text);
  return updateEmployee(actorUserId, c, employee, after, false);
}

std::shared_ptr<Watch<QHash<QString, QList<EmployeeTxn>>>> EmployeeRepo::watchAllTxns(const QString& businessId) {
  AppDb* db = &db_;
  return db_.watch<QHash<QString, QList<EmployeeTxn>>>([db, businessId] {
    // An employee without live records has no key in the map, and the records of one employee come
    // in no set order.
    QHash<QString, QList<EmployeeTxn>> out;
    for (const auto& t : query::queryList<EmployeeTxnsTable>(
             db->connection(), QStringLiteral("SELECT * FROM employee_txns WHERE business_id = ? AND deleted_at IS NULL"),
             businessId))
      out[t.employeeId()].append(t);
    return out;
  });
}

// ---- automatic salary ----

namespace {
// The id of an automatic salary line whose period shares its first day with a line of
// another period already stored under autoSalaryIdFor (a day's pay on the 1st and, after
// a change of salary kind, that month's): derived from both ends of the period.
QString autoSalaryIdForSpan(const QString& employeeId, const QDate& periodStart, const QDate& periodEnd) {
  return derivedId(QStringLiteral("autosalary"), employeeId + QLatin1Char(':') + periodStart.toString(QStringLiteral("yyyy-MM-dd")) +
                                                     QLatin1Char(':') + periodEnd.toString(QStringLiteral("yyyy-MM-dd")));
}
}  // namespace

// Posts a salary due for every finished period that has none yet, and may be run any number of
// times. Each period has an id derived from the employee and its first day; a period whose line is
// stored, trashed or tombstoned is passed over, so a salary the owner deleted is not posted again.
// Periods without the attendance they need are reported as skipped.
AutoSalaryResult EmployeeRepo::postAutoSalary(const QString& businessId, const QString& actorUserId) {
  AutoSalaryResult result;
  // For anyone but the owner the result is empty and nothing is written.
  if (!money::isBusinessOwner(db_, businessId, actorUserId)) return result;
  // Waits until both tables have a sync cursor. Before that, lines posted on another device may be
  // unknown here.
  if (!db_.cursorFor(QStringLiteral("employees")) || !db_.cursorFor(kEmpTxns)) return result;
  const QDateTime now = money::nowSeconds();
  const auto staff = query::queryList<EmployeesTable>(
      db_.connection(),
      QStringLiteral("SELECT * FROM employees WHERE business_id = ? AND deleted_at IS NULL AND auto_add = 1 AND status = "
                     "'active'"),
      businessId);
  for (const auto& e : staff) {
    if (e.salaryPaisa() < 1) continue;
    const SalaryTerms terms{salaryKindOf(e.salaryKind()), e.salaryPaisa(), e.attendanceBased(), e.absentDeduct(),
                            int(e.freeLeaves()), int(e.halfDayBp()), int(e.dailyMinutes()), int(e.overtimeBp())};
    // The joining day is a stored midnight, read alike on a device in another zone, so both
    // derive the same periods and ids; without one, the day he was made, here.
    const QDate start = e.joiningDate() ? dayOfStoredMidnight(*e.joiningDate()) : e.createdAt().toLocalTime().date();
    std::optional<int> payDay;
    if (e.payDay()) payDay = int(*e.payDay());
    const auto weekOffs = parseWeekOffs(e.weekOffs(), e.weekOff() ? std::optional<int>(int(*e.weekOff())) : std::nullopt);
    // For the remaining kinds attendance is not read at all: they get a zero tally and cannot be
    // skipped for missing marks.
    const bool needsAttendance =
        terms.attendanceBased || terms.kind == SalaryKind::daily || terms.kind == SalaryKind::hourly;
    for (const auto& period : duePeriods(terms.kind, start, payDay, now.toLocalTime().date())) {
      QString id = autoSalaryIdFor(e.id(), period.from);
      // A line removed for good leaves no row to find, so the tombstone is asked first.
      if (money::isTombstoned(db_, businessId, kEmpTxns, id)) continue;
      if (const auto held = getTxn(id)) {
        // The first day's id holds another period's line (one day, a week or a month
        // starting on the same day) when the salary kind changed: this period is not
        // paid by it, and takes the id of its two ends.
        const bool samePeriod = !held->periodEnd() || dayOfStoredMidnight(*held->periodEnd()) == period.to;
        if (samePeriod) continue;
        id = autoSalaryIdForSpan(e.id(), period.from, period.to);
        // The second id gets the same two checks, or each further run would try to post the period
        // again.
        if (getTxn(id) || money::isTombstoned(db_, businessId, kEmpTxns, id)) continue;
      }
      const AttendanceTally tally = needsAttendance ? tallyFor(e.id(), period.from, period.to) : AttendanceTally::zero();
      // No day present, no half day and no minutes: nothing is stored under the id, so a later run
      // can still post the period once the days are marked.
      if (needsAttendance && tally.present == 0 && tally.half == 0 && tally.workedMinutes == 0) {
        result.skipped.append({e.id(), id, e.name()});
        // skipped has an entry for each period, while a name is listed once however many periods
        // were passed over.
        if (!result.skippedNames.contains(e.name())) result.skippedNames.append(e.name());
        continue;
      }
      // Both ends count: from 1 to 31 March is 30 days apart, which makes 31.
      const int periodDays = int(period.from.daysTo(period.to)) + 1;
      const auto pay = salaryForPeriod(periodDays, tally, terms, workingDaysIn(period, weekOffs));
      // Absences may use up the whole pay. Nothing is posted then, and the period is looked at
      // again on the next run.
      if (pay.amountPaisa < 1) continue;
      AddTxnArgs a;
      a.id = id;
      a.periodStart = localMidnight(period.from);
      // The stored end is what the samePeriod check above compares on later runs.
      a.periodEnd = localMidnight(period.to);
      a.autoPosted = true;
      a.basis = pay.basis;
      a.queueApproval = false;
      // Dated on the day the salary fell due, not on the day of this run, so a late run gives the
      // same dates.
      const auto txnId = addTxn(actorUserId, pay.amountPaisa, businessId, e, EmployeeTxnKind::salaryDue,
                                localMidnight(period.due), a);
      // addTxn may still refuse, for instance when the employee was trashed after the list was
      // read; only lines really written are reported.
      if (txnId) result.created.append({pay.amountPaisa, e.id(), e.name(), *txnId});
    }
  }
  return result;
}

// ---- employee trash and restore ----

void EmployeeRepo::deleteEmployee(const Employee& employee, const QString& actorUserId, bool queueApproval) {
  const QString employeeId = employee.id();
  // One action: the expenses, records, legs, attendance and the employee go
  // together or not at all.
  db_.asOneAction([&] {
    // The records and days this trash takes share its stamp, which no record or day
    // trashed before on its own carries: the restore brings back exactly those.
    QDateTime stamp = money::nowSeconds();
    // If one of his records was trashed on its own at second 100 and this runs in the same second,
    // the stamp moves on to 101. The numbered marks let two values serve both halves of the query.
    while (query::scalar<qint64>(db_.connection(),
                                 QStringLiteral("SELECT 1 FROM employee_txns WHERE employee_id = ?1 AND deleted_at = ?2 "
                                                "UNION ALL SELECT 1 FROM employee_attendance WHERE employee_id = ?1 AND "
                                                "deleted_at = ?2 LIMIT 1"),
                                 employeeId, toUnixSeconds(stamp)) == 1)
      stamp = stamp.addSecs(1);
    // Trashed records are read as well, for the sake of the expenses handled in the second branch.
    const auto all = txnsOf(employeeId);
    for (const auto& t : all) {
      if (!t.deletedAt())
        money::trashRecordWithLegs<EmployeeTxnsTable>(db_, ops_, expenses_, money::recordWithLegs(kEmpTxns, t),
                                                      actorUserId, stamp);
      else if (t.expenseId())  // an expense brought back from the trash on its own goes with the employee
        expenses_.trash(*t.expenseId(), actorUserId, false);
    }
    OutboxTx out(db_);
    const auto days = query::queryMapped<QString>(
        db_.connection(), QStringLiteral("SELECT id FROM employee_attendance WHERE employee_id = ? AND deleted_at IS NULL"),
        [](const sqlite::Statement& s) { return s.text(0); }, employeeId);
    for (const auto& d : days) {
      // Written by hand and not through softDelete, which clearDay uses, because that call is
      // given no time and these rows need the shared stamp.
      db::EmployeeAttendancesCompanion c;
      c.id = d;
      c.deletedAt = std::optional<QDateTime>(stamp);
      c.deletedBy = std::optional<QString>(actorUserId);
      c.updatedAt = stamp;
      out.update<db::EmployeeAttendancesTable>(c);
    }
    db::EmployeesCompanion c;
    c.id = employeeId;
    // The employee carries the same stamp as his records and days; restoreEmployee reads it from
    // here to find them.
    c.deletedAt = std::optional<QDateTime>(stamp);
    c.deletedBy = std::optional<QString>(actorUserId);
    c.updatedAt = stamp;
    out.update<EmployeesTable>(c);
    if (queueApproval)
      offer({actorUserId, employee.businessId(), QStringLiteral("employee_delete"), QStringLiteral("employees"), employeeId,
             QStringLiteral("Employee ") + employee.name(), std::nullopt});
    Payload after;
    // lines counts all his records, including those that were in the trash before.
    after.set("name", employee.name()).set("lines", qint64(all.size()));
    out.writeEditLog({QStringLiteral("delete"), actorUserId, employee.businessId(), employeeId, QStringLiteral("employees"),
                      std::nullopt, after});
  });
}

bool EmployeeRepo::restoreEmployee(const QString& employeeId, const QString& actorUserId) {
  // One action, its checks read inside it: the employee, the records that went with
  // him, their legs and expenses and his attendance come back together or not at all.
  return db_.asOneAction([&] {
    const auto e = getEmployee(employeeId);
    if (!e) return false;  // removed for good meanwhile: nothing comes back
    // An employee who is already live counts as restored; nothing is written or logged.
    if (!e->deletedAt()) return true;
    // An employee marked as removed for good does not come back, even if a trashed row is still
    // here.
    if (money::isTombstoned(db_, e->businessId(), QStringLiteral("employees"), employeeId)) return false;
    // Matched to the exact second below: with an employee trashed at 101, a record trashed on its
    // own at 100 stays in the trash.
    const qint64 stamp = toUnixSeconds(*e->deletedAt());
    bool result = true;
    db::EmployeesCompanion c;
    c.id = employeeId;
    c.deletedAt = std::optional<QDateTime>();
    c.deletedBy = std::optional<QString>();
    OutboxTx(db_).update<EmployeesTable>(c);
    const auto txns = query::queryList<EmployeeTxnsTable>(
        db_.connection(), QStringLiteral("SELECT * FROM employee_txns WHERE employee_id = ? AND deleted_at = ?"),
        employeeId, stamp);
    // A record that cannot come back turns the answer to false, but the loop goes on with the
    // others.
    for (const auto& t : txns)
      if (!restoreTxn(t, actorUserId)) result = false;
    OutboxTx out(db_);
    const auto days = query::queryMapped<QString>(
        db_.connection(), QStringLiteral("SELECT id FROM employee_attendance WHERE employee_id = ? AND deleted_at = ?"),
        [](const sqlite::Statement& s) { return s.text(0); }, employeeId, stamp);
    // Only the days that carry the stamp; one cleared on its own before stays cleared.
    for (const auto& d : days) out.restore<db::EmployeeAttendancesTable>(d);
    Payload after;
    after.set("name", e->name());
    out.writeEditLog({QStringLiteral("restore"), actorUserId, e->businessId(), employeeId, QStringLiteral("employees"),
                      std::nullopt, after});
    return result;
  });
}

}  // namespace qirvane
