/*
 * Runs the SQL reads behind team, tags, groups, edit history, approvals, reports, chat,
 * notifications and complaints, and maps the rows to typed values. A one-shot read runs on the
 * app's connection or on one passed in; a watched read hands AppDb a closure that does the same
 * work again for each new value. Those closures hold pointers to the AppDb or its connection, so
 * the AppDb has to outlive them. Filters are built as SQL text next to an argument list, and the
 * two must stay in step. The one piece of shared state is the pending-approval collapser, which
 * applies from the first read after it is set.
 */
#include "core/db/queries/social_queries.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QVariant>

#include "core/db/app_db.h"
#include "core/db/queries/insight_queries.h"
#include "core/db/queries/khata_expressions.h"
#include "core/db/query.h"
#include "core/util/clock.h"
#include "db/tables/profiles.h"

namespace qirvane {

namespace {

// Latin-1 decoding maps each byte to one character, so literals passed here have to stay plain
// ASCII; a UTF-8 letter would come out as two or more wrong characters.
QString soq(const char* s) { return QString::fromLatin1(s); }
using SoArgs = QList<QVariant>;

// The SQL and the arguments are captured by copy, because the closure runs again long after the
// caller's references and temporaries are gone. The table type is named at the call and supplies
// the row type; the argument types are deduced.
template <typename Table, typename... A>
std::shared_ptr<Watch<QList<typename Table::Row>>> socWatchRows(AppDb& db, const QString& sql, const A&... args) {
  return db.watch<QList<typename Table::Row>>([c = &db.connection(), sql, args...] { return query::queryList<Table>(*c, sql, args...); });
}

// Same capture rules as socWatchRows, for statements that yield at most one row of interest; the
// value is an empty optional while nothing matches.
template <typename Table, typename... A>
std::shared_ptr<Watch<std::optional<typename Table::Row>>> socWatchOneRow(AppDb& db, const QString& sql, const A&... args) {
  return db.watch<std::optional<typename Table::Row>>([c = &db.connection(), sql, args...] { return query::queryOne<Table>(*c, sql, args...); });
}

// For statements whose single result is a number, such as COUNT, which gives a row holding 0 even
// when nothing matches.
template <typename... A>
std::shared_ptr<Watch<qint64>> socWatchCount(AppDb& db, const QString& sql, const A&... args) {
  return db.watch<qint64>([c = &db.connection(), sql, args...] { return query::scalar<qint64>(*c, sql, args...); });
}

// An absent value becomes an empty QVariant, bound as NULL. Statements pair it with a "?n IS NULL
// OR ..." arm, so a missing filter switches itself off without a change to the SQL text.
QVariant socOptV(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }
// Times are bound as whole seconds since the epoch, the unit the compared columns hold;
// milliseconds here would put a bound about a thousand times too far ahead.
QVariant socOptT(const std::optional<QDateTime>& v) { return v ? QVariant(v->toSecsSinceEpoch()) : QVariant(); }

// Holds the one collapser in a function-local static, so it exists from the first call on,
// whichever caller comes first. It returns a reference: the setter assigns through it, and readers
// test it before calling, since it is empty until set.
ApprovalCollapser& collapserHook() {
  static ApprovalCollapser fn;
  return fn;
}

// Appends the ids to args and returns their numbered marks. The number is the list's size after
// the append, so args must already hold the values of all lower-numbered parameters. With one
// value in args and two ids the result is "?2, ?3". An empty list gives an empty string, so
// callers deal with that case before building an IN.
QString socInMarks(SoArgs& args, const QStringList& ids) {
  QStringList marks;
  for (const auto& id : ids) {
    args << id;
    marks << QStringLiteral("?%1").arg(args.size());
  }
  return marks.join(soq(", "));
}

}  // namespace

// Replaces the earlier collapser. The pending list and its count look the hook up on each read, so
// a watch that is already open uses the new one from its next read; the raw reads never go through
// it.
void setPendingApprovalCollapser(ApprovalCollapser collapse) { collapserHook() = std::move(collapse); }

// Builds a condition over the parties row aliased `a`. The caller binds the whole LIKE pattern,
// percent signs included, at number `param`; that number is repeated throughout, so one bound
// value serves all the arms. Subquery aliases start with pm_ to keep clear of the outer
// statement's names.
QString partyMatchCondition(const QString& a, int param) {
  // The people list's search: the party's own text fields, phones, its khatas' number,
  // name, description and first item note, custom field values, and live guarantors.
  const QString p = QStringLiteral("?%1").arg(param);
  QStringList fields;
  // A null column makes its LIKE yield NULL, which neither matches nor stops the other OR arms
  // from matching.
  for (const char* f : {"name", "email", "cnic_number", "whatsapp", "address", "profession", "shop_name"})
    fields << a + soq(".") + soq(f) + soq(" LIKE ") + p;
  // A scalar subquery without rows yields NULL, and "IS 1" turns that into a plain false. LIMIT 1
  // ends the search at the first matching khata. The alias is filled in before the khsql fragments
  // are appended, so arg() never scans their text for place markers.
  const QString khataArm = QStringLiteral("(SELECT 1 FROM khatas pm_k WHERE pm_k.party_id = %1.id AND pm_k.deleted_at IS NULL AND (") .arg(a) +
                           khsql::khNoLabel(QStringLiteral("pm_k")).text + soq(" LIKE ") + p + soq(" OR pm_k.name LIKE ") + p +
                           soq(" OR pm_k.description LIKE ") + p + soq(" OR ") + khsql::khItemNote(QStringLiteral("pm_k")).text +
                           soq(" LIKE ") + p + soq(") LIMIT 1) IS 1");
  // The outer parentheses turn the OR chain into one term, so callers can append it after AND;
  // without them the OR arms would escape the business and deleted_at tests. The two-value arg()
  // fills %1 and %2 in one pass and does not rescan what it inserted.
  return soq("(") + fields.join(soq(" OR ")) +
         QStringLiteral(" OR (SELECT 1 FROM party_phones pm_ph WHERE pm_ph.party_id = %1.id AND pm_ph.deleted_at IS NULL AND pm_ph.phone "
                        "LIKE %2 LIMIT 1) IS 1 OR ")
             .arg(a, p) +
         khataArm +
         QStringLiteral(" OR (SELECT 1 FROM custom_field_values pm_cf WHERE pm_cf.party_id = %1.id AND "
                        "pm_cf.deleted_at IS NULL AND pm_cf.value LIKE %2 LIMIT 1) IS 1 OR (SELECT 1 FROM khatas pm_gk JOIN khata_guarantors "
                        "pm_g ON pm_g.khata_id = pm_gk.id AND pm_g.deleted_at IS NULL JOIN parties pm_gp ON pm_gp.id = pm_g.guarantor_party_id "
                        "AND pm_gp.deleted_at IS NULL WHERE pm_gk.party_id = %1.id AND pm_gk.deleted_at IS NULL AND (pm_gp.name LIKE %2 OR "
                        "EXISTS (SELECT 1 FROM party_phones pm_gph WHERE pm_gph.party_id = pm_gp.id AND pm_gph.deleted_at IS NULL AND "
                        "pm_gph.phone LIKE %2)) LIMIT 1) IS 1)")
             .arg(a, p);
}

// True for a party assigned to the user directly, or carrying a tag that is assigned to the user.
// A deleted assignment, party tag or tag assignment does not count. `a` is the alias of the
// parties row and `param` the number of the bound user id, used in both arms: with "cp" and 2 the
// text compares cp.id and ?2.
QString assignedOnlyCondition(const QString& a, int param) {
  return QStringLiteral(
             "(EXISTS (SELECT 1 FROM party_assignments ao_pa WHERE ao_pa.party_id = %1.id AND ao_pa.deleted_at IS NULL AND "
             "ao_pa.assigned_user_id = ?%2) OR EXISTS (SELECT 1 FROM party_tags ao_pt JOIN member_tag_assignments ao_mt ON ao_mt.tag_id = "
             "ao_pt.tag_id AND ao_mt.deleted_at IS NULL AND ao_mt.assigned_user_id = ?%2 WHERE ao_pt.party_id = %1.id AND ao_pt.deleted_at "
             "IS NULL))")
      .arg(a)
      .arg(param);
}

// ---------------------------------------------------------------- Phase4Queries: team and groups

namespace {
// Has no is_active test, so switched-off employees are listed as well, unlike in employeeUserIds.
// The id in the ORDER BY keeps members created in the same second in a steady order.
const QString kEmployeesOf =
    soq("SELECT * FROM business_members WHERE business_id = ? AND role = 'employee' AND deleted_at IS NULL ORDER BY created_at ASC, id ASC");
}  // namespace

std::shared_ptr<Watch<QList<db::BusinessMember>>> Phase4Queries::watchEmployees(const QString& businessId) {
  return socWatchRows<db::BusinessMembersTable>(db_, kEmployeesOf, businessId);
}

// For callers that read on a connection of their own instead of the app's; the statement is the
// same as the watched one.
QList<db::BusinessMember> Phase4Queries::employeesOn(sqlite::Connection& c, const QString& businessId) {
  return query::queryList<db::BusinessMembersTable>(c, kEmployeesOf, businessId);
}

// Active employees only. The statement has no ORDER BY, so callers can't count on the order of the
// ids.
QStringList Phase4Queries::employeeUserIds(const QString& businessId) {
  const auto ids = query::queryMapped<QString>(
      db_.connection(),
      soq("SELECT user_id FROM business_members WHERE business_id = ? AND role = 'employee' AND is_active = 1 AND deleted_at IS NULL"),
      [](const sqlite::Statement& s) { return s.text(0); }, businessId);
  // A user with more than one matching membership row is returned once, at the place of the first.
  // The linear contains() check suits a team-sized list.
  QStringList out;
  for (const auto& id : ids)
    if (!out.contains(id)) out << id;
  return out;
}

QList<db::MemberTagAssignment> Phase4Queries::tagAssignmentsFor(const QString& businessId, const QString& userId) {
  return query::queryList<db::MemberTagAssignmentsTable>(
      db_.connection(), soq("SELECT * FROM member_tag_assignments WHERE business_id = ? AND assigned_user_id = ? AND deleted_at IS NULL"),
      businessId, userId);
}

QList<db::PartyAssignment> Phase4Queries::assignmentsFor(const QString& businessId, const QString& userId) {
  return query::queryList<db::PartyAssignmentsTable>(
      db_.connection(), soq("SELECT * FROM party_assignments WHERE business_id = ? AND assigned_user_id = ? AND deleted_at IS NULL"),
      businessId, userId);
}

// Tags that share a position fall back to name order.
std::shared_ptr<Watch<QList<db::Tag>>> Phase4Queries::watchTags(const QString& businessId) {
  return socWatchRows<db::TagsTable>(db_, soq("SELECT * FROM tags WHERE business_id = ? AND deleted_at IS NULL ORDER BY position ASC, name ASC"),
                                  businessId);
}

std::shared_ptr<Watch<QList<db::PartyTag>>> Phase4Queries::watchPartyTags(const QString& businessId) {
  return socWatchRows<db::PartyTagsTable>(db_, soq("SELECT * FROM party_tags WHERE business_id = ? AND deleted_at IS NULL"), businessId);
}

QList<db::PartyTag> Phase4Queries::partyTagsOf(const QString& partyId) {
  return query::queryList<db::PartyTagsTable>(db_.connection(), soq("SELECT * FROM party_tags WHERE party_id = ? AND deleted_at IS NULL"),
                                              partyId);
}

QList<db::PartyTag> Phase4Queries::partyTagsForTag(const QString& tagId) {
  return query::queryList<db::PartyTagsTable>(db_.connection(), soq("SELECT * FROM party_tags WHERE tag_id = ? AND deleted_at IS NULL"),
                                              tagId);
}

std::shared_ptr<Watch<QList<db::Section>>> Phase4Queries::watchSections(const QString& businessId) {
  return socWatchRows<db::SectionsTable>(
      db_, soq("SELECT * FROM sections WHERE business_id = ? AND deleted_at IS NULL ORDER BY position ASC, name ASC"), businessId);
}

QList<db::Party> Phase4Queries::partiesInSection(const QString& businessId, const QString& sectionId) {
  return query::queryList<db::PartiesTable>(
      db_.connection(), soq("SELECT * FROM parties WHERE business_id = ? AND section_id = ? AND deleted_at IS NULL"), businessId, sectionId);
}

QList<db::Party> Phase4Queries::customersWithLogin(const QString& businessId) {
  return query::queryList<db::PartiesTable>(
      db_.connection(),
      soq("SELECT * FROM parties WHERE business_id = ? AND kind = 'customer' AND linked_user_id IS NOT NULL AND deleted_at IS NULL"),
      businessId);
}

// Keeps live customers of this business, so the id of a supplier, a deleted party or another
// shop's party silently drops out. The result can be shorter than `ids` and does not follow its
// order.
QList<db::Party> Phase4Queries::partiesByIds(const QString& businessId, const QStringList& ids) {
  // With no ids there is nothing to look up, so the read ends before an empty IN list is built.
  if (ids.isEmpty()) return {};
  // The marks are positional: the business id fills the first one and the ids follow in the order
  // of the text, so the arguments have to keep that order.
  return query::queryList<db::PartiesTable>(
      db_.connection(),
      soq("SELECT * FROM parties WHERE business_id = ? AND kind = 'customer' AND deleted_at IS NULL AND id IN (") +
          query::placeholders(ids.size()) + soq(")"),
      businessId, ids);
}

// Numbers come back as stored, and a phone shared by two parties appears twice.
QStringList Phase4Queries::allPhones(const QString& businessId) {
  return query::queryMapped<QString>(db_.connection(), soq("SELECT phone FROM party_phones WHERE business_id = ? AND deleted_at IS NULL"),
                                     [](const sqlite::Statement& s) { return s.text(0); }, businessId);
}

// The limit applies after the newest-first sort, so older broadcasts fall off once there are more
// than 50.
std::shared_ptr<Watch<QList<db::ShopBroadcast>>> Phase4Queries::watchBroadcasts(const QString& businessId) {
  return socWatchRows<db::ShopBroadcastsTable>(
      db_, soq("SELECT * FROM shop_broadcasts WHERE business_id = ? AND deleted_at IS NULL ORDER BY created_at DESC, id DESC LIMIT 50"), businessId);
}

std::shared_ptr<Watch<std::optional<db::KhataGroup>>> Phase4Queries::watchKhataGroup(const QString& groupId) {
  return socWatchOneRow<db::KhataGroupsTable>(db_, soq("SELECT * FROM khata_groups WHERE id = ? AND deleted_at IS NULL LIMIT 1"), groupId);
}

// Returned as a set for quick membership tests; repeated member rows of one khata collapse into a
// single id. Khatas that are themselves deleted are not filtered here.
std::shared_ptr<Watch<QSet<QString>>> Phase4Queries::watchKhataGroupMemberIds(const QString& groupId) {
  return db_.watch<QSet<QString>>([c = &db_.connection(), groupId] {
    const auto ids = query::queryMapped<QString>(*c, soq("SELECT khata_id FROM khata_group_members WHERE group_id = ? AND deleted_at IS NULL"),
                                                 [](const sqlite::Statement& s) { return s.text(0); }, groupId);
    return QSet<QString>(ids.begin(), ids.end());
  });
}

// Finds live customers that carry at least one of the tags, not all of them.
QList<db::Party> Phase4Queries::partiesByTagIds(const QString& businessId, const QStringList& tagIds) {
  if (tagIds.isEmpty()) return {};
  // The tag marks stand in the JOIN, ahead of the WHERE, so tagIds is passed before businessId;
  // swapping them would bind the business id as a tag.
  const auto rows = query::queryList<db::PartiesTable>(
      db_.connection(),
      soq("SELECT parties.* FROM parties JOIN party_tags ON party_tags.party_id = parties.id AND party_tags.deleted_at IS NULL AND "
          "party_tags.tag_id IN (") +
          query::placeholders(tagIds.size()) +
          soq(") WHERE parties.business_id = ? AND parties.kind = 'customer' AND parties.deleted_at IS NULL"),
      tagIds, businessId);
  // The join yields one row per matching tag: a customer with two of the requested tags arrives
  // twice. The seen set keeps the first row and the order in which the rows came.
  QList<db::Party> out;
  QSet<QString> seen;
  for (const auto& p : rows)
    if (!seen.contains(p.id())) {
      seen.insert(p.id());
      out << p;
    }
  return out;
}

// Parameters are numbered, so ?2 may stand before ?1 in the text while args stays in number order.
// Unlike partiesByTagIds it does not test the party's kind.
QList<db::Party> Phase4Queries::partiesByTag(const QString& businessId, const QString& tagId, const QString& q) {
  QString sql = soq("SELECT p.* FROM parties p JOIN party_tags pt ON pt.party_id = p.id AND pt.tag_id = ?2 AND pt.deleted_at IS NULL WHERE "
                    "p.business_id = ?1 AND p.deleted_at IS NULL");
  SoArgs args{businessId, tagId};
  // The pattern is the third value in args, which is why the condition is built with 3. An empty
  // search adds neither text nor value, so the count of marks and values still agrees.
  if (!q.isEmpty()) {
    args << soq("%") + q + soq("%");
    sql += soq(" AND ") + partyMatchCondition(soq("p"), 3);
  }
  return query::queryList<db::PartiesTable>(db_.connection(), sql + soq(" ORDER BY p.name ASC"), args);
}

// The closure makes a new Phase4Queries for each read from the AppDb pointer. It does not capture
// this, so the object that started the watch may be gone while the watch lives on.
std::shared_ptr<Watch<QList<db::Party>>> Phase4Queries::watchPartiesByTag(const QString& businessId, const QString& tagId, const QString& query) {
  return db_.watch<QList<db::Party>>([db = &db_, businessId, tagId, query] { return Phase4Queries(*db).partiesByTag(businessId, tagId, query); });
}

// Pairs each live group with its count of live khatas whose party is live too. With assignedTo
// set, the count covers just the khatas of parties that user may see; the condition sits inside
// the counting subquery, so a group with no such khata still appears, with 0. COUNT(DISTINCT)
// counts a khata once even if it has two member rows.
QList<std::pair<db::KhataGroup, qint64>> Phase4Queries::khataGroups(const QString& businessId, const std::optional<QString>& assignedTo) {
  const QString assigned = assignedTo ? soq(" AND ") + assignedOnlyCondition(soq("cp"), 2) : QString();
  auto s = db_.connection().prepareUncached(
      soq("SELECT g.*, (SELECT COUNT(DISTINCT m.khata_id) FROM khata_group_members m JOIN khatas ck ON ck.id = m.khata_id JOIN parties cp ON "
          "cp.id = ck.party_id WHERE m.group_id = g.id AND m.deleted_at IS NULL AND ck.deleted_at IS NULL AND cp.deleted_at IS NULL") +
      assigned + soq(") AS member_count FROM khata_groups g WHERE g.business_id = ?1 AND g.deleted_at IS NULL ORDER BY g.position ASC, LOWER(g.name) ASC"));
  s.bind(1, businessId);
  // ?2 exists in the text only when assignedTo is set, so the bind has to follow the same test.
  if (assignedTo) s.bind(2, *assignedTo);
  QList<std::pair<db::KhataGroup, qint64>> out;
  // The first step happens before the reader is made, so the loop below is a do/while: a plain
  // while would step again and lose the first row.
  if (!s.step()) return out;
  db::KhataGroupsTable::Reader reader(s);
  // The count is read by its alias because it follows g.*, and its index would shift whenever
  // khata_groups gains a column.
  do out.append({reader.read(), s.optI64(soq("member_count")).value_or(0)});
  while (s.step());
  return out;
}

std::shared_ptr<Watch<QList<std::pair<db::KhataGroup, qint64>>>> Phase4Queries::watchKhataGroups(const QString& businessId,
                                                                                                const std::optional<QString>& assignedTo) {
  return db_.watch<QList<std::pair<db::KhataGroup, qint64>>>(
      [db = &db_, businessId, assignedTo] { return Phase4Queries(*db).khataGroups(businessId, assignedTo); });
}

// ---------------------------------------------------------------- Phase4Queries: history

QList<db::EditLog> Phase4Queries::editLogsFeed(const QString& businessId, const EditLogFeedArgs& a) {
  return editLogsFeedOn(db_.connection(), businessId, a);
}

// Adds each condition together with its value, so the number of a mark is always the value's place
// in args. With `from`, `to` and two target tables set, the business is ?1, the times are ?2 and
// ?3, the tables ?4 and ?5, and the limit ?6.
QList<db::EditLog> editLogsFeedOn(sqlite::Connection& connection, const QString& businessId, const EditLogFeedArgs& a) {
  SoArgs args{businessId};
  QString sql = soq("SELECT * FROM edit_logs WHERE business_id = ?1");
  // Drops the supplier tables and the party rows whose kind is supplier. The kind is taken from
  // the after image, then from the before image when the first has none. The final '' matters: a
  // NULL kind would make the comparison NULL and drop the row, whereas now a party log without a
  // kind stays.
  if (!a.includeSuppliers)
    sql += soq(" AND table_name NOT IN ('supplier_accounts', 'supplier_purchases', 'purchase_items', 'supplier_payments') AND (table_name "
               "<> 'parties' OR COALESCE(json_extract(after_json, '$.kind'), json_extract(before_json, '$.kind'), '') <> 'supplier')");
  // The value goes in first, because the mark's number is the list's size after the append.
  auto add = [&](const char* cond, const QVariant& v) {
    args << v;
    sql += soq(" AND ") + QString::fromLatin1(cond).arg(args.size());
  };
  // The range is half open: a log exactly at `from` is in and one exactly at `to` is out, so
  // adjoining ranges share no row.
  if (a.from) add("at >= ?%1", a.from->toSecsSinceEpoch());
  if (a.to) add("at < ?%1", a.to->toSecsSinceEpoch());
  if (a.actorUserId) add("actor_user_id = ?%1", *a.actorUserId);
  if (a.action) add("action = ?%1", *a.action);
  // An empty table list means no filter, the opposite of an empty entry list on the next line.
  if (a.targetTables && !a.targetTables->isEmpty()) sql += soq(" AND table_name IN (") + socInMarks(args, *a.targetTables) + soq(")");
  // An absent list leaves entries unfiltered, while an empty one means that no entry qualifies, so
  // "AND 0" makes the whole feed empty.
  if (a.entryIds) sql += a.entryIds->isEmpty() ? soq(" AND 0") : soq(" AND entry_id IN (") + socInMarks(args, *a.entryIds) + soq(")");
  // The limit is added last, after the filters of varying number, so its mark takes whatever
  // number comes next.
  args << qint64(a.limit);
  sql += QStringLiteral(" ORDER BY at DESC, id DESC LIMIT ?%1 OFFSET 0").arg(args.size());
  return query::queryList<db::EditLogsTable>(connection, sql, args);
}

std::shared_ptr<Watch<QList<db::EditLog>>> Phase4Queries::watchEditLogsFeed(const QString& businessId, const EditLogFeedArgs& args) {
  return db_.watch<QList<db::EditLog>>([db = &db_, businessId, args] { return Phase4Queries(*db).editLogsFeed(businessId, args); });
}

// Reads the logs of the entries table alone, with `from` included and `to` excluded. There is no
// ORDER BY or limit, so a caller that needs an order has to sort.
std::shared_ptr<Watch<QList<db::EditLog>>> Phase4Queries::watchEntryLogsInRange(const QString& businessId,
                                                                               const std::optional<QString>& actorUserId,
                                                                               const std::optional<QStringList>& entryIds,
                                                                               const std::optional<QDateTime>& from,
                                                                               const std::optional<QDateTime>& to) {
  return db_.watch<QList<db::EditLog>>([c = &db_.connection(), businessId, actorUserId, entryIds, from, to] {
    // The argument list is built inside the closure so that each run starts from the same four
    // values. The slots are filled even when a filter is absent, as NULL, so the entry ids begin
    // at ?5 in all cases.
    SoArgs args{businessId, socOptT(from), socOptT(to), socOptV(actorUserId)};
    QString sql = soq("SELECT * FROM edit_logs WHERE business_id = ?1 AND table_name = 'entries' AND (?2 IS NULL OR at >= ?2) AND (?3 IS NULL "
                      "OR at < ?3) AND (?4 IS NULL OR actor_user_id = ?4)");
    // As in the feed, an absent list means all entries and an empty list means none.
    if (entryIds) sql += entryIds->isEmpty() ? soq(" AND 0") : soq(" AND entry_id IN (") + socInMarks(args, *entryIds) + soq(")");
    return query::queryList<db::EditLogsTable>(*c, sql, args);
  });
}

// Collects the logs of the khata itself, of its invoices and statements (logged under the khata's
// id), and of its entries, installment plans, installments and guarantors. The subqueries don't
// test deleted_at, so the history of a deleted entry or plan remains visible. An absent action or
// time bound is passed as NULL and turns its test off.
QList<db::EditLog> Phase4Queries::khataHistory(const QString& khataId, const std::optional<QString>& action,
                                               const std::optional<QDateTime>& from, const std::optional<QDateTime>& to, int limit) {
  return query::queryList<db::EditLogsTable>(
      db_.connection(),
      soq("SELECT * FROM edit_logs WHERE ((table_name IN ('khatas', 'invoice', 'statement') AND row_id = ?1) OR entry_id IN (SELECT id FROM "
          "entries WHERE khata_id = ?1) OR (table_name = 'installment_plans' AND row_id IN (SELECT id FROM installment_plans WHERE khata_id = "
          "?1)) OR (table_name = 'installments' AND row_id IN (SELECT id FROM installments WHERE plan_id IN (SELECT id FROM installment_plans "
          "WHERE khata_id = ?1))) OR (table_name = 'khata_guarantors' AND row_id IN (SELECT id FROM khata_guarantors WHERE khata_id = ?1))) "
          "AND (?2 IS NULL OR action = ?2) AND (?3 IS NULL OR at >= ?3) AND (?4 IS NULL OR at < ?4) ORDER BY at DESC, id DESC LIMIT ?5"),
      khataId, socOptV(action), socOptT(from), socOptT(to), qint64(limit));
}

std::shared_ptr<Watch<QList<db::EditLog>>> Phase4Queries::watchKhataHistory(const QString& khataId, const std::optional<QString>& action,
                                                                           const std::optional<QDateTime>& from,
                                                                           const std::optional<QDateTime>& to, int limit) {
  return db_.watch<QList<db::EditLog>>(
      [db = &db_, khataId, action, from, to, limit] { return Phase4Queries(*db).khataHistory(khataId, action, from, to, limit); });
}

// Neither the entry's nor the khata's deleted_at is tested, so the ids of deleted entries are
// included.
QStringList Phase4Queries::entryIdsOfParty(const QString& partyId) {
  return query::queryMapped<QString>(db_.connection(),
                                     soq("SELECT entries.id FROM entries JOIN khatas ON khatas.id = entries.khata_id AND khatas.party_id = ?"),
                                     [](const sqlite::Statement& s) { return s.text(0); }, partyId);
}

// ---------------------------------------------------------------- Phase4Queries: businesses and visibility

namespace {
// Shared by the employee and customer reads, which bind the user id first and the role second. The
// membership must be active and live, and the business must be live.
const char* kMemberBusinesses =
    "SELECT b.* FROM businesses b JOIN business_members m ON m.business_id = b.id AND m.user_id = ? AND m.role = ? AND m.is_active = 1 AND "
    "m.deleted_at IS NULL WHERE b.deleted_at IS NULL ORDER BY b.created_at ASC, b.id ASC";
}

std::shared_ptr<Watch<QList<db::Business>>> Phase4Queries::watchEmployeeBusinesses(const QString& userId) {
  return socWatchRows<db::BusinessesTable>(db_, soq(kMemberBusinesses), userId, soq("employee"));
}

QList<db::Business> Phase4Queries::employeeBusinesses(const QString& userId) {
  return query::queryList<db::BusinessesTable>(db_.connection(), soq(kMemberBusinesses), userId, soq("employee"));
}

std::shared_ptr<Watch<QList<db::CustomerVisibilitySetting>>> Phase4Queries::watchVisibilitySettings(const QString& businessId) {
  return socWatchRows<db::CustomerVisibilitySettingsTable>(
      db_, soq("SELECT * FROM customer_visibility_settings WHERE business_id = ? AND deleted_at IS NULL"), businessId);
}

// Works out which settings are hidden from one user. A rule for the party beats a rule for one of
// its tags, which beats the rule for all. Within one level a single hiding row is enough. Without
// a userId just the rules for all apply.
QSet<QString> Phase4Queries::hiddenVisibilityKeys(const QString& businessId, const std::optional<QString>& userId) {
  struct Row {
    // `hides` is true for a stored 0 alone; a NULL value counts as not hiding.
    QString key, scope;
    bool hides;
  };
  const auto rows = query::queryMapped<Row>(
      db_.connection(),
      soq("SELECT cvs.setting_key, cvs.scope, cvs.value FROM customer_visibility_settings cvs WHERE cvs.business_id = ?1 AND cvs.deleted_at IS "
          "NULL AND (cvs.scope = 'all' OR (cvs.scope = 'tag' AND ?2 IS NOT NULL AND EXISTS (SELECT 1 FROM party_tags pt JOIN parties tp ON "
          "tp.id = pt.party_id AND tp.deleted_at IS NULL AND tp.business_id = cvs.business_id AND tp.linked_user_id = ?2 WHERE pt.tag_id = "
          "cvs.tag_id AND pt.deleted_at IS NULL)) OR (cvs.scope = 'party' AND ?2 IS NOT NULL AND EXISTS (SELECT 1 FROM parties pp WHERE pp.id = "
          "cvs.party_id AND pp.deleted_at IS NULL AND pp.linked_user_id = ?2)))"),
      [](const sqlite::Statement& s) { return Row{s.text(0), s.text(1), !s.isNull(2) && s.i64(2) == 0}; }, businessId, socOptV(userId));
  QHash<QString, bool> party, tag, all;
  for (const auto& r : rows) {
    // Picks the map of the row's scope by reference and folds the row in with OR. Two tags of one
    // party with values 1 and 0 for the same key give true, in whichever order they arrive.
    auto& map = r.scope == soq("party") ? party : r.scope == soq("tag") ? tag : all;
    map[r.key] = map.value(r.key, false) || r.hides;
  }
  // Gathers the keys seen at all three levels, so a key set for just one party is judged too.
  QSet<QString> keys;
  for (const auto* m : {&party, &tag, &all})
    for (auto it = m->begin(); it != m->end(); ++it) keys.insert(it.key());
  QSet<QString> hidden;
  for (const auto& k : keys) {
    // The choice rests on whether a level has the key, not on its value. If the rule for all hides
    // a key and the party's own row holds 1, the party level answers false and the key stays
    // visible.
    const bool h = party.contains(k) ? party[k] : tag.contains(k) ? tag[k] : all.value(k, false);
    if (h) hidden.insert(k);
  }
  return hidden;
}

std::shared_ptr<Watch<QSet<QString>>> Phase4Queries::watchHiddenVisibilityKeys(const QString& businessId, const std::optional<QString>& userId) {
  return db_.watch<QSet<QString>>([db = &db_, businessId, userId] { return Phase4Queries(*db).hiddenVisibilityKeys(businessId, userId); });
}

// ---------------------------------------------------------------- Phase4ReportQueries: approvals

QList<db::ActionApproval> Phase4ReportQueries::pendingApprovalsRaw(const QString& businessId) {
  return pendingApprovalsRawOn(db_.connection(), businessId);
}

// Newest first, one element per stored row, with no collapsing.
QList<db::ActionApproval> Phase4ReportQueries::pendingApprovalsRawOn(sqlite::Connection& c, const QString& businessId) {
  return query::queryList<db::ActionApprovalsTable>(c,
                                                    soq("SELECT * FROM action_approvals WHERE business_id = ? AND status = 'pending' AND "
                                                        "deleted_at IS NULL ORDER BY created_at DESC, id DESC"),
                                                    businessId);
}

std::shared_ptr<Watch<QList<db::ActionApproval>>> Phase4ReportQueries::watchPendingApprovalsRaw(const QString& businessId) {
  return db_.watch<QList<db::ActionApproval>>([db = &db_, businessId] { return Phase4ReportQueries(*db).pendingApprovalsRaw(businessId); });
}

// The collapser is looked up inside the closure, not when the watch is made, so it may be set
// later. Until then the raw rows pass through unchanged.
std::shared_ptr<Watch<QList<db::ActionApproval>>> Phase4ReportQueries::watchPendingApprovals(const QString& businessId) {
  return db_.watch<QList<db::ActionApproval>>([db = &db_, businessId] {
    auto raw = Phase4ReportQueries(*db).pendingApprovalsRaw(businessId);
    return collapserHook() ? collapserHook()(raw) : raw;
  });
}

// Counts after collapsing, so the number agrees with the length of the watchPendingApprovals list;
// a COUNT in SQL would count the raw rows.
std::shared_ptr<Watch<qint64>> Phase4ReportQueries::watchPendingApprovalCount(const QString& businessId) {
  return db_.watch<qint64>([db = &db_, businessId] {
    auto raw = Phase4ReportQueries(*db).pendingApprovalsRaw(businessId);
    return qint64((collapserHook() ? collapserHook()(raw) : raw).size());
  });
}

QList<db::ActionApproval> Phase4ReportQueries::decidedApprovals(const QString& businessId, int limit, const QDateTime& now) {
  return decidedApprovalsOn(db_.connection(), businessId, limit, now);
}

// The window is 2,592,000 seconds, which is 30 days of 86,400. The comparison is strict, so a
// decision exactly 30 days old is out, and a row with a null decided_at never passes. The caller
// supplies `now`, which fixes the window for a single read.
QList<db::ActionApproval> Phase4ReportQueries::decidedApprovalsOn(sqlite::Connection& c, const QString& businessId, int limit,
                                                                  const QDateTime& now) {
  return query::queryList<db::ActionApprovalsTable>(
      c,
      soq("SELECT * FROM action_approvals WHERE business_id = ? AND status IN ('approved', 'consumed', 'rejected') AND decided_at > ? AND deleted_at IS NULL "
          "ORDER BY decided_at DESC, created_at DESC, id DESC LIMIT ?"),
      businessId, now.toSecsSinceEpoch() - 2'592'000, qint64(limit));
}

std::shared_ptr<Watch<QList<db::ActionApproval>>> Phase4ReportQueries::watchDecidedApprovals(const QString& businessId, int limit) {
  // The window is measured from each read's own moment, so it moves on while the list is open.
  return db_.watch<QList<db::ActionApproval>>(
      [db = &db_, businessId, limit] { return Phase4ReportQueries(*db).decidedApprovals(businessId, limit, qirvane::now()); });
}

bool Phase4ReportQueries::hasAnyApproval(const QString& businessId) { return hasAnyApprovalOn(db_.connection(), businessId); }

// Neither status nor deleted_at is tested, so one old or deleted approval is enough for true.
// LIMIT 1 lets the read stop at the first row.
bool Phase4ReportQueries::hasAnyApprovalOn(sqlite::Connection& c, const QString& businessId) {
  return query::scalarOpt<QString>(c, soq("SELECT id FROM action_approvals WHERE business_id = ? LIMIT 1"), businessId).has_value();
}

// Lists approved document requests of this employee that have not been used. The LEFT JOIN with
// "d.id IS NULL" keeps the approvals without a row in doc_gen_consumed, so adding such a row takes
// a document off the list while its status is still 'approved'.
QList<db::ActionApproval> Phase4ReportQueries::readyDocs(const QString& businessId, const QString& employeeUserId) {
  return query::queryList<db::ActionApprovalsTable>(
      db_.connection(),
      soq("SELECT a.* FROM action_approvals a LEFT JOIN doc_gen_consumed d ON d.id = a.id WHERE a.business_id = ? AND a.employee_id = ? AND "
          "a.action_type = 'document_generate' AND a.status = 'approved' AND a.deleted_at IS NULL AND d.id IS NULL ORDER BY a.decided_at DESC, a.id DESC"),
      businessId, employeeUserId);
}

std::shared_ptr<Watch<QList<db::ActionApproval>>> Phase4ReportQueries::watchReadyDocs(const QString& businessId, const QString& employeeUserId) {
  return db_.watch<QList<db::ActionApproval>>(
      [db = &db_, businessId, employeeUserId] { return Phase4ReportQueries(*db).readyDocs(businessId, employeeUserId); });
}

// Takes the size of the readyDocs list itself, so the count follows the same rules as the list.
std::shared_ptr<Watch<qint64>> Phase4ReportQueries::watchReadyDocsCount(const QString& businessId, const QString& employeeUserId) {
  return db_.watch<qint64>(
      [db = &db_, businessId, employeeUserId] { return qint64(Phase4ReportQueries(*db).readyDocs(businessId, employeeUserId).size()); });
}

// The stage before readyDocs: the same employee and action type, still pending, so there is no
// consumed row to look for.
std::shared_ptr<Watch<QList<db::ActionApproval>>> Phase4ReportQueries::watchWaitingDocs(const QString& businessId, const QString& employeeUserId) {
  return socWatchRows<db::ActionApprovalsTable>(
      db_,
      soq("SELECT * FROM action_approvals WHERE business_id = ? AND employee_id = ? AND action_type = 'document_generate' AND status = 'pending' "
          "AND deleted_at IS NULL ORDER BY created_at DESC, id DESC"),
      businessId, employeeUserId);
}

// ---------------------------------------------------------------- Phase4ReportQueries: reports and names

QList<CollectionDay> Phase4ReportQueries::dailyCollection(const QString& businessId, const QDateTime& start, const QDateTime& end) {
  // Sums the entries from `start` up to but not including `end` per calendar day.
  struct Row {
    qint64 at;
    QString type;
    qint64 amount;
    bool settlement;
  };
  const auto rows = query::queryMapped<Row>(
      db_.connection(),
      soq("SELECT entry_date, type, amount_paisa, settlement IS NOT NULL FROM entries WHERE business_id = ? AND deleted_at IS NULL AND "
          "entry_date >= ? AND entry_date < ?"),
      [](const sqlite::Statement& s) { return Row{s.i64(0), s.text(1), s.i64(2), s.i64(3) != 0}; }, businessId, start.toSecsSinceEpoch(),
      end.toSecsSinceEpoch());
  // The map is keyed by date, so values() comes out in ascending day order. Days without a counted
  // entry are missing instead of being listed with zeros.
  QMap<QDate, CollectionDay> days;
  for (const auto& r : rows) {
    // Settlement entries are left out of both sums, and the skip comes before the day is created,
    // so a day with settlements alone does not appear.
    if (r.settlement) continue;
    // fromSecsSinceEpoch gives local time, so the day is the device's local day: an entry at 00:30
    // local time counts for that day even where UTC is still on the day before.
    const QDate d = QDateTime::fromSecsSinceEpoch(r.at).date();
    // operator[] creates the day on first use. Below, 'received' adds to received and any other
    // type to given.
    auto& day = days[d];
    day.day = d;
    (r.type == soq("received") ? day.received : day.given) += r.amount;
  }
  return days.values();
}

namespace {
// Lists customers with the balances of their khatas in hidden groups taken off. A customer with a
// balance of 50,000 paisa, of which 20,000 lies in a hidden khata, is sorted and returned as
// 30,000. With debtorsOnly the reduced balance must be above zero and the list stops at 200.
QList<db::Party> partiesByReducedBalance(sqlite::Connection& c, const QString& businessId, bool debtorsOnly) {
  // SUM over no rows is NULL, and NULL would spread through the subtraction; COALESCE makes it 0
  // for customers without hidden khatas. The same text serves the column, the filter and the sort,
  // so the three agree.
  const QString hidden = soq("COALESCE((SELECT SUM(hk.balance_paisa) FROM khatas hk WHERE hk.party_id = p.id AND hk.deleted_at IS NULL AND NOT ") +
                         notInHiddenGroupCondition(soq("hk.id")) + soq("), 0)");
  auto s = c.prepare(soq("SELECT p.*, ") + hidden + soq(" AS hidden_paisa FROM parties p WHERE p.business_id = ? AND p.kind = 'customer' AND "
                                                        "p.deleted_at IS NULL") +
                     (debtorsOnly ? soq(" AND p.balance_paisa - ") + hidden + soq(" > 0") : QString()) + soq(" ORDER BY p.balance_paisa - ") +
                     hidden + (debtorsOnly ? soq(" DESC LIMIT 200") : soq(" DESC")));
  s->bind(1, businessId);
  QList<db::Party> out;
  if (!s->step()) return out;
  db::PartiesTable::Reader reader(*s);
  do {
    const db::Party p = reader.read();
    const qint64 h = s->optI64(soq("hidden_paisa")).value_or(0);
    // Only the copy that is returned carries the reduced balance; the stored row keeps the full
    // one, so this copy is for showing and must not be saved back.
    db::Party::Changes changes;
    changes.balancePaisa = p.balancePaisa() - h;
    out.append(p.copyWith(changes));
  } while (s->step());
  return out;
}
}  // namespace

// A customer whose whole debt lies in hidden khatas comes down to 0 and is not listed.
QList<db::Party> Phase4ReportQueries::topDebtors(const QString& businessId) { return partiesByReducedBalance(db_.connection(), businessId, true); }

// No sign test and no limit: settled customers and those with a negative balance are included, at
// the end of the order.
QList<db::Party> Phase4ReportQueries::customersByBalance(const QString& businessId) {
  return partiesByReducedBalance(db_.connection(), businessId, false);
}

// Two separate passes keyed by party id. A party without phones or filled fields has no key in
// that hash, so callers should look it up with a default.
CustomerReportDetails Phase4ReportQueries::customerReportDetails(const QString& businessId) {
  CustomerReportDetails out;
  auto ph = db_.connection().prepare(
      soq("SELECT party_id, phone FROM party_phones WHERE business_id = ? AND deleted_at IS NULL ORDER BY position ASC"));
  ph->bind(1, businessId);
  while (ph->step()) out.phones[ph->text(0)].append(ph->text(1));
  // Photo fields are left out, as are values whose field definition is deleted. The inner join
  // also drops a value without a definition.
  auto ex = db_.connection().prepare(
      soq("SELECT v.party_id, d.label, v.value FROM custom_field_values v JOIN custom_field_defs d ON d.id = v.def_id WHERE v.business_id = ? AND "
          "v.party_id IS NOT NULL AND v.deleted_at IS NULL AND d.deleted_at IS NULL AND d.type <> 'photo'"));
  ex->bind(1, businessId);
  while (ex->step()) {
    // A null or blank value is skipped, so no bare label reaches the report.
    const QString value = ex->optText(2).value_or(QString()).trimmed();
    if (!value.isEmpty()) out.extras[ex->text(0)].append(ex->text(1) + soq(": ") + value);
  }
  return out;
}

QHash<QString, QString> Phase4ReportQueries::memberNames(const QString& businessId) { return memberNamesOn(db_.connection(), businessId); }

// Maps user ids to the "_name" text kept in the permissions JSON. A member without one is simply
// absent, and the caller chooses the fallback, as walletActorNames does.
QHash<QString, QString> Phase4ReportQueries::memberNamesOn(sqlite::Connection& c, const QString& businessId) {
  QHash<QString, QString> out;
  auto s = c.prepare(soq("SELECT user_id, permissions_json FROM business_members WHERE business_id = ? AND deleted_at IS NULL"));
  s->bind(1, businessId);
  while (s->step()) {
    // Null, empty or malformed JSON parses to a document that is not an object, so such a row is
    // passed over without an error.
    const auto doc = QJsonDocument::fromJson(s->optText(1).value_or(QString()).toUtf8());
    if (!doc.isObject()) continue;
    const auto name = doc.object().value(soq("_name"));
    if (name.isString() && !name.toString().isEmpty()) out[s->text(0)] = name.toString();
  }
  return out;
}

// Starts from the names in the permissions JSON and fills the gaps for owners and employees: first
// the profile's full name, then "Owner" for an owner or "-" for an employee.
QHash<QString, QString> Phase4ReportQueries::walletActorNames(const QString& businessId) {
  QHash<QString, QString> out = memberNames(businessId);
  struct Member {
    QString user, role;
  };
  const auto members = query::queryMapped<Member>(
      db_.connection(),
      soq("SELECT user_id, role FROM business_members WHERE business_id = ? AND deleted_at IS NULL AND role IN ('owner', 'employee')"),
      [](const sqlite::Statement& s) { return Member{s.text(0), s.text(1)}; }, businessId);
  for (const auto& m : members) {
    // A name from the JSON wins, and the test also spares a profile query for that member.
    if (out.contains(m.user)) continue;
    QString name = query::scalar<QString>(db_.connection(), soq("SELECT full_name FROM profiles WHERE user_id = ?"), m.user).trimmed();
    if (name.isEmpty()) name = m.role == soq("owner") ? soq("Owner") : soq("-");
    out[m.user] = name;
  }
  return out;
}

// ---------------------------------------------------------------- Phase2Queries: chat and notifications

QList<ConversationListItem> Phase2Queries::conversations(const QString& businessId, const QString& userId) {
  // The user is ?1 and the business ?2, so userId is passed first. Unread counts just the messages
  // sent by the party's linked user: a colleague's message is not unread here, and a party without
  // a linked user gets 0. A conversation without messages is placed by its creation time.
  return query::queryMapped<ConversationListItem>(
      db_.connection(),
      soq("SELECT c.id, c.party_id, p.name, p.photo_url, c.last_message_at, (SELECT m.body FROM messages m WHERE m.conversation_id = c.id AND "
          "m.deleted_at IS NULL ORDER BY m.created_at DESC, m.id DESC LIMIT 1), (SELECT COUNT(*) FROM messages u WHERE u.conversation_id = c.id AND "
          "u.sender_user_id = p.linked_user_id AND u.sender_user_id <> ?1 AND u.read_at IS NULL AND u.deleted_at IS NULL) FROM conversations c JOIN parties p ON p.id = c.party_id "
          "WHERE c.business_id = ?2 AND c.deleted_at IS NULL ORDER BY COALESCE(c.last_message_at, c.created_at) DESC, c.id DESC"),
      [](const sqlite::Statement& s) {
        // Columns are read by position, so a change in the SELECT list has to be matched here.
        ConversationListItem i;
        i.conversationId = s.text(0);
        i.partyId = s.text(1);
        i.partyName = s.text(2);
        i.partyPhotoUrl = s.optText(3);
        // Without a last message the time stays unset; reading the NULL as a number would risk
        // showing the epoch.
        if (!s.isNull(4)) i.lastMessageAt = QDateTime::fromSecsSinceEpoch(s.i64(4));
        i.lastBody = s.optText(5);
        i.unreadCount = s.i64(6);
        return i;
      },
      userId, businessId);
}

std::shared_ptr<Watch<QList<ConversationListItem>>> Phase2Queries::watchConversations(const QString& businessId, const QString& userId) {
  return db_.watch<QList<ConversationListItem>>([db = &db_, businessId, userId] { return Phase2Queries(*db).conversations(businessId, userId); });
}

// Oldest first, with the id deciding between messages of the same second.
std::shared_ptr<Watch<QList<db::Message>>> Phase2Queries::watchMessages(const QString& conversationId) {
  return socWatchRows<db::MessagesTable>(db_, soq("SELECT * FROM messages WHERE conversation_id = ? AND deleted_at IS NULL ORDER BY created_at ASC, id ASC"),
                                      conversationId);
}

// For staff it counts the messages sent by the linked customers themselves, so messages between
// colleagues don't raise it. For another reader it counts all unread messages in the business that
// someone else sent.
std::shared_ptr<Watch<qint64>> Phase2Queries::watchUnreadMessages(const QString& businessId, const QString& userId, bool staffReader) {
  if (staffReader)
    return socWatchCount(db_,
                         soq("SELECT COUNT(m.id) FROM messages m JOIN conversations c ON c.id = m.conversation_id JOIN parties p ON "
                             "p.id = c.party_id WHERE m.business_id = ? AND m.sender_user_id = p.linked_user_id AND NOT (m.sender_user_id = ?) "
                             "AND m.read_at IS NULL AND m.deleted_at IS NULL"),
                         businessId, userId);
  return socWatchCount(db_,
                    soq("SELECT COUNT(id) FROM messages WHERE business_id = ? AND NOT (sender_user_id = ?) AND read_at IS NULL AND deleted_at IS "
                        "NULL"),
                    businessId, userId);
}

// Returns the time of the last clear for each chat id that has a marker; a chat without one is
// absent.
QHash<QString, QDateTime> Phase2Queries::chatClearMarkers(const QString& userId) {
  QHash<QString, QDateTime> out;
  auto s = db_.connection().prepare(soq("SELECT key, value FROM user_settings WHERE user_id = ? AND key LIKE 'chat_clear:%'"));
  s->bind(1, userId);
  while (s->step()) {
    bool ok = false;
    // The value is text holding milliseconds, not the seconds used by the time columns. A null,
    // empty or non-numeric value fails the conversion and the marker is ignored.
    const qint64 ms = s->optText(1).value_or(QString()).toLongLong(&ok);
    if (!ok) continue;
    // "chat_clear:" is 11 characters long, so mid(11) leaves the part after the colon.
    out[s->text(0).mid(11)] = QDateTime::fromMSecsSinceEpoch(ms);
  }
  return out;
}

std::shared_ptr<Watch<QHash<QString, QDateTime>>> Phase2Queries::watchChatClearMarkers(const QString& userId) {
  return db_.watch<QHash<QString, QDateTime>>([db = &db_, userId] { return Phase2Queries(*db).chatClearMarkers(userId); });
}

// Chat and team messages are kept out of this list, which holds the newest 100 of the rest.
std::shared_ptr<Watch<QList<db::AppNotification>>> Phase2Queries::watchNotifications(const QString& userId) {
  return socWatchRows<db::NotificationsTable>(db_,
                                           soq("SELECT * FROM notifications WHERE user_id = ? AND deleted_at IS NULL AND kind NOT IN "
                                               "('chat_message', 'team_message') ORDER BY created_at DESC, id DESC LIMIT 100"),
                                           userId);
}

// Leaves out the same two kinds as the list, but has no limit, so it can exceed the unread rows
// among the 100 shown.
std::shared_ptr<Watch<qint64>> Phase2Queries::watchUnreadNotifications(const QString& userId) {
  return socWatchCount(db_,
                    soq("SELECT COUNT(id) FROM notifications WHERE user_id = ? AND read_at IS NULL AND NOT (kind = 'chat_message') AND NOT (kind = "
                        "'team_message') AND deleted_at IS NULL"),
                    userId);
}

std::shared_ptr<Watch<QList<db::AppNotification>>> Phase2Queries::watchTeamMessages(const QString& userId, int limit) {
  return socWatchRows<db::NotificationsTable>(
      db_,
      soq("SELECT * FROM notifications WHERE user_id = ? AND deleted_at IS NULL AND kind = 'team_message' ORDER BY created_at DESC, id DESC LIMIT ?"),
      userId, qint64(limit));
}

// Covers the kind that watchUnreadNotifications leaves out, so no notification is counted in both.
std::shared_ptr<Watch<qint64>> Phase2Queries::watchUnreadTeamMessages(const QString& userId) {
  return socWatchCount(
      db_, soq("SELECT COUNT(id) FROM notifications WHERE user_id = ? AND read_at IS NULL AND kind = 'team_message' AND deleted_at IS NULL"), userId);
}

// ---------------------------------------------------------------- Phase2Queries: complaints and payments

std::shared_ptr<Watch<QList<db::Complaint>>> Phase2Queries::watchComplaints(const QString& businessId) {
  return socWatchRows<db::ComplaintsTable>(
      db_, soq("SELECT * FROM complaints WHERE business_id = ? AND deleted_at IS NULL ORDER BY created_at DESC, id DESC"), businessId);
}

std::shared_ptr<Watch<QList<db::Complaint>>> Phase2Queries::watchComplaintsOfParty(const QString& partyId) {
  return socWatchRows<db::ComplaintsTable>(
      db_, soq("SELECT * FROM complaints WHERE party_id = ? AND deleted_at IS NULL ORDER BY created_at DESC, id DESC"), partyId);
}

// deleted_at is not tested, so an open complaint still gives a value after it is marked deleted,
// though the lists drop it.
std::shared_ptr<Watch<std::optional<db::Complaint>>> Phase2Queries::watchComplaint(const QString& complaintId) {
  return socWatchOneRow<db::ComplaintsTable>(db_, soq("SELECT * FROM complaints WHERE id = ? LIMIT 1"), complaintId);
}

std::shared_ptr<Watch<QList<db::ComplaintUpdate>>> Phase2Queries::watchComplaintUpdates(const QString& complaintId) {
  return socWatchRows<db::ComplaintUpdatesTable>(
      db_, soq("SELECT * FROM complaint_updates WHERE complaint_id = ? AND deleted_at IS NULL ORDER BY created_at ASC, id ASC"), complaintId);
}

std::shared_ptr<Watch<qint64>> Phase2Queries::watchPendingComplaintCount(const QString& businessId) {
  return socWatchCount(db_, soq("SELECT COUNT(id) FROM complaints WHERE business_id = ? AND status = 'pending' AND deleted_at IS NULL"), businessId);
}

std::shared_ptr<Watch<QList<db::Dispute>>> Phase2Queries::watchOpenDisputes(const QString& businessId) {
  return socWatchRows<db::DisputesTable>(
      db_, soq("SELECT * FROM disputes WHERE business_id = ? AND status = 'open' AND deleted_at IS NULL ORDER BY created_at DESC, id DESC"), businessId);
}

// An entry can have several disputes; the newest live one is taken, whatever its status.
std::shared_ptr<Watch<std::optional<db::Dispute>>> Phase2Queries::watchDisputeOfEntry(const QString& entryId) {
  return socWatchOneRow<db::DisputesTable>(
      db_, soq("SELECT * FROM disputes WHERE entry_id = ? AND deleted_at IS NULL ORDER BY created_at DESC, id DESC LIMIT 1"), entryId);
}

std::shared_ptr<Watch<QList<db::PaymentSubmission>>> Phase2Queries::watchPendingSubmissions(const QString& businessId) {
  return socWatchRows<db::PaymentSubmissionsTable>(
      db_, soq("SELECT * FROM payment_submissions WHERE business_id = ? AND status = 'pending' AND deleted_at IS NULL ORDER BY created_at DESC, id DESC"),
      businessId);
}

std::shared_ptr<Watch<QList<db::PaymentSubmission>>> Phase2Queries::watchSubmissionsOfParty(const QString& partyId) {
  return socWatchRows<db::PaymentSubmissionsTable>(
      db_, soq("SELECT * FROM payment_submissions WHERE party_id = ? AND deleted_at IS NULL ORDER BY created_at DESC, id DESC"), partyId);
}

// The flag is bound as 0 or 1. With 0 the test "? = 0" holds and hidden methods are listed too;
// with 1 the row itself must be visible.
std::shared_ptr<Watch<QList<db::PaymentMethod>>> Phase2Queries::watchPaymentMethods(const QString& businessId, bool visibleOnly) {
  return socWatchRows<db::PaymentMethodsTable>(db_,
                                            soq("SELECT * FROM payment_methods WHERE business_id = ? AND deleted_at IS NULL AND (? = 0 OR "
                                                "is_visible = 1) ORDER BY position ASC, id ASC"),
                                            businessId, qint64(visibleOnly ? 1 : 0));
}

// Returns a deleted method as well, so a record that still refers to it can be resolved.
std::optional<db::PaymentMethod> Phase2Queries::getPaymentMethod(const QString& id) {
  return query::queryOne<db::PaymentMethodsTable>(db_.connection(), soq("SELECT * FROM payment_methods WHERE id = ? LIMIT 1"), id);
}

// Looks up by id alone: deleted parties and suppliers are returned too.
std::optional<db::Party> Phase2Queries::getPartyById(const QString& partyId) {
  return query::queryOne<db::PartiesTable>(db_.connection(), soq("SELECT * FROM parties WHERE id = ? LIMIT 1"), partyId);
}

// ---------------------------------------------------------------- Phase2Queries: businesses of a user

std::shared_ptr<Watch<QList<db::Business>>> Phase2Queries::watchOwnedBusinesses(const QString& userId) {
  return socWatchRows<db::BusinessesTable>(db_, soq("SELECT * FROM businesses WHERE owner_id = ? AND deleted_at IS NULL ORDER BY created_at ASC, id ASC"),
                                        userId);
}

// Narrower than watchOwnedBusinesses: a business whose server_updated_at is still null is left
// out.
QSet<QString> Phase2Queries::ownedBusinessIds(const QString& userId) {
  const auto ids = query::queryMapped<QString>(
      db_.connection(), soq("SELECT id FROM businesses WHERE owner_id = ? AND deleted_at IS NULL AND server_updated_at IS NOT NULL"),
      [](const sqlite::Statement& s) { return s.text(0); }, userId);
  return QSet<QString>(ids.begin(), ids.end());
}

// The same statement as for employees, with the role bound as 'customer'.
std::shared_ptr<Watch<QList<db::Business>>> Phase2Queries::watchCustomerBusinesses(const QString& userId) {
  return socWatchRows<db::BusinessesTable>(db_, soq(kMemberBusinesses), userId, soq("customer"));
}

// Finds the party in this business that is linked to the user; the value is empty while no live
// party is linked.
std::shared_ptr<Watch<std::optional<db::Party>>> Phase2Queries::watchMyPartyIn(const QString& businessId, const QString& userId) {
  return socWatchOneRow<db::PartiesTable>(
      db_, soq("SELECT * FROM parties WHERE business_id = ? AND linked_user_id = ? AND deleted_at IS NULL LIMIT 1"), businessId, userId);
}

}  // namespace qirvane
