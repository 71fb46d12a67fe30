/*
 * Checks the suggestions offered under a note field, first as plain matching and then as a widget.
 * noteMatches filters and orders a list of notes for a typed text; NoteSuggestBox watches a
 * QLineEdit, shows the matches and writes a picked one back into the field. The notes for the box
 * are read once from seeded entries and passed in, so rows added later would not reach it.
 */
#include <QLineEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "controls/controls_test_util.h"
#include "core/db/app_db.h"
#include "core/db/queries/insight_queries.h"
#include "features/common/kit/note_suggest_box.h"

namespace qirvane {
namespace {

using test::settle;

// Case is ignored, and within the prefix group and the inner group the order of the list is kept.
// Blank text matches nothing rather than everything.
TEST(NoteMatches, PrefixFirstThenInnerAndTheLimit) {
  const QStringList notes{QStringLiteral("Sugar"), QStringLiteral("sugar cane"), QStringLiteral("Brown sugar")};
  EXPECT_EQ(noteMatches(QStringLiteral("sug"), notes, 4), (QStringList{"Sugar", "sugar cane", "Brown sugar"}));
  // Equal to a stored note: that note is left out, longer ones still show.
  EXPECT_EQ(noteMatches(QStringLiteral("SUGAR"), notes, 4), (QStringList{"sugar cane", "Brown sugar"}));
  EXPECT_EQ(noteMatches(QStringLiteral("   "), notes, 4), QStringList());
  // "Brown rice" stands first in the list but matches only inside, so the prefix matches go ahead
  // of it and fill all four places; "rice e" is cut by the limit too.
  const QStringList five{QStringLiteral("Brown rice"), QStringLiteral("rice a"), QStringLiteral("rice b"),
                         QStringLiteral("rice c"), QStringLiteral("rice d"), QStringLiteral("rice e")};
  EXPECT_EQ(noteMatches(QStringLiteral("rice"), five, 4), (QStringList{"rice a", "rice b", "rice c", "rice d"}))
      << "four prefix matches: no inner match shows";
}

// The box follows the field; notes come from the entries of a seeded database.
TEST(NoteSuggestBox, OffersEarlierNotesAndHidesAfterAPick) {
  auto db = AppDb::openFile(test::testDir() + QStringLiteral("/notes.sqlite"), QStringLiteral("notes"));
  auto& c = db->connection();
  c.run(QStringLiteral("INSERT INTO businesses (id, owner_id, name, created_at, updated_at) VALUES ('b1', 'u', 'Shop', 0, 0)"));
  c.run(QStringLiteral("INSERT INTO parties (id, business_id, kind, name, created_at, updated_at) VALUES ('p1', 'b1', 'customer', 'Ali', 0, 0)"));
  c.run(QStringLiteral("INSERT INTO khatas (id, business_id, party_id, opened_at, created_at, updated_at) VALUES ('k1', 'b1', 'p1', 0, 0, 0)"));
  int n = 0;
  for (const char* note : {"Brown sugar", "sugar cane", "Sugar", "Flour 10kg"}) {
    ++n;
    c.run(QStringLiteral("INSERT INTO entries (id, business_id, khata_id, type, amount_paisa, entry_date, note, client_created_at, "
                         "created_at, updated_at) VALUES (?, 'b1', 'k1', 'credit', 100, ?, ?, ?, ?, 0)"),
          QStringLiteral("e%1").arg(n), n * 100, QString::fromLatin1(note), n * 100, n * 100);
  }
  const QStringList notes = NoteSuggestQueries(*db).noteSuggestions(QStringLiteral("b1"), std::nullopt, QStringLiteral("k1"));
  ASSERT_EQ(notes.size(), 4);
  for (bool dark : {false, true}) {
    test::ThemeScope theme(dark);
    QWidget window;
    window.resize(390, 320);
    auto* l = new QVBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    l->addWidget(field);
    auto* box = new NoteSuggestBox(field, notes, 4, &window);
    l->addWidget(box);
    l->addStretch(1);
    window.show();
    settle();
    EXPECT_FALSE(box->isVisible());
    // setText emits textChanged but not textEdited, so the box has to react to changes made from
    // code as well as to typing.
    field->setText(QStringLiteral("sug"));
    settle();
    ASSERT_EQ(box->shown().size(), 3);
    EXPECT_TRUE(box->isVisible());
    test::savePng(&window, dark ? QStringLiteral("note_suggest_dark") : QStringLiteral("note_suggest_light"));
    // Copied before the click, since the pick empties the shown list.
    const QString second = box->shown()[1];
    // The y position is 66: past the first 6 and one row of 40, then 20 into the next row. A
    // change to the row height or top gap must be carried over here.
    test::click(box, QPoint(40, 6 + 40 + 20));  // the second row
    settle();
    EXPECT_EQ(field->text(), second);
    EXPECT_TRUE(box->shown().isEmpty());
    EXPECT_FALSE(box->isVisible());
    // With the cursor at the end and nothing selected, further typing adds to the picked note
    // instead of replacing it.
    EXPECT_EQ(field->cursorPosition(), field->text().size());
    EXPECT_FALSE(field->hasSelectedText());
    // One more character: suggestions for the new text again.
    field->setText(second.left(4));
    settle();
    EXPECT_FALSE(box->shown().isEmpty());
  }
}

}  // namespace
}  // namespace qirvane
