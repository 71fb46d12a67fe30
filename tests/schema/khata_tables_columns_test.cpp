// The khata ledger tables as their writers meet them: which fields an insert cannot do
// without, which columns a row always carries, and the column maps of the partial
// writes the repositories make (a close, a reopen, a resolved duplicate, an ended
// guarantor link, a cleared note, the installment reconciliation).
#include <gtest/gtest.h>

#include "core/db/schema/registry.h"
#include "db/tables/all_tables.h"

namespace qirvane {
namespace {

// Empty parts are skipped because long lists in kShapes are built from adjacent literals, the
// first ending in a space. A stray or doubled space therefore never becomes an empty word that
// would upset a comparison.
QStringList words(const char* spaced) { return QString::fromLatin1(spaced).split(QLatin1Char(' '), Qt::SkipEmptyParts); }

// Keeps the map's own order and does not sort, so comparing the result with words(...) checks the
// order of the columns as well as their presence.
QStringList keysOf(const schema::ColumnMap& m) {
  QStringList keys;
  for (const auto& [k, v] : m) keys << k;
  return keys;
}

// The two lists use different vocabularies: requiredFields holds the C++ field names and
// alwaysColumns the SQL names, so edit_logs has targetTable in one and table_name in the other.
// The columns count takes in the nullable ones too.
struct TableShape {
  const char* table;
  int columns;
  const char* requiredFields;   // field names, in column order
  const char* alwaysColumns;    // NOT NULL columns, in column order
};

// The order of the rows matters: a later test takes kShapes[0] as khatas and kShapes[2] as
// edit_logs. A column that stands only in the second list, such as status of khatas, may be left
// out of an insert and is still never null in a row.
const TableShape kShapes[] = {
    {"khatas", 23, "id businessId partyId",
     "id created_at updated_at business_id party_id name khata_no status opened_at balance_paisa entries_local_complete "
     "in_hidden_group hidden_for_customer"},
    {"entries", 24, "id businessId khataId type amountPaisa entryDate",
     "id created_at updated_at business_id khata_id type amount_paisa entry_date is_edited duplicate_flag client_created_at"},
    {"edit_logs", 12, "id businessId targetTable rowId actorUserId action",
     "id business_id table_name row_id actor_user_id action at client_created_at"},
    {"khata_guarantors", 11, "id businessId khataId guarantorPartyId",
     "id created_at updated_at business_id khata_id guarantor_party_id"},
    {"khata_private_notes", 10, "id businessId khataId", "id created_at updated_at business_id khata_id"},
    {"entry_private_notes", 10, "id businessId entryId", "id created_at updated_at business_id entry_id"},
    {"installment_plans", 14, "id businessId khataId",
     "id created_at updated_at business_id khata_id total_paisa down_payment_paisa frequency status"},
    {"installments", 14, "id businessId planId seq dueDate",
     "id created_at updated_at business_id plan_id seq due_date amount_paisa paid_paisa status"},
    {"reminders", 20, "id businessId kind dueAt",
     "id created_at updated_at business_id kind due_at status images_json no_due"},
    {"agreement_templates", 11, "id title body", "id created_at updated_at language title body"},
    {"guarantees", 16, "id businessId partyId guarantorUserId",
     "id created_at updated_at business_id party_id guarantor_user_id agreement_text status"},
    {"call_logs", 20, "id businessId partyId outcome",
     "id created_at updated_at business_id party_id channel outcome called_at"},
    {"khata_groups", 12, "id businessId name", "id created_at updated_at business_id name hidden position hide_from_customers"},
    {"khata_group_members", 10, "id businessId groupId khataId",
     "id created_at updated_at business_id group_id khata_id"},
};

TEST(KhataTablesColumns, InsertsNeedTheNamedFieldsAndRowsAlwaysCarryTheirNotNullColumns) {
  for (const TableShape& shape : kShapes) {
    // Adds the table name to each failure inside the loop, which would otherwise show only the
    // differing lists.
    SCOPED_TRACE(shape.table);
    const schema::TableDef* table = schema::findTable(shape.table);
    // Has to be fatal, since the pointer is dereferenced on the next line. An unknown table name
    // ends the whole test, not just its own round.
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(int(table->columns.size()), shape.columns);
    QStringList required, always;
    // One pass sorts the columns by two independent properties, and because it follows the
    // definition's order, both lists must match kShapes in order too.
    for (const schema::ColumnDef& c : table->columns) {
      if (c.requiredOnInsert()) required << QString::fromLatin1(c.field);
      if (!c.nullable) always << QString::fromLatin1(c.sqlName);
    }
    EXPECT_EQ(required, words(shape.requiredFields));
    EXPECT_EQ(always, words(shape.alwaysColumns));
    // An insert without any of them names each missing field; an update names none.
    QStringList missing;
    // The second argument tells an insert (true) from an update (false). The companion is empty,
    // so what comes back is the full list of required fields, paired with messages that are not
    // compared here.
    for (const auto& [field, message] : table->ops->validateCompanion({}, true)) missing << field;
    EXPECT_EQ(missing, words(shape.requiredFields));
    EXPECT_TRUE(table->ops->validateCompanion({}, false).empty());
  }
}

TEST(KhataTablesColumns, RowsWithEveryNullableFieldEmptyMapOnlyTheirNotNullColumns) {
  const QDateTime t = QDateTime::fromSecsSinceEpoch(1709287200);
  // The arguments are positional, in column order, with nullopt for every nullable field. The zero
  // balance and the false flags are real values, so their columns still have to appear among the
  // mapped keys.
  const db::Khata khata(QStringLiteral("k1"), t, std::nullopt, t, std::nullopt, std::nullopt, std::nullopt,
                        QStringLiteral("b1"), QStringLiteral("p1"), QStringLiteral("Khata"), 0, std::nullopt, std::nullopt,
                        std::nullopt, QStringLiteral("active"), t, std::nullopt, std::nullopt, 0, false, false, false,
                        std::nullopt);
  // A full row leaves its null fields out of the map. A companion behaves differently: a null that
  // was set on purpose is mapped, as the partial writes below show.
  EXPECT_EQ(keysOf(khata.toColumns()), words(kShapes[0].alwaysColumns));
  const db::EditLog log(QStringLiteral("l1"), QStringLiteral("b1"), QStringLiteral("statement"), QStringLiteral("k1"),
                        std::nullopt, QStringLiteral("offline"), QStringLiteral("create"), std::nullopt, std::nullopt, t, t,
                        std::nullopt);
  EXPECT_EQ(keysOf(log.toColumns()), words(kShapes[2].alwaysColumns));
  // A note row that was cleared leaves its note out; rows differing in one field differ.
  const db::KhataPrivateNote cleared(QStringLiteral("k1"), t, std::nullopt, t, std::nullopt, t, QStringLiteral("u1"),
                                     QStringLiteral("b1"), QStringLiteral("k1"), std::nullopt);
  EXPECT_EQ(keysOf(cleared.toColumns()), words("id created_at updated_at deleted_at deleted_by business_id khata_id"));
  // The note is itself optional, so the new value is wrapped in std::optional<QString>. The three
  // comparisons here change a text, a flag and a time in turn, to show that equality looks at each
  // of them.
  EXPECT_NE(cleared, cleared.copyWith({.note = std::optional<QString>(QStringLiteral("x"))}));
  EXPECT_NE(khata, khata.copyWith({.entriesLocalComplete = true}));
  EXPECT_NE(log, log.copyWith({.at = t.addSecs(1)}));
}

TEST(KhataTablesColumns, PartialWritesMapExactlyTheirPresentValues) {
  const QDateTime t = QDateTime::fromSecsSinceEpoch(1709287200);
  // True only when the column is in the map and holds null. An absent column gives false, so a
  // write that merely forgot the column fails the expectation.
  const auto none = [](const schema::ColumnMap& m, const char* column) {
    for (const auto& [k, v] : m)
      if (k == QLatin1String(column)) return schema::isNull(v);
    return false;
  };
  // A new companion has no field present, and toColumns() maps just those assigned afterwards. The
  // id is not set here, so it does not show up among the written columns.
  db::KhatasCompanion close;
  close.updatedAt = t;
  close.status = QStringLiteral("closed");
  close.closedAt = std::optional<QDateTime>(t);
  close.closeReason = std::optional<QString>(QStringLiteral("paid"));
  EXPECT_EQ(keysOf(close.toColumns()), words("updated_at status closed_at close_reason"));

  // Copying the close keeps updatedAt present, and the three assignments below replace the rest.
  // The reopen therefore maps the same four columns as the close did.
  db::KhatasCompanion reopen = close;
  reopen.status = QStringLiteral("active");
  // An empty optional is a present value meaning NULL. Leaving the field unassigned would drop the
  // column from the write, and a reopened khata would keep its old closing date.
  reopen.closedAt = std::optional<QDateTime>();
  reopen.closeReason = std::optional<QString>();
  const schema::ColumnMap reopened = reopen.toColumns();
  EXPECT_EQ(keysOf(reopened), words("updated_at status closed_at close_reason"));
  EXPECT_TRUE(none(reopened, "closed_at") && none(reopened, "close_reason")) << "reopening binds NULL to both";

  db::EntriesCompanion resolved;
  resolved.updatedAt = t;
  // False counts as a present value and must be written, or the entry would stay flagged after
  // being resolved.
  resolved.duplicateFlag = false;
  resolved.dupResolvedAt = std::optional<QDateTime>(t);
  EXPECT_EQ(keysOf(resolved.toColumns()), words("updated_at duplicate_flag dup_resolved_at"));

  // Ending the link marks the row as deleted, with the time and the user, and touches neither the
  // khata nor the guarantor columns.
  db::KhataGuarantorsCompanion ended;
  ended.updatedAt = t;
  ended.deletedAt = std::optional<QDateTime>(t);
  ended.deletedBy = std::optional<QString>(QStringLiteral("u1"));
  EXPECT_EQ(keysOf(ended.toColumns()), words("updated_at deleted_at deleted_by"));

  db::KhataPrivateNotesCompanion clearedNote;
  clearedNote.note = std::optional<QString>();
  EXPECT_TRUE(none(clearedNote.toColumns(), "note")) << "a cleared note is written as NULL";

  db::InstallmentsCompanion reconciled;
  reconciled.updatedAt = t;
  // Zero is written like any other amount. If it were taken for "not set", an installment whose
  // payments were withdrawn would keep its former paid sum.
  reconciled.paidPaisa = 0;
  reconciled.status = QStringLiteral("overdue");
  EXPECT_EQ(keysOf(reconciled.toColumns()), words("updated_at paid_paisa status"));
}

}  // namespace
}  // namespace qirvane
