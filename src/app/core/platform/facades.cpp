/*
 * Turns typed method calls into messages on a named plugin channel and the untyped answers back
 * into C++ types. A facade method packs its parameters with args(), hands them to invoke(), and
 * moves the resulting task into a facade_detail coroutine that awaits the answer and converts it.
 * Events take the other direction: listen() registers a lambda that converts the payload before
 * calling the caller's function. The facade methods are plain functions, not coroutines, so
 * parameters taken by reference are copied into the argument map before the method returns. The
 * method names and argument keys written here are a contract with the plugin on the same channel.
 */
#include "core/platform/facades.h"

#include "core/platform/channels.h"
#include "core/util/errors.h"

namespace qirvane {

// Free coroutines that turn an encoded answer into the facade's type. They own the
// call's task, so nothing depends on the facade object once a call has started.
namespace facade_detail {

// The co_return makes this a coroutine, so the error thrown in its body is kept in the task and
// reaches the caller at co_await, like the failure of any other call, instead of escaping from
// invoke(). The channel is taken by value because the coroutine may keep it longer than the
// caller's string lives.
QCoro::Task<QVariant> noRegistry(QString channel) {
  throwUnavailable(QStringLiteral("no plugin registry for ") + channel);
  co_return QVariant();
}

// The answer is dropped, but the call is still awaited, so the caller resumes only when it has
// ended and an error in it is rethrown here and passed on. The other converters pass errors on in
// the same way.
QCoro::Task<> asVoid(QCoro::Task<QVariant> call) {
  QVariant v = co_await call;
  Q_UNUSED(v);
}
// Follows QVariant's own rules: no answer gives false, while text gives true unless it is empty,
// "0" or "false" in any case. Text such as "no" therefore reads as true; asBoolOr is stricter.
QCoro::Task<bool> asBool(QCoro::Task<QVariant> call) {
  QVariant v = co_await call;
  co_return v.toBool();
}
QCoro::Task<QString> asString(QCoro::Task<QVariant> call) {
  QVariant v = co_await call;
  co_return v.toString();
}
// A single string in the answer becomes a list of one entry, and an answer that can't be converted
// becomes an empty list.
QCoro::Task<QStringList> asStringList(QCoro::Task<QVariant> call) {
  QVariant v = co_await call;
  co_return v.toStringList();
}
QCoro::Task<QByteArray> asBytes(QCoro::Task<QVariant> call) {
  QVariant v = co_await call;
  co_return v.toByteArray();
}
// The address travels as text. An answer without text gives an empty QUrl, so callers test
// isEmpty() rather than expect an error.
QCoro::Task<QUrl> asUrl(QCoro::Task<QVariant> call) {
  QVariant v = co_await call;
  co_return QUrl(v.toString());
}
// An answer that is not a map gives an empty one, so a missing key and a wrongly shaped answer
// look the same to the caller.
QCoro::Task<QVariantMap> asMap(QCoro::Task<QVariant> call) {
  QVariant v = co_await call;
  co_return v.toMap();
}
// Converted entry by entry because the answer is a list of variants. An entry that doesn't convert
// becomes an empty array and is not skipped, so positions still match the plugin's list.
QCoro::Task<QList<QByteArray>> asBytesList(QCoro::Task<QVariant> call) {
  QVariant v = co_await call;
  QList<QByteArray> out;
  for (const QVariant& item : v.toList()) out.append(item.toByteArray());
  co_return out;
}
// Shared by asScan and asScans, so that single and multiple results read the same keys. A missing
// key leaves its field empty and raises no error.
ScanResult toScan(const QVariant& v) {
  const QVariantMap m = v.toMap();
  return {m.value(QStringLiteral("text")).toString(), m.value(QStringLiteral("format")).toString()};
}
QCoro::Task<QList<ScanResult>> asScans(QCoro::Task<QVariant> call) {
  QVariant v = co_await call;
  QList<ScanResult> out;
  for (const QVariant& item : v.toList()) out.append(toScan(item));
  co_return out;
}
QCoro::Task<ScanResult> asScan(QCoro::Task<QVariant> call) {
  QVariant v = co_await call;
  co_return toScan(v);
}
// The keys must match the plugin's letter for letter; an absent one leaves an empty field. The
// values are placed by position, so their order has to follow the fields of PackageDetails.
QCoro::Task<PackageDetails> asPackage(QCoro::Task<QVariant> call) {
  QVariant v = co_await call;
  const QVariantMap m = v.toMap();
  co_return PackageDetails{m.value(QStringLiteral("appName")).toString(), m.value(QStringLiteral("packageName")).toString(),
                           m.value(QStringLiteral("version")).toString(), m.value(QStringLiteral("buildNumber")).toString()};
}
// The comparison is case sensitive, and whatever isn't one of the three known words, an empty
// answer included, counts as Dismissed. A new outcome therefore needs its own line here, or it
// will be reported as a dismissal.
QCoro::Task<Share::Outcome> asOutcome(QCoro::Task<QVariant> call) {
  QVariant v = co_await call;
  const QString s = v.toString();
  if (s == QLatin1String("saved")) co_return Share::Outcome::Saved;
  if (s == QLatin1String("opened")) co_return Share::Outcome::Opened;
  if (s == QLatin1String("copied")) co_return Share::Outcome::Copied;
  co_return Share::Outcome::Dismissed;
}
// Settings files keep scalars as text; a value that does not read as the asked kind
// answers the fallback.
QCoro::Task<qint64> asInt(QCoro::Task<QVariant> call, qint64 fallback) {
  // The ok flag separates a real 0 from a failed conversion, which also returns 0. The text "42"
  // gives 42, while "4.2", "abc" or a missing value gives the fallback.
  QVariant v = co_await call;
  bool ok = false;
  const qint64 n = v.toLongLong(&ok);
  co_return ok ? n : fallback;
}
QCoro::Task<double> asDouble(QCoro::Task<QVariant> call, double fallback) {
  // Text is read with a point as the decimal sign whatever the user's locale: "1.5" gives 1.5, and
  // "1,5" gives the fallback.
  QVariant v = co_await call;
  bool ok = false;
  const double d = v.toDouble(&ok);
  co_return ok ? d : fallback;
}
// Stricter than asBool, since a stored value of another kind must not pass for true. "TRUE" and
// the number 1 give true, "False" and 0 give false, and 2 or "yes" give the fallback, where asBool
// would answer true.
QCoro::Task<bool> asBoolOr(QCoro::Task<QVariant> call, bool fallback) {
  QVariant v = co_await call;
  if (!v.isValid() || v.isNull()) co_return fallback;
  const QString s = v.toString().toLower();
  if (v.typeId() == QMetaType::Bool) co_return v.toBool();
  if (s == QLatin1String("true") || s == QLatin1String("1")) co_return true;
  if (s == QLatin1String("false") || s == QLatin1String("0")) co_return false;
  co_return fallback;
}
// The fallback stands in only for a missing value. One that is present but has no text form, such
// as a list, gives an empty string instead, unlike asInt and asDouble, which also fall back when
// the conversion fails.
QCoro::Task<QString> asStringOr(QCoro::Task<QVariant> call, QString fallback) {
  QVariant v = co_await call;
  co_return (v.isValid() && !v.isNull()) ? v.toString() : fallback;
}

// Lets a call site write its arguments as a braced list of pairs. Keys are read as Latin-1, so
// they should stay plain ASCII; when a key occurs twice, the later value wins.
QVariantMap args(std::initializer_list<std::pair<const char*, QVariant>> items) {
  QVariantMap m;
  for (const auto& [k, v] : items) m.insert(QLatin1String(k), v);
  return m;
}

}  // namespace facade_detail


// The registry is settled once, at construction. It is held in a QPointer, which turns null when
// that registry is destroyed; the facade then stays without one and doesn't look up the app-wide
// instance again.
PluginFacade::PluginFacade(QString channel, PluginRegistry* registry)
    : channel_(std::move(channel)), registry_(registry ? registry : PluginRegistry::instance()) {}

// Deliberately has no co_await: it returns the registry's task directly, so no suspended frame
// holds on to this facade. The registry is tested on every call because it may have been destroyed
// since construction.
QCoro::Task<QVariant> PluginFacade::invoke(const QString& method, QVariantMap a) const {
  if (!registry_) return facade_detail::noRegistry(channel_);
  return registry_->call(channel_, method, QVariant(std::move(a)));
}

// Without a registry the result is a default Connection, which tests as false. Nothing is thrown,
// unlike in invoke(), so a caller that relies on the events has to check the connection itself.
QMetaObject::Connection PluginFacade::listen(const QString& event, QObject* context,
                                             std::function<void(const QVariant&)> fn) const {
  if (!registry_) return {};
  return registry_->listen(channel_, event, context, std::move(fn));
}

// A short name for the method names below, undefined again at the end so that it doesn't leak
// further.
#define QIRVANE_S(x) QStringLiteral(x)

DeepLinks::DeepLinks(PluginRegistry* r) : PluginFacade(channels::deepLinks(), r) {}
QCoro::Task<QUrl> DeepLinks::initialLink() const { return facade_detail::asUrl(invoke(QIRVANE_S("initialLink"))); }
// The callback is moved into the lambda, so the subscription owns it and the DeepLinks object may
// be gone when a link arrives. The other event methods below follow the same pattern.
QMetaObject::Connection DeepLinks::onLink(QObject* context, std::function<void(const QUrl&)> fn) const {
  return listen(QIRVANE_S("link"), context, [fn = std::move(fn)](const QVariant& v) { fn(QUrl(v.toString())); });
}

Connectivity::Connectivity(PluginRegistry* r) : PluginFacade(channels::connectivity(), r) {}
QCoro::Task<bool> Connectivity::isReachable() const { return facade_detail::asBool(invoke(QIRVANE_S("check"))); }
QMetaObject::Connection Connectivity::onChanged(QObject* context, std::function<void(bool)> fn) const {
  return listen(QIRVANE_S("changed"), context, [fn = std::move(fn)](const QVariant& v) { fn(v.toBool()); });
}

DragAndDrop::DragAndDrop(PluginRegistry* r) : PluginFacade(channels::dragAndDrop(), r) {}
QMetaObject::Connection DragAndDrop::onFilesDropped(QObject* context, std::function<void(const QStringList&)> fn) const {
  return listen(QIRVANE_S("files"), context, [fn = std::move(fn)](const QVariant& v) { fn(v.toStringList()); });
}

FileSelector::FileSelector(PluginRegistry* r) : PluginFacade(channels::fileSelector(), r) {}
// The answer is a list whether or not multiple is set, so a single choice arrives as one entry.
QCoro::Task<QStringList> FileSelector::openFiles(const QString& title, const QStringList& filters, bool multiple) const {
  return facade_detail::asStringList(invoke(QIRVANE_S("openFiles"), facade_detail::args({{"title", title}, {"filters", filters}, {"multiple", multiple}})));
}
QCoro::Task<QString> FileSelector::saveLocation(const QString& title, const QString& suggestedName,
                                                const QStringList& filters) const {
  return facade_detail::asString(invoke(QIRVANE_S("saveLocation"),
                         facade_detail::args({{"title", title}, {"suggestedName", suggestedName}, {"filters", filters}})));
}
QCoro::Task<QString> FileSelector::folderLocation(const QString& title, const QString& confirmText) const {
  return facade_detail::asString(
      invoke(QIRVANE_S("folderLocation"), facade_detail::args({{"title", title}, {"confirmText", confirmText}})));
}

ImageCompressor::ImageCompressor(PluginRegistry* r) : PluginFacade(channels::imageCompressor(), r) {}
// Sizes and quality are passed on as given, with no range check at this level.
QCoro::Task<QByteArray> ImageCompressor::compress(const QByteArray& bytes, int minWidth, int minHeight, int quality,
                                                  const QString& format) const {
  return facade_detail::asBytes(invoke(QIRVANE_S("compress"), facade_detail::args({{"bytes", bytes},
                                                      {"minWidth", minWidth},
                                                      {"minHeight", minHeight},
                                                      {"quality", quality},
                                                      {"format", format}})));
}

LocalNotifications::LocalNotifications(PluginRegistry* r) : PluginFacade(channels::localNotifications(), r) {}
QCoro::Task<bool> LocalNotifications::isAvailable() const { return facade_detail::asBool(invoke(QIRVANE_S("isAvailable"))); }
// The task carries no result; success is simply the absence of an error. The payload is the text
// meant to come back through onTapped.
QCoro::Task<> LocalNotifications::show(int id, const QString& title, const QString& body, const QString& payload) const {
  return facade_detail::asVoid(invoke(QIRVANE_S("show"), facade_detail::args({{"id", id}, {"title", title}, {"body", body}, {"payload", payload}})));
}
QMetaObject::Connection LocalNotifications::onTapped(QObject* context, std::function<void(const QString&)> fn) const {
  return listen(QIRVANE_S("tapped"), context, [fn = std::move(fn)](const QVariant& v) { fn(v.toString()); });
}

GallerySaver::GallerySaver(PluginRegistry* r) : PluginFacade(channels::gallerySaver(), r) {}
QCoro::Task<QString> GallerySaver::saveImage(const QByteArray& bytes, const QString& name) const {
  return facade_detail::asString(invoke(QIRVANE_S("saveImage"), facade_detail::args({{"bytes", bytes}, {"name", name}})));
}

Scanner::Scanner(PluginRegistry* r) : PluginFacade(channels::scanner(), r) {}
QCoro::Task<bool> Scanner::cameraAvailable() const { return facade_detail::asBool(invoke(QIRVANE_S("cameraAvailable"))); }
QCoro::Task<QList<ScanResult>> Scanner::decodeImage(const QByteArray& bytes) const {
  return facade_detail::asScans(invoke(QIRVANE_S("decodeImage"), facade_detail::args({{"bytes", bytes}})));
}
// Only the path is sent, not the file's content, so the file has to be readable when the plugin
// handles the call. The results have the same form as those of decodeImage.
QCoro::Task<QList<ScanResult>> Scanner::decodeFile(const QString& path) const {
  return facade_detail::asScans(invoke(QIRVANE_S("decodeFile"), facade_detail::args({{"path", path}})));
}
QCoro::Task<ScanResult> Scanner::typedCode(const QString& text) const {
  return facade_detail::asScan(invoke(QIRVANE_S("typedCode"), facade_detail::args({{"text", text}})));
}

PackageInfo::PackageInfo(PluginRegistry* r) : PluginFacade(channels::packageInfo(), r) {}
QCoro::Task<PackageDetails> PackageInfo::get() const { return facade_detail::asPackage(invoke(QIRVANE_S("get"))); }

Clipboard::Clipboard(PluginRegistry* r) : PluginFacade(channels::clipboard(), r) {}
QCoro::Task<> Clipboard::setText(const QString& text) const { return facade_detail::asVoid(invoke(QIRVANE_S("setText"), facade_detail::args({{"text", text}}))); }
// The method on the channel is "getText", not "text"; image() below likewise calls "getImage".
QCoro::Task<QString> Clipboard::text() const { return facade_detail::asString(invoke(QIRVANE_S("getText"))); }
QCoro::Task<> Clipboard::setImage(const QByteArray& encoded) const {
  return facade_detail::asVoid(invoke(QIRVANE_S("setImage"), facade_detail::args({{"bytes", encoded}})));
}
QCoro::Task<QByteArray> Clipboard::image() const { return facade_detail::asBytes(invoke(QIRVANE_S("getImage"))); }

Printing::Printing(PluginRegistry* r) : PluginFacade(channels::printing(), r) {}
// The job name travels under the key "name", not "jobName".
QCoro::Task<bool> Printing::printPdf(const QByteArray& pdf, const QString& jobName) const {
  return facade_detail::asBool(invoke(QIRVANE_S("printPdf"), facade_detail::args({{"bytes", pdf}, {"name", jobName}})));
}
QCoro::Task<bool> Printing::canRasterize() const { return facade_detail::asBool(invoke(QIRVANE_S("canRasterize"))); }
QCoro::Task<QList<QByteArray>> Printing::rasterize(const QByteArray& pdf, int dpi) const {
  return facade_detail::asBytesList(invoke(QIRVANE_S("rasterize"), facade_detail::args({{"bytes", pdf}, {"dpi", dpi}})));
}

Share::Share(PluginRegistry* r) : PluginFacade(channels::share(), r) {}
// The mode is sent as a word, not as the enum's number, so reordering Mode doesn't change what the
// plugin receives. SaveCopy gives "save", OpenWith gives "open", and everything else, the default
// Ask included, gives "ask".
QCoro::Task<Share::Outcome> Share::shareFile(const QByteArray& bytes, const QString& fileName, Mode mode) const {
  const QString m = mode == Mode::SaveCopy ? QIRVANE_S("save") : mode == Mode::OpenWith ? QIRVANE_S("open") : QIRVANE_S("ask");
  return facade_detail::asOutcome(invoke(QIRVANE_S("shareFile"), facade_detail::args({{"bytes", bytes}, {"name", fileName}, {"mode", m}})));
}
QCoro::Task<Share::Outcome> Share::shareText(const QString& text) const {
  return facade_detail::asOutcome(invoke(QIRVANE_S("shareText"), facade_detail::args({{"text", text}})));
}

KeyValueStore::KeyValueStore(PluginRegistry* r) : PluginFacade(channels::keyValueStore(), r) {}
// The value is passed on in its own type, but it may come back as text, which is why the typed
// getters below parse it and don't test its type.
QCoro::Task<> KeyValueStore::set(const QString& key, const QVariant& value) const {
  return facade_detail::asVoid(invoke(QIRVANE_S("set"), facade_detail::args({{"key", key}, {"value", value}})));
}
// The typed getters all send the same "get" with just the key. The fallback stays on this side and
// is applied by the converter, so the plugin never learns of it and reading a missing key stores
// nothing.
QCoro::Task<QString> KeyValueStore::getString(const QString& key, const QString& fallback) const {
  return facade_detail::asStringOr(invoke(QIRVANE_S("get"), facade_detail::args({{"key", key}})), fallback);
}
QCoro::Task<qint64> KeyValueStore::getInt(const QString& key, qint64 fallback) const {
  return facade_detail::asInt(invoke(QIRVANE_S("get"), facade_detail::args({{"key", key}})), fallback);
}
QCoro::Task<bool> KeyValueStore::getBool(const QString& key, bool fallback) const {
  return facade_detail::asBoolOr(invoke(QIRVANE_S("get"), facade_detail::args({{"key", key}})), fallback);
}
QCoro::Task<double> KeyValueStore::getDouble(const QString& key, double fallback) const {
  return facade_detail::asDouble(invoke(QIRVANE_S("get"), facade_detail::args({{"key", key}})), fallback);
}
// Takes no fallback: a missing key gives an empty list, the same as a stored list without entries.
// Use contains() where the difference matters.
QCoro::Task<QStringList> KeyValueStore::getStringList(const QString& key) const {
  return facade_detail::asStringList(invoke(QIRVANE_S("get"), facade_detail::args({{"key", key}})));
}
// The way to tell a stored value from a fallback, since the getters return both alike.
QCoro::Task<bool> KeyValueStore::contains(const QString& key) const {
  return facade_detail::asBool(invoke(QIRVANE_S("contains"), facade_detail::args({{"key", key}})));
}
QCoro::Task<> KeyValueStore::remove(const QString& key) const {
  return facade_detail::asVoid(invoke(QIRVANE_S("remove"), facade_detail::args({{"key", key}})));
}
QCoro::Task<QStringList> KeyValueStore::keys() const { return facade_detail::asStringList(invoke(QIRVANE_S("keys"))); }

UrlLauncher::UrlLauncher(PluginRegistry* r) : PluginFacade(channels::urlLauncher(), r) {}
// The URL is sent as fully percent-encoded text, so a space in its path travels as %20 and the
// receiving side gets plain ASCII. launch() encodes in the same way, so both calls describe a
// given URL identically.
QCoro::Task<bool> UrlLauncher::canLaunch(const QUrl& url) const {
  return facade_detail::asBool(invoke(QIRVANE_S("canLaunch"), facade_detail::args({{"url", url.toString(QUrl::FullyEncoded)}})));
}
QCoro::Task<bool> UrlLauncher::launch(const QUrl& url) const {
  return facade_detail::asBool(invoke(QIRVANE_S("launch"), facade_detail::args({{"url", url.toString(QUrl::FullyEncoded)}})));
}

PushMessaging::PushMessaging(PluginRegistry* r) : PluginFacade(channels::pushMessaging(), r) {}
QCoro::Task<bool> PushMessaging::isAvailable() const { return facade_detail::asBool(invoke(QIRVANE_S("isAvailable"))); }
// Calls "getToken" on the channel. An answer without text would give an empty string, whereas a
// failed call throws at co_await.
QCoro::Task<QString> PushMessaging::token() const { return facade_detail::asString(invoke(QIRVANE_S("getToken"))); }

FirebaseCore::FirebaseCore(PluginRegistry* r) : PluginFacade(channels::firebaseCore(), r) {}
QCoro::Task<bool> FirebaseCore::isAvailable() const { return facade_detail::asBool(invoke(QIRVANE_S("isAvailable"))); }
QCoro::Task<> FirebaseCore::initialize() const { return facade_detail::asVoid(invoke(QIRVANE_S("initialize"))); }

GoogleSignIn::GoogleSignIn(PluginRegistry* r) : PluginFacade(channels::googleSignIn(), r) {}
QCoro::Task<bool> GoogleSignIn::isAvailable() const { return facade_detail::asBool(invoke(QIRVANE_S("isAvailable"))); }
// The map is handed over as the plugin built it, with no keys checked here, so callers have to
// allow for missing entries. The same holds for AppleSignIn.
QCoro::Task<QVariantMap> GoogleSignIn::signIn() const { return facade_detail::asMap(invoke(QIRVANE_S("signIn"))); }

AppleSignIn::AppleSignIn(PluginRegistry* r) : PluginFacade(channels::appleSignIn(), r) {}
QCoro::Task<bool> AppleSignIn::isAvailable() const { return facade_detail::asBool(invoke(QIRVANE_S("isAvailable"))); }
QCoro::Task<QVariantMap> AppleSignIn::signIn() const { return facade_detail::asMap(invoke(QIRVANE_S("signIn"))); }

InAppReview::InAppReview(PluginRegistry* r) : PluginFacade(channels::inAppReview(), r) {}
QCoro::Task<bool> InAppReview::isAvailable() const { return facade_detail::asBool(invoke(QIRVANE_S("isAvailable"))); }
QCoro::Task<> InAppReview::requestReview() const { return facade_detail::asVoid(invoke(QIRVANE_S("requestReview"))); }

Biometrics::Biometrics(PluginRegistry* r) : PluginFacade(channels::localAuth(), r) {}
QCoro::Task<bool> Biometrics::isAvailable() const { return facade_detail::asBool(invoke(QIRVANE_S("isAvailable"))); }
// A false answer and a failed call reach the caller differently: the first is the returned value,
// the second an exception at co_await. Code guarding something with this must treat both as not
// authenticated.
QCoro::Task<bool> Biometrics::authenticate(const QString& reason) const {
  return facade_detail::asBool(invoke(QIRVANE_S("authenticate"), facade_detail::args({{"reason", reason}})));
}

WebView::WebView(PluginRegistry* r) : PluginFacade(channels::webView(), r) {}
QCoro::Task<bool> WebView::isAvailable() const { return facade_detail::asBool(invoke(QIRVANE_S("isAvailable"))); }
// Completion means that the plugin has answered the call; no result is passed back. The URL is
// encoded as in UrlLauncher.
QCoro::Task<> WebView::open(const QUrl& url) const {
  return facade_detail::asVoid(invoke(QIRVANE_S("open"), facade_detail::args({{"url", url.toString(QUrl::FullyEncoded)}})));
}

#undef QIRVANE_S

}  // namespace qirvane
