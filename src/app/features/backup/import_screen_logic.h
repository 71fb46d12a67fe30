#pragma once
// What the import screen shows and hands out for each kind of import, and the state it
// keeps between reads: the kind from the route, the permission it needs, the columns,
// the sample file, and the preview of the rows read so far. No widgets here.
#include <QString>
#include <QStringList>

#include <optional>

#include "core/import/customer_import.h"

namespace qirvane {

class Strings;

enum class ImportKind { customers, guarantors, products };

// "products" and "guarantors" select those kinds; anything else, or nothing, customers.
ImportKind importKindFromQuery(const std::optional<QString>& kind);

struct ImportKindInfo {
  QString label;          // toggle, preview card and snack
  QString icon;
  QString permissionKey;  // the kind's own right besides "import_data"
  QString permissionHint;
  QString partyKind;      // empty for products
  QString columnsHint;    // the paste field's placeholder; the chips, split at commas
  QString note;
  QString templateFile;
};
ImportKindInfo importKindInfo(ImportKind kind, const Strings& s);
// The sample file of a kind: UTF-8 CSV, LF line ends, a line end after the last row.
QString importTemplateText(ImportKind kind);

// A preview of read rows, made for one kind.
struct ImportParse {
  ImportKind kind = ImportKind::customers;
  QList<importing::ParsedCustomer> customers;
  std::optional<QList<importing::ParsedProduct>> products;
  QStringList errors;
  int count() const { return products ? int(products->size()) : int(customers.size()); }
};
ImportParse importParseOf(ImportKind kind, const importing::RowGrid& rows);

// The preview card's error lines: the first 20, then "+N…" for the rest.
QStringList importPreviewErrorLines(const QStringList& errors);
// The snack after a preview: its first error line, the no-rows text, or "12 Customers".
QString importPreviewSnack(const ImportParse& parse, const QString& kindLabel);

}  // namespace qirvane
