#pragma once
// A fresh account database per test and a row writer that fills every required
// column the test does not name, so each case states only what it is about.
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/schema/registry.h"
#include "support/fresh_db.h"
#include "support/test_env.h"

namespace qirvane::test {

using Cols = std::initializer_list<std::pair<const char*, QVariant>>;

inline QString s(const char* t) { return QString::fromUtf8(t); }

class StockDb : public ::testing::Test {
 protected:
  void SetUp() override {
    qputenv("TZ", "Asia/Karachi");
    db = openNewDb(testDir() + QStringLiteral("/stock.sqlite"), QStringLiteral("stock"));
  }

  sqlite::Connection& c() { return db->connection(); }

  // Inserts one row; unnamed required columns get "x" (text) or 0.
  void ins(const char* table, Cols cols) {
    QList<QVariant> values;
    auto st = insertOf(table, cols, values);
    for (int i = 0; i < values.size(); ++i) st.bind(i + 1, values[i]);
    st.run();
  }
  // Rows alike but for their ids, through one statement: `cols` as for ins(), without "id".
  void insAll(const char* table, const QStringList& ids, Cols cols) {
    QList<QVariant> values{QVariant(QString())};
    auto st = insertOf(table, cols, values, "id");
    for (const QString& id : ids) {
      values[0] = id;
      for (int i = 0; i < values.size(); ++i) st.bind(i + 1, values[i]);
      st.run();
    }
  }

  template <typename... A>
  qint64 count(const QString& sql, const A&... args) {
    return query::scalar<qint64>(c(), sql, args...);
  }
  qint64 rows(const char* table) { return count(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(QString::fromLatin1(table))); }
  bool has(const char* table, const QString& id) {
    return count(QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE id = ?").arg(QString::fromLatin1(table)), id) > 0;
  }
  void queue(const QString& rowId, const char* table = "any") {
    c().run(QStringLiteral("INSERT INTO outbox (table_name, row_id, payload_json) VALUES (?, ?, '{}')"), QString::fromLatin1(table), rowId);
  }
  bool queued(const QString& rowId) { return count(QStringLiteral("SELECT COUNT(*) FROM outbox WHERE row_id = ?"), rowId) > 0; }
  void tombstone(const QString& biz, const char* table, const QString& rowId) {
    static int n = 0;
    ins("deleted_rows", {{"id", QStringLiteral("t%1").arg(++n)}, {"business_id", biz}, {"table_name", s(table)}, {"row_id", rowId}});
  }

  std::unique_ptr<AppDb> db;

 private:
  // The INSERT of `cols` (after `first`, when named, whose values the caller put first in
  // `values`) and of every required column they leave out; `values` gets theirs.
  sqlite::Statement insertOf(const char* table, Cols cols, QList<QVariant>& values, const char* first = nullptr) {
    const auto* t = schema::findTable(table);
    EXPECT_NE(t, nullptr) << table;
    if (!t) throw std::runtime_error("no such table");
    QStringList names, marks;
    const auto add = [&](const char* n) {
      names << QLatin1Char('"') + QString::fromLatin1(n) + QLatin1Char('"');
      marks << QStringLiteral("?");
    };
    if (first) add(first);
    for (const auto& [n, v] : cols) {
      add(n);
      values << v;
    }
    for (const auto& col : t->columns) {
      bool given = first && std::string_view(first) == col.sqlName;
      for (const auto& [n, v] : cols) given = given || std::string_view(n) == col.sqlName;
      if (given || !(col.requiredOnInsert() || col.primaryKey) || col.autoIncrement) continue;
      add(col.sqlName);
      values << (col.kind == schema::Kind::Text ? QVariant(QStringLiteral("x")) : QVariant(qint64(0)));
    }
    return c().prepareUncached(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                                   .arg(QString::fromLatin1(table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
  }
};

// A fixed local instant well inside a day (Pakistan time).
inline QDateTime fixedNow() { return QDateTime(QDate(2026, 3, 9), QTime(12, 0)); }

}  // namespace qirvane::test
