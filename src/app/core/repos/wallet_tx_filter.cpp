/*
 * Derives changed copies of a wallet filter, tells whether and how strongly it narrows the list,
 * and converts it to and from JSON. The value "newest" is the neutral sort throughout: it does not
 * count as active and is not written, and reading puts it back. The search text is left out of
 * both the active state and the JSON, but takes part in the hash.
 */
#include "core/repos/wallet_tx_filter.h"

#include <QHash>

namespace qirvane {

// An unset field in the changes means "keep", so emptying an optional field needs its clear flag.
// The flags are applied last and win over a value given in the same call.
WalletTxFilter WalletTxFilter::copyWith(const Changes& c) const {
  WalletTxFilter f = *this;
  if (c.from) f.from = c.from;
  if (c.to) f.to = c.to;
  if (c.periodKey) f.periodKey = *c.periodKey;
  if (c.source) f.source = c.source;
  if (c.direction) f.direction = c.direction;
  if (c.minPaisa) f.minPaisa = c.minPaisa;
  if (c.maxPaisa) f.maxPaisa = c.maxPaisa;
  if (c.createdBy) f.createdBy = c.createdBy;
  if (c.sort) f.sort = *c.sort;
  if (c.query) f.query = *c.query;
  if (c.clearDates) {
    f.from.reset();
    f.to.reset();
    f.periodKey.clear();
  }
  if (c.clearSource) f.source.reset();
  if (c.clearDirection) f.direction.reset();
  if (c.clearAmounts) {
    f.minPaisa.reset();
    f.maxPaisa.reset();
  }
  if (c.clearCreatedBy) f.createdBy.reset();
  return f;
}

bool WalletTxFilter::active() const {
  return from || to || source || direction || minPaisa || maxPaisa || createdBy || sort != QLatin1String("newest");
}

// A pair of bounds counts once: from, to, minPaisa and sort "oldest" give 3.
int WalletTxFilter::activeCount() const {
  return int(from || to) + int(source.has_value()) + int(direction.has_value()) + int(minPaisa || maxPaisa) +
         int(createdBy.has_value()) + int(sort != QLatin1String("newest"));
}

Payload WalletTxFilter::toJson() const {
  Payload p;
  if (from) p.set("from", from->toMSecsSinceEpoch());
  if (to) p.set("to", to->toMSecsSinceEpoch());
  if (!periodKey.isEmpty()) p.set("period", periodKey);
  if (source) p.set("source", *source);
  if (direction) p.set("dir", *direction);
  if (minPaisa) p.set("min", *minPaisa);
  if (maxPaisa) p.set("max", *maxPaisa);
  if (createdBy) p.set("by", *createdBy);
  if (sort != QLatin1String("newest")) p.set("sort", sort);
  return p;
}

WalletTxFilter WalletTxFilter::fromJson(const Payload& json) {
  const auto& j = json.json();
  // A missing key or a value of another type reads as unset, so a damaged entry loses only itself.
  auto integer = [&j](const char* key) -> std::optional<qint64> {
    const auto it = j.find(key);
    if (it == j.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<qint64>();
  };
  auto text = [&j](const char* key) -> std::optional<QString> {
    const auto it = j.find(key);
    if (it == j.end() || !it->is_string()) return std::nullopt;
    const QString v = fromStd(it->get<std::string>());
    // Blank text counts as unset; other text keeps its outer spaces.
    if (v.trimmed().isEmpty()) return std::nullopt;
    return v;
  };
  WalletTxFilter f;
  if (!j.is_object()) return f;
  if (const auto v = integer("from")) f.from = QDateTime::fromMSecsSinceEpoch(*v);
  if (const auto v = integer("to")) f.to = QDateTime::fromMSecsSinceEpoch(*v);
  f.periodKey = text("period").value_or(QString());
  f.source = text("source");
  f.direction = text("dir");
  f.minPaisa = integer("min");
  f.maxPaisa = integer("max");
  f.createdBy = text("by");
  f.sort = text("sort").value_or(QStringLiteral("newest"));
  return f;
}

// Has to agree with operator==: equal filters must hash alike. Unset values share a hash with -1
// or an empty string, which costs only a collision, as equality still tells them apart.
size_t WalletTxFilter::hash(size_t seed) const {
  const WalletTxFilter& f = *this;
  auto ms = [](const std::optional<QDateTime>& t) { return t ? t->toMSecsSinceEpoch() : qint64(-1); };
  return qHashMulti(seed, ms(f.from), ms(f.to), f.periodKey, f.source.value_or(QString()),
                    f.direction.value_or(QString()), f.minPaisa.value_or(-1), f.maxPaisa.value_or(-1),
                    f.createdBy.value_or(QString()), f.sort, f.query);
}

}  // namespace qirvane
