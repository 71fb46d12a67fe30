#pragma once
// The questions every khata list asks of one khata, written once as SQL pieces that a
// query over khatas embeds in its columns, its filter or its order: hidden groups,
// installments and due dates, descriptive columns, money totals, sale and discount
// windows, the late amount, and the recovery figures of a window of days.
//
// The money totals, last entry times, the plan flag and the effective due date read each
// khata's row of the local totals table (core/db/khata_cache.h) rather than adding up
// its entries and installments on every read.
//
// Each piece refers to the enclosing query's khata by `k` (its table name "khatas" or
// an alias such as "k"). Day bounds are bound as parameters, never written into the text.
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

#include "core/db/queries/sql.h"

namespace qirvane::khsql {

using sql::Sql;
using OptTime = std::optional<QDateTime>;

inline const QString kKhatas = QStringLiteral("khatas");

// ---- team members ----
// The party whose id is partyCol is one a member may see: assigned directly or through
// a tag. Always true without a member.
Sql assignedOnly(const QString& partyCol, const std::optional<QString>& memberUserId);

// ---- hidden groups ----
// The khata whose id is the column c is a live member of a live hidden group.
Sql inHiddenGroupOf(const QString& c);
// NOT inHiddenGroupOf(k.id): a search of the khata's memberships, for reads of a few khatas.
Sql khNotInHiddenGroup(const QString& k = kKhatas);
// The same rule for reads that walk many khatas: the hidden groups' khatas listed once
// per statement (notInHiddenGroupSql).
Sql khNotInHiddenKhatas(const QString& k = kKhatas);
// Balance of the party's live khatas that sit in hidden groups (0 when none).
Sql hiddenPaisaOfParty(const QString& partyCol);

// ---- installments and due dates ----
Sql khIsInstallment(const QString& k = kKhatas);
Sql khEffectiveDue(const QString& k = kKhatas);
// Unpaid live installments of the live active plans with due_date >= lo / < hi, or a
// plain owing khata due in the window.
Sql khDueInWindow(std::optional<qint64> lo, std::optional<qint64> hi, const QString& k = kKhatas);
// Unpaid parts of installments due before today plus a plain overdue balance.
Sql khLateAmount(qint64 today, const QString& k = kKhatas);
// Unpaid remainders of installments of active plans with due_date in [lo, hi).
Sql khInstallmentDueSum(std::optional<qint64> lo, std::optional<qint64> hi, const QString& k = kKhatas);
// The earliest due date of the unpaid installments of active plans in [lo, hi).
Sql khInstallmentDueMin(std::optional<qint64> lo, std::optional<qint64> hi, const QString& k = kKhatas);

// ---- descriptive columns ----
Sql khItemNote(const QString& k = kKhatas);
Sql khNoLabel(const QString& k = kKhatas);
Sql khNoOrder(const QString& k = kKhatas);
Sql khNoOrderDesc(const QString& k = kKhatas);
Sql khLastEntry(const QString& k = kKhatas);
Sql khLastEntryAt(const QString& k = kKhatas);
Sql khNextCallAt(const QString& k = kKhatas);
Sql khPhones(const QString& k = kKhatas);

// ---- money totals ----
Sql khTotalGiven(const QString& k = kKhatas);
Sql khTotalPaid(const QString& k = kKhatas);
Sql khForgiven(const QString& k = kKhatas);
Sql khFullPaidAtOpening(const QString& k = kKhatas);

// ---- sale and discount windows (whole local days) ----
Sql khSaleSql(const OptTime& from, const OptTime& to, const QString& k = kKhatas);
Sql khSalePaisa(const OptTime& from, const OptTime& to, const QString& k = kKhatas);
Sql khSoldIn(const OptTime& from, const OptTime& to, const QString& k = kKhatas);
Sql khDiscountSql(const OptTime& from, const OptTime& to, const QString& k = kKhatas);
Sql khDiscountPaisa(const OptTime& from, const OptTime& to, const QString& k = kKhatas);
Sql khDiscountedIn(const OptTime& from, const OptTime& to, const QString& k = kKhatas);

// ---- customer-home figures ----
Sql khInstCount(bool paidOnly, const QString& k = kKhatas);
Sql khNextInstallmentAmount(const QString& k = kKhatas);
Sql khNextDueAmount(const QString& k = kKhatas);
// Unpaid parts of installments of active plans due before today.
Sql khInstallmentOverdue(qint64 today, const QString& k = kKhatas);

// ---- recovery figures ----
// The recovery condition over entries aliased e: plain payments not made on the
// opening day, inside the window of days when given.
Sql khRecoveredSql(const OptTime& first, const OptTime& last, const QString& k = kKhatas);
// SUM of the recoveries of the window.
Sql khRecoveredSum(const OptTime& first, const OptTime& last, const QString& k = kKhatas);
// Recoveries dated before the integer expression x.
Sql khReceivedBeforeSql(const Sql& x, const QString& k = kKhatas);
// The amount due by the point cond describes (cond is applied to a due-date column).
Sql khDueBySql(const std::function<Sql(const QString&)>& cond, bool scheduledOnly = false, const QString& k = kKhatas);
// The part of the window's recoveries that paid what was already due.
Sql khNormalRecoveredSql(const OptTime& first, const OptTime& last, const QString& k = kKhatas);
// The amount the khata was due to pay in the window.
Sql khWasDueSql(const QDateTime& first, const QDateTime& last, bool atLeastScheduled, const QString& k = kKhatas);

}  // namespace qirvane::khsql

namespace qirvane {
// The hidden-group rule as text for a raw query that names the khata id by col.
QString notInHiddenGroupSql(const QString& col = QStringLiteral("k.id"));
// The ids of the live members of the live hidden groups, as a parenthesised list.
QString hiddenKhataIdsSql();
}  // namespace qirvane
