// The local backend through the HTTP client on loopback: sign-in and refresh
// rotation, stamped upserts and keyset reads, the membership rule, bad input,
// procedures and functions, two-factor, realtime, storage and scripted faults.
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <qcoro/qcoronetworkreply.h>

#include "local_backend_fixture.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::await;
using test::LocalBackendTest;

// The copy under the same name as a starts from a's stored session, so two clients end up holding
// one refresh token. a refreshes first and rotates it, which leaves the copy with a spent token,
// and the copy's own refresh then has to end the session for both.
TEST_F(LocalBackendTest, RefreshTokensRotateAndAReusedOneEndsTheSession) {
  const BackendSession first = *a->currentSession();
  EXPECT_EQ(first.user.email, QStringLiteral("a@shop.test"));
  // The session is readable at once by a client started later (boot).
  auto reborn = client(QStringLiteral("a"));
  ASSERT_TRUE(reborn->currentSession().has_value());
  EXPECT_EQ(reborn->latestAuthState().event, AuthEvent::initialSession);
  // Its refresh token comes from the token store a moment later.
  ASSERT_TRUE(test::waitFor([&] { return reborn->currentSession() && !reborn->currentSession()->refreshToken.isEmpty(); }, 10000));
  // Both clients must hold the same token at this point. If the copy were still waiting for the
  // token store, its later refresh would not be a reuse and the rest of the test would prove
  // nothing.
  EXPECT_EQ(reborn->currentSession()->refreshToken, first.refreshToken);

  QList<AuthEvent> events;
  QObject ctx;
  // Registering reports the present state: signedIn arrives first in the list although a signed in
  // before the listener existed. The lambda writes to events by reference, so events is declared
  // before ctx and outlives it.
  a->listenAuthState(&ctx, [&](const AuthState& s) { events << s.event; });
  const BackendSession second = await(a->refreshSession());
  EXPECT_NE(second.refreshToken, first.refreshToken);
  EXPECT_EQ(events, (QList<AuthEvent>{AuthEvent::signedIn, AuthEvent::tokenRefreshed}));

  // The copy still holds the rotated token: using it again ends the session.
  EXPECT_EQ(failure(reborn->refreshSession()), QStringLiteral("refresh_token_already_used"));
  EXPECT_FALSE(reborn->currentSession().has_value());
  // a holds the newer tokens and did nothing wrong, yet its access token is refused too, because
  // the reuse ends the session itself and not just the copy's hold on it.
  EXPECT_EQ(failure(a->select(query(QStringLiteral("parties")))), QStringLiteral("401"));
  // a's refresh token was never spent, so the answer is that the session is missing and not that
  // the token was already used.
  EXPECT_EQ(failure(a->refreshSession()), QStringLiteral("session_not_found"));

  EXPECT_EQ(failure(b->signInWithPassword(QStringLiteral("b@shop.test"), QStringLiteral("wrong"))), QStringLiteral("invalid_credentials"));
  // The token is copied out before signing out, since currentSession() is empty afterwards and the
  // check against the store needs it.
  const QByteArray bToken = b->currentSession()->accessToken.toUtf8();
  await(b->signOut());
  EXPECT_FALSE(b->currentSession().has_value());
  EXPECT_EQ(b->latestAuthState().event, AuthEvent::signedOut);
  EXPECT_THROW(store->authenticate(bToken), BackendError);  // ended at the backend too

  // The command line's password reset ends the account's sessions.
  await(b->signInWithPassword(QStringLiteral("b@shop.test"), QStringLiteral("password-b")));
  store->setPassword(QStringLiteral("b@shop.test"), QStringLiteral("password-b2"));
  // The client was told nothing and still sends its access token. The refusal comes from the
  // backend, which checks the session on the request.
  EXPECT_EQ(failure(b->select(query(QStringLiteral("parties")))), QStringLiteral("401"));
  await(b->signInWithPassword(QStringLiteral("b@shop.test"), QStringLiteral("password-b2")));
}

// Three requests that each refreshed with the same token would count as reuse and end the session,
// as the rotation test shows. They must therefore wait for one shared refresh and go on with its
// result.
TEST_F(LocalBackendTest, RequestsStartedTogetherShareOneRefresh) {
  a->setRefreshMargin(24 * 3600);  // every request finds the token about to expire
  const QString before = a->currentSession()->refreshToken;
  // The three tasks are started before the first is awaited, so they meet the expiring token
  // together. Awaiting them one at a time would let a refresh finish before the next request
  // began, and sharing would go untested.
  auto t1 = a->select(query(QStringLiteral("parties")));
  auto t2 = a->count(query(QStringLiteral("parties")));
  auto t3 = a->select(query(QStringLiteral("businesses")));
  await(std::move(t1));
  await(std::move(t2));
  EXPECT_EQ(await(std::move(t3)).size(), 1);
  EXPECT_NE(a->currentSession()->refreshToken, before);
  // With the margin back at 60 seconds the last count uses the token it has instead of refreshing
  // again, so its success shows that the shared refresh left a working session.
  a->setRefreshMargin(60);
  EXPECT_EQ(await(a->count(query(QStringLiteral("businesses")))), 1);  // the session lives on
}

TEST_F(LocalBackendTest, UpsertsAreStampedMergedAndReadBackByKeyset) {
  QList<Payload> rows;
  // Ids are padded to three digits, so i = 5 gives "p005" and text order equals number order. The
  // gte filter on "p050" further down depends on that.
  for (int i = 0; i < 60; ++i) rows << party(QStringLiteral("p%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("biz-a"), QStringLiteral("Name %1").arg(i));
  // mid() stops at the end of the list, so the 60 rows go out in chunks of 25, 25 and 10.
  for (int i = 0; i < rows.size(); i += 25) await(a->upsert(QStringLiteral("parties"), rows.mid(i, 25)));

  // Merge: a partial row changes only its own columns.
  Payload partial;
  // No name is sent here. A write that replaced the whole row would lose "Name 5", which is
  // checked after the paging.
  partial.set(QStringLiteral("id"), "p005").set(QStringLiteral("business_id"), "biz-a").set(QStringLiteral("address"), "Main road");
  await(a->upsert(QStringLiteral("parties"), {partial}));
  // Ignore-duplicates leaves the stored row alone.
  await(a->upsert(QStringLiteral("parties"), {party(QStringLiteral("p006"), QStringLiteral("biz-a"), QStringLiteral("Changed"))},
                  UpsertOptions{QStringLiteral("id"), true, false}));

  QStringList seen;
  std::optional<KeysetAfter> after;
  QString lastStamp;
  // The bound of ten pages keeps a cursor that fails to advance from looping forever. The 60 rows
  // need three pages: 25, 25 and 10, and the short third one ends the loop.
  for (int page = 0; page < 10; ++page) {
    TableQuery q = query(QStringLiteral("parties"));
    q.filters = {RowFilter::in(QStringLiteral("business_id"), {QStringLiteral("biz-a")})};
    // The filter is gte and not gt because rows written together may share a stamp. If a page ends
    // at stamp T with id p024, a row p025 at T must still come; the id in the cursor is what drops
    // the rows already seen.
    if (after) q.filters << RowFilter::gte(QStringLiteral("server_updated_at"), after->stamp);
    q.after = after;
    // The order has to name the same pair as the cursor, stamp first and id second. With another
    // order, "after this row" would skip rows or repeat them.
    q.order = {QStringLiteral("server_updated_at"), QStringLiteral("id")};
    q.limit = 25;
    const auto got = await(a->select(q));
    for (const Payload& r : got) {
      seen << r.str(QStringLiteral("id"));
      const QString stamp = r.str(QStringLiteral("server_updated_at"));
      EXPECT_TRUE(stamp.endsWith(QLatin1String("+00:00"))) << stamp.toStdString();
      // Stamps are compared as text, which matches time order as long as they share one format and
      // one offset; the check on "+00:00" just above guards the offset.
      EXPECT_GE(stamp, lastStamp);
      lastStamp = stamp;
    }
    if (got.size() < 25) break;
    // The client's cursor form: "+00:00" written as "Z".
    after = KeysetAfter{got.last().str(QStringLiteral("server_updated_at")).replace(QStringLiteral("+00:00"), QStringLiteral("Z")),
                        got.last().str(QStringLiteral("id"))};
  }
  EXPECT_EQ(seen.size(), 60);
  // The list's length alone is not enough: one row skipped and another read twice still gives 60
  // entries, but the set would then hold 59.
  EXPECT_EQ(QSet<QString>(seen.begin(), seen.end()).size(), 60);
  // p006 was sent again after p005 was merged. Had the ignored duplicate been given a new stamp,
  // p006 would stand last, so this also shows that ignoring leaves the stamp alone.
  EXPECT_EQ(seen.last(), QStringLiteral("p005"));  // the merged row moved to the end

  TableQuery one = query(QStringLiteral("parties"));
  one.filters = {RowFilter::in(QStringLiteral("id"), {QStringLiteral("p005"), QStringLiteral("p006")})};
  one.order = {QStringLiteral("id")};
  const auto two = await(a->select(one));
  ASSERT_EQ(two.size(), 2);
  EXPECT_EQ(two[0].str(QStringLiteral("name")), QStringLiteral("Name 5"));
  EXPECT_EQ(two[0].str(QStringLiteral("address")), QStringLiteral("Main road"));
  EXPECT_EQ(two[1].str(QStringLiteral("name")), QStringLiteral("Name 6"));

  TableQuery c = query(QStringLiteral("parties"));
  c.filters = {RowFilter::gte(QStringLiteral("id"), QStringLiteral("p050"))};
  // Ids p050 to p059 match, which makes ten.
  EXPECT_EQ(await(a->count(c)), 10);
  EXPECT_EQ(await(a->rpc(QStringLiteral("my_parties_count"), Payload())).json().get<qint64>(), 60);
}

TEST_F(LocalBackendTest, AUserReachesOnlyTheBusinessesTheyBelongTo) {
  await(a->upsert(QStringLiteral("parties"), {party(QStringLiteral("pa"), QStringLiteral("biz-a"), QStringLiteral("A's customer"))}));
  // Reads of another business come back empty, whatever the filter asks.
  TableQuery q = query(QStringLiteral("parties"));
  q.filters = {RowFilter::eq(QStringLiteral("business_id"), QStringLiteral("biz-a"))};
  // A foreign row is hidden and not refused: the read succeeds with no rows, so b cannot tell from
  // it whether the business has parties. Writes, in contrast, fail with an error.
  EXPECT_TRUE(await(b->select(q)).isEmpty());
  EXPECT_EQ(await(b->count(query(QStringLiteral("businesses")))), 1);

  struct Case {
    const char* what;
    QString table;
    Payload row;
  } cases[] = {
      {"write into another business", QStringLiteral("parties"), party(QStringLiteral("pb"), QStringLiteral("biz-a"), QStringLiteral("x"))},
      {"move A's row into B's business", QStringLiteral("parties"), party(QStringLiteral("pa"), QStringLiteral("biz-b"), QStringLiteral("x"))},
      {"take over A's business", QStringLiteral("businesses"), business(QStringLiteral("biz-a"), ownerB)},
      {"tombstones are the backend's", QStringLiteral("deleted_rows"),
       Payload().set(QStringLiteral("id"), "t1").set(QStringLiteral("business_id"), "biz-b").set(QStringLiteral("table_name"), "parties").set(QStringLiteral("row_id"), "x")},
  };
  // Each case needs a different check. Row "pa" claims biz-b, which b does belong to, so looking
  // at the incoming business_id alone would let it through; the stored row's business counts too.
  // The tombstone also names b's own business, so its refusal comes from the table and not from
  // membership.
  for (const auto& c : cases) {
    EXPECT_EQ(failure(b->upsert(c.table, {c.row})), QStringLiteral("42501")) << c.what;
  }
  TableQuery mine = query(QStringLiteral("parties"));
  const auto rows = await(a->select(mine));
  // One row means that "pb" was not added, and its business_id shows that "pa" was not moved.
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].str(QStringLiteral("business_id")), QStringLiteral("biz-a"));
  EXPECT_EQ(storedRows(QStringLiteral("parties")), 1);
  EXPECT_EQ(storedRows(QStringLiteral("deleted_rows")), 0);

  Payload purge;
  purge.set(QStringLiteral("p_business"), "biz-a");
  purge.json()["p_party_ids"] = Payload::Json::array({"pa"});
  EXPECT_EQ(failure(b->rpc(QStringLiteral("purge_now"), purge)), QStringLiteral("42501"));
  Payload staff;
  staff.set(QStringLiteral("action"), "create").set(QStringLiteral("businessId"), "biz-a").set(QStringLiteral("phone"), "03001234567");
  // Functions answer with their own words, here "forbidden", where tables and procedures use the
  // SQL code 42501. Callers have to expect both forms.
  EXPECT_EQ(failure(b->invokeFunction(QStringLiteral("employee-auth"), {}, staff)), QStringLiteral("forbidden"));

  auto channel = b->channel(QStringLiteral("biz:biz-a"));
  channel->listenRowChanges(QStringLiteral("parties"), QStringLiteral("business_id"), QStringLiteral("biz-a"));
  // Listening for another business's rows raises nothing by itself. The refusal arrives when the
  // channel joins.
  EXPECT_EQ(failure(channel->subscribe()), QStringLiteral("42501"));
}

TEST_F(LocalBackendTest, BadInputGetsAClearErrorAndChangesNothing) {
  await(a->upsert(QStringLiteral("parties"), {party(QStringLiteral("pa"), QStringLiteral("biz-a"), QStringLiteral("Kept"))}));
  const QByteArray token = a->currentSession()->accessToken.toUtf8();
  // These requests bypass the client and are built by hand, because several of them need bytes or
  // headers that are malformed on purpose, such as cut-off JSON or a forged token.
  QNetworkAccessManager nam;
  // status is the HTTP status and code is the "code" field of the JSON answer; both are checked.
  // The token is part of the case because one request is sent as b. The oversized body is
  // 5,242,880 filler bytes plus four for brackets and quotes.
  struct Case {
    const char* what;
    QByteArray method;
    QByteArray path;
    QByteArray body;
    QByteArray token;
    int status;
    const char* code;
  } cases[] = {
      {"malformed JSON", "POST", "/rest/v1/parties?on_conflict=id", "[{\"id\": \"pz\", ", token, 400, "PGRST102"},
      {"unknown table", "POST", "/rest/v1/no_such_table", "[{\"id\":\"x\"}]", token, 404, "PGRST205"},
      {"unknown column", "POST", "/rest/v1/parties", "[{\"id\":\"pa\",\"business_id\":\"biz-a\",\"name\":\"X\",\"evil\":1}]", token, 400, "PGRST204"},
      {"wrong value kind", "POST", "/rest/v1/parties", "[{\"id\":\"pa\",\"business_id\":\"biz-a\",\"opening_balance_paisa\":\"lots\"}]", token, 400, "22P02"},
      {"oversized body", "POST", "/rest/v1/parties", "[\"" + QByteArray(5 * 1024 * 1024, 'x') + "\"]", token, 413, "413"},
      {"filter with quotes and parentheses", "GET", "/rest/v1/parties?name=in.(%22a%22)%3B%20DROP%20TABLE%20x%3B(", {}, token, 400, "PGRST100"},
      {"unterminated logic tree", "GET", "/rest/v1/parties?or=(name.eq.%22a,id.eq.b", {}, token, 400, "PGRST100"},
      {"unknown filter column", "GET", "/rest/v1/parties?body=eq.1", {}, token, 400, "42703"},
      {"forged token", "GET", "/rest/v1/parties", {}, token.left(token.lastIndexOf('.')) + ".forged", 401, "PGRST301"},
      {"another business's ids", "POST", "/rest/v1/parties", "[{\"id\":\"pa\",\"business_id\":\"biz-b\",\"name\":\"Stolen\"}]",
       b->currentSession()->accessToken.toUtf8(), 403, "42501"},
      {"one bad row spoils the chunk", "POST", "/rest/v1/parties",
       "[{\"id\":\"pn\",\"business_id\":\"biz-a\",\"name\":\"New\"},{\"business_id\":\"biz-a\",\"name\":\"No id\"}]", token, 400, "23502"},
  };
  for (const auto& c : cases) {
    // The paths are written percent-encoded already, so the URL is parsed from encoded bytes and
    // %22 stays an escaped quote on its way to the backend.
    QNetworkRequest req(QUrl::fromEncoded(server->baseUrl().toUtf8() + c.path));
    req.setRawHeader("apikey", "test-public-key");
    req.setRawHeader("Authorization", "Bearer " + c.token);
    req.setRawHeader("Content-Type", "application/json");
    std::unique_ptr<QNetworkReply> reply(nam.sendCustomRequest(req, c.method, c.body));
    // The spy can be attached after sending because finished is delivered through the event loop,
    // which does not run until wait(). It is declared after reply, so it is destroyed before the
    // reply it watches.
    QSignalSpy done(reply.get(), &QNetworkReply::finished);
    ASSERT_TRUE(done.wait(10000)) << c.what;
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), c.status) << c.what;
    const auto body = Payload::tryParse(reply->readAll());
    // Even a request that fails before reaching a table has to be answered with JSON; an empty or
    // plain-text body would stop the test here.
    ASSERT_TRUE(body.has_value()) << c.what;
    EXPECT_EQ(body->str(QStringLiteral("code")), QString::fromUtf8(c.code)) << c.what;
    EXPECT_FALSE(body->str(QStringLiteral("message")).isEmpty()) << c.what;
  }
  const auto rows = await(a->select(query(QStringLiteral("parties"))));
  // "pn" was a valid row, but it shared its chunk with one that has no id. A single remaining row
  // shows that a chunk is stored whole or not at all.
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].str(QStringLiteral("name")), QStringLiteral("Kept"));
  EXPECT_EQ(rows[0].str(QStringLiteral("business_id")), QStringLiteral("biz-a"));

  // Typed values with reserved characters are quoted by the client and match exactly.
  await(a->upsert(QStringLiteral("parties"), {party(QStringLiteral("q,\"(1)\""), QStringLiteral("biz-a"), QStringLiteral("Odd"))}));
  TableQuery q = query(QStringLiteral("parties"));
  // Without quoting, the comma would split this id into two values and the parentheses would upset
  // the list. "nope" matches no row, so two values asked for give one row back.
  q.filters = {RowFilter::in(QStringLiteral("id"), {QStringLiteral("q,\"(1)\""), QStringLiteral("nope")})};
  const auto odd = await(a->select(q));
  ASSERT_EQ(odd.size(), 1);
  EXPECT_EQ(odd[0].str(QStringLiteral("name")), QStringLiteral("Odd"));
}

TEST_F(LocalBackendTest, StaffAndCustomerLoginsKeepOnlyHashes) {
  Payload perms;
  perms.set(QStringLiteral("view_customers"), "all").set(QStringLiteral("add_customer"), "true");
  Payload create;
  create.set(QStringLiteral("action"), "create").set(QStringLiteral("businessId"), "biz-a").set(QStringLiteral("phone"), "0300 2222222");
  create.set(QStringLiteral("fullName"), "Ali").set(QStringLiteral("permissions"), perms).set(QStringLiteral("isolate"), true);
  const Payload made = await(a->invokeFunction(QStringLiteral("employee-auth"), {}, create));
  const QString username = loginName(made), password = made.str(QStringLiteral("password"));
  const QString staffId = made.str(QStringLiteral("userId"));
  ASSERT_FALSE(password.isEmpty());
  // The same payload sent again fails because the phone number is already tied to a login. A
  // second create does not return or replace the first one.
  EXPECT_EQ(failure(a->invokeFunction(QStringLiteral("employee-auth"), {}, create)), QStringLiteral("phone_taken"));

  // "get" cannot show the password: only its hash is kept.
  Payload get;
  get.set(QStringLiteral("action"), "get").set(QStringLiteral("businessId"), "biz-a").set(QStringLiteral("userId"), staffId);
  const Payload shown = await(a->invokeFunction(QStringLiteral("employee-auth"), {}, get));
  EXPECT_EQ(shown.str(QStringLiteral("username")), made.str(QStringLiteral("username")));
  EXPECT_TRUE(shown.isNull(QStringLiteral("password")));
  // The fallback is true, so an answer that leaves the field out fails here instead of passing as
  // false.
  EXPECT_FALSE(shown.boolean(QStringLiteral("passwordAvailable"), true));
  auto users = store->db().prepare(QStringLiteral("SELECT password_hash FROM users WHERE id = ?"));
  users->bindAll(staffId);
  ASSERT_TRUE(users->step());
  EXPECT_FALSE(users->text(0).contains(password));
  EXPECT_TRUE(users->text(0).startsWith(QLatin1String("pbkdf2-sha256$")));
  users->reset();

  // The staff login works, reads the business, and may not change the team.
  auto staff = client(QStringLiteral("staff"));
  await(staff->signInWithPassword(username, password));
  EXPECT_EQ(await(staff->count(query(QStringLiteral("business_members")))), 1);
  // The row is sent back as it was read with just the role changed, so it is well formed and the
  // refusal can be put down to rights.
  Payload member = await(staff->select(query(QStringLiteral("business_members"))))[0];
  member.set(QStringLiteral("role"), "owner");
  EXPECT_EQ(failure(staff->upsert(QStringLiteral("business_members"), {member})), QStringLiteral("42501"));
  await(staff->upsert(QStringLiteral("parties"), {party(QStringLiteral("ps"), QStringLiteral("biz-a"), QStringLiteral("By staff"))}));

  // A reset ends the old password and the staff's sessions.
  Payload reset = get;
  reset.set(QStringLiteral("action"), "reset");
  const QString fresh = await(a->invokeFunction(QStringLiteral("employee-auth"), {}, reset)).str(QStringLiteral("password"));
  EXPECT_NE(fresh, password);
  EXPECT_EQ(failure(staff->select(query(QStringLiteral("parties")))), QStringLiteral("401"));
  EXPECT_EQ(failure(staff->signInWithPassword(username, password)), QStringLiteral("invalid_credentials"));
  // Signing in with the new password gives the staff device a live session again. Without it, the
  // 401 after the deactivation below would only repeat the one caused by the reset.
  await(staff->signInWithPassword(username, fresh));

  Payload deactivate = get;
  deactivate.set(QStringLiteral("action"), "deactivate");
  await(a->invokeFunction(QStringLiteral("employee-auth"), {}, deactivate));
  EXPECT_EQ(failure(staff->select(query(QStringLiteral("parties")))), QStringLiteral("401"));

  // Customers: a login for a party, its own rows only, password never shown again.
  Payload cust;
  cust.set(QStringLiteral("action"), "create").set(QStringLiteral("businessId"), "biz-a").set(QStringLiteral("partyId"), "ps");
  cust.set(QStringLiteral("phone"), "0300 3333333").set(QStringLiteral("fullName"), "Customer").set(QStringLiteral("isolate"), true);
  const Payload cl = await(a->invokeFunction(QStringLiteral("customer-auth"), {}, cust));
  Payload cget;
  // No businessId is given, so the business has to follow from the party. The last check relies on
  // this: b sends the same payload and is turned away as not the owner.
  cget.set(QStringLiteral("action"), "get").set(QStringLiteral("partyId"), "ps");
  const Payload cshown = await(a->invokeFunction(QStringLiteral("customer-auth"), {}, cget));
  EXPECT_EQ(cshown.str(QStringLiteral("username")), cl.str(QStringLiteral("username")));
  EXPECT_TRUE(cshown.isNull(QStringLiteral("password")));
  // biz-a needs a second party before the customer reads. With "ps" alone, finding one row would
  // prove nothing about being limited to his own.
  await(a->upsert(QStringLiteral("parties"), {party(QStringLiteral("other"), QStringLiteral("biz-a"), QStringLiteral("Someone else"))}));
  auto customer = client(QStringLiteral("customer"));
  await(customer->signInWithPassword(loginName(cl), cl.str(QStringLiteral("password"))));
  const auto visible = await(customer->select(query(QStringLiteral("parties"))));
  ASSERT_EQ(visible.size(), 1);
  EXPECT_EQ(visible[0].str(QStringLiteral("id")), QStringLiteral("ps"));
  EXPECT_EQ(visible[0].str(QStringLiteral("linked_user_id")), customer->currentSession()->user.id);
  // The customer sends his own row back unchanged and is still refused, so being able to read a
  // party does not include writing it.
  EXPECT_EQ(failure(customer->upsert(QStringLiteral("parties"), {visible[0]})), QStringLiteral("42501"));
  auto channel = customer->channel(QStringLiteral("biz:biz-a"));
  // failure() gives an empty string when the call raises nothing, so this line expects the join to
  // succeed.
  EXPECT_EQ(failure(channel->subscribe()), QString());  // its own shop's feed, its own rows only
  Payload wrongBiz = cust;
  wrongBiz.set(QStringLiteral("businessId"), "biz-b");
  EXPECT_EQ(failure(b->invokeFunction(QStringLiteral("customer-auth"), {}, cget)), QStringLiteral("not_owner"));
}

TEST_F(LocalBackendTest, PurgesLeaveTombstonesAndCountsFollow) {
  Payload trashed = party(QStringLiteral("gone"), QStringLiteral("biz-a"), QStringLiteral("Trashed"));
  trashed.set(QStringLiteral("deleted_at"), "2024-05-01T10:00:00Z");
  // Both ids are passed to the purge, but just one row carries deleted_at. The procedure has to
  // decide by the stored row and not by the list it is given.
  await(a->upsert(QStringLiteral("parties"), {trashed, party(QStringLiteral("live"), QStringLiteral("biz-a"), QStringLiteral("Live"))}));
  Payload args;
  args.set(QStringLiteral("p_business"), "biz-a");
  args.json()["p_party_ids"] = Payload::Json::array({"gone", "live"});
  await(a->rpc(QStringLiteral("purge_now"), args));
  const auto left = await(a->select(query(QStringLiteral("parties"))));
  ASSERT_EQ(left.size(), 1);  // a live row is not purged
  EXPECT_EQ(left[0].str(QStringLiteral("id")), QStringLiteral("live"));
  const auto tombs = await(a->select(query(QStringLiteral("deleted_rows"))));
  ASSERT_EQ(tombs.size(), 1);
  EXPECT_EQ(tombs[0].str(QStringLiteral("table_name")), QStringLiteral("parties"));
  EXPECT_EQ(tombs[0].str(QStringLiteral("row_id")), QStringLiteral("gone"));
  // Tombstones follow the membership rule as well: b must not learn which of biz-a's rows were
  // removed.
  EXPECT_TRUE(await(b->select(query(QStringLiteral("deleted_rows")))).isEmpty());
  const Payload money = await(a->rpc(QStringLiteral("my_money_row_counts"), Payload()));
  // The fallback of -1 makes a missing count fail, where a fallback of 0 would look like an empty
  // table.
  EXPECT_EQ(money.i64(QStringLiteral("expenses"), -1), 0);
  EXPECT_EQ(failure(a->rpc(QStringLiteral("no_such_procedure"), Payload())), QStringLiteral("PGRST202"));
}

TEST_F(LocalBackendTest, ConfigurationIsReadableAndNotWritableByClients) {
  store->setConfig(QStringLiteral("pdf_footer"), Payload::parse(QByteArray(R"({"text":"Made with Qirvane"})")));
  TableQuery q = query(QStringLiteral("app_config"));
  q.filters = {RowFilter::eq(QStringLiteral("key"), QStringLiteral("pdf_footer"))};
  // b reads a row that belongs to no business, so this table is outside the membership rule for
  // reads. The write below is refused to a signed-in user all the same.
  const auto rows = await(b->select(q));
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].object(QStringLiteral("value"))->str(QStringLiteral("text")), QStringLiteral("Made with Qirvane"));
  Payload forged;
  forged.set(QStringLiteral("key"), "pdf_footer").set(QStringLiteral("value"), "x");
  EXPECT_EQ(failure(a->upsert(QStringLiteral("app_config"), {forged}, UpsertOptions{QStringLiteral("key")})), QStringLiteral("42501"));
  EXPECT_TRUE(await(a->select(query(QStringLiteral("announcements")))).isEmpty());
}

TEST_F(LocalBackendTest, TwoFactorRaisesTheAssuranceLevel) {
  const MfaEnrollment e = await(a->mfaEnrollTotp(QStringLiteral("Qirvane"), QStringLiteral("Authenticator")));
  EXPECT_TRUE(e.uri.startsWith(QLatin1String("otpauth://totp/Qirvane:")));
  auto level = await(a->mfaAssuranceLevel());
  EXPECT_EQ(level.current, QStringLiteral("aal1"));
  // Enrolling alone must not raise the level to reach. Otherwise a user who never finished the
  // setup would be asked for a code from a factor he has not confirmed.
  EXPECT_EQ(level.next, QStringLiteral("aal1"));  // not verified yet
  const QString challenge = await(a->mfaChallenge(e.id));
  EXPECT_EQ(failure(a->mfaVerify(e.id, challenge, QStringLiteral("000000"))), QStringLiteral("mfa_verification_failed"));
  // The wrong code is followed by a fresh challenge, and the right code is checked against that
  // one.
  const QString again = await(a->mfaChallenge(e.id));
  // A code depends on the secret and the current time, so it is computed from the enrolment's
  // secret just before it is used.
  const QString code = localbackend::BackendStore::totpCode(e.secret, QDateTime::currentSecsSinceEpoch());
  await(a->mfaVerify(e.id, again, code));
  EXPECT_EQ(a->latestAuthState().event, AuthEvent::mfaChallengeVerified);
  level = await(a->mfaAssuranceLevel());
  EXPECT_EQ(level.current, QStringLiteral("aal2"));
  const auto factors = await(a->mfaListFactors());
  ASSERT_EQ(factors.size(), 1);
  EXPECT_EQ(factors[0].status, QStringLiteral("verified"));
  await(a->mfaUnenroll(e.id));
  EXPECT_TRUE(await(a->mfaListFactors()).isEmpty());
}

TEST_F(LocalBackendTest, RealtimeDeliversRowChangesAndBroadcasts) {
  auto second = client(QStringLiteral("a2"));
  await(second->signInWithPassword(QStringLiteral("a@shop.test"), QStringLiteral("password-a")));
  auto mine = a->channel(QStringLiteral("biz:biz-a"));
  mine->listenRowChanges(QStringLiteral("parties"), QStringLiteral("business_id"), QStringLiteral("biz-a"));
  auto other = second->channel(QStringLiteral("biz:biz-a"));
  // The spies are in place before the join, so a change delivered right after it cannot be missed.
  QSignalSpy changes(mine.get(), &RealtimeChannel::rowChanged);
  QSignalSpy pings(mine.get(), &RealtimeChannel::broadcastReceived);
  await(mine->subscribe());
  // Both joins are awaited before any row is written. A change made earlier could go out before
  // the channel was listening.
  await(other->subscribe());
  await(second->upsert(QStringLiteral("parties"), {party(QStringLiteral("rt"), QStringLiteral("biz-a"), QStringLiteral("Live"))}));
  await(b->upsert(QStringLiteral("parties"), {party(QStringLiteral("rb"), QStringLiteral("biz-b"), QStringLiteral("Not mine"))}));
  ASSERT_TRUE(test::waitFor([&] { return changes.size() >= 1; }, 5000));
  EXPECT_EQ(changes[0][0].toString(), QStringLiteral("parties"));
  EXPECT_EQ(changes[0][1].toString(), QStringLiteral("INSERT"));
  EXPECT_EQ(changes[0][2].value<Payload>().str(QStringLiteral("id")), QStringLiteral("rt"));
  await(other->broadcast(QStringLiteral("sync"), Payload().set(QStringLiteral("from"), "a2")));
  ASSERT_TRUE(test::waitFor([&] { return pings.size() >= 1; }, 5000));
  EXPECT_EQ(pings[0][0].toString(), QStringLiteral("sync"));
  EXPECT_EQ(pings[0][1].value<Payload>().str(QStringLiteral("from")), QStringLiteral("a2"));
  // B's business stays out: a later change of A's business is the next to arrive.
  await(second->upsert(QStringLiteral("parties"), {party(QStringLiteral("rt2"), QStringLiteral("biz-a"), QStringLiteral("Later"))}));
  ASSERT_TRUE(test::waitFor([&] { return changes.size() >= 2; }, 5000));
  EXPECT_EQ(changes.size(), 2);
  EXPECT_EQ(changes[1][2].value<Payload>().str(QStringLiteral("id")), QStringLiteral("rt2"));
  await(mine->unsubscribe());
}

// A join still waiting for its socket ends as cancelled when its channel is left or
// destroyed, instead of staying suspended on a channel that is gone.
TEST_F(LocalBackendTest, AJoinInFlightEndsWhenItsChannelIsLeftOrDestroyed) {
  for (const bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroyed" : "left");
    auto channel = a->channel(QStringLiteral("biz:biz-a"));
    // The task is kept and not awaited, so the join is still under way when the channel goes.
    // Awaiting it here would complete the join and leave nothing to cancel.
    auto joining = channel->subscribe();
    if (destroy) channel.reset();
    else await(channel->unsubscribe());
    EXPECT_EQ(failure(std::move(joining)), QStringLiteral("cancelled"));
  }
  // A later channel still joins.
  auto channel = a->channel(QStringLiteral("biz:biz-a"));
  await(channel->subscribe());
  await(channel->unsubscribe());
}

TEST_F(LocalBackendTest, SignedStorageStoresAndServesBytes) {
  const QString up = await(a->signedUploadUrl(QStringLiteral("photos"), QStringLiteral("biz/biz-a/p1.jpg")));
  QNetworkAccessManager nam;
  auto put = [&](const QString& url, const QByteArray& method, const QByteArray& body) {
    // The braces matter: with parentheses this line would declare a function named req instead of
    // a request.
    QNetworkRequest req{QUrl(url)};
    // No Authorization header is sent. The signed address alone has to be enough to store and to
    // fetch the object.
    req.setRawHeader("apikey", "test-public-key");
    std::unique_ptr<QNetworkReply> r(nam.sendCustomRequest(req, method, body));
    QSignalSpy done(r.get(), &QNetworkReply::finished);
    done.wait(5000);
    return std::make_pair(r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), r->readAll());
  };
  EXPECT_EQ(put(up, "PUT", "picture-bytes").first, 200);
  const QString down = await(a->signedDownloadUrl(QStringLiteral("photos"), QStringLiteral("biz/biz-a/p1.jpg"), 60));
  auto got = put(down, "GET", {});
  EXPECT_EQ(got.first, 200);
  EXPECT_EQ(got.second, QByteArray("picture-bytes"));
  QString forged = down;
  // Two characters are cut and two others put in their place, so the address keeps its length and
  // differs only at its end.
  forged.chop(2);
  EXPECT_EQ(put(forged + QStringLiteral("xx"), "GET", {}).first, 403);
  // a may use this bucket, so the error names the key itself: a path that climbs upwards is
  // refused before any question of membership.
  EXPECT_EQ(failure(a->signedUploadUrl(QStringLiteral("photos"), QStringLiteral("../escape"))), QStringLiteral("InvalidKey"));
  // Only members of the object's business get addresses for it.
  for (const QString& path : {QStringLiteral("biz/biz-a/p1.jpg"), QStringLiteral("p1.jpg"), QStringLiteral("biz-a/p1.jpg")}) {
    SCOPED_TRACE(path.toStdString());
    EXPECT_EQ(failure(b->signedDownloadUrl(QStringLiteral("photos"), path, 60)), QStringLiteral("Unauthorized"));
    EXPECT_EQ(failure(b->signedUploadUrl(QStringLiteral("photos"), path)), QStringLiteral("Unauthorized"));
  }
}

TEST_F(LocalBackendTest, ScriptedFaultsSurfaceAsTheirCodes) {
  using localbackend::Fault;
  // One request is held for 3000 ms while the call allows 300 ms. Finishing in under 2500 ms shows
  // that the client gave up by its own limit and did not wait for the answer.
  server->addFault(Fault{QStringLiteral("/rest/v1/parties"), {}, 1, 3000, 0, {}, {}, false});
  const auto started = QDateTime::currentMSecsSinceEpoch();
  EXPECT_EQ(failure(a->select(query(QStringLiteral("parties")), CallOptions::limit(std::chrono::milliseconds(300)))), QStringLiteral("timeout"));
  EXPECT_LT(QDateTime::currentMSecsSinceEpoch() - started, 2500);

  struct Case {
    Fault fault;
    const char* code;
  } cases[] = {
      {Fault{QStringLiteral("/rest/v1/parties"), {}, 1, 0, 503, {}, QStringLiteral("down"), false}, "503"},
      {Fault{QStringLiteral("/rest/v1/parties"), {}, 1, 0, 403, QStringLiteral("42501"), QStringLiteral("rls"), false}, "42501"},
      {Fault{QStringLiteral("/rest/v1/parties"), {}, 1, 0, 400, QStringLiteral("23514"), QStringLiteral("check"), false}, "23514"},
      {Fault{QStringLiteral("/rest/v1/parties"), {}, 1, 0, 400, QStringLiteral("PGRST204"), QStringLiteral("cache"), false}, "PGRST204"},
      {Fault{QStringLiteral("/rest/v1/parties"), {}, 1, 0, 401, QStringLiteral("PGRST301"), QStringLiteral("JWT expired"), false}, "401"},
      // Qt sends a request again once when the connection drops before an answer.
      {Fault{QStringLiteral("/rest/v1/parties"), {}, 8, 0, 0, {}, {}, true}, "network"},
  };
  // The client reports the body's code when there is one, as with 42501, and the status when there
  // is none, as with 503. A 401 stays "401" even though its body says PGRST301, so callers can
  // test for one value when a session has ended.
  for (const auto& c : cases) {
    server->addFault(c.fault);
    EXPECT_EQ(failure(a->upsert(QStringLiteral("parties"), {party(QStringLiteral("f"), QStringLiteral("biz-a"), QStringLiteral("F"))})),
              QString::fromUtf8(c.code));
    // Faults are cleared after each round because the dropped-connection one is set for eight
    // requests, more than a call uses up, and the rest would hit later calls.
    server->clearFaults();
  }
  // None of the failed upserts left a row behind, the dropped connection included.
  EXPECT_EQ(storedRows(QStringLiteral("parties")), 0);

  CallOptions o;
  server->addFault(Fault{QStringLiteral("/rest/v1/parties"), {}, 1, 3000, 0, {}, {}, false});
  // The cancel comes 100 ms into a request held for 3000 ms. The lambda reaches o by reference, so
  // o has to be alive when the timer fires; awaiting the select below keeps it in scope.
  QTimer::singleShot(100, [&] { o.cancel.cancel(); });
  EXPECT_EQ(failure(a->select(query(QStringLiteral("parties")), o)), QStringLiteral("cancelled"));
}

}  // namespace
}  // namespace qirvane
