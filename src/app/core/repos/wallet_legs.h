#pragma once
// One wallet's share of a payment and the rules every split obeys: checking a split,
// the generation key that ties leg ids to the split's exact composition, the leading
// leg, and the leg's row, JSON and word forms. Pure functions.
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

#include "core/util/payload.h"

namespace qirvane {

namespace db {
class WalletTransaction;
}

struct WalletLeg {
  QString walletId;
  qint64 amountPaisa = 0;
  friend bool operator==(const WalletLeg&, const WalletLeg&) = default;
};

// Throws ArgumentError with one of the four fixed messages.
void assertLegs(const QList<WalletLeg>& legs, qint64 totalPaisa);
// "2024-03-05|in|w1=300,w2=500": the day, the direction and the sorted pairs.
QString legGenFor(const QDateTime& txDate, const QString& direction, const QList<WalletLeg>& legs);
// The id every device derives for wallet walletId's leg in a split of a source.
QString derivedLegId(const QString& source, const QString& sourceId, const QString& legGen, const QString& walletId);
// The largest leg; among equal amounts the smallest wallet id. legs must not be empty.
WalletLeg primaryLegOf(const QList<WalletLeg>& legs);
QList<WalletLeg> legsOfRows(const QList<db::WalletTransaction>& rows);
bool sameComposition(const QList<WalletLeg>& legs, const QList<db::WalletTransaction>& rows);
// [{"wallet_id": ..., "amount_paisa": ...}, ...]
Payload::Json encodeLegs(const QList<WalletLeg>& legs);
std::optional<QList<WalletLeg>> decodeLegs(const Payload::Json& value);
// "cash" when every leg sits on a built-in cash wallet (or there is none), else "online".
QString paymentWordFor(const QList<WalletLeg>& legs, const QSet<QString>& builtInCashIds);

}  // namespace qirvane
