/*
 * Turns one typed text into sets of category, wallet and member ids and a list of day ranges.
 * resolveExpenseSearch trims and lower-cases the text once and matches names by containment, then
 * passes the same text on to be read as a date. The date reading tries the words for today and
 * yesterday, then numeric patterns, then month names, and the first form that fits decides. The
 * current time comes in as an argument, and just the locale and the compiled patterns are kept
 * between calls.
 */
#include "features/expenses/expense_search.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>

#include "features/common/money/expense_category_vocab.h"
#include "features/common/money/wallet_providers.h"

namespace qirvane {

namespace {
using Range = std::pair<QDateTime, QDateTime>;

QDateTime midnight(const QDate& d) { return d.startOfDay(); }

// The end is the next date's midnight, not 24 hours later, so a day on which the clocks change
// keeps its true length.
Range dayRange(const QDate& d) { return {midnight(d), midnight(d.addDays(1))}; }

Range monthRange(int year, int month) {
  const QDate first(year, month, 1);
  // addMonths carries over the year: December 2024 ends at midnight on 1 January 2025.
  return {midnight(first), midnight(first.addMonths(1))};
}
}  // namespace

std::optional<int> expenseMonthFromWord(const QString& word) {
  const QString w = word.trimmed().toLower();
  if (w.size() < 3) return std::nullopt;
  // A fixed English locale, so month words read the same whatever language the device uses.
  static const QLocale us(QLocale::English, QLocale::UnitedStates);
  for (int m = 1; m <= 12; ++m) {
    const QDate d(2000, m, 1);
    if (us.toString(d, QStringLiteral("MMM")).toLower() == w || us.toString(d, QStringLiteral("MMMM")).toLower() == w)
      return m;
  }
  return std::nullopt;
}

std::optional<QDate> expenseSafeDate(int year, int month, int day) {
  if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1900 || year > 2100) return std::nullopt;
  const QDate d(year, month, day);
  // The bounds above let 31 through for any month; this refuses days the month lacks. 29/02/2023
  // gives none, 29/02/2024 passes.
  if (!d.isValid() || d.year() != year || d.month() != month || d.day() != day) return std::nullopt;
  return d;
}

QList<Range> expenseSearchDayRanges(const QString& q, const Strings& s, const QDateTime& now) {
  const QDate today = now.date();
  // Compared whole, in the language of the strings, so q must arrive trimmed and lower-cased.
  if (q == s[Txt::recToday].trimmed().toLower()) return {dayRange(today)};
  if (q == s[Txt::fgYesterday].trimmed().toLower()) return {dayRange(today.addDays(-1))};
  // The patterns are anchored at both ends, and the place of the four-digit group tells the year
  // from day and month. The day comes before the month: 03/04/2024 is 3 April.
  static const QRegularExpression dmy(QStringLiteral("^(\\d{1,2})[/\\-.](\\d{1,2})[/\\-.](\\d{4})$"));
  static const QRegularExpression ym(QStringLiteral("^(\\d{4})[/\\-.](\\d{1,2})$"));
  static const QRegularExpression my(QStringLiteral("^(\\d{1,2})[/\\-.](\\d{4})$"));
  static const QRegularExpression dm(QStringLiteral("^(\\d{1,2})[/\\-.](\\d{1,2})$"));
  static const QRegularExpression y(QStringLiteral("^(\\d{4})$"));
  static const QRegularExpression dword(QStringLiteral("^(\\d{1,2})\\s+([a-z]{3,})$"));
  const auto num = [](const QRegularExpressionMatch& m, int i) { return m.captured(i).toInt(); };
  const auto oneDay = [](std::optional<QDate> d) { return d ? QList<Range>{dayRange(*d)} : QList<Range>{}; };
  const auto oneMonth = [](int year, int month) {
    return month < 1 || month > 12 ? QList<Range>{} : QList<Range>{monthRange(year, month)};
  };
  if (const auto m = dmy.match(q); m.hasMatch()) return oneDay(expenseSafeDate(num(m, 3), num(m, 2), num(m, 1)));
  if (const auto m = ym.match(q); m.hasMatch()) return oneMonth(num(m, 1), num(m, 2));
  if (const auto m = my.match(q); m.hasMatch()) return oneMonth(num(m, 2), num(m, 1));
  // Without a year the day falls in the current one, so 29/02 names nothing unless this is a leap
  // year.
  if (const auto m = dm.match(q); m.hasMatch()) return oneDay(expenseSafeDate(today.year(), num(m, 2), num(m, 1)));
  if (const auto m = y.match(q); m.hasMatch()) {
    const int year = num(m, 1);
    // A four-digit number outside the years expenseSafeDate accepts, such as 4500, names no days.
    if (year < 1900 || year > 2100) return {};
    return {{midnight(QDate(year, 1, 1)), midnight(QDate(year + 1, 1, 1))}};
  }
  if (const auto m = dword.match(q); m.hasMatch()) {
    const auto month = expenseMonthFromWord(m.captured(2));
    if (!month) return {};
    return oneDay(expenseSafeDate(today.year(), *month, num(m, 1)));
  }
  const auto month = expenseMonthFromWord(q);
  if (!month) return {};
  // A bare month means this year's and last year's: in 2024, "march" gives March 2024 and March
  // 2023.
  return {monthRange(today.year(), *month), monthRange(today.year() - 1, *month)};
}

ExpenseSearchScope resolveExpenseSearch(const QString& text, const QList<db::ExpenseCategory>& categories,
                                        const std::optional<QString>& currentUserId,
                                        const QList<db::BusinessMember>& members, const Strings& s,
                                        const QList<db::Wallet>& wallets, const QDateTime& now) {
  const QString q = text.trimmed().toLower();
  if (q.isEmpty()) return {};
  ExpenseSearchScope scope;
  // Holds pointers into the caller's list, valid because that list is not changed during this
  // call.
  QHash<QString, const db::ExpenseCategory*> byId;
  for (const auto& c : categories) byId.insert(c.id(), &c);
  QSet<QString> hits;
  for (const auto& c : categories) {
    const db::ExpenseCategory* parent = c.parentId() ? byId.value(*c.parentId(), nullptr) : nullptr;
    if (expCatLabel(s, c).toLower().contains(q) || expCatPathLabel(s, c, parent).toLower().contains(q))
      hits.insert(c.id());
  }
  scope.categoryIds = hits;
  // Tested against hits, not the set being filled, so a matching parent brings its direct children
  // and no deeper level.
  for (const auto& c : categories)
    if (c.parentId() && hits.contains(*c.parentId())) scope.categoryIds.insert(c.id());
  for (const auto& w : wallets) {
    QString name = walletDisplayName(s, w);
    // Joined with the second line, so the text may match either part or run across the dot.
    if (const auto sub = walletSubLine(s, w); sub && !sub->isEmpty()) name += QStringLiteral(" \u00B7 ") + *sub;
    if (name.toLower().contains(q)) scope.walletIds.insert(w.id());
  }
  for (const auto& m : members) {
    if (walletEmployeeName(m.permissionsJson()).value_or(QString()).toLower().contains(q))
      scope.memberIds.insert(m.userId());
  }
  // The viewer is also found by their own word for "me", or any piece of it.
  if (currentUserId && s[Txt::me].toLower().contains(q)) scope.memberIds.insert(*currentUserId);
  scope.dayRanges = expenseSearchDayRanges(q, s, now);
  return scope;
}

}  // namespace qirvane
