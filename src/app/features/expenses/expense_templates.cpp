#include "features/expenses/expense_templates.h"

#include "core/db/app_db.h"
#include "core/prefs/user_prefs.h"
#include "core/util/log.h"
#include "core/util/uuid.h"

namespace qirvane {

namespace {
using Json = nlohmann::ordered_json;

const QString kLegacyKey = QStringLiteral("expense.templates");
const QString kAdoptedKey = QStringLiteral("expense.templates.adopted");

Json optText(const std::optional<QString>& v) { return v ? Json(v->toStdString()) : Json(nullptr); }

std::optional<QString> readOptText(const Json& o, const char* key) {
  const auto it = o.find(key);
  if (it == o.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw std::runtime_error(std::string("template field is not text: ") + key);
  return QString::fromStdString(it->get<std::string>());
}

// The device-wide list of older versions, taken over by the first business that loads
// it once the user's preferences have been pulled.
// stored is set when the list now lives under the business's key.
std::optional<QString> adoptLegacy(AppDb& db, UserPrefs& prefs, const QString& key, bool& stored) {
  stored = false;
  if (prefs.get(kAdoptedKey)) return std::nullopt;
  const auto legacy = db.getSetting(kLegacyKey);
  if (!legacy || legacy->isEmpty()) return std::nullopt;
  if (db.cursorFor(QStringLiteral("user_settings"))) {
    // Upkeep, not the user's action: refused, the list is still read from the device
    // and taken over on a later load; both keys go together so that no second business
    // takes it over too.
    try {
      db.asOneAction([&] {
        prefs.set(key, *legacy);
        prefs.set(kAdoptedKey, QStringLiteral("1"));
      });
      stored = true;
    } catch (const std::exception& e) {
      logLine("[expenses] ", QStringLiteral("templates not taken over: ") + QString::fromUtf8(e.what()));
    }
  }
  return legacy;
}
}  // namespace

Json ExpenseTemplate::toJson() const {
  Json o = Json::object();
  o["id"] = id.toStdString();
  o["name"] = name.toStdString();
  o["amount_paisa"] = amountPaisa;
  o["category_id"] = optText(categoryId);
  o["wallet_id"] = optText(walletId);
  o["note"] = optText(note);
  return o;
}

ExpenseTemplate ExpenseTemplate::fromJson(const Json& o) {
  ExpenseTemplate t;
  t.id = readOptText(o, "id").value_or(QString());
  t.name = readOptText(o, "name").value_or(QString());
  if (const auto it = o.find("amount_paisa"); it != o.end() && !it->is_null()) {
    if (!it->is_number()) throw std::runtime_error("template amount is not a number");
    t.amountPaisa = it->is_number_float() ? static_cast<qint64>(it->get<double>()) : it->get<qint64>();
  }
  t.categoryId = readOptText(o, "category_id");
  t.walletId = readOptText(o, "wallet_id");
  t.note = readOptText(o, "note");
  return t;
}

QString expenseTemplatesKey(const QString& businessId) { return QStringLiteral("expense.templates:") + businessId; }

QList<ExpenseTemplate> loadExpenseTemplates(AppDb& db, UserPrefs& prefs, const std::optional<QString>& businessId) {
  if (!businessId) return {};
  const QString key = expenseTemplatesKey(*businessId);
  std::optional<QString> text = prefs.get(key);
  bool stored = true;
  if (!text || text->isEmpty()) text = adoptLegacy(db, prefs, key, stored);
  if (!text || text->isEmpty()) return {};
  QList<ExpenseTemplate> out;
  bool gaveIds = false;
  try {
    const Json doc = Json::parse(text->toStdString());
    if (!doc.is_array()) return {};
    for (const auto& el : doc) {
      if (!el.is_object()) continue;
      ExpenseTemplate t = ExpenseTemplate::fromJson(el);
      if (t.id.isEmpty()) {
        t.id = uuidV7();
        gaveIds = true;
      }
      out.append(std::move(t));
    }
  } catch (const std::exception&) {
    return {};
  }
  // A template stored without an id keeps the one it was given now, so that opening
  // and saving it later edits it instead of adding a copy.
  // Refused, the ids are given again at the next load; the list reads the same.
  if (gaveIds && stored) {
    try {
      saveExpenseTemplates(prefs, businessId, out);
    } catch (const std::exception& e) {
      logLine("[expenses] ", QStringLiteral("template ids not stored: ") + QString::fromUtf8(e.what()));
    }
  }
  return out;
}

void saveExpenseTemplates(UserPrefs& prefs, const std::optional<QString>& businessId,
                          const QList<ExpenseTemplate>& templates) {
  if (!businessId) return;
  Json arr = Json::array();
  for (const auto& t : templates) arr.push_back(t.toJson());
  prefs.set(expenseTemplatesKey(*businessId), QString::fromStdString(arr.dump()));
}

}  // namespace qirvane
