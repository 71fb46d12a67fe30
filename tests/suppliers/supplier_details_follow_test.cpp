// A supplier's details page follows its numbers as well as its party row: a pull brings
// the party row and its phones apart, so numbers that change after the party row landed
// (added, changed or removed on another device) show on the open page, and the call row
// never dials a number removed elsewhere.
#include <gtest/gtest.h>

#include <QTest>

#include "features/suppliers/supplier_details_screen.h"
#include "suppliers/supplier_shop.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::SupplierShop;

QStringList callRows(const SupplierDetailsScreen* s) {
  QStringList out;
  for (const auto& r : s->rows())
    if (r.action == SupplierDetailRow::Action::call) out << r.label + QLatin1Char('=') + r.value;
  return out;
}

TEST(SupplierDetailsFollow, NumbersThatLandAfterThePartyRowShow) {
  const struct {
    const char* what;
    const char* phones;  // the phone rows' change, as the pull writes it
    QStringList shown;
  } cases[] = {
      {"a number added", "INSERT INTO party_phones (id, business_id, party_id, phone, position, created_at, updated_at) "
                         "VALUES ('ph2', 'biz', 's1', '0421234', 1, 5, 5)",
       {QStringLiteral("Phone 1=03001234567"), QStringLiteral("Phone 2=0421234")}},
      {"a number changed", "UPDATE party_phones SET phone = '03339998877', updated_at = 5 WHERE party_id = 's1'",
       {QStringLiteral("Phone=03339998877")}},
      {"a number removed", "UPDATE party_phones SET deleted_at = 5, updated_at = 5 WHERE party_id = 's1'", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SupplierShop shop;
    shop.supplier(QStringLiteral("s1"), QStringLiteral("Ali Traders"), 0, {}, QStringLiteral("Ali & Sons"), QStringLiteral("03001234567"));
    auto* s = qobject_cast<SupplierDetailsScreen*>(shop.open(QStringLiteral("/supplier/s1/details")));
    ASSERT_TRUE(s);
    ASSERT_EQ(callRows(s), QStringList{QStringLiteral("Phone=03001234567")});
    // The party row's page first, its phones' page after it.
    shop.run("UPDATE parties SET updated_at = 4 WHERE id = 's1'");
    shop.db->announce({QStringLiteral("parties")});
    shop.settle();
    shop.run(c.phones);
    shop.db->announce({QStringLiteral("party_phones")});
    EXPECT_TRUE(test::waitFor([&] { shop.settle(); return callRows(s) == c.shown; }, 60000)) << callRows(s).join(", ").toStdString();
  }
}

}  // namespace
}  // namespace qirvane
