/*
 * Maps the kind string of an approved document to display text and works out which day a document
 * covers. The label, the place and the hint depend on the kind alone, and the hint is built from
 * the place. Kinds are matched exactly, and an unknown one gets general wording instead of an
 * error.
 */
#include "features/history/ready_docs_logic.h"

#include <QDateTime>
#include <QRegularExpression>

#include "core/l10n/strings.h"
#include "l10n/text_fields.h"

namespace qirvane {

QString readyDocLabel(const Strings& s, const QString& kind) {
  // A new kind needs its own branch here as well as in readyDocPlace, or it shows as "Document".
  if (kind == u"invoice") return QStringLiteral("Invoice / receipt");
  if (kind == u"statement_khata" || kind == u"statement_person" || kind == u"statement_wallet" || kind == u"statement_wallets")
    return QStringLiteral("Statement");
  if (kind == u"statement_supplier") return QStringLiteral("Supplier statement");
  if (kind == u"export") return QStringLiteral("Khatas export");
  if (kind == u"report") return QStringLiteral("Report");
  if (kind == u"history") return QStringLiteral("History");
  if (kind == u"expense_report") return s[Txt::expenseReport];
  if (kind == u"expense_export") return QStringLiteral("Expense list");
  if (kind == u"stock_report") return QStringLiteral("Stock Report");
  if (kind == u"buy_list") return QStringLiteral("What to buy list");
  if (kind == u"roznamcha") return QStringLiteral("Day Book");
  return QStringLiteral("Document");
}

std::optional<QString> readyDocPlace(const QString& kind) {
  static const QStringList madeHere{u"invoice"_qs,           u"statement_khata"_qs, u"statement_person"_qs, u"statement_wallet"_qs,
                                    u"statement_wallets"_qs, u"statement_supplier"_qs, u"expense_report"_qs, u"stock_report"_qs,
                                    u"buy_list"_qs,          u"roznamcha"_qs};
  // Without a place, readyDocHint says "its screen" for these kinds, the same words an unknown
  // kind gets.
  if (madeHere.contains(kind)) return std::nullopt;
  if (kind == u"export") return QStringLiteral("the Khatas tab → Export");
  if (kind == u"report") return QStringLiteral("More → Reports");
  if (kind == u"history") return QStringLiteral("More → History");
  if (kind == u"expense_export") return QStringLiteral("the Expenses page → Expense Report");
  return QStringLiteral("its screen");
}

QString readyDocHint(const QString& kind) {
  return QStringLiteral("This is approved. Open ") + readyDocPlace(kind).value_or(QStringLiteral("its screen")) +
         QStringLiteral(" and generate it — it won't ask for approval again.");
}

std::optional<QDate> readyDocDay(const std::optional<QString>& summary, const QString& targetRowId) {
  static const QRegularExpression day(QStringLiteral("\\d{4}-\\d{2}-\\d{2}"));
  // Only the first match is tried: "2024-13-40, 2024-05-01" matches the impossible date, so the
  // row id decides. A missing summary reads as empty and goes there too.
  const QRegularExpressionMatch m = day.match(summary.value_or(QString()));
  if (m.hasMatch()) {
    const QDate d = QDate::fromString(m.captured(0), Qt::ISODate);
    if (d.isValid()) return d;
  }
  const QString id = targetRowId.trimmed();
  const QDate d = QDate::fromString(id, Qt::ISODate);
  if (d.isValid()) return d;
  QDateTime t = QDateTime::fromString(id, Qt::ISODateWithMs);
  if (!t.isValid()) t = QDateTime::fromString(id, Qt::ISODate);
  // The day stays as written, with no shift to local time: "2024-05-01T23:30:00Z" gives 1 May in
  // every time zone.
  if (t.isValid()) return t.date();
  return std::nullopt;
}

}  // namespace qirvane
