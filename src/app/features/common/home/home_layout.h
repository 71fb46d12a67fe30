#pragma once
// The owner's home as a value: an ordered list of blocks with a bottom-menu switch,
// its stored JSON text, the healing reader, the built-in classic layout and the
// ready-made designs. Pure value code: no storage, no widgets.
#include <QList>
#include <QMetaType>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace qirvane {

enum class HomeBlockKind { balances, group, calls, learn, widget };
enum class HomeTileStyle { tile, block, big, circle, list };

QString homeBlockKindName(HomeBlockKind kind);
QString homeTileStyleName(HomeTileStyle style);
std::optional<HomeTileStyle> homeTileStyleFromName(const QString& name);

struct HomeBlock {
  HomeBlockKind kind = HomeBlockKind::learn;
  bool on = true;
  QStringList cards;             // balances: "sales", "received", "remaining", "cashinhand"
  QString id;                    // group: unique among the layout's groups
  std::optional<QString> title;  // group and widget; "@name" is a built-in heading
  HomeTileStyle style = HomeTileStyle::tile;
  int cols = 4;
  QStringList items;  // group: door ids
  int limit = 0;      // calls: most rows shown, 0 for all
  QString w;          // widget: "flow", "khatas", "debtors", "profit", "staff"

  // The stored object of this block (JSON text of one object, keys in written order).
  QString toJson() const;
  // New values are taken as given (no clamping); kind, cards, limit and w are kept.
  HomeBlock copyWith(std::optional<bool> on = std::nullopt, std::optional<QString> id = std::nullopt,
                     std::optional<QString> title = std::nullopt, bool clearTitle = false,
                     std::optional<HomeTileStyle> style = std::nullopt, std::optional<int> cols = std::nullopt,
                     std::optional<QStringList> items = std::nullopt) const;

  static HomeBlock group(const QString& id, const std::optional<QString>& title, HomeTileStyle style, int cols,
                         const QStringList& items, bool on = true);
  static HomeBlock balancesBlock(const QStringList& cards, bool on = true);
  static HomeBlock callsBlock(bool on = true, int limit = 0);
  static HomeBlock learnBlock(bool on = true);
  static HomeBlock widgetBlock(const QString& w, bool on = true);

  friend bool operator==(const HomeBlock&, const HomeBlock&) = default;
};

struct HomeLayout {
  QString preset;
  bool footer = true;
  QList<HomeBlock> blocks;
  int v = 1;

  QList<HomeBlock> visible() const;
  // Door ids of every group (hidden ones too), in order of first appearance.
  QStringList placedIds() const;
  QString toJsonString() const;
  HomeLayout copyWith(std::optional<QString> preset = std::nullopt, std::optional<bool> footer = std::nullopt,
                      std::optional<QList<HomeBlock>> blocks = std::nullopt) const;

  // Never fails: text that cannot be used gives the classic layout of the shortcut ids.
  static HomeLayout parse(const std::optional<QString>& raw, const QStringList& shortcutIds, const QSet<QString>& doorIds);
  static HomeLayout classic(const QStringList& shortcutIds);

  friend bool operator==(const HomeLayout&, const HomeLayout&) = default;
};

// The named ready-made designs; any other name (also "classic") gives the classic layout.
HomeLayout homePreset(const QString& name, const QStringList& shortcutIds);
// The names of the eleven ready-made designs, in order.
QStringList homePresetNames();

}  // namespace qirvane

Q_DECLARE_METATYPE(qirvane::HomeBlock)
