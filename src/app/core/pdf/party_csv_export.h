#pragma once
// The customer and guarantor files of a business as CSV text (one line per person,
// the same twelve columns for both) and their sharing as one file. Text cells that begin
// with = + - or @ are neutralised as in workbooks (a leading apostrophe), and so are texts
// that already begin with apostrophes before one of those signs, so that the customer
// import, which takes one such apostrophe off, reads every cell back as it was stored.
// The rating and the amount stay numbers.
#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include "core/providers/provider_container.h"

namespace qirvane {

class AppDb;
class PluginRegistry;

class ExportService {
 public:
  explicit ExportService(AppDb& db) : db_(db) {}
  // The business's live customers (archived ones included), ordered by name.
  QCoro::Task<QString> customersCsv(QString businessId);
  QCoro::Task<QString> guarantorsCsv(QString businessId);
  // The text as UTF-8 bytes, offered through the share sheet as one file.
  static QCoro::Task<> shareOne(QString fileName, QString text, PluginRegistry* registry = nullptr);

  // The text of one kind of party ("customer", "guarantor"); throws on a failed read.
  QString partiesCsv(const QString& businessId, const QString& kind);
  // One cell: quoted, with its quotes doubled, when it holds a comma, a quote, LF or CR.
  static QString cell(const QString& value);
  // A balance in paisa as the "opening_amount" cell: empty for 0, whole units without
  // decimals, two decimals otherwise; no sign, no grouping.
  static QString amountCell(qint64 paisa);

 private:
  AppDb& db_;
};

extern const Provider<ExportService> exportServiceProvider;

}  // namespace qirvane
