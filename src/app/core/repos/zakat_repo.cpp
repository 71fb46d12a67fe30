/*
 * Computes the zakat due on a worth and keeps the results as records. Every write goes through
 * OutboxTx inside a database transaction. Changes first look the row up in that same transaction,
 * so the check and the write see the same state. Removal only marks a record, and watch leaves
 * marked ones out.
 */
#include "core/repos/zakat_repo.h"

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/repos/money_db.h"
#include "core/repos/repo_base.h"
#include "core/util/time_util.h"
#include "core/util/uuid.h"

namespace qirvane {

using db::ZakatRecord;
using db::ZakatRecordsCompanion;
using db::ZakatRecordsTable;

qint64 zakatDueFor(qint64 worthPaisa) {
  if (worthPaisa <= 0) return 0;
  // Rounds up in integers: 1000001 paisa at 2.5 % is 25000.025 and gives 2501 * 10 = 25010, while
  // 1000000 gives exactly 25000. The product with 250 must fit in 64 bits.
  return (worthPaisa * 250 + 99999) / 100000 * 10;
}

ZakatRepo::ZakatRepo(AppDb& db, RamadanYear ramadanYearOn) : db_(db), ramadanYearOn_(std::move(ramadanYearOn)) {}

QString ZakatRepo::save(const QString& createdBy, const QString& businessId, bool customWorth, qint64 worthPaisa) {
  const QString id = uuidV7();
  const QDateTime at = money::nowSeconds();
  // Taken from the same instant as createdAt, so the two cannot fall on different days around
  // midnight.
  const QDateTime day = localMidnight(at);
  std::optional<qint64> hijri;
  if (ramadanYearOn_)
    if (const auto y = ramadanYearOn_(day.date())) hijri = *y;
  db_.transaction([&] {
    // The due amount is stored with its rate, so a change to the 250 in zakatDueFor has to be made
    // in rateBp too.
    OutboxTx(db_).insert<ZakatRecordsTable>(ZakatRecordsCompanion::insert(
        id, businessId, day,
        {.createdAt = at, .createdBy = createdBy, .updatedAt = at, .worthPaisa = worthPaisa,
         .zakatPaisa = zakatDueFor(worthPaisa), .rateBp = qint64(250), .customWorth = customWorth, .hijriYear = hijri,
         .paid = false}));
  });
  return id;
}

void ZakatRepo::setNote(const ZakatRecord& record, const std::optional<QString>& note) {
  db_.transaction([&] {
    // A vanished record throws, so the caller learns that the note was not kept.
    if (!money::rowById<ZakatRecordsTable>(db_, record.id())) throw RowGone(QStringLiteral("zakat_records"), record.id());
    ZakatRecordsCompanion c;
    c.id = record.id();
    c.note = note;
    c.updatedAt = money::nowSeconds();
    OutboxTx(db_).update<ZakatRecordsTable>(c);
  });
}

void ZakatRepo::setPaid(const ZakatRecord& record, bool paid) {
  const QDateTime at = money::nowSeconds();
  db_.transaction([&] {
    if (!money::rowById<ZakatRecordsTable>(db_, record.id())) throw RowGone(QStringLiteral("zakat_records"), record.id());
    ZakatRecordsCompanion c;
    c.id = record.id();
    c.paid = paid;
    // Marking a paid record again keeps the payment time of the record passed in; unmarking
    // empties it.
    c.paidAt = paid ? std::optional<QDateTime>(record.paidAt().value_or(at)) : std::optional<QDateTime>();
    c.updatedAt = at;
    OutboxTx(db_).update<ZakatRecordsTable>(c);
  });
}

void ZakatRepo::remove(const ZakatRecord& record, const QString& actorUserId) {
  const QDateTime at = money::nowSeconds();
  db_.transaction([&] {
    // Unlike the setters, a missing row is no error here: there is nothing left to remove.
    if (!money::rowById<ZakatRecordsTable>(db_, record.id())) return;
    ZakatRecordsCompanion c;
    c.id = record.id();
    c.deletedAt = std::optional<QDateTime>(at);
    c.deletedBy = std::optional<QString>(actorUserId);
    c.updatedAt = at;
    OutboxTx(db_).update<ZakatRecordsTable>(c);
  });
}

// Several calculations for one day are listed latest first.
std::shared_ptr<Watch<QList<ZakatRecord>>> ZakatRepo::watch(const QString& businessId) {
  AppDb* db = &db_;
  return db_.watch<QList<ZakatRecord>>([db, businessId] {
    return query::queryList<ZakatRecordsTable>(
        db->connection(),
        QStringLiteral("SELECT * FROM zakat_records WHERE business_id = ? AND deleted_at IS NULL ORDER BY as_of_date "
                       "DESC, created_at DESC"),
        businessId);
  });
}

}  // namespace qirvane
