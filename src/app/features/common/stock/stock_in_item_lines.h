#pragma once
// Which of one product's lines the item page holds: the line without a type, the lines
// of the chosen types in the order they were chosen, the lines the page made itself and
// the bill's lines the user put aside. Putting a bill's line aside keeps it with its
// typing, so choosing the same type again brings it back; a line the page made is
// dropped when it is unchosen. Lines are shared with the bill and compared by identity.
// A line without a type that the bill brought alone (a new line of the product, not a
// saved one) gives way to the first type chosen: that type takes its quantity, and
// unchoosing the type again before another is chosen gives the quantity back. So the
// same goods are never counted on both; beside types the line without a type stands
// only when the user chose it, or when it came saved or beside types from the bill.
#include <QList>
#include <QString>

#include <optional>

#include "db/tables/product_variants.h"
#include "db/tables/products.h"
#include "features/common/stock/stock_in_line.h"

namespace qirvane {

class StockInItemLines {
 public:
  StockInItemLines() = default;
  // The bill's lines of one product: the one without a type becomes the base line,
  // the others are chosen in their order.
  explicit StockInItemLines(const QList<StockInLinePtr>& handed);

  const StockInLinePtr& base() const { return base_; }
  bool hasVariant(const QString& variantId) const;
  StockInLinePtr lineOf(const QString& variantId) const;
  // Chosen type lines in the order they were chosen.
  const QList<StockInLinePtr>& variantLines() const { return varLines_; }
  // The base line first, then the type lines.
  QList<StockInLinePtr> all() const;
  // Those of all() with a quantity above 0.
  QList<StockInLinePtr> filled() const;
  bool made(const StockInLinePtr& line) const { return made_.contains(line); }
  bool setAside(const StockInLinePtr& line) const { return setAside_.contains(line); }

  // The type's line: the chosen one, else one put aside (taking the shared rate unless
  // it has its own), else a new one at the shared rate.
  StockInLinePtr variantLine(const db::Product& product, const db::ProductVariant& variant, const QString& sharedRate);
  // Chooses the type; a line without a quantity gets one pack or one unit.
  void selectVariant(const db::Product& product, const db::ProductVariant& variant, const QString& sharedRate);
  void deselectVariant(const QString& variantId);
  // The line without a type, found or made as variantLine does.
  StockInLinePtr baseLine(const db::Product& product, const QString& sharedRate);
  void selectBase(const db::Product& product, const QString& sharedRate);
  void deselectBase();
  // At completion: lines without a quantity leave the chosen ones; a made base line
  // without a quantity is dropped, a bill's one is left to the bill.
  void dropUnfilled();

 private:
  void unchoose(const StockInLinePtr& line);
  void takeBasePlace(const StockInLinePtr& line);
  void giveBaseBack(const StockInLinePtr& line);
  StockInLinePtr base_;
  bool baseStands_ = false;  // the line without a type stays beside types
  StockInLinePtr gaveWay_;   // the line without a type the first type took the place of
  bool gaveWayMade_ = false;
  QString tookPlace_;        // that type's id
  QList<StockInLinePtr> varLines_;
  QList<StockInLinePtr> made_;
  QList<StockInLinePtr> setAside_;
};

// The chips shown for a filter text: every type whose name or barcode holds it,
// ignoring case; all types for an empty text.
QList<db::ProductVariant> variantChipsFor(const QList<db::ProductVariant>& variants, const QString& query);
// Whether a row's typed rate is its own: not blank and not the shared rate.
bool rowRateIsOwn(const QString& rowRate, const QString& sharedRate);

}  // namespace qirvane
