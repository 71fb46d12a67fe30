// The private note of an entry is written under its own right: a staff member who typed
// one and lost that right while the entry screen stood open saves nothing, is told he
// has no access and keeps what he typed, instead of an entry saved with his private
// note dropped without a word.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QPlainTextEdit>

#include "core/auth/permissions.h"
#include "core/repos/app_config_repo.h"
#include "db/tables/entries.h"
#include "features/common/khata/ledger_texts.h"
#include "features/ledger/entry_screen.h"
#include "core/l10n/language_notifier.h"
#include "staff_rights_fixture.h"
#include "support/refused_writes.h"

namespace qirvane {
namespace {

using namespace Qt::StringLiterals;
using test::settle;

class EntryPrivateNoteRightTest : public test::StaffRightsFixture {};

// Runs four rounds, a new and an edited entry, each with the right kept and with it taken. The
// kept rounds show that the same typing does save, so the zero counts in the others come from the
// missing right.
TEST_F(EntryPrivateNoteRightTest, APrivateNoteTypedBeforeItsRightWentIsRefusedWithItsEntry) {
  const test::KhataWalletsOff walletsOff;

  for (const bool edit : {false, true}) {
    for (const bool kept : {false, true}) {
      SCOPED_TRACE(std::string(edit ? "edit" : "new") + (kept ? " kept" : " right taken"));
      // The round before may have ended without the private note right, so the member's row is
      // removed and every right granted again before the form opens.
      db->connection().run(u"DELETE FROM business_members WHERE id = 'bm-staff'"_s);
      grant(kAllPermKeys());
      boot(QSize(1280, 800), test::kStaffMember, appmode::kEmployee, u"/"_s);
      // Becomes null if the page is destroyed, which the check after the save relies on.
      QPointer<QWidget> page = openEntryForm(u"received"_s, edit);
      ASSERT_TRUE(page) << "the entry form opens";
      auto* amount = page->findChild<QLineEdit*>(u"entryAmount"_s);
      auto* privateNote = page->findChild<QPlainTextEdit*>(u"entryPrivateNote"_s);
      ASSERT_TRUE(amount && privateNote);
      ASSERT_TRUE(privateNote->isVisibleTo(page)) << "the member may see private notes as the form opens";
      amount->setFocus();
      // An edited entry opens with an amount in the field; selected, it is replaced by the typing
      // instead of being joined to it.
      amount->selectAll();
      QTest::keyClicks(amount, u"432"_s);
      privateNote->setFocus();
      QTest::keyClicks(privateNote, u"Pays late"_s);
      ASSERT_TRUE(settle());
      const QString typedNote = privateNote->toPlainText();

      QStringList keys = kAllPermKeys();
      // Only this one right goes, so no other missing right can explain the refusal.
      if (!kept) keys.removeAll(u"view_private_notes"_s);
      grant(keys);
      ASSERT_TRUE(settle());
      // Clears earlier messages, so that the one read after the save comes from the save.
      test::hideShownSnacks();
      // The outbox can hold rows from opening the form or from earlier rounds, so only the growth
      // counts: 3 before and 4 after is one write.
      const qint64 entriesBefore = count(u"SELECT COUNT(*) FROM outbox WHERE table_name = 'entries'"_s);
      const qint64 notesBefore = count(u"SELECT COUNT(*) FROM outbox WHERE table_name = 'entry_private_notes'"_s);
      auto* save = page->findChild<QPushButton*>(u"entrySave"_s);
      ASSERT_TRUE(save);
      save->click();
      ASSERT_TRUE(settle());
      const qint64 entries = count(u"SELECT COUNT(*) FROM outbox WHERE table_name = 'entries'"_s) - entriesBefore;
      const qint64 notes = count(u"SELECT COUNT(*) FROM outbox WHERE table_name = 'entry_private_notes'"_s) - notesBefore;
      if (kept) {
        EXPECT_GE(entries, 1);
        EXPECT_EQ(notes, 1);
        continue;
      }
      EXPECT_EQ(entries, 0) << "the entry is not saved without the private note typed for it";
      EXPECT_EQ(notes, 0);
      EXPECT_EQ(test::shownSnack(), ledgerRefusalText(currentStrings(), LedgerResult::NoPermission, false));
      // Checked before the note's raw pointer is used again, since the note field goes with its
      // page.
      ASSERT_TRUE(page);
      EXPECT_EQ(AppRouter::instance().view()->top(), page.data()) << "the form is kept";
      EXPECT_EQ(privateNote->toPlainText(), typedNote);
    }
  }
}

}  // namespace
}  // namespace qirvane
