// The expense filter page: its summaries and amount rule as tables, and the page's
// edits going to the caller at once (dates, a main category with its children, the
// wallet toggle, people, amounts that swap, sort, Clear keeping the search).
#include "wallets/wallet_fixture.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

#include "core/db/queries/social_queries.h"
#include "core/format/date_format.h"
#include "features/common/kit/filter_kit.h"
#include "features/expenses/expense_filter_page.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

// Only id, name and parent differ between these rows; without a parent the row is a main category.
// The fixed time keeps the results independent of the clock.
db::ExpenseCategory fcat(const QString& id, const QString& name, std::optional<QString> parent = std::nullopt) {
  const QDateTime at = QDateTime::fromSecsSinceEpoch(1'700'000'000);
  return db::ExpenseCategory(id, at, std::nullopt, at, std::nullopt, std::nullopt, std::nullopt, "biz", std::nullopt,
                             std::move(parent), name, std::nullopt, std::nullopt, false, false, 0);
}

// The name travels inside the permissions JSON under "_name", where the page's labels find it. It
// is put in unescaped, so a name with a quote or a backslash would break the JSON. The row id
// "m-u2" differs from the user id "u2" on purpose of the checks below, which name people by user
// id.
db::BusinessMember member(const QString& user, const QString& name) {
  const QDateTime at = QDateTime::fromSecsSinceEpoch(1'700'000'000);
  return db::BusinessMember("m-" + user, at, std::nullopt, at, std::nullopt, std::nullopt, std::nullopt, "biz", user,
                            "employee", QStringLiteral("{\"_name\":\"%1\"}").arg(name), true, std::nullopt);
}

TEST(ExpenseFilterRules, SummariesFamiliesAndAmounts) {
  const Strings& s = stringsFor(AppLanguage::en);
  const QDateTime mar5(QDate(2026, 3, 5), QTime(0, 0));
  const QDateTime mar9(QDate(2026, 3, 9), QTime(0, 0));
  // The expected dates come from formatDateShort() itself, so these lines fix the wording around
  // the dates and not the date format.
  EXPECT_EQ(expenseDateSummary(s, std::nullopt, std::nullopt), "");
  EXPECT_EQ(expenseDateSummary(s, mar5, std::nullopt), "From " + formatDateShort(mar5));
  EXPECT_EQ(expenseDateSummary(s, std::nullopt, mar9), "To " + formatDateShort(mar9));
  EXPECT_EQ(expenseDateSummary(s, mar5, mar9), formatDateShort(mar5) + " \u2192 " + formatDateShort(mar9));

  const QList<db::ExpenseCategory> all{fcat("food", "Food"), fcat("tea", "Tea", "food"), fcat("milk", "Milk", "food"),
                                       fcat("rent", "Rent"), fcat("bills", "Bills")};
  QHash<QString, db::ExpenseCategory> byId;
  for (const auto& c : all) byId.insert(c.id(), c);
  struct Case {
    QStringList ids;
    const char* summary;
  } cases[] = {
      {{}, ""},
      {{"food", "milk", "tea"}, "Food"},  // the children of a chosen main category do not count
      {{"rent", "tea"}, "Rent, Tea"},
      {{"bills", "rent", "tea"}, "3 selected"},
  };
  // An id counts only when its parent is not chosen too. "tea" beside "food" disappears, but
  // beside "rent" it is named, as "food" is not in that list. Up to two remaining names are
  // written out; with "bills", "rent" and "tea" three remain and the count takes over.
  for (const Case& c : cases) EXPECT_EQ(expenseCategorySummary(s, c.ids, byId), c.summary) << c.summary;
  // A main category brings its children, while a child stands for itself alone and does not pull
  // in its parent.
  EXPECT_EQ(expenseCategoryFamily(all[0], all), (QSet<QString>{"food", "tea", "milk"}));
  EXPECT_EQ(expenseCategoryFamily(all[1], all), (QSet<QString>{"tea"}));
  // What is offered is the union of the two id lists, in the order of all and not of the lists.
  // "food" is in neither and stays out, even though its child "tea" is offered.
  const auto offered = expenseOfferedCategories(all, {"rent", "tea"}, {"bills"});
  QStringList ids;
  for (const auto& c : offered) ids << c.id();
  EXPECT_EQ(ids, (QStringList{"tea", "rent", "bills"}));

  // The fields hold rupees as typed and the bounds are in paisa, a hundred to the rupee: "12.5"
  // becomes 1250. For "500" and "100" the amounts are 50000 and 10000, so they change places to
  // give a low bound of 10000. Text that is no number sets no bound.
  struct Amounts {
    const char* min;
    const char* max;
    std::optional<qint64> lo, hi;
  } amounts[] = {
      {"500", "100", 10000, 50000},  // swapped
      {"", "100", std::nullopt, 10000},
      {"0", "", std::nullopt, std::nullopt},  // zero is no bound
      {".", "abc", std::nullopt, std::nullopt},
      {"12.5", "12.5", 1250, 1250},
  };
  ExpenseFilter base;
  // A search is set beforehand to show that applying amounts leaves the rest of the filter alone.
  base.query = "rent";
  for (const Amounts& a : amounts) {
    const ExpenseFilter f = expenseFilterWithAmounts(base, a.min, a.max);
    EXPECT_EQ(f.minPaisa, a.lo) << a.min << "|" << a.max;
    EXPECT_EQ(f.maxPaisa, a.hi) << a.min << "|" << a.max;
    EXPECT_EQ(f.query, "rent");
  }

  const QList<db::BusinessMember> staff{member("u2", "Asif")};
  // Nobody chosen gives an empty label, not a dash. The user's own id gives "Me" without being in
  // the staff list, and an id found nowhere gives the dash.
  EXPECT_EQ(expensePersonLabel(s, std::nullopt, "u1", staff), "");
  EXPECT_EQ(expensePersonLabel(s, QString("u1"), "u1", staff), "Me");
  EXPECT_EQ(expensePersonLabel(s, QString("u2"), "u1", staff), "Asif");
  EXPECT_EQ(expensePersonLabel(s, QString("u9"), "u1", staff), "\u2014");
}

class ExpenseFilterPageTest : public test::WalletFixture {
 protected:
  // Filters the page has sent out, in order. last() needs at least one entry, so an edit must come
  // before it is read.
  QList<ExpenseFilter> seen;
  std::optional<db::Wallet> wallet;
  ExpenseFilterInputs inputs() {
    ExpenseFilterInputs in;
    in.categories = {fcat("food", "Food"), fcat("tea", "Tea", "food"), fcat("milk", "Milk", "food"), fcat("rent", "Rent")};
    in.usedCategoryIds = {"food", "tea", "milk"};
    in.currentUserId = QStringLiteral("u1");
    in.members = QList<db::BusinessMember>{member("u2", "Asif")};
    in.filter.query = "chai";
    in.onChange = [this](const ExpenseFilter& f) { seen << f; };
    in.maySeePersonal = true;
    // The account is made once per test: inputs() may be called again, and a test may replace the
    // stored copy before that call.
    if (!wallet) wallet = repo().getWallet(bank("wb", "Meezan"));
    in.wallets = {*wallet};
    return in;
  }
};

TEST_F(ExpenseFilterPageTest, EveryEditGoesOutAtOnce) {
  ExpenseFilterPage page(inputs());
  EXPECT_EQ(page.sectionKeys(),
            (QStringList{"date", "category", "wallet", "paidBy", "createdBy", "amount", "sort", "personal"}));
  // The search "chai" is already set here, yet it counts as no criterion and gives nothing to
  // clear.
  EXPECT_EQ(page.footerText(), "");
  EXPECT_FALSE(page.clearShown());

  // One tap on a main category chooses it with its children; one criterion counts.
  page.pickedCategories({"food", "tea", "milk"});
  ASSERT_EQ(seen.size(), 1);
  // The ids go out sorted, whatever the order of picking: "food", "tea", "milk" becomes "food",
  // "milk", "tea".
  EXPECT_EQ(seen.last().categoryIds, (QStringList{"food", "milk", "tea"}));
  EXPECT_EQ(page.footerText(), "1 filter");
  page.pickedCategories({});
  EXPECT_TRUE(seen.last().categoryIds.isEmpty());

  // The selected wallet chip again returns to "All".
  page.chooseWallet(QStringLiteral("wb"));
  EXPECT_EQ(seen.last().walletId, "wb");
  page.chooseWallet(QStringLiteral("wb"));
  EXPECT_FALSE(seen.last().walletId);

  page.pickPaidBy(QStringLiteral("u2"));
  EXPECT_EQ(seen.last().paidBy, "u2");
  page.pickCreatedBy(QStringLiteral("u1"));
  EXPECT_EQ(seen.last().createdBy, "u1");

  // From 500 and To 100: the filter holds 100 to 500; clearing From leaves the upper bound.
  QTest::keyClicks(page.minField(), "500");
  // While "100" is being typed, "1" and "10" are valid amounts as well, so the bounds change
  // places from the first digit on. The swap therefore has to happen in the filter: exchanging the
  // texts would move the typing into the other field.
  QTest::keyClicks(page.maxField(), "100");
  EXPECT_EQ(seen.last().minPaisa, 10000);
  EXPECT_EQ(seen.last().maxPaisa, 50000);
  page.minField()->selectAll();
  QTest::keyClick(page.minField(), Qt::Key_Backspace);
  EXPECT_FALSE(seen.last().minPaisa);
  EXPECT_EQ(seen.last().maxPaisa, 10000);
  // With From empty there is nothing to swap, so the 100 still standing in To is the upper bound
  // again, 10000 paisa.
  EXPECT_EQ(page.maxField()->text(), "100");

  // copyWith() is given the sort alone; people and the amount bound stay as they were.
  page.set(page.filter().copyWith({.sort = QStringLiteral("biggest")}));
  EXPECT_EQ(seen.last().sort, "biggest");
  EXPECT_TRUE(page.clearShown());

  // Clear keeps only the search and empties the amount fields.
  page.clear();
  EXPECT_FALSE(seen.last().active());
  EXPECT_EQ(seen.last().query, "chai");
  EXPECT_TRUE(page.minField()->text().isEmpty());
  EXPECT_TRUE(page.maxField()->text().isEmpty());
  EXPECT_EQ(page.footerText(), "");
}

// The amount fields keep the currency before the figure while typing; an account's
// ending shows whole after a long name; a click anywhere on the personal row flips it.
TEST_F(ExpenseFilterPageTest, PrefixTailAndThePersonalRow) {
  inputs();  // makes the account
  db->connection().run(QStringLiteral("UPDATE wallets SET account_no_last4 = '4417', name = ? WHERE id = 'wb'"),
                       QStringLiteral("Meezan Bank current account for the shop and the godown"));
  // The row was changed directly in the database, so the copy kept by the fixture is out of date.
  // Without this read inputs() would hand the page the old name and no account ending.
  wallet = repo().getWallet(QStringLiteral("wb"));
  ExpenseFilterPage page(inputs());
  page.resize(420, 900);
  // isVisible() is true only when the parents are shown as well, so the prefix check below needs
  // the page on screen.
  page.show();
  QTest::keyClicks(page.minField(), "500");
  auto* prefix = page.minField()->findChild<QLabel*>(QStringLiteral("fieldPrefix"));
  ASSERT_TRUE(prefix);
  EXPECT_TRUE(prefix->isVisible());
  EXPECT_EQ(prefix->text(), QStringLiteral("Rs "));
  // The text margin must be at least as wide as the prefix, or the figure would run under it.
  EXPECT_GE(page.minField()->textMargins().left(), prefix->width());
  auto* chip = page.findChild<FilterChip*>(QStringLiteral("efWallet_wb"));
  ASSERT_TRUE(chip);
  EXPECT_EQ(chip->tail(), QStringLiteral("\u2022\u2022\u2022\u2022 4417"));
  // The ending is kept apart from the label, so shortening a long name to fit the chip cannot cut
  // it off.
  EXPECT_FALSE(chip->label().contains(u"4417"));
  EXPECT_LE(chip->sizeHint().width(), 240);
  auto* row = page.findChild<QWidget*>(QStringLiteral("efTile_personal"));
  ASSERT_TRUE(row);
  // The click is delivered to the row widget itself, so it is the row that must flip the setting.
  QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(30, row->height() / 2));
  EXPECT_TRUE(seen.last().includePersonal);
}

TEST_F(ExpenseFilterPageTest, SectionsFollowWhatIsOffered) {
  ExpenseFilterInputs in = inputs();
  in.members.reset();
  in.currentUserId.reset();
  in.wallets.clear();
  in.usedCategoryIds.clear();
  in.maySeePersonal = false;
  ExpenseFilterPage page(in);
  // Date, amount and sort depend on no input. The other sections go with what was taken away:
  // people with the members and the current user, wallet and category with their empty lists,
  // personal with the right to see it.
  EXPECT_EQ(page.sectionKeys(), (QStringList{"date", "amount", "sort"}));
  // A chosen category stays offered though nobody used it.
  in.filter.categoryIds = {"rent"};
  ExpenseFilterPage chosen(in);
  EXPECT_TRUE(chosen.sectionKeys().contains("category"));
  // Three criteria.
  ExpenseFilterInputs three = inputs();
  three.filter.from = QDateTime(QDate(2026, 3, 1), QTime(0, 0));
  three.filter.walletId = QStringLiteral("wb");
  three.filter.sort = QStringLiteral("oldest");
  ExpenseFilterPage p3(three);
  // The start date, the wallet and the sort each count as one; the search that inputs() sets does
  // not add a fourth.
  EXPECT_EQ(p3.footerText(), "3 filters");
}

// The people sections follow the business's staff while the page is open: a member
// added then shows as a chip of "Who paid" and "Added by"; with nobody they go.
TEST_F(ExpenseFilterPageTest, PeopleFollowTheStaffWhileOpen) {
  ExpenseFilterInputs in = inputs();
  in.members.reset();
  // With the fixed list reset, staff can reach the page only through this watch. The current user
  // is still set, which alone brings no "paidBy" section.
  in.membersWatch = Phase4Queries(*db).watchEmployees(QStringLiteral("biz"));
  ExpenseFilterPage page(in);
  page.show();
  EXPECT_FALSE(page.sectionKeys().contains("paidBy"));
  db->connection().run(
      QStringLiteral("INSERT INTO business_members (id, business_id, user_id, role, permissions_json, created_at, updated_at) "
                     "VALUES ('m2', 'biz', 'u2', 'employee', '{\"_name\":\"Asif\"}', 0, 0)"));
  // The row is written straight through the connection, so the change is announced by hand for the
  // watch to read again.
  db->announce({QStringLiteral("business_members")});
  ASSERT_TRUE(test::waitFor([&] { return page.findChild<QWidget*>(QStringLiteral("efpaidBy_u2")) != nullptr; }));
  EXPECT_TRUE(page.findChild<QWidget*>(QStringLiteral("efcreatedBy_u2")));
  EXPECT_EQ(page.sectionKeys().filter(QRegularExpression("By$")), (QStringList{"paidBy", "createdBy"}));
  // The row stays in the table and is only marked as deleted; the watch has to leave it out for
  // the section to go.
  db->connection().run(QStringLiteral("UPDATE business_members SET deleted_at = 5 WHERE id = 'm2'"));
  db->announce({QStringLiteral("business_members")});
  EXPECT_TRUE(test::waitFor([&] { return !page.sectionKeys().contains("paidBy"); }));
}

TEST_F(ExpenseFilterPageTest, Looks) {
  ExpenseFilterInputs in = inputs();
  in.filter.from = QDateTime(QDate(2026, 3, 1), QTime(0, 0));
  in.filter.to = QDateTime(QDate(2026, 3, 31), QTime(0, 0));
  in.filter.categoryIds = {"food", "milk", "tea"};
  in.filter.minPaisa = 50000;
  in.filter.sort = QStringLiteral("biggest");
  eachLook([&](QString suffix, QSize size) {
    // The wide look is taken at 460 by 800 instead of 1100 across, and the file name is changed to
    // match the picture's real width.
    suffix.replace(QStringLiteral("_1100"), QStringLiteral("_460"));
    // A new page is built for every look, so nothing is carried over from the one before.
    ExpenseFilterPage page(in);
    page.resize(size.width() == 1100 ? QSize(460, 800) : size);
    page.show();
    settle();
    EXPECT_GT(QFileInfo(test::savePng(&page, "expense_filter_page" + suffix)).size(), 0);
  });
}

}  // namespace
}  // namespace qirvane
