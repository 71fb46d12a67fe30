#pragma once
// A product kept by its phones' codes (IMEI), and a sale of some of its phones, as the tests
// of phones sold on two devices write them.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <utility>

#include "core/db/app_db.h"
#include "core/repos/entry_repo.h"
#include "core/repos/ledger_stock_port.h"
#include "core/repos/product_repo.h"
#include "core/repos/supplier_repo.h"

namespace qirvane::test {

// A phone sold at Rs 30,000, kept by its codes.
inline NewProduct phoneProduct(const QString& actor, const QString& biz) {
  NewProduct p;
  p.actorUserId = actor;
  p.businessId = biz;
  p.name = QStringLiteral("Phone");
  p.pricePaisa = 3000000;
  p.trackUnits = true;
  return p;
}

// The phone with each of the codes in stock once, bought for Rs 25,000; answers the product.
inline QString newPhoneProduct(AppDb& db, const QString& actor, const QString& biz, const QStringList& codes) {
  NewProduct p = phoneProduct(actor, biz);
  p.openingStock = double(codes.size());
  p.openingUnitCostPaisa = 2500000;
  for (const QString& code : codes) p.openingUnits << LotUnit{code};
  return ProductRepo(db).createProduct(p);
}

// A phone sold at Rs 30,000 with none in stock, and a bill of the supplier's on the date
// given buying one of each code at Rs 25,000: answers the product and the bill (empty when
// the bill was not written).
inline std::pair<QString, QString> newPhoneOnABill(AppDb& db, const QString& actor, const QString& biz, const QString& supplier,
                                                   const QStringList& codes, const QDateTime& date) {
  const QString phone = ProductRepo(db).createProduct(phoneProduct(actor, biz));
  NewPurchase bill;
  bill.actorUserId = actor;
  bill.amountPaisa = 2500000 * codes.size();
  bill.businessId = biz;
  bill.date = date;
  bill.queueApproval = false;
  bill.supplierPartyId = supplier;
  PurchaseLine line;
  line.productId = phone;
  line.itemName = QStringLiteral("Phone");
  line.qty = double(codes.size());
  line.ratePaisa = 2500000;
  for (const QString& code : codes) line.units << LotUnit{code};
  bill.lines = {line};
  return {phone, SupplierRepo(db).addPurchase(bill).value_or(QString())};
}

// A sale on the khata of one line of the phones given (one phone that names none when the
// list is empty), paisa for the line, by the user given; answers the entry.
inline QString sellPhones(AppDb& db, const QString& actor, const QString& biz, const QString& khata, const QString& phone,
                          const QStringList& lotIds, qint64 paisa, const QDateTime& date) {
  AddEntryArgs a;
  a.actorUserId = actor;
  a.amountPaisa = paisa;
  a.businessId = biz;
  a.date = date;
  a.khataId = khata;
  a.type = QStringLiteral("gave");
  a.notify = false;
  ProductSaleLine line;
  line.productId = phone;
  line.name = QStringLiteral("Phone");
  line.qty = std::max<qsizetype>(1, lotIds.size());
  line.unitPricePaisa = paisa / qint64(line.qty);
  line.lotIds = lotIds;
  a.productLines = {line};
  StockLedgerPort stock(db);
  const auto r = EntryRepo(db, LedgerPorts{nullptr, &stock, nullptr}).addEntry(a);
  EXPECT_EQ(r.result, LedgerResult::Written);
  return r.id.value_or(QString());
}

}  // namespace qirvane::test
