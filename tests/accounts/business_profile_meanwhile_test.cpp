// The business profile open while another device's change of the business lands (a pull
// writes the row): Save writes only what the user changed here, so a field the other
// device changed and the user never touched keeps the other device's value; a field both
// changed is not saved, nothing is written, the page says so and shows the row afresh.
#include <QApplication>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/text/auto_field.h"
#include "features/business/business_profile_screen.h"
#include "support/edited_row.h"
#include "support/event_wait.h"
#include "support/refused_writes.h"
#include "support/test_env.h"

namespace qirvane {
namespace {

using namespace Qt::StringLiterals;

// The members are public because the captureless check functions in the case table call row()
// through a reference to this class. A TEST_F body belongs to a derived class, and protected
// access through a base reference would not compile there.
class BusinessProfileMeanwhileTest : public ::testing::Test {
 public:
  void SetUp() override {
    db = AppDb::openFile(test::testDir() + u"/bpm.sqlite"_s, u"bpm"_s);
    // The shared_ptr has a deleter that does nothing, so the fixture's unique_ptr stays the only
    // owner. With a normal deleter the database would be destroyed twice.
    container = std::make_unique<ProviderContainer>(
        std::vector<Override>{dbProvider.overrideWithValue(std::shared_ptr<AppDb>(db.get(), [](AppDb*) {}))});
    setLastKnownUserId(u"owner-1"_s);
    // The settings hold "theme" beside the WhatsApp number, so a case can tell settings that were
    // merged from settings rebuilt out of the form alone. The custom fields likewise come as a
    // pair, one for each side to change.
    db->connection().exec(
        u"INSERT INTO businesses (id, name, owner_id, type, currency, settings_json, phones_json, custom_fields_json, "
        "address, created_at, updated_at) VALUES ('b1', 'Madina Traders', 'owner-1', 'Grocery', 'PKR', "
        "'{\"whatsapp\":\"03001234567\",\"theme\":\"x\"}', '[\"03111234567\"]', "
        "'{\"Since\":\"qvn-num:1998\",\"Note\":\"old\"}', 'Saddar', 0, 0)"_s);
    container->read(activeBusinessIdProvider).setBusiness(u"b1"_s);
  }
  void TearDown() override {
    test::hideShownSnacks();
    forgetLastKnownUserId();
  }
  // Built anew on each call around a pointer to the fixture's connection, so it must not be used
  // after db is gone.
  test::EditedRow row() { return {&db->connection(), u"businesses"_s, u"b1"_s}; }
  // The row as the fixture made it, for the next case.
  void reset() {
    // Only the columns the cases alter are put back; a new case that changes another column has to
    // add it here. The count behind queued() is not restored, so each case compares with a count
    // of its own.
    db->connection().run(u"UPDATE businesses SET name = 'Madina Traders', address = 'Saddar', phones_json = '[\"03111234567\"]', "
                         "settings_json = '{\"whatsapp\":\"03001234567\",\"theme\":\"x\"}', "
                         "custom_fields_json = '{\"Since\":\"qvn-num:1998\",\"Note\":\"old\"}' WHERE id = 'b1'"_s);
  }
  AutoFormField* field(BusinessProfileScreen& s, const char* name) { return s.form()->field(QString::fromLatin1(name)); }

  // Declared before the container, so destroyed after it: the container holds a pointer to this
  // database that does not keep it alive.
  std::unique_ptr<AppDb> db;
  std::unique_ptr<ProviderContainer> container;
};

// One case of the merge test. "pull" is written as SQL assignments and handed to pulled(); "edit"
// runs before it and "check" after the save.
struct Apart {
  const char* what;
  const char* pull;                                       // the other device's change
  std::function<void(BusinessProfileScreen&)> edit;       // the user's, on the open form
  std::function<void(BusinessProfileMeanwhileTest&)> check;
};

TEST_F(BusinessProfileMeanwhileTest, AFieldChangedElsewhereAndOneChangedHereBothStand) {
  const Apart cases[] = {
      {"address there, name here", "address = 'Anarkali'",
       [this](BusinessProfileScreen& s) { field(s, "bizName")->setText(u"Madina Store"_s); },
       [](BusinessProfileMeanwhileTest& t) {
         EXPECT_EQ(t.row().column("name"), u"Madina Store"_s);
         EXPECT_EQ(t.row().column("address"), u"Anarkali"_s);
       }},
      {"a setting and the number there, the address here",
       "settings_json = '{\"whatsapp\":\"03009999999\",\"theme\":\"y\",\"bill_footer\":\"Thanks\"}'",
       [this](BusinessProfileScreen& s) { field(s, "bizAddress")->setText(u"Bohri Bazar"_s); },
       [](BusinessProfileMeanwhileTest& t) {
         EXPECT_EQ(t.row().column("address"), u"Bohri Bazar"_s);
         // The whole text is compared: the form loaded the settings before the pull, so writing
         // back its own copy would lose "bill_footer" and restore the old number and theme.
         EXPECT_EQ(t.row().column("settings_json"), u"{\"whatsapp\":\"03009999999\",\"theme\":\"y\",\"bill_footer\":\"Thanks\"}"_s);
       }},
      {"an extra field there, another extra field here", "custom_fields_json = '{\"Since\":\"qvn-num:2001\",\"Note\":\"old\"}'",
       [this](BusinessProfileScreen& s) {
         s.removeExtraField(1);  // "Note"
         s.addExtraField(u"Branch"_s, u"text"_s);
         // With "Note" gone the list is Since (0), Branch (1), so the new field's edit carries
         // index 1.
         s.findChild<QLineEdit*>(u"profileExtraEdit1"_s)->setText(u"Saddar"_s);
       },
       [](BusinessProfileMeanwhileTest& t) {
         // Extra fields merge entry by entry although they share one column: 2001 comes from the
         // pull, while the missing "Note" and the new "Branch" come from the form.
         EXPECT_EQ(t.row().column("custom_fields_json").toStdString(), "{\"Since\":\"qvn-num:2001\",\"Branch\":\"Saddar\"}");
       }},
      {"the phones there, the WhatsApp number here", "phones_json = '[\"03111234567\",\"03335550000\"]'",
       [this](BusinessProfileScreen& s) { field(s, "bizWhatsapp")->setText(u"03214445555"_s); },
       [](BusinessProfileMeanwhileTest& t) {
         EXPECT_EQ(t.row().column("phones_json"), u"[\"03111234567\",\"03335550000\"]"_s);
         // The number lives inside settings_json, so saving it rewrites that column; "theme" must
         // come through the rewrite.
         EXPECT_TRUE(t.row().column("settings_json").contains(u"03214445555"_s));
         EXPECT_TRUE(t.row().column("settings_json").contains(u"theme"_s));
       }},
  };
  for (const Apart& c : cases) {
    SCOPED_TRACE(c.what);
    {
      // The inner block destroys the screen before reset() rewrites the row for the next case.
      BusinessProfileScreen screen(*container);
      screen.show();
      ASSERT_TRUE(test::eventually([&] { return screen.loaded(); }));
      c.edit(screen);
      // The pull has to land after the form has loaded and been edited. Done before the load, the
      // form would simply start from the new values and there would be nothing to merge.
      row().pulled(QString::fromUtf8(c.pull));
      // Counted after the pull, so the difference checked below comes from save() alone.
      const qint64 before = row().queued();
      EXPECT_TRUE(screen.save());
      c.check(*this);
      EXPECT_EQ(row().queued(), before + 1) << "the row is pushed whole after the write";
    }
    test::hideShownSnacks();
    reset();
  }
}

TEST_F(BusinessProfileMeanwhileTest, AFieldChangedHereAndElsewhereIsRefusedAndReadAfresh) {
  // "standing" is the column's full text and "shown" is what the field displays. They are equal
  // for the name, but for WhatsApp the column holds the whole settings object and the field just
  // 03009999999.
  const test::BothChanged cases[] = {
      {"the name", "name = 'Madina Mart'", "bizName", u"Madina Store"_s, "name", u"Madina Mart"_s, u"Madina Mart"_s},
      {"the WhatsApp number", "settings_json = '{\"whatsapp\":\"03009999999\",\"theme\":\"x\"}'", "bizWhatsapp",
       u"03214445555"_s, "settings_json", u"{\"whatsapp\":\"03009999999\",\"theme\":\"x\"}"_s, u"03009999999"_s},
  };
  for (const test::BothChanged& c : cases) {
    SCOPED_TRACE(c.what);
    BusinessProfileScreen screen(*container);
    screen.show();
    ASSERT_TRUE(test::eventually([&] { return screen.loaded(); }));
    field(screen, c.field)->setText(c.typed);
    // The address is changed here only and has no conflict of its own. It must still read "Saddar"
    // after the refusal, because one clash holds back the whole save, not just the clashing field.
    field(screen, "bizAddress")->setText(u"Bohri Bazar"_s);
    row().pulled(QString::fromUtf8(c.pull));
    const qint64 before = row().queued();
    EXPECT_FALSE(screen.save());
    test::expectRefusedAsChangedMeanwhile(row(), before, c.column, c.standing, "address", u"Saddar"_s);
    EXPECT_EQ(field(screen, c.field)->text(), c.shown) << "the form shows the row as it stands";
    // Saved again from the fresh read, the user's change goes onto it.
    field(screen, c.field)->setText(c.typed);
    field(screen, "bizAddress")->setText(u"Bohri Bazar"_s);
    test::hideShownSnacks();
    // The same typing passes now because the form has since read the pulled row: "Madina Store" is
    // a change from "Madina Mart", and the row still holds "Madina Mart".
    EXPECT_TRUE(screen.save());
    // A substring check serves both cases, the plain name and the number inside the settings text.
    EXPECT_TRUE(row().column(c.column).contains(c.typed));
    EXPECT_EQ(row().column("address"), u"Bohri Bazar"_s);
    reset();
  }
}

}  // namespace
}  // namespace qirvane
