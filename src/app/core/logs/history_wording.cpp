/*
 * Turns an edit log, with its JSON states before and after the change, into the title, change
 * line, note, icon, stamps and field lines of the change history. decode makes the states from the
 * stored texts, and clampAmount takes the amount out of them before historyChange and
 * historyFieldLines put values into words. historyKey names the kind of change from table, action
 * and states; historyTitle looks up its label, and historyVisual takes such a key for the icon.
 * The change line and the field lines walk the same union of keys but use their own labels, value
 * forms and skip lists.
 */
#include "core/logs/history_wording.h"

#include <QDate>
#include <QRegularExpression>

#include <cmath>

#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "l10n/text_fields.h"

namespace qirvane::history {

namespace {

using Json = Payload::Json;

// Gives nullptr both for a missing state and for a missing key, while a key holding JSON null
// gives a pointer to that null. The result points into the state's JSON, so it must not outlive
// the map.
const Json* hwValueAt(const std::optional<Payload>& map, const char* key) {
  if (!map) return nullptr;
  const Json& j = map->json();
  const auto it = j.find(key);
  return it == j.end() ? nullptr : &*it;
}
// True for a key that is present with a null value, unlike hwHasValue; historyKey relies on the
// difference.
bool hwHolds(const std::optional<Payload>& map, const char* key) { return hwValueAt(map, key) != nullptr; }
bool hwHasValue(const std::optional<Payload>& map, const char* key) {
  const Json* v = hwValueAt(map, key);
  return v && !v->is_null();
}
// A missing key or a value that is not text gives an empty string, so a comparison with a fixed
// word simply fails without a check by the caller.
QString hwTextIs(const std::optional<Payload>& map, const char* key) {
  const Json* v = hwValueAt(map, key);
  return v && v->is_string() ? QString::fromStdString(v->get<std::string>()) : QString();
}

// The plain text form of a value: text is itself, other values their JSON text, an
// absent value "null".
QString hwTextForm(const Json* v) {
  if (!v) return QStringLiteral("null");
  if (v->is_string()) return QString::fromStdString(v->get<std::string>());
  // A JSON null also comes out as "null", so two text forms compared with each other treat an
  // absent key and a null alike, and the number 5 like the text "5".
  return QString::fromStdString(v->dump());
}

const QRegularExpression& hwLeadingDate() {
  static const QRegularExpression re(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}"));
  return re;
}

std::optional<QDate> hwDateAtStart(const QString& text) {
  if (text.size() < 10 || !hwLeadingDate().match(text).hasMatch()) return std::nullopt;
  // The pattern checks just the shape: "2024-02-31" passes it and is turned away here as no real
  // day. What follows the first ten characters is ignored, so a timestamp gives the day as
  // written, without time zone conversion.
  const QDate d = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
  if (!d.isValid()) return std::nullopt;
  return d;
}

QString hwDateText(const QDate& d) { return formatDate(QDateTime(d, QTime(0, 0))); }

// Needs a number, since get<double>() throws on other JSON types; the callers test is_number()
// first. The fraction is cut toward zero: 1250.9 gives 1250 and -1250.9 gives -1250.
qint64 hwTruncated(const Json& v) {
  const double d = v.get<double>();
  if (!std::isfinite(d)) return 0;
  // Whole numbers are read as integers, because a double is exact for them only up to 2^53.
  if (v.is_number_integer()) return v.get<qint64>();
  return qint64(std::trunc(d));
}

// The value text of the change line.
QString hwChangeValueText(const QString& key, const Json* v) {
  if (!v || v->is_null()) return QStringLiteral("-");
  // A money key whose value is not a number falls through to the plain text form below.
  if (key.endsWith(QLatin1String("_paisa")) && v->is_number()) return formatPaisaAscii(hwTruncated(*v));
  const QString form = hwTextForm(v);
  if (form.size() < 10) return form;
  if (const auto d = hwDateAtStart(form)) return hwDateText(*d);
  return form;
}

QString hwChangeLabel(const QString& key, const Strings& s) {
  static const QHash<QString, Txt> fields{{QStringLiteral("amount_paisa"), Txt::colAmount},
                                          {QStringLiteral("price_paisa"), Txt::price},
                                          {QStringLiteral("balance_paisa"), Txt::colBalance},
                                          {QStringLiteral("total_paisa"), Txt::expTotal},
                                          {QStringLiteral("due_date"), Txt::firstDueDate},
                                          {QStringLiteral("name"), Txt::pFullName},
                                          {QStringLiteral("description"), Txt::description},
                                          {QStringLiteral("frequency"), Txt::howOften},
                                          {QStringLiteral("count"), Txt::numberOfPayments},
                                          {QStringLiteral("payment_type"), Txt::paymentType}};
  if (key == u"note") return QStringLiteral("Note");
  if (key == u"down_payment_paisa") return QStringLiteral("Advance");
  if (key == u"khata_no") return QStringLiteral("Khata No");
  if (key == u"account") return QStringLiteral("Account");
  const auto it = fields.find(key);
  if (it != fields.end()) return s[*it];
  // A key without a label of its own is made readable: "opening_balance_paisa" becomes "opening
  // balance". The suffix has to go before the underscores are replaced, or it would no longer
  // match.
  QString out = key;
  out.remove(QStringLiteral("_paisa"));
  out.replace(QLatin1Char('_'), QLatin1Char(' '));
  return out;
}

// The words of one map over a list of keys.
QString hwWordsOf(const Payload& map, std::initializer_list<const char*> keys, bool withNote, const Strings& s) {
  // The parts follow the order of the keys list, not that of the JSON. Absent, null and blank
  // values leave no part, so the result can be empty.
  QStringList parts;
  for (const char* k : keys) {
    const QString key = QString::fromLatin1(k);
    if (!withNote && (key == u"note" || key == u"description")) continue;
    const auto it = map.json().find(k);
    if (it == map.json().end() || it->is_null()) continue;
    if (hwTextForm(&*it).trimmed().isEmpty()) continue;
    parts << hwChangeLabel(key, s) + QStringLiteral(": ") + hwChangeValueText(key, &*it);
  }
  return parts.join(QStringLiteral("; "));
}

// Keys of before in order, then the keys of after that before lacks.
QStringList hwUnionKeys(const std::optional<Payload>& before, const std::optional<Payload>& after) {
  QStringList keys;
  QSet<QString> seen;
  // Walks pointers, because a braced list of the optionals themselves would copy both states.
  for (const auto* m : {&before, &after}) {
    if (!*m) continue;
    for (auto it = (*m)->json().begin(); it != (*m)->json().end(); ++it) {
      const QString k = QString::fromStdString(it.key());
      if (seen.contains(k)) continue;
      seen.insert(k);
      keys << k;
    }
  }
  return keys;
}

// Ids, authors and stamps that mean nothing to a reader. The callers also skip any key ending in
// "_at", so a new time stamp with that ending needs no entry here.
const QSet<QString>& hwSheetSkippedKeys() {
  static const QSet<QString> keys{
      QStringLiteral("id"),         QStringLiteral("business_id"),      QStringLiteral("party_id"),
      QStringLiteral("khata_id"),   QStringLiteral("created_by"),       QStringLiteral("created_at"),
      QStringLiteral("updated_at"), QStringLiteral("server_updated_at"), QStringLiteral("deleted_by"),
      QStringLiteral("client_created_at"), QStringLiteral("entry_id"), QStringLiteral("conversation_id"),
      QStringLiteral("sender_user_id")};
  return keys;
}
const QSet<QString>& hwLineSkippedKeys() {
  static const QSet<QString> keys = [] {
    // The change line skips more than the field lines do. The renumbered, sold_first_elsewhere and
    // kept_from_the_trash marks are skipped as keys because historyChange gives them sentences of
    // their own.
    QSet<QString> k = hwSheetSkippedKeys();
    for (const char* extra : {"is_edited", "notify", "photo_url", "type", "settlement", "renumbered", "sold_first_elsewhere",
                              "kept_from_the_trash"}) k.insert(QString::fromLatin1(extra));
    return k;
  }();
  return keys;
}

QString hwKeyByAction(const QString& action, const char* create, const char* del, const char* restore, const char* other) {
  if (action == u"create") return QString::fromLatin1(create);
  if (action == u"delete") return QString::fromLatin1(del);
  if (action == u"restore") return QString::fromLatin1(restore);
  // Any action but the three above lands here, an unknown one included. Callers pass an empty text
  // where they have no key for a case or have dealt with it already.
  return QString::fromLatin1(other);
}

}  // namespace

std::optional<Payload> decode(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  auto p = Payload::tryParse(text->toUtf8());
  // Arrays and bare values are refused, because the helpers look values up by key.
  if (!p || !p->isObject()) return std::nullopt;
  return p;
}

// Removes the key instead of masking the value, so the key is missing from the union as well and
// no line hints at a hidden amount. The caller's state stays as it was.
std::optional<Payload> clampAmount(const std::optional<Payload>& map, bool hide) {
  if (!hide || !map || !map->has(QStringLiteral("amount_paisa"))) return map;
  Payload copy = *map;
  copy.remove(QStringLiteral("amount_paisa"));
  return copy;
}

bool isExpenseTable(const QString& table) {
  return table == u"expenses" || table == u"expense_categories" || table == u"recurring_expenses";
}

// Picks the key by table first, then by action and the contents of the states. An empty result
// means that there is no key for this change, and historyTitle then builds a title from the action
// and the table.
QString historyKey(const db::EditLog& log, const std::optional<Payload>& before, const std::optional<Payload>& after) {
  const QString& t = log.targetTable();
  const QString& a = log.action();
  if (t == u"entries") {
    // Anything but "received" counts as a sale, also when the after state is missing.
    if (a == u"create") return hwTextIs(after, "type") == u"received" ? QStringLiteral("payment") : QStringLiteral("sale");
    return hwKeyByAction(a, "", "entry_deleted", "entry_restored", "entry_edited");
  }
  if (t == u"khatas") {
    if (a == u"delete") return QStringLiteral("khata_deleted");
    if (a == u"restore") return QStringLiteral("khata_restored");
    // The presence of party_id in the after state is enough, even with a null value; the old
    // customer is not compared.
    return hwHolds(after, "party_id") ? QStringLiteral("customer_changed") : QStringLiteral("khata_edited");
  }
  if (t == u"parties") {
    // The move and copy marks are tested before the action, or such a change would read as a plain
    // addition, edit or deletion. The first mark found wins.
    if (hwHolds(after, "moved_to")) return QStringLiteral("customer_moved");
    if (hwHolds(after, "moved_from")) return QStringLiteral("customer_moved_in");
    if (hwHolds(after, "copied_from")) return QStringLiteral("customer_copied_in");
    return hwKeyByAction(a, "customer_added", "customer_deleted", "customer_restored", "customer_edited");
  }
  if (t == u"products") {
    if (a == u"create" || a == u"delete" || a == u"restore")
      return hwKeyByAction(a, "product_added", "product_deleted", "product_restored", "");
    const Json* was = hwValueAt(before, "price_paisa");
    const Json* now = hwValueAt(after, "price_paisa");
    // Both prices must be there and differ: 5000 to 5500 is a price change, while a price set for
    // the first time or an unchanged one leaves a plain product edit.
    if (was && now && !was->is_null() && !now->is_null() && *was != *now) return QStringLiteral("price_changed");
    return QStringLiteral("product_edited");
  }
  if (t == u"invoice") return QStringLiteral("invoice");
  if (t == u"statement") return QStringLiteral("statement");
  if (t == u"report") return QStringLiteral("expense_report_generated");
  if (t == u"guarantees") {
    if (a == u"create") return QStringLiteral("guarantee_requested");
    // After a create the status decides, and any status other than removed or accepted, a missing
    // one included, reads as restored.
    const QString status = hwTextIs(after, "status");
    if (status == u"removed") return QStringLiteral("guarantor_removed");
    if (status == u"accepted") return QStringLiteral("guarantee_accepted");
    return QStringLiteral("guarantor_restored");
  }
  if (t == u"khata_guarantors") return a == u"delete" ? QStringLiteral("guarantor_removed") : QStringLiteral("guarantor_added");
  if (t == u"installment_plans") return a == u"delete" ? QStringLiteral("plan_cancelled") : QStringLiteral("plan_created");
  if (t == u"installments") return QStringLiteral("installment_changed");
  if (t == u"wallet_transactions") {
    if (a == u"create") {
      // Tested before the direction, so either side of a transfer gets the transfer key. Without
      // that source, a direction other than "in" counts as money out.
      if (hwTextIs(after, "source") == u"transfer") return QStringLiteral("wallet_transfer");
      return hwTextIs(after, "direction") == u"in" ? QStringLiteral("wallet_money_in") : QStringLiteral("wallet_money_out");
    }
    return hwKeyByAction(a, "", "wallet_entry_deleted", "wallet_entry_restored", "wallet_entry_edited");
  }
  if (t == u"wallets")
    return hwKeyByAction(a, "wallet_account_added", "wallet_account_deleted", "wallet_account_restored", "wallet_account_edited");
  if (t == u"expenses") {
    // Asks for a value and not just the key, so an expense with recurring_id set to null is still
    // an ordinary one.
    if (a == u"create") return hwHasValue(after, "recurring_id") ? QStringLiteral("expense_recurring_created") : QStringLiteral("expense_added");
    if (a == u"delete" || a == u"restore") return hwKeyByAction(a, "", "expense_deleted", "expense_restored", "");
    // Marking as paid needs both states: due before and paid after. Any other edit of an expense
    // is a plain one.
    if (hwTextIs(before, "status") == u"due" && hwTextIs(after, "status") == u"paid") return QStringLiteral("expense_marked_paid");
    return QStringLiteral("expense_edited");
  }
  if (t == u"expense_categories")
    return hwKeyByAction(a, "expense_category_added", "expense_category_deleted", "expense_category_restored",
                       "expense_category_edited");
  if (t == u"recurring_expenses")
    return hwKeyByAction(a, "recurring_added", "recurring_deleted", "recurring_restored", "recurring_edited");
  // A restored employee has no key, so the title comes from the action word and historyEntity.
  if (t == u"employees") return hwKeyByAction(a, "employee_added", "employee_deleted", "", "employee_edited");
  if (t == u"employee_txns") return a == u"create" ? QStringLiteral("employee_paid") : QString();
  return {};
}

// Names the table for titles without a label. A table not listed here is shown by its stored name.
QString historyEntity(const QString& table, const Strings& s) {
  static const QSet<QString> suppliers{QStringLiteral("supplier_accounts"), QStringLiteral("supplier_purchases"),
                                       QStringLiteral("purchase_items"), QStringLiteral("supplier_payments"),
                                       QStringLiteral("supplier_corrections")};
  static const QSet<QString> stock{QStringLiteral("product_folders"), QStringLiteral("product_variants"),
                                   QStringLiteral("product_rates"), QStringLiteral("variation_types"),
                                   QStringLiteral("variation_values")};
  if (suppliers.contains(table)) return s[Txt::suppliers];
  if (stock.contains(table)) return keyedText(s, "stockTab", "Stock");
  if (table == u"counter_sales") return s[Txt::counterSales];
  if (table == u"stock_movements") return keyedText(s, "stockStatus", "Stock");
  if (table == u"cash_entries") return QStringLiteral("Cashbook");
  if (table == u"complaints") return s[Txt::complaints];
  if (table == u"reminders") return keyedText(s, "rmTitle", "My reminders");
  if (table == u"offers") return QStringLiteral("Offers");
  if (table == u"loan_people" || table == u"loan_txns") return keyedText(s, "loanTitle", "Loans");
  if (table == u"employees" || table == u"employee_txns") return keyedText(s, "empEmployeesEntity", "Employees");
  if (table == u"business_members") return s[Txt::employees2];
  if (table == u"cost_corrections") return keyedText(s, "insRateFix", "Rate correction");
  return table;
}

QString historyActionWord(const QString& action, const Strings& s) {
  if (action == u"create") return s[Txt::apAdded];
  if (action == u"edit" || action == u"update") return s[Txt::edited];
  if (action == u"restore") return s[Txt::restored];
  // Any action not listed above reads as deleted.
  return s[Txt::apDeleted];
}

QString historyTitle(const db::EditLog& log, const Strings& s) {
  const auto before = decode(log.beforeJson());
  const auto after = decode(log.afterJson());
  const QString key = historyKey(log, before, after);
  if (!key.isEmpty()) {
    // A key the language's map lacks falls through to the built title, so a new key in historyKey
    // still gives a readable row before it has a label. A create in complaints has no key at all
    // and reads as the added word, a middle dot and the complaints word.
    const auto it = s.activityKindLabels().find(key);
    if (it != s.activityKindLabels().end()) return *it;
  }
  return historyActionWord(log.action(), s) + QStringLiteral(" · ") + historyEntity(log.targetTable(), s);
}

QString historyChange(const db::EditLog& log, const Strings& s, bool hideAmount, bool withNote) {
  const auto before = clampAmount(decode(log.beforeJson()), hideAmount);
  const auto after = clampAmount(decode(log.afterJson()), hideAmount);
  // With one state there is nothing to compare, so chosen values are listed instead: amount_paisa
  // when just the before state exists, as after a deletion, and description when just the after
  // state does.
  if (!after && before) return hwWordsOf(*before, {"note", "name", "amount_paisa", "khata_no"}, withNote, s);
  if (!before && after) return hwWordsOf(*after, {"note", "description", "name", "khata_no"}, withNote, s);
  if (!before && !after) return {};
  QStringList parts;
  for (const QString& key : hwUnionKeys(before, after)) {
    if (hwLineSkippedKeys().contains(key) || key.endsWith(QLatin1String("_at"))) continue;
    if (!withNote && (key == u"note" || key == u"description")) continue;
    const std::string k = key.toStdString();
    const Json* was = hwValueAt(before, k.c_str());
    const Json* now = hwValueAt(after, k.c_str());
    if ((!was || was->is_null()) && (!now || now->is_null())) continue;
    // Compares text forms, so a value that merely changed its JSON type gives no part. A count
    // going from 6 to 8 gives its label followed by ": 6 -> 8".
    if (hwTextForm(was) == hwTextForm(now)) continue;
    parts << hwChangeLabel(key, s) + QStringLiteral(": ") + hwChangeValueText(key, was) + QStringLiteral(" -> ") +
                 hwChangeValueText(key, now);
  }
  // A number given on two devices alike: the line says why it changed.
  if (hwHasValue(after, "renumbered")) parts << s[Txt::numberGivenTwice];
  // A unit kept by its code that another device's sale took first: the line says this sale
  // keeps its amount and no longer takes it out of stock.
  if (hwHasValue(after, "sold_first_elsewhere"))
    parts << fill(keyedText(s, "unitSoldFirstElsewhere", "{code} was sold on another phone first: this sale keeps its amount and no longer takes it out of stock"),
                  {{QStringLiteral("{code}"), hwTextForm(hwValueAt(after, "lot_code"))}});
  // A unit this sale took that another device put in the trash (its bill deleted there, say).
  if (hwHasValue(after, "kept_from_the_trash"))
    parts << fill(keyedText(s, "unitKeptFromTheTrash", "{code} was removed on another phone, but this sale had sold it: it stays sold to this sale"),
                  {{QStringLiteral("{code}"), hwTextForm(hwValueAt(after, "lot_code"))}});
  return parts.join(QStringLiteral("; "));
}

QString historyNote(const db::EditLog& log) {
  const auto before = decode(log.beforeJson());
  const auto after = decode(log.afterJson());
  const auto noteOf = [](const std::optional<Payload>& m) {
    if (!m) return QString();
    const Json* v = hwValueAt(m, "note");
    // The description stands in when the note is absent or null; an empty note still counts as the
    // note and gives an empty text.
    if (!v || v->is_null()) v = hwValueAt(m, "description");
    if (!v || v->is_null()) return QString();
    return hwTextForm(v).trimmed();
  };
  const QString was = noteOf(before);
  const QString now = noteOf(after);
  // With both states the change itself is shown: "a" to "b" gives "a -> b", a cleared note gives
  // "a -> -", and a first note is shown alone.
  if (before && after && was != now) {
    if (was.isEmpty()) return now;
    if (now.isEmpty()) return was + QStringLiteral(" -> -");
    return was + QStringLiteral(" -> ") + now;
  }
  // Covers an unchanged note and a log with one state; a deleted row shows the note it had.
  return now.isEmpty() ? was : now;
}

QList<db::EditLog> visibleExpenseLogs(const QList<db::EditLog>& logs, bool mayViewExpenses,
                                      const std::optional<QSet<QString>>& hiddenIds) {
  // Nothing has to be left out here, so the loop can be skipped. An absent set is not the same as
  // an empty one: without a set, the loop below withholds every expense log.
  if (mayViewExpenses && hiddenIds && hiddenIds->isEmpty()) return logs;
  QList<db::EditLog> out;
  out.reserve(logs.size());
  for (const db::EditLog& log : logs) {
    if (!isExpenseTable(log.targetTable())) {
      out.append(log);
      continue;
    }
    // Logs of other tables have passed by now. An expense log needs the permission, a known set of
    // hidden ids and a row id outside that set.
    if (mayViewExpenses && hiddenIds && !hiddenIds->contains(log.rowId())) out.append(log);
  }
  return out;
}

// ---- the history row ----

HistoryVisual historyVisual(const QString& key, const QString& action) {
  using T = HistoryTone;
  static const QHash<QString, HistoryVisual> byKey{
      {QStringLiteral("sale"), {T::red, QStringLiteral("outlined/sell")}},
      {QStringLiteral("payment"), {T::green, QStringLiteral("outlined/payments")}},
      {QStringLiteral("invoice"), {T::blue, QStringLiteral("outlined/receipt_long")}},
      {QStringLiteral("statement"), {T::blue, QStringLiteral("outlined/description")}},
      {QStringLiteral("expense_report_generated"), {T::blue, QStringLiteral("outlined/description")}},
      {QStringLiteral("price_changed"), {T::amber, QStringLiteral("outlined/sell")}},
      {QStringLiteral("customer_changed"), {T::amber, QStringLiteral("outlined/swap_horiz")}},
      {QStringLiteral("customer_moved"), {T::blue, QStringLiteral("outlined/drive_file_move")}},
      {QStringLiteral("customer_moved_in"), {T::blue, QStringLiteral("outlined/drive_file_move")}},
      {QStringLiteral("customer_copied_in"), {T::blue, QStringLiteral("outlined/copy_all")}},
      {QStringLiteral("product_added"), {T::green, QStringLiteral("outlined/inventory_2")}},
      {QStringLiteral("guarantor_added"), {T::blue, QStringLiteral("outlined/handshake")}},
      {QStringLiteral("guarantee_requested"), {T::blue, QStringLiteral("outlined/handshake")}},
      {QStringLiteral("guarantee_accepted"), {T::blue, QStringLiteral("outlined/handshake")}},
      {QStringLiteral("guarantor_removed"), {T::red, QStringLiteral("outlined/person_remove")}},
      {QStringLiteral("plan_created"), {T::blue, QStringLiteral("outlined/event_repeat")}},
      {QStringLiteral("plan_cancelled"), {T::red, QStringLiteral("round/event_busy")}},
      {QStringLiteral("installment_changed"), {T::amber, QStringLiteral("outlined/event")}},
  };
  // The exact key decides first, then the groups of deleted and restored keys, and last the bare
  // action, so a key without an entry still gets a tone and an icon.
  const auto it = byKey.find(key);
  if (it != byKey.end()) return *it;
  if (key == u"entry_deleted" || key == u"customer_deleted" || key == u"khata_deleted" || key == u"product_deleted")
    return {T::red, QStringLiteral("outlined/delete")};
  // guarantor_restored needs its place here: historyKey gives it for actions other than create,
  // and an edit would otherwise turn amber by its action.
  if (key == u"entry_restored" || key == u"customer_restored" || key == u"khata_restored" ||
      key == u"product_restored" || key == u"guarantor_restored")
    return {T::blue, QStringLiteral("outlined/history")};
  if (action == u"create") return {T::green, QStringLiteral("round/add_circle_outline")};
  if (action == u"edit" || action == u"update") return {T::amber, QStringLiteral("outlined/edit")};
  if (action == u"restore") return {T::blue, QStringLiteral("outlined/history")};
  // An unknown action looks like a deletion, in line with historyActionWord.
  return {T::red, QStringLiteral("outlined/delete")};
}

QString historyStamp(const QDateTime& at) {
  const QDateTime t = at.toLocalTime();
  const int h = t.time().hour();
  // Hours 0 and 12 both show as 12: 00:05 gives "12:05 AM", 12:30 gives "12:30 PM" and 13:07 gives
  // "01:07 PM".
  const int h12 = h % 12 == 0 ? 12 : h % 12;
  return formatDate(t) + QStringLiteral(", ") + QStringLiteral("%1:%2 %3")
                                                    .arg(h12, 2, 10, QLatin1Char('0'))
                                                    .arg(t.time().minute(), 2, 10, QLatin1Char('0'))
                                                    .arg(h < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QString historyStampShort(const QDateTime& at) {
  const QDate d = at.toLocalTime().date();
  // Day first, with two digits for each part: 5 March 2024 gives "05/03/24". The local day is
  // used, so a stamp near midnight UTC can show the neighbouring date.
  return QStringLiteral("%1/%2/%3")
      .arg(d.day(), 2, 10, QLatin1Char('0'))
      .arg(d.month(), 2, 10, QLatin1Char('0'))
      .arg(d.year() % 100, 2, 10, QLatin1Char('0'));
}

QString historyByLabel(const QString& table, const QString& action, const Strings& s) {
  // Generated documents are told by their table, whatever the action says.
  if (table == u"invoice" || table == u"statement" || table == u"report") return s[Txt::generatedBy];
  if (action == u"edit" || action == u"update") return s[Txt::editedBy];
  if (action == u"delete") return s[Txt::deletedBy];
  if (action == u"restore") return s[Txt::restoredBy];
  // An unknown action reads as added here, whereas historyActionWord takes it as deleted.
  return s[Txt::addedBy];
}

// "paid_amount_paisa" gives "Paid Amount": the suffix is cut, empty pieces from doubled
// underscores are dropped and the first letter of each piece is raised, with the rest left as it
// is.
QString historyHumanize(const QString& key) {
  QString k = key;
  if (k.endsWith(QLatin1String("_paisa"))) k.chop(6);
  QStringList words;
  for (const QString& piece : k.split(QLatin1Char('_'), Qt::SkipEmptyParts))
    words << piece.left(1).toUpper() + piece.mid(1);
  return words.join(QLatin1Char(' '));
}

namespace {

QString hwSheetLabel(const QString& key, const Strings& s) {
  if (key == u"status") return QStringLiteral("Status");
  if (key == u"profession") return QStringLiteral("Profession");
  // These two skip hwChangeLabel, so payment_type reads "Payment Type" in the field lines but has
  // a translated label in the change line.
  if (key == u"note" || key == u"payment_type") return historyHumanize(key);
  // The listed keys share their label with the change line. A key added to hwChangeLabel must be
  // listed here too, or the field lines show it humanized.
  return key == u"amount_paisa" || key == u"price_paisa" || key == u"balance_paisa" || key == u"total_paisa" ||
                 key == u"down_payment_paisa" || key == u"due_date" || key == u"name" || key == u"khata_no" ||
                 key == u"description" || key == u"frequency" || key == u"count" || key == u"account"
             ? hwChangeLabel(key, s)
             : historyHumanize(key);
}

QString hwSheetValueText(const QString& key, const Json* v) {
  if (!v || v->is_null()) return QStringLiteral("—");
  if (key.endsWith(QLatin1String("_paisa")) && v->is_number()) return formatPaisa(hwTruncated(*v));
  const QString form = hwTextForm(v);
  if (const auto d = hwDateAtStart(form)) return hwDateText(*d);
  // A lone lowercase word is taken for a stored code: "half_paid" shows as "Half Paid", and a JSON
  // true as "True". Text with a space, a digit or a capital is shown unchanged.
  static const QRegularExpression word(QStringLiteral("^[a-z][a-z_]*$"));
  if (word.match(form).hasMatch()) return historyHumanize(form);
  return form;
}

// Needs a value that is present, as v is read without a null check; historyDiff makes sure of it.
// An amount stored as text is shown as it stands.
QString hwMoneyOrText(const Json* v) {
  if (v->is_number()) return formatPaisa(hwTruncated(*v));
  return hwTextForm(v);
}

}  // namespace

std::optional<QString> textAt(const std::optional<Payload>& map, const char* key) {
  const Json* v = hwValueAt(map, key);
  if (!v || v->is_null()) return std::nullopt;
  return hwTextForm(v);
}

std::optional<qint64> paisaAt(const std::optional<Payload>& map, const char* key) {
  const Json* v = hwValueAt(map, key);
  // A number held as text gives none, because no parsing is tried.
  if (!v || !v->is_number()) return std::nullopt;
  return hwTruncated(*v);
}

QList<HistoryFieldLine> historyFieldLines(const db::EditLog& log, const Strings& s, bool hideAmount) {
  const auto before = clampAmount(decode(log.beforeJson()), hideAmount);
  const auto after = clampAmount(decode(log.afterJson()), hideAmount);
  QList<HistoryFieldLine> out;
  for (const QString& key : hwUnionKeys(before, after)) {
    if (hwSheetSkippedKeys().contains(key) || key.endsWith(QLatin1String("_at"))) continue;
    const std::string k = key.toStdString();
    const Json* was = hwValueAt(before, k.c_str());
    const Json* now = hwValueAt(after, k.c_str());
    // In a log with one state, this keeps null fields from showing up as lines with just a dash.
    if ((!was || was->is_null()) && (!now || now->is_null())) continue;
    // Equal values are dropped only when there are two states to compare; a created or deleted row
    // lists what it holds.
    if (before && after && hwTextForm(was) == hwTextForm(now)) continue;
    HistoryFieldLine line;
    line.label = hwSheetLabel(key, s);
    if (before && after) {
      line.changed = true;
      line.oldText = hwSheetValueText(key, was);
      line.newText = hwSheetValueText(key, now);
    } else {
      // With a single state one of the two pointers is null, so the value comes from whichever
      // state has it.
      line.newText = hwSheetValueText(key, now && !now->is_null() ? now : was);
    }
    out << line;
  }
  return out;
}

// Takes the states as given, so a caller that must hide the amount passes them through clampAmount
// first.
HistoryDiff historyDiff(const std::optional<Payload>& before, const std::optional<Payload>& after) {
  HistoryDiff d;
  const Json* was = hwValueAt(before, "amount_paisa");
  const Json* now = hwValueAt(after, "amount_paisa");
  const bool hasWas = was && !was->is_null();
  const bool hasNow = now && !now->is_null();
  // A change needs two values that differ: 5000 to 7000 fills amountChange, while 5000 to 5000 or
  // a single value fills plainAmount. With no amount on either side both stay unset.
  if (!hasWas || !hasNow || *was == *now) {
    if (hasNow) d.plainAmount = hwMoneyOrText(now);
    else if (hasWas) d.plainAmount = hwMoneyOrText(was);
  } else {
    d.amountChange = std::make_pair(hwMoneyOrText(was), hwMoneyOrText(now));
  }
  const auto accWas = textAt(before, "account");
  const auto accNow = textAt(after, "account");
  // An account on one side alone is a change too, with a dash standing for the missing side.
  if ((accWas || accNow) && accWas != accNow)
    d.accountChange = std::make_pair(accWas.value_or(QStringLiteral("—")), accNow.value_or(QStringLiteral("—")));
  return d;
}

QString historyWho(const db::EditLog& log, const std::optional<QString>& me, const QString& name, const Strings& s) {
  // The reader's own changes are recognized by user id before the name is looked at, so they read
  // as the "me" text even when no name is known.
  if (me && *me == log.actorUserId()) return s[Txt::me];
  return name.isEmpty() ? QStringLiteral("—") : name;
}

}  // namespace qirvane::history
