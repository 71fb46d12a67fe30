/*
 * Turns the exported khatas into the printed sequence of rows: items, subtotals, guarantor
 * headings and guarantee totals. A PlanBuilder serves one run, adding to plan_ as it goes. Khatas
 * are first gathered into one block per customer; with guarantor khatas on, the pool and the links
 * then tell who stands under whom, and the blocks are printed recursively, guarantor first.
 * emitted_ is shared by that recursion and keeps a party from being printed twice. The input is
 * held by reference, so it must outlive the run.
 */
#include "features/khatas/khata_export_plan.h"

#include <QStringList>

#include <algorithm>
#include <functional>
#include <optional>
#include <tuple>

namespace qirvane {

namespace {

// (prefix upper-cased, number, suffix upper-cased)
using PlanKhataKey = std::tuple<QString, qint64, QString>;

// A missing prefix or suffix counts as empty text, and letters compare without case. The prefix
// weighs first: ("", 40, "") comes before ("A", 12, ""), although 12 is the smaller number.
PlanKhataKey planKeyOf(const KhataBoardItem& i) {
  return {i.khata.khataNoPrefix().value_or(QString()).toUpper(), i.khata.khataNo(),
          i.khata.khataNoSuffix().value_or(QString()).toUpper()};
}

// Empty for an empty list; orderBlocks relies on that, since an empty optional compares less than
// a filled one.
std::optional<PlanKhataKey> planSmallestKey(const QList<KhataBoardItem>& items) {
  std::optional<PlanKhataKey> best;
  for (const auto& i : items) {
    const PlanKhataKey k = planKeyOf(i);
    if (!best || k < *best) best = k;
  }
  return best;
}

bool planBaseLess(const KhataBoardItem& a, const KhataBoardItem& b) {
  const QString na = a.party.name().toLower(), nb = b.party.name().toLower();
  if (na != nb) return na < nb;
  if (a.party.id() != b.party.id()) return a.party.id() < b.party.id();
  return a.khata.khataNo() < b.khata.khataNo();
}

struct PlanBlock {
  QString owner;  // party id
  QString name;
  QList<KhataBoardItem> items;
  std::optional<PlanKhataKey> key;
};

// The list of parties in order of first addition, with membership.
struct PlanOrderedSet {
  QStringList order;
  QSet<QString> members;
  void add(const QString& id) {
    if (!members.contains(id)) {
      members.insert(id);
      order << id;
    }
  }
};

class PlanBuilder {
 public:
  explicit PlanBuilder(const KbPlanInput& in) : in_(in) {}

  KbPlan run() {
    // With both options off the board's order is kept and no totals are added. Guarantor khatas
    // alone are enough to group by customer below.
    if (!in_.groupByCustomer && !in_.showGuarantorKhatas) {
      for (const auto& i : in_.items) {
        plan_.rows << KbPlanRow::itemRow(i);
        plan_.ordered << i;
      }
      return plan_;
    }
    QList<KhataBoardItem> sorted = in_.items;
    std::stable_sort(sorted.begin(), sorted.end(), planBaseLess);
    QList<PlanBlock> blocks;
    QHash<QString, int> blockOf;
    for (const auto& i : sorted) {
      const QString pid = i.party.id();
      if (!blockOf.contains(pid)) {
        blockOf.insert(pid, int(blocks.size()));
        blocks << PlanBlock{pid, i.party.name(), {}, {}};
      }
      blocks[blockOf.value(pid)].items << i;
    }
    for (auto& b : blocks) b.key = planSmallestKey(b.items);
    // Copied before guarantor-only blocks join: it tells who was exported, and serves the last
    // loop of the run.
    const QList<PlanBlock> customerBlocks = blocks;

    if (!in_.showGuarantorKhatas) {
      orderBlocks(blocks);
      for (const auto& b : blocks) emitBlock(b.name, b.items);
      return plan_;
    }

    // Every customer's khatas: the pool's, then the exported ones not there yet.
    for (const auto& i : in_.pool) {
      const QString pid = i.party.id();
      customerKhatas_[pid] << i;
      if (!names_.contains(pid)) names_.insert(pid, i.party.name());
    }
    for (const auto& i : sorted) {
      auto& list = customerKhatas_[i.party.id()];
      // Matched by khata id, so that a khata found both in the pool and among the exported ones is
      // listed once.
      const bool there = std::any_of(list.begin(), list.end(), [&](const KhataBoardItem& k) { return k.khata.id() == i.khata.id(); });
      if (!there) list << i;
      if (!names_.contains(i.party.id())) names_.insert(i.party.id(), i.party.name());
    }
    for (auto& list : customerKhatas_)
      std::stable_sort(list.begin(), list.end(),
                       [](const KhataBoardItem& a, const KhataBoardItem& b) { return a.khata.khataNo() < b.khata.khataNo(); });

    // Who guarantees whom, and each customer's one guarantor to print under: the
    // guarantor of his khata with the highest balance, then the highest number,
    // then the guarantor's name that sorts first.
    QHash<QString, std::pair<qint64, qint64>> primaryKey;
    for (const auto& i : in_.pool) {
      const QString c = i.party.id();
      for (const GuarantorLink& l : in_.guarantorLinks.value(i.khata.id())) {
        if (l.partyId == c) continue;
        if (!names_.contains(l.partyId)) names_.insert(l.partyId, l.name);
        guarantees_[l.partyId].add(c);
        // Pairs compare the balance first: of 500 and 900 the second decides; with 500 on both,
        // khata 7 beats khata 3. An equal pair, as when one khata has two guarantors, goes to the
        // name test.
        const std::pair<qint64, qint64> cand{i.khata.balancePaisa(), i.khata.khataNo()};
        const auto cur = primaryKey.constFind(c);
        if (cur == primaryKey.constEnd() || cand > *cur) {
          primaryKey.insert(c, cand);
          primary_.insert(c, l.partyId);
        } else if (cand == *cur) {
          const QString curName = names_.value(primary_.value(c)).toLower();
          if (l.name.toLower() < curName) primary_.insert(c, l.partyId);
        }
      }
    }

    QSet<QString> exported;
    for (const auto& b : customerBlocks) exported.insert(b.owner);
    QSet<QString> owners = exported;
    for (const QString& g : guaranteeOrder()) {
      // A guarantor gets a block here when he has no khatas, is not trashed, has a name, and at
      // least one customer whose primary guarantor he is was exported.
      if (!customerKhatas_.value(g).isEmpty() || exported.contains(g) || in_.trashedPartyIds.contains(g)) continue;
      if (names_.value(g).trimmed().isEmpty()) continue;
      const QStringList own = ownCustomers(g);
      if (std::none_of(own.begin(), own.end(), [&](const QString& c) { return exported.contains(c); })) continue;
      QList<KhataBoardItem> all;
      for (const QString& c : own) all << customerKhatas_.value(c);
      // No items of its own, but a key taken from the smallest khata of his customers, which gives
      // the block its place when ordering by khata number.
      blocks << PlanBlock{g, names_.value(g), {}, planSmallestKey(all)};
      owners.insert(g);
    }
    orderBlocks(blocks);

    QSet<QString> nested;
    for (auto it = primary_.constBegin(); it != primary_.constEnd(); ++it) {
      const QString root = rootOf(it.key());
      // Held back because the root's block should reach him. With A guaranteed by B and B by C,
      // rootOf(A) is C; if C has a block, both A and B are nested.
      if (root != it.key() && owners.contains(root)) nested.insert(it.key());
    }
    for (const auto& b : blocks)
      if (!emitted_.contains(b.owner) && !nested.contains(b.owner)) emitWithGuarantees(b.owner, b.items);
    // Catches exported customers the walk from the guarantors did not reach, for instance when a
    // party between them and the root has no khatas and is skipped. They follow in name order.
    for (const auto& b : customerBlocks)
      if (!emitted_.contains(b.owner)) emitWithGuarantees(b.owner, b.items);
    return plan_;
  }

 private:
  QStringList guaranteeOrder() const {
    QStringList out;
    for (auto it = guarantees_.constBegin(); it != guarantees_.constEnd(); ++it) out << it.key();
    std::sort(out.begin(), out.end());  // a fixed order; the block order decides the rest
    return out;
  }

  // A customer with several guarantors counts for his primary one, so he cannot be an own customer
  // of two.
  QStringList ownCustomers(const QString& g) const {
    QStringList out;
    for (const QString& c : guarantees_.value(g).order)
      if (primary_.value(c) == g && !customerKhatas_.value(c).isEmpty()) out << c;
    return out;
  }

  // Follows primary guarantors upwards; a party without one is his own root. For C under A, with A
  // and B guaranteeing each other, the chain is C, A, B and the next step meets A at index 1, so
  // the choice lies between A and B and leaves C out.
  QString rootOf(const QString& c) const {
    QStringList chain{c};
    QString at = c;
    while (primary_.contains(at)) {
      at = primary_.value(at);
      const qsizetype seen = chain.indexOf(at);
      if (seen >= 0) {
        // A cycle: the party of the loop whose name sorts first stands at its root.
        QString best = chain[seen];
        for (qsizetype k = seen + 1; k < chain.size(); ++k)
          if (names_.value(chain[k]).toLower() < names_.value(best).toLower()) best = chain[k];
        return best;
      }
      chain << at;
    }
    return at;
  }

  void orderBlocks(QList<PlanBlock>& blocks) const {
    std::stable_sort(blocks.begin(), blocks.end(), [this](const PlanBlock& a, const PlanBlock& b) {
      if (in_.byKhataNo) {
        if (a.key != b.key) return a.key < b.key;  // a block without khatas sorts first
      } else {
        const QString na = a.name.toLower(), nb = b.name.toLower();
        if (na != nb) return na < nb;
      }
      return a.owner < b.owner;
    });
  }

  void emitBlock(const QString& name, const QList<KhataBoardItem>& items) {
    for (const auto& i : items) {
      plan_.rows << KbPlanRow::itemRow(i);
      plan_.ordered << i;
    }
    if (items.size() >= 2) plan_.rows << KbPlanRow{KbPlanRow::Kind::subtotal, name + QStringLiteral(" - Total"), items};
  }

  void emitWithGuarantees(const QString& p, const QList<KhataBoardItem>& khatas) {
    // Marked before the recursion: when A and B guarantee each other, A prints B beneath him and B
    // then finds A already marked, which ends the walk.
    emitted_.insert(p);
    const QString pName = names_.value(p);
    if (!khatas.isEmpty()) emitBlock(pName, khatas);
    QStringList collected;
    for (const QString& c : guarantees_.value(p).order)
      if (!customerKhatas_.value(c).isEmpty() && !emitted_.contains(c) && primary_.value(c) == p) collected << c;
    if (in_.byKhataNo)
      std::stable_sort(collected.begin(), collected.end(), [this](const QString& a, const QString& b) {
        return planSmallestKey(customerKhatas_.value(a)) < planSmallestKey(customerKhatas_.value(b));
      });
    else
      std::stable_sort(collected.begin(), collected.end(),
                       [this](const QString& a, const QString& b) { return names_.value(a).toLower() < names_.value(b).toLower(); });
    if (collected.isEmpty()) return;
    QStringList who;
    for (const QString& c : collected) who << names_.value(c);
    QString heading = in_.guarantorHeading;
    heading.replace(QStringLiteral("{a}"), pName).replace(QStringLiteral("{b}"), who.join(QStringLiteral(", ")));
    plan_.rows << KbPlanRow{KbPlanRow::Kind::heading, heading, {}};
    QList<KhataBoardItem> guaranteed;
    for (const QString& c : collected) {
      // The customer's whole list is printed, so pool khatas outside the exported items get rows
      // here too. The guarantee total covers these direct customers; what they guarantee in turn
      // is not added.
      guaranteed << customerKhatas_.value(c);
      if (!emitted_.contains(c)) emitWithGuarantees(c, customerKhatas_.value(c));
    }
    if (in_.guaranteeTotals && collected.size() >= 2 && !guaranteed.isEmpty()) {
      QString label = in_.guaranteeTotalLabel;
      label.replace(QStringLiteral("{a}"), pName);
      plan_.rows << KbPlanRow{KbPlanRow::Kind::guaranteeTotal, label, guaranteed};
    }
  }

  const KbPlanInput& in_;
  KbPlan plan_;
  QHash<QString, QList<KhataBoardItem>> customerKhatas_;
  QHash<QString, QString> names_;
  QHash<QString, PlanOrderedSet> guarantees_;
  QHash<QString, QString> primary_;
  QSet<QString> emitted_;
};

}  // namespace

KbPlan buildKhataExportPlan(const KbPlanInput& in) { return PlanBuilder(in).run(); }

}  // namespace qirvane
