// The ledger's details card: its parts, its header and tappable rows, rights changed
// while open, and the guarantors' sheet (a refused write, a long name, links that change
// while it is open).
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "core/db/queries/phase1_queries.h"
#include "core/l10n/strings.h"
#include "core/format/money_format.h"
#include "core/prefs/account_notifiers.h"
#include "core/nav/app_router.h"
#include "core/text/auto_text.h"
#include "core/nav/nav_stack.h"
#include "core/nav/route_table.h"
#include "core/responsive/master_detail_host.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/khata/installment_schedule_view.h"
#include "features/common/kit/highlight_pulse.h"
#include "features/common/kit/image_viewer.h"
#include "features/common/kit/stored_image.h"
#include "features/ledger/duplicates_screen.h"
#include "features/ledger/entry_screen.h"
#include "features/ledger/khata_summary.h"
#include "features/ledger/ledger_cards.h"
#include "features/ledger/ledger_details.h"
#include "features/common/kit/form_aids.h"
#include "features/ledger/ledger_plan_items.h"
#include "features/ledger/ledger_screen.h"
#include "ledger_screens_fixture.h"
#include "ledger_cards_view.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::LedgerCardsTest;

TEST_F(LedgerCardsTest, DetailsCardParts) {
  auto* s = openLedger();
  ASSERT_TRUE(s);
  EXPECT_FALSE(s->detailsCard()->hasContent());
  EXPECT_FALSE(s->detailsCard()->isVisibleTo(s));
  // Only a private note, for a user without the right: no card.
  container->read(khataRepoProvider).setPrivateNote("biz", "k1", "owner", QStringLiteral("pays late"));
  run("UPDATE khatas SET description = 'Fridge on credit' WHERE id = 'k1'");
  run("INSERT INTO parties (id, business_id, kind, name, linked_user_id, created_at, updated_at) "
      "VALUES ('g1', 'biz', 'guarantor', 'Bilal', NULL, 0, 0)");
  container->read(partyRepoProvider).setKhataGuarantors("owner", "biz", {"g1"}, "k1");
  test::settle();
  EXPECT_TRUE(s->detailsCard()->hasContent());
  EXPECT_EQ(s->detailsCard()->summaryText(), QString::fromUtf8("Description \u00B7 Guarantors \u00B7 Private note"));
  const Strings& en = stringsFor(AppLanguage::en);
  EXPECT_EQ(detailsSummaryLine(en, true, 1, true, false), QString::fromUtf8("Description \u00B7 1 extra fields \u00B7 Guarantors"));
  // The private note sheet opens on the note as read, in its frame, and edits it on "Change".
  s->detailsCard()->openPrivateNoteSheet();
  test::settle();
  auto* shown = window->findChild<QLabel*>(QStringLiteral("privateNoteText"));
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->text(), "pays late");
  test::savePng(window.get(), QStringLiteral("ledger_private_note_viewing"));
  EXPECT_TRUE(window->findChild<QLabel*>(QStringLiteral("privateNoteLock")));
  auto* field = window->findChild<QPlainTextEdit*>(QStringLiteral("privateNoteField"));
  ASSERT_TRUE(field);
  EXPECT_FALSE(field->isVisible());
  auto* change = window->findChild<QPushButton*>(QStringLiteral("privateNoteChange"));
  ASSERT_TRUE(change);
  EXPECT_EQ(change->text(), "Change");
  test::click(change);
  test::settle();
  EXPECT_TRUE(field->isVisible());
  EXPECT_TRUE(field->hasFocus());
  test::savePng(window.get(), QStringLiteral("ledger_private_note_editing"));
  EXPECT_EQ(field->toPlainText(), "pays late");
  // Two lines at least, six at most, growing in between.
  const int line = field->fontMetrics().lineSpacing();
  const int twoLines = field->height();
  field->setPlainText(QStringLiteral("a\nb\nc\nd"));
  test::settle();
  EXPECT_GE(field->height(), twoLines + 2 * line - 2);
  const int fourLines = field->height();
  field->setPlainText(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9"));
  test::settle();
  EXPECT_GE(field->height(), fourLines + 2 * line - 2);
  EXPECT_LT(field->height(), fourLines + 3 * line);
  // A note of several lines is kept as typed.
  field->setPlainText(QStringLiteral("pays late\ncall after Asr"));
  test::click(window->findChild<QPushButton*>(QStringLiteral("privateNoteSave")));
  test::settle();
  EXPECT_EQ(text("SELECT note FROM khata_private_notes WHERE khata_id = 'k1' AND deleted_at IS NULL"),
            QStringLiteral("pays late\ncall after Asr"));
  // The sheet saves blank text as no note; without a note it offers "Add note".
  s->detailsCard()->openPrivateNoteSheet();
  test::settle();
  test::click(window->findChild<QPushButton*>(QStringLiteral("privateNoteChange")));
  test::settle();
  field = window->findChild<QPlainTextEdit*>(QStringLiteral("privateNoteField"));
  ASSERT_TRUE(field);
  field->setPlainText(QStringLiteral("   "));
  test::click(window->findChild<QPushButton*>(QStringLiteral("privateNoteSave")));
  test::settle();
  EXPECT_EQ(count("SELECT COUNT(*) FROM khata_private_notes WHERE khata_id = 'k1' AND deleted_at IS NULL AND "
                  "TRIM(COALESCE(note, '')) <> ''"),
            0);
  s->detailsCard()->openPrivateNoteSheet();
  test::settle();
  EXPECT_FALSE(window->findChild<QLabel*>(QStringLiteral("privateNoteText")));
  change = window->findChild<QPushButton*>(QStringLiteral("privateNoteChange"));
  ASSERT_TRUE(change);
  EXPECT_EQ(change->text(), "Add note");
  // A note the store refuses: the error snack, and the sheet open with the text typed.
  test::click(change);
  test::settle();
  field = window->findChild<QPlainTextEdit*>(QStringLiteral("privateNoteField"));
  ASSERT_TRUE(field);
  field->setPlainText(QStringLiteral("keeps his word"));
  for (const char* when : {"INSERT", "UPDATE"})
    db->connection().run(QStringLiteral("CREATE TRIGGER refuse_note_%1 BEFORE %1 ON khata_private_notes BEGIN "
                                        "SELECT RAISE(ABORT, 'disk is full'); END")
                             .arg(QString::fromLatin1(when)));
  test::click(window->findChild<QPushButton*>(QStringLiteral("privateNoteSave")));
  test::settle();
  EXPECT_EQ(snackText(), QStringLiteral("Something went wrong"));
  auto* host = SnackBarHost::of(window.get());
  EXPECT_TRUE(host && host->current() && host->current()->isError());
  ASSERT_TRUE(field && field->isVisible());
  EXPECT_EQ(field->toPlainText(), QStringLiteral("keeps his word"));
  for (const char* when : {"INSERT", "UPDATE"})
    db->connection().run(QStringLiteral("DROP TRIGGER refuse_note_%1").arg(QString::fromLatin1(when)));
  stack->pop();
  test::settle();
}

// On a narrow window the details card opens closed: its header names the parts on one
// line and points down; opened, the summary goes and the arrow points up. The private
// note row opens its sheet from anywhere on the row, and the guarantors heading opens
// the guarantors sheet only for those who manage guarantors.
TEST_F(LedgerCardsTest, TheDetailsHeaderAndItsTappableRows) {
  window->resize(420, 800);
  giveDetails();
  auto* s = openLedger();
  ASSERT_TRUE(s);
  LedgerDetailsCard* card = s->detailsCard();
  const auto arrow = [&] { return card->findChild<QLabel*>("detailsExpandIcon")->property("iconName").toString(); };
  auto* summary = card->findChild<QLabel*>("detailsSummary");
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->text(), QString::fromUtf8("Description \u00B7 Guarantors \u00B7 Private note"));
  EXPECT_EQ(arrow(), "round/expand_more");
  EXPECT_TRUE(card->findChild<QLabel*>("detailsInfoIcon"));
  test::click(card->findChild<QPushButton*>("detailsHeader"));
  test::settle();
  EXPECT_TRUE(card->isOpen());
  EXPECT_FALSE(card->findChild<QLabel*>("detailsSummary"));
  EXPECT_EQ(arrow(), "round/expand_less");
  test::savePng(window.get(), QStringLiteral("ledger_details_open_narrow"));

  auto* noteRow = card->findChild<QPushButton*>("detailsNoteEdit");
  ASSERT_TRUE(noteRow);
  EXPECT_TRUE(noteRow->findChild<QLabel*>("detailsEditMark"));
  const auto closeSheet = [&](const char* name) {
    auto* sheet = window->findChild<QWidget*>(name);
    if (!sheet) return false;
    NavStack::of(sheet)->pop();
    test::settle();
    return true;
  };
  QTest::mouseClick(noteRow, Qt::LeftButton, {}, QPoint(8, noteRow->height() / 2));
  test::settle();
  EXPECT_TRUE(closeSheet("privateNoteSheet"));
  ASSERT_EQ(stack->top(), s);

  const struct {
    bool manage;
    bool opens;
  } cases[] = {{false, false}, {true, true}};
  for (const auto& c : cases) {
    if (c.manage) denied.remove(QStringLiteral("manage_guarantors"));
    else denied.insert(QStringLiteral("manage_guarantors"));
    container->invalidate(hasPermProvider(QStringLiteral("manage_guarantors")));
    test::settle();
    card->setOpen(true);
    test::settle();
    auto* heading = card->findChild<QPushButton*>("detailsGuarantors");
    ASSERT_TRUE(heading);
    EXPECT_EQ(bool(heading->findChild<QLabel*>("detailsGuarantorsEditMark")), c.manage);
    QTest::mouseClick(heading, Qt::LeftButton, {}, QPoint(6, heading->height() / 2));
    test::settle();
    EXPECT_EQ(closeSheet("guarantorsSheet"), c.opens) << c.manage;
    ASSERT_EQ(stack->top(), s);
  }
}

// Guarantors written from the card: a refused write shows the error snack and the links stay as they were.
// The card follows the note's and the guarantors' rights while the ledger stays open:
// a note goes when "view_private_notes" is taken and comes back when it is given, and
// the guarantors' edit mark follows "manage_guarantors".
TEST_F(LedgerCardsTest, TheDetailsCardFollowsRightsWhileOpen) {
  giveDetails();
  auto* s = openLedger();
  ASSERT_TRUE(s);
  LedgerDetailsCard* card = s->detailsCard();
  const struct {
    const char* key;
    bool granted;
    bool note;
    bool editMark;
  } steps[] = {
      {"view_private_notes", false, false, true},
      {"manage_guarantors", false, false, false},
      {"view_private_notes", true, true, false},
      {"manage_guarantors", true, true, true},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(std::string(step.key) + (step.granted ? " given" : " taken"));
    const QString key = QString::fromLatin1(step.key);
    if (step.granted) denied.remove(key);
    else denied.insert(key);
    container->invalidate(hasPermProvider(key));
    test::settle(4);
    EXPECT_EQ(card->summaryText().contains(QStringLiteral("Private note")), step.note);
    EXPECT_EQ(bool(card->findChild<QPushButton*>("detailsNoteEdit")), step.note);
    auto* heading = card->findChild<QPushButton*>("detailsGuarantors");
    ASSERT_TRUE(heading);
    EXPECT_EQ(bool(heading->findChild<QLabel*>("detailsGuarantorsEditMark")), step.editMark);
  }
  // Taken, the note is not read either: a change made meanwhile shows once it is given.
  denied.insert(QStringLiteral("view_private_notes"));
  container->invalidate(hasPermProvider(QStringLiteral("view_private_notes")));
  test::settle(4);
  container->read(khataRepoProvider).setPrivateNote("biz", "k1", "owner", QStringLiteral("call after Asr"));
  test::settle(4);
  EXPECT_FALSE(card->findChild<QPushButton*>("detailsNoteEdit"));
  denied.remove(QStringLiteral("view_private_notes"));
  container->invalidate(hasPermProvider(QStringLiteral("view_private_notes")));
  test::settle(4);
  auto* noteRow = card->findChild<QPushButton*>("detailsNoteEdit");
  ASSERT_TRUE(noteRow);
  bool found = false;
  for (auto* l : noteRow->findChildren<QLabel*>()) found = found || l->text() == QStringLiteral("call after Asr");
  EXPECT_TRUE(found);
}

TEST_F(LedgerCardsTest, AGuarantorWriteTheStoreRefusesShowsTheError) {
  auto* s = openLedger();
  ASSERT_TRUE(s);
  run("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES ('g1', 'biz', 'guarantor', 'Bilal', 0, 0)");
  const auto links = [&] { return count("SELECT COUNT(*) FROM khata_guarantors WHERE deleted_at IS NULL"); };
  run("CREATE TRIGGER refuse_links BEFORE INSERT ON khata_guarantors BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  s->detailsCard()->writeGuarantors({"g1"});
  test::settle();
  EXPECT_EQ(snackText(), "Something went wrong");
  EXPECT_EQ(links(), 0);
  run("DROP TRIGGER refuse_links");
  s->detailsCard()->writeGuarantors({"g1"});
  test::settle();
  EXPECT_EQ(links(), 1);
}

// On a phone-wide window a guarantor's long name stays on one line of its row in the
// guarantors sheet and ends in an ellipsis, whole in its tooltip.
TEST_F(LedgerCardsTest, AGuarantorsLongNameStaysOnOneLineOfTheSheet) {
  window->resize(360, 760);
  auto* s = openLedger();
  ASSERT_TRUE(s);
  struct Case { const char* id; const char* name; };
  const Case cases[] = {{"g1", "Muhammad Bilal Hussain Qureshi of Anarkali Bazaar and Sons"},
                        {"g2", "Chaudhry Sahab ke bare bete jo Anarkali mein dukaan chalate hain"},
                        {"g3", "Sharma ji ke chhote bhai jo purani mandi wali gali mein rehte hain"}};
  for (const Case& c : cases)
    run("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES (?, 'biz', 'guarantor', ?, 0, 0)",
        QString::fromLatin1(c.id), QString::fromUtf8(c.name));
  container->read(partyRepoProvider).setKhataGuarantors("owner", "biz", {"g1", "g2", "g3"}, "k1");
  test::settle();
  s->detailsCard()->openGuarantorsSheet();
  test::settle();
  auto* sheet = window->findChild<QWidget*>(QStringLiteral("guarantorsSheet"));
  ASSERT_TRUE(sheet);
  for (const Case& c : cases) {
    auto* row = sheet->findChild<QPushButton*>(QStringLiteral("guarantorRow-") + QString::fromLatin1(c.id));
    ASSERT_TRUE(row) << c.id;
    auto* name = row->findChild<QLabel*>(QStringLiteral("guarantorRowName"));
    ASSERT_TRUE(name) << c.id;
    EXPECT_TRUE(name->text().endsWith(QChar(0x2026))) << name->text().toStdString();
    EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()), name->contentsRect().width()) << c.id;
    EXPECT_EQ(name->toolTip(), QString::fromUtf8(c.name)) << c.id;
  }
  test::savePng(window.get(), QStringLiteral("ledger_guarantors_sheet_360"));
}

TEST_F(LedgerCardsTest, TheGuarantorsSheetFollowsTheLinksWhileOpen) {
  auto* s = openLedger();
  ASSERT_TRUE(s);
  const QString longName = QStringLiteral("Muhammad Bilal Hussain Qureshi of Anarkali Bazaar");
  run("INSERT INTO parties (id, business_id, kind, name, linked_user_id, photo_url, created_at, updated_at) "
      "VALUES ('g1', 'biz', 'guarantor', 'Bilal', 'u-g1', 'parties/g1.jpg', 0, 0), "
      "('g2', 'biz', 'guarantor', ?, NULL, NULL, 0, 0)",
      longName);
  container->read(partyRepoProvider).setKhataGuarantors("owner", "biz", {"g1", "g2"}, "k1");
  test::settle();
  s->detailsCard()->setOpen(true);
  test::settle();
  // The chips: avatar of name and photo, the name cut at 180 px.
  auto* chip = s->detailsCard()->findChild<QPushButton*>(QStringLiteral("guarantorChip-g1"));
  ASSERT_TRUE(chip);
  auto* avatar = chip->findChild<AvatarCircle*>();
  ASSERT_TRUE(avatar);
  EXPECT_EQ(avatar->photoKey(), QStringLiteral("parties/g1.jpg"));
  auto* longChip = s->detailsCard()->findChild<QPushButton*>(QStringLiteral("guarantorChip-g2"));
  ASSERT_TRUE(longChip);
  auto* cut = longChip->findChild<QLabel*>(QStringLiteral("guarantorChipName"));
  ASSERT_TRUE(cut);
  EXPECT_LE(cut->fontMetrics().horizontalAdvance(cut->text()), LedgerDetailsCard::kGuarantorNameWidth);
  EXPECT_TRUE(cut->text().endsWith(QChar(0x2026)));

  s->detailsCard()->openGuarantorsSheet();
  test::settle();
  auto* sheet = window->findChild<QWidget*>(QStringLiteral("guarantorsSheet"));
  ASSERT_TRUE(sheet);
  const auto rowOf = [&](const QString& id) {
    auto* row = sheet->findChild<QPushButton*>(QStringLiteral("guarantorRow-") + id);
    return row && row->isVisible() ? row : nullptr;
  };
  ASSERT_TRUE(rowOf("g1") && rowOf("g2"));
  test::savePng(window.get(), QStringLiteral("ledger_guarantors_sheet"));
  EXPECT_TRUE(rowOf("g1")->findChild<AvatarCircle*>());
  struct Sub {
    const char* id;
    const char* text;
  } subs[] = {{"g1", "Backs this khata"}, {"g2", "Create an app login for this person first"}};
  for (const Sub& sub : subs) {
    bool found = false;
    for (auto* l : rowOf(sub.id)->findChildren<QLabel*>()) found = found || l->text() == sub.text;
    EXPECT_TRUE(found) << sub.id;
  }
  // A link removed elsewhere (or by the sheet's own button) leaves the open sheet at once.
  container->read(partyRepoProvider).setKhataGuarantors("owner", "biz", {"g2"}, "k1");
  test::settle();
  ASSERT_EQ(window->findChild<QWidget*>(QStringLiteral("guarantorsSheet")), sheet);
  EXPECT_FALSE(rowOf("g1"));
  ASSERT_TRUE(rowOf("g2"));
  container->read(partyRepoProvider).setKhataGuarantors("owner", "biz", {}, "k1");
  test::settle();
  EXPECT_FALSE(rowOf("g2"));
  auto* none = sheet->findChild<QLabel*>(QStringLiteral("guarantorsSheetEmpty"));
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->isVisible());
  EXPECT_EQ(none->text(), "No guarantors yet");
  EXPECT_FALSE(s->detailsCard()->findChild<QPushButton*>(QStringLiteral("guarantorChip-g2")));
  // Back again: a tap on the row closes the sheet and opens the person.
  container->read(partyRepoProvider).setKhataGuarantors("owner", "biz", {"g2"}, "k1");
  test::settle();
  ASSERT_TRUE(rowOf("g2"));
  test::click(rowOf("g2"));
  test::settle(6);
  EXPECT_FALSE(window->findChild<QWidget*>(QStringLiteral("guarantorsSheet")) &&
               window->findChild<QWidget*>(QStringLiteral("guarantorsSheet"))->isVisible());
  EXPECT_NE(stack->top(), s);
}

}  // namespace
}  // namespace qirvane
