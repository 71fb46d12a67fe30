/*
 * Turns the home's block list into JSON text and back, and builds the ready-made lists. Reading
 * runs from parse through readBlock for each stored entry, which refuses what it cannot use; parse
 * then drops repeats, caps the count and squares the "more" door with the bottom-menu switch, and
 * gives the classic layout when nothing shown is left. Writing goes through blockJson, whose keys
 * and names must match the ones readBlock looks for. No state is kept between calls.
 */
#include "features/common/home/home_layout.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

namespace qirvane {

namespace {

using Json = nlohmann::ordered_json;

// Cards a balances block may hold. readBlock drops a stored name that is not listed here, so a new
// card must be added or it is lost on the next read.
const QStringList kCardNames = {QStringLiteral("sales"), QStringLiteral("received"), QStringLiteral("remaining"),
                                QStringLiteral("cashinhand")};
// The same gate for widget blocks, except that an unknown name drops the whole block.
const QStringList kWidgetNames = {QStringLiteral("flow"), QStringLiteral("khatas"), QStringLiteral("debtors"),
                                  QStringLiteral("profit"), QStringLiteral("staff")};
// parse counts only the blocks it keeps, so unusable or repeated entries do not use up the room.
constexpr int kMaxBlocks = 12;
constexpr int kMaxItems = 24;

// Both directions go through UTF-8, the encoding nlohmann expects, so non-Latin titles survive a
// save and a read.
std::string s8(const QString& s) { return s.toStdString(); }
QString q8(const std::string& s) { return QString::fromStdString(s); }

Json strArray(const QStringList& list) {
  Json a = Json::array();
  for (const QString& s : list) a.push_back(s8(s));
  return a;
}

// The string elements of an array value; anything else gives none.
QStringList stringsOf(const Json* v) {
  QStringList out;
  // Callers pass the result of field() straight in, so a missing key and a value of another type
  // both end as an empty list.
  if (!v || !v->is_array()) return out;
  for (const Json& e : *v)
    if (e.is_string()) out << q8(e.get<std::string>());
  return out;
}

// Points into the parsed tree instead of copying, so the result is good only while that tree lives
// unchanged. A stored null still gives a pointer, so callers test the type as well.
const Json* field(const Json& obj, const char* key) {
  auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

// A missing key, a null, another type and an empty text all count as no value.
std::optional<QString> nonEmptyString(const Json& obj, const char* key) {
  const Json* v = field(obj, key);
  if (v && v->is_string() && !v->get<std::string>().empty()) return q8(v->get<std::string>());
  return std::nullopt;
}

// Writes only the fields its kind uses, so cols set on a calls block is not saved. ordered_json
// keeps keys in the order assigned here, so equal blocks give equal text.
Json blockJson(const HomeBlock& b) {
  Json o = Json::object();
  o["t"] = s8(homeBlockKindName(b.kind));
  o["on"] = b.on;
  switch (b.kind) {
    case HomeBlockKind::balances:
      o["cards"] = strArray(b.cards);
      break;
    case HomeBlockKind::group:
      o["id"] = s8(b.id);
      // No title is stored as an explicit null, which nonEmptyString reads back as none.
      o["title"] = b.title ? Json(s8(*b.title)) : Json(nullptr);
      o["style"] = s8(homeTileStyleName(b.style));
      o["cols"] = b.cols;
      o["items"] = strArray(b.items);
      break;
    case HomeBlockKind::calls:
      o["limit"] = b.limit;
      break;
    case HomeBlockKind::learn:
      break;
    case HomeBlockKind::widget:
      o["w"] = s8(b.w);
      o["title"] = b.title ? Json(s8(*b.title)) : Json(nullptr);
      break;
  }
  return o;
}

// One stored block object, or nothing when it cannot be used.
std::optional<HomeBlock> readBlock(const Json& o, const QSet<QString>& doorIds) {
  HomeBlock b;
  const Json* onV = field(o, "on");
  // Only a real boolean can hide a block: "on": 0 or "on": "false" still reads as shown.
  b.on = onV && onV->is_boolean() ? onV->get<bool>() : true;
  const Json* t = field(o, "t");
  // A kind that is missing, not text or unknown passes every branch and reaches the nullopt at the
  // end.
  const QString kind = t && t->is_string() ? q8(t->get<std::string>()) : QString();
  if (kind == u"balances") {
    b.kind = HomeBlockKind::balances;
    // Keeps the stored order and the first of a repeated card: sales, x, sales gives just sales.
    for (const QString& c : stringsOf(field(o, "cards")))
      if (kCardNames.contains(c) && !b.cards.contains(c)) b.cards << c;
    if (b.cards.isEmpty()) return std::nullopt;
    return b;
  }
  if (kind == u"group") {
    b.kind = HomeBlockKind::group;
    for (const QString& id : stringsOf(field(o, "items"))) {
      // Counts accepted ids only, so unknown or repeated ones do not take a place.
      if (b.items.size() >= kMaxItems) break;
      if (doorIds.contains(id) && !b.items.contains(id)) b.items << id;
    }
    // A group whose doors are all unknown now is dropped rather than kept empty.
    if (b.items.isEmpty()) return std::nullopt;
    const Json* st = field(o, "style");
    b.style = (st && st->is_string() ? homeTileStyleFromName(q8(st->get<std::string>())) : std::nullopt)
                  .value_or(HomeTileStyle::tile);
    const Json* c = field(o, "cols");
    // is_number_integer refuses 3.0, so that reads as the default 4, while 3 is taken.
    qint64 cols = c && c->is_number_integer() ? c->get<qint64>() : 4;
    // Clamped as a 64-bit number before it is narrowed, so 5000000000 becomes 8 and -2 becomes 1
    // instead of wrapping.
    b.cols = int(std::clamp<qint64>(cols, 1, 8));
    // These two styles fix their columns whatever was stored, so they come after the clamp: a list
    // saved with 4 columns reads as 1.
    if (b.style == HomeTileStyle::big) b.cols = 2;
    if (b.style == HomeTileStyle::list) b.cols = 1;
    b.title = nonEmptyString(o, "title");
    // parse tells groups apart by id. Without one, "g" and the first door serve: cash, loans gives
    // gcash, and a second such group starting with cash counts as a repeat. The check above
    // ensures there is a first item.
    b.id = nonEmptyString(o, "id").value_or(QStringLiteral("g") + b.items.first());
    return b;
  }
  if (kind == u"calls") {
    b.kind = HomeBlockKind::calls;
    const Json* l = field(o, "limit");
    // A missing or non-integer limit becomes 0, which shows all rows, and so does a negative one
    // after the clamp; 500 becomes 200.
    const qint64 limit = l && l->is_number_integer() ? l->get<qint64>() : 0;
    b.limit = int(std::clamp<qint64>(limit, 0, 200));
    return b;
  }
  if (kind == u"learn") {
    b.kind = HomeBlockKind::learn;
    return b;
  }
  if (kind == u"widget") {
    b.kind = HomeBlockKind::widget;
    const Json* w = field(o, "w");
    if (!w || !w->is_string()) return std::nullopt;
    b.w = q8(w->get<std::string>());
    if (!kWidgetNames.contains(b.w)) return std::nullopt;
    b.title = nonEmptyString(o, "title");
    return b;
  }
  return std::nullopt;
}

// False for an empty list too. parse uses it to refuse a home that would be blank.
bool anyShown(const QList<HomeBlock>& blocks) {
  return std::any_of(blocks.begin(), blocks.end(), [](const HomeBlock& b) { return b.on; });
}

// The door tied to the bottom menu: parse takes it out of groups while the footer is on and adds
// it when the footer is off and no group has it.
const QString kMore = QStringLiteral("more");

}  // namespace

// These names are the stored form. readBlock compares with the same words, so renaming one here
// alone makes saved blocks of that kind unreadable.
QString homeBlockKindName(HomeBlockKind kind) {
  switch (kind) {
    case HomeBlockKind::balances: return QStringLiteral("balances");
    case HomeBlockKind::group: return QStringLiteral("group");
    case HomeBlockKind::calls: return QStringLiteral("calls");
    case HomeBlockKind::learn: return QStringLiteral("learn");
    case HomeBlockKind::widget: return QStringLiteral("widget");
  }
  // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
  // about a kind left out.
  return {};
}

QString homeTileStyleName(HomeTileStyle style) {
  switch (style) {
    case HomeTileStyle::tile: return QStringLiteral("tile");
    case HomeTileStyle::block: return QStringLiteral("block");
    case HomeTileStyle::big: return QStringLiteral("big");
    case HomeTileStyle::circle: return QStringLiteral("circle");
    case HomeTileStyle::list: return QStringLiteral("list");
  }
  return {};
}

// Searches through homeTileStyleName, so both directions share one spelling. A new style must join
// this list too, or its saved name reads as unknown and the group becomes tile.
std::optional<HomeTileStyle> homeTileStyleFromName(const QString& name) {
  for (HomeTileStyle s : {HomeTileStyle::tile, HomeTileStyle::block, HomeTileStyle::big, HomeTileStyle::circle,
                          HomeTileStyle::list})
    if (homeTileStyleName(s) == name) return s;
  return std::nullopt;
}

QString HomeBlock::toJson() const { return q8(blockJson(*this).dump()); }

HomeBlock HomeBlock::copyWith(std::optional<bool> on_, std::optional<QString> id_, std::optional<QString> title_,
                              bool clearTitle, std::optional<HomeTileStyle> style_, std::optional<int> cols_,
                              std::optional<QStringList> items_) const {
  HomeBlock b = *this;
  if (on_) b.on = *on_;
  if (id_) b.id = *id_;
  // nullopt already means keep the title, so removing it needs a flag of its own, which wins when
  // a title is passed as well.
  if (clearTitle)
    b.title.reset();
  else if (title_)
    b.title = *title_;
  if (style_) b.style = *style_;
  if (cols_) b.cols = *cols_;
  if (items_) b.items = *items_;
  return b;
}

// Takes the values as given; the column rules and item checks are applied in readBlock. A big
// group built with 4 columns stays at 4 until it is saved and read again.
HomeBlock HomeBlock::group(const QString& id, const std::optional<QString>& title, HomeTileStyle style, int cols,
                           const QStringList& items, bool on) {
  HomeBlock b;
  b.kind = HomeBlockKind::group;
  b.on = on;
  b.id = id;
  b.title = title;
  b.style = style;
  b.cols = cols;
  b.items = items;
  return b;
}

HomeBlock HomeBlock::balancesBlock(const QStringList& cards, bool on) {
  HomeBlock b;
  b.kind = HomeBlockKind::balances;
  b.on = on;
  b.cards = cards;
  return b;
}

HomeBlock HomeBlock::callsBlock(bool on, int limit) {
  HomeBlock b;
  b.kind = HomeBlockKind::calls;
  b.on = on;
  b.limit = limit;
  return b;
}

HomeBlock HomeBlock::learnBlock(bool on) {
  HomeBlock b;
  b.kind = HomeBlockKind::learn;
  b.on = on;
  return b;
}

HomeBlock HomeBlock::widgetBlock(const QString& w, bool on) {
  HomeBlock b;
  b.kind = HomeBlockKind::widget;
  b.on = on;
  b.w = w;
  return b;
}

QList<HomeBlock> HomeLayout::visible() const {
  QList<HomeBlock> out;
  for (const HomeBlock& b : blocks)
    if (b.on) out << b;
  return out;
}

// A door in two groups is listed once, at its first place: cash, loans and loans, staff give cash,
// loans, staff.
QStringList HomeLayout::placedIds() const {
  QStringList out;
  for (const HomeBlock& b : blocks) {
    if (b.kind != HomeBlockKind::group) continue;
    for (const QString& id : b.items)
      if (!out.contains(id)) out << id;
  }
  return out;
}

// Hidden blocks are written too, so one that is switched off keeps its contents over a reload.
QString HomeLayout::toJsonString() const {
  Json o = Json::object();
  o["v"] = v;
  o["preset"] = s8(preset);
  o["footer"] = footer;
  Json arr = Json::array();
  for (const HomeBlock& b : blocks) arr.push_back(blockJson(b));
  o["blocks"] = std::move(arr);
  return q8(o.dump());
}

HomeLayout HomeLayout::copyWith(std::optional<QString> preset_, std::optional<bool> footer_,
                                std::optional<QList<HomeBlock>> blocks_) const {
  HomeLayout l = *this;
  if (preset_) l.preset = *preset_;
  if (footer_) l.footer = *footer_;
  if (blocks_) l.blocks = *blocks_;
  return l;
}

HomeLayout HomeLayout::classic(const QStringList& shortcutIds) {
  HomeLayout l;
  l.preset = QStringLiteral("classic");
  l.footer = true;
  l.blocks << HomeBlock::balancesBlock({QStringLiteral("sales"), QStringLiteral("received"), QStringLiteral("remaining")});
  l.blocks << HomeBlock::group(QStringLiteral("money"), std::nullopt, HomeTileStyle::tile, 4,
                               {QStringLiteral("cash"), QStringLiteral("daybook"), QStringLiteral("kharche"),
                                QStringLiteral("loans"), QStringLiteral("suppliers"), QStringLiteral("investors"),
                                QStringLiteral("staff"), QStringLiteral("insights")});
  // Ten ids give the first seven, and an empty list gets one door so that the group has something
  // in it. The ids are not checked against the known doors.
  const QStringList shortcuts = shortcutIds.isEmpty() ? QStringList{QStringLiteral("new_khata")} : shortcutIds.mid(0, 7);
  l.blocks << HomeBlock::group(QStringLiteral("shortcuts"), std::nullopt, HomeTileStyle::circle, 4, shortcuts);
  l.blocks << HomeBlock::learnBlock();
  l.blocks << HomeBlock::callsBlock();
  return l;
}

// The order matters: entries are read and repeats dropped first, then the "more" door is settled.
// That second step can remove blocks, so the test for a shown block runs again after it.
HomeLayout HomeLayout::parse(const std::optional<QString>& raw, const QStringList& shortcutIds,
                             const QSet<QString>& doorIds) {
  const HomeLayout fallback = classic(shortcutIds);
  if (!raw || raw->trimmed().isEmpty()) return fallback;
  // With exceptions off, a syntax error gives a discarded value, which the next line turns into
  // the classic layout.
  Json root = Json::parse(raw->toStdString(), nullptr, /*allow_exceptions=*/false);
  if (root.is_discarded() || !root.is_object()) return fallback;
  const Json* arr = field(root, "blocks");
  if (!arr || !arr->is_array()) return fallback;

  QList<HomeBlock> kept;
  bool haveBalances = false, haveCalls = false, haveLearn = false;
  QSet<QString> groupIds, widgetNames;
  for (const Json& entry : *arr) {
    if (kept.size() >= kMaxBlocks) break;
    if (!entry.is_object()) continue;
    std::optional<HomeBlock> b = readBlock(entry, doorIds);
    if (!b) continue;
    // Here continue moves on to the next stored entry, so the first of its kind, group id or
    // widget name stays and later ones are dropped, even if the first is switched off.
    switch (b->kind) {
      case HomeBlockKind::balances:
        if (haveBalances) continue;
        haveBalances = true;
        break;
      case HomeBlockKind::calls:
        if (haveCalls) continue;
        haveCalls = true;
        break;
      case HomeBlockKind::learn:
        if (haveLearn) continue;
        haveLearn = true;
        break;
      case HomeBlockKind::group:
        if (groupIds.contains(b->id)) continue;
        groupIds.insert(b->id);
        break;
      case HomeBlockKind::widget:
        if (widgetNames.contains(b->w)) continue;
        widgetNames.insert(b->w);
        break;
    }
    kept << *b;
  }
  if (kept.isEmpty() || !anyShown(kept)) return fallback;

  HomeLayout l;
  const Json* footerV = field(root, "footer");
  l.footer = footerV && footerV->is_boolean() ? footerV->get<bool>() : true;
  const bool anyMore = std::any_of(kept.begin(), kept.end(), [](const HomeBlock& b) { return b.items.contains(kMore); });
  if (l.footer && anyMore) {
    QList<HomeBlock> rebuilt;
    for (const HomeBlock& b : kept) {
      if (!b.items.contains(kMore)) {
        rebuilt << b;
        continue;
      }
      // Only "more" was in this group, so the group goes; cash, more keeps cash. readBlock lets no
      // id in twice, so a size of 2 means another door remains.
      if (b.items.size() < 2) continue;
      HomeBlock without = b;
      without.items.removeAll(kMore);
      rebuilt << without;
    }
    // The group just dropped may have been the only block shown.
    if (rebuilt.isEmpty() || !anyShown(rebuilt)) return fallback;
    kept = rebuilt;
  } else if (!l.footer && !anyMore) {
    // Walks back from the end to the last shown group, passing hidden ones, where the door would
    // not be seen. If there is none, a new group is added that holds just this door.
    int target = -1;
    for (int i = int(kept.size()) - 1; i >= 0; --i)
      if (kept[i].kind == HomeBlockKind::group && kept[i].on && !kept[i].items.isEmpty()) {
        target = i;
        break;
      }
    if (target >= 0)
      kept[target].items << kMore;
    else
      kept << HomeBlock::group(kMore, std::nullopt, HomeTileStyle::tile, 4, {kMore});
  }
  l.blocks = kept;
  const Json* presetV = field(root, "preset");
  // A layout that names no preset is marked custom; a stored name is kept without comparing it to
  // homePresetNames.
  l.preset = presetV && presetV->is_string() ? q8(presetV->get<std::string>()) : QStringLiteral("custom");
  const Json* vV = field(root, "v");
  l.v = vV && vV->is_number_integer() ? int(vV->get<qint64>()) : 1;
  return l;
}

// Each name needs a branch of the same spelling in homePreset, or picking it gives the classic
// layout.
QStringList homePresetNames() {
  return {QStringLiteral("allinone"), QStringLiteral("bigbuttons"), QStringLiteral("khata"), QStringLiteral("shop"),
          QStringLiteral("loans"),    QStringLiteral("money"),      QStringLiteral("owner"), QStringLiteral("numbers"),
          QStringLiteral("staff"),    QStringLiteral("simple"),     QStringLiteral("counter")};
}

// The shortcut ids matter only for the classic fallback. The result does not pass through parse,
// so door ids go out exactly as spelt below.
HomeLayout homePreset(const QString& name, const QStringList& shortcutIds) {
  const QStringList std3 = {QStringLiteral("sales"), QStringLiteral("received"), QStringLiteral("remaining")};
  // Splits at the bare comma and trims nothing, so the lists must hold no spaces.
  auto ids = [](const char* csv) { return QString::fromLatin1(csv).split(QLatin1Char(',')); };
  auto at = [](const char* t) { return std::optional<QString>(QString::fromLatin1(t)); };
  using S = HomeTileStyle;
  HomeLayout l;
  l.preset = name;
  l.footer = true;
  QList<HomeBlock>& b = l.blocks;
  if (name == u"allinone") {
    // The one design without the bottom menu, so its first group carries "more" itself.
    l.footer = false;
    b << HomeBlock::balancesBlock(std3)
      << HomeBlock::group("tabs", at("@daily"), S::tile, 4, ids("customers,khatas,products,more"))
      << HomeBlock::group("money", at("@money"), S::tile, 4,
                          ids("cash,daybook,kharche,loans,suppliers,investors,staff,insights"))
      << HomeBlock::learnBlock() << HomeBlock::callsBlock(false);
  } else if (name == u"bigbuttons") {
    // Switched off rather than left out, so the block and its cards stay in the layout and can be
    // turned on.
    b << HomeBlock::balancesBlock(std3, false)
      << HomeBlock::group("money", at("@daily"), S::big, 2,
                          ids("new_khata,receive,customers,khatas,new_customer,products,cash,kharche,logs,insights"))
      << HomeBlock::learnBlock() << HomeBlock::callsBlock();
  } else if (name == u"khata") {
    b << HomeBlock::balancesBlock(std3)
      << HomeBlock::group("money", at("@khata"), S::block, 3,
                          ids("new_khata,receive,add_entry,customers,new_customer,khatas,tags,guarantors,logs"))
      << HomeBlock::learnBlock() << HomeBlock::callsBlock();
  } else if (name == u"shop") {
    b << HomeBlock::balancesBlock(std3)
      << HomeBlock::group("money", at("@shop"), S::block, 3,
                          ids("products,new_product,stock_in,suppliers,showcase,offers,khatas,customers,kharche"))
      << HomeBlock::learnBlock() << HomeBlock::callsBlock();
  } else if (name == u"loans") {
    b << HomeBlock::balancesBlock(std3, false)
      << HomeBlock::group("money", at("@loans"), S::block, 3,
                          ids("loans,new_loan,customers,guarantors,cash,daybook,kharche,insights,logs"))
      << HomeBlock::learnBlock() << HomeBlock::callsBlock();
  } else if (name == u"money") {
    b << HomeBlock::balancesBlock({QStringLiteral("cashinhand"), QStringLiteral("sales")})
      << HomeBlock::group("money", at("@money"), S::tile, 4, ids("cash,daybook,kharche,insights,suppliers,investors,staff,more"))
      << HomeBlock::learnBlock() << HomeBlock::callsBlock(false);
  } else if (name == u"owner") {
    b << HomeBlock::widgetBlock("profit")
      << HomeBlock::group("money", at("@money"), S::tile, 4, ids("cash,daybook,kharche,insights,khatas,customers,suppliers,staff"))
      << HomeBlock::widgetBlock("flow") << HomeBlock::balancesBlock(std3) << HomeBlock::learnBlock(false)
      << HomeBlock::callsBlock();
  } else if (name == u"numbers") {
    b << HomeBlock::balancesBlock(std3) << HomeBlock::widgetBlock("flow") << HomeBlock::widgetBlock("khatas")
      << HomeBlock::widgetBlock("debtors")
      << HomeBlock::group("money", at("@money"), S::circle, 4, ids("insights,khatas,daybook,cash"))
      << HomeBlock::learnBlock(false) << HomeBlock::callsBlock(false);
  } else if (name == u"staff") {
    b << HomeBlock::widgetBlock("staff")
      << HomeBlock::group("people", at("@people"), S::block, 3, ids("staff,team,users,kharche,customers,logs"))
      << HomeBlock::balancesBlock(std3) << HomeBlock::learnBlock() << HomeBlock::callsBlock();
  } else if (name == u"simple") {
    b << HomeBlock::balancesBlock(std3)
      << HomeBlock::group("daily", at("@daily"), S::list, 1, ids("new_khata,receive,customers,khatas"))
      << HomeBlock::learnBlock() << HomeBlock::callsBlock();
  } else if (name == u"counter") {
    b << HomeBlock::balancesBlock(std3, false)
      << HomeBlock::group("daily", at("@daily"), S::big, 2, ids("new_khata,receive,new_customer,add_entry,products,khatas"))
      << HomeBlock::learnBlock(false) << HomeBlock::callsBlock();
  } else {
    // Drops l and the unknown name with it: the preset of the result is classic.
    return HomeLayout::classic(shortcutIds);
  }
  return l;
}

}  // namespace qirvane
