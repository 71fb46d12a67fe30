#pragma once
// Writing the product form and the rapid-add sheet: the product, its variants, its
// opening stock and its new field definitions go in as one action, so a failure part
// way writes nothing and another try cannot make a second product.
#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "core/repos/product_repo.h"
#include "db/tables/products.h"

namespace qirvane {

class AppDb;

// A more-info field that is to be offered on every new product from now on.
struct ProductFieldDefDraft {
  QString label;
  QString type;
  qint64 position = 0;
};

struct ProductSaveRequest {
  bool isNew = true;
  QString businessId;  // for the field definitions of an edit
  NewProduct create;     // a new product
  ProductUpdate update;  // an edit
  std::optional<bool> showcase;  // an edit's showcase flag
  QList<ProductFieldDefDraft> newFieldDefs;
  // Runs inside the same action once the product exists (its variants and their
  // opening stock); throwing undoes the whole save.
  std::function<void(const QString& productId)> afterWrite;
};

struct ProductSaveResult {
  bool ok = false;
  QString productId;
  QString error;  // for the log; the user sees the generic failure text
  bool gone = false;  // the edited product went to the trash (or was removed) meanwhile
  bool noAccess = false;  // the member's right to it went as it was saved
  bool changed = false;  // a field the user changed was changed elsewhere too since the form loaded
};

// Every write of one save in one action; nothing is written when any step fails.
[[nodiscard]] ProductSaveResult saveProductAsOneAction(AppDb& db, ProductRepo& products, const ProductSaveRequest& request);

// The rapid-add sheet's "Save & next": the created product is remembered, so a retry
// after a failed read-back only reads it back and never creates it twice.
class RapidAddSaver {
 public:
  using ReadBack = std::function<std::optional<db::Product>(const QString& id)>;
  RapidAddSaver(AppDb& db, ProductRepo& products, ReadBack readBack)
      : db_(db), products_(products), readBack_(std::move(readBack)) {}

  struct Outcome {
    bool created = false;  // this call wrote the product
    std::optional<db::Product> product;  // none: the save or the read-back failed
  };
  [[nodiscard]] Outcome save(const NewProduct& product);
  // The next product starts fresh.
  void next() { createdId_.reset(); }
  const std::optional<QString>& createdId() const { return createdId_; }

 private:
  AppDb& db_;
  ProductRepo& products_;
  ReadBack readBack_;
  std::optional<QString> createdId_;
};

}  // namespace qirvane
