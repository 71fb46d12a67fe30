// The read side of expenses: one shared condition and sort over the expenses table,
// and the list, totals, grouped totals, day totals and trash list built on them.
#include <QTimeZone>
#include <QVariant>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/repos/expense_repo.h"
#include "core/util/clock.h"
#include "core/util/time_util.h"

namespace qirvane {

using db::Expense;
using db::ExpensesTable;

namespace {

// A WHERE fragment and the values for its question marks. Binding is purely by position, so
// whatever appends a "?" to sql must append its value to args at the same point; a swapped pair
// would still run, but compare the wrong columns.
struct ExpCondition {
  QString sql;
  QVariantList args;
};

// The prefix opens the brackets and the suffix must close them. Callers skip an empty set, so the
// list always holds at least one placeholder. The order in which the set yields its ids does not
// matter, because IN only tests membership.
void inList(ExpCondition& c, const QString& prefix, const QSet<QString>& ids, const QString& suffix) {
  c.sql += prefix + query::placeholders(ids.size()) + suffix;
  for (const auto& id : ids) c.args << id;
}

// Builds the condition shared by the list, totals, group totals and day totals, always limited to
// one business's untrashed rows. Personal categories are removed only when maskPersonal is set and
// the filter does not include them; the list, totals and day totals pass false and so keep those
// rows.
ExpCondition expWhere(const ExpenseFilter& f, bool maskPersonal, const QString& businessId,
                      const QSet<QString>& hideIds, const QSet<QString>& personalIds, const ExpenseSearchScope& scope) {
  ExpCondition c{QStringLiteral("business_id = ? AND deleted_at IS NULL"), {businessId}};
  if (f.from) {
    c.sql += QStringLiteral(" AND expense_date >= ?");
    c.args << toUnixSeconds(localMidnight(*f.from));
  }
  if (f.to) {
    c.sql += QStringLiteral(" AND expense_date < ?");
    c.args << toUnixSeconds(localMidnight(*f.to)) + 86400;
  }
  if (!f.categoryIds.isEmpty()) {
    c.sql += QStringLiteral(" AND category_id IN (") + query::placeholders(f.categoryIds.size()) + QLatin1Char(')');
    for (const auto& id : f.categoryIds) c.args << id;
  }
  // Column names come from this fixed table and only the values are bound. A filter that is set
  // but holds an empty string is still applied, as "= ''"; only an unset one is skipped.
  const std::pair<const char*, const std::optional<QString>*> eq[] = {
      {"wallet_id", &f.walletId}, {"paid_by", &f.paidBy}, {"created_by", &f.createdBy}};
  for (const auto& [col, v] : eq)
    if (*v) {
      c.sql += QStringLiteral(" AND ") + QLatin1String(col) + QStringLiteral(" = ?");
      c.args << **v;
    }
  // A null or empty status counts as paid. A status other than these three adds no condition, so
  // rows of every status match.
  if (f.status == QLatin1String("due")) c.sql += QStringLiteral(" AND status = 'due'");
  else if (f.status == QLatin1String("paid")) c.sql += QStringLiteral(" AND COALESCE(status, '') IN ('', 'paid')");
  else if (f.status == QLatin1String("overdue")) {
    c.sql += QStringLiteral(" AND status = 'due' AND due_date < ?");
    // The limit is today's local midnight, so an expense due today is not overdue yet, while one
    // due yesterday at 23:59 is. "due" above covers both.
    c.args << toUnixSeconds(localMidnight(now()));
  }
  if (f.minPaisa) {
    c.sql += QStringLiteral(" AND amount_paisa >= ?");
    c.args << *f.minPaisa;
  }
  if (f.maxPaisa) {
    c.sql += QStringLiteral(" AND amount_paisa <= ?");
    c.args << *f.maxPaisa;
  }
  // The IS NULL test keeps uncategorised expenses: in SQL, NULL NOT IN (...) is NULL rather than
  // true, which would drop those rows. The same holds for hideIds below.
  if (maskPersonal && !f.includePersonal && !personalIds.isEmpty())
    inList(c, QStringLiteral(" AND (category_id IS NULL OR category_id NOT IN ("), personalIds, QStringLiteral("))"));
  if (!hideIds.isEmpty())
    inList(c, QStringLiteral(" AND (category_id IS NULL OR category_id NOT IN ("), hideIds, QStringLiteral("))"));
  const QString text = f.query.trimmed().toLower();
  if (!text.isEmpty()) {
    const QString pattern = QLatin1Char('%') + text + QLatin1Char('%');
    // The search terms are gathered apart from the main condition because they are alternatives:
    // one match in the note, the legacy category text, the amount or the scope is enough.
    ExpCondition any{QStringLiteral("(note IS NOT NULL AND lower(note) LIKE ?) OR (category IS NOT NULL AND "
                                    "lower(category) LIKE ?)"),
                     {pattern, pattern}};
    // Digits are picked out of the whole search text and matched as the start of the amount in
    // paisa. "rs 1,250" gives "1250%", which finds 1250, 12500 and 125000 paisa, but not 51250.
    QString digits;
    for (const QChar ch : text)
      if (ch.isDigit()) digits += ch;
    if (!digits.isEmpty()) {
      any.sql += QStringLiteral(" OR CAST(amount_paisa AS TEXT) LIKE ?");
      any.args << digits + QLatin1Char('%');
    }
    if (!scope.categoryIds.isEmpty())
      inList(any, QStringLiteral(" OR (category_id IS NOT NULL AND category_id IN ("), scope.categoryIds,
             QStringLiteral("))"));
    if (!scope.walletIds.isEmpty())
      inList(any, QStringLiteral(" OR (wallet_id IS NOT NULL AND wallet_id IN ("), scope.walletIds, QStringLiteral("))"));
    // The member ids are bound twice, once for who paid and once for who created the expense, so a
    // matching member finds both kinds.
    if (!scope.memberIds.isEmpty()) {
      inList(any, QStringLiteral(" OR (paid_by IS NOT NULL AND paid_by IN ("), scope.memberIds, QStringLiteral("))"));
      inList(any, QStringLiteral(" OR (created_by IS NOT NULL AND created_by IN ("), scope.memberIds,
             QStringLiteral("))"));
    }
    // Each range is half open: a row exactly at start matches and one exactly at end does not, so
    // adjoining ranges do not overlap.
    for (const auto& [start, end] : scope.dayRanges) {
      any.sql += QStringLiteral(" OR (expense_date >= ? AND expense_date < ?)");
      any.args << toUnixSeconds(start) << toUnixSeconds(end);
    }
    // The brackets are essential. AND binds tighter than OR, so without them a search hit could
    // bring in trashed rows or those of another business. The search values go last in args, just
    // as their text goes last in sql.
    c.sql += QStringLiteral(" AND (") + any.sql + QLatin1Char(')');
    c.args << any.args;
  }
  return c;
}

// An unknown sort falls back to newest first. The closing id settles ties between rows with the
// same date and creation time or amount, giving pages read by offset a stable order, so that tied
// rows are not repeated or missed between pages.
QString expOrder(const QString& sort) {
  if (sort == QLatin1String("oldest")) return QStringLiteral(" ORDER BY expense_date ASC, created_at ASC, id ASC");
  if (sort == QLatin1String("biggest")) return QStringLiteral(" ORDER BY amount_paisa DESC, expense_date DESC, id DESC");
  return QStringLiteral(" ORDER BY expense_date DESC, created_at DESC, id DESC");
}

// Binds args in order to the placeholders, whose numbering starts at 1, hence the increment before
// use. The SQL text varies with the filter and with the number of ids in each set.
sqlite::Statement prepared(sqlite::Connection& conn, const QString& sql, const QVariantList& args) {
  sqlite::Statement s = conn.prepareUncached(sql);
  int i = 0;
  for (const auto& a : args) s.bind(++i, a);
  return s;
}
}  // namespace

// The SQL and its values are fixed here, on the calling thread, and captured by copy. The returned
// function can then be run again for page after page with only the offset and limit changing.
ExpenseRepo::RangeRead ExpenseRepo::expensesRangeQuery(const QString& businessId, const ExpenseFilter& filter,
                                                      const QSet<QString>& hideIds, const QSet<QString>& personalIds,
                                                      const ExpenseSearchScope& scope) {
  const auto c = expWhere(filter, false, businessId, hideIds, personalIds, scope);
  const QString sql = QStringLiteral("SELECT * FROM expenses WHERE ") + c.sql + expOrder(filter.sort) +
                      QStringLiteral(" LIMIT ? OFFSET ?");
  return [sql, args = c.args](sqlite::Connection& conn, int offset, int limit) {
    QVariantList all = args;
    // These two follow the condition's values because LIMIT and OFFSET come last in the SQL. A
    // negative limit becomes 0 and gives an empty list; passed through, SQLite would read it as no
    // limit at all.
    all << qMax(0, limit) << qMax(0, offset);
    auto s = prepared(conn, sql, all);
    QList<Expense> out;
    if (!s.step()) return out;
    // The reader is made once, with the statement already on its first row. The do-while reads
    // that row before stepping on; a plain while would lose it.
    ExpensesTable::Reader reader(s);
    do out.append(reader.read());
    while (s.step());
    return out;
  };
}

ExpenseRepo::ConnectionRead<QList<Expense>> ExpenseRepo::expensesQuery(const QString& businessId,
                                                                     const ExpenseFilter& filter, int limit,
                                                                     const QSet<QString>& hideIds,
                                                                     const QSet<QString>& personalIds,
                                                                     const ExpenseSearchScope& scope) {
  return [range = expensesRangeQuery(businessId, filter, hideIds, personalIds, scope), limit](sqlite::Connection& conn) {
    return range(conn, 0, limit);
  };
}

std::shared_ptr<Watch<QList<Expense>>> ExpenseRepo::watchExpenses(const QString& businessId, const ExpenseFilter& filter,
                                                                  int limit, const QSet<QString>& hideIds,
                                                                  const QSet<QString>& personalIds,
                                                                  const ExpenseSearchScope& scope) {
  // The closure holds the database pointer and copies of the arguments, not the repo, since
  // expensesQuery is static. The query is rebuilt on each run, so an "overdue" filter follows the
  // current day.
  AppDb* db = &db_;
  return db_.watch<QList<Expense>>([=] {
    return expensesQuery(businessId, filter, limit, hideIds, personalIds, scope)(db->connection());
  });
}

// One pass over the matching rows gives the count, the due sum, the paid sum outside personal
// categories and the paid sum inside them. The count takes in every matching row, whatever its
// status or category.
ExpenseRepo::ConnectionRead<ExpenseTotals> ExpenseRepo::expenseTotalsQuery(const QString& businessId,
                                                                         const ExpenseFilter& filter,
                                                                         const QSet<QString>& personalIds,
                                                                         const QSet<QString>& hideIds,
                                                                         const ExpenseSearchScope& scope) {
  const auto c = expWhere(filter, false, businessId, hideIds, personalIds, scope);
  // The IS NOT NULL test makes this plainly false for an uncategorised row, so that NOT turns it
  // into true and the row lands in the ordinary paid sum. With no personal categories the literal
  // 0 sends every paid row there.
  const QString personal = personalIds.isEmpty()
                               ? QStringLiteral("0")
                               : QStringLiteral("(category_id IS NOT NULL AND category_id IN (") +
                                     query::placeholders(personalIds.size()) + QStringLiteral("))");
  // The personal test stands twice in the SELECT list, ahead of WHERE, so its ids are bound twice
  // and before the condition's own values. With ids A and B the order is A, B, A, B, then the
  // business id.
  QVariantList args;
  for (int i = 0; i < 2; ++i)
    for (const auto& id : personalIds) args << id;
  args << c.args;
  const QString sql =
      QStringLiteral("SELECT COUNT(*), COALESCE(SUM(CASE WHEN status = 'due' THEN amount_paisa END), 0), "
                     "COALESCE(SUM(CASE WHEN COALESCE(status, '') IN ('', 'paid') AND NOT ") +
      personal +
      QStringLiteral(" THEN amount_paisa END), 0), COALESCE(SUM(CASE WHEN COALESCE(status, '') IN ('', 'paid') "
                     "AND ") +
      personal + QStringLiteral(" THEN amount_paisa END), 0) FROM expenses WHERE ") + c.sql;
  return [sql, args, includePersonal = filter.includePersonal](sqlite::Connection& conn) {
    auto s = prepared(conn, sql, args);
    ExpenseTotals t;
    // The columns fill the struct by position, so the SELECT order and the field order must change
    // together. COALESCE turns the NULL that SUM gives for no rows into 0.
    if (s.step()) t = {s.i64(0), s.i64(1), s.i64(2), s.i64(3)};
    // With 2000 paisa of ordinary and 300 of personal spending, paidPaisa becomes 2300 while
    // personalPaisa stays 300. Adding the two again afterwards would count the personal part
    // twice.
    if (includePersonal) t.paidPaisa += t.personalPaisa;
    return t;
  };
}

std::shared_ptr<Watch<ExpenseTotals>> ExpenseRepo::watchExpenseTotals(const QString& businessId,
                                                                      const ExpenseFilter& filter,
                                                                      const QSet<QString>& personalIds,
                                                                      const QSet<QString>& hideIds,
                                                                      const ExpenseSearchScope& scope) {
  AppDb* db = &db_;
  return db_.watch<ExpenseTotals>([=] {
    return expenseTotalsQuery(businessId, filter, personalIds, hideIds, scope)(db->connection());
  });
}

ExpenseRepo::ConnectionRead<QHash<QString, qint64>> ExpenseRepo::expenseGroupTotalsQuery(
    const QString& businessId, const ExpenseFilter& filter, const QString& groupBy, const QSet<QString>& personalIds,
    const QSet<QString>& hideIds, const ExpenseSearchScope& scope) {
  // Any other groupBy, "category" included, groups by category. The column name is chosen from
  // fixed texts, so the caller's string never enters the SQL.
  const QString column = groupBy == QLatin1String("wallet")    ? QStringLiteral("wallet_id")
                         : groupBy == QLatin1String("paid_by") ? QStringLiteral("paid_by")
                                                               : QStringLiteral("category_id");
  const auto c = expWhere(filter, !filter.includePersonal, businessId, hideIds, personalIds, scope);
  // GROUP BY 1 groups on the coalesced key, so null and empty keys share the "" entry. Only paid
  // rows are summed, so a filter on "due" or "overdue" gives an empty result.
  const QString sql = QStringLiteral("SELECT COALESCE(") + column + QStringLiteral(", ''), SUM(amount_paisa) FROM expenses WHERE ") +
                      c.sql +
                      QStringLiteral(" AND COALESCE(status, '') IN ('', 'paid') GROUP BY 1 HAVING SUM(amount_paisa) >= 1");
  return [sql, args = c.args](sqlite::Connection& conn) {
    auto s = prepared(conn, sql, args);
    QHash<QString, qint64> out;
    while (s.step()) out.insert(s.text(0), s.i64(1));
    return out;
  };
}

std::shared_ptr<Watch<QHash<QString, qint64>>> ExpenseRepo::watchExpenseGroupTotals(
    const QString& businessId, const ExpenseFilter& filter, const QString& groupBy, const QSet<QString>& personalIds,
    const QSet<QString>& hideIds, const ExpenseSearchScope& scope) {
  AppDb* db = &db_;
  // The query is built once, outside the closure, and each run repeats the same SQL and values on
  // the watch's connection.
  const auto read = expenseGroupTotalsQuery(businessId, filter, groupBy, personalIds, hideIds, scope);
  return db_.watch<QHash<QString, qint64>>([db, read] { return read(db->connection()); });
}

ExpenseRepo::ConnectionRead<QMap<QDate, qint64>> ExpenseRepo::expenseDayTotalsQuery(
    const QString& businessId, const ExpenseFilter& filter, const QSet<QString>& hideIds,
    const QSet<QString>& personalIds, const ExpenseSearchScope& scope) {
  // No status or personal test is added here: due and personal expenses count towards their day
  // unless the filter or hideIds leaves them out.
  const auto c = expWhere(filter, false, businessId, hideIds, personalIds, scope);
  // The rows in time order; a row's local day is worked out only when it leaves the
  // previous row's day (once per day, not once per row as SQLite's 'localtime' does).
  const QString sql = QStringLiteral("SELECT expense_date, amount_paisa FROM expenses WHERE ") + c.sql +
                      QStringLiteral(" ORDER BY expense_date");
  return [sql, args = c.args](sqlite::Connection& conn) {
    auto s = prepared(conn, sql, args);
    QMap<QDate, qint64> out;
    // The zone's rules are read once; a day's span is worked out from its offsets.
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const auto offsetAt = [&zone](qint64 at) {
      return zone.isValid() ? zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(at, Qt::UTC))
                            : QDateTime::fromSecsSinceEpoch(at).offsetFromUtc();
    };
    // The UTC second of the local midnight that starts local day number n (days since 1970-01-01).
    const auto midnightOf = [&](qint64 n) {
      // Local midnight is first read as if it were UTC, then moved by the offset in force there;
      // the offset is looked up again at that guess in case it changed in between. At UTC+5, day 1
      // gives 86400 - 18000 = 68400.
      const qint64 guess = n * 86400 - offsetAt(n * 86400);
      return n * 86400 - offsetAt(guess);
    };
    std::optional<QDate> day;
    qint64 from = 0, to = 0, sum = 0;  // the current day's span [from, to) and its sum
    const auto flush = [&] {
      // Adds rather than assigns, because a day can be flushed more than once when its rows were
      // handled one at a time.
      if (day) out[*day] += sum;
    };
    while (s.step()) {
      if (s.isNull(0)) {
        // A row without a date goes under the invalid QDate key and leaves the running day and its
        // sum untouched.
        out[QDate()] += s.i64(1);
        continue;
      }
      const qint64 at = s.i64(0);
      if (!day || at < from || at >= to) {
        // The finished day must be stored before day and sum are overwritten, or its sum would be
        // lost.
        flush();
        const qint64 local = at + offsetAt(at);
        // Rounds down for times before 1970 as well, where plain division rounds towards zero:
        // local second -1 gives day -1, 31 December 1969, and -86400 also gives -1, while -86401
        // gives -2.
        const qint64 n = local >= 0 ? local / 86400 : -((-local + 86399) / 86400);
        day = QDate(1970, 1, 1).addDays(n);
        sum = 0;
        from = midnightOf(n);
        to = midnightOf(n + 1);
        // An empty span holds no time, so the next row fails the range test and works out its day
        // afresh. This row is still added to the day found above.
        if (at < from || at >= to) from = to = at;  // a day the rules cannot place: this row alone
      }
      sum += s.i64(1);
    }
    // The loop stores a day only when a later one begins, so the last is stored here. With no
    // dated rows, day is unset and nothing is added.
    flush();
    return out;
  };
}

std::shared_ptr<Watch<QMap<QDate, qint64>>> ExpenseRepo::watchExpenseDayTotals(const QString& businessId,
                                                                               const ExpenseFilter& filter,
                                                                               const QSet<QString>& hideIds,
                                                                               const QSet<QString>& personalIds,
                                                                               const ExpenseSearchScope& scope) {
  AppDb* db = &db_;
  return db_.watch<QMap<QDate, qint64>>([=] {
    return expenseDayTotalsQuery(businessId, filter, hideIds, personalIds, scope)(db->connection());
  });
}

// The counterpart of the shared condition, which leaves trashed rows out: only rows with a
// deletion time, latest trashed first, with no filter or limit.
std::shared_ptr<Watch<QList<Expense>>> ExpenseRepo::watchTrashedExpenses(const QString& businessId) {
  AppDb* db = &db_;
  return db_.watch<QList<Expense>>([db, businessId] {
    return query::queryList<ExpensesTable>(
        db->connection(),
        QStringLiteral("SELECT * FROM expenses WHERE business_id = ? AND deleted_at IS NOT NULL ORDER BY deleted_at DESC"),
        businessId);
  });
}

}  // namespace qirvane
