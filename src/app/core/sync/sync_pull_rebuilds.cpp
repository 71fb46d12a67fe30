// The figures rebuilt after a pull: balances, wallets, suppliers, installments and stock,
// in rounds until no rows arrive meanwhile, a few rows a step.
#include "core/sync/sync_engine.h"

#include "core/sync/sync_engine_parts.h"

#include <QPointer>
#include <QScopeGuard>

#include <exception>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "core/db/app_db.h"
#include "core/db/long_job.h"
#include "core/db/queries/balance_steps.h"
#include "core/db/queries/installment_queries.h"
#include "core/db/queries/supplier_queries.h"
#include "core/db/query.h"
#include "core/sync/push_errors.h"

namespace qirvane {

using sync::StockPullCapture;

namespace {

// A first pull's rebuild over the whole file, on a job connection in short transactions
// of its own (a user's write waits for one of them at most), so the UI thread goes on
// meanwhile. Answers the failure's text, if any; it touches nothing but the database's
// job runner.
QCoro::Task<std::optional<QString>> rebuildOnJob(AppDb& db, std::function<void(sqlite::Connection&, const std::function<void()>&)> step) {
  std::exception_ptr failure;
  try {
    auto job = db.runLongJob([step](sqlite::Connection& c, const LongJobControl& control) {
      step(c, [&control] {
        control.throwIfCancelled();
        control.yieldToWriters();
      });
    });
    co_await job;
  } catch (...) {
    failure = std::current_exception();
  }
  co_return failure ? std::optional<QString>(sync::textOf(failure)) : std::nullopt;
}

}  // namespace

void SyncEngine::noteStoredDuringRebuilds(const QString& table) {
  if (rebuildsRunning_ > 0) storedDuringRebuilds_.insert(table);
}

QCoro::Task<bool> SyncEngine::rebuildFigures(SyncReport* report, QSet<QString> stored, const StockPullCapture* capture, bool marker) {
  QPointer<SyncEngine> self(this);
  // Tables stored by an earlier run that ended before its rebuild count as changed.
  QSet<QString> carried = recomputePending() - stored;
  QSet<QString> changed = stored + carried;
  // What is stored between the steps (the pass's hold keeps it back meanwhile) was not
  // there for the rebuilds before it: a round after takes those tables again, until one
  // passes with nothing stored. A few rounds at most: rows still arriving then are said, and
  // stay marked for the next rebuild.
  constexpr int kRounds = 8;
  if (rebuildsRunning_ == 0) storedDuringRebuilds_.clear();
  for (int round = 0;; ++round) {
    bool alive = false;
    {
      ++rebuildsRunning_;
      const auto running = qScopeGuard([&] {
        if (self) --rebuildsRunning_;
      });
      auto once = rebuildFiguresOf(report, changed, carried, capture, marker);
      alive = co_await once;
    }
    if (!self || !alive) co_return false;
    if (storedDuringRebuilds_.isEmpty()) co_return true;
    if (round + 1 == kRounds) {
      report->errors << QStringLiteral("recompute: rows kept arriving while the figures were rebuilt");
      co_return true;
    }
    changed = std::exchange(storedDuringRebuilds_, {});
    carried = changed;  // their rows are not known: the stock of every product, should stock have come
    capture = nullptr;
  }
}

QCoro::Task<bool> SyncEngine::rebuildFiguresOf(SyncReport* report, QSet<QString> changed, QSet<QString> carried,
                                               const StockPullCapture* capture, bool marker) {
  QPointer<SyncEngine> self(this);
  // Each step on this connection joins the hold under way, while it runs.
  const auto diverted = [this](const std::function<void()>& step) {
    const auto held = heldChanges();
    const auto into = held ? held->divert() : std::nullopt;
    step();
  };
  // The balance and wallet rebuilds. After a first pull they walk every row of the file,
  // so they run on a job connection then.
  struct Rebuild {
    bool wanted;
    QString label;
    std::function<void(sqlite::Connection&, const std::function<void()>&)> onJob;
    std::function<void()> here;
  };
  const std::vector<Rebuild> rebuilds = {
      {sync::anyChanged(changed, {"entries", "khatas", "parties", "businesses"}), QStringLiteral("recompute"),
       [marker](sqlite::Connection& c, const std::function<void()>& between) { recomputeAllBalancesInSteps(c, marker, between); },
       [this, marker] { recomputeBalances(marker); }},
      {sync::anyChanged(changed, {"wallet_transactions", "wallets"}), QStringLiteral("wallet recompute"),
       [](sqlite::Connection& c, const std::function<void()>& between) { recomputeWalletBalancesInSteps(c, between); },
       [this] { recomputeWallets(); }},
  };
  for (const Rebuild& r : rebuilds) {
    if (!r.wanted) continue;
    if (!keptSuspended_) {
      diverted([&] { guarded(*report, r.label, r.here); });
      continue;
    }
    auto job = rebuildOnJob(db_, r.onJob);
    const auto failed = co_await job;
    if (!self) co_return false;
    if (failed) report->errors << r.label + QStringLiteral(": ") + *failed;
  }
  // The supplier, installment and stock rebuilds, a few rows a step (each its own
  // transaction), so that no turn of the UI thread holds a whole one.
  if (sync::anyChanged(changed, {"supplier_purchases", "supplier_payments", "supplier_accounts"})) {
    auto suppliers = inSteps(
        report, QStringLiteral("supplier recompute"), [this] { return SupplierQueries(db_).supplierAccountIds(); }, 200,
        [this](const QStringList& ids) { SupplierQueries(db_).recomputeSupplierBalancesOf(ids); });
    co_await suppliers;
    if (!self) co_return false;
  }
  if (sync::anyChanged(changed, {"installment_plans", "installments"}) && marker && !sync::entriesFailed(*report)) {
    auto plans = inSteps(
        report, QStringLiteral("installment recompute"), [this] { return Phase3Queries(db_).planKhataIds(); }, 20,
        [this](const QStringList& khatas) {
          for (const QString& k : khatas) Phase3Queries(db_).reconcileInstallmentsForKhata(k);
        });
    co_await plans;
    if (!self) co_return false;
  }
  if (sync::anyChanged(carried, {"stock_movements", "products", "product_variants", "stock_lots"})) {
    auto stock = rebuildAllStockInSteps(report, QStringLiteral("carried stock recompute"));  // the earlier run's products are not known
    co_await stock;
  } else if (capture && sync::anyChanged(changed, {"stock_movements", "products", "product_variants", "stock_lots"})) {
    auto stock = convergeStockInSteps(capture, report, QStringLiteral("stock recompute"));
    co_await stock;
  }
  co_return bool(self);
}

QCoro::Task<bool> SyncEngine::inSteps(SyncReport* report, QString label, std::function<QStringList()> keysOf, int perStep,
                                      std::function<void(const QStringList&)> step) {
  QPointer<SyncEngine> self(this);
  if (rebuildStepRows > 0) perStep = rebuildStepRows;
  QStringList keys;
  try {
    keys = keysOf();
  } catch (const std::exception& e) {
    report->errors << label + QStringLiteral(": ") + sync::errorTextOf(e);
    co_return false;
  }
  for (qsizetype at = 0; at < keys.size(); at += perStep) {
    if (at > 0) {
      auto turn = sync::yieldTurn();
      co_await turn;
      if (!self) co_return false;
      if (betweenRebuildSteps) {
        auto held = betweenRebuildSteps();
        co_await held;
        if (!self) co_return false;
      }
    }
    const QStringList some = keys.mid(at, perStep);
    try {
      const auto held = heldChanges();
      const auto into = held ? held->divert() : std::nullopt;
      db_.transaction([&] { step(some); });
    } catch (const std::exception& e) {
      report->errors << label + QStringLiteral(": ") + sync::errorTextOf(e);
      co_return false;
    }
  }
  co_return true;
}

QCoro::Task<bool> SyncEngine::rebuildAllStockInSteps(SyncReport* report, QString label) {
  QPointer<SyncEngine> self(this);
  bool result = false;
  QStringList businesses;
  try {
    businesses = query::queryMapped<QString>(db_.connection(), QStringLiteral("SELECT id FROM businesses"),
                                             [](const sqlite::Statement& s) { return s.text(0); });
  } catch (const std::exception& e) {
    report->errors << label + QStringLiteral(": ") + sync::errorTextOf(e);
    co_return false;
  }
  for (const QString& biz : businesses) {
    const auto products = [this, biz] {
      return query::queryMapped<QString>(
          db_.connection(), QStringLiteral("SELECT id FROM products WHERE business_id = ?"),
          [](const sqlite::Statement& s) { return s.text(0); }, biz);
    };
    auto caches = inSteps(report, label, products, 100, [this](const QStringList& ids) { rebuildStockOf(ids); });
    const bool cached = co_await caches;
    if (!self || !cached) co_return false;
    if (hooks.rebuildAllProductCosts) {
      auto turn = sync::yieldTurn();
      co_await turn;
      if (!self) co_return false;
      try {
        const auto held = heldChanges();
        const auto into = held ? held->divert() : std::nullopt;
        db_.transaction([&] { hooks.rebuildAllProductCosts(db_, biz); });
      } catch (const std::exception& e) {
        report->errors << label + QStringLiteral(": ") + sync::errorTextOf(e);
        co_return false;
      }
    }
    result = true;
  }
  co_return result;
}

QCoro::Task<> SyncEngine::convergeStockInSteps(const StockPullCapture* capture, SyncReport* report, QString label) {
  QPointer<SyncEngine> self(this);
  if (capture->isEmpty()) co_return;
  const QStringList ids(capture->productIds().begin(), capture->productIds().end());
  auto caches = inSteps(report, label, [ids] { return ids; }, 100, [this](const QStringList& some) { rebuildStockOf(some); });
  const bool cached = co_await caches;
  if (!self || !cached || !hooks.recomputeProductCosts) co_return;
  auto turn = sync::yieldTurn();
  co_await turn;
  if (!self) co_return;
  const auto held = heldChanges();
  const auto into = held ? held->divert() : std::nullopt;
  guarded(*report, label, [&] { db_.transaction([&] { hooks.recomputeProductCosts(db_, ids, capture->floors()); }); });
}
}  // namespace qirvane
