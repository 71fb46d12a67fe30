#pragma once
// What a supplier's page shows, worked out without widgets: the timeline's lenses,
// where the corrections and the starting balance fall among the bills and payments,
// and what each card of the timeline says.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/l10n/strings.h"
#include "features/common/people/supplier_providers.h"

namespace qirvane {

// "all" and then, in a fixed order, each of "purchase", "payment", "return", "refund",
// "bonus" that some entry is. The bar shows only from three lenses on.
QStringList supplierLenses(const QList<SupplierEntry>& entries);
QList<SupplierEntry> entriesOfLens(const QList<SupplierEntry>& entries, const QString& lens);
QString supplierLensWord(const Strings& s, const QString& lens);

qint64 correctionsSum(const QList<db::SupplierCorrection>& corrections);

struct SupplierTimelineCard {
  enum class Kind { bill, payment, correction, opening };
  Kind kind = Kind::bill;
  int index = -1;  // into the entries or the corrections
  QString key;
};

// The cards newest first: before each entry the corrections of its day or later, the
// starting balance above the first entry older than its start date; the corrections
// left after the last entry, then a starting balance not placed yet (or without a
// date) last.
QList<SupplierTimelineCard> placeSupplierTimeline(const QList<SupplierEntry>& entries, const QList<db::SupplierCorrection>& corrections,
                                                  bool showOpening, const std::optional<QDateTime>& openingAsOf);

// What one card says.
struct SupplierCardTexts {
  QString icon;
  QString title;
  QString subtitle;
  QString amount;  // empty: no amount
  int tone = 0;    // 1 money out (red), -1 money in (green), 2 correction ink, 0 muted
  bool start = false;
};
struct SupplierCardContext {
  QString currency = QStringLiteral("PKR");
  bool showBalances = true;
  // Payment lines name their reference number (the bazaar page leaves it to the payment view).
  bool showRefNo = true;
  // Money paid out is drawn with the notes icon (the bazaar page) instead of an arrow out.
  bool paymentsIconOut = false;
  qint64 startPaisa = 0;
  std::optional<QDateTime> openingAsOf;
};
SupplierCardTexts supplierCardTexts(const Strings& s, const SupplierTimelineCard& card, const QList<SupplierEntry>& entries,
                                    const QList<db::SupplierCorrection>& corrections, const SupplierCardContext& ctx);

// The balance card's notes: the starting balance (stored opening less the corrections)
// and the corrections' sum, each only when not zero.
struct SupplierBalanceNote {
  QString icon;
  QString text;
};
QList<SupplierBalanceNote> supplierBalanceNotes(const Strings& s, qint64 openingPaisa, qint64 correctionsPaisa, const QString& currency);

}  // namespace qirvane
