#pragma once
#include <QDateTime>
#include <QHash>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

namespace qirvane {

// The part of the app a route belongs to.
enum class RouteArea {
  start, shell, khatas, parties, history, reminders, tools, suppliers, wallets, expenses, insights, products,
  staff, comms, customerPortal, settings
};
QString routeAreaName(RouteArea area);

// A row a link asks the target screen to point at: the kind ("fk") and id ("fid").
struct FocusTarget {
  QString kind;
  QString id;
  bool isA(const QString& k, const QString& i) const { return kind == k && id == i; }
  QString toString() const { return QStringLiteral("FocusTarget(%1, %2)").arg(kind, id); }
  friend bool operator==(const FocusTarget&, const FocusTarget&) = default;
};

// The route with the focus query appended ("fk" plain, "fid" percent-encoded);
// unchanged when the id is empty.
QString focusLocation(const QString& route, const QString& id, const QString& kind);

// A location split into its path and its percent-decoded query pairs, in order.
struct Location {
  QString path;
  QList<std::pair<QString, QString>> query;
  static Location parse(const QString& location);
  std::optional<QString> value(QStringView key) const;
  QStringList values(QStringView key) const;
};
std::optional<FocusTarget> focusTargetFrom(const Location& location);

// How a route reads one value.
enum class ParamKind { path, plain, date, integer, flag, all, focus, open, extra };

struct RouteParam {
  QString name;
  ParamKind kind;
};

struct RouteDef {
  QString path;
  QString screenId;
  RouteArea area;
  int panelWidth;  // 0: an ordinary page; otherwise a right-hand panel on wide windows
  QList<RouteParam> params;
  QStringList segments;  // "" marks a parameter segment
  QStringList paramNames;  // per segment: the parameter's name or ""
};

// The arguments a route hands to its screen, by name. Values absent from the
// location are absent here (except the defaults the route itself applies).
class RouteArgs {
 public:
  bool has(const QString& name) const { return values_.contains(name); }
  QString str(const QString& name) const { return values_.value(name).toString(); }
  std::optional<QString> optStr(const QString& name) const;
  std::optional<QDateTime> date(const QString& name) const;
  std::optional<qint64> integer(const QString& name) const;
  bool flag(const QString& name) const { return values_.value(name).toBool(); }
  QStringList list(const QString& name) const { return values_.value(name).toStringList(); }
  std::optional<FocusTarget> focus() const;
  QVariant raw(const QString& name) const { return values_.value(name); }
  void set(const QString& name, QVariant v) { values_.insert(name, std::move(v)); }
  void remove(const QString& name) { values_.remove(name); }
  const QVariantHash& all() const { return values_; }

 private:
  QVariantHash values_;
};

struct RouteMatch {
  int index = -1;
  const RouteDef* route = nullptr;
  QString location;
  RouteArgs args;
  const QString& screenId() const { return route->screenId; }
  int panelWidth() const { return route->panelWidth; }
};

// Every location of the app, matched in order (the first match wins; "new" routes
// come before their ":id" neighbours). Matching is case-sensitive.
const std::vector<RouteDef>& routeTable();

// The route a location opens and the arguments its screen gets; none when nothing
// matches. `extra` is the in-memory value some routes read.
std::optional<RouteMatch> resolveLocation(const QString& location, const QVariant& extra = {});

}  // namespace qirvane

Q_DECLARE_METATYPE(qirvane::FocusTarget)
