/*
 * Writes a business's product folders and the products filed in them, and serves the reads a
 * screen can watch. Folder and product changes run inside asOneAction, so a folder row, its
 * products and the edit log line are written together. Products are touched through one path:
 * stampBelt finds those of given folders and writeBelt sets their folder id and category text as a
 * pair. Trashing empties that pair for the whole live subtree, while convertLegacyCategory fills
 * it from old free text. Trashed folders stay in the table, so a folder read by id has to be
 * checked with deletedAt() before use.
 */
#include "core/repos/folder_repo.h"

#include <QSet>

#include <algorithm>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/tables/stock_sales_rules.h"
#include "core/prefs/user_prefs.h"
#include "core/stock/cost_fold.h"
#include "core/repos/member_rights.h"
#include "core/repos/money_db.h"
#include "core/repos/repo_base.h"
#include "core/util/time_util.h"
#include "core/util/uuid.h"

namespace qirvane {

using db::ProductFolder;
using db::ProductFoldersTable;

QString FolderRepo::legacyKeyOf(const QString& text) { return legacyCategoryKey(text); }
// The id comes from the business and the text alone, so convertLegacyCategory can find the folder
// an earlier conversion made, even one trashed or renamed since. The helper takes the category
// first, the reverse of this method's order.
QString FolderRepo::legacyFolderIdFor(const QString& businessId, const QString& category) {
  return legacyFolderId(category, businessId);
}
// dismissConversion writes under this key and watchConversionDismissed reads it; another prefix
// would bring back conversions already dismissed.
QString FolderRepo::convertFlagKey(const QString& businessId) {
  return QStringLiteral("products.folderConvert.v1:") + businessId;
}

// Trashed folders are returned too. The conversion needs this to revive one, and the other callers
// test deletedAt() themselves.
std::optional<ProductFolder> FolderRepo::get(const QString& folderId) {
  return money::rowById<ProductFoldersTable>(db_, folderId);
}

// The order is total because the id breaks the last tie. convertLegacyCategory takes the first
// folder whose key matches, so this order also decides which of two such folders wins.
QList<ProductFolder> FolderRepo::liveFolders(const QString& businessId) {
  return query::queryList<ProductFoldersTable>(
      db_.connection(),
      QStringLiteral("SELECT * FROM product_folders WHERE business_id = ? AND deleted_at IS NULL "
                     "ORDER BY position, created_at, id"),
      businessId);
}

qint64 FolderRepo::nextPosition(const QString& businessId) {
  // Trashed folders count as well, so a new folder never shares a position with one that may come
  // back. With positions 1, 2 and a trashed 5 the next is 6; with no folder MAX is NULL and the
  // answer is 1.
  const auto top = query::scalarOpt<qint64>(
      db_.connection(), QStringLiteral("SELECT MAX(position) FROM product_folders WHERE business_id = ?"), businessId);
  return top ? *top + 1 : 1;
}

bool FolderRepo::canBeParent(const QString& businessId, const QString& parentId) {
  const auto p = get(parentId);
  return p && !p->deletedAt() && p->businessId() == businessId;
}

// Answers none, with nothing written, for a blank name or a parent that is missing, trashed or of
// another business. Equal names are not refused.
std::optional<QString> FolderRepo::create(const QString& actorUserId, const QString& businessId, const QString& name,
                                          const std::optional<QString>& color, const std::optional<QString>& icon,
                                          const std::optional<QString>& parentId) {
  const QString n = name.trimmed();
  if (n.isEmpty()) return std::nullopt;
  if (parentId && !canBeParent(businessId, *parentId)) return std::nullopt;
  const QString id = uuidV7();
  const qint64 position = nextPosition(businessId);
  db_.asOneAction([&] {
    const QDateTime at = money::nowSeconds();
    db::ProductFoldersCompanion o;
    o.createdAt = at;
    o.updatedAt = at;
    o.createdBy = actorUserId;
    o.parentId = parentId;
    o.icon = icon;
    o.color = color;
    o.position = position;
    OutboxTx(db_).insert<ProductFoldersTable>(db::ProductFoldersCompanion::insert(id, businessId, n, o),
                                              ChangeLog{actorUserId, businessId, std::nullopt, Payload().set("name", n)});
  });
  return id;
}

// An empty category and folder take the products out of their folder. The caller opens the action
// and picks the products; the answer is the size of the list handed in, not a count of rows that
// really changed.
int FolderRepo::writeBelt(const std::optional<QString>& category, const std::optional<QString>& folderId,
                          const QDateTime& at, const QList<db::Product>& products) {
  OutboxTx tx(db_);
  for (const auto& p : products) {
    db::ProductsCompanion c;
    c.id = p.id();
    c.category = category;
    c.folderId = folderId;
    c.updatedAt = at;
    tx.update<db::ProductsTable>(c);
  }
  return int(products.size());
}

// Rewrites the live products already filed in these folders. With a name they keep their folder
// and read that name; without one they lose both folder and text. Answers 0 when there is no
// folder or no product to write.
int FolderRepo::stampBelt(const QString& businessId, const std::optional<QString>& name, const QDateTime& at,
                          const QStringList& folderIds) {
  if (folderIds.isEmpty()) return 0;
  QList<db::Product> products;
  // SQLite limits the bound values of one statement, so ids go in slices of kSlice: 450 ids make
  // three queries of 200, 200 and 50.
  for (qsizetype from = 0; from < folderIds.size(); from += kSlice) {
    const QStringList slice = folderIds.mid(from, kSlice);
    products += query::queryList<db::ProductsTable>(
        db_.connection(),
        QStringLiteral("SELECT * FROM products WHERE business_id = ? AND deleted_at IS NULL AND folder_id IN (") +
            query::placeholders(slice.size()) + QStringLiteral(") ORDER BY id"),
        businessId, slice);
  }
  if (products.isEmpty()) return 0;
  // With a name, every product found goes to the first id, so such a caller must pass exactly one
  // folder; two would be merged into the first. Only the call without a name may pass a whole
  // subtree.
  const std::optional<QString> folder = name ? std::optional<QString>(folderIds.first()) : std::nullopt;
  return writeBelt(name, folder, at, products);
}

// Products repeat the folder's name as their category text, so a rename rewrites them in the same
// action. A blank name, or a folder gone by the time the action runs, answers false.
bool FolderRepo::rename(const QString& folderId, const QString& actorUserId, const QString& name) {
  const QString n = name.trimmed();
  if (n.isEmpty()) return false;
  return db_.asOneAction([&] {
    const auto f = get(folderId);
    if (!f || f->deletedAt()) return false;
    const QDateTime at = money::nowSeconds();
    db::ProductFoldersCompanion c;
    c.id = folderId;
    c.name = n;
    c.updatedAt = at;
    OutboxTx tx(db_);
    tx.update<ProductFoldersTable>(c);
    stampBelt(f->businessId(), n, at, {folderId});
    // f was read before the update, so it still holds the old name for the log's before side.
    tx.writeEditLog({QStringLiteral("edit"), actorUserId, f->businessId(), folderId, QStringLiteral("product_folders"),
                     Payload().set("name", f->name()), Payload().set("name", n)});
    return true;
  });
}

// The icon is written as given, so passing none removes it. The colour has three cases, settled
// below.
bool FolderRepo::setLook(const QString& folderId, bool clearColor, const std::optional<QString>& color,
                         const std::optional<QString>& icon) {
  return db_.asOneAction([&] {
    const auto f = get(folderId);
    if (!f || f->deletedAt()) return false;
    db::ProductFoldersCompanion c;
    c.id = folderId;
    c.icon = icon;
    // clearColor wins over a colour passed with it. Without it a given colour is taken, and no
    // colour means the stored one stays: a red folder given only a new icon remains red.
    c.color = clearColor ? std::nullopt : (color ? color : f->color());
    OutboxTx(db_).update<ProductFoldersTable>(c);
    return true;
  });
}

bool FolderRepo::reparent(const QString& folderId, const std::optional<QString>& newParentId, const QString& actorUserId) {
  if (newParentId == folderId) return false;
  return db_.asOneAction([&] {
    // The folder, or the folder it goes into, trashed or removed meanwhile: nothing moves.
    const auto f = get(folderId);
    if (!f || f->deletedAt()) throw RowGone(QStringLiteral("product_folders"), folderId);
    // Already in place, which includes a top folder moved to the top: success, with no write and
    // no log line.
    if (f->parentId() == newParentId) return true;
    const auto live = liveFolders(f->businessId());
    const FolderParentIndex index = folderParentIndex(live);
    // The index holds the live folders of this business, so a parent not in it is either gone,
    // which throws, or live in another business, which is a plain refusal.
    if (newParentId && !index.contains(*newParentId)) {
      const auto parent = get(*newParentId);
      if (!parent || parent->deletedAt()) throw RowGone(QStringLiteral("product_folders"), *newParentId);
      return false;
    }
    // In a chain A > B > C, moving A under C would make A its own ancestor and cut all three off
    // from the top. The check needs the whole live tree, hence the index.
    if (newParentId && folderWouldCycle(folderId, *newParentId, index)) return false;
    db::ProductFoldersCompanion c;
    c.id = folderId;
    c.parentId = newParentId;
    OutboxTx(db_).update<ProductFoldersTable>(
        c, ChangeLog{actorUserId, f->businessId(), Payload().set("parent_id", f->parentId()),
                     Payload().set("parent_id", newParentId)});
    return true;
  });
}

// Walks down level by level, a query per slice of parents, and puts the root first. The root is
// not checked, so the caller must know it is live. A trashed folder is not entered, so nothing
// below it is reached through it. At most kMaxDepth levels below the root are read.
QStringList FolderRepo::liveSubtreeIds(const QString& rootId) {
  QStringList result{rootId};
  QSet<QString> seen{rootId};
  QStringList frontier{rootId};
  for (int level = 0; level < kMaxDepth && !frontier.isEmpty(); ++level) {
    QStringList next;
    for (qsizetype from = 0; from < frontier.size(); from += kSlice) {
      const QStringList slice = frontier.mid(from, kSlice);
      const auto ids = query::queryMapped<QString>(
          db_.connection(),
          QStringLiteral("SELECT id FROM product_folders WHERE deleted_at IS NULL AND parent_id IN (") +
              query::placeholders(slice.size()) + QStringLiteral(") ORDER BY position, created_at, id"),
          [](const sqlite::Statement& s) { return s.text(0); }, slice);
      for (const auto& id : ids)
        if (!seen.contains(id)) {
          // Stored parents could form a loop. If A holds B and B holds A, reading B's children
          // gives A again; seen drops it, the frontier runs empty and no id is listed twice.
          seen.insert(id);
          result.append(id);
          next.append(id);
        }
    }
    frontier = next;
  }
  return result;
}

// Finds a second at which no direct child of these folders was trashed, so the rows of one
// trashing share a stamp that no child trashed earlier has. If children carry 1000 and 1001 and
// the start is 1000, the answer is 1002, slightly ahead of the clock.
QDateTime FolderRepo::distinctFolderStamp(const QStringList& ids, const QDateTime& start) {
  qint64 t = toUnixSeconds(start);
  auto taken = [&](qint64 s) {
    for (qsizetype from = 0; from < ids.size(); from += kSlice) {
      const QStringList slice = ids.mid(from, kSlice);
      if (query::scalar<qint64>(db_.connection(),
                                QStringLiteral("SELECT 1 FROM product_folders WHERE deleted_at = ? AND parent_id IN (") +
                                    query::placeholders(slice.size()) + QStringLiteral(") LIMIT 1"),
                                s, slice) == 1)
        return true;
    }
    return false;
  };
  while (taken(t)) ++t;
  return fromUnixSeconds(t);
}

bool FolderRepo::trash(const QString& folderId, const QString& actorUserId) {
  return db_.asOneAction([&] {
    const auto f = get(folderId);
    if (!f || f->deletedAt()) return false;
    // The subtree must be gathered before a row is marked, since the walk sees live folders only:
    // with the children already trashed, it would stop at the root.
    const QStringList ids = liveSubtreeIds(folderId);
    const QDateTime stamp = distinctFolderStamp(ids, money::nowSeconds());
    OutboxTx tx(db_);
    for (const auto& id : ids) {
      db::ProductFoldersCompanion c;
      c.id = id;
      c.deletedAt = stamp;
      c.deletedBy = actorUserId;
      c.updatedAt = stamp;
      tx.update<ProductFoldersTable>(c);
    }
    // The products stay live but lose both folder and category text, under the same stamp as the
    // folders. The name is empty because many folders are passed at once.
    stampBelt(f->businessId(), std::nullopt, stamp, ids);
    tx.writeEditLog({QStringLiteral("delete"), actorUserId, f->businessId(), folderId, QStringLiteral("product_folders"),
                     Payload().set("name", f->name()), std::nullopt});
    return true;
  });
}

// An empty folderId takes the products out of their folders. Ids that are unknown or trashed are
// passed over as long as one live product remains.
int FolderRepo::assignProducts(const QStringList& productIds, const std::optional<QString>& folderId,
                               const QString& actorUserId) {
  // Repeats are dropped while the order is kept. An id falling into two slices would otherwise be
  // read twice and counted as two moves.
  QStringList ids;
  for (const auto& id : productIds)
    if (!ids.contains(id)) ids.append(id);
  if (ids.isEmpty()) return 0;
  return db_.asOneAction([&] {
    std::optional<ProductFolder> folder;
    // The folder chosen, trashed or removed meanwhile, takes nothing in.
    if (folderId) {
      folder = get(*folderId);
      if (!folder || folder->deletedAt()) throw RowGone(QStringLiteral("product_folders"), *folderId);
    }
    const std::optional<QString> name = folder ? std::optional<QString>(folder->name()) : std::nullopt;
    const QDateTime at = money::nowSeconds();
    QList<db::Product> products;
    // Tells two empty outcomes apart: no live product at all throws, while live products that need
    // no change answer 0. A live product of another business sets it too, though it is not filed.
    bool anyLive = false;
    for (qsizetype from = 0; from < ids.size(); from += kSlice) {
      const QStringList slice = ids.mid(from, kSlice);
      for (const auto& p : query::queryList<db::ProductsTable>(
               db_.connection(),
               QStringLiteral("SELECT * FROM products WHERE deleted_at IS NULL AND id IN (") +
                   query::placeholders(slice.size()) + QLatin1Char(')'),
               slice)) {
        // With the folder named Tea, a product in it reading Tea is left alone and one in it
        // reading Chai is rewritten. With no folder chosen, an unfiled product that still reads
        // Tea is picked so that its text is cleared.
        anyLive = true;
        // Products already filed there are not moved again, nor counted; one that carries a
        // category text other than the folder's name (a legacy text left without a folder, a
        // stale name) is written so that it reads the folder's name, or none.
        if ((!folder || p.businessId() == folder->businessId()) &&
            (p.folderId() != folderId || (p.category() && p.category() != name)))
          products.append(p);
      }
    }
    // Every product named went meanwhile: nothing is filed, and that is no move of none.
    if (!anyLive) throw RowGone(QStringLiteral("products"), ids.first());
    if (products.isEmpty()) return 0;
    const int count = writeBelt(name, folderId, at, products);
    // One log line covers the whole move. It is filed under the folder, or under the first product
    // moved when they were taken out and there is no folder to name.
    if (count > 0)
      OutboxTx(db_).writeEditLog({QStringLiteral("edit"), actorUserId, products.first().businessId(),
                                  folderId.value_or(products.first().id()), QStringLiteral("product_folders"),
                                  std::nullopt, Payload().set("moved_products", count).set("folder", name)});
    return count;
  });
}

// Picks one of three ways: use a live folder with the same key, revive the folder an earlier
// conversion made, or create it. Each then files the unfiled products of that key.
std::optional<QString> FolderRepo::convertLegacyCategory(const QString& businessId, const QString& actorUserId,
                                                         const QString& category) {
  QString name = category.trimmed();
  if (name.isEmpty()) return std::nullopt;
  // Without a pull cursor for folders the local list may lack ones that exist already, so no match
  // could be trusted and nothing is converted.
  if (!db_.cursorFor(QStringLiteral("product_folders"))) return std::nullopt;
  const QString key = legacyKeyOf(name);
  std::optional<QString> id;
  for (const auto& f : liveFolders(businessId))
    if (legacyKeyOf(f.name()) == key) {
      // The folder's own spelling replaces the text given, so the products filed below read
      // exactly what the folder is called.
      id = f.id();
      name = f.name();
      break;
    }
  const bool reuse = id.has_value();
  if (!id) id = legacyFolderIdFor(businessId, name);
  // No live folder has this key, so a row under the derived id is one that was trashed or now
  // carries another name. It is updated in place, as a second insert under that id would clash.
  const auto existing = reuse ? std::nullopt : get(*id);
  const qint64 position = nextPosition(businessId);
  // The folder and the products moved into it are one action. The products are read
  // inside it: when every product of the category went meanwhile (trashed, removed, or
  // filed elsewhere), no folder is made and the answer is none.
  const bool made = db_.asOneAction([&] {
    const QDateTime at = money::nowSeconds();
    QList<db::Product> products;
    // The key is computed in C++, so SQL narrows the rows to unfiled ones with a text and the
    // comparison is made here. Differing spellings with one key are gathered together.
    for (const auto& p : query::queryList<db::ProductsTable>(
             db_.connection(),
             QStringLiteral("SELECT * FROM products WHERE business_id = ? AND deleted_at IS NULL AND folder_id IS NULL "
                            "AND category IS NOT NULL ORDER BY id"),
             businessId))
      if (legacyKeyOf(*p.category()) == key) products.append(p);
    if (products.isEmpty()) return false;
    if (!reuse) {
      OutboxTx tx(db_);
      if (!existing) {
        db::ProductFoldersCompanion o;
        o.createdAt = at;
        o.updatedAt = at;
        o.createdBy = actorUserId;
        o.legacyKey = key;
        o.position = position;
        const auto made = db::ProductFoldersCompanion::insert(*id, businessId, name, o);
        // A member makes a folder only while he holds the right to, as the backend asks at push.
        schema::ColumnMap columns = made.toColumns();
        requireMemberRight(db_, ProductFoldersTable::definition(), columns, OutboxTx::Write::Insert);
        // This insert goes past OutboxTx, so the right is checked above and the outbox row queued
        // below by hand. A row already holding the id is left as it is, and the one read back is
        // what gets queued.
        rows::insert<ProductFoldersTable>(db_.connection(), made, rows::OnConflict::Ignore);
        if (const auto row = get(*id))
          tx.queueOutbox(QStringLiteral("product_folders"), *id, Payload(row->toWire()));
      } else {
        db::ProductFoldersCompanion c;
        c.id = *id;
        c.name = name;
        c.legacyKey = key;
        // Empty values are assigned to bring the folder out of the trash; fields left unset, such
        // as its parent and position, keep what they had.
        c.deletedAt = std::optional<QDateTime>();
        c.deletedBy = std::optional<QString>();
        c.updatedAt = at;
        tx.update<ProductFoldersTable>(c);
        // The folder may have carried another name (renamed since it was made): the
        // products already in it read the name it has now.
        stampBelt(businessId, name, at, {*id});
      }
      tx.writeEditLog({existing ? QStringLiteral("restore") : QStringLiteral("create"), actorUserId, businessId, *id,
                       QStringLiteral("product_folders"), std::nullopt,
                       Payload().set("name", name).set("legacy_key", key)});
    }
    // Runs for all three ways, after the folder row is in place. These products had no folder, so
    // they are not among those stampBelt rewrote.
    writeBelt(name, *id, at, products);
    return true;
  });
  return made ? id : std::nullopt;
}

std::shared_ptr<Watch<QList<ProductFolder>>> FolderRepo::watchFolders(const QString& businessId) {
  // The lambda holds this, so the repo must outlive the watch. The watches below keep just the
  // AppDb pointer and need only the database to live on.
  return db_.watch<QList<ProductFolder>>([this, businessId] { return liveFolders(businessId); });
}

std::shared_ptr<Watch<QHash<QString, qint64>>> FolderRepo::watchFolderCounts(const QString& businessId) {
  AppDb* db = &db_;
  return db_.watch<QHash<QString, qint64>>([db, businessId] {
    // A folder without live products has no row in the result; a reader must take a missing id as
    // 0.
    QHash<QString, qint64> out;
    auto st = db->connection().prepare(QStringLiteral(
        "SELECT folder_id, COUNT(*) FROM products WHERE business_id = ? AND deleted_at IS NULL AND folder_id IS NOT NULL "
        "GROUP BY folder_id"));
    st->bind(1, businessId);
    while (st->step()) out.insert(st->text(0), st->i64(1));
    return out;
  });
}

// The texts come back as stored, untrimmed. Two spellings that share a key are two entries here,
// and converting either files the products of both.
std::shared_ptr<Watch<QStringList>> FolderRepo::watchConvertibleCategories(const QString& businessId) {
  AppDb* db = &db_;
  return db_.watch<QStringList>([db, businessId] {
    QStringList out;
    auto st = db->connection().prepare(QStringLiteral(
        "SELECT DISTINCT category FROM products WHERE business_id = ? AND deleted_at IS NULL AND folder_id IS NULL "
        "AND category IS NOT NULL AND TRIM(category) <> '' ORDER BY category"));
    st->bind(1, businessId);
    while (st->step()) out.append(st->text(0));
    return out;
  });
}

QHash<QString, FolderRepo::FolderWorth> FolderRepo::folderWorthOn(sqlite::Connection& c, const QString& businessId) {
  // Summed per folder by SQLite: the stock on hand (never below 0), its sale worth, and
  // its cost worth (the cost pools' value, else the stock at the product's buying rate).
  auto st = c.prepare(QStringLiteral(
      "SELECT p.folder_id, SUM(MAX(p.stock_cached, 0)), SUM(MAX(p.stock_cached, 0) * p.price_paisa), "
      "SUM(COALESCE(pc.value, MAX(p.stock_cached, 0) * COALESCE(p.buy_rate_paisa, 0))) "
      "FROM products p LEFT JOIN (SELECT product_id, SUM(on_hand_value_paisa) AS value FROM product_costs "
      "WHERE business_id = ?1 GROUP BY product_id) pc ON pc.product_id = p.id "
      "WHERE p.business_id = ?1 AND p.deleted_at IS NULL AND p.folder_id IS NOT NULL GROUP BY p.folder_id"));
  // Both uses of ?1 take this one value.
  st->bind(1, businessId);
  QHash<QString, FolderWorth> out;
  // The struct wants cost, sale, quantity while the query gives them in reverse, so the columns
  // are read 3, 2, 1. Rounding comes once per folder, after the sum: a total of 252.5 becomes 253.
  while (st->step())
    out.insert(st->text(0), {roundHalfUpPaisa(st->dbl(3)), roundHalfUpPaisa(st->dbl(2)), st->dbl(1)});
  return out;
}

std::shared_ptr<Watch<QHash<QString, FolderRepo::FolderWorth>>> FolderRepo::watchFolderWorth(const QString& businessId) {
  AppDb* db = &db_;
  return db_.watch<QHash<QString, FolderWorth>>([db, businessId] { return folderWorthOn(db->connection(), businessId); });
}

void FolderRepo::dismissConversion(const QString& businessId) {
  UserPrefs(db_).set(convertFlagKey(businessId), QStringLiteral("1"));
}

std::shared_ptr<Watch<bool>> FolderRepo::watchConversionDismissed(const QString& businessId) {
  AppDb* db = &db_;
  const QString key = convertFlagKey(businessId);
  // The presence of the flag is the answer; the stored value is not looked at.
  return db_.watch<bool>([db, key] { return UserPrefs(*db).get(key).has_value(); });
}

}  // namespace qirvane
