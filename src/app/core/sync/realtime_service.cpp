#include "core/sync/realtime_service.h"

#include <QPointer>
#include <qcoro/qcorotimer.h>

#include "core/db/app_db.h"
#include "core/db/queries/deletion_queries.h"
#include "core/db/queries/installment_queries.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/phase5_queries.h"
#include "core/db/queries/supplier_queries.h"
#include "core/db/query.h"
#include "core/sync/sync_catalogue.h"
#include "core/sync/sync_engine.h"
#include "core/util/async.h"
#include "core/util/log.h"

namespace qirvane {

namespace {
bool absentOrNull(const Payload::Json& j, const char* key) {
  const auto it = j.find(key);
  return it == j.end() || it->is_null();
}

// Whether the business's own row still waits in the outbox (the backend does not know
// the business yet, so a join is refused).
bool businessRowWaits(AppDb& db, const QString& businessId) {
  try {
    return DeletionQueries(db).pendingOutboxRowIds(QStringLiteral("businesses")).contains(businessId);
  } catch (const std::exception&) {
    return false;
  }
}

// The balances a live row moves, rebuilt in the row's own transaction as the rebuild
// after a pull rebuilds them: an entry's khata (and the one it left), the khata's
// customer and the business's totals; a khata's customer (and the one it left); a
// party's own figure from its khatas. A screen then reads the row and the balances it
// moves as one change, not the row with the balance of before until the pull that follows.
class LiveBalances {
 public:
  // Read before the row is stored: where it stood.
  LiveBalances(AppDb& db, const QString& table, const QString& id) : db_(db), table_(table), id_(id) {
    before_ = owner();
  }
  // After it is stored, inside the same transaction.
  void rebuild() {
    if (table_ != QLatin1String("entries") && table_ != QLatin1String("khatas") && table_ != QLatin1String("parties")) return;
    Phase1Queries q(db_);
    const std::optional<std::pair<QString, QString>> after = owner();
    if (table_ == QLatin1String("parties")) {
      if (after) q.recomputeBalancesForParty(id_, after->second);
      return;
    }
    if (table_ == QLatin1String("khatas")) {
      q.recomputeBalancesForKhata(id_);
      if (before_ && (!after || before_->first != after->first)) q.recomputeBalancesForParty(before_->first, before_->second);
      return;
    }
    QStringList khatas;
    if (after) khatas << after->first;
    if (before_ && (!after || before_->first != after->first)) khatas << before_->first;
    for (const QString& khata : khatas) q.recomputeBalancesForKhata(khata);
  }

 private:
  // An entry's khata, a khata's party, a party's business (with the business beside the first two).
  std::optional<std::pair<QString, QString>> owner() {
    QString sql;
    if (table_ == QLatin1String("entries")) sql = QStringLiteral("SELECT khata_id, business_id FROM entries WHERE id = ?");
    else if (table_ == QLatin1String("khatas")) sql = QStringLiteral("SELECT party_id, business_id FROM khatas WHERE id = ?");
    else if (table_ == QLatin1String("parties")) sql = QStringLiteral("SELECT id, business_id FROM parties WHERE id = ?");
    else return std::nullopt;
    auto s = db_.connection().prepare(sql);
    s->bind(1, id_);
    std::optional<std::pair<QString, QString>> out;
    if (s->step()) out = std::pair<QString, QString>(s->text(0), s->text(1));
    s->reset();
    return out;
  }

  AppDb& db_;
  QString table_, id_;
  std::optional<std::pair<QString, QString>> before_;
};

// The other kept figures a live row moves, rebuilt in its own transaction by the same
// rebuilds a pull runs, for the rows this one touches only: a wallet leg's wallet (and
// the one it left), a wallet's own balance; a supplier purchase's or payment's supplier
// account (and the one it left), an account's own owed; a stock movement's, variant's or
// lot's product (and the one it left), a product's own, with its variants' stock, its lots
// and its costs, as a pulled product's are; an installment plan's or installment's khata,
// whose payments are poured over its plan's schedule again.
class LiveFigures {
 public:
  LiveFigures(AppDb& db, const QString& table, const QString& id) : db_(db), table_(table), id_(id) { before_ = owners(); }
  void rebuild(SyncEngine& engine, const Payload& record) {
    QStringList ids = owners();
    for (const QString& b : before_)
      if (!ids.contains(b)) ids << b;
    if (ids.isEmpty()) return;
    if (table_ == QLatin1String("installment_plans") || table_ == QLatin1String("installments")) {
      // As after a pull, only once every entry has come down at least once: a plan paid
      // from part of the khata's payments would be pushed wrong.
      if (!db_.cursorFor(QStringLiteral("_entries_complete"))) return;
      for (const QString& k : ids) Phase3Queries(db_).reconcileInstallmentsForKhata(k);
    } else if (table_ == QLatin1String("wallet_transactions") || table_ == QLatin1String("wallets")) {
      for (const QString& w : ids) Phase1Queries(db_).rebuildWalletCache(w);
    } else if (table_.startsWith(QLatin1String("supplier_"))) {
      SupplierQueries(db_).recomputeSupplierBalancesOf(ids);
    } else {
      Phase5Queries q(db_);
      q.rebuildStockCaches(ids);
      q.reconcileLotStates(ids);
      if (engine.hooks.recomputeProductCosts) {
        sync::StockPullCapture capture;
        capture.offer(table_, record);
        engine.hooks.recomputeProductCosts(db_, ids, capture.floors());
      }
    }
  }

 private:
  // The rows holding the figures this row counts in, as it stands now.
  QStringList owners() {
    QString sql;
    if (table_ == QLatin1String("wallet_transactions")) sql = QStringLiteral("SELECT wallet_id FROM wallet_transactions WHERE id = ?1");
    else if (table_ == QLatin1String("wallets")) sql = QStringLiteral("SELECT id FROM wallets WHERE id = ?1");
    else if (table_ == QLatin1String("supplier_accounts")) sql = QStringLiteral("SELECT id FROM supplier_accounts WHERE id = ?1");
    else if (table_ == QLatin1String("supplier_purchases") || table_ == QLatin1String("supplier_payments"))
      sql = QStringLiteral("SELECT a.id FROM %1 t JOIN supplier_accounts a ON a.party_id = t.supplier_party_id AND a.business_id = "
                           "t.business_id WHERE t.id = ?1")
                .arg(table_);
    else if (table_ == QLatin1String("installment_plans")) sql = QStringLiteral("SELECT khata_id FROM installment_plans WHERE id = ?1");
    else if (table_ == QLatin1String("installments"))
      sql = QStringLiteral("SELECT p.khata_id FROM installments i JOIN installment_plans p ON p.id = i.plan_id WHERE i.id = ?1");
    else if (table_ == QLatin1String("products")) sql = QStringLiteral("SELECT id FROM products WHERE id = ?1");
    else if (table_ == QLatin1String("stock_movements") || table_ == QLatin1String("product_variants") || table_ == QLatin1String("stock_lots"))
      sql = QStringLiteral("SELECT product_id FROM %1 WHERE id = ?1").arg(table_);
    else return {};
    return query::queryMapped<QString>(db_.connection(), sql, [](const sqlite::Statement& s) { return s.text(0); }, id_);
  }

  AppDb& db_;
  QString table_, id_;
  QStringList before_;
};

// Subscribing a subscribed channel again joins it at once when it is down.
void joinAgain(RealtimeChannel* ch) {
  spawn([](RealtimeChannel* c) -> QCoro::Task<> {
    try {
      auto join = c->subscribe();
      co_await join;
    } catch (const std::exception&) {
      // The channel tries again by itself.
    }
  }(ch), ch, QStringLiteral("realtime rejoin"));
}
}  // namespace

RealtimeService::RealtimeService(BackendClient& client, SyncEngine& engine, QObject* parent)
    : QObject(parent), client_(client), engine_(engine) {}

RealtimeService::~RealtimeService() { unsubscribe(); }

const QStringList& RealtimeService::channelTables() {
  static const QStringList l = {
      QStringLiteral("entries"), QStringLiteral("khatas"), QStringLiteral("parties"), QStringLiteral("payment_submissions"),
      QStringLiteral("payment_methods"), QStringLiteral("disputes"), QStringLiteral("conversations"),
      QStringLiteral("messages"), QStringLiteral("business_members"), QStringLiteral("installment_plans"),
      QStringLiteral("installments"), QStringLiteral("reminders"), QStringLiteral("guarantees"),
      QStringLiteral("cash_entries"), QStringLiteral("expenses"), QStringLiteral("tags"), QStringLiteral("party_tags"),
      QStringLiteral("sections"), QStringLiteral("party_assignments"), QStringLiteral("member_tag_assignments"),
      QStringLiteral("customer_visibility_settings"), QStringLiteral("shop_broadcasts"), QStringLiteral("products"),
      QStringLiteral("stock_movements"), QStringLiteral("offers"), QStringLiteral("product_reports")};
  return l;
}

void RealtimeService::log(const QString& message) { logLine("[realtime] ", message); }

void RealtimeService::subscribe(const QString& businessId) {
  if (bizId_ == businessId && channel_) return;
  unsubscribe();
  bizId_ = businessId;
  channel_ = client_.channel(QStringLiteral("biz:") + businessId);
  RealtimeChannel* ch = channel_.get();
  for (const QString& t : channelTables()) ch->listenRowChanges(t, QStringLiteral("business_id"), businessId);
  const auto session = client_.currentSession();
  if (session && !session->user.id.isEmpty())
    ch->listenRowChanges(QStringLiteral("notifications"), QStringLiteral("user_id"), session->user.id);
  connect(ch, &RealtimeChannel::rowChanged, this, [this](const QString& table, const QString& type, const Payload& record) {
    spawn(onChange(table, type, record), this, QStringLiteral("realtime change"));
  });
  connect(ch, &RealtimeChannel::broadcastReceived, this, [this](const QString& event, const Payload& payload) {
    if (event == QLatin1String("msg")) onBroadcast(payload);
    else if (event == QLatin1String("sync")) onSyncPing(payload);
  });
  const QString id = businessId;
  connect(ch, &RealtimeChannel::statusChanged, this,
          [this, id, wasDown = std::make_shared<bool>(false)](const QString& status, const QString& error) {
            log(QStringLiteral("biz:") + id + QStringLiteral(" status=") + status +
                (error.isEmpty() ? QString() : QStringLiteral(" err=") + error));
            // Joined again after a drop or a refused join: what changed meanwhile is
            // pulled as after one live change, unless a pull is due already (a link
            // that keeps dropping must not keep putting it off).
            if (status != QLatin1String("SUBSCRIBED")) {
              *wasDown = true;
            } else if (std::exchange(*wasDown, false) && !engine_.restoring() && !pullTimer_) {
              log(QStringLiteral("biz:") + id + QStringLiteral(" joined again → pull"));
              schedulePull(kChangePullMs);
            }
          });
  spawn(joinWhenFree(ch), this, QStringLiteral("realtime subscribe"));
  engine_.afterPush = [this, id, rowWaiting = std::make_shared<bool>(businessRowWaits(engine_.db(), id))]() {
    // The business row has just reached the backend: a join refused while the backend
    // did not know the business is tried again now.
    if (*rowWaiting && !businessRowWaits(engine_.db(), id)) {
      *rowWaiting = false;
      if (channel_) joinAgain(channel_.get());
    }
    return broadcastSyncPing();
  };
  engine_.afterPushOwner = this;
  log(QStringLiteral("subscribing biz:%1 (%2 tables)").arg(businessId).arg(channelTables().size()));
}

QCoro::Task<> RealtimeService::joinWhenFree(RealtimeChannel* ch) {
  QPointer<RealtimeService> self(this);
  while (engine_.holdWhile) {
    auto ask = engine_.held();
    const bool hold = co_await ask;
    if (!self || channel_.get() != ch) co_return;
    if (!hold) break;
    auto pause = QCoro::sleepFor(std::chrono::seconds(5));
    co_await pause;
    if (!self || channel_.get() != ch) co_return;
  }
  try {
    auto join = ch->subscribe();
    co_await join;
  } catch (const std::exception& e) {
    // The channel joins again by itself.
    if (self) log(QStringLiteral("join failed: ") + QString::fromUtf8(e.what()));
  }
}

void RealtimeService::unsubscribe() {
  if (pullTimer_) TimerSource::current().cancel(pullTimer_);
  pullTimer_ = 0;
  if (engine_.afterPushOwner == this) {
    engine_.afterPush = nullptr;
    engine_.afterPushOwner = nullptr;
  }
  if (channel_) {
    RealtimeChannel* ch = channel_.release();
    ch->disconnect(this);
    // The channel leaves on its own and is deleted when its unsubscribe is done.
    spawn([](RealtimeChannel* c) -> QCoro::Task<> {
      try {
        auto leave = c->unsubscribe();
        co_await leave;
      } catch (...) {
      }
      c->deleteLater();
    }(ch), ch, QStringLiteral("realtime unsubscribe"));
  }
  bizId_.reset();
}

QCoro::Task<> RealtimeService::onChange(QString table, QString type, Payload record) {
  if (engine_.restoring()) co_return;
  const sync::SyncTableEntry* tbl = sync::findSyncTable(table);
  if (tbl && record.isObject() && !record.keys().isEmpty() && type != QLatin1String("DELETE")) {
    try {
      const QSet<QString> pending = DeletionQueries(engine_.db()).pendingOutboxRowIds(table);
      const QString id = tbl->rowId(record);
      if (!pending.contains(id) && !engine_.restoring()) {
        engine_.db().transaction([&] {
          LiveBalances balances(engine_.db(), table, id);
          LiveFigures figures(engine_.db(), table, id);
          tbl->apply(engine_.db(), record, sync::PulledFrom::live);
          balances.rebuild();
          figures.rebuild(engine_, record);
        });
      }
    } catch (const std::exception& e) {
      log(QStringLiteral("apply %1 failed (pull will cover): %2").arg(table, QString::fromStdString(e.what())));
    }
  }
  log(QStringLiteral("change %1/%2").arg(table, type.toLower()));
  if (table == QLatin1String("notifications") && type == QLatin1String("INSERT") && showArrivedNotification) {
    const auto& j = record.json();
    const auto title = j.find("title");
    if (absentOrNull(j, "read_at") && absentOrNull(j, "deleted_at") && title != j.end() && title->is_string()) {
      Payload data = record.object(QStringLiteral("data")).value_or(Payload());
      if (!data.isObject()) data = Payload();
      const auto biz = j.find("business_id");
      if (biz != j.end() && biz->is_string()) data.set(QStringLiteral("business_id"), fromStd(biz->get<std::string>()));
      showArrivedNotification(fromStd(title->get<std::string>()), record.str(QStringLiteral("body")),
                              record.str(QStringLiteral("kind")), data, data.optStr(QStringLiteral("conversation_id")),
                              record.str(QStringLiteral("id")));
    }
  }
  schedulePull(kChangePullMs);
}

// A new chat message on another device: only a hint. Its row is not trusted as it
// comes (anyone on the channel could send one); the pull brings the stored row.
void RealtimeService::onBroadcast(const Payload& payload) {
  if (engine_.restoring()) return;
  const auto row = payload.object(QStringLiteral("row"));
  if (!row || !row->isObject()) return;
  if (!bizId_ || row->str(QStringLiteral("business_id")) != *bizId_) return;
  log(QStringLiteral("broadcast msg → pull"));
  schedulePull(kPingPullMs);
}

void RealtimeService::onSyncPing(const Payload& payload) {
  if (!bizId_ || payload.str(QStringLiteral("biz")) != *bizId_ || engine_.restoring()) return;
  log(QStringLiteral("sync ping → pull"));
  schedulePull(kPingPullMs);
}

void RealtimeService::schedulePull(qint64 ms) {
  if (pullTimer_) TimerSource::current().cancel(pullTimer_);
  pullTimer_ = TimerSource::current().start(ms, this, [this] {
    pullTimer_ = 0;
    spawn([](SyncEngine* e) -> QCoro::Task<> {
      auto p = e->pull();
      co_await p;
    }(&engine_), this, QStringLiteral("realtime pull"));
  });
}

QCoro::Task<> RealtimeService::broadcastSyncPing() {
  if (!channel_ || !bizId_) co_return;
  try {
    Payload p;
    p.set(QStringLiteral("biz"), *bizId_);
    auto send = channel_->broadcast(QStringLiteral("sync"), p);
    co_await send;
  } catch (const std::exception& e) {
    log(QStringLiteral("sync ping send failed: ") + QString::fromStdString(e.what()));
  }
}

QCoro::Task<> RealtimeService::broadcastMessage(Payload row) {
  if (!channel_) co_return;
  try {
    Payload p;
    p.set(QStringLiteral("row"), row);
    auto send = channel_->broadcast(QStringLiteral("msg"), p);
    co_await send;
  } catch (const std::exception& e) {
    log(QStringLiteral("broadcast send failed: ") + QString::fromStdString(e.what()));
  }
}

}  // namespace qirvane
