/*
 * Turns a purchase line's stored condition and status into words to show. stockFactTags asks
 * stockInStatusLabelFor for the status name and falls back on titleCaseStockFact when only the raw
 * key comes back.
 */
#include "core/stock/stock_facts.h"

#include <QRegularExpression>

namespace qirvane {

QList<StockInStatus> builtInStockInStatuses() {
  // Nameless: their labels come from the user's language.
  return {{QStringLiteral("received"), QString(), true}, {QStringLiteral("pending"), QString(), false}};
}

QString stockInStatusLabelFor(const Strings& s, const QString& key, const QList<StockInStatus>& statuses) {
  const QString k = key.trimmed();
  if (k.isEmpty()) return {};
  for (const StockInStatus& st : statuses) {
    // Keys are compared trimmed, and the first match decides when a key is listed twice.
    if (st.key.trimmed() != k) continue;
    const QString name = st.name.trimmed();
    // A name in the list beats the built-in words, even for "received".
    if (!name.isEmpty()) return name;
    if (k == u"received") return keyedText(s, "siiStatusReceived", "Received");
    if (k == u"pending") return keyedText(s, "siiStatusPending", "Pending");
    return k;
  }
  return k;
}

QStringList stockFactTags(const Strings& s, const StockFact& fact, const QList<StockInStatus>& statuses) {
  QStringList tags;
  if (fact.condition && fact.condition->trimmed() == u"old") tags << keyedText(s, "siiCondOld", "Old");
  const QString status = fact.status.value_or(QString()).trimmed();
  if (status.isEmpty() || status == u"received") return tags;
  const QString label = stockInStatusLabelFor(s, status, statuses);
  // A label equal to the key means no better name was found, so "on_shelf" is shown as "On Shelf".
  tags << (label == status ? titleCaseStockFact(status) : label);
  return tags;
}

QString titleCaseStockFact(const QString& text) {
  static const QRegularExpression splitter(QStringLiteral("[_\\-\\s]+"));
  QStringList words;
  for (const QString& piece : text.split(splitter)) {
    const QString w = piece.trimmed();
    if (w.isEmpty()) continue;
    // Only the first letter changes: "QC_hold" becomes "QC Hold".
    words << (w.size() == 1 ? w.toUpper() : w.left(1).toUpper() + w.mid(1));
  }
  return words.isEmpty() ? text : words.join(QLatin1Char(' '));
}

}  // namespace qirvane
