#include "core/db/queries/khata_expressions.h"

namespace qirvane {

// The khatas of the hidden groups are listed once per statement (a few rows, kept in a
// small in-memory index, through the groups' members index) and each khata is looked up
// in that list: a membership search per khata cost a descent of the members' index for
// every khata the statement walks. The column is a khata id, never null, so NOT IN
// keeps what NOT EXISTS gave.
QString hiddenKhataIdsSql() {
  return QStringLiteral(
      "(SELECT hm.khata_id FROM khata_group_members hm WHERE hm.deleted_at IS NULL AND hm.group_id IN "
      "(SELECT hg.id FROM khata_groups hg WHERE hg.deleted_at IS NULL AND hg.hidden = 1))");
}

QString notInHiddenGroupSql(const QString& col) { return QStringLiteral("(%1 NOT IN %2)").arg(col, hiddenKhataIdsSql()); }

}  // namespace qirvane

namespace qirvane::khsql {

namespace {

QString f(const char* text, const QString& k) { return QString::fromLatin1(text).replace(QStringLiteral("$k"), k); }

// Unpaid live installments of the khata's live active plans (aliases i, ip).
QString unpaidActiveInstallments(const QString& k) {
  return f("FROM installments i JOIN installment_plans ip ON ip.id = i.plan_id WHERE ip.khata_id = $k.id "
           "AND ip.deleted_at IS NULL AND ip.status = 'active' AND i.deleted_at IS NULL AND i.paid_paisa < i.amount_paisa",
           k);
}

Sql bounds(const QString& col, std::optional<qint64> lo, std::optional<qint64> hi) {
  Sql out;
  if (lo) out += Sql(QStringLiteral(" AND ") + col + QStringLiteral(" >= ?"), {*lo});
  if (hi) out += Sql(QStringLiteral(" AND ") + col + QStringLiteral(" < ?"), {*hi});
  return out;
}

// A window of whole local days: from the start of `from` to the start of the day after `to`.
Sql dayBounds(const QString& col, const OptTime& from, const OptTime& to) {
  return bounds(col, from ? std::optional<qint64>(sql::dayStart(*from)) : std::nullopt,
                to ? std::optional<qint64>(sql::nextDayStart(*to)) : std::nullopt);
}

QString localDate(const QString& col) { return QStringLiteral("date(") + col + QStringLiteral(", 'unixepoch', 'localtime')"); }

// One column of the khata's row in the local totals table (core/db/khata_cache.h).
QString cached(const char* column, const QString& k) {
  return QStringLiteral("(SELECT kc.%1 FROM khata_cache kc WHERE kc.khata_id = %2.id)").arg(QLatin1String(column), k);
}
QString cachedOr0(const char* column, const QString& k) { return QStringLiteral("COALESCE(") + cached(column, k) + QStringLiteral(", 0)"); }

// Whether the khata may have unpaid installments of active plans due before hi (any,
// without hi): their earliest due date, kept in the totals table, says so without
// reading the installments of every other khata.
Sql mayHaveInstallmentsBefore(std::optional<qint64> hi, const QString& k) {
  const QString due = cached("installment_due", k);
  if (!hi) return Sql(due + QStringLiteral(" IS NOT NULL"));
  return Sql(due + QStringLiteral(" < ?"), {*hi});
}

}  // namespace

Sql assignedOnly(const QString& partyCol, const std::optional<QString>& memberUserId) {
  if (!memberUserId) return Sql("1");
  return Sql(QStringLiteral("(EXISTS (SELECT 1 FROM party_assignments ao_pa WHERE ao_pa.party_id = ") + partyCol +
                 QStringLiteral(" AND ao_pa.deleted_at IS NULL AND ao_pa.assigned_user_id = ?) OR EXISTS (SELECT 1 FROM party_tags ao_pt "
                                "WHERE ao_pt.party_id = ") +
                 partyCol +
                 QStringLiteral(" AND ao_pt.deleted_at IS NULL AND ao_pt.tag_id IN (SELECT ao_mta.tag_id FROM member_tag_assignments ao_mta "
                                "WHERE ao_mta.assigned_user_id = ? AND ao_mta.deleted_at IS NULL)))"),
             {*memberUserId, *memberUserId});
}

Sql inHiddenGroupOf(const QString& c) {
  return Sql(QStringLiteral("EXISTS (SELECT 1 FROM khata_group_members hgm WHERE hgm.khata_id = ") + c +
             QStringLiteral(" AND hgm.deleted_at IS NULL AND hgm.group_id IN "
                            "(SELECT hgg.id FROM khata_groups hgg WHERE hgg.deleted_at IS NULL AND hgg.hidden = 1))"));
}

Sql khNotInHiddenGroup(const QString& k) { return Sql("NOT ") + inHiddenGroupOf(k + QStringLiteral(".id")); }

Sql khNotInHiddenKhatas(const QString& k) { return Sql(notInHiddenGroupSql(k + QStringLiteral(".id"))); }

Sql hiddenPaisaOfParty(const QString& partyCol) {
  return Sql(QStringLiteral("COALESCE((SELECT SUM(hidden_kh.balance_paisa) FROM khatas hidden_kh WHERE hidden_kh.party_id = ") +
             partyCol + QStringLiteral(" AND hidden_kh.deleted_at IS NULL AND ")) +
         inHiddenGroupOf(QStringLiteral("hidden_kh.id")) + Sql("), 0)");
}

Sql khIsInstallment(const QString& k) { return Sql(cachedOr0("is_installment", k)); }

Sql khEffectiveDue(const QString& k) {
  return Sql(QStringLiteral("COALESCE(") + cached("installment_due", k) + QStringLiteral(", ") + k + QStringLiteral(".due_date)"));
}

Sql khDueInWindow(std::optional<qint64> lo, std::optional<qint64> hi, const QString& k) {
  return Sql(QStringLiteral("((SELECT 1 ") + unpaidActiveInstallments(k)) + bounds(QStringLiteral("i.due_date"), lo, hi) +
         Sql(" LIMIT 1) IS 1 OR (NOT ") + khIsInstallment(k) +
         Sql(f(" AND $k.balance_paisa > 0 AND $k.due_date IS NOT NULL", k)) + bounds(k + QStringLiteral(".due_date"), lo, hi) +
         Sql("))");
}

Sql khLateAmount(qint64 today, const QString& k) {
  return Sql("(") + khInstallmentDueSum(std::nullopt, today, k) + Sql(" + CASE WHEN NOT ") + khIsInstallment(k) +
         Sql(f(" AND $k.balance_paisa > 0 AND $k.due_date IS NOT NULL AND $k.due_date < ? THEN $k.balance_paisa ELSE 0 END)", k),
             {today});
}

Sql khInstallmentDueSum(std::optional<qint64> lo, std::optional<qint64> hi, const QString& k) {
  return Sql("CASE WHEN ") + mayHaveInstallmentsBefore(hi, k) + Sql(QStringLiteral(" THEN COALESCE((SELECT SUM(i.amount_paisa - i.paid_paisa) ") + unpaidActiveInstallments(k)) +
         bounds(QStringLiteral("i.due_date"), lo, hi) + Sql("), 0) ELSE 0 END");
}

Sql khInstallmentDueMin(std::optional<qint64> lo, std::optional<qint64> hi, const QString& k) {
  return Sql("CASE WHEN ") + mayHaveInstallmentsBefore(hi, k) + Sql(QStringLiteral(" THEN (SELECT MIN(i.due_date) ") + unpaidActiveInstallments(k)) +
         bounds(QStringLiteral("i.due_date"), lo, hi) + Sql(") END");
}

Sql khInstallmentOverdue(qint64 today, const QString& k) { return khInstallmentDueSum(std::nullopt, today, k); }

Sql khItemNote(const QString& k) {
  return Sql(f("(SELECT ine.note FROM entries ine WHERE ine.khata_id = $k.id AND ine.deleted_at IS NULL AND ine.type = 'gave' "
               "AND (ine.note IS NULL OR ine.note <> 'Installment profit') ORDER BY ine.created_at ASC, ine.id ASC LIMIT 1)",
               k));
}

Sql khNoLabel(const QString& k) {
  return Sql(f("(COALESCE($k.khata_no_prefix, '') || CAST($k.khata_no AS TEXT) || COALESCE($k.khata_no_suffix, ''))", k));
}

Sql khNoOrder(const QString& k) {
  return Sql(f("UPPER(COALESCE($k.khata_no_prefix, '')) ASC, $k.khata_no ASC, UPPER(COALESCE($k.khata_no_suffix, '')) ASC", k));
}

Sql khNoOrderDesc(const QString& k) {
  return Sql(f("UPPER(COALESCE($k.khata_no_prefix, '')) DESC, $k.khata_no DESC, UPPER(COALESCE($k.khata_no_suffix, '')) DESC", k));
}

Sql khLastEntry(const QString& k) { return Sql(cached("last_entry_date", k)); }

Sql khLastEntryAt(const QString& k) { return Sql(cached("last_entry_at", k)); }

Sql khNextCallAt(const QString& k) {
  return Sql(f("(SELECT cl.next_call_at FROM call_logs cl WHERE cl.khata_id = $k.id AND cl.deleted_at IS NULL "
               "ORDER BY cl.called_at DESC, cl.id DESC LIMIT 1)",
               k));
}

Sql khPhones(const QString& k) {
  return Sql(f("(SELECT group_concat(kp.phone, '|') FROM party_phones kp WHERE kp.party_id = $k.party_id AND kp.deleted_at IS NULL)", k));
}

Sql khTotalGiven(const QString& k) { return Sql(cachedOr0("given_paisa", k)); }

Sql khTotalPaid(const QString& k) { return Sql(cachedOr0("paid_paisa", k)); }

Sql khForgiven(const QString& k) { return Sql(cachedOr0("forgiven_paisa", k)); }

Sql khFullPaidAtOpening(const QString& k) {
  const QString g = f("(SELECT COALESCE(SUM(og.amount_paisa), 0) FROM entries og WHERE og.khata_id = $k.id AND og.deleted_at IS NULL "
                      "AND og.type = 'gave' AND (og.note IS NULL OR og.note <> 'Installment profit') "
                      "AND date(og.entry_date, 'unixepoch', 'localtime') = date($k.opened_at, 'unixepoch', 'localtime'))",
                      k);
  const QString r = f("(SELECT COALESCE(SUM(orr.amount_paisa), 0) FROM entries orr WHERE orr.khata_id = $k.id "
                      "AND orr.deleted_at IS NULL AND orr.type = 'received' AND orr.settlement IS NULL "
                      "AND date(orr.entry_date, 'unixepoch', 'localtime') = date($k.opened_at, 'unixepoch', 'localtime'))",
                      k);
  return Sql(QStringLiteral("(") + g + QStringLiteral(" > 0 AND ") + r + QStringLiteral(" >= ") + g + QStringLiteral(")"));
}

Sql khSaleSql(const OptTime& from, const OptTime& to, const QString& k) {
  return Sql(f("e.khata_id = $k.id AND e.type = 'gave' AND e.deleted_at IS NULL AND (e.note IS NULL OR e.note <> 'Installment profit')",
               k)) +
         dayBounds(QStringLiteral("e.entry_date"), from, to);
}

Sql khSalePaisa(const OptTime& from, const OptTime& to, const QString& k) {
  if (!from && !to) return Sql(cachedOr0("sale_paisa", k));
  return Sql("(SELECT COALESCE(SUM(e.amount_paisa), 0) FROM entries e WHERE ") + khSaleSql(from, to, k) + Sql(")");
}

Sql khSoldIn(const OptTime& from, const OptTime& to, const QString& k) {
  return Sql("EXISTS (SELECT 1 FROM entries e WHERE ") + khSaleSql(from, to, k) + Sql(")");
}

Sql khDiscountSql(const OptTime& from, const OptTime& to, const QString& k) {
  return Sql(f("e.khata_id = $k.id AND e.type = 'received' AND e.settlement = 'discount' AND e.deleted_at IS NULL", k)) +
         dayBounds(QStringLiteral("e.entry_date"), from, to);
}

Sql khDiscountPaisa(const OptTime& from, const OptTime& to, const QString& k) {
  return Sql("(SELECT COALESCE(SUM(e.amount_paisa), 0) FROM entries e WHERE ") + khDiscountSql(from, to, k) + Sql(")");
}

Sql khDiscountedIn(const OptTime& from, const OptTime& to, const QString& k) {
  return Sql("EXISTS (SELECT 1 FROM entries e WHERE ") + khDiscountSql(from, to, k) + Sql(")");
}

Sql khInstCount(bool paidOnly, const QString& k) {
  return Sql(f("(SELECT COUNT(ci.id) FROM installments ci JOIN installment_plans cip ON cip.id = ci.plan_id "
               "WHERE cip.khata_id = $k.id AND cip.deleted_at IS NULL AND cip.status = 'active' AND ci.deleted_at IS NULL",
               k) +
             (paidOnly ? QStringLiteral(" AND ci.paid_paisa >= ci.amount_paisa)") : QStringLiteral(")")));
}

Sql khNextInstallmentAmount(const QString& k) {
  return Sql(QStringLiteral("COALESCE((SELECT i.amount_paisa - i.paid_paisa ") + unpaidActiveInstallments(k) +
             QStringLiteral(" ORDER BY i.due_date ASC LIMIT 1), 0)"));
}

Sql khNextDueAmount(const QString& k) {
  return Sql("(CASE WHEN ") + khIsInstallment(k) + Sql(" THEN ") + khNextInstallmentAmount(k) +
         Sql(f(" WHEN $k.balance_paisa > 0 AND $k.due_date IS NOT NULL THEN $k.balance_paisa ELSE 0 END)", k));
}

// ---- recovery ----

Sql khRecoveredSql(const OptTime& first, const OptTime& last, const QString& k) {
  return Sql(f("e.khata_id = $k.id AND e.type = 'received' AND e.settlement IS NULL AND e.deleted_at IS NULL "
               "AND date(e.entry_date, 'unixepoch', 'localtime') != date($k.opened_at, 'unixepoch', 'localtime')",
               k)) +
         dayBounds(QStringLiteral("e.entry_date"), first, last);
}

Sql khRecoveredSum(const OptTime& first, const OptTime& last, const QString& k) {
  return Sql("(SELECT COALESCE(SUM(e.amount_paisa), 0) FROM entries e WHERE ") + khRecoveredSql(first, last, k) + Sql(")");
}

Sql khReceivedBeforeSql(const Sql& x, const QString& k) {
  return Sql(f("(SELECT COALESCE(SUM(r.amount_paisa), 0) FROM entries r WHERE r.khata_id = $k.id AND r.type = 'received' "
               "AND r.settlement IS NULL AND r.deleted_at IS NULL AND date(r.entry_date, 'unixepoch', 'localtime') <> "
               "date($k.opened_at, 'unixepoch', 'localtime') AND r.entry_date < ",
               k)) +
         x + Sql(")");
}

Sql khDueBySql(const std::function<Sql(const QString&)>& cond, bool scheduledOnly, const QString& k) {
  const QString netDebt =
      f("MAX(0, (SELECT COALESCE(SUM(nd.amount_paisa), 0) FROM entries nd WHERE nd.khata_id = $k.id AND nd.deleted_at IS NULL "
        "AND nd.type = 'gave') - (SELECT COALESCE(SUM(ndr.amount_paisa), 0) FROM entries ndr WHERE ndr.khata_id = $k.id "
        "AND ndr.deleted_at IS NULL AND ndr.type = 'received' AND date(ndr.entry_date, 'unixepoch', 'localtime') = "
        "date($k.opened_at, 'unixepoch', 'localtime')))",
        k);
  const QString scheduled =
      f("(SELECT COALESCE(SUM(si.amount_paisa), 0) FROM installments si JOIN installment_plans sip ON sip.id = si.plan_id "
        "WHERE sip.khata_id = $k.id AND sip.deleted_at IS NULL AND sip.status = 'active' AND si.deleted_at IS NULL)",
        k);
  Sql out = Sql("(CASE WHEN ") + khIsInstallment(k) +
            Sql(f(" THEN (SELECT COALESCE(SUM(i.amount_paisa), 0) FROM installments i JOIN installment_plans ip ON ip.id = i.plan_id "
                  "WHERE ip.khata_id = $k.id AND ip.deleted_at IS NULL AND ip.status = 'active' AND i.deleted_at IS NULL AND ",
                  k)) +
            cond(QStringLiteral("i.due_date")) + Sql(")");
  if (!scheduledOnly) out += Sql(QStringLiteral(" + MAX(0, ") + netDebt + QStringLiteral(" - ") + scheduled + QStringLiteral(")"));
  out += Sql(f(" WHEN $k.due_date IS NULL THEN ", k)) + Sql(scheduledOnly ? QStringLiteral("0") : netDebt);
  out += Sql(" WHEN ") + cond(k + QStringLiteral(".due_date")) + Sql(QStringLiteral(" THEN ") + netDebt + QStringLiteral(" ELSE 0 END)"));
  return out;
}

Sql khNormalRecoveredSql(const OptTime& first, const OptTime& last, const QString& k) {
  const Sql p0 = first ? khReceivedBeforeSql(sql::val(sql::dayStart(*first)), k) : Sql("0");
  const Sql dueBy = khDueBySql(
      [](const QString& col) {
        return Sql(localDate(col) + QStringLiteral(" <= date(e.entry_date, 'unixepoch', 'localtime')"));
      },
      false, k);
  return Sql("(SELECT COALESCE(SUM(MAX(0, MIN(x.amt, x.due_by - x.paid_before))), 0) FROM (SELECT e.amount_paisa AS amt, (") + dueBy +
         Sql(") AS due_by, ") + p0 +
         Sql(" + COALESCE(SUM(e.amount_paisa) OVER (ORDER BY e.entry_date, e.created_at, e.id ROWS BETWEEN UNBOUNDED PRECEDING "
             "AND 1 PRECEDING), 0) AS paid_before FROM entries e WHERE ") +
         khRecoveredSql(first, last, k) + Sql(") x)");
}

Sql khWasDueSql(const QDateTime& first, const QDateTime& last, bool atLeastScheduled, const QString& k) {
  const qint64 s = sql::dayStart(first);
  const qint64 t = sql::nextDayStart(last);
  auto before = [](qint64 bound) {
    return [bound](const QString& col) { return Sql(col + QStringLiteral(" < ?"), {bound}); };
  };
  const Sql ds = sql::paren(khDueBySql(before(s), false, k));
  const Sql de = sql::paren(khDueBySql(before(t), false, k));
  const Sql pb = khReceivedBeforeSql(sql::val(s), k);
  const Sql nr = khNormalRecoveredSql(first, last, k);
  const Sql a = Sql("MAX(0, ") + ds + Sql(" - ") + pb + Sql(")");
  Sql carried = Sql("MIN(") + nr + Sql(", ") + a + Sql(")");
  if (atLeastScheduled) {
    const Sql sa = Sql("MAX(0, ") + khDueBySql(before(s), true, k) + Sql(" - ") + pb + Sql(")");
    carried = Sql("MAX(") + sa + Sql(", ") + carried + Sql(")");
  }
  return Sql("(MAX(0, (") + de + Sql(" - ") + ds + Sql(") - MAX(0, ") + pb + Sql(" - ") + ds + Sql(")) + ") + carried + Sql(")");
}

}  // namespace qirvane::khsql
