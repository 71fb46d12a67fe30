/*
 * Turns a category's stored fields into what the user sees, and works out which categories may be
 * offered or count as personal. Labels and colours fall back step by step: the category's own
 * value first, then one derived from its key, then a general one. Icons go through a fixed
 * catalogue, which also feeds the picker's groups. The list functions look at direct parents only,
 * and expCatReadyToAdd joins labels, icons and flags into one searchable list.
 */
#include "features/common/money/expense_category_vocab.h"

#include "core/repos/expense_category_repo.h"

namespace qirvane {

using db::ExpenseCategory;

// The number and order of these colours are part of the result: expCatStableIndex divides by ten,
// and moving an entry recolours the categories that have no colour of their own.
const QList<QColor>& expCatPalette() {
  static const QList<QColor> palette{QColor(0x0E, 0xA5, 0xE9), QColor(0x10, 0xB9, 0x81), QColor(0xF5, 0x9E, 0x0B),
                                     QColor(0xEF, 0x44, 0x44), QColor(0x8B, 0x5C, 0xF6), QColor(0xEC, 0x48, 0x99),
                                     QColor(0x14, 0xB8, 0xA6), QColor(0xF9, 0x73, 0x16), QColor(0x63, 0x66, 0xF1),
                                     QColor(0x84, 0xCC, 0x16)};
  return palette;
}

// The sum is kept to 29 bits after each character. The multiplication may wrap at 32 bits, which
// is defined for unsigned numbers and leaves the low 29 bits right. "tea" goes 116, 3697, 114704
// and so gives index 4; an empty text gives 0.
int expCatStableIndex(const QString& text) {
  quint32 h = 0;
  for (const QChar c : text) h = (h * 31u + c.unicode()) & 0x1FFFFFFFu;
  return static_cast<int>(h % 10u);
}

// Spaces around the text and any # are dropped before parsing, so a lone "#" counts as no colour.
// Digits beyond what 64 bits hold make the parse fail, which also gives none.
std::optional<QColor> expCatHexColor(const std::optional<QString>& text) {
  QString t = text.value_or(QString()).trimmed();
  if (t.isEmpty()) return std::nullopt;
  t.remove(QLatin1Char('#'));
  if (t.isEmpty()) return std::nullopt;
  bool ok = false;
  const qulonglong v = t.toULongLong(&ok, 16);
  if (!ok) return std::nullopt;
  // Just the low 24 bits are used: in "FF0EA5E9" the leading FF falls away and the colour is the
  // same as for "0EA5E9".
  return QColor(static_cast<int>((v >> 16) & 255u), static_cast<int>((v >> 8) & 255u), static_cast<int>(v & 255u));
}

QColor expCatColorForKey(const QString& key) { return expCatPalette().at(expCatStableIndex(key)); }

// Text that does not parse as hex is treated like a missing colour. The key comes before the id,
// so a ready-made category has the same colour before it is added, when only its key is known, and
// afterwards.
QColor expCatColor(const ExpenseCategory& category) {
  if (const auto c = expCatHexColor(category.color())) return *c;
  return expCatColorForKey(category.key().value_or(category.id()));
}

// Label for a ready-made key, whether or not a category with it exists yet. A key that is not
// known here reads as the general "other" text instead of showing the raw key.
QString expCatSeedLabel(const Strings& s, const QString& key) {
  // Exactly one of the two is set in each entry: `field` for a text that follows the language,
  // `fixed` for one that is the same in all of them. An entry with neither would hand a null
  // pointer to the last line of the function.
  struct Label {
    std::optional<Txt> field;
    const char* fixed;
  };
  static const QHash<QString, Label> labels{
      {"rent", {Txt::catRent, nullptr}},
      {"utilities", {std::nullopt, "Bills"}},
      {"salary", {Txt::catSalary, nullptr}},
      {"salary_dihari", {Txt::catDailyWage, nullptr}},
      {"salary_bonus", {std::nullopt, "Bonus / Eidi"}},
      {"transport", {std::nullopt, "Transport"}},
      {"transport_petrol", {std::nullopt, "Petrol"}},
      {"transport_fare", {Txt::catFare, nullptr}},
      {"transport_delivery", {std::nullopt, "Delivery"}},
      {"supplies", {Txt::catShopSupplies, nullptr}},
      {"supplies_packing", {std::nullopt, "Packing"}},
      {"supplies_cleaning", {Txt::catCleaning, nullptr}},
      {"supplies_stationery", {std::nullopt, "Stationery"}},
      {"tea_food", {Txt::catFood, nullptr}},
      {"tea", {Txt::catTea, nullptr}},
      {"maintenance", {Txt::catRepair, nullptr}},
      {"phone_internet", {Txt::catPhoneInternet, nullptr}},
      {"marketing", {Txt::catAdvertising, nullptr}},
      {"tax_fees", {Txt::catTaxFees, nullptr}},
      {"bank_charges", {std::nullopt, "Bank charges"}},
      {"labour", {Txt::catLabour, nullptr}},
      {"medical", {Txt::catMedical, nullptr}},
      {"donation", {Txt::catCharity, nullptr}},
      {"personal", {Txt::catPersonal, nullptr}},
      {"other", {Txt::catOther, nullptr}},
      {"electricity", {Txt::catElectricity, nullptr}},
      {"gas_bill", {Txt::catGas, nullptr}},
      {"water_bill", {Txt::catWater, nullptr}},
      {"mobile_load", {std::nullopt, "Mobile load"}},
      {"godown_rent", {Txt::catGodownRent, nullptr}},
      {"vehicle_repair", {Txt::catVehicleRepair, nullptr}},
      {"generator", {std::nullopt, "Generator"}},
      {"insurance", {std::nullopt, "Insurance"}},
      {"legal", {Txt::catCourtLawyer, nullptr}},
      {"fine", {Txt::catFineChallan, nullptr}},
      {"printing", {Txt::catPrinting, nullptr}},
      {"commission", {std::nullopt, "Commission"}},
      {"software", {std::nullopt, "Software / apps"}},
      {"furniture", {std::nullopt, "Furniture"}},
      {"tools", {Txt::catToolsMachine, nullptr}},
      {"renovation", {Txt::catRenovation, nullptr}},
      {"guard", {Txt::catSecurityGuard, nullptr}},
      {"school_fees", {Txt::catSchoolFees, nullptr}},
      {"groceries", {Txt::catHomeGrocery, nullptr}},
      {"clothes", {Txt::catClothes, nullptr}},
      {"travel", {Txt::catTravel, nullptr}},
      {"function", {Txt::catFunctionWedding, nullptr}},
      {"gift", {Txt::catGift, nullptr}},
      {"masjid", {std::nullopt, "Masjid / chanda"}},
      {"animals", {Txt::catAnimalsFeed, nullptr}},
      {"farm", {Txt::catFarmCrops, nullptr}},
  };
  // The three loss keys are answered before the table because their words are looked up by name in
  // the extra texts, with an English default, and have no Txt entry here.
  if (key == u"stock_loss") return textOr(s.extraTexts(), QStringLiteral("expCatStockLoss"), QStringLiteral("Stock loss"));
  if (key == u"khata_loss") return textOr(s.extraTexts(), QStringLiteral("expCatKhataLoss"), QStringLiteral("Khata loss"));
  if (key == u"loan_loss")
    return textOr(s.extraTexts(), QStringLiteral("expCatLoanLoss"), QStringLiteral("Loan written off"));
  const auto it = labels.constFind(key);
  if (it == labels.constEnd()) return s[Txt::catOther];
  return it->field ? s[*it->field] : QString::fromLatin1(it->fixed);
}

// A name typed on the category wins over the translated label, so a renamed ready-made category
// keeps its new name in each language. A name of blanks counts as none: with the key "tea" it
// shows the text of catTea.
QString expCatLabel(const Strings& s, const ExpenseCategory& category) {
  const QString name = category.name().value_or(QString()).trimmed();
  if (!name.isEmpty()) return name;
  if (!category.key()) return s[Txt::catOther];
  return expCatSeedLabel(s, *category.key());
}

// Each half falls back on its own, so an unnamed parent still gets its translated label beside a
// named child. A null parent gives the plain label without the arrow.
QString expCatPathLabel(const Strings& s, const ExpenseCategory& category, const ExpenseCategory* parent) {
  if (!parent) return expCatLabel(s, category);
  return expCatLabel(s, *parent) + QStringLiteral(" \u203A ") + expCatLabel(s, category);
}

namespace {
// Keys whose glyph has another name in the icon set.
QString glyphOf(const QString& key) {
  // Only the glyph's file name changes here; the key kept on the category stays as it is. Keys not
  // listed pass through unchanged.
  static const QHash<QString, QString> renamed{{"store", "storefront"},       {"trash", "delete"},
                                               {"bookmark", "bookmark_border"}, {"person", "person_outline"},
                                               {"star", "star_border"}};
  return renamed.value(key, key);
}
}  // namespace

// The known keys. Taking one out makes the categories that hold it fall back to the general icon
// in expCatIconOf; the order is also the order of expIconsUngrouped.
const QStringList& expIconKeys() {
  static const QStringList keys{
      "home_work", "bolt", "badge", "today", "card_giftcard", "local_shipping", "local_gas_station",
      "directions_bus", "two_wheeler", "inventory_2", "all_inbox", "cleaning_services", "edit_note", "local_cafe",
      "build", "wifi", "campaign", "receipt_long", "account_balance", "engineering", "medical_services",
      "volunteer_activism", "person", "more_horiz", "shopping_bag", "store", "restaurant", "water_drop",
      "local_fire_department", "ac_unit", "lightbulb", "chair", "handyman", "plumbing", "security", "local_police",
      "school", "menu_book", "mosque", "family_restroom", "child_care", "pets", "directions_car", "flight",
      "phone_iphone", "print", "computer", "sim_card", "celebration", "diamond", "agriculture", "grass", "gavel",
      "savings", "paid", "category", "broken_image", "money_off", "shopping_cart", "shopping_basket",
      "local_grocery_store", "local_mall", "local_offer", "sell", "discount", "warehouse", "factory", "label",
      "redeem", "checkroom", "dry_cleaning", "content_cut", "local_laundry_service", "local_florist", "toys",
      "credit_card", "account_balance_wallet", "currency_exchange", "request_quote", "price_check", "calculate",
      "percent", "description", "folder", "note_alt", "bookmark", "house", "apartment", "roofing", "meeting_room",
      "key", "lock", "power", "electrical_services", "solar_power", "propane_tank", "gas_meter", "thermostat", "bed",
      "kitchen", "recycling", "trash", "format_paint", "carpenter", "hardware", "construction", "router",
      "cell_tower", "car_repair", "local_taxi", "train", "directions_boat", "pedal_bike", "electric_scooter",
      "local_car_wash", "ev_station", "garage", "groups", "person_add", "support_agent", "local_hospital", "vaccines",
      "healing", "local_pharmacy", "spa", "fitness_center", "local_dining", "bakery_dining", "lunch_dining",
      "icecream", "coffee", "sports_cricket", "tv", "speaker", "headphones", "camera_alt", "videocam", "event",
      "schedule", "alarm", "star", "flag", "emoji_events", "military_tech", "workspace_premium", "park", "forest",
      "map", "place"};
  return keys;
}

// The key is checked against the catalogue before it is renamed, so "trash" gives
// "outlined/delete", while "delete", a glyph name and not a key, gives "outlined/category". A
// missing key becomes an empty text, which is not in the catalogue either.
QString expCatIconOf(const std::optional<QString>& key) {
  static const QSet<QString> known(expIconKeys().cbegin(), expIconKeys().cend());
  const QString k = key.value_or(QString());
  return QStringLiteral("outlined/") + glyphOf(known.contains(k) ? k : QStringLiteral("category"));
}

// A new group needs its key in expIconGroupLabel too, or its heading reads as the general "other"
// text. An icon left out of the groups is not lost: expIconsUngrouped picks it up.
const QList<ExpIconGroup>& expIconGroups() {
  static const QList<ExpIconGroup> groups{
      {"shop",
       {"store", "shopping_bag", "shopping_cart", "shopping_basket", "local_grocery_store", "local_mall",
        "local_offer", "sell", "discount", "warehouse", "factory", "inventory_2", "all_inbox", "label", "redeem",
        "card_giftcard", "campaign", "print", "computer", "checkroom", "dry_cleaning", "content_cut",
        "local_laundry_service", "local_florist", "toys", "diamond", "agriculture"}},
      {"home",
       {"home_work", "house", "apartment", "roofing", "meeting_room", "key", "lock", "bolt", "power",
        "electrical_services", "solar_power", "lightbulb", "propane_tank", "gas_meter", "local_fire_department",
        "water_drop", "ac_unit", "thermostat", "bed", "kitchen", "chair", "wifi", "router", "cell_tower",
        "phone_iphone", "sim_card", "cleaning_services", "recycling", "trash", "format_paint", "carpenter",
        "hardware", "construction", "handyman", "plumbing", "build", "grass"}},
      {"travel",
       {"local_shipping", "local_gas_station", "directions_bus", "directions_car", "two_wheeler", "car_repair",
        "local_taxi", "train", "flight", "directions_boat", "pedal_bike", "electric_scooter", "local_car_wash",
        "ev_station", "garage"}},
      {"food", {"local_cafe", "coffee", "restaurant", "local_dining", "bakery_dining", "lunch_dining", "icecream"}},
      {"people",
       {"person", "groups", "person_add", "badge", "engineering", "support_agent", "security", "local_police",
        "school", "medical_services", "local_hospital", "vaccines", "healing", "local_pharmacy", "spa",
        "fitness_center", "family_restroom", "child_care", "volunteer_activism", "mosque"}},
      {"money",
       {"paid", "savings", "account_balance", "account_balance_wallet", "credit_card", "currency_exchange",
        "request_quote", "price_check", "calculate", "percent", "receipt_long", "description", "folder", "note_alt",
        "edit_note", "menu_book", "bookmark", "gavel"}},
  };
  return groups;
}

// Walks the catalogue and not the set, because a QSet has no order of its own. Keys such as
// "today", "more_horiz" and "pets" end up here.
QStringList expIconsUngrouped() {
  QSet<QString> grouped;
  for (const auto& g : expIconGroups())
    for (const auto& k : g.icons) grouped.insert(k);
  QStringList out;
  for (const auto& k : expIconKeys())
    if (!grouped.contains(k)) out.append(k);
  return out;
}

QString expIconGroupLabel(const Strings& s, const QString& groupKey) {
  if (groupKey == u"shop") return s[Txt::icShop];
  if (groupKey == u"home") return s[Txt::icHomeBills];
  if (groupKey == u"travel") return s[Txt::icTravel];
  if (groupKey == u"food") return s[Txt::icFoodDrink];
  if (groupKey == u"people") return s[Txt::icPeople];
  if (groupKey == u"money") return s[Txt::icMoneyPapers];
  return s[Txt::catOther];
}

// The flags are gathered in a first pass because a child may stand before its parent in the list.
// With A flagged, B under A and C under B, the result is A and B: C's direct parent carries no
// flag. A parent missing from the list counts as not personal.
QSet<QString> personalCategoryIds(const QList<ExpenseCategory>& categories) {
  QHash<QString, bool> personal;
  for (const auto& c : categories) personal.insert(c.id(), c.isPersonal());
  QSet<QString> out;
  for (const auto& c : categories) {
    if (c.isPersonal() || (c.parentId() && personal.value(*c.parentId(), false))) out.insert(c.id());
  }
  return out;
}

// With food, tea and rent chosen and tea lying under food, the result is food and rent. Only the
// direct parent is looked at, so a grandchild stays when the level between was not chosen.
QList<ExpenseCategory> expCatTopPicks(const QStringList& ids, const QHash<QString, ExpenseCategory>& byId) {
  const QSet<QString> chosen(ids.cbegin(), ids.cend());
  QList<ExpenseCategory> out;
  for (const auto& id : ids) {
    const auto it = byId.constFind(id);
    // An id without a category is skipped, yet it stays in `chosen` and still holds back its
    // children.
    if (it == byId.constEnd()) continue;
    if (it->parentId() && chosen.contains(*it->parentId())) continue;
    out.append(*it);
  }
  return out;
}

// The keys must also be in the table of expCatSeedLabel, or the offer would read as "other", and
// the icons must be catalogue keys.
const QList<ExpCatReadyKey>& expCatSuggestionKeys() {
  static const QList<ExpCatReadyKey> keys{
      {"electricity", "bolt"},       {"gas_bill", "local_fire_department"}, {"water_bill", "water_drop"},
      {"mobile_load", "phone_iphone"}, {"godown_rent", "warehouse"},        {"vehicle_repair", "car_repair"},
      {"generator", "power"},        {"insurance", "description"},          {"legal", "gavel"},
      {"fine", "local_police"},      {"printing", "print"},                 {"commission", "percent"},
      {"software", "computer"},      {"furniture", "chair"},                {"tools", "hardware"},
      {"renovation", "format_paint"}, {"guard", "security"},                {"school_fees", "school"},
      {"groceries", "local_grocery_store"}, {"clothes", "checkroom"},       {"travel", "flight"},
      {"function", "celebration"},   {"gift", "redeem"},                    {"masjid", "mosque"},
      {"animals", "pets"},           {"farm", "agriculture"}};
  return keys;
}

// Builds the whole list first and filters it by the query last. Hidden live categories come first,
// then trashed ones, then retired keys, then the extra ready-made keys.
QList<CatSuggestion> expCatReadyToAdd(const QList<ExpenseCategory>& live, bool canSeePersonal,
                                      const QList<ExpenseCategory>& trashed, const QString& query,
                                      const Strings& s) {
  const QString q = query.trimmed().toLower();
  // Both lists go into the lookup, so a live child finds its trashed parent. The keys in use are
  // taken from both as well: a trashed "rent" is offered as that category and not a second time as
  // a new key.
  QHash<QString, ExpenseCategory> byId;
  QSet<QString> keys;
  for (const auto* list : {&live, &trashed}) {
    for (const auto& c : *list) {
      byId.insert(c.id(), c);
      if (c.key() && !c.key()->isEmpty()) keys.insert(*c.key());
    }
  }
  // Same rule as personalCategoryIds, but across live and trashed categories together.
  const auto personal = [&](const ExpenseCategory& c) {
    if (c.isPersonal()) return true;
    if (!c.parentId()) return false;
    const auto it = byId.constFind(*c.parentId());
    return it != byId.constEnd() && it->isPersonal();
  };
  QList<CatSuggestion> out;
  // A personal category is left out for a viewer without the right, but its key was already noted
  // above, so it does not come back as a plain suggestion that would give it away.
  const auto offerCategory = [&](const ExpenseCategory& c) {
    if (!canSeePersonal && personal(c)) return;
    out.append({c, std::nullopt, c.icon().value_or(QStringLiteral("category")), expCatLabel(s, c)});
  };
  for (const auto& c : live)
    if (c.hidden()) offerCategory(c);
  for (const auto& c : trashed) offerCategory(c);
  for (const auto& key : droppedExpCatKeys()) {
    if (keys.contains(key)) continue;
    out.append({std::nullopt, key, droppedExpCatIcon(key), expCatSeedLabel(s, key)});
  }
  // These entries carry a key and no category, so CatSuggestion::color hashes the key.
  for (const auto& k : expCatSuggestionKeys()) {
    const QString key = QString::fromLatin1(k.key);
    if (keys.contains(key)) continue;
    out.append({std::nullopt, key, QString::fromLatin1(k.icon), expCatSeedLabel(s, key)});
  }
  // Matches anywhere in the label as shown, ignoring case: " GEN " finds "Generator". The key is
  // not searched, and the order of the offers is kept.
  if (q.isEmpty()) return out;
  QList<CatSuggestion> matched;
  for (const auto& sug : out)
    if (sug.label.toLower().contains(q)) matched.append(sug);
  return matched;
}

}  // namespace qirvane
