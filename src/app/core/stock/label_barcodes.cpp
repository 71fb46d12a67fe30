/*
 * Gives each label target a barcode, keeping the one it has or generating and storing a new
 * EAN-13. Targets are handled in order, each inside its own asOneAction call that reads the row,
 * picks a code and writes it. The outcome collects one entry per handled target and counts codes
 * made and found.
 */
#include "core/stock/label_barcodes.h"

#include <exception>

#include "core/db/app_db.h"
#include "core/db/queries/phase5_queries.h"
#include "core/repos/product_repo.h"
#include "core/repos/variant_repo.h"
#include "core/util/log.h"

namespace qirvane {

namespace {

// A barcode of only spaces counts as none, so such a row gets a new code.
std::optional<QString> nonBlank(const std::optional<QString>& s) {
  if (!s) return std::nullopt;
  const QString t = s->trimmed();
  return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

// skipped covers a row that is gone, trashed or of another business, no unique code found, and a
// write that reported failure.
enum class Step { made, found, skipped };

}  // namespace

LabelCodeOutcome makeLabelBarcodes(AppDb& db, const QString& businessId, const QString& actorUserId,
                                   const QList<LabelCodeTarget>& targets, const DigitSource& digits) {
  LabelCodeOutcome out;
  ProductRepo products(db);
  VariantRepo variants(db);
  for (const LabelCodeTarget& t : targets) {
    std::optional<QString> code;
    Step step = Step::skipped;
    try {
      step = db.asOneAction([&]() -> Step {
        // The row as it is now, not as the screen was given it.
        std::optional<QString> current;
        if (t.variantId) {
          const auto v = variants.get(*t.variantId);
          if (!v || v->deletedAt() || v->businessId() != businessId) return Step::skipped;
          current = nonBlank(v->barcode());
        } else {
          const auto p = Phase5Queries(db).getProduct(t.productId);
          if (!p || p->deletedAt() || p->businessId() != businessId) return Step::skipped;
          current = nonBlank(p->barcode());
        }
        if (current) {
          code = current;
          return Step::found;
        }
        const auto fresh = generateUniqueEan13(
            [&](const QString& candidate) {
              return variants.barcodeConflict(businessId, candidate, t.productId, t.variantId).has_value();
            },
            digits);
        if (!fresh) return Step::skipped;
        bool ok = false;
        if (t.variantId) {
          VariantChange change;
          change.barcode = *fresh;
          ok = variants.update(*t.variantId, actorUserId, change);
        } else {
          ok = products.setBarcode(t.productId, actorUserId, *fresh);
        }
        if (!ok) return Step::skipped;
        // Set only after the write succeeded, so a code that was not stored is never handed out
        // for printing.
        code = fresh;
        return Step::made;
      });
    } catch (const std::exception& e) {
      logLine("labels", QStringLiteral("making a barcode stopped: ") + QString::fromUtf8(e.what()));
      out.failed = true;
      // The failing target gets no entry: if the third of five throws, codes holds two entries and
      // failed is set.
      break;
    }
    // A skipped target still adds an empty entry, which keeps codes[i] lined up with targets[i].
    out.codes.append(step == Step::skipped ? std::nullopt : code);
    if (step == Step::made) ++out.made;
    if (step == Step::found) ++out.found;
  }
  return out;
}

}  // namespace qirvane
