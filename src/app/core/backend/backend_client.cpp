/*
 * Supplies the shared parts of the abstract client: default bodies for calls an implementation may
 * override, the replay of the auth state to new listeners, and the wire text of typed filters. The
 * filter writers take their text from FilterValue and leave quoting to quoteItem.
 */
#include "core/backend/backend_client.h"

#include <cmath>

namespace qirvane {

QMetaObject::Connection BackendClient::listenAuthState(QObject* context, std::function<void(const AuthState&)> fn) {
  // Runs before this method returns, so whatever fn touches must be set up before listening
  // starts.
  fn(latestAuthState());
  return QObject::connect(this, &BackendClient::authStateChanged, context, [fn](const AuthState& s) { fn(s); });
}

QCoro::Task<BackendClient::FunctionReply> BackendClient::invokePublicFunction(QString, QString, QByteArray, CallOptions) {
  throw AppError::withCode(QStringLiteral("network"), QStringLiteral("no HTTP backend"));
  // Never reached, but it makes the function a coroutine: the error is kept in the task and
  // surfaces when the caller awaits it.
  co_return FunctionReply{};
}

QCoro::Task<bool> BackendClient::dropSessionNotKeptHere() { co_return false; }

QCoro::Task<QList<Payload>> BackendClient::upsertTexts(QString table, QList<QByteArray> rows, UpsertOptions upsertOptions,
                                                       CallOptions options) {
  QList<Payload> parsed;
  parsed.reserve(rows.size());
  for (const QByteArray& text : rows) parsed.push_back(Payload::parse(text));
  auto sent = upsert(std::move(table), std::move(parsed), std::move(upsertOptions), std::move(options));
  QList<Payload> out = co_await sent;
  co_return out;
}

QString FilterValue::text() const {
  // kind() casts the variant's index, so Kind and the variant's alternatives must keep the same
  // order.
  switch (kind()) {
    case Kind::Null: return QStringLiteral("null");
    case Kind::Bool: return std::get<bool>(v_) ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::Integer: return QString::number(std::get<qint64>(v_));
    // 17 significant digits let a double survive the trip through text: 0.1 becomes
    // "0.10000000000000001", while 1.5 stays "1.5".
    case Kind::Real: return QString::number(std::get<double>(v_), 'g', 17);
    case Kind::Text: return std::get<QString>(v_);
    // The join does not quote, so {"a,b", "c"} reads like three items. filterText therefore builds
    // lists from items().
    case Kind::List: return std::get<QStringList>(v_).join(QLatin1Char(','));
  }
  return {};
}

QStringList FilterValue::items() const {
  if (kind() == Kind::List) return std::get<QStringList>(v_);
  return {text()};
}

Payload::Json FilterValue::json() const {
  switch (kind()) {
    case Kind::Null: return nullptr;
    case Kind::Bool: return std::get<bool>(v_);
    case Kind::Integer: return std::get<qint64>(v_);
    case Kind::Real: return std::get<double>(v_);
    case Kind::Text: return toStd(std::get<QString>(v_));
    case Kind::List: {
      Payload::Json a = Payload::Json::array();
      for (const QString& s : std::get<QStringList>(v_)) a.push_back(toStd(s));
      return a;
    }
  }
  return nullptr;
}

namespace wire {

QString quoteItem(const QString& v) {
  // An empty item needs quotes to remain visible between commas.
  bool reserved = v.isEmpty();
  for (QChar c : v)
    if (c == QLatin1Char(',') || c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char('"') ||
        c == QLatin1Char('\\') || c.isSpace())
      reserved = true;
  if (!reserved) return v;
  QString out = QStringLiteral("\"");
  for (QChar c : v) {
    // Only quotes and backslashes get an escape; a"b becomes "a\"b", while a comma needs just the
    // outer quotes.
    if (c == QLatin1Char('"') || c == QLatin1Char('\\')) out += QLatin1Char('\\');
    out += c;
  }
  out += QLatin1Char('"');
  return out;
}

QString filterText(const RowFilter& f) {
  if (f.op == QLatin1String("in")) {
    QStringList parts;
    // An empty list adds no parts and gives "in.()".
    for (const QString& s : f.value.items()) parts << quoteItem(s);
    return QStringLiteral("in.(") + parts.join(QLatin1Char(',')) + QLatin1Char(')');
  }
  if (f.op == QLatin1String("is")) {
    const auto k = f.value.kind();
    if (k != FilterValue::Kind::Null && k != FilterValue::Kind::Bool)
      throw ArgumentError(QStringLiteral("an \"is\" filter takes null, true or false"));
    return QStringLiteral("is.") + f.value.text();
  }
  if (f.value.kind() == FilterValue::Kind::List) throw ArgumentError(QStringLiteral("a list needs the \"in\" filter"));
  // After "op." the rest of the parameter is the value as it stands (percent-encoded on the way).
  return f.op + QLatin1Char('.') + f.value.text();
}

QString keysetText(const KeysetAfter& k) {
  const QString s = quoteItem(k.stamp);
  // The four-argument arg() substitutes in one pass, so a "%1" inside a stamp or id is not
  // replaced again. Column names go in unquoted.
  return QStringLiteral("(%1.gt.%2,and(%1.eq.%2,%3.gt.%4))").arg(k.stampColumn, s, k.idColumn, quoteItem(k.id));
}

}  // namespace wire

}  // namespace qirvane
