#pragma once
// The row a form edits, read and changed straight in its table, for a form left open
// while another device's change of the row lands (a pull writes it): what each column
// holds, what the table has waiting to be pushed, and what a Save refused as changed
// meanwhile leaves behind.
#include <gtest/gtest.h>

#include <QString>

#include "core/db/query.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "support/refused_writes.h"

namespace qirvane::test {

struct EditedRow {
  sqlite::Connection* c;
  QString table;
  QString id;

  // The column as text, empty for none.
  QString column(const char* name) const {
    return query::scalar<QString>(*c, QStringLiteral("SELECT IFNULL(%1, '') FROM %2 WHERE id = ?").arg(QLatin1String(name), table), id);
  }
  // The table's rows waiting to be pushed.
  qint64 queued() const {
    return query::scalar<qint64>(*c, QStringLiteral("SELECT COUNT(*) FROM outbox WHERE table_name = ?"), table);
  }
  // Another device's change, written here as a pull writes it.
  void pulled(const QString& set) const {
    c->run(QStringLiteral("UPDATE %1 SET %2, updated_at = 1749650000, server_updated_at = 1749650000 WHERE id = ?").arg(table, set), id);
  }
};

// A field changed both here and by another device while the form stood open: the other
// device's change, the form's field the user types into and what is typed, and the
// column that keeps it, with what the other device wrote there (it stands) and what the
// form shows once it reads the row afresh.
struct BothChanged {
  const char* what;
  const char* pull;
  const char* field;
  QString typed;
  const char* column;
  QString standing;
  QString shown;
};

// A Save refused because a field it changed was changed elsewhere meanwhile: the other
// device's value stands in `column`, nothing of the save is written (`untouched`, which
// the user also changed, still holds what it `was`), nothing is queued, and the words say
// why.
inline void expectRefusedAsChangedMeanwhile(const EditedRow& row, qint64 queuedBefore, const char* column, const QString& standing,
                                            const char* untouched, const QString& was) {
  EXPECT_EQ(row.column(column), standing) << "the other device's value stands";
  EXPECT_EQ(row.column(untouched), was) << "nothing of the save is written";
  EXPECT_EQ(row.queued(), queuedBefore) << "nothing queued";
  EXPECT_EQ(shownSnack().toStdString(), keyedText(currentStrings(), "changedMeanwhileNotSaved", "").toStdString());
}

}  // namespace qirvane::test
