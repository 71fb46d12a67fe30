/*
 * Turns a supplier's entries and balance corrections into what his page shows, with functions that
 * draw nothing and keep no state between calls. A lens first narrows the entries; the timeline
 * step then merges them with the corrections and the starting balance into cards that hold an
 * index instead of a copy. The text step looks that index up again, so it must be given the very
 * lists the cards were placed from. Both lists have to arrive newest first, because the merge
 * walks them once and does not sort.
 */
#include "features/suppliers/supplier_detail_logic.h"

#include <QSet>

#include <cstdlib>

#include "core/format/date_format.h"
#include "core/format/money_format.h"

namespace qirvane {

namespace {
// Comparisons go by local calendar day, so a correction and a bill of one day count as equal
// whatever their clock times.
QDate dayOf(const QDateTime& t) { return t.toLocalTime().date(); }
// Blank parts vanish together with their separator, which lets callers pass an empty string for a
// missing note or method.
QString joinParts(const QStringList& parts) {
  QStringList kept;
  for (const QString& p : parts)
    if (!p.trimmed().isEmpty()) kept.append(p.trimmed());
  return kept.join(QStringLiteral(" \u00B7 "));
}
}  // namespace

QStringList supplierLenses(const QList<SupplierEntry>& entries) {
  QSet<QString> kinds;
  for (const auto& e : entries) kinds.insert(e.kind());
  QStringList out{QStringLiteral("all")};
  // Walking this fixed list, and not the set, gives the order: a payment followed by a purchase
  // still yields all, purchase, payment. A kind outside the list gets no lens and shows only under
  // "all".
  for (const char* k : {"purchase", "payment", "return", "refund", "bonus"})
    if (kinds.contains(QString::fromLatin1(k))) out.append(QString::fromLatin1(k));
  return out;
}

// Positions in the result count from 0 again, so a card placed under one lens cannot index the
// list of another.
QList<SupplierEntry> entriesOfLens(const QList<SupplierEntry>& entries, const QString& lens) {
  if (lens == u"all") return entries;
  QList<SupplierEntry> out;
  for (const auto& e : entries)
    if (e.kind() == lens) out.append(e);
  return out;
}

QString supplierLensWord(const Strings& s, const QString& lens) {
  if (lens == u"all") return s[Txt::pAll];
  if (lens == u"purchase") return s[Txt::purchase];
  if (lens == u"return") return s[Txt::spReturn];
  if (lens == u"payment") return s[Txt::pay];
  if (lens == u"refund") return s[Txt::refund];
  if (lens == u"bonus") return keyedText(s, "supBonus", "");
  return lens;
}

qint64 correctionsSum(const QList<db::SupplierCorrection>& corrections) {
  qint64 sum = 0;
  for (const auto& c : corrections) sum += c.deltaPaisa();
  return sum;
}

// With entries of the 10th and the 5th, corrections of the 10th and the 7th and a start date of
// the 6th, the cards run: correction 10th, entry 10th, correction 7th, starting balance, entry
// 5th.
QList<SupplierTimelineCard> placeSupplierTimeline(const QList<SupplierEntry>& entries, const QList<db::SupplierCorrection>& corrections,
                                                  bool showOpening, const std::optional<QDateTime>& openingAsOf) {
  QList<SupplierTimelineCard> out;
  // Counts as placed from the outset when there is no balance to show or no date to place it by,
  // so openingAsOf is dereferenced below only when it holds a date.
  bool placed = !(showOpening && openingAsOf);
  int nextCorrection = 0;
  const auto addCorrection = [&](int i) {
    // The prefix keeps the keys apart should a bill, a payment and a correction ever share an id.
    out.append({SupplierTimelineCard::Kind::correction, i, QStringLiteral("fix:") + corrections[i].id()});
  };
  const auto addOpening = [&] { out.append({SupplierTimelineCard::Kind::opening, -1, QStringLiteral("opening")}); };
  for (int i = 0; i < entries.size(); ++i) {
    const QDate day = dayOf(entries[i].date());
    while (nextCorrection < corrections.size() && dayOf(corrections[nextCorrection].correctedOn()) >= day) addCorrection(nextCorrection++);
    // Strictly older: an entry of the start day itself stays above the starting balance.
    if (!placed && day < dayOf(*openingAsOf)) {
      addOpening();
      placed = true;
    }
    const bool bill = entries[i].purchase.has_value();
    out.append({bill ? SupplierTimelineCard::Kind::bill : SupplierTimelineCard::Kind::payment, i,
                (bill ? QStringLiteral("bill:") : QStringLiteral("pay:")) + entries[i].id()});
  }
  while (nextCorrection < corrections.size()) addCorrection(nextCorrection++);
  if (!placed || (showOpening && !openingAsOf)) addOpening();
  return out;
}

SupplierCardTexts supplierCardTexts(const Strings& s, const SupplierTimelineCard& card, const QList<SupplierEntry>& entries,
                                    const QList<db::SupplierCorrection>& corrections, const SupplierCardContext& ctx) {
  SupplierCardTexts t;
  const QString noMoney = keyedText(s, "balFixNoMoney", "No money moved");
  switch (card.kind) {
    case SupplierTimelineCard::Kind::opening: {
      t.icon = QStringLiteral("outlined/flag");
      t.title = keyedText(s, "walOpenLine", "Starting balance");
      const QString from = ctx.openingAsOf ? keyedText(s, "walOpenStartsFrom", "Starts from") + QLatin1Char(' ') + formatDate(*ctx.openingAsOf)
                                           : keyedText(s, "walOpenNoDate", "No start date \u2014 from the day the account was made");
      t.subtitle = joinParts({from, noMoney});
      t.amount = formatPaisa(std::llabs(ctx.startPaisa), ctx.currency);
      t.tone = 2;
      t.start = true;
      return t;
    }
    case SupplierTimelineCard::Kind::correction: {
      const auto& c = corrections[card.index];
      t.icon = QStringLiteral("round/tune");
      t.title = keyedText(s, "balFixRow", "Balance corrected");
      t.subtitle = joinParts({formatDate(c.correctedOn()), noMoney, c.note().value_or(QString())});
      // The target is printed here, while correctionsSum adds up the deltas.
      t.amount = formatPaisa(std::llabs(c.targetPaisa()), ctx.currency);
      t.tone = 2;
      return t;
    }
    case SupplierTimelineCard::Kind::bill: {
      const SupplierEntry& e = entries[card.index];
      const auto& b = *e.purchase;
      const bool ret = b.kind() == u"return";
      t.icon = ret ? QStringLiteral("round/undo") : QStringLiteral("outlined/shopping_bag");
      t.title = ret ? s[Txt::spReturn] : s[Txt::purchase];
      QStringList parts{formatDate(b.purchaseDate())};
      if (e.itemCount >= 1)
        parts.append(QString::number(e.itemCount) + QLatin1Char(' ') +
                     (e.itemCount == 1 ? keyedText(s, "supOneItem", "item") : keyedText(s, "supNItems", "items")));
      if (ctx.showBalances && e.paidWithPaisa > 0)
        parts.append(keyedText(s, "supPaidWith", "paid") + QLatin1Char(' ') + formatPaisa(e.paidWithPaisa, ctx.currency));
      // Tested here because the label put in front would keep joinParts from dropping a blank
      // number.
      const QString billNo = b.billNo().value_or(QString()).trimmed();
      if (!billNo.isEmpty()) parts.append(s[Txt::billInvoiceNo] + QStringLiteral(": ") + billNo);
      parts.append(b.note().value_or(QString()));
      t.subtitle = joinParts(parts);
      // Without showBalances the amount stays empty and the tone 0, so no figure reaches the card.
      if (ctx.showBalances) {
        t.amount = formatPaisa(b.amountPaisa(), ctx.currency);
        t.tone = ret ? -1 : 1;
      }
      return t;
    }
    case SupplierTimelineCard::Kind::payment: {
      const auto& p = *entries[card.index].payment;
      const bool in = p.direction() == u"in";
      t.icon = in ? QStringLiteral("round/south_west") : ctx.paymentsIconOut ? QStringLiteral("outlined/payments") : QStringLiteral("round/north_east");
      // A reason that starts with "bonus" decides the title before the direction does; icon and
      // tone still follow the direction.
      t.title = p.reason().value_or(QString()).startsWith(u"bonus") ? keyedText(s, "supBonus", "Bonus") : in ? s[Txt::refund] : s[Txt::pay];
      t.subtitle = joinParts({formatDate(p.paymentDate()), p.method().value_or(QString()),
                              ctx.showRefNo ? p.refNo().value_or(QString()) : QString(),
                              p.note().value_or(QString())});
      if (ctx.showBalances) {
        t.amount = formatPaisa(p.amountPaisa(), ctx.currency);
        t.tone = in ? -1 : 1;
      }
      return t;
    }
  }
  return t;
}

QList<SupplierBalanceNote> supplierBalanceNotes(const Strings& s, qint64 openingPaisa, qint64 correctionsPaisa, const QString& currency) {
  QList<SupplierBalanceNote> out;
  const auto note = [&](const QString& icon, const QString& label, qint64 amount) {
    const QString word = amount > 0 ? s[Txt::toPay] : s[Txt::advanceWord];
    out.append({icon, label + QLatin1Char(' ') + formatPaisa(std::llabs(amount), currency) + QStringLiteral(" \u00B7 ") + word +
                          QStringLiteral(" \u00B7 ") + keyedText(s, "balFixNoMoney", "No money moved")});
  };
  // A stored opening of 700 with corrections of -200 gives a start of 900, hence two notes: 900
  // with the to-pay word and 200 with the advance word.
  const qint64 start = openingPaisa - correctionsPaisa;
  if (start != 0) note(QStringLiteral("outlined/flag"), keyedText(s, "walOpenLine", "Starting balance"), start);
  if (correctionsPaisa != 0) note(QStringLiteral("round/tune"), keyedText(s, "balFixCorrection", "Correction"), correctionsPaisa);
  return out;
}

}  // namespace qirvane
