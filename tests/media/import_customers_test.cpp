// Customers from an import grid: the preview's columns, phones and row errors, and
// the import itself (duplicates skipped, custom fields typed, every party logged, one
// operation group for the whole import).
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/import/customer_import.h"
#include "core/repos/party_repo.h"
#include "core/repos/repo_base.h"
#include "db/tables/businesses.h"
#include "support/await.h"

namespace qirvane::test {
namespace {

using importing::ImportPreview;
using importing::ParsedCustomer;

TEST(ImportCustomersTest, PreviewReadsColumnsPhonesAndRowErrors) {
  const ImportPreview p = importing::customersFromRows({
      {"Name", "Phone 1", "phone", "Phones", " Address ", "Reference", "opening_amount", "Reference", ""},
      {"Ali", "03001234567", "3219876543", "+92 300 1234567; 0333-1112223", "Mall Road", "Blue", "500", "ignored", "x"},
      {"", "0300"},
      {" ", ""},
      {"Bilal"},
  });
  EXPECT_EQ(p.errors, (QStringList{"Row 3: missing Full Name"}));
  ASSERT_EQ(p.customers.size(), 2);
  const ParsedCustomer& ali = p.customers[0];
  EXPECT_EQ(ali.rowNumber, 2);
  EXPECT_EQ(ali.phones, (QStringList{"03001234567", "03219876543", "0333-1112223"}));
  EXPECT_EQ(ali.address, "Mall Road");
  // " Address " is the address column, not a custom field; the second "Reference" and
  // the column without a header are left out.
  EXPECT_EQ(ali.extras, (QList<std::pair<QString, QString>>{{"Reference", "Blue"}}));
  EXPECT_EQ(p.customers[1].rowNumber, 5);  // the blank row keeps its number
  EXPECT_TRUE(p.customers[1].phones.isEmpty());

  EXPECT_EQ(importing::customersFromRows({}).errors, (QStringList{"Empty file"}));
  EXPECT_EQ(importing::customersFromRows({{"full_name"}, {"x"}}).errors, (QStringList{"Missing \"Full Name\" column"}));
  const ImportPreview headerOnly = importing::customersFromRows({{"Full Name"}});
  EXPECT_TRUE(headerOnly.customers.isEmpty() && headerOnly.errors.isEmpty());

  for (const auto& [typed, shown] : std::vector<std::pair<QString, QString>>{
           {" 3001234567 ", "03001234567"}, {"+92 300 1234567", "+92 300 1234567"}, {"042-111", "042-111"}})
    EXPECT_EQ(importing::repairPhoneForStore(typed), shown);
  for (const auto& [v, q] : std::vector<std::pair<QString, bool>>{{"12", true}, {"-3.5", true}, {"012", false}, {"1234567890", false}, {"a1", false}})
    EXPECT_EQ(importing::looksLikeQuantity(v), q) << v.toStdString();
}

class ImportRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    db = AppDb::openFile(dir.filePath("i.sqlite"), "i");
    db->transaction([&] { OutboxTx(*db).insert<db::BusinessesTable>(db::BusinessesCompanion::insert("biz", "u1", "Shop")); });
    repo = std::make_unique<PartyRepo>(*db);
  }
  qint64 count(const QString& sql) { return query::scalar<qint64>(db->connection(), sql); }
  QTemporaryDir dir;
  std::unique_ptr<AppDb> db;
  std::unique_ptr<PartyRepo> repo;
};

TEST_F(ImportRunTest, CreatesLoggedPartiesInOneGroupAndSkipsKnownPhones) {
  PartyFields guarantor;
  guarantor.name = "Old guarantor";
  guarantor.phones << PhoneInput{"03110000000", std::nullopt};
  repo->createParty("u1", "biz", "guarantor", guarantor);
  repo->createFieldDef("u1", "biz", "City", "text");
  db->connection().run("DELETE FROM outbox");
  const ImportPreview p = importing::customersFromRows({
      {"Name", "Phone", "CITY", "Visits", "Code", "Empty"},
      {"Ali", "0300 1234567", "Lahore", "12", "007", ""},
      {"Bilal", "03001234567", "Multan", "3", "010", ""},
      {"Chand", "0311-0000000", "", "", "", ""},
      {"Dawood", "", "", "4", "1", ""},
  });
  importing::CsvImporter importer(*db, *repo);
  const importing::ImportResult r = await(importer.run("u1", "biz", "customer", p.customers, false));
  EXPECT_EQ(r.created, 2);
  EXPECT_EQ(r.skipped, 2);
  EXPECT_TRUE(r.errors.isEmpty());
  EXPECT_EQ(count("SELECT COUNT(*) FROM parties WHERE kind = 'customer'"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM party_phones WHERE phone = '03001234567'"), 1);
  // "City" matched the existing field; "Visits" holds numbers, "Code" has leading zeros.
  EXPECT_EQ(count("SELECT COUNT(*) FROM custom_field_defs WHERE label = 'CITY'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM custom_field_defs WHERE label = 'Visits' AND type = 'number'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM custom_field_defs WHERE label = 'Code' AND type = 'text'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM custom_field_defs WHERE label = 'Empty'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM custom_field_values WHERE value = 'Lahore'"), 1);
  // Every created party is in the edit log, and the import is one operation group.
  EXPECT_EQ(count("SELECT COUNT(*) FROM edit_logs WHERE table_name = 'parties' AND action = 'create'"), 3);
  EXPECT_EQ(count("SELECT COUNT(DISTINCT op_group) FROM outbox"), 1);
}

}  // namespace
}  // namespace qirvane::test
