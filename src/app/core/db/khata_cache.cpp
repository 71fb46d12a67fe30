#include "core/db/khata_cache.h"

namespace qirvane::khata_cache {

namespace {

QString t(const char* text) { return QString::fromLatin1(text); }

// What one entry row (NEW or OLD) adds to each sum.
QString given(const QString& r) { return QStringLiteral("(CASE WHEN %1.type = 'gave' THEN %1.amount_paisa ELSE 0 END)").arg(r); }
QString sale(const QString& r) {
  return QStringLiteral("(CASE WHEN %1.type = 'gave' AND (%1.note IS NULL OR %1.note <> 'Installment profit') "
                        "THEN %1.amount_paisa ELSE 0 END)")
      .arg(r);
}
QString paid(const QString& r) {
  return QStringLiteral("(CASE WHEN %1.type = 'received' AND %1.settlement IS NULL THEN %1.amount_paisa ELSE 0 END)").arg(r);
}
QString forgiven(const QString& r) {
  return QStringLiteral("(CASE WHEN %1.type = 'received' AND %1.settlement IS NOT NULL THEN %1.amount_paisa ELSE 0 END)").arg(r);
}

// The installment columns of the khata whose id is the expression x.
QString isInstallment(const QString& x) {
  return QStringLiteral("EXISTS (SELECT 1 FROM installment_plans cp WHERE cp.khata_id = %1 AND cp.deleted_at IS NULL "
                        "AND cp.status = 'active')")
      .arg(x);
}
QString installmentDue(const QString& x) {
  return QStringLiteral("(SELECT MIN(ci.due_date) FROM installments ci JOIN installment_plans cip ON cip.id = ci.plan_id "
                        "WHERE cip.khata_id = %1 AND cip.deleted_at IS NULL AND cip.status = 'active' AND ci.deleted_at IS NULL "
                        "AND ci.paid_paisa < ci.amount_paisa)")
      .arg(x);
}

// One khata's whole row, computed from its entries and installments (x: its id).
QString rowOf(const QString& x) {
  return QStringLiteral(
             "INSERT OR REPLACE INTO khata_cache (khata_id, given_paisa, sale_paisa, paid_paisa, forgiven_paisa, last_entry_date, "
             "last_entry_at, is_installment, installment_due) SELECT ck.id, COALESCE(ce.g, 0), COALESCE(ce.s, 0), COALESCE(ce.p, 0), "
             "COALESCE(ce.f, 0), ce.d, ce.a, %2, %3 FROM khatas ck, (SELECT SUM(%4) AS g, SUM(%5) AS s, SUM(%6) AS p, SUM(%7) AS f, "
             "MAX(e.entry_date) AS d, MAX(e.created_at) AS a FROM entries e WHERE e.khata_id = %1 AND e.deleted_at IS NULL) ce "
             "WHERE ck.id = %1")
      .arg(x, isInstallment(QStringLiteral("ck.id")), installmentDue(QStringLiteral("ck.id")), given(QStringLiteral("e")),
           sale(QStringLiteral("e")), paid(QStringLiteral("e")), forgiven(QStringLiteral("e")));
}

// The installment columns of the rows whose ids the set expression names.
QString installmentColumnsOf(const QString& idSet) {
  return QStringLiteral("UPDATE khata_cache SET is_installment = %1, installment_due = %2 WHERE khata_id IN (%3)")
      .arg(isInstallment(QStringLiteral("khata_cache.khata_id")), installmentDue(QStringLiteral("khata_cache.khata_id")), idSet);
}

// An entry row r that was live leaves the sums; the latest times are read again only
// when r held one of them (the trigger runs after the change, so the read sees the
// entries as they now stand).
QString removeEntry(const QString& r) {
  return QStringLiteral(
             "UPDATE khata_cache SET given_paisa = given_paisa - %2, sale_paisa = sale_paisa - %3, paid_paisa = paid_paisa - %4, "
             "forgiven_paisa = forgiven_paisa - %5, "
             "last_entry_date = CASE WHEN %1.entry_date IS last_entry_date OR %1.created_at IS last_entry_at THEN "
             "(SELECT MAX(re.entry_date) FROM entries re WHERE re.khata_id = %1.khata_id AND re.deleted_at IS NULL) "
             "ELSE last_entry_date END, "
             "last_entry_at = CASE WHEN %1.entry_date IS last_entry_date OR %1.created_at IS last_entry_at THEN "
             "(SELECT MAX(ra.created_at) FROM entries ra WHERE ra.khata_id = %1.khata_id AND ra.deleted_at IS NULL) "
             "ELSE last_entry_at END "
             "WHERE khata_id = %1.khata_id AND %1.deleted_at IS NULL;")
      .arg(r, given(r), sale(r), paid(r), forgiven(r));
}

// An entry row r that is live joins the sums.
QString addEntry(const QString& r) {
  return QStringLiteral(
             "UPDATE khata_cache SET given_paisa = given_paisa + %2, sale_paisa = sale_paisa + %3, paid_paisa = paid_paisa + %4, "
             "forgiven_paisa = forgiven_paisa + %5, "
             "last_entry_date = CASE WHEN %1.entry_date IS NOT NULL AND (last_entry_date IS NULL OR %1.entry_date > last_entry_date) "
             "THEN %1.entry_date ELSE last_entry_date END, "
             "last_entry_at = CASE WHEN %1.created_at IS NOT NULL AND (last_entry_at IS NULL OR %1.created_at > last_entry_at) "
             "THEN %1.created_at ELSE last_entry_at END "
             "WHERE khata_id = %1.khata_id AND %1.deleted_at IS NULL;")
      .arg(r, given(r), sale(r), paid(r), forgiven(r));
}

struct Trigger {
  const char* name;
  const char* event;
  QString body;
};

QList<Trigger> triggers() {
  const QString N = QStringLiteral("NEW"), O = QStringLiteral("OLD");
  const QString oldPlanKhata = QStringLiteral("SELECT khata_id FROM installment_plans WHERE id = OLD.plan_id");
  const QString newPlanKhata = QStringLiteral("SELECT khata_id FROM installment_plans WHERE id = NEW.plan_id");
  return {
      {"khata_cache_khata_in", "AFTER INSERT ON khatas", rowOf(QStringLiteral("NEW.id")) + QLatin1Char(';')},
      {"khata_cache_khata_out", "AFTER DELETE ON khatas", t("DELETE FROM khata_cache WHERE khata_id = OLD.id;")},
      {"khata_cache_entry_in", "AFTER INSERT ON entries", addEntry(N)},
      {"khata_cache_entry_change", "AFTER UPDATE OF khata_id, type, amount_paisa, note, settlement, deleted_at, entry_date, created_at ON entries",
       removeEntry(O) + addEntry(N)},
      {"khata_cache_entry_out", "AFTER DELETE ON entries", removeEntry(O)},
      {"khata_cache_plan_in", "AFTER INSERT ON installment_plans", installmentColumnsOf(QStringLiteral("NEW.khata_id")) + QLatin1Char(';')},
      {"khata_cache_plan_change", "AFTER UPDATE OF khata_id, status, deleted_at ON installment_plans",
       installmentColumnsOf(QStringLiteral("OLD.khata_id, NEW.khata_id")) + QLatin1Char(';')},
      {"khata_cache_plan_out", "AFTER DELETE ON installment_plans", installmentColumnsOf(QStringLiteral("OLD.khata_id")) + QLatin1Char(';')},
      {"khata_cache_inst_in", "AFTER INSERT ON installments", installmentColumnsOf(newPlanKhata) + QLatin1Char(';')},
      {"khata_cache_inst_change", "AFTER UPDATE OF plan_id, due_date, amount_paisa, paid_paisa, deleted_at ON installments",
       installmentColumnsOf(oldPlanKhata + QStringLiteral(" UNION ") + newPlanKhata) + QLatin1Char(';')},
      {"khata_cache_inst_out", "AFTER DELETE ON installments", installmentColumnsOf(oldPlanKhata) + QLatin1Char(';')},
  };
}

const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS khata_cache (khata_id TEXT NOT NULL PRIMARY KEY, given_paisa INTEGER NOT NULL DEFAULT 0, "
    "sale_paisa INTEGER NOT NULL DEFAULT 0, paid_paisa INTEGER NOT NULL DEFAULT 0, forgiven_paisa INTEGER NOT NULL DEFAULT 0, "
    "last_entry_date INTEGER NULL, last_entry_at INTEGER NULL, is_installment INTEGER NOT NULL DEFAULT 0, "
    "installment_due INTEGER NULL) WITHOUT ROWID";

bool present(sqlite::Connection& c, const char* type, const QString& name) {
  auto s = c.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = ? AND name = ?"));
  s->bind(1, QString::fromLatin1(type));
  s->bind(2, name);
  const bool found = s->step();
  s->reset();
  return found;
}

}  // namespace

QStringList triggerNames() {
  QStringList out;
  for (const Trigger& tr : triggers()) out << QString::fromLatin1(tr.name);
  return out;
}

void ensure(sqlite::Connection& c, bool refill) {
  // The tables the triggers name; a file that lacks one is not an account file yet.
  for (const char* table : {"khatas", "entries", "installments", "installment_plans"})
    if (!present(c, "table", QString::fromLatin1(table))) return;
  bool made = false;
  if (!present(c, "table", kTable)) {
    c.exec(t(kCreateTable));
    made = true;
  }
  for (const Trigger& tr : triggers()) {
    if (present(c, "trigger", QString::fromLatin1(tr.name))) continue;
    c.exec(QStringLiteral("CREATE TRIGGER %1 %2 BEGIN %3 END").arg(QLatin1String(tr.name), QLatin1String(tr.event), tr.body));
    made = true;
  }
  if (made || refill) rebuildAll(c);
}

void rebuildAll(sqlite::Connection& c) {
  c.exec(t("DELETE FROM khata_cache"));
  const QString e = QStringLiteral("e");
  c.exec(QStringLiteral(
             "INSERT INTO khata_cache (khata_id, given_paisa, sale_paisa, paid_paisa, forgiven_paisa, last_entry_date, last_entry_at, "
             "is_installment, installment_due) SELECT k.id, COALESCE(s.g, 0), COALESCE(s.s, 0), COALESCE(s.p, 0), COALESCE(s.f, 0), "
             "s.d, s.a, p.khata_id IS NOT NULL, i.due FROM khatas k "
             "LEFT JOIN (SELECT e.khata_id, SUM(%1) AS g, SUM(%2) AS s, SUM(%3) AS p, SUM(%4) AS f, MAX(e.entry_date) AS d, "
             "MAX(e.created_at) AS a FROM entries e WHERE e.deleted_at IS NULL GROUP BY e.khata_id) s ON s.khata_id = k.id "
             "LEFT JOIN (SELECT DISTINCT khata_id FROM installment_plans WHERE deleted_at IS NULL AND status = 'active') p "
             "ON p.khata_id = k.id "
             "LEFT JOIN (SELECT ip.khata_id, MIN(i.due_date) AS due FROM installments i JOIN installment_plans ip ON ip.id = i.plan_id "
             "WHERE ip.deleted_at IS NULL AND ip.status = 'active' AND i.deleted_at IS NULL AND i.paid_paisa < i.amount_paisa "
             "GROUP BY ip.khata_id) i ON i.khata_id = k.id")
             .arg(given(e), sale(e), paid(e), forgiven(e)));
}

void rebuildKhata(sqlite::Connection& c, const QString& khataId) {
  c.run(QStringLiteral("DELETE FROM khata_cache WHERE khata_id = ?1"), khataId);
  c.run(rowOf(QStringLiteral("?1")), khataId);
}

}  // namespace qirvane::khata_cache
