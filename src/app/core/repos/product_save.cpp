#include "core/repos/product_save.h"

#include "core/db/app_db.h"
#include "core/repos/member_rights.h"
#include "core/repos/party_repo.h"
#include "core/repos/repo_base.h"
#include "core/util/log.h"

#include <stdexcept>

namespace qirvane {

ProductSaveResult saveProductAsOneAction(AppDb& db, ProductRepo& products, const ProductSaveRequest& r) {
  ProductSaveResult out;
  try {
    out.productId = db.asOneAction([&]() -> QString {
      QString id;
      if (r.isNew) {
        id = products.createProduct(r.create);
      } else {
        // A product trashed or removed for good meanwhile (a sync, another device): the
        // edit refuses with RowGone and is not reported as saved.
        products.updateProduct(r.update);
        id = r.update.productId;
      }
      if (r.afterWrite) r.afterWrite(id);
      if (!r.newFieldDefs.isEmpty()) {
        PartyRepo parties(db);
        const QString actor = r.isNew ? r.create.actorUserId : r.update.actorUserId;
        const QString business = r.isNew ? r.create.businessId : r.businessId;
        for (const ProductFieldDefDraft& d : r.newFieldDefs)
          parties.createFieldDef(actor, business, d.label, d.type, true, d.position, QStringLiteral("product"));
      }
      // The showcase flag of a form filled from the row is written only when the user
      // turned it: one turned on another device meanwhile stays as it was turned there.
      const std::optional<db::Product>& loaded = r.update.asLoaded;
      if (!r.isNew && r.showcase && (!loaded || loaded->isVisibleInShowcase() != *r.showcase))
        products.setShowcaseVisible(id, *r.showcase);
      return id;
    });
    out.ok = !out.productId.isEmpty();
  } catch (const RowGone& e) {
    out.productId.clear();
    out.gone = true;
    out.error = QString::fromUtf8(e.what());
  } catch (const ChangedMeanwhile& e) {
    out.productId.clear();
    out.changed = true;
    out.error = QString::fromUtf8(e.what());
  } catch (const NoAccess& e) {
    out.productId.clear();
    out.noAccess = true;
    out.error = QString::fromUtf8(e.what());
  } catch (const std::exception& e) {
    out.productId.clear();
    out.error = QString::fromUtf8(e.what());
    logLine("products", QStringLiteral("product save failed: ") + out.error);
  }
  return out;
}

RapidAddSaver::Outcome RapidAddSaver::save(const NewProduct& product) {
  Outcome out;
  if (!createdId_) {
    ProductSaveRequest r;
    r.create = product;
    const ProductSaveResult saved = saveProductAsOneAction(db_, products_, r);
    if (!saved.ok) return out;
    createdId_ = saved.productId;
    out.created = true;
  }
  try {
    out.product = readBack_(*createdId_);
  } catch (const std::exception& e) {
    logLine("products", QStringLiteral("product read-back failed: ") + QString::fromUtf8(e.what()));
  }
  return out;
}

}  // namespace qirvane
