/*
 * Sorts push failures in two ways: from the live exception, by its type and code first and its
 * text after, and from text alone, for errors already stored. The exception tests share the
 * offline marks and errorTextOf, and the text sorter uses the same marks. Nothing is remembered
 * between calls, so their order does not matter.
 */
#include "core/sync/push_errors.h"

#include <QRegularExpression>
#include <QStringList>

#include "core/backend/backend_client.h"
#include "core/util/errors.h"
#include "core/util/payload.h"

namespace qirvane::sync {

namespace {

// Transport failures. "network" is the backend client's own code for them.
const QStringList& offlineMarks() {
  static const QStringList l = {QStringLiteral("socketexception"),   QStringLiteral("failed host lookup"),
                                QStringLiteral("connection closed"), QStringLiteral("connection refused"),
                                QStringLiteral("connection reset"),  QStringLiteral("network is unreachable"),
                                QStringLiteral("clientexception"),   QStringLiteral("handshake")};
  return l;
}

// The marks are lower case, so the caller must lower the text first; "Connection refused" as it
// stands would not match.
bool hasOfflineMark(const QString& lower) {
  for (const QString& m : offlineMarks())
    if (lower.contains(m)) return true;
  return false;
}

// A BackendError is ruled out, so an answer of the backend that carries this code is not taken for
// a lost link.
bool isNetworkCode(const std::exception& e) {
  const auto* a = dynamic_cast<const AppError*>(&e);
  return a && !dynamic_cast<const BackendError*>(&e) && a->code() == QLatin1String("network");
}

bool isTimeout(const std::exception& e) {
  const auto* a = dynamic_cast<const AppError*>(&e);
  return a && !dynamic_cast<const BackendError*>(&e) && a->code() == QLatin1String("timeout");
}

}  // namespace

QString errorTextOf(const std::exception& e) { return QString::fromStdString(e.what()); }

bool isTransientPushError(const std::exception& e) {
  if (isTimeout(e)) return true;
  if (const auto* b = dynamic_cast<const BackendError*>(&e)) {
    const QString& code = b->code();
    if (code == QLatin1String("PGRST204") || code == QLatin1String("PGRST205")) return true;
    // The session waits for its second factor: the rows wait with it.
    if (code == QLatin1String("insufficient_aal")) return true;
    // Decides for every other backend error, whose text is not searched here: "503" passes, while
    // "57014" has five characters and does not.
    return code.size() == 3 && code.startsWith(QLatin1Char('5'));
  }
  return isNetworkCode(e) || hasOfflineMark(errorTextOf(e).toLower());
}

bool isSchemaCacheWait(const std::exception& e) {
  if (const auto* b = dynamic_cast<const BackendError*>(&e))
    if (b->code() == QLatin1String("PGRST204") || b->code() == QLatin1String("PGRST205")) return true;
  const QString t = errorTextOf(e);
  return t.contains(QLatin1String("PGRST204")) || t.contains(QLatin1String("PGRST205"));
}

// Unlike isTransientPushError, this searches a BackendError's text for the marks too, and leaves
// out a timeout whose text holds none.
bool isOfflinePushError(const std::exception& e) { return isNetworkCode(e) || hasOfflineMark(errorTextOf(e).toLower()); }

// Matched as written, without lowering the text; one that holds both 42501 and 23514 gives
// "forbidden".
std::optional<QString> refusalKind(const QString& t) {
  if (t.contains(QLatin1String("42501")) || t.contains(QLatin1String("row-level security")) ||
      t.contains(QLatin1String("row level security")))
    return QStringLiteral("forbidden");
  if (t.contains(QLatin1String("23514"))) return QStringLiteral("invalid");
  return std::nullopt;
}

int outboxTransientHeadCount(const std::optional<QString>& headText, qint64 seq) {
  if (!headText || headText->isEmpty()) return 0;
  const auto p = Payload::tryParse(headText->toUtf8());
  if (!p || !p->isObject()) return 0;
  const auto& j = p->json();
  const auto s = j.find("seq");
  if (s == j.end() || !s->is_number()) return 0;
  // A count kept for another head does not carry over: {"seq": 7, "count": 3} gives 3 for seq 7
  // and 0 for seq 8.
  if (qint64(s->get<double>()) != seq) return 0;
  const auto c = j.find("count");
  if (c == j.end() || !c->is_number()) return 0;
  return int(c->get<double>());
}

OutboxErrorKind classifyOutboxError(const QString& text) {
  static const QRegularExpression loginStatus(QStringLiteral("\\b401\\b"));
  static const QRegularExpression serverStatus(QStringLiteral("code: 5\\d\\d\\b"));
  // The backend client's own text of a server status: the status first ("503: ...").
  static const QRegularExpression leadingStatus(QStringLiteral("^5\\d\\d\\b"));
  const QString t = text.toLower();
  // The login marks are tried first, so "503: jwt expired" is login and not server.
  if (loginStatus.match(t).hasMatch() || t.contains(QLatin1String("pgrst301")) || t.contains(QLatin1String("jwt")) ||
      t.contains(QLatin1String("expired")))
    return OutboxErrorKind::login;
  if (t.contains(QLatin1String("pgrst204")) || t.contains(QLatin1String("pgrst205")) || t.contains(QLatin1String("57014")) ||
      serverStatus.match(t).hasMatch() || leadingStatus.match(t).hasMatch())
    return OutboxErrorKind::server;
  // A text that matches nothing above or here, an empty one too, ends as rejected.
  if (hasOfflineMark(t) || t.contains(QLatin1String("timeout")) || t.startsWith(QLatin1String("network"))) return OutboxErrorKind::net;
  return OutboxErrorKind::rejected;
}

}  // namespace qirvane::sync
