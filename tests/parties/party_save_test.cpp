/*
 * Takes the party form from its text checks to the database and back. Plain functions judge phone,
 * name and email text, while the save tests fill a PartyFormValues, hand it to savePartyForm with
 * repositories read from a PartiesFixture container, and read the result through queries or
 * loadPartyForm. Each test builds its own fixture, so rows never pass from one test to another,
 * though a loop inside a test may share one. An edit starts from loadPartyForm with the stored id,
 * because the loaded form carries the value ids and groups that the next save works from.
 */
#include <gtest/gtest.h>

#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/social_queries.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "features/parties/party_form_logic.h"
#include "parties/parties_fixture.h"

namespace qirvane {
namespace {

using test::PartiesFixture;

const Strings& en() { return currentStrings(); }

// Only the first number of a new customer is required: empty text passes at index 1, in an edit,
// and for a guarantor or supplier. Text that is present is checked for every kind, so the
// guarantor's "12-34" fails although a guarantor may leave the phone blank.
TEST(PartyFormChecks, InputMessages) {
  struct Case {
    QString text;
    int index;
    QString kind;
    bool edit;
    QString message;  // empty: passes
  };
  const QList<Case> cases = {
      {"", 0, "customer", false, "Phone number is required"},
      {"", 0, "customer", true, ""},
      {"", 0, "guarantor", false, ""},
      {"", 0, "supplier", false, ""},
      {"", 1, "customer", false, ""},
      {"12-34", 0, "guarantor", false, "Phone"},
      {"0300 12x4567", 0, "customer", false, "Phone"},
      {"+92 300-1234567", 0, "customer", false, ""},
  };
  // A passing check returns an empty optional, which value_or turns into an empty string, so one
  // message column covers both outcomes.
  for (const Case& c : cases)
    EXPECT_EQ(validatePartyPhone(en(), c.text, c.index, c.kind, c.edit).value_or(QString()), c.message) << c.text.toStdString();
  EXPECT_EQ(validatePartyName(en(), "  ").value_or(QString()), QStringLiteral("Name is required"));
  EXPECT_FALSE(validatePartyName(en(), "Ali"));
  EXPECT_EQ(validatePartyEmail(en(), "a@b").value_or(QString()), QStringLiteral("Email"));
  // Spaces around an address do not fail it, and an empty address passes because email is
  // optional. "a@b" above fails for want of a dot in its domain.
  EXPECT_FALSE(validatePartyEmail(en(), " a@b.pk "));
  EXPECT_FALSE(validatePartyEmail(en(), ""));
}

TEST(PartyDuplicates, OneNumberWrittenTwoWaysIsFoundForTheSameKindOnly) {
  PartiesFixture f;
  // Stored with a leading 0 and a dash, then searched for with +92 and spaces: the match has to
  // compare the number itself and not its spelling.
  const QString ali = f.party("Ali", "customer", {"0300-1234567"});
  f.party("Supplier Co", "supplier", {"0311-7654321"});
  Phase1Queries q(*f.db);
  PartyFormValues form;
  form.phones = {"+92 300 1234567"};
  auto match = q.findPartyWithPhone("b1", "customer", form.numbersForDuplicateCheck(), std::nullopt);
  ASSERT_TRUE(match);
  EXPECT_EQ(match->party.id(), ali);
  // The WhatsApp number counts too; a supplier may share a customer's number.
  form.phones = {""};
  form.whatsapp = "03117654321";
  EXPECT_FALSE(q.findPartyWithPhone("b1", "customer", form.numbersForDuplicateCheck(), std::nullopt));
  // Editing a party never finds itself.
  form.phones = {"03001234567"};
  // With WhatsApp cleared, the party's own number is the only one left to compare. The id in the
  // last argument is the party to leave out, where nullopt leaves out nobody.
  form.whatsapp.clear();
  EXPECT_FALSE(q.findPartyWithPhone("b1", "customer", form.numbersForDuplicateCheck(), ali));
}

TEST(PartyDuplicates, DialogButtonsFollowTheMatch) {
  PartiesFixture f;
  const QString id = f.party("Bilal", "customer", {"03001112222"});
  PartyWithPhone live{*Phase1Queries(*f.db).getParty(id), false};
  // Same party, with only the flag changed, so any difference between the two dialogs comes from
  // the flag.
  PartyWithPhone trashed{live.party, true};
  struct Case {
    const PartyWithPhone* match;
    QString kind;
    QString filled, text;
    DuplicateAnswer a, b;
  };
  // A trashed match offers its restoring as the filled button. A live match can be opened only
  // from the customer form; for a guarantor or supplier both buttons lead back to changing the
  // number, so neither answer leaves the form.
  const QList<Case> cases = {
      {&trashed, "customer", "Restore", "Change number", DuplicateAnswer::restore, DuplicateAnswer::change},
      {&live, "customer", "Change number", "View customer", DuplicateAnswer::change, DuplicateAnswer::open},
      {&live, "guarantor", "Change number", "Change number", DuplicateAnswer::change, DuplicateAnswer::change},
      {&live, "supplier", "Change number", "Change number", DuplicateAnswer::change, DuplicateAnswer::change},
  };
  for (const Case& c : cases) {
    const DuplicateDialogButtons b = duplicateDialogFor(en(), *c.match, c.kind);
    EXPECT_EQ(b.filledLabel, c.filled);
    EXPECT_EQ(b.textLabel, c.text);
    EXPECT_EQ(b.filled, c.a);
    EXPECT_EQ(b.text, c.b);
    EXPECT_TRUE(b.message.contains("Bilal"));
    EXPECT_EQ(b.title, QStringLiteral("Number already used"));
  }
}

// Saves as user u1 in business b1 through the fixture's own repositories. It holds the fixture by
// reference, so the fixture has to be declared first and outlive it.
struct Saver {
  PartiesFixture& f;
  PartySaveResult save(const PartyFormValues& form) {
    auto& c = *f.container;
    return savePartyForm(*f.db, c.read(partyRepoProvider), c.read(tagRepoProvider), &c.read(supplierRepoProvider), "u1", "b1",
                         form, Clock::current().now());
  }
};

TEST(PartySave, NewCustomerWithFieldsAndGroupsThenAnEditThatKeepsUntouchedValues) {
  PartiesFixture f;
  Saver s{f};
  const QString vip = f.container->read(tagRepoProvider).create("b1", "u1", "VIP");
  const QString street = f.container->read(tagRepoProvider).create("b1", "u1", "Street");
  // The final true marks the definition as auto-add, which is why a blank customer form below
  // already opens with a row for it.
  const QString autoDef = f.container->read(partyRepoProvider).createFieldDef("u1", "b1", "Shop no", "text", true);

  PartyFormValues form = loadPartyForm(*f.db, "customer", std::nullopt, QString("b1"));
  ASSERT_EQ(form.rows.size(), 1);  // the auto-add field
  EXPECT_TRUE(form.rows[0].autoAdd);
  form.name = "  Zahid Khan ";
  // The blank middle entry is dropped on saving: three entries here, two phone rows below.
  form.phones = {"0300 1234567", " ", "0311-2223334"};
  form.rows[0].text = "12";
  // Both optionals are empty because this field is new to the form and has neither a stored value
  // nor a definition to point at.
  form.rows << CustomRow{std::nullopt, std::nullopt, "Landmark", "text", false, "Near mosque", {}};
  form.rows << CustomRow{std::nullopt, std::nullopt, "Unused", "text", false, "  ", {}};
  form.groups = {vip, street};
  form.rating = 4;  // ratings are saved only when editing
  const PartySaveResult r = s.save(form);
  ASSERT_TRUE(r.created);
  Phase1Queries q(*f.db);
  const auto p = q.getParty(r.partyId);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->name(), "Zahid Khan");
  EXPECT_FALSE(p->rating());
  EXPECT_EQ(q.phonesOfParty(r.partyId).size(), 2);
  // "Shop no" and "Landmark" are stored; "Unused" holds only spaces and counts as empty.
  EXPECT_EQ(q.fieldValuesOfParty(r.partyId).size(), 2);
  EXPECT_EQ(f.count("SELECT COUNT(*) FROM custom_field_defs WHERE label = 'Unused'"), 0);  // an empty field gets no definition
  EXPECT_EQ(Phase4Queries(*f.db).partyTagsOf(r.partyId).size(), 2);

  // Edit: leave a field untouched (its stored value stays), remove another, drop a group, rate 0.
  PartyFormValues edit = loadPartyForm(*f.db, "customer", r.partyId, QString("b1"));
  ASSERT_EQ(edit.rows.size(), 2);
  EXPECT_EQ(edit.groups, (QSet<QString>{vip, street}));
  // The order of loaded rows is not relied on. With exactly two rows, checked above, Landmark is
  // at 0 or else at 1.
  const int landmark = edit.rows[0].label == "Landmark" ? 0 : 1;
  const auto stored = q.fieldValuesOfParty(r.partyId);
  // Removing a field takes two steps: its stored value goes into removedValues, and its row leaves
  // the form. This loop has to come first, since after removeAt the index no longer points at
  // Landmark.
  for (const auto& v : stored)
    if (v.id() == edit.rows[landmark].valueId) edit.removedValues << v;
  edit.rows.removeAt(landmark);
  edit.groups.remove(street);
  edit.rating = 0;
  EXPECT_FALSE(s.save(edit).created);
  const auto values = q.fieldValuesOfParty(r.partyId);
  ASSERT_EQ(values.size(), 1);
  EXPECT_EQ(values[0].defId(), autoDef);
  EXPECT_EQ(values[0].value(), "12");
  EXPECT_EQ(Phase4Queries(*f.db).partyTagsOf(r.partyId).size(), 1);
  // A rating of 0 means no rating and reads back as an empty optional, not as zero.
  EXPECT_FALSE(q.getParty(r.partyId)->rating());
}

// Clearing a field that holds a stored value and saving blanks the stored value: the form
// opens with the field empty and the change goes out to the backend.
TEST(PartySave, AClearedFieldIsStoredEmptyAndOpensEmpty) {
  const struct {
    const char* name;
    const char* type;
    QString cleared;  // the text the user leaves in a text field
  } cases[] = {
      {"text emptied", "text", ""},
      {"text left as spaces", "number", "   "},
      {"photo taken away", "photo", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PartiesFixture f;
    Saver s{f};
    PartyFormValues form = loadPartyForm(*f.db, "customer", std::nullopt, QString("b1"));
    form.name = "Zahid Khan";
    form.phones = {"0300 1234567"};
    CustomRow row{std::nullopt, std::nullopt, "Landmark", QString::fromLatin1(c.type), false, "Near mosque", {}};
    // Loaded and current get the same key, so the row starts out as a picture slot that is already
    // filled.
    if (row.type == "photo") row.image.current = row.image.loaded = QString("biz/b1/party_photo/gate.jpg");
    form.rows << row;
    const QString id = s.save(form).partyId;

    PartyFormValues edit = loadPartyForm(*f.db, "customer", id, QString("b1"));
    ASSERT_EQ(edit.rows.size(), 1);
    ASSERT_TRUE(edit.rows[0].valueId);
    edit.rows[0].text = c.cleared;
    // For the two text cases the slot is already empty and this changes nothing; for the photo
    // case it is the clearing itself.
    edit.rows[0].image.current.reset();
    // Counted after the first save, which may queue a row of its own, so the later +1 belongs to
    // the edit alone.
    const qint64 queuedBefore = f.count("SELECT COUNT(*) FROM outbox WHERE table_name = 'custom_field_values'");
    s.save(edit);

    const auto values = Phase1Queries(*f.db).fieldValuesOfParty(id);
    ASSERT_EQ(values.size(), 1);
    // The same id shows that the value was blanked in place, not deleted and inserted again.
    EXPECT_EQ(values[0].id(), *edit.rows[0].valueId);
    EXPECT_TRUE(values[0].value().value_or(QString()).isEmpty());
    EXPECT_EQ(f.count("SELECT COUNT(*) FROM outbox WHERE table_name = 'custom_field_values'"), queuedBefore + 1);
    const PartyFormValues reopened = loadPartyForm(*f.db, "customer", id, QString("b1"));
    ASSERT_EQ(reopened.rows.size(), 1);
    EXPECT_TRUE(reopened.rows[0].text.isEmpty());
    EXPECT_FALSE(reopened.rows[0].image.filled());
    // Saving again with the field still empty writes nothing more.
    s.save(reopened);
    EXPECT_EQ(f.count("SELECT COUNT(*) FROM outbox WHERE table_name = 'custom_field_values'"), queuedBefore + 1);
  }
}

// A picture slot holding an upload's placeholder never stores it: the party keeps the
// picture it had (or none); a staged key is stored as it is.
TEST(PartySave, AnUploadPlaceholderIsNeverStoredAsThePicture) {
  PartiesFixture f;
  Saver s{f};
  const struct {
    const char* name;
    std::optional<QString> loaded, current, stored;
  } cases[] = {
      {"placeholder over a stored photo", QString("biz/b1/party_photo/old.jpg"), QString("local://up-1"),
       QString("biz/b1/party_photo/old.jpg")},
      {"placeholder, no photo before", std::nullopt, QString("local://up-2"), std::nullopt},
      {"staged key", QString("biz/b1/party_photo/old.jpg"), QString("biz/b1/party_photo/new.jpg"),
       QString("biz/b1/party_photo/new.jpg")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PartyFormValues form = loadPartyForm(*f.db, "customer", std::nullopt, QString("b1"));
    form.name = QString::fromLatin1(c.name);
    // The three parties share one number and each save still goes through: looking for duplicates
    // is a separate step that comes before savePartyForm.
    form.phones = {"0300 1234567"};
    // The party is new, so the database has no older picture to fall back on. The key expected in
    // the first case can only come from the form's loaded value.
    form.photo.loaded = c.loaded;
    form.photo.current = c.current;
    const PartySaveResult r = s.save(form);
    const auto p = Phase1Queries(*f.db).getParty(r.partyId);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->photoUrl(), c.stored);
  }
}

TEST(PartySave, AFailingWriteLeavesNothingSoARetryMakesOneParty) {
  PartiesFixture f;
  Saver s{f};
  const QString tag = f.container->read(tagRepoProvider).create("b1", "u1", "VIP");
  // Taken after the tag is created, so whatever that queued is already in the baseline.
  const qint64 outboxBefore = f.count("SELECT COUNT(*) FROM outbox");
  // RAISE(ABORT) undoes only the failing insert and leaves an open transaction open. The zero
  // counts below therefore need the save to roll back its other writes, the queued outbox rows
  // included.
  f.db->connection().run("CREATE TRIGGER fail_tags BEFORE INSERT ON party_tags BEGIN SELECT RAISE(ABORT, 'disk trouble'); END");
  PartyFormValues form;
  form.kind = "guarantor";  // no phone, so no duplicate check would catch a second copy
  form.name = "Guarantor Gul";
  form.rows << CustomRow{std::nullopt, std::nullopt, "Landmark", "text", false, "Bazaar", {}};
  form.groups = {tag};
  EXPECT_ANY_THROW(s.save(form));
  EXPECT_EQ(f.count("SELECT COUNT(*) FROM parties"), 0);
  EXPECT_EQ(f.count("SELECT COUNT(*) FROM custom_field_defs"), 0);
  EXPECT_EQ(f.count("SELECT COUNT(*) FROM custom_field_values"), 0);
  EXPECT_EQ(f.count("SELECT COUNT(*) FROM outbox"), outboxBefore);
  f.db->connection().run("DROP TRIGGER fail_tags");
  // The same form is sent again unchanged. Had the first attempt left a party behind, the count
  // below would be 2.
  s.save(form);
  EXPECT_EQ(f.count("SELECT COUNT(*) FROM parties WHERE deleted_at IS NULL"), 1);
}

TEST(PartySave, SupplierOpeningBalance) {
  PartiesFixture f;
  Saver s{f};
  struct Case {
    QString amount, direction;
    std::optional<qint64> stored;
  };
  // Amounts are typed in rupees and stored in paisa, with the direction as the sign: 1500 to pay
  // becomes 150000, and 250.5 in advance becomes -25050. Zero and blank both mean no opening
  // balance.
  const QList<Case> cases = {{"1500", "pay", 150000}, {"250.5", "advance", -25050}, {"0", "pay", std::nullopt}, {"", "advance", std::nullopt}};
  int i = 0;
  for (const Case& c : cases) {
    PartyFormValues form;
    form.kind = "supplier";
    form.name = QStringLiteral("Supplier %1").arg(++i);
    form.opening = c.amount;
    form.openingDirection = c.direction;
    form.shopName = " Bazaar Traders ";
    const PartySaveResult r = s.save(form);
    // The != 0 condition makes a missing account row and a row holding zero read the same, as an
    // empty optional.
    const auto opening = query::scalarOpt<qint64>(f.db->connection(),
                                                  "SELECT opening_owed_paisa FROM supplier_accounts WHERE party_id = ? AND opening_owed_paisa != 0",
                                                  r.partyId);
    EXPECT_EQ(opening, c.stored) << c.amount.toStdString();
    EXPECT_EQ(Phase1Queries(*f.db).getParty(r.partyId)->shopName(), "Bazaar Traders");
  }
}

TEST(PartyLoad, AnUnknownIdOpensAnEmptyFormAndAStoredWhatsAppIsKept) {
  PartiesFixture f;
  const PartyFormValues none = loadPartyForm(*f.db, "customer", QString("nope"), QString("b1"));
  EXPECT_FALSE(none.isEdit());
  EXPECT_TRUE(none.name.isEmpty());
  // One blank entry rather than an empty list, so the form still has a phone line to type in.
  EXPECT_EQ(none.phones, QStringList{QString()});
  PartyFields pf;
  pf.name = "Amna";
  pf.whatsapp = "03009998887";
  pf.fatherName = "Karim";
  const QString id = f.container->read(partyRepoProvider).createParty("u1", "b1", "customer", pf);
  const PartyFormValues got = loadPartyForm(*f.db, "customer", id, QString("b1"));
  EXPECT_TRUE(got.isEdit());
  EXPECT_EQ(got.whatsapp, "03009998887");
  EXPECT_EQ(got.fatherName, "Karim");
}

}  // namespace
}  // namespace qirvane
