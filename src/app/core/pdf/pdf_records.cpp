/*
 * Reads a khata and its customer from the account database into plain records that the document
 * builders can use without further queries. loadKhataDocData does most of the work in a fixed
 * order: khata row, entries, principal sale and markup, plan and installments, then the overdue
 * sum, item names, customer and item sources, as later steps read what earlier ones filled. NULL
 * columns mostly become empty strings or invalid dates, so builders test for those.
 */
#include "core/pdf/pdf_records.h"

#include "db/tables/entries.h"

#include "core/db/query.h"
#include "core/db/sqlite/sqlite.h"
#include "core/util/rounding.h"

namespace qirvane::pdf {

// Optional text fields become empty strings, matching what the SQL mapper in loadKhataDocData
// gives for NULL.
DocEntry docEntryOf(const db::Entry& entry) {
  DocEntry de;
  de.id = entry.id();
  de.khataId = entry.khataId();
  de.type = entry.type();
  de.amountPaisa = entry.amountPaisa();
  de.entryDate = entry.entryDate();
  de.note = entry.note().value_or(QString());
  de.paymentType = entry.paymentType().value_or(QString());
  de.settlement = entry.settlement().value_or(QString());
  return de;
}

namespace {
// Looks the column up by name. A column that is absent or NULL gives an invalid QDateTime rather
// than 1970, which is why lateness checks test isValid first.
QDateTime fromSecs(const sqlite::Statement& s, const char* col) {
  const int i = s.column(QString::fromLatin1(col));
  if (i < 0 || s.isNull(i)) return {};
  return QDateTime::fromSecsSinceEpoch(s.i64(i));
}
QString textCol(const sqlite::Statement& s, const char* col) {
  const int i = s.column(QString::fromLatin1(col));
  return (i < 0 || s.isNull(i)) ? QString() : s.text(i);
}
// Carries the customer id and due date next to the khata, since DocKhata has no place for them and
// the overdue and customer steps need them later.
struct KhataRow {
  DocKhata khata;
  QString partyId;
  QDateTime due;
};
// Prefix "A-", number 12 and suffix "/B" give "A-12/B"; a missing part adds nothing.
QString labelOf(const std::optional<QString>& prefix, qint64 number, const std::optional<QString>& suffix) {
  return prefix.value_or(QString()) + QString::number(number) + suffix.value_or(QString());
}
}  // namespace

// Compares calendar days, not moments: an installment due today at 09:00 is not late at 23:00, but
// one due yesterday at 23:59 is. A fully paid or overpaid one is never late, and neither is one
// without a date.
bool installmentLate(const DocInstallment& i, const QDateTime& now) {
  if (i.paidPaisa >= i.amountPaisa) return false;
  const QDateTime startOfToday = now.toLocalTime().date().startOfDay();
  return i.dueDate.isValid() && i.dueDate.toLocalTime().date().startOfDay() < startOfToday;
}

// Counts just the open part: 5000 due with 2000 paid adds 3000. Overpaid installments cannot lower
// the sum, because installmentLate has already turned them away.
qint64 overdueOf(const QList<DocInstallment>& installments, const QDateTime& now) {
  qint64 sum = 0;
  for (const auto& i : installments)
    if (installmentLate(i, now)) sum += i.amountPaisa - i.paidPaisa;
  return sum;
}

// For an unknown or deleted khata the khata field stays empty while the other queries still run by
// id, so callers must test khata before using it.
KhataDocData loadKhataDocData(sqlite::Connection& c, const QString& khataId, const QDateTime& now) {
  KhataDocData d;
  // The mapper reads some columns by position and others by name, so a change to the SELECT list
  // has to keep positions 0 to 4 and 6.
  const auto khatas = query::queryMapped<KhataRow>(
      c,
      "SELECT id, khata_no, khata_no_prefix, khata_no_suffix, status, closed_at, balance_paisa, close_reason, party_id, due_date "
      "FROM khatas WHERE id = ? AND deleted_at IS NULL",
      [](const sqlite::Statement& s) {
        KhataRow row;
        DocKhata& k = row.khata;
        k.id = s.text(0);
        k.number = s.i64(1);
        k.label = labelOf(s.optText(2), k.number, s.optText(3));
        k.status = s.text(4);
        k.closedAt = fromSecs(s, "closed_at");
        k.balancePaisa = s.i64(6);
        k.closeReason = textCol(s, "close_reason");
        row.partyId = textCol(s, "party_id");
        row.due = fromSecs(s, "due_date");
        return row;
      },
      khataId);
  if (!khatas.isEmpty()) d.khata = khatas.first().khata;
  d.entries = query::queryMapped<DocEntry>(
      c,
      "SELECT id, khata_id, type, amount_paisa, entry_date, note, payment_type, settlement FROM entries "
      "WHERE khata_id = ? AND deleted_at IS NULL ORDER BY entry_date, client_created_at, id",
      [](const sqlite::Statement& s) {
        DocEntry e;
        e.id = s.text(0);
        e.khataId = s.text(1);
        e.type = s.text(2);
        e.amountPaisa = s.i64(3);
        e.entryDate = fromSecs(s, "entry_date");
        e.note = textCol(s, "note");
        e.paymentType = textCol(s, "payment_type");
        e.settlement = textCol(s, "settlement");
        return e;
      },
      khataId);
  // The principal is the first sale recorded (not the earliest dated: a sale may be
  // back-dated later).
  const std::optional<QString> principalId = query::scalarOpt<QString>(
      c,
      "SELECT id FROM entries WHERE khata_id = ? AND deleted_at IS NULL AND type = 'gave' "
      "AND (note IS NULL OR note <> 'Installment profit') ORDER BY created_at, id LIMIT 1",
      khataId);
  // The query above spells out the NULL note because SQL's <> yields NULL for it, which would drop
  // sales without a note. Its text must stay equal to kInstallmentProfitNote, or a profit entry
  // could be taken for the principal.
  for (const DocEntry& e : d.entries) {
    // The profit booked for a plan, less what was booked back when a plan went.
    if (e.type == u"received" && e.settlement == u"markup") d.markupPaisa -= e.amountPaisa;
    if (e.type != u"gave") continue;
    // Profit of 6000 booked and 1500 booked back as a "markup" receipt leaves 4500, whichever
    // comes first in the list. A profit entry can never become the principal.
    if (e.note == kInstallmentProfitNote) d.markupPaisa += e.amountPaisa;
    else if (principalId && e.id == *principalId) d.principal = e;
  }
  // The plan id travels beside the record because DocPlan does not hold it and the installments
  // are looked up by it.
  const auto plans = query::queryMapped<QPair<QString, DocPlan>>(
      c,
      "SELECT id, down_payment_paisa, frequency, status FROM installment_plans WHERE khata_id = ? AND deleted_at IS NULL "
      "AND status <> 'cancelled' ORDER BY created_at DESC LIMIT 1",
      [](const sqlite::Statement& s) {
        DocPlan p;
        p.downPaymentPaisa = s.i64(1);
        p.frequency = s.isNull(2) ? QStringLiteral("monthly") : s.text(2);
        p.status = s.text(3);
        return qMakePair(s.text(0), p);
      },
      khataId);
  if (!plans.isEmpty()) {
    d.plan = plans.first().second;
    d.installments = query::queryMapped<DocInstallment>(
        c,
        "SELECT id, seq, due_date, amount_paisa, paid_paisa FROM installments WHERE plan_id = ? AND deleted_at IS NULL "
        "ORDER BY seq",
        [](const sqlite::Statement& s) {
          DocInstallment i;
          i.id = s.text(0);
          i.seq = static_cast<int>(s.i64(1));
          i.dueDate = fromSecs(s, "due_date");
          i.amountPaisa = s.i64(3);
          i.paidPaisa = s.i64(4);
          return i;
        },
        plans.first().first);
  }
  // With an active plan the schedule alone decides, even when the khata has a due date of its own.
  // A plan in any other status is treated like no plan.
  if (d.plan && d.plan->status == u"active") {
    d.overduePaisa = overdueOf(d.installments, now);
  } else if (!khatas.isEmpty()) {
    const KhataRow& k = khatas.first();
    const QDateTime startOfToday = now.toLocalTime().date().startOfDay();
    // Here the whole balance is late or nothing is. A due time earlier today does not count yet,
    // and a zero or negative balance is never overdue.
    if (k.khata.balancePaisa > 0 && k.due.isValid() && k.due < startOfToday) d.overduePaisa = k.khata.balancePaisa;
  }
  // Each name once, in the order the lines were sold; else the products moved out.
  const auto text0 = [](const sqlite::Statement& s) { return s.text(0); };
  d.items = query::queryMapped<QString>(
      c,
      "SELECT si.name FROM sale_items si JOIN entries e ON e.id = si.entry_id WHERE e.khata_id = ? "
      "AND e.deleted_at IS NULL AND si.deleted_at IS NULL AND TRIM(si.name) <> '' GROUP BY si.name "
      "ORDER BY MIN(si.position), MIN(si.id) LIMIT 30",
      text0, khataId);
  // The movement's own note wins over the product's name. Grouping by product gives one line for
  // each, even when it was moved several times.
  if (d.items.isEmpty())
    d.items = query::queryMapped<QString>(
        c,
        "SELECT CASE WHEN COALESCE(MAX(sm.note), '') <> '' THEN MAX(sm.note) ELSE p.name END FROM stock_movements sm "
        "JOIN entries e ON e.id = sm.entry_id JOIN products p ON p.id = sm.product_id WHERE e.khata_id = ? "
        "AND e.deleted_at IS NULL AND sm.deleted_at IS NULL GROUP BY p.id ORDER BY MIN(sm.created_at) LIMIT 30",
        text0, khataId);
  // Last resort when neither lines nor movements name anything: the note of the principal sale.
  if (d.items.isEmpty() && d.principal && !d.principal->note.trimmed().isEmpty()) d.items << d.principal->note.trimmed();
  if (!khatas.isEmpty() && !khatas.first().partyId.isEmpty()) d.party = loadDocParty(c, khatas.first().partyId);
  // These rows describe the principal sale alone, unlike the item names above, which cover the
  // whole khata.
  if (d.principal) {
    d.itemSources = query::queryMapped<DocItemSource>(
        c,
        "SELECT name, qty, amount_paisa FROM sale_items WHERE entry_id = ? AND deleted_at IS NULL ORDER BY position, id",
        [](const sqlite::Statement& s) {
          const QString n = s.text(0).trimmed();
          return DocItemSource{n.isEmpty() ? QStringLiteral("-") : n, s.dbl(1), s.i64(2)};
        },
        d.principal->id);
    // Quantities are negated because a sale takes stock out: sale rows of -3 and +1 give 2, and a
    // group that nets to zero or less is dropped. The LEFT JOIN keeps a movement whose product row
    // no longer exists.
    if (d.itemSources.isEmpty()) {
      // A sale made through stock movements alone: its products, weighed at their prices.
      d.itemSources = query::queryMapped<DocItemSource>(
          c,
          "SELECT MAX(sm.note), MAX(p.name), SUM(-sm.qty), MAX(p.price_paisa) FROM stock_movements sm "
          "LEFT JOIN products p ON p.id = sm.product_id WHERE sm.entry_id = ? AND sm.deleted_at IS NULL "
          "AND sm.reason = 'sale' GROUP BY sm.product_id, sm.variant_id HAVING SUM(-sm.qty) > 0",
          [](const sqlite::Statement& s) {
            // Falls back from note to product name to "-", so a source always has something to
            // print.
            QString n = s.isNull(0) ? QString() : s.text(0).trimmed();
            if (n.isEmpty() && !s.isNull(1)) n = s.text(1).trimmed();
            const double qty = s.dbl(2);
            // A quantity of 2 at a price of 25000 paisa weighs 50000. Fractional quantities are
            // rounded to a whole paisa, and an unknown price weighs 0.
            const qint64 weight = s.isNull(3) ? 0 : roundHalfAwayPaisa(qty * double(s.i64(3)));
            return DocItemSource{n.isEmpty() ? QStringLiteral("-") : n, qty, weight};
          },
          d.principal->id);
    }
  }
  return d;
}

// Matching on the id keeps another customer's details off the document when the khata belongs to
// someone else.
DocParty docPartyFor(const DocParty& given, const KhataDocData& d) {
  return d.party && d.party->id == given.id ? *d.party : given;
}

// Customers are found whether or not they are marked deleted, since the query has no such filter;
// phones must be live.
std::optional<DocParty> loadDocParty(sqlite::Connection& c, const QString& partyId) {
  auto rows = query::queryMapped<DocParty>(
      c, "SELECT id, name, address, cnic_number FROM parties WHERE id = ?",
      [](const sqlite::Statement& s) {
        return DocParty{s.text(0), s.text(1), s.isNull(2) ? QString() : s.text(2), s.isNull(3) ? QString() : s.text(3), {}};
      },
      partyId);
  if (rows.isEmpty()) return std::nullopt;
  // Fills the empty list the mapper left in the record, in a second query because one customer can
  // have several numbers.
  rows.first().phones = query::queryMapped<QString>(
      c, "SELECT phone FROM party_phones WHERE party_id = ? AND deleted_at IS NULL ORDER BY position, id",
      [](const sqlite::Statement& s) { return s.text(0); }, partyId);
  return rows.first();
}

QStringList loadPartyKhataIds(sqlite::Connection& c, const QString& partyId) {
  return query::queryMapped<QString>(
      c, "SELECT id FROM khatas WHERE party_id = ? AND deleted_at IS NULL AND in_hidden_group = 0",
      [](const sqlite::Statement& s) { return s.text(0); }, partyId);
}

}  // namespace qirvane::pdf
