#pragma once
// Insight figures: sales profit and top sellers over a period, the khata profit
// figures and the period adjustments, the business's worth as of a day, note
// suggestions and reminder reads.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "core/db/watch.h"
#include "db/tables/reminders.h"

namespace qirvane {

class AppDb;
namespace sqlite {
class Connection;
}

// The condition that the khata in `khataColumn` is in no live hidden group. The
// khata expressions of the ledger reads own the shared form; this is the same rule,
// kept here until the two are joined.
QString notInHiddenGroupCondition(const QString& khataColumn);

// The exclusive end of the window that ends with `day`: its local midnight plus
// exactly 86,400 seconds.
qint64 insightWindowEnd(const QDate& day);

struct ProfitDayRow {
  QDate day;
  qint64 grossPaisa = 0;
  friend bool operator==(const ProfitDayRow&, const ProfitDayRow&) = default;
};
struct ProfitSaleRollup {
  qint64 cogsPaisa = 0, grossPaisa = 0, revenuePaisa = 0, uncostedCount = 0, uncostedPaisa = 0;
  friend bool operator==(const ProfitSaleRollup&, const ProfitSaleRollup&) = default;
};
struct ProfitCountingFrom {
  std::optional<QDateTime> from;
  bool olderExists = false;
  friend bool operator==(const ProfitCountingFrom&, const ProfitCountingFrom&) = default;
};
// What narrows the sale lines a top-sales read counts.
struct TopSalesNarrowing {
  bool bazaarOnly = false;
  QStringList folderIds;
  std::optional<QString> supplierId;
  friend bool operator==(const TopSalesNarrowing&, const TopSalesNarrowing&) = default;
};
struct TopSalesTotals {
  qint64 items = 0, lines = 0, profitPaisa = 0;
  double qty = 0;
  qint64 revenuePaisa = 0, uncostedLines = 0, uncostedPaisa = 0;
  friend bool operator==(const TopSalesTotals&, const TopSalesTotals&) = default;
};
struct TopProduct {
  QString key;
  qint64 lines = 0;
  QString name;
  std::optional<QString> productId;
  qint64 profitPaisa = 0;
  double qty = 0;
  qint64 revenuePaisa = 0;
  qint64 uncostedLines = 0;
  std::optional<QString> unit;
  friend bool operator==(const TopProduct&, const TopProduct&) = default;
};
struct TopSalesDayRow {
  QDate day;
  qint64 profitPaisa = 0;
  double qty = 0;
  qint64 revenuePaisa = 0;
  friend bool operator==(const TopSalesDayRow&, const TopSalesDayRow&) = default;
};
// What the top-products screen shows of one window at once: the ranked rows, the profit
// leaders, the window's and the earlier window's totals, and the day rows of the window,
// the last seven days and the last six months.
struct TopSalesViewArgs {
  QDate from, to;
  QDate prevFrom, prevTo;
  QDate weekFrom, weekTo;
  QDate sixFrom, sixTo;
  TopSalesNarrowing narrowing;
  int limit = 25;
  QString rank = QStringLiteral("money");  // "qty", "profit", anything else: money
  bool leaders = true;                     // read the five profit leaders too
};
struct TopSalesView {
  QList<TopProduct> rows, leaders;
  TopSalesTotals now, prev;
  QList<TopSalesDayRow> days, week7, six;
  friend bool operator==(const TopSalesView&, const TopSalesView&) = default;
};
struct KhataCostProfit {
  qint64 cogs = 0, costed = 0, markup = 0, revenue = 0, uncosted = 0;
  friend bool operator==(const KhataCostProfit&, const KhataCostProfit&) = default;
};
struct SettlementWriteOffs {
  qint64 discountCount = 0, discountPaisa = 0, lossCount = 0, lossPaisa = 0;
  friend bool operator==(const SettlementWriteOffs&, const SettlementWriteOffs&) = default;
};
struct CountPaisa {
  qint64 count = 0, paisa = 0;
  friend bool operator==(const CountPaisa&, const CountPaisa&) = default;
};

class InsightQueries {
 public:
  explicit InsightQueries(AppDb& db);
  // Reads on a given connection (a worker's own, off the UI thread); the watch
  // methods need the database and refuse here.
  explicit InsightQueries(sqlite::Connection& c) : c_(&c) {}

  QList<ProfitDayRow> profitDayRows(const QString& businessId, const QDate& from, const QDate& to);
  std::shared_ptr<Watch<QList<ProfitDayRow>>> watchProfitDayRows(const QString& businessId, const QDate& from, const QDate& to);
  ProfitSaleRollup profitSaleRollup(const QString& businessId, const QDate& from, const QDate& to);
  std::shared_ptr<Watch<ProfitSaleRollup>> watchProfitSaleRollup(const QString& businessId, const QDate& from, const QDate& to);
  ProfitCountingFrom profitCountingFrom(const QString& businessId);
  TopSalesTotals topSalesTotals(const QString& businessId, const QDate& from, const QDate& to, const TopSalesNarrowing& f);
  std::shared_ptr<Watch<TopSalesTotals>> watchTopSalesTotals(const QString& businessId, const QDate& from, const QDate& to,
                                                             const TopSalesNarrowing& f);
  QList<TopProduct> topProducts(const QString& businessId, const QDate& from, const QDate& to, const TopSalesNarrowing& f, int limit,
                                const QString& rank);
  std::shared_ptr<Watch<QList<TopProduct>>> watchTopProducts(const QString& businessId, const QDate& from, const QDate& to,
                                                             const TopSalesNarrowing& f, int limit, const QString& rank);
  QList<TopSalesDayRow> topSalesDayRows(const QString& businessId, const QDate& from, const QDate& to, const TopSalesNarrowing& f);
  std::shared_ptr<Watch<QList<TopSalesDayRow>>> watchTopSalesDayRows(const QString& businessId, const QDate& from, const QDate& to,
                                                                     const TopSalesNarrowing& f);
  // The same figures as topProducts, topSalesTotals and topSalesDayRows give one by one,
  // from three reads of the sale lines: one grouped by item over the window (rows,
  // leaders and its totals), one grouped by moment over the day windows that touch, and
  // the earlier window's totals.
  TopSalesView topSalesView(const QString& businessId, const TopSalesViewArgs& a);

  KhataCostProfit khataCostProfit(const QString& khataId);
  std::shared_ptr<Watch<KhataCostProfit>> watchKhataCostProfit(const QString& khataId);
  qint64 khataDiscountPaisa(const QString& khataId);
  std::shared_ptr<Watch<qint64>> watchKhataDiscountPaisa(const QString& khataId);
  SettlementWriteOffs settlementWriteOffs(const QString& businessId, const QDate& from, const QDate& to);
  std::shared_ptr<Watch<SettlementWriteOffs>> watchSettlementWriteOffs(const QString& businessId, const QDate& from, const QDate& to);
  CountPaisa loanWriteOffs(const QString& businessId, const QDate& from, const QDate& to);
  std::shared_ptr<Watch<CountPaisa>> watchLoanWriteOffs(const QString& businessId, const QDate& from, const QDate& to);
  CountPaisa rateCorrections(const QString& businessId, const QDate& from, const QDate& to);
  std::shared_ptr<Watch<CountPaisa>> watchRateCorrections(const QString& businessId, const QDate& from, const QDate& to);
  CountPaisa supplierBonusPaisa(const QString& businessId, const QDate& from, const QDate& to);
  std::shared_ptr<Watch<CountPaisa>> watchSupplierBonusPaisa(const QString& businessId, const QDate& from, const QDate& to);

 private:
  AppDb& db();

  AppDb* db_ = nullptr;
  sqlite::Connection* c_ = nullptr;
};

struct WorthMoney {
  qint64 cashPaisa = 0, custLenaPaisa = 0, custDenaPaisa = 0, supDenaPaisa = 0, supLenaPaisa = 0, stockValuePaisa = 0, stockNoRateCount = 0;
  friend bool operator==(const WorthMoney&, const WorthMoney&) = default;
};
struct KhataSignTotals {
  qint64 receive = 0, pay = 0;
  friend bool operator==(const KhataSignTotals&, const KhataSignTotals&) = default;
};

class WorthQueries {
 public:
  explicit WorthQueries(AppDb& db) : db_(db) {}
  // At the end of `day`; today or a later day counts everything stored.
  WorthMoney worthMoneyAsOfOnce(const QString& businessId, const QDate& day);
  // The same on any connection (a worker's own), with today given by the caller.
  static WorthMoney worthMoneyAsOfOn(sqlite::Connection& c, const QString& businessId, const QDate& day, const QDate& today);
  // The same at the end of each of `days` (in their order), in one pass over the
  // entries for them all.
  static QList<WorthMoney> worthMoneyAsOfDays(sqlite::Connection& c, const QString& businessId, const QList<QDate>& days,
                                              const QDate& today);
  std::shared_ptr<Watch<WorthMoney>> watchWorthMoneyAsOf(const QString& businessId, const QDate& day);
  KhataSignTotals khataCachedSignTotals(const QString& businessId);
  // The same on any connection (a worker's own): a sum over every khata, too slow for a frame.
  static KhataSignTotals khataCachedSignTotalsOn(sqlite::Connection& c, const QString& businessId);
  std::shared_ptr<Watch<KhataSignTotals>> watchKhataCachedSignTotals(const QString& businessId);

 private:
  AppDb& db_;
};

class NoteSuggestQueries {
 public:
  explicit NoteSuggestQueries(AppDb& db) : db_(db) {}
  // Earlier notes of the business's live entries: this khata's first, then the most
  // recently used; at most 200.
  QStringList noteSuggestions(const QString& businessId, const std::optional<QString>& assignedUserId, const QString& khataId);

 private:
  AppDb& db_;
};

class ReminderQueries {
 public:
  explicit ReminderQueries(AppDb& db) : db_(db) {}
  std::shared_ptr<Watch<std::optional<db::Reminder>>> watchReminder(const QString& id);
  std::shared_ptr<Watch<QList<db::Reminder>>> watchMyReminders(const QString& businessId, const QString& userId);

 private:
  AppDb& db_;
};

}  // namespace qirvane
