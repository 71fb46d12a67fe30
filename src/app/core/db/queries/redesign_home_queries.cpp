#include "core/db/queries/redesign_home_queries.h"

#include <QMap>
#include <QVariantList>

#include <algorithm>
#include <array>
#include <cstring>

#include <sqlite3.h>

#include "core/db/app_db.h"
#include "core/db/queries/installment_queries.h"
#include "core/db/queries/khata_expressions.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/query.h"
#include "core/util/clock.h"
#include "core/util/time_util.h"

namespace qirvane {

using sql::Sql;
using namespace khsql;

namespace {

// The named extra columns a board item's statement may carry.
enum class Col {
  itemNote,
  effectiveDue,
  isInstallment,
  matchedPhone,
  recovered,
  recoveredNormal,
  salePaisa,
  discountPaisa,
  windowFirst,
  windowDue,
  overdueInst,
  nextDue,
  paidAtOpening,
  lastEntry,
  phones,
  totalGiven,
  totalPaid,
  count
};
constexpr std::array<const char*, size_t(Col::count)> kColNames{
    "item_note",  "effective_due",  "is_installment", "matched_phone", "recovered",       "recovered_normal",
    "sale_paisa", "discount_paisa", "window_first",   "window_due",    "overdue_inst",    "next_due",
    "paid_at_opening", "last_entry", "phones",        "total_given",   "total_paid"};

// Their positions in the statement (-1 when absent), found once per statement, so that
// a row's read looks none of them up.
class Cols {
 public:
  explicit Cols(const sqlite::Statement& s) {
    pos_.fill(-1);
    const int n = s.columnCount();
    for (int i = 0; i < n; ++i) {
      const char* label = sqlite3_column_name(s.handle(), i);
      for (size_t c = 0; label && c < kColNames.size(); ++c)
        if (pos_[c] < 0 && std::strcmp(label, kColNames[c]) == 0) pos_[c] = i;
    }
  }
  int at(Col c) const { return pos_[size_t(c)]; }

 private:
  std::array<int, size_t(Col::count)> pos_;
};

std::optional<qint64> optI64(const sqlite::Statement& s, int c) { return c < 0 ? std::nullopt : s.optI64(c); }
qint64 i64Or0(const sqlite::Statement& s, int c) { return c < 0 || s.isNull(c) ? 0 : s.i64(c); }
std::optional<QString> optText(const sqlite::Statement& s, int c) { return c < 0 ? std::nullopt : s.optText(c); }
std::optional<QDateTime> optTime(const sqlite::Statement& s, int c) {
  if (c < 0 || s.isNull(c)) return std::nullopt;
  return fromUnixSeconds(s.i64(c));
}

const QString& khataCols() {
  static const QString cols = sql::prefixedColumns(db::KhatasTable::definition(), QStringLiteral("khatas"), QStringLiteral("k"));
  return cols;
}
const QString& partyCols() {
  static const QString cols = sql::prefixedColumns(db::PartiesTable::definition(), QStringLiteral("parties"), QStringLiteral("p"));
  return cols;
}

// Reads every row of the statement as a board item (khata "k.", party "p." and the
// named extra columns present), then lets finish() complete it from the row.
template <typename Finish>
QList<KhataBoardItem> readItems(sqlite::Connection& c, const Sql& q, Finish&& finish) {
  return query::detail::withStatement(
      c, q.text,
      [&finish](sqlite::Statement& s) {
        QList<KhataBoardItem> out;
        if (!s.step()) return out;
        db::KhatasTable::Reader kr(s, QStringLiteral("k"));
        db::PartiesTable::Reader pr(s, QStringLiteral("p"));
        const Cols cols(s);
        do {
          KhataBoardItem it{kr.read(), pr.read()};
          it.itemNote = optText(s, cols.at(Col::itemNote));
          it.effectiveDue = optTime(s, cols.at(Col::effectiveDue));
          it.isInstallment = i64Or0(s, cols.at(Col::isInstallment)) != 0;
          finish(it, s, cols);
          out.append(std::move(it));
        } while (s.step());
        return out;
      },
      q.binds());
}

// The board's orders that khata_cache keeps an index for (core/db/khata_cache.h) walk
// that index in order, each khata and its party read by id, and stop at the page's last
// row: a page reads about as many khatas as it shows instead of sorting every khata the
// filter passes. The orders are the board's own (khataOrder): a due date of none is
// kept as the largest number, NULL sorts last in a descending order, and the kept
// opening time is the khata's own.
std::optional<Sql> keptOrderPage(const QString& sort, const Sql& where, const QString& limitText) {
  QString order;
  if (sort == QLatin1String("mostOverdue")) order = QStringLiteral("pk.due_order ASC, khatas.balance_paisa DESC, khatas.id DESC");
  else if (sort == QLatin1String("latestEntry"))
    order = QStringLiteral("pk.last_entry_date DESC, pk.last_entry_at DESC, pk.opened_at DESC, khatas.id DESC");
  else return std::nullopt;
  return Sql("SELECT khatas.id FROM khata_cache pk CROSS JOIN khatas ON khatas.id = pk.khata_id INNER JOIN parties "
             "ON parties.id = khatas.party_id WHERE ") +
         where + Sql(QStringLiteral(" ORDER BY ") + order + limitText);
}

// One khata of the page by most late amount, with what orders it.
struct LateRow {
  QByteArray id;  // as SQLite compares it (bytes)
  qint64 late = 0;
  qint64 due = 0;  // khata_cache.due_order
};
bool lateBefore(const LateRow& a, const LateRow& b) {
  if (a.late != b.late) return a.late > b.late;
  if (a.due != b.due) return a.due < b.due;
  return a.id > b.id;
}

// The page by most late amount (late amount down, due date up with none last, id down).
// What is late depends on the day, so no kept order serves it; instead the khatas fall
// in three parts, each read in its own order up to the page's end and merged:
//  - the khatas without installments that are late, whose late amount is their
//    balance: read off the business's khatas by balance, from the largest;
//  - the installment khatas, each with its late installments summed: only those whose
//    unpaid installments (kept, the most that can be late) reach the last late amount
//    of the first part's page, when that part fills the page;
//  - the khatas without installments that are not late (amount 0), by their kept due
//    order, read only when the first two do not fill the page with late ones.
QStringList mostLatePage(sqlite::Connection& c, const Sql& where, qint64 today, int limit, int offset) {
  const qint64 want = qint64(limit) + std::max(0, offset);
  if (limit <= 0) return {};
  const QString lim = QStringLiteral(" LIMIT ") + QString::number(want);
  const Sql keptFrom("FROM khata_cache pk CROSS JOIN khatas ON khatas.id = pk.khata_id INNER JOIN parties ON parties.id = khatas.party_id "
                     "WHERE ");
  auto read = [&c](const Sql& q) {
    return sql::mapped<LateRow>(c, q, [](const sqlite::Statement& s) { return LateRow{s.text(0).toUtf8(), s.i64(1), s.i64(2)}; });
  };
  QList<LateRow> rows = read(Sql("SELECT khatas.id, khatas.balance_paisa, pk.due_order FROM khatas INNER JOIN parties ON parties.id = "
                                 "khatas.party_id INNER JOIN khata_cache pk ON pk.khata_id = khatas.id WHERE pk.is_installment = 0 "
                                 "AND khatas.balance_paisa > 0 AND khatas.due_date < ? AND ",
                                 {today}) +
                             where + Sql(QStringLiteral(" ORDER BY khatas.balance_paisa DESC, pk.due_order ASC, khatas.id DESC") + lim));
  const qint64 reach = rows.size() >= want ? rows.last().late : 0;
  rows += read(Sql("SELECT khatas.id, ") + khLateAmount(today) + Sql(" AS late, pk.due_order ") + keptFrom +
               Sql("pk.is_installment = 1 AND pk.installment_unpaid >= ? AND ", {reach}) + where +
               Sql(QStringLiteral(" ORDER BY late DESC, pk.due_order ASC, khatas.id DESC") + lim));
  std::sort(rows.begin(), rows.end(), lateBefore);
  if (rows.size() > want) rows.resize(want);
  const auto late = std::count_if(rows.begin(), rows.end(), [](const LateRow& r) { return r.late > 0; });
  if (late < want) {
    rows += read(Sql("SELECT khatas.id, 0, pk.due_order ") + keptFrom +
                 Sql("pk.is_installment = 0 AND NOT (khatas.balance_paisa > 0 AND khatas.due_date IS NOT NULL AND khatas.due_date < ?) AND ",
                     {today}) +
                 where + Sql(QStringLiteral(" ORDER BY pk.due_order ASC, khatas.id DESC LIMIT ") + QString::number(want - late)));
    std::sort(rows.begin(), rows.end(), lateBefore);
    if (rows.size() > want) rows.resize(want);
  }
  QStringList ids;
  for (qsizetype i = std::max(0, offset); i < rows.size(); ++i) ids << QString::fromUtf8(rows.at(i).id);
  return ids;
}

std::optional<qint64> dayOpt(const std::optional<QDateTime>& t) {
  return t ? std::optional<qint64>(sql::dayStart(*t)) : std::nullopt;
}
std::optional<qint64> nextDayOpt(const std::optional<QDateTime>& t) {
  return t ? std::optional<qint64>(sql::nextDayStart(*t)) : std::nullopt;
}

}  // namespace

std::optional<qint64> KhataBoardItem::daysOverdue(const QDateTime& day) const {
  if (!effectiveDue || khata.balancePaisa() < 1) return std::nullopt;
  return effectiveDue->toLocalTime().date().daysTo(day.toLocalTime().date());
}

// ---- filter and order ----

Sql RedesignHomeQueries::khataTextMatch(const QString& text, bool includeOwnerFields) {
  const QString t = text.startsWith(QLatin1Char('#')) ? text.mid(1) : text;
  if (t.isEmpty()) return Sql("1");
  const QString p = QLatin1Char('%') + t + QLatin1Char('%');
  // The matches in other tables are sets read once per statement (not one probe per
  // khata). The item note is the first sale's note: finding it sorts the khata's
  // entries, so only khatas with some sale note holding the text (read from a
  // covering index) are asked for it.
  Sql out = Sql("(") + khNoLabel() + Sql(" LIKE ? OR khatas.name LIKE ? OR khatas.description LIKE ? OR ", {p, p, p}) +
            Sql("(khatas.id IN (SELECT tne.khata_id FROM entries tne WHERE tne.deleted_at IS NULL AND tne.type = 'gave' "
                "AND tne.note LIKE ?) AND ",
                {p}) +
            khItemNote() + Sql(" LIKE ?)", {p});
  out += Sql(" OR khatas.id IN (SELECT gkg.khata_id FROM khata_guarantors gkg JOIN parties gp ON gp.id = gkg.guarantor_party_id "
             "WHERE gkg.deleted_at IS NULL AND gp.deleted_at IS NULL AND (gp.name LIKE ? OR gp.id IN (SELECT gpp.party_id FROM "
             "party_phones gpp WHERE gpp.deleted_at IS NULL AND gpp.phone LIKE ?)))",
             {p, p});
  if (includeOwnerFields) {
    out += Sql(" OR khatas.party_id IN (SELECT mpp.party_id FROM party_phones mpp WHERE mpp.deleted_at IS NULL AND mpp.phone LIKE ?)",
               {p});
    out += Sql(" OR khatas.party_id IN (SELECT mcf.party_id FROM custom_field_values mcf WHERE mcf.deleted_at IS NULL "
               "AND mcf.value LIKE ?)",
               {p});
  }
  return out + Sql(")");
}

Sql RedesignHomeQueries::khataBoardWhere(const QString& businessId, const std::optional<QString>& memberUserId,
                                         const KhataBoardOptions& o, const QDateTime& asOf) {
  const qint64 today = sql::dayStart(asOf);
  auto day = [&asOf](int n) { return sql::dayStartPlus(asOf, n); };
  const Sql e = khEffectiveDue();
  QList<Sql> w;
  w << Sql("khatas.business_id = ? AND khatas.deleted_at IS NULL AND parties.deleted_at IS NULL AND NOT (parties.kind = 'supplier')",
           {businessId});
  if (memberUserId) w << assignedOnly(QStringLiteral("parties.id"), memberUserId);
  if (o.status == QLatin1String("owing")) w << Sql("khatas.balance_paisa > 0");
  else if (o.status == QLatin1String("advance")) w << Sql("khatas.balance_paisa < 0");
  else if (o.status == QLatin1String("settled")) w << Sql("khatas.balance_paisa = 0");
  if (o.hideSettled && o.status != QLatin1String("settled")) w << Sql("khatas.balance_paisa <> 0");

  const Sql owing("khatas.balance_paisa > 0");
  auto between = [&e](std::optional<qint64> lo, std::optional<qint64> hi) {
    QList<Sql> parts;
    if (lo) parts << Sql("?", {*lo}) + Sql(" <= ") + e;
    if (hi) parts << e + Sql(" < ?", {*hi});
    return sql::allOf(parts);
  };
  const QString& d = o.due;
  if (d == QLatin1String("overdue")) w << owing << between(std::nullopt, today);
  else if (d == QLatin1String("today")) w << owing << between(today, day(1));
  else if (d == QLatin1String("soon")) w << owing << between(day(1), day(8));
  else if (d == QLatin1String("late")) w << owing << between(day(-7), today);
  else if (d == QLatin1String("veryLate")) w << owing << between(day(-30), day(-7));
  else if (d == QLatin1String("overMonth")) w << owing << between(std::nullopt, day(-30));
  else if (d == QLatin1String("over2Months")) w << owing << between(std::nullopt, day(-60));
  else if (d == QLatin1String("over3Months")) w << owing << between(std::nullopt, day(-90));
  else if (d == QLatin1String("noDue")) w << owing << e + Sql(" IS NULL");
  else if (d == QLatin1String("calls")) {
    const QDateTime through = o.callsThrough.value_or(asOf);
    const qint64 t = sql::dayStart(through);
    const qint64 end = sql::nextDayStart(through);
    Sql due;
    if (o.callsHideLate && t >= today) due = khDueInWindow(today, end);
    else if (o.callsIncludeNoDue) due = Sql("(") + e + Sql(" < ?", {end}) + Sql(" OR ") + e + Sql(" IS NULL)");
    else due = e + Sql(" < ?", {end});
    const qint64 cutoff = t > today ? end : toUnixSeconds(asOf);
    const Sql n = khNextCallAt();
    if (o.callsLaterOnly) w << owing << n + Sql(" IS NOT NULL AND NOT (") + n + Sql(" <= ?)", {cutoff});
    else w << owing << Sql("(") + n + Sql(" <= ?", {cutoff}) + Sql(" OR (") + n + Sql(" IS NULL AND ") + due + Sql("))");
  }
  if (o.dueFrom || o.dueTo) w << khDueInWindow(dayOpt(o.dueFrom), nextDayOpt(o.dueTo));
  const qint64 np = o.noPaymentDays.value_or(0), npMax = o.noPaymentDaysMax.value_or(0);
  if (np > 0 || npMax > 0) {
    const Sql last("COALESCE((SELECT MAX(np_e.entry_date) FROM entries np_e WHERE np_e.khata_id = khatas.id AND np_e.deleted_at IS NULL "
                   "AND np_e.type = 'received'), khatas.opened_at)");
    w << owing;
    if (np > 0) w << last + Sql(" < ?", {day(int(-(np - 1)))});
    if (npMax > 0) w << last + Sql(" >= ?", {day(int(-npMax))});
  }
  if (o.recoveredFrom || o.recoveredTo)
    w << Sql("EXISTS (SELECT 1 FROM entries e WHERE ") + khRecoveredSql(o.recoveredFrom, o.recoveredTo) + Sql(")");
  if (o.saleFrom || o.saleTo) w << khSoldIn(o.saleFrom, o.saleTo);
  if (o.discountOnly) w << khDiscountedIn(o.discountFrom, o.discountTo);
  if (o.type == QLatin1String("installment")) w << khIsInstallment();
  else if (o.type == QLatin1String("fullPay")) w << Sql("NOT ") + khIsInstallment() + Sql(" AND ") + khFullPaidAtOpening();
  else if (o.type == QLatin1String("oneTime")) w << Sql("NOT ") + khIsInstallment() + Sql(" AND NOT ") + khFullPaidAtOpening();
  if (o.openedFrom) w << Sql("khatas.opened_at >= ?", {sql::dayStart(*o.openedFrom)});
  if (o.openedTo) w << Sql("khatas.opened_at < ?", {sql::nextDayStart(*o.openedTo)});
  if (o.khataNoFrom) w << Sql("khatas.khata_no >= ?", {*o.khataNoFrom});
  if (o.khataNoTo) w << Sql("khatas.khata_no <= ?", {*o.khataNoTo});
  if (o.createdBy) w << Sql("khatas.created_by = ?", {*o.createdBy});
  if (o.groupId)
    w << Sql("EXISTS (SELECT 1 FROM khata_group_members gm WHERE gm.khata_id = khatas.id AND gm.group_id = ? AND gm.deleted_at IS NULL)",
             {*o.groupId});
  else if (!o.includeGroupHidden) w << khNotInHiddenKhatas();
  if (!o.query.isEmpty()) {
    const QString p = QLatin1Char('%') + o.query + QLatin1Char('%');
    w << Sql("(parties.name LIKE ? OR parties.whatsapp LIKE ? OR parties.email LIKE ? OR parties.cnic_number LIKE ? "
             "OR parties.address LIKE ? OR parties.profession LIKE ? OR ",
             {p, p, p, p, p, p}) +
             khataTextMatch(o.query) + Sql(")");
  }
  return sql::allOf(w);
}

Sql RedesignHomeQueries::khataOrder(const QString& sort, const QDateTime& asOf) {
  const Sql e = khEffectiveDue();
  if (sort == QLatin1String("oldestOpened")) return Sql("khatas.opened_at ASC, khatas.created_at ASC, khatas.id ASC");
  if (sort == QLatin1String("recentActive")) return Sql("khatas.updated_at DESC, khatas.id DESC");
  if (sort == QLatin1String("mostOverdue")) return e + Sql(" ASC NULLS LAST, khatas.balance_paisa DESC, khatas.id DESC");
  if (sort == QLatin1String("mostLateAmount"))
    return khLateAmount(sql::dayStart(asOf)) + Sql(" DESC, ") + e + Sql(" ASC NULLS LAST, khatas.id DESC");
  if (sort == QLatin1String("highBalance")) return Sql("khatas.balance_paisa DESC, khatas.id DESC");
  if (sort == QLatin1String("lowBalance")) return Sql("khatas.balance_paisa ASC, khatas.id ASC");
  if (sort == QLatin1String("khataNo")) return khNoOrder() + Sql(", khatas.id ASC");
  if (sort == QLatin1String("khataNoDesc")) return khNoOrderDesc() + Sql(", khatas.id DESC");
  if (sort == QLatin1String("name")) return Sql("LOWER(parties.name) ASC, khatas.id ASC");
  if (sort == QLatin1String("nameDesc")) return Sql("LOWER(parties.name) DESC, khatas.id DESC");
  if (sort == QLatin1String("latestEntry"))
    return khLastEntry() + Sql(" DESC NULLS LAST, ") + khLastEntryAt() + Sql(" DESC NULLS LAST, khatas.opened_at DESC, khatas.id DESC");
  return Sql("khatas.opened_at DESC, khatas.created_at DESC, khatas.id DESC");
}

// ---- board ----

QList<KhataBoardItem> RedesignHomeQueries::khataBoard(const QString& businessId, const std::optional<QString>& memberUserId, int limit,
                                                      const QString& search, const KhataBoardOptions& options, int offset,
                                                      const QStringList* onlyIds) {
  return khataBoardOn(db_.connection(), businessId, memberUserId, limit, search, options, offset, onlyIds);
}

QList<KhataBoardItem> RedesignHomeQueries::khataBoardOn(sqlite::Connection& conn, const QString& businessId,
                                                        const std::optional<QString>& memberUserId, int limit, const QString& search,
                                                        const KhataBoardOptions& options, int offset, const QStringList* onlyIds) {
  KhataBoardOptions o = options;
  o.query = search;
  const QDateTime asOf = o.asOf.value_or(now());
  const qint64 today = sql::dayStart(asOf);
  const bool window = o.dueFrom || o.dueTo;
  const bool dueActive = o.dueActive && !window;
  Sql cols = Sql(QStringLiteral("SELECT ") + khataCols() + QStringLiteral(", ") + partyCols() + QStringLiteral(", ")) + khItemNote() +
             Sql(" AS item_note, ") + khEffectiveDue() + Sql(" AS effective_due, ") + khIsInstallment() + Sql(" AS is_installment");
  if (!search.isEmpty())
    cols += Sql(", (SELECT bpp.phone FROM party_phones bpp WHERE bpp.party_id = khatas.party_id AND bpp.deleted_at IS NULL "
                "AND bpp.phone LIKE ? LIMIT 1) AS matched_phone",
                {QLatin1Char('%') + search + QLatin1Char('%')});
  if (o.recoveredFrom || o.recoveredTo)
    cols += Sql(", ") + khRecoveredSum(o.recoveredFrom, o.recoveredTo) + Sql(" AS recovered, ") +
            khNormalRecoveredSql(o.recoveredFrom, o.recoveredTo) + Sql(" AS recovered_normal");
  if (o.saleFrom || o.saleTo) cols += Sql(", ") + khSalePaisa(o.saleFrom, o.saleTo) + Sql(" AS sale_paisa");
  if (o.discountOnly) cols += Sql(", ") + khDiscountPaisa(o.discountFrom, o.discountTo) + Sql(" AS discount_paisa");
  if (dueActive)
    cols += Sql(", ") + khInstallmentOverdue(today) + Sql(" AS overdue_inst, ") + khNextDueAmount() + Sql(" AS next_due");
  if (window) {
    const auto lo = dayOpt(o.dueFrom), hi = nextDayOpt(o.dueTo);
    cols += Sql(", ") + khInstallmentDueSum(lo, hi) + Sql(" AS window_due, ") + khInstallmentDueMin(lo, hi) + Sql(" AS window_first");
  }
  Sql order;
  if (!search.isEmpty()) {
    const QString p = QLatin1Char('%') + search + QLatin1Char('%');
    order += Sql("(CAST(khatas.khata_no AS TEXT) LIKE ? OR ", {p}) + khNoLabel() + Sql(" LIKE ?) DESC, ", {p});
  }
  order += khataOrder(o.sort, asOf);
  // The page's khatas are chosen first (filter, order, limit), and only then are the
  // descriptive columns computed, for the page's rows alone: a sort would otherwise
  // compute every column of every khata of the business before keeping the first page.
  if (onlyIds && onlyIds->isEmpty()) return {};
  // A long id list is read in parts, so no statement binds more than a few hundred
  // values; the list is in the board's order, so the parts follow one another.
  constexpr int kIdsPerRead = 500;
  if (onlyIds && onlyIds->size() > kIdsPerRead) {
    QList<KhataBoardItem> out;
    for (qsizetype at = 0; at < onlyIds->size(); at += kIdsPerRead) {
      const QStringList part = onlyIds->mid(at, kIdsPerRead);
      out.append(khataBoardOn(conn, businessId, memberUserId, limit, search, options, 0, &part));
    }
    return out;
  }
  // By most late amount, the page's ids are picked first (the amount depends on the day).
  if (!onlyIds && search.isEmpty() && o.sort == QLatin1String("mostLateAmount")) {
    const QStringList ids = mostLatePage(conn, khataBoardWhere(businessId, memberUserId, o, asOf), today, std::max(0, limit), offset);
    if (ids.isEmpty()) return {};
    return khataBoardOn(conn, businessId, memberUserId, limit, search, options, 0, &ids);
  }
  // The row limit is a number of this program, written as a literal: SQLite keeps only
  // the first rows of the sort when it knows the limit while planning.
  const QString limitText = QStringLiteral(" LIMIT ") + QString::number(std::max(0, limit)) +
                            (offset > 0 ? QStringLiteral(" OFFSET ") + QString::number(offset) : QString());
  Sql page;
  if (onlyIds) {
    page = Sql(QStringList(onlyIds->size(), QStringLiteral("?")).join(u','), QVariantList(onlyIds->begin(), onlyIds->end()));
  } else {
    const Sql where = khataBoardWhere(businessId, memberUserId, o, asOf);
    const std::optional<Sql> kept = search.isEmpty() ? keptOrderPage(o.sort, where, limitText) : std::nullopt;
    page = kept ? *kept
                : Sql("SELECT khatas.id FROM khatas INNER JOIN parties ON parties.id = khatas.party_id WHERE ") + where + Sql(" ORDER BY ") +
                      order + Sql(limitText);
  }
  const Sql q = cols + Sql(" FROM khatas INNER JOIN parties ON parties.id = khatas.party_id WHERE khatas.id IN (") + page +
                Sql(") ORDER BY ") + order;
  return readItems(conn, q, [&](KhataBoardItem& it, const sqlite::Statement& s, const Cols& c) {
    it.matchedPhone = optText(s, c.at(Col::matchedPhone));
    it.recoveredPaisa = i64Or0(s, c.at(Col::recovered));
    it.recoveredNormalPaisa = i64Or0(s, c.at(Col::recoveredNormal));
    it.recoveredAdvancePaisa = std::max<qint64>(0, it.recoveredPaisa - it.recoveredNormalPaisa);
    it.salePaisa = i64Or0(s, c.at(Col::salePaisa));
    it.discountPaisa = i64Or0(s, c.at(Col::discountPaisa));
    const qint64 balance = it.khata.balancePaisa();
    if (window) {
      if (it.isInstallment) {
        if (auto first = optTime(s, c.at(Col::windowFirst))) it.effectiveDue = first;
        it.dueAmountPaisa = i64Or0(s, c.at(Col::windowDue));
      } else {
        it.dueAmountPaisa = balance >= 1 ? balance : 0;
      }
    } else if (dueActive) {
      if (it.isInstallment) it.overduePaisa = i64Or0(s, c.at(Col::overdueInst));
      else if (balance >= 1 && it.khata.dueDate() && toUnixSeconds(*it.khata.dueDate()) < today) it.overduePaisa = balance;
      it.dueAmountPaisa = i64Or0(s, c.at(Col::nextDue));
    }
  });
}

QStringList RedesignHomeQueries::khataBoardIds(const QString& businessId, const std::optional<QString>& memberUserId,
                                               const QString& search, const KhataBoardOptions& options) {
  return khataBoardIdsOn(db_.connection(), businessId, memberUserId, search, options);
}

QStringList RedesignHomeQueries::khataBoardIdsOn(sqlite::Connection& c, const QString& businessId,
                                                 const std::optional<QString>& memberUserId, const QString& search,
                                                 const KhataBoardOptions& options) {
  KhataBoardOptions o = options;
  o.query = search;
  const QDateTime asOf = o.asOf.value_or(now());
  Sql order;
  if (!search.isEmpty()) {
    const QString p = QLatin1Char('%') + search + QLatin1Char('%');
    order += Sql("(CAST(khatas.khata_no AS TEXT) LIKE ? OR ", {p}) + khNoLabel() + Sql(" LIKE ?) DESC, ", {p});
  }
  order += khataOrder(o.sort, asOf);
  const Sql q = Sql("SELECT khatas.id FROM khatas INNER JOIN parties ON parties.id = khatas.party_id WHERE ") +
                khataBoardWhere(businessId, memberUserId, o, asOf) + Sql(" ORDER BY ") + order;
  return query::detail::withStatement(
      c, q.text,
      [](sqlite::Statement& s) {
        QStringList out;
        while (s.step()) out.append(s.text(0));
        return out;
      },
      q.binds());
}

std::shared_ptr<BackgroundWatch<QList<KhataBoardItem>>> RedesignHomeQueries::watchKhataBoard(const QString& businessId,
                                                                                             const std::optional<QString>& memberUserId,
                                                                                             int limit, const QString& search,
                                                                                             KhataBoardOptions options) {
  if (!options.asOf) options.asOf = now();  // fixed when the read is built
  return db_.watchInBackground<QList<KhataBoardItem>>([businessId, memberUserId, limit, search, options](sqlite::Connection& c) {
    return khataBoardOn(c, businessId, memberUserId, limit, search, options);
  });
}

namespace {
Sql itemSelect() {
  return Sql(QStringLiteral("SELECT ") + khataCols() + QStringLiteral(", ") + partyCols() + QStringLiteral(", ")) + khItemNote() +
         Sql(" AS item_note, ") + khEffectiveDue() + Sql(" AS effective_due, ") + khIsInstallment() +
         Sql(" AS is_installment FROM khatas INNER JOIN parties ON parties.id = khatas.party_id WHERE ");
}
auto noFinish = [](KhataBoardItem&, const sqlite::Statement&, const Cols&) {};
}  // namespace

std::optional<KhataBoardItem> RedesignHomeQueries::khataBoardItemById(const QString& khataId, const std::optional<QString>& memberUserId,
                                                                      const QString& businessId) {
  const Sql q = itemSelect() +
                Sql("khatas.id = ? AND khatas.business_id = ? AND khatas.deleted_at IS NULL AND parties.deleted_at IS NULL "
                    "AND NOT (parties.kind = 'supplier') AND ",
                    {khataId, businessId}) +
                khNotInHiddenGroup() + Sql(" AND ") + assignedOnly(QStringLiteral("parties.id"), memberUserId) + Sql(" LIMIT 1");
  const auto items = readItems(db_.connection(), q, noFinish);
  if (items.isEmpty()) return std::nullopt;
  return items.first();
}

// ---- summary and rate ----

namespace {

// The summary from its statement's columns: count, balance, owed, the installments due
// before today, the plain late balances, given, sale, paid, forgiven, recovered, recovered
// normally, sale and discount of their windows, and the installments and plain balances
// due in the due window.
KhataBoardSummary summaryOf(const sqlite::Statement& s) {
  auto a = [&s](int i) { return s.isNull(i - 1) ? qint64(0) : s.i64(i - 1); };
  KhataBoardSummary r;
  r.khataCount = a(1);
  r.balancePaisa = a(2);
  r.owedPaisa = a(3);
  r.overduePaisa = a(4) + a(5);
  r.soldPaisa = a(7);
  r.paidPaisa = a(8);
  r.installmentProfitPaisa = a(6) - a(7);
  r.forgivenPaisa = a(9);
  r.advancePaisa = a(3) - a(2);
  r.oldEntriesPaisa = a(2) + a(8) + a(9) - a(6);
  r.recoveredPaisa = a(10);
  r.recoveredNormalPaisa = a(11);
  r.recoveredAdvancePaisa = std::max<qint64>(0, a(10) - a(11));
  r.salePaisa = a(12);
  r.discountPaisa = a(13);
  r.dueInWindowPaisa = a(14) + a(15);
  return r;
}

// The options choose every counted khata of the business, the settled ones left out or
// not, and ask for no window figure: the business's kept board totals
// (core/db/board_totals.h) hold the summary.
bool wholeBusiness(const KhataBoardOptions& o) {
  auto isDefault = [](const QString& v, const char* all) { return v.isEmpty() || v == QLatin1String(all); };
  return isDefault(o.status, "all") && isDefault(o.due, "any") && isDefault(o.type, "any") && !o.dueFrom && !o.dueTo &&
         o.noPaymentDays.value_or(0) <= 0 && o.noPaymentDaysMax.value_or(0) <= 0 && !o.recoveredFrom && !o.recoveredTo &&
         !o.saleFrom && !o.saleTo && !o.discountOnly && !o.openedFrom && !o.openedTo && !o.khataNoFrom && !o.khataNoTo &&
         !o.createdBy && o.query.isEmpty();
}

// The summary of the whole business off its kept rows: what fell due before today is the
// rows whose day is before it, so the figure moves with the date.
KhataBoardSummary keptSummary(sqlite::Connection& c, const QString& businessId, bool hideSettled, qint64 today) {
  const QString settled = hideSettled ? QStringLiteral(" AND settled = 0") : QString();
  const QString text = QStringLiteral(
                           "SELECT SUM(khatas), SUM(balance_paisa), SUM(owed_paisa), (SELECT SUM(unpaid_paisa) FROM "
                           "board_installment_totals WHERE business_id = ?1%1 AND due_date < ?2), SUM(balance_paisa) FILTER "
                           "(WHERE late_from < ?2), SUM(given_paisa), SUM(sale_paisa), SUM(paid_paisa), SUM(forgiven_paisa), "
                           "0, 0, 0, 0, 0, 0 FROM board_totals WHERE business_id = ?1%1")
                           .arg(settled);
  return query::queryMapped<KhataBoardSummary>(c, text, summaryOf, businessId, today).value(0);
}

}  // namespace

KhataBoardSummary RedesignHomeQueries::khataBoardSummary(const QString& businessId, const std::optional<QString>& memberUserId,
                                                         const std::optional<QString>& groupId, const KhataBoardOptions& options) {
  return khataBoardSummaryOn(db_.connection(), businessId, memberUserId, groupId, options, options.asOf.value_or(now()));
}

KhataBoardSummary RedesignHomeQueries::khataBoardSummaryOn(sqlite::Connection& c, const QString& businessId,
                                                           const std::optional<QString>& memberUserId,
                                                           const std::optional<QString>& groupId, const KhataBoardOptions& options,
                                                           const QDateTime& asOf) {
  KhataBoardOptions o = options;
  o.groupId = groupId;
  o.dueActive = false;
  o.includeGroupHidden = false;
  const qint64 today = sql::dayStart(asOf);
  if (!memberUserId && !groupId && wholeBusiness(o)) return keptSummary(c, businessId, o.hideSettled, today);
  const bool recovered = o.recoveredFrom || o.recoveredTo;
  const bool window = o.dueFrom || o.dueTo;
  // Each khata's kept totals (core/db/khata_cache.h) are joined once (kc), rather than
  // looked up once per figure; a khata without its row adds nothing, as it has no entries.
  Sql q = Sql("SELECT COUNT(khatas.id), SUM(khatas.balance_paisa), SUM(khatas.balance_paisa) FILTER (WHERE khatas.balance_paisa > 0), "
              "SUM(CASE WHEN kc.installment_due < ? THEN ",
              {today}) +
          khInstallmentOverdue(today) +
          Sql(" ELSE 0 END), SUM(khatas.balance_paisa) FILTER (WHERE khatas.balance_paisa > 0 AND NOT COALESCE(kc.is_installment, 0) "
              "AND khatas.due_date < ?), SUM(kc.given_paisa), SUM(kc.sale_paisa), SUM(kc.paid_paisa), SUM(kc.forgiven_paisa), ",
              {today});
  if (recovered)
    q += Sql("SUM(") + khRecoveredSum(o.recoveredFrom, o.recoveredTo) + Sql("), SUM(") +
         khNormalRecoveredSql(o.recoveredFrom, o.recoveredTo) + Sql("), ");
  else q += Sql("0, 0, ");
  q += (o.saleFrom || o.saleTo) ? Sql("SUM(") + khSalePaisa(o.saleFrom, o.saleTo) + Sql("), ") : Sql("0, ");
  q += o.discountOnly ? Sql("SUM(") + khDiscountPaisa(o.discountFrom, o.discountTo) + Sql("), ") : Sql("0, ");
  if (window) {
    const auto lo = dayOpt(o.dueFrom), hi = nextDayOpt(o.dueTo);
    Sql plain = Sql("SUM(khatas.balance_paisa) FILTER (WHERE khatas.balance_paisa > 0 AND NOT ") + khIsInstallment() +
                Sql(" AND khatas.due_date IS NOT NULL");
    if (lo) plain += Sql(" AND khatas.due_date >= ?", {*lo});
    if (hi) plain += Sql(" AND khatas.due_date < ?", {*hi});
    q += Sql("SUM(") + khInstallmentDueSum(lo, hi) + Sql("), ") + plain + Sql(")");
  } else {
    q += Sql("0, 0");
  }
  q += Sql(" FROM khatas INNER JOIN parties ON parties.id = khatas.party_id LEFT JOIN khata_cache kc ON kc.khata_id = khatas.id WHERE ") +
       khataBoardWhere(businessId, memberUserId, o, asOf);
  return sql::mapped<KhataBoardSummary>(c, q, summaryOf).value(0);
}

std::shared_ptr<BackgroundWatch<KhataBoardSummary>> RedesignHomeQueries::watchKhataBoardSummary(
    const QString& businessId, const std::optional<QString>& memberUserId, const std::optional<QString>& groupId,
    KhataBoardOptions options) {
  const QDateTime asOf = options.asOf.value_or(now());  // fixed when the read is built
  return db_.watchInBackground<KhataBoardSummary>([businessId, memberUserId, groupId, options, asOf](sqlite::Connection& c) {
    return khataBoardSummaryOn(c, businessId, memberUserId, groupId, options, asOf);
  });
}

qint64 RedesignHomeQueries::recoveryRate(const QString& businessId, const RecoveryRateArgs& a) {
  return recoveryRateOn(db_.connection(), businessId, a);
}

qint64 RedesignHomeQueries::recoveryRateOn(sqlite::Connection& c, const QString& businessId, const RecoveryRateArgs& a) {
  KhataBoardOptions o;
  o.callsHideLate = a.callsHideLate;
  o.callsIncludeNoDue = a.callsIncludeNoDue;
  o.callsLaterOnly = a.callsLaterOnly;
  o.callsThrough = a.callsThrough;
  o.createdBy = a.createdBy;
  o.due = a.due;
  o.groupId = a.groupId;
  o.hideSettled = a.hideSettled;
  o.khataNoFrom = a.khataNoFrom;
  o.khataNoTo = a.khataNoTo;
  o.query = a.query;
  o.status = a.status;
  o.type = a.type;
  const Sql q = Sql("SELECT SUM(") + khWasDueSql(a.firstDay, a.lastDay, a.atLeastScheduled) +
                Sql(") FROM khatas INNER JOIN parties ON parties.id = khatas.party_id WHERE ") +
                khataBoardWhere(businessId, a.memberUserId, o, a.asOf);
  return sql::scalar<qint64>(c, q);
}

std::shared_ptr<BackgroundWatch<qint64>> RedesignHomeQueries::watchRecoveryRate(const QString& businessId,
                                                                               const RecoveryRateArgs& args) {
  return db_.watchInBackground<qint64>([businessId, args](sqlite::Connection& c) { return recoveryRateOn(c, businessId, args); });
}

QList<KhataBoardItem> RedesignHomeQueries::getKhataBoardForExport(const QString& businessId, const std::optional<QString>& memberUserId,
                                                                  const std::optional<QString>& groupId, KhataBoardOptions o,
                                                                  bool withRecovered) {
  if (!o.asOf) o.asOf = now();
  return getKhataBoardForExportOn(db_.connection(), businessId, memberUserId, groupId, std::move(o), withRecovered);
}

QList<KhataBoardItem> RedesignHomeQueries::getKhataBoardForExportOn(sqlite::Connection& conn, const QString& businessId,
                                                                    const std::optional<QString>& memberUserId,
                                                                    const std::optional<QString>& groupId, KhataBoardOptions o,
                                                                    bool withRecovered) {
  o.groupId = groupId;
  o.includeGroupHidden = false;
  const QDateTime asOf = o.asOf.value_or(now());
  Sql q = Sql(QStringLiteral("SELECT ") + khataCols() + QStringLiteral(", ") + partyCols() + QStringLiteral(", ")) + khItemNote() +
          Sql(" AS item_note, ") + khEffectiveDue() + Sql(" AS effective_due, ") + khIsInstallment() + Sql(" AS is_installment, ") +
          khLastEntry() + Sql(" AS last_entry, ") + khPhones() + Sql(" AS phones, ") + khTotalGiven() + Sql(" AS total_given, ") +
          khTotalPaid() + Sql(" AS total_paid, ") + khFullPaidAtOpening() + Sql(" AS paid_at_opening");
  if (withRecovered)
    q += Sql(", ") + khRecoveredSum(o.recoveredFrom, o.recoveredTo) + Sql(" AS recovered, ") +
         khNormalRecoveredSql(o.recoveredFrom, o.recoveredTo) + Sql(" AS recovered_normal");
  q += Sql(" FROM khatas INNER JOIN parties ON parties.id = khatas.party_id WHERE ") + khataBoardWhere(businessId, memberUserId, o, asOf) +
       Sql(" ORDER BY ") + khataOrder(o.sort, asOf);
  return readItems(conn, q, [](KhataBoardItem& it, const sqlite::Statement& s, const Cols& c) {
    it.paidAtOpening = i64Or0(s, c.at(Col::paidAtOpening)) != 0;
    it.lastEntryDate = optTime(s, c.at(Col::lastEntry));
    it.phones = optText(s, c.at(Col::phones));
    it.totalGivenPaisa = optI64(s, c.at(Col::totalGiven));
    it.totalPaidPaisa = optI64(s, c.at(Col::totalPaid));
    it.recoveredPaisa = i64Or0(s, c.at(Col::recovered));
    it.recoveredNormalPaisa = i64Or0(s, c.at(Col::recoveredNormal));
    it.recoveredAdvancePaisa = std::max<qint64>(0, it.recoveredPaisa - it.recoveredNormalPaisa);
  });
}

// ---- needs attention ----

AttentionItem AttentionItem::merge(qint64 amount, const QDateTime& d, bool call) const {
  AttentionItem out = *this;
  out.owedPaisa += amount;
  if (isCall && !call) out.date = d;
  else if (!isCall && call) out.date = date;
  else out.date = std::min(date, d);
  out.isCall = isCall && call;
  return out;
}

// The effective due date of the needs-attention reads off the khata's row of the totals
// table (alias nkc): the list names it three times, and each scalar read of the table
// was a search of its own for every khata of the business. The list of what is due
// walks the table's due order (core/db/khata_cache.h), earliest first, and stops at its
// last row; "today" holds khatas called for today whatever their due date, and the
// count counts every khata due, so those walk the business's khatas.
namespace {
QString attentionDue(const QString& k) { return QStringLiteral("COALESCE(nkc.installment_due, %1.due_date)").arg(k); }
QString attentionFrom(const QString& k, bool walkDueOrder) {
  if (!walkDueOrder) return QStringLiteral(" FROM khatas %1 LEFT JOIN khata_cache nkc ON nkc.khata_id = %1.id").arg(k);
  return QStringLiteral(" FROM khata_cache nkc CROSS JOIN khatas %1 ON %1.id = nkc.khata_id").arg(k);
}
}  // namespace

QList<AttentionItem> RedesignHomeQueries::needsAttentionOn(sqlite::Connection& c, const NeedsAttentionArgs& a) {
  const qint64 asOf = toUnixSeconds(a.asOf), cut = toUnixSeconds(a.callCutoff), today = sql::dayStart(a.asOf);
  const Sql e(attentionDue(QStringLiteral("khatas"))), n = khNextCallAt();
  Sql bucket;
  if (a.bucket == QLatin1String("today"))
    bucket = Sql("(") + n + Sql(" <= ? OR (", {cut}) + n + Sql(" IS NULL AND ") + e + Sql(" IS NOT NULL AND ? <= ", {today}) + e +
             Sql(" AND ") + e + Sql(" <= ?))", {asOf});
  else if (a.bucket == QLatin1String("overdue")) bucket = e + Sql(" IS NOT NULL AND ") + e + Sql(" < ?", {today});
  else bucket = e + Sql(" IS NOT NULL AND ") + e + Sql(" <= ?", {asOf});
  const Sql q = Sql("SELECT khatas.party_id, parties.name, khatas.balance_paisa, ") + e + Sql(" AS e, ") + n +
                Sql(QStringLiteral(" AS n") + attentionFrom(QStringLiteral("khatas"), a.bucket != QLatin1String("today")) +
                    QStringLiteral(" INNER JOIN parties ON parties.id = khatas.party_id WHERE khatas.business_id = ? "
                                   "AND khatas.deleted_at IS NULL AND khatas.balance_paisa > 0 AND parties.deleted_at IS NULL "
                                   "AND parties.kind <> 'supplier' AND "),
                    {a.businessId}) +
                khNotInHiddenKhatas() + Sql(" AND ") + bucket +
                Sql(" AND NOT EXISTS (SELECT 1 FROM home_snoozes hs WHERE hs.business_id = ? AND hs.party_id = khatas.party_id "
                    "AND hs.until > ?) AND ",
                    {a.businessId, cut}) +
                assignedOnly(QStringLiteral("parties.id"), a.memberUserId) + Sql(" ORDER BY nkc.due_order ASC LIMIT 200");
  struct Row {
    QString party, name;
    qint64 balance;
    std::optional<qint64> e, n;
  };
  const auto rows = sql::mapped<Row>(c, q, [](const sqlite::Statement& s) {
    return Row{s.text(0), s.text(1), s.i64(2), s.optI64(3), s.optI64(4)};
  });
  QHash<QString, AttentionItem> byParty;
  QStringList order;
  // Due dates are days shared by many khatas: each one's local midnight is worked out once.
  QHash<qint64, QDateTime> midnights;
  for (const Row& r : rows) {
    const bool call = !r.e || *r.e > asOf;
    const qint64 when = call ? r.n.value_or(0) : *r.e;
    auto m = midnights.find(when);
    if (m == midnights.end()) m = midnights.insert(when, localMidnight(fromUnixSeconds(when)));
    const QDateTime& d = *m;
    auto it = byParty.find(r.party);
    if (it == byParty.end()) {
      byParty.insert(r.party, AttentionItem{r.party, r.name, r.balance, d, call});
      order << r.party;
    } else {
      *it = it->merge(r.balance, d, call);
    }
  }
  QList<AttentionItem> out;
  for (const QString& p : order) out << byParty.value(p);
  std::sort(out.begin(), out.end(), [](const AttentionItem& x, const AttentionItem& y) {
    if (x.isCall != y.isCall) return !x.isCall;
    if (x.date != y.date) return x.date < y.date;
    return x.partyId < y.partyId;
  });
  if (out.size() > 50) out.resize(50);
  return out;
}

qint64 RedesignHomeQueries::needsAttentionCountOn(sqlite::Connection& c, const NeedsAttentionArgs& a) {
  // What is due (or late) for the whole business: the parties whose kept first due date
  // (core/db/attention_parties.h) falls in the range, less the snoozed ones among them.
  if (!a.memberUserId && a.bucket != QLatin1String("today")) {
    const bool late = a.bucket == QLatin1String("overdue");
    const QString due = late ? QStringLiteral("first_due < ?2") : QStringLiteral("first_due <= ?2");
    return query::scalar<qint64>(
        c,
        QStringLiteral("SELECT (SELECT COUNT(*) FROM attention_parties WHERE business_id = ?1 AND %1) - (SELECT COUNT(*) FROM "
                       "attention_parties WHERE business_id = ?1 AND %1 AND party_id IN (SELECT hs.party_id FROM home_snoozes hs "
                       "WHERE hs.business_id = ?1 AND hs.until > ?3))")
            .arg(due),
        a.businessId, late ? sql::dayStart(a.asOf) : toUnixSeconds(a.asOf), toUnixSeconds(a.callCutoff));
  }
  // Parameters are numbered as they are added: ?1 business, ?2 as-of, then the member
  // (when given), the call cut-off and, for "today" and "overdue", today.
  QVariantList args{a.businessId, toUnixSeconds(a.asOf)};
  auto param = [&args](const QVariant& v) {
    args << v;
    return QStringLiteral("?%1").arg(args.size());
  };
  const QString member = a.memberUserId ? param(*a.memberUserId) : QString();
  const QString cut = param(toUnixSeconds(a.callCutoff));
  const bool needsToday = a.bucket == QLatin1String("today") || a.bucket == QLatin1String("overdue");
  const QString today = needsToday ? param(sql::dayStart(a.asOf)) : QString();
  const QString e = attentionDue(QStringLiteral("k")), n = khNextCallAt(QStringLiteral("k")).text;
  QString bucket;
  if (a.bucket == QLatin1String("today"))
    bucket = QStringLiteral("(%1 <= %3 OR (%1 IS NULL AND %2 IS NOT NULL AND %4 <= %2 AND %2 <= ?2))").arg(n, e, cut, today);
  else if (a.bucket == QLatin1String("overdue")) bucket = QStringLiteral("%1 IS NOT NULL AND %1 < %2").arg(e, today);
  else bucket = QStringLiteral("%1 IS NOT NULL AND %1 <= ?2").arg(e);
  QString text = QStringLiteral("SELECT COUNT(DISTINCT k.party_id) AS c") + attentionFrom(QStringLiteral("k"), false) +
                 QStringLiteral(" JOIN parties p ON p.id = k.party_id WHERE k.business_id = ?1 AND k.deleted_at IS NULL AND k.balance_paisa > 0 AND p.deleted_at IS NULL "
                                "AND p.kind <> 'supplier' AND ") +
                 notInHiddenGroupSql() + QStringLiteral(" AND ") + bucket +
                 QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM home_snoozes hs WHERE hs.business_id = ?1 AND hs.party_id = k.party_id "
                                "AND hs.until > %1)")
                     .arg(cut);
  if (a.memberUserId)
    text += QStringLiteral(" AND (EXISTS (SELECT 1 FROM party_assignments pa WHERE pa.party_id = k.party_id AND pa.assigned_user_id = %1 "
                           "AND pa.deleted_at IS NULL) OR EXISTS (SELECT 1 FROM member_tag_assignments mta JOIN party_tags pt "
                           "ON pt.tag_id = mta.tag_id AND pt.deleted_at IS NULL WHERE mta.assigned_user_id = %1 "
                           "AND mta.deleted_at IS NULL AND pt.party_id = k.party_id))")
                .arg(member);
  return query::scalar<qint64>(c, text, query::Binds{args});
}

QList<AttentionItem> RedesignHomeQueries::needsAttention(const NeedsAttentionArgs& args) {
  return needsAttentionOn(db_.connection(), args);
}

qint64 RedesignHomeQueries::needsAttentionCount(const NeedsAttentionArgs& args) {
  return needsAttentionCountOn(db_.connection(), args);
}

std::shared_ptr<BackgroundWatch<QList<AttentionItem>>> RedesignHomeQueries::watchNeedsAttention(const NeedsAttentionArgs& args) {
  return db_.watchInBackground<QList<AttentionItem>>([args](sqlite::Connection& c) { return needsAttentionOn(c, args); });
}

std::shared_ptr<BackgroundWatch<qint64>> RedesignHomeQueries::watchNeedsAttentionCount(const NeedsAttentionArgs& args) {
  return db_.watchInBackground<qint64>([args](sqlite::Connection& c) { return needsAttentionCountOn(c, args); });
}

std::optional<KhataBoardItem> RedesignHomeQueries::topAttentionKhata(const QString& businessId, const QString& partyId) {
  const Sql e = khEffectiveDue();
  const Sql q = itemSelect() +
                Sql("khatas.business_id = ? AND khatas.party_id = ? AND khatas.deleted_at IS NULL AND parties.deleted_at IS NULL "
                    "AND khatas.balance_paisa > 0 AND ",
                    {businessId, partyId}) +
                khNotInHiddenGroup() + Sql(" ORDER BY (") + e + Sql(" IS NULL) ASC, ") + e + Sql(" ASC, khatas.id ASC LIMIT 1");
  const auto items = readItems(db_.connection(), q, noFinish);
  if (items.isEmpty()) return std::nullopt;
  return items.first();
}

// ---- per khata ----

qint64 RedesignHomeQueries::khataOverduePaisa(const QString& khataId) {
  const QDateTime today = localMidnight(now());
  Phase3Queries inst(db_);
  if (auto plan = inst.planForKhata(khataId); plan && plan->status() == QLatin1String("active")) {
    qint64 sum = 0;
    for (const auto& i : inst.installmentsOfPlan(plan->id()))
      if (i.paidPaisa() < i.amountPaisa() && i.dueDate() < today) sum += i.amountPaisa() - i.paidPaisa();
    return sum;
  }
  const auto k = Phase1Queries(db_).getKhata(khataId);
  if (k && k->balancePaisa() > 0 && k->dueDate() && *k->dueDate() < today) return k->balancePaisa();
  return 0;
}

}  // namespace qirvane
