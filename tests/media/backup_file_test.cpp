// Backup files: the catalogue's row form over the schema, reading JSON and archive
// backups (shapes, refusals, media keys, size caps) and the legacy row form.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/backup/backup_catalogue.h"
#include "core/backup/backup_format.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/schema/table_base.h"
#include "core/repos/repo_base.h"
#include "core/util/payload.h"
#include "db/tables/businesses.h"
#include "db/tables/khatas.h"
#include "db/tables/parties.h"
#include "support/test_env.h"

namespace qirvane::test {
namespace {

using backup::Json;

// Runs the backup catalogue and the readers against a real database file seeded with one business,
// one party and one khata. rows() and legacyRow() take rows from it in the two JSON forms; tests
// edit them or write their own, add them to base(), turn the document into bytes with doc() or
// pack it with zip(), and hand it to readBackup or parseBackupDocument. A refused document
// surfaces as a BackupError, which refusal() turns into text to compare. Single bad rows do not
// throw: they drop out, and their table is missing from completeTables.
class BackupFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    db = AppDb::openFile(dir.filePath(QStringLiteral("b.sqlite")), QStringLiteral("b"));
    // One transaction holds all three inserts, parents first: the khata names both the business
    // and the party.
    db->transaction([&] {
      OutboxTx(*db).insert<db::BusinessesTable>(db::BusinessesCompanion::insert(QStringLiteral("biz-1"), QStringLiteral("u1"), QStringLiteral("Shop")));
      OutboxTx(*db).insert<db::PartiesTable>(
          db::PartiesCompanion::insert(QStringLiteral("p1"), QStringLiteral("biz-1"), QStringLiteral("customer"), QStringLiteral("Ali")));
      OutboxTx(*db).insert<db::KhatasTable>(db::KhatasCompanion::insert(QStringLiteral("k1"), QStringLiteral("biz-1"), QStringLiteral("p1")));
    });
  }
  // The lookup result is dereferenced at once, so the name must be one the catalogue lists.
  std::vector<Json> rows(const QString& table) { return backup::findBackupTable(table)->readAll(db->connection()); }
  // The table's first row in the legacy (row class) JSON form.
  Json legacyRow(const QString& table) {
    // A table name cannot be a bound parameter, so it is put into the text as a quoted identifier.
    // The table needs at least one row, since the reader takes the row the statement stands on.
    auto st = db->connection().prepareUncached(QStringLiteral("SELECT * FROM \"%1\"").arg(table));
    EXPECT_TRUE(st.step());
    return backup::findBackupTable(table)->def->ops->readJson(st, QString());
  }
  static QByteArray doc(const Json& j) {
    const std::string s = j.dump();
    return QByteArray(s.data(), qsizetype(s.size()));
  }
  // The format key tells the two document forms apart: with it rows use snake_case wire names,
  // without it they are read as legacy camelCase rows.
  static Json base(bool server) {
    Json j = {{"app", "qirvane"}};
    if (server) j["format"] = "server";
    return j;
  }
  QString zip(const QString& name, const QList<std::pair<QString, QByteArray>>& entries) {
    const QString path = dir.filePath(name);
    backup::BackupZipWriter w(path);
    for (const auto& e : entries) w.addBytes(e.first, e.second);
    // Closed before the path is returned, so that a reader finds a finished archive.
    w.close();
    return path;
  }
  // Catches BackupError alone; any other exception escapes and fails the test. The text "(read)"
  // stands for no refusal, so an input that is wrongly accepted shows up as a plain mismatch.
  static QString refusal(const std::function<void()>& f) {
    try {
      f();
    } catch (const backup::BackupError& e) {
      return e.message();
    }
    return QStringLiteral("(read)");
  }

  // Declared before db, so it is destroyed after it: the database closes before its folder is
  // removed.
  QTemporaryDir dir;
  std::unique_ptr<AppDb> db;
};

TEST_F(BackupFileTest, CatalogueAgreesWithTheSchema) {
  const auto& tables = backup::backupTables();
  ASSERT_EQ(tables.size(), 73u);
  QSet<QString> names;
  int scoped = 0, legacy = 0;
  for (const auto& t : tables) {
    names.insert(t.name);
    scoped += t.scoped;
    legacy += t.hasLegacyReader();
    // The date-only columns named are exactly the table's date columns on the wire.
    QSet<QString> listed, wired;
    for (const char* c : t.dateOnly) listed.insert(QString::fromLatin1(c));
    // Compared as sets, so a date column left out of the list fails as much as one listed by
    // mistake. Columns that are not pushed are not expected in the list.
    for (const auto& c : t.def->columns)
      if (c.wire.pushed && (c.wire.kind == schema::WireKind::Date || c.wire.kind == schema::WireKind::DateOpt))
        wired.insert(QString::fromLatin1(c.sqlName));
    EXPECT_EQ(listed, wired) << t.name.toStdString();
    for (const auto& j : t.decoded) {
      const schema::ColumnDef* c = t.def->column(j.column);
      // Stops the test here, because the next check dereferences the column.
      ASSERT_NE(c, nullptr) << j.column;
      EXPECT_TRUE(c->wire.kind == schema::WireKind::Json || c->wire.kind == schema::WireKind::JsonOr) << j.column;
    }
  }
  // As many distinct names as tables means that no table is listed twice. A table added to the
  // catalogue changes these totals.
  EXPECT_EQ(names.size(), 73);
  EXPECT_EQ(scoped, 68);
  EXPECT_EQ(legacy, 58);
  // No payload at all for these two tables, which differs from a payload with no keys.
  EXPECT_FALSE(backup::backupPayloadFor(QStringLiteral("outbox"), Json::object()));
  EXPECT_FALSE(backup::backupPayloadFor(QStringLiteral("profiles"), Json::object()));
}

TEST_F(BackupFileTest, RowFormKeepsEveryKeyAndFallsBackForUnreadableJson) {
  // Both values fail to parse as JSON, and each column falls back to its own empty shape: an
  // object for settings, an array for phones.
  db->connection().run(QStringLiteral("UPDATE businesses SET settings_json = '', phones_json = 'not json'"));
  db->connection().run(QStringLiteral("UPDATE parties SET deleted_at = 1700000000, deleted_by = 'u1'"));
  const Json b = rows(QStringLiteral("businesses")).at(0);
  EXPECT_EQ(b["settings"], Json::object());
  EXPECT_EQ(b["phones"], Json::array());
  EXPECT_FALSE(b.contains("server_updated_at"));
  // A null column keeps its key with a null value, whereas server_updated_at above has no key at
  // all.
  EXPECT_TRUE(b.contains("logo_url") && b["logo_url"].is_null());
  const Json p = rows(QStringLiteral("parties")).at(0);
  // 1700000000 seconds after the epoch, written as UTC with milliseconds. The row is marked
  // deleted and is still read out, so deletions travel with the backup.
  EXPECT_EQ(p["deleted_at"], "2023-11-14T22:13:20.000Z");
  EXPECT_EQ(p["deleted_by"], "u1");
  const Json k = rows(QStringLiteral("khatas")).at(0);
  EXPECT_FALSE(k.contains("entries_local_complete"));
  EXPECT_TRUE(k.contains("due_date") && k["due_date"].is_null());
  EXPECT_TRUE(rows(QStringLiteral("stock_lots")).empty());

  struct Case {
    const char* table;
    Json wire;
    const char* key;
    Json expected;
  };
  // In turn: an empty string becomes an empty array, a null audience becomes the everyone default,
  // a missing key appears as null, an object passes through unchanged, and a string holding JSON
  // stays a string.
  const std::vector<Case> cases = {
      {"wallets", {{"custom_fields", ""}}, "custom_fields", Json::array()},
      {"shop_broadcasts", {{"audience", nullptr}}, "audience", {{"type", "all"}}},
      {"edit_logs", Json::object(), "before", nullptr},
      {"product_variants", {{"options_json", {{"size", "L"}}}}, "options_json", {{"size", "L"}}},
      {"loan_txns", {{"images_json", "[\"a\"]"}}, "images_json", "[\"a\"]"},
  };
  for (const Case& c : cases) {
    const Json out = *backup::backupPayloadFor(QString::fromLatin1(c.table), c.wire);
    ASSERT_TRUE(out.contains(c.key)) << c.table;
    EXPECT_EQ(out[c.key], c.expected) << c.table;
  }
  // The exception to keeping every key: type and qr_url are dropped although the input has them,
  // and the absent account_title is not added as null.
  const Json pm = *backup::backupPayloadFor(QStringLiteral("payment_methods"), {{"type", "bank"}, {"qr_url", "x"}});
  EXPECT_FALSE(pm.contains("type") || pm.contains("qr_url") || pm.contains("account_title"));
}

TEST_F(BackupFileTest, ReadsJsonAndArchivesAndRefusesWhatIsNotABackup) {
  Json server = base(true);
  server["version"] = 3;
  server["businesses"] = Json::array({{{"id", "biz-1"}, {"owner_id", "u1"}, {"name", "Shop"}}, {{"id", "biz-2"}, {"owner_id", "u1"}}});
  // The 7 is not a row and is dropped, which leaves two khatas and an incomplete table. The
  // business of k2 is not among the businesses listed.
  server["khatas"] = Json::array({{{"id", "k1"}, {"business_id", "biz-1"}}, 7, {{"id", "k2"}, {"business_id", "biz-9"}}});
  server["exported_at"] = "2026-03-04T10:20:30.123";
  const backup::ParsedBackup p = backup::readBackup(doc(server), QStringLiteral("b.json"));
  EXPECT_EQ(p.tables.value(QStringLiteral("khatas")).size(), 2u);
  EXPECT_FALSE(p.completeTables.contains(QStringLiteral("khatas")));
  EXPECT_TRUE(p.completeTables.contains(QStringLiteral("businesses")));
  // biz-2 carries no name, so a dash takes its place and the list keeps one entry for each
  // business.
  EXPECT_EQ(p.summary.businessNames, (QStringList{"Shop", "—"}));
  // biz-9 is known only through the business_id of k2; ids are gathered from the rows as well as
  // from the businesses.
  EXPECT_EQ(p.summary.allBusinessIds, (QStringList{"biz-1", "biz-2", "biz-9"}));
  // Two businesses and the two khatas that were kept; the dropped 7 is not counted.
  EXPECT_EQ(p.summary.totalRows, 4);
  EXPECT_EQ(p.summary.countOf(QStringLiteral("parties")), 0);
  EXPECT_FALSE(p.summary.isZip);
  EXPECT_FALSE(p.zipPath);

  // An archive named .json, its document in a folder; only proper photo keys count.
  const QString longKey = QStringLiteral("biz/b1/party_photo/") + QString(234, QLatin1Char('a')) + QStringLiteral(".jpg");
  // 19 characters of folders, 234 of name and 4 of extension. Changing any part of the key changes
  // what the archive below tests.
  ASSERT_EQ(longKey.size(), 257);
  const QString archive = zip(QStringLiteral("a.zip"), {{"folder/data.json", doc(server)},
                                                         {"media/biz/biz-1/party_photo/abc-1.jpg", "img"},
                                                         {"media/biz/biz-1/party_photo/abc-2.JPG", "img"},
                                                         {"media/biz/../x/abc.jpg", "img"},
                                                         {"media/notes.txt", "x"},
                                                         {"media/" + longKey, "img"}});
  QFile f(archive);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The content decides here: an archive is recognised under a .json name.
  const backup::ParsedBackup z = backup::readBackup(f.readAll(), QStringLiteral("backup.json"));
  EXPECT_TRUE(z.summary.isZip);
  EXPECT_EQ(z.mediaKeys, (QStringList{"biz/biz-1/party_photo/abc-1.jpg"}));
  EXPECT_EQ(z.summary.mediaCount, 1);
  // Only bytes were passed in, so the reader has put the archive in a file of its own for the
  // photos to be read later. Whoever receives the result has to delete that file.
  ASSERT_TRUE(z.zipPath);
  EXPECT_TRUE(QFile::exists(*z.zipPath));
  backup::io::deleteQuiet(*z.zipPath);

  struct Refused {
    QByteArray bytes;
    QString name;
    const char* message;
  };
  // An object without the app key is valid JSON but not a backup; an array, a cut-off document and
  // a byte that is not UTF-8 are invalid. In the last case the .zip name makes good JSON count as
  // an unreadable archive.
  const std::vector<Refused> refused = {
      {"{}", "b.json", backup::kNotABackup},
      {"[1,2]", "b.json", backup::kInvalidBackup},
      {"{\"app\":\"qirvane\"", "b.json", backup::kInvalidBackup},
      {QByteArray("{\"app\":\"qirvane\",\"x\":\"\xff\"}"), "b.json", backup::kInvalidBackup},
      {doc(server), "x.zip", backup::kZipUnreadable},
  };
  for (const Refused& r : refused)
    EXPECT_EQ(refusal([&] { backup::readBackup(r.bytes, r.name); }), QString::fromUtf8(r.message)) << r.name.toStdString();
  const QString noData = zip(QStringLiteral("n.zip"), {{"other.json", doc(server)}});
  EXPECT_EQ(refusal([&] { backup::readBackup(std::nullopt, QStringLiteral("n.zip"), noData); }), QString::fromUtf8(backup::kZipNoData));
  EXPECT_TRUE(QFile::exists(noData));  // the caller's own file stays
  // A photo entry over the cap is left out.
  const QString big = zip(QStringLiteral("big.zip"), {{"data.json", doc(server)},
                                                     {"media/biz/biz-1/party_photo/big.jpg", QByteArray(backup::kMaxPhotoBytes + 1, 'x')}});
  // The oversized photo costs only its own key: the rest of the archive is still read, with no
  // refusal.
  EXPECT_TRUE(backup::readBackup(std::nullopt, QStringLiteral("big.zip"), big).mediaKeys.isEmpty());
}

TEST_F(BackupFileTest, LegacyRowsConvertOrAreSkipped) {
  Json legacy = base(false);
  Json khata = legacyRow(QStringLiteral("khatas"));
  // A backup may lack these keys. The first two must come back as false, and the third has no
  // place in the wire form.
  for (const char* k : {"inHiddenGroup", "hiddenForCustomer", "entriesLocalComplete"}) khata.erase(k);
  Json khataNull = khata;
  khataNull["id"] = "k2";
  // A null is not a missing key: the missing one gets a default, the null one has the row refused
  // below.
  khataNull["inHiddenGroup"] = nullptr;
  legacy["khatas"] = Json::array({khata});
  Json party = legacyRow(QStringLiteral("parties"));
  Json partyIso = party, partyDecimal = party;
  partyIso["id"] = "p2";
  partyIso["createdAt"] = "2024-01-02T03:04:05Z";
  partyDecimal["id"] = "p3";
  // Milliseconds with a fraction; the whole row is refused rather than the time rounded.
  partyDecimal["createdAt"] = 1700000000000.5;
  legacy["parties"] = Json::array({party, partyIso});
  Json business = legacyRow(QStringLiteral("businesses"));
  // Broken JSON inside a text column costs only that column, which becomes an empty object; the
  // row stays.
  business["settingsJson"] = "{oops";
  legacy["businesses"] = Json::array({business});
  // An empty array is a complete table with no rows. The object under tags is not a list, so that
  // table counts as absent, and the unknown table name does not stop the read.
  legacy["stock_lots"] = Json::array();
  legacy["tags"] = Json::object();
  legacy["no_such_table"] = Json::array({1});

  const backup::ParsedBackup p = backup::parseBackupDocument(doc(legacy));
  ASSERT_EQ(p.tables.value(QStringLiteral("khatas")).size(), 1u);
  const Json k = p.tables.value(QStringLiteral("khatas")).at(0);
  EXPECT_EQ(k["in_hidden_group"], false);
  EXPECT_EQ(k["hidden_for_customer"], false);
  EXPECT_FALSE(k.contains("entries_local_complete"));
  EXPECT_TRUE(p.completeTables.contains(QStringLiteral("khatas")));
  EXPECT_EQ(p.tables.value(QStringLiteral("parties")).size(), 2u);
  EXPECT_EQ(p.tables.value(QStringLiteral("parties")).at(1)["created_at"], "2024-01-02T03:04:05.000Z");
  EXPECT_EQ(p.tables.value(QStringLiteral("businesses")).at(0)["settings"], Json::object());
  EXPECT_TRUE(p.completeTables.contains(QStringLiteral("stock_lots")));
  EXPECT_FALSE(p.tables.contains(QStringLiteral("tags")));
  EXPECT_FALSE(p.completeTables.contains(QStringLiteral("tags")));

  // Refused rows drop out and leave their table incomplete.
  struct Bad {
    const char* table;
    Json row;
  };
  // Only an id: the other fields a legacy lot needs are missing.
  Json lot = Json::object({{"id", "l1"}});
  Json boolAsInt = khata;
  boolAsInt["hiddenForCustomer"] = 1;
  // Each bad row gets a document of its own, so no result can hide behind another. The 1 given for
  // a boolean is refused, not converted.
  for (const Bad& b : std::vector<Bad>{{"khatas", khataNull}, {"khatas", boolAsInt}, {"parties", partyDecimal}, {"stock_lots", lot}}) {
    Json d = base(false);
    d[b.table] = Json::array({b.row});
    const backup::ParsedBackup r = backup::parseBackupDocument(doc(d));
    EXPECT_TRUE(r.tables.value(QString::fromLatin1(b.table)).empty()) << b.table << " " << b.row.dump();
    EXPECT_FALSE(r.completeTables.contains(QString::fromLatin1(b.table))) << b.table;
  }
}

}  // namespace
}  // namespace qirvane::test
