// The local backend's routes: a request (its head and body read and checked by the
// HTTP side) answered from the store, for the auth, REST, function and storage endpoints.
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <ctime>

#include "core/util/log.h"
#include "localbackend/backend_server.h"
#include "localbackend/server_answers.h"
#include "localbackend/store_util.h"

namespace qirvane::localbackend {

using Json = Payload::Json;

// Gives nullopt only when no user token was sent and `required` is false. A token that is sent but
// refused still throws from authenticate, so an optional session never turns a bad token into an
// anonymous call.
std::optional<Identity> BackendServer::bearer(const Request& request, bool required) const {
  const QByteArray auth = request.value("Authorization");
  if (!auth.startsWith("Bearer ")) {
    if (required) throw refusal(QStringLiteral("401"), QStringLiteral("No session"), 401);
    return std::nullopt;
  }
  const QByteArray token = auth.mid(7).trimmed();
  // The public key in place of a user token: no session.
  if (token == apiKey_) {
    if (required) throw refusal(QStringLiteral("401"), QStringLiteral("No session"), 401);
    return std::nullopt;
  }
  return store_.authenticate(token);
}

// Every outcome leaves as an Answer: the handlers throw refusals from any depth and the catches
// below turn them into replies. takeHead also calls this with the body unread, to get the answer
// for a wrong key, so the key check must stay ahead of anything that looks at the body.
BackendServer::Answer BackendServer::route(const Request& request) {
  const QString path = request.path;
  const auto threadNs = [] {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
  };
  QElapsedTimer timer;
  timer.start();
  // Its destructor does the accounting on each way out, refusals included. Wall time less the
  // thread's CPU time is what the request spent off the processor: 5 ms of wall and 2 ms of CPU
  // add 3 ms to routeWaitNs_. The two clocks are not read at the same instant, so a small negative
  // difference is cut to 0.
  struct Busy {
    BackendStore& store;
    QElapsedTimer& t;
    qint64& waits;
    qint64 (*cpu)();
    qint64 cpuBefore;
    ~Busy() {
      const qint64 wall = t.nsecsElapsed();
      store.addBusyNs(wall);
      waits += std::max<qint64>(0, wall - (cpu() - cpuBefore));
    }
  } busy{store_, timer, routeWaitNs_, +threadNs, threadNs()};
  try {
    // A request without the header yields an empty value, which would equal an empty apiKey_; the
    // second test refuses everything when no key is configured.
    if (request.value("apikey") != apiKey_ || apiKey_.isEmpty())
      throw refusal(QStringLiteral("401"), QStringLiteral("Invalid API key"), 401);
    // The same bounds as limitFor, which takeHead applies to the declared length; change the two
    // together.
    const bool storageUpload = path.startsWith(QLatin1String("/storage/"));
    if (request.body.size() > (storageUpload ? 8 * bodyLimit_ : bodyLimit_))
      throw refusal(QStringLiteral("413"), QStringLiteral("Request body too large"), 413);
    if (path.startsWith(QLatin1String("/auth/v1/"))) return authRoute(request, path.mid(9));
    if (path.startsWith(QLatin1String("/rest/v1/"))) return restRoute(request, path.mid(9));
    if (path.startsWith(QLatin1String("/storage/v1/"))) return storageRoute(request, path.mid(12));
    if (path.startsWith(QLatin1String("/functions/v1/"))) {
      if (request.method != "POST") throw refusal(QStringLiteral("405"), QStringLiteral("Method not allowed"), 405);
      const QString rest = path.mid(14);
      // "/functions/v1/auth-otp/login" gives name "auth-otp" and sub "login"; further slashes stay
      // in sub.
      const QString name = rest.section(QLatin1Char('/'), 0, 0), sub = rest.section(QLatin1Char('/'), 1);
      // The session is optional here: the store gets the empty value and decides whether the
      // function may run without one.
      auto who = bearer(request, false);
      Payload body = request.body.isEmpty() ? Payload() : wire::jsonBody(request);
      int status = 200;
      Payload reply = store_.function(who, name, sub, body, &status, request.peer);
      return Answer{status, reply.toUtf8(), {}};
    }
    throw refusal(QStringLiteral("not_found"), QStringLiteral("No such endpoint"), 404);
  } catch (const BackendError& e) {
    return wire::errorAnswer(e);
  } catch (const std::exception& e) {
    // The exception's text goes to the log only; the client gets a general message.
    logLine("[backend] ", QStringLiteral("%1 %2 failed: %3").arg(QString::fromLatin1(request.method), path, QString::fromUtf8(e.what())));
    return Answer{500, wire::errorBody(QStringLiteral("500"), QStringLiteral("Internal error")), {}};
  }
}

// Catches BackendError itself so that refusals take the auth endpoints' own error form; other
// exceptions pass on to the catch in route.
BackendServer::Answer BackendServer::authRoute(const Request& request, const QString& path) {
  const QByteArray& method = request.method;
  try {
    if (path == QLatin1String("token") && method == "POST") {
      const QString grant = request.query.queryItemValue(QStringLiteral("grant_type"));
      Payload body = wire::jsonBody(request);
      // dispatch normally hands password sign-ins to startLogin, which hashes on a worker thread.
      // They come here when it declines, as when beginLogin refuses a locked-out account, and the
      // hash is then not moved off this thread.
      if (grant == QLatin1String("password"))
        return Answer{200, store_.passwordGrant(body.str(QStringLiteral("email")), body.str(QStringLiteral("password")), request.peer).toUtf8(), {}};
      if (grant == QLatin1String("refresh_token"))
        return Answer{200, store_.refreshGrant(body.str(QStringLiteral("refresh_token")), request.peer).toUtf8(), {}};
      throw refusal(QStringLiteral("unsupported_grant_type"), QStringLiteral("Unsupported grant type"), 400);
    }
    // Stands before the session check, so a caller who is not signed in also learns that codes are
    // disabled instead of getting a 401.
    if (path == QLatin1String("otp") || path == QLatin1String("verify"))
      throw refusal(QStringLiteral("otp_disabled"), QStringLiteral("One-time codes are not available on this backend"), 422);
    // The dereference relies on `required` being true: bearer then throws rather than return
    // nullopt.
    const Identity who = *bearer(request, true);
    if (path == QLatin1String("logout") && method == "POST") {
      // As the hosted service: without a scope every session of the user ends; "local"
      // ends only the one that asks.
      store_.logout(who, request.query.queryItemValue(QStringLiteral("scope")) != QLatin1String("local"));
      return Answer{204, {}, {}};
    }
    if (path == QLatin1String("user") && method == "GET")
      return Answer{200, store_.userJson(who.userId).toUtf8(), {}};
    if (path == QLatin1String("factors") && method == "POST") {
      Payload body = wire::jsonBody(request);
      if (body.str(QStringLiteral("factor_type")) != QLatin1String("totp"))
        throw refusal(QStringLiteral("validation_failed"), QStringLiteral("Only TOTP factors are supported"), 422);
      return Answer{200, store_.enrollTotp(who, body.str(QStringLiteral("issuer")), body.str(QStringLiteral("friendly_name"))).toUtf8(), {}};
    }
    if (path.startsWith(QLatin1String("factors/"))) {
      // "factors/abc/challenge" splits into three parts with the factor id at 1, "factors/abc"
      // into two. The exact sizes make longer paths fall through to the 404.
      const QStringList parts = path.split(QLatin1Char('/'));
      const QString factor = parts.value(1);
      if (parts.size() == 3 && parts[2] == QLatin1String("challenge") && method == "POST")
        return Answer{200, store_.challenge(who, factor, request.peer).toUtf8(), {}};
      if (parts.size() == 3 && parts[2] == QLatin1String("verify") && method == "POST") {
        Payload body = wire::jsonBody(request);
        return Answer{200, store_.verifyFactor(who, factor, body.str(QStringLiteral("challenge_id")), body.str(QStringLiteral("code"))).toUtf8(), {}};
      }
      if (parts.size() == 2 && method == "DELETE") {
        store_.unenroll(who, factor);
        Payload out;
        out.set(QStringLiteral("id"), factor);
        return Answer{200, out.toUtf8(), {}};
      }
    }
    throw refusal(QStringLiteral("not_found"), QStringLiteral("No such endpoint"), 404);
  } catch (const BackendError& e) {
    return wire::authError(e);
  }
}

BackendServer::Answer BackendServer::restRoute(const Request& request, const QString& path) {
  // Comes before the path and method checks, so without a session even an unknown endpoint answers
  // 401.
  const Identity who = *bearer(request, true);
  const QByteArray& method = request.method;
  const QString prefer = QString::fromUtf8(request.value("Prefer"));
  if (path.startsWith(QLatin1String("rpc/"))) {
    if (method != "POST") throw refusal(QStringLiteral("405"), QStringLiteral("Method not allowed"), 405);
    Payload args = request.body.isEmpty() ? Payload() : wire::jsonBody(request);
    return Answer{200, store_.rpc(who, path.mid(4), args).toUtf8(), {}};
  }
  // What is left is a single table name; a deeper path is no table.
  if (path.contains(QLatin1Char('/'))) throw refusal(QStringLiteral("not_found"), QStringLiteral("No such endpoint"), 404);
  const QUrlQuery query = request.query;
  if (method == "GET" || method == "HEAD") {
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Set by selectText to the rows returned. HEAD runs no select, so it stays 0 and the range
    // below becomes "*".
    qint64 shown = 0;
    if (method == "GET") {
      body = store_.selectText(who, path, query, &shown);
    }
    if (prefer.contains(QLatin1String("count=exact"))) {
      const qint64 total = store_.count(who, path, query);
      const int offset = query.queryItemValue(QStringLiteral("offset")).toInt();
      const QByteArray range = shown > 0 ? QByteArray::number(offset) + '-' + QByteArray::number(offset + shown - 1) : QByteArray("*");
      headers.push_back({"Content-Range", range + '/' + QByteArray::number(total)});
    }
    return Answer{200, body, headers};
  }
  if (method == "POST") {
    Payload rows = wire::jsonBody(request);
    const bool ignore = prefer.contains(QLatin1String("resolution=ignore-duplicates"));
    const QString onConflict = query.queryItemValue(QStringLiteral("on_conflict"));
    const QList<Payload> written = store_.upsert(who, path, rows, onConflict, ignore);
    // The written rows are sent back only on request; otherwise the 201 has an empty body.
    if (prefer.contains(QLatin1String("return=representation"))) {
      Json a = Json::array();
      for (const Payload& p : written) a.push_back(p.json());
      return Answer{201, QByteArray::fromStdString(a.dump()), {}};
    }
    return Answer{201, {}, {}};
  }
  throw refusal(QStringLiteral("405"), QStringLiteral("Method not allowed"), 405);
}

BackendServer::Answer BackendServer::storageRoute(const Request& request, const QString& path) {
  const QByteArray& method = request.method;
  // Only the first slash divides: "photos/a/b.png" gives bucket "photos" and key "a/b.png".
  auto split = [&](const QString& rest, QString* bucket, QString* key) {
    *bucket = rest.section(QLatin1Char('/'), 0, 0);
    *key = rest.section(QLatin1Char('/'), 1);
  };
  QString bucket, key;
  const QString token = request.query.queryItemValue(QStringLiteral("token"));
  if (path.startsWith(QLatin1String("object/upload/sign/"))) {
    split(path.mid(19), &bucket, &key);
    // The token tells the two uses of this path apart: a POST without one asks for a signed
    // address and needs a session, while the upload itself carries the token.
    if (method == "POST" && token.isEmpty()) {
      const Identity who = *bearer(request, true);
      Payload out;
      // The 11 characters dropped are "/storage/v1", the prefix route expects back in front of the
      // path.
      out.set(QStringLiteral("url"), store_.signUpload(who, bucket, key).mid(11));  // relative to /storage/v1
      return Answer{200, out.toUtf8(), {}};
    }
    if (method == "PUT" || method == "POST") {
      // No bearer is read for the upload: the token, checked against bucket, key and body size,
      // stands in for the session. This must precede the file work, as it also supplies the path.
      const QString file = store_.claimUpload(bucket, key, token, request.body.size());
      BackendStore::protectFolder(store_.storageDir());
      // QFile::open creates no missing folders, so the parent has to exist first.
      BackendStore::makeFolder(QFileInfo(file).absolutePath());
      QFile f(file);
      // A short write counts as a failure too, so a partly written object is not reported as
      // stored.
      if (!f.open(QIODevice::WriteOnly) || f.write(request.body) != request.body.size())
        throw refusal(QStringLiteral("500"), QStringLiteral("Could not store the object"), 500);
      BackendStore::protectFile(file);
      Payload out;
      out.set(QStringLiteral("Key"), bucket + QLatin1Char('/') + key);
      return Answer{200, out.toUtf8(), {}};
    }
  } else if (path.startsWith(QLatin1String("object/sign/"))) {
    split(path.mid(12), &bucket, &key);
    if (method == "POST") {
      const Identity who = *bearer(request, true);
      Payload body = wire::jsonBody(request);
      Payload out;
      out.set(QStringLiteral("signedURL"), store_.signDownload(who, bucket, key, int(body.i64(QStringLiteral("expiresIn")))).mid(11));
      return Answer{200, out.toUtf8(), {}};
    }
    if (method == "GET") {
      // As with uploads, the token replaces the session, and storageFile is asked before any file
      // is opened.
      QFile f(store_.storageFile(QStringLiteral("read"), bucket, key, token));
      if (!f.open(QIODevice::ReadOnly)) throw refusal(QStringLiteral("not_found"), QStringLiteral("Object not found"), 404);
      return Answer{200, f.readAll(), {{"Content-Type", "application/octet-stream"}}};
    }
  }
  // Known paths with another method also end here, as 404 rather than 405.
  throw refusal(QStringLiteral("not_found"), QStringLiteral("No such endpoint"), 404);
}

}  // namespace qirvane::localbackend
