#pragma once
// Products hidden from the buy list, per business and user: the stored map of product
// id to the moment (milliseconds since the epoch) until which each stays hidden, 0
// meaning until shown again. Whatever counts or lists the products to buy leaves the
// same ids out.
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace qirvane {

// "buylist.hidden.v1:" followed by the business id.
QString buyHiddenPrefKey(const QString& businessId);
// The usable entries still in force: empty keys, values that are not whole numbers
// and lapsed moments are left out.
QMap<QString, qint64> liveBuyHides(const QJsonObject& stored, qint64 nowMs);
// The stored text read: nothing, damage or anything but an object gives an empty map.
QMap<QString, qint64> buyHidesFromText(const std::optional<QString>& text, qint64 nowMs);
// The hidden ids in ascending text order, so equal maps give equal query keys.
QStringList hiddenIdsOf(const QMap<QString, qint64>& hides);

class UserPrefs;
// Hides a product until a moment (0: until shown again) or, without one, shows it
// again. Lapsed and damaged entries are dropped on the way; an empty map is stored as
// no value. Nothing happens without a business or a product.
void setBuyHide(UserPrefs& prefs, const QString& businessId, const QString& productId, std::optional<qint64> until,
                qint64 nowMs);

}  // namespace qirvane
