/*
 * Reads and writes the hidden products as one JSON object in the user's preferences, under a key
 * per business. Reading filters out what has lapsed or cannot be used; a change reads that
 * filtered map, alters one entry and writes the whole map back, so old entries go with the next
 * change and not on reading.
 */
#include "core/stock/buy_list_hides.h"

#include <QJsonDocument>
#include <QJsonValue>

#include "core/prefs/user_prefs.h"

#include <algorithm>
#include <cmath>

namespace qirvane {

QString buyHiddenPrefKey(const QString& businessId) { return QStringLiteral("buylist.hidden.v1:") + businessId; }

QMap<QString, qint64> liveBuyHides(const QJsonObject& stored, qint64 nowMs) {
  QMap<QString, qint64> out;
  for (auto it = stored.begin(); it != stored.end(); ++it) {
    if (it.key().isEmpty()) continue;
    const QJsonValue v = it.value();
    qint64 until = 0;
    if (v.isDouble()) {
      const double d = v.toDouble();
      // The limit lies just under the largest qint64, about 9.22e18, beyond which the cast is
      // undefined. A fraction is cut off: 12.9 becomes 12.
      if (!std::isfinite(d) || std::abs(d) > 9.0e18) continue;
      until = qint64(std::trunc(d));
    } else if (v.isString()) {
      bool ok = false;
      until = v.toString().trimmed().toLongLong(&ok);
      if (!ok) continue;
    } else {
      continue;  // null, a boolean, an array or an object
    }
    // 0 has to be let through first, or it would count as long past. A moment equal to nowMs has
    // lapsed.
    if (until != 0 && until <= nowMs) continue;
    out.insert(it.key(), until);
  }
  return out;
}

QMap<QString, qint64> buyHidesFromText(const std::optional<QString>& text, qint64 nowMs) {
  if (!text || text->isEmpty()) return {};
  const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
  if (!doc.isObject()) return {};
  return liveBuyHides(doc.object(), nowMs);
}

QStringList hiddenIdsOf(const QMap<QString, qint64>& hides) {
  QStringList ids = hides.keys();  // a QMap's keys come sorted
  std::sort(ids.begin(), ids.end());
  return ids;
}

void setBuyHide(UserPrefs& prefs, const QString& businessId, const QString& productId, std::optional<qint64> until,
                qint64 nowMs) {
  if (businessId.isEmpty() || productId.isEmpty()) return;
  const QString key = buyHiddenPrefKey(businessId);
  QMap<QString, qint64> hides = buyHidesFromText(prefs.get(key), nowMs);
  if (until) hides.insert(productId, *until);
  else hides.remove(productId);
  if (hides.isEmpty()) {
    prefs.set(key, std::nullopt);
    return;
  }
  QJsonObject o;
  for (auto it = hides.constBegin(); it != hides.constEnd(); ++it) o.insert(it.key(), it.value());
  prefs.set(key, QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
}

}  // namespace qirvane
