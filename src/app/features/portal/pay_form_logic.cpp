/*
 * Turns text, stored JSON and khata rows into what the pay form shows, without widgets and without
 * keeping state between calls. A method's JSON is read twice: the Qt reader supplies the values,
 * while a small scan of the raw text supplies the order of the keys, because QJsonObject keeps its
 * keys sorted. The khata functions share one test, a status of "closed", so the choice, the notice
 * and the check before a submission agree on what is open.
 */
#include "features/portal/pay_form_logic.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include "core/format/khata_phone.h"
#include "core/format/money_format.h"

namespace qirvane {

namespace {
const QString kPayInstructionsKey = QStringLiteral("__instructions");

// The keys of a JSON object's top level in the order they are written.
QStringList payTopLevelKeys(const QString& json) {
  QStringList keys;
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  int start = -1;
  QString pending;
  bool havePending = false;
  for (int i = 0; i < json.size(); ++i) {
    const QChar c = json.at(i);
    if (inString) {
      if (escaped) escaped = false;
      else if (c == u'\\') escaped = true;
      else if (c == u'"') {
        inString = false;
        // At depth 1 a finished string may be a key or a value, and the colon after it settles
        // which. In {"a":"b","c":1} the scan holds "a", "b" and "c" in turn and keeps a and c.
        if (depth == 1) {
          pending = json.mid(start, i - start + 1);
          havePending = true;
        }
      }
      continue;
    }
    if (c == u'"') {
      inString = true;
      start = i;
    } else if (c == u'{' || c == u'[') {
      ++depth;
      havePending = false;
    } else if (c == u'}' || c == u']') {
      --depth;
      havePending = false;
    } else if (c == u':' && havePending && depth == 1) {
      // The quoted text read back through the JSON reader undoes its escapes.
      const QJsonDocument one = QJsonDocument::fromJson(("[" + pending + "]").toUtf8());
      keys.append(one.isArray() && !one.array().isEmpty() ? one.array().first().toString() : pending.mid(1, pending.size() - 2));
      havePending = false;
    } else if (!c.isSpace()) {
      havePending = false;
    }
  }
  return keys;
}

QString payValueText(const QJsonValue& v) {
  switch (v.type()) {
    case QJsonValue::String: return v.toString();
    case QJsonValue::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // A bare number is written inside an array and the brackets are cut off, so [12.5] gives 12.5.
    case QJsonValue::Double: return QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    default: return {};
  }
}
}  // namespace

bool payAmountTextAllowed(const QString& text) {
  int before = 0;
  int after = 0;
  bool point = false;
  for (const QChar c : text) {
    if (c == u'.') {
      if (point) return false;
      point = true;
    } else if (c >= u'0' && c <= u'9') {
      if (point) ++after;
      else ++before;
    } else {
      return false;
    }
  }
  // Accepts 1234567890.12 but not 12.345, which has three digits after the point. A lone point
  // passes too, so the caller still has to check the amount.
  return before <= 10 && after <= 2;
}

QString payRupeeText(qint64 paisa) {
  if (paisa % 100 == 0) return QString::number(paisa / 100);
  const qint64 whole = paisa / 100;
  const qint64 rest = std::abs(paisa % 100);
  // Whole-number division loses the sign between -99 and -1: -50 gives whole 0 and rest 50, so the
  // minus is added here for -0.50, while -1250 already has it in -12.
  const QString sign = paisa < 0 && whole == 0 ? QStringLiteral("-") : QString();
  return sign + QString::number(whole) + u'.' + QStringLiteral("%1").arg(rest, 2, 10, QLatin1Char('0'));
}

QList<PayMethodField> payMethodFields(const QString& fieldsJson) {
  const QJsonDocument doc = QJsonDocument::fromJson(fieldsJson.toUtf8());
  if (!doc.isObject()) return {};
  const QJsonObject obj = doc.object();
  QList<PayMethodField> out;
  QSet<QString> seen;
  for (const QString& key : payTopLevelKeys(fieldsJson)) {
    // A repeated key is listed once, at its first place, with the value the parsed object holds.
    if (key == kPayInstructionsKey || seen.contains(key) || !obj.contains(key)) continue;
    seen.insert(key);
    out.append({key, payValueText(obj.value(key))});
  }
  return out;
}

QString payMethodInstructions(const QString& fieldsJson) {
  const QJsonDocument doc = QJsonDocument::fromJson(fieldsJson.toUtf8());
  if (!doc.isObject()) return {};
  const QJsonValue v = doc.object().value(kPayInstructionsKey);
  if (v.isUndefined() || v.isNull()) return {};
  return payValueText(v).trimmed();
}

QString payMethodTypeIcon(const std::optional<QString>& type) {
  if (type == QStringLiteral("bank")) return QStringLiteral("outlined/account_balance");
  if (type == QStringLiteral("raast")) return QStringLiteral("round/qr_code_2");
  if (type == QStringLiteral("cash")) return QStringLiteral("outlined/payments");
  return QStringLiteral("outlined/account_balance_wallet");
}

QList<PayKhataChoice> payKhataChoices(const QList<CustomerKhataCard>& cards, bool itemHidden) {
  QList<PayKhataChoice> out;
  for (const CustomerKhataCard& card : cards) {
    const db::Khata& k = card.khata;
    if (k.status() == QStringLiteral("closed")) continue;
    PayKhataChoice c;
    c.khataId = k.id();
    const QString no = noLabel(k);
    // Number 7 with the name Shop loan gives "#7 · Shop loan"; a hidden item or the plain name
    // Khata gives "Khata #7", so a name that may tell the item stays out.
    c.label = itemHidden || k.name() == QStringLiteral("Khata") ? QStringLiteral("Khata #") + no
                                                                 : QStringLiteral("#") + no + QStringLiteral(" · ") + k.name();
    if (!itemHidden && card.itemNote) c.itemNote = card.itemNote->trimmed();
    out.append(c);
  }
  if (out.size() < 2) return {};
  return out;
}

bool payAnyKhataOpen(const QList<CustomerKhataCard>& cards) {
  // A customer without cards can still pay, which also keeps payAllKhatasClosed false for an empty
  // list.
  if (cards.isEmpty()) return true;
  for (const CustomerKhataCard& card : cards)
    if (card.khata.status() != QStringLiteral("closed")) return true;
  return false;
}

bool payAllKhatasClosed(const QList<CustomerKhataCard>& cards) { return !payAnyKhataOpen(cards); }

}  // namespace qirvane
