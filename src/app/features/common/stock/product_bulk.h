#pragma once
// The rules of the board's selection and its action sheet: which entries show, the
// "Select all" box, and the trash question.
#include <QSet>
#include <QString>
#include <QStringList>

#include <initializer_list>

#include "core/l10n/strings.h"

namespace qirvane {

// Ids in the order they were first added, each once: the products a user picks are
// acted on in the order picked.
class OrderedIdSet {
 public:
  OrderedIdSet() = default;
  OrderedIdSet(std::initializer_list<QString> ids) {
    for (const QString& id : ids) insert(id);
  }
  bool contains(const QString& id) const { return index_.contains(id); }
  // False when the id was already there (it keeps its place).
  bool insert(const QString& id);
  bool remove(const QString& id);
  void clear() {
    order_.clear();
    index_.clear();
  }
  qsizetype size() const { return order_.size(); }
  bool isEmpty() const { return order_.isEmpty(); }
  const QStringList& ids() const { return order_; }
  QSet<QString> toSet() const { return index_; }
  QStringList::const_iterator begin() const { return order_.cbegin(); }
  QStringList::const_iterator end() const { return order_.cend(); }
  friend bool operator==(const OrderedIdSet& a, const OrderedIdSet& b) { return a.order_ == b.order_; }

 private:
  QStringList order_;
  QSet<QString> index_;
};

struct BulkRights {
  bool mayDelete = false;       // "delete_product"
  bool mayEdit = false;         // "edit_product"
  bool mayShowcase = false;     // "manage_showcase"
  bool seesProducts = false;    // any of the product rights
  bool stockHistory = false;    // "view_stock_history"
  bool addProduct = false;      // "add_product"
  bool canPickFolder = true;    // the folder picker is there
  bool canPrintLabels = true;   // the label sheet is there
};

// The keys of the sheet's entries, in order: "select", "history", "copy", "move",
// "labels", "show", "hide", "delete".
QStringList bulkSheetKeys(int products, int folders, const BulkRights& r, bool selectMore);

// True when something is visible and every visible product and folder is selected.
bool allVisibleSelected(const QStringList& visibleProducts, const QStringList& visibleFolders, const OrderedIdSet& products,
                        const QSet<QString>& folders);
// "Select all": unselects the visible ones when all are selected, else selects them;
// what is selected elsewhere stays. Newly selected products follow in their listed order.
void toggleAllVisible(const QStringList& visibleProducts, const QStringList& visibleFolders, OrderedIdSet& products,
                      QSet<QString>& folders);

// The trash question, with the folder sentence first when folders go too.
QString bulkTrashMessage(const Strings& s, int folders);
// "{n} products moved".
QString bulkMovedText(const Strings& s, int moved);

}  // namespace qirvane
