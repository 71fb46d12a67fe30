#pragma once
// A fresh account database per test and a row writer that fills every required
// column the test does not name, so each case states only what it is about.
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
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
    const auto* t = schema::findTable(table);
    ASSERT_NE(t, nullptr) << table;
    QStringList names, marks;
    QList<QVariant> values;
    for (const auto& [n, v] : cols) {
      names << QLatin1Char('"') + QString::fromLatin1(n) + QLatin1Char('"');
      marks << QStringLiteral("?");
      values << v;
    }
    for (const auto& col : t->columns) {
      bool given = false;
      for (const auto& [n, v] : cols) given = given || std::string_view(n) == col.sqlName;
      if (given || !(col.requiredOnInsert() || col.primaryKey) || col.autoIncrement) continue;
      names << QLatin1Char('"') + QString::fromLatin1(col.sqlName) + QLatin1Char('"');
      marks << QStringLiteral("?");
      values << (col.kind == schema::Kind::Text ? QVariant(QStringLiteral("x")) : QVariant(qint64(0)));
    }
    auto st = c().prepareUncached(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                                      .arg(QString::fromLatin1(table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
    for (int i = 0; i < values.size(); ++i) st.bind(i + 1, values[i]);
    st.run();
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
};

// A fixed local instant well inside a day (Pakistan time).
inline QDateTime fixedNow() { return QDateTime(QDate(2026, 3, 9), QTime(12, 0)); }

}  // namespace qirvane::test
