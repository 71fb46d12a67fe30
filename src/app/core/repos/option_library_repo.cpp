/*
 * Keeps a business's library of variation types (such as colour) and their values: first rows,
 * edits, order, trash and live lists for the pages. Built-in rows carry a key and an id derived
 * from it and the business, while rows a user adds have a random id, a text and no key; the
 * renaming and retiring rules rest on that difference. Edits re-read the row inside their action
 * and return false or an empty result when there is nothing to do. ensureSeeded and
 * retireDroppedSeeds are upkeep steps that may be called again and again.
 */
#include "core/repos/option_library_repo.h"

#include <QSet>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/tables/stock_sales_rules.h"
#include "core/l10n/strings.h"
#include "core/prefs/user_prefs.h"
#include "core/repos/member_rights.h"
#include "core/repos/money_db.h"
#include "core/repos/repo_base.h"
#include "core/repos/variant_matrix.h"
#include "core/util/uuid.h"

namespace qirvane {

using db::VariationType;
using db::VariationTypesTable;
using db::VariationValue;
using db::VariationValuesTable;

namespace {

// The one type that ensureSeeded creates.
const QString kSeedTypeKey = QStringLiteral("colour");
// Built-in types no longer created. A business may still hold them, and retireDroppedSeeds hides
// those it makes no use of.
const QStringList kRetiredTypeKeys{QStringLiteral("size"), QStringLiteral("storage"), QStringLiteral("weight")};

// Trims the text and turns a blank one into "nothing", so that spaces alone never count as a name.
std::optional<QString> nonBlank(const QString& v) {
  const QString t = v.trimmed();
  if (t.isEmpty()) return std::nullopt;
  return t;
}

}  // namespace

// The order matters: a seed's index becomes its position and sets its creation time. Its id comes
// from the two keys, so changing a key makes a new row, while moving an entry does not. The "size"
// values serve only a business that already has the size type.
const QList<VariationValueSeed>& OptionLibraryRepo::valueSeeds() {
  static const QList<VariationValueSeed> seeds{
      {"size", "s"},       {"size", "m"},      {"size", "l"},      {"size", "xl"},
      {"colour", "black"}, {"colour", "white"}, {"colour", "red"},  {"colour", "blue"},
      {"colour", "green"}, {"colour", "yellow"}, {"colour", "grey"}, {"colour", "brown"}};
  return seeds;
}

// One flag for each business. Changing this text would make the retire step run once more, and
// would also change the log ids derived from it.
QString OptionLibraryRepo::retireFlagKey(const QString& businessId) {
  return QStringLiteral("varseeds.retire.v1:") + businessId;
}

// Finds trashed rows as well, so callers check deletedAt themselves.
std::optional<VariationType> OptionLibraryRepo::getType(const QString& id) {
  return money::rowById<VariationTypesTable>(db_, id);
}
std::optional<VariationValue> OptionLibraryRepo::getValue(const QString& id) {
  return money::rowById<VariationValuesTable>(db_, id);
}

// Hidden types are included. created_at and id settle equal positions, so the order does not shift
// between two reads.
QList<VariationType> OptionLibraryRepo::liveTypes(const QString& businessId) {
  return query::queryList<VariationTypesTable>(
      db_.connection(),
      QStringLiteral("SELECT * FROM variation_types WHERE business_id = ? AND deleted_at IS NULL "
                     "ORDER BY position, created_at, id"),
      businessId);
}

// Looks at the values alone, not at whether their type is live. trashType relies on this: it asks
// for them after the type has been trashed.
QList<VariationValue> OptionLibraryRepo::liveValues(const QString& typeId) {
  return query::queryList<VariationValuesTable>(
      db_.connection(),
      QStringLiteral("SELECT * FROM variation_values WHERE type_id = ? AND deleted_at IS NULL "
                     "ORDER BY position, created_at, id"),
      typeId);
}

// The right to add a type stands for values too. The rule's keys are tried one by one and the
// first that grants is enough; an owner-only rule, being empty, still yields one empty key for
// memberMayWrite to judge. A table without a rule is open.
bool OptionLibraryRepo::mayAddToLibrary(const QString& businessId, const QString& actorUserId) {
  const TableRule* rule = writeRuleOf(QStringLiteral("variation_types"));
  if (!rule) return true;
  for (const QString& key : QString::fromLatin1(rule->add).split(QLatin1Char('|')))
    if (memberMayWrite(db_, businessId, actorUserId, key)) return true;
  return false;
}

// Creates the missing built-in rows and returns how many were added. On a new business with both
// tables pulled that is 9: the colour type and its 8 values. The 4 size values are passed over for
// want of their type.
int OptionLibraryRepo::ensureSeeded(const QString& businessId, const QString& actorUserId) {
  // Without a cursor for the table a row missing here may still exist on the server, so nothing is
  // seeded yet.
  if (!db_.cursorFor(QStringLiteral("variation_types"))) return 0;
  // Values have a cursor of their own: when only the types have been pulled, the colour type may
  // be added now and its values on a later call.
  const bool valuesPulled = db_.cursorFor(QStringLiteral("variation_values")).has_value();
  // An id counts as taken when its row exists, even trashed, or when the server deleted it for
  // good. A seed the user removed is therefore not brought back.
  auto taken = [&](const QString& table, const QString& id) {
    // table is one of the two library tables
    return query::scalar<qint64>(db_.connection(), QStringLiteral("SELECT 1 FROM ") + table + QStringLiteral(" WHERE id = ?"),
                                 id) == 1 ||
           money::isTombstoned(db_, businessId, table, id);
  };
  // Derived from the key and the business, so two devices that seed apart arrive at the same row
  // instead of two colour types.
  const QString typeId = variationTypeSeedId(kSeedTypeKey, businessId);
  const bool typeMissing = !taken(QStringLiteral("variation_types"), typeId);
  QList<qsizetype> missingValues;
  if (valuesPulled)
    for (qsizetype i = 0; i < valueSeeds().size(); ++i)
      if (!taken(QStringLiteral("variation_values"),
                 variationValueSeedId(valueSeeds()[i].typeKey, valueSeeds()[i].valueKey, businessId)))
        missingValues.append(i);
  if (!typeMissing && missingValues.isEmpty()) return 0;
  const QDateTime at = money::nowSeconds();
  return db_.asOneAction([&] {
    int count = 0;
    // The first rows are upkeep of a page being opened, not a member's own act: a member
    // who may not add to the library gets none (the owner's come by pull), rather than
    // rows the backend would refuse or a page that fails to open.
    if (!mayAddToLibrary(businessId, actorUserId)) return count;
    // The type has to go in before the values, since the loop below looks it up and skips a value
    // whose type it cannot find.
    OutboxTx tx(db_);
    if (typeMissing) {
      db::VariationTypesCompanion o;
      o.createdAt = at;
      o.updatedAt = at;
      o.createdBy = actorUserId;
      o.key = kSeedTypeKey;
      o.hidden = false;
      o.position = 0;
      // This insert goes round OutboxTx, so the row must be queued for the push by hand. Ignoring
      // a conflict covers a row that arrived after the check above, and reading it back queues
      // what the table really holds rather than what was meant to be written.
      rows::insert<VariationTypesTable>(db_.connection(), db::VariationTypesCompanion::insert(typeId, businessId, o),
                                        rows::OnConflict::Ignore);
      if (const auto row = getType(typeId)) {
        tx.queueOutbox(QStringLiteral("variation_types"), typeId, Payload(row->toWire()));
        ++count;
      }
    }
    for (const qsizetype i : missingValues) {
      const auto& seed = valueSeeds()[i];
      const auto type = getType(variationTypeSeedId(seed.typeKey, businessId));
      // No values are added under a type that is missing, trashed or hidden. They stay missing, so
      // a later call tries them again once the type is shown.
      if (!type || type->deletedAt() || type->hidden()) continue;
      const QString id = variationValueSeedId(seed.typeKey, seed.valueKey, businessId);
      // Times one second apart keep the seeds in list order wherever created_at decides. "black"
      // has index 4, so it gets position 4 and a time 5 seconds after the start.
      const QDateTime created = at.addSecs(i + 1);
      db::VariationValuesCompanion o;
      o.createdAt = created;
      o.updatedAt = created;
      o.createdBy = actorUserId;
      o.key = seed.valueKey;
      o.position = i;
      rows::insert<VariationValuesTable>(db_.connection(),
                                         db::VariationValuesCompanion::insert(id, businessId, type->id(), o),
                                         rows::OnConflict::Ignore);
      if (const auto row = getValue(id)) {
        tx.queueOutbox(QStringLiteral("variation_values"), id, Payload(row->toWire()));
        ++count;
      }
    }
    return count;
  });
}

// True for the user in owner_id, or for an active, live member with the role "owner". A business
// not found here has no owner.
bool OptionLibraryRepo::isOwner(const QString& businessId, const QString& userId) {
  const auto owner = query::scalarOpt<QString>(
      db_.connection(), QStringLiteral("SELECT owner_id FROM businesses WHERE id = ?"), businessId);
  if (!owner) return false;
  if (*owner == userId) return true;
  const auto role = query::scalarOpt<QString>(
      db_.connection(),
      QStringLiteral("SELECT role FROM business_members WHERE business_id = ? AND user_id = ? AND deleted_at IS NULL "
                     "AND is_active = 1 LIMIT 1"),
      businessId, userId);
  return role == QStringLiteral("owner");
}

// Hides the dropped built-in types that show no sign of use, once for a business, and returns how
// many were hidden. It leaves a type alone if it was renamed, has a value the user added, or is
// named in a variant. Only an owner runs it; for others the flag stays unset.
int OptionLibraryRepo::retireDroppedSeeds(const QString& businessId, const QString& actorUserId) {
  if (!db_.cursorFor(QStringLiteral("variation_types")) || !isOwner(businessId, actorUserId)) return 0;
  UserPrefs prefs(db_);
  // The flag's presence is what counts, not its value.
  if (prefs.get(retireFlagKey(businessId))) return 0;
  // The types hidden and the done flag are one action: with the flag refused, nothing is
  // hidden, so a later visit never hides again what the owner chose to show.
  return db_.asOneAction([&]() -> int {
    // Filled only when a type gets past the cheaper checks, as it reads the business's variants;
    // after that it serves the remaining types too.
    std::optional<QSet<QString>> inUse;
    int hidden = 0;
    for (const QString& key : kRetiredTypeKeys) {
      const auto type = getType(variationTypeSeedId(key, businessId));
      if (!type || type->deletedAt() || type->hidden()) continue;
      // A name of its own means the user has renamed the type and so wants it.
      if (nonBlank(type->name().value_or(QString()))) continue;
      // Seeded values carry a key and those from addValue do not, so one value without a key shows
      // the user's own work. Trashed values count too, as the query does not filter them out.
      if (query::scalar<qint64>(db_.connection(),
                                QStringLiteral("SELECT 1 FROM variation_values WHERE type_id = ? AND key IS NULL LIMIT 1"),
                                type->id()) == 1)
        continue;
      if (!inUse) {
        inUse.emplace();
        // Takes the option names from every variant of the business, trashed ones included, so
        // bringing one back does not find its type hidden by this step.
        for (const auto& json : query::queryMapped<QString>(
                 db_.connection(), QStringLiteral("SELECT options_json FROM product_variants WHERE business_id = ?"),
                 [](const sqlite::Statement& s) { return s.text(0); }, businessId))
          for (const auto& [name, value] : decodeVariantOptions(json))
            if (const auto w = nonBlank(name)) inUse->insert(w->toLower());
      }
      // Variants hold the option's name as text, not the type's id, so the type's label is
      // compared in each of the three languages. Both sides are trimmed and in lower case: an
      // option saved as " Size " matches a label "size".
      QStringList words;
      for (const Strings* s : {&Strings::english(), &Strings::romanUrdu(), &Strings::hinglish()})
        words.append(variationTypeLabel(*s, key).trimmed().toLower());
      bool used = false;
      for (const auto& w : words)
        if (!w.isEmpty() && inUse->contains(w)) used = true;
      if (used) continue;
      // Its history line takes an id derived from the step and the type: two devices that
      // ran the step apart keep one line.
      if (setTypeHidden(type->id(), true, actorUserId,
                        derivedId(QStringLiteral("edit-log-step"), retireFlagKey(businessId) + QLatin1Char(':') + type->id())))
        ++hidden;
    }
    // Set after the loop even when nothing was hidden, so a type kept now because it was in use is
    // not looked at again when that use ends.
    prefs.set(retireFlagKey(businessId), QStringLiteral("1"));
    return hidden;
  });
}

// Returns the new type's id, or nothing for a blank name.
std::optional<QString> OptionLibraryRepo::createType(const QString& actorUserId, const QString& businessId,
                                                     const QString& name) {
  const auto n = nonBlank(name);
  if (!n) return std::nullopt;
  const QString id = uuidV7();
  // Trashed types count towards the highest position, so a new type also comes after those: with a
  // highest of 4 it gets 5, and the first type of a business gets 0.
  const auto top = query::scalarOpt<qint64>(
      db_.connection(), QStringLiteral("SELECT MAX(position) FROM variation_types WHERE business_id = ?"), businessId);
  db_.asOneAction([&] {
    const QDateTime at = money::nowSeconds();
    db::VariationTypesCompanion o;
    o.createdAt = at;
    o.updatedAt = at;
    o.createdBy = actorUserId;
    o.name = *n;
    o.hidden = false;
    o.position = top ? *top + 1 : 0;
    OutboxTx(db_).insert<VariationTypesTable>(db::VariationTypesCompanion::insert(id, businessId, o),
                                              ChangeLog{actorUserId, businessId, std::nullopt, Payload().set("name", *n)});
  });
  return id;
}

// A blank name clears a built-in type's own name, leaving its key to identify it. A type the user
// made has no key, so a blank name is refused there: it would be left with nothing to show.
bool OptionLibraryRepo::renameType(const QString& typeId, const QString& actorUserId, const QString& name) {
  return db_.asOneAction([&] {
    const auto t = getType(typeId);
    if (!t || t->deletedAt()) return false;
    const auto n = nonBlank(name);
    if (!n && !t->key()) return false;
    db::VariationTypesCompanion c;
    c.id = typeId;
    c.name = n;
    // The log falls back to the key on either side. Clearing the name "Shade" from the colour type
    // is logged as "Shade" to "colour", not as a change to nothing.
    OutboxTx(db_).update<VariationTypesTable>(
        c, ChangeLog{actorUserId, t->businessId(), Payload().set("name", t->name() ? t->name() : t->key()),
                     Payload().set("name", n ? n : t->key())});
    return true;
  });
}

// False when the type is gone or already in the asked state, so no empty change is logged. logId
// lets a caller fix the history line's id; retireDroppedSeeds uses that.
bool OptionLibraryRepo::setTypeHidden(const QString& typeId, bool hidden, const QString& actorUserId,
                                       const std::optional<QString>& logId) {
  return db_.asOneAction([&] {
    const auto t = getType(typeId);
    if (!t || t->deletedAt() || t->hidden() == hidden) return false;
    db::VariationTypesCompanion c;
    c.id = typeId;
    c.hidden = hidden;
    OutboxTx(db_).update<VariationTypesTable>(
        c, ChangeLog{actorUserId, t->businessId(), Payload().set("hidden", t->hidden()), Payload().set("hidden", hidden), std::nullopt,
                     std::nullopt, logId});
    return true;
  });
}

// Trashes the type and its live values in one action, under one time stamp. Values trashed earlier
// are not touched and keep their own stamp.
bool OptionLibraryRepo::trashType(const QString& typeId, const QString& actorUserId) {
  return db_.asOneAction([&] {
    const auto t = getType(typeId);
    if (!t || t->deletedAt()) return false;
    const QDateTime at = money::nowSeconds();
    OutboxTx tx(db_);
    db::VariationTypesCompanion c;
    c.id = typeId;
    c.deletedAt = at;
    c.deletedBy = actorUserId;
    c.updatedAt = at;
    tx.update<VariationTypesTable>(c);
    for (const auto& v : liveValues(typeId)) {
      db::VariationValuesCompanion vc;
      vc.id = v.id();
      vc.deletedAt = at;
      vc.deletedBy = actorUserId;
      vc.updatedAt = at;
      tx.update<VariationValuesTable>(vc);
    }
    // One history line stands for the whole action; the values' updates above carry none. The name
    // is empty for a built-in type that was never renamed.
    tx.writeEditLog({QStringLiteral("delete"), actorUserId, t->businessId(), typeId, QStringLiteral("variation_types"),
                     Payload().set("name", t->name()), std::nullopt});
    return true;
  });
}

// A type's place in the list becomes its position, and only types that move are written. A trashed
// or unknown id still uses up its place: of a, gone, c, the last gets 2. Types left out of the
// list keep the position they had.
void OptionLibraryRepo::reorderTypes(const QStringList& typeIds) {
  const QDateTime at = money::nowSeconds();
  db_.asOneAction([&] {
    OutboxTx tx(db_);
    for (qsizetype i = 0; i < typeIds.size(); ++i) {
      const auto t = getType(typeIds[i]);
      if (!t || t->deletedAt() || t->position() == i) continue;
      db::VariationTypesCompanion c;
      c.id = t->id();
      c.position = i;
      c.updatedAt = at;
      tx.update<VariationTypesTable>(c);
    }
  });
}

// Returns the new value's id, or nothing when the text is blank or the type is gone. A hidden type
// still takes values.
std::optional<QString> OptionLibraryRepo::addValue(const QString& actorUserId, const QString& typeId,
                                                   const QString& text) {
  const auto t = nonBlank(text);
  if (!t) return std::nullopt;
  const auto type = getType(typeId);
  if (!type || type->deletedAt()) return std::nullopt;
  const QString id = uuidV7();
  // Positions are counted within the type, trashed values included; the first value gets 0.
  const auto top = query::scalarOpt<qint64>(
      db_.connection(), QStringLiteral("SELECT MAX(position) FROM variation_values WHERE type_id = ?"), typeId);
  db_.asOneAction([&] {
    const QDateTime at = money::nowSeconds();
    db::VariationValuesCompanion o;
    o.createdAt = at;
    o.updatedAt = at;
    o.createdBy = actorUserId;
    // No key is set, which marks the value as the user's own for renameValue and
    // retireDroppedSeeds.
    o.value = *t;
    o.position = top ? *top + 1 : 0;
    OutboxTx(db_).insert<VariationValuesTable>(
        db::VariationValuesCompanion::insert(id, type->businessId(), typeId, o),
        ChangeLog{actorUserId, type->businessId(), std::nullopt, Payload().set("value", *t)});
  });
  return id;
}

// Follows renameType: a blank text returns a built-in value to its key and is refused for a value
// the user added.
bool OptionLibraryRepo::renameValue(const QString& valueId, const QString& actorUserId, const QString& text) {
  return db_.asOneAction([&] {
    const auto v = getValue(valueId);
    if (!v || v->deletedAt()) return false;
    const auto t = nonBlank(text);
    if (!t && !v->key()) return false;
    db::VariationValuesCompanion c;
    c.id = valueId;
    c.value = t;
    OutboxTx(db_).update<VariationValuesTable>(
        c, ChangeLog{actorUserId, v->businessId(), Payload().set("value", v->value() ? v->value() : v->key()),
                     Payload().set("value", t ? t : v->key())});
    return true;
  });
}

// The log keeps the key when the value has no text of its own, so a trashed "black" can still be
// told from the others.
bool OptionLibraryRepo::trashValue(const QString& valueId, const QString& actorUserId) {
  return db_.asOneAction([&] {
    const auto v = getValue(valueId);
    if (!v || v->deletedAt()) return false;
    OutboxTx(db_).softDelete<VariationValuesTable>(
        valueId, actorUserId,
        ChangeLog{actorUserId, v->businessId(), Payload().set("value", v->value() ? v->value() : v->key()), std::nullopt});
    return true;
  });
}

// Works as reorderTypes does, with positions taken from the given list. The ids should belong to
// one type, which is not checked here.
void OptionLibraryRepo::reorderValues(const QStringList& valueIds) {
  const QDateTime at = money::nowSeconds();
  db_.asOneAction([&] {
    OutboxTx tx(db_);
    for (qsizetype i = 0; i < valueIds.size(); ++i) {
      const auto v = getValue(valueIds[i]);
      if (!v || v->deletedAt() || v->position() == i) continue;
      db::VariationValuesCompanion c;
      c.id = v->id();
      c.position = i;
      c.updatedAt = at;
      tx.update<VariationValuesTable>(c);
    }
  });
}

// The watch runs liveTypes again for its result, so its lists have the same filter and order as a
// direct call.
std::shared_ptr<Watch<QList<VariationType>>> OptionLibraryRepo::watchTypes(const QString& businessId) {
  return db_.watch<QList<VariationType>>([this, businessId] { return liveTypes(businessId); });
}

std::shared_ptr<Watch<QList<VariationValue>>> OptionLibraryRepo::watchValues(const QString& typeId) {
  return db_.watch<QList<VariationValue>>([this, typeId] { return liveValues(typeId); });
}

// One query covers the whole business, in place of a watch for each type. Rows come in position
// order and are appended as they come, so each type's list is sorted. A type without live values
// has no entry, so readers must allow for a missing key.
std::shared_ptr<Watch<QHash<QString, QList<VariationValue>>>> OptionLibraryRepo::watchValuesByType(
    const QString& businessId) {
  // The query needs the database alone, so the callback holds a pointer to that and not to this
  // repository.
  AppDb* db = &db_;
  return db_.watch<QHash<QString, QList<VariationValue>>>([db, businessId] {
    QHash<QString, QList<VariationValue>> out;
    for (const auto& v : query::queryList<VariationValuesTable>(
             db->connection(),
             QStringLiteral("SELECT * FROM variation_values WHERE business_id = ? AND deleted_at IS NULL "
                            "ORDER BY position, created_at, id"),
             businessId))
      out[v.typeId()].append(v);
    return out;
  });
}

}  // namespace qirvane
