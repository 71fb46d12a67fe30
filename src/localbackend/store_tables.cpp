// The REST half of the store: reads with filters and keyset conditions, upserts with
// server stamps and the plan conditions, and hard deletes that leave tombstones; the
// membership rows it stands on are in store_rows.cpp.
#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/util/uuid.h"
#include "localbackend/backend_store.h"
#include "localbackend/store_util.h"

namespace qirvane::localbackend {

using Json = Payload::Json;

namespace {
// A query without a limit parameter gets at most 1000 rows. A larger limit is cut to kMaxLimit in
// silence rather than refused, so limit=50000 returns at most 10000 rows and the caller has to
// page with offset or a keyset filter to get the rest.
constexpr int kDefaultLimit = 1000;
constexpr int kMaxLimit = 10000;
// Unlike the read limit this one refuses: a request of 1001 rows fails as a whole with 413, before
// the transaction opens.
constexpr int kMaxUpsertRows = 1000;

// A JSON number with no fraction inside the 64-bit range (a whole double like 5.0 too).
bool isWholeNumber(const Json& v) {
  // The unsigned case has to come first, because is_number_integer() is true for unsigned values
  // too. A value above 9223372036854775807 would not fit the qint64 the rest of the store works
  // with, so it is turned down here.
  if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<qint64>::max());
  if (v.is_number_integer()) return true;
  if (!v.is_number_float()) return false;
  const double d = v.get<double>();
  // Beyond 2^53 a double can no longer hold each whole number exactly, so larger values are
  // refused although they have no fraction. 5.0 passes, 5.5 fails at trunc, and infinity or NaN
  // fails at isfinite.
  return std::isfinite(d) && d == std::trunc(d) && d >= -9007199254740992.0 && d <= 9007199254740992.0;
}

// A calendar day written yyyy-MM-dd.
bool isDay(const QString& text) {
  // The pattern fixes the written form and fromString then checks the calendar: 2024-02-30 matches
  // the pattern but is no valid date, while 2024-2-3 already fails the pattern.
  static const QRegularExpression re(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
  return re.match(text).hasMatch() && QDate::fromString(text, Qt::ISODate).isValid();
}

// Terms of one logic tree or list filter; more are refused (the query would not fit).
constexpr int kMaxTerms = 500;

// Column names cannot be bound as values, so FilterSql::column() writes them into the SQL text
// itself. This pattern keeps quotes, spaces and dots out of them and holds a name to 63
// characters.
const QRegularExpression& keyPattern() {
  static const QRegularExpression re(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
  return re;
}
}  // namespace

// What plan() makes of one request. eachSelected() uses all of it, while count() and
// customerReaders() take just the condition and its values.
struct BackendStore::Plan {
  // Usable directly after WHERE even when no condition applies, as plan() then sets it to "1".
  QString where;
  // One value for each "?" in where, in the same left-to-right order. A condition and its values
  // must therefore be appended together; a swap would compare a column with the value of another
  // condition without any error from the database.
  QList<QVariant> binds;
  // The terms without the words ORDER BY; empty when the request asks for no order or the plan is
  // for a count.
  QString order;
  int limit = kDefaultLimit;
  int offset = 0;
  QStringList columns;  // empty: all
};

namespace {

// Builds the SQL of filters over one table; every value is bound, every column
// checked against the table's wire columns.
class FilterSql {
 public:
  // Both arguments are kept as references, so the table layout and the bind list must outlive this
  // object. plan() hands over its own p.binds, which puts filter values straight behind those of
  // the membership conditions already written.
  FilterSql(const TableLayout& tbl, QList<QVariant>& binds) : tbl_(tbl), binds_(binds) {}

  // Turns a wire column into the SQL expression that reads it. Three names map to real table
  // columns: the table's row id key, server_updated_at, and business_id in a business-scoped
  // table. The others are read out of the JSON body, so "name" becomes json_extract(body,
  // '$."name"').
  QString column(const QString& key) const {
    // The row id key is tested separately because a layout need not list it among its columns.
    if (!tbl_.columns.contains(key) && key != tbl_.rowIdKey)
      throw refusal(QStringLiteral("42703"), QStringLiteral("column %1.%2 does not exist").arg(tbl_.name, key.left(64)), 400);
    if (!keyPattern().match(key).hasMatch())
      throw refusal(QStringLiteral("42703"), QStringLiteral("column name is not valid"), 400);
    if (key == tbl_.rowIdKey) return QStringLiteral("row_id");
    if (key == QLatin1String("server_updated_at")) return QStringLiteral("server_updated_at");
    // The store keeps a row's business in a column of its own, indexed with the stamp:
    // a pull's page of one business is read in order instead of sorting the rest.
    if (key == QLatin1String("business_id") && tbl_.businessScoped) return QStringLiteral("business_id");
    return QStringLiteral("json_extract(body, '$.\"%1\"')").arg(key);
  }

  // Converts the filter's text to the type the column expression yields, since SQLite does not
  // treat the number 5 and the text '5' as equal when neither side has a column affinity. Text
  // that does not fit the column's kind is refused instead of matching nothing.
  QVariant value(const QString& key, const QString& text) const {
    if (key == QLatin1String("server_updated_at")) {
      // Stamps are compared as text in SQL, so the caller's value is first brought to the store's
      // canonical form. The same moment written in another way would otherwise sort in the wrong
      // place and a pull could skip or repeat rows.
      auto c = BackendStore::canonicalStamp(text);
      if (!c) throw refusal(QStringLiteral("22007"), QStringLiteral("invalid input syntax for type timestamp with time zone: \"%1\"").arg(text.left(64)), 400);
      return *c;
    }
    // A key missing from the columns, which can be the row id key, counts as text.
    switch (tbl_.columns.value(key, TableLayout::ValueKind::Text)) {
      case TableLayout::ValueKind::Integer:
      case TableLayout::ValueKind::Number: {
        bool ok = false;
        // The whole-number reading is tried first, so large ids and amounts keep all their digits.
        // "12" binds the integer 12, "12.5" falls through to the double 12.5, and "abc", "nan" or
        // "inf" are refused.
        const qint64 i = text.toLongLong(&ok);
        if (ok) return i;
        const double d = text.toDouble(&ok);
        if (!ok || !std::isfinite(d)) throw refusal(QStringLiteral("22P02"), QStringLiteral("invalid input syntax for type numeric: \"%1\"").arg(text.left(64)), 400);
        return d;
      }
      case TableLayout::ValueKind::Bool:
        // json_extract gives 1 and 0 for JSON true and false, so the bound value has to be a
        // number and not the word.
        if (text == QLatin1String("true")) return qint64(1);
        if (text == QLatin1String("false")) return qint64(0);
        throw refusal(QStringLiteral("22P02"), QStringLiteral("invalid input syntax for type boolean: \"%1\"").arg(text.left(64)), 400);
      default:
        return text;
    }
  }

  // Columns the caller is shown as null: no filter or order may test them.
  void hide(const QSet<QString>& keys) { hidden_ = keys; }
  // Filters and orders go through here, while select uses column() directly. The SQL runs on the
  // stored body before any masking, so a test on a hidden column would reveal its value by which
  // rows come back or in what order.
  QString testedColumn(const QString& key) const {
    if (hidden_.contains(key))
      throw refusal(QStringLiteral("42501"), QStringLiteral("permission denied for column %1.%2").arg(tbl_.name, key.left(64)), 403);
    return column(key);
  }

  // column, operator and the value text after "op."; list items already split.
  QString condition(const QString& key, const QString& op, const QString& rest, const QStringList* items) {
    // The column is resolved before any value is bound, so a hidden or unknown column is refused
    // whatever the operator is.
    const QString col = testedColumn(key);
    static const QHash<QString, QString> ops{{QStringLiteral("eq"), QStringLiteral("=")},  {QStringLiteral("neq"), QStringLiteral("<>")},
                                             {QStringLiteral("gt"), QStringLiteral(">")},  {QStringLiteral("gte"), QStringLiteral(">=")},
                                             {QStringLiteral("lt"), QStringLiteral("<")},  {QStringLiteral("lte"), QStringLiteral("<=")}};
    if (op == QLatin1String("in")) {
      if (!items) throw refusal(QStringLiteral("PGRST100"), QStringLiteral("\"in\" needs a list in parentheses"), 400);
      // An empty list matches no row. "0" is a false condition that needs no bind, so where and
      // binds stay in step.
      if (items->isEmpty()) return QStringLiteral("0");
      QStringList marks;
      for (const QString& v : *items) {
        binds_ << value(key, v);
        marks << QStringLiteral("?");
      }
      return col + QStringLiteral(" IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    if (op == QLatin1String("is")) {
      // The three forms of "is" carry their operand in the SQL text and bind nothing. A null
      // column matches neither "= 1" nor "= 0", so is.false does not find rows where the value is
      // missing.
      if (rest == QLatin1String("null")) return col + QStringLiteral(" IS NULL");
      if (rest == QLatin1String("true")) return col + QStringLiteral(" = 1");
      if (rest == QLatin1String("false")) return col + QStringLiteral(" = 0");
      throw refusal(QStringLiteral("PGRST100"), QStringLiteral("\"is\" takes null, true or false"), 400);
    }
    auto it = ops.constFind(op);
    if (it == ops.constEnd()) throw refusal(QStringLiteral("PGRST100"), QStringLiteral("unknown operator \"%1\"").arg(op.left(16)), 400);
    // The usual SQL rule for null holds for these operators: a row whose column is null matches
    // none of them, so neq.5 leaves out rows without a value.
    binds_ << value(key, rest);
    return col + QLatin1Char(' ') + *it + QStringLiteral(" ?");
  }

  // A top-level parameter "col=op.value".
  QString param(const QString& key, const QString& text) {
    // The split is at the first dot and the rest keeps its own dots:
    // "gte.2024-05-01T10:00:00.250Z" gives the operator gte and the whole stamp as value. Outside
    // a list the value is taken literally, so quotes and commas in it are plain characters.
    const QString op = text.section(QLatin1Char('.'), 0, 0);
    const QString rest = text.section(QLatin1Char('.'), 1);
    if (!text.contains(QLatin1Char('.'))) throw refusal(QStringLiteral("PGRST100"), QStringLiteral("failed to parse filter (%1)").arg(text.left(64)), 400);
    if (op == QLatin1String("in")) {
      text_ = rest;
      pos_ = 0;
      QStringList items = valueList();
      // Text left over after the closing parenthesis, as in "in.(1,2)x", is refused, so a misread
      // filter does not run as a shorter one.
      if (pos_ != text_.size()) fail();
      return condition(key, op, {}, &items);
    }
    return condition(key, op, rest, nullptr);
  }

  // A logic tree "(a.eq.1,and(b.gt.2,c.lt.3))" joined by "OR" or "AND".
  QString tree(const QString& text, bool isOr) {
    // Only the text and the position start anew. terms_ runs on for the life of the object, so all
    // the trees and lists of one query share the bound of kMaxTerms.
    text_ = text;
    pos_ = 0;
    QString sql = list(isOr);
    if (pos_ != text_.size()) fail();
    return sql;
  }

 private:
  [[noreturn]] void tooMany() const {
    throw refusal(QStringLiteral("PGRST100"), QStringLiteral("too many terms in one filter (at most %1)").arg(kMaxTerms), 400);
  }
  [[noreturn]] void fail() const {
    throw refusal(QStringLiteral("PGRST100"), QStringLiteral("failed to parse logic tree (%1)").arg(text_.left(120)), 400);
  }
  // Gives a null character at the end of the text, which equals no character the parser looks for.
  // A tree cut short thus ends in fail() through expect() and not in a read past the end.
  QChar peek() const { return pos_ < text_.size() ? text_[pos_] : QChar(); }
  void expect(QChar c) {
    if (peek() != c) fail();
    ++pos_;
  }
  // Parses one parenthesised group, calling itself through item() for nested ones. For "or" with
  // "(a.eq.1,and(b.gt.2,c.lt.3))" the result has the shape (a = ? OR (b > ? AND c < ?)) with 1, 2,
  // 3 bound in that order. The parentheses around the result let plan() join it with AND without
  // changing its meaning.
  QString list(bool isOr) {
    // Each nested group is one more recursion, so the depth is bounded before the descent: 16
    // levels pass and the 17th is refused. The count goes down again when a group closes, so
    // groups side by side do not add up.
    if (++depth_ > 16) fail();
    expect(QLatin1Char('('));
    QStringList parts;
    for (;;) {
      // Counted before the term is parsed. A nested group costs one term plus its members, and a
      // list one term plus its values: "(id.in.(a,b),x.eq.1)" uses four.
      if (++terms_ > kMaxTerms) tooMany();
      parts << item();
      if (peek() == QLatin1Char(',')) {
        ++pos_;
        continue;
      }
      break;
    }
    expect(QLatin1Char(')'));
    --depth_;
    return QLatin1Char('(') + parts.join(isOr ? QStringLiteral(" OR ") : QStringLiteral(" AND ")) + QLatin1Char(')');
  }
  // Reads a column, operator or group word up to the next dot, comma or parenthesis without
  // consuming it. The result may be empty; column() or condition() then refuses it as an unknown
  // name.
  QString word() {
    const int start = pos_;
    while (pos_ < text_.size() && text_[pos_] != QLatin1Char('.') && text_[pos_] != QLatin1Char('(') &&
           text_[pos_] != QLatin1Char(',') && text_[pos_] != QLatin1Char(')'))
      ++pos_;
    return text_.mid(start, pos_ - start);
  }
  // A value holding a comma, a parenthesis or a quote has to be quoted: "a,b" in quotes is one
  // value, without them two. Dots need no quotes here, so decimals and stamps can stand bare.
  QString scalar() {
    if (peek() == QLatin1Char('"')) {
      ++pos_;
      QString out;
      while (pos_ < text_.size() && text_[pos_] != QLatin1Char('"')) {
        if (text_[pos_] == QLatin1Char('\\') && pos_ + 1 < text_.size()) ++pos_;
        out += text_[pos_++];
      }
      expect(QLatin1Char('"'));
      return out;
    }
    const int start = pos_;
    while (pos_ < text_.size() && text_[pos_] != QLatin1Char(',') && text_[pos_] != QLatin1Char(')')) {
      // A bare value with an opening parenthesis or a quote inside is refused, since it could not
      // be told where the value was meant to end.
      if (text_[pos_] == QLatin1Char('(') || text_[pos_] == QLatin1Char('"')) fail();
      ++pos_;
    }
    return text_.mid(start, pos_ - start);
  }
  QStringList valueList() {
    expect(QLatin1Char('('));
    QStringList items;
    // "()" has to be caught before the loop, where scalar() would read it as a list with one empty
    // text. The caller gets an empty list and condition() turns it into a match of nothing.
    if (peek() == QLatin1Char(')')) {
      ++pos_;
      return items;
    }
    for (;;) {
      if (++terms_ > kMaxTerms) tooMany();
      items << scalar();
      if (peek() == QLatin1Char(',')) {
        ++pos_;
        continue;
      }
      break;
    }
    expect(QLatin1Char(')'));
    return items;
  }
  QString item() {
    const QString first = word();
    // The words "and" and "or" open a group only when a parenthesis follows at once; with a dot
    // behind them they are read as a column name.
    if ((first == QLatin1String("and") || first == QLatin1String("or")) && peek() == QLatin1Char('('))
      return list(first == QLatin1String("or"));
    expect(QLatin1Char('.'));
    const QString op = word();
    expect(QLatin1Char('.'));
    if (op == QLatin1String("in")) {
      QStringList items = valueList();
      return condition(first, op, {}, &items);
    }
    return condition(first, op, scalar(), nullptr);
  }

  const TableLayout& tbl_;
  QList<QVariant>& binds_;
  QSet<QString> hidden_;
  QString text_;
  int pos_ = 0;
  int depth_ = 0;
  int terms_ = 0;
};

}  // namespace

namespace {
// Lets a list of any length travel as one bound value that the SQL unpacks with json_each. The
// statement text and its number of binds then do not grow with the list.
QString jsonList(const QStringList& ids) {
  Json a = Json::array();
  for (const QString& s : ids) a.push_back(toStd(s));
  return QString::fromStdString(a.dump());
}
}  // namespace

namespace {
// What a customer is shown of the shop's own rows: of its business the columns the
// portal reads (and neutral values for the ones a device requires), of its own party
// everything but the shop's rating.
const QStringList& customerBusinessColumns() {
  // This is a list of what is shown, so a column added to the businesses table later is hidden
  // from customers until its name is put here.
  static const QStringList keys{QStringLiteral("id"),         QStringLiteral("owner_id"),   QStringLiteral("name"),
                                QStringLiteral("currency"),   QStringLiteral("logo_url"),   QStringLiteral("phones"),
                                QStringLiteral("country"),    QStringLiteral("bill_prefix"), QStringLiteral("created_at"),
                                QStringLiteral("updated_at"), QStringLiteral("deleted_at"), QStringLiteral("server_updated_at")};
  return keys;
}

// Used both to blank values in showToCustomer() and, through customerUntestedColumns(), to bar
// them from filters. Keeping one source for the two means a column blanked here cannot still be
// tested in a query.
QSet<QString> customerHiddenColumns(const TableLayout& tbl) {
  QSet<QString> out;
  if (tbl.name == QLatin1String("parties")) out << QStringLiteral("rating") << QStringLiteral("rating_note");
  if (tbl.name == QLatin1String("businesses"))
    for (auto it = tbl.columns.constBegin(); it != tbl.columns.constEnd(); ++it)
      if (!customerBusinessColumns().contains(it.key())) out << it.key();
  return out;
}

// What a customer is shown of a khata the shop hides from it: its id, its party, the
// mark and its times (and neutral values for the columns a device requires).
bool shownOfHiddenKhata(const QString& key) {
  static const QSet<QString> keys{QStringLiteral("id"),         QStringLiteral("business_id"), QStringLiteral("party_id"),
                                  QStringLiteral("hidden_for_customer"), QStringLiteral("created_at"), QStringLiteral("updated_at"),
                                  QStringLiteral("server_updated_at"),   QStringLiteral("deleted_at")};
  return keys.contains(key);
}

// The columns a customer's filters and orders may not test: the ones it is shown as
// null, and a khata's that a hidden khata does not show.
QSet<QString> customerUntestedColumns(const TableLayout& tbl) {
  // For khatas the bar covers the whole table and not just hidden rows, because the SQL tests the
  // stored body without knowing which row will be masked. A customer can therefore not filter its
  // visible khatas by name or balance either.
  QSet<QString> out = customerHiddenColumns(tbl);
  if (tbl.name == QLatin1String("khatas"))
    for (auto it = tbl.columns.constBegin(); it != tbl.columns.constEnd(); ++it)
      if (!shownOfHiddenKhata(it.key())) out << it.key();
  return out;
}

// hiddenKhata: the row is a khata the shop hides from its customer.
void showToCustomer(const TableLayout& tbl, Payload* row, bool hiddenKhata) {
  // Sets the key even when the row lacks it, so a column that is hidden looks the same whether or
  // not the shop filled it.
  for (const QString& k : customerHiddenColumns(tbl)) row->json()[toStd(k)] = Json();
  if (hiddenKhata) {
    for (auto& [k, v] : row->json().items())
      if (!shownOfHiddenKhata(fromStd(k))) v = Json();
    // The neutral values must follow the loop above, which would set them to null again. opened_at
    // takes created_at, which is among the keys still shown at this point, so the row keeps a
    // plausible time without giving the real one.
    Json& j = row->json();
    j["name"] = "Khata";
    j["status"] = "active";
    j["balance_paisa"] = 0;
    j["khata_no"] = 0;
    j["in_hidden_group"] = false;
    j["opened_at"] = j.value("created_at", Json());
  }
  if (tbl.name == QLatin1String("businesses")) {
    // These replace the nulls written by the first loop, so the order matters here too.
    row->json()["lena_paisa"] = 0;
    row->json()["dena_paisa"] = 0;
    row->json()["settings"] = Json::object();
  }
}
}  // namespace

// Turns a request into SQL in a fixed order: which table and columns the caller may use, which
// rows belong to it, then its own filters. All conditions are joined with AND, so a filter can
// narrow the rows of the membership rule but not widen them.
BackendStore::Plan BackendStore::plan(const Identity& who, const TableLayout& tbl, const QUrlQuery& query, bool forCount) const {
  Plan p;
  QStringList conds;
  FilterSql f(tbl, p.binds);
  if (who.kind == QLatin1String("customer")) {
    if (!customerReads(tbl))
      throw refusal(QStringLiteral("42501"), QStringLiteral("permission denied for table %1").arg(tbl.name), 403);
    // Has to be set before the parameters are read below, as testedColumn() checks against it
    // during parsing.
    f.hide(customerUntestedColumns(tbl));
  } else {
    f.hide(staffMaskedColumns(who, tbl));
  }
  // The membership rule first: a caller sees only the rows of their businesses.
  if (tbl.name == QLatin1String("businesses")) {
    conds << QStringLiteral("row_id IN (SELECT value FROM json_each(?))");
    p.binds << jsonList(memberBusinesses(who, false));
  } else if (tbl.businessScoped) {
    // A member's own membership rows reach him whatever their state (ended, turned
    // off): they are how his device learns that his place in a business ended.
    const bool ownRows = tbl.name == QLatin1String("business_members") && who.kind != QLatin1String("customer");
    // Remembers where the business conditions begin, so that they can be taken out again and
    // wrapped as one group for a member's own rows.
    const qsizetype firstCond = conds.size();
    conds << QStringLiteral("business_id IN (SELECT value FROM json_each(?))");
    const QStringList member = memberBusinesses(who, false);
    p.binds << jsonList(member);
    if (who.kind != QLatin1String("customer")) {
      // Businesses the caller works in but does not own: the team rule's rows only.
      QStringList owned, either;
      // Collected apart from p.binds, because the value for the owned businesses has to go in
      // front of those added by staffReadCondition().
      QList<QVariant> binds;
      for (const QString& biz : member) {
        if (isOwner(who.userId, biz)) owned << biz;
        else if (const QString c = staffReadCondition(who, tbl, biz, &binds); !c.isEmpty()) either << c;
      }
      // A caller who owns all its businesses needs no more than the membership condition.
      // Otherwise, with A owned, B readable in part and C not at all, the condition becomes
      // (business_id in [A] OR B's rule); C adds nothing, so its rows stay out. With nothing
      // readable it is 0.
      if (owned.size() != member.size()) {
        if (!owned.isEmpty()) {
          either.prepend(QStringLiteral("business_id IN (SELECT value FROM json_each(?))"));
          binds.prepend(jsonList(owned));
        }
        conds << (either.isEmpty() ? QStringLiteral("0") : QLatin1Char('(') + either.join(QStringLiteral(" OR ")) + QLatin1Char(')'));
        p.binds << binds;
      }
    }
    if (ownRows) {
      // Gives "((business rule AND team rule) OR user_id = ?)". The values need no reordering,
      // since the caller's id is bound after those of the business conditions. Without the inner
      // parentheses a later change to the join could let OR take in more than meant.
      const QString business = QLatin1Char('(') + conds.mid(firstCond).join(QStringLiteral(" AND ")) + QLatin1Char(')');
      conds.erase(conds.begin() + firstCond, conds.end());
      conds << QLatin1Char('(') + business + QStringLiteral(" OR user_id = ?)");
      p.binds << who.userId;
    }
    if (who.kind == QLatin1String("customer")) {
      // The first branch that fits decides. The tables named below have rules of their own and are
      // tested before the general party_id branch, which would otherwise take any of them that has
      // such a column.
      if (const QString c = customerReadCondition(who, tbl, &p.binds); !c.isEmpty()) {
        conds << c;
      } else if (tbl.name == QLatin1String("parties")) {
        conds << QStringLiteral("row_id = ?");
        p.binds << who.partyId;
      } else if (tbl.name == QLatin1String("notifications")) {
        // The notices the shop sent to this customer's login.
        conds << QStringLiteral("user_id = ?");
        p.binds << who.userId;
      } else if (tbl.name == QLatin1String("shop_broadcasts")) {
        // The shop's log names its audience: a customer gets its broadcasts as notices.
        conds << QStringLiteral("0");
      } else if (tbl.name == QLatin1String("business_members")) {
        // The customer's own membership: what the app finds the shop by.
        conds << QStringLiteral("json_extract(body, '$.user_id') = ?");
        p.binds << who.userId;
      } else if (tbl.columns.contains(QStringLiteral("party_id"))) {
        conds << QStringLiteral("json_extract(body, '$.party_id') = ?");
        p.binds << who.partyId;
      } else {
        // A business table with nothing that ties a row to this customer yields no rows, so a
        // newly readable table stays empty for customers until a rule is written for it.
        conds << QStringLiteral("0");
      }
    }
  } else if (tbl.userScoped || tbl.rowIdKey == QLatin1String("user_id")) {
    // A table that is neither business-scoped nor tied to a user gets no row condition from this
    // chain; the where may then consist of the caller's filters alone.
    conds << QStringLiteral("user_id = ?");
    p.binds << who.userId;
  }
  // Filters (a logic tree counts once, its terms in its own bound) and order terms are
  // bounded: more would not fit the query the database takes.
  constexpr int kMaxFilters = 200;
  // Bounds a single order parameter. If order is given more than once, the last one replaces the
  // earlier ones.
  constexpr int kMaxOrderTerms = 64;
  int filters = 0;
  const auto items = query.queryItems(QUrl::FullyDecoded);
  for (const auto& [key, value] : items) {
    // The names that are not filters; each other parameter counts against the bound, and "or" and
    // "and" count as one each. A column may be given twice: created_at=gte.X with created_at=lt.Y
    // makes a range, as both conditions are joined with AND.
    const bool isFilter = key != QLatin1String("select") && key != QLatin1String("order") && key != QLatin1String("limit") &&
                          key != QLatin1String("offset") && key != QLatin1String("on_conflict") && key != QLatin1String("columns");
    if (isFilter && ++filters > kMaxFilters)
      throw refusal(QStringLiteral("PGRST100"), QStringLiteral("too many filters (at most %1)").arg(kMaxFilters), 400);
    if (key == QLatin1String("select")) {
      if (value != QLatin1String("*"))
        for (const QString& c : value.split(QLatin1Char(','))) {
          // Called only for its check; the SQL it returns is dropped, as the columns are picked
          // from the parsed row later. A hidden column may be selected here, and a customer then
          // gets it as masked.
          f.column(c.trimmed());
          p.columns << c.trimmed();
        }
    } else if (key == QLatin1String("order")) {
      // The order cannot change a count, so it is left out and its text is not checked either.
      if (forCount) continue;
      QStringList terms;
      const QStringList asked = value.split(QLatin1Char(','));
      if (asked.size() > kMaxOrderTerms)
        throw refusal(QStringLiteral("PGRST100"), QStringLiteral("too many order terms (at most %1)").arg(kMaxOrderTerms), 400);
      for (const QString& term : asked) {
        const QStringList parts = term.split(QLatin1Char('.'));
        QString sql = f.testedColumn(parts.value(0));
        bool desc = false, nullsFirst = false;
        for (int i = 1; i < parts.size(); ++i) {
          if (parts[i] == QLatin1String("desc")) desc = true;
          else if (parts[i] == QLatin1String("nullsfirst")) nullsFirst = true;
          else if (parts[i] != QLatin1String("asc") && parts[i] != QLatin1String("nullslast"))
            throw refusal(QStringLiteral("PGRST100"), QStringLiteral("failed to parse order (%1)").arg(term.left(64)), 400);
        }
        // The place of nulls is written out in both directions, as SQLite by itself puts them
        // first when ascending and last when descending. "due.desc" gives DESC NULLS LAST, and
        // "due.nullsfirst" gives ASC NULLS FIRST.
        terms << sql + (desc ? QStringLiteral(" DESC") : QStringLiteral(" ASC")) +
                     (nullsFirst ? QStringLiteral(" NULLS FIRST") : QStringLiteral(" NULLS LAST"));
      }
      p.order = terms.join(QStringLiteral(", "));
    } else if (key == QLatin1String("limit") || key == QLatin1String("offset")) {
      bool ok = false;
      const int n = value.toInt(&ok);
      if (!ok || n < 0) throw refusal(QStringLiteral("PGRST100"), QStringLiteral("%1 must be a number").arg(key), 400);
      // limit=0 is accepted and returns no rows; negative numbers and text were refused above.
      if (key == QLatin1String("limit")) p.limit = std::min(n, kMaxLimit);
      else p.offset = n;
    } else if (key == QLatin1String("or") || key == QLatin1String("and")) {
      conds << f.tree(value, key == QLatin1String("or"));
    } else if (key == QLatin1String("on_conflict") || key == QLatin1String("columns")) {
      continue;
    } else {
      // Whatever is not a known word is taken for a column, so a misspelt parameter is refused as
      // an unknown column and not silently ignored.
      conds << f.param(key, value);
    }
  }
  p.where = conds.isEmpty() ? QStringLiteral("1") : conds.join(QStringLiteral(" AND "));
  return p;
}

// Runs the query and hands over one row at a time, in one of two forms: the stored JSON text with
// changed null, or an empty text with changed pointing to an adapted row. That row lives only for
// the call, so a visitor has to copy or move what it keeps.
void BackendStore::eachSelected(const Identity& who, const QString& tableName, const QUrlQuery& query,
                                const std::function<void(std::string_view raw, Payload* changed)>& visit) {
  requireFullSession(who);
  const TableLayout* tbl = table(tableName);
  if (!tbl) throw refusal(QStringLiteral("PGRST205"), QStringLiteral("Could not find the table 'public.%1' in the schema cache").arg(tableName.left(64)), 404);
  Plan p = plan(who, *tbl, query, false);
  QString sql = QStringLiteral("SELECT body FROM \"%1\" WHERE %2").arg(storeTableName(tbl->name), p.where);
  if (!p.order.isEmpty()) sql += QStringLiteral(" ORDER BY ") + p.order;
  sql += QStringLiteral(" LIMIT %1 OFFSET %2").arg(p.limit).arg(p.offset);
  sqlite::Statement s = db_->prepareUncached(sql);
  for (int i = 0; i < p.binds.size(); ++i) s.bind(i + 1, p.binds[i]);
  // Team rows: a member who is not the owner sees the others' names, not their rights.
  const bool team = tbl->name == QLatin1String("business_members") && who.kind != QLatin1String("owner");
  // For khatas the table is masked even without hidden columns, as single rows of it may be hidden
  // from the customer.
  const bool masked = who.kind == QLatin1String("customer") && (!customerHiddenColumns(*tbl).isEmpty() || tbl->name == QLatin1String("khatas"));
  // The notes of the legs of personal expenses, for a member who may not see them.
  const QSet<QString> personal = tbl->name == QLatin1String("wallet_transactions") ? personalExpensesHiddenFrom(who) : QSet<QString>();
  // The built-in cash rows a member is given without their figures.
  const QSet<QString> bare = tbl->name == QLatin1String("wallets") ? bareCashRowsOf(who) : QSet<QString>();
  // Rows nobody has to alter skip the parsing and go out as stored, which keeps large pulls cheap.
  // Any new masking added to the loop below must be added to this condition too, or its rows leave
  // through the short path unmasked.
  const bool asStored = !team && !masked && personal.isEmpty() && bare.isEmpty() && p.columns.isEmpty();
  // Remembers the ownership answer per business, so a page of team rows asks once for each
  // business and not once for each row.
  QHash<QString, bool> owns;
  while (s.step()) {
    if (asStored) {
      visit(s.utf8(0), nullptr);
      continue;
    }
    Payload row = Payload::parse(s.text(0));
    // The caller's own row keeps its permissions. The kind alone does not settle the others, so
    // ownership is looked up for the business of each row.
    if (team && row.str(QStringLiteral("user_id")) != who.userId) {
      const QString biz = row.str(QStringLiteral("business_id"));
      if (!owns.contains(biz)) owns.insert(biz, isOwner(who.userId, biz));
      if (!owns.value(biz) && row.has(QStringLiteral("permissions"))) row.json()["permissions"] = Json::object();
    }
    if (masked) showToCustomer(*tbl, &row, tbl->name == QLatin1String("khatas") && hiddenFromCustomer(row));
    if (!personal.isEmpty() && row.str(QStringLiteral("source")) == QLatin1String("expense") &&
        personal.contains(row.str(QStringLiteral("source_id"))))
      row.json()["note"] = Json();
    if (bare.contains(row.str(QStringLiteral("id")))) hideWalletFigures(&row);
    // Picking columns comes after all masking, so it copies the masked values. A column the stored
    // row lacks appears as null, which gives all rows of the answer the same keys.
    if (!p.columns.isEmpty()) {
      Payload picked;
      for (const QString& c : p.columns) {
        auto it = row.json().find(toStd(c));
        picked.json()[toStd(c)] = it == row.json().end() ? Json() : *it;
      }
      row = picked;
    }
    visit({}, &row);
  }
}

QList<Payload> BackendStore::select(const Identity& who, const QString& tableName, const QUrlQuery& query) {
  QList<Payload> out;
  eachSelected(who, tableName, query, [&](std::string_view raw, Payload* changed) {
    out.push_back(changed ? std::move(*changed) : Payload::parse(QByteArray(raw.data(), qsizetype(raw.size()))));
  });
  return out;
}

// Builds the JSON answer as text, so rows that need no change are copied without being parsed and
// written again. No rows give "[]". The number of rows goes to shown, which may be null.
QByteArray BackendStore::selectText(const Identity& who, const QString& tableName, const QUrlQuery& query, qint64* shown) {
  QByteArray out("[");
  qint64 n = 0;
  eachSelected(who, tableName, query, [&](std::string_view raw, Payload* changed) {
    if (n++ > 0) out += ',';
    if (changed) out += QByteArray::fromStdString(changed->json().dump());
    else out.append(raw.data(), qsizetype(raw.size()));
  });
  out += ']';
  if (shown) *shown = n;
  return out;
}

qint64 BackendStore::count(const Identity& who, const QString& tableName, const QUrlQuery& query) {
  requireFullSession(who);
  const TableLayout* tbl = table(tableName);
  if (!tbl) throw refusal(QStringLiteral("PGRST205"), QStringLiteral("Could not find the table 'public.%1' in the schema cache").arg(tableName.left(64)), 404);
  // Uses the same membership rule and filters as a read, so the count covers just what the caller
  // could select. limit and offset are checked by plan() but not applied: it is the total over all
  // pages.
  Plan p = plan(who, *tbl, query, true);
  sqlite::Statement s = db_->prepareUncached(QStringLiteral("SELECT count(*) FROM \"%1\" WHERE %2").arg(storeTableName(tbl->name), p.where));
  for (int i = 0; i < p.binds.size(); ++i) s.bind(i + 1, p.binds[i]);
  qint64 n = 0;
  if (s.step()) n = s.i64(0);
  s.reset();
  return n;
}

// Decides whether the caller may store one row, by throwing when not. row is the stored row with
// the sent values laid over it, so rules see the final state even when few columns were sent.
// toWrite holds just the sent values and may be cut down here, so the caller must write that and
// not row.
void BackendStore::checkRowWrite(const Identity& who, const QStringList& mine, const TableLayout& tbl, const Payload& row,
                                 const std::optional<Payload>& existing, Payload* toWrite) const {
  auto forbid = [&] {
    return refusal(QStringLiteral("42501"), QStringLiteral("new row violates row-level security policy for table \"%1\"").arg(tbl.name), 403);
  };
  if (!tbl.writable) throw forbid();
  if (isEngageTable(tbl.name)) return checkEngageWrite(who, tbl, row, existing);
  // Kinds of notice no device writes, whoever sends them.
  if (tbl.name == QLatin1String("notifications") && neverWrittenNotice(row.str(QStringLiteral("kind")))) throw forbid();
  if (who.kind == QLatin1String("customer")) return checkCustomerWrite(who, tbl, row, existing);
  checkShopWrite(who, tbl, row, existing);
  if (tbl.name == QLatin1String("businesses")) {
    const QString biz = row.str(QStringLiteral("id"));
    // Both the new and the stored owner have to be the caller. That stops a row from being taken
    // over by naming oneself as owner and an owned business from being handed to someone else.
    const bool ownRow = row.str(QStringLiteral("owner_id")) == who.userId &&
                        (!existing || existing->str(QStringLiteral("owner_id")) == who.userId);
    if (ownRow) return;
    // A member allowed to edit the business changes its profile, never its owner, its
    // caches or its end: what else his row carries is left as stored.
    if (!existing || existing->optStr(QStringLiteral("deleted_at")) || !staffMay(who, biz, QStringLiteral("edit_business")))
      throw forbid();
    static const QSet<QString> profile{QStringLiteral("id"),           QStringLiteral("name"),        QStringLiteral("type"),
                                       QStringLiteral("address"),      QStringLiteral("tax_number"),  QStringLiteral("phones"),
                                       QStringLiteral("currency"),     QStringLiteral("email"),       QStringLiteral("logo_url"),
                                       QStringLiteral("signature_url"), QStringLiteral("custom_fields"), QStringLiteral("settings"),
                                       QStringLiteral("updated_at")};
    // Columns outside the profile are dropped without a refusal. A device that sends its whole
    // row, owner_id included, still gets its change of name stored while the owner stays as it
    // was.
    Payload kept;
    for (auto& [k, v] : toWrite->json().items())
      if (profile.contains(fromStd(k))) kept.json()[k] = v;
    *toWrite = kept;
    return;
  }
  if (tbl.businessScoped) {
    // The business is checked on both sides of the change: the first test stops a row from being
    // put into a foreign business, the second stops a foreign row from being pulled into one's
    // own.
    if (!mine.contains(row.str(QStringLiteral("business_id")))) throw forbid();
    if (existing && !mine.contains(existing->str(QStringLiteral("business_id")))) throw forbid();
    // Team rows are the owner's to change.
    if (tbl.name == QLatin1String("business_members")) {
      const QString biz = row.str(QStringLiteral("business_id"));
      if (!isOwner(who.userId, biz)) throw forbid();
      // A member row names the owner or a login this business made, never another's.
      if (!mayNameMember(row.str(QStringLiteral("user_id")), biz)) throw forbid();
    }
    // Runs before checkNamedKeys(), which looks at toWrite, because the staff rules may still
    // change what is going to be stored.
    checkStaffRights(who, tbl, row, existing, toWrite);
    if (!isOwner(who.userId, row.str(QStringLiteral("business_id")))) checkNamedKeys(who, *toWrite, existing);
    return;
  }
  if (tbl.userScoped || tbl.rowIdKey == QLatin1String("user_id")) {
    if (row.str(QStringLiteral("user_id")) != who.userId) throw forbid();
    if (existing && existing->str(QStringLiteral("user_id")) != who.userId) throw forbid();
    return;
  }
  // The default is refusal: a writable table that is neither business-scoped nor tied to a user
  // has no rule that would allow the write.
  throw forbid();
}

void BackendStore::checkShopWrite(const Identity& who, const TableLayout& tbl, const Payload& row,
                                  const std::optional<Payload>& existing) const {
  auto forbid = [&](const char* why) {
    return refusal(QStringLiteral("42501"),
                   QStringLiteral("new row violates row-level security policy for table \"%1\" (%2)").arg(tbl.name, QLatin1String(why)), 403);
  };
  // A missing column counts as null, so absent and null are the same. Without a stored row the
  // answer is false, which is why rules meant for changes test existing first.
  auto same = [&](const char* key) { return existing && existing->json().value(key, Json()) == row.json().value(key, Json()); };
  const QString& t = tbl.name;
  if (t == QLatin1String("payment_submissions")) {
    // A report is answered once: confirmed or rejected, it keeps its answer, entry and amount.
    const bool pending = !existing || existing->str(QStringLiteral("status"), QStringLiteral("pending")) == QLatin1String("pending");
    // Other columns of an answered report may still change. Sending the same answer again passes,
    // so a device can repeat a write whose reply it lost.
    if (!pending && (!same("status") || !same("confirmed_entry_id") || !same("amount_paisa"))) throw forbid("answered report");
    // Its confirmation keeps the customer's amount and names a live entry of the report's
    // khata (or, when the report names none, of a khata of its party) in this business.
    if (pending && row.str(QStringLiteral("status")) == QLatin1String("confirmed")) {
      if (existing && !same("amount_paisa")) throw forbid("reported amount");
      const QString biz = row.str(QStringLiteral("business_id"));
      // The entry and then its khata are looked up within the report's own business, so an id from
      // another business finds nothing and the confirmation is refused.
      const auto entry = businessRow("entries", row.str(QStringLiteral("confirmed_entry_id")), biz);
      const auto khata = entry ? businessRow("khatas", entry->str(QStringLiteral("khata_id")), biz) : std::nullopt;
      const QString named = row.str(QStringLiteral("khata_id"));
      if (!entry || entry->optStr(QStringLiteral("deleted_at")) || !khata ||
          (named.isEmpty() ? khata->str(QStringLiteral("party_id")) != row.str(QStringLiteral("party_id"))
                           : khata->str(QStringLiteral("id")) != named))
        throw forbid("confirmed entry");
    }
    return;
  }
  if (t == QLatin1String("messages")) {
    // The shop's messages are sent as the caller, into a conversation the customer has
    // not blocked; a stored message keeps its sender.
    if (existing) {
      if (!same("sender_user_id") || !same("conversation_id")) throw forbid("sender");
      return;
    }
    if (row.str(QStringLiteral("sender_user_id")) != who.userId) throw forbid("sender");
    const auto conversation = storedRow(*table(QStringLiteral("conversations")), row.str(QStringLiteral("conversation_id")));
    if (conversation && !conversation->str(QStringLiteral("blocked_by_party_at")).isEmpty()) throw forbid("blocked");
    return;
  }
  if (t == QLatin1String("conversations")) {
    // The customer's block is the customer's to set and to lift.
    if (existing && !same("blocked_by_party_at")) throw forbid("block");
  }
}

// Works in three steps: check the form of every row, write all rows in one transaction, then
// report the changes. A refusal at any row leaves none of the request stored. The result holds the
// rows as stored, without those that were skipped.
QList<Payload> BackendStore::upsert(const Identity& who, const QString& tableName, const Payload& rows, const QString& onConflict,
                                    bool ignoreDuplicates) {
  requireFullSession(who);
  const TableLayout* tbl = table(tableName);
  if (!tbl) throw refusal(QStringLiteral("PGRST205"), QStringLiteral("Could not find the table 'public.%1' in the schema cache").arg(tableName.left(64)), 404);
  if (!onConflict.isEmpty() && onConflict != tbl->rowIdKey)
    throw refusal(QStringLiteral("42P10"), QStringLiteral("there is no unique or exclusion constraint matching the ON CONFLICT specification"), 400);
  Json list = rows.json().is_array() ? rows.json() : Json::array({rows.json()});
  if (list.size() > size_t(kMaxUpsertRows)) throw refusal(QStringLiteral("PGRST103"), QStringLiteral("Too many rows in one request"), 413);
  // Check every row before the first write.
  QList<Payload> checked;
  for (const Json& j : list) {
    if (!j.is_object()) throw refusal(QStringLiteral("PGRST102"), QStringLiteral("All object keys must match"), 400);
    Payload row(j);
    for (auto& [k, v] : j.items()) {
      const QString key = fromStd(k);
      auto it = tbl->columns.constFind(key);
      if (it == tbl->columns.constEnd() && key != tbl->rowIdKey)
        throw refusal(QStringLiteral("PGRST204"), QStringLiteral("Could not find the '%1' column of '%2' in the schema cache").arg(key.left(64), tbl->name), 400);
      // Null is accepted for a column of any kind here. A row id key that is not among the columns
      // has no kind to test; its own check follows below the loop.
      if (v.is_null() || it == tbl->columns.constEnd()) continue;
      bool ok = true;
      switch (*it) {
        case TableLayout::ValueKind::Number: ok = v.is_number() && std::isfinite(v.get<double>()); break;
        case TableLayout::ValueKind::Integer: ok = isWholeNumber(v); break;
        case TableLayout::ValueKind::Bool: ok = v.is_boolean(); break;
        case TableLayout::ValueKind::Text: ok = v.is_string(); break;
        case TableLayout::ValueKind::Time: ok = v.is_string() && canonicalStamp(fromStd(v.get<std::string>())).has_value(); break;
        case TableLayout::ValueKind::Date: ok = v.is_string() && isDay(fromStd(v.get<std::string>())); break;
        case TableLayout::ValueKind::Json: break;
      }
      // A date column travels as yyyy-MM-dd.
      if (!ok && *it == TableLayout::ValueKind::Time && v.is_string())
        ok = QDate::fromString(fromStd(v.get<std::string>()), Qt::ISODate).isValid();
      if (!ok) throw refusal(QStringLiteral("22P02"), QStringLiteral("invalid input syntax for column \"%1\"").arg(key), 400);
    }
    const auto id = row.optStr(tbl->rowIdKey);
    if (!id || id->isEmpty() || id->size() > 200)
      throw refusal(QStringLiteral("23502"), QStringLiteral("null value in column \"%1\" of relation \"%2\" violates not-null constraint").arg(tbl->rowIdKey, tbl->name), 400);
    // Tested on the row as sent, so an update has to carry business_id even when the stored row
    // already has it.
    if (tbl->businessScoped && !row.optStr(QStringLiteral("business_id")))
      throw refusal(QStringLiteral("23502"), QStringLiteral("null value in column \"business_id\" of relation \"%1\" violates not-null constraint").arg(tbl->name), 400);
    row.remove(QStringLiteral("server_updated_at"));  // the backend stamps
    checked.push_back(row);
  }
  StoreTx tx(*db_);
  const QStringList mine = memberBusinesses(who, true);
  QList<Payload> written;
  QList<std::pair<QString, Payload>> changes;
  QList<Payload> legChanges;  // an entry's legs trashed with a member's change of it
  QList<RowChange> requests;   // approval requests the rule files
  for (Payload row : checked) {
    // Read inside the loop, so it sees the writes of earlier rows. If a request holds the same new
    // id twice, the first is an INSERT and the second an UPDATE on top of it.
    auto existing = storedRow(*tbl, row.str(tbl->rowIdKey));
    // Comes before the merge because it may change the row, and the rights check has to see the
    // changed one. A false answer leaves the row out of the result.
    if (!takeOfferedRequest(who, *tbl, existing, &row)) continue;
    // With {name: A, amount: 5} stored and {amount: 7} sent, merged is {name: A, amount: 7} and
    // serves the check, while toWrite stays {amount: 7}.
    Payload merged = existing ? *existing : Payload();
    for (auto& [k, v] : row.json().items()) merged.json()[k] = v;
    Payload toWrite = row;
    checkRowWrite(who, mine, *tbl, merged, existing, &toWrite);
    // Skipped only after the rights check, so a duplicate the caller may not write is refused and
    // not passed over in silence.
    if (existing && ignoreDuplicates) continue;
    yieldToFiledApproval(who, *tbl, existing, &toWrite);
    Payload stored = writeRow(*tbl, toWrite, existing);
    if (!existing) fileRuledApproval(who, *tbl, stored, &requests);
    if (tbl->name == QLatin1String("business_members")) followStaffMembership(stored.str(QStringLiteral("user_id")));
    // Only the step from hidden to shown needs this; while the khata stays as it is, the rows
    // under it keep their stamps.
    if (tbl->name == QLatin1String("khatas") && existing && hiddenFromCustomer(*existing) && !hiddenFromCustomer(stored))
      restampUnderKhata(stored.str(QStringLiteral("business_id")), stored.str(QStringLiteral("id")));
    if (tbl->name == QLatin1String("entries") && existing && !isOwner(who.userId, stored.str(QStringLiteral("business_id"))))
      legChanges << trashLegsBeyond(stored, who.userId);
    written.push_back(stored);
    changes.push_back({existing ? QStringLiteral("UPDATE") : QStringLiteral("INSERT"), stored});
  }
  tx.commit();
  // Told after the commit, so a listener that reads the store finds the rows and hears nothing of
  // a request that was rolled back.
  for (const auto& [type, rec] : changes) emitChange(tbl->name, type, rec);
  for (const Payload& rec : std::as_const(legChanges)) emitChange(QStringLiteral("wallet_transactions"), QStringLiteral("UPDATE"), rec);
  for (const RowChange& c : std::as_const(requests)) emitChange(c.table, c.type, c.record);
  return written;
}

// The mark counts whether it is stored as true or as 1. A missing, null or other value means the
// khata is shown.
bool BackendStore::hiddenFromCustomer(const Payload& khata) {
  const Json v = khata.json().value("hidden_for_customer", Json());
  return v == Json(true) || v == Json(1);
}

void BackendStore::restampUnderKhata(const QString& businessId, const QString& khataId) {
  // The rows under a khata the shop shows its customer again: their stamps are older
  // than the customer's cursor, so they are stamped anew and the next pull brings them.
  const QString plans = QStringLiteral("SELECT row_id FROM rest_installment_plans WHERE business_id = ?1 AND json_extract(body, '$.khata_id') = ?2");
  // Installments do not name the khata but their plan, so they are found through the plans of that
  // khata. The numbered parameters ?1 and ?2 let that inner query use the same two values again.
  const std::pair<const char*, QString> under[] = {
      {"entries", QStringLiteral("SELECT row_id FROM rest_entries WHERE business_id = ?1 AND json_extract(body, '$.khata_id') = ?2")},
      {"installment_plans", plans},
      {"installments", QStringLiteral("SELECT row_id FROM rest_installments WHERE business_id = ?1 AND json_extract(body, '$.plan_id') IN (") +
                           plans + QLatin1Char(')')},
  };
  for (const auto& [table, sql] : under) {
    QStringList ids;
    auto s = db_->prepare(sql);
    s->bindAll(businessId, khataId);
    while (s->step()) ids << s->text(0);
    // The ids are collected first and updated afterwards, so the select does not run over a table
    // that is changing under it.
    for (const QString& id : ids) {
      // Each row gets a stamp of its own, written to the column and to the body alike. Filters and
      // orders use the column and the device reads the body; if the two differed, a device would
      // store a wrong cursor.
      const QString stamp = nextStamp();
      db_->run(QStringLiteral("UPDATE \"%1\" SET server_updated_at = ?, body = json_set(body, '$.server_updated_at', ?) WHERE row_id = ?")
                   .arg(storeTableName(QString::fromLatin1(table))),
               stamp, stamp, id);
    }
  }
}

// Writes one configuration row for the backend itself: no caller's identity is taken, no rights
// are checked and no change is emitted. An existing row with the key is updated.
void BackendStore::setConfig(const QString& key, const Payload& value) {
  const TableLayout* tbl = table(QStringLiteral("app_config"));
  if (key.trimmed().isEmpty()) throw refusal(QStringLiteral("23502"), QStringLiteral("a configuration row needs a key"), 400);
  Payload row;
  row.set(QStringLiteral("key"), key);
  row.json()["value"] = value.json();
  StoreTx tx(*db_);
  row.set(QStringLiteral("updated_at"), nextStamp());
  writeRow(*tbl, row, storedRow(*tbl, key));
  tx.commit();
}

void BackendStore::emitChange(const QString& table, const QString& type, const Payload& record) {
  if (!onChange_) return;
  onChange_(RowChange{table, type, record.str(QStringLiteral("business_id")), record.str(QStringLiteral("user_id")), record});
}

// Finds which customers could read the given rows, so that their tombstones can be shown to the
// same parties. It has to run before hardDelete(), as it queries the rows while they still exist.
// The result maps "table/row id" to party ids.
BackendStore::TombReaders BackendStore::customerReaders(const QString& businessId,
                                                       const QList<std::pair<QString, QStringList>>& batches) const {
  TombReaders out;
  QList<Identity> customers;
  {
    auto s = db_->prepare(QStringLiteral("SELECT id, party_id FROM users WHERE kind = 'customer' AND business_id = ? AND disabled = 0"
                                         " AND party_id IS NOT NULL"));
    s->bindAll(businessId);
    while (s->step()) {
      // Stands in for a session of this login, with just the fields plan() needs for a customer.
      // Using plan() itself keeps the answer equal to what a real read would give, also when its
      // rules change.
      Identity who;
      who.userId = s->text(0);
      who.kind = QStringLiteral("customer");
      who.businessId = businessId;
      who.partyId = s->text(1);
      customers << who;
    }
    s->reset();
  }
  for (const auto& [tableName, ids] : batches) {
    const TableLayout* tbl = table(tableName);
    if (!tbl || !tbl->businessScoped || ids.isEmpty() || !customerReads(*tbl)) continue;
    for (const Identity& who : std::as_const(customers)) {
      // The customer's own read of these rows, as a pull would answer it now.
      Plan p = plan(who, *tbl, QUrlQuery(), false);
      sqlite::Statement s = db_->prepareUncached(
          QStringLiteral("SELECT row_id FROM \"%1\" WHERE (%2) AND row_id IN (SELECT value FROM json_each(?))")
              .arg(storeTableName(tbl->name), p.where));
      int i = 0;
      for (; i < p.binds.size(); ++i) s.bind(i + 1, p.binds[i]);
      // The ids take the place after all binds of the plan, matching the order in the SQL: with
      // three plan values they are the fourth.
      s.bind(i + 1, jsonList(ids));
      while (s.step()) {
        QStringList& parties = out[tableName + QLatin1Char('/') + s.text(0)];
        // Several logins can belong to one party; it is listed once.
        if (!parties.contains(who.partyId)) parties << who.partyId;
      }
    }
  }
  return out;
}

// Removes rows for good and leaves a tombstone for each, from which devices learn of the deletion.
// It opens no transaction, so the caller's has to cover it, or a failure between the two steps
// could lose a row without a trace. The changes are only collected, for the caller to emit after
// its commit.
void BackendStore::hardDelete(const QString& tableName, const QString& businessId, const QStringList& ids, bool trashedOnly,
                              QList<RowChange>* changes, const TombReaders& readers) {
  const TableLayout* tbl = table(tableName);
  const TableLayout* tomb = table(QStringLiteral("deleted_rows"));
  if (!tbl || !tomb) return;
  for (const QString& id : ids) {
    auto row = storedRow(*tbl, id);
    // Ids that are unknown or belong to another business are passed over without an error, so
    // repeating a deletion does no harm and makes no second tombstone.
    if (!row || row->str(QStringLiteral("business_id")) != businessId) continue;
    // With trashedOnly a row restored in the meantime, whose deleted_at is missing or null, stays.
    if (trashedOnly && (!row->has(QStringLiteral("deleted_at")) || row->isNull(QStringLiteral("deleted_at")))) continue;
    db_->run(QStringLiteral("DELETE FROM \"%1\" WHERE row_id = ?").arg(storeTableName(tbl->name)), id);
    Payload t;
    t.set(QStringLiteral("id"), uuidV4()).set(QStringLiteral("business_id"), businessId).set(QStringLiteral("table_name"), tableName);
    t.set(QStringLiteral("row_id"), id).set(QStringLiteral("created_at"), nextStamp());
    Payload stored = writeRow(*tomb, t, std::nullopt);
    // A row that customerReaders() found no reader for has no entry, and its tombstone gets no
    // party.
    for (const QString& party : readers.value(tableName + QLatin1Char('/') + id))
      db_->run(QStringLiteral("INSERT OR IGNORE INTO tomb_readers (tomb_id, party_id) VALUES (?, ?)"), t.str(QStringLiteral("id")), party);
    // Two changes for each row: the DELETE carries the full row as it was before, the INSERT the
    // tombstone.
    changes->push_back(RowChange{tableName, QStringLiteral("DELETE"), businessId, {}, *row});
    changes->push_back(RowChange{tomb->name, QStringLiteral("INSERT"), businessId, {}, stored});
  }
}

}  // namespace qirvane::localbackend
