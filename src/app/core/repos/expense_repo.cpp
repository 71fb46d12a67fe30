/*
 * Writes expenses together with the wallet legs that pay them, and records each change in the
 * outbox and the edit history within one transaction. A paid expense with a wallet has outgoing
 * legs for its amount; a due one gets none, and a derived one is added as paid without a wallet,
 * so it moves no money. An edit reverses and rebuilds legs only when the money side changed,
 * trashing reverses them and restoring adds them again. Healing goes through the expenses that
 * touch one wallet and derives their legs anew.
 */
#include "core/repos/expense_repo.h"

#include <QStringList>

#include <algorithm>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/format/money_format.h"
#include "core/repos/money_db.h"
#include "core/repos/reminder_repo.h"
#include "core/repos/repo_base.h"
#include "core/util/time_util.h"
#include "core/util/uuid.h"
#include "db/tables/reminders.h"

namespace qirvane {

using db::Expense;
using db::ExpensesCompanion;
using db::ExpensesTable;

namespace {
const QString kExpenses = QStringLiteral("expenses");
const QString kExpenseSource = QStringLiteral("expense");

// A missing status counts as not due; only the text "due" makes an expense due.
bool isDue(const std::optional<QString>& status) { return status && *status == QLatin1String("due"); }

Payload noteMaybe(Payload p, const std::optional<QString>& note) {
  if (note) p.set("note", *note);
  return p;
}

std::optional<QString> isoTextOrNull(const std::optional<QDateTime>& t) {
  if (!t) return std::nullopt;
  return isoUtc(*t);
}
std::optional<QString> dayTextOrNull(const std::optional<QDateTime>& t) {
  if (!t) return std::nullopt;
  return dateOnly(*t);
}

// One field of a form's edit: left as loaded, it keeps what stands now; changed here, it
// is written, unless it was changed elsewhere too, to another value.
template <typename T>
T formEditedField(const T& loaded, const T& now, const T& wanted, bool& clash) {
  // With 500 loaded and 700 standing now, wanting 500 keeps 700, wanting 700 is no clash because
  // both sides agree, and wanting 900 is one. The flag is set but not reset here, so one variable
  // can gather the outcome of many fields.
  if (wanted == loaded) return now;
  if (!(now == loaded) && !(now == wanted)) clash = true;
  return wanted;
}

// Two splits that pay the same wallets the same amounts, in any order.
bool sameSplitLegs(QList<WalletLeg> a, QList<WalletLeg> b) {
  // The amount breaks ties between legs on one wallet, so A 100 + A 200 equals A 200 + A 100. The
  // lists are copies, which leaves the caller's order alone.
  const auto order = [](const WalletLeg& x, const WalletLeg& y) {
    return x.walletId != y.walletId ? x.walletId < y.walletId : x.amountPaisa < y.amountPaisa;
  };
  std::sort(a.begin(), a.end(), order);
  std::sort(b.begin(), b.end(), order);
  return a == b;
}

// The edit a form asked for, laid onto the expense as it stands now (`legs`: its split now).
ExpenseEdit expenseEditedOnto(const Expense& loaded, const Expense& now, const QList<WalletLeg>& legs, const ExpenseEdit& u) {
  // Starts from the asked edit, so what is not merged below, such as the summary and the leg note,
  // passes through as asked. Clashes are gathered over all fields and thrown once at the end,
  // before edit has written anything.
  bool clash = false;
  ExpenseEdit m = u;
  m.amountPaisa = formEditedField(loaded.amountPaisa(), now.amountPaisa(), u.amountPaisa, clash);
  m.expenseDate = formEditedField(loaded.expenseDate(), now.expenseDate(), u.expenseDate, clash);
  m.categoryId = formEditedField(loaded.categoryId(), now.categoryId(), u.categoryId, clash);
  // An empty note and none are the same to a form, which trims what it saves.
  const QString note = formEditedField(loaded.note().value_or(QString()).trimmed(), now.note().value_or(QString()).trimmed(),
                                   u.note.value_or(QString()), clash);
  // When the text is unchanged, the stored note is taken exactly as it stands, untrimmed or null,
  // so that edit can recognise an edit that changes nothing.
  m.note = note == now.note().value_or(QString()).trimmed() ? now.note() : u.note;
  m.photoUrl = formEditedField(loaded.photoUrl(), now.photoUrl(), u.photoUrl, clash);
  if (u.paidBy) m.paidBy = formEditedField(loaded.paidBy(), now.paidBy(), u.paidBy, clash);
  const bool due = formEditedField(isDue(loaded.status()), isDue(now.status()), u.status == QLatin1String("due"), clash);
  m.status = due ? QStringLiteral("due") : QStringLiteral("paid");
  m.dueDate = formEditedField(loaded.dueDate(), now.dueDate(), u.dueDate, clash);
  // Splits are merged whole, not leg by leg. Left as loaded, the split standing now is taken;
  // changed here, it clashes only if the present split matches neither the loaded nor the asked
  // one. Without legsAsLoaded the asked legs stand.
  if (u.legs && u.legsAsLoaded) {
    if (sameSplitLegs(*u.legs, *u.legsAsLoaded)) {
      m.legs = legs.isEmpty() ? std::nullopt : std::optional<QList<WalletLeg>>(legs);
    } else if (!sameSplitLegs(legs, *u.legsAsLoaded) && !sameSplitLegs(legs, *u.legs)) {
      clash = true;
    }
  }
  // Loaded as due, kept due here and paid elsewhere meanwhile: the status is the row's, and
  // so is its payment (the account, the split, who paid it), which a form that loaded the
  // expense unpaid never held.
  if (!due && isDue(loaded.status()) && u.status == QLatin1String("due")) {
    m.walletId = now.walletId();
    m.legs = legs.isEmpty() ? std::nullopt : std::optional<QList<WalletLeg>>(legs);
    m.paidBy = now.paidBy();
  }
  // A split kept from one side that no longer pays the amount the other side set.
  if (m.legs && !due) {
    // The amount can come from one side and the split from the other: an amount raised to 600
    // here, with a split of 200 + 300 standing, sums to 500 and clashes.
    qint64 sum = 0;
    for (const WalletLeg& leg : *m.legs) sum += leg.amountPaisa;
    if (sum != m.amountPaisa) clash = true;
  }
  if (clash) throw ChangedMeanwhile(QStringLiteral("expenses"), now.id());
  return m;
}
}  // namespace

// Derived from the expense's id, so the reminder can be found without storing a link to it on the
// expense.
QString expenseReminderIdFor(const QString& expenseId) {
  return uuidV5Url(QStringLiteral("qirvane:expense:reminder:") + expenseId);
}
// Each kind has its own prefix, so one key used for two kinds still gives two ids. With another
// prefix, addDerived would no longer recognise the rows already written under the old one.
QString salaryDueExpenseIdFor(const QString& key) { return uuidV5Url(QStringLiteral("qirvane:saladv:") + key); }
QString stockLossExpenseIdFor(const QString& key) { return uuidV5Url(QStringLiteral("qirvane:stockloss:") + key); }
QString khataLossExpenseIdFor(const QString& key) { return uuidV5Url(QStringLiteral("qirvane:khloss:") + key); }
QString loanLossExpenseIdFor(const QString& key) { return uuidV5Url(QStringLiteral("qirvane:lnloss:") + key); }

ExpenseRepo::ExpenseRepo(AppDb& db, ApprovalQueue* approvals, ReminderCancel cancelReminder)
    : db_(db), ops_(db), approvals_(approvals), cancelReminder_(std::move(cancelReminder)) {
  // The repositories that keep an instance of their own (staff pay, loan lines, an
  // approval's undo) trash expenses too: their reminders go the same way.
  if (!cancelReminder_)
    cancelReminder_ = [&db](const QString& reminderId, const QString& actorUserId) {
      if (const auto row = money::rowById<db::RemindersTable>(db, reminderId)) ReminderRepo(db).cancel(*row, actorUserId);
    };
}

std::optional<Expense> ExpenseRepo::get(const QString& id) { return money::rowById<ExpensesTable>(db_, id); }

std::shared_ptr<Watch<std::optional<Expense>>> ExpenseRepo::watchExpense(const QString& id) {
  // The closure takes the database pointer rather than this, so the watch does not depend on the
  // repository staying alive, only on the database.
  AppDb* db = &db_;
  return db_.watch<std::optional<Expense>>([db, id] { return money::rowById<ExpensesTable>(*db, id); });
}

// Without an approval queue the offer is dropped, and the write it belongs to goes ahead all the
// same.
void ExpenseRepo::offer(const ApprovalOffer& o) {
  if (approvals_) approvals_->maybeQueueApproval(o);
}

// Brings two ways of naming a payment into one form. Explicit legs are checked against the amount
// and win over walletId; a lone wallet becomes a single leg for the full amount, so wallet A and
// 500 give A 500. With neither, the result is nullopt.
std::optional<QList<WalletLeg>> ExpenseRepo::legsOf(const std::optional<QList<WalletLeg>>& legs,
                                                    const std::optional<QString>& walletId, qint64 amount) {
  if (legs) {
    assertLegs(*legs, amount);
    return legs;
  }
  if (walletId) return QList<WalletLeg>{{*walletId, amount}};
  return std::nullopt;
}

// A missing or empty split is not usable, so callers may dereference the optional after a true
// result. One unusable wallet refuses the whole split.
bool ExpenseRepo::legsUsable(const std::optional<QList<WalletLeg>>& legs) {
  if (!legs || legs->isEmpty()) return false;
  for (const auto& leg : *legs)
    if (!ops_.walletUsable(leg.walletId)) return false;
  return true;
}

Payload ExpenseRepo::undoMapOf(const Expense& row) {
  Payload p;
  p.set("amount_paisa", row.amountPaisa())
      .set("expense_date", dateOnly(row.expenseDate()))
      .set("category_id", row.categoryId())
      .set("wallet_id", row.walletId())
      .set("status", row.status())
      .set("due_date", dayTextOrNull(row.dueDate()))
      .set("paid_at", isoTextOrNull(row.paidAt()))
      .set("paid_by", row.paidBy())
      .set("note", row.note())
      .set("photo_url", row.photoUrl())
      .set("category", row.category());
  return p;
}

// Reads the legs that are live at the time of the call, so edit has to take this map before it
// reverses them; afterwards the old split could not be read here.
Payload ExpenseRepo::undoMapWithLegs(const Expense& row) {
  Payload p = undoMapOf(row);
  p.json()["wallet_split"] = encodeLegs(legsOfRows(ops_.liveLegsFor(kExpenseSource, row.id())));
  return p;
}

std::optional<QString> ExpenseRepo::add(const QString& actorUserId, qint64 amountPaisa, const QString& businessId,
                                        const std::optional<QString>& categoryId, const QDateTime& date,
                                        const std::optional<QString>& legNote,
                                        const std::optional<QList<WalletLeg>>& legs, const std::optional<QString>& note,
                                        const std::optional<QString>& photoUrl, const std::optional<QString>& summary) {
  if (amountPaisa <= 0) return std::nullopt;
  if (legs) assertLegs(*legs, amountPaisa);
  // This also turns away a call without legs, which the dereference below relies on: an expense
  // added here is paid at once, so it needs a wallet.
  if (!legsUsable(legs)) return std::nullopt;
  const QString primary = primaryLegOf(*legs).walletId;
  const QString id = uuidV7();
  const QDateTime at = money::nowSeconds();
  db_.transaction([&] {
    OutboxTx out(db_);
    out.insert<ExpensesTable>(ExpensesCompanion::insert(
        id, businessId, amountPaisa, date,
        {.createdAt = at, .createdBy = actorUserId, .updatedAt = at, .note = note, .photoUrl = photoUrl,
         .categoryId = categoryId, .walletId = primary, .status = QStringLiteral("paid"), .paidAt = at,
         .paidBy = actorUserId}));
    ops_.addSplitInTx({actorUserId, businessId, QStringLiteral("out"), *legs, legNote ? legNote : note, kExpenseSource,
                       id, amountPaisa, date});
    offer({actorUserId, businessId, QStringLiteral("expense_add"), kExpenses, id, summary.value_or(QString()),
           std::nullopt});
    Payload after;
    after.set("amount_paisa", amountPaisa).set("status", "paid");
    out.writeEditLog({QStringLiteral("create"), actorUserId, businessId, id, kExpenses, std::nullopt, noteMaybe(after, note)});
  });
  return id;
}

QList<WalletLeg> ExpenseRepo::paidLegs(const QString& id) { return legsOfRows(ops_.liveLegsFor(kExpenseSource, id)); }

bool ExpenseRepo::edit(const QString& id, const QString& actorUserId, const ExpenseEdit& asked) {
  if (asked.amountPaisa <= 0) return false;
  return db_.transaction([&] {
    // The row is read inside the transaction, so the checks and the merge work on the state that
    // the update will overwrite.
    const auto old = get(id);
    if (!old || old->deletedAt()) return false;
    const ExpenseEdit e = asked.asLoaded ? expenseEditedOnto(*asked.asLoaded, *old, paidLegs(id), asked) : asked;
    // A form whose every field stands as it wants already writes nothing.
    if (asked.asLoaded && e.amountPaisa == old->amountPaisa() && e.expenseDate == old->expenseDate() &&
        e.categoryId == old->categoryId() && e.note == old->note() && e.photoUrl == old->photoUrl() &&
        (e.status == QLatin1String("due")) == isDue(old->status()) && e.dueDate == old->dueDate() &&
        (!e.paidBy || e.paidBy == old->paidBy()) && (!e.legs || sameSplitLegs(*e.legs, paidLegs(id))))
      return true;
    const bool due = e.status == QLatin1String("due");
    const auto split = legsOf(e.legs, e.walletId, e.amountPaisa);
    const std::optional<QString> primary = split ? std::optional<QString>(primaryLegOf(*split).walletId) : e.walletId;
    const bool splitChanged = e.legs && !sameComposition(*e.legs, ops_.liveLegsFor(kExpenseSource, id));
    // Days are compared in local time, so moving the time within one day leaves the legs alone. An
    // edit that changes just the note or category gives false, and the legs are neither reversed
    // nor derived again.
    const bool moneyChanged = !(old->amountPaisa() == e.amountPaisa &&
                                old->expenseDate().toLocalTime().date() == e.expenseDate.toLocalTime().date() &&
                                old->walletId() == primary && !splitChanged && isDue(old->status()) == due);
    // Wallets are checked only when legs are about to be rewritten, so a note can still be
    // corrected on an expense whose wallet is no longer usable. Nothing has been written yet at
    // this point.
    if (moneyChanged && !due && !legsUsable(split)) return false;
    const QDateTime at = money::nowSeconds();
    const Payload undo = undoMapWithLegs(*old);
    ExpensesCompanion c;
    c.id = id;
    c.amountPaisa = e.amountPaisa;
    c.expenseDate = e.expenseDate;
    c.categoryId = e.categoryId;
    c.note = e.note;
    c.photoUrl = e.photoUrl;
    if (e.legacyCategory) c.category = *e.legacyCategory;
    c.walletId = primary;
    c.status = due ? QStringLiteral("due") : QStringLiteral("paid");
    // Due and paid exclude each other: a due row loses its paid time and payer, a paid row its due
    // date. A due expense without a due date takes the expense date.
    if (due) {
      c.dueDate = std::optional<QDateTime>(e.dueDate.value_or(e.expenseDate));
      c.paidAt = std::optional<QDateTime>();
      c.paidBy = std::optional<QString>();
    } else {
      c.dueDate = std::optional<QDateTime>();
      // An expense already paid keeps its paid time through later edits; one turning from due to
      // paid gets the present time.
      c.paidAt = std::optional<QDateTime>(old->paidAt().value_or(at));
      c.paidBy = std::optional<QString>(e.paidBy ? *e.paidBy : old->paidBy().value_or(actorUserId));
    }
    c.updatedAt = at;
    OutboxTx out(db_);
    if (moneyChanged) {
      // The legs go first so that the row's payload is queued after its legs change.
      ops_.reverseSourceTransactions(id, actorUserId, false);
    }
    const Expense updated = out.update<ExpensesTable>(c);
    if (moneyChanged && !due) {
      // Explicit legs win, and a changed wallet without legs becomes one leg for the full amount.
      // With neither, this stays empty and deriveLegs looks for a witnessed split before it falls
      // back on the row's wallet.
      std::optional<QList<WalletLeg>> use;
      if (e.legs) use = e.legs;
      else if (old->walletId() != primary && e.walletId) use = QList<WalletLeg>{{*e.walletId, e.amountPaisa}};
      deriveLegs(updated, actorUserId, use, e.legNote);
    }
    if (e.queueApproval)
      offer({actorUserId, old->businessId(), QStringLiteral("expense_edit"), kExpenses, id,
             e.summary.value_or(QStringLiteral("Expense ") + formatPaisa(e.amountPaisa)), undo});
    Payload before;
    before.set("amount_paisa", old->amountPaisa()).set("status", old->status());
    Payload after;
    after.set("amount_paisa", e.amountPaisa).set("status", due ? "due" : "paid");
    out.writeEditLog({QStringLiteral("edit"), actorUserId, old->businessId(), id, kExpenses, noteMaybe(before, old->note()),
                      noteMaybe(after, e.note)});
    return true;
  });
}

// Trashing reverses the legs but keeps the row with its wallet, status and amount, which restore
// reads later. A row that is missing or already trashed returns false, and neither its legs nor
// its reminder are touched.
bool ExpenseRepo::trash(const QString& id, const QString& actorUserId, bool queueApproval) {
  const bool trashed = db_.transaction([&] {
    const auto row = get(id);
    if (!row || row->deletedAt()) return false;
    const QDateTime at = money::nowSeconds();
    ops_.reverseSourceTransactions(id, actorUserId, false);
    ExpensesCompanion c;
    c.id = id;
    c.deletedAt = std::optional<QDateTime>(at);
    c.deletedBy = std::optional<QString>(actorUserId);
    c.updatedAt = at;
    OutboxTx out(db_);
    out.update<ExpensesTable>(c);
    if (queueApproval) {
      // A deletion is undone by restoring, so this map names the expense and a flag instead of the
      // old field values.
      Payload undo;
      undo.set("expense_id", id).set("undo_restore", true);
      offer({actorUserId, row->businessId(), QStringLiteral("expense_delete"), kExpenses, id,
             QStringLiteral("Deleted expense ") + formatPaisa(row->amountPaisa()), undo});
    }
    Payload before;
    before.set("amount_paisa", row->amountPaisa());
    out.writeEditLog({QStringLiteral("delete"), actorUserId, row->businessId(), id, kExpenses,
                      noteMaybe(before, row->note()), std::nullopt});
    return true;
  });
  // Runs after the transaction has ended and only if this call trashed the row, so a deletion that
  // was rolled back keeps its reminder.
  if (trashed) cancelExpenseReminder(id, actorUserId);
  return trashed;
}

bool ExpenseRepo::restore(const QString& id, const QString& actorUserId) {
  return db_.transaction([&] {
    const auto row = get(id);
    if (!row || !row->deletedAt()) return false;
    const bool due = isDue(row->status());
    std::optional<QList<WalletLeg>> split;
    // A due expense comes back without legs. A paid one needs a split whose wallets are all
    // usable; otherwise it stays in the trash. The split is worked out before the first write, so
    // a refusal leaves nothing half done.
    if (!due) {
      split = ops_.splitToRevive(kExpenseSource, id, row->amountPaisa(), row->walletId());
      if (!legsUsable(split)) return false;
    }
    const QDateTime at = money::nowSeconds();
    ExpensesCompanion c;
    c.id = id;
    c.deletedAt = std::optional<QDateTime>();
    c.deletedBy = std::optional<QString>();
    c.updatedAt = at;
    OutboxTx out(db_);
    out.update<ExpensesTable>(c);
    // Legs still standing for this expense are reversed before the split is added, so the amount
    // is not taken twice. In the other order the reversal would meet the new legs as well.
    ops_.reverseSourceTransactions(id, actorUserId, false);
    if (!due)
      ops_.addSplitInTx({actorUserId, row->businessId(), QStringLiteral("out"), *split, row->note(), kExpenseSource, id,
                         row->amountPaisa(), row->expenseDate()});
    Payload after;
    after.set("amount_paisa", row->amountPaisa());
    out.writeEditLog({QStringLiteral("restore"), actorUserId, row->businessId(), id, kExpenses, std::nullopt, after});
    return true;
  });
}

// Restores only an expense without wallet money: its row names no wallet and no witness legs turn
// up for its amount. No legs are written, so wallet balances stay as they are.
bool ExpenseRepo::restoreLeglessKharcha(const QString& id, const QString& actorUserId) {
  return db_.transaction([&] {
    const auto row = get(id);
    if (!row || !row->deletedAt() || row->walletId()) return false;
    if (ops_.witnessLegsFor(kExpenseSource, id, row->amountPaisa())) return false;
    ExpensesCompanion c;
    c.id = id;
    c.deletedAt = std::optional<QDateTime>();
    c.deletedBy = std::optional<QString>();
    c.updatedAt = money::nowSeconds();
    OutboxTx out(db_);
    out.update<ExpensesTable>(c);
    Payload after;
    after.set("amount_paisa", row->amountPaisa());
    out.writeEditLog({QStringLiteral("restore"), actorUserId, row->businessId(), id, kExpenses, std::nullopt, after});
    return true;
  });
}

// Only a pending reminder is cancelled; when there is none, or it has another status, nothing
// happens.
void ExpenseRepo::cancelExpenseReminder(const QString& id, const QString& actorUserId) {
  const QString reminderId = expenseReminderIdFor(id);
  const auto status = query::scalarOpt<QString>(db_.connection(), QStringLiteral("SELECT status FROM reminders WHERE id = ?"),
                                                reminderId);
  if (status && *status == QLatin1String("pending") && cancelReminder_) cancelReminder_(reminderId, actorUserId);
}

// ---- derived expenses ----

std::optional<QString> ExpenseRepo::addDerived(const QString& id, const QString& actorUserId, qint64 amountPaisa,
                                               const QString& businessId, const std::optional<QString>& categoryId,
                                               const std::optional<QString>& employeeId, const QDateTime& date,
                                               const std::optional<QString>& note) {
  // The id comes from a key, so a second call with the same key finds the row and adds nothing.
  // get returns trashed rows too, which keeps a deleted derived expense from being made again; the
  // tombstone check does the same for an id marked as removed.
  if (get(id)) return std::nullopt;
  if (money::isTombstoned(db_, businessId, kExpenses, id)) return std::nullopt;
  const QDateTime at = money::nowSeconds();
  return db_.transaction([&]() -> std::optional<QString> {
    if (get(id)) return std::nullopt;  // written meanwhile: stays as it is
    Payload after;
    after.set("amount_paisa", amountPaisa).set("status", "paid").set("note", note);
    // No wallet is set and no legs are written: the expense counts as paid but takes nothing from
    // a wallet, and deriveLegs skips it for that reason. The history line's id is built from the
    // table and the row's id, not drawn at random.
    OutboxTx(db_).insert<ExpensesTable>(
        ExpensesCompanion::insert(id, businessId, amountPaisa, date,
                                  {.createdAt = at, .createdBy = actorUserId, .updatedAt = at, .note = note,
                                   .categoryId = categoryId, .status = QStringLiteral("paid"), .paidAt = at,
                                   .paidBy = actorUserId, .employeeId = employeeId}),
        ChangeLog{actorUserId, businessId, std::nullopt, after, std::nullopt, std::nullopt, madeLogIdFor(kExpenses, id)});
    return id;
  });
}

std::optional<QString> ExpenseRepo::addWrittenPayKharcha(const QString& actorUserId, qint64 amountPaisa,
                                                         const QString& businessId,
                                                         const std::optional<QString>& categoryId,
                                                         const QString& employeeId, const QDateTime& date,
                                                         const std::optional<QString>& note, const QString& key) {
  // An empty key is refused because all such calls would share one id, and those after the first
  // would be taken for repeats.
  if (amountPaisa <= 0 || key.isEmpty()) return std::nullopt;
  return addDerived(salaryDueExpenseIdFor(key), actorUserId, amountPaisa, businessId, categoryId, employeeId, date, note);
}

// A nullopt result covers both refused input and a loss already written under this key, so it does
// not by itself mean that the expense is absent.
std::optional<QString> ExpenseRepo::addStockLoss(const QString& actorUserId, qint64 amountPaisa, const QString& businessId,
                                                 const std::optional<QString>& categoryId, const QDateTime& date,
                                                 const QString& key, const std::optional<QString>& note) {
  if (amountPaisa <= 0 || key.isEmpty()) return std::nullopt;
  return addDerived(stockLossExpenseIdFor(key), actorUserId, amountPaisa, businessId, categoryId, std::nullopt, date, note);
}

// Has an id prefix of its own, so a key already used for a stock loss does not block it.
std::optional<QString> ExpenseRepo::addKhataLoss(const QString& actorUserId, qint64 amountPaisa, const QString& businessId,
                                                 const std::optional<QString>& categoryId, const QDateTime& date,
                                                 const QString& key, const std::optional<QString>& note) {
  if (amountPaisa <= 0 || key.isEmpty()) return std::nullopt;
  return addDerived(khataLossExpenseIdFor(key), actorUserId, amountPaisa, businessId, categoryId, std::nullopt, date, note);
}

std::optional<QString> ExpenseRepo::addLoanLoss(const QString& actorUserId, qint64 amountPaisa, const QString& businessId,
                                                const std::optional<QString>& categoryId, const QDateTime& date,
                                                const std::optional<QString>& note, const QString& key) {
  if (amountPaisa <= 0 || key.isEmpty()) return std::nullopt;
  // No employee is passed, as with the other losses; only written pay ties its expense to one.
  return addDerived(loanLossExpenseIdFor(key), actorUserId, amountPaisa, businessId, categoryId, std::nullopt, date, note);
}

// ---- healing ----

bool ExpenseRepo::deriveLegs(const Expense& row, const QString& actorUserId,
                             const std::optional<QList<WalletLeg>>& legs, const std::optional<QString>& legNote) {
  // True here means there is nothing to derive: a trashed, due or walletless expense is not given
  // legs.
  if (row.deletedAt() || isDue(row.status()) || !row.walletId()) return true;
  // Three sources are tried in order: the legs passed in, the legs witnessed for this amount, and
  // one leg for the whole amount from the row's wallet. An expense of 500 on wallet A with no
  // witness gets A 500. That guess comes last because it would fold a split into one wallet.
  std::optional<QList<WalletLeg>> split = legs;
  if (!split) split = ops_.witnessLegsFor(kExpenseSource, row.id(), row.amountPaisa());
  if (!split) split = QList<WalletLeg>{{*row.walletId(), row.amountPaisa()}};
  return ops_.deriveLegsInTx({actorUserId, row.businessId(), QStringLiteral("out"), *split,
                              legNote ? legNote : row.note(), kExpenseSource, row.id(), row.amountPaisa(),
                              row.expenseDate()});
}

void ExpenseRepo::healExpenseLegsForWallet(const QString& walletId, const QString& actorUserId) {
  QList<Expense> collected = query::queryList<ExpensesTable>(
      db_.connection(), QStringLiteral("SELECT * FROM expenses WHERE wallet_id = ? AND deleted_at IS NULL"), walletId);
  QStringList ids;
  for (const auto& e : collected) ids << e.id();
  // The row names only the primary wallet. An expense paid 300 from A and 200 from B, with A as
  // primary, is missed by the first query when B is healed; its transactions lead to it here.
  const QStringList sources = query::queryMapped<QString>(
      db_.connection(),
      QStringLiteral("SELECT DISTINCT source_id FROM wallet_transactions WHERE source = 'expense' AND wallet_id = ? AND "
                     "source_id IS NOT NULL"),
      [](const sqlite::Statement& s) { return s.text(0); }, walletId);
  for (const auto& sid : sources) {
    // An expense found by both queries is healed once. Transactions can also lead to an expense
    // that is trashed or absent, and those are passed over.
    if (ids.contains(sid)) continue;
    const auto e = get(sid);
    if (e && !e->deletedAt()) {
      ids << sid;
      collected.append(*e);
    }
  }
  for (const auto& e : collected) {
    // None while a leg waits in the trash with its wallet: that wallet's heal brings it back.
    const auto split = ops_.splitToRevive(kExpenseSource, e.id(), e.amountPaisa(), e.walletId());
    if (!split) continue;
    // Caught for each expense on its own, so one split that is refused does not keep the rest of
    // the wallet's expenses from being healed.
    try {
      deriveLegs(e, actorUserId, split);
    } catch (const ArgumentError&) {
      // A split that no longer adds up stays as it is until a later heal or edit.
    }
  }
}

}  // namespace qirvane
