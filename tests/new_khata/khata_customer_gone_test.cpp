// The customer of an open khata form goes (trashed on another device, as a pull brings
// it; or removed for good): the form's customer row says so at once, before any Save.
#include "new_khata/new_khata_form_fixture.h"

namespace qirvane::test {
namespace {

struct GoneCase {
  const char* name;
  bool fixed;          // opened for the customer (the route names him) or picked in the form
  const char* change;  // what happens to his row meanwhile
  bool gone;
};

const GoneCase kGone[] = {
    {"TrashedWhileFixed", true, "UPDATE parties SET deleted_at = 1700000000000, deleted_by = 'other' WHERE id = 'p1'", true},
    {"TrashedWhilePicked", false, "UPDATE parties SET deleted_at = 1700000000000, deleted_by = 'other' WHERE id = 'p1'", true},
    {"RemovedForGood", true, "DELETE FROM parties WHERE id = 'p1'", true},
    {"RenamedStays", false, "UPDATE parties SET name = 'Ahmed Raza' WHERE id = 'p1'", false},
};

class KhataCustomerGone : public NewKhataScreenTest, public ::testing::WithParamInterface<GoneCase> {};

TEST_P(KhataCustomerGone, TheCustomerRowSaysSoAsHisRowGoes) {
  const GoneCase& c = GetParam();
  NewKhataScreen* s = open(c.fixed ? "/new-khata?party=p1" : "/new-khata");
  ASSERT_NE(s, nullptr);
  if (!c.fixed) s->setParty(party("p1"));
  s->renderNow();
  auto* hint = s->findChild<QLabel*>(QStringLiteral("khCustomerHint"));
  auto* name = s->findChild<QLabel*>(QStringLiteral("khCustomerName"));
  ASSERT_NE(hint, nullptr);
  const Strings& t = currentStrings();
  EXPECT_EQ(hint->text(), t[Txt::tapToChooseOrAdd]);

  run(c.change);
  db->announce({QStringLiteral("parties")});
  settle();
  s->renderNow();
  EXPECT_EQ(hint->text(), c.gone ? t[Txt::deletedFindInTrash] : t[Txt::tapToChooseOrAdd]);
  if (!c.gone) EXPECT_EQ(name->text(), QStringLiteral("Ahmed Raza"));
  else EXPECT_FALSE(name->text().isEmpty()) << "the row still names who went";
}

INSTANTIATE_TEST_SUITE_P(Customers, KhataCustomerGone, ::testing::ValuesIn(kGone),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qirvane::test
