// The board's derived values, chips, saved setups and filter memory, apart from widgets.
#include <gtest/gtest.h>

#include <QDate>
#include <QTimeZone>

#include "core/l10n/strings.h"
#include "core/util/time_util.h"
#include "core/format/money_format.h"
#include "features/common/khata/khata_board_logic.h"

namespace qirvane {
namespace {

const Strings& en() { return stringsFor(AppLanguage::en); }
QDateTime dayOf(int y, int m, int d) { return localMidnight(QDate(y, m, d)); }
// The odd minute and second matter: rounding 10:47:31 to the nearest five minutes would give
// 10:50, while kbClock must step back to 10:45. The date makes "this month" run from 1 May to 14
// May.
const QDateTime kNow = QDateTime(QDate(2025, 5, 14), QTime(10, 47, 31));

TEST(KhataBoardLogic, AmountsDatesAndClock) {
  struct Case {
    qint64 paisa;
    const char* text;
  };
  // Amounts are in paisa, a hundredth of the unit shown. The pair around a million checks that the
  // short form is chosen after rounding: 999,999.49 stays "999,999", but 999,999.99 rounds up and
  // becomes "1M". For -150, the half in -1.5 goes away from zero, to "-2".
  const Case cases[] = {{1234567, "12,346"},  {123456789, "1.2M"},   {250000000, "2.5M"}, {-150, "-2"},
                        {99999949, "999,999"}, {99999999, "1M"},     {0, "0"},            {90000, "900"}};
  for (const Case& c : cases) EXPECT_EQ(kbAmountShort(c.paisa), QString::fromUtf8(c.text)) << c.paisa;
  EXPECT_EQ(kbTrimNum(2.0), QStringLiteral("2"));
  EXPECT_EQ(kbTrimNum(2.46), QStringLiteral("2.5"));
  EXPECT_EQ(kbDueShort(dayOf(2024, 3, 5)), QStringLiteral("05/03/24"));
  EXPECT_EQ(kbClock(kNow), QDateTime(QDate(2025, 5, 14), QTime(10, 45)));
}

TEST(KhataBoardLogic, MoneyUnderTheBalancesSwitch) {
  struct Case {
    bool canSee, hidden;
    QString mask, expected;
  };
  // The masks have a fixed number of dots, so a hidden amount gives no hint of its size. The plain
  // case takes its expected text from formatPaisa, which keeps this test independent of how
  // currency is written.
  const Case cases[] = {
      {true, false, kbMask4, formatPaisa(123'400, u"PKR")},
      {true, true, kbMask4, QStringLiteral("\u2022  \u2022  \u2022  \u2022")},
      {true, true, kbMask3, QStringLiteral("\u2022  \u2022  \u2022")},
      {false, false, kbMask4, QStringLiteral("\u2014")},
      {false, true, kbMask4, QStringLiteral("\u2014")},  // not allowed outranks hidden
  };
  for (const Case& c : cases)
    EXPECT_EQ(kbMoneyText(123'400, QStringLiteral("PKR"), c.canSee, c.hidden, c.mask), c.expected) << c.canSee << c.hidden;
}

TEST(KhataBoardLogic, SignatureChangesWithTheClockOnlyOnTheCallingList) {
  KhataBoardState st;
  // Five minutes on, 10:52:31 falls in a later step of the clock but on the same day. The ordinary
  // board ignores that and changes at the next midnight; the calling list must notice it.
  const QDateTime later = kNow.addSecs(5 * 60);
  EXPECT_EQ(kbFilterSig(st, kNow), kbFilterSig(st, later));
  EXPECT_NE(kbFilterSig(st, kNow), kbFilterSig(st, QDateTime(QDate(2025, 5, 15), QTime(0, 1))));
  st.filter.due = QStringLiteral("calls");
  EXPECT_NE(kbFilterSig(st, kNow), kbFilterSig(st, later));
  st.query = QStringLiteral("ali");
  // Fixes the order of the leading parts, with the search text first and the due choice third.
  EXPECT_TRUE(kbFilterSig(st, kNow).startsWith(QStringLiteral("ali|all|calls|any|true|")));
}

TEST(KhataBoardLogic, OptionsCarryTheWindowsAndTheParsedBounds) {
  KhataBoardState st;
  st.filter.recChoice = QStringLiteral("month");
  st.filter.discChoice = QStringLiteral("custom");
  // A custom window may be open at one end: without a discFrom partner the upper bound stays
  // empty, yet discountOnly is still set.
  st.filter.discFrom = dayOf(2024, 3, 1);
  // The letters and dash are dropped when the bound is parsed, leaving 12.
  st.khataNoFrom = QStringLiteral("A-12");
  // Entered the wrong way round on purpose. The options swap the bounds, so 90 and 30 come out as
  // at least 30 and at most 90 days.
  st.npFrom = QStringLiteral("90");
  st.npTo = QStringLiteral("30");
  st.filter.npChoice = QStringLiteral("custom");
  const KhataBoardOptions o = kbBoardOptions(st, kNow);
  EXPECT_EQ(o.recoveredFrom, dayOf(2025, 5, 1));
  EXPECT_EQ(o.recoveredTo, dayOf(2025, 5, 14));
  EXPECT_EQ(o.discountFrom, dayOf(2024, 3, 1));
  EXPECT_FALSE(o.discountTo);
  EXPECT_TRUE(o.discountOnly);
  EXPECT_EQ(o.khataNoFrom, 12);
  EXPECT_EQ(o.noPaymentDays, 30);
  EXPECT_EQ(o.noPaymentDaysMax, 90);
  EXPECT_EQ(o.asOf, QDateTime(QDate(2025, 5, 14), QTime(10, 45)));
}

// Reduces the chips to their texts, in the order they are shown, always in English and at kNow.
QStringList labels(const KhataBoardState& st, const QString& createdBy = {}) {
  QStringList out;
  for (const auto& c : kbActiveChips(en(), st, kNow, createdBy)) out << c.label;
  return out;
}

TEST(KhataBoardLogic, ChipLabels) {
  struct Case {
    // Applied to a fresh default state for each case, so no setting leaks from one case to the
    // next.
    std::function<void(KhataBoardState&)> set;
    QStringList expected;
  };
  const Case cases[] = {
      {[](KhataBoardState&) {}, {}},
      {[](KhataBoardState& s) { s.filter.hideSettled = false; }, {QStringLiteral("Settled shown")}},
      {[](KhataBoardState& s) {
         // A sale window brings settled khatas in by itself, so the separate "Settled shown" chip
         // is left out. The discount case below follows the same rule.
         s.filter.hideSettled = false;
         s.filter.saleChoice = QStringLiteral("month");
       },
       {QStringLiteral("Sale · This month")}},
      {[](KhataBoardState& s) {
         // The chip puts reversed bounds in order too, so its wording matches the range that
         // kbBoardOptions produces from the same input.
         s.filter.npChoice = QStringLiteral("custom");
         s.npFrom = QStringLiteral("90");
         s.npTo = QStringLiteral("30");
       },
       {QStringLiteral("No payment received 30-90 days")}},
      {[](KhataBoardState& s) {
         s.filter.npChoice = QStringLiteral("custom");
         // One unreadable bound drops the whole chip, although 30 on its own is a valid number.
         s.npFrom = QStringLiteral("x");
         s.npTo = QStringLiteral("30");
       },
       {}},
      {[](KhataBoardState& s) { s.khataNoFrom = QStringLiteral("A-12"); }, {QStringLiteral("Khata number From 12")}},
      {[](KhataBoardState& s) {
         s.filter.due = QStringLiteral("calls");
         s.filter.callsThrough = dayOf(2025, 5, 13);
         // Hiding late calls adds no chip of its own; the day alone is named.
         s.filter.callsHideLate = true;
       },
       {QStringLiteral("Calling List · 13 May")}},
      {[](KhataBoardState& s) { s.filter.dueFrom = dayOf(2024, 3, 1); }, {QStringLiteral("Due status From 01/03/24")}},
      {[](KhataBoardState& s) {
         s.filter.discChoice = QStringLiteral("custom");
         s.filter.discFrom = dayOf(2024, 3, 1);
         s.filter.discTo = dayOf(2024, 3, 31);
         s.filter.hideSettled = false;
       },
       {QStringLiteral("Discount given · 01/03/24 - 31/03/24")}},
      {[](KhataBoardState& s) {
         s.filter.status = QStringLiteral("owing");
         s.filter.type = QStringLiteral("oneTime");
       },
       {QStringLiteral("To receive"), QStringLiteral("Credit")}},
  };
  for (const Case& c : cases) {
    KhataBoardState st;
    c.set(st);
    EXPECT_EQ(labels(st), c.expected) << c.expected.join(u',').toStdString();
  }
  KhataBoardState mine;
  // The state holds just the id; the name in the chip comes from the caller's argument.
  mine.filter.createdBy = QStringLiteral("owner-1");
  EXPECT_EQ(labels(mine, QStringLiteral("Me")), QStringList{QStringLiteral("Added by: Me")});
  // The phone number stands in when there is no name, with its surrounding spaces trimmed. Text
  // that is not JSON gives no name instead of an error.
  EXPECT_EQ(kbEmployeeName(QStringLiteral("{\"_phone\":\" 0300 \"}")), QStringLiteral("0300"));
  EXPECT_EQ(kbEmployeeName(QStringLiteral("not json")), std::nullopt);
}

TEST(KhataBoardLogic, ChipClearsRunThroughTheModel) {
  KhataBoardState st;
  st.filter.hideSettled = false;
  const auto chips = kbActiveChips(en(), st, kNow, {});
  ASSERT_EQ(chips.size(), 1);
  // The view model is handed pointers to these four, so they are declared before it and outlive
  // it.
  BoundText a, b, c, d;
  KhataFilterVm vm(st.filter, {&a, &b, &c, &d}, dayOf(2025, 5, 14));
  // A chip carries its own undo, run against the view model, so the result is read from vm and not
  // from st.
  chips[0].clear(vm);
  EXPECT_TRUE(vm.hideSettled);
}

TEST(KbExportTemplate, LenientReadingAndRoundTrip) {
  const KbExportTemplate empty = KbExportTemplate::fromJsonText(QStringLiteral("{}"));
  // A template without an id is given a fresh one, 36 characters long like a hyphenated UUID.
  EXPECT_EQ(empty.id.size(), 36);
  EXPECT_EQ(empty.format, QStringLiteral("pdf"));
  EXPECT_EQ(empty.sort, QStringLiteral("recentOpened"));
  EXPECT_FALSE(empty.hideSettled);
  EXPECT_TRUE(empty.callsIncludeNoDue);

  // Each value of the wrong type is passed over by itself and the rest is kept. The strings "no"
  // and "true" are not booleans, so both switches keep their defaults; an empty or unreadable date
  // becomes no date; the 5 in cols and the "x" in customCols are skipped while their neighbours
  // stay.
  const KbExportTemplate odd = KbExportTemplate::fromJsonText(QStringLiteral(
      R"({"callsIncludeNoDue":"no","hideSettled":"true","dueFrom":"","dueTo":"soon","cols":["sr",5,"balance"],)"
      R"("customCols":[{"key":"custom:1"},"x"]})"));
  EXPECT_TRUE(odd.callsIncludeNoDue);
  EXPECT_FALSE(odd.hideSettled);
  EXPECT_FALSE(odd.dueFrom);
  EXPECT_FALSE(odd.dueTo);
  EXPECT_EQ(odd.cols, (QStringList{QStringLiteral("sr"), QStringLiteral("balance")}));
  ASSERT_EQ(odd.customCols.size(), 1);
  EXPECT_EQ(odd.customCols[0].key, QStringLiteral("custom:1"));

  KbExportTemplate t;
  t.id = QStringLiteral("x");
  t.name = QStringLiteral("=Setup");
  t.cols = {QStringLiteral("sr")};
  t.customCols = {{QStringLiteral("Note"), QStringLiteral("custom:1")}};
  t.dueFrom = dayOf(2024, 3, 1);
  // Milliseconds and UTC are both used here, as a date written to whole seconds or in local time
  // would not survive the round trip.
  t.recTo = QDateTime(QDate(2024, 3, 1), QTime(5, 6, 7, 89), Qt::UTC);
  t.groupId = QStringLiteral("g");
  t.callsHideLate = true;
  const KbExportTemplate back = KbExportTemplate::fromJsonText(t.toJsonText());
  EXPECT_EQ(back, t);
  // QDateTime values for the same instant compare equal whatever their time spec, so the spec
  // needs checks of its own.
  EXPECT_EQ(back.recTo->timeSpec(), Qt::UTC);
  EXPECT_EQ(back.dueFrom->timeSpec(), Qt::LocalTime);
  // The order of keys in the text is part of what is tested, not just the values.
  EXPECT_TRUE(t.toJsonText().startsWith(QStringLiteral(R"({"id":"x","name":"=Setup","cols":["sr"],"customCols":[{"key")")));
}

TEST(KbExportTemplate, PresetsListAndSummaries) {
  const auto defaults = visibleKbPresets(en(), {}, {});
  ASSERT_EQ(defaults.size(), 4);
  const QStringList lines{kbPresetSummary(en(), defaults[0]), kbPresetSummary(en(), defaults[1]),
                          kbPresetSummary(en(), defaults[2]), kbPresetSummary(en(), defaults[3])};
  EXPECT_EQ(lines, (QStringList{QStringLiteral("Recovered · Settled shown  ·  Recently changed"),
                                QStringLiteral("Sale · Settled shown  ·  Newest khata first"),
                                QStringLiteral("Calling List  ·  Most days late first"),
                                QStringLiteral("Over 1 month  ·  Most days late first")}));
  KbExportTemplate mine = KbExportTemplate::fromJsonText(QStringLiteral(R"({"id":"own","name":"Mine","sort":"nope"})"));
  KbExportTemplate renamed = defaults[3];
  renamed.name = QStringLiteral("Old ones");
  // Hiding one default leaves three. The renamed one keeps its id, so it replaces its default in
  // place and moves from index 3 to 2; the user's own setup comes after the defaults, although it
  // was passed first.
  const auto shown = visibleKbPresets(en(), {mine, renamed}, {QStringLiteral("def:sales_month")});
  ASSERT_EQ(shown.size(), 4);
  EXPECT_EQ(shown[2].name, QStringLiteral("Old ones"));
  EXPECT_EQ(shown[3].id, QStringLiteral("own"));
  // An unknown sort is described with the same words as recentOpened, the default when reading a
  // template.
  EXPECT_TRUE(kbPresetSummary(en(), mine).endsWith(QStringLiteral("Newest khata first")));
}

TEST(KbExportTemplate, ApplyingAViewKeepsSearchDropsDiscountAndPutsAsideHideSettled) {
  KhataBoardState st;
  st.query = QStringLiteral("ali");
  // A limit grown by scrolling must fall back to the first page, because the view brings a
  // different set of rows.
  st.limit = 450;
  st.filter.discChoice = QStringLiteral("today");
  const auto recovery = defaultKbPresets(en())[0];
  kbApplyTemplate(st, recovery, true);
  EXPECT_EQ(st.query, QStringLiteral("ali"));
  EXPECT_TRUE(st.filter.discChoice.isEmpty());
  // The recovery view shows settled khatas, so the earlier choice to hide them is kept aside.
  EXPECT_EQ(st.filter.savedHideSettled, std::optional<bool>(true));
  EXPECT_EQ(st.sort, QStringLiteral("recentActive"));
  EXPECT_EQ(st.limit, kBoardFirstPage);
  KbExportTemplate unknown = recovery;
  // Set directly on the struct, past the JSON reader, so kbApplyTemplate itself has to refuse the
  // value; the state's sort stays as it was.
  unknown.sort = QStringLiteral("nope");
  kbApplyTemplate(st, unknown, true);
  EXPECT_EQ(st.sort, QStringLiteral("recentActive"));
}

TEST(KbFilterMemory, BelongsToItsUserAndBusiness) {
  KhataBoardState st;
  st.filter.groupId = QStringLiteral("g1");
  st.filter.status = QStringLiteral("owing");
  const KbExportTemplate f = kbCaptureTemplate(st, QStringLiteral("last"), {}, QStringLiteral("pdf"));
  const QString stored = kbFilterMemoryText(QStringLiteral("u1"), QStringLiteral("biz"), f);
  EXPECT_TRUE(kbReadFilterMemory(stored, QStringLiteral("u1"), QStringLiteral("biz")));
  EXPECT_FALSE(kbReadFilterMemory(stored, QStringLiteral("u2"), QStringLiteral("biz")));
  EXPECT_FALSE(kbReadFilterMemory(stored, QStringLiteral("u1"), QStringLiteral("other")));
  // Valid JSON that is not an object is refused as well.
  EXPECT_FALSE(kbReadFilterMemory(QStringLiteral("[1]"), QStringLiteral("u1"), QStringLiteral("biz")));
  // Memory stored without a business can be read under any one, but its group is dropped, since a
  // group id need not exist there; the status means the same everywhere and stays.
  const QString noBiz = kbFilterMemoryText(QStringLiteral("u1"), std::nullopt, f);
  const auto read = kbReadFilterMemory(noBiz, QStringLiteral("u1"), QStringLiteral("biz"));
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->groupId);
  EXPECT_EQ(read->status, QStringLiteral("owing"));
}

}  // namespace
}  // namespace qirvane
