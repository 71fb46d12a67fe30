#pragma once
// The answers the local backend's HTTP side and its routes share: error bodies in the
// hosted service's forms, and a request body read as JSON.
#include "localbackend/backend_server.h"
#include "localbackend/store_util.h"

namespace qirvane::localbackend::wire {

inline QByteArray errorBody(const QString& code, const QString& message) {
  Payload p;
  p.set(QStringLiteral("code"), code).set(QStringLiteral("message"), message);
  p.setNull(QStringLiteral("details")).setNull(QStringLiteral("hint"));
  return p.toUtf8();
}
// The request body as a JSON document; a clear 400 otherwise.
inline Payload jsonBody(const Request& r) {
  auto p = Payload::tryParse(r.body);
  if (!p) throw refusal(QStringLiteral("PGRST102"), QStringLiteral("Empty or invalid json"), 400);
  return *p;
}
// The auth endpoints' error body.
inline BackendServer::Answer authError(const BackendError& e) {
  Payload p;
  p.set(QStringLiteral("code"), e.status()).set(QStringLiteral("error_code"), e.code()).set(QStringLiteral("msg"), e.message());
  return BackendServer::Answer{e.status(), p.toUtf8(), {}};
}
// The routes' error answer.
inline BackendServer::Answer errorAnswer(const BackendError& e) {
  Payload body = e.body().isObject() && e.body().has(QStringLiteral("code")) ? e.body() : Payload();
  if (!body.has(QStringLiteral("code"))) body.set(QStringLiteral("code"), e.code()).set(QStringLiteral("message"), e.message());
  return BackendServer::Answer{e.status(), body.toUtf8(), {}};
}
inline BackendServer::Answer plainError(int status, const char* message) {
  return errorAnswer(refusal(QString::number(status), QString::fromLatin1(message), status));
}

}  // namespace qirvane::localbackend::wire
