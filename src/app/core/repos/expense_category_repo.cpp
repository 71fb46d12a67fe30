/*
 * Keeps a business's expense categories as a tree of at most two levels, with reads, live lists
 * and writes in one repo. Categories that carry a key get an id worked out from the business and
 * the key, so separate devices arrive at the same row; categories a user names get a fresh id.
 * Writes go through OutboxTx inside a transaction and check the row again there, because it may
 * have changed since the first look. Making keyed rows waits until a pull cursor exists for the
 * table. Two one-time repairs at the end record in the preferences that they ran.
 */
#include "core/repos/expense_category_repo.h"

#include <QSet>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/prefs/user_prefs.h"
#include "core/repos/money_db.h"
#include "core/repos/repo_base.h"
#include "core/util/time_util.h"
#include "core/util/uuid.h"

namespace qirvane {

using db::ExpenseCategoriesCompanion;
using db::ExpenseCategoriesTable;
using db::ExpenseCategory;

namespace {
// Names the table to the pull cursor, the tombstone lookup and the derived history ids, so its
// spelling has to stay that of the real table.
const QString kCatTable = QStringLiteral("expense_categories");

Payload catName(const std::optional<QString>& name) {
  Payload p;
  p.set("name", name);
  return p;
}
}  // namespace

// Each row gives the key, icon, parent key and personal flag. The order matters: the index becomes
// the stored position and the seconds added to the creation time, and a parent has to stand before
// its child because seeding looks the parent up in the database. So tea_food at 5 is written
// before tea at 6. The key is part of the row id, so a renamed key would seed a second category
// beside the old one.
const QList<ExpCatSeed>& expCatSeeds() {
  static const QList<ExpCatSeed> seeds{
      {"rent", "home_work", nullptr, false},          {"utilities", "bolt", nullptr, false},
      {"salary", "badge", nullptr, false},            {"transport", "local_shipping", nullptr, false},
      {"supplies", "inventory_2", nullptr, false},    {"tea_food", "restaurant", nullptr, false},
      {"tea", "local_cafe", "tea_food", false},       {"maintenance", "build", nullptr, false},
      {"phone_internet", "wifi", nullptr, false},     {"tax_fees", "receipt_long", nullptr, false},
      {"personal", "person", nullptr, true},          {"other", "more_horiz", nullptr, false},
      {"stock_loss", "broken_image", nullptr, false}, {"khata_loss", "money_off", nullptr, false},
  };
  return seeds;
}

// Keys that are absent from the seed list, so ensureSeeded does not create them;
// retireDroppedSeeds hides the rows that still carry one and are not in use.
const QStringList& droppedExpCatKeys() {
  static const QStringList keys{"salary_dihari",       "salary_bonus",     "transport_petrol", "transport_fare",
                                "transport_delivery",  "supplies_packing", "supplies_cleaning",
                                "supplies_stationery", "marketing",        "bank_charges",     "labour",
                                "medical",             "donation"};
  return keys;
}

// An unlisted key gets the generic "category" icon, so the result is usable for any input.
QString droppedExpCatIcon(const QString& key) {
  static const QHash<QString, QString> icons{
      {"salary_dihari", "today"},
      {"salary_bonus", "card_giftcard"},
      {"transport_petrol", "local_gas_station"},
      {"transport_fare", "directions_bus"},
      {"transport_delivery", "two_wheeler"},
      {"supplies_packing", "all_inbox"},
      {"supplies_cleaning", "cleaning_services"},
      {"supplies_stationery", "edit_note"},
      {"marketing", "campaign"},
      {"bank_charges", "account_balance"},
      {"labour", "engineering"},
      {"medical", "medical_services"},
      {"donation", "volunteer_activism"},
  };
  return icons.value(key, QStringLiteral("category"));
}

// A version 5 UUID is a hash of its text, so equal inputs give an equal id: "rent" in business b1
// hashes "qirvane:expcat:rent:b1" on every device. Changing the prefix or the order of the parts
// would cut the link to the rows already stored.
QString expCatIdFor(const QString& businessId, const QString& key) {
  return uuidV5Url(QStringLiteral("qirvane:expcat:") + key + QLatin1Char(':') + businessId);
}

// Finds trashed rows as well as live ones, so callers have to look at deletedAt themselves.
std::optional<ExpenseCategory> ExpenseCategoryRepo::get(const QString& id) {
  return money::rowById<ExpenseCategoriesTable>(db_, id);
}

// True while the database holds no pull cursor for the category table. Until then a row that is
// absent here may exist elsewhere, so the methods that make keyed rows hold back.
bool ExpenseCategoryRepo::neverPulled() { return !db_.cursorFor(kCatTable); }

// The query captures the database pointer and a copy of the id, not the repo, so it depends on the
// database outliving the watch but not on this object. Hidden categories are included. Equal
// positions, as when two devices each append a category, fall back to creation time and then id,
// which keeps the order stable.
std::shared_ptr<Watch<QList<ExpenseCategory>>> ExpenseCategoryRepo::watchCategories(const QString& businessId) {
  AppDb* db = &db_;
  return db_.watch<QList<ExpenseCategory>>([db, businessId] {
    return query::queryList<ExpenseCategoriesTable>(
        db->connection(),
        QStringLiteral("SELECT * FROM expense_categories WHERE business_id = ? AND deleted_at IS NULL ORDER BY position, "
                       "created_at, id"),
        businessId);
  });
}

std::shared_ptr<Watch<QList<ExpenseCategory>>> ExpenseCategoryRepo::watchTrashedCategories(const QString& businessId) {
  AppDb* db = &db_;
  return db_.watch<QList<ExpenseCategory>>([db, businessId] {
    return query::queryList<ExpenseCategoriesTable>(
        db->connection(),
        QStringLiteral("SELECT * FROM expense_categories WHERE business_id = ? AND deleted_at IS NOT NULL ORDER BY "
                       "position"),
        businessId);
  });
}

// Returns how many seeds were written. The missing ones are collected before any transaction
// opens, so the usual call with nothing to add does no write. A trashed seed still counts as
// present, so a category the user removed does not come back.
int ExpenseCategoryRepo::ensureSeeded(const QString& businessId, const QString& actorUserId) {
  if (neverPulled()) return 0;
  const auto& seeds = expCatSeeds();
  QList<int> missing;
  for (int i = 0; i < seeds.size(); ++i)
    if (!get(expCatIdFor(businessId, QString::fromLatin1(seeds[i].key)))) missing.append(i);
  if (missing.isEmpty()) return 0;
  const QDateTime at = money::nowSeconds();
  return db_.transaction([&] {
    int written = 0;
    OutboxTx out(db_);
    for (int i : missing) {
      const auto& seed = seeds[i];
      const QString id = expCatIdFor(businessId, QString::fromLatin1(seed.key));
      std::optional<QString> parentId;
      if (seed.parentKey) {
        // Under its parent while that is a live top-level category (hidden or not),
        // else at the top: a removed parent never keeps its child from the list.
        const QString parentKeyId = expCatIdFor(businessId, QString::fromLatin1(seed.parentKey));
        const auto parent = get(parentKeyId);
        if (parent && !parent->deletedAt() && !parent->parentId()) parentId = parentKeyId;
      }
      if (get(id)) continue;  // arrived meanwhile: kept as it is
      // One second apart per list index, so creation time follows the list order too: tea, at
      // index 6, is stamped six seconds after the start.
      const QDateTime stamp = at.addSecs(i);
      // The name stays unset, as the key identifies a seeded category, and no history line is
      // passed for it.
      out.insert<ExpenseCategoriesTable>(ExpenseCategoriesCompanion::insert(
          id, businessId,
          {.createdAt = stamp, .createdBy = actorUserId, .updatedAt = stamp, .key = QString::fromLatin1(seed.key),
           .parentId = parentId, .icon = QString::fromLatin1(seed.icon), .isPersonal = seed.personal,
           .position = qint64(i)}));
      ++written;
    }
    return written;
  });
}

// Takes the maximum over trashed and hidden rows too, so a restored category does not meet a
// newcomer on its old position. With only the seeds at 0 to 13 the answer is 14; with no rows MAX
// is null and the answer is 1.
qint64 ExpenseCategoryRepo::nextPosition(const QString& businessId) {
  const auto top = query::scalarOpt<qint64>(
      db_.connection(), QStringLiteral("SELECT MAX(position) FROM expense_categories WHERE business_id = ?"), businessId);
  return top ? *top + 1 : 1;
}

// Makes a keyed category available: inserted when absent, restored when trashed, shown when
// hidden, and left alone when already live and visible. The icon serves a new row only; an
// existing row keeps its own. Returns none while the table has not been pulled.
std::optional<QString> ExpenseCategoryRepo::addSuggested(const QString& businessId, const QString& actorUserId,
                                                         const QString& icon, const QString& key) {
  if (neverPulled()) return std::nullopt;
  const QString id = expCatIdFor(businessId, key);
  const auto row = get(id);
  if (!row) {
    const qint64 position = nextPosition(businessId);
    const QDateTime at = money::nowSeconds();
    db_.transaction([&] {
      // The row may have arrived after the first look; inserting the same derived id again would
      // collide with it.
      if (get(id)) return;
      OutboxTx(db_).insert<ExpenseCategoriesTable>(
          ExpenseCategoriesCompanion::insert(id, businessId,
                                             {.createdAt = at, .createdBy = actorUserId, .updatedAt = at, .key = key,
                                              .icon = icon, .position = position}),
          ChangeLog{actorUserId, businessId, std::nullopt, catName(key), std::nullopt, std::nullopt,
                    madeLogIdFor(kCatTable, id)});
    });
  } else if (row->deletedAt()) {
    restore(id, actorUserId);
  } else if (row->hidden()) {
    setHidden(id, false, actorUserId);
  }
  return id;
}

// Returns none for a blank name or an unsuitable parent. The id is fresh rather than derived, so
// the same name entered on two devices gives two categories. No key is set, which is why a name is
// required.
std::optional<QString> ExpenseCategoryRepo::create(const QString& actorUserId, const QString& businessId,
                                                   const std::optional<QString>& color, const std::optional<QString>& icon,
                                                   const QString& name, const std::optional<QString>& parentId) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  if (parentId) {
    const auto parent = get(*parentId);
    // A parent has to be live and at the top itself; accepting a child as parent would start a
    // third level.
    if (!parent || parent->deletedAt() || parent->parentId()) return std::nullopt;
  }
  const QString id = uuidV7();
  const qint64 position = nextPosition(businessId);
  const QDateTime at = money::nowSeconds();
  db_.transaction([&] {
    OutboxTx(db_).insert<ExpenseCategoriesTable>(
        ExpenseCategoriesCompanion::insert(id, businessId,
                                           {.createdAt = at, .createdBy = actorUserId, .updatedAt = at,
                                            .parentId = parentId, .name = trimmed, .icon = icon, .color = color,
                                            .isPersonal = false, .position = position}),
        ChangeLog{actorUserId, businessId, std::nullopt, catName(trimmed)});
  });
  return id;
}

// Returns false, with nothing written, when the row is gone or trashed or the request breaks a
// rule. The optional arguments differ: an absent color or parentId keeps the stored value, while
// an absent icon clears it. The flags clearColor and topLevel win over a value passed beside them.
bool ExpenseCategoryRepo::edit(const QString& id, const QString& actorUserId, bool clearColor, bool topLevel,
                               const std::optional<QString>& color, const std::optional<QString>& icon,
                               const QString& name, const std::optional<QString>& parentId) {
  return db_.transaction([&] {
    const auto row = get(id);
    if (!row || row->deletedAt()) return false;
    const QString trimmed = name.trimmed();
    // A keyed category may have its name blanked, which returns it to its key; one without a key
    // would be left with nothing to show.
    if (!row->key() && trimmed.isEmpty()) return false;
    const std::optional<QString> target = topLevel ? std::nullopt : (parentId ? parentId : row->parentId());
    // Only a changed parent is checked, so a rename still works when the present parent has since
    // been trashed.
    if (target && target != row->parentId()) {
      if (*target == id) return false;
      const auto parent = get(*target);
      if (!parent || parent->deletedAt() || parent->parentId()) return false;
      // A category with live children cannot go under another: moving tea_food beneath supplies
      // while tea is its child would make three levels.
      if (query::scalar<qint64>(db_.connection(),
                                QStringLiteral("SELECT COUNT(*) FROM expense_categories WHERE parent_id = ? AND "
                                               "deleted_at IS NULL"),
                                id) > 0)
        return false;
    }
    ExpenseCategoriesCompanion c;
    c.id = id;
    c.name = trimmed.isEmpty() ? std::optional<QString>() : std::optional<QString>(trimmed);
    c.icon = icon;
    c.color = clearColor ? std::optional<QString>() : (color ? color : row->color());
    c.parentId = target;
    // History shows the key where no name is stored, so a first rename of "rent" reads from "rent"
    // to the new name.
    const QString keyText = row->key().value_or(QString());
    Payload before;
    before.set("name", row->name() ? *row->name() : keyText).set("icon", row->icon());
    Payload after;
    after.set("name", trimmed.isEmpty() ? keyText : trimmed).set("icon", icon);
    OutboxTx(db_).update<ExpenseCategoriesTable>(c, ChangeLog{actorUserId, row->businessId(), before, after});
    return true;
  });
}

// Returns false for a row that is gone or trashed. Setting the state it already has still writes
// the row and a history line, so callers that want neither check first. A given logId fixes the id
// of the history line, which the repair step uses.
bool ExpenseCategoryRepo::setHidden(const QString& id, bool hidden, const QString& actorUserId, const std::optional<QString>& logId) {
  return db_.transaction([&] {
    const auto row = get(id);
    if (!row || row->deletedAt()) return false;
    // The "other" category stays visible. A category without a key compares unequal here and can
    // be hidden.
    if (hidden && row->key() == QStringLiteral("other")) return false;
    ExpenseCategoriesCompanion c;
    c.id = id;
    c.hidden = hidden;
    Payload before;
    before.set("hidden", row->hidden());
    Payload after;
    after.set("hidden", hidden);
    OutboxTx(db_).update<ExpenseCategoriesTable>(
        c, ChangeLog{actorUserId, row->businessId(), before, after, std::nullopt, std::nullopt, logId});
    return true;
  });
}

// Brings back a trashed category only; a live or missing one returns false.
bool ExpenseCategoryRepo::restore(const QString& id, const QString& actorUserId) {
  return db_.transaction([&] {
    const auto row = get(id);
    if (!row || !row->deletedAt()) return false;
    std::optional<QString> parent = row->parentId();
    if (parent) {
      const auto p = get(*parent);
      // With its parent gone or still in the trash the category returns at the top level, since it
      // would otherwise hang under a row that is not in the live list.
      if (!p || p->deletedAt()) parent.reset();
    }
    ExpenseCategoriesCompanion c;
    c.id = id;
    // An empty optional assigned to a field writes null, while a field left unassigned is not
    // touched. These two lines are what takes the row out of the trash.
    c.deletedAt = std::optional<QDateTime>();
    c.deletedBy = std::optional<QString>();
    c.parentId = parent;
    OutboxTx(db_).update<ExpenseCategoriesTable>(
        c, ChangeLog{actorUserId, row->businessId(), std::nullopt, catName(row->name()), std::nullopt,
                     QStringLiteral("restore")});
    return true;
  });
}

// Each id's index becomes its position, and categories left out of the list keep theirs. The throw
// leaves the transaction, so a refused order stores none of its moves.
void ExpenseCategoryRepo::reorder(const QStringList& ids) {
  db_.transaction([&] {
    for (qsizetype i = 0; i < ids.size(); ++i) {
      const auto row = get(ids[i]);
      // Removed for good meanwhile: the order refuses whole, as it does for one in the trash.
      if (!row) throw RowGone(QStringLiteral("expense_categories"), ids[i]);
      // Rows already in place are not written: turning a, b, c at 0, 1, 2 into b, a, c sends two
      // updates and leaves c alone.
      if (row->position() == i) continue;
      ExpenseCategoriesCompanion c;
      c.id = ids[i];
      c.position = qint64(i);
      OutboxTx(db_).update<ExpenseCategoriesTable>(c);
    }
  });
}

// Adds up live expenses, live recurring expenses and live child categories; two expenses, one
// recurring and one child give 4. The numbered ?1 lets one bound id serve all three counts.
qint64 ExpenseCategoryRepo::countUsers(const QString& id) {
  return query::scalar<qint64>(
      db_.connection(),
      QStringLiteral("SELECT (SELECT COUNT(*) FROM expenses WHERE category_id = ?1 AND deleted_at IS NULL) + (SELECT "
                     "COUNT(*) FROM recurring_expenses WHERE category_id = ?1 AND deleted_at IS NULL) + (SELECT COUNT(*) "
                     "FROM expense_categories WHERE parent_id = ?1 AND deleted_at IS NULL)"),
      id);
}

// Counts live expenses per category dated at or after since. Children are not added to their
// parents, and a category without expenses is absent from the result rather than 0.
QHash<QString, qint64> ExpenseCategoryRepo::categoryUsage(const QString& businessId, bool includePersonal,
                                                          const QDateTime& since) {
  QHash<QString, qint64> counts;
  const auto rows = query::queryMapped<std::pair<QString, qint64>>(
      db_.connection(),
      QStringLiteral("SELECT category_id, COUNT(*) FROM expenses WHERE business_id = ? AND deleted_at IS NULL AND "
                     "category_id IS NOT NULL AND expense_date >= ? GROUP BY category_id"),
      [](const sqlite::Statement& s) { return std::pair<QString, qint64>(s.text(0), s.i64(1)); }, businessId,
      toUnixSeconds(since));
  for (const auto& [id, n] : rows) counts.insert(id, n);
  if (includePersonal) return counts;
  // Trashed categories are read as well, because expenses may still point at a personal one in the
  // trash.
  const auto cats = query::queryList<ExpenseCategoriesTable>(
      db_.connection(), QStringLiteral("SELECT * FROM expense_categories WHERE business_id = ?"), businessId);
  // The personal ids are gathered in a first pass because the rows come in no set order and a
  // child may precede its parent. The second pass drops personal categories and the children of
  // personal ones, whatever the child's own flag says.
  QSet<QString> personal;
  for (const auto& c : cats)
    if (c.isPersonal()) personal.insert(c.id());
  for (const auto& c : cats)
    if (personal.contains(c.id()) || (c.parentId() && personal.contains(*c.parentId()))) counts.remove(c.id());
  return counts;
}

// When the row is absent this seeds everything missing, not just the asked key. None comes back if
// the category is trashed, the key is not a seed, or the table has not been pulled. A hidden
// category is still returned.
std::optional<QString> ExpenseCategoryRepo::ensureSeededKey(const QString& businessId, const QString& actorUserId,
                                                            const QString& key) {
  const QString id = expCatIdFor(businessId, key);
  auto row = get(id);
  if (!row) {
    ensureSeeded(businessId, actorUserId);
    row = get(id);
  }
  if (row && !row->deletedAt()) return id;
  return std::nullopt;
}

std::optional<QString> ExpenseCategoryRepo::ensureStockLossCategory(const QString& businessId, const QString& actorUserId) {
  return ensureSeededKey(businessId, actorUserId, QStringLiteral("stock_loss"));
}

std::optional<QString> ExpenseCategoryRepo::ensureKhataLossCategory(const QString& businessId, const QString& actorUserId) {
  return ensureSeededKey(businessId, actorUserId, QStringLiteral("khata_loss"));
}

// This key is not in the seed list, so its row is made on first need instead of by ensureSeeded. A
// trashed row gives none and is not restored.
std::optional<QString> ExpenseCategoryRepo::ensureLoanLossCategory(const QString& businessId, const QString& actorUserId) {
  const QString id = expCatIdFor(businessId, QStringLiteral("loan_loss"));
  if (const auto row = get(id)) return row->deletedAt() ? std::nullopt : std::optional<QString>(id);
  // A tombstone for the id also stops the insert, so a category that was removed for good is not
  // made again.
  if (neverPulled() || money::isTombstoned(db_, businessId, kCatTable, id)) return std::nullopt;
  const QDateTime at = money::nowSeconds();
  db_.transaction([&] {
    if (get(id)) return;
    OutboxTx(db_).insert<ExpenseCategoriesTable>(ExpenseCategoriesCompanion::insert(
        id, businessId,
        {.createdAt = at, .createdBy = actorUserId, .updatedAt = at, .key = QStringLiteral("loan_loss"),
         .icon = QStringLiteral("money_off"), .position = qint64(900)}));
  });
  // Read again because the transaction may have found a row that arrived meanwhile, possibly a
  // trashed one.
  const auto row = get(id);
  return row && !row->deletedAt() ? std::optional<QString>(id) : std::nullopt;
}

// Hides the dropped categories that nothing uses, once per business in these preferences, and
// returns how many were hidden. One live expense, recurring expense or child is enough to keep a
// category visible.
int ExpenseCategoryRepo::retireDroppedSeeds(const QString& businessId, const QString& actorUserId, UserPrefs& prefs) {
  const QString key = QStringLiteral("expense.seedTrim.v1:") + businessId;
  // Leaving here does not set the mark, so a device that has not pulled yet, or a member who is
  // not the owner, does not use up the single run.
  if (neverPulled() || !money::isBusinessOwner(db_, businessId, actorUserId) || prefs.get(key)) return 0;
  // The hides and the mark that they were made go in together: a repair that runs
  // once never runs again over the owner's later choice, nor stops half-way.
  return db_.asOneAction([&] {
    int hidden = 0;
    for (const auto& k : droppedExpCatKeys()) {
      const QString id = expCatIdFor(businessId, k);
      const auto row = get(id);
      // Its history line takes an id derived from the step and the row: two devices that
      // ran the step apart keep one line.
      if (row && !row->deletedAt() && !row->hidden() && countUsers(id) < 1 &&
          setHidden(id, true, actorUserId, derivedId(QStringLiteral("edit-log-step"), key + QLatin1Char(':') + id)))
        ++hidden;
    }
    prefs.set(key, QStringLiteral("1"));
    return hidden;
  });
}

// Changes the icon of tea_food once per business and returns 1 if it did, else 0.
int ExpenseCategoryRepo::refreshTeaFoodIcon(const QString& businessId, const QString& actorUserId, UserPrefs& prefs) {
  const QString key = QStringLiteral("expense.teaSplit.v1:") + businessId;
  if (neverPulled() || !money::isBusinessOwner(db_, businessId, actorUserId) || prefs.get(key)) return 0;
  // The icon and its done flag are one action: with the flag refused, the icon stays.
  return db_.asOneAction([&]() -> int {
    int changed = 0;
    const QString id = expCatIdFor(businessId, QStringLiteral("tea_food"));
    const auto row = get(id);
    // Only the icon that the tea category now carries is replaced, so any other icon chosen for
    // tea_food stays.
    if (row && !row->deletedAt() && row->icon() == QStringLiteral("local_cafe")) {
      db_.transaction([&] {
        ExpenseCategoriesCompanion c;
        c.id = id;
        c.icon = std::optional<QString>(QStringLiteral("restaurant"));
        Payload before;
        before.set("icon", row->icon());
        Payload after;
        after.set("icon", "restaurant");
        // The history line's id derives from the step and the row: two devices that ran the
        // step apart keep one line.
        OutboxTx(db_).update<ExpenseCategoriesTable>(c, ChangeLog{actorUserId, row->businessId(), before, after, std::nullopt, std::nullopt,
                                                                  derivedId(QStringLiteral("edit-log-step"), key + QLatin1Char(':') + id)});
      });
      changed = 1;
    }
    // Set even when nothing needed changing, so the icon can later be put back to local_cafe and
    // stay.
    prefs.set(key, QStringLiteral("1"));
    return changed;
  });
}

}  // namespace qirvane
