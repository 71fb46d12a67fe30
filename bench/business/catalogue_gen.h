#pragma once
// The catalogue of the benchmark business, off unless the shape asks for it
// (BusinessShape::catalogueProducts, catalogueFolders): the shop's products brought to
// that many, filed in folders four levels deep (a tenth left at the root), each with a
// buying rate and a costed stock intake; every fifth product has three variants. The
// first catalogue product holds the detail's 200 variants and 50 lines of a bill not
// yet received. Rows are written as the repositories write them, without outbox or
// edit-log rows.
#include <QString>

#include <QtGlobal>

namespace qirvane {
class AppDb;
}

namespace qirvane::bench {

struct BusinessShape;
struct BenchBusiness;

// The rows written.
qint64 generateCatalogue(AppDb& db, const BenchBusiness& biz, const BusinessShape& shape);

// The product with the detail's variants and pending lines, when the shape has a catalogue.
QString benchCatalogueDetailProduct();
inline constexpr int kCatalogueDetailVariants = 200;
inline constexpr int kCatalogueDetailPending = 50;

}  // namespace qirvane::bench
