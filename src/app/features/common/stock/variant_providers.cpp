/*
 * Builds the repositories on the watched database and turns their watch streams into async cells
 * keyed by product, business, kind or rate key. Reading the visible kinds also queues library
 * upkeep on a zero timer, so its writes run after the provider has been built. Apart from the
 * cells, withAutoVariantBarcodes reads the saved create-form layout and, when its barcode section
 * is on, fills codes that are checked through the variant repository.
 */
#include "features/common/stock/variant_providers.h"

#include <QPointer>
#include <QTimer>

#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/providers/watch_cell.h"
#include "core/sync/request_sync.h"
#include "core/util/log.h"
#include "features/common/stock/product_form_settings.h"

namespace qirvane {

namespace {
// Wraps a known value in a cell that holds its data from the start, with no stream behind it. The
// families return it for an empty key.
template <typename T>
std::shared_ptr<AsyncCell<T>> readyVariantCell(T value) {
  auto cell = std::make_shared<AsyncCell<T>>();
  cell->setData(std::move(value));
  return cell;
}

// The library's tidy-up and seeding for a signed-in user, after the current work; a
// failure only leaves the library as it is.
void upkeepVariationLibrary(Ref& ref, const QString& businessId) {
  // The user is read now and copied into the timer call, so upkeep runs for whoever was signed in
  // when the provider was built.
  const auto user = currentUserId();
  if (!user) return;
  // The container may go before the timer fires, so it is held weakly and checked again inside.
  // The lifetime object is the timer's context: if it is destroyed first, the call is dropped.
  QPointer<ProviderContainer> container(&ref.container());
  QTimer::singleShot(0, ref.lifetime(), [container, businessId, user = *user] {
    if (!container) return;
    try {
      OptionLibraryRepo& repo = container->read(optionLibraryRepoProvider);
      // Dropped seeds are retired before missing ones are added. A sync is asked for only when one
      // of the two counts is above 0, so an upkeep that changes nothing causes none.
      const int retired = repo.retireDroppedSeeds(businessId, user);
      const int added = repo.ensureSeeded(businessId, user);
      if (retired > 0 || added > 0) requestSync(*container, container);
    } catch (const std::exception& e) {
      logLine("[products] ", QStringLiteral("variation library upkeep failed: ") + QString::fromUtf8(e.what()));
    }
  });
}

// Reads the saved layout, or derives one from the older V1 key when the current text is missing or
// blank. A layout without a barcode entry, or with that entry off, gives false.
bool createFormMakesBarcodes(ProviderContainer& container, const QString& businessId) {
  UserPrefs& prefs = container.read(userPrefsProvider);
  const std::optional<QString> text = prefs.get(productFormCreateLayoutKey(businessId));
  const ProductFormLayout layout = text && !text->trimmed().isEmpty()
                                       ? parseProductFormLayout(text, true)
                                       : seedProductFormCreateLayout(prefs.get(productFormCreateLayoutV1Key(businessId)));
  for (const LayoutEntry& e : layout)
    if (e.id == u"barcode" && e.on) return true;
  return false;
}
}  // namespace

const Provider<RatesRepo> ratesRepoProvider{QStringLiteral("ratesRepoProvider"), [](Ref& ref) {
  return std::make_shared<RatesRepo>(ref.watch(dbProvider));
}};

const Provider<VariantRepo> variantRepoProvider{QStringLiteral("variantRepoProvider"), [](Ref& ref) {
  return std::make_shared<VariantRepo>(ref.watch(dbProvider));
}};

const Provider<OptionLibraryRepo> optionLibraryRepoProvider{QStringLiteral("optionLibraryRepoProvider"), [](Ref& ref) {
  return std::make_shared<OptionLibraryRepo>(ref.watch(dbProvider));
}};

const Family<AsyncCell<QList<db::ProductVariant>>, QString> productVariantsProvider{
    QStringLiteral("productVariantsProvider"), [](Ref& ref, const QString& productId) {
      if (productId.isEmpty()) return readyVariantCell(QList<db::ProductVariant>{});
      return watchCell(ref, ref.watch(variantRepoProvider).watchVariants(productId));
    }};

const Family<AsyncCell<double>, QString> productLooseStockProvider{
    QStringLiteral("productLooseStockProvider"), [](Ref& ref, const QString& productId) {
      if (productId.isEmpty()) return readyVariantCell(0.0);
      // A loose figure of -2 comes out as 0.0, while 3.5 passes unchanged.
      return watchCell(ref, ref.watch(variantRepoProvider).watchLooseStock(productId),
                       [](const double& loose) { return loose > 0 ? loose : 0.0; });
    }};

const Family<AsyncCell<QList<db::VariationType>>, QString> variationTypesProvider{
    QStringLiteral("variationTypesProvider"), [](Ref& ref, const QString& businessId) {
      if (businessId.isEmpty()) return readyVariantCell(QList<db::VariationType>{});
      // Only queued here: the watch below is in place before any upkeep write happens.
      upkeepVariationLibrary(ref, businessId);
      return watchCell(ref, ref.watch(optionLibraryRepoProvider).watchTypes(businessId),
                       [](const QList<db::VariationType>& all) {
                         // Hidden kinds are dropped here and not in the repository call, because
                         // allVariationTypesProvider uses the same watchTypes and needs them.
                         QList<db::VariationType> shown;
                         for (const auto& t : all)
                           if (!t.hidden()) shown << t;
                         return shown;
                       });
    }};

const Family<AsyncCell<QList<db::VariationType>>, QString> allVariationTypesProvider{
    QStringLiteral("allVariationTypesProvider"), [](Ref& ref, const QString& businessId) {
      if (businessId.isEmpty()) return readyVariantCell(QList<db::VariationType>{});
      return watchCell(ref, ref.watch(optionLibraryRepoProvider).watchTypes(businessId));
    }};

const Family<AsyncCell<QList<db::VariationValue>>, QString> variationValuesProvider{
    QStringLiteral("variationValuesProvider"), [](Ref& ref, const QString& typeId) {
      if (typeId.isEmpty()) return readyVariantCell(QList<db::VariationValue>{});
      return watchCell(ref, ref.watch(optionLibraryRepoProvider).watchValues(typeId));
    }};

const Family<AsyncCell<std::optional<db::ProductRate>>, ProductRateKey> productRateProvider{
    QStringLiteral("productRateProvider"), [](Ref& ref, const ProductRateKey& key) {
      // Only the product id is checked, since a key without a variant id is a valid question about
      // the product-level row.
      if (key.productId.isEmpty()) return readyVariantCell(std::optional<db::ProductRate>{});
      return watchCell(ref, ref.watch(ratesRepoProvider).watchRate(key.productId, key.variantId));
    }};

OptionMap variantOptions(const db::ProductVariant& variant) { return decodeVariantOptions(variant.optionsJson()); }

QList<VariantDraft> withAutoVariantBarcodes(ProviderContainer& container, const QString& businessId,
                                            QList<VariantDraft> drafts, const DigitSource& digits) {
  if (drafts.isEmpty() || businessId.isEmpty()) return drafts;
  try {
    if (!createFormMakesBarcodes(container, businessId)) return drafts;
    VariantRepo& repo = container.read(variantRepoProvider);
    QList<VariantDraft> out;
    out.reserve(drafts.size());
    for (const VariantDraft& d : drafts) {
      // A code of spaces alone counts as missing and is replaced.
      if (d.barcode && !d.barcode->trimmed().isEmpty()) {
        out << d;
        continue;
      }
      VariantDraft made = d;
      made.barcode = generateUniqueEan13(
          [&repo, &businessId](const QString& code) { return repo.barcodeConflict(businessId, code).has_value(); }, digits);
      out << made;
    }
    return out;
  } catch (const std::exception& e) {
    logLine("[products] ", QStringLiteral("variant auto-barcode failed: ") + QString::fromUtf8(e.what()));
    // The new codes went into out, so a failure halfway returns the drafts untouched and not a
    // half-filled list.
    return drafts;
  }
}

}  // namespace qirvane
