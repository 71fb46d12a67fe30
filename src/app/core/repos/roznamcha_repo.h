#pragma once
// The daily journal's read side: for one business and one day, each payment account's
// opening, money in and out and closing, the totals per leg source and direction, and
// the day's credit given and payments received without an account. Reads only.
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

#include "core/db/watch.h"
#include "db/tables/wallet_transactions.h"
#include "db/tables/wallets.h"

namespace qirvane {

class AppDb;

struct RoznamchaSourceTotal {
  QString source;
  QString direction;
  qint64 amountPaisa = 0;
  qint64 count = 0;
  friend bool operator==(const RoznamchaSourceTotal&, const RoznamchaSourceTotal&) = default;
};

struct RoznamchaAccountDay {
  QString walletId;
  std::optional<db::Wallet> wallet;
  qint64 openingPaisa = 0;
  qint64 inPaisa = 0;
  qint64 outPaisa = 0;
  qint64 closingPaisa() const { return openingPaisa + inPaisa - outPaisa; }
  friend bool operator==(const RoznamchaAccountDay&, const RoznamchaAccountDay&) = default;
};

struct RoznamchaNonCash {
  qint64 gavePaisa = 0;
  qint64 gaveCount = 0;
  qint64 receivedNoAccountPaisa = 0;
  qint64 receivedNoAccountCount = 0;
  friend bool operator==(const RoznamchaNonCash&, const RoznamchaNonCash&) = default;
};

// Every source except "transfer" is money received or spent.
bool roznamchaCrossesBoundary(const QString& source);

struct RoznamchaDay {
  QList<RoznamchaAccountDay> accounts;
  QList<RoznamchaSourceTotal> sources;
  qint64 legsInPaisa = 0;
  qint64 legsOutPaisa = 0;

  static RoznamchaDay make(QList<RoznamchaAccountDay> accounts, QList<RoznamchaSourceTotal> sources);
  qint64 openingPaisa() const;
  qint64 closingPaisa() const;
  qint64 cashInHandPaisa() const;
  bool hasCashAccount() const;
  qint64 inPaisa() const;
  qint64 outPaisa() const;
  qint64 netPaisa() const { return inPaisa() - outPaisa(); }
  qint64 movePaisa() const;
  qint64 moveCount() const;
  qint64 lineCount() const;
  bool stripComplete() const;
  friend bool operator==(const RoznamchaDay&, const RoznamchaDay&) = default;
};

struct RoznamchaFilter {
  std::optional<QString> direction;  // "in", "out" or "transfer"
  std::optional<QString> source;
  RoznamchaFilter copyWith(std::optional<QString> direction = std::nullopt, std::optional<QString> source = std::nullopt,
                           bool clearDirection = false, bool clearSource = false) const;
  friend bool operator==(const RoznamchaFilter&, const RoznamchaFilter&) = default;
  friend size_t qHash(const RoznamchaFilter& f, size_t seed = 0) { return f.hash(seed); }
  size_t hash(size_t seed) const;
};

// The wallets a user may see: none means every wallet, an empty set none at all.
using VisibleWallets = std::optional<QSet<QString>>;

namespace sqlite {
class Connection;
}

// One read of a day: its figures, its credit that moved no account and (when asked)
// its money lines under a filter.
struct RoznamchaDayRead {
  RoznamchaDay day;
  RoznamchaNonCash nonCash;
  QList<db::WalletTransaction> rows;
  friend bool operator==(const RoznamchaDayRead&, const RoznamchaDayRead&) = default;
};

class RoznamchaRepo {
 public:
  explicit RoznamchaRepo(AppDb& db) : db_(db) {}

  std::pair<RoznamchaDay, RoznamchaNonCash> dayOnce(const QString& businessId, const QDateTime& day,
                                                    const VisibleWallets& visible = std::nullopt);
  std::shared_ptr<Watch<RoznamchaDay>> watchDay(const QString& businessId, const QDateTime& day,
                                                const VisibleWallets& visible = std::nullopt);
  QList<db::WalletTransaction> dayRowsOnce(const QString& businessId, const QDateTime& day,
                                           const VisibleWallets& visible = std::nullopt);
  std::shared_ptr<Watch<QList<db::WalletTransaction>>> watchDayRows(const QString& businessId, const QDateTime& day,
                                                                    const RoznamchaFilter& filter,
                                                                    const VisibleWallets& visible = std::nullopt);
  std::shared_ptr<Watch<RoznamchaNonCash>> watchNonCash(const QString& businessId, const QDateTime& day);
  std::optional<QDateTime> lastDayWithMoney(const QString& businessId);
  // The whole day on a given connection (a background read's own).
  static RoznamchaDayRead readOn(sqlite::Connection& c, const QString& businessId, const QDateTime& day,
                                 const RoznamchaFilter& filter, bool withRows, const VisibleWallets& visible);

 private:
  static RoznamchaDay buildDay(sqlite::Connection& c, const QString& businessId, qint64 day,
                               const VisibleWallets& visible);
  static RoznamchaNonCash nonCash(sqlite::Connection& c, const QString& businessId, qint64 day);
  static QList<db::WalletTransaction> dayRows(sqlite::Connection& c, const QString& businessId, qint64 day,
                                              const RoznamchaFilter& filter, const VisibleWallets& visible);

  AppDb& db_;
};

}  // namespace qirvane
