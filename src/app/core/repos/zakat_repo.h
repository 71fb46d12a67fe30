#pragma once
// Saved zakat calculations: the worth on a day, the zakat due at 2.5 % rounded up to
// whole 10 paisa, the Hijri year when the day falls in Ramadan, a note and the paid
// mark.
#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "core/db/watch.h"
#include "db/tables/zakat_records.h"

namespace qirvane {

class AppDb;

// 2.5 % of the worth rounded up to the next 10 paisa; 0 for no worth.
qint64 zakatDueFor(qint64 worthPaisa);

class ZakatRepo {
 public:
  // The Hijri year whose Ramadan holds a day, or none (the Ramadan calendar).
  using RamadanYear = std::function<std::optional<int>(const QDate&)>;

  explicit ZakatRepo(AppDb& db, RamadanYear ramadanYearOn = {});

  QString save(const QString& createdBy, const QString& businessId, bool customWorth, qint64 worthPaisa);
  void setNote(const db::ZakatRecord& record, const std::optional<QString>& note);
  void setPaid(const db::ZakatRecord& record, bool paid);
  void remove(const db::ZakatRecord& record, const QString& actorUserId);
  std::shared_ptr<Watch<QList<db::ZakatRecord>>> watch(const QString& businessId);

 private:
  AppDb& db_;
  RamadanYear ramadanYearOn_;
};

}  // namespace qirvane
