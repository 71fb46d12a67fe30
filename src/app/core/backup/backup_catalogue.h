#pragma once
// The tables a backup carries, in the fixed order in which backups are written, read
// and restored, and how one row is written in the backend's row form. The row form
// is each table's generated wire form (toWire) with the catalogue's own rules laid
// over it: every column key present (null included), the JSON columns that are sent
// parsed falling back to a fixed value when their text is empty or not JSON, and a
// few columns left out.
#include <QSet>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

#include "core/db/schema/schema_def.h"
#include "core/db/sqlite/sqlite.h"

namespace qirvane::backup {

using Json = nlohmann::ordered_json;

// A JSON text column sent parsed under `key`, with the value an empty or unreadable
// text stands for.
struct BackupJsonColumn {
  const char* column;
  const char* key;
  const char* fallback;
};

struct BackupTableSpec {
  QString name;
  // Whether a restore also deletes, on the server, synchronised rows of the backup's
  // businesses that the backup lacks.
  bool scoped = true;
  std::vector<const char*> dateOnly;
  std::vector<BackupJsonColumn> decoded;
  std::vector<const char*> notWritten;
  const schema::TableDef* def = nullptr;

  // Every row of the table in the row form. `where` narrows the select (a condition
  // over the table's own columns with `?` placeholders for binds).
  std::vector<Json> readAll(sqlite::Connection& c, const QString& where = {}, const QStringList& binds = {}) const;
  // The row form of one row given in its wire form.
  Json toServerJson(Json wire) const;
  // The row form of one row given in its legacy JSON form; throws when the row does
  // not read.
  Json fromLegacy(const Json& legacy) const;
  bool hasLegacyReader() const;
};

// The 73 tables in catalogue order.
const std::vector<BackupTableSpec>& backupTables();
const BackupTableSpec* findBackupTable(const QString& name);

// The row form of a row of `table` given in its wire form; none for a table the
// catalogue does not hold.
std::optional<Json> backupPayloadFor(const QString& table, const Json& wire);

// The JSON value of a text column: `fallback` for a missing, empty or unreadable text.
Json decodeJsonText(const std::optional<QString>& text, const Json& fallback);

}  // namespace qirvane::backup
