#pragma once
// Rows of old backups, written in the rows' own JSON form, and reading them back through
// the backup reader: the shared steps of the tests of what an old backup brings back.
#include <gtest/gtest.h>

#include <vector>

#include "core/backup/backup_format.h"
#include "schema/schema_fixture.h"

namespace qirvane::schematest::legacy {

inline QString s(const char* t) { return QString::fromUtf8(t); }

// A row of the table with its required columns, in the rows' own JSON form.
inline Json legacyRow(const char* table) {
  MemoryDb db;
  createSchema(db);
  const TableDef& t = *schema::findTable(table);
  insertColumns(db, t, requiredSample(t));
  auto st = db.prepareUncached(selectAll(t));
  EXPECT_TRUE(st.step());
  return t.ops->readJson(st, {});
}

// An old backup holding just this row of the table, as the reader parses it.
inline backup::ParsedBackup readOld(const char* table, const Json& row) {
  Json doc = {{"app", "qirvane"}};
  doc[table] = Json::array({row});
  const std::string text = doc.dump();
  return backup::parseBackupDocument(QByteArray(text.data(), qsizetype(text.size())));
}

inline Json without(Json j, const std::vector<const char*>& keys) {
  for (const char* k : keys) j.erase(k);
  return j;
}

inline Json setKey(Json j, const char* key, Json v) {
  j[key] = std::move(v);
  return j;
}

// The one row an old backup of the table brings back holds these values.
inline void expectOneRowWith(const backup::ParsedBackup& p, const char* table, const Json& expected) {
  const auto rows = p.tables.value(s(table));
  ASSERT_EQ(rows.size(), 1u);
  for (const auto& [key, value] : expected.items()) EXPECT_EQ(rows.at(0).at(key), value) << key;
}

// An old backup holding just this row brings it back (and its table whole), or leaves it out.
inline void expectKept(const char* table, const Json& row, bool kept) {
  const backup::ParsedBackup p = readOld(table, row);
  EXPECT_EQ(p.tables.value(s(table)).size(), kept ? 1u : 0u);
  EXPECT_EQ(p.completeTables.contains(s(table)), kept);
}

}  // namespace qirvane::schematest::legacy
