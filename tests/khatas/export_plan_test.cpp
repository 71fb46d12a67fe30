// The order of an exported khata list and the rows between its khatas: plain,
// grouped by customer, by khata number, and guarantee-linked customers under their
// guarantor, each case written out row by row.
#include <gtest/gtest.h>

#include <QStringList>

#include "features/khatas/khata_export_plan.h"

namespace qirvane {
namespace {

// The tables below fill this by position, so the field order is part of their meaning: {"B", 3,
// 1000, {"A"}} is customer B, khata 3, balance 1000, guaranteed by A. A new field belongs at the
// end, or existing rows would shift.
struct PlanK {
  QString customer;
  qint64 no;
  // Differs from 1000 only in the two-guarantor cases, where it decides which guarantor a customer
  // goes under.
  qint64 balance = 1000;
  QStringList guarantors;  // names; a guarantor's party id is "p" + name
  QString prefix;
};

// Ids are built from the case's own values: entries naming the same customer share one party id,
// and prefix plus number makes the khata id. A case must therefore not repeat a prefix and number,
// or two khatas would share one entry in guarantorLinks.
KhataBoardItem planItem(const PlanK& k) {
  const QDateTime t(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);
  const QString pid = QStringLiteral("p") + k.customer;
  const QString kid = QStringLiteral("k") + k.prefix + QString::number(k.no);
  // An empty prefix is handed over as no prefix, not as an empty string. The same balance goes
  // into both the khata and its party.
  KhataBoardItem i{db::Khata(kid, t, std::nullopt, t, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("b"), pid,
                             QString(), k.no, k.prefix.isEmpty() ? std::nullopt : std::optional<QString>(k.prefix), std::nullopt,
                             std::nullopt, QStringLiteral("open"), t, std::nullopt, std::nullopt, k.balance, true, false, false,
                             std::nullopt),
                   db::Party(pid, t, std::nullopt, t, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("b"),
                             QStringLiteral("customer"), k.customer, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                             std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0,
                             k.balance, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false)};
  return i;
}

// A missing prefix adds nothing: customer B with khata 7 reads "B#7", customer Y with prefix A and
// khata 9 reads "Y#A9".
QString planLabelOf(const KhataBoardItem& i) {
  return i.party.name() + u'#' + i.khata.khataNoPrefix().value_or(QString()) + QString::number(i.khata.khataNo());
}

// Turns each row into one string so that a whole plan compares with a QStringList. Total rows also
// list the numbers of the khatas they hold, as in "sub:B - Total[2,7]", so a total over the wrong
// khatas fails even when its wording is right.
QStringList planRowsText(const KbPlan& plan) {
  QStringList out;
  for (const KbPlanRow& r : plan.rows) {
    QStringList nos;
    for (const auto& i : r.items) nos << QString::number(i.khata.khataNo());
    switch (r.kind) {
      case KbPlanRow::Kind::item: out << planLabelOf(r.item()); break;
      case KbPlanRow::Kind::subtotal: out << QStringLiteral("sub:") + r.text + u'[' + nos.join(u',') + u']'; break;
      case KbPlanRow::Kind::heading: out << QStringLiteral("head:") + r.text; break;
      case KbPlanRow::Kind::guaranteeTotal: out << QStringLiteral("gt:") + r.text + u'[' + nos.join(u',') + u']'; break;
    }
  }
  return out;
}

struct PlanCase {
  const char* name;
  QList<PlanK> khatas;
  // Also read by position: true, false, true, true means grouped, no guarantor blocks, by khata
  // number, with guarantee totals. The last flag governs only the "gt:" rows; "sub:" rows stay
  // without it.
  bool group = true, guarantors = false, byNo = false, totals = true;
  QStringList trashed;  // names
  QStringList expected;
};

TEST(KhataExportPlan, WorkedCases) {
  const PlanK a1{"A", 1}, a2{"A", 2}, d4{"D", 4};
  // The name gives number and guarantor: b3gA is B's khata 3 guaranteed by A.
  const PlanK b3gA{"B", 3, 1000, {"A"}}, c5gA{"C", 5, 1000, {"A"}};
  const PlanK b3gG{"B", 3, 1000, {"Gul"}}, c5gG{"C", 5, 1000, {"Gul"}};
  // Gul has no khata in these cases, so the heading has no item row of its own above it, and B and
  // C leave their places before D for the block. Compare plainBC, where no block is made.
  const QStringList underGul{"D#4", "head:Gul - guarantor of B, C", "B#3", "C#5", "gt:Guaranteeing total[3,5]"};
  const QStringList plainBC{"B#3", "C#5", "D#4"};
  // With two guarantors, B's khata 6 at 900 beats khata 3 at 100, so both of B's khatas go under
  // D, the guarantor on khata 6, and A gets no heading. At 500 each, number 6 beats 3 and A is
  // chosen. For khata keys, "a10" and "A9" share the prefix A and compare as 10 and 9, so A9 comes
  // first; 50 without a prefix precedes both.
  const QList<PlanCase> cases{
      {"plain keeps the order", {{"B", 7}, {"A", 5}, {"B", 2}}, false, false, false, true, {}, {"B#7", "A#5", "B#2"}},
      {"by customer name", {{"B", 7}, {"A", 5}, {"B", 2}}, true, false, false, true, {}, {"A#5", "B#2", "B#7", "sub:B - Total[2,7]"}},
      {"by khata number", {{"B", 7}, {"A", 5}, {"B", 2}}, true, false, true, true, {}, {"B#2", "B#7", "sub:B - Total[2,7]", "A#5"}},
      {"khata keys compare upper-cased prefixes, then numbers",
       {{"X", 10, 1000, {}, "a"}, {"Y", 9, 1000, {}, "A"}, {"Z", 50}}, true, false, true, true, {}, {"Z#50", "Y#A9", "X#a10"}},
      {"guarantor with totals", {a1, a2, b3gA, c5gA, d4}, true, true, false, true, {},
       {"A#1", "A#2", "sub:A - Total[1,2]", "head:A - guarantor of B, C", "B#3", "C#5", "gt:Guaranteeing total[3,5]", "D#4"}},
      {"guarantor without totals", {a1, a2, b3gA, c5gA, d4}, true, true, false, false, {},
       {"A#1", "A#2", "sub:A - Total[1,2]", "head:A - guarantor of B, C", "B#3", "C#5", "D#4"}},
      {"one guaranteed customer has no guarantee total", {a1, a2, b3gA, {"C", 5}, d4}, true, true, false, true, {},
       {"A#1", "A#2", "sub:A - Total[1,2]", "head:A - guarantor of B", "B#3", "C#5", "D#4"}},
      {"guarantor shown without grouping", {d4, b3gA, a1}, false, true, false, true, {},
       {"A#1", "head:A - guarantor of B", "B#3", "D#4"}},
      {"a guarantor with no khatas gets a heading only", {b3gG, c5gG, d4}, true, true, false, true, {}, underGul},
      {"a trashed guarantor gets no block", {b3gG, c5gG, d4}, true, true, false, true, {"Gul"}, plainBC},
      {"a blank guarantor name gets no block", {{"B", 3, 1000, {" "}}, {"C", 5, 1000, {" "}}, d4}, true, true, false, true, {}, plainBC},
      {"two guarantors: under the one of the highest balance",
       {{"A", 1}, {"B", 3, 100, {"A"}}, {"B", 6, 900, {"D"}}, d4}, true, true, false, true, {},
       {"A#1", "D#4", "head:D - guarantor of B", "B#3", "B#6", "sub:B - Total[3,6]"}},
      {"equal balances: the higher khata number decides",
       {{"A", 1}, {"B", 6, 500, {"A"}}, {"B", 3, 500, {"D"}}, d4}, true, true, false, true, {},
       {"A#1", "head:A - guarantor of B", "B#3", "B#6", "sub:B - Total[3,6]", "D#4"}},
      {"a cycle prints once, the first name at its root", {{"Qasim", 2, 1000, {"Pia"}}, {"Pia", 1, 1000, {"Qasim"}}}, true, true,
       false, true, {}, {"Pia#1", "head:Pia - guarantor of Qasim", "Qasim#2"}},
      {"guaranteeing oneself is no guarantee", {{"B", 3, 1000, {"B"}}, a1}, true, true, false, true, {}, {"A#1", "B#3"}},
      {"guarantor chains nest", {{"A", 1}, {"B", 3, 1000, {"A"}}, {"C", 5, 1000, {"B"}}}, true, true, false, true, {},
       {"A#1", "head:A - guarantor of B", "B#3", "head:B - guarantor of C", "C#5"}},
      {"guaranteed customers ordered by khata number", {{"A", 1}, {"Bb", 9, 1000, {"A"}}, {"Cc", 5, 1000, {"A"}}}, true, true,
       true, true, {}, {"A#1", "head:A - guarantor of Cc, Bb", "Cc#5", "Bb#9", "gt:Guaranteeing total[5,9]"}},
  };
  for (const PlanCase& c : cases) {
    SCOPED_TRACE(c.name);
    KbPlanInput in;
    in.groupByCustomer = c.group;
    in.showGuarantorKhatas = c.guarantors;
    in.byKhataNo = c.byNo;
    in.guaranteeTotals = c.totals;
    in.guaranteeTotalLabel = QStringLiteral("Guaranteeing total");
    // The guarantor's name replaces {a} and the guaranteed customers, joined by commas, replace
    // {b}: "A - guarantor of B, C".
    in.guarantorHeading = QStringLiteral("{a} - guarantor of {b}");
    for (const PlanK& k : c.khatas) {
      const KhataBoardItem i = planItem(k);
      in.items << i;
      // The id is made from the trimmed name while the link keeps the name as written, so the
      // blank-name case links to the id "p" with the name " ".
      for (const QString& g : k.guarantors)
        in.guarantorLinks[i.khata.id()] << GuarantorLink{g, QStringLiteral("p") + g.trimmed(), QString()};
    }
    // The pool is the exported list itself, so a guarantor's own khatas are found only if the case
    // lists them.
    if (c.guarantors) in.pool = in.items;
    // Must form the id just as the links do, or the trashed guarantor would not be matched.
    for (const QString& t : c.trashed) in.trashedPartyIds.insert(QStringLiteral("p") + t);
    const KbPlan plan = buildKhataExportPlan(in);
    EXPECT_EQ(planRowsText(plan), c.expected);
    // Every exported khata stands in exactly one item row, in the order given back.
    QStringList itemRows, ordered;
    for (const KbPlanRow& r : plan.rows)
      if (r.kind == KbPlanRow::Kind::item) itemRows << planLabelOf(r.item());
    for (const auto& i : plan.ordered) ordered << planLabelOf(i);
    EXPECT_EQ(ordered, itemRows);
    // Comparing the two lists alone would miss a khata that is dropped from both or repeated in
    // both; the count catches that.
    EXPECT_EQ(itemRows.size(), c.khatas.size());
  }
}

}  // namespace
}  // namespace qirvane
