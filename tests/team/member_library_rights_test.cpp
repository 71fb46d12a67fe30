// A staff member's rights over the product folders and the option library, judged inside
// the write as the backend judges the row at push: turning an old category into a folder
// is the member's own act and is refused without the folder right, nothing written; the
// library's first rows are upkeep of a page being opened and are left unwritten for a
// member who may not add to the library, the page opening as before.
#include "team_fixture.h"

#include "core/repos/folder_repo.h"
#include "core/repos/member_rights.h"
#include "core/repos/option_library_repo.h"

namespace qirvane {
namespace {

class MemberLibraryRightsTest : public test::TeamFixture {
 protected:
  void SetUp() override {
    TeamFixture::SetUp();
    for (const char* t : {"product_folders", "variation_types", "variation_values"})
      db->setCursor(QString::fromLatin1(t), QDateTime::currentDateTimeUtc());
  }
};

struct RightsCase {
  const char* what;
  const char* user;
  const char* permissions;  // the member's; he holds every right not named
  bool written;
};

const RightsCase kCases[] = {
    {"a member without either product right", "m", R"({"add_product":"false","edit_product":"false"})", false},
    {"a member whose right is a boolean", "m", R"({"add_product":true,"edit_product":true})", false},
    {"a member who edits products only", "m", R"({"add_product":"false"})", true},
    {"a member who adds products only", "m", R"({"edit_product":"false"})", true},
    {"the owner", "o", R"({"add_product":"false","edit_product":"false"})", true},
};

TEST_F(MemberLibraryRightsTest, AnOldCategoryBecomesAFolderOnlyUnderTheFolderRight) {
  for (const RightsCase& c : kCases) {
    SCOPED_TRACE(c.what);
    run("DELETE FROM product_folders");
    run("DELETE FROM products");
    // The old category a product still carries, unfiled.
    run("INSERT INTO products (id, business_id, name, category, created_at, updated_at) VALUES ('pr1', 'biz', 'Joggers', 'Shoes', 0, 0)");
    run("DELETE FROM outbox");
    member(QString::fromLatin1(c.permissions));
    FolderRepo repo(*db);
    std::optional<QString> made;
    bool refused = false;
    try {
      made = repo.convertLegacyCategory(QStringLiteral("biz"), QString::fromLatin1(c.user), QStringLiteral("Shoes"));
    } catch (const NoAccess& e) {
      refused = true;
      EXPECT_EQ(e.code(), QLatin1String(kNoAccessCode));
    }
    EXPECT_EQ(refused, !c.written);
    EXPECT_EQ(made.has_value(), c.written);
    EXPECT_EQ(count("SELECT COUNT(*) FROM product_folders"), c.written ? 1 : 0);
    EXPECT_EQ(outboxRows(QStringLiteral("product_folders")), c.written ? 1 : 0);
    if (!c.written) {
      EXPECT_EQ(totalOutbox(), 0);
    }
  }
}

TEST_F(MemberLibraryRightsTest, TheLibrarysFirstRowsAreWrittenForThoseWhoMayAddToIt) {
  for (const RightsCase& c : kCases) {
    SCOPED_TRACE(c.what);
    run("DELETE FROM variation_values");
    run("DELETE FROM variation_types");
    run("DELETE FROM outbox");
    member(QString::fromLatin1(c.permissions));
    OptionLibraryRepo repo(*db);
    int added = -1;
    EXPECT_NO_THROW(added = repo.ensureSeeded(QStringLiteral("biz"), QString::fromLatin1(c.user)));
    const qint64 rows = count("SELECT COUNT(*) FROM variation_types") + count("SELECT COUNT(*) FROM variation_values");
    EXPECT_EQ(rows, added);
    if (c.written) {
      EXPECT_GT(added, 1);
      EXPECT_EQ(totalOutbox(), added);
    } else {
      EXPECT_EQ(added, 0);
      EXPECT_EQ(totalOutbox(), 0);
    }
  }
}

}  // namespace
}  // namespace qirvane
