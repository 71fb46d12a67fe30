// Old backups of the business, team and party tables, written in the rows' own JSON
// form: which tables come back, what a row written before a later column existed reads
// as, and which rows are left out.
#include <gtest/gtest.h>

#include "schema/legacy_backup_rows.h"

namespace qirvane::schematest {
namespace partybackup {

using legacy::legacyRow;
using legacy::readOld;
using legacy::s;
using legacy::setKey;
using legacy::without;
using legacy::expectKept;
using legacy::expectOneRowWith;

TEST(PartyTablesOldBackups, EveryTableWithAReaderComesBackAndTheOthersAreLeftOut) {
  for (const char* t : {"businesses", "business_members", "action_approvals", "parties", "party_phones",
                        "custom_field_defs", "custom_field_values", "sections", "tags", "party_tags",
                        "party_assignments"}) {
    const backup::ParsedBackup p = readOld(t, legacyRow(t));
    EXPECT_EQ(p.tables.value(s(t)).size(), 1u) << t;
    EXPECT_TRUE(p.completeTables.contains(s(t))) << t;
  }
  // Profiles come back only from the account's own rows, staff groups only through sync.
  for (const char* t : {"profiles", "member_tag_assignments"}) {
    const backup::ParsedBackup p = readOld(t, legacyRow(t));
    EXPECT_TRUE(p.tables.value(s(t)).empty()) << t;
    EXPECT_FALSE(p.completeTables.contains(s(t))) << t;
  }
}

TEST(PartyTablesOldBackups, ARowWrittenBeforeALaterColumnTakesWhatTheUpgradeGaveIt) {
  struct Case {
    const char* table;
    std::vector<const char*> missing;  // keys of the row's own form
    Json expected;                     // the row as it comes back, by wire key
  };
  const Case cases[] = {
      {"businesses",
       {"phonesJson", "address", "taxNumber"},
       {{"phones", Json::array()}, {"address", nullptr}, {"tax_number", nullptr}}},
      {"businesses",
       {"customFieldsJson", "logoUrl", "signatureUrl", "email"},
       {{"custom_fields", Json::object()}, {"logo_url", nullptr}, {"signature_url", nullptr}, {"email", nullptr}}},
      {"custom_field_defs", {"autoAdd"}, {{"auto_add", false}}},
      {"custom_field_values", {"khataId"}, {{"khata_id", nullptr}}},
      {"parties",
       {"whatsapp", "email", "cnicPhotoBackUrl", "profession", "fatherName", "shopName", "alertPrefs"},
       {{"whatsapp", nullptr}, {"email", nullptr}, {"cnic_photo_back_url", nullptr}, {"profession", nullptr},
        {"father_name", nullptr}, {"shop_name", nullptr}, {"alert_prefs", nullptr}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table + std::string(" without ") + c.missing.front());
    const backup::ParsedBackup p = readOld(c.table, without(legacyRow(c.table), c.missing));
    EXPECT_TRUE(p.completeTables.contains(s(c.table)));
    expectOneRowWith(p, c.table, c.expected);
  }
}

TEST(PartyTablesOldBackups, ARowThatBreaksItsColumnsIsLeftOut) {
  struct Case {
    const char* name;
    const char* table;
    Json row;
    bool kept;
  };
  const Json business = legacyRow("businesses");
  const Json def = legacyRow("custom_field_defs");
  const Case cases[] = {
      // A key that is there but null is not an older row: a NOT NULL column refuses it.
      {"business with null phones", "businesses", setKey(business, "phonesJson", nullptr), false},
      {"business without an owner", "businesses", without(business, {"ownerId"}), false},
      {"field without its label", "custom_field_defs", without(def, {"label"}), false},
      {"field added by itself as a number", "custom_field_defs", setKey(def, "autoAdd", 1), false},
      {"party without a kind", "parties", without(legacyRow("parties"), {"kind"}), false},
      {"member switched off", "business_members", setKey(legacyRow("business_members"), "isActive", false), true},
      {"approval without a status", "action_approvals", without(legacyRow("action_approvals"), {"status"}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectKept(c.table, c.row, c.kept);
  }
}

}  // namespace partybackup
}  // namespace qirvane::schematest
