/*
 * Turns a bill's id into the page that opens it, and carries the two delete questions from the
 * button to the closing message. purchaseFitsStockIn() picks the editor, purchaseEditLocation()
 * writes its route and openPurchaseEdit() pushes it, while openPurchaseView() pushes a page object
 * without a route. The delete functions are coroutines: widget and container can vanish while the
 * question stands, so both are checked again after the dialog and after the write.
 */
#include "features/suppliers/purchase_edit_door.h"

#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QWidget>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/phase1_queries.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/nav/screen.h"
#include "core/providers/provider_container.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/supplier_repo.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "features/suppliers/purchase_view_screen.h"
#include "features/common/money/supplier_pay_logic.h"
#include "features/common/people/supplier_providers.h"

namespace qirvane {

// Reads the product and variant ids of the live lines, with null and blank made the same by the
// query. One line without a product settles the answer before any lookup.
bool purchaseFitsStockIn(AppDb& db, const QString& purchaseId) {
  const auto lines = query::queryMapped<std::pair<QString, QString>>(
      db.connection(),
      QStringLiteral("SELECT TRIM(COALESCE(product_id, '')), TRIM(COALESCE(variant_id, '')) FROM purchase_items "
                     "WHERE purchase_id = ? AND deleted_at IS NULL"),
      [](const sqlite::Statement& s) { return std::pair<QString, QString>(s.text(0), s.text(1)); }, purchaseId);
  if (lines.isEmpty()) return false;
  // Sets, so that a bill with five lines of one product looks that product up once. A line without
  // a variant is fine and adds nothing to check.
  QSet<QString> products, variants;
  for (const auto& [product, variant] : lines) {
    if (product.isEmpty()) return false;
    products.insert(product);
    if (!variant.isEmpty()) variants.insert(variant);
  }
  for (const QString& id : products)
    if (query::scalar<qint64>(db.connection(), QStringLiteral("SELECT COUNT(*) FROM products WHERE id = ?"), id) == 0) return false;
  for (const QString& id : variants)
    if (query::scalar<qint64>(db.connection(), QStringLiteral("SELECT COUNT(*) FROM product_variants WHERE id = ?"), id) == 0)
      return false;
  return true;
}

// The bill is looked up first, so an unknown id gives no location at all and not a route to an
// empty editor.
std::optional<QString> purchaseEditLocation(AppDb& db, const QString& purchaseId, const std::optional<QString>& openLineOfProductId,
                                            const std::optional<QString>& partyId) {
  const auto bill = Phase1Queries(db).getSupplierPurchase(purchaseId);
  if (!bill) return std::nullopt;
  if (purchaseFitsStockIn(db, purchaseId)) {
    QString loc = QStringLiteral("/products/stock-in/edit/") + purchaseId;
    // The id is percent-encoded because it goes into a query string: "a&b" becomes "?item=a%26b"
    // and cannot start a second parameter. A blank id adds nothing.
    const QString line = openLineOfProductId.value_or(QString()).trimmed();
    if (!line.isEmpty()) loc += QStringLiteral("?item=") + QString::fromLatin1(QUrl::toPercentEncoding(line));
    return loc;
  }
  // The supplier stored on the bill wins over the one passed in; partyId only fills a gap. Bill b7
  // of supplier s1 opens "/supplier/s1/purchase/b7" even when the caller names another, and with
  // neither it opens as a bazaar bill.
  QString supplier = bill->supplierPartyId().value_or(QString());
  if (supplier.isEmpty()) supplier = partyId.value_or(QString());
  if (!supplier.isEmpty()) return QStringLiteral("/supplier/") + supplier + QStringLiteral("/purchase/") + purchaseId;
  return QStringLiteral("/suppliers/bazaar/purchase/") + purchaseId;
}

void openPurchaseEdit(ProviderContainer& container, const QString& purchaseId, const std::optional<QString>& openLineOfProductId,
                      const std::optional<QString>& partyId) {
  if (const auto loc = purchaseEditLocation(container.read(dbProvider), purchaseId, openLineOfProductId, partyId))
    AppRouter::instance().pushLocation(*loc);
}

// Callers pass no container, so it is taken from the navigation stack on view. Without a stack or
// a container nothing opens. The stack is also the new page's parent.
void openPurchaseView(const QString& purchaseId, const std::optional<QString>& partyId) {
  NavStack* nav = AppRouter::instance().view();
  ProviderContainer* container = nav ? providerContainerOf(nav) : nullptr;
  if (!container) return;
  nav->pushPage(new PurchaseViewScreen(*container, purchaseId, partyId, nav), QStringLiteral("PurchaseViewScreen"));
}

// The ids are taken by value: the coroutine is suspended while the dialog is open and must own
// them until it goes on. The permission is tested before the question is asked.
QCoro::Task<bool> confirmDeletePayment(QWidget* context, ProviderContainer* container, QString paymentId,
                                       std::optional<QString> supplierId) {
  QPointer<QWidget> self(context);
  QPointer<ProviderContainer> c(container);
  if (!self || !c || !c->read(canDeleteSupplierRecordProvider)) co_return false;
  const Strings& s = *c->read(stringsProvider);
  const bool yes = co_await confirmDialog(self, keyedText(s, "supPayDeleteSub", "Its Cash & Bank entry is reversed. The payment moves to Trash for 30 days."),
                                          keyedText(s, "supPayDelete", "Delete payment") + QLatin1Char('?'), s[Txt::deleteAction]);
  if (!yes || !self || !c) co_return false;
  // The write needs an acting user; with nobody signed in it ends here and nothing has changed.
  const auto user = currentUserId();
  if (!user) co_return false;
  // Read again after the wait, so that the closing message follows the language in force now.
  const Strings& now = *c->read(stringsProvider);
  // Two levels of answer: no value means the write gave no result and the function ends without a
  // message of its own, while false means the repository refused and the user is told why.
  const std::optional<bool> trashed =
      userWriteValue(self, [&] { return c->read(supplierRepoProvider).trashPayment(paymentId, *user); }, QStringLiteral("supplier payment trash"));
  if (!trashed || !self || !c) co_return false;
  if (!*trashed) {
    showSnack(self, supplierPayRefusalText(now, supplierPayRefusal(c->read(dbProvider), paymentId, supplierId)),
              SnackOptions{std::nullopt, true, {}});
    co_return false;
  }
  showSnack(self, keyedText(now, "supPayDeleted", "Payment moved to Trash"));
  co_return true;
}

QCoro::Task<bool> confirmDeleteBill(QWidget* context, ProviderContainer* container, QString purchaseId) {
  QPointer<QWidget> self(context);
  QPointer<ProviderContainer> c(container);
  if (!self || !c || !c->read(canDeleteSupplierRecordProvider)) co_return false;
  const Strings& s = *c->read(stringsProvider);
  QString message = keyedText(s, "pvDeleteBillSub", "The bill, its items and their stock go to Trash for 30 days.");
  // Counted before the question, so the user sees what goes along. With 2 payments a second
  // paragraph names them; with none the message stays at its first sentence.
  if (const auto n = c->read(supplierRepoProvider).paymentsBornWith(purchaseId).size(); n > 0)
    message += QStringLiteral("\n\n") +
               fill(keyedText(s, "pvDeleteBillPays", "{n} payment(s) written with this bill will also be deleted \u2014 their Cash & Bank entries are reversed."),
                    {{QStringLiteral("{n}"), QString::number(n)}});
  const bool yes = co_await confirmDialog(self, message, keyedText(s, "pvDeleteBill", "Delete bill") + QLatin1Char('?'), s[Txt::deleteAction]);
  if (!yes || !self || !c) co_return false;
  const auto user = currentUserId();
  if (!user) co_return false;
  const Strings& now = *c->read(stringsProvider);
  // has_value() reduces the repository's answer to yes or no, so a refusal stays distinct from a
  // write that gave no result.
  const std::optional<bool> trashed = userWriteValue(
      self, [&] { return c->read(supplierRepoProvider).trashPurchaseWithPayments(purchaseId, *user).has_value(); },
      QStringLiteral("bill trash"));
  if (!trashed || !self || !c) co_return false;
  if (!*trashed) {
    // A bill that went while the question stood (trashed here, by a pull, or removed for
    // good) is said to have gone.
    const auto bill = Phase1Queries(c->read(dbProvider)).getSupplierPurchase(purchaseId);
    const bool gone = !bill || bill->deletedAt();
    showSnack(self, gone ? now[Txt::deletedFindInTrash] : now[Txt::somethingWentWrong], SnackOptions{std::nullopt, true, {}});
    co_return false;
  }
  showSnack(self, keyedText(now, "pvBillDeleted", "Bill moved to Trash"));
  co_return true;
}

}  // namespace qirvane
