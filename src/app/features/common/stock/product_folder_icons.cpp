/*
 * Maps stored folder icon keys and colour texts to what is drawn, and filters the icons offered by
 * a search text. Lookups try the folder's own word table first and fall back to the expense
 * category set, so a key may come from either source. The tables are function-local statics, built
 * on first use and constant afterwards. folderIconPickGroups ties it together: it walks the
 * product groups, then the expense groups and ungrouped icons, and keeps what folderIconMatches
 * accepts.
 */
#include "features/common/stock/product_folder_icons.h"

#include <QSet>

#include "features/common/money/expense_category_vocab.h"
#include "features/common/money/expense_icon_words.h"

namespace qirvane {

namespace {
// The same rows held twice: keys keeps the written order, which a QHash does not, and words
// answers lookups by key.
struct WordTable {
  QStringList keys;
  QHash<QString, QString> words;
};
// Built once on first call and shared by reference, so the references handed out below stay valid
// while the program runs. Words are matched by case-sensitive substring, so a new row must be
// written in lower case like the others.
const WordTable& wordTable() {
  static const WordTable table = [] {
    const std::pair<const char*, const char*> rows[] = {
      {"smartphone", "mobile phone fon smart cell android"},
      {"phone_android", "mobile phone fon android set handset"},
      {"tablet_mac", "tablet ipad pad screen"},
      {"laptop", "laptop computer notebook pc"},
      {"headset", "headset headphone earphone mic gaming"},
      {"radio", "radio tape sound fm"},
      {"photo_camera", "camera photo tasveer dslr"},
      {"memory", "ram chip memory card hardware"},
      {"usb", "usb cable charger data wire"},
      {"battery_charging_full", "battery cell charger power charging"},
      {"keyboard", "keyboard keys computer typing"},
      {"mouse", "mouse computer click"},
      {"videogame_asset", "game video game controller khel playstation"},
      {"hiking", "shoe shoes joota joote boot chappal sandal footwear"},
      {"iron", "iron istri press kapre"},
      {"backpack", "bag bastah school bag purse bags"},
      {"work", "bag briefcase office suitcase"},
      {"luggage", "suitcase bag safar travel bag"},
      {"umbrella", "umbrella chatri barish rain"},
      {"woman", "ladies women aurat zanana kapre suit"},
      {"man", "gents men mard mardana kapre shirt"},
      {"stroller", "baby bacha pram stroller kids"},
      {"watch", "watch ghari wrist clock time"},
      {"local_convenience_store", "general store karyana dukan shop kiryana"},
      {"grain", "rice chawal wheat gandum daal atta grain anaj"},
      {"rice_bowl", "rice chawal biryani bowl khana"},
      {"set_meal", "meal khana thali dish plate"},
      {"cake", "cake bakery birthday mithai sweet"},
      {"cookie", "biscuit cookie rusk snacks"},
      {"egg", "egg anda dairy"},
      {"fastfood", "burger fastfood snacks broast"},
      {"kebab_dining", "kabab meat gosht bbq tikka"},
      {"local_drink", "drink juice cold sharbat bottle soft"},
      {"scale", "scale weight wazan taraazu kanta"},
      {"microwave", "microwave oven baking kitchen"},
      {"blender", "blender juicer grinder mixer machine"},
      {"coffee_maker", "kettle coffee machine chai maker"},
      {"dining", "plate crockery bartan dish khana"},
      {"table_restaurant", "table mez furniture dining"},
      {"weekend", "sofa furniture seat lounge"},
      {"crib", "baby cot palna bacha bed"},
      {"curtains", "curtain parda window cloth"},
      {"door_front_door", "door darwaza gate wood"},
      {"light", "light bulb roshni lamp tube"},
      {"air", "fan pankha air cooler hawa"},
      {"shower", "shower bath ghusal bathroom nalka"},
      {"face", "face beauty makeup chehra cream"},
      {"face_retouching_natural", "beauty makeup cream facial skin glow"},
      {"soap", "soap sabun shampoo wash"},
      {"sanitizer", "sanitizer hand wash safai germ"},
      {"masks", "mask face mask surgical"},
      {"medication", "medicine dawa tablet goli pills"},
      {"medication_liquid", "syrup dawa bottle medicine liquid"},
      {"monitor_weight", "weight machine wazan scale health"},
      {"tire_repair", "tyre tire puncture wheel pahiya"},
      {"oil_barrel", "oil mobil tel drum barrel grease"},
      {"settings", "parts spare purza gear machine"},
      {"smart_toy", "toy khilona robot kids remote"},
      {"extension", "puzzle toy game piece"},
      {"sports_soccer", "football soccer ball khel gaind"},
      {"sports_tennis", "tennis racket badminton khel"},
      {"auto_stories", "book kitab reading novel copy"},
      {"edit", "pen pencil qalam stationery likhna"},
      {"palette", "paint colour rang art brush"},
      {"music_note", "music sound song audio gana"},
      {"piano", "piano keyboard music instrument baja"},
    };
    WordTable t;
    for (const auto& [k, w] : rows) {
      t.keys << QString::fromLatin1(k);
      t.words.insert(QString::fromLatin1(k), QString::fromLatin1(w));
    }
    return t;
  }();
  return table;
}

// Keys whose glyph has another name in the icon set.
QString glyphName(const QString& key) {
  // Only the drawn name changes here. The key itself stays "work" in storage, in the groups and in
  // the word table, so a search still finds it under that key.
  if (key == u"work") return QStringLiteral("work_outline");
  if (key == u"door_front_door") return QStringLiteral("door_front");
  return key;
}
}  // namespace

const QStringList& productFolderIconKeys() { return wordTable().keys; }
const QHash<QString, QString>& productIconWords() { return wordTable().words; }

std::optional<QString> productFolderIconOf(const std::optional<QString>& key) {
  // Being listed in a product group is not enough: "computer" stands in the electronics group but
  // has no row in the table, so it gives none here and folderIconOf goes on to the expense set.
  if (!key || !wordTable().words.contains(*key)) return std::nullopt;
  return QStringLiteral("outlined/") + glyphName(*key);
}

QString folderIconOf(const std::optional<QString>& key) {
  if (!key || key->isEmpty()) return QStringLiteral("outlined/folder");
  // The folder table has to be asked before expCatIconOf, which answers for any key and so would
  // end the search too early. For example, "work" becomes "outlined/work_outline" here and never
  // reaches the last line.
  if (auto own = productFolderIconOf(key)) return *own;
  return expCatIconOf(key);
}

const QList<ProductIconGroup>& productIconGroups() {
  // The groups mix keys of the word table with keys that folderIconOf resolves through the expense
  // set. A key added here also leaves the expense part of the picker, because productClaimedIcons
  // is built from these lists. A new group needs an entry in productIconGroupLabel too, or it is
  // shown under the label for other icons.
  static const QList<ProductIconGroup> groups{
      {"electronics",
       {"smartphone", "phone_android", "tablet_mac", "laptop", "computer", "tv", "headphones", "headset", "speaker",
        "radio", "photo_camera", "videocam", "sim_card", "memory", "usb", "battery_charging_full", "keyboard", "mouse",
        "videogame_asset", "router", "print"}},
      {"clothes",
       {"checkroom", "dry_cleaning", "iron", "local_laundry_service", "hiking", "shopping_bag", "backpack", "work",
        "luggage", "umbrella", "woman", "man", "child_care", "stroller", "watch", "diamond"}},
      {"grocery",
       {"local_grocery_store", "local_convenience_store", "shopping_basket", "grain", "rice_bowl", "set_meal",
        "bakery_dining", "cake", "cookie", "icecream", "egg", "fastfood", "kebab_dining", "local_drink", "local_cafe",
        "water_drop", "scale", "local_florist"}},
      {"household",
       {"kitchen", "microwave", "blender", "coffee_maker", "dining", "table_restaurant", "chair", "weekend", "bed",
        "crib", "curtains", "door_front_door", "light", "ac_unit", "air", "shower", "cleaning_services"}},
      {"beauty",
       {"spa", "face", "face_retouching_natural", "soap", "sanitizer", "content_cut", "masks", "medication",
        "medication_liquid", "medical_services", "local_pharmacy", "vaccines", "healing", "monitor_weight"}},
      {"auto",
       {"two_wheeler", "pedal_bike", "electric_scooter", "directions_car", "car_repair", "tire_repair",
        "local_gas_station", "oil_barrel", "garage", "build", "construction", "hardware", "handyman", "plumbing",
        "carpenter", "bolt", "settings", "agriculture"}},
      {"leisure",
       {"toys", "smart_toy", "extension", "sports_soccer", "sports_cricket", "sports_tennis", "fitness_center",
        "menu_book", "auto_stories", "school", "edit", "palette", "music_note", "piano"}},
  };
  return groups;
}

QString productIconGroupLabel(const Strings& strings, const QString& groupKey) {
  // The text keys do not all follow the group keys: household uses the Home text and leisure the
  // Fun text.
  static const QHash<QString, QString> labels{{"electronics", "folderIconGrpElectronics"},
                                              {"clothes", "folderIconGrpClothes"},
                                              {"grocery", "folderIconGrpGrocery"},
                                              {"household", "folderIconGrpHome"},
                                              {"beauty", "folderIconGrpBeauty"},
                                              {"auto", "folderIconGrpAuto"},
                                              {"leisure", "folderIconGrpFun"}};
  return textOr(strings.extraTexts(), labels.value(groupKey, QStringLiteral("folderIconOther")), QString());
}

QStringList productClaimedIcons() {
  QStringList out;
  for (const auto& g : productIconGroups()) out << g.icons;
  return out;
}

QColor folderColorOf(const std::optional<QString>& colorText, const QString& folderId) {
  // A missing colour and one that cannot be read end the same way, in a palette colour picked from
  // the folder id. at() does not wrap, so expCatStableIndex has to stay within the palette's size.
  if (const auto c = expCatHexColor(colorText)) return *c;
  return expCatPalette().at(expCatStableIndex(folderId));
}

QColor folderColor(const db::ProductFolder& folder) { return folderColorOf(folder.color(), folder.id()); }

std::pair<QColor, QColor> folderLook(const SkyTokens& t, const db::ProductFolder& folder) {
  // A folder with no colour, or only blanks, takes the theme's own pair and not a palette colour.
  // Text that is present but does not read as a colour passes this test and gets the palette entry
  // of the id through folderColor.
  if (folder.color().value_or(QString()).trimmed().isEmpty()) return {t.primary, t.selected};
  const QColor c = folderColor(folder);
  QColor soft = c;
  // The badge background is the same colour made translucent, a little stronger on a dark theme,
  // so it blends with whatever lies beneath.
  soft.setAlphaF(t.brightness == Brightness::dark ? 0.22f : 0.16f);
  return {c, soft};
}

QColor folderGlyphColor(const db::ProductFolder& folder, bool dark) {
  const QColor blue = QColor::fromRgba(dark ? 0xFF4B93DBu : 0xFF55A5F0u);
  if (folder.color().value_or(QString()).trimmed().isEmpty()) return blue;
  // Unlike folderLook, unreadable text falls back to the default blue here, so such a folder has a
  // blue glyph but a palette-coloured badge.
  return expCatHexColor(folder.color()).value_or(blue);
}

bool folderIconMatches(const QString& key, const QString& query) {
  if (query.isEmpty()) return true;
  // The key is searched with spaces for underscores, so "rice bowl" finds "rice_bowl". Case counts
  // and the query is not trimmed, so the caller passes it ready for comparison.
  if (QString(key).replace(QLatin1Char('_'), QLatin1Char(' ')).contains(query)) return true;
  // value() gives an empty string for a key without words, which cannot contain the non-empty
  // query, so the test just moves on to the expense words. "khel" finds "sports_tennis" at this
  // step.
  if (productIconWords().value(key).contains(query)) return true;
  return expIconWords().value(key).contains(query);
}

QList<FolderIconPickGroup> folderIconPickGroups(const Strings& strings, const QString& query) {
  QList<FolderIconPickGroup> out;
  // Collects the matching keys of one group and appends the group only if something is left.
  // leaveOut is null for the product groups, which come first and keep all their keys.
  const auto add = [&](QString entryKey, QString label, const QStringList& keys, const QSet<QString>* leaveOut) {
    QStringList hits;
    for (const QString& k : keys)
      if ((!leaveOut || !leaveOut->contains(k)) && folderIconMatches(k, query)) hits << k;
    if (!hits.isEmpty()) out.append({std::move(entryKey), std::move(label), hits});
  };
  for (const auto& g : productIconGroups())
    add(QStringLiteral("p_") + g.key, productIconGroupLabel(strings, g.key), g.icons, nullptr);
  // The list is held in a variable because both iterators must come from the same list; two calls
  // would give two separate ones. The set then keeps an icon already offered by a product group
  // from showing again further down.
  const QStringList claimedList = productClaimedIcons();
  const QSet<QString> claimed(claimedList.cbegin(), claimedList.cend());
  for (const auto& g : expIconGroups())
    add(QStringLiteral("e_") + g.key, expIconGroupLabel(strings, g.key), g.icons, &claimed);
  add(QStringLiteral("__other__"), textOr(strings.extraTexts(), QStringLiteral("folderIconOther"), QString()),
      expIconsUngrouped(), &claimed);
  return out;
}

}  // namespace qirvane
