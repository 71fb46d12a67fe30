// Two devices give the same number while apart (a khata's, a product's in its series):
// after they meet, in either order, no two live rows share a number, the one made later
// took the next number of its series on both devices alike, and its history says why.
#include <tuple>

#include <QTimeZone>

#include "core/logs/history_wording.h"
#include "core/l10n/strings.h"
#include "db/tables/edit_logs.h"
#include "db/tables/khatas.h"
#include "db/tables/products.h"

#include "two_devices.h"

namespace qirvane {
namespace unique_numbers {

using test::Device;
using test::TwoDevicesTest;

enum class Order { oneFirst, twoFirst };

// Fixed UTC times five minutes apart, so which row was made later depends neither on the clock of
// the machine nor on the order of the syncs.
const QDateTime kEarlier(QDate(2026, 3, 9), QTime(9, 0), QTimeZone::utc());
const QDateTime kLater(QDate(2026, 3, 9), QTime(9, 5), QTimeZone::utc());

// A row to be written with its number already given. An empty prefix means the series that has
// none.
struct NumberRow {
  QString id;
  qint64 number;
  std::optional<QString> prefix;
};

struct NumberCase {
  const char* what;
  QString table;
  NumberRow onOne, onTwo;  // one's made earlier than two's
  qint64 twoAfter;         // the number two's row holds after the meeting
};

// The expected numbers follow from what is taken: k1 holds khata 1, so two khatas numbered 2 end
// as 2 and 3, while two products numbered 1 end as 1 and 2. Series "ab" and "AB" count as one and
// collide; "A" and "B" do not, so both keep 1. The order of the rows matters, as caseName() and
// the parameter list go by index.
std::vector<NumberCase> numberCases() {
  const auto none = std::optional<QString>();
  return {
      {"both open a khata with the next number", QStringLiteral("khatas"), {QStringLiteral("k-one"), 2, none},
       {QStringLiteral("k-two"), 2, none}, 3},
      {"both make a product with the next number", QStringLiteral("products"), {QStringLiteral("pr-one"), 1, none},
       {QStringLiteral("pr-two"), 1, none}, 2},
      {"a product series told apart by case only is one series", QStringLiteral("products"),
       {QStringLiteral("pr-one"), 1, QStringLiteral("ab")}, {QStringLiteral("pr-two"), 1, QStringLiteral("AB")}, 2},
      {"a product of another series keeps its number", QStringLiteral("products"), {QStringLiteral("pr-one"), 1, QStringLiteral("A")},
       {QStringLiteral("pr-two"), 1, QStringLiteral("B")}, 1},
  };
}

class UniqueNumbersTest : public TwoDevicesTest, public ::testing::WithParamInterface<std::tuple<int, Order>> {
 public:
  // The party comes before the khata that refers to it, and both must reach device two before a
  // test writes its own khata under p1 there.
  void SetUp() override {
    TwoDevicesTest::SetUp();
    party(one, QStringLiteral("p1"), QStringLiteral("Ali"));
    one.db->transaction([&] {
      auto k = db::KhatasCompanion::insert(QStringLiteral("k1"), biz, QStringLiteral("p1"));
      k.khataNo = 1;
      OutboxTx(*one.db).insert<db::KhatasTable>(k);
    });
    converge();
  }

  // Writes the row with a fixed number instead of letting one be chosen, which is how both devices
  // come to hold the same one. Any table but khatas is taken as products.
  void make(Device& d, const QString& table, const NumberRow& r, const QDateTime& at) {
    d.db->transaction([&] {
      if (table == QLatin1String("khatas")) {
        auto k = db::KhatasCompanion::insert(r.id, biz, QStringLiteral("p1"));
        k.khataNo = r.number;
        k.khataNoPrefix = r.prefix;
        k.createdAt = at;
        k.updatedAt = at;
        OutboxTx(*d.db).insert<db::KhatasTable>(k);
      } else {
        // The id is part of the name, so the two products differ in name and clash in their number
        // alone.
        auto p = db::ProductsCompanion::insert(r.id, biz, QStringLiteral("Rice ") + r.id);
        p.productNo = std::optional<qint64>(r.number);
        p.productNoPrefix = r.prefix;
        p.createdAt = at;
        p.updatedAt = at;
        OutboxTx(*d.db).insert<db::ProductsTable>(p);
      }
    });
  }

  // Table and column names cannot be bound as parameters, so they are put into the text; they come
  // from the fixed cases above. The id is bound.
  static qint64 numberOf(Device& d, const QString& table, const QString& id) {
    const QString column = table == QLatin1String("khatas") ? QStringLiteral("khata_no") : QStringLiteral("product_no");
    return query::scalar<qint64>(d.db->connection(), QStringLiteral("SELECT %1 FROM %2 WHERE id = ?").arg(column, table), id);
  }
};

TEST_P(UniqueNumbersTest, TheLaterOfTwoRowsGivenOneNumberTakesTheNextAndSaysWhy) {
  const NumberCase c = numberCases().at(size_t(std::get<0>(GetParam())));
  SCOPED_TRACE(c.what);
  // No sync runs between the two writes, so neither device knows of the other's number.
  make(one, c.table, c.onOne, kEarlier);
  make(two, c.table, c.onTwo, kLater);
  // Each sync is awaited before the next starts, which fixes who arrives first. The outcome must
  // be the same both ways, since the time of making decides.
  if (std::get<1>(GetParam()) == Order::oneFirst) {
    test::await(one.engine->syncNow(), 60000);
    test::await(two.engine->syncNow(), 60000);
  } else {
    test::await(two.engine->syncNow(), 60000);
    test::await(one.engine->syncNow(), 60000);
  }
  // The device that synced first has not yet received what the second one sent.
  converge();
  expectSameRows();
  // False only for the case of two separate series, where 1 stays 1 and no history line may
  // appear.
  const bool renumbered = c.twoAfter != c.onTwo.number;
  for (Device* d : {&one, &two}) {
    EXPECT_EQ(numberOf(*d, c.table, c.onOne.id), c.onOne.number);
    EXPECT_EQ(numberOf(*d, c.table, c.onTwo.id), c.twoAfter);
    const auto lines = query::queryList<db::EditLogsTable>(
        d->db->connection(), QStringLiteral("SELECT * FROM edit_logs WHERE table_name = ? AND row_id = ?"), c.table, c.onTwo.id);
    // ASSERT rather than EXPECT, because lines[0] is read below and must exist.
    ASSERT_EQ(lines.size(), renumbered ? 1 : 0);
    if (renumbered) {
      const QString said = history::historyChange(lines[0], Strings::english());
      EXPECT_TRUE(said.contains(QString::number(c.twoAfter))) << said.toStdString();
      EXPECT_TRUE(said.contains(Strings::english()[Txt::numberGivenTwice])) << said.toStdString();
    }
  }
}

// Names stand in the order of numberCases(); a new case needs an entry here and an index in the
// Values below.
std::string caseName(int i) {
  static const char* names[] = {"Khata", "Product", "ProductSeriesByCase", "ProductOtherSeries"};
  return names[i];
}

// Four cases in two orders make eight tests, each on its own pair of devices.
INSTANTIATE_TEST_SUITE_P(BothOrders, UniqueNumbersTest,
                         ::testing::Combine(::testing::Values(0, 1, 2, 3), ::testing::Values(Order::oneFirst, Order::twoFirst)),
                         [](const ::testing::TestParamInfo<std::tuple<int, Order>>& i) {
                           return caseName(std::get<0>(i.param)) +
                                  (std::get<1>(i.param) == Order::oneFirst ? "OneSyncsFirst" : "TwoSyncsFirst");
                         });

}  // namespace unique_numbers
}  // namespace qirvane
