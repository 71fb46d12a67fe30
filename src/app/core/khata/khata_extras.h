#pragma once
// A khata's own fields ("Chassis no", "Colour", a bill photo): the rows of the form's
// "Extra fields" section, where they come from when the form opens, and the values
// they leave when the form is saved. A field's definition (custom_field_defs, scope
// "khata") is shared by the business; an auto-add definition is placed, empty, on
// every new khata.
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

namespace qirvane {
class AppDb;
class PartyRepo;
}  // namespace qirvane

namespace qirvane::khata {

inline const QString kFieldText = QStringLiteral("text");
inline const QString kFieldNumber = QStringLiteral("number");
inline const QString kFieldPhoto = QStringLiteral("photo");
inline const QString kKhataFieldScope = QStringLiteral("khata");

struct KhataExtra {
  QString label;
  QString type = kFieldText;
  std::optional<QString> defId;  // none: added for this khata only, defined when saved
  bool autoAdd = false;
  QString text;                           // text and number fields
  std::optional<QString> photoKey;        // photo fields: the current photo
  std::optional<QString> savedPhotoKey;   // the photo as loaded from storage
  bool isPhoto() const { return type == kFieldPhoto; }
  friend bool operator==(const KhataExtra&, const KhataExtra&) = default;
};

// The business's auto-add khata fields, empty, in their order.
QList<KhataExtra> autoAddKhataExtras(AppDb& db, const QString& businessId);

// An existing khata's fields: its stored values (by definition position), then lines
// of the description of the form "Label: value" whose label names an auto-add text or
// number field without a value yet (those lines leave the description), then the
// remaining auto-add fields, empty. `placed` holds every definition put on the form.
struct RebuiltExtras {
  QList<KhataExtra> extras;
  QString description;
  QSet<QString> placed;
};
RebuiltExtras rebuildKhataExtras(AppDb& db, const QString& khataId, const QString& businessId,
                                 const QString& description);

// The values a save stores, definition id and value text, in form order; a later field
// of the same definition replaces an earlier one. Empty texts and photo fields without
// a photo leave no value. A field with a value but no definition gets one now (its
// label and type, auto-add as the field says, its position on the form); the id is
// written into `extras`. Runs inside the save's transaction, so a save that fails
// leaves no definition behind.
QList<std::pair<QString, QString>> resolveExtraValues(PartyRepo& parties, const QString& actorUserId,
                                                      const QString& businessId, QList<KhataExtra>& extras);

}  // namespace qirvane::khata
