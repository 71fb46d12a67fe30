/*
 * Works out what the selection sheet offers, how ticked ids change and what the trash and move
 * texts say, from plain counts, rights and id lists. The select-all toggle first asks whether the
 * visible ids are all selected, then applies that one answer to products and folders alike. The
 * ordered id set pairs a list for order with a hash set for lookup, so insert and remove change
 * both together.
 */
#include "features/common/stock/product_bulk.h"
#include "core/l10n/count_text.h"


namespace qirvane {

QStringList bulkSheetKeys(int products, int folders, const BulkRights& r, bool selectMore) {
  QStringList out;
  if (selectMore) out << QStringLiteral("select");
  const bool one = products == 1 && folders == 0;
  if (one && r.seesProducts && r.stockHistory) out << QStringLiteral("history");
  if (one && r.addProduct) out << QStringLiteral("copy");
  // Any folder in the selection drops these entries: 2 products with 1 folder can offer at most
  // "select" and "delete".
  if (folders == 0) {
    if (r.mayEdit && r.canPickFolder) out << QStringLiteral("move");
    if (r.mayEdit && r.canPrintLabels) out << QStringLiteral("labels");
    if (r.mayShowcase) out << QStringLiteral("show") << QStringLiteral("hide");
  }
  if ((r.mayDelete && products > 0) || (r.mayEdit && folders > 0)) out << QStringLiteral("delete");
  return out;
}

bool allVisibleSelected(const QStringList& visibleProducts, const QStringList& visibleFolders, const OrderedIdSet& products,
                        const QSet<QString>& folders) {
  // The loops below pass over empty lists, so an empty board would otherwise count as fully
  // selected.
  if (visibleProducts.isEmpty() && visibleFolders.isEmpty()) return false;
  for (const QString& id : visibleProducts)
    if (!products.contains(id)) return false;
  for (const QString& id : visibleFolders)
    if (!folders.contains(id)) return false;
  return true;
}

void toggleAllVisible(const QStringList& visibleProducts, const QStringList& visibleFolders, OrderedIdSet& products,
                      QSet<QString>& folders) {
  // Read once up front, because the first removal below would already change the answer.
  const bool all = allVisibleSelected(visibleProducts, visibleFolders, products, folders);
  for (const QString& id : visibleProducts) all ? (void)products.remove(id) : (void)products.insert(id);
  for (const QString& id : visibleFolders) all ? (void)folders.remove(id) : (void)folders.insert(id);
}

bool OrderedIdSet::insert(const QString& id) {
  if (index_.contains(id)) return false;
  index_.insert(id);
  order_ << id;
  return true;
}

bool OrderedIdSet::remove(const QString& id) {
  // The hash set answers first, which spares the linear search in the list for an unknown id.
  if (!index_.remove(id)) return false;
  order_.removeOne(id);
  return true;
}

QString bulkTrashMessage(const Strings& s, int folders) {
  const QString question = s[Txt::moveToTrashQ];
  if (folders <= 0) return question;
  const QString also = keyedText(s, "bulkDeleteWithFolders",
                                 "Also {f} folder(s). The products inside stay — they only come out of the folder.");
  return QString(also).replace(QStringLiteral("{f}"), QString::number(folders)) + QStringLiteral("\n\n") + question;
}

QString bulkMovedText(const Strings& s, int moved) {
  return countKeyed(s, moved, "movedToFolder", "{n}", "{n}");
}

}  // namespace qirvane
