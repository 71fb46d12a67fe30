/*
 * Joins areas of the app that do not call each other directly, by filling function slots held in
 * the container with calls into the area that does the work. The binding function reads each hook
 * object from the container and sets its slots, leaving alone those already filled, so an override
 * wins and a second call does no harm. Most slots are short lambdas; where a result has to be
 * waited for and converted, they call one of the coroutines above. Those take the container as a
 * weak pointer and test it first, since a hook can fire after its container is gone. A caller
 * usually sees a cancelled sheet and a vanished container alike, as no value.
 */
#include "entry/feature_hooks.h"

#include "entry/doc_preview_samples.h"

#include <QPointer>
#include <QStringList>

#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/repos/stock_ops.h"
#include "core/nav/nav_stack.h"
#include "core/responsive/app_sheet.h"
#include "core/db/app_db.h"
#include "core/loans/loan_ledger.h"
#include "core/providers/shared_providers.h"
#include "core/stock/label_codes.h"
#include "features/common/people/any_person_picker.h"
#include "features/common/home/insight_providers.h"
#include "features/common/money/loan_providers.h"
#include "features/tools/investor_providers.h"
#include "features/products/label_screen.h"
#include "features/products/product_folder_menu.h"
#include "features/common/stock/product_hooks.h"
#include "features/products/product_form_screen.h"
#include "features/products/scan_not_found.h"
#include "features/products/scan_page.h"
#include "features/common/stock/variant_picker.h"
#include "features/common/stock/variant_sheets.h"
#include "features/products/variation_stage_section.h"
#include "features/reminders/reminder_filter_sheet.h"
#include "features/common/stock/stock_in_bill.h"
#include "features/common/stock/stock_in_picker.h"
#include "features/common/stock/stock_move_hooks.h"
#include "features/common/stock/stock_move_logic.h"
#include "features/stock/stock_item_scanner.h"
#include "features/stock/stock_out_sheet.h"
#include "features/stock/stock_ready_docs.h"
#include "features/common/stock/rapid_add_sheet.h"
#include "features/common/stock/stock_supplier_picker.h"
#include "features/suppliers/purchase_edit_door.h"
#include "features/common/people/supplier_providers.h"
#include "features/suppliers/purchase_editor_logic.h"
#include "features/suppliers/supplier_form_bits.h"
#include "features/comms/chat_messaging.h"
#include "features/common/comms/comms_kit.h"
#include "core/engage/push_service.h"
#include "core/engage/referral_providers.h"
#include "core/sync/request_sync.h"
#include "features/learn/ad_gates.h"
#include "features/common/home/learn_providers.h"
#include "features/common/stock/item_scan_hook.h"
#include "features/more/more_hooks.h"
#include "features/portal/customer_gates.h"

namespace qirvane {

namespace {
// The coroutines own their arguments, so they outlive nothing they were handed.
QCoro::Task<std::optional<QList<PickedItem>>> scanItemsVia(QPointer<ProviderContainer> c, QWidget* context,
                                                            ItemPickConfig config) {
  // With the container gone the scanner is not opened, and the caller gets the same answer as for
  // a scan that was called off.
  if (!c) co_return std::nullopt;
  auto scanning = openItemScanner(context, *c, std::move(config));
  co_return co_await scanning;
}

QCoro::Task<bool> stockOutVia(QPointer<ProviderContainer> c, QWidget* context, db::Product product) {
  // False stands for no stock taken out, so a missing container reads like a sheet closed without
  // saving.
  if (!c) co_return false;
  auto sheet = showProductStockOut(context, *c, std::move(product));
  co_return co_await sheet;
}

// The type of a product, picked with the container the hooks were bound with: a sheet shown
// over a page (the stock-out sheet) does not carry the container in its own parents.
QCoro::Task<std::optional<db::ProductVariant>> variantVia(QPointer<ProviderContainer> c, QWidget* context, db::Product product,
                                                          bool outNote) {
  if (!c) co_return std::nullopt;
  co_return co_await showVariantPicker(context, *c, std::move(product), outNote);
}

// Ids are looked up one by one, in the order given. Those that are unknown or belong to a deleted
// product are dropped quietly, and a repeated id gives its product twice.
QCoro::Task<> labelsForIds(QPointer<ProviderContainer> c, QWidget* context, QStringList ids) {
  if (!c) co_return;
  QList<db::Product> products;
  AppDb& db = c->read(dbProvider);
  for (const QString& id : ids)
    if (auto p = getProduct(db, id); p && !p->deletedAt()) products << *p;
  // When none of the ids is left, no sheet opens: for a folder whose products were all deleted the
  // call simply ends.
  if (products.isEmpty()) co_return;
  auto sheet = showLabelSheetForProducts(context, products);
  co_await sheet;
}
// The stock supplier picker, answered in the bill's terms (no party: the open market).
QCoro::Task<std::optional<StockInSupplierChoice>> billSupplierVia(QPointer<ProviderContainer> c, QWidget* context) {
  if (!c) co_return std::nullopt;
  auto picking = showStockSupplierPicker(context, *c);
  const std::optional<StockSupplierChoice> choice = co_await picking;
  // Two answers must stay apart here: no choice at all means the picker was closed, while a choice
  // without a party id means the open market.
  if (!choice) co_return std::nullopt;
  co_return StockInSupplierChoice{choice->partyId, choice->name};
}

// The stock supplier picker, answered as (name, party id) for the products filter.
QCoro::Task<std::optional<std::pair<QString, QString>>> filterSupplierVia(QPointer<ProviderContainer> c, QWidget* context) {
  if (!c) co_return std::nullopt;
  auto picking = showStockSupplierPicker(context, *c);
  const std::optional<StockSupplierChoice> choice = co_await picking;
  if (!choice) co_return std::nullopt;
  // The filter's pair has no room for missing values, so they become empty strings. The open
  // market comes back as a pair with an empty id, and only a closed picker gives none.
  co_return std::pair<QString, QString>{choice->name.value_or(QString()), choice->partyId.value_or(QString())};
}

// One item of a shop, without quantities.
QCoro::Task<std::optional<StockPickedItem>> oneItemVia(QPointer<ProviderContainer> c, QWidget* context, QString businessId) {
  if (!c) co_return std::nullopt;
  ItemPickConfig config;
  config.businessId = businessId;
  // With a single pick and no quantity editing, the first entry is the whole answer, and its
  // quantity is left out of the result.
  config.multi = false;
  config.editQty = false;
  config.outNote = true;
  auto picking = openItemPicker(context, *c, config);
  const std::optional<QList<PickedItem>> picks = co_await picking;
  // An empty list is treated like a closed picker, which also keeps first() below from being
  // called on an empty list.
  if (!picks || picks->isEmpty()) co_return std::nullopt;
  co_return StockPickedItem{picks->first().product, picks->first().variant};
}

// A new product in another shop, started from the one being sent there.
QCoro::Task<std::optional<db::Product>> newItemInShopVia(QPointer<ProviderContainer> c, QWidget* context, QString businessId,
                                                         db::Product from) {
  if (!c) co_return std::nullopt;
  // The arguments carry the target shop's id together with the source product, so the sheet adds
  // to that shop and not to the one the product came from.
  auto adding = showRapidAddSheet(context, *c, newItemThereArgs(businessId, from));
  co_return co_await adding;
}

// Products for the labels screen, each with its count.
QCoro::Task<std::optional<QList<LabelPickedLine>>> labelLinesVia(QPointer<ProviderContainer> c, QWidget* context,
                                                                 QString businessId) {
  if (!c) co_return std::nullopt;
  ItemPickConfig config;
  config.businessId = businessId;
  config.outNote = true;
  auto picking = openItemPicker(context, *c, config);
  const std::optional<QList<PickedItem>> picks = co_await picking;
  // Only a closed picker gives none. A picker confirmed with nothing in it gives an empty list, so
  // the two can be told apart, unlike in oneItemVia.
  if (!picks) co_return std::nullopt;
  QList<LabelPickedLine> lines;
  for (const PickedItem& p : *picks) lines << LabelPickedLine{p.product, p.qty, p.variant};
  co_return lines;
}
// A product made on the spot in the product form, read back once saved.
QCoro::Task<std::optional<db::Product>> newProductVia(QPointer<ProviderContainer> c, QWidget* context) {
  if (!c) co_return std::nullopt;
  auto making = openNewProductForm(context, *c, ProductFormArgs{});
  const std::optional<QString> saved = co_await making;
  // The form can stay open for long, so the container is tested again before the database is read
  // through it. Without a saved id there is nothing to read back.
  if (!c || !saved) co_return std::nullopt;
  const auto product = getProduct(c->read(dbProvider), *saved);
  // The form answers with an id only. The product is read afresh, and one that is missing or
  // deleted by now is not handed on.
  if (!product || product->deletedAt()) co_return std::nullopt;
  co_return product;
}
// A customer or supplier for a reminder (loan people are not parties).
QCoro::Task<std::optional<ReminderPersonPick>> reminderPersonVia(QPointer<ProviderContainer> c, QWidget* context,
                                                                 QString businessId) {
  if (!c) co_return std::nullopt;
  AnyPersonPickerOptions options;
  // A reminder's person is kept as a party, so a loan person's id would not fit the result, which
  // carries only an id and a name.
  options.includeLoanPeople = false;
  auto picking = showAnyPersonPicker(context, *c, std::move(businessId), options);
  const std::optional<AnyPersonPick> pick = co_await picking;
  if (!pick) co_return std::nullopt;
  co_return ReminderPersonPick{pick->id, pick->name};
}

// The group message sheet opened on a group's tags (from the group page and its tiles).
QCoro::Task<> groupMessageVia(QPointer<ProviderContainer> c, QWidget* context, QString businessId, QStringList tagIds) {
  if (!c) co_return;
  // The two empty arguments are the places of the party list and the label that partiesMessageVia
  // fills. Turning the tags into a set drops repeats: a, b, a opens the sheet on two tags.
  co_await showGroupMessageSheet(context, *c, std::move(businessId), std::nullopt, std::nullopt,
                                 QSet<QString>(tagIds.cbegin(), tagIds.cend()));
}

// The group message sheet written to the customers given (a khata group's).
QCoro::Task<> partiesMessageVia(QPointer<ProviderContainer> c, QWidget* context, QString businessId, QList<db::Party> parties,
                                QString label) {
  if (!c) co_return;
  co_await showGroupMessageSheet(context, *c, std::move(businessId), std::move(parties), std::move(label));
}

// The loan book the business's worth is split from: every live person's lines.
std::optional<WorthLoanBook> loanBookOf(Ref& ref) {
  // Both providers are watched before either is tested, so the result depends on both from the
  // first pass, even while one of them is still loading.
  const auto& people = ref.watch(loanPeopleProvider).value();
  const auto& txns = ref.watch(loanTxnsProvider).value();
  // No book is given until both lists are there. Half a book would look like a business without
  // loans, or like people who owe nothing.
  if (!people.hasValue() || !txns.hasValue()) return std::nullopt;
  WorthLoanBook book;
  for (const db::LoanPerson& p : people.value()) {
    if (p.deletedAt()) continue;
    book.people.insert(p.id());
    // A closed person stays in people and keeps their lines, but is left out of openPeople. With A
    // open, B closed and C deleted, people holds A and B, and openPeople holds A.
    if (!p.closedAt()) book.openPeople.insert(p.id());
  }
  // Runs after the people are gathered, because it keeps a line only when its person is in that
  // set. The live lines of a deleted person are dropped along with the deleted lines of live ones.
  for (auto it = txns.value().cbegin(); it != txns.value().cend(); ++it)
    for (const db::LoanTxn& t : it.value())
      if (!t.deletedAt() && book.people.contains(t.loanPersonId()))
        book.lines << WorthLine{t.loanPersonId(), t.kind(), t.amountPaisa(), t.txDate()};
  // The book carries the rule for what a line does to a balance as a function pointer, so its user
  // needs no knowledge of the loan ledger.
  book.effectOf = &loanEffectOf;
  return book;
}
}  // namespace

void bindFeatureHooks(ProviderContainer& container) {
  // The lambdas below capture this weak pointer and not the reference. They can be copied out and
  // called late, and then find null where a reference would dangle.
  QPointer<ProviderContainer> c(&container);
  ProductHooks& product = container.read(productHooksProvider);
  if (!product.printLabels)
    product.printLabels = [](QWidget* context, QList<db::Product> products) {
      return showLabelSheetForProducts(context, std::move(products));
    };
  if (!product.scanBarcode) product.scanBarcode = [](QWidget* context) { return scanBarcode(context); };
  if (!product.generateUniqueEan13)
    product.generateUniqueEan13 = [](std::function<bool(const QString&)> isFree) {
      // The two sides ask opposite questions: the hook's caller says whether a code is free, the
      // generator wants to know whether it is taken. A code for which isFree gives true is
      // therefore passed on as false.
      return qirvane::generateUniqueEan13([isFree](const QString& code) { return !isFree(code); });
    };
  if (!product.variationsSection)
    product.variationsSection = [c](QWidget* parent, const QString& businessId, const std::optional<QString>& productId) {
      // The section is a widget pointer, so a vanished container gives null, and a caller has to
      // be ready for no section.
      return c ? productVariationsSection(*c, parent, businessId, productId) : nullptr;
    };
  if (!product.commitVariations) product.commitVariations = commitProductVariations;
  if (!product.hasStagedVariations) product.hasStagedVariations = productVariationsStaged;
  // Asked anew at each call, so a change of rights shows the next time the form asks. A vanished
  // container counts as not allowed.
  if (!product.suppliersShown) product.suppliersShown = [c] { return c && suppliersAllowed(*c); };
  if (!product.pickSupplier) product.pickSupplier = [c](QWidget* context) { return filterSupplierVia(c, context); };
  if (!product.openPurchaseEdit)
    product.openPurchaseEdit = [c](const QString& purchaseId, const QString& productId) {
      if (c) openPurchaseEdit(*c, purchaseId, productId);
    };
  if (!product.stockOut)
    product.stockOut = [c](QWidget* context, db::Product p) { return stockOutVia(c, context, std::move(p)); };
  ProductFolderLabelHooks& folders = container.read(productFolderLabelHooksProvider);
  // The lambda itself is no coroutine. It passes its captures by value to one, whose frame then
  // owns them, so the work goes on even if the hook object is replaced meanwhile.
  if (!folders.labelsForProducts)
    folders.labelsForProducts = [c](QWidget* context, QStringList ids) { return labelsForIds(c, context, std::move(ids)); };
  StockInHooks& stockIn = container.read(stockInHooksProvider);
  if (!stockIn.pickSupplier) stockIn.pickSupplier = [c](QWidget* context) { return billSupplierVia(c, context); };
  if (!stockIn.scanItems)
    stockIn.scanItems = [](QWidget* context, ScanFeed feed, ScanHandler onCode, ScanPanelBuilder panel) {
      // The handler and the panel builder are moved into the scanner, which may call them for as
      // long as it is open. No container is captured, as none is needed here.
      return scanContinuous(context, feed, std::move(onCode), std::move(panel));
    };
  if (!stockIn.scanNotFound)
    stockIn.scanNotFound = [](QWidget* scanner, QString businessId, QString code) {
      return showScanNotFound(scanner, std::move(businessId), std::move(code));
    };
  if (!stockIn.pickPhoto)
    stockIn.pickPhoto = [c](QWidget* context, QString businessId) { return pickSupplierPhoto(context, c, std::move(businessId)); };
  if (!stockIn.resolvePhoto) stockIn.resolvePhoto = [](const std::optional<QString>& photo) { return resolveSupplierPhoto(photo); };
  if (!stockIn.unitsFromLots) stockIn.unitsFromLots = purchaseEditorUnitsFromLots;
  // The slot's text argument is left unnamed and unused: the form opens with its default
  // arguments, whatever the caller passed.
  if (!stockIn.newProduct)
    stockIn.newProduct = [c](QWidget* context, QString) { return newProductVia(c, context); };
  ItemScanHook& itemScan = container.read(itemScanHookProvider);
  if (!itemScan.scan)
    itemScan.scan = [c](QWidget* context, ItemPickConfig config) { return scanItemsVia(c, context, std::move(config)); };
  StockMoveHooks& moves = container.read(stockMoveHooksProvider);
  if (!moves.pickItemInShop)
    moves.pickItemInShop = [c](QWidget* context, QString businessId) { return oneItemVia(c, context, std::move(businessId)); };
  if (!moves.addItemInShop)
    moves.addItemInShop = [c](QWidget* context, QString businessId, db::Product from) { return newItemInShopVia(c, context, std::move(businessId), std::move(from)); };
  bindStockReadyDocMakers(container);
  if (!moves.editPurchase)
    moves.editPurchase = [c](QString purchaseId, std::optional<QString> productId) {
      // The same door as the product hooks' openPurchaseEdit, but here the product is optional, so
      // a purchase can be opened without pointing at one of its items.
      if (c) openPurchaseEdit(*c, purchaseId, productId);
    };
  if (!moves.pickVariant)
    moves.pickVariant = [c](QWidget* context, db::Product product, bool outNote) {
      return variantVia(c, context, std::move(product), outNote);
    };
  if (!moves.distributeToVariants)
    moves.distributeToVariants = [](QWidget* context, db::Product product, double looseQty) {
      openVariantDistribute(context, std::move(product), looseQty);
    };
  if (!moves.openPurchase)
    moves.openPurchase = [](QString purchaseId, std::optional<QString> supplierPartyId) { openPurchaseView(purchaseId, supplierPartyId); };
  ReminderPersonPickerHook& reminderPerson = container.read(reminderPersonPickerProvider);
  if (!reminderPerson.pick)
    reminderPerson.pick = [c](QWidget* context, QString businessId) { return reminderPersonVia(c, context, std::move(businessId)); };
  WorthOutsideHooks& worth = container.read(worthOutsideHooksProvider);
  // Runs inside the caller's own Ref, so the loan lists it watches become dependencies of the
  // provider that asks, and no container has to be captured.
  if (!worth.loans) worth.loans = [](Ref& ref) { return loanBookOf(ref); };
  if (!worth.investorCapital)
    worth.investorCapital = [](Ref& ref, const QDate& day, const QDate& today) -> std::optional<qint64> {
      const auto& investors = ref.watch(investorsProvider).value();
      const auto& lines = ref.watch(investorTxnsProvider).value();
      // As with the loan book, no figure is given until both lists are loaded. None means not
      // known yet, which differs from a capital of zero.
      if (!investors.hasValue() || !lines.hasValue()) return std::nullopt;
      // The last argument tells whether the day reaches today: with today 7 March it is false for
      // 5 March, and true for 7 March or later. The bound is worked out from the same two dates.
      return investorCapitalBefore(lines.value(), investors.value(), worthBoundOf(day, today), day >= today);
    };
  GroupMessageHooks& groupMessage = container.read(groupMessageHooksProvider);
  if (!groupMessage.openSheet)
    groupMessage.openSheet = [c](QWidget* context, QString businessId, QStringList tagIds) {
      return groupMessageVia(c, context, std::move(businessId), std::move(tagIds));
    };
  if (!groupMessage.openForParties)
    groupMessage.openForParties = [c](QWidget* context, QString businessId, QList<db::Party> parties, QString label) {
      return partiesMessageVia(c, context, std::move(businessId), std::move(parties), std::move(label));
    };
  bindDocPreviewHooks(container);
  // The customer portal's pages sit inside the ad pacing, its home inside the rating ask.
  CustomerGateHooks& gates = container.read(customerGateHooksProvider);
  // Both gates use the container passed in by the page that is being wrapped, not the one bound
  // here, and give back the wrapper to be shown in place of the content.
  if (!gates.adGate)
    gates.adGate = [](QWidget* content, ProviderContainer& c, QWidget* parent) -> QWidget* {
      return new CustomerAdGate(c, content, parent);
    };
  if (!gates.rateAskGate)
    gates.rateAskGate = [](QWidget* content, ProviderContainer& c, QWidget* parent) -> QWidget* {
      return new RateAskGate(c, content, parent);
    };
  // The More hub's learning card and referral door.
  MoreHubHooks& more = container.read(moreHubHooksProvider);
  // Without an account's database there is nothing to learn from: the card stays hidden.
  if (!more.learnEnabled)
    more.learnEnabled = [](ProviderContainer& c) {
      // Reading the provider can throw when no database is open. Only AppError is taken as a no;
      // other exceptions still reach the caller.
      try {
        return c.read(learnEnabledProvider);
      } catch (const AppError&) {
        return false;
      }
    };
  if (!more.learnHasUnseen)
    more.learnHasUnseen = [](ProviderContainer& c) {
      try {
        return c.read(hasUnseenLearnVideoProvider);
      } catch (const AppError&) {
        return false;
      }
    };
  // Has no catch, unlike the two learning reads above, so an error from this provider goes through
  // to the caller.
  if (!more.referralAllowed) more.referralAllowed = [](ProviderContainer& c) { return c.read(referralDoorAllowedProvider); };
  if (!more.referralTitle) more.referralTitle = [](const Strings& s) { return referralDoorTitle(s); };
  if (!more.referralSubtitle) more.referralSubtitle = [](const Strings& s) { return referralDoorSubtitle(s); };
  if (!more.watch)
    more.watch = [](ProviderContainer& c, QObject* context, std::function<void()> changed) {
      // The new values are ignored: each listener just tells the caller to read its state again.
      // The callback is copied into all three, so it outlives this call. A throw from one listen
      // skips those after it.
      try {
        c.listen(learnEnabledProvider, context, [changed](bool&) { changed(); });
        c.listen(hasUnseenLearnVideoProvider, context, [changed](bool&) { changed(); });
        c.listen(referralDoorAllowedProvider, context, [changed](bool&) { changed(); });
      } catch (const AppError&) {
        // Without an account's database the card and the door stay hidden.
      }
    };
  // A push message that arrives starts a sync run (none arrives on this desktop).
  PushService::setArrivalHook([c] {
    if (c) requestSync(*c);
  });
  LabelItemPicker& labels = container.read(labelItemPickerProvider);
  // The pick keeps each item's quantity and variant, which the labels screen takes as the count
  // and type for its lines.
  if (!labels.pick)
    labels.pick = [c](QWidget* context, QString businessId) { return labelLinesVia(c, context, std::move(businessId)); };
}

}  // namespace qirvane
