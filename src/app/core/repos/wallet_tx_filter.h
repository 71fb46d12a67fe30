#pragma once
// The filter of a wallet transaction list: dates, source, direction, amount bounds,
// creator, sort and a search text, with the JSON form the wallet screens store per user.
#include <QDateTime>
#include <QString>

#include <optional>

#include "core/util/payload.h"

namespace qirvane {

struct WalletTxFilter {
  std::optional<QDateTime> from;
  std::optional<QDateTime> to;
  QString periodKey;
  std::optional<QString> source;
  std::optional<QString> direction;
  std::optional<qint64> minPaisa;
  std::optional<qint64> maxPaisa;
  std::optional<QString> createdBy;
  QString sort = QStringLiteral("newest");
  QString query;

  struct Changes {
    std::optional<QDateTime> from;
    std::optional<QDateTime> to;
    std::optional<QString> periodKey;
    std::optional<QString> source;
    std::optional<QString> direction;
    std::optional<qint64> minPaisa;
    std::optional<qint64> maxPaisa;
    std::optional<QString> createdBy;
    std::optional<QString> sort;
    std::optional<QString> query;
    bool clearDates = false;
    bool clearSource = false;
    bool clearDirection = false;
    bool clearAmounts = false;
    bool clearCreatedBy = false;
  };
  WalletTxFilter copyWith(const Changes& c) const;

  bool active() const;
  int activeCount() const;
  Payload toJson() const;
  static WalletTxFilter fromJson(const Payload& json);
  friend bool operator==(const WalletTxFilter&, const WalletTxFilter&) = default;
  friend size_t qHash(const WalletTxFilter& f, size_t seed = 0) { return f.hash(seed); }
  size_t hash(size_t seed) const;
};

}  // namespace qirvane
