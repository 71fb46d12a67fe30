#pragma once
// The way into the products' own forms for pages of other areas (the item picker): a
// new product, in a folder or from a copy of one, and a new folder. Products binds it
// when it registers its screens; unbound, nothing opens and the pages hide the
// controls that would open the forms.
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/providers/service_seam.h"

class QWidget;

namespace qirvane {

struct NewProductArgs {
  std::optional<QString> folderId;
  std::optional<QString> copyOf;  // the product whose fields the form starts with
};

struct ProductFormSeam : ServiceSeam {
  // The product form as a panel over `from`; answers the id it saved, none when it
  // closed without a save.
  std::function<QCoro::Task<std::optional<QString>>(QWidget* from, ProviderContainer& container, NewProductArgs args)>
      newProduct;
  // The folder form for a new folder under `parent` (none: at the top), as a panel over `from`.
  std::function<void(QWidget* from, ProviderContainer& container, std::optional<QString> parent)> newFolder;
  bool bound() const override { return newProduct && newFolder; }
};
extern const SeamProvider<ProductFormSeam> productFormSeamProvider;

}  // namespace qirvane
