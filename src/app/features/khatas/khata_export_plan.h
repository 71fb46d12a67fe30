#pragma once
// The order of an exported khata list and the rows between its khatas: one block
// per customer with a subtotal under two or more khatas, and, when guarantor khatas
// are shown, each guaranteed customer printed after his guarantor's block under a
// heading, with a total of what the guarantor guarantees. The plan computes no
// money: totals rows carry the khatas they add up.
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <utility>

#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/redesign_home_queries.h"

namespace qirvane {

struct KbPlanRow {
  enum class Kind { item, subtotal, heading, guaranteeTotal };
  Kind kind = Kind::item;
  QString text;                 // heading text, or the label of a totals row
  QList<KhataBoardItem> items;  // one for an item row; the totalled khatas otherwise

  const KhataBoardItem& item() const { return items.front(); }
  static KbPlanRow itemRow(const KhataBoardItem& i) { return {Kind::item, {}, {i}}; }
};

struct KbPlanInput {
  QList<KhataBoardItem> pool;   // where guaranteed customers' khatas come from
  QList<KhataBoardItem> items;  // the exported khatas in the board's order
  bool groupByCustomer = false;
  bool showGuarantorKhatas = false;
  bool byKhataNo = false;
  bool guaranteeTotals = false;
  QString guaranteeTotalLabel;  // "{a}" stands for the guarantor's name
  QString guarantorHeading;     // "{a}" the guarantor, "{b}" his customers
  QHash<QString, QList<GuarantorLink>> guarantorLinks;  // khata id -> links
  QSet<QString> trashedPartyIds;
};

struct KbPlan {
  QList<KhataBoardItem> ordered;  // the exported khatas in the order of their item rows
  QList<KbPlanRow> rows;
};

KbPlan buildKhataExportPlan(const KbPlanInput& in);

}  // namespace qirvane
