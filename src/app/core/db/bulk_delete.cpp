#include "core/db/bulk_delete.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include "core/db/migrations.h"
#include "core/db/query.h"
#include "core/db/schema/registry.h"
#include "core/db/transaction.h"
#include "core/repos/row_parents.h"
#include "core/util/errors.h"
#include "core/util/payload.h"

namespace qirvane::bulk {

namespace {

// Deleted by business, in this order. The stock-count key set is built before the
// drafts go (their session ids are part of it).
constexpr const char* kBusinessTablesBeforeDrafts[] = {
    "stock_movements", "disputes", "complaint_updates", "complaints", "messages", "conversations",
    "conversation_reports", "returns", "bill_items", "installments", "installment_plans", "guarantees",
    "khata_guarantors", "khata_private_notes", "entry_private_notes", "action_approvals", "history_purges",
    "reminders", "product_reports", "offers", "payment_submissions", "entries", "bills", "khatas",
    "khata_group_members", "call_logs", "custom_field_values", "party_tags", "party_assignments", "party_phones",
    "parties", "products", "sale_items", "counter_sales", "stock_lots", "product_rates", "product_variants",
    "variation_values", "variation_types", "product_folders", "product_costs", "cost_corrections"};
constexpr const char* kBusinessTablesAfterDrafts[] = {
    "cash_entries", "expenses", "shop_broadcasts", "profit_split_shares", "profit_splits", "investor_txns",
    "investors", "employee_attendance", "employee_txns", "employees", "loan_txns", "loan_people", "zakat_records",
    "supplier_corrections", "wallet_transactions", "wallets", "expense_categories", "recurring_expenses", "drawings",
    "capital_movements", "supplier_payments", "purchase_items", "supplier_purchases", "supplier_accounts", "edit_logs"};
// The set-up lists and team, removed only when the whole business goes.
constexpr const char* kBusinessSetupTables[] = {
    "member_tag_assignments", "customer_visibility_settings", "custom_field_defs", "payment_methods", "tags",
    "khata_groups", "sections", "agreement_templates", "notifications", "business_members"};

constexpr const char* kWipeBeforeRazerKeys[] = {
    "edit_logs", "history_purges", "deleted_rows", "conversation_reports", "bill_items", "returns", "stock_movements",
    "product_reports", "offers", "bills", "sale_items", "counter_sales", "stock_lots", "product_rates",
    "product_variants", "variation_values", "variation_types", "product_folders", "product_costs",
    "stock_count_drafts", "cost_corrections"};
constexpr const char* kWipeAfterRazerKeys[] = {
    "products", "customer_visibility_settings", "party_tags", "party_assignments", "member_tag_assignments",
    "cash_entries", "expenses", "shop_broadcasts", "tags", "sections", "installments", "installment_plans",
    "reminders", "guarantees", "agreement_templates", "khata_guarantors", "khata_private_notes",
    "entry_private_notes", "call_logs", "profit_split_shares", "profit_splits", "investor_txns", "investors",
    "employee_attendance", "employee_txns", "employees", "loan_txns", "loan_people", "wallet_transactions",
    "wallets", "expense_categories", "recurring_expenses", "drawings", "capital_movements", "supplier_payments",
    "purchase_items", "supplier_purchases", "supplier_accounts", "khata_group_members", "khata_groups",
    "action_approvals", "messages", "conversations", "disputes", "complaint_updates", "complaints", "zakat_records",
    "supplier_corrections", "payment_submissions", "payment_methods", "notifications", "entries", "khatas",
    "custom_field_values", "custom_field_defs", "party_phones", "parties", "business_members", "businesses",
    "profiles", "user_settings"};
constexpr const char* kWipedViewKeys[] = {
    "attn_filter", "home_period", "home_custom_start", "home_custom_end", "insights_period", "khatas_sort",
    "resume_last_place", "resume_quick_view", "khatas_last_filter", "khata_draft_v1", "pending_capture",
    "recovered_capture"};

enum class Kind { deleteBusiness, resetBusiness, wipe };

QString kindName(Kind k) {
  switch (k) {
    case Kind::deleteBusiness: return QStringLiteral("delete_business");
    case Kind::resetBusiness: return QStringLiteral("reset_business");
    case Kind::wipe: return QStringLiteral("wipe_synced");
  }
  return {};
}

std::optional<Kind> kindFrom(const QString& name) {
  for (Kind k : {Kind::deleteBusiness, Kind::resetBusiness, Kind::wipe})
    if (kindName(k) == name) return k;
  return std::nullopt;
}

const QString kMarkPrefix = QStringLiteral("bulk_job:");

// One delete: the rows of table matching where (with its one parameter, if any).
struct Step {
  QString table;
  QString where;
  std::optional<QString> arg;
};

struct Plan {
  Kind kind;
  QString businessId;
  QStringList keys;  // the stock-count settings keys (delete and reset)
  std::vector<Step> steps;
  // A reset's last outbox seq when it began: a row whose upload was queued after it was
  // written while the reset ran, and stays with its upload.
  std::optional<qint64> outboxSeq;

  QString markKey() const { return kMarkPrefix + kindName(kind) + (businessId.isEmpty() ? QString() : QLatin1Char(':') + businessId); }
  QString markValue() const {
    Payload p;
    p.set(QStringLiteral("kind"), kindName(kind));
    p.set(QStringLiteral("business_id"), businessId);
    auto arr = Payload::Json::array();
    for (const QString& k : keys) arr.push_back(k.toStdString());
    p.json()["keys"] = arr;
    if (outboxSeq) p.json()["outbox_seq"] = *outboxSeq;
    return p.toString();
  }
};

// Every name a plan deletes from must be a table of the schema: the names go into
// statement text, so a wrong one is refused before anything is written.
QString tableName(const char* table) {
  const QString name = QLatin1String(table);
  if (!isSchemaTable(name)) throw ArgumentError(QStringLiteral("no such table: ") + name);
  return name;
}

const QString kByBusiness = QStringLiteral("business_id = ?");
// The business id is compared as a value, never as a pattern.
const QString kOutboxOfBusiness =
    QStringLiteral("CASE WHEN json_valid(payload_json) THEN json_extract(payload_json, '$.business_id') END = ?");

void addByBusiness(std::vector<Step>& steps, const char* const* begin, const char* const* end, const QString& businessId) {
  for (auto it = begin; it != end; ++it) steps.push_back(Step{tableName(*it), kByBusiness, businessId});
}

Plan planFor(Kind kind, const QString& businessId) {
  Plan p{kind, businessId, {}, {}};
  if (kind == Kind::wipe) {
    for (const char* t : kWipeBeforeRazerKeys) p.steps.push_back(Step{tableName(t), QStringLiteral("1"), std::nullopt});
    for (const char* t : kWipeAfterRazerKeys) p.steps.push_back(Step{tableName(t), QStringLiteral("1"), std::nullopt});
    for (const char* t : {"outbox", "sync_refusals", "sync_cursors"}) p.steps.push_back(Step{tableName(t), QStringLiteral("1"), std::nullopt});
    return p;
  }
  addByBusiness(p.steps, std::begin(kBusinessTablesBeforeDrafts), std::end(kBusinessTablesBeforeDrafts), businessId);
  // The stock-count key set is taken (into the mark) before the drafts go.
  p.steps.push_back(Step{tableName("stock_count_drafts"), kByBusiness, businessId});
  addByBusiness(p.steps, std::begin(kBusinessTablesAfterDrafts), std::end(kBusinessTablesAfterDrafts), businessId);
  if (kind == Kind::deleteBusiness)
    addByBusiness(p.steps, std::begin(kBusinessSetupTables), std::end(kBusinessSetupTables), businessId);
  p.steps.push_back(Step{tableName("outbox"), kOutboxOfBusiness, businessId});
  return p;
}

QStringList stockCountKeys(sqlite::Connection& c, const QString& businessId) {
  QStringList keys{QStringLiteral("products.razer.sessions.v1:") + businessId, QStringLiteral("products.razerNudge.v1:") + businessId};
  for (const QString& id : razerSessionIdsOf(c, businessId)) keys << QStringLiteral("products.razer.units.v1:") + id;
  return keys;
}

QString jsonList(const QStringList& values) {
  auto arr = Payload::Json::array();
  for (const QString& v : values) arr.push_back(v.toStdString());
  return QString::fromStdString(arr.dump());
}

void bindStep(sqlite::Statement& s, int index, const Step& step) {
  if (step.arg) s.bind(index, *step.arg);
}

void deleteAll(sqlite::Connection& c, const Step& step) {
  auto s = c.prepare(QStringLiteral("DELETE FROM \"%1\" WHERE %2").arg(step.table, step.where));
  bindStep(*s, 1, step);
  s->run();
}

// How many rows the next short transaction deletes: about kTargetDelete of work,
// so a slow disk or a busy machine makes the batches smaller, never the waits longer.
class BatchSize {
 public:
  int rows() const { return rows_; }
  void took(std::chrono::steady_clock::duration d, int rows) {
    if (rows < rows_) return;  // a short last batch says little
    if (d > 2 * kTargetDelete) rows_ = std::max(kMinRows, rows_ / 2);
    else if (d < kTargetDelete / 2) rows_ = std::min(kRowsPerTransaction, rows_ * 2);
  }

 private:
  static constexpr std::chrono::milliseconds kTargetDelete{4};
  static constexpr int kMinRows = 100;
  int rows_ = 1000;
};

// Deletes the step's rows in batches, each in its own short transaction. The row ids
// are picked outside the transaction, so the write lock is held only for the deletes
// themselves.
void deleteInChunks(sqlite::Connection& c, const Step& step, const LongJobControl& control, BatchSize& batch) {
  const QString pick = QStringLiteral("SELECT rowid FROM \"%1\" WHERE %2 LIMIT ?").arg(step.table, step.where);
  // NOT INDEXED: the rows are found by their ids, never through an index of the
  // condition (which would visit every remaining row of the business each time).
  const QString del =
      QStringLiteral("DELETE FROM \"%1\" NOT INDEXED WHERE rowid IN (SELECT value FROM json_each(?)) AND (%2)").arg(step.table, step.where);
  for (;;) {
    control.throwIfCancelled();
    QByteArray ids = "[";
    int n = 0;
    const int limit = batch.rows();
    {
      auto s = c.prepare(pick);
      bindStep(*s, 1, step);
      s->bind(step.arg ? 2 : 1, qint64(limit));
      while (s->step()) {
        if (n++) ids += ',';
        ids += QByteArray::number(s->i64(0));
      }
    }
    if (n == 0) return;
    ids += ']';
    std::chrono::steady_clock::time_point started;
    runInTransaction(c, [&] {
      auto s = c.prepare(del);
      s->bind(1, QString::fromLatin1(ids));
      bindStep(*s, 2, step);
      // The delete and its commit are timed; waiting for the write lock is not.
      started = std::chrono::steady_clock::now();
      s->run();
    });
    batch.took(std::chrono::steady_clock::now() - started, n);
    control.yieldToWriters();
    if (n < limit) return;
  }
}

// Rows the program derives from a record, with no upload of their own: they stay while
// the record they derive from stays (the columns name it).
struct DerivedFrom {
  const char* table;
  const char* sources;
};
constexpr DerivedFrom kDerivedFrom[] = {
    {"wallet_transactions", "source_id"},
    {"stock_movements", "entry_id, sale_item_id, bill_id, purchase_item_id, counter_sale_id, supplier_entry_id"},
};

// A row of table stays when an upload was queued after seq for it or, for a derived row,
// for a record it derives from.
QString keptCondition(const QString& table, const QString& seq) {
  QString out = QStringLiteral("(EXISTS (SELECT 1 FROM outbox o WHERE o.seq > %1 AND o.table_name = '%2' AND o.row_id = \"%2\".id)")
                    .arg(seq, table);
  for (const DerivedFrom& d : kDerivedFrom) {
    if (table != QLatin1String(d.table)) continue;
    QStringList sources;
    for (const QString& col : QString::fromLatin1(d.sources).split(QStringLiteral(", ")))
      sources << QStringLiteral("\"%1\".%2").arg(table, col);
    out += QStringLiteral(" OR EXISTS (SELECT 1 FROM outbox o WHERE o.seq > %1 AND o.row_id IN (%2))").arg(seq, sources.join(QStringLiteral(", ")));
  }
  return out + u')';
}

// After a reset's steps: a row written meanwhile under a parent that was there before (and
// went) goes too, with its upload, and so do the rows derived from it; repeated down the
// chain, so nothing is left hanging from a row that is gone.
void dropOrphansOfReset(sqlite::Connection& c, const Plan& p) {
  if (p.kind != Kind::resetBusiness || !p.outboxSeq) return;
  const QString seq = QString::number(*p.outboxSeq);
  QStringList tables;
  for (const Step& step : p.steps)
    if (step.table != QLatin1String("outbox")) tables << step.table;
  for (bool changed = true; changed;) {
    changed = false;
    for (const QString& table : tables) {
      const schema::TableDef* def = schema::findTable(table.toStdString());
      if (!def || !def->column("id")) continue;
      for (const RowParent& parent : parentsOf(*def)) {
        const QString parentTable = QString::fromLatin1(parent.parent->sqlName);
        if (!tables.contains(parentTable)) continue;  // a set-up list: it stays
        const QString orphans = QStringLiteral("SELECT id FROM \"%1\" t WHERE t.business_id = ?1 AND t.%2 IS NOT NULL AND NOT "
                                               "EXISTS (SELECT 1 FROM \"%3\" WHERE id = t.%2)")
                                    .arg(table, QString::fromLatin1(parent.column), parentTable);
        c.run(QStringLiteral("DELETE FROM outbox WHERE seq > %1 AND table_name = '%2' AND row_id IN (%3)").arg(seq, table, orphans),
              p.businessId);
        if (c.run(QStringLiteral("DELETE FROM \"%1\" WHERE id IN (%2)").arg(table, orphans), p.businessId) > 0) changed = true;
      }
    }
    for (const DerivedFrom& d : kDerivedFrom) {
      const QString table = QString::fromLatin1(d.table);
      if (c.run(QStringLiteral("DELETE FROM \"%1\" WHERE business_id = ?1 AND NOT %2").arg(table, keptCondition(table, seq)),
                p.businessId) > 0)
        changed = true;
    }
  }
}

// The last small steps, after every table of the plan is empty of its rows.
void finish(sqlite::Connection& c, const Plan& p) {
  if (p.kind == Kind::wipe) {
    c.run(QStringLiteral("DELETE FROM app_settings WHERE key = 'sync_biz_complete_v1'"));
    c.run(QStringLiteral("DELETE FROM app_settings WHERE key LIKE 'products.razer.%'"));
    QStringList viewKeys;
    for (const char* k : kWipedViewKeys) viewKeys << QString::fromLatin1(k);
    c.run(QStringLiteral("DELETE FROM app_settings WHERE key IN (SELECT value FROM json_each(?))"), jsonList(viewKeys));
    return;
  }
  c.run(QStringLiteral("DELETE FROM app_settings WHERE key IN (SELECT value FROM json_each(?))"), jsonList(p.keys));
  if (p.kind == Kind::deleteBusiness) {
    c.run(QStringLiteral("DELETE FROM outbox WHERE table_name = 'businesses' AND row_id = ?"), p.businessId);
    c.run(QStringLiteral("DELETE FROM businesses WHERE id = ?"), p.businessId);
  } else {
    dropOrphansOfReset(c, p);
    // Zero, unless a customer written while the reset ran already holds a balance.
    c.run(QStringLiteral("UPDATE businesses SET lena_paisa = (SELECT COALESCE(SUM(balance_paisa), 0) FROM parties WHERE "
                         "business_id = ?1 AND deleted_at IS NULL AND balance_paisa > 0), dena_paisa = (SELECT "
                         "COALESCE(SUM(-balance_paisa), 0) FROM parties WHERE business_id = ?1 AND deleted_at IS NULL AND "
                         "balance_paisa < 0) WHERE id = ?1"),
          p.businessId);
  }
}

bool hasIdColumn(sqlite::Connection& c, const QString& table) {
  auto s = c.prepare(QStringLiteral("SELECT 1 FROM pragma_table_info(?) WHERE name = 'id'"));
  s->bind(1, table);
  const bool has = s->step();
  s->reset();
  return has;
}

// A reset takes only what was there when it began: the rows written since (their uploads
// queued after outboxSeq) and those uploads stay.
void spareNewerRows(sqlite::Connection& c, Plan& p) {
  if (p.kind != Kind::resetBusiness || !p.outboxSeq) return;
  const QString seq = QString::number(*p.outboxSeq);
  for (Step& step : p.steps) {
    if (step.table == QLatin1String("outbox")) {
      step.where += QStringLiteral(" AND seq <= ") + seq;
    } else if (hasIdColumn(c, step.table)) {
      step.where += QStringLiteral(" AND NOT ") + keptCondition(step.table, seq);
    }
  }
}

qint64 lastOutboxSeq(sqlite::Connection& c) {
  auto s = c.prepare(QStringLiteral("SELECT COALESCE(MAX(seq), 0) FROM outbox"));
  s->step();
  const qint64 seq = s->i64(0);
  s->reset();
  return seq;
}

void runPlan(sqlite::Connection& c, Plan p, const LongJobControl& control) {
  if (c.inTransaction()) {
    // Part of the caller's unit: everything at once, undone with it.
    runInTransaction(c, [&] {
      if (p.kind != Kind::wipe) p.keys = stockCountKeys(c, p.businessId);
      for (const Step& step : p.steps) deleteAll(c, step);
      finish(c, p);
    });
    return;
  }
  control.throwIfCancelled();
  runInTransaction(c, [&] {
    if (p.kind != Kind::wipe) {
      // A resumed delete keeps the keys it found first: the drafts they came from may be gone.
      for (const QString& k : stockCountKeys(c, p.businessId))
        if (!p.keys.contains(k)) p.keys << k;
    }
    if (p.kind == Kind::resetBusiness && !p.outboxSeq) p.outboxSeq = lastOutboxSeq(c);
    c.run(QStringLiteral("INSERT INTO app_settings (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value"),
          p.markKey(), p.markValue());
  });
  spareNewerRows(c, p);
  BatchSize batch;
  for (const Step& step : p.steps) deleteInChunks(c, step, control, batch);
  control.throwIfCancelled();
  runInTransaction(c, [&] {
    finish(c, p);
    c.run(QStringLiteral("DELETE FROM app_settings WHERE key = ?"), p.markKey());
  });
}

}  // namespace

QStringList razerSessionIdsOf(sqlite::Connection& c, const QString& businessId) {
  QStringList ids;
  auto add = [&ids](const QString& id) {
    if (!id.isEmpty() && !ids.contains(id)) ids << id;
  };
  {
    auto s = c.prepare(QStringLiteral("SELECT value FROM app_settings WHERE key = ? LIMIT 1"));
    s->bind(1, QStringLiteral("products.razer.sessions.v1:") + businessId);
    if (s->step()) {
      const QString value = s->text(0);
      s->reset();
      if (!value.isEmpty()) {
        try {
          const auto parsed = Payload::Json::parse(value.toUtf8().toStdString());
          if (parsed.is_array()) {
            for (const auto& el : parsed) {
              if (!el.is_object()) continue;
              auto it = el.find("id");
              if (it != el.end() && it->is_string()) add(QString::fromStdString(it->get<std::string>()));
            }
          }
        } catch (const std::exception&) {
          // Unreadable content gives no ids.
        }
      }
    }
  }
  auto s = c.prepare(QStringLiteral("SELECT DISTINCT session_id FROM stock_count_drafts WHERE business_id = ?"));
  s->bind(1, businessId);
  while (s->step()) {
    if (!s->isNull(0)) add(s->text(0));
  }
  return ids;
}

void deleteBusiness(sqlite::Connection& c, const QString& businessId, const LongJobControl& control) {
  runPlan(c, planFor(Kind::deleteBusiness, businessId), control);
}

void resetBusinessData(sqlite::Connection& c, const QString& businessId, const LongJobControl& control) {
  runPlan(c, planFor(Kind::resetBusiness, businessId), control);
}

void wipeSyncedData(sqlite::Connection& c, const LongJobControl& control) { runPlan(c, planFor(Kind::wipe, {}), control); }

bool hasPending(sqlite::Connection& c) {
  auto s = c.prepare(QStringLiteral("SELECT 1 FROM app_settings WHERE substr(key, 1, ?) = ? LIMIT 1"));
  s->bind(1, qint64(kMarkPrefix.size()));
  s->bind(2, kMarkPrefix);
  const bool any = s->step();
  s->reset();
  return any;
}

int finishPending(sqlite::Connection& c, const LongJobControl& control) {
  std::vector<Plan> plans;
  {
    auto s = c.prepare(QStringLiteral("SELECT key, value FROM app_settings WHERE substr(key, 1, ?) = ? ORDER BY rowid"));
    s->bind(1, qint64(kMarkPrefix.size()));
    s->bind(2, kMarkPrefix);
    while (s->step()) {
      const QString key = s->text(0);
      const auto value = Payload::tryParse(s->text(1).toUtf8());
      const auto kind = value ? kindFrom(value->str(QStringLiteral("kind"))) : std::nullopt;
      if (!kind) throw AppError::withCode(QStringLiteral("bulk_delete_mark"), key);
      Plan p = planFor(*kind, value->str(QStringLiteral("business_id")));
      if (auto keys = value->json().find("keys"); keys != value->json().end() && keys->is_array())
        for (const auto& k : *keys)
          if (k.is_string()) p.keys << QString::fromStdString(k.get<std::string>());
      if (auto seq = value->json().find("outbox_seq"); seq != value->json().end() && seq->is_number_integer())
        p.outboxSeq = seq->get<qint64>();
      if (p.markKey() != key) throw AppError::withCode(QStringLiteral("bulk_delete_mark"), key);
      plans.push_back(std::move(p));
    }
  }
  for (Plan& p : plans) runPlan(c, std::move(p), control);
  return int(plans.size());
}

}  // namespace qirvane::bulk
