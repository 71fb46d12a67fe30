// The local backend answers the owner's storage figure ("storage_usage") and the
// suggestion sheet ("feature-suggestion") as the app calls them and reads their answers.
#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>

#include <memory>

#include "features/more/more_entries.h"
#include "local_backend_fixture.h"

namespace qirvane {
namespace {

using test::await;

// Adds to the shared backend fixture a raw HTTP upload and a storage read that gives an empty
// optional instead of throwing, so the tests can assert on both.
class StorageAndIdeasTest : public test::LocalBackendTest {
 protected:
  // Stores an object of the business through a signed upload address, as the photo queue does.
  int upload(HttpBackendClient& c, const QString& path, const QByteArray& bytes) {
    const QString url = await(c.signedUploadUrl(QStringLiteral("photos"), path));
    QNetworkRequest req{QUrl(url)};
    req.setRawHeader("apikey", "test-public-key");
    // The event loop does not run between this send and the spy below, so the finished signal
    // cannot be missed. The pointer frees the reply on return, before its parent manager goes.
    std::unique_ptr<QNetworkReply> r(nam.sendCustomRequest(req, "PUT", bytes));
    QSignalSpy done(r.get(), &QNetworkReply::finished);
    done.wait(5000);
    // If the wait times out there is no status attribute and toInt() gives 0, so a caller
    // expecting 200 fails.
    return r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  }
  std::optional<StorageUsage> usage(HttpBackendClient& c, const QString& biz) {
    try {
      return storageUsageFromReply(await(c.rpc(QStringLiteral("storage_usage"), Payload().set("b", biz))).toUtf8());
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  QNetworkAccessManager nam;
};

TEST_F(StorageAndIdeasTest, TheOwnerReadsItsBusinesssStorage) {
  const std::optional<StorageUsage> empty = usage(*a, QStringLiteral("biz-a"));
  // An empty optional must stop the test here, because the next lines read through it.
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->used, 0);
  EXPECT_GT(empty->limit, 0) << "the free space of the backend's disk";
  ASSERT_EQ(upload(*a, QStringLiteral("biz/biz-a/p1.jpg"), QByteArray(3000, 'x')), 200);
  ASSERT_EQ(upload(*a, QStringLiteral("biz/biz-a/p2.jpg"), QByteArray(500, 'y')), 200);
  ASSERT_EQ(upload(*b, QStringLiteral("biz/biz-b/p3.jpg"), QByteArray(7000, 'z')), 200);
  const std::optional<StorageUsage> used = usage(*a, QStringLiteral("biz-a"));
  ASSERT_TRUE(used);
  // 3000 + 500 = 3500. Had the 7000 bytes of biz-b been counted too, this would read 10500.
  EXPECT_EQ(used->used, 3500) << "its own objects only";
  EXPECT_GE(used->limit, used->used);
  EXPECT_EQ(usage(*b, QStringLiteral("biz-b"))->used, 7000);
  // Another owner's business, and no business, are refused (the tile stays away).
  EXPECT_EQ(failure(b->rpc(QStringLiteral("storage_usage"), Payload().set("b", "biz-a"))), QStringLiteral("42501"));
  EXPECT_EQ(failure(a->rpc(QStringLiteral("storage_usage"), Payload().set("b", ""))), QStringLiteral("42501"));
}

TEST_F(StorageAndIdeasTest, ASuggestionIsTakenAsTheSheetSendsIt) {
  // Returns the call without awaiting it, so each use picks await() for the answer or failure()
  // for the error code.
  auto send = [&](const QString& text, const char* category) {
    Payload body;
    body.set(QStringLiteral("text"), text).set(QStringLiteral("category"), category).set(QStringLiteral("name"), "")
        .set(QStringLiteral("email"), "a@shop.test").set(QStringLiteral("phone"), "").set(QStringLiteral("business"), "Shop biz-a")
        .set(QStringLiteral("platform"), "desktop").set(QStringLiteral("version"), "1.0+1");
    return a->invokeFunction(QStringLiteral("feature-suggestion"), QString(), body);
  };
  const Payload answer = await(send(QStringLiteral("Print a weekly summary"), "feature"));
  EXPECT_EQ(answer.json().value("ok", false), true) << answer.toUtf8().toStdString();
  // The fallback is the opposite of the expected value, so an answer without this key fails too.
  EXPECT_EQ(answer.json().value("replied", true), false) << "nobody is e-mailed";
  auto s = store->db().prepare(QStringLiteral("SELECT user_id, category, json_extract(body, '$.text') FROM feature_suggestions"));
  ASSERT_TRUE(s->step());
  // The sent body carries no user id, so the stored one has to come from the caller's session.
  EXPECT_EQ(s->text(0), ownerA);
  EXPECT_EQ(s->text(1), QStringLiteral("feature"));
  EXPECT_EQ(s->text(2), QStringLiteral("Print a weekly summary"));
  // Ends the read before the later sends write to the same database.
  s->reset();
  // What the sheet never sends is refused.
  EXPECT_EQ(failure(send(QStringLiteral("  abc "), "feature")), QStringLiteral("bad_request"));
  EXPECT_EQ(failure(send(QStringLiteral("A fine idea"), "wish")), QStringLiteral("bad_request"));
  EXPECT_EQ(failure(send(QString(1001, QLatin1Char('x')), "other")), QStringLiteral("bad_request"));
  // A user sends ten an hour.
  for (int i = 1; i < 10; ++i) EXPECT_EQ(failure(send(QStringLiteral("Idea number %1").arg(i), "improve")), QString()) << i;
  // One suggestion above and nine in the loop make ten accepted, so this is the eleventh. The
  // three refused ones use up nothing, or the loop would have been stopped at its seventh.
  EXPECT_EQ(failure(send(QStringLiteral("One idea too many"), "improve")), QStringLiteral("too_many_requests"));
}

}  // namespace
}  // namespace qirvane
