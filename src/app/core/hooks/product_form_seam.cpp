/*
 * Defines the one provider through which product forms are reached.
 */
#include "core/hooks/product_form_seam.h"

namespace qirvane {

const SeamProvider<ProductFormSeam> productFormSeamProvider{QStringLiteral("productFormSeamProvider")};

}  // namespace qirvane
