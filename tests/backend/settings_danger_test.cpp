// The owner's account operations of the local backend ("account-danger") and the
// recovery e-mail check, in-process: codes go through the store's code sender, every
// operation needs the owner's mailed code, business operations the business's owner.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <QUrlQuery>

#include "localbackend/backend_store.h"

namespace qirvane {
namespace {

using localbackend::BackendStore;
using localbackend::Identity;

// Drives a fresh store on a temporary database with direct calls, no HTTP in between, and checks
// both the answers and the rows left behind. SetUp makes two owners with three businesses, then
// each test asks for a code, reads it from the fields the sender callback fills, and hands it back
// with the operation. Codes are bound to an owner and a purpose, so a test has to mail one for the
// same purpose before the operation it wants to see succeed. Results are judged by the status and
// error pair from call() and by row counts taken straight from the database.
class DangerFunctionTest : public ::testing::Test {
 protected:
  // Leaves three businesses, two of a and one of b, each with one party and one tag. The row
  // counts in the tests start from these numbers, so a row added here changes them.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    localbackend::StoreOptions o;
    // A small count keeps password hashing short; SetUp alone creates two logins for each test.
    o.hashIterations = 1000;
    // Runs inside the store call that issues the code, so lastCode and lastAddress are already set
    // when that call returns.
    o.sendCode = [this](const QString& address, const QString& purpose, const QString& code) {
      mailed[address + QLatin1Char('|') + purpose] = code;
      lastCode = code;
      lastAddress = address;
    };
    store = std::make_unique<BackendStore>(dir.filePath(QStringLiteral("b.sqlite")), o);
    a = owner(QStringLiteral("a@shop.test"));
    b = owner(QStringLiteral("b@shop.test"));
    for (const auto& [who, biz] : {std::pair{a, QStringLiteral("biz-a")}, std::pair{a, QStringLiteral("biz-a2")},
                                   std::pair{b, QStringLiteral("biz-b")}}) {
      Payload row;
      row.set(QStringLiteral("id"), biz).set(QStringLiteral("owner_id"), who.userId).set(QStringLiteral("name"), biz);
      store->upsert(who, QStringLiteral("businesses"), Payload(Payload::Json::array({row.json()})), {}, false);
      // One table of each sort: a business reset empties parties but keeps tags. Row ids join
      // table and business, as in "parties-biz-a", which the tombstone check looks up later.
      for (const char* table : {"parties", "tags"}) {
        Payload r;
        r.set(QStringLiteral("id"), QStringLiteral("%1-%2").arg(QLatin1String(table), biz)).set(QStringLiteral("business_id"), biz);
        r.set(QStringLiteral("name"), "x");
        if (QLatin1String(table) == QLatin1String("parties")) r.set(QStringLiteral("kind"), "customer").set(QStringLiteral("opening_balance_paisa"), 0);
        store->upsert(who, QString::fromLatin1(table), Payload(Payload::Json::array({r.json()})), {}, false);
      }
    }
  }
  // Builds the identity by hand instead of signing in. The login itself is real, so passwordGrant
  // accepts "password-1" for it.
  Identity owner(const QString& email) {
    Identity who;
    who.userId = store->createOwner(email, QStringLiteral("password-1"));
    who.sessionId = QStringLiteral("s-") + email;
    who.kind = QStringLiteral("owner");
    return who;
  }
  // Returns the status with the error text, which is empty on success. An accepted operation
  // therefore compares equal to (200, QString()).
  std::pair<int, QString> call(const Identity& who, const QString& op, const Payload& body) {
    int status = 0;
    const Payload reply = store->function(who, QStringLiteral("account-danger"), op, body, &status);
    return {status, reply.str(QStringLiteral("error"))};
  }
  // Mails the owner a first code for the purpose and answers it.
  QString firstCode(const Identity& who, const QString& purpose) {
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    // If the request is refused, the return below hands back whatever code was mailed before, or
    // an empty string.
    EXPECT_EQ(call(who, QStringLiteral("send-otp"), Payload().set(QStringLiteral("purpose"), purpose)).first, 200);
    return lastCode;
  }
  // Counts across all owners, since it reads the table directly and not through select(). The
  // default condition "1" is true for each row. Both arguments are pasted into the SQL as text, so
  // pass only literals written in the tests.
  qint64 rows(const QString& table, const QString& where = QStringLiteral("1")) {
    auto s = store->db().prepare(QStringLiteral("SELECT count(*) FROM \"rest_%1\" WHERE %2").arg(table, where));
    s->step();
    const qint64 n = s->i64(0);
    // Ends the read. A SQLite statement left standing on its row keeps the read transaction open.
    s->reset();
    return n;
  }

  // Declared before the store so that it is destroyed after it: the database is released before
  // its folder is removed.
  QTemporaryDir dir;
  std::unique_ptr<BackendStore> store;
  Identity a, b;
  QHash<QString, QString> mailed;
  // Each new mail overwrites these. A test that needs two codes must copy the first before the
  // second is sent.
  QString lastCode, lastAddress;
};

// An owner made on the command line has a profile row, which the owner's devices read
// (the name on the More page and the personal profile, the e-mail there).
TEST_F(DangerFunctionTest, ANewOwnerHasAProfileRow) {
  Identity who;
  who.userId = store->createOwner(QStringLiteral("named@shop.test"), QStringLiteral("password-1"), QStringLiteral("0300 2222222"),
                                  QStringLiteral(" Asad Khan "));
  who.sessionId = QStringLiteral("s-named");
  who.kind = QStringLiteral("owner");
  // The query carries no filter and SetUp made two more owners, so a single row here also shows
  // that the select is limited to the caller's own profile.
  const QList<Payload> mine = store->select(who, QStringLiteral("profiles"), QUrlQuery());
  ASSERT_EQ(mine.size(), 1);
  EXPECT_EQ(mine[0].str(QStringLiteral("user_id")), who.userId);
  // The name was given with a space at each end and is stored trimmed.
  EXPECT_EQ(mine[0].str(QStringLiteral("full_name")), QStringLiteral("Asad Khan"));
  EXPECT_EQ(mine[0].str(QStringLiteral("email")), QStringLiteral("named@shop.test"));
  EXPECT_EQ(mine[0].str(QStringLiteral("phone")), QStringLiteral("0300 2222222"));
}

// The one delete_business code stays outstanding through all the refusals and is spent only by the
// deletion at the end.
TEST_F(DangerFunctionTest, CodesGoToTheOwnersLoginAndRefusalsChangeNothing) {
  const QString code = firstCode(a, QStringLiteral("delete_business"));
  EXPECT_EQ(lastAddress, QStringLiteral("a@shop.test"));
  EXPECT_EQ(code.size(), 6);
  // Must differ from the mailed code, which could itself be "000000"; in that case "111111" is
  // used.
  const QString wrong = code == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
  const struct {
    const char* what;
    Identity who;
    const char* op;
    Payload body;
    int status;
    const char* error;
  } cases[] = {
      {"unknown purpose", a, "send-otp", Payload().set(QStringLiteral("purpose"), "anything"), 400, "bad_request"},
      {"another owner's business", b, "delete-business", Payload().set(QStringLiteral("business_id"), "biz-a").set(QStringLiteral("code"), code), 403, "not_owner"},
      {"a code for another purpose", a, "reset-business", Payload().set(QStringLiteral("business_id"), "biz-a").set(QStringLiteral("code"), code), 400, "no_code"},
      {"a wrong code", a, "delete-business", Payload().set(QStringLiteral("business_id"), "biz-a").set(QStringLiteral("code"), wrong), 400, "wrong_code"},
      {"no code", a, "delete-account", Payload(), 400, "bad_request"},
      {"unknown operation", a, "drop-everything", Payload(), 404, "not_found"},
  };
  // The cases run in order on one store. Owner b gets not_owner even with a's valid code, so
  // ownership is settled before the code is looked at. The reset gets no_code because the
  // outstanding code was mailed for delete_business.
  for (const auto& c : cases) {
    const auto [status, error] = call(c.who, QString::fromLatin1(c.op), c.body);
    EXPECT_EQ(status, c.status) << c.what;
    EXPECT_EQ(error, QString::fromLatin1(c.error)) << c.what;
  }
  EXPECT_EQ(rows(QStringLiteral("businesses")), 3);
  EXPECT_EQ(rows(QStringLiteral("parties")), 3);
  // The right code still works after one wrong try, once.
  const Payload del = Payload().set(QStringLiteral("business_id"), "biz-a").set(QStringLiteral("code"), code);
  // The purpose is spelled delete_business and the operation delete-business; the two are separate
  // strings.
  EXPECT_EQ(call(a, QStringLiteral("delete-business"), del).first, 200);
  EXPECT_EQ(call(a, QStringLiteral("verify-otp"), Payload().set(QStringLiteral("purpose"), "delete_business").set(QStringLiteral("code"), code)).second,
            QStringLiteral("no_code"));
  // A staff or customer login never reaches the operations.
  EXPECT_EQ(BackendStore::callRefusal(Identity{QStringLiteral("s"), QStringLiteral("x"), QStringLiteral("aal1"), QStringLiteral("staff")},
                                      QStringLiteral("function"), QStringLiteral("account-danger/delete-account"))
                ->status(),
            403);
}

TEST_F(DangerFunctionTest, ResetKeepsTheSetUpDeleteRemovesTheBusinessBothLeaveTombstones) {
  // firstCode runs while the body is being built, so the code is mailed before the reset is asked
  // for.
  EXPECT_EQ(call(a, QStringLiteral("reset-business"),
                 Payload().set(QStringLiteral("business_id"), "biz-a").set(QStringLiteral("code"), firstCode(a, QStringLiteral("reset_business")))),
            std::make_pair(200, QString()));
  EXPECT_EQ(rows(QStringLiteral("parties"), QStringLiteral("business_id = 'biz-a'")), 0);
  EXPECT_EQ(rows(QStringLiteral("tags"), QStringLiteral("business_id = 'biz-a'")), 1);
  EXPECT_EQ(rows(QStringLiteral("businesses"), QStringLiteral("row_id = 'biz-a'")), 1);
  // The tombstone keeps the removed row's id inside its JSON body, not in a column of its own,
  // hence json_extract.
  EXPECT_EQ(rows(QStringLiteral("deleted_rows"), QStringLiteral("json_extract(body, '$.row_id') = 'parties-biz-a'")), 1);

  // Deleting needs a new code: the earlier one was for reset_business and cannot serve here.
  EXPECT_EQ(call(a, QStringLiteral("delete-business"),
                 Payload().set(QStringLiteral("business_id"), "biz-a").set(QStringLiteral("code"), firstCode(a, QStringLiteral("delete_business")))),
            std::make_pair(200, QString()));
  EXPECT_EQ(rows(QStringLiteral("businesses"), QStringLiteral("row_id = 'biz-a'")), 0);
  EXPECT_EQ(rows(QStringLiteral("tags"), QStringLiteral("business_id = 'biz-a'")), 0);
  EXPECT_EQ(rows(QStringLiteral("deleted_rows"), QStringLiteral("json_extract(body, '$.table_name') = 'businesses'")), 1);
  // The owner's other business and the other owner's are untouched.
  EXPECT_EQ(rows(QStringLiteral("parties"), QStringLiteral("business_id IN ('biz-a2', 'biz-b')")), 2);
}

// The first code goes to the current login and permits the start; the start then mails a second
// code to the new address, and only that one commits the change.
TEST_F(DangerFunctionTest, EmailChangeNeedsBothCodesAndTheNewAddressSignsIn) {
  const auto start = [&](const QString& email, const QString& code) {
    return call(a, QStringLiteral("change-email-start"), Payload().set(QStringLiteral("new_email"), email).set(QStringLiteral("code"), code));
  };
  const QString first = firstCode(a, QStringLiteral("change_email"));
  // Same address apart from case, so it counts as unchanged. This refusal and the next two leave
  // the code unspent, which is why the fourth start succeeds with it.
  EXPECT_EQ(start(QStringLiteral("A@shop.test"), first).second, QStringLiteral("same_email"));
  EXPECT_EQ(start(QStringLiteral("b@shop.test"), first).second, QStringLiteral("account_exists"));
  EXPECT_EQ(start(QStringLiteral("not-an-address"), first).second, QStringLiteral("bad_email"));
  EXPECT_EQ(start(QStringLiteral(" New@Mail.test "), first), std::make_pair(200, QString()));
  EXPECT_EQ(lastAddress, QStringLiteral("new@mail.test"));
  const QString second = lastCode;
  // The second code belongs to this owner: another owner cannot commit with it.
  const Payload commit = Payload().set(QStringLiteral("new_email"), "new@mail.test").set(QStringLiteral("code"), second);
  // The refused try by b does not use up the code, as a commits with the same one next.
  EXPECT_EQ(call(b, QStringLiteral("change-email-commit"), commit).second, QStringLiteral("no_code"));
  EXPECT_EQ(call(a, QStringLiteral("change-email-commit"), commit), std::make_pair(200, QString()));
  // Only the address changes: the old password works with the new address, and the old address no
  // longer signs in.
  EXPECT_NO_THROW(store->passwordGrant(QStringLiteral("new@mail.test"), QStringLiteral("password-1")));
  EXPECT_ANY_THROW(store->passwordGrant(QStringLiteral("a@shop.test"), QStringLiteral("password-1")));
}

TEST_F(DangerFunctionTest, AccountDeletionRemovesTheLoginAndEveryOwnedBusiness) {
  EXPECT_EQ(call(a, QStringLiteral("delete-account"), Payload().set(QStringLiteral("code"), firstCode(a, QStringLiteral("delete_account")))),
            std::make_pair(200, QString()));
  EXPECT_ANY_THROW(store->passwordGrant(QStringLiteral("a@shop.test"), QStringLiteral("password-1")));
  // Of the three businesses both of a's are gone, leaving biz-b and its one party.
  EXPECT_EQ(rows(QStringLiteral("businesses")), 1);
  EXPECT_EQ(rows(QStringLiteral("parties")), 1);
  EXPECT_NO_THROW(store->passwordGrant(QStringLiteral("b@shop.test"), QStringLiteral("password-1")));
  // The address is free for a new account.
  EXPECT_NO_THROW(store->createOwner(QStringLiteral("a@shop.test"), QStringLiteral("password-2")));
}

// These calls carry no identity, so the code is tied to the e-mail address instead of a signed-in
// owner.
TEST_F(DangerFunctionTest, RecoveryAddressCheckSpendsTheMailedCode) {
  int status = 0;
  const auto verify = [&](const QString& action, const Payload& body) {
    // Cleared before each call, so that a 200 left by an earlier one cannot satisfy a later check.
    status = 0;
    const Payload r = store->function(std::nullopt, QStringLiteral("auth-otp"), action, body, &status, QStringLiteral("10.0.0.9"));
    return r.str(QStringLiteral("error"));
  };
  // Asked for in mixed case and checked below in lower case: both forms reach the same code.
  EXPECT_EQ(verify(QStringLiteral("send-verify-email"), Payload().set(QStringLiteral("email"), "Me@Mail.test")), QString());
  EXPECT_EQ(lastAddress, QStringLiteral("me@mail.test"));
  const QString code = lastCode;
  const QString wrong = code == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
  EXPECT_EQ(verify(QStringLiteral("check-verify-email"), Payload().set(QStringLiteral("email"), "me@mail.test").set(QStringLiteral("code"), wrong)),
            QStringLiteral("wrong_code"));
  // The wrong try above did not cancel the code. This success spends it, so the repeat below gets
  // no_code.
  EXPECT_EQ(verify(QStringLiteral("check-verify-email"), Payload().set(QStringLiteral("email"), "me@mail.test").set(QStringLiteral("code"), code)),
            QString());
  EXPECT_EQ(status, 200);
  EXPECT_EQ(verify(QStringLiteral("check-verify-email"), Payload().set(QStringLiteral("email"), "me@mail.test").set(QStringLiteral("code"), code)),
            QStringLiteral("no_code"));
}

}  // namespace
}  // namespace qirvane
