#pragma once
// The wallet screens' account (business "biz", user "u1") with the clock pinned to
// Wednesday 11 June 2025, 12:00 in Karachi, and helpers that write the day's legs.
#include "wallets/wallet_fixture.h"

#include "core/util/clock.h"
#include "core/util/time_util.h"

namespace qirvane::test {

class JournalFixture : public WalletFixture {
 protected:
  void SetUp() override {
    WalletFixture::SetUp();
    clock_.setNow(QDateTime(QDate(2025, 6, 11), QTime(12, 0), Qt::LocalTime).toMSecsSinceEpoch());
    Clock::setCurrent(&clock_);
    TimerSource::setCurrent(&clock_);
  }
  void TearDown() override {
    WalletFixture::TearDown();
    TimerSource::setCurrent(nullptr);
    Clock::setCurrent(nullptr);
  }
  // One leg on `day` (default: today) at hour `h`.
  void leg(const QString& wallet, const QString& dir, qint64 paisa, const QString& source,
           std::optional<QString> note = std::nullopt, std::optional<QString> sourceId = std::nullopt,
           QDate day = QDate(2025, 6, 11), int h = 9) {
    static int n = 0;
    const qint64 txDate = toUnixSeconds(localMidnight(day));
    const qint64 at = QDateTime(day, QTime(h, n % 60), Qt::LocalTime).toSecsSinceEpoch();
    db->connection().run(
        QStringLiteral("INSERT INTO wallet_transactions (id, business_id, wallet_id, direction, amount_paisa, tx_date, "
                       "source, source_id, note, created_at, updated_at, created_by) VALUES (?, 'biz', ?, ?, ?, ?, ?, ?, "
                       "?, ?, ?, 'u1')"),
        QStringLiteral("leg%1").arg(++n), wallet, dir, paisa, txDate, source, sourceId, note, at, at);
    db->announce({QStringLiteral("wallet_transactions")});
  }
  VirtualTime clock_;
};

}  // namespace qirvane::test
