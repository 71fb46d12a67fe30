// An edit saved from a form filled from its row (OutboxTx::updateEdited): only what the
// user changed against the row as loaded is written, a JSON object column key by key;
// what another device changed meanwhile and the user left keeps its value; a field both
// changed to different values refuses with ChangedMeanwhile and nothing is written.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/repos/repo_base.h"
#include "db/tables/businesses.h"
#include "support/fresh_db.h"

namespace qirvane {
namespace {

using namespace Qt::StringLiterals;

// Replays one race per table row: the row is loaded, a form is filled from it and edited, another
// device's change lands by plain SQL, and the form is then saved through updateEdited. The result
// is judged three ways: by outcome, by how far the outbox grew and by the columns as they stand.
// The cases share one database and one row, so each pass of the loop ends by putting that row back
// as SetUp wrote it.
class EditedFieldsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    db = test::openNewDb(dir.filePath(u"edited.sqlite"_s));
    db->connection().run(
        u"INSERT INTO businesses (id, name, owner_id, currency, address, settings_json, phones_json, custom_fields_json, created_at, "
        "updated_at) VALUES ('b1', 'Madina Traders', 'u1', 'PKR', 'Saddar', '{\"whatsapp\":\"0300\",\"theme\":\"x\"}', "
        "'[\"0311\"]', '{}', 0, 0)"_s);
  }
  void TearDown() override {
    // An ASSERT that fails in SetUp returns before the database is opened, so db can still be null
    // here.
    if (db) db->close();
  }
  // The query does not filter on deleted_at, so a trashed row is found too. The result is
  // dereferenced unchecked: b1 must exist.
  db::Business row() {
    return *query::queryOne<db::BusinessesTable>(db->connection(), u"SELECT * FROM businesses WHERE id = 'b1'"_s);
  }
  // A column name cannot be bound as an SQL parameter, so it is pasted into the text. Pass plain
  // column names from the case table.
  QString stored(const char* column) {
    return query::scalar<QString>(db->connection(), u"SELECT %1 FROM businesses WHERE id = 'b1'"_s.arg(QLatin1String(column)));
  }
  qint64 queued() { return query::scalar<qint64>(db->connection(), u"SELECT COUNT(*) FROM outbox"_s); }

  // Declared before db so that it is destroyed after it: the folder is removed once the database
  // object is gone.
  QTemporaryDir dir;
  std::unique_ptr<AppDb> db;
};

// An empty result from updateEdited counts as nothingToWrite; the last two stand for the
// exceptions ChangedMeanwhile and RowGone.
enum class Outcome { written, nothingToWrite, changedMeanwhile, rowGone };

struct EditedCase {
  const char* what;
  const char* pull;  // SET clause of another device's change, as a pull writes it
  // Runs on a companion that already holds the loaded values, so a case sets just the field its
  // user touched.
  std::function<void(db::BusinessesCompanion&)> form;
  Outcome outcome;
  // Checked whatever the outcome. For a refused save it lists the other device's values, which
  // shows that nothing of the form got through.
  std::vector<std::pair<const char*, QString>> standing;  // columns as they stand after
};

TEST_F(EditedFieldsTest, OnlyWhatTheFormChangedIsWrittenOntoWhatStandsNow) {
  // The same text as in SetUp's insert; the reset at the end of the loop binds it.
  const QString settings = u"{\"whatsapp\":\"0300\",\"theme\":\"x\"}"_s;
  const EditedCase cases[] = {
      {"a field here, another there", "address = 'Anarkali'", [](auto& c) { c.name = u"Madina Store"_s; }, Outcome::written,
       {{"name", u"Madina Store"_s}, {"address", u"Anarkali"_s}}},
      {"the same field to different values", "name = 'Madina Mart'", [](auto& c) { c.name = u"Madina Store"_s; },
       Outcome::changedMeanwhile, {{"name", u"Madina Mart"_s}, {"address", u"Saddar"_s}}},
      {"the same field to the same value", "name = 'Madina Store'", [](auto& c) { c.name = u"Madina Store"_s; },
       Outcome::nothingToWrite, {{"name", u"Madina Store"_s}}},
      {"nothing here, a field there", "name = 'Madina Mart'", [](auto& c) { c.name = u"Madina Traders"_s; }, Outcome::nothingToWrite,
       {{"name", u"Madina Mart"_s}}},
      {"a key here, another key there", "settings_json = '{\"whatsapp\":\"0300\",\"theme\":\"y\"}'",
       [](auto& c) { c.settingsJson = u"{\"whatsapp\":\"0399\",\"theme\":\"x\"}"_s; }, Outcome::written,
       {{"settings_json", u"{\"whatsapp\":\"0399\",\"theme\":\"y\"}"_s}}},
      {"a key taken away here, a key added there", "settings_json = '{\"whatsapp\":\"0300\",\"theme\":\"x\",\"footer\":\"Thanks\"}'",
       [](auto& c) { c.settingsJson = u"{\"theme\":\"x\"}"_s; }, Outcome::written,
       {{"settings_json", u"{\"theme\":\"x\",\"footer\":\"Thanks\"}"_s}}},
      {"the same key to different values", "settings_json = '{\"whatsapp\":\"0377\",\"theme\":\"x\"}'",
       [](auto& c) { c.settingsJson = u"{\"whatsapp\":\"0399\",\"theme\":\"x\"}"_s; }, Outcome::changedMeanwhile,
       {{"settings_json", u"{\"whatsapp\":\"0377\",\"theme\":\"x\"}"_s}}},
      {"the same JSON written otherwise here, a change there", "phones_json = '[\"0311\",\"0322\"]'",
       [](auto& c) { c.phonesJson = u"[ \"0311\" ]"_s; }, Outcome::nothingToWrite, {{"phones_json", u"[\"0311\",\"0322\"]"_s}}},
      {"a list changed in both places", "phones_json = '[\"0311\",\"0322\"]'", [](auto& c) { c.phonesJson = u"[\"0333\"]"_s; },
       Outcome::changedMeanwhile, {{"phones_json", u"[\"0311\",\"0322\"]"_s}}},
      {"the row trashed there", "deleted_at = 1749650000, deleted_by = 'u2'", [](auto& c) { c.name = u"Madina Store"_s; },
       Outcome::rowGone, {{"name", u"Madina Traders"_s}}},
  };
  for (const EditedCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Must be read before the other device's change, since it is the base both sides are compared
    // with. With whatsapp 0300 and theme x loaded, 0399 in the form and theme y in the row, the
    // save gives 0399 and y.
    const db::Business loaded = row();
    // The form as it stands at Save: every field as loaded, then the user's changes.
    db::BusinessesCompanion form;
    form.id = loaded.id();
    form.name = loaded.name();
    form.address = loaded.address();
    form.settingsJson = loaded.settingsJson();
    form.phonesJson = loaded.phonesJson();
    form.customFieldsJson = loaded.customFieldsJson();
    c.form(form);
    db->connection().run(u"UPDATE businesses SET %1, updated_at = 1749650000, server_updated_at = 1749650000 WHERE id = 'b1'"_s.arg(
        QString::fromUtf8(c.pull)));
    // Counted after the other device's change and afresh for each case, because entries queued by
    // earlier cases stay in the outbox.
    const qint64 before = queued();
    Outcome got = Outcome::written;
    std::optional<db::Business> written;
    try {
      // A refusal leaves as an exception through transaction(), so the assignment is skipped and
      // the catch blocks below name the outcome.
      db->transaction([&] { written = OutboxTx(*db).updateEdited<db::BusinessesTable>(loaded, form); });
      if (!written) got = Outcome::nothingToWrite;
    } catch (const ChangedMeanwhile&) {
      got = Outcome::changedMeanwhile;
    } catch (const RowGone&) {
      got = Outcome::rowGone;
    }
    EXPECT_EQ(int(got), int(c.outcome));
    EXPECT_EQ(queued(), before + (c.outcome == Outcome::written ? 1 : 0)) << "the row is queued whole once it is written, else nothing";
    for (const auto& [column, value] : c.standing) EXPECT_EQ(stored(column).toStdString(), value.toStdString()) << column;
    // Covers each column a case changes, the trash marks included. A new case that touches another
    // column must add it here, or the next case starts from its leftovers.
    db->connection().run(u"UPDATE businesses SET name = 'Madina Traders', address = 'Saddar', settings_json = ?, "
                         "phones_json = '[\"0311\"]', deleted_at = NULL, deleted_by = NULL WHERE id = 'b1'"_s,
                         settings);
  }
}

}  // namespace
}  // namespace qirvane
