/*
 * Defines the provider whose builder makes a default ProductHooks, held by shared pointer.
 */
#include "features/products/product_hooks.h"

namespace qirvane {

const Provider<ProductHooks> productHooksProvider{QStringLiteral("productHooksProvider"),
                                                  [](Ref&) { return std::make_shared<ProductHooks>(); }};

}  // namespace qirvane
