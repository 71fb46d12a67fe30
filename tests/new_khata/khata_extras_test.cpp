// A khata's own fields: the values a save leaves, the definitions it makes, and the
// rows an existing khata opens with.
#include <gtest/gtest.h>

#include "core/khata/khata_extras.h"
#include "core/repos/party_repo.h"
#include "new_khata/khata_fixture.h"

namespace qirvane::test {
namespace {

using namespace qirvane::khata;

class KhataExtras : public KhataFixture {
 protected:
  QString def(const char* label, const QString& type, bool autoAdd, qint64 position) {
    return parties->createFieldDef("owner", "biz", QString::fromUtf8(label), type, autoAdd, position, kKhataFieldScope);
  }
  // Leaves defId unset, which makes the field a one-off; a test that wants a field of an existing
  // definition sets defId itself.
  static KhataExtra extra(const char* label, const QString& type, const char* text = "") {
    KhataExtra x;
    x.label = QString::fromUtf8(label);
    x.type = type;
    x.text = QString::fromUtf8(text);
    return x;
  }
  qint64 defs() { return count("SELECT COUNT(*) FROM custom_field_defs"); }
  // Sorted by label, so the expected lists do not depend on the order in which values were
  // written; deleted values are left out.
  QList<std::pair<QString, QString>> values(const QString& khataId) {
    return query::queryMapped<std::pair<QString, QString>>(
        db->connection(),
        "SELECT d.label, v.value FROM custom_field_values v JOIN custom_field_defs d ON d.id = v.def_id "
        "WHERE v.khata_id = ? AND v.deleted_at IS NULL ORDER BY d.label",
        [](const sqlite::Statement& s) { return std::pair<QString, QString>{s.text(0), s.text(1)}; }, khataId);
  }
};

TEST_F(KhataExtras, ValuesOfASave) {
  const QString colour = def("Colour", kFieldText, true, 0);
  KhataExtra known = extra("Colour", kFieldText, "  red ");
  known.defId = colour;
  // Shares its definition with the field above, so that one save carries two values for the same
  // definition.
  KhataExtra again = extra("Colour", kFieldText, "blue");
  again.defId = colour;
  KhataExtra photo = extra("Bill", kFieldPhoto);
  photo.photoKey = QStringLiteral("biz/biz/entry_photo/a.jpg");
  KhataExtra noPhoto = extra("Card", kFieldPhoto);
  noPhoto.savedPhotoKey = QStringLiteral("biz/biz/entry_photo/old.jpg");  // deleted on the form
  struct Case {
    const char* what;
    QList<KhataExtra> extras;
    QList<std::pair<QString, QString>> want;  // label of the definition, value
  };
  // The cases run in this order on one database and the definitions they make stay, which is what
  // the count after the loop adds up.
  const QList<Case> cases = {
      {"text trimmed", {known}, {{"Colour", "red"}}},
      {"blank text leaves nothing", {extra("Note", kFieldText, "   ")}, {}},
      {"later field of a definition wins", {known, again}, {{"Colour", "blue"}}},
      {"photo key", {photo}, {{"Bill", "biz/biz/entry_photo/a.jpg"}}},
      {"photo taken off the form", {noPhoto}, {}},
      {"number", {extra("Chassis", kFieldNumber, "4471")}, {{"Chassis", "4471"}}},
  };
  for (const Case& c : cases) {
    // A copy, because resolveExtraValues writes the ids of new definitions back into the list it
    // is given.
    QList<KhataExtra> extras = c.extras;
    const auto got = resolveExtraValues(*parties, "owner", "biz", extras);
    // The ids of one-off definitions are made during the call, so the results are compared by
    // label instead.
    QList<std::pair<QString, QString>> named;
    for (const auto& [id, value] : got)
      named.append({query::scalar<QString>(db->connection(), "SELECT label FROM custom_field_defs WHERE id = ?", id), value});
    EXPECT_EQ(named, c.want) << c.what;
  }
  // Only fields with a value got a definition; each one once.
  EXPECT_EQ(defs(), 3);  // Colour, Bill, Chassis
}

TEST_F(KhataExtras, OneOffFieldIsDefinedOnceAtItsPlace) {
  QList<KhataExtra> extras = {extra("Empty", kFieldText), extra("Colour", kFieldText, "red"),
                              extra("Chassis", kFieldNumber, "12")};
  resolveExtraValues(*parties, "owner", "biz", extras);
  ASSERT_TRUE(extras[2].defId);
  EXPECT_FALSE(extras[0].defId);
  // The position is the field's index in the form's list, with valueless fields counted: Empty is
  // 0, Colour 1 and Chassis 2.
  EXPECT_EQ(count("SELECT COUNT(*) FROM custom_field_defs WHERE id = ? AND scope = 'khata' AND auto_add = 0 AND "
                  "position = 2 AND type = 'number'",
                  *extras[2].defId),
            1);
  // One row each for Colour and Chassis; Empty had no value, so nothing was defined or queued for
  // it.
  EXPECT_EQ(count("SELECT COUNT(*) FROM outbox WHERE table_name = 'custom_field_defs'"), 2);
  // The list now carries the ids from the first pass, so the fields resolve to those definitions.
  resolveExtraValues(*parties, "owner", "biz", extras);  // a second pass defines nothing more
  EXPECT_EQ(defs(), 2);
}

TEST_F(KhataExtras, SavedWithTheKhataOrNotAtAll) {
  KhataForm f = form(KhataKind::Credit);
  f.lines = {line("Bike", "1", "900")};
  f.advanceText = QStringLiteral("100");
  f.extras = {extra("Chassis", kFieldNumber, "4471"), extra("Colour", kFieldText, " ")};
  // The advance has no wallet to go to: the one-off field's definition goes with the rest.
  EXPECT_ANY_THROW(
      createKhataFromForm(repos(), f, owner, [](qint64) { return ResolvedLegs{std::nullopt, std::nullopt, true}; }));
  // A definition outliving the failed save would show here as 1.
  EXPECT_EQ(defs(), 0);
  // The same form goes through with no resolver given, so the failed try must leave nothing behind
  // that stands in its way. Its blank Colour gets neither a value nor a definition.
  const QString id = createKhataFromForm(repos(), f, owner, {});
  EXPECT_EQ(values(id), (QList<std::pair<QString, QString>>{{"Chassis", "4471"}}));
  EXPECT_EQ(defs(), 1);
}

TEST_F(KhataExtras, EditRemovesValuesOfFieldsTakenOff) {
  const QString colour = def("Colour", kFieldText, true, 0);
  const QString chassis = def("Chassis", kFieldNumber, false, 1);
  khatas->saveKhataFieldValues("owner", "biz", "k1", {{colour, "red"}, {chassis, "77"}});
  const RebuiltExtras rx = rebuildKhataExtras(*db, "k1", "biz", QString());
  ASSERT_EQ(rx.extras.size(), 2);
  KhataForm f = form(KhataKind::Credit);
  f.extras = rx.extras;
  // Index 0 is Colour, as the rebuilt fields come by position. The field stays on the form, yet
  // its blank text removes the stored value.
  f.extras[0].text = QStringLiteral("  ");  // emptied
  LoadedKhata loaded;
  loaded.khataId = QStringLiteral("k1");
  loaded.partyId = QStringLiteral("p1");
  // The update is told which fields the form opened with. Once Chassis is off the list, this set
  // is what still ties it to the form, and its value is removed below.
  loaded.knownFieldIds = rx.placed;
  ASSERT_EQ(updateKhataFromForm(repos(), f, loaded, owner, {}, false), UpdateOutcome::Written);
  EXPECT_EQ(values("k1"), (QList<std::pair<QString, QString>>{{"Chassis", "77"}}));
  f.extras.removeAt(1);  // taken off the form
  ASSERT_EQ(updateKhataFromForm(repos(), f, loaded, owner, {}, false), UpdateOutcome::Written);
  EXPECT_TRUE(values("k1").isEmpty());
  EXPECT_EQ(defs(), 2);  // definitions stay for other khatas
}

TEST_F(KhataExtras, OpeningAKhataRebuildsItsFields) {
  // The positions differ from the order of creation on purpose: by position the fields run Bill,
  // Size, Picture, Colour, Chassis. Chassis alone is not added automatically.
  const QString colour = def("Colour", kFieldText, true, 3);
  const QString bill = def("Bill", kFieldPhoto, true, 0);
  const QString size = def("Size", kFieldText, true, 1);
  const QString picture = def("Picture", kFieldPhoto, true, 2);
  const QString chassis = def("Chassis", kFieldNumber, false, 5);
  khatas->saveKhataFieldValues("owner", "biz", "k1", {{chassis, "77"}, {bill, "biz/biz/entry_photo/b.jpg"}});
  const RebuiltExtras rx =
      rebuildKhataExtras(*db, "k1", "biz", "Blue fan\nColour: red\nSize:\nPicture: x.jpg\nChassis: 88");
  QStringList got;
  // Each field becomes "label=value", with "-" for a photo field without a key and "*" for an
  // auto-add field.
  for (const KhataExtra& x : rx.extras)
    got << x.label + "=" + (x.isPhoto() ? x.photoKey.value_or("-") : x.text) + (x.autoAdd ? "*" : "");
  // Stored values by position, then the description's "Label: value" lines of auto-add
  // text fields, then the remaining auto-add fields, empty.
  EXPECT_EQ(got, (QStringList{"Bill=biz/biz/entry_photo/b.jpg*", "Chassis=77", "Colour=red*", "Size=*", "Picture=-*"}));
  // Only the Colour line leaves the description, since its value moved into a field. "Size:" has
  // no value, Picture is a photo field, and Chassis is not auto-add and keeps its stored 77 over
  // the 88 written here.
  EXPECT_EQ(rx.description, "Blue fan\nSize:\nPicture: x.jpg\nChassis: 88");
  EXPECT_EQ(rx.placed, (QSet<QString>{colour, bill, size, picture, chassis}));
  // Both keys start equal; a photo taken off the form later leaves only savedPhotoKey, like the
  // Card field in ValuesOfASave.
  EXPECT_EQ(rx.extras[0].savedPhotoKey, rx.extras[0].photoKey);
  // A new khata gets the auto-add fields only, empty, by position.
  QStringList fresh;
  // A "!" would mark a field that came with text. Chassis is absent although k1 has a value for
  // it, and Colour comes last with position 3.
  for (const KhataExtra& x : autoAddKhataExtras(*db, "biz")) fresh << x.label + (x.text.isEmpty() ? "" : "!");
  EXPECT_EQ(fresh, (QStringList{"Bill", "Size", "Picture", "Colour"}));
}

}  // namespace
}  // namespace qirvane::test
