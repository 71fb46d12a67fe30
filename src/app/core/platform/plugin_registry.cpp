/*
 * Routes calls by channel and method name to the handlers that plugins register, and passes plugin
 * events back out through one signal. A plugin asks the registry for its registrar, declares
 * channels on it and fills their method tables; call() then looks up channel and method, turns the
 * arguments into a map and awaits the method's task. Handlers can read that map with the
 * pluginargs functions, whose exceptions travel through the task to call(), where escaped failures
 * become coded AppErrors.
 */
#include "core/platform/plugin_registry.h"

#include <QPointer>

#include <limits>

#include "core/util/errors.h"

namespace qirvane {

namespace {
// A QPointer does not own the registry and reads as null once the registry is destroyed, so
// ownership stays with whoever created it.
QPointer<PluginRegistry> g_instance;

// Both parameters are taken by value so that they live in the coroutine frame. An exception from
// fn is stored in the task and surfaces where the task is awaited.
QCoro::Task<QVariant> runSyncMethod(SyncChannelMethod fn, QVariantMap args) { co_return fn(args); }

bool isMapLike(const QVariant& v) {
  return v.typeId() == QMetaType::QVariantMap || v.typeId() == QMetaType::QVariantHash;
}
}  // namespace

void throwUnavailable(const QString& what) { throw AppError::withCode(QStringLiteral("unavailable"), what); }
void throwBadArguments(const QString& what) { throw AppError::withCode(QStringLiteral("bad_arguments"), what); }

// Registering a name again replaces the earlier method. Returning the handler lets registrations
// be chained.
ChannelHandler& ChannelHandler::on(const QString& method, ChannelMethod fn) {
  methods_.insert(method, std::move(fn));
  return *this;
}

ChannelHandler& ChannelHandler::onSync(const QString& method, SyncChannelMethod fn) {
  return on(method, [fn = std::move(fn)](QVariantMap args) { return runSyncMethod(fn, std::move(args)); });
}

ChannelHandler& ChannelHandler::otherwise(ChannelMethod fn) {
  fallback_ = std::move(fn);
  return *this;
}

// A named method wins over the fallback; null means neither exists, since an unset std::function
// tests false. The pointer leads into this handler's own storage, so copy the function before
// anything can change the table.
const ChannelMethod* ChannelHandler::find(const QString& method) const {
  auto it = methods_.constFind(method);
  if (it != methods_.constEnd()) return &it.value();
  return fallback_ ? &fallback_ : nullptr;
}

ChannelHandler& PluginRegistrar::channel(const QString& name) {
  // operator[] inserts an empty slot for a new name, which is filled below. Plugins that ask for
  // the same name share one handler and therefore one method table.
  auto& slot = registry_->channels_[name];
  if (!slot) slot = std::make_shared<ChannelHandler>();
  return *slot;
}

// As a QObject child, the plugin is deleted by the QObject base destructor, which runs after the
// registry's channels_ and registrars_ are already gone.
void PluginRegistrar::adopt(QObject* plugin) { plugin->setParent(registry_); }

PluginRegistry::PluginRegistry(QObject* parent) : QObject(parent) {}

PluginRegistry::~PluginRegistry() {
  // Clears the global before the members go; a different registry set in the meantime stays in
  // place.
  if (g_instance == this) g_instance = nullptr;
}

// The raw pointer stays valid for the registry's life, because entries are never removed from
// registrars_. A key enters order_ only when its slot is new, so it appears there once.
PluginRegistrar* PluginRegistry::registrarFor(const QString& key) {
  auto& slot = registrars_[key];
  if (!slot) {
    slot = std::make_shared<PluginRegistrar>(this, key);
    order_.append(key);
  }
  return slot.get();
}

QCoro::Task<QVariant> PluginRegistry::call(QString channel, QString method, QVariant args) {
  const auto handler = channels_.value(channel);
  if (!handler) throw AppError::withCode(QStringLiteral("unknown_channel"), channel);
  const ChannelMethod* found = handler->find(method);
  if (!found) throw AppError::withCode(QStringLiteral("unknown_method"), channel + QLatin1Char('.') + method);
  // Absent or null arguments leave the map empty; a number or a list is refused before the method
  // starts.
  QVariantMap map;
  if (isMapLike(args)) {
    map = args.toMap();
  } else if (args.isValid() && !args.isNull()) {
    throwBadArguments(channel + QLatin1Char('.') + method + QStringLiteral(": arguments must be a map"));
  }
  // Keep our own copy: a channel may be replaced while this call waits.
  const ChannelMethod fn = *found;
  // A failure can come from starting the method or from awaiting it, so both stand inside the try.
  // AppError is caught first so that its own code, such as "unavailable", reaches the caller
  // unchanged.
  try {
    auto task = fn(std::move(map));
    QVariant answer = co_await task;
    co_return answer;
  } catch (const AppError&) {
    throw;
  } catch (const ArgumentError& e) {
    throwBadArguments(e.message());
  } catch (const std::exception& e) {
    throw AppError::withCode(QStringLiteral("plugin_failed"), QString::fromUtf8(e.what()));
  } catch (...) {
    // Whatever a plugin throws, the caller only ever sees an AppError.
    throw AppError::withCode(QStringLiteral("plugin_failed"), channel + QLatin1Char('.') + method);
  }
}

void PluginRegistry::emitEvent(const QString& channel, const QString& name, const QVariant& payload) {
  emit channelEvent(channel, name, payload);
}

QMetaObject::Connection PluginRegistry::listen(const QString& channel, const QString& name, QObject* context,
                                               std::function<void(const QVariant&)> fn) {
  // Each listener gets its own connection and is offered every event of the registry; the
  // comparison drops those of other channels or names.
  return connect(this, &PluginRegistry::channelEvent, context,
                 [channel, name, fn = std::move(fn)](const QString& c, const QString& n, const QVariant& payload) {
                   if (c == channel && n == name) fn(payload);
                 });
}

PluginRegistry* PluginRegistry::instance() { return g_instance.data(); }
void PluginRegistry::setInstance(PluginRegistry* registry) { g_instance = registry; }

namespace pluginargs {

namespace {
// A missing key and a key holding an invalid or null value count alike as missing. An empty string
// is a value and passes.
QVariant require(const QVariantMap& args, const char* name) {
  auto it = args.constFind(QLatin1String(name));
  if (it == args.constEnd() || !it->isValid() || it->isNull())
    throwBadArguments(QStringLiteral("missing argument ") + QLatin1String(name));
  return *it;
}
[[noreturn]] void wrongKind(const char* name, const char* kind) {
  throwBadArguments(QStringLiteral("argument ") + QLatin1String(name) + QStringLiteral(" must be ") + QLatin1String(kind));
}
bool present(const QVariantMap& args, const char* name) {
  auto it = args.constFind(QLatin1String(name));
  return it != args.constEnd() && it->isValid() && !it->isNull();
}
}  // namespace

QString string(const QVariantMap& args, const char* name) {
  const QVariant v = require(args, name);
  if (v.typeId() != QMetaType::QString) wrongKind(name, "a string");
  return v.toString();
}

QString optionalString(const QVariantMap& args, const char* name, const QString& fallback) {
  // The fallback covers only an absent value; a present one of the wrong type still throws.
  return present(args, name) ? string(args, name) : fallback;
}

QByteArray bytes(const QVariantMap& args, const char* name) {
  const QVariant v = require(args, name);
  if (v.typeId() != QMetaType::QByteArray) wrongKind(name, "bytes");
  return v.toByteArray();
}

qint64 integer(const QVariantMap& args, const char* name) {
  const QVariant v = require(args, name);
  switch (v.typeId()) {
    case QMetaType::ULongLong:
      // Converting a larger value to signed would turn it negative, so it is refused:
      // 9223372036854775807 passes, 9223372036854775808 throws.
      if (v.toULongLong() > quint64(std::numeric_limits<qint64>::max())) wrongKind(name, "an integer in range");
      return v.toLongLong();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
      return v.toLongLong();
    // No conversion is attempted: the double 3.0 and the string "3" both end here.
    default:
      wrongKind(name, "an integer");
  }
}

qint64 optionalInteger(const QVariantMap& args, const char* name, qint64 fallback) {
  return present(args, name) ? integer(args, name) : fallback;
}

bool optionalBool(const QVariantMap& args, const char* name, bool fallback) {
  if (!present(args, name)) return fallback;
  const QVariant v = args.value(QLatin1String(name));
  if (v.typeId() != QMetaType::Bool) wrongKind(name, "a boolean");
  return v.toBool();
}

QStringList optionalStrings(const QVariantMap& args, const char* name) {
  if (!present(args, name)) return {};
  const QVariant v = args.value(QLatin1String(name));
  if (v.typeId() == QMetaType::QStringList) return v.toStringList();
  if (v.typeId() != QMetaType::QVariantList) wrongKind(name, "a list of strings");
  QStringList out;
  for (const QVariant& item : v.toList()) {
    // One wrong element fails the whole list: "a" followed by 1 throws instead of yielding just
    // "a".
    if (item.typeId() != QMetaType::QString) wrongKind(name, "a list of strings");
    out.append(item.toString());
  }
  return out;
}

}  // namespace pluginargs

}  // namespace qirvane
