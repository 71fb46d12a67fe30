#pragma once
// How the push sorts a failure: passing (the rows wait), a schema-cache wait, an
// offline error, and the kind the outbox banner shows for a stored error text.
#include <QString>

#include <exception>
#include <optional>

namespace qirvane::sync {

// The error of a run or push held back while the session may still wait for its second
// factor (SyncEngine::holdWhile): nothing was sent.
inline constexpr char kHeldError[] = "held: the session waits for its second factor";

// The text an error leaves in the outbox, refusals and reports.
QString errorTextOf(const std::exception& e);

bool isTransientPushError(const std::exception& e);
bool isSchemaCacheWait(const std::exception& e);
bool isOfflinePushError(const std::exception& e);
// A refusal of the backend for the row itself: its row-level rule ("forbidden") or a
// check constraint ("invalid"); none for anything else.
std::optional<QString> refusalKind(const QString& errorText);

// How many pushes in a row failed for a passing reason at seq, from the stored head
// setting ({"seq": s, "count": n}); 0 for anything unusable.
int outboxTransientHeadCount(const std::optional<QString>& headText, qint64 seq);

enum class OutboxErrorKind { net, server, login, rejected };
OutboxErrorKind classifyOutboxError(const QString& text);

}  // namespace qirvane::sync
