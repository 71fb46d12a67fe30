#pragma once
// Ids of the rows of a set that one write replaces whole: a party's phones, a khata
// entry's item lines, a bill's items. A row's id is derived from its parent, the keys of
// the whole set and its own key (with its place among equal keys), so every device that
// writes one set under one parent writes the same rows, and the sets two devices wrote
// apart keep apart ids that the meeting after a sync can tell from each other.
#include <QCryptographicHash>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <functional>

#include "core/util/uuid.h"

namespace qirvane {

// The ids of a set's rows, in the order of keys. Each id begins with its row's place in
// the set, so rows read in the order of their ids keep the order they were written in.
inline QStringList derivedSetIds(const QString& kind, const QString& parentId, const QStringList& keys) {
  QStringList sorted = keys;
  std::sort(sorted.begin(), sorted.end());
  const QString gen = QString::fromLatin1(
      QCryptographicHash::hash(sorted.join(QChar(0x1e)).toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
  QHash<QString, int> seen;
  QStringList out;
  out.reserve(keys.size());
  for (const QString& key : keys) {
    const int n = seen[key]++;
    const QString id = derivedId(kind, parentId + QLatin1Char(':') + gen + QLatin1Char(':') + key + QLatin1Char('#') + QString::number(n));
    out << QStringLiteral("%1").arg(int(out.size()) & 0xffff, 4, 16, QLatin1Char('0')) + id.mid(4);
  }
  return out;
}

// The id of the line that replaces line `replaced` in an edit: the one every device
// derives from it, or, when a row holds that one already (the line was brought back from
// the trash and edited again), the next of the same sequence.
inline QString successorId(const QString& kind, const QString& replaced, const std::function<bool(const QString&)>& taken) {
  QString id = derivedId(kind, replaced);
  for (int n = 1; taken(id); ++n) id = derivedId(kind, replaced + QLatin1Char('#') + QString::number(n));
  return id;
}

// The key of a phone among a party's phones, of an item line among an entry's, of an item
// among a bill's.
inline QString phoneSetKey(const QString& phone) { return phone.trimmed(); }
inline QString saleLineSetKey(const QString& name, const QString& productId, const QString& variantId) {
  return productId + QChar(0x1f) + variantId + QChar(0x1f) + name.trimmed();
}

inline const QString kPhoneSetKind = QStringLiteral("party-phone");
inline const QString kSaleLineSetKind = QStringLiteral("entry-item");
inline const QString kBillItemSetKind = QStringLiteral("bill-item");

}  // namespace qirvane
