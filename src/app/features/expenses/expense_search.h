#pragma once
// The expenses search box: one free text resolved, against the categories, accounts and
// staff members the viewer may see, into the scope the expense queries match it with
// (categories, accounts and people whose names contain it, and the days it names as a
// date: "today", "12/05", "5-2024", "2024", "12 may", "march"...).
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

#include "core/l10n/strings.h"
#include "core/repos/expense_filter.h"
#include "db/tables/business_members.h"
#include "db/tables/expense_categories.h"
#include "db/tables/wallets.h"

namespace qirvane {

ExpenseSearchScope resolveExpenseSearch(const QString& text, const QList<db::ExpenseCategory>& categories,
                                        const std::optional<QString>& currentUserId,
                                        const QList<db::BusinessMember>& members, const Strings& strings,
                                        const QList<db::Wallet>& wallets, const QDateTime& now);
// Half-open [start, end) day ranges the text names; the text is trimmed and lower-cased.
QList<std::pair<QDateTime, QDateTime>> expenseSearchDayRanges(const QString& q, const Strings& strings,
                                                              const QDateTime& now);
// 1..12 for an English month name or its three-letter form; none otherwise.
std::optional<int> expenseMonthFromWord(const QString& word);
// The local date, or none when it is out of range or would roll over (31/02).
std::optional<QDate> expenseSafeDate(int year, int month, int day);

}  // namespace qirvane
