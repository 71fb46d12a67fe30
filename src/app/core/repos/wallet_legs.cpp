/*
 * Checks payment splits, derives stable ids for their legs and converts legs between rows, JSON
 * and a payment word. legGenFor turns a split into a key that derivedLegId hashes together with
 * the source and wallet, so another day, direction or amount leads to other leg ids. The functions
 * share no state.
 */
#include "core/repos/wallet_legs.h"

#include <QHash>
#include <QStringList>

#include <algorithm>

#include "core/util/errors.h"
#include "core/util/time_util.h"
#include "core/util/uuid.h"
#include "db/tables/wallet_transactions.h"

namespace qirvane {

// Accepts a split only when it has legs, each is at least 1 paisa, no wallet repeats and the sum
// is exact: 300 and 500 pass for 800 but not for 801.
void assertLegs(const QList<WalletLeg>& legs, qint64 totalPaisa) {
  if (legs.isEmpty()) throw ArgumentError(QStringLiteral("payment needs at least one leg"));
  QSet<QString> seen;
  qint64 sum = 0;
  for (const auto& leg : legs) {
    if (leg.amountPaisa < 1) throw ArgumentError(QStringLiteral("leg amount must be > 0"));
    const bool repeated = seen.contains(leg.walletId);
    seen.insert(leg.walletId);
    sum += leg.amountPaisa;
    if (repeated) throw ArgumentError(QStringLiteral("duplicate wallet in split"));
  }
  if (sum != totalPaisa)
    throw ArgumentError(QStringLiteral("legs sum ") + QString::number(sum) + QStringLiteral(" != payment ") +
                        QString::number(totalPaisa));
}

QString legGenFor(const QDateTime& txDate, const QString& direction, const QList<WalletLeg>& legs) {
  QStringList pairs;
  pairs.reserve(legs.size());
  for (const auto& leg : legs) pairs.append(leg.walletId + QLatin1Char('=') + QString::number(leg.amountPaisa));
  // Sorting makes the key independent of the order in which legs were entered; without it the same
  // split could derive different ids.
  std::sort(pairs.begin(), pairs.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
  return dateOnly(txDate) + QLatin1Char('|') + direction + QLatin1Char('|') + pairs.join(QLatin1Char(','));
}

QString derivedLegId(const QString& source, const QString& sourceId, const QString& legGen, const QString& walletId) {
  return uuidV5Url(QStringLiteral("qirvane:leg:") + source + QLatin1Char(':') + sourceId + QLatin1Char(':') + legGen +
                   QLatin1Char(':') + walletId);
}

// The tie rule keeps the choice independent of leg order: w2=500 and w1=500 give w1 either way.
WalletLeg primaryLegOf(const QList<WalletLeg>& legs) {
  WalletLeg best = legs.first();
  for (qsizetype i = 1; i < legs.size(); ++i) {
    const auto& next = legs[i];
    if (next.amountPaisa > best.amountPaisa ||
        (next.amountPaisa == best.amountPaisa && next.walletId.compare(best.walletId) < 0))
      best = next;
  }
  return best;
}

QList<WalletLeg> legsOfRows(const QList<db::WalletTransaction>& rows) {
  QList<WalletLeg> out;
  out.reserve(rows.size());
  for (const auto& r : rows) out.append({r.walletId(), r.amountPaisa()});
  return out;
}

// Compares wallets and amounts regardless of order, relying on one row per wallet, as assertLegs
// demands of a split.
bool sameComposition(const QList<WalletLeg>& legs, const QList<db::WalletTransaction>& rows) {
  if (legs.size() != rows.size()) return false;
  QHash<QString, qint64> byWallet;
  for (const auto& r : rows) byWallet.insert(r.walletId(), r.amountPaisa());
  for (const auto& leg : legs) {
    const auto it = byWallet.constFind(leg.walletId);
    if (it == byWallet.cend() || *it != leg.amountPaisa) return false;
  }
  return true;
}

Payload::Json encodeLegs(const QList<WalletLeg>& legs) {
  auto list = Payload::Json::array();
  for (const auto& leg : legs) {
    Payload::Json o = Payload::Json::object();
    o["wallet_id"] = toStd(leg.walletId);
    o["amount_paisa"] = leg.amountPaisa;
    list.push_back(std::move(o));
  }
  return list;
}

// One malformed entry rejects the whole list, so a split is never read with a leg missing. An
// empty list is rejected too.
std::optional<QList<WalletLeg>> decodeLegs(const Payload::Json& value) {
  if (!value.is_array() || value.empty()) return std::nullopt;
  QList<WalletLeg> out;
  for (const auto& e : value) {
    if (!e.is_object()) return std::nullopt;
    const auto w = e.find("wallet_id");
    const auto a = e.find("amount_paisa");
    if (w == e.end() || !w->is_string() || w->get<std::string>().empty()) return std::nullopt;
    if (a == e.end() || !a->is_number()) return std::nullopt;
    qint64 amount = 0;
    if (a->is_number_float()) {
      const double d = a->get<double>();
      // The negated test also refuses NaN, which must not reach the integer cast. An amount of
      // 12.9 becomes 12.
      if (!(d > 0)) return std::nullopt;
      amount = static_cast<qint64>(d);  // cut toward zero
    } else if (a->is_number_unsigned()) {
      amount = static_cast<qint64>(a->get<quint64>());
    } else {
      amount = a->get<qint64>();
    }
    if (amount <= 0 && !a->is_number_float()) return std::nullopt;
    out.append({fromStd(w->get<std::string>()), amount});
  }
  return out;
}

// A single leg outside the given cash ids makes the whole payment "online", even if the rest is
// cash.
QString paymentWordFor(const QList<WalletLeg>& legs, const QSet<QString>& builtInCashIds) {
  for (const auto& leg : legs)
    if (!builtInCashIds.contains(leg.walletId)) return QStringLiteral("online");
  return QStringLiteral("cash");
}

}  // namespace qirvane
