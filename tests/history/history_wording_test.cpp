// The words of one recorded change: titles by table and action, the change line, the
// note line, the detail sheet's lines, the expense filter and the history filters'
// rules (period labels, custom ranges, "Select all").
#include <gtest/gtest.h>

#include "core/l10n/strings.h"
#include "core/logs/history_wording.h"
#include "core/theme/icons.h"
#include "features/history/history_row.h"
#include "features/history/logs_logic.h"

using namespace Qt::StringLiterals;

namespace qirvane {
namespace {

const Strings& en() { return stringsFor(AppLanguage::en); }

// Builds a log in memory, so the wording is tested without a database. The time is fixed at 5
// March 2025, 19:04, and an absent payload is nullopt rather than an empty string.
db::EditLog logOf(const QString& table, const QString& action, std::optional<QString> before,
                  std::optional<QString> after, const QString& rowId = u"r1"_s) {
  const QDateTime at = QDateTime(QDate(2025, 3, 5), QTime(19, 4), Qt::LocalTime);
  return db::EditLog(u"log-"_s + table + action, u"biz"_s, table, rowId, std::nullopt, u"u1"_s, action, before, after, at,
                     at, std::nullopt);
}

// A null before or after means that the log has no payload on that side.
struct TitleCase {
  const char* table;
  const char* action;
  const char* before;
  const char* after;
  const char* title;
};

TEST(HistoryWording, TitlesByTableAndAction) {
  // The payload picks the special titles and the table and action the rest. A party_id key counts
  // even when its value is null, giving "Customer changed". A price must appear in after to give
  // "Price changed". An entry created with no payload reads as a sale. Otherwise the title is the
  // action's word, a dot and the table's name, where "purge" reads as Deleted, "update" as Edited,
  // and the unknown table foo keeps its raw name.
  const TitleCase cases[] = {
      {"entries", "create", nullptr, R"({"type":"gave"})", "Sale"},
      {"entries", "create", nullptr, R"({"type":"received"})", "Payment received"},
      {"entries", "create", nullptr, nullptr, "Sale"},
      {"entries", "delete", nullptr, nullptr, "Entry deleted"},
      {"khatas", "edit", nullptr, R"({"party_id":null,"name":"Corner Shop"})", "Customer changed"},
      {"khatas", "edit", nullptr, R"({"name":"Corner Shop"})", "Khata edited"},
      {"parties", "edit", nullptr, R"({"moved_to":"x"})", "Customer moved out"},
      {"products", "edit", R"({"price_paisa":100})", R"({"price_paisa":150})", "Price changed"},
      {"products", "edit", R"({"price_paisa":100})", R"({"name":"Tea"})", "Product edited"},
      {"guarantees", "edit", nullptr, R"({"status":"accepted"})", "Guarantee accepted"},
      {"guarantees", "edit", nullptr, nullptr, "Guarantor restored"},
      {"wallet_transactions", "create", nullptr, R"({"source":"transfer","direction":"in"})", "Transfer between accounts"},
      {"expenses", "edit", R"({"status":"due"})", R"({"status":"paid"})", "Expense marked paid"},
      {"employees", "restore", nullptr, nullptr, "Restored · Employees"},
      {"foo", "purge", nullptr, nullptr, "Deleted · foo"},
      {"reminders", "delete", nullptr, nullptr, "Deleted · My reminders"},
      {"loan_people", "update", nullptr, nullptr, "Edited · Loans"},
      {"supplier_payments", "create", nullptr, nullptr, "Added · Suppliers"},
  };
  for (const auto& c : cases) {
    // Keeps a missing payload apart from an empty one: a null pointer becomes nullopt.
    const auto opt = [](const char* t) { return t ? std::optional<QString>(QString::fromUtf8(t)) : std::nullopt; };
    const db::EditLog log = logOf(QString::fromLatin1(c.table), QString::fromLatin1(c.action), opt(c.before), opt(c.after));
    EXPECT_EQ(history::historyTitle(log, en()), QString::fromUtf8(c.title)) << c.table << " " << c.action;
  }
}

// The two employee tables and the members table read differently outside English.
TEST(HistoryWording, EmployeesAndMembersHaveTheirOwnWords) {
  // In English the employees and members tables share the word Employees, so a mix-up between them
  // shows only in the other languages.
  const struct {
    const char* table;
    AppLanguage language;
    const char* title;
  } cases[] = {
      {"employees", AppLanguage::ur, "Mulazim"},         {"employee_txns", AppLanguage::ur, "Mulazim"},
      {"employees", AppLanguage::hi, "Employees"},       {"business_members", AppLanguage::ur, "Mulazimeen"},
      {"business_members", AppLanguage::hi, "Staff"},    {"business_members", AppLanguage::en, "Employees"},
  };
  for (const auto& c : cases) {
    const Strings& s = stringsFor(c.language);
    // "restore" has no special title for these tables, so the result is the general form "action ·
    // table". Comparing the end alone leaves the action's translation out of this test.
    const QString title = history::historyTitle(logOf(QString::fromLatin1(c.table), u"restore"_s, std::nullopt, std::nullopt), s);
    EXPECT_TRUE(title.endsWith(u" · "_s + QString::fromUtf8(c.title))) << c.table << " " << title.toStdString();
  }
}

// The two flags go straight to historyChange(): hideAmount leaves out the money and withNote keeps
// the note and description.
struct ChangeCase {
  const char* table;
  const char* action;
  const char* before;
  const char* after;
  bool hideAmount;
  bool withNote;
  const char* line;
};

TEST(HistoryWording, ChangeLines) {
  // Covers what is skipped and how values print. Time stamps, photos and an entry's type give no
  // text, nor does an unchanged field such as b. 50000 to 65000 paisa prints as "Rs 500 -> Rs
  // 650". A moment written as 22:30 UTC keeps its written date, and text that is no date stays as
  // it is. A key missing before prints "-". A deletion lists the old values without the blank
  // note. A before that is an array or not JSON counts as absent.
  const ChangeCase cases[] = {
      {"entries", "edit", R"({"updated_at":"a","photo_url":"x","type":"gave"})", R"({"updated_at":"b","photo_url":"y","type":"received"})",
       false, true, ""},
      {"entries", "edit", R"({"amount_paisa":50000})", R"({"amount_paisa":65000})", false, true, "Amount: Rs 500 -> Rs 650"},
      {"entries", "edit", R"({"amount_paisa":50000})", R"({"amount_paisa":65000})", true, true, ""},
      {"installment_plans", "edit", R"({"due_date":"2024-03-05"})", R"({"due_date":"2024-04-05"})", false, true,
       "First due date: 05/03/2024 -> 05/04/2024"},
      {"x", "edit", R"({"when":"2024-03-05T22:30:00.000Z"})", R"({"when":"abc"})", false, true, "when: 05/03/2024 -> abc"},
      {"x", "edit", R"({})", R"({"low_stock_threshold":5})", false, true, "low stock threshold: - -> 5"},
      {"entries", "delete", R"({"note":"  ","name":"Corner Shop","amount_paisa":1250})", nullptr, false, true,
       "Full name: Corner Shop; Amount: Rs 12.50"},
      {"entries", "create", nullptr, R"({"note":"tea","description":"x"})", false, true, "Note: tea; Description: x"},
      {"entries", "create", nullptr, R"({"note":"tea","description":"x"})", false, false, ""},
      {"entries", "create", R"([1,2])", R"({"note":"tea"})", false, true, "Note: tea"},
      {"entries", "create", "not json", R"({"note":"tea"})", false, true, "Note: tea"},
      {"x", "edit", R"({"opening_paisa":-500,"b":1})", R"({"opening_paisa":-400,"b":1})", false, true, "opening: -Rs 5 -> -Rs 4"},
  };
  for (const auto& c : cases) {
    const auto opt = [](const char* t) { return t ? std::optional<QString>(QString::fromUtf8(t)) : std::nullopt; };
    const db::EditLog log = logOf(QString::fromLatin1(c.table), QString::fromLatin1(c.action), opt(c.before), opt(c.after));
    EXPECT_EQ(history::historyChange(log, en(), c.hideAmount, c.withNote), QString::fromUtf8(c.line)) << c.after;
  }
}

TEST(HistoryWording, KeysFollowTheStoredOrder) {
  // Before's keys first in their written order (not sorted), then after's new ones.
  const db::EditLog log = logOf(u"x"_s, u"edit"_s, uR"({"zeta":1,"alpha":1})"_s, uR"({"zeta":2,"alpha":2,"mid":3})"_s);
  // Qt's QJsonObject returns keys sorted, alpha before zeta, so reading the payloads through one
  // would fail here. The new key mid has no old value and prints "-" for it.
  EXPECT_EQ(history::historyChange(log, en()), u"zeta: 1 -> 2; alpha: 1 -> 2; mid: - -> 3"_s);
}

TEST(HistoryWording, NoteLines) {
  // The arrow appears when an earlier note was changed or emptied: "tea -> -". A note added where
  // there was none, or an empty one, prints alone. With no after payload the old text also prints
  // alone, not as emptied, and a description takes the place of a missing note.
  struct Case {
    const char* before;
    const char* after;
    const char* note;
  } cases[] = {
      {R"({"note":"tea"})", R"({"note":""})", "tea -> -"},
      {R"({"note":""})", R"({"note":"milk"})", "milk"},
      {nullptr, R"({"note":"milk"})", "milk"},
      {R"({"note":"tea"})", R"({"note":"milk"})", "tea -> milk"},
      {R"({"description":"rent"})", nullptr, "rent"},
  };
  for (const auto& c : cases) {
    const auto opt = [](const char* t) { return t ? std::optional<QString>(QString::fromUtf8(t)) : std::nullopt; };
    EXPECT_EQ(history::historyNote(logOf(u"entries"_s, u"edit"_s, opt(c.before), opt(c.after))), QString::fromUtf8(c.note));
  }
}

TEST(HistoryWording, ExpenseRowsAreKeptFromViewersWithoutTheRight) {
  // One expense and one expense category stand between two ordinary rows, so the checks cover both
  // expense tables and the order of what remains.
  const QList<db::EditLog> logs{logOf(u"entries"_s, u"create"_s, {}, {}, u"e1"_s),
                                logOf(u"expenses"_s, u"create"_s, {}, {}, u"x1"_s),
                                logOf(u"expense_categories"_s, u"create"_s, {}, {}, u"c1"_s),
                                logOf(u"khatas"_s, u"edit"_s, {}, {}, u"k1"_s)};
  const auto ids = [](const QList<db::EditLog>& l) {
    QStringList out;
    for (const auto& r : l) out << r.rowId();
    return out;
  };
  // With the right and nothing hidden, the list comes back whole and in its order.
  EXPECT_EQ(ids(history::visibleExpenseLogs(logs, true, QSet<QString>{})), (QStringList{u"e1"_s, u"x1"_s, u"c1"_s, u"k1"_s}));
  EXPECT_EQ(ids(history::visibleExpenseLogs(logs, false, QSet<QString>{})), (QStringList{u"e1"_s, u"k1"_s}));
  // A missing set of hidden ids counts as no right, even with the flag true: while it is unknown
  // what to hide, the expense rows stay out. An empty set, as in the first check, hides nothing.
  EXPECT_EQ(ids(history::visibleExpenseLogs(logs, true, std::nullopt)), (QStringList{u"e1"_s, u"k1"_s}));
  // With a set, just the named ids go: c1 is dropped and the expense x1 stays.
  EXPECT_EQ(ids(history::visibleExpenseLogs(logs, true, QSet<QString>{u"c1"_s})), (QStringList{u"e1"_s, u"x1"_s, u"k1"_s}));
}

TEST(HistoryWording, DetailSheetLinesAndStamps) {
  // Only a moment field changed: no line.
  EXPECT_TRUE(history::historyFieldLines(logOf(u"entries"_s, u"edit"_s, uR"({"updated_at":"a"})"_s, uR"({"updated_at":"b"})"_s), en())
                  .isEmpty());
  // A value given in after is shown even though the action is a deletion, and the stored word
  // "cancelled" is printed as a label with a capital.
  const auto lines = history::historyFieldLines(logOf(u"installment_plans"_s, u"delete"_s, {}, uR"({"status":"cancelled"})"_s), en());
  ASSERT_EQ(lines.size(), 1);
  EXPECT_EQ(lines[0].label, u"Status"_s);
  EXPECT_EQ(lines[0].newText, u"Cancelled"_s);
  const auto money = history::historyFieldLines(
      logOf(u"entries"_s, u"edit"_s, uR"({"amount_paisa":1250,"payment_type":"cash_drawer"})"_s, uR"({"amount_paisa":-500,"payment_type":"cash"})"_s), en());
  // Stops here on a wrong count, since the lines below are read by position.
  ASSERT_EQ(money.size(), 2);
  EXPECT_EQ(money[0].oldText, u"Rs 12.50"_s);
  // The sheet writes a negative amount with the true minus sign, U+2212, while the change line
  // uses a plain hyphen: -500 paisa is "-Rs 5" there.
  EXPECT_EQ(money[0].newText, u"\u2212Rs 5"_s);
  EXPECT_EQ(money[1].label, u"Payment Type"_s);
  EXPECT_EQ(money[1].oldText, u"Cash Drawer"_s);

  // These stamps carry a comma after the date, unlike those of the PDF. Midnight and noon both
  // print 12: 0:05 is 12:05 AM and 12:30 is 12:30 PM.
  struct Stamp {
    int h, m;
    const char* text;
  } stamps[] = {{0, 5, "05/03/2025, 12:05 AM"}, {12, 30, "05/03/2025, 12:30 PM"}, {23, 59, "05/03/2025, 11:59 PM"}};
  for (const auto& st : stamps)
    EXPECT_EQ(history::historyStamp(QDateTime(QDate(2025, 3, 5), QTime(st.h, st.m), Qt::LocalTime)), QString::fromLatin1(st.text));
  // The short form keeps the date with a two-digit year and drops the time.
  EXPECT_EQ(history::historyStampShort(QDateTime(QDate(2025, 3, 5), QTime(1, 0), Qt::LocalTime)), u"05/03/25"_s);
  EXPECT_EQ(history::historyByLabel(u"loan_people"_s, u"update"_s, en()), u"Edited by"_s);
  // Invoices have their own verb: a "create" reads as Generated by.
  EXPECT_EQ(history::historyByLabel(u"invoice"_s, u"create"_s, en()), u"Generated by"_s);
}

TEST(HistoryWording, RowDiffAndRoutes) {
  // The account is present before and missing after, so its change ends in a dash, while the
  // amount has both sides and gives a pair.
  const auto d = history::historyDiff(Payload::parse(uR"({"amount_paisa":50000,"account":"Cash"})"_s),
                                      Payload::parse(uR"({"amount_paisa":65000})"_s));
  ASSERT_TRUE(d.amountChange);
  EXPECT_EQ(d.amountChange->first, u"Rs 500"_s);
  EXPECT_EQ(d.amountChange->second, u"Rs 650"_s);
  ASSERT_TRUE(d.accountChange);
  EXPECT_EQ(d.accountChange->second, u"—"_s);
  // With no earlier payload there is nothing to compare, so the amount comes as plainAmount.
  EXPECT_EQ(history::historyDiff(std::nullopt, Payload::parse(uR"({"amount_paisa":65000})"_s)).plainAmount, u"Rs 650"_s);

  // A lookup from entry id to khata id that finds nothing, as for an entry no longer on the
  // device. The routes below must therefore come from the log alone.
  const auto none = [](const QString&) -> std::optional<QString> { return std::nullopt; };
  // An entry gone from this device still opens the ledger its log names.
  EXPECT_EQ(historyRoute(logOf(u"entries"_s, u"edit"_s, uR"({"khata_id":"k9"})"_s, std::nullopt, u"e1"_s), none),
            u"/ledger/k9?fk=entry&fid=e1"_s);
  // Neither the log nor the lookup names a khata, so there is no ledger to open and no route.
  EXPECT_FALSE(historyRoute(logOf(u"entries"_s, u"edit"_s, std::nullopt, std::nullopt, u"e1"_s), none));
  // fid is the log's row id, l1, not the guarantor's party id g.
  EXPECT_EQ(historyRoute(logOf(u"khata_guarantors"_s, u"delete"_s, uR"({"khata_id":"k1","guarantor_party_id":"g"})"_s, {}, u"l1"_s), none),
            u"/ledger/k1?fk=guarantor&fid=l1"_s);
  EXPECT_EQ(historyRoute(logOf(u"reminders"_s, u"edit"_s, {}, {}, u"m1"_s), none), u"/reminder/m1"_s);
  // The customer comes from the payload and fills both the path and fid; the row's own id is not
  // used.
  EXPECT_EQ(historyRoute(logOf(u"cost_corrections"_s, u"create"_s, {}, uR"({"party_id":"p1"})"_s), none),
            u"/customer/p1?fk=party&fid=p1"_s);
}

// Every key and every fallback draws a mark the program ships, in its own colour.
TEST(HistoryWording, RowMarksByKeyAndAction) {
  using T = history::HistoryTone;
  // A known key decides the colour whatever the action: "sale" and "payment" are both created, yet
  // one is red and the other green. With an empty key the action decides: create is green, update
  // amber and purge red.
  const struct {
    const char* key;
    const char* action;
    T tone;
    const char* icon;
  } cases[] = {
      {"sale", "create", T::red, "outlined/sell"},
      {"payment", "create", T::green, "outlined/payments"},
      {"customer_moved_in", "create", T::blue, "outlined/drive_file_move"},
      {"customer_copied_in", "create", T::blue, "outlined/copy_all"},
      {"guarantor_removed", "delete", T::red, "outlined/person_remove"},
      {"plan_cancelled", "edit", T::red, "round/event_busy"},
      {"khata_restored", "restore", T::blue, "outlined/history"},
      {"", "create", T::green, "round/add_circle_outline"},
      {"", "update", T::amber, "outlined/edit"},
      {"", "purge", T::red, "outlined/delete"},
  };
  for (const auto& c : cases) {
    const auto v = history::historyVisual(QString::fromLatin1(c.key), QString::fromLatin1(c.action));
    EXPECT_EQ(v.tone, c.tone) << c.key << "/" << c.action;
    EXPECT_EQ(v.icon, QString::fromLatin1(c.icon)) << c.key << "/" << c.action;
    // A misspelt icon name could match the table above and still have no picture behind it, so the
    // registry is asked as well.
    EXPECT_TRUE(IconRegistry::has(v.icon)) << c.icon;
  }
}

TEST(HistoryFilters, CustomRangesLabelsAndSelectAll) {
  const QDate today(2025, 6, 11);
  // A range with no start begins on 1 January 2020.
  EXPECT_EQ(logsRangeFromFields(std::nullopt, QDate(2025, 3, 5), today), std::make_pair(QDate(2020, 1, 1), QDate(2025, 3, 5)));
  // The end lies before the start, so it is moved up to it: 10 March to 1 March becomes the single
  // day 10 March.
  EXPECT_EQ(logsRangeFromFields(QDate(2025, 3, 10), QDate(2025, 3, 1), today), std::make_pair(QDate(2025, 3, 10), QDate(2025, 3, 10)));
  LogsFilters f;
  f.period = LogPeriod::custom;
  f.customTo = QDate(2025, 3, 5);
  // With an end date alone the label says "To" and does not show the start that the range would
  // fall back to.
  EXPECT_EQ(logsPeriodLabel(en(), f, f.period), u"To 05/03/2025"_s);
  f.customFrom = QDate(2025, 1, 1);
  f.customTo = QDate(2025, 1, 31);
  f.tables = QStringList{u"cost_corrections"_s};
  // The strip joins the period and the chosen table's name; nullopt and the empty list add nothing
  // to it.
  EXPECT_EQ(logsStripText(en(), f, std::nullopt, {}), u"01/01/2025 – 31/01/2025 · Rate corrections"_s);
  f.tables = QStringList{u"products"_s};
  EXPECT_TRUE(logsFiltersActive(f));
  // An unknown name gives no period rather than a default, while "last7" is accepted as another
  // name for thisWeek.
  EXPECT_EQ(logPeriodFromName(u"weekly"_s), std::nullopt);
  EXPECT_EQ(logPeriodFromName(u"last7"_s), LogPeriod::thisWeek);
  // The strip's close keeps the picked dates.
  const LogsFilters cleared = logsClearedFilters(f);
  // The dates are still stored after the close but no longer count as an active filter.
  EXPECT_FALSE(logsFiltersActive(cleared));
  EXPECT_EQ(cleared.customFrom, QDate(2025, 1, 1));

  // Five rows picked by hand and five different filtered rows: the press selects the five filtered.
  const QStringList hand{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s};
  const QStringList filtered{u"f"_s, u"g"_s, u"h"_s, u"i"_s, u"j"_s};
  // Both lists hold five ids, so comparing counts would take the filtered rows as already selected
  // and clear them. The ids themselves must be compared.
  EXPECT_EQ(logsSelectAll(hand, filtered), filtered);
  // When the selection already equals the filtered rows, the same press clears it.
  EXPECT_TRUE(logsSelectAll(filtered, filtered).isEmpty());
  EXPECT_TRUE(logsSelectAll({}, {}).isEmpty());

}

}  // namespace
}  // namespace qirvane
