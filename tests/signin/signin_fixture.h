#pragma once
// A local backend in-process with one owner ("a@shop.test", phone "0300 1111111"),
// codes answered in the reply, and an HTTP client installed as the process's backend
// client, which the sign-in service uses.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QTemporaryDir>

#include <memory>

#include "core/auth/auth_service.h"
#include "core/backend/http_backend_client.h"
#include "core/providers/shared_providers.h"
#include "localbackend/backend_server.h"
#include "localbackend/backend_store.h"
#include "support/await.h"

namespace qirvane::test {

// The code of the failure the task ends with ("" on success, "<other>" for a failure
// that is not a sign-in flow failure).
template <typename T>
QString flowCode(QCoro::Task<T> task, int timeoutMs = 10000) {
  try {
    await(std::move(task), timeoutMs);
  } catch (const AuthFlowException& e) {
    return e.code();
  } catch (const std::exception&) {
    return QStringLiteral("<other>");
  }
  return {};
}

class SigninBackend : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    localbackend::StoreOptions o;
    o.hashIterations = 1000;
    o.revealCodes = true;
    o.qrSeconds = qrSeconds;
    store = std::make_unique<localbackend::BackendStore>(dir.filePath(QStringLiteral("backend.sqlite")), o);
    server = std::make_unique<localbackend::BackendServer>(*store, QByteArray("test-public-key"));
    ASSERT_NE(server->start(0), 0);
    owner = store->createOwner(QStringLiteral("a@shop.test"), QStringLiteral("password-a"), QStringLiteral("0300 1111111"));
    client = makeClient(QStringLiteral("desk"));
    setBackendClient(client.get());
    auth = std::make_unique<AuthService>();
  }
  void TearDown() override {
    auth.reset();
    setBackendClient(nullptr);
  }

  std::unique_ptr<HttpBackendClient> makeClient(const QString& name) {
    BackendSettings s;
    s.baseUrl = QUrl(server->baseUrl());
    s.apiKey = "test-public-key";
    s.sessionFile = dir.filePath(name + QStringLiteral("-session.json"));
    return std::make_unique<HttpBackendClient>(s);
  }
  // Gives the owner a recovery address and a backup PIN, as the settings screen does.
  void setRecovery(const QString& address, const QString& pin) {
    auto phone = makeClient(QStringLiteral("phone"));
    await(phone->signInWithPassword(QStringLiteral("a@shop.test"), QStringLiteral("password-a")), kSlowStepMs);
    Payload p;
    p.set(QStringLiteral("user_id"), owner).set(QStringLiteral("full_name"), QStringLiteral("Ali"));
    p.set(QStringLiteral("recovery_email"), address);
    p.set(QStringLiteral("backup_pin_hash"),
          QString::fromLatin1(QCryptographicHash::hash((QStringLiteral("tamrick.sealed.cod.q8:") + pin).toUtf8(),
                                                       QCryptographicHash::Sha256)
                                  .toHex()));
    UpsertOptions u;
    u.onConflict = QStringLiteral("user_id");
    await(phone->upsert(QStringLiteral("profiles"), {p}, u), kSlowStepMs);
  }
  QString signedInEmail() const {
    const auto s = client->currentSession();
    return s ? s->user.email : QString();
  }

  // How long a step against the backend may take before a test gives up on it (a
  // loaded machine under sanitizers is many times slower than one at rest).
  static constexpr int kSlowStepMs = 60000;
  int qrSeconds = 120;
  QTemporaryDir dir;
  std::unique_ptr<localbackend::BackendStore> store;
  std::unique_ptr<localbackend::BackendServer> server;
  std::unique_ptr<HttpBackendClient> client;
  std::unique_ptr<AuthService> auth;
  QString owner;
};

}  // namespace qirvane::test
