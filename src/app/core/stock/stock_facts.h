#pragma once
// Stock-in statuses as this area reads them, and the short tags a purchase line's
// condition and status turn into.
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/l10n/strings.h"

namespace qirvane {

struct StockInStatus {
  QString key;
  QString name;
  bool intoStock = false;  // receiving with this status puts the goods into stock
  friend bool operator==(const StockInStatus&, const StockInStatus&) = default;
};

// "received" (into stock) and "pending" (not): what a business without its own list has.
QList<StockInStatus> builtInStockInStatuses();

// Empty for a blank key; a known status's trimmed name (the built-in words for a blank
// name of "received" or "pending", else the key); an unknown key itself, trimmed.
QString stockInStatusLabelFor(const Strings& s, const QString& key, const QList<StockInStatus>& statuses);

struct StockFact {
  std::optional<QString> condition;
  std::optional<QString> status;
};

// The condition tag ("Old") and then the status tag (none for "received").
QStringList stockFactTags(const Strings& s, const StockFact& fact, const QList<StockInStatus>& statuses);
// "on_shelf" -> "On Shelf"; a text with no word in it comes back unchanged.
QString titleCaseStockFact(const QString& text);

}  // namespace qirvane
