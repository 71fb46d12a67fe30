/*
 * Drives DangerService against a SQLite file holding one business and a scripted backend. A test
 * signs in or stays signed out, scripts the backend functions it needs, and compares the code of
 * the DangerException that comes back. The row count of businesses then tells whether the local
 * copy outlived the call.
 */
#include <gtest/gtest.h>

#include "core/account/danger_service.h"
#include "core/db/app_db.h"
#include "support/await.h"
#include "support/fake_backend_client.h"
#include "support/test_env.h"

namespace qirvane {
namespace {

class DangerServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db = AppDb::openFile(test::testDir() + QStringLiteral("/d.sqlite"), QStringLiteral("d"));
    // The row counts in the tests start from this single row: 1 means local data was kept, 0 that
    // it was cleared.
    db->connection().exec(QStringLiteral(
        "INSERT INTO businesses (id, name, owner_id, created_at, updated_at) VALUES ('b1', 'Shop', 'A', 0, 0)"));
  }
  void signIn() {
    BackendSession s;
    s.accessToken = QStringLiteral("at");
    s.user.id = QStringLiteral("A");
    backend.restoreSession(s);
  }
  // Awaits the task and returns the code its DangerException carries, or "(none)" when it ends
  // normally, so an unexpected success shows up as a mismatch. Other exception types are not
  // caught and fail the test.
  template <typename T>
  QString errorOf(QCoro::Task<T> task) {
    try {
      test::await(std::move(task));
    } catch (const DangerException& e) {
      return e.error();
    }
    return QStringLiteral("(none)");
  }
  std::unique_ptr<AppDb> db;
  test::FakeBackendClient backend;
};

TEST_F(DangerServiceTest, NoSessionSendsNothing) {
  DangerService danger(*db, &backend);
  EXPECT_EQ(errorOf(danger.sendOtp(QStringLiteral("delete_account"))), QStringLiteral("unauthorized"));
  EXPECT_EQ(errorOf(danger.deleteBusiness(QStringLiteral("b1"), QStringLiteral("123456"))), QStringLiteral("unauthorized"));
  // Zero requests shows that the refusal came from the service itself, before anything was sent.
  EXPECT_EQ(backend.requestCount(), 0);
  EXPECT_EQ(db->localRowCount(QStringLiteral("businesses")), 1);
}

TEST_F(DangerServiceTest, RefusalsKeepLocalDataAndSuccessClearsIt) {
  signIn();
  Payload seen;
  backend.setFunction(QStringLiteral("account-danger/send-otp"), [&](const Payload& body) {
    seen = body;
    return Payload();
  });
  backend.setFunction(QStringLiteral("account-danger/delete-business"), [&](const Payload& body) -> Payload {
    if (body.str(QStringLiteral("code")) != QStringLiteral("111111"))
      throw BackendError(QStringLiteral("bad_code"), QString(), 403, Payload().set(QStringLiteral("error"), "bad_code"));
    return Payload().set(QStringLiteral("ok"), true);
  });
  backend.setFunction(QStringLiteral("account-danger/reset-business"), [](const Payload&) -> Payload {
    throw BackendError(QStringLiteral("500"), QString(), 500, Payload());
  });
  DangerService danger(*db, &backend);
  EXPECT_EQ(test::await(danger.sendOtp(QStringLiteral("delete_business"))), Payload());
  EXPECT_EQ(seen.str(QStringLiteral("purpose")), QStringLiteral("delete_business"));
  // A code the backend names, here bad_code, reaches the caller unchanged, while the bare 500
  // scripted for reset-business becomes server_error.
  EXPECT_EQ(errorOf(danger.deleteBusiness(QStringLiteral("b1"), QStringLiteral("000000"))), QStringLiteral("bad_code"));
  EXPECT_EQ(db->localRowCount(QStringLiteral("businesses")), 1);
  EXPECT_EQ(errorOf(danger.resetBusiness(QStringLiteral("b1"), QStringLiteral("000000"))), QStringLiteral("server_error"));
  EXPECT_EQ(errorOf(danger.verifyOtp(QStringLiteral("x"), QStringLiteral("1"))), QStringLiteral("server_error"));  // unknown op: 404
  test::await(danger.deleteBusiness(QStringLiteral("b1"), QStringLiteral("111111")));
  EXPECT_EQ(db->localRowCount(QStringLiteral("businesses")), 0);
}

TEST_F(DangerServiceTest, TransportFailuresAreNetwork) {
  signIn();
  // Three different transport codes must all reach the caller as the single code network; each
  // pass replaces the function scripted by the one before.
  for (const char* code : {"network", "timeout", "cancelled"}) {
    backend.setFunction(QStringLiteral("account-danger/send-otp"),
                        [code](const Payload&) -> Payload { throw AppError::withCode(QString::fromUtf8(code)); });
    DangerService danger(*db, &backend);
    EXPECT_EQ(errorOf(danger.sendOtp(QStringLiteral("x"))), QStringLiteral("network")) << code;
  }
}

}  // namespace
}  // namespace qirvane
