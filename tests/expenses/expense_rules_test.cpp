// The expense book's pure rules: category labels, colours, icons and suggestions, the
// search grammar and scope, the previous period and the report document's texts.
#include <gtest/gtest.h>

#include <QDateTime>

#include "core/l10n/strings.h"
#include "core/theme/icons.h"
#include "features/common/money/expense_category_vocab.h"
#include "features/expenses/expense_query.h"
#include "features/expenses/expense_recurring_pass.h"
#include "features/expenses/expense_report_logic.h"
#include "features/expenses/expense_search.h"

namespace qirvane {
namespace {

// Checks functions that take all they need as arguments: the categories, the language's strings
// and, where a date matters, the current day. No database or screen is involved, and the results
// don't change with the day the tests run. Most tests walk a table of inputs and expected results.
// Here cat() builds a category in memory with just the fields a case cares about, and at(),
// further down, gives the start of a day for the filters and date ranges.
db::ExpenseCategory cat(const QString& id, std::optional<QString> key = std::nullopt,
                        std::optional<QString> name = std::nullopt, std::optional<QString> parent = std::nullopt,
                        bool personal = false, bool hidden = false, std::optional<QString> color = std::nullopt,
                        std::optional<QString> icon = std::nullopt) {
  const QDateTime t = QDateTime::fromSecsSinceEpoch(1'700'000'000);
  return db::ExpenseCategory(id, t, std::nullopt, t, std::nullopt, std::nullopt, std::nullopt, "biz", std::move(key),
                             std::move(parent), std::move(name), std::move(icon), std::move(color), personal, hidden, 0);
}

// Gives six capital digits without the "#". Alpha is lost here, so a test that cares about it must
// check it separately.
QString hex(const QColor& c) { return c.name(QColor::HexRgb).mid(1).toUpper(); }

TEST(ExpenseVocabTest, StableColours) {
  struct Case {
    QString text;
    int index;
  };
  // These indexes are pinned because a category without a colour of its own gets one from its key
  // or id. A change in the hash would recolour such categories.
  for (const auto& c : {Case{"", 0}, Case{"a", 7}, Case{"rent", 1}, Case{"other", 6}}) {
    EXPECT_EQ(expCatStableIndex(c.text), c.index) << c.text.toStdString();
  }
  EXPECT_EQ(hex(expCatColorForKey("a")), "F97316");
  // The key is set, so the id "x1" plays no part.
  EXPECT_EQ(hex(expCatColor(cat("x1", "rent"))), "10B981");
  EXPECT_EQ(hex(expCatColor(cat("x2", "other"))), "14B8A6");
  // Without a key the id decides; an explicit colour wins over both.
  EXPECT_EQ(expCatColor(cat("abc")), expCatColorForKey("abc"));
  EXPECT_EQ(hex(expCatColor(cat("x3", "rent", std::nullopt, std::nullopt, false, false, "#EF4444"))), "EF4444");
  // A long text stays within the 29-bit hash: never a negative index.
  EXPECT_GE(expCatStableIndex(QString(500, QChar(0xFFFF))), 0);
}

TEST(ExpenseVocabTest, HexColours) {
  struct Case {
    std::optional<QString> text;
    std::optional<QString> hex;
  };
  // Spaces around the text, a missing "#" and small letters are accepted. Eight digits hold alpha
  // first, so FF0EA5E9 is the same opaque colour. Blank, malformed and missing texts give no
  // colour rather than a default one.
  const Case cases[] = {
      {"#0ea5e9", "0EA5E9"}, {"0EA5E9", "0EA5E9"}, {"  #0EA5E9 ", "0EA5E9"}, {"FF0EA5E9", "0EA5E9"},
      {"zz", std::nullopt},  {" ", std::nullopt},  {std::nullopt, std::nullopt}, {"#", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = expCatHexColor(c.text);
    // This has to be an ASSERT: the comparison below dereferences the expected value.
    ASSERT_EQ(got.has_value(), c.hex.has_value()) << c.text.value_or("<none>").toStdString();
    if (got) {
      EXPECT_EQ(hex(*got), *c.hex);
      EXPECT_EQ(got->alpha(), 255);
    }
  }
}

TEST(ExpenseVocabTest, Labels) {
  const Strings& en = Strings::english();
  const Strings& ur = Strings::romanUrdu();
  struct Case {
    db::ExpenseCategory category;
    const Strings* strings;
    QString label;
  };
  // The stored name wins when it has something besides spaces, and is trimmed. Otherwise the key
  // is looked up in the given language, and a missing or unknown key falls back to "Other".
  const Case cases[] = {
      {cat("1", "tea", "   "), &en, "Tea"},
      {cat("2"), &en, "Other"},
      {cat("3", "no_such_key"), &en, "Other"},
      {cat("4", "rent", "  Dukan  "), &en, "Dukan"},
      {cat("5", "rent"), &ur, "Kiraya"},
      {cat("6", "utilities"), &ur, "Bills"},  // the same English word in every language
      {cat("7", "stock_loss"), &en, "Stock loss"},
      {cat("8", "loan_loss"), &en, "Loan written off"},
      {cat("9", "masjid"), &ur, "Masjid / chanda"},
  };
  for (const auto& c : cases) EXPECT_EQ(expCatLabel(*c.strings, c.category), c.label) << c.category.id().toStdString();
  const auto food = cat("f", "tea_food");
  const auto tea = cat("t", "tea", std::nullopt, "f");
  EXPECT_EQ(expCatPathLabel(en, tea, &food), QStringLiteral("Food \u203A Tea"));
  // The parent comes from the caller and not from the category's own parent id. Tea still names
  // "f" as its parent here, but with a null parent just its own label is shown.
  EXPECT_EQ(expCatPathLabel(en, tea, nullptr), "Tea");
}

TEST(ExpenseVocabTest, IconCatalogue) {
  EXPECT_EQ(expIconKeys().size(), 149);
  // A set drops repeats, so an equal size means that no key is listed twice.
  EXPECT_EQ(QSet<QString>(expIconKeys().cbegin(), expIconKeys().cend()).size(), 149);
  // Every key draws a vendored glyph, one glyph per key.
  QSet<QString> glyphs;
  for (const auto& k : expIconKeys()) {
    const QString icon = expCatIconOf(k);
    EXPECT_TRUE(IconRegistry::has(icon)) << icon.toStdString();
    glyphs.insert(icon);
  }
  EXPECT_EQ(glyphs.size(), 149);
  struct Case {
    std::optional<QString> key;
    QString icon;
  };
  // Some keys differ from their glyph's name, such as trash and delete. An unknown or missing key
  // gets the general category glyph.
  for (const auto& c : {Case{"store", "outlined/storefront"}, Case{"trash", "outlined/delete"},
                        Case{"bookmark", "outlined/bookmark_border"}, Case{"person", "outlined/person_outline"},
                        Case{"star", "outlined/star_border"}, Case{"bolt", "outlined/bolt"},
                        Case{"nope", "outlined/category"}, Case{std::nullopt, "outlined/category"}}) {
    EXPECT_EQ(expCatIconOf(c.key), c.icon);
  }
  // Six groups of 124 keys, each key in one group only, and 25 keys outside.
  QSet<QString> grouped;
  int total = 0;
  for (const auto& g : expIconGroups()) {
    total += int(g.icons.size());
    for (const auto& k : g.icons) {
      EXPECT_TRUE(expIconKeys().contains(k)) << k.toStdString();
      grouped.insert(k);
    }
  }
  // The sum counts repeats and the set doesn't; both being 124 shows that no key sits in two
  // groups.
  EXPECT_EQ(total, 124);
  EXPECT_EQ(grouped.size(), 124);
  const QStringList ungrouped = expIconsUngrouped();
  // 149 keys less the 124 grouped ones. The first and last are pinned as well because the order is
  // part of the result.
  EXPECT_EQ(ungrouped.size(), 25);
  EXPECT_EQ(ungrouped.first(), "today");
  EXPECT_EQ(ungrouped.last(), "place");
  EXPECT_EQ(expIconGroupLabel(Strings::english(), "home"), "Home & bills");
  EXPECT_EQ(expIconGroupLabel(Strings::english(), "zzz"), "Other");
}

TEST(ExpenseVocabTest, PersonalAndTopPicks) {
  const QList<db::ExpenseCategory> cats{cat("personal", "personal", std::nullopt, std::nullopt, true),
                                        cat("gym", std::nullopt, "Gym", "personal"),
                                        cat("yoga", std::nullopt, "Yoga", "gym"),
                                        cat("orphan", std::nullopt, "Orphan", "missing"), cat("rent", "rent")};
  // Gym carries no personal mark itself but has a personal parent. The rule reaches one level
  // down: yoga, a child of gym, is not included, and neither is the orphan whose parent doesn't
  // exist.
  EXPECT_EQ(personalCategoryIds(cats), (QSet<QString>{"personal", "gym"}));
  QHash<QString, db::ExpenseCategory> byId;
  for (const auto& c : cats) byId.insert(c.id(), c);
  const auto ids = [](const QList<db::ExpenseCategory>& l) {
    QStringList out;
    for (const auto& c : l) out.append(c.id());
    return out;
  };
  // Gym is dropped when its parent is picked too, and kept when it stands alone. An id with no
  // category behind it, like "gone", is skipped.
  EXPECT_EQ(ids(expCatTopPicks({"personal", "gym"}, byId)), QStringList{"personal"});
  EXPECT_EQ(ids(expCatTopPicks({"gym"}, byId)), QStringList{"gym"});
  EXPECT_EQ(ids(expCatTopPicks({"gone", "rent"}, byId)), QStringList{"rent"});
}

TEST(ExpenseVocabTest, ReadyToAdd) {
  const Strings& en = Strings::english();
  // One category in use, one hidden and one personal parent; the trash holds a child of that
  // parent and a category with a known key. Rent is in use and visible, so it isn't offered.
  const QList<db::ExpenseCategory> live{cat("p", "personal", std::nullopt, std::nullopt, true),
                                        cat("e", "electricity", std::nullopt, std::nullopt, false, true, std::nullopt,
                                            "bolt"),
                                        cat("r", "rent")};
  const QList<db::ExpenseCategory> trashed{cat("gym", std::nullopt, "Gym", "p"), cat("m", "medical")};
  const auto all = expCatReadyToAdd(live, true, trashed, "", en);
  // The hidden electricity category is offered itself, not as a new key.
  ASSERT_FALSE(all.isEmpty());
  // Categories that already exist come before the new keys: first the hidden one, then the two
  // from the trash.
  EXPECT_EQ(all[0].category->id(), "e");
  EXPECT_EQ(all[0].icon, "bolt");
  EXPECT_EQ(all[1].category->id(), "gym");
  EXPECT_EQ(all[2].category->id(), "m");
  // Each comparison adds 0 or 1, so these count the suggestions that would create a second
  // electricity or medical category.
  int newElectricity = 0, newMedical = 0;
  for (const auto& s : all) {
    newElectricity += s.key == QStringLiteral("electricity");
    newMedical += s.key == QStringLiteral("medical");
  }
  EXPECT_EQ(newElectricity, 0);
  EXPECT_EQ(newMedical, 0);
  // 13 retired and 26 extra keys, less the two already present.
  EXPECT_EQ(all.size(), 3 + 12 + 25);
  // New suggestions start at index 3. The first and last keys pin their order, and the colour of a
  // new one is worked out from its key.
  EXPECT_EQ(all[3].key, QStringLiteral("salary_dihari"));
  EXPECT_EQ(all[3].icon, "today");
  EXPECT_EQ(all.last().key, QStringLiteral("farm"));
  EXPECT_EQ(all.last().color(), expCatColorForKey("farm"));
  // A viewer without the personal right is not offered the trashed child of personal.
  const auto staff = expCatReadyToAdd(live, false, trashed, "", en);
  // A suggestion for a new key has no category, so that is tested before the id is read.
  for (const auto& s : staff) EXPECT_FALSE(s.category && s.category->id() == "gym");
  EXPECT_EQ(staff.size(), all.size() - 1);
  // The query matches labels, case-insensitively.
  const auto bills = expCatReadyToAdd(live, true, trashed, "  BILL ", en);
  QStringList labels;
  for (const auto& s : bills) labels.append(s.label);
  // The spaces around the query are ignored too. The electricity entry is the hidden category,
  // found by the label its key gives.
  EXPECT_EQ(labels, (QStringList{"Electricity bill", "Gas bill", "Water bill"}));
}

QDateTime at(int y, int m, int d) { return QDate(y, m, d).startOfDay(); }

TEST(ExpenseSearchTest, DayGrammar) {
  const Strings& en = Strings::english();
  const QDateTime now = QDateTime(QDate(2025, 6, 15), QTime(14, 30));
  using R = QList<std::pair<QDateTime, QDateTime>>;
  // A range runs from its first moment up to, but not including, its end. "Today" is 15 June 00:00
  // to 16 June 00:00, whatever the hour of now, and "2024-12" ends where January 2025 starts.
  struct Case {
    QString q;
    R ranges;
  };
  // Two numbers are day and month of the current year, or month and year when one has four digits.
  // Separators can be mixed, as in 1.3-2024. Dates that don't exist, such as 31/02/2024 or month
  // 13, give no range instead of rolling over. A month's name alone means that month this year and
  // last year, this year first, even when it is still ahead like December. Shortened forms such as
  // "ma", "janu" and "sept" are not accepted.
  const Case cases[] = {
      {"today", {{at(2025, 6, 15), at(2025, 6, 16)}}},
      {"yesterday", {{at(2025, 6, 14), at(2025, 6, 15)}}},
      {"31/02/2024", {}},
      {"29/02/2024", {{at(2024, 2, 29), at(2024, 3, 1)}}},
      {"1.3-2024", {{at(2024, 3, 1), at(2024, 3, 2)}}},
      {"5-2024", {{at(2024, 5, 1), at(2024, 6, 1)}}},
      {"05/2024", {{at(2024, 5, 1), at(2024, 6, 1)}}},
      {"2024.05", {{at(2024, 5, 1), at(2024, 6, 1)}}},
      {"2024-12", {{at(2024, 12, 1), at(2025, 1, 1)}}},
      {"13/2024", {}},
      {"2024", {{at(2024, 1, 1), at(2025, 1, 1)}}},
      {"1899", {}},
      {"12/05", {{at(2025, 5, 12), at(2025, 5, 13)}}},
      {"31/04", {}},
      {"12 may", {{at(2025, 5, 12), at(2025, 5, 13)}}},
      {"12 sept", {}},
      {"march", {{at(2025, 3, 1), at(2025, 4, 1)}, {at(2024, 3, 1), at(2024, 4, 1)}}},
      {"mar", {{at(2025, 3, 1), at(2025, 4, 1)}, {at(2024, 3, 1), at(2024, 4, 1)}}},
      {"dec", {{at(2025, 12, 1), at(2026, 1, 1)}, {at(2024, 12, 1), at(2025, 1, 1)}}},
      {"ma", {}},
      {"janu", {}},
      {"rent", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(expenseSearchDayRanges(c.q, en, now), c.ranges) << c.q.toStdString();
  // The words for days come from the strings passed in. "Kal" is read as yesterday.
  EXPECT_EQ(expenseSearchDayRanges("aaj", Strings::romanUrdu(), now), (R{{at(2025, 6, 15), at(2025, 6, 16)}}));
  EXPECT_EQ(expenseSearchDayRanges("kal", Strings::hinglish(), now), (R{{at(2025, 6, 14), at(2025, 6, 15)}}));
}

TEST(ExpenseSearchTest, Scope) {
  const Strings& en = Strings::english();
  const QDateTime now = QDateTime(QDate(2025, 6, 15), QTime(9, 0));
  const QList<db::ExpenseCategory> cats{cat("b", std::nullopt, "Bills"), cat("w", std::nullopt, "Wifi", "b"),
                                        cat("g", std::nullopt, "Gas", "b"), cat("r", "rent")};
  const QDateTime t = QDateTime::fromSecsSinceEpoch(1'700'000'000);
  // The name to search by sits in the member's JSON under "_name". A match gives the user id u7,
  // not the id of the member row, m1.
  const QList<db::BusinessMember> members{
      db::BusinessMember("m1", t, std::nullopt, t, std::nullopt, std::nullopt, std::nullopt, "biz", "u7", "employee",
                         R"({"_name":"Asif Khan"})", true, std::nullopt)};
  // Empty text: the empty scope.
  EXPECT_EQ(resolveExpenseSearch("   ", cats, "u1", members, en, {}, now), ExpenseSearchScope{});
  // A parent found brings its children; a child is found through its path too.
  EXPECT_EQ(resolveExpenseSearch("BILLS", cats, "u1", members, en, {}, now).categoryIds,
            (QSet<QString>{"b", "w", "g"}));
  // A child found by its own name doesn't bring its parent or the other child.
  EXPECT_EQ(resolveExpenseSearch("wifi", cats, "u1", members, en, {}, now).categoryIds, (QSet<QString>{"w"}));
  EXPECT_EQ(resolveExpenseSearch("ls \u203A g", cats, "u1", members, en, {}, now).categoryIds, (QSet<QString>{"g"}));
  EXPECT_EQ(resolveExpenseSearch("asif", cats, "u1", members, en, {}, now).memberIds, (QSet<QString>{"u7"}));
  // "Me" brings in the signed-in user; nobody signed in, nothing.
  EXPECT_EQ(resolveExpenseSearch("me", cats, "u1", members, en, {}, now).memberIds, (QSet<QString>{"u1"}));
  EXPECT_TRUE(resolveExpenseSearch("me", cats, std::nullopt, members, en, {}, now).memberIds.isEmpty());
  const auto dated = resolveExpenseSearch("Today", cats, "u1", members, en, {}, now);
  EXPECT_EQ(dated.dayRanges.size(), 1);
  // Equal texts give equal scopes (the key of the cached queries).
  EXPECT_EQ(resolveExpenseSearch("bills", cats, "u1", members, en, {}, now),
            resolveExpenseSearch(" Bills ", cats, "u1", members, en, {}, now));
}

TEST(ExpenseReportRulesTest, PreviousPeriod) {
  struct Case {
    const char* what;
    std::optional<QDateTime> from, to;
    QString key;
    std::optional<std::pair<QDateTime, QDateTime>> prev;
  };
  // With the key "month" the previous period is the whole calendar month before, so 31 days of
  // March are compared with 28 of February. With "custom" it is the same number of days ending the
  // day before: 1 to 7 March gives 22 to 28 February. If either end is missing there is no
  // previous period.
  const Case cases[] = {
      {"no to", at(2025, 3, 1), std::nullopt, "month", std::nullopt},
      {"no from", std::nullopt, at(2025, 3, 31), "custom", std::nullopt},
      {"march", at(2025, 3, 1), at(2025, 3, 31), "month", std::pair{at(2025, 2, 1), at(2025, 2, 28)}},
      {"january", at(2025, 1, 1), at(2025, 1, 31), "month", std::pair{at(2024, 12, 1), at(2024, 12, 31)}},
      {"week", at(2025, 3, 1), at(2025, 3, 7), "custom", std::pair{at(2025, 2, 22), at(2025, 2, 28)}},
      {"one day", at(2025, 3, 1), at(2025, 3, 1), "custom", std::pair{at(2025, 2, 28), at(2025, 2, 28)}},
  };
  for (const auto& c : cases) {
    ExpenseFilter f;
    f.from = c.from;
    f.to = c.to;
    f.periodKey = c.key;
    f.walletId = QStringLiteral("w1");
    const auto prev = expensePreviousPeriod(f);
    ASSERT_EQ(prev.has_value(), c.prev.has_value()) << c.what;
    if (!prev) continue;
    EXPECT_EQ(*prev->from, c.prev->first) << c.what;
    EXPECT_EQ(*prev->to, c.prev->second) << c.what;
    // Just the dates move. The account filter and the period key stay, so both periods are
    // compared on the same terms.
    EXPECT_EQ(prev->walletId, f.walletId);
    EXPECT_EQ(prev->periodKey, c.key);
  }
  // Growth from zero has no percentage, so the result is empty and not 0, which stands for no
  // change.
  EXPECT_EQ(expenseChangePercent(0, 500), std::nullopt);
  EXPECT_EQ(expenseChangePercent(100, 112), 12);
  EXPECT_EQ(expenseChangePercent(100, 100), 0);
  EXPECT_EQ(expenseChangePercent(200, 199), -1);  // -0.5 rounds away from zero
}

TEST(ExpenseReportRulesTest, SpreadColours) {
  const auto& p = expCatPalette();
  // Two slices with the same colour: the later takes the first palette colour not used
  // by a larger slice or by a fixed slice.
  const QList<QColor> in{p[1], p[1], p[0], QColor(Qt::gray)};
  // The second slice repeats p[1] and takes p[0], the first one free. That the third slice has
  // p[0] as its own colour doesn't reserve it: when its turn comes it is the repeat and moves on
  // to p[2]. Index 3 is fixed and keeps its gray.
  const auto out = spreadDonutColors(in, {3});
  EXPECT_EQ(out[0], p[1]);
  EXPECT_EQ(out[1], p[0]);
  EXPECT_EQ(out[2], p[2]);
  EXPECT_EQ(out[3], QColor(Qt::gray));
  // All ten palette colours used: a repeat keeps its colour.
  QList<QColor> full(p.cbegin(), p.cend());
  // The eleventh colour, with no free one left to take.
  full.append(p[4]);
  EXPECT_EQ(spreadDonutColors(full, {}).last(), p[4]);
}

TEST(ExpenseReportRulesTest, TrendPoints) {
  // The keys are year * 12 + month with months from 1 to 12, so 2024 * 12 + 12 is December 2024.
  // Six months ending in February 2025 start in September 2024, which puts December at index 3.
  // January has no entry and is filled with 0.
  const auto points = expenseTrendPoints(QDate(2025, 2, 10), {{2024 * 12 + 12, 500}, {2025 * 12 + 2, 70}});
  ASSERT_EQ(points.size(), 6);
  EXPECT_EQ(points[0].month, QDate(2024, 9, 1));
  EXPECT_EQ(points[0].label, "Sep");
  EXPECT_EQ(points[3].paisa, 500);
  EXPECT_EQ(points[5].label, "Feb");
  EXPECT_EQ(points[5].paisa, 70);
  EXPECT_EQ(points[4].paisa, 0);
}

TEST(ExpenseReportRulesTest, FileNames) {
  struct Case {
    std::optional<QDateTime> from, to;
    QString name;
  };
  // A missing date is left out along with its dash. A lone start and a lone end are written the
  // same way, so the name doesn't tell which of the two it was.
  const Case cases[] = {
      {std::nullopt, std::nullopt, "expense-report.pdf"},
      {at(2024, 3, 1), std::nullopt, "expense-report-20240301.pdf"},
      {std::nullopt, at(2024, 3, 31), "expense-report-20240331.pdf"},
      {at(2024, 3, 1), at(2024, 3, 31), "expense-report-20240301-20240331.pdf"},
  };
  for (const auto& c : cases) EXPECT_EQ(expenseReportFileName(c.from, c.to), c.name);
}

TEST(ExpenseReportRulesTest, InfoLine) {
  const QDate today(2025, 6, 15);
  ExpenseFilter f;
  EXPECT_EQ(expenseReportPeriodText(f, today), "All time");
  // An open start is written as "Start", while an open end further down is replaced by today's
  // date.
  f.to = at(2025, 6, 1);
  EXPECT_EQ(expenseReportPeriodText(f, today), "Start - 01/06/2025");
  f.to.reset();
  f.from = at(2025, 6, 1);
  EXPECT_EQ(expenseReportPeriodText(f, today), "01/06/2025 - 15/06/2025");

  // Nearly every narrowing is set at once. paidBy and createdBy together give a single "One person
  // only", a maximum without a minimum is enough for "Amount range", and the search text is
  // trimmed before it is quoted.
  ExpenseFilter narrow;
  narrow.categoryIds = {"a", "b"};
  narrow.walletId = QStringLiteral("w");
  narrow.paidBy = QStringLiteral("u1");
  narrow.createdBy = QStringLiteral("u2");
  narrow.maxPaisa = 100;
  narrow.query = QStringLiteral("  rent ");
  narrow.includePersonal = true;
  EXPECT_EQ(expenseNarrowParts(narrow, false),
            (QStringList{"Categories: 2", "One account only", "One person only", "Amount range", "\"rent\"",
                         "Personal included"}));
  // With the flag set, the personal text is dropped here, and further down from expenseInfoParts()
  // as well, even though an amount of 150000 is passed.
  EXPECT_FALSE(expenseNarrowParts(narrow, true).contains("Personal included"));
  EXPECT_TRUE(expenseNarrowParts(ExpenseFilter{}, false).isEmpty());

  const QStringList owner = expenseInfoParts(3, "PKR", ExpenseFilter{}, false, {}, "All time", 150000);
  ASSERT_EQ(owner.size(), 3);
  EXPECT_EQ(owner[0], "Period: All time");
  EXPECT_EQ(owner[1], "3 expenses");
  EXPECT_TRUE(owner[2].startsWith("Personal (not counted): "));
  EXPECT_EQ(expenseInfoParts(3, "PKR", ExpenseFilter{}, true, {}, "All time", 150000).size(), 2);
  EXPECT_EQ(expenseInfoLineText({"a", "b"}), QStringLiteral("a  \u00B7  b"));
}

TEST(ExpenseReportRulesTest, Bars) {
  QList<std::pair<QString, qint64>> ten, eleven;
  for (int i = 0; i < 10; ++i) ten.append({QString::number(i), 100 - i});
  eleven = ten;
  // With x and y there are twelve entries. The first ten stay as they are and the other two become
  // one bar of 5 + 6 = 11.
  eleven.append({"x", 5});
  eleven.append({"y", 6});
  // Exactly ten entries still fit, so no "Other" bar is added.
  EXPECT_EQ(expCatBars(ten, "Other"), ten);
  const auto bars = expCatBars(eleven, "Other");
  ASSERT_EQ(bars.size(), 11);
  EXPECT_EQ(bars.last(), (std::pair<QString, qint64>{"Other", 11}));
  // The pair is the filled and the empty part of a bar and adds up to 100. The filled part is at
  // least 2, so a tiny amount still shows: 1 of 1000 would be 0.1. A largest value of 0 is
  // accepted too. 255 of 1000 is 25.5 and rounds up to 26.
  EXPECT_EQ(expenseBarFlex(0, 0), (std::pair{2, 98}));
  EXPECT_EQ(expenseBarFlex(1, 1000), (std::pair{2, 98}));
  EXPECT_EQ(expenseBarFlex(1000, 1000), (std::pair{100, 0}));
  EXPECT_EQ(expenseBarFlex(255, 1000), (std::pair{26, 74}));
  EXPECT_EQ(expensePercentOf(1, 3), 33);
  // A total of 0 gives 0 percent instead of a division by zero.
  EXPECT_EQ(expensePercentOf(5, 0), 0);
}

TEST(ExpenseQueryTest, SetsIgnoreOrder) {
  QSet<QString> ab, ba;
  // The same five ids go in by opposite orders, which may leave the two sets with different inner
  // layouts.
  for (const char* k : {"a", "b", "c", "d", "e"}) ab.insert(k);
  for (const char* k : {"e", "d", "c", "b", "a"}) ba.insert(k);
  ExpenseQuery one{"biz", {}, 50, ab, ab, {}};
  ExpenseQuery two{"biz", {}, 50, ba, ba, {}};
  EXPECT_EQ(one, two);
  // Equal queries must have equal hashes, or a lookup in a hash table would miss an entry that is
  // there.
  EXPECT_EQ(qHash(one), qHash(two));
  two.limit = 100;
  EXPECT_NE(one, two);
  // The limit is put back so that the last check depends on the set alone.
  two.limit = 50;
  two.hideIds.remove("a");
  EXPECT_NE(one, two);
}

TEST(ExpenseRecurringPassTest, Notices) {
  const Strings& en = Strings::english();
  MaterializeResult none;
  EXPECT_TRUE(repeatingExpenseNotices(en, none, "PKR").isEmpty());
  MaterializeResult one;
  // The three values are the amount in paisa, the expense's id and its label; the id ends up in
  // the notice's route.
  one.created = {{150000, "e1", "Shop rent"}};
  const auto n1 = repeatingExpenseNotices(en, one, "PKR");
  ASSERT_EQ(n1.size(), 1);
  EXPECT_EQ(n1[0].title, "Repeating expense added");
  EXPECT_TRUE(n1[0].body.startsWith(QStringLiteral("Shop rent \u2014 ")));
  EXPECT_EQ(n1[0].route, "/expense/e1");
  MaterializeResult many;
  // Several created expenses share one notice with their number, and it leads to the list because
  // no single expense fits. The skipped ones get a second notice after it, with their labels
  // joined by commas and a route to the repeating expenses.
  many.created = {{100, "e1", "A"}, {200, "e2", "B"}};
  many.skippedLabels = {"Gym", "Net"};
  const auto n2 = repeatingExpenseNotices(en, many, "PKR");
  ASSERT_EQ(n2.size(), 2);
  EXPECT_EQ(n2[0].body, "2 repeating expenses added");
  EXPECT_EQ(n2[0].route, "/expenses");
  EXPECT_EQ(n2[1].title, "Repeating expense not added");
  EXPECT_EQ(n2[1].body, QStringLiteral("Gym, Net: account not found \u2014 open the repeating expense and pick its account"));
  EXPECT_EQ(n2[1].route, "/expenses/recurring");
}

}  // namespace
}  // namespace qirvane
