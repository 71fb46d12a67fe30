// The products board's selection and bulk actions: the menu, selecting products and
// folders, the bulk sheet and its moves, copies, labels and deletions, and the bulk bar.
#include "features/products/products_screen.h"

#include "features/products/products_board_parts.h"

#include <QAbstractButton>
#include <QConcatenateTablesProxyModel>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <utility>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/engage/ads_pacing.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/folder_repo.h"
#include "core/stock/buy_list_hides.h"
#include "core/stock/folder_tree.h"
#include "features/common/kit/user_write.h"
#include "features/common/stock/product_folder_glyph.h"
#include "features/common/stock/product_folder_icons.h"
#include "features/products/product_folder_convert_banner.h"
#include "features/products/product_folder_menu.h"
#include "features/common/stock/product_folder_picker.h"
#include "features/common/stock/product_folder_providers.h"
#include "features/common/stock/product_folder_section.h"
#include "core/responsive/window_class.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/clock.h"
#include "core/util/log.h"
#include "core/util/time_util.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/button_text_align.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/home/home_tab_back.h"
#include "features/common/khata/khata_filter_chips.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/product_repo.h"
#include "core/repos/repo_base.h"
#include "core/sync/request_sync.h"
#include "core/nav/nav_stack.h"
#include "core/util/async.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/in_feed_ads.h"
#include "features/common/stock/product_board_logic.h"
#include "features/products/product_board_scan.h"
#include "features/common/stock/product_bulk.h"
#include "features/products/product_view_providers.h"
#include "features/products/product_detail_screen.h"
#include "features/common/stock/product_hooks.h"
#include "features/products/product_trash.h"
#include "features/products/stock_export_sheet.h"
#include "features/common/stock/stock_move_hooks.h"
#include "features/common/stock/product_alerts_logic.h"
#include "features/common/stock/stock_in_picker_logic.h"
#include "features/common/stock/buy_list_hidden.h"
#include "features/common/stock/product_filter_page.h"
#include "features/products/product_form_screen.h"
#include "features/common/kit/product_page_aids.h"
#include "features/products/products_view_settings_screen.h"
#include "features/common/money/wallet_cards.h"


namespace qirvane {

using namespace controls;

// ---- selection and bulk actions ----------------------------------------------------

QList<SheetAction> ProductsScreen::menuActions() {
  // Rows are appended in the order they show. The "View settings" row has no permission check, so
  // the sheet has at least one entry even for an account that holds none of the rights tested
  // here.
  QList<SheetAction> actions;
  // Any one of the three rights is enough, since each of them opens some bulk action: deleting,
  // changing the showcase, or editing (which covers trashing folders in bulkDelete). A new bulk
  // action under another right needs that right here too, or its holders have no "Select" row.
  if (perm(QStringLiteral("delete_product")) || perm(QStringLiteral("manage_showcase")) || perm(QStringLiteral("edit_product")))
    actions << SheetAction{QStringLiteral("filled/check_circle"), boardText("select", "Select"), {}, [this] { enterSelect(); }, {}, false,
                           QStringLiteral("productsSelect")};
  actions << SheetAction{QStringLiteral("outlined/settings"), boardText("viewSettings", "View settings"), {},
                         [] { AppRouter::instance().pushLocation(QStringLiteral("/products/view")); }, {}, false,
                         QStringLiteral("productsViewSettings")};
  // Offers and the showcase preview keep their English names in every language.
  const auto push = [](const QString& route) { return [route] { AppRouter::instance().pushLocation(route); }; };
  if (perm(QStringLiteral("manage_offers")))
    actions << SheetAction{QStringLiteral("outlined/local_offer"), QStringLiteral("Offers"), {}, push(QStringLiteral("/offers")), {}, false,
                           QStringLiteral("productsOffers")};
  if (perm(QStringLiteral("manage_showcase")))
    actions << SheetAction{QStringLiteral("outlined/storefront"), QStringLiteral("Showcase preview"), {},
                           push(QStringLiteral("/showcase-preview")), {}, false, QStringLiteral("productsShowcasePreview")};
  if (perm(QStringLiteral("view_stock_history")))
    actions << SheetAction{QStringLiteral("outlined/history"), currentStrings()[Txt::stockHistory], {},
                           push(QStringLiteral("/products/stock-in/history")), {}, false, QStringLiteral("productsStockHistory")};
  // Both rights are needed, because an import adds products; holding import_data alone leaves the
  // row out. The stock report below asks for three rights in the same way.
  if (perm(QStringLiteral("import_data")) && perm(QStringLiteral("add_product")))
    actions << SheetAction{QStringLiteral("round/arrow_upward"), currentStrings()[Txt::importProducts], {},
                           push(QStringLiteral("/import?kind=products")), {}, false, QStringLiteral("productsImport")};
  if (perm(QStringLiteral("view_products")) && perm(QStringLiteral("share_documents")) && perm(QStringLiteral("stock_reports")))
    actions << SheetAction{QStringLiteral("outlined/receipt_long"), boardText("stockReport", "Stock report"), {},
                           [this] { openStockReport(); }, {}, false, QStringLiteral("productsStockReportRow")};
  return actions;
}

void ProductsScreen::enterSelect() {
  // Only the mode changes; what is already in look_.selected stays. "Select more items" relies on
  // this: the long-pressed product is still picked when the board enters selecting.
  selecting_ = true;
  scheduleRender();
}

void ProductsScreen::toggleFolderSelect(const QString& folderId) {
  // Folder picks live in their own set, apart from the product picks in look_.selected, so code
  // that asks whether anything is selected has to look at both.
  if (selectedFolders_.contains(folderId)) selectedFolders_.remove(folderId);
  else selectedFolders_.insert(folderId);
  scheduleRender();
}

bool ProductsScreen::allVisibleSelected() const {
  // "All" means what the board shows now: the rows in the model and the folders of the current
  // scope. With a search that leaves 3 rows, picking those 3 and the folders shown counts as all.
  QStringList products, folders;
  for (const auto& p : model_->rows()) products << p.id();
  for (const auto& f : scope_.foldersShown) folders << f.id();
  // The qirvane:: prefix is required. Inside the class the plain name finds this member function
  // and hides the free function that does the comparison.
  return qirvane::allVisibleSelected(products, folders, look_.selected, selectedFolders_);
}

void ProductsScreen::toggleSelectAll() {
  QStringList products, folders;
  for (const auto& p : model_->rows()) products << p.id();
  for (const auto& f : scope_.foldersShown) folders << f.id();
  // Both sets are handed over to be changed in place, built from the same two lists as
  // allVisibleSelected(), so the button's tick and the effect of tapping it agree on what is
  // visible.
  toggleAllVisible(products, folders, look_.selected, selectedFolders_);
  scheduleRender();
}

void ProductsScreen::clearSelection() { exitSelect(); }

QStringList ProductsScreen::selectedIds() const { return look_.selected.ids(); }

void ProductsScreen::rowLongPress(const QString& productId) {
  // While selecting, a long press does nothing; going on would replace all the picks with the
  // single product pressed.
  if (selecting_) return;
  // The pressed product becomes the whole selection, so the bulk actions can run on it unchanged.
  // The delegate holds a pointer to look_, so the row is also drawn as picked while the sheet is
  // open.
  look_.selected = {productId};
  // Cleared before the entries are built, so a flag left from an earlier press cannot count for
  // this one. The entries set it, and the queued check below reads it.
  pressActed_ = false;
  scheduleRender();
  // The product is copied out of the model now, so the entries keep working from it if the rows
  // change while the sheet is open. If the id is no longer in the model the list stays empty, and
  // history, copy and labels then find nothing to act on.
  QList<db::Product> one;
  for (const auto& p : model_->rows())
    if (p.id() == productId) one << p;
  const QList<SheetAction> actions = bulkSheetActions(one, true);
  QPointer<ProductsScreen> self(this);
  // The lambda captures nothing and takes its values as parameters on purpose: parameters are kept
  // in the coroutine's frame, while captures would be gone with the temporary lambda at the first
  // suspension.
  spawn([](QPointer<ProductsScreen> board, QList<SheetAction> entries) -> QCoro::Task<> {
    co_await showActionSheet(board, entries);
    if (!board) co_return;
    // A picked entry runs just after the sheet closes: look once it has.
    QMetaObject::invokeMethod(board, [board] {
      // Tells a dismissed sheet from a used one. Dismissed: both flags are false, so the temporary
      // pick is dropped. "Make a copy": pressActed_ is true, so the selection is left for that
      // action to clear. Checking without the queue could clear the pick before the action had
      // read it.
      if (board && !board->pressActed_ && !board->selecting_) {
        board->look_.selected.clear();
        board->scheduleRender();
      }
    }, Qt::QueuedConnection);
  }(self, actions), this, QStringLiteral("long press"));
}

QList<SheetAction> ProductsScreen::bulkSheetActions(const QList<db::Product>& products, bool longPress) {
  const Strings& s = currentStrings();
  // With no container the hooks are default ones, and the two tests of hooks below turn that into
  // plain rights, so bulkSheetKeys() gets the same kind of input in both cases.
  const ProductHooks hooks = container_ ? container_->read(productHooksProvider) : ProductHooks{};
  BulkRights r;
  r.mayDelete = perm(QStringLiteral("delete_product"));
  r.mayEdit = perm(QStringLiteral("edit_product"));
  r.mayShowcase = perm(QStringLiteral("manage_showcase"));
  r.seesProducts = mayOpenProducts([this](const QString& k) { return perm(k); });
  r.stockHistory = perm(QStringLiteral("view_stock_history"));
  r.addProduct = perm(QStringLiteral("add_product"));
  r.canPickFolder = bool(hooks.pickFolder);
  r.canPrintLabels = bool(hooks.printLabels);
  // Which entries appear, and in what order, is decided by bulkSheetKeys(); the loop below only
  // turns each key into a row. A key without a branch there adds no row, so a new key needs a
  // branch as well.
  const QStringList keys = bulkSheetKeys(int(look_.selected.size()), int(selectedFolders_.size()), r, longPress);
  QPointer<ProductsScreen> self(this);
  // Every entry but "Select more items" marks a long press as acted on first.
  const auto acting = [self, longPress](std::function<void()> run) {
    // The check of self here covers the action inside it: the entries below use self-> with no
    // check of their own, so they must go through this wrapper. An entry tapped after the board
    // has gone does nothing.
    return [self, longPress, run] {
      if (!self) return;
      if (longPress) self->pressActed_ = true;
      run();
    };
  };
  QList<SheetAction> out;
  for (const QString& key : keys) {
    if (key == u"select")
      out << SheetAction{QStringLiteral("filled/check_circle"), keyedText(s, "selectMore", "Select more items"), {}, [self] {
                           if (!self) return;
                           // Set here directly, as this entry does not go through the wrapper.
                           // Together with selecting_, which enterSelect() turns on next, it keeps
                           // the queued check in rowLongPress() from dropping the product just
                           // picked.
                           self->pressActed_ = true;
                           self->enterSelect();
                         }, {}, false, QStringLiteral("bulkSelectMore")};
    else if (key == u"history")
      out << SheetAction{QStringLiteral("outlined/history"), s[Txt::stockHistory], {}, acting([self, products] { self->bulkHistory(products); }),
                         {}, false, QStringLiteral("bulkHistory")};
    else if (key == u"copy")
      out << SheetAction{QStringLiteral("round/content_copy"), keyedText(s, "duplicate", "Make a copy"), {},
                         acting([self, products] { self->bulkCopy(products); }), {}, false, QStringLiteral("bulkCopy")};
    else if (key == u"move")
      out << SheetAction{QStringLiteral("outlined/folder"), keyedText(s, "moveToFolder", "Move to folder"), {},
                         acting([self] { spawn(self->bulkMoveToFolder(), self, QStringLiteral("move to folder")); }), {}, false,
                         QStringLiteral("bulkMove")};
    else if (key == u"labels")
      out << SheetAction{QStringLiteral("outlined/label"), keyedText(s, "labelAction", "Label"), {},
                         acting([self, products] { spawn(self->bulkLabels(products), self, QStringLiteral("labels")); }), {}, false,
                         QStringLiteral("bulkLabels")};
    else if (key == u"show")
      out << SheetAction{QStringLiteral("outlined/storefront"), keyedText(s, "showInShowcase", "Show in showcase"), {},
                         acting([self] { self->bulkShowcase(true); }), {}, false, QStringLiteral("bulkShow")};
    else if (key == u"hide")
      out << SheetAction{QStringLiteral("outlined/visibility_off"), keyedText(s, "hideFromShowcase", "Hide from showcase"), {},
                         acting([self] { self->bulkShowcase(false); }), {}, false, QStringLiteral("bulkHide")};
    else if (key == u"delete")
      out << SheetAction{QStringLiteral("round/delete"), s[Txt::deleteAction], {},
                         acting([self] { spawn(self->bulkDelete(), self, QStringLiteral("bulk delete")); }), {}, true,
                         QStringLiteral("bulkDelete")};
  }
  return out;
}

QCoro::Task<> ProductsScreen::openBulkSheet() {
  // The same condition disables the button in renderBulkBar(); it is tested again because the
  // selection may have emptied since the last render.
  if (look_.selected.isEmpty() && selectedFolders_.isEmpty()) co_return;
  // All the rows go in, not only the picked ones. History, copy and labels narrow them to the
  // selection when they run.
  co_await showActionSheet(this, bulkSheetActions(model_->rows(), false));
}

void ProductsScreen::bulkHistory(const QList<db::Product>& products) {
  // Only ids that are both in the list given and still selected count, so a pick that the list
  // does not hold, such as one whose row has left the board, is passed over.
  QStringList picked;
  for (const auto& p : products)
    if (look_.selected.contains(p.id())) picked << p.id();
  // History is for exactly one product; with none or several the method leaves without touching
  // the selection.
  if (picked.size() != 1 || !container_) return;
  // The id has been copied into picked, so the selection can be emptied before the page opens and
  // the board is back to normal when the user returns.
  clearSelection();
  const auto& historyPage = container_->read(stockMoveHooksProvider).historyPage;
  // The page comes from a hook, so this code needs no knowledge of its class. It is pushed only
  // when the board stands in a nav stack, the hook is set and the hook returns a page.
  if (NavStack* nav = NavStack::of(this); nav && historyPage)
    if (QWidget* page = historyPage(picked.first(), nav)) nav->pushPage(page, QStringLiteral("StockHistoryScreen"));
}

void ProductsScreen::bulkCopy(const QList<db::Product>& products) {
  QStringList picked;
  for (const auto& p : products)
    if (look_.selected.contains(p.id())) picked << p.id();
  if (picked.size() != 1) return;
  clearSelection();
  // The id is percent-encoded so that it stays one query value: an id "a&b" goes out as "a%26b",
  // where the bare "&" would start a second parameter.
  AppRouter::instance().pushLocation(QStringLiteral("/product/new?copyOf=") + QString::fromUtf8(QUrl::toPercentEncoding(picked.first())));
}

void ProductsScreen::bulkShowcase(bool visible) {
  AppDb* d = db();
  // Only products take part; picked folders have no showcase state here, so a selection of folders
  // alone ends at this line.
  if (!d || look_.selected.isEmpty()) return;
  // A refused write keeps the selection, so the same tap can be tried again.
  if (!runUserWrite(this, [&] { container_->read(productRepoProvider).bulkSetShowcase(selectedIds(), visible); },
                    QStringLiteral("products showcase change")))
    return;
  // Sync is asked for only after the write has gone through, so a refused change does not start
  // one.
  requestSync(*container_, this);
  clearSelection();
}

QCoro::Task<> ProductsScreen::bulkMoveToFolder() {
  QPointer<ProductsScreen> self(this);
  // The ids are taken before the picker opens. What moves is the selection as it was at the tap,
  // whatever happens to the picks during the wait. Picked folders are not moved.
  const QStringList ids = selectedIds();
  if (ids.isEmpty() || !container_) co_return;
  // Kept as a local copy, so the hook lives in the coroutine's frame for as long as the picker is
  // open.
  const ProductHooks hooks = container_->read(productHooksProvider);
  if (!hooks.pickFolder) co_return;
  auto picking = hooks.pickFolder(this, folders_, rolledUpFolderCounts(folders_, folderCounts_), std::nullopt,
                                  boardText("moveToFolder", "Move to folder"));
  const std::optional<PickedFolder> picked = co_await picking;
  // self must be tested before any member is used, since the board can be destroyed while the
  // picker is open. An empty result means no folder was chosen, and the selection stays.
  if (!self || !picked) co_return;
  // The database is asked for after the wait rather than before it, because the account may have
  // closed in the meantime.
  AppDb* d = db();
  if (!d) co_return;
  const QString actor = currentActorId().isEmpty() ? QStringLiteral("offline") : currentActorId();
  const std::optional<int> moved =
      userWriteValue(this, [&] { return FolderRepo(*d).assignProducts(ids, *picked, actor); }, QStringLiteral("products move to folder"));
  // This tests whether the write gave a result, not whether it is above zero: a count of 0 still
  // shows the message and ends the selection, while a failed write keeps the selection for another
  // try.
  if (!moved) co_return;
  showSnack(this, bulkMovedText(currentStrings(), *moved));
  if (container_) requestSync(*container_, this);
  clearSelection();
}

// The list is taken by value because the coroutine outlives the call: a reference could point to a
// list that is gone once the first wait begins.
QCoro::Task<> ProductsScreen::bulkLabels(QList<db::Product> products) {
  QPointer<ProductsScreen> self(this);
  QList<db::Product> picked;
  for (const auto& p : products)
    if (look_.selected.contains(p.id())) picked << p;
  if (picked.isEmpty() || !container_) co_return;
  const ProductHooks hooks = container_->read(productHooksProvider);
  if (!hooks.printLabels) co_return;
  auto showing = hooks.printLabels(this, picked);
  co_await showing;
  // The selection is held until the label page or sheet is done, then dropped. Nothing is written
  // here, so there is no sync request.
  if (self) self->clearSelection();
}

QCoro::Task<> ProductsScreen::bulkDelete() {
  QPointer<ProductsScreen> self(this);
  AppDb* d = db();
  if (!d) co_return;
  // Each right lets through its own half of the selection. With 3 products and 2 folders picked,
  // an account with only edit_product gets an empty product list and 2 folders, and the products
  // stay where they are.
  const QStringList products = perm(QStringLiteral("delete_product")) ? selectedIds() : QStringList();
  QStringList folders;
  if (perm(QStringLiteral("edit_product"))) {
    folders = QStringList(selectedFolders_.begin(), selectedFolders_.end());
    // The set has no fixed order; sorting makes the folders go to the trash in the same order
    // every time and settles which one first() names below.
    folders.sort();
  }
  if (products.isEmpty() && folders.isEmpty()) co_return;
  const Strings& s = currentStrings();
  const QString title = s[Txt::moveToTrash];
  const bool ok = co_await confirmProductDelete(this, *d, products, bulkTrashMessage(s, int(folders.size())), title, title);
  // A yes given after the board went (or the account closed) is not carried out.
  if (!self || !ok) co_return;
  // The pointer from before the question may be stale by now, so it is replaced before FolderRepo
  // is built on it.
  d = db();
  if (!d) co_return;
  const QString actor = currentActorId().isEmpty() ? QStringLiteral("offline") : currentActorId();
  // The products and folders go in one action, taken as they stand at the yes: one trashed
  // meanwhile (here or by a pull) is in the trash already and is left as it went; when every
  // one went, nothing is written and the board says where they are.
  FolderRepo repo(*d);
  const bool written = runUserWrite(this, [&] {
    d->asOneAction([&] {
      bool any = false;
      if (!products.isEmpty() && container_) {
        try {
          any = container_->read(productRepoProvider).bulkMoveToTrash(products, actor) > 0;
        } catch (const RowGone&) {
          // RowGone for the products ends the action only when there are no folders to trash. With
          // folders picked it is swallowed, so that they still get their turn, and any stays false
          // until one of them goes.
          if (folders.isEmpty()) throw;
        }
      }
      for (const QString& id : folders)
        if (repo.trash(id, actor)) any = true;
      // One of the two lists has an element, as the early return above ruled out both being empty,
      // so first() is valid. Throwing from inside the action is what makes runUserWrite() report
      // that nothing was written.
      if (!any) throw RowGone(QStringLiteral("product_folders"), folders.isEmpty() ? products.first() : folders.first());
    });
  }, QStringLiteral("products move to trash"));
  // After a failure the selection stays as it was and no sync is requested.
  if (!written) co_return;
  if (container_) requestSync(*container_, this);
  clearSelection();
}

void ProductsScreen::renderBulkBar() {
  const SkyTokens& t = sky();
  bulkBar_->setVisible(selecting_ && hasAccess());
  // isVisible() is false as well while a parent is hidden, so a board that is off screen skips the
  // restyling below until a render runs with it showing.
  if (!bulkBar_->isVisible()) return;
  const bool all = allVisibleSelected();
  // A tap has already flipped the checkable button by itself. Setting it from the real selection
  // puts it right: with 4 of 5 rows picked it is unticked, whatever the tap made of it.
  selectAllBtn_->setChecked(all);
  selectAllBtn_->setToolTip(boardText("selectAll", "Select all"));
  selectAllBtn_->setIcon(QIcon(IconRegistry::pixmap(all ? QStringLiteral("filled/check_circle") : QStringLiteral("round/radio_button_unchecked"),
                                                    24, all ? t.primary : t.ink)));
  bulkActionsBtn_->setText(boardText("bulkActions", "Actions"));
  // Folders alone are enough to enable the actions, matching the test at the start of
  // openBulkSheet().
  bulkActionsBtn_->setEnabled(!look_.selected.isEmpty() || !selectedFolders_.isEmpty());
  QPalette pal = bulkBar_->palette();
  // The colours are read from the theme on each pass rather than once at building, so the bar and
  // its line follow a change of theme at the next render.
  pal.setColor(QPalette::Window, t.card);
  bulkBar_->setPalette(pal);
  bulkBar_->setAutoFillBackground(true);
  QPalette lp = bulkLine_->palette();
  lp.setColor(QPalette::Window, t.line);
  bulkLine_->setPalette(lp);
}

}  // namespace qirvane
