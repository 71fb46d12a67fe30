#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "features/parties/customer_detail_screen.h"
#include "parties/parties_fixture.h"
#include "support/time_zone.h"

namespace qirvane {
namespace {

using test::settle;

class CustomerTabsTest : public ::testing::Test {
 protected:
  void khata(const QString& id, qint64 no, qint64 balance, const QString& name = "Khata", const QString& desc = {}) {
    f.db->connection().run("INSERT INTO khatas (id, business_id, party_id, name, khata_no, description, balance_paisa, opened_at, created_at, updated_at) "
                           "VALUES (?, 'b1', ?, ?, ?, ?, ?, ?, 0, ?)",
                           id, party, name, no, desc.isEmpty() ? QVariant() : QVariant(desc), balance, qint64(1'735'700'000), no);
  }
  db::Khata row(const QString& id) {
    return *query::queryOne<db::KhatasTable>(f.db->connection(), "SELECT * FROM khatas WHERE id = ?", id);
  }
  test::ScopedTimeZone tz{"Asia/Karachi"};
  ScopedVirtualTime time;
  test::PartiesFixture f;
  QString party = f.party("Zahid", "customer", {"03001234567"});
};

TEST_F(CustomerTabsTest, CardTextsFollowItemsNamesAndNumbers) {
  const Strings& s = currentStrings();
  khata("k1", 7, 5000);
  khata("k2", 8, 0, "Khata", "Fridge on installments");
  khata("k3", 9, 100, "Wedding order");
  struct Case {
    QString id;
    QStringList items;
    QString title, subtitle;
  };
  const QList<Case> cases = {
      {"k1", {}, "Khata #7", "3 Entries \u00B7 01/01/2025"},
      {"k1", {"Fan", "Iron"}, "Fan \u00B7 Iron", "#7 \u00B7 3 Entries \u00B7 01/01/2025"},
      {"k1", {"A", "B", "C", "D", "E"}, "A \u00B7 B \u00B7 C +2", "#7 \u00B7 3 Entries \u00B7 01/01/2025"},
      {"k2", {}, "Fridge on installments", "#8 \u00B7 3 Entries \u00B7 01/01/2025 \u00B7 Settled"},
      {"k3", {}, "Wedding order", "#9 \u00B7 3 Entries \u00B7 01/01/2025"},
  };
  for (const Case& c : cases) {
    const KhataCardText t = khataCardText(s, row(c.id), c.items, 3);
    EXPECT_EQ(t.title, c.title);
    EXPECT_EQ(t.subtitle, c.subtitle);
  }
  const QList<db::Khata> all{row("k1"), row("k2"), row("k3")};
  EXPECT_EQ(filterKhatas(all, 0).size(), 2);
  EXPECT_EQ(filterKhatas(all, 1).size(), 3);
  EXPECT_EQ(filterKhatas(all, 2).size(), 1);
}

TEST_F(CustomerTabsTest, FilterSearchAndTheHiddenGroupNotice) {
  khata("k1", 7, 5000);
  khata("k2", 8, 0, "Khata", "Fridge");
  khata("k3", 9, 100);
  CustomerDetailScreen page(*f.container, party, std::nullopt, std::nullopt);
  page.resize(420, 900);
  page.show();
  settle();
  auto cards = [&] {
    QStringList ids;
    for (QPushButton* b : page.findChildren<QPushButton*>())
      if (b->objectName().startsWith("custKhata_")) ids << b->objectName().mid(10);
    ids.sort();
    return ids;
  };
  EXPECT_EQ(cards(), (QStringList{"k1", "k3"}));  // active: balance not zero
  page.setKhataFilter(2);
  EXPECT_EQ(cards(), QStringList{"k2"});
  page.setKhataFilter(1);
  page.onKhataSearch("  #fridge ");
  time.advance(219);
  settle();
  EXPECT_EQ(page.khataQuery(), "");
  time.advance(1);
  settle();
  EXPECT_EQ(page.khataQuery(), "#fridge");
  EXPECT_EQ(cards(), QStringList{"k2"});
  page.setKhataFilter(0);
  EXPECT_TRUE(page.findChild<QLabel*>("custKhatasNone"));
  // Khatas in a hidden group leave the list and show the notice.
  f.db->connection().run("INSERT INTO khata_groups (id, business_id, name, hidden, created_at, updated_at) VALUES ('g1', 'b1', 'Old', 1, 0, 0)");
  f.db->connection().run("INSERT INTO khata_group_members (id, business_id, group_id, khata_id, created_at, updated_at) VALUES ('m1', 'b1', 'g1', 'k1', 0, 0), ('m2', 'b1', 'g1', 'k3', 0, 0)");
  f.db->connection().run("UPDATE khatas SET in_hidden_group = 1 WHERE id IN ('k1', 'k3')");
  page.onKhataSearch("");
  time.advance(220);
  settle();
  auto* notice = page.findChild<QLabel*>("custHiddenText");
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->text(), "2 khatas of this customer are hidden in a group");
}

}  // namespace
}  // namespace qirvane
