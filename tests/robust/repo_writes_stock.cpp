// The rows of the stock writes: products, their variants, product folders, the option library and the
// ways a customer pays.
#include "robust/repo_writes.h"

#include "core/repos/folder_repo.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/payment_repo.h"
#include "core/repos/product_repo.h"
#include "core/repos/variant_repo.h"
#include "core/repos/option_library_repo.h"

namespace qirvane::test {

namespace {

// Lists the stock writes as rows that first prepare the database through the fixture and then
// return the write as a closure for the caller to run. The helpers pass ids along, so an option
// value needs its type first and a variant its product, while two of them only fill in argument
// structs and store nothing. Closures copy those ids and hold the fixture by reference, because
// the locals of the setup end before the write runs. Folder, product and payment repos come from
// the fixture's providers; the option and variant repos are built on its database at the point of
// use.
QString folder(RepoWritesTest& t, const QString& name, const std::optional<QString>& parent = {}) {
  return t.repo(folderRepoProvider).create(u"u1"_s, u"biz"_s, name, std::nullopt, std::nullopt, parent).value_or(QString());
}
// Uses a temporary repo, so nothing is carried from one call to the next except what is in the
// database. A type that was not created comes back as an empty string.
QString optionType(RepoWritesTest& t, const QString& name) {
  return OptionLibraryRepo(*t.db).createType(u"u1"_s, u"biz"_s, name).value_or(QString());
}
// Expects an id from optionType. An empty id from a failed create is not caught here but passed on
// to the repo.
QString optionValue(RepoWritesTest& t, const QString& typeId, const QString& text) {
  return OptionLibraryRepo(*t.db).addValue(u"u1"_s, typeId, text).value_or(QString());
}

// Makes a bare product at 90000 paisa, which is 900 rupees, with no quantity or category given.
// Rows that need stock bring it in afterwards with stockIn.
QString product(RepoWritesTest& t) {
  NewProduct p;
  p.actorUserId = u"u1"_s;
  p.businessId = u"biz"_s;
  p.name = u"Chappal"_s;
  p.pricePaisa = 90000;
  return t.repo(productRepoProvider).createProduct(p);
}
// The variant costs the same 90000 as the product. Its name and its option pair both say size 9,
// so they should be changed together.
QString variantOf(RepoWritesTest& t, const QString& productId) {
  return VariantRepo(*t.db).create(u"u1"_s, std::nullopt, u"Size 9"_s, {{u"Size"_s, u"9"_s}}, 90000, productId).value_or(QString());
}

// A stock-in of two pieces at 400 each without a bill, as the stock-in sheet writes one
// when its supplier left meanwhile.
StockAdjustment stockIn(const QString& productId, const std::optional<QString>& variantId = {}) {
  StockAdjustment a;
  a.actorUserId = u"u1"_s;
  a.businessId = u"biz"_s;
  a.productId = productId;
  a.reason = u"restock"_s;
  // Left empty, the stock is booked on the product itself and on no variant, which the
  // distributeStock row relies on.
  a.variantId = variantId;
  a.qty = 2;
  a.unitCostPaisa = 40000;
  // Has to agree with the two lines above: 2 pieces at 40000 paisa come to 80000. A caller that
  // changes the quantity must deal with both cost fields too.
  a.costValuePaisa = 80000;
  return a;
}

SaveMethodArgs methodArgs(const std::optional<QString>& id) {
  SaveMethodArgs a;
  a.actorUserId = u"u1"_s;
  a.businessId = u"biz"_s;
  a.id = id;
  // The label follows the id. Without an id it is the short one for a new method, and with an id
  // the longer one, so saving over an existing method really changes something.
  a.label = id ? u"Easypaisa, shop"_s : u"Easypaisa"_s;
  a.fields = {{u"number"_s, u"03001234567"_s}};
  return a;
}

// clang-format off
const WriteRow kStockRows[] = {
    {"FolderRepo::create", [](RepoWritesTest& t) {
       const QString parent = folder(t, u"Shoes"_s);
       return Readied([&t, parent] { return !folder(t, u"Boots"_s, parent).isEmpty(); });
     }},
    {"FolderRepo::rename", [](RepoWritesTest& t) {
       const QString f = folder(t, u"Shoes"_s);
       return Readied([&t, f] { return t.repo(folderRepoProvider).rename(f, u"u1"_s, u"Footwear"_s); });
     }},
    {"FolderRepo::setLook", [](RepoWritesTest& t) {
       const QString f = folder(t, u"Shoes"_s);
       return Readied([&t, f] { return t.repo(folderRepoProvider).setLook(f, false, u"#aa3300"_s, std::nullopt); });
     }},
    {"FolderRepo::reparent", [](RepoWritesTest& t) {
       const QString f = folder(t, u"Boots"_s);
       // Both folders are created without a parent, so the closure has a real move to make when it
       // puts f beneath this one.
       const QString parent = folder(t, u"Shoes"_s);
       return Readied([&t, f, parent] { return t.repo(folderRepoProvider).reparent(f, parent, u"u1"_s); });
     }},
    {"FolderRepo::trash", [](RepoWritesTest& t) {
       const QString f = folder(t, u"Shoes"_s);
       return Readied([&t, f] { return t.repo(folderRepoProvider).trash(f, u"u1"_s); });
     }},
    {"OptionLibraryRepo::createType", [](RepoWritesTest& t) {
       return Readied([&t] { return !optionType(t, u"Fabric"_s).isEmpty(); });
     }, WriteRow::alone},
    {"OptionLibraryRepo::renameType", [](RepoWritesTest& t) {
       const QString ty = optionType(t, u"Fabric"_s);
       return Readied([&t, ty] { return OptionLibraryRepo(*t.db).renameType(ty, u"u1"_s, u"Cloth"_s); });
     }},
    {"OptionLibraryRepo::setTypeHidden", [](RepoWritesTest& t) {
       const QString ty = optionType(t, u"Fabric"_s);
       return Readied([&t, ty] { return OptionLibraryRepo(*t.db).setTypeHidden(ty, true, u"u1"_s); });
     }},
    {"OptionLibraryRepo::trashType", [](RepoWritesTest& t) {
       const QString ty = optionType(t, u"Fabric"_s);
       return Readied([&t, ty] { return OptionLibraryRepo(*t.db).trashType(ty, u"u1"_s); });
     }},
    {"OptionLibraryRepo::addValue", [](RepoWritesTest& t) {
       const QString ty = optionType(t, u"Fabric"_s);
       return Readied([&t, ty] { return !optionValue(t, ty, u"Lawn"_s).isEmpty(); });
     }},
    {"OptionLibraryRepo::renameValue", [](RepoWritesTest& t) {
       // The type is created while the arguments are evaluated and its id is not kept, because the
       // closure needs only the id of the value.
       const QString v = optionValue(t, optionType(t, u"Fabric"_s), u"Lawn"_s);
       return Readied([&t, v] { return OptionLibraryRepo(*t.db).renameValue(v, u"u1"_s, u"Cotton lawn"_s); });
     }},
    {"OptionLibraryRepo::trashValue", [](RepoWritesTest& t) {
       const QString v = optionValue(t, optionType(t, u"Fabric"_s), u"Lawn"_s);
       return Readied([&t, v] { return OptionLibraryRepo(*t.db).trashValue(v, u"u1"_s); });
     }},
    {"FolderRepo::assignProducts", [](RepoWritesTest& t) {
       const QString f = folder(t, u"Shoes"_s);
       const QString p = product(t);
       // assignProducts answers with a number. One product is passed, so anything above zero
       // counts as success.
       return Readied([&t, f, p] { return t.repo(folderRepoProvider).assignProducts({p}, f, u"u1"_s) > 0; });
     }},
    {.write = "FolderRepo::convertLegacyCategory", .ready = [](RepoWritesTest& t) {
       // The banner's chip of an old category that products still carry, on a device that
       // has pulled folders.
       t.db->setCursor(u"product_folders"_s, QDateTime::currentDateTime());
       NewProduct n;
       n.actorUserId = u"u1"_s;
       n.businessId = u"biz"_s;
       n.name = u"Joggers"_s;
       // The product carries the old category as plain text. It has to be the same text that the
       // closure hands to convertLegacyCategory, or no product made here would carry the category
       // being converted.
       n.category = u"Shoes"_s;
       t.repo(productRepoProvider).createProduct(n);
       return Readied([&t] { return t.repo(folderRepoProvider).convertLegacyCategory(u"biz"_s, u"u1"_s, u"Shoes"_s).has_value(); });
     }, .gone = WriteRow::leftOutOfItsList},
    {"FolderRepo::dismissConversion", [](RepoWritesTest& t) {
       return Readied([&t] { t.repo(folderRepoProvider).dismissConversion(u"biz"_s); return true; });
     }, WriteRow::alone},
    {.write = "OptionLibraryRepo::reorderTypes", .ready = [](RepoWritesTest& t) {
       // The manager's list after a drag: the second kind dropped above the first.
       const QString a = optionType(t, u"Fabric"_s);
       const QString b = optionType(t, u"Colour"_s);
       // The types were created as a, then b, and are sent as b, a, so the write has an order to
       // change.
       return Readied([&t, a, b] { OptionLibraryRepo(*t.db).reorderTypes({b, a}); return true; });
     }, .gone = WriteRow::leftOutOfItsList},
    {.write = "OptionLibraryRepo::reorderValues", .ready = [](RepoWritesTest& t) {
       const QString ty = optionType(t, u"Fabric"_s);
       const QString a = optionValue(t, ty, u"Lawn"_s);
       // Both values belong to the one type created above, so the reorder works within a single
       // type's list.
       const QString b = optionValue(t, ty, u"Silk"_s);
       return Readied([&t, a, b] { OptionLibraryRepo(*t.db).reorderValues({b, a}); return true; });
     }, .gone = WriteRow::leftOutOfItsList},
    {"ProductRepo::createProduct", [](RepoWritesTest& t) {
       return Readied([&t] { return !product(t).isEmpty(); });
     }, WriteRow::alone},
    {"ProductRepo::updateProduct", [](RepoWritesTest& t) {
       const QString p = product(t);
       return Readied([&t, p] {
         ProductUpdate u;
         u.actorUserId = u"u1"_s;
         u.productId = p;
         u.name = u"Chappal, brown"_s;
         // The price rises from 90000 to 95000 along with the new name, so the update differs from
         // the stored product in two fields.
         u.pricePaisa = 95000;
         t.repo(productRepoProvider).updateProduct(u);
         return true;
       });
     }},
    {"ProductRepo::setBarcode", [](RepoWritesTest& t) {
       const QString p = product(t);
       return Readied([&t, p] { return t.repo(productRepoProvider).setBarcode(p, u"u1"_s, u"8964000123"_s); });
     }},
    {"ProductRepo::setLowStockThreshold", [](RepoWritesTest& t) {
       const QString p = product(t);
       return Readied([&t, p] { return t.repo(productRepoProvider).setLowStockThreshold(p, u"u1"_s, 4.0); });
     }},
    {"ProductRepo::setShowcaseVisible", [](RepoWritesTest& t) {
       const QString p = product(t);
       return Readied([&t, p] { t.repo(productRepoProvider).setShowcaseVisible(p, true); return true; });
     }},
    {"ProductRepo::bulkSetShowcase", [](RepoWritesTest& t) {
       const QString p = product(t);
       return Readied([&t, p] { t.repo(productRepoProvider).bulkSetShowcase({p}, true); return true; });
     }},
    {"ProductRepo::moveToTrash", [](RepoWritesTest& t) {
       const QString p = product(t);
       return Readied([&t, p] { t.repo(productRepoProvider).moveToTrash(p, u"u1"_s); return true; });
     }},
    {"ProductRepo::bulkMoveToTrash", [](RepoWritesTest& t) {
       const QString p = product(t);
       return Readied([&t, p] { t.repo(productRepoProvider).bulkMoveToTrash({p}, u"u1"_s); return true; });
     }},
    {"ProductRepo::restoreFromTrash", [](RepoWritesTest& t) {
       const QString p = product(t);
       // Puts the product in the trash during setup, so that the closure has something to restore.
       t.repo(productRepoProvider).moveToTrash(p, u"u1"_s);
       return Readied([&t, p] { t.repo(productRepoProvider).restoreFromTrash(p, u"u1"_s); return true; });
     }},
    {"ProductRepo::restock", [](RepoWritesTest& t) {
       const QString p = product(t);
       return Readied([&t, p] { t.repo(productRepoProvider).restock(stockIn(p)); return true; });
     }},
    {"ProductRepo::adjustStock", [](RepoWritesTest& t) {
       // One piece written off as damaged, from the stock sheet of a product read with its stock.
       const QString p = product(t);
       // Brings in two pieces first, so that writing one off leaves 1 and does not push the stock
       // below zero.
       t.repo(productRepoProvider).restock(stockIn(p));
       return Readied([&t, p] {
         // Starts from the stock-in to reuse its user, business and product, then overrides the
         // rest. The quantity turns from 2 into -1, the minus sign making it a removal.
         StockAdjustment a = stockIn(p);
         a.reason = u"damage"_s;
         a.qty = -1;
         // Without the two resets the damage would carry the purchase figures along, a cost value
         // of 80000 for two pieces on an adjustment of one.
         a.unitCostPaisa.reset();
         a.costValuePaisa.reset();
         a.note = u"Damage"_s;
         t.repo(productRepoProvider).adjustStock(a);
         return true;
       });
     }},
    {"VariantRepo::create", [](RepoWritesTest& t) {
       const QString p = product(t);
       return Readied([&t, p] { return !variantOf(t, p).isEmpty(); });
     }},
    {"VariantRepo::trash", [](RepoWritesTest& t) {
       const QString v = variantOf(t, product(t));
       return Readied([&t, v] { return VariantRepo(*t.db).trash(v, u"u1"_s); });
     }},
    {"VariantRepo::restore", [](RepoWritesTest& t) {
       const QString v = variantOf(t, product(t));
       VariantRepo(*t.db).trash(v, u"u1"_s);
       return Readied([&t, v] { return VariantRepo(*t.db).restore(v, u"u1"_s); });
     }},
    {"VariantRepo::convertToVariants", [](RepoWritesTest& t) {
       const QString p = product(t);
       return Readied([&t, p] {
         // The product has no variants yet, so this draft becomes its first, at 95000 against the
         // product's own 90000. An empty answer from the conversion counts as failure.
         const VariantDraft d{u"Size 10"_s, {{u"Size"_s, u"10"_s}}, 95000, std::nullopt};
         return !VariantRepo(*t.db).convertToVariants(u"u1"_s, {d}, p).isEmpty();
       });
     }},
    {"VariantRepo::update", [](RepoWritesTest& t) {
       const QString v = variantOf(t, product(t));
       return Readied([&t, v] {
         // Only the name and the price are set on the change, the price going from 90000 to 92000.
         // The size option given at creation is not mentioned in it.
         VariantChange c;
         c.name = u"Size 9, wide"_s;
         c.pricePaisa = 92000;
         return VariantRepo(*t.db).update(v, u"u1"_s, c);
       });
     }},
    {"VariantRepo::distributeStock", [](RepoWritesTest& t) {
       // Loose stock of the product moved into the variant the sheet lists.
       const QString p = product(t);
       t.repo(productRepoProvider).restock(stockIn(p));
       // Created after a stock-in that named no variant, so the two pieces are still loose. The
       // closure moves 1 of the 2 into the variant, which leaves 1 with the product.
       const QString v = variantOf(t, p);
       return Readied([&t, p, v] { return VariantRepo(*t.db).distributeStock(u"u1"_s, {{v, 1}}, p) > 0; });
     }},
    {"PaymentRepo::saveMethod", [](RepoWritesTest& t) {
       // The first save passes no id and so creates the method. The closure saves again under the
       // id that came back, so what the row tries is a change to an existing method and not the
       // creation.
       const QString m = t.repo(paymentRepoProvider).saveMethod(methodArgs(std::nullopt));
       return Readied([&t, m] { return !t.repo(paymentRepoProvider).saveMethod(methodArgs(m)).isEmpty(); });
     }},
    {"PaymentRepo::deleteMethod", [](RepoWritesTest& t) {
       const QString m = t.repo(paymentRepoProvider).saveMethod(methodArgs(std::nullopt));
       return Readied([&t, m] { t.repo(paymentRepoProvider).deleteMethod(m, u"u1"_s); return true; });
     }},
};
// clang-format on

}  // namespace

// Hands out a view of the static array and not a copy, so the rows come in the order written above
// and stay valid after the call.
std::span<const WriteRow> stockWriteRows() { return kStockRows; }

}  // namespace qirvane::test
