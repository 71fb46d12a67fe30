#pragma once
// The rules of the board's selection and its action sheet: which entries show, the
// "Select all" box, and the trash question.
#include <QSet>
#include <QString>
#include <QStringList>

#include "core/l10n/strings.h"

namespace qirvane {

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
bool allVisibleSelected(const QStringList& visibleProducts, const QStringList& visibleFolders, const QSet<QString>& products,
                        const QSet<QString>& folders);
// "Select all": unselects the visible ones when all are selected, else selects them;
// what is selected elsewhere stays.
void toggleAllVisible(const QStringList& visibleProducts, const QStringList& visibleFolders, QSet<QString>& products,
                      QSet<QString>& folders);

// The trash question, with the folder sentence first when folders go too.
QString bulkTrashMessage(const Strings& s, int folders);
// "{n} products moved".
QString bulkMovedText(const Strings& s, int moved);

}  // namespace qirvane
