// The party form saved after a group it had chosen went meanwhile (deleted here or by a
// pull): the form no longer shows that group, so its Save must not stand on it.
#include <gtest/gtest.h>

#include "core/db/queries/phase1_queries.h"
#include "core/providers/shared_providers.h"
#include "core/repos/party_repo.h"
#include "core/repos/supplier_repo.h"
#include "core/repos/tag_repo.h"
#include "core/util/clock.h"
#include "core/repos/ledger_providers.h"
#include "features/parties/party_form_logic.h"
#include "parties/parties_fixture.h"

namespace qirvane {
namespace {

using test::PartiesFixture;

// The customer's own edits are saved and the groups still there are joined, whether the
// chosen group went by a delete here or was removed for good.
TEST(PartyFormGroupGone, TheSaveKeepsTheEditsAndSkipsAChosenGroupThatWent) {
  struct Case {
    const char* what;
    const char* gone;  // SQL on the chosen group `?`
  };
  const Case cases[] = {
      {"deleted by a pull", "UPDATE tags SET deleted_at = 1718460000, updated_at = 1718460000 WHERE id = ?"},
      {"removed for good", "DELETE FROM tags WHERE id = ?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PartiesFixture f;
    const QString ali = f.party("Ali", "customer", {"0300 1234567"});
    TagRepo& tags = f.container->read(tagRepoProvider);
    const QString street = tags.create("b1", "u1", "Street");
    const QString vip = tags.create("b1", "u1", "VIP");
    PartyFormValues form = loadPartyForm(*f.db, "customer", ali, QString("b1"));
    form.name = "Ali Raza";
    form.groups = {street, vip};
    f.db->connection().run(QString::fromLatin1(c.gone), vip);
    PartySaveResult r;
    EXPECT_NO_THROW(r = savePartyForm(*f.db, f.container->read(partyRepoProvider), tags, &f.container->read(supplierRepoProvider),
                                      "u1", "b1", form, Clock::current().now()));
    EXPECT_EQ(Phase1Queries(*f.db).getParty(ali)->name().toStdString(), "Ali Raza");
    EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM party_tags WHERE deleted_at IS NULL AND tag_id = '%1'").arg(street)), 1);
    EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM party_tags WHERE tag_id = '%1'").arg(vip)), 0);
  }
}

}  // namespace
}  // namespace qirvane
