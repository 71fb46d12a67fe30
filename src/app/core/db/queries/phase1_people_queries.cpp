// The people list and the party reads around it, custom fields and phones, and the
// customer-visibility and guarantor reads.
#include <QHash>
#include <QSet>

#include <algorithm>

#include "core/db/app_db.h"
#include "core/db/queries/khata_expressions.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/redesign_home_queries.h"
#include "core/db/queries/sql.h"
#include "core/db/query.h"
#include "core/format/khata_phone.h"
#include "core/util/clock.h"
#include "core/util/time_util.h"

namespace qirvane {

using sql::Sql;
using namespace khsql;

namespace {

// Wraps the text for a match anywhere in the value: "ali" becomes "%ali%", which also finds
// "Khalid". Empty text becomes "%%", which matches every non-null value, so the list queries add
// their search condition only when there is text.
QString like(const QString& text) { return QLatin1Char('%') + text + QLatin1Char('%'); }

// The party matches the search text (the text as typed: LIKE ignores ASCII case).
Sql partyMatches(const QString& text) {
  // The same pattern is bound once per ? and the binds follow the order of the fragments, so a
  // LIKE added to one of them needs one more p in that fragment's own list. A subquery that finds
  // no row yields NULL, and IS 1 turns that into plain false. The last branch finds a party
  // through its guarantors: searching a guarantor's name or phone brings up the people whose
  // khatas that person guarantees.
  const QString p = like(text);
  return Sql("(parties.name LIKE ? OR parties.email LIKE ? OR parties.cnic_number LIKE ? OR parties.whatsapp LIKE ? "
             "OR parties.address LIKE ? OR parties.profession LIKE ? OR parties.shop_name LIKE ? "
             "OR (SELECT 1 FROM party_phones pm_pp WHERE pm_pp.party_id = parties.id AND pm_pp.deleted_at IS NULL "
             "AND pm_pp.phone LIKE ? LIMIT 1) IS 1 "
             "OR (SELECT 1 FROM khatas pm_k WHERE pm_k.party_id = parties.id AND pm_k.deleted_at IS NULL AND (",
             {p, p, p, p, p, p, p, p}) +
         khNoLabel(QStringLiteral("pm_k")) + Sql(" LIKE ? OR pm_k.name LIKE ? OR pm_k.description LIKE ? OR ", {p, p, p}) +
         khItemNote(QStringLiteral("pm_k")) +
         Sql(" LIKE ?) LIMIT 1) IS 1 "
             "OR (SELECT 1 FROM custom_field_values pm_cf WHERE pm_cf.party_id = parties.id AND pm_cf.deleted_at IS NULL "
             "AND pm_cf.value LIKE ? LIMIT 1) IS 1 "
             "OR (SELECT 1 FROM khatas pm_gk JOIN khata_guarantors pm_g ON pm_g.khata_id = pm_gk.id AND pm_g.deleted_at IS NULL "
             "JOIN parties pm_gp ON pm_gp.id = pm_g.guarantor_party_id AND pm_gp.deleted_at IS NULL "
             "WHERE pm_gk.party_id = parties.id AND pm_gk.deleted_at IS NULL AND (pm_gp.name LIKE ? OR EXISTS (SELECT 1 FROM "
             "party_phones pm_gpp WHERE pm_gpp.party_id = pm_gp.id AND pm_gpp.deleted_at IS NULL AND pm_gpp.phone LIKE ?)) LIMIT 1) IS 1)",
             {p, p, p, p});
}

// Turns the kind into one condition on parties. "guarantor" takes in parties of another kind that
// have a live guarantor link, so one person can appear under two kinds. Every other value, unknown
// ones included, falls to the last line, which keeps all but suppliers.
Sql peopleKindFilter(const QString& kind) {
  // A constant true keeps the list of conditions valid without narrowing it.
  if (kind == QLatin1String("any")) return Sql("1");
  if (kind == QLatin1String("supplier")) return Sql("parties.kind = 'supplier'");
  if (kind == QLatin1String("guarantor"))
    return Sql("(parties.kind = 'guarantor' OR EXISTS (SELECT 1 FROM khata_guarantors pk_g WHERE pk_g.guarantor_party_id = parties.id "
               "AND pk_g.deleted_at IS NULL))");
  return Sql("parties.kind <> 'supplier'");
}

// A correlated subquery for the date of the party's latest 'gave' entry, leaving out deleted
// entries, deleted khatas and khatas in a hidden group. MAX over no rows is NULL, so a party
// without such an entry has no date. It refers to parties.id, so the query around it must have
// parties in scope under that name.
Sql lastBoughtAt() {
  return Sql("(SELECT MAX(bought_e.entry_date) FROM entries bought_e JOIN khatas bought_ekh ON bought_ekh.id = bought_e.khata_id "
             "WHERE bought_ekh.party_id = parties.id AND bought_ekh.deleted_at IS NULL AND NOT ") +
         inHiddenGroupOf(QStringLiteral("bought_ekh.id")) + Sql(" AND bought_e.deleted_at IS NULL AND bought_e.type = 'gave')");
}

// The people list's conditions, shared with its count.
Sql homeListWhere(const QString& businessId, const QString& kind, const QString& search, const HomeListOptions& o) {
  // The conditions name the parties table directly and bring their binds along, so the result can
  // be placed in any SELECT that reads parties without an alias, even twice in one statement.
  QList<Sql> w;
  w << Sql("parties.business_id = ?", {businessId}) << peopleKindFilter(kind) << Sql("parties.deleted_at IS NULL")
    << assignedOnly(QStringLiteral("parties.id"), o.assignedToUserId);
  if (!search.isEmpty()) w << partyMatches(search);
  // Compares the balance without the part that sits in hidden groups. A party with 5000 paisa in
  // all, 5000 of them hidden, comes to 0 and is left out as settled, so the filter doesn't reveal
  // that a hidden balance exists.
  if (o.hideSettled) w << Sql("(parties.balance_paisa - ") + hiddenPaisaOfParty(QStringLiteral("parties.id")) + Sql(") <> 0");
  if (o.createdBy) w << Sql("parties.created_by = ?", {*o.createdBy});
  // Zero or negative days switch the filter off. A party with no purchase has a NULL date and is
  // left out: the filter finds people who stopped buying, not people who never bought.
  if (o.notBoughtDays && *o.notBoughtDays > 0)
    w << lastBoughtAt() + Sql(" IS NOT NULL AND ") + lastBoughtAt() +
             Sql(" < ?", {toUnixSeconds(Phase1Queries::notBoughtCutoff(*o.notBoughtDays))});
  return sql::allOf(w);
}

const QString& prefixed(const schema::TableDef& t, const char* ref, const char* prefix) {
  thread_local QHash<QString, QString> cache;  // long jobs read on their own threads
  // The key holds all three inputs because the same table is read under different names and
  // prefixes: parties appears here as "p" and also as debtor with prefix "d". The separator keeps
  // neighbouring parts from running together.
  const QString key = QLatin1String(t.sqlName) + QLatin1Char('|') + QLatin1String(ref) + QLatin1Char('|') + QLatin1String(prefix);
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.insert(key, sql::prefixedColumns(t, QString::fromLatin1(ref), QString::fromLatin1(prefix)));
  return *it;
}

// Reads the first column of each row as text, so the query passed in should select a single
// column.
QStringList texts(sqlite::Connection& c, const Sql& q) {
  return sql::mapped<QString>(c, q, [](const sqlite::Statement& s) { return s.text(0); });
}

}  // namespace

// Counts back whole calendar days in local time and takes the start of that day. With 30 days on
// 31 March the cutoff is 1 March 00:00; the filter compares with less-than, so a purchase on 1
// March still counts as recent and one on the last day of February doesn't.
QDateTime Phase1Queries::notBoughtCutoff(qint64 days) {
  return localMidnight(now().toLocalTime().date().addDays(-days));
}

// ---- people list ----

QList<PartyListItem> Phase1Queries::homeList(const QString& businessId, const QString& peopleKind, int limit, const QString& search,
                                             const HomeListOptions& o) {
  // This test goes into the FILTER of each aggregate and not into WHERE, because there it would
  // drop a party whose khatas are all deleted or hidden. Here such a party stays in the list with
  // a count of 0.
  const Sql counted = Sql("khatas.deleted_at IS NULL AND NOT ") + inHiddenGroupOf(QStringLiteral("khatas.id"));
  // The labels are joined with char(31), the unit separator control character, so a label that
  // contains a comma stays whole; code that splits khataLabels must use the same character.
  // min_due looks only at khatas with a positive balance and a due date, and is NULL when there
  // are none.
  Sql q = Sql("SELECT parties.*, COUNT(khatas.id) FILTER (WHERE ") + counted +
          Sql(" AND khatas.status = 'active') AS active_khatas, MIN(khatas.due_date) FILTER (WHERE ") + counted +
          Sql(" AND khatas.balance_paisa > 0 AND khatas.due_date IS NOT NULL) AS min_due, GROUP_CONCAT(") + khNoLabel() +
          Sql(", char(31)) FILTER (WHERE ") + counted + Sql(" AND khatas.status = 'active') AS labels, ") +
          hiddenPaisaOfParty(QStringLiteral("parties.id")) + Sql(" AS hidden_paisa");
  // The column exists only while searching, and lets the row show which number matched. Its bind
  // comes before those of the WHERE clause because it stands earlier in the text; moving the
  // fragment means its bind moves with it.
  if (!search.isEmpty())
    q += Sql(", (SELECT hl_pp.phone FROM party_phones hl_pp WHERE hl_pp.party_id = parties.id AND hl_pp.deleted_at IS NULL "
             "AND hl_pp.phone LIKE ? LIMIT 1) AS matched_phone",
             {like(search)});
  // Must hold in the same cases as the filter in homeListWhere, so that the date shown goes with
  // the rows that were filtered by it.
  const bool bought = o.notBoughtDays && *o.notBoughtDays >= 1;
  if (bought) q += Sql(", ") + lastBoughtAt() + Sql(" AS last_bought");
  // Each order ends in the party id, apart from nothing else to decide between equal rows, so ties
  // keep the same order from one run to the next. An unknown sort falls back to the latest update.
  Sql order;
  // This order and "khatas" use aliases of the outer SELECT, which don't exist in a subquery on
  // parties alone. That is why these two pick their page through a separate query below, while the
  // others reuse their order text as it is.
  if (o.sort == QLatin1String("overdue")) order = Sql("min_due ASC NULLS LAST, parties.updated_at DESC, parties.id DESC");
  else if (o.sort == QLatin1String("az")) order = Sql("LOWER(parties.name) ASC, parties.id ASC");
  else if (o.sort == QLatin1String("khatas")) order = Sql("active_khatas DESC, parties.updated_at DESC, parties.id DESC");
  else if (o.sort == QLatin1String("newest")) order = Sql("parties.created_at DESC, parties.id DESC");
  else order = Sql("parties.updated_at DESC, parties.id DESC");
  // Holds the plain conditions first and is then wrapped into a page-picking subquery. In the
  // ranked branch it is used twice, so its binds are repeated too, each set in its place between
  // the business id and the limits.
  Sql where = homeListWhere(businessId, peopleKind, search, o);
  // The page's parties are picked first, so the khata figures are gathered for the page
  // alone rather than for every party. The orders by a khata figure pick by that one
  // figure of each party (the same value the page's own aggregate gives it).
  if (o.sort == QLatin1String("overdue") || o.sort == QLatin1String("khatas")) {
    // Those figures are kept per party (core/db/party_khata_figures.h): the parties that
    // have one are walked in its order off the kept index, and only when they leave the
    // page short do the parties without one follow, by their latest update.
    const bool byDue = o.sort == QLatin1String("overdue");
    // The column, the direction and the test for having a figure must agree with the outer order,
    // or the picked page would differ from the page that is sorted and shown.
    const QString key = byDue ? QStringLiteral("min_due") : QStringLiteral("active_khatas");
    const QString dir = byDue ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
    // The placeholder is filled with pf for the first half and pn for the NOT EXISTS of the
    // second, so the halves exclude each other and no party comes twice. With a limit of 20 and 12
    // ranked parties, COUNT is below 20, the second half runs, and the final LIMIT keeps the 12
    // plus the 8 latest updated others. With 20 ranked, the second half yields nothing.
    // MATERIALIZED lets both uses of ranked share one result.
    const QString has = byDue ? QStringLiteral("%1.min_due IS NOT NULL") : QStringLiteral("%1.active_khatas > 0");
    where = Sql(QStringLiteral("parties.id IN (WITH ranked (id, rank_key, updated_at) AS MATERIALIZED (SELECT parties.id, pf.") + key +
                    QStringLiteral(", parties.updated_at FROM party_khata_figures pf CROSS JOIN parties ON parties.id = pf.party_id "
                                   "WHERE pf.business_id = ? AND ") +
                    has.arg(QStringLiteral("pf")) + QStringLiteral(" AND "),
                {businessId}) +
            where +
            Sql(QStringLiteral(" ORDER BY pf.") + key + dir +
                    QStringLiteral(", parties.updated_at DESC, parties.id DESC LIMIT ?) SELECT id FROM (SELECT id, 0 AS part, rank_key, "
                                   "updated_at FROM ranked UNION ALL SELECT * FROM (SELECT parties.id, 1, NULL, parties.updated_at FROM "
                                   "parties WHERE (SELECT COUNT(*) FROM ranked) < ? AND "),
                {qint64(limit), qint64(limit)}) +
            where +
            Sql(QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM party_khata_figures pn WHERE pn.party_id = parties.id AND ") +
                    has.arg(QStringLiteral("pn")) +
                    QStringLiteral(") ORDER BY parties.updated_at DESC, parties.id DESC LIMIT ?)) ORDER BY part, rank_key") + dir +
                    QStringLiteral(", updated_at DESC, id DESC LIMIT ?)"),
                {qint64(limit), qint64(limit)});
  } else {
    where = Sql("parties.id IN (SELECT parties.id FROM parties WHERE ") + where + Sql(" ORDER BY ") + order + Sql(" LIMIT ?)", {qint64(limit)});
  }
  // The left join keeps parties without a khata, and grouping by the party's id folds its khata
  // rows into one. The order is applied again here because membership in an IN set carries no
  // order.
  q += Sql(" FROM parties LEFT OUTER JOIN khatas ON khatas.party_id = parties.id WHERE ") + where + Sql(" GROUP BY parties.id ORDER BY ") +
       order + Sql(" LIMIT ?", {qint64(limit)});
  return query::detail::withStatement(
      db_.connection(), q.text,
      [](sqlite::Statement& s) {
        QList<PartyListItem> out;
        // The statement is already on its first row when the columns are looked up, so the rows
        // are read with do-while; a plain while loop on step would skip that first row.
        if (!s.step()) return out;
        db::PartiesTable::Reader reader(s);
        const int active = s.column(QStringLiteral("active_khatas")), labels = s.column(QStringLiteral("labels")),
                  hidden = s.column(QStringLiteral("hidden_paisa"));
        // These two columns are in the SELECT only for some calls, so they are searched for by
        // name and -1 means not selected, while the columns above are present in each call.
        int phone = -1, last = -1;
        for (int i = 0; i < s.columnCount(); ++i) {
          if (s.columnName(i) == QLatin1String("matched_phone")) phone = i;
          if (s.columnName(i) == QLatin1String("last_bought")) last = i;
        }
        do {
          PartyListItem it{reader.read()};
          it.activeKhatas = s.isNull(active) ? 0 : s.i64(active);
          it.hiddenPaisa = s.isNull(hidden) ? 0 : s.i64(hidden);
          it.khataLabels = s.optText(labels);
          if (phone >= 0) it.matchedPhone = s.optText(phone);
          // A NULL date leaves lastBoughtOn unset rather than turning it into the epoch.
          if (last >= 0 && !s.isNull(last)) it.lastBoughtOn = fromUnixSeconds(s.i64(last));
          out.append(std::move(it));
        } while (s.step());
        return out;
      },
      q.binds());
}

std::shared_ptr<Watch<QList<PartyListItem>>> Phase1Queries::watchHomeList(const QString& businessId, const QString& peopleKind, int limit,
                                                                          const QString& search, const HomeListOptions& options) {
  // The closure takes copies of the arguments and a pointer to the database instead of this, so a
  // later run needs neither the caller's strings nor this query object. The database has to
  // outlive the watch. The other watches here are built the same way.
  return db_.watch<QList<PartyListItem>>([d = &db_, businessId, peopleKind, limit, search, options] {
    return Phase1Queries(*d).homeList(businessId, peopleKind, limit, search, options);
  });
}

std::shared_ptr<Watch<qint64>> Phase1Queries::watchPartyCount(const QString& businessId, const QString& peopleKind, const QString& search,
                                                              const HomeListOptions& options) {
  return db_.watch<qint64>([d = &db_, businessId, peopleKind, search, options] {
    // Shares its conditions with homeList but has no limit, so it counts all matching parties and
    // not just the page: with 130 matches and a limit of 50 the list has 50 rows and the count
    // says 130.
    return sql::scalar<qint64>(d->connection(), Sql("SELECT COUNT(parties.id) FROM parties WHERE ") +
                                                    homeListWhere(businessId, peopleKind, search, options));
  });
}

std::shared_ptr<Watch<QList<db::Party>>> Phase1Queries::watchSuppliers(const QString& businessId, const QString& search) {
  return db_.watch<QList<db::Party>>([d = &db_, businessId, search] {
    // Fixes the kind in the query itself and stops at the 50 most recently updated suppliers, so
    // an older one is reached by searching.
    Sql q = Sql("SELECT parties.* FROM parties WHERE parties.business_id = ? AND parties.kind = 'supplier' AND parties.deleted_at IS NULL",
                {businessId});
    if (!search.isEmpty()) q += Sql(" AND ") + partyMatches(search);
    return sql::list<db::PartiesTable>(d->connection(), q + Sql(" ORDER BY parties.updated_at DESC LIMIT 50"));
  });
}

QList<std::pair<db::Khata, QString>> Phase1Queries::paletteKhatas(const QString& businessId, const QString& text,
                                                                  const std::optional<QString>& memberUserId) {
  // The number is cast to text so that part of it is enough: "12" finds 12, 112 and 120. Khatas in
  // hidden groups stay out, and memberUserId is handed to the same assignment condition as in the
  // people list. The prefix on the khata columns keeps them apart from others and must be the one
  // given to the reader below.
  const Sql q = Sql(QStringLiteral("SELECT ") + prefixed(db::KhatasTable::definition(), "khatas", "k") +
                    QStringLiteral(", parties.name AS party_name FROM khatas INNER JOIN parties ON parties.id = khatas.party_id "
                                   "WHERE khatas.business_id = ? AND khatas.deleted_at IS NULL AND parties.deleted_at IS NULL "
                                   "AND CAST(khatas.khata_no AS TEXT) LIKE ? AND "),
                    {businessId, like(text.trimmed())}) +
                khNotInHiddenGroup() + Sql(" AND ") + assignedOnly(QStringLiteral("khatas.party_id"), memberUserId) +
                Sql(" ORDER BY ") + khNoOrder() + Sql(" LIMIT 8");
  return query::detail::withStatement(
      db_.connection(), q.text,
      [](sqlite::Statement& s) {
        QList<std::pair<db::Khata, QString>> out;
        if (!s.step()) return out;
        db::KhatasTable::Reader reader(s, QStringLiteral("k"));
        const int name = s.column(QStringLiteral("party_name"));
        do out.append({reader.read(), s.text(name)});
        while (s.step());
        return out;
      },
      q.binds());
}

std::shared_ptr<Watch<QList<db::KhataGroup>>> Phase1Queries::watchHiddenGroupsOfParty(const QString& partyId) {
  return db_.watch<QList<db::KhataGroup>>([d = &db_, partyId] {
    // The joins give one row per khata, so a group holding three of the party's khatas would come
    // three times; GROUP BY brings it back to one. Only groups with at least one live khata and a
    // live membership appear.
    return query::queryList<db::KhataGroupsTable>(
        d->connection(),
        QStringLiteral("SELECT khata_groups.* FROM khata_groups INNER JOIN khata_group_members m ON m.group_id = khata_groups.id "
                       "AND m.deleted_at IS NULL INNER JOIN khatas k ON k.id = m.khata_id AND k.deleted_at IS NULL "
                       "WHERE k.party_id = ? AND khata_groups.deleted_at IS NULL AND khata_groups.hidden = 1 "
                       "GROUP BY khata_groups.id ORDER BY khata_groups.name ASC"),
        partyId);
  });
}

std::shared_ptr<Watch<PartyHiddenTotal>> Phase1Queries::watchPartyHiddenTotal(const QString& partyId) {
  return db_.watch<PartyHiddenTotal>([d = &db_, partyId] {
    // Without GROUP BY an aggregate returns exactly one row, even when nothing matches, and
    // COALESCE makes its sum 0 instead of NULL.
    const Sql q = Sql("SELECT COALESCE(SUM(khatas.balance_paisa), 0), COUNT(khatas.id) FROM khatas WHERE khatas.party_id = ? "
                      "AND khatas.deleted_at IS NULL AND ",
                      {partyId}) +
                  inHiddenGroupOf(QStringLiteral("khatas.id"));
    return sql::mapped<PartyHiddenTotal>(d->connection(), q, [](const sqlite::Statement& s) {
             // The result takes the count first and the sum second, the reverse of the SELECT,
             // hence columns 1 and then 0.
             return PartyHiddenTotal{s.i64(1), s.i64(0)};
           }).value(0);
  });
}

std::shared_ptr<Watch<QList<db::Khata>>> Phase1Queries::watchKhatasOfParty(const QString& partyId, const QString& query) {
  return db_.watch<QList<db::Khata>>([d = &db_, partyId, query] {
    Sql q = Sql("SELECT khatas.* FROM khatas WHERE khatas.party_id = ? AND khatas.deleted_at IS NULL AND ", {partyId}) +
            khNotInHiddenGroup();
    // Text of spaces alone counts as no search and lists all of the party's khatas that aren't in
    // a hidden group.
    if (!query.trimmed().isEmpty()) q += Sql(" AND ") + RedesignHomeQueries::khataTextMatch(query.trimmed(), false);
    return sql::list<db::KhatasTable>(d->connection(), q + Sql(" ORDER BY khatas.updated_at DESC"));
  });
}

// ---- custom fields and phones ----

QList<db::CustomFieldDef> Phase1Queries::fieldDefs(const QString& businessId) {
  // Returns only definitions with scope 'party'; those for other scopes live in the same table.
  return query::queryList<db::CustomFieldDefsTable>(
             db_.connection(),
             QStringLiteral("SELECT * FROM custom_field_defs WHERE business_id = ? AND scope = 'party' AND deleted_at IS NULL "
                            "ORDER BY position ASC"),
             businessId);
}

QList<db::CustomFieldDef> Phase1Queries::autoAddFieldDefs(const QString& businessId, const QString& scope) {
  // Takes the scope from the caller, and adds the auto_add test, so it returns a subset of that
  // scope's live definitions in their set position.
  return query::queryList<db::CustomFieldDefsTable>(
      db_.connection(),
      QStringLiteral("SELECT * FROM custom_field_defs WHERE business_id = ? AND scope = ? AND auto_add = 1 AND deleted_at IS NULL "
                     "ORDER BY position ASC"),
      businessId, scope);
}

QList<db::CustomFieldValue> Phase1Queries::fieldValuesOfParty(const QString& partyId) {
  // Has no ORDER BY, so callers can't count on any order of the values; to show them in field
  // order, match them with the definitions by def_id.
  return query::queryList<db::CustomFieldValuesTable>(
      db_.connection(), QStringLiteral("SELECT * FROM custom_field_values WHERE party_id = ? AND deleted_at IS NULL"), partyId);
}

QList<db::CustomFieldValue> Phase1Queries::fieldValuesOfKhata(const QString& khataId) {
  // Oldest first, with the id deciding between values created at the same time, so the order stays
  // put between reads.
  return query::queryList<db::CustomFieldValuesTable>(
      db_.connection(),
      QStringLiteral("SELECT * FROM custom_field_values WHERE khata_id = ? AND deleted_at IS NULL ORDER BY created_at ASC, id ASC"), khataId);
}

std::shared_ptr<Watch<QList<KhataFieldEntry>>> Phase1Queries::watchKhataFields(const QString& khataId) {
  return db_.watch<QList<KhataFieldEntry>>([d = &db_, khataId] {
    // Both tables have columns of the same name, such as id and deleted_at, so each set gets its
    // own prefix. Only the value's deleted_at is tested: a value still comes back, with its
    // definition, after that definition has been deleted.
    const QString text = QStringLiteral("SELECT ") + prefixed(db::CustomFieldDefsTable::definition(), "d", "d") + QStringLiteral(", ") +
                         prefixed(db::CustomFieldValuesTable::definition(), "v", "v") +
                         QStringLiteral(" FROM custom_field_values v INNER JOIN custom_field_defs d ON d.id = v.def_id "
                                        "WHERE v.khata_id = ? AND v.deleted_at IS NULL ORDER BY d.position ASC, v.created_at ASC, v.id ASC");
    return query::detail::withStatement(
        d->connection(), text,
        [](sqlite::Statement& s) {
          QList<KhataFieldEntry> out;
          if (!s.step()) return out;
          // Two readers share one row, each finding its columns by its prefix. Both prefixes must
          // match those in the SELECT above.
          db::CustomFieldDefsTable::Reader dr(s, QStringLiteral("d"));
          db::CustomFieldValuesTable::Reader vr(s, QStringLiteral("v"));
          do out.append(KhataFieldEntry{dr.read(), vr.read()});
          while (s.step());
          return out;
        },
        khataId);
  });
}

QList<db::PartyPhone> Phase1Queries::phonesOfParty(const QString& partyId) {
  return query::queryList<db::PartyPhonesTable>(
      db_.connection(), QStringLiteral("SELECT * FROM party_phones WHERE party_id = ? AND deleted_at IS NULL ORDER BY position ASC"),
      partyId);
}

std::optional<PartyWithPhone> Phase1Queries::findPartyWithPhone(const QString& businessId, const QString& kind,
                                                                const QSet<QString>& numbers,
                                                                const std::optional<QString>& ignorePartyId) {
  // With no numbers nothing can match, so both table reads are skipped.
  if (numbers.isEmpty()) return std::nullopt;
  std::optional<PartyWithPhone> trashed;
  // Decides on one party and number, and returns true only for a live match, which ends the
  // search. A match in the trash is noted and the search goes on, so a live party found later wins
  // over it.
  auto consider = [&](const db::Party& p, const QString& number) -> bool {
    // Lets a party that is being edited keep its own number without being reported as its own
    // duplicate.
    if (ignorePartyId && p.id() == *ignorePartyId) return false;
    // The stored number is normalised before the lookup, so the given set must already hold
    // numbers in normPhone form; a number as typed could miss its match.
    if (!numbers.contains(normPhone(number))) return false;
    if (!p.deletedAt()) return true;
    // Keeps the first trashed match and ignores later ones.
    if (!trashed) trashed = PartyWithPhone{p, true};
    return false;
  };
  // A deleted phone row counts only when its party is deleted as well: a number removed from a
  // live party is free again, while a trashed party is still found by its old numbers. The
  // comparison happens in C++ because SQL can't apply normPhone, so the numbers are read for the
  // whole business and kind.
  const QString text = QStringLiteral("SELECT ") + prefixed(db::PartiesTable::definition(), "p", "p") +
                       QStringLiteral(", pp.phone AS phone FROM party_phones pp INNER JOIN parties p ON p.id = pp.party_id "
                                      "WHERE p.business_id = ? AND p.kind = ? AND (pp.deleted_at IS NULL OR p.deleted_at IS NOT NULL)");
  const auto byPhone = query::detail::withStatement(
      db_.connection(), text,
      [](sqlite::Statement& s) {
        QList<std::pair<db::Party, QString>> out;
        if (!s.step()) return out;
        db::PartiesTable::Reader reader(s, QStringLiteral("p"));
        const int phone = s.column(QStringLiteral("phone"));
        do out.append({reader.read(), s.text(phone)});
        while (s.step());
        return out;
      },
      businessId, kind);
  for (const auto& [party, phone] : byPhone)
    if (consider(party, phone)) return PartyWithPhone{party, false};
  // WhatsApp numbers sit on the party itself and are checked after the phone rows. A trashed party
  // noted above still loses to a live one found here.
  const auto byWhatsapp = query::queryList<db::PartiesTable>(
      db_.connection(), QStringLiteral("SELECT * FROM parties WHERE business_id = ? AND kind = ? AND whatsapp IS NOT NULL"), businessId, kind);
  for (const db::Party& p : byWhatsapp)
    if (consider(p, p.whatsapp().value_or(QString()))) return PartyWithPhone{p, false};
  // Reached only when no live party matched; holds the trashed match, or nothing if there was
  // none.
  return trashed;
}

// ---- customer visibility and guarantors ----

Sql Phase1Queries::cvsHiddenSql(const QString& businessColumn, const QString& userId) {
  // Builds an expression that is 1 when guarantees are hidden from this user. The column name is
  // pasted into the SQL text, so it must be a name written in code and never user input; the user
  // id is bound. The alias c belongs to the settings table, so the outer query's column needs its
  // own table name in front.
  const QString base = QStringLiteral("c.business_id = ") + businessColumn +
                       QStringLiteral(" AND c.setting_key = 'show_guarantees' AND c.deleted_at IS NULL");
  const Sql party = Sql(QStringLiteral(" AND c.scope = 'party' AND EXISTS (SELECT 1 FROM parties cp WHERE cp.id = c.party_id "
                                       "AND cp.deleted_at IS NULL AND cp.linked_user_id = ?)"),
                        {userId});
  const Sql tag = Sql(QStringLiteral(" AND c.scope = 'tag' AND EXISTS (SELECT 1 FROM party_tags cpt JOIN parties cp ON cp.id = cpt.party_id "
                                     "WHERE cpt.tag_id = c.tag_id AND cpt.deleted_at IS NULL AND cp.deleted_at IS NULL "
                                     "AND cp.business_id = c.business_id AND cp.linked_user_id = ?)"),
                      {userId});
  // With an empty extra it asks whether a setting exists at a level, and with the value test
  // whether one there hides.
  auto exists = [&base](const Sql& more, const char* extra) {
    return Sql(QStringLiteral("EXISTS (SELECT 1 FROM customer_visibility_settings c WHERE ") + base) + more +
           Sql(QString::fromLatin1(extra) + QStringLiteral(")"));
  };
  // The narrowest level that has a setting decides: party, then tag, then all. If the party
  // setting has value 1 and the 'all' setting 0, the first WHEN holds and its THEN gives 0, so the
  // guarantees are shown despite the general rule. With several tag settings, one 0 is enough to
  // hide. With no setting the result is 0, which means shown.
  return Sql("(CASE WHEN ") + exists(party, "") + Sql(" THEN ") + exists(party, " AND c.value = 0") + Sql(" WHEN ") + exists(tag, "") +
         Sql(" THEN ") + exists(tag, " AND c.value = 0") + Sql(" ELSE ") + exists(Sql(), " AND c.value = 0 AND c.scope = 'all'") +
         Sql(" END)");
}

std::shared_ptr<Watch<QList<KhataIGuarantee>>> Phase1Queries::watchKhatasIGuarantee(const QString& userId) {
  return db_.watch<QList<KhataIGuarantee>>([d = &db_, userId] {
    // Parties is joined twice, as gp for the guarantor, who must be linked to the user, and as
    // debtor for the khata's owner. The debtor and business joins are left joins and their
    // deleted_at tests come last: a deleted row drops the khata, while a row that isn't found
    // gives NULL, passes the test and leaves that part empty.
    const Sql q =
        Sql(QStringLiteral("SELECT ") + prefixed(db::KhataGuarantorsTable::definition(), "khata_guarantors", "g") + QStringLiteral(", ") +
            prefixed(db::KhatasTable::definition(), "khatas", "k") + QStringLiteral(", ") +
            prefixed(db::PartiesTable::definition(), "debtor", "d") + QStringLiteral(", ") +
            prefixed(db::BusinessesTable::definition(), "businesses", "b") + QStringLiteral(", ")) +
        khEffectiveDue() +
        Sql(" AS next_due FROM khata_guarantors INNER JOIN parties gp ON gp.id = khata_guarantors.guarantor_party_id "
            "INNER JOIN khatas ON khatas.id = khata_guarantors.khata_id LEFT OUTER JOIN parties debtor ON debtor.id = khatas.party_id "
            "LEFT OUTER JOIN businesses ON businesses.id = khata_guarantors.business_id WHERE gp.linked_user_id = ? "
            "AND gp.deleted_at IS NULL AND khata_guarantors.deleted_at IS NULL AND khatas.deleted_at IS NULL "
            "AND khatas.hidden_for_customer = 0 AND NOT ",
            {userId}) +
        cvsHiddenSql(QStringLiteral("khata_guarantors.business_id"), userId) +
        Sql(" AND debtor.deleted_at IS NULL AND businesses.deleted_at IS NULL ORDER BY khatas.updated_at DESC");
    return query::detail::withStatement(
        d->connection(), q.text,
        [](sqlite::Statement& s) {
          QList<KhataIGuarantee> out;
          if (!s.step()) return out;
          db::KhataGuarantorsTable::Reader gr(s, QStringLiteral("g"));
          db::KhatasTable::Reader kr(s, QStringLiteral("k"));
          db::PartiesTable::Reader dr(s, QStringLiteral("d"));
          db::BusinessesTable::Reader br(s, QStringLiteral("b"));
          // The id columns tell whether the left joins found a row; a debtor or business is read
          // only when its id isn't NULL.
          const int debtorId = s.column(QStringLiteral("d.id")), businessId = s.column(QStringLiteral("b.id")),
                    due = s.column(QStringLiteral("next_due"));
          do {
            KhataIGuarantee r{std::nullopt, std::nullopt, kr.read(), gr.read(), std::nullopt};
            if (!s.isNull(debtorId)) r.debtor = dr.read();
            if (!s.isNull(businessId)) r.business = br.read();
            if (!s.isNull(due)) r.nextDue = fromUnixSeconds(s.i64(due));
            out.append(std::move(r));
          } while (s.step());
          return out;
        },
        q.binds());
  });
}

bool Phase1Queries::iGuaranteeAnything(const QString& userId) {
  // Asks only whether a live link to a live khata exists. Hidden khatas and the customer
  // visibility settings aren't considered, so this can be true while
  // watchIGuaranteeAnythingVisible is false.
  return query::scalar<qint64>(db_.connection(),
                               QStringLiteral("SELECT 1 FROM khata_guarantors kg INNER JOIN parties gp ON gp.id = kg.guarantor_party_id "
                                              "INNER JOIN khatas k ON k.id = kg.khata_id WHERE gp.linked_user_id = ? AND gp.deleted_at IS NULL "
                                              "AND kg.deleted_at IS NULL AND k.deleted_at IS NULL LIMIT 1"),
                               userId) == 1;
}

std::shared_ptr<Watch<bool>> Phase1Queries::watchIGuaranteeAnythingVisible(const QString& userId) {
  return db_.watch<bool>([d = &db_, userId] {
    // Adds the visibility rules to the plain check. A khata with balance 0 doesn't count when its
    // business has set show_settled_guarantees to 0 for all, but does count when there is no such
    // setting. EXISTS yields a row in either case, 0 or 1.
    const Sql q = Sql("SELECT EXISTS (SELECT 1 FROM khata_guarantors kg JOIN parties gp ON gp.id = kg.guarantor_party_id "
                      "JOIN khatas k ON k.id = kg.khata_id WHERE gp.linked_user_id = ? AND gp.deleted_at IS NULL "
                      "AND kg.deleted_at IS NULL AND k.deleted_at IS NULL AND COALESCE(k.hidden_for_customer, 0) = 0 AND NOT ",
                      {userId}) +
                  cvsHiddenSql(QStringLiteral("kg.business_id"), userId) +
                  Sql(" AND NOT (k.balance_paisa = 0 AND EXISTS (SELECT 1 FROM customer_visibility_settings sc WHERE "
                      "sc.business_id = kg.business_id AND sc.setting_key = 'show_settled_guarantees' AND sc.scope = 'all' "
                      "AND sc.value = 0 AND sc.deleted_at IS NULL))) AS present");
    return sql::scalar<qint64>(d->connection(), q) == 1;
  });
}

std::shared_ptr<Watch<bool>> Phase1Queries::watchHasOwnKhatas(const QString& userId) {
  return db_.watch<bool>([d = &db_, userId] {
    // Looks for khatas where the user is the party who holds them, not the guarantor, across all
    // businesses.
    return query::scalar<qint64>(d->connection(),
                                 QStringLiteral("SELECT 1 FROM khatas INNER JOIN parties p ON p.id = khatas.party_id WHERE "
                                                "p.linked_user_id = ? AND p.deleted_at IS NULL AND khatas.deleted_at IS NULL LIMIT 1"),
                                 userId) == 1;
  });
}

std::shared_ptr<Watch<std::optional<QString>>> Phase1Queries::watchMyDisplayName(const QString& userId) {
  return db_.watch<std::optional<QString>>([d = &db_, userId] {
    // One user can be linked to parties in several businesses under different names; the
    // alphabetically first is taken so that the answer doesn't vary. No linked party gives an
    // empty optional.
    return query::scalarOpt<QString>(
        d->connection(),
        QStringLiteral("SELECT name FROM parties WHERE linked_user_id = ? AND deleted_at IS NULL ORDER BY name ASC LIMIT 1"), userId);
  });
}

std::shared_ptr<Watch<QSet<QString>>> Phase1Queries::watchSettledHiddenBusinessIds() {
  return db_.watch<QSet<QString>>([d = &db_] {
    // Lists the businesses for which the settled-khata clause in watchIGuaranteeAnythingVisible
    // applies, so the two conditions need to change together. The set drops repeated ids.
    const QStringList ids = texts(d->connection(), Sql("SELECT business_id FROM customer_visibility_settings WHERE "
                                                       "setting_key = 'show_settled_guarantees' AND value = 0 AND scope = 'all' "
                                                       "AND deleted_at IS NULL"));
    return QSet<QString>(ids.begin(), ids.end());
  });
}

std::shared_ptr<Watch<QList<GuaranteedKhata>>> Phase1Queries::watchKhatasGuaranteedBy(const QString& guarantorPartyId) {
  return db_.watch<QList<GuaranteedKhata>>([d = &db_, guarantorPartyId] {
    // Starts from the guarantor's party rather than a linked user and applies the hidden-group
    // rule instead of the customer visibility settings. The owner's name needs an alias of its own
    // because the reader covers only the khata columns.
    const Sql q = Sql(QStringLiteral("SELECT ") + prefixed(db::KhatasTable::definition(), "khatas", "k") +
                          QStringLiteral(", owner.name AS owner_name FROM khata_guarantors INNER JOIN khatas ON khatas.id = "
                                         "khata_guarantors.khata_id INNER JOIN parties owner ON owner.id = khatas.party_id "
                                         "WHERE khata_guarantors.guarantor_party_id = ? AND khata_guarantors.deleted_at IS NULL "
                                         "AND khatas.deleted_at IS NULL AND "),
                      {guarantorPartyId}) +
                  khNotInHiddenGroup() + Sql(" ORDER BY khatas.updated_at DESC");
    return query::detail::withStatement(
        d->connection(), q.text,
        [](sqlite::Statement& s) {
          QList<GuaranteedKhata> out;
          if (!s.step()) return out;
          db::KhatasTable::Reader kr(s, QStringLiteral("k"));
          const int owner = s.column(QStringLiteral("owner_name"));
          do out.append(GuaranteedKhata{kr.read(), s.text(owner)});
          while (s.step());
          return out;
        },
        q.binds());
  });
}

QHash<QString, QList<GuarantorLink>> Phase1Queries::guarantorLinksByKhata(const QString& businessId) {
  // Uses this object's own connection; the variant below takes one from the caller, for reads that
  // run on another connection.
  return guarantorLinksByKhataOn(db_.connection(), businessId);
}

QHash<QString, QList<GuarantorLink>> Phase1Queries::guarantorLinksByKhataOn(sqlite::Connection& c, const QString& businessId) {
  // hasParty is kept apart from partyName so that a missing party row can be told from a party
  // without a name.
  struct Link {
    QString khataId, partyId;
    std::optional<QString> typedName, partyName, whatsapp;
    bool hasParty;
  };
  // The left join keeps links whose guarantor party isn't found, and the last column records
  // whether it was. The party's deleted_at isn't tested, so a deleted guarantor still supplies
  // name and number.
  const auto links = query::queryMapped<Link>(
      c,
      QStringLiteral("SELECT kg.khata_id, kg.guarantor_party_id, kg.guarantor_name, gp.name, gp.whatsapp, gp.id IS NOT NULL "
                     "FROM khata_guarantors kg INNER JOIN khatas k ON k.id = kg.khata_id LEFT OUTER JOIN parties gp "
                     "ON gp.id = kg.guarantor_party_id WHERE kg.business_id = ? AND kg.deleted_at IS NULL AND k.deleted_at IS NULL"),
      [](const sqlite::Statement& s) {
        return Link{s.text(0), s.text(1), s.optText(2), s.optText(3), s.optText(4), s.i64(5) != 0};
      },
      businessId);
  QHash<QString, QList<GuarantorLink>> out;
  // Returns before the phone query, whose IN list would otherwise be empty.
  if (links.isEmpty()) return out;
  // One guarantor can back many khatas, so each id is taken once. The number of placeholders below
  // comes from this list and must equal the number of ids bound.
  QStringList partyIds;
  for (const Link& l : links)
    if (!partyIds.contains(l.partyId)) partyIds << l.partyId;
  QHash<QString, QString> firstPhone;
  const auto phones = query::queryMapped<std::pair<QString, QString>>(
      c,
      QStringLiteral("SELECT party_id, phone FROM party_phones WHERE deleted_at IS NULL AND party_id IN (") +
          query::placeholders(partyIds.size()) + QStringLiteral(") ORDER BY position ASC"),
      [](const sqlite::Statement& s) { return std::pair{s.text(0), s.text(1)}; }, partyIds);
  // The rows come by position, so the first one seen for a party is its lowest position; later
  // ones are passed over. With positions 0 and 1 the number at 0 is kept.
  for (const auto& [party, phone] : phones)
    if (!firstPhone.contains(party)) firstPhone.insert(party, phone);
  for (const Link& l : links) {
    GuarantorLink g;
    // The party's current name wins over the name typed on the link, which serves only when there
    // is no party row.
    g.name = (l.hasParty ? l.partyName : l.typedName).value_or(QString()).trimmed();
    // Falls back to the WhatsApp number when the party has no live phone row, and to an empty
    // string when it has neither.
    if (firstPhone.contains(l.partyId)) g.phone = firstPhone.value(l.partyId);
    else g.phone = l.whatsapp.value_or(QString()).trimmed();
    g.partyId = l.partyId;
    out[l.khataId].append(g);
  }
  // Sorts each khata's guarantors by name without regard to case. The sort is stable, so equal
  // names keep the order in which the query gave them.
  for (auto& list : out)
    std::stable_sort(list.begin(), list.end(), [](const GuarantorLink& a, const GuarantorLink& b) { return a.name.toLower() < b.name.toLower(); });
  return out;
}

QList<db::KhataGuarantor> Phase1Queries::guarantorLinksOfKhata(const QString& khataId) {
  // Returns the link rows themselves, including those whose guarantor party is deleted, which
  // watchGuarantorsOfKhata leaves out.
  return query::queryList<db::KhataGuarantorsTable>(
      db_.connection(), QStringLiteral("SELECT * FROM khata_guarantors WHERE khata_id = ? AND deleted_at IS NULL"), khataId);
}

std::shared_ptr<Watch<QList<db::Party>>> Phase1Queries::watchGuarantorsOfKhata(const QString& khataId) {
  return db_.watch<QList<db::Party>>([d = &db_, khataId] {
    return query::queryList<db::PartiesTable>(
        d->connection(),
        QStringLiteral("SELECT parties.* FROM khata_guarantors INNER JOIN parties ON parties.id = khata_guarantors.guarantor_party_id "
                       "WHERE khata_guarantors.khata_id = ? AND khata_guarantors.deleted_at IS NULL AND parties.deleted_at IS NULL"),
        khataId);
  });
}

std::shared_ptr<Watch<QStringList>> Phase1Queries::watchGuarantorNamesOfKhata(const QString& khataId) {
  return db_.watch<QStringList>([d = &db_, khataId] {
    QStringList out;
    // Reads the names stored on the links, oldest link first, so a guarantor without a live party
    // is still listed, unlike in watchGuarantorsOfKhata. A party renamed later isn't reflected
    // here unless the link's own name changes.
    for (const QString& n : query::queryMapped<QString>(
             d->connection(),
             QStringLiteral("SELECT COALESCE(guarantor_name, '') FROM khata_guarantors WHERE khata_id = ? AND deleted_at IS NULL "
                            "ORDER BY created_at ASC, id ASC"),
             [](const sqlite::Statement& s) { return s.text(0); }, khataId)) {
      const QString t = n.trimmed();
      // Names that are NULL, empty or only spaces are dropped, so the list can be shorter than the
      // number of links.
      if (!t.isEmpty()) out << t;
    }
    return out;
  });
}

}  // namespace qirvane
