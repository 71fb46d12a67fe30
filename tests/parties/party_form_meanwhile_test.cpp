// The customer and supplier form open while another device's change of the party lands
// (a pull writes the row, its phones or a custom value): Save writes only what the user
// changed here, so what the other device changed and the user never touched stands; a
// field both changed is not saved, nothing is written or queued, and the form shows the
// party as it now stands.
#include <QHash>
#include <QPushButton>
#include <gtest/gtest.h>

#include "core/db/queries/phase1_queries.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/repos/repo_base.h"
#include "core/text/auto_field.h"
#include "features/common/kit/snack_bar.h"
#include "features/parties/party_form_logic.h"
#include "features/parties/party_form_screen.h"
#include "parties/party_screens_fixture.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::PartiesFixture;

// A party with two phones and a custom value, as the form saved it.
struct LoadedParty {
  // Held by reference, so the fixture must outlive this object. Its database file and container
  // serve every method below.
  PartiesFixture& f;
  QString id;
  // The party is made by the same load and save the tests exercise: a form loaded with no id,
  // filled in and saved. The body can call save() before `id` is set because save() takes
  // everything from the form.
  explicit LoadedParty(PartiesFixture& fx, const QString& kind = QStringLiteral("customer")) : f(fx) {
    PartyFormValues form = loadPartyForm(*f.db, kind, std::nullopt, QStringLiteral("b1"));
    form.name = QStringLiteral("Zahid Khan");
    form.address = QStringLiteral("Main Bazar");
    form.email = QStringLiteral("zahid@shop.pk");
    form.profession = QStringLiteral("Tailor");
    form.phones = {QStringLiteral("03001234567"), QStringLiteral("03112223334")};
    // The form's one custom row. partyEdit writes to rows[0] and pulled() and filed() update by
    // party id alone, so a second custom value here would upset all three.
    form.rows << CustomRow{std::nullopt, std::nullopt, QStringLiteral("Landmark"), QStringLiteral("text"), false,
                           QStringLiteral("Near mosque"), {}};
    id = save(form).partyId;
  }
  // Each call reads the database afresh. Tests load first, then edit, then let the pull land, so
  // the form still holds the older values when it is saved.
  PartyFormValues load() { return loadPartyForm(*f.db, QStringLiteral("customer"), id, QStringLiteral("b1")); }
  // Throws ChangedMeanwhile when a field was changed on both sides, so callers wrap it in the
  // outcome they expect.
  PartySaveResult save(const PartyFormValues& form) {
    auto& c = *f.container;
    return savePartyForm(*f.db, c.read(partyRepoProvider), c.read(tagRepoProvider), &c.read(supplierRepoProvider),
                         QStringLiteral("u1"), QStringLiteral("b1"), form, Clock::current().now());
  }
  // Another device's change, written here as a pull writes it.
  void pulled(const QString& change) {
    // Plain SQL that goes round the repos and announces nothing, so an open form is not told of
    // the change. A name with no branch here, such as "email", writes nothing.
    auto& c = f.db->connection();
    if (change == QLatin1String("name")) {
      c.run(QStringLiteral("UPDATE parties SET name = 'Zahid Ali', updated_at = 1749650000 WHERE id = ?"), id);
    } else if (change == QLatin1String("address")) {
      c.run(QStringLiteral("UPDATE parties SET address = 'Anarkali', updated_at = 1749650000 WHERE id = ?"), id);
    } else if (change == QLatin1String("phones")) {
      // The other device's set: its second number changed.
      c.run(QStringLiteral("UPDATE party_phones SET deleted_at = 1749650000, updated_at = 1749650000 "
                           "WHERE party_id = ? AND phone = '03112223334'"), id);
      // The new number takes position 1, which gives the order 03001234567, 03219998887 that
      // kPartyPulled expects. The fixed id means this change can be pulled only once per database.
      c.run(QStringLiteral("INSERT INTO party_phones (id, business_id, party_id, phone, position, created_at, updated_at) "
                           "VALUES ('pulled-phone', 'b1', ?, '03219998887', 1, 1749650000, 1749650000)"), id);
      c.run(QStringLiteral("UPDATE parties SET updated_at = 1749650000 WHERE id = ?"), id);
    } else if (change == QLatin1String("landmark")) {
      // Only the value's own row is stamped; the party's updated_at stays as it was. A save that
      // looked at the party row alone would miss this change.
      c.run(QStringLiteral("UPDATE custom_field_values SET value = 'Near school', updated_at = 1749650000 WHERE party_id = ?"), id);
    }
  }
  // A column name cannot be bound as a parameter, so it is put into the text, and only the id is
  // bound. NULL reads as an empty string.
  QString column(const char* name) {
    return query::scalar<QString>(f.db->connection(), QStringLiteral("SELECT IFNULL(%1, '') FROM parties WHERE id = ?").arg(QLatin1String(name)), id);
  }
  QStringList phones() {
    QStringList out;
    for (const db::PartyPhone& p : Phase1Queries(*f.db).phonesOfParty(id)) out << p.phone();
    return out;
  }
  // Returns the stored text untrimmed, so a test can tell ' Near mosque ' from 'Near mosque'.
  QString landmark() {
    return query::scalar<QString>(f.db->connection(),
                                  QStringLiteral("SELECT IFNULL(value, '') FROM custom_field_values WHERE party_id = ? AND deleted_at IS NULL"), id);
  }
  // Compared before and after a save, not with zero, so whatever making the party queued does not
  // matter.
  qint64 queued() { return f.count(QStringLiteral("SELECT COUNT(*) FROM outbox")); }
  // How the party stands filed before the form loads it, when not as the form saved it.
  void filed(const QString& how) {
    // An empty or unknown `how` changes nothing, which is how most cases leave the party as saved.
    auto& c = f.db->connection();
    if (how == QLatin1String("labels")) {
      c.run(QStringLiteral("UPDATE party_phones SET label = 'home' WHERE party_id = ? AND phone = '03001234567'"), id);
      c.run(QStringLiteral("UPDATE party_phones SET label = 'shop' WHERE party_id = ? AND phone = '03112223334'"), id);
    } else if (how == QLatin1String("spaced value")) {
      // An import, another device or an older version kept the spaces at its edges.
      c.run(QStringLiteral("UPDATE custom_field_values SET value = ' Near mosque ' WHERE party_id = ?"), id);
    }
  }
  // Keyed by number, so order plays no part; a phone with no label gives an empty string.
  QHash<QString, QString> labels() {
    QHash<QString, QString> out;
    for (const db::PartyPhone& p : Phase1Queries(*f.db).phonesOfParty(id)) out.insert(p.phone(), p.label().value_or(QString()));
    return out;
  }
};

// What each field held when the form loaded it, what the other device wrote and what the
// user typed.
const QHash<QString, QString> kPartyLoaded = {{"name", "Zahid Khan"},     {"email", "zahid@shop.pk"},
                                         {"address", "Main Bazar"},  {"phones", "03001234567,03112223334"},
                                         {"landmark", "Near mosque"}};
// These must match the literals in pulled(). There is no email entry because no pull changes it.
const QHash<QString, QString> kPartyPulled = {{"name", "Zahid Ali"}, {"address", "Anarkali"},
                                         {"phones", "03001234567,03219998887"}, {"landmark", "Near school"}};
// The phones typed here keep 03001234567 and replace the second number, so one label has to
// survive the save. "landmark cleaned" is only the expected result, since partyEdit trims the
// loaded text for it.
const QHash<QString, QString> kPartyTyped = {{"name", "Zahid Mehmood"}, {"email", "zk@shop.pk"}, {"address", "Saddar"},
                                        {"phones", "03001234567,03335556667"}, {"landmark", "Near bank"},
                                        {"landmark cleaned", "Near mosque"}};

// What the user does in the form.
void partyEdit(PartyFormValues& form, const QString& what) {
  const QString typed = kPartyTyped.value(what);
  if (what == QLatin1String("name")) form.name = typed;
  else if (what == QLatin1String("email")) form.email = typed;
  else if (what == QLatin1String("address")) form.address = typed;
  else if (what == QLatin1String("phones")) form.phones = typed.split(QLatin1Char(','));
  else if (what == QLatin1String("landmark")) form.rows[0].text = typed;
  else if (what == QLatin1String("landmark cleaned")) form.rows[0].text = form.rows[0].text.trimmed();
}

// What the field holds now.
QString partyHeld(LoadedParty& p, const QString& what) {
  if (what == QLatin1String("phones")) return p.phones().join(QLatin1Char(','));
  // The prefix lets "landmark" and "landmark cleaned" read the same stored value.
  if (what.startsWith(QLatin1String("landmark"))) return p.landmark();
  // Anything else must be the name of a column of parties. The temporary Latin-1 bytes live until
  // the call returns, so the pointer stays valid.
  return p.column(what.toLatin1().constData());
}

TEST(PartyFormMeanwhile, WhatChangedElsewhereAndWhatChangedHereBothStand) {
  struct Apart {
    const char* what;
    QString pull, change;
    QString filed = {};  // how the party stood filed before the load
  };
  const Apart cases[] = {
      {"the address there, the email here", "address", "email"},
      {"the phones there, the name here", "phones", "name"},
      {"a custom value there, the address here", "landmark", "address"},
      {"the name there, the phones here", "name", "phones"},
      {"the name there, a custom value here", "name", "landmark"},
      {"a custom value filed with edge spaces there, the address here", "landmark", "address", "spaced value"},
      {"a custom value filed with edge spaces and cleaned here, the address there", "address", "landmark cleaned", "spaced value"},
      {"the labelled phones there, the email here", "phones", "email", "labels"},
      {"the name there, the labelled phones here", "name", "phones", "labels"},
  };
  for (const Apart& c : cases) {
    SCOPED_TRACE(c.what);
    PartiesFixture f;
    LoadedParty p(f);
    // Must come before the load, so the labels or edge spaces are part of what the form started
    // from and do not count as a change.
    p.filed(c.filed);
    PartyFormValues form = p.load();
    partyEdit(form, c.change);
    p.pulled(c.pull);
    // Taken after the pull and before the save, so a number the pull brought in is checked too,
    // with its empty label.
    const QHash<QString, QString> labels = p.labels();
    ASSERT_NO_THROW(p.save(form));
    EXPECT_EQ(partyHeld(p, c.pull), kPartyPulled.value(c.pull)) << "the other device's change stands";
    EXPECT_EQ(partyHeld(p, c.change), kPartyTyped.value(c.change)) << "and so does the user's";
    EXPECT_EQ(p.column("profession"), QStringLiteral("Tailor"));
    // A number the save kept keeps its label.
    for (auto [number, label] : labels.asKeyValueRange()) {
      // A number the save dropped has no label to compare. With the phones edited here,
      // 03112223334 goes and only 03001234567 is checked, still "home" in the labelled case.
      if (p.labels().contains(number)) {
        EXPECT_EQ(p.labels().value(number), label) << number.toStdString();
      }
    }
    // The party's phone set goes with the party's write, under its time.
    EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM party_phones ph JOIN parties p ON p.id = ph.party_id "
                                     "WHERE ph.deleted_at IS NULL AND ph.updated_at <> p.updated_at")),
              0);
  }
}

// For the name, the form loaded Zahid Khan, the user typed Zahid Mehmood and the pull wrote Zahid
// Ali. Three different values show which side was kept.
TEST(PartyFormMeanwhile, AFieldChangedHereAndElsewhereIsRefusedAndNothingIsWritten) {
  for (const char* name : {"name", "address", "phones", "landmark"}) {
    const QString what = QString::fromLatin1(name);
    SCOPED_TRACE(what.toStdString());
    PartiesFixture f;
    LoadedParty p(f);
    PartyFormValues form = p.load();
    partyEdit(form, what);
    partyEdit(form, QStringLiteral("email"));
    p.pulled(what);
    // Counted after the pull, so the comparison covers the save alone.
    const qint64 before = p.queued();
    EXPECT_THROW(p.save(form), ChangedMeanwhile);
    EXPECT_EQ(p.queued(), before) << "nothing queued";
    EXPECT_EQ(partyHeld(p, what), kPartyPulled.value(what)) << "the other device's value stands";
    for (const char* otherName : {"name", "email", "address", "phones", "landmark"})
      if (const QString other = QString::fromLatin1(otherName); other != what) {
        EXPECT_EQ(partyHeld(p, other), kPartyLoaded.value(other)) << "nothing of the save is written: " << other.toStdString();
      }
  }
}

TEST(PartyFormMeanwhile, AFormLeftAsLoadedWritesNothingOverAPulledChange) {
  PartiesFixture f;
  LoadedParty p(f);
  PartyFormValues form = p.load();
  // The stored texts as a form shows them: none shows empty, and the form trims.
  f.db->connection().run(QStringLiteral("UPDATE parties SET father_name = '', whatsapp = NULL WHERE id = ?"), p.id);
  p.filed(QStringLiteral("spaced value"));
  p.filed(QStringLiteral("labels"));
  // Loaded again because the raw writes above came after the first load; the form must start from
  // the empty text, the NULL, the edge spaces and the labels.
  form = p.load();
  p.pulled(QStringLiteral("name"));
  p.pulled(QStringLiteral("phones"));
  const qint64 before = p.queued();
  ASSERT_NO_THROW(p.save(form));
  EXPECT_EQ(p.queued(), before);
  EXPECT_EQ(p.column("name"), QStringLiteral("Zahid Ali"));
  EXPECT_EQ(p.phones(), (QStringList{QStringLiteral("03001234567"), QStringLiteral("03219998887")}));
  // The spaces are still there, so trimming done by the form did not pass for an edit by the user.
  EXPECT_EQ(p.landmark(), QStringLiteral(" Near mosque "));
  EXPECT_EQ(p.labels().value(QStringLiteral("03001234567")), QStringLiteral("home"));
}

class PartyFormMeanwhileScreen : public test::PartyScreensTest {
 protected:
  PartyFormMeanwhileScreen() : PartyScreensTest({420, 860}) {}
  AutoFormField* field(PartyFormScreen* s, const QString& key) { return s->findChild<AutoFormField*>(QStringLiteral("partyField_") + key); }
  // Gives the message of the last visible bar found, or an empty string when none is showing.
  QString snack() {
    QString shown;
    for (SnackBar* bar : window.findChildren<SnackBar*>())
      if (bar->isVisible()) shown = bar->message();
    return shown;
  }
};

TEST_F(PartyFormMeanwhileScreen, ARefusedSaveSaysSoAndShowsThePartyAsItStands) {
  LoadedParty p(f);
  auto* s = new PartyFormScreen(*f.container, QStringLiteral("customer"), p.id);
  const auto slot = stack->pushPage(s, QStringLiteral("PartyFormScreen"));
  test::settle();
  // The fields are looked up by object name, so the body has to be built before the first lookup.
  s->renderNow();
  ASSERT_TRUE(field(s, "name"));
  field(s, "name")->setText(QStringLiteral("Zahid Mehmood"));
  // The pull lands after the typing and without an announcement, so the form learns of it only
  // when Save is pressed.
  p.pulled(QStringLiteral("name"));
  test::click(s->findChild<QPushButton*>(QStringLiteral("partyFormSave")));
  ASSERT_TRUE(test::eventually([&] { return !snack().isEmpty(); }));
  EXPECT_EQ(snack().toStdString(), keyedText(currentStrings(), "changedMeanwhileNotSaved", "").toStdString());
  EXPECT_FALSE(slot->isDone()) << "the form stays";
  EXPECT_EQ(p.column("name"), QStringLiteral("Zahid Ali"));
  // Looked up again rather than kept from before, as a form that reloads may have built new
  // fields.
  ASSERT_TRUE(field(s, "name"));
  EXPECT_EQ(field(s, "name")->text(), QStringLiteral("Zahid Ali")) << "the form shows the party as it stands";
  // Saved again from the fresh read, the user's change goes onto it.
  field(s, "email")->setText(QStringLiteral("zk@shop.pk"));
  test::click(s->findChild<QPushButton*>(QStringLiteral("partyFormSave")));
  ASSERT_TRUE(test::eventually([&] { return p.column("email") == QLatin1String("zk@shop.pk"); }));
  // The refused Zahid Mehmood must not come back with the second save, which carries only the new
  // email.
  EXPECT_EQ(p.column("name"), QStringLiteral("Zahid Ali"));
}

}  // namespace
}  // namespace qirvane
