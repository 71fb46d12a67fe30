// Focused cases: the generated classes by name, the texts the layer must produce, the
// wire rules of the tables of the database core and of businesses, teams and parties,
// and the schema history.
#include <gtest/gtest.h>

#include <limits>
#include <set>

#include "core/util/clock.h"
#include "core/util/time_util.h"
#include "db/app_db_base.h"
#include "db/tables/all_tables.h"
#include "schema/schema_fixture.h"

namespace qirvane::schematest {
namespace {

using namespace qirvane::db;
using schema::ColumnValue;

// Checks the database layer through its generated tables: integrity reports, stored times, row and
// companion classes, legacy JSON, the wire form and the SQL of the schema. Values go in as a
// companion, a row object or JSON and are compared as columns, text or a thrown error, with an
// in-memory database where SQLite itself has to take part. The companion cases turn on three
// states of a column, absent, present as NULL and present with a value, because an insert, an
// update and a pull treat them differently. The wire cases replace the process-wide clock for as
// long as they run. This helper turns the UTF-8 literals into the strings being compared.
QString s(const char* text) { return QString::fromUtf8(text); }

// One fixed row, so two calls give equal values and a test can change a single field and know what
// made the difference.
OutboxData outboxRow(std::optional<QString> lastError = std::nullopt) {
  return OutboxData(1, s("parties"), s("p1"), s("upsert"), s("{}"), fromUnixSeconds(100), 0, std::move(lastError),
                    s("g1"));
}

TEST(IntegrityCheck, MissingPayloadIsRefusedWithTheFixedText) {
  // The operation, queue time and attempts are unset too, but they have defaults and the sequence
  // number is assigned by the database. Only the payload has neither, hence a report of one entry.
  const OutboxCompanion c{.targetTable = s("parties"), .rowId = s("p1")};
  const OutboxTable table;
  // The flag says the companion is meant for an insert. Without it an absent column is no error,
  // because an update may leave columns alone.
  const auto report = table.validateIntegrity(c, true);
  ASSERT_EQ(report.size(), 1u);
  try {
    schema::ensureValid(c.toString(), report);
    FAIL() << "no error";
  } catch (const schema::InvalidDataError& e) {
    // The text is compared whole, line breaks and bullet included, so any change of wording in the
    // layer fails here.
    EXPECT_EQ(e.message(), s("Sorry, ") + c.toString() +
                               s(" cannot be used for that because: \n"
                                 "• payloadJson: This value was required, but isn't present\n"));
    EXPECT_TRUE(e.message().startsWith(s("Sorry, OutboxCompanion(seq: Value.absent(), targetTable: Value(parties)")));
  }
  EXPECT_TRUE(table.validateIntegrity(c, false).empty());
}

TEST(IntegrityCheck, PresentNullIsRefusedEvenWithADefault) {
  // Absent would let the default 'upsert' apply, but a NULL that is present would be written as it
  // stands. It is therefore refused even outside an insert.
  const auto c = OutboxCompanion::insert(s("parties"), s("p1"), s("{}"), {.op = ColumnValue<QString>::nullValue()});
  const schema::IntegrityReport expected = {{s("op"), s(schema::kNotNullableMessage)}};
  EXPECT_EQ(OutboxTable().validateIntegrity(c, false), expected);
  // An SQL expression is not judged.
  const auto e = OutboxCompanion::insert(s("t"), s("r"), s("{}"), {.op = ColumnValue<QString>::expression(s("'x'"))});
  EXPECT_TRUE(OutboxTable().validateIntegrity(e, true).empty());
}

TEST(IntegrityCheck, RowsAreCheckedByTheirColumns) {
  // A row carries every NOT NULL column, so only nothing can fail.
  EXPECT_TRUE(OutboxTable().validateIntegrity(outboxRow(), true).empty());
  EXPECT_FALSE(outboxRow().toColumns(true).empty());
}

TEST(DateTimes, StoredAsFlooredSecondsReadAsLocalTime) {
  struct Case {
    qint64 ms, stored;
  };
  MemoryDb db;
  createSchema(db);
  // The negative cases tell flooring from cutting off: -500 ms is stored as -1, where cutting off
  // would give 0, and -1500 ms as -2. On the positive side 999 ms gives 0 and 1750 ms gives 1.
  for (const Case c : {Case{1750, 1}, Case{999, 0}, Case{-500, -1}, Case{-1500, -2}}) {
    SCOPED_TRACE(c.ms);
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(c.ms, Qt::UTC);
    // Leaves only the row of the current case, so the first step of each select below reads that
    // one.
    db.exec(s("DELETE FROM outbox"));
    insertColumns(db, OutboxTable::definition(),
                  OutboxCompanion::insert(s("t"), s("r"), s("{}"), {.queuedAt = t}).toColumns());
    // Reads the bare integer first, so an error in writing cannot be hidden by a matching one in
    // reading.
    auto raw = db.prepareUncached(s("SELECT queued_at FROM outbox"));
    ASSERT_TRUE(raw.step());
    EXPECT_EQ(raw.i64(0), c.stored);
    auto st = db.prepareUncached(selectAll(OutboxTable::definition()));
    ASSERT_TRUE(st.step());
    const OutboxData row = OutboxTable().reader(st).read();
    EXPECT_EQ(row.queuedAt(), QDateTime::fromSecsSinceEpoch(c.stored));
    // The time went in as UTC; the column holds only seconds, so the kind of zone is not kept and
    // the reader gives local time.
    EXPECT_EQ(row.queuedAt().timeSpec(), Qt::LocalTime);
    // The JSON form keeps the milliseconds of a time that was never stored.
    EXPECT_EQ(row.copyWith({.queuedAt = t}).toJson().at("queuedAt"), c.ms);
  }
}

TEST(RowClass, EqualityHashAndText) {
  EXPECT_EQ(outboxRow(), outboxRow());
  EXPECT_EQ(outboxRow().hash(), outboxRow().hash());
  EXPECT_NE(outboxRow(s("boom")), outboxRow());
  EXPECT_NE(outboxRow().copyWith({.attempts = 1}), outboxRow());
  const QString text = outboxRow().toString();
  // The start and the end are checked and the queue time between them is left out. An unset
  // optional prints as null.
  EXPECT_TRUE(text.startsWith(s("OutboxData(seq: 1, targetTable: parties, rowId: p1, op: upsert, "))) << text.toStdString();
  EXPECT_TRUE(text.endsWith(s(", attempts: 0, lastError: null, opGroup: g1)"))) << text.toStdString();
  // Same instant but another zone kind: not the same value.
  const OutboxData utc = outboxRow().copyWith({.queuedAt = QDateTime::fromSecsSinceEpoch(100, Qt::UTC)});
  EXPECT_NE(utc, outboxRow());
}

TEST(RowClass, CopyWithKeepsSetsAndClears) {
  const Party p(s("p1"), fromUnixSeconds(1), std::nullopt, fromUnixSeconds(2), std::nullopt, std::nullopt,
                std::nullopt, s("b1"), s("customer"), s("Ali"), s("a@b.pk"), std::nullopt, std::nullopt,
                std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                std::nullopt, 0, 500, 3, std::nullopt, std::nullopt, std::nullopt, false);
  // Three outcomes in one call: std::nullopt clears the email, a value replaces the balance, and a
  // field not named, such as the name, stays as it was.
  const Party q = p.copyWith({.email = std::nullopt, .balancePaisa = 300, .rating = qint64(5)});
  EXPECT_EQ(q.balancePaisa(), 300);
  EXPECT_EQ(q.email(), std::nullopt);
  EXPECT_EQ(q.rating(), 5);
  EXPECT_EQ(q.name(), s("Ali"));
  EXPECT_EQ(p.copyWith({}), p);
  // A whole-row replace writes the NULLs; an insert leaves them out.
  EXPECT_EQ(schema::findColumn(q.toColumns(true), QLatin1StringView("email")), nullptr);
  // findColumn gives a null pointer for a column that is not there. A cleared email has to be
  // there as NULL, or replacing the row would leave the old address in place.
  ASSERT_NE(schema::findColumn(q.toColumns(false), QLatin1StringView("email")), nullptr);
  EXPECT_TRUE(schema::isNull(*schema::findColumn(q.toColumns(false), QLatin1StringView("email"))));
}

TEST(Companion, InsertTakesRequiredColumnsAndOptionalOthers) {
  const auto c = PartiesCompanion::insert(s("p1"), s("b1"), s("customer"), s("Ali"), {.email = s("a@b.pk")});
  QStringList names;
  for (const auto& [n, v] : c.toColumns()) names << n;
  // Only the columns that were set appear, with the optional email after the required ones. The
  // creation time and the other columns with defaults stay out, so the database fills them.
  EXPECT_EQ(names, (QStringList{s("id"), s("business_id"), s("kind"), s("name"), s("email")}));
  const auto changed = c.copyWith({.name = s("Bilal"), .email = std::nullopt});
  EXPECT_EQ(changed.name.value(), s("Bilal"));
  // On a companion std::nullopt means write NULL, which is not the same as leaving the column
  // absent.
  EXPECT_TRUE(changed.email.isNull());
  EXPECT_EQ(changed.id, c.id);
  // Tables without an integer key carry rowid last; the outbox has none.
  EXPECT_TRUE(SyncCursorsCompanion{}.toString().endsWith(s(", rowid: Value.absent())")));
  EXPECT_FALSE(OutboxCompanion{}.toString().contains(s("rowid")));
  // The row id belongs to the companion's text but, being absent, not to its columns: the
  // business, the party and the time make three.
  EXPECT_TRUE(HomeSnoozesCompanion::insert(s("b"), s("p"), fromUnixSeconds(5)).toColumns().size() == 3);
}

// A text never slips into a flag; only a nullable column takes a null by std::nullopt.
static_assert(!std::is_constructible_v<ColumnValue<bool>, const char*>);
static_assert(std::is_constructible_v<ColumnValue<std::optional<QString>>, std::nullopt_t>);
// A required column can hold a null only when nullValue() is spelled out, as the integrity case
// does, so an empty optional cannot slip in.
static_assert(!std::is_constructible_v<ColumnValue<QString>, std::nullopt_t>);

TEST(TableObject, AliasNamesItsColumns) {
  const OutboxTable own;
  // In SQLite's upsert "excluded" names the row that could not be inserted. The columns have to
  // carry that name too, or an expression built from them would point at the stored row.
  const OutboxTable excluded = own.createAlias(s("excluded"));
  EXPECT_EQ(own.aliasedName(), s("outbox"));
  EXPECT_EQ(excluded.aliasedName(), s("excluded"));
  for (const auto& c : own.columns()) EXPECT_EQ(c.tableName(), s("outbox"));
  for (const auto& c : excluded.columns()) EXPECT_EQ(c.tableName(), s("excluded"));
  // The alias takes part in equality, while two separately built objects without an alias are
  // equal.
  EXPECT_FALSE(own == excluded);
  EXPECT_TRUE(own == OutboxTable());
  EXPECT_EQ(own.seq().constraint(), s("PRIMARY KEY AUTOINCREMENT"));
  EXPECT_EQ(BusinessMembersTable().isActive().constraint(), s("CHECK (\"is_active\" IN (0, 1))"));
  // A key may span two columns, and it need not be called id, as the profile's key shows.
  ASSERT_EQ(HomeSnoozesTable().primaryKey().size(), 2u);
  EXPECT_EQ(ProfilesTable().primaryKey().front().name(), s("user_id"));
}

TEST(LegacyJson, ReadsAsTheBackupsWroteIt) {
  // The two times are the same instant in both forms a backup may hold, 1709287200000 ms and 10:00
  // UTC on 1 March 2024. The unknown key at the end must not stop the read.
  nlohmann::ordered_json j = {{"id", "b1"}, {"createdAt", 1709287200000LL}, {"updatedAt", "2024-03-01T10:00:00Z"},
                              {"ownerId", "u1"}, {"name", "Shop"}, {"country", "PK"}, {"currency", "PKR"},
                              {"billPrefix", "B"}, {"lenaPaisa", 0}, {"denaPaisa", 0}, {"settingsJson", "{}"},
                              {"phonesJson", "[]"}, {"customFieldsJson", "{}"}, {"unknownKey", 1}};
  const Business b = Business::fromJson(j);
  EXPECT_EQ(b.createdAt(), b.updatedAt());
  // A text time is held as local time, like one given in milliseconds: the two rows are
  // the same value and print alike.
  EXPECT_EQ(b.updatedAt().timeSpec(), Qt::LocalTime);
  auto asMillis = j;
  asMillis["updatedAt"] = 1709287200000LL;
  EXPECT_EQ(Business::fromJson(asMillis), b);
  EXPECT_EQ(Business::fromJson(asMillis).toString(), b.toString());
  // 15:00 at an offset of +05:00 is 10:00 UTC, so the offset must be applied and then leave no
  // trace in the row.
  auto withOffset = j;
  withOffset["updatedAt"] = "2024-03-01T15:00:00+05:00";
  EXPECT_EQ(Business::fromJson(withOffset), b);
  // An absent nullable key reads as no value, while the absent owner below is required and fails
  // the whole row.
  EXPECT_EQ(b.type(), std::nullopt);
  // Times are written back as milliseconds.
  EXPECT_EQ(b.toJson().at("createdAt"), 1709287200000LL);
  auto noOwner = j;
  noOwner.erase("ownerId");
  EXPECT_THROW(Business::fromJson(noOwner), schema::RowReadError);
  auto badTime = j;
  badTime["createdAt"] = "yesterday";
  EXPECT_THROW(Business::fromJson(badTime), schema::RowReadError);
  // The largest unsigned 64-bit number has no place in a signed column. Wrapped round it would
  // read as -1, so the row must fail, and the same holds for a time.
  auto hugeAmount = j;
  hugeAmount["lenaPaisa"] = std::numeric_limits<quint64>::max();
  EXPECT_THROW(Business::fromJson(hugeAmount), schema::RowReadError);
  auto hugeTime = j;
  hugeTime["createdAt"] = std::numeric_limits<quint64>::max();
  EXPECT_THROW(Business::fromJson(hugeTime), schema::RowReadError);
  nlohmann::ordered_json def = {{"id", "d"}, {"createdAt", 0}, {"updatedAt", 0}, {"businessId", "b"},
                                {"scope", "party"}, {"label", "L"}, {"type", "text"}, {"position", 0},
                                {"autoAdd", 1}};
  // A flag given as the number 1 is refused. Setting only that key to true makes the row readable,
  // which shows that nothing else in it was at fault.
  EXPECT_THROW(CustomFieldDef::fromJson(def), schema::RowReadError);
  def["autoAdd"] = true;
  EXPECT_TRUE(CustomFieldDef::fromJson(def).autoAdd());
}

// --- the wire form ----------------------------------------------------------------

nlohmann::ordered_json syncBase() {
  // Holds the shared columns of a synchronised row, with the creator and the deletion unset. It is
  // no complete row of a table until a case adds the table's own keys.
  return {{"id", "r1"}, {"created_at", "2024-03-01T10:00:00Z"}, {"created_by", nullptr},
          {"updated_at", "2024-03-01T10:00:00Z"}, {"server_updated_at", "2024-03-01T11:00:00Z"},
          {"deleted_at", nullptr}, {"deleted_by", nullptr}};
}

nlohmann::ordered_json withKeys(nlohmann::ordered_json j, const nlohmann::ordered_json& extra) {
  for (auto it = extra.begin(); it != extra.end(); ++it) {
    // The marker removes a key, which null cannot express: null keeps the key with an empty value,
    // and the reader may treat the two differently. For example, is_archived is dropped this way
    // to test a missing flag.
    if (it.value().is_string() && it.value() == "<drop>") j.erase(it.key());
    else j[it.key()] = it.value();
  }
  return j;
}

// Stands still, so a time filled in by the reader can be compared exactly.
struct FixedClock : Clock {
  qint64 nowMs() const override { return 1709290000000LL; }
};

// An empty expected value has two readings: with fails set it is not looked at, and without it the
// column must be present as NULL.
struct WireCase {
  const char* table;
  nlohmann::ordered_json row;
  const char* column;  // the column to check, or the key expected to fail when failing
  schema::Value expected;
  bool fails = false;
};

TEST(Wire, PulledValuesFollowTheirKinds) {
  FixedClock clock;
  // Only the address is stored, so the clock must live until the pointer is cleared at the end of
  // the test.
  Clock::setCurrent(&clock);
  const auto business = withKeys(syncBase(), {{"owner_id", "u"}, {"name", "S"}, {"country", "PK"}, {"currency", "PKR"},
                                              {"bill_prefix", "B"}, {"lena_paisa", 1}, {"dena_paisa", 2}});
  const auto party = withKeys(syncBase(), {{"business_id", "b"}, {"kind", "customer"}, {"name", "A"},
                                           {"opening_balance_paisa", 0}, {"balance_paisa", 0}, {"is_archived", false}});
  const auto def = withKeys(syncBase(), {{"business_id", "b"}, {"scope", "party"}, {"label", "L"}, {"type", "text"},
                                         {"position", 0}});
  const auto member = withKeys(syncBase(), {{"business_id", "b"}, {"user_id", "u"}, {"role", "employee"}, {"is_active", true}});
  const auto approval = withKeys(syncBase(), {{"business_id", "b"}, {"employee_id", "u"}, {"action_type", "entry_add"},
                                              {"target_table", "entries"}, {"target_row_id", "e"}});
  // A profile is keyed by its user and goes without the shared columns, so it does not start from
  // the common base.
  const nlohmann::ordered_json profile = {{"user_id", "u1"}, {"updated_at", "2024-03-01T10:00:00Z"}};
  const nlohmann::ordered_json purge = {{"id", "h1"}, {"business_id", "b"}, {"row_ids", {1, "a"}}};
  const nlohmann::ordered_json tomb = {{"id", "t1"}, {"business_id", "b"}, {"table_name", "parties"}, {"row_id", "p"}};
  // The same moment as the fixed clock. The purge and the tombstone carry no creation time, so
  // they must take this one.
  const QDateTime now = QDateTime::fromMSecsSinceEpoch(1709290000000LL);

  // Amounts and the rating follow different rules. An amount may arrive as a fraction and is cut
  // towards zero, 12.9 to 12 and -12.9 to -12, whereas the rating refuses even 4.0. The value
  // 9223372036854775808.0 is 2 to the power 63, one more than the signed range holds. Objects and
  // arrays become compact JSON text, while undo_json arrives as text and is kept as it is. An
  // absent key takes a default, becomes NULL or fails the row, depending on its column.
  const std::vector<WireCase> cases = {
      {"profiles", profile, "full_name", s("")},
      {"profiles", profile, "language", s("en")},
      {"profiles", profile, "currency", s("PKR")},
      {"profiles", profile, "notification_prefs", s("{}")},
      {"profiles", withKeys(profile, {{"notification_prefs", {{"notify_chat", false}}}}), "notification_prefs",
       s("{\"notify_chat\":false}")},
      {"businesses", business, "phones_json", s("[]")},
      {"businesses", withKeys(business, {{"settings", {{"whatsapp", "0300"}}}}), "settings_json", s("{\"whatsapp\":\"0300\"}")},
      {"businesses", withKeys(business, {{"country", nullptr}}), "country", {}, true},
      {"businesses", withKeys(business, {{"lena_paisa", 12.9}}), "lena_paisa", qint64(12)},
      {"businesses", withKeys(business, {{"lena_paisa", -12.9}}), "lena_paisa", qint64(-12)},
      // Beyond the 64-bit range a number is no amount: the row fails rather than wrap.
      {"businesses", withKeys(business, {{"lena_paisa", 1e300}}), "lena_paisa", {}, true},
      {"businesses", withKeys(business, {{"dena_paisa", 9223372036854775808.0}}), "dena_paisa", {}, true},
      {"businesses", withKeys(business, {{"dena_paisa", std::numeric_limits<quint64>::max()}}), "dena_paisa", {}, true},
      {"parties", withKeys(party, {{"rating", std::numeric_limits<quint64>::max()}}), "rating", {}, true},
      {"parties", withKeys(party, {{"rating", 4}}), "rating", qint64(4)},
      {"parties", party, "rating", schema::Value{}},
      {"parties", withKeys(party, {{"rating", 4.0}}), "rating", {}, true},
      {"parties", withKeys(party, {{"rating", "4"}}), "rating", {}, true},
      {"parties", withKeys(party, {{"is_archived", "<drop>"}}), "is_archived", {}, true},
      {"parties", withKeys(party, {{"created_at", nullptr}}), "created_at", {}, true},
      {"custom_field_defs", def, "auto_add", false},
      {"custom_field_defs", withKeys(def, {{"auto_add", "true"}}), "auto_add", {}, true},
      {"business_members", member, "permissions_json", s("{}")},
      {"business_members", withKeys(member, {{"is_active", nullptr}}), "is_active", {}, true},
      {"tags", withKeys(syncBase(), {{"business_id", "b"}, {"name", "G"}}), "position", qint64(0)},
      {"sections", withKeys(syncBase(), {{"business_id", "b"}, {"name", "S"}}), "position", qint64(0)},
      {"action_approvals", approval, "status", s("pending")},
      {"action_approvals", withKeys(approval, {{"undo_json", "{\"bulk\":\"x\"}"}}), "undo_json", s("{\"bulk\":\"x\"}")},
      {"history_purges", purge, "kind", s("range")},
      {"history_purges", purge, "row_ids_json", s("[1,\"a\"]")},
      {"history_purges", purge, "created_at", now},
      {"history_purges", withKeys(purge, {{"row_ids", nullptr}}), "row_ids_json", schema::Value{}},
      {"deleted_rows", tomb, "created_at", now},
      {"deleted_rows", tomb, "table_name", s("parties")},
      {"deleted_rows", withKeys(tomb, {{"row_id", nullptr}}), "row_id", {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.table) + "." + c.column + " <- " + c.row.dump());
    const TableDef* t = schema::findTable(c.table);
    ASSERT_NE(t, nullptr);
    if (c.fails) {
      try {
        t->ops->wireColumns(c.row);
        ADD_FAILURE() << "accepted";
      } catch (const schema::RowReadError& e) {
        // Any refusal would throw the same type, so the message must start with the key that was
        // changed; otherwise a faulty base row could pass for the expected failure.
        EXPECT_TRUE(e.message().startsWith(s(c.column))) << e.message().toStdString();
      }
      continue;
    }
    const ColumnMap got = t->ops->wireColumns(c.row);
    const schema::Value* v = schema::findColumn(got, QLatin1StringView(c.column));
    // The column must be there even when NULL is expected: a party without a rating writes a NULL
    // rather than leaving the column out.
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(*v, c.expected) << schema::describe(*v).toStdString();
  }
  // Clears the pointer while the local clock still exists, so no later test reads a destroyed
  // object.
  Clock::setCurrent(nullptr);
}

TEST(Wire, TheFirstKeyReadNamesTheFailure) {
  // id first, then the table's own columns, the other sync columns last.
  const auto party = withKeys(syncBase(), {{"business_id", "b"}, {"kind", "customer"}, {"created_at", nullptr}});
  // This row has no id either, yet business_id is the key the failure names.
  const auto purge = nlohmann::ordered_json{{"kind", "ids"}};
  const std::pair<const char*, nlohmann::ordered_json> cases[] = {
      {"name", party}, {"id", withKeys(party, {{"id", nullptr}})}, {"business_id", purge}};
  const std::pair<const TableDef*, const TableDef*> tables = {&PartiesTable::definition(), &HistoryPurgesTable::definition()};
  for (const auto& [key, row] : cases) {
    const TableDef* t = std::string_view(key) == "business_id" ? tables.second : tables.first;
    try {
      t->ops->wireColumns(row);
      ADD_FAILURE() << key;
    } catch (const schema::RowReadError& e) {
      // The colon ends the key, so "id" cannot match a longer key that begins with the same
      // letters.
      EXPECT_TRUE(e.message().startsWith(s(key) + QLatin1Char(':'))) << e.message().toStdString();
    }
  }
}

TEST(Wire, LocalOnlyColumnsStayAbsentOnPull) {
  // The creator is sent with a value and still must not show up among the columns, so its absence
  // comes from the table's rule and not from an empty input. The null under "value" is kept as a
  // NULL, because there it is the setting's own content.
  const auto row = withKeys(syncBase(), {{"user_id", "u"}, {"key", "k"}, {"value", nullptr}, {"created_by", "x"}});
  const ColumnMap got = UserSettingsTable::fromWire(row).toColumns();
  EXPECT_EQ(schema::findColumn(got, QLatin1StringView("created_by")), nullptr);
  EXPECT_EQ(schema::findColumn(got, QLatin1StringView("deleted_by")), nullptr);
  ASSERT_NE(schema::findColumn(got, QLatin1StringView("value")), nullptr);
  EXPECT_TRUE(schema::isNull(*schema::findColumn(got, QLatin1StringView("value"))));
}

// The ordered JSON type keeps its keys as they were inserted, so comparing this list also checks
// the order in which the wire form is written.
std::vector<std::string> keysOf(const nlohmann::ordered_json& j) {
  std::vector<std::string> out;
  for (auto it = j.begin(); it != j.end(); ++it) out.push_back(it.key());
  return out;
}

TEST(Wire, PushedRowForm) {
  const QDateTime t = QDateTime::fromSecsSinceEpoch(1709287200);
  // Creator, deleter, deletion time and server time are all filled, so their absence from the keys
  // below cannot be put down to empty values.
  const UserSetting pref(s("id1"), t, s("creator"), t, t, t, s("deleter"), s("u1"), s("theme"), std::nullopt);
  const auto wire = pref.toWire();
  EXPECT_EQ(keysOf(wire), (std::vector<std::string>{"id", "created_at", "updated_at", "user_id", "key", "value"}));
  // The wire time is UTC with three digits of milliseconds, whatever zone the row's time is held
  // in.
  EXPECT_EQ(wire.at("created_at"), "2024-03-01T10:00:00.000Z");
  EXPECT_TRUE(wire.at("value").is_null());

  const Business b(s("b1"), t, std::nullopt, t, t, std::nullopt, std::nullopt, s("u1"), s("Shop"), std::nullopt, s("PK"),
                   s("PKR"), s("B"), 500, 200, s("{\"whatsapp\":\"1\"}"), std::nullopt, std::nullopt, std::nullopt,
                   std::nullopt, std::nullopt, s("[\"0300\"]"), s("{}"));
  const auto bw = b.toWire();
  // Both balances are set, 500 and 200, yet neither is sent.
  EXPECT_FALSE(bw.contains("lena_paisa"));
  EXPECT_FALSE(bw.contains("dena_paisa"));
  EXPECT_FALSE(bw.contains("server_updated_at"));
  // Phones and settings are kept as JSON text in the row but travel as a real array and object,
  // under names without the _json ending.
  EXPECT_TRUE(bw.at("phones").is_array());
  EXPECT_EQ(bw.at("settings").at("whatsapp"), "1");

  const HistoryPurge h(s("h1"), s("b1"), s("ids"), std::nullopt, std::nullopt, s("[\"e1\",\"e2\"]"), t, std::nullopt);
  const auto hw = h.toWire();
  // The two ends of the range are unset here and still sent as keys.
  EXPECT_EQ(keysOf(hw), (std::vector<std::string>{"id", "business_id", "kind", "from_at", "to_at", "row_ids", "created_at"}));
  EXPECT_EQ(hw.at("row_ids"), nlohmann::ordered_json::array({"e1", "e2"}));
}

// --- definitions as the database takes them ----------------------------------------

TEST(CreateTexts, EqualTheQuotedForms) {
  struct ColumnCase {
    const char* table;
    const char* column;
    const char* sql;
  };
  // The parts of a column follow a fixed order: name, type, NULL or NOT NULL, default, then the
  // check. A date default is an expression in brackets and a text default stands in quotes.
  const ColumnCase columns[] = {
      {"businesses", "id", "\"id\" TEXT NOT NULL"},
      {"businesses", "type", "\"type\" TEXT NULL"},
      {"businesses", "country", "\"country\" TEXT NOT NULL DEFAULT 'PK'"},
      {"business_members", "is_active", "\"is_active\" INTEGER NOT NULL DEFAULT 1 CHECK (\"is_active\" IN (0, 1))"},
      {"businesses", "created_at", "\"created_at\" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER))"},
      {"outbox", "op_group", "\"op_group\" TEXT NULL"},
      {"sync_cursors", "cursor_v2", "\"cursor_v2\" TEXT NULL"},
      {"parties", "shop_name", "\"shop_name\" TEXT NULL"},
      {"parties", "alert_prefs", "\"alert_prefs\" TEXT NULL"},
  };
  for (const auto& c : columns) {
    const TableDef* t = schema::findTable(c.table);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(schema::columnSql(*t->column(c.column)), s(c.sql));
  }
  // An automatic key is declared inside its column, because SQLite accepts AUTOINCREMENT only on
  // an INTEGER PRIMARY KEY column. The other tables name their key in a clause at the end, which
  // also allows a key of two columns.
  const std::pair<const char*, const char*> tables[] = {
      {"outbox",
       "CREATE TABLE IF NOT EXISTS \"outbox\" (\"seq\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
       "\"table_name\" TEXT NOT NULL, \"row_id\" TEXT NOT NULL, \"op\" TEXT NOT NULL DEFAULT 'upsert', "
       "\"payload_json\" TEXT NOT NULL, \"queued_at\" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', "
       "CURRENT_TIMESTAMP) AS INTEGER)), \"attempts\" INTEGER NOT NULL DEFAULT 0, \"last_error\" TEXT NULL, "
       "\"op_group\" TEXT NULL);"},
      {"sync_cursors",
       "CREATE TABLE IF NOT EXISTS \"sync_cursors\" (\"table_name\" TEXT NOT NULL, \"last_pulled_at\" INTEGER NULL, "
       "\"cursor_v2\" TEXT NULL, PRIMARY KEY (\"table_name\"));"},
      {"home_snoozes",
       "CREATE TABLE IF NOT EXISTS \"home_snoozes\" (\"business_id\" TEXT NOT NULL, \"party_id\" TEXT NOT NULL, "
       "\"until\" INTEGER NOT NULL, PRIMARY KEY (\"business_id\", \"party_id\"));"},
      {"app_settings",
       "CREATE TABLE IF NOT EXISTS \"app_settings\" (\"key\" TEXT NOT NULL, \"value\" TEXT NOT NULL, PRIMARY KEY (\"key\"));"},
      {"sync_refusals",
       "CREATE TABLE IF NOT EXISTS \"sync_refusals\" (\"seq\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
       "\"table_name\" TEXT NOT NULL, \"row_id\" TEXT NOT NULL, \"payload_json\" TEXT NOT NULL, \"error\" TEXT NOT NULL, "
       "\"kind\" TEXT NOT NULL DEFAULT 'forbidden', \"refused_at\" INTEGER NOT NULL DEFAULT (CAST(strftime('%s', "
       "CURRENT_TIMESTAMP) AS INTEGER)), \"retried_at\" INTEGER NULL);"},
      // A synchronised table: the seven shared columns first, its own after, the key last.
      {"business_members",
       "CREATE TABLE IF NOT EXISTS \"business_members\" (\"id\" TEXT NOT NULL, \"created_at\" INTEGER NOT NULL DEFAULT "
       "(CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), \"created_by\" TEXT NULL, \"updated_at\" INTEGER NOT NULL "
       "DEFAULT (CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), \"server_updated_at\" INTEGER NULL, \"deleted_at\" "
       "INTEGER NULL, \"deleted_by\" TEXT NULL, \"business_id\" TEXT NOT NULL, \"user_id\" TEXT NOT NULL, \"role\" TEXT "
       "NOT NULL, \"permissions_json\" TEXT NOT NULL DEFAULT '{}', \"is_active\" INTEGER NOT NULL DEFAULT 1 CHECK "
       "(\"is_active\" IN (0, 1)), \"deactivated_at\" INTEGER NULL, PRIMARY KEY (\"id\"));"},
      {"doc_gen_consumed",
       "CREATE TABLE IF NOT EXISTS \"doc_gen_consumed\" (\"id\" TEXT NOT NULL, \"consumed_at\" INTEGER NOT NULL DEFAULT "
       "(CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)), PRIMARY KEY (\"id\"));"},
  };
  for (const auto& [name, sql] : tables) EXPECT_EQ(schema::createTableSql(*schema::findTable(name)), s(sql)) << name;
  // The added column allows NULL, so a table that already has rows can take it without a default.
  EXPECT_EQ(schema::addColumnSql(*schema::findTable("parties"), *schema::findTable("parties")->column("shop_name")),
            s("ALTER TABLE \"parties\" ADD COLUMN \"shop_name\" TEXT NULL;"));
}

// The tables of the database core and of businesses, teams and parties; the history
// checks below look at these alone, so that later tables do not change them.
bool coreOrPartyTable(const char* table) {
  static const std::set<std::string> kTables = {
      "outbox", "sync_refusals", "sync_cursors", "app_settings", "user_settings", "history_purges", "deleted_rows",
      "home_snoozes", "doc_gen_consumed", "businesses", "business_members", "profiles", "action_approvals",
      "parties", "party_phones", "custom_field_defs", "custom_field_values", "sections", "tags", "party_tags",
      "member_tag_assignments", "party_assignments"};
  // The lookup builds a std::string from the pointer, so names are compared by their letters and
  // not by address.
  return kTables.count(table) > 0;
}

TEST(SchemaHistory, VersionsOfTablesColumnsAndIndexes) {
  // Joins table and column into one name and keeps the order of the list, so the comparisons below
  // check the order as well.
  auto names = [](const std::vector<schema::ColumnRef>& refs) {
    QStringList out;
    for (const auto& r : refs)
      if (coreOrPartyTable(r.table->sqlName)) out << s(r.table->sqlName) + QLatin1Char('.') + s(r.column->sqlName);
    return out;
  };
  EXPECT_EQ(names(schema::columnsAddedAt(3)),
            (QStringList{s("businesses.address"), s("businesses.tax_number"), s("businesses.phones_json"), s("parties.whatsapp")}));
  // profiles.signature_url came with version 22, but a database older than 2 gets it with the table.
  EXPECT_EQ(names(schema::columnsAddedAt(22)), QStringList{s("profiles.signature_url")});
  QStringList created;
  for (const auto* t : schema::tablesAddedAt(10))
    if (coreOrPartyTable(t->sqlName)) created << s(t->sqlName);
  EXPECT_EQ(created, (QStringList{s("tags"), s("party_tags"), s("sections"), s("party_assignments")}));
  QStringList idx;
  // An index carries the name of its table, and the filter goes by that name, not by the index's
  // own.
  for (const auto* i : schema::indexesAddedAt(56))
    if (coreOrPartyTable(i->table)) idx << s(i->name);
  EXPECT_EQ(idx, QStringList{s("idx_parties_biz_shop_name")});

  // Joined into one text, so a single search covers every statement of version 1.
  const QString v1 = schema::schemaAt(1).join(QLatin1Char('\n'));
  EXPECT_TRUE(v1.contains(s("CREATE TABLE IF NOT EXISTS \"outbox\"")));
  // The table exists at this version but its later column must not, so a column has to be filtered
  // by its own version and not by that of its table.
  EXPECT_FALSE(v1.contains(s("op_group")));
  EXPECT_FALSE(v1.contains(s("profiles")));
  EXPECT_FALSE(v1.contains(s("\"whatsapp\"")));
  EXPECT_TRUE(v1.contains(s("idx_parties_list")));
  EXPECT_FALSE(v1.contains(s("idx_parties_recent")));

  // A column whose definition a step changed is written as it stood before that step.
  schema::ColumnDef rebuilt{"supplier_party_id", "supplierPartyId", schema::Kind::Text, false, true, nullptr, false,
                            false, false, 56, 57, "TEXT NOT NULL", {}};
  // The definition is nullable today, and the stored text describes it before the step to 57. At
  // 56 the old text is used, and at 57 the SQL is built from the definition again.
  EXPECT_EQ(schema::columnDefinition(rebuilt, 56), s("TEXT NOT NULL"));
  EXPECT_EQ(schema::columnDefinition(rebuilt, 57), s("TEXT NULL"));
}

TEST(AppDbBase, ListsEveryEntityOnceInCreationOrder) {
  MemoryDb db;
  AppDbBase base(db);
  // Asking twice must give the same object, not a fresh one on each call.
  EXPECT_EQ(&base.parties(), &base.parties());
  EXPECT_EQ(base.parties().database(), &db);
  EXPECT_STREQ(base.idxPartiesList().name, "idx_parties_list");
  const auto all = base.allSchemaEntities();
  ASSERT_EQ(all.size(), schema::tables().size() + schema::indexes().size());
  EXPECT_EQ(all.front().name(), s("businesses"));
  // The indexes follow the tables, so the first of them sits at the position equal to the number
  // of tables.
  EXPECT_EQ(all[schema::tables().size()].name(), s("idx_parties_list"));
  // Running the statements in list order on an empty database proves the order itself, since
  // SQLite refuses an index whose table does not exist yet.
  for (const auto& e : all) ASSERT_NO_THROW(db.exec(e.createSql())) << e.name().toStdString();
  // An entry that is neither a table nor an index is refused by name, not dereferenced.
  const SchemaEntity none;
  // An empty entry can still be asked for its name and gives an empty string; only asking for its
  // SQL throws.
  EXPECT_EQ(none.name(), QString());
  try {
    (void)none.createSql();
    ADD_FAILURE() << "created an empty entity";
  } catch (const ArgumentError& e) {
    EXPECT_EQ(e.message(), s("Unknown entity type: SchemaEntity(null)"));
  }
  EXPECT_EQ(all.front().toString(), s("SchemaEntity(table: businesses)"));
}

}  // namespace
}  // namespace qirvane::schematest
