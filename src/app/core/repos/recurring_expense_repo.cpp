/*
 * Keeps templates of repeating expenses and books the periods that have come due as paid expenses
 * with a wallet debit. A template row carries its next due date: create and edit set it starting
 * from firstDue, and materialize walks it forward with step until it lies past today. periodOf
 * turns a due date into the key that recurringExpenseIdFor hashes, so the date arithmetic and the
 * ids of booked expenses hang together. Writes go through OutboxTx inside a transaction, and
 * materialize commits one template at a time.
 */
#include "core/repos/recurring_expense_repo.h"

#include <algorithm>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/repos/money_db.h"
#include "core/repos/repo_base.h"
#include "core/repos/wallet_ops.h"
#include "core/repos/wallet_repo.h"
#include "core/util/calendar.h"
#include "core/util/time_util.h"
#include "core/util/uuid.h"
#include "db/tables/expenses.h"

namespace qirvane {

using db::RecurringExpense;
using db::RecurringExpensesCompanion;
using db::RecurringExpensesTable;

namespace {
const QString kTemplates = QStringLiteral("recurring_expenses");

// A template without a frequency counts as monthly. create and edit store the value as given, so
// readers have to come through here rather than compare the column.
QString freqOf(const std::optional<QString>& f) { return f.value_or(QStringLiteral("monthly")); }

Payload labelAmount(const QString& label, qint64 amount) {
  Payload p;
  p.set("label", label).set("amount_paisa", amount);
  return p;
}
}  // namespace

// The same template and period give the same id on any device, and materialize finds an already
// booked period by it. Changing this prefix or the key format of periodOf would make booked
// periods look new and debit the wallet again.
QString recurringExpenseIdFor(const QString& templateId, const QString& periodKey) {
  return uuidV5Url(QStringLiteral("qirvane:expense:recurring:") + templateId + QLatin1Char(':') + periodKey);
}

// The switch is kept as a function and asked on each canMaterialize call, so turning it takes
// effect without a new repo.
RecurringExpenseRepo::RecurringExpenseRepo(AppDb& db, std::function<bool()> expensesEnabled)
    : db_(db), expensesEnabled_(std::move(expensesEnabled)) {}

// firstDue and step pass month 13 when they go on from December, and day can be as high as 31 in a
// shorter month; both are left to the calendar helper.
QDate RecurringExpenseRepo::dueDateFor(int year, int month, int day) { return calendar::dayOfMonth(year, month, day); }

// The first due date that is today or later, by the local calendar day of now. The day itself
// counts: the comparisons below are strict, so a template made on its own due day is due at once.
QDate RecurringExpenseRepo::firstDue(int day, const std::optional<QString>& frequency, const QDateTime& now,
                                     std::optional<int> month, std::optional<int> weekday) {
  const QDate today = now.toLocalTime().date();
  const QString f = freqOf(frequency);
  if (f == QLatin1String("daily")) return today;
  if (f == QLatin1String("weekly")) {
    const int target = std::clamp(weekday.value_or(today.dayOfWeek()), 1, 7);
    // The inner remainder can be negative, hence the added 7. On a Friday (5) with target Monday
    // (1): -4 % 7 is -4, plus 7 is 3, so three days on; an equal weekday gives 0, today.
    return today.addDays(((target - today.dayOfWeek()) % 7 + 7) % 7);
  }
  if (f == QLatin1String("yearly")) {
    const int m = std::clamp(month.value_or(today.month()), 1, 12);
    const QDate d = dueDateFor(today.year(), m, day);
    // For 10 March, asked on 11 March 2025 this gives 10 March 2026; asked on 10 March it stays
    // that day.
    return d < today ? dueDateFor(today.year() + 1, m, day) : d;
  }
  // Monthly, and any frequency string not matched above. With day 5 on 20 March the date has
  // passed, so 5 April is returned.
  const QDate d = dueDateFor(today.year(), today.month(), day);
  return d < today ? dueDateFor(today.year(), today.month() + 1, day) : d;
}

// One period on from date. Month and year steps take the day from the template, not from date, so
// a date that fell on another day does not shift the later ones. The result has to be later than
// date, or the loop in materialize would not end.
QDate RecurringExpenseRepo::step(const RecurringExpense& t, const QDate& date) {
  const QString f = freqOf(t.frequency());
  if (f == QLatin1String("daily")) return date.addDays(1);
  if (f == QLatin1String("weekly")) return date.addDays(7);
  if (f == QLatin1String("yearly"))
    return dueDateFor(date.year() + 1, t.monthOfYear() ? int(*t.monthOfYear()) : date.month(), int(t.dayOfMonth()));
  return dueDateFor(date.year(), date.month() + 1, int(t.dayOfMonth()));
}

// 14 March 2025 gives "2025-03-14" for daily and weekly, "2025" for yearly and "2025-03"
// otherwise. A monthly template can thus book once per calendar month even when its day is changed
// within it.
QString RecurringExpenseRepo::periodOf(const std::optional<QString>& frequency, const QDate& date) {
  const QString f = freqOf(frequency);
  if (f == QLatin1String("daily") || f == QLatin1String("weekly")) return date.toString(QStringLiteral("yyyy-MM-dd"));
  if (f == QLatin1String("yearly")) return date.toString(QStringLiteral("yyyy"));
  return date.toString(QStringLiteral("yyyy-MM"));
}

std::optional<RecurringExpense> RecurringExpenseRepo::get(const QString& id) {
  return money::rowById<RecurringExpensesTable>(db_, id);
}

// The query captures the database pointer and not this repo, so the watch may outlive the repo but
// not the database.
std::shared_ptr<Watch<QList<RecurringExpense>>> RecurringExpenseRepo::watchTemplates(const QString& businessId) {
  AppDb* db = &db_;
  return db_.watch<QList<RecurringExpense>>([db, businessId] {
    return query::queryList<RecurringExpensesTable>(
        db->connection(),
        QStringLiteral("SELECT * FROM recurring_expenses WHERE business_id = ? AND deleted_at IS NULL ORDER BY "
                       "next_due_date, id"),
        businessId);
  });
}

// Returns nothing, and writes nothing, for a blank label or an amount below 1; otherwise the new
// template's id.
std::optional<QString> RecurringExpenseRepo::create(const QString& actorUserId, const QString& businessId,
                                                    const RecurringTemplate& t) {
  const QString label = t.label.trimmed();
  if (label.isEmpty() || t.amountPaisa < 1) return std::nullopt;
  const QString id = uuidV7();
  const QDateTime at = money::nowSeconds();
  const QString f = freqOf(t.frequency);
  const int day = std::clamp(t.dayOfMonth, 1, 31);
  // A weekday is kept only for weekly templates and a month only for yearly ones. If the caller
  // gave none the column stays null and firstDue starts from today's.
  const std::optional<qint64> weekday =
      f == QLatin1String("weekly") && t.weekday ? std::optional<qint64>(std::clamp(*t.weekday, 1, 7)) : std::nullopt;
  const std::optional<qint64> month =
      f == QLatin1String("yearly") && t.monthOfYear ? std::optional<qint64>(std::clamp(*t.monthOfYear, 1, 12))
                                                    : std::nullopt;
  const QDate next = firstDue(day, t.frequency, at, month ? std::optional<int>(int(*month)) : std::nullopt,
                              weekday ? std::optional<int>(int(*weekday)) : std::nullopt);
  db_.transaction([&] {
    OutboxTx(db_).insert<RecurringExpensesTable>(
        RecurringExpensesCompanion::insert(
            id, businessId, label, t.amountPaisa, localMidnight(next),
            {.createdAt = at, .createdBy = actorUserId, .updatedAt = at, .categoryId = t.categoryId,
             .walletId = t.walletId, .dayOfMonth = qint64(day), .frequency = t.frequency, .weekday = weekday,
             .monthOfYear = month, .note = t.note}),
        ChangeLog{actorUserId, businessId, std::nullopt, labelAmount(label, t.amountPaisa)});
  });
  return id;
}

// Replaces all the template's fields and works out the next due date again. False means the input
// was refused or the template is absent or in the trash.
bool RecurringExpenseRepo::edit(const QString& id, const QString& actorUserId, const RecurringTemplate& t,
                                std::optional<bool> active) {
  const QString label = t.label.trimmed();
  if (label.isEmpty() || t.amountPaisa < 1) return false;
  return db_.transaction([&] {
    const auto row = get(id);
    if (!row || row->deletedAt()) return false;
    const QDateTime at = money::nowSeconds();
    const QDate today = at.toLocalTime().date();
    const QString f = freqOf(t.frequency);
    const int day = std::clamp(t.dayOfMonth, 1, 31);
    // The rhythm's own field comes from the caller, else from the stored row, else from today;
    // outside its rhythm it is written as null.
    std::optional<qint64> weekday;
    if (f == QLatin1String("weekly"))
      weekday = std::clamp<qint64>(t.weekday ? *t.weekday : row->weekday().value_or(today.dayOfWeek()), 1, 7);
    std::optional<qint64> month;
    if (f == QLatin1String("yearly"))
      month = std::clamp<qint64>(t.monthOfYear ? *t.monthOfYear : row->monthOfYear().value_or(today.month()), 1, 12);
    QDate next = firstDue(day, t.frequency, at, month ? std::optional<int>(int(*month)) : std::nullopt,
                          weekday ? std::optional<int>(int(*weekday)) : std::nullopt);
    // A new day in the same rhythm keeps to the periods: the old next due, when it lies
    // ahead, names the first period not booked yet (every one before it is), so the next
    // due is the new day in that period. In the current period that may be today or
    // earlier, and the period is booked once rather than skipped; a period already booked
    // (the old next due is in a later one) is not booked a second time.
    if (freqOf(row->frequency()) == f && f != QLatin1String("daily")) {
      // Monthly, day 20 moved to 5 on 10 March: an old next due of 20 March gives 5 March, which
      // is then booked, where firstDue alone would jump to 5 April. If March was booked already,
      // the old next due is 20 April and the new one 5 April.
      const QDate oldNext = dayOfStoredMidnight(row->nextDueDate());
      if (oldNext > today)
        next = calendar::occurrenceIn(calendar::frequencyOf(f), oldNext, day, int(weekday.value_or(1)),
                                      int(month.value_or(1)));
    }
    RecurringExpensesCompanion c;
    c.id = id;
    c.label = label;
    c.amountPaisa = t.amountPaisa;
    c.categoryId = t.categoryId;
    c.walletId = t.walletId;
    c.dayOfMonth = qint64(day);
    c.frequency = t.frequency;
    c.weekday = weekday;
    c.monthOfYear = month;
    c.note = t.note;
    // Without a given value an edit leaves a paused template paused.
    c.active = active.value_or(row->active());
    c.nextDueDate = localMidnight(next);
    c.updatedAt = at;
    OutboxTx(db_).update<RecurringExpensesTable>(
        c, ChangeLog{actorUserId, row->businessId(), labelAmount(row->label(), row->amountPaisa()),
                     labelAmount(label, t.amountPaisa)});
    return true;
  });
}

// Goes through edit, which also sets the next due date anew. Periods that passed during a pause
// are therefore not caught up: monthly on day 5, next due 5 February, resumed on 20 April, is next
// due 5 May.
bool RecurringExpenseRepo::setActive(const QString& id, bool active, const QString& actorUserId) {
  const auto row = get(id);
  if (!row || row->deletedAt()) return false;
  // edit writes all these fields, so each one has to be copied from the row; one left out here
  // would be overwritten with its default.
  RecurringTemplate t;
  t.amountPaisa = row->amountPaisa();
  t.categoryId = row->categoryId();
  t.dayOfMonth = int(row->dayOfMonth());
  t.frequency = row->frequency().value_or(QStringLiteral("monthly"));
  t.label = row->label();
  if (row->monthOfYear()) t.monthOfYear = int(*row->monthOfYear());
  t.note = row->note();
  t.walletId = row->walletId();
  if (row->weekday()) t.weekday = int(*row->weekday());
  return edit(id, actorUserId, t, active);
}

// Expenses booked from the template are not touched. A second call finds deletedAt set and returns
// false without another log entry.
bool RecurringExpenseRepo::trash(const QString& id, const QString& actorUserId) {
  return db_.transaction([&] {
    const auto row = get(id);
    if (!row || row->deletedAt()) return false;
    Payload before;
    before.set("label", row->label());
    OutboxTx(db_).softDelete<RecurringExpensesTable>(id, actorUserId,
                                                     ChangeLog{actorUserId, row->businessId(), before, std::nullopt});
    return true;
  });
}

// An absent switch counts as on. Apart from the switch, only the owner of the business may book.
bool RecurringExpenseRepo::canMaterialize(const QString& businessId, const QString& userId) {
  if (expensesEnabled_ && !expensesEnabled_()) return false;
  return money::isBusinessOwner(db_, businessId, userId);
}

MaterializeResult RecurringExpenseRepo::materialize(const QString& businessId, const QString& actorUserId) {
  MaterializeResult result;
  if (!canMaterialize(businessId, actorUserId)) return result;
  // Without a cursor for both tables nothing is booked and the templates stay due for a later
  // call.
  if (!db_.cursorFor(kTemplates) || !db_.cursorFor(QStringLiteral("expenses"))) return result;
  const auto templates = query::queryList<RecurringExpensesTable>(
      db_.connection(),
      QStringLiteral("SELECT * FROM recurring_expenses WHERE business_id = ? AND deleted_at IS NULL AND active = 1"),
      businessId);
  // A wallet that is missing, trashed or archived yields no row and so does not qualify.
  auto usable = [this](const std::optional<QString>& id) {
    return id && query::scalar<qint64>(db_.connection(),
                                       QStringLiteral("SELECT 1 FROM wallets WHERE id = ? AND deleted_at IS NULL AND "
                                                      "is_archived = 0"),
                                       *id) == 1;
  };
  for (const auto& t : templates) {
    const QDateTime at = money::nowSeconds();
    const QDate today = at.toLocalTime().date();
    // The day the template's next due names, read alike on a device in another zone: a
    // period booked there takes the same id.
    const QDate due = dayOfStoredMidnight(t.nextDueDate());
    if (due > today) continue;
    // The template's own wallet comes first, then the drawer, then the cash wallet; the first
    // usable one pays for all the periods booked in this run.
    std::optional<QString> wallet;
    for (const auto& candidate : {t.walletId(), std::optional<QString>(drawerWalletIdFor(businessId)),
                                  std::optional<QString>(cashWalletIdFor(businessId))})
      if (usable(candidate)) {
        wallet = candidate;
        break;
      }
    // The next due date is left alone here, so the same periods are booked by a later call once a
    // wallet is usable.
    if (!wallet) {
      result.skippedLabels.append(t.label());
      continue;
    }
    QList<QDate> dates;
    QDate d = due;
    while (d <= today) {
      dates.append(d);
      d = step(t, d);
    }
    // Only the latest 12 periods are booked. A daily template due since 1 March and run on 30
    // March lists 30 dates: 19 to 30 March are booked, the 18 before are dropped for good, since
    // next is 31 March.
    if (dates.size() > 12) dates = dates.mid(dates.size() - 12);
    const QDate next = d;
    // Expenses, wallet legs and the moved due date commit together; a failure half way leaves the
    // template due as before.
    db_.transaction([&] {
      OutboxTx out(db_);
      WalletOps ops(db_);
      for (const QDate& date : dates) {
        const QString id = recurringExpenseIdFor(t.id(), periodOf(t.frequency(), date));
        // A tombstone counts as booked, so an expense removed for good does not come back. Only
        // this date is passed over; the due date below still moves on.
        if (money::rowById<db::ExpensesTable>(db_, id) || money::isTombstoned(db_, businessId, QStringLiteral("expenses"), id))
          continue;
        // The expense and its leg are dated to the due day, while paidAt holds the time of
        // booking.
        const QDateTime day = localMidnight(date);
        Payload after;
        after.set("amount_paisa", t.amountPaisa()).set("status", "paid").set("recurring_id", t.id());
        if (t.note()) after.set("note", *t.note());
        out.insert<db::ExpensesTable>(
            db::ExpensesCompanion::insert(id, businessId, t.amountPaisa(), day,
                                          {.createdAt = at, .createdBy = actorUserId, .updatedAt = at, .note = t.note(),
                                           .categoryId = t.categoryId(), .walletId = *wallet,
                                           .status = QStringLiteral("paid"), .paidAt = at, .paidBy = actorUserId,
                                           .recurringId = t.id()}));
        // The leg's id is derived from the booked expense too, so a period booked on two
        // devices debits the wallet once after sync.
        ops.addSplitInTx({actorUserId, businessId, QStringLiteral("out"), {{*wallet, t.amountPaisa()}}, t.label(),
                          QStringLiteral("expense"), id, t.amountPaisa(), day});
        result.created.append({t.amountPaisa(), id, t.label()});
        // The log entry's id is derived from the expense id as well, so two devices booking one
        // period name the same entry.
        out.writeEditLog({QStringLiteral("create"), actorUserId, businessId, id, QStringLiteral("expenses"), std::nullopt,
                          after, std::nullopt, madeLogIdFor(QStringLiteral("expenses"), id)});
      }
      // Runs even when every date was passed over; otherwise the template would stay due and be
      // walked again on each call.
      RecurringExpensesCompanion c;
      c.id = t.id();
      c.nextDueDate = localMidnight(next);
      c.updatedAt = at;
      out.update<RecurringExpensesTable>(c);
    });
  }
  return result;
}

}  // namespace qirvane
