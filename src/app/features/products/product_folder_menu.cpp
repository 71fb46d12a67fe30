/*
 * Shows a folder's action sheet and carries out the entry picked from it. attachProductFolderMenu
 * puts an event filter on a control; a right click or a held press then checks the permission,
 * asks the caller for fresh arguments and spawns showProductFolderMenu. That coroutine waits for
 * the sheet, reads the key the tapped entry recorded and branches on it. Delete and move ask the
 * user first, write through the folder repo and request a sync only once the write has taken. The
 * board and the container may go while a sheet or dialog is open, so the coroutines hold QPointers
 * and test them again after waiting.
 */
#include "features/products/product_folder_menu.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QTimer>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/queries/phase5_queries.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/providers/shared_providers.h"
#include "core/repos/folder_repo.h"
#include "core/repos/ledger_providers.h"
#include "core/stock/folder_tree.h"
#include "core/prefs/user_prefs.h"
#include "core/sync/request_sync.h"
#include "core/util/async.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "features/common/stock/product_folder_picker.h"

namespace qirvane {

// The default is a struct with an empty function. showProductFolderMenu turns it into a bool, so
// the labels entry is left out until a bound hook is provided.
const Provider<ProductFolderLabelHooks> productFolderLabelHooksProvider{
    QStringLiteral("productFolderLabelHooksProvider"), [](Ref&) { return std::make_shared<ProductFolderLabelHooks>(); }};

namespace {
QString menuText(const char* key, const char* english) { return keyedText(currentStrings(), key, english); }

void menuFailed(QWidget* board, const char* key, const char* english) {
  if (board) showSnack(board, menuText(key, english), SnackOptions{std::nullopt, true, {}});
}

// A right click, or a press held half a second, opens the menu; a held press then
// swallows its release so the folder does not open too.
class FolderMenuTrigger : public QObject {
 public:
  // Parented to the control, so it lives as long as the control does and nobody has to keep the
  // pointer.
  FolderMenuTrigger(QWidget* control, std::function<void()> open) : QObject(control), open_(std::move(open)) {
    hold_.setSingleShot(true);
    hold_.setInterval(500);
    connect(&hold_, &QTimer::timeout, this, [this] {
      held_ = true;
      open_();
    });
    control->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    switch (e->type()) {
      case QEvent::ContextMenu:
        // Stops a press still being timed, so one gesture cannot open the menu twice.
        hold_.stop();
        open_();
        return true;
      case QEvent::MouseButtonPress:
        // Only the left button starts the timer. The press itself is passed on, so the control
        // still behaves as pressed.
        if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
          // Clears a mark left by an earlier hold whose release never reached this control, for
          // example because the sheet took it. A mark left standing would swallow the next
          // ordinary click.
          held_ = false;
          hold_.start();
        }
        return false;
      case QEvent::MouseButtonRelease:
        hold_.stop();
        // A release at 300 ms stops the timer with held_ still false, so the click goes through
        // and the folder opens. At 700 ms the timer fired at 500 and set held_, so the release is
        // eaten here.
        if (held_) {
          held_ = false;
          return true;
        }
        return false;
      default:
        return false;
    }
  }

 private:
  std::function<void()> open_;
  QTimer hold_;
  bool held_ = false;
};
}  // namespace

// The order here is the order on the sheet. With onSelect set and labels bound there are six keys;
// with neither, the list is rename, look, move, delete.
QStringList productFolderMenuKeys(const ProductFolderMenuArgs& args, bool labelsBound) {
  QStringList keys;
  if (args.onSelect) keys << QStringLiteral("select");
  keys << QStringLiteral("rename") << QStringLiteral("look") << QStringLiteral("move");
  if (labelsBound) keys << QStringLiteral("labels");
  keys << QStringLiteral("delete");
  return keys;
}

// Keeps the order of the given list. With A holding B, B holding C, and D beside A, the targets
// for B are A and D: the present parent stays in, B and C drop out.
QList<db::ProductFolder> folderMoveTargets(const QList<db::ProductFolder>& folders, const QString& folderId) {
  const FolderParentIndex index = folderParentIndex(folders);
  const QStringList out = folderSubtreeIds(folderId, index);
  QList<db::ProductFolder> targets;
  for (const auto& f : folders)
    if (!out.contains(f.id())) targets << f;
  return targets;
}

QCoro::Task<> deleteProductFolder(QPointer<QWidget> board, QPointer<ProviderContainer> container,
                                  db::ProductFolder folder) {
  if (!board || !container) co_return;
  const Strings& s = currentStrings();
  auto asking = confirmDialog(board, folder.name() + QStringLiteral("\n\n") +
                                         menuText("folderDeleteBody", "The products stay. They only come out of this folder."),
                              menuText("folderDeleteQ", "Delete this folder?"), s[Txt::deleteAction]);
  // The dialog can stay open for any length of time, so both pointers are tested again before
  // anything is read through them.
  const bool yes = co_await asking;
  if (!yes || !board || !container) co_return;
  const auto user = currentUserId();
  if (!user) co_return;
  // Taken as it stands at the yes: a folder trashed meanwhile (here or by a pull) or removed
  // for good is not trashed again, and the board says where it went.
  const std::optional<bool> trashed = userWriteValue(board, [&] { return container->read(folderRepoProvider).trash(folder.id(), *user); },
                                                     QStringLiteral("folder delete"),
                                                     menuText("folderFailed", "That did not work. Please try again."));
  // Two answers are folded together here: no value means the write failed, while false means it
  // ran but there was nothing left to trash. Only true goes on to the sync.
  if (!trashed) co_return;
  if (!*trashed) co_return showSnack(board, currentStrings()[Txt::deletedFindInTrash], SnackOptions{std::nullopt, true, {}});
  showSnack(board, menuText("folderTrashed", "Folder moved to Trash. Its products are back on the main page."));
  requestSync(*container, board);
}

// Returns true only when the repo took the move. False covers no signed-in user, which shows
// nothing, as well as a failed write and a refusal. An empty parentId means the top level.
bool applyFolderMove(QWidget* board, ProviderContainer& container, const QString& folderId,
                     const std::optional<QString>& parentId) {
  const auto user = currentUserId();
  if (!user) return false;
  // A write that fails is not a refusal: it gets the error snack, not the refusal's words;
  // the folder or its new parent gone meanwhile gets the words for a row that went.
  const std::optional<bool> moved =
      userWriteValue(board, [&] { return container.read(folderRepoProvider).reparent(folderId, parentId, *user); }, QStringLiteral("folder move"));
  if (!moved) return false;
  const bool ok = *moved;
  if (!ok) {
    menuFailed(board, "folderMoveRefused", "You cannot put a folder inside itself.");
    return false;
  }
  requestSync(container, board);
  return true;
}

QCoro::Task<> moveProductFolder(QPointer<QWidget> board, QPointer<ProviderContainer> container,
                                ProductFolderMenuArgs args) {
  if (!board || !container || args.businessId.isEmpty() || !currentUserId()) co_return;
  // The folder itself and everything below it are left out, so no choice closes a loop.
  FolderPickerInput input;
  // The list is the one handed over when the menu opened. The repo makes its own check at the
  // write, so a tree that changed meanwhile can still lead to a refusal.
  input.folders = args.folders;
  input.selectedId = args.folder.parentId();
  input.title = menuText("folderMove", "Move to another folder");
  input.excludeSubtreeOf = args.folder.id();
  input.noFolderLabel = menuText("folderTopLevel", "Top level");
  input.allowCreate = false;  // a move picks among the folders there are
  auto picking = showProductFolderPicker(board, std::move(input));
  // The outer optional says whether a choice was made, the inner one what it was. A picker closed
  // without a choice gives no outer value and nothing moves; "Top level" gives an outer value
  // holding an empty one, which is passed on as no parent.
  const std::optional<std::optional<QString>> answer = co_await picking;
  if (!board || !container || !answer) co_return;
  applyFolderMove(board, *container, args.folder.id(), *answer);
}

QCoro::Task<> showProductFolderMenu(QPointer<QWidget> board, QPointer<ProviderContainer> container,
                                    ProductFolderMenuArgs args) {
  if (!board || !container) co_return;
  const Strings& s = currentStrings();
  const auto hooks = container->read(productFolderLabelHooksProvider);
  const QString editRoute = QStringLiteral("/products/folders/") + args.folder.id() + QStringLiteral("/edit");
  // Shared between this coroutine and the entries' callbacks, so a callback still has a valid
  // place to write even if the coroutine has ended.
  auto chosen = std::make_shared<QString>();
  QList<SheetAction> actions;
  // A tap only records its key. The action itself runs after the sheet has been awaited, so a
  // dialog or page never opens from inside the sheet's callback.
  const std::function<std::function<void()>(QString)> pick = [chosen](QString key) {
    return std::function<void()>([chosen, key] { *chosen = key; });
  };
  for (const QString& key : productFolderMenuKeys(args, bool(hooks.labelsForProducts))) {
    if (key == u"select")
      actions << SheetAction{QStringLiteral("round/check"), menuText("selectMore", "Select more items"), std::nullopt,
                             pick(key), {}, false, QStringLiteral("folderMenuSelect")};
    else if (key == u"rename")
      actions << SheetAction{QStringLiteral("round/edit"), menuText("folderRename", "Rename"), std::nullopt, pick(key), {},
                             false, QStringLiteral("folderMenuRename")};
    else if (key == u"look")
      actions << SheetAction{QStringLiteral("outlined/palette"), menuText("folderLook", "Change look"), std::nullopt,
                             pick(key), {}, false, QStringLiteral("folderMenuLook")};
    else if (key == u"move")
      actions << SheetAction{QStringLiteral("round/subdirectory_arrow_right"), menuText("folderMove", "Move to another folder"),
                             std::nullopt, pick(key), {}, false, QStringLiteral("folderMenuMove")};
    else if (key == u"labels")
      actions << SheetAction{QStringLiteral("round/qr_code_2"), menuText("folderLabelsThis", "Labels for this folder"),
                             std::nullopt, pick(key), {}, false, QStringLiteral("folderMenuLabels")};
    else
      actions << SheetAction{QStringLiteral("round/delete"), s[Txt::deleteAction], std::nullopt, pick(key), {}, true,
                             QStringLiteral("folderMenuDelete")};
  }
  co_await showActionSheet(board, actions);
  // An empty key means the sheet was closed without a tap.
  if (!board || !container || chosen->isEmpty()) co_return;
  if (*chosen == u"select") {
    if (args.onSelect) args.onSelect();
  } else if (*chosen == u"rename" || *chosen == u"look") {
    // Rename and change look both lead to the folder's edit page.
    AppRouter::instance().pushLocation(editRoute);
  } else if (*chosen == u"move") {
    co_await moveProductFolder(board, container, args);
  } else if (*chosen == u"labels") {
    if (args.businessId.isEmpty()) co_return;
    AppDb& db = container->read(dbProvider);
    ProductBoardFilter f;
    // Takes in the folders below this one too, so products in a subfolder also get labels.
    f.folderIds = folderSubtreeIds(args.folder.id(), folderParentIndex(args.folders));
    // The subtree's products, read once off the UI thread; the watch ends with the first result.
    auto watch = std::make_shared<std::shared_ptr<Watch<QList<db::Product>>>>(
        Phase5Queries(db).watchProductBoard(args.businessId, 2000, f));
    // A child of the board, so it goes with the board if no result has come by then.
    auto context = new QObject(board);
    (*watch)->listen(context, [watch, context, board, labels = hooks.labelsForProducts](const QList<db::Product>& rows) {
      // A second delivery can arrive between the first result and the queued clean-up. The mark
      // makes sure the label sheet is opened once.
      if (!*watch || context->property("done").toBool()) return;
      context->setProperty("done", true);
      // The rows belong to the watch, which may be delivering from its own call: take the
      // ids, and end the watch on a later turn.
      QStringList ids;
      for (const auto& p : rows) ids << p.id();
      QMetaObject::invokeMethod(
          context,
          [watch, context] {
            // The listener and this call share the outer pointer, so emptying it ends the watch
            // for both and breaks the ring in which the listener holds the watch it listens to.
            watch->reset();
            context->deleteLater();
          },
          Qt::QueuedConnection);
      if (!board) return;
      if (ids.isEmpty()) return showSnack(board, menuText("labelFolderEmpty", "No products in this folder"));
      if (labels) spawn(labels(board, ids), board, QStringLiteral("folder labels"));
    });
  } else {
    // Delete is the one key left, as the branches above cover the others in productFolderMenuKeys.
    co_await deleteProductFolder(board, container, args.folder);
  }
}

void attachProductFolderMenu(QWidget* control, QWidget* board, ProviderContainer& container,
                             std::function<std::optional<ProductFolderMenuArgs>()> args) {
  QPointer<QWidget> b(board);
  QPointer<ProviderContainer> c(&container);
  new FolderMenuTrigger(control, [b, c, args = std::move(args)] {
    // Read at each opening, not when the menu is attached, so a permission given or taken away
    // later counts without attaching again.
    if (!b || !c || !c->read(hasPermProvider(QStringLiteral("edit_product")))) return;
    // Asked for at the moment of opening, so the menu works on the folder as it is now.
    auto given = args();
    if (given) spawn(showProductFolderMenu(b, c, std::move(*given)), b, QStringLiteral("folder menu"));
  });
}

}  // namespace qirvane
