#pragma once
// What the party form decides without its widgets: the input checks, the form's
// values, the duplicate-number question and the save itself. The save writes
// everything (removed custom values, new field definitions, the party, its groups
// and a supplier's opening) as one action: a failure leaves nothing written, so a
// second try cannot make a second party.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

#include "db/tables/custom_field_values.h"
#include "db/tables/parties.h"

namespace qirvane {

class AppDb;
class PartyRepo;
class SupplierRepo;
class TagRepo;
class Strings;
struct PartyWithPhone;

// The messages shown under the inputs; none when the text passes.
std::optional<QString> validatePartyName(const Strings& s, const QString& text);
// index counts from 0; the first phone of a new customer is required.
std::optional<QString> validatePartyPhone(const Strings& s, const QString& text, int index, const QString& kind,
                                          bool isEdit);
std::optional<QString> validatePartyEmail(const Strings& s, const QString& text);

struct ImageSlot {
  std::optional<QString> current;  // the stored reference shown now
  std::optional<QString> loaded;   // what the party had when the form opened
  QByteArray bytes;                // picked bytes, for display
  bool filled() const { return current.has_value() || !bytes.isEmpty(); }
};

struct CustomRow {
  std::optional<QString> defId;
  std::optional<QString> valueId;
  QString label;
  QString type = QStringLiteral("text");  // "text", "number" or "photo"
  bool autoAdd = false;
  QString text;
  ImageSlot image;
};

struct PartyFormValues {
  QString kind = QStringLiteral("customer");
  std::optional<QString> partyId;  // set when editing
  QString name, email, whatsapp, cnic, address, profession, shopName, opening, fatherName, review;
  QStringList phones{QString()};
  QList<CustomRow> rows;
  QList<db::CustomFieldValue> removedValues;
  QSet<QString> groups;
  ImageSlot photo, cnicFront, cnicBack;
  QString openingDirection = QStringLiteral("pay");  // or "advance"
  int rating = 0;
  // An edit's party as loaded: its row, phones and custom values. The save writes only
  // what the user changed against them.
  std::optional<db::Party> loadedRow;
  QStringList loadedPhones;
  QList<db::CustomFieldValue> loadedValues;
  bool isEdit() const { return partyId.has_value(); }
  // The trimmed, non-empty phones in input order.
  QStringList enteredPhones() const;
  // normPhone of every phone and of the WhatsApp number, without empties.
  QSet<QString> numbersForDuplicateCheck() const;
};

// Fills the form from a stored party (trashed ones too): values, phones, custom rows
// of live definitions, groups. Then appends the business's auto-add fields not yet
// shown. An id that is not found leaves the form empty.
PartyFormValues loadPartyForm(AppDb& db, const QString& kind, const std::optional<QString>& partyId,
                              const std::optional<QString>& businessId);

// The duplicate-number dialog's two buttons and what each answers.
enum class DuplicateAnswer { change, open, restore };
struct DuplicateDialogButtons {
  QString filledLabel, textLabel;
  DuplicateAnswer filled, text;
  QString title, message;
};
DuplicateDialogButtons duplicateDialogFor(const Strings& s, const PartyWithPhone& match, const QString& formKind);

// The references an image slot saves: unchanged keys pass; a removed image is none.
std::optional<QString> resolveKeptImage(const ImageSlot& slot);

struct PartySaveResult {
  QString partyId;
  bool created = false;
};

// Writes the form as one action. Throws what a write throws; nothing stays written then.
PartySaveResult savePartyForm(AppDb& db, PartyRepo& parties, TagRepo& tags, SupplierRepo* suppliers,
                              const QString& actor, const QString& businessId, const PartyFormValues& form,
                              const QDateTime& now);

}  // namespace qirvane
