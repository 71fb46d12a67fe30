#pragma once
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace qirvane {

// One operation of a channel: decoded arguments in, an encoded answer out. A failure
// is an AppError whose code the caller can act on.
using ChannelMethod = std::function<QCoro::Task<QVariant>(QVariantMap args)>;
using SyncChannelMethod = std::function<QVariant(const QVariantMap& args)>;

// The methods of one channel, by name.
class ChannelHandler {
 public:
  ChannelHandler& on(const QString& method, ChannelMethod fn);
  // For operations that answer at once.
  ChannelHandler& onSync(const QString& method, SyncChannelMethod fn);
  // Answers every method not named with on()/onSync() (layers that refuse everything).
  ChannelHandler& otherwise(ChannelMethod fn);
  const ChannelMethod* find(const QString& method) const;

 private:
  QHash<QString, ChannelMethod> methods_;
  ChannelMethod fallback_;
};

class PluginRegistry;

// What a plugin registers its channels with. One registrar per plugin key.
class PluginRegistrar {
 public:
  PluginRegistrar(PluginRegistry* registry, QString key) : registry_(registry), key_(std::move(key)) {}
  const QString& key() const { return key_; }
  // Declares a channel of this plugin and answers its method table.
  ChannelHandler& channel(const QString& name);
  // The registry keeps the plugin object alive for its own life.
  void adopt(QObject* plugin);
  PluginRegistry* registry() const { return registry_; }

 private:
  PluginRegistry* registry_;
  QString key_;
};

// The channels through which the library reaches native facilities. The host
// registers its plugins here before the library starts; tests register fakes the
// same way. Calls never crash on bad input: an unknown channel, an unknown method or
// malformed arguments fail with AppError codes "unknown_channel", "unknown_method"
// and "bad_arguments"; a facility the desktop lacks answers "unavailable"; any other
// escaped failure becomes "plugin_failed".
class PluginRegistry : public QObject {
  Q_OBJECT
 public:
  explicit PluginRegistry(QObject* parent = nullptr);
  ~PluginRegistry() override;

  // The registrar of the plugin registered under key (asking twice answers the same one).
  PluginRegistrar* registrarFor(const QString& key);
  // Plugin keys in the order they were first asked for.
  QStringList registeredKeys() const { return order_; }
  bool hasChannel(const QString& name) const { return channels_.contains(name); }

  // Calls a channel's method. args must be a map (or empty).
  QCoro::Task<QVariant> call(QString channel, QString method, QVariant args = {});

  // Plugins report events (a dropped file, a link, a change of connectivity) here.
  void emitEvent(const QString& channel, const QString& name, const QVariant& payload = {});
  // Calls fn for every event of that channel and name while context lives.
  QMetaObject::Connection listen(const QString& channel, const QString& name, QObject* context,
                                 std::function<void(const QVariant&)> fn);

  // The app-wide registry, set by the library's entry point (tests may set their own).
  static PluginRegistry* instance();
  static void setInstance(PluginRegistry* registry);

 signals:
  void channelEvent(const QString& channel, const QString& name, const QVariant& payload);

 private:
  friend class PluginRegistrar;
  QStringList order_;
  QHash<QString, std::shared_ptr<PluginRegistrar>> registrars_;
  QHash<QString, std::shared_ptr<ChannelHandler>> channels_;
};

// Argument readers for plugin implementations: each throws AppError("bad_arguments")
// naming the argument when it is missing or of the wrong kind.
namespace pluginargs {
QString string(const QVariantMap& args, const char* name);
QString optionalString(const QVariantMap& args, const char* name, const QString& fallback = {});
QByteArray bytes(const QVariantMap& args, const char* name);
qint64 integer(const QVariantMap& args, const char* name);
qint64 optionalInteger(const QVariantMap& args, const char* name, qint64 fallback);
bool optionalBool(const QVariantMap& args, const char* name, bool fallback);
QStringList optionalStrings(const QVariantMap& args, const char* name);
}  // namespace pluginargs

// Error helpers with the channel codes.
[[noreturn]] void throwUnavailable(const QString& what);
[[noreturn]] void throwBadArguments(const QString& what);

}  // namespace qirvane
