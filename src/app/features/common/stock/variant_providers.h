#pragma once
// The shared read side of product variants and of the variation library, and the one
// rule by which new variants get a barcode nobody typed. Every variant screen reads
// through these providers and writes through the repositories the first three build.
// An empty key gives the empty value at once without touching the database.
#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

#include "core/providers/async_provider.h"
#include "core/providers/provider_container.h"
#include "core/repos/option_library_repo.h"
#include "core/repos/variant_matrix.h"
#include "core/repos/variant_repo.h"
#include "core/stock/label_codes.h"
#include "db/tables/product_rates.h"
#include "db/tables/product_variants.h"
#include "db/tables/variation_types.h"
#include "db/tables/variation_values.h"

namespace qirvane {

extern const Provider<RatesRepo> ratesRepoProvider;
extern const Provider<VariantRepo> variantRepoProvider;
extern const Provider<OptionLibraryRepo> optionLibraryRepoProvider;

// A product's live variants in position order.
extern const Family<AsyncCell<QList<db::ProductVariant>>, QString> productVariantsProvider;
// The product's stock no live variant holds; never below 0.
extern const Family<AsyncCell<double>, QString> productLooseStockProvider;
// The business's visible option kinds; building a member also tidies and seeds the
// library for a signed-in user (its failures are swallowed).
extern const Family<AsyncCell<QList<db::VariationType>>, QString> variationTypesProvider;
// Every kind of the business, hidden ones included; no upkeep.
extern const Family<AsyncCell<QList<db::VariationType>>, QString> allVariationTypesProvider;
// A kind's live values in position order.
extern const Family<AsyncCell<QList<db::VariationValue>>, QString> variationValuesProvider;

struct ProductRateKey {
  QString productId;
  std::optional<QString> variantId;  // none: the product-level row
  friend bool operator==(const ProductRateKey&, const ProductRateKey&) = default;
};
inline size_t qHash(const ProductRateKey& k, size_t seed = 0) {
  return qHashMulti(seed, k.productId, k.variantId.has_value(), k.variantId.value_or(QString()));
}
extern const Family<AsyncCell<std::optional<db::ProductRate>>, ProductRateKey> productRateProvider;

// A variant's options as kind -> value; text that is not a JSON object gives none.
OptionMap variantOptions(const db::ProductVariant& variant);

// Fills the missing barcodes of drafts about to be created, when the business's
// product create form has its barcode section on: each draft without a code gets an
// in-store EAN-13 no live product or variant of the business holds (none after 8
// taken tries). Drafts with a typed code are kept as they are. Never throws: a failed
// read leaves every draft as given.
QList<VariantDraft> withAutoVariantBarcodes(ProviderContainer& container, const QString& businessId,
                                            QList<VariantDraft> drafts, const DigitSource& digits = secureDigits());

}  // namespace qirvane
