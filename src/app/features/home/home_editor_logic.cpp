// The home editor's rules without widgets.
#include "features/home/home_editor_logic.h"

#include <algorithm>

#include "core/l10n/strings.h"

namespace qirvane {

// Walks the sections outside and the catalog inside, which gives the grouping the add page's cards
// depend on; within a section the catalog's order holds. The query is trimmed and lowered first,
// so " Cash " finds labels containing "cash".
QStringList homeDoorsListed(const Strings& s, const HomeAccess& access, const QString& query) {
  QStringList out;
  const QString q = query.trimmed().toLower();
  for (HomeDoorSection section : {HomeDoorSection::money, HomeDoorSection::khata, HomeDoorSection::people, HomeDoorSection::stock,
                                  HomeDoorSection::comms, HomeDoorSection::data, HomeDoorSection::system})
    for (const HomeDoor& d : homeDoorCatalog())
      if (d.section == section && homeDoorAllowed(access, d) && (q.isEmpty() || d.label(s).toLower().contains(q))) out << d.id;
  return out;
}

// Keeps the column count where the new look allows it and otherwise moves it to the nearest limit:
// a list block with 1 column becomes a circle block with 2.
HomeBlock homeBlockWithStyle(const HomeBlock& b, HomeTileStyle style) {
  int cols = b.cols;
  switch (style) {
    case HomeTileStyle::big: cols = 2; break;
    case HomeTileStyle::list: cols = 1; break;
    case HomeTileStyle::circle: cols = std::clamp(cols, 2, 5); break;
    default: cols = std::clamp(cols, 2, 4); break;
  }
  return b.copyWith(std::nullopt, std::nullopt, std::nullopt, false, style, cols);
}

HomeBlock homeBlockWithName(const HomeBlock& b, const QString& name) {
  const QString t = name.trimmed();
  // An empty title argument means "leave it", so clearing the name needs the separate flag.
  return t.isEmpty() ? b.copyWith(std::nullopt, std::nullopt, std::nullopt, true) : b.copyWith(std::nullopt, std::nullopt, t);
}

// Removes each occurrence of the id. An id not in the group gives back a block with the same
// doors.
std::optional<HomeBlock> homeBlockWithoutDoor(const HomeBlock& b, const QString& id) {
  QStringList items = b.items;
  items.removeAll(id);
  if (items.isEmpty()) return std::nullopt;  // a group keeps at least one door here
  return b.copyWith(std::nullopt, std::nullopt, std::nullopt, false, std::nullopt, std::nullopt, items);
}

std::optional<HomeBlock> homeBlockWithDoorMoved(const HomeBlock& b, int from, int to) {
  QStringList items = b.items;
  if (from < 0 || from >= items.size()) return std::nullopt;
  const QString id = items.takeAt(from);
  // The door is already out, so `to` refers to the shortened list: a, b, c, d with from 0 and to 2
  // becomes b, c, a, d. A `to` of 9 is clamped to 3, the end.
  items.insert(std::clamp(to, 0, int(items.size())), id);
  return b.copyWith(std::nullopt, std::nullopt, std::nullopt, false, std::nullopt, std::nullopt, items);
}

// Starts from the ready block, so whatever is not set back below comes from it, the title
// included.
HomeBlock homeBlockFromReady(const HomeBlock& b, const HomeBlock& ready) {
  HomeBlock next = ready;
  next.id = b.id;
  next.on = b.on;
  return next;
}

QList<HomeBlock> homeReadyGroups() {
  using S = HomeTileStyle;
  // The doors are one comma-separated text in display order. The split does not trim, so a space
  // after a comma would become part of an id.
  auto g = [](const char* id, const char* title, S style, int cols, const char* items) {
    return HomeBlock::group(QString::fromLatin1(id), QString::fromLatin1(title), style, cols,
                            QString::fromLatin1(items).split(QLatin1Char(',')));
  };
  // The column counts keep within the limits of homeBlockWithStyle(). The ids name the buttons on
  // the sheet and are replaced when a group is taken.
  return {g("r_money", "@money", S::tile, 4, "cash,daybook,kharche,insights"),
          g("r_khata", "@khata", S::block, 3, "new_khata,receive,add_entry,khatas,customers,logs"),
          g("r_shop", "@shop", S::block, 3, "products,new_product,stock_in,suppliers,offers,showcase"),
          g("r_people", "@people", S::tile, 3, "customers,new_customer,guarantors,staff,users,team"),
          g("r_loans", "@loans", S::tile, 4, "loans,new_loan,customers,cash"),
          g("r_quick", "@quick", S::circle, 4, "new_khata,new_customer,new_product,add_entry"),
          g("r_day", "@daily", S::big, 2, "new_khata,receive,customers,khatas"),
          g("r_papers", "@papers", S::tile, 3, "documents,export,import,logs,trash,backup"),
          g("r_msgs", "@msgs", S::circle, 4, "messages,alerts,approvals,broadcast"),
          g("r_app", "@app", S::list, 1, "settings,business_profile,notification_prefs,computer_setup,document_settings")};
}

}  // namespace qirvane
