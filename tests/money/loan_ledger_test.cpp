// The loan arithmetic and the loan reads: balances and totals, late lines by calendar
// day, the board's who-choice, search, the two filters, the person's stored lists, the
// repository's people watches, full create and the write-off written as one action.
#include "money_fixture.h"

#include <QTest>

#include "core/loans/loan_ledger.h"
#include "core/repos/loan_repo.h"
#include "features/common/money/loan_reads.h"
#include "features/loans/loans_screen.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using db::LoanPerson;
using db::LoanTxn;

// The date is in local time, and the default hour of noon keeps it well away from midnight, where
// lateness changes.
QDateTime loanAt(int y, int m, int d, int h = 12) { return QDateTime(QDate(y, m, d), QTime(h, 0)); }

TEST(LoanLedger, BalanceTotalsAndUnknownKinds) {
  // The balance adds the lines by kind: 10000 + 50000 - 20000 - 5000 - 35000 = 0. The adjust and
  // dead lines carry their own sign, while repaid_in is stored positive and subtracted because of
  // its kind.
  const QList<LoanLine> lines{{"opening", 10000}, {"given", 50000}, {"repaid_in", 20000}, {"adjust", -5000},
                              {"dead", -35000}};
  EXPECT_EQ(loanBalanceOf(lines), 0);
  // The opening and given lines make the first total, 10000 + 50000. The repaid_in line and the
  // size of the negative adjust make the second, 20000 + 5000. The write-off enters neither, which
  // is why the totals differ by 35000 although the balance is zero.
  EXPECT_EQ(loanPersonTotals(lines), std::make_pair(qint64(60000), qint64(25000)));
  // Kinds are matched exactly, letter case included. "Given" and "loan" count as zero in the sums
  // and have no wallet direction, rather than passing for a known kind.
  for (const char* odd : {"Given", "loan"}) {
    EXPECT_EQ(loanEffectOf(odd, 700), 0);
    EXPECT_EQ(loanBalanceOf({{odd, 700}}), 0);
    EXPECT_EQ(loanPersonTotals({{odd, 700}}), std::make_pair(qint64(0), qint64(0)));
    EXPECT_FALSE(loanWalletDirectionOf(odd));
  }
  // A write-off can have either sign, as the debt dropped may lie on either side, and the balance
  // takes the amount as it stands.
  EXPECT_EQ(loanBalanceOf({{"dead", 300}}), 300);
  EXPECT_EQ(loanBalanceOf({{"dead", -300}}), -300);
  EXPECT_EQ(loanPersonTotals({{"dead", 300}, {"dead", -300}}), std::make_pair(qint64(0), qint64(0)));
  // Positive balances add up to 500 + 300 = 800 and the negative one gives 200 without its sign. A
  // zero balance changes neither side.
  EXPECT_EQ(loanBoardTotals({500, -200, 0, 300}), std::make_pair(qint64(800), qint64(200)));
  EXPECT_EQ(loanBoardTotals({}), std::make_pair(qint64(0), qint64(0)));
  EXPECT_EQ(*loanWalletDirectionOf("repaid_out"), "out");
  EXPECT_EQ(*loanWalletDirectionOf("taken"), "in");
  // An adjust line corrects the balance without moving money, so the result is empty, just as for
  // an unknown kind.
  EXPECT_FALSE(loanWalletDirectionOf("adjust"));
}

TEST(LoanLedger, LateLinesByCalendarDayAndSide) {
  // This is a plain test without the fixture, so it sets the zone itself. The dates below are
  // local times, and tzset makes the C library read the changed variable.
  qputenv("TZ", "Asia/Karachi");
  tzset();
  const LoanDueLine due{"a", "given", 5000, QDateTime(QDate(2024, 3, 5), QTime(23, 59))};
  // Due today is not late, whatever the hour; the next day it is.
  EXPECT_TRUE(loanOverdueLines({due}, QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59)), 1).isEmpty());
  // Just 61 seconds have passed since the due time, yet the line is late: calendar dates are
  // compared, not elapsed hours.
  EXPECT_EQ(loanOverdueLines({due}, QDateTime(QDate(2024, 3, 6), QTime(0, 0, 1)), 1).size(), 1);
  const LoanDueLine taken{"b", "taken", 2000, loanAt(2024, 3, 1)};
  const QList<LoanDueLine> both{due, taken};
  // Both due dates are past by now, so the sign of the balance alone decides. At +1000 the person
  // owes the shop and the given line is late, at -1000 the shop owes and the taken line is late,
  // and at zero nothing is.
  EXPECT_EQ(loanOverdueLines(both, loanAt(2024, 4, 1), 1000), QList<LoanDueLine>{due});
  EXPECT_EQ(loanOverdueLines(both, loanAt(2024, 4, 1), -1000), QList<LoanDueLine>{taken});
  EXPECT_TRUE(loanOverdueLines(both, loanAt(2024, 4, 1), 0).isEmpty());
}

// Fixture for the loan reads. Writes go through the repository, while people() and lines() fetch
// the stored rows again, so a test must call them after its last write to see the result.
class LoanReadsTest : public test::MoneyFixture {
 protected:
  // The base opens the database, so it has to run before the cursor is set and the repository is
  // built on it.
  void SetUp() override {
    MoneyFixture::SetUp();
    db->setCursor("expense_categories", QDateTime::currentDateTime());
    repo = std::make_unique<LoanRepo>(*db);
  }
  // Reads the row afresh on each call, so the repository gets the person as the last write left
  // it. The id must exist, because the result is dereferenced unchecked.
  LoanPerson person(const QString& id) { return *repo->getPerson(id); }
  QString add(const QString& name, std::optional<QString> phone = std::nullopt) {
    return repo->createPerson("u", "biz", name, phone);
  }
  // Groups the live lines by person. A person without lines has no key in the map, and the query
  // sets no order, so a test must not rely on the order within a list.
  LoanTxnMap lines() {
    LoanTxnMap m;
    for (const auto& t : query::queryList<db::LoanTxnsTable>(
             db->connection(), QStringLiteral("SELECT * FROM loan_txns WHERE deleted_at IS NULL")))
      m[t.loanPersonId()].append(t);
    return m;
  }
  // Live people in no promised order; the tests sort the names themselves or go through a filter
  // that sorts.
  QList<LoanPerson> people() {
    return query::queryList<db::LoanPeopleTable>(db->connection(),
                                                 QStringLiteral("SELECT * FROM loan_people WHERE deleted_at IS NULL"));
  }
  QStringList names(const QList<LoanPerson>& ps) {
    QStringList out;
    for (const auto& p : ps) out << p.name();
    return out;
  }
  // Writes the closing date straight through updatePerson. LoanRepo::setClosed refuses a person
  // whose balance is still open, and the tests need such a person closed.
  void close(const QString& id) {
    db::LoanPeopleCompanion c;
    c.closedAt = std::optional<QDateTime>(loanAt(2024, 1, 1));
    repo->updatePerson("u", c, Payload(), person(id));
  }
  std::unique_ptr<LoanRepo> repo;
};

TEST_F(LoanReadsTest, WhoChoicesAndTheLateCount) {
  // One person for each situation: Get ends at +1000 with a passed due date, Give at -500 without
  // one, Zero has no lines, Shut ends at -500 + 100 = -400 and is closed, and Dead ends at 900 -
  // 200 = 700.
  const QString get = add("Get"), give = add("Give"), zero = add("Zero"), shut = add("Shut"), dead = add("Dead");
  LoanTxnArgs due;
  due.dueDate = loanAt(2024, 3, 1);
  (void)repo->addTxn("u", 1000, "biz", "given", person(get), loanAt(2024, 2, 1), due);
  (void)repo->addTxn("u", 500, "biz", "taken", person(give), loanAt(2024, 2, 1));
  (void)repo->addTxn("u", 500, "biz", "taken", person(shut), loanAt(2024, 2, 1), due);
  (void)repo->addTxn("u", 900, "biz", "given", person(dead), loanAt(2024, 2, 1));
  (void)repo->writeOff("u", "biz", std::nullopt, person(dead), -200, loanAt(2024, 2, 2));
  (void)repo->writeOff("u", "biz", std::nullopt, person(shut), 100, loanAt(2024, 2, 2));
  close(shut);  // a new line reopens a closed person, so close after it
  const auto now = loanAt(2024, 4, 1);
  const auto all = people();
  const auto m = lines();
  // people() promises no order, so the names are sorted and the checks below compare just who was
  // chosen.
  const auto who = [&](LoanWho w) {
    auto n = names(applyLoanWho(all, w, now, m));
    n.sort();
    return n;
  };
  // The closed person is left out of this choice although it is called all.
  EXPECT_EQ(who(LoanWho::all), (QStringList{"Dead", "Get", "Give", "Zero"}));
  // A part write-off does not settle the debt: Dead still owes 700 and stays on this side.
  EXPECT_EQ(who(LoanWho::willGet), (QStringList{"Dead", "Get"}));
  // Shut also has a negative balance, -400, but being closed keeps it out.
  EXPECT_EQ(who(LoanWho::willGive), (QStringList{"Give"}));
  EXPECT_EQ(who(LoanWho::overdue), (QStringList{"Get"}));
  EXPECT_EQ(who(LoanWho::closed), (QStringList{"Shut"}));
  // Here being closed does not matter: whoever has a write-off line is listed, whatever its sign.
  EXPECT_EQ(who(LoanWho::dead), (QStringList{"Dead", "Shut"}));
  // The closed person's late line is not counted.
  EXPECT_EQ(loanOverdueCountOf(all, m, now), (LoanOverdueSummary{1, 1}));
  // The write-off total keeps its sign, so a debt given up by the shop reads as negative.
  EXPECT_EQ(loanDeadTotalFor(m, dead), -200);
  // An id without lines reads as a zero balance instead of failing.
  EXPECT_EQ(loanBalanceFor(m, "nobody"), 0);
  // The stored texts are matched exactly. "GET" in capitals and the unknown word "late" fall back
  // to all, as does a missing value.
  for (auto [text, w] : {std::pair{"GET", LoanWho::all}, {"late", LoanWho::all}, {"give", LoanWho::willGive},
                         {"dead", LoanWho::dead}})
    EXPECT_EQ(loanWhoOf(QString::fromLatin1(text)), w) << text;
  EXPECT_EQ(loanWhoOf(std::nullopt), LoanWho::all);
}

// The board's figures come from one read grouped by person and kind; they match the
// figures worked out line by line, and the late mark follows the balance's side and the
// calendar day.
TEST_F(LoanReadsTest, GroupedBoardFiguresMatchTheLines) {
  struct Line {
    const char* kind;
    qint64 amount;
    std::optional<QDateTime> due;
  };
  // The figures expected for one person: dead is the signed sum of the write-off lines, and late
  // tells whether the balance's side has a line past its day.
  struct Case {
    const char* name;
    QList<Line> lines;
    qint64 balance, dead;
    bool late;
  };
  // The two due times are one minute apart but on different days. Against a now of 1 April, the
  // first is late and the second is due today.
  const QDateTime lastNight(QDate(2024, 3, 31), QTime(23, 59)), midnight(QDate(2024, 4, 1), QTime(0, 0));
  // In the third case 500 - 2000 = -1500, so taken lines decide the late mark, and the late given
  // line is ignored. In the written off case 900 - 200 + 50 = 750 leaves the person owing, so the
  // mark stays, and the write-off total is -200 + 50 = -150.
  const QList<Case> cases{
      {"lent, due yesterday", {{"given", 1000, lastNight}, {"repaid_in", 400, std::nullopt}}, 600, 0, true},
      {"lent, due today", {{"given", 1000, midnight}}, 1000, 0, false},
      {"borrowed, the lent line late", {{"given", 500, lastNight}, {"taken", 2000, std::nullopt}}, -1500, 0, false},
      {"borrowed and late", {{"taken", 2000, lastNight}, {"taken", 100, lastNight}}, -2100, 0, true},
      {"a lowering correction", {{"opening", 3000, std::nullopt}, {"adjust", -500, std::nullopt}}, 2500, 0, false},
      {"written off", {{"given", 900, lastNight}, {"dead", -200, std::nullopt}, {"dead", 50, std::nullopt}}, 750, -150, true},
      {"settled", {{"given", 700, lastNight}, {"repaid_in", 700, std::nullopt}}, 0, 0, false},
  };
  QStringList ids;
  for (const auto& c : cases) {
    ids << add(c.name);
    // A person's lines fall on successive February days starting with the 1st, so the date of the
    // last one equals the number of lines.
    int day = 1;
    for (const auto& l : c.lines) {
      LoanTxnArgs args;
      args.dueDate = l.due;
      ASSERT_TRUE(repo->addTxn("u", l.amount, "biz", l.kind, person(ids.last()), loanAt(2024, 2, day++), args)) << c.name;
    }
  }
  // A deleted line counts nowhere.
  const auto gone = repo->addTxn("u", 99999, "biz", "given", person(ids[0]), loanAt(2024, 3, 20));
  ASSERT_TRUE(gone);
  // The raw update goes around the repository, so both reads must leave the line out by
  // themselves. Counted, it would raise the first balance from 600 to 100599 and move the last
  // date to 20 March.
  db->connection().exec(QStringLiteral("UPDATE loan_txns SET deleted_at = 1 WHERE id = '%1'").arg(*gone));
  const QDateTime now = loanAt(2024, 4, 1);
  const LoanFiguresMap grouped = loanBoardFiguresOn(db->connection(), "biz", now);
  const LoanFiguresMap byLine = loanBoardFiguresOf(lines(), now);
  // The maps are compared whole, which also catches a person found by one read and not by the
  // other.
  EXPECT_EQ(grouped, byLine);
  for (int i = 0; i < cases.size(); ++i) {
    const LoanBoardFigures f = grouped.value(ids[i]);
    EXPECT_EQ(f.balance, cases[i].balance) << cases[i].name;
    EXPECT_EQ(f.deadTotal, cases[i].dead) << cases[i].name;
    EXPECT_EQ(f.late, cases[i].late) << cases[i].name;
    ASSERT_TRUE(f.last) << cases[i].name;
    // The written off case has three lines, so its last date must be 3 February.
    EXPECT_EQ(f.last->date(), QDate(2024, 2, int(cases[i].lines.size()))) << cases[i].name;
  }
  // The indexes follow the order of the cases above: 5 is the written off person and 0 the first
  // one. A case inserted before them shifts these checks.
  EXPECT_TRUE(grouped.value(ids[5]).anyDead);
  EXPECT_FALSE(grouped.value(ids[0]).anyDead);
}

TEST_F(LoanReadsTest, SearchByNameAddressAndPhoneDigits) {
  const QString a = add("Bilal Ahmed");
  db::LoanPeopleCompanion c;
  // The number is stored with its country code and searched below in the local form with spaces.
  // The two share the digits 3001234567 but differ in front of them, so a plain text search would
  // miss it.
  c.whatsapp = std::optional<QString>("+923001234567");
  c.address = std::optional<QString>("Main Bazaar Road");
  repo->updatePerson("u", c, Payload(), person(a));
  add("Other");
  const auto all = people();
  EXPECT_EQ(names(filterLoanPeople(all, "0300 123 4567")), QStringList{"Bilal Ahmed"});
  EXPECT_EQ(names(filterLoanPeople(all, "bazaar")), QStringList{"Bilal Ahmed"});
  EXPECT_EQ(names(filterLoanPeople(all, "BILAL")), QStringList{"Bilal Ahmed"});
  // A search of blanks counts as no search and keeps both people.
  EXPECT_EQ(filterLoanPeople(all, "   ").size(), 2);
}

TEST_F(LoanReadsTest, BoardFilterBoundsAndSorts) {
  // The balances are beta +50000, Alpha -50000, gamma -49999 and delta 0 without lines, chosen to
  // sit on both sides of the bounds used below.
  const QString plus = add("beta"), minus = add("Alpha"), under = add("gamma"), none = add("delta");
  (void)repo->addTxn("u", 50000, "biz", "given", person(plus), loanAt(2024, 3, 5));
  (void)repo->addTxn("u", 50000, "biz", "taken", person(minus), loanAt(2024, 3, 5));
  (void)repo->addTxn("u", 49999, "biz", "taken", person(under), loanAt(2024, 3, 6));
  const auto all = people();
  const auto m = lines();
  const auto now = loanAt(2024, 4, 1);
  const auto run = [&](const LoanFilter& f) { return names(applyLoanFilter(all, f, now, m)); };
  LoanFilter f;
  EXPECT_FALSE(f.active());
  EXPECT_EQ(f.activeCount(), 0);
  // By default the larger balance comes first with its sign ignored. Alpha and beta tie at 50000
  // and follow by name, and the settled person is last.
  EXPECT_EQ(run(f), (QStringList{"Alpha", "beta", "gamma", "delta"}));
  EXPECT_EQ(run(f.copyWith({.hideSettled = true})), (QStringList{"Alpha", "beta", "gamma"}));
  // The bounds are inclusive and look at the size of the balance, so Alpha's -50000 passes a
  // minimum of 50000 and gamma's -49999 fails it.
  EXPECT_EQ(run(f.copyWith({.minPaisa = 50000})), (QStringList{"Alpha", "beta"}));
  EXPECT_EQ(run(f.copyWith({.maxPaisa = 49999})), (QStringList{"gamma", "delta"}));
  // The last day is inclusive: lines of 5 March at noon pass, while gamma's of 6 March does not.
  const LoanFilter dated = f.copyWith({.to = QDate(2024, 3, 5)});
  EXPECT_EQ(run(dated), (QStringList{"Alpha", "beta"}));  // the undated person drops out
  // The latest line comes first, equal dates go by name, and a person without lines goes to the
  // end.
  EXPECT_EQ(run(f.copyWith({.sort = QStringLiteral("recent")})), (QStringList{"gamma", "Alpha", "beta", "delta"}));
  EXPECT_EQ(run(f.copyWith({.sort = QStringLiteral("name")})), (QStringList{"Alpha", "beta", "delta", "gamma"}));
  // Four bounds are set but the count is two, because the two dates count as one choice and the
  // two amounts as another.
  const LoanFilter busy = f.copyWith({.from = QDate(2024, 1, 1), .to = QDate(2024, 2, 1), .minPaisa = 1, .maxPaisa = 9});
  EXPECT_EQ(busy.activeCount(), 2);
  // Fields not named in copyWith keep their value, so emptying a bound needs its own clear flag.
  // With both flags the filter equals the default again.
  EXPECT_EQ(busy.copyWith({.clearDates = true, .clearAmounts = true}), f);
  // Filters that compare equal must hash alike, or they could not serve as keys in a hash.
  EXPECT_EQ(qHash(f.copyWith({.sort = QStringLiteral("name")})), qHash(LoanFilter{}.copyWith({.sort = QStringLiteral("name")})));
  EXPECT_EQ(f.copyWith({.sort = QStringLiteral("name")}).activeCount(), 1);
}

TEST_F(LoanReadsTest, LineFilterSidesPhotosAndSorts) {
  const QString p = add("P");
  LoanTxnArgs photo;
  photo.imagesJson = QStringLiteral("[\"biz/b/entry_photo/x.jpg\"]");
  (void)repo->addTxn("u", 50000, "biz", "given", person(p), loanAt(2024, 3, 5), photo);
  (void)repo->addTxn("u", 300, "biz", "repaid_out", person(p), loanAt(2024, 3, 5));
  (void)repo->addTxn("u", 100, "biz", "opening", person(p), loanAt(2024, 3, 1));
  (void)repo->addTxn("u", -80000, "biz", "dead", person(p), loanAt(2024, 3, 2));
  (void)repo->addTxn("u", 200, "biz", "taken", person(p), loanAt(2024, 3, 3));
  (void)repo->addTxn("u", -50, "biz", "adjust", person(p), loanAt(2024, 3, 4));
  const auto all = lines()[p];
  const auto kinds = [](const QList<LoanTxn>& ts) {
    QStringList k;
    for (const auto& t : ts) k << t.kind();
    return k;
  };
  LoanEntryFilter f;
  // The side follows the effect on the balance, not just the kind: the dead line of -80000 and the
  // adjust of -50 lower it and so count as received, while the opening of 100 counts as gave.
  auto gave = kinds(applyLoanEntryFilter(all, f.copyWith({.side = QStringLiteral("gave")})));
  gave.sort();
  EXPECT_EQ(gave, (QStringList{"given", "opening", "repaid_out"}));
  auto got = kinds(applyLoanEntryFilter(all, f.copyWith({.side = QStringLiteral("received")})));
  got.sort();
  EXPECT_EQ(got, (QStringList{"adjust", "dead", "taken"}));
  EXPECT_EQ(kinds(applyLoanEntryFilter(all, f.copyWith({.withPhoto = true}))), QStringList{"given"});
  // Amounts are ordered by size without the sign, so -80000 comes before 50000.
  EXPECT_EQ(kinds(applyLoanEntryFilter(all, f.copyWith({.sort = QStringLiteral("amount")}))).mid(0, 2),
            (QStringList{"dead", "given"}));
  // Same day: ids (made in order) descending under "recent", ascending under "oldest".
  EXPECT_EQ(kinds(applyLoanEntryFilter(all, f)).mid(0, 2), (QStringList{"repaid_out", "given"}));
  // Of the six lines the two of 5 March are the newest, so in this order they take the last two
  // places, 4 and 5.
  EXPECT_EQ(kinds(applyLoanEntryFilter(all, f.copyWith({.sort = QStringLiteral("oldest")}))).mid(4, 2),
            (QStringList{"given", "repaid_out"}));
  const auto both = f.copyWith({.withPhoto = true, .sort = QStringLiteral("oldest")});
  EXPECT_EQ(both.activeCount(), 2);
  // Setting a side and clearing it again must leave the photo and sort choices untouched.
  EXPECT_EQ(both.copyWith({.side = QStringLiteral("gave")}).copyWith({.clearSide = true}), both);
}

TEST(LoanStoredLists, PhonesAndGuarantors) {
  // Numbers are trimmed before they are compared, so " 0300 " and "0300" become one entry, and
  // blanks are dropped. The first appearance fixes the order.
  EXPECT_EQ(encodeLoanPhones({" 0300 ", "", "0300", "0311"}), "[\"0300\",\"0311\"]");
  // Stored text that is not a JSON array reads as an empty list instead of throwing.
  for (const char* t : {"", "  ", "null", "{}", "not json"}) EXPECT_TRUE(decodeLoanPhones(t).isEmpty()) << t;
  // Unusable items are skipped one by one, so a bad item does not cost the good number beside it.
  EXPECT_EQ(decodeLoanPhones("[1, \" 0300 \", \"\", null]"), QStringList{"0300"});
  // The party id identifies a guarantor: the first name wins for a repeated id, and an entry with
  // a blank id is dropped.
  EXPECT_EQ(encodeLoanGuarantors({{"a", "One"}, {"a", "Two"}, {"  ", "Blank"}}), "[{\"party_id\":\"a\",\"name\":\"One\"}]");
  EXPECT_EQ(encodeLoanGuarantors({}), "[]");
  // A numeric id is turned into text and a null name into an empty one. This is more lenient than
  // the phone list, which drops numbers.
  EXPECT_EQ(decodeLoanGuarantors("[{\"party_id\": 42, \"name\": null}]"), (QList<LoanGuarantor>{{"42", ""}}));
  // An entry without a party id, an item that is not an object and a lone object outside an array
  // give nothing.
  for (const char* t : {"[{\"name\":\"x\"}]", "[\"x\"]", "{\"party_id\":\"a\",\"name\":\"b\"}"})
    EXPECT_TRUE(decodeLoanGuarantors(t).isEmpty()) << t;
  // The quotes in the first name check that the encoder escapes what it writes.
  const QList<LoanGuarantor> round{{"p1", "Ali \"Bhai\""}, {"p2", "Sana"}};
  EXPECT_EQ(decodeLoanGuarantors(encodeLoanGuarantors(round)), round);
  EXPECT_TRUE(loanGuarantorExcludeIds({}, std::nullopt, std::nullopt, {}).isEmpty());
  // The chosen guarantors, the linked party, the person itself and the extra ids are merged into
  // one set.
  EXPECT_EQ(loanGuarantorExcludeIds({{"g", "G"}}, QString("link"), QString("me"), {"twin"}),
            (QSet<QString>{"g", "link", "me", "twin"}));
  EXPECT_EQ(decodeLoanPhotos(QString("[\"a\", 3, \"b\"]")), (QStringList{"a", "b"}));
  EXPECT_TRUE(decodeLoanPhotos(QString("{\"a\":1}")).isEmpty());
}

TEST_F(LoanReadsTest, PeopleWatchAndFullCreate) {
  NewLoanPerson n;
  n.actor = "u";
  n.businessId = "biz";
  n.name = "zed";
  n.fatherName = "Father";
  n.cnic = "35202";
  n.phonesJson = "[\"0311\"]";
  n.guarantorsJson = encodeLoanGuarantors({{"g", "G"}});
  n.extraJson = "[{\"label\":\"Shop\",\"type\":\"text\",\"value\":\"12\"}]";
  n.partyId = "party";
  const QString id = repo->createPerson(n);
  const auto row = person(id);
  EXPECT_EQ(row.fatherName(), QString("Father"));
  EXPECT_EQ(row.cnic(), QString("35202"));
  EXPECT_EQ(row.phonesJson(), "[\"0311\"]");
  EXPECT_EQ(row.guarantorsJson(), n.guarantorsJson);
  EXPECT_EQ(row.extraJson(), n.extraJson);
  EXPECT_EQ(row.partyId(), QString("party"));
  // Counted before more people are added, so the single log row belongs to this create.
  EXPECT_EQ(count("SELECT COUNT(*) FROM edit_logs WHERE table_name = 'loan_people' AND action = 'create'"), 1);
  add("Alpha");
  add("beta");
  auto watch = repo->watchPeople("biz");
  QList<LoanPerson> seen;
  QObject ctx;
  watch->listen(&ctx, [&](const QList<LoanPerson>& rows) { seen = rows; });
  // The rows arrive through the event loop some time after listen, so the test waits for the
  // expected number instead of reading at once.
  ASSERT_TRUE(test::waitFor([&] { return seen.size() == 3; }, 5000));
  // The person named zed was created first and still comes last: the watch sorts by name.
  EXPECT_EQ(names(seen), (QStringList{"Alpha", "beta", "zed"}));
  repo->deletePerson(person(id), "u");
  ASSERT_TRUE(test::waitFor([&] { return seen.size() == 2; }, 5000));
  std::optional<LoanPerson> one;
  // Tells a callback that brought no person from a callback that has not come yet; the empty
  // optional alone could not.
  bool got = false;
  repo->watchPerson(id)->listen(&ctx, [&](const std::optional<LoanPerson>& p) {
    one = p;
    got = true;
  });
  ASSERT_TRUE(test::waitFor([&] { return got; }, 5000));
  ASSERT_TRUE(one);
  EXPECT_TRUE(one->deletedAt());  // trashed rows still come
}

TEST_F(LoanReadsTest, AWriteOffIsWrittenWithItsLossOrNotAtAll) {
  const QString id = add("P");
  (void)repo->addTxn("u", 1000, "biz", "given", person(id), loanAt(2024, 3, 5));
  // The trigger makes the insert of the loss expense fail, so the write-off breaks part of the way
  // through. Nothing of it may remain afterwards.
  db->connection().exec(QStringLiteral(
      "CREATE TEMP TRIGGER boom BEFORE INSERT ON expenses BEGIN SELECT RAISE(ABORT, 'disk'); END"));
  EXPECT_ANY_THROW((void)repo->writeOff("u", "biz", std::nullopt, person(id), -400, loanAt(2024, 3, 6)));
  // The trigger has to go before the second attempt, which would otherwise fail in the same way.
  db->connection().exec(QStringLiteral("DROP TRIGGER boom"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM loan_txns WHERE kind = 'dead'"), 0);
  // The person's balance is part of the same transaction, so it is still 1000 and not 600.
  EXPECT_EQ(person(id).balancePaisa(), 1000);
  // The same call now succeeds, which shows that the failed attempt left nothing in its way: 1000
  // - 400 = 600.
  const auto dead = repo->writeOff("u", "biz", std::nullopt, person(id), -400, loanAt(2024, 3, 6));
  ASSERT_TRUE(dead);
  EXPECT_TRUE(repo->getTxn(*dead)->expenseId());
  EXPECT_EQ(person(id).balancePaisa(), 600);
}

}  // namespace
}  // namespace qirvane
