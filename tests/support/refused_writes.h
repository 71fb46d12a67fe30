#pragma once
// Writes refused as a full disk or a locked file refuses them (a trigger on the table),
// and the snacks that tell the user so: shared by the suites that make the world move.
#include <QApplication>
#include <QString>
#include <QWidget>

#include "core/db/query.h"
#include "core/db/sqlite/sqlite.h"
#include "features/common/kit/snack_bar.h"

namespace qirvane::test {

// From here on `table` refuses inserts, updates and deletes; `keys` (a LIKE pattern)
// narrows a settings table's refusal to those keys, standing for a file that fails
// between two writes.
inline void refuseWrites(sqlite::Connection& c, const QString& table, const QString& keys = {}) {
  for (const char* op : {"INSERT", "UPDATE", "DELETE"}) {
    const QString row = QLatin1String(op) == QLatin1String("DELETE") ? QStringLiteral("OLD") : QStringLiteral("NEW");
    const QString when = keys.isEmpty() ? QString() : QStringLiteral(" WHEN %1.\"key\" LIKE '%2'").arg(row, keys);
    c.run(QStringLiteral("CREATE TRIGGER IF NOT EXISTS refuse_%1_%2 BEFORE %2 ON %1%3 BEGIN SELECT RAISE(ABORT, 'disk full'); END")
              .arg(table, QLatin1String(op), when));
  }
}

// Every table takes writes again.
inline void allowAllWrites(sqlite::Connection& c) {
  const QStringList names = query::queryMapped<QString>(
      c, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'refuse\\_%' ESCAPE '\\'"),
      [](const sqlite::Statement& s) { return s.text(0); });
  for (const QString& n : names) c.run(QStringLiteral("DROP TRIGGER ") + n);
}

// The snack shown now on any visible window (a sheet's own window too), error or not when
// `errorsOnly` is false; empty when none.
inline QString shownSnack(bool errorsOnly = true) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible()) continue;
    SnackBarHost* host = SnackBarHost::of(w);
    if (host && host->current() && (!errorsOnly || host->current()->isError())) return host->current()->message();
  }
  return {};
}

inline void hideShownSnacks() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) SnackBarHost::of(w)->hideCurrent();
}

}  // namespace qirvane::test
