/*
 * Checks, loads and saves a party's form values without touching any widget. Loading turns a
 * stored party into a PartyFormValues and keeps the row, phones and custom values as they were
 * read. Saving compares the entered texts with that copy, so an untouched field goes back exactly
 * as stored. The save runs inside one asOneAction call in a fixed order: custom fields, the party,
 * its groups, then a new supplier's opening. The last two need the id that the party step yields.
 * Refusals from the party update become exceptions, so the whole action is undone.
 */
#include "features/parties/party_form_logic.h"

#include <QDebug>

#include <QRegularExpression>

#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/social_queries.h"
#include "core/format/khata_phone.h"
#include "core/format/money_format.h"
#include "core/l10n/strings.h"
#include "core/repos/party_repo.h"
#include "core/repos/repo_base.h"
#include "core/repos/supplier_repo.h"
#include "core/repos/tag_repo.h"
#include "core/util/errors.h"

namespace qirvane {

namespace {
// Gives the trimmed text, or none when only spaces were entered, so a blank input is saved as an
// absent value: "  Ali " gives "Ali" and "   " gives none.
std::optional<QString> noneIfEmpty(const QString& t) {
  const QString v = t.trimmed();
  if (v.isEmpty()) return std::nullopt;
  return v;
}

// A text the form shows as loaded (none shows empty, and the form trims what it saves)
// keeps the stored value, so a field the user did not touch never counts as changed.
std::optional<QString> keptFormText(const std::optional<QString>& loaded, const std::optional<QString>& entered) {
  // The entered text has already passed through noneIfEmpty, so the loaded one goes through it too
  // before they are compared. With " Lahore " loaded and "Lahore" entered the result is " Lahore
  // "; with "" loaded and none entered it is "", not none.
  return noneIfEmpty(loaded.value_or(QString())) == entered ? loaded : entered;
}
}  // namespace

std::optional<QString> validatePartyName(const Strings& s, const QString& text) {
  if (text.trimmed().isEmpty()) return s[Txt::nameRequired];
  return std::nullopt;
}

std::optional<QString> validatePartyPhone(const Strings& s, const QString& text, int index, const QString& kind,
                                          bool isEdit) {
  const QString t = text.trimmed();
  if (t.isEmpty()) {
    // An edit may leave the first phone blank: loadPartyForm shows a party without phones as one
    // blank input, and requiring text there would block every edit of such a customer.
    if (index == 0 && !isEdit && kind == QLatin1String("customer")) return s[Txt::phoneRequired];
    return std::nullopt;
  }
  // Spaces, hyphens and plus signs are dropped before counting, so "+92 300-1234567" counts as 12
  // digits and passes, while "12-34 56" leaves 6 and fails. Other signs, such as brackets, stay in
  // and make the pattern refuse the text.
  QString digits = asciiDigits(t);
  digits.remove(QLatin1Char(' ')).remove(QLatin1Char('-')).remove(QLatin1Char('+'));
  static const QRegularExpression whole(QStringLiteral("^[0-9]+$"));
  if (digits.size() < 7 || !whole.match(digits).hasMatch()) return s[Txt::phone];
  return std::nullopt;
}

std::optional<QString> validatePartyEmail(const Strings& s, const QString& text) {
  const QString t = text.trimmed();
  static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
  if (!t.isEmpty() && !pattern.match(t).hasMatch()) return s[Txt::email];
  return std::nullopt;
}

QStringList PartyFormValues::enteredPhones() const {
  QStringList out;
  for (const QString& p : phones)
    if (!p.trimmed().isEmpty()) out << p.trimmed();
  return out;
}

QSet<QString> PartyFormValues::numbersForDuplicateCheck() const {
  QSet<QString> out;
  for (const QString& p : enteredPhones()) out.insert(normPhone(p));
  if (!whatsapp.trimmed().isEmpty()) out.insert(normPhone(whatsapp.trimmed()));
  // An entry that normPhone reduces to nothing is no number to search for. Null and empty QStrings
  // compare equal, so this one call drops both.
  out.remove(QString());
  return out;
}

PartyFormValues loadPartyForm(AppDb& db, const QString& kind, const std::optional<QString>& partyId,
                              const std::optional<QString>& businessId) {
  PartyFormValues f;
  f.kind = kind;
  Phase1Queries q(db);
  if (partyId) {
    if (const std::optional<db::Party> p = q.getParty(*partyId)) {
      // Set once the row is found, so isEdit() stays false for an id without a row, and runSave
      // can tell from partyId whether its reload found the party.
      f.partyId = *partyId;
      f.loadedRow = *p;
      f.name = p->name();
      f.email = p->email().value_or(QString());
      f.whatsapp = p->whatsapp().value_or(QString());
      f.cnic = p->cnicNumber().value_or(QString());
      f.address = p->address().value_or(QString());
      f.profession = p->profession().value_or(QString());
      f.shopName = p->shopName().value_or(QString());
      f.fatherName = p->fatherName().value_or(QString());
      f.review = p->ratingNote().value_or(QString());
      f.photo = {p->photoUrl(), p->photoUrl(), {}};
      f.cnicFront = {p->cnicPhotoUrl(), p->cnicPhotoUrl(), {}};
      f.cnicBack = {p->cnicPhotoBackUrl(), p->cnicPhotoBackUrl(), {}};
      // 0 stands for no rating in the form, so a missing rating and a stored 0 look the same here;
      // the save tells them apart through loadedRow.
      f.rating = int(p->rating().value_or(0));
      f.phones.clear();
      for (const db::PartyPhone& ph : q.phonesOfParty(*partyId)) f.phones << ph.phone();
      // Copied before the blank input below is added, so the list later handed to updateParty
      // holds the stored phones alone.
      f.loadedPhones = f.phones;
      if (f.phones.isEmpty()) f.phones << QString();
      QHash<QString, db::CustomFieldDef> defs;
      for (const db::CustomFieldDef& d : q.fieldDefs(p->businessId())) defs.insert(d.id(), d);
      f.loadedValues = q.fieldValuesOfParty(*partyId);
      for (const db::CustomFieldValue& v : f.loadedValues) {
        const auto it = defs.constFind(v.defId());
        // A value whose definition was not returned for this business gets no row, yet it stays in
        // loadedValues.
        if (it == defs.constEnd()) continue;
        CustomRow r;
        r.defId = it->id();
        r.valueId = v.id();
        r.label = it->label();
        r.type = it->type();
        if (r.type == QLatin1String("photo")) {
          // A blanked picture value is no picture.
          const std::optional<QString> key = v.value() && !v.value()->isEmpty() ? v.value() : std::nullopt;
          r.image = {key, key, {}};
        }
        else r.text = v.value().value_or(QString());
        f.rows << r;
      }
      for (const db::PartyTag& t : Phase4Queries(db).partyTagsOf(*partyId)) f.groups.insert(t.tagId());
    }
  }
  if (businessId) {
    QSet<QString> shown;
    for (const CustomRow& r : f.rows)
      if (r.defId) shown.insert(*r.defId);
    for (const db::CustomFieldDef& d : q.autoAddFieldDefs(*businessId, QStringLiteral("party"))) {
      // A definition that already has a row from a stored value must not get a second one, or the
      // save could pass two values for the same field.
      if (shown.contains(d.id())) continue;
      CustomRow r;
      r.defId = d.id();
      r.label = d.label();
      r.type = d.type();
      // This row has no valueId, so when it is left blank the save skips it instead of storing an
      // empty value.
      r.autoAdd = true;
      f.rows << r;
    }
  }
  return f;
}

// Turns a match into the question's texts and answers. A trashed party can be restored and a live
// customer can be opened; on a supplier's form a live match makes both buttons answer change.
DuplicateDialogButtons duplicateDialogFor(const Strings& s, const PartyWithPhone& match, const QString& formKind) {
  DuplicateDialogButtons b;
  b.title = s[Txt::numberAlreadyUsed];
  const QString name = match.party.name();
  if (match.trashed) {
    b.message = s[Txt::nameInTrash];
    b.filledLabel = s[Txt::restore];
    b.filled = DuplicateAnswer::restore;
    b.textLabel = s[Txt::changeNumber];
    b.text = DuplicateAnswer::change;
  } else {
    b.message = s[Txt::phoneSavedFor];
    b.filledLabel = s[Txt::changeNumber];
    b.filled = DuplicateAnswer::change;
    const bool customer = formKind == QLatin1String("customer");
    b.textLabel = customer ? s[Txt::viewCustomer] : s[Txt::changeNumber];
    b.text = customer ? DuplicateAnswer::open : DuplicateAnswer::change;
  }
  b.message.replace(QStringLiteral("{name}"), name);
  return b;
}

std::optional<QString> resolveKeptImage(const ImageSlot& slot) {
  if (!slot.current) return std::nullopt;
  // A staged key is final. An upload's placeholder names no stored picture and is never
  // written as one: the party keeps the picture it had.
  if (!slot.current->startsWith(QLatin1String("local://"))) return slot.current;
  qWarning().noquote() << "[upload] resolve MISS for" << *slot.current;
  if (slot.loaded && !slot.loaded->startsWith(QLatin1String("local://"))) return slot.loaded;
  return std::nullopt;
}

PartySaveResult savePartyForm(AppDb& db, PartyRepo& parties, TagRepo& tags, SupplierRepo* suppliers,
                              const QString& actor, const QString& businessId, const PartyFormValues& form,
                              const QDateTime& now) {
  return db.asOneAction([&]() -> PartySaveResult {
    for (const db::CustomFieldValue& v : form.removedValues) parties.removeFieldValue(v, actor);
    PartyFields f;
    for (int i = 0; i < form.rows.size(); ++i) {
      const CustomRow& r = form.rows[i];
      // A removed picture becomes an empty string here; if the row has a stored value, that empty
      // string is still passed on and blanks it.
      QString value = r.type == QLatin1String("photo") ? resolveKeptImage(r.image).value_or(QString()) : r.text.trimmed();
      // A text left as it loaded (the form shows it as filed) is not the user's change: a
      // value filed with spaces at its edges (an import, another device) is passed as it
      // stands instead of as edited here; one the user edited is saved trimmed.
      if (r.valueId && r.type != QLatin1String("photo"))
        for (const db::CustomFieldValue& v : form.loadedValues)
          if (v.id() == *r.valueId && v.value() && *v.value() == r.text) value = *v.value();
      // A local copy, since form is const: after a failed save the row still has no definition,
      // which agrees with the undone write, and a second try creates it afresh.
      std::optional<QString> defId = r.defId;
      // A row without a definition gets one when it holds a value or is marked autoAdd. A blank
      // autoAdd row therefore still creates its field, while a blank ordinary row creates nothing.
      if (!defId && (!value.isEmpty() || r.autoAdd))
        defId = parties.createFieldDef(actor, businessId, r.label, r.type, r.autoAdd, i);
      // A stored value whose text was cleared is passed empty, so the stored row is blanked
      // instead of keeping the old text.
      if (defId && (!value.isEmpty() || r.valueId)) f.customValues.append({*defId, value});
    }
    f.name = form.name.trimmed();
    f.address = noneIfEmpty(form.address);
    f.cnicNumber = noneIfEmpty(form.cnic);
    f.email = noneIfEmpty(form.email);
    f.fatherName = noneIfEmpty(form.fatherName);
    f.profession = noneIfEmpty(form.profession);
    f.whatsapp = noneIfEmpty(form.whatsapp);
    f.shopName = form.kind == QLatin1String("supplier") ? noneIfEmpty(form.shopName) : std::nullopt;
    f.photoUrl = resolveKeptImage(form.photo);
    f.cnicPhotoUrl = resolveKeptImage(form.cnicFront);
    f.cnicPhotoBackUrl = resolveKeptImage(form.cnicBack);
    for (const QString& p : form.enteredPhones()) f.phones.append(PhoneInput{p, std::nullopt});
    PartySaveResult result;
    if (form.isEdit()) {
      f.rating = form.rating > 0 ? std::optional<qint64>(form.rating) : std::nullopt;
      f.ratingNote = noneIfEmpty(form.review);
      std::optional<PartyAsLoaded> asLoaded;
      // Without a loaded row the entered values go to updateParty as they are, and asLoaded stays
      // empty.
      if (const std::optional<db::Party>& p = form.loadedRow) {
        if (f.name == p->name().trimmed()) f.name = p->name();
        f.address = keptFormText(p->address(), f.address);
        f.cnicNumber = keptFormText(p->cnicNumber(), f.cnicNumber);
        f.email = keptFormText(p->email(), f.email);
        f.fatherName = keptFormText(p->fatherName(), f.fatherName);
        f.profession = keptFormText(p->profession(), f.profession);
        f.whatsapp = keptFormText(p->whatsapp(), f.whatsapp);
        // A customer's form has no shop name to change.
        f.shopName = form.kind == QLatin1String("supplier") ? keptFormText(p->shopName(), f.shopName) : p->shopName();
        f.ratingNote = keptFormText(p->ratingNote(), f.ratingNote);
        // A form rating of 0 was turned into none earlier. When the number is unchanged the stored
        // rating is put back, so a stored 0 is not sent as a change to none.
        if (form.rating == int(p->rating().value_or(0))) f.rating = p->rating();
        asLoaded = PartyAsLoaded{*p, form.loadedPhones, form.loadedValues};
      }
      const LedgerResult r = parties.updateParty(actor, *form.partyId, f, asLoaded);
      // A trashed or missing party gets its own exception type, which runSave catches separately
      // from other failures. Throwing instead of returning also undoes the custom field changes
      // made earlier in this action.
      if (r == LedgerResult::AlreadyTrashed || r == LedgerResult::Missing) throw RowGone(QStringLiteral("parties"), *form.partyId);
      if (r != LedgerResult::Written) throw AppError::withCode(QStringLiteral("not_saved"));
      result.partyId = *form.partyId;
    } else {
      result.partyId = parties.createParty(actor, businessId, form.kind, f, /*gateApproval=*/true);
      result.created = true;
    }
    // Groups: add the new memberships, then take the party out of the dropped ones.
    QSet<QString> present;
    Phase4Queries q4(db);
    // Memberships are read from the database after the party is written, so additions and removals
    // are worked out against what is stored now, not against what the form loaded.
    for (const db::PartyTag& t : q4.partyTagsOf(result.partyId)) present.insert(t.tagId());
    QStringList selected(form.groups.begin(), form.groups.end());
    // QSet has no fixed order; sorting makes the same choice of groups get written in the same
    // order each time.
    selected.sort();
    // A chosen group that went meanwhile (the form no longer shows it) is left out: the
    // party's own edits and its other groups are saved.
    OutboxTx live(db);
    for (const QString& tag : selected)
      if (!present.contains(tag) && live.isLive<db::TagsTable>(tag)) tags.addMember(businessId, tag, result.partyId, actor);
    QStringList dropped(present.begin(), present.end());
    dropped.sort();
    for (const QString& tag : dropped) {
      if (form.groups.contains(tag) || !live.isLive<db::TagsTable>(tag)) continue;
      // setMembers is given the members that remain, not the one to remove. For a group of A, B
      // and C with B being saved, keep becomes A and C.
      QStringList keep;
      for (const db::PartyTag& m : q4.partyTagsForTag(tag))
        if (m.partyId() != result.partyId) keep << m.partyId();
      tags.setMembers(businessId, tag, actor, keep);
    }
    // The opening belongs to creation: when a supplier is edited, the form's opening text is not
    // read.
    if (result.created && form.kind == QLatin1String("supplier") && suppliers) {
      // A zero or negative amount writes nothing. The direction then sets the sign: 50000 is
      // passed as 50000 for "pay" and as -50000 for "advance".
      const qint64 amount = paisaFromText(form.opening);
      if (amount > 0)
        suppliers->setOpening(actor, businessId, form.openingDirection == QLatin1String("advance") ? -amount : amount,
                              result.partyId, false, now);
    }
    return result;
  });
}

}  // namespace qirvane
