// The local backend's own rules, through its HTTP and WebSocket face, as an outsider,
// the owner of another business, a staff member and a customer would try them: one
// table of (role, action, expected answer), then the cases that need a sequence
// (two-factor, guessing limits, codes, realtime after access ends, file modes).
#include <QElapsedTimer>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>

#include <sys/stat.h>

#include "core/db/query.h"
#include "core/repos/wallet_repo.h"
#include "local_backend_fixture.h"
#include "support/event_wait.h"

namespace qirvane {
namespace {

using test::await;
using test::LocalBackendTest;
using Json = Payload::Json;

// One answer in a common form for HTTP calls and realtime joins. A status of 0 means that no
// answer came, which no case expects, so a lost connection fails the check. The body stays empty
// when the answer was not JSON.
struct Reply {
  int status = 0;
  Payload body;
  // The refusal's code whichever endpoint family answered: auth ("error_code"),
  // functions ("error") or REST ("code").
  QString code() const {
    // The first of the three keys that holds a string wins. A key with a number in it is passed
    // over, so a body that repeats its HTTP status as a numeric "code" does not give a wrong code
    // here.
    for (const char* k : {"error_code", "error", "code"})
      if (body.isObject() && body.json().contains(k) && body.json()[k].is_string()) return body.str(QString::fromLatin1(k));
    return {};
  }
};

// Adds to the base fixture one signed-in client for each further role: staff with "add_entry", a
// cashier with the cash wallet's keys, and a customer tied to party "pa". The tests name these
// rows by their ids ("pa", "bank", "e-trashed") and count them, so a row added in SetUp can change
// the counts that tests below expect.
class BackendRulesTest : public LocalBackendTest {
 protected:
  void SetUp() override {
    // The base set-up goes first because the lines below use its clients a and b. A fatal failure
    // in it returns from that function alone, so it has to be asked for here.
    LocalBackendTest::SetUp();
    if (HasFatalFailure()) return;
    // A staff member of A with only "add_entry", and one who may see the cash wallet.
    staff = makeStaff(QStringLiteral("0300 4444444"), Payload().set(QStringLiteral("add_entry"), "true"), &staffId);
    Payload cashPerms;
    cashPerms.set(QStringLiteral("view_wallet_cash"), "true").set(QStringLiteral("view_wallet_cash_balance"), "true");
    cashier = makeStaff(QStringLiteral("0300 5555555"), cashPerms, &cashierId);
    // B's own staff member, whom A must not reach.
    Payload create;
    create.set(QStringLiteral("action"), "create").set(QStringLiteral("businessId"), "biz-b").set(QStringLiteral("phone"), "0300 6666666");
    create.set(QStringLiteral("permissions"), Payload().set(QStringLiteral("view_wallets"), "true"));
    const Payload made = await(b->invokeFunction(QStringLiteral("employee-auth"), {}, create));
    // The login and the password are kept as text and not used yet. After owner A's attempt to
    // reset this password, a sign-in with them shows that it still holds.
    foreignStaffId = made.str(QStringLiteral("userId"));
    foreignStaffLogin = loginName(made);
    foreignStaffPassword = made.str(QStringLiteral("password"));

    // A's books: a customer with a login, wallets, an expense, a trashed entry.
    await(a->upsert(QStringLiteral("parties"), {party(QStringLiteral("pa"), QStringLiteral("biz-a"), QStringLiteral("Customer"))}));
    // The login is made for party "pa", so the party's row is written before it.
    Payload cust;
    cust.set(QStringLiteral("action"), "create").set(QStringLiteral("businessId"), "biz-a").set(QStringLiteral("partyId"), "pa");
    cust.set(QStringLiteral("phone"), "0300 7777777");
    const Payload cl = await(a->invokeFunction(QStringLiteral("customer-auth"), {}, cust));
    customer = client(QStringLiteral("customer"));
    await(customer->signInWithPassword(loginName(cl), cl.str(QStringLiteral("password"))));
    Payload logo = business(QStringLiteral("biz-a"), ownerA);
    // The logo's storage path. It is the one object the customer is expected to get a signed link
    // for; a receipt under the same shop's folder is refused in the table of cases.
    logo.set(QStringLiteral("logo_url"), "biz/biz-a/logo.png");
    await(a->upsert(QStringLiteral("businesses"), {logo}));

    await(a->upsert(QStringLiteral("wallets"), {wallet(cashWalletIdFor(QStringLiteral("biz-a")), QStringLiteral("Cash"), true),
                                                 wallet(QStringLiteral("bank"), QStringLiteral("Bank"), false)}));
    await(a->upsert(QStringLiteral("expenses"), {row(QStringLiteral("x1"), {{"amount_paisa", 500}})}));
    // An entry with deleted_at set, hence one that a purge may name. The purge cases aim at it,
    // and it counts among the stored entries at the end of the role table, because each of those
    // purges is refused.
    Payload trashed = row(QStringLiteral("e-trashed"), {{"khata_id", "k1"}, {"type", "gave"}, {"amount_paisa", 100}});
    trashed.set(QStringLiteral("entry_date"), "2026-01-02").set(QStringLiteral("deleted_at"), "2026-01-03T00:00:00Z");
    await(a->upsert(QStringLiteral("entries"), {trashed}));
  }

  // Makes a staff login in biz-a as owner A would, and returns a client already signed in with the
  // password from the reply. The user's id goes out through userId, which must not be null. The id
  // is also part of the client's name, so two staff members get clients of different names.
  std::unique_ptr<HttpBackendClient> makeStaff(const QString& phone, const Payload& perms, QString* userId) {
    Payload create;
    create.set(QStringLiteral("action"), "create").set(QStringLiteral("businessId"), "biz-a").set(QStringLiteral("phone"), phone);
    create.set(QStringLiteral("fullName"), "Staff").set(QStringLiteral("permissions"), perms);
    const Payload made = await(a->invokeFunction(QStringLiteral("employee-auth"), {}, create));
    *userId = made.str(QStringLiteral("userId"));
    auto c = client(QStringLiteral("staff-") + *userId);
    await(c->signInWithPassword(loginName(made), made.str(QStringLiteral("password"))));
    return c;
  }

  // Builds a row of biz-a. The fields go in through json() so that numbers and booleans keep their
  // JSON type; the business is fixed, so a row for another business needs a different helper.
  static Payload row(const QString& id, std::initializer_list<std::pair<const char*, Json>> fields) {
    Payload p;
    p.set(QStringLiteral("id"), id).set(QStringLiteral("business_id"), "biz-a");
    for (const auto& [k, v] : fields) p.json()[k] = v;
    return p;
  }
  // Balance and opening are both 1,000 paisa and an account number is set, so a reader who gets 0
  // for the balance was given the row with its figures blanked, not a row that was empty from the
  // start.
  static Payload wallet(const QString& id, const QString& name, bool cash) {
    Payload p = row(id, {{"kind", cash ? "cash" : "bank"}, {"balance_paisa", 1000}, {"opening_paisa", 1000}});
    p.set(QStringLiteral("name"), name).set(QStringLiteral("account_no"), "PK00 1234").set(QStringLiteral("is_cash_default"), cash);
    return p;
  }

  // Reads through the current session without asking whether there is one, so the client must have
  // signed in before.
  static QByteArray tokenOf(HttpBackendClient& c) { return c.currentSession()->accessToken.toUtf8(); }

  // Sends a request as raw bytes, past the app's client, so that a test can try bodies and paths
  // which that client would not build. The path must already be percent-encoded. With no token the
  // Authorization header is left out and only the public key goes along, which makes the caller an
  // outsider.
  Reply call(const QByteArray& method, const QByteArray& path, const QByteArray& body = {}, const QByteArray& token = {}) {
    QNetworkRequest req(QUrl::fromEncoded(server->baseUrl().toUtf8() + path));
    req.setRawHeader("apikey", "test-public-key");
    if (!token.isEmpty()) req.setRawHeader("Authorization", "Bearer " + token);
    req.setRawHeader("Content-Type", "application/json");
    std::unique_ptr<QNetworkReply> reply(nam.sendCustomRequest(req, method, body));
    QSignalSpy done(reply.get(), &QNetworkReply::finished);
    // A reply that has already finished sends no second signal, and wait() would then run to its
    // limit. So the state is asked first.
    if (!reply->isFinished()) {
      EXPECT_TRUE(done.wait(20000)) << path.toStdString();
    }
    Reply r;
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray raw = reply->readAll();
    if (auto p = Payload::tryParse(raw)) r.body = *p;
    return r;
  }
  Reply post(const QByteArray& path, const Payload& body, const QByteArray& token = {}) {
    return call("POST", path, body.toUtf8(), token);
  }
  // Reads a table with no filter, so what comes back is what the backend's own rules leave for
  // this caller.
  QList<Payload> rows(HttpBackendClient& c, const QString& table) { return await(c.select(query(table))); }

  // A realtime join as the app sends it, on a socket of its own: path names the topic and
  // the subscriptions ("biz:biz-a?tables=parties,wallets&user=<id>"). The answer: 200
  // with the tables the join took in "taken", or the refusal's reason as its code (401
  // for a bad token, 403 otherwise).
  Reply join(const QByteArray& path, const QByteArray& token) {
    // Splits a path such as "biz:biz-a?tables=parties,wallets&user=u1" at the question mark: the
    // topic is "biz:biz-a", the rest is read as a query. mid(4) below drops "biz:" and leaves
    // "biz-a" for the filters, so the topic must begin with those four characters.
    const QString topic = QString::fromUtf8(path).section(QLatin1Char('?'), 0, 0);
    const QUrlQuery want(QString::fromUtf8(path).section(QLatin1Char('?'), 1));
    const QString biz = topic.mid(4);
    QWebSocket ws;
    QUrl url(server->baseUrl());
    url.setScheme(QStringLiteral("ws"));
    url.setPath(QStringLiteral("/realtime/v1/websocket"));
    url.setQuery(QStringLiteral("apikey=test-public-key"));
    QStringList frames;
    // Connected before the socket is opened, so that no frame can arrive unseen.
    QObject::connect(&ws, &QWebSocket::textMessageReceived, &ws, [&](const QString& t) { frames << t; });
    QSignalSpy opened(&ws, &QWebSocket::connected);
    ws.open(url);
    Reply r;
    // A socket that does not open gives back status 0, which fails the case and names its role in
    // the trace.
    if (!opened.wait(5000)) return r;
    Json changes = Json::array();
    // Each table is asked for with the filter of the topic's business. Without "tables=" the list
    // is empty, as in the case where a staff member asks for the owner's notices and nothing else.
    for (const QString& t : want.queryItemValue(QStringLiteral("tables")).split(QLatin1Char(','), Qt::SkipEmptyParts))
      changes.push_back({{"event", "*"}, {"schema", "public"}, {"table", toStd(t)}, {"filter", toStd(QStringLiteral("business_id=eq.") + biz)}});
    // Notices are filtered by user and not by business, so they need their own subscription. The
    // id may be another user's on purpose: that is how the refusal of a foreign listener is tried.
    if (want.hasQueryItem(QStringLiteral("user")))
      changes.push_back({{"event", "*"}, {"schema", "public"}, {"table", "notifications"},
                         {"filter", toStd(QStringLiteral("user_id=eq.") + want.queryItemValue(QStringLiteral("user")))}});
    // The join travels as one Phoenix message with the subscriptions and the access token in its
    // payload. The public key was already given in the socket's URL.
    Json msg = {{"topic", toStd(QStringLiteral("realtime:") + topic)}, {"event", "phx_join"}, {"ref", "1"},
                {"payload", {{"config", {{"postgres_changes", changes}}}, {"access_token", token.toStdString()}}}};
    ws.sendTextMessage(QString::fromStdString(msg.dump()));
    // The first frame is taken for the answer to the join, as nothing else has been sent on this
    // socket.
    if (!test::waitFor([&] { return !frames.isEmpty(); }, 5000)) return r;
    const Payload reply = Payload::parse(frames.first()).object(QStringLiteral("payload")).value_or(Payload());
    const Payload response = reply.object(QStringLiteral("response")).value_or(Payload());
    if (reply.str(QStringLiteral("status")) != QLatin1String("ok")) {
      const QString reason = response.str(QStringLiteral("reason"));
      // The reason "401" becomes the status 401 and any other reason 403. The reason itself is
      // kept as the error, so the table can compare it like an HTTP refusal's code.
      r.status = reason == QLatin1String("401") ? 401 : 403;
      r.body.set(QStringLiteral("error"), reason);
      return r;
    }
    QStringList taken;
    // The tables are listed in the order of the server's answer and joined with commas. The cases
    // compare this text as a whole, so both the set of tables and their order count.
    for (const Json& e : response.json()["postgres_changes"]) taken << fromStd(e.value("table", std::string()));
    r.status = 200;
    r.body.set(QStringLiteral("taken"), taken.join(QLatin1Char(',')));
    return r;
  }

  QNetworkAccessManager nam;
  std::unique_ptr<HttpBackendClient> staff, cashier, customer;
  QString staffId, cashierId, foreignStaffId, foreignStaffLogin, foreignStaffPassword;
};

// ---- 1. nesting -------------------------------------------------------------------------

TEST_F(BackendRulesTest, DeeplyNestedBodiesAreRefusedAndTheServerLivesOn) {
  // 20,000 brackets inside one another must be refused, 60 must pass, so the parser's limit lies
  // somewhere between. The third text holds its brackets inside a string, where they are
  // characters and not nesting; a check that merely counted brackets would refuse it.
  const QByteArray deep = QByteArray(20000, '[') + QByteArray(20000, ']');
  EXPECT_FALSE(Payload::tryParse(deep).has_value());
  const QByteArray fine = QByteArray(60, '[') + QByteArray(60, ']');
  EXPECT_TRUE(Payload::tryParse(fine).has_value());
  EXPECT_TRUE(Payload::tryParse(R"({"note":"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["})").has_value());

  for (const QByteArray& path : {QByteArray("/functions/v1/auth-otp/lookup"), QByteArray("/auth/v1/token?grant_type=password"),
                                QByteArray("/rest/v1/entries")}) {
    // The rest path is called with the owner's token, so that its 400 speaks of the body and not
    // of a missing sign-in. The two sign-in paths need no session.
    const Reply r = call("POST", path, deep, path.startsWith("/rest") ? tokenOf(*a) : QByteArray());
    EXPECT_EQ(r.status, 400) << path.toStdString();
  }
  EXPECT_EQ(rows(*a, QStringLiteral("businesses")).size(), 1);  // still serving
}

// ---- the table of roles and actions ---------------------------------------------------

TEST_F(BackendRulesTest, EveryRoleGetsTheAnswerItsRightsGive) {
  // The tokens are taken once, before the cases run. The cases share one store and run from top to
  // bottom, and some rest on rows written by earlier ones.
  const QByteArray owner = tokenOf(*a), other = tokenOf(*b), clerk = tokenOf(*staff), cash = tokenOf(*cashier),
                   cust = tokenOf(*customer);
  // The wallet leg that belongs to entry "e1": the same account "bank" and the same 100 paisa,
  // with the entry named as its source. The next body differs in having no such source, and that
  // is what turns an allowed write into a refused one for staff with "add_entry".
  const QByteArray legOfEntry = R"([{"id":"leg1","business_id":"biz-a","wallet_id":"bank","direction":"in","amount_paisa":100,"tx_date":"2026-01-02","source":"entry","source_id":"e1"}])";
  const QByteArray manualLeg = R"([{"id":"leg2","business_id":"biz-a","wallet_id":"bank","direction":"in","amount_paisa":100,"tx_date":"2026-01-02","source":"manual"}])";
  // The staff member's own entry, received into the "bank" wallet. It must be stored before the
  // leg that names it, so its case stands above the leg's.
  const QByteArray entry = QByteArray(R"([{"id":"e1","business_id":"biz-a","khata_id":"k1","type":"received","amount_paisa":100,"entry_date":"2026-01-02","account_id":"bank","created_by":")") +
                           staffId.toUtf8() + R"("}])";
  const QByteArray expense = R"([{"id":"x2","business_id":"biz-a","amount_paisa":900}])";
  const QByteArray myLog = QByteArray(R"([{"id":"l1","business_id":"biz-a","table_name":"entries","row_id":"e1","actor_user_id":")") +
                           staffId.toUtf8() + R"(","action":"insert"}])";
  const QByteArray forgedLog = R"([{"id":"l2","business_id":"biz-a","table_name":"entries","row_id":"e1","actor_user_id":"someone","action":"insert"}])";
  // The pending request "r1" is stored by the case "asks for approval". The bodies "retargeted"
  // and "trashedRequest" use the same id, so they are changes of that stored request and not new
  // ones. "selfApproved" has its own id and tries to come in as already approved.
  const QByteArray myRequest = QByteArray(R"([{"id":"r1","business_id":"biz-a","employee_id":")") + staffId.toUtf8() +
                               R"(","action_type":"entry_add","target_table":"entries","target_row_id":"e1","status":"pending"}])";
  const QByteArray selfApproved = QByteArray(R"([{"id":"r2","business_id":"biz-a","employee_id":")") + staffId.toUtf8() +
                                  R"(","action_type":"entry_add","target_table":"entries","target_row_id":"e1","status":"approved"}])";
  const QByteArray retargeted = QByteArray(R"([{"id":"r1","business_id":"biz-a","employee_id":")") + staffId.toUtf8() +
                                R"(","action_type":"entry_add","target_table":"entries","target_row_id":"e9","status":"pending"}])";
  const QByteArray trashedRequest = QByteArray(R"([{"id":"r1","business_id":"biz-a","employee_id":")") + staffId.toUtf8() +
                                    R"(","action_type":"entry_add","target_table":"entries","target_row_id":"e1","status":"pending","deleted_at":"2026-01-03T00:00:00Z"}])";
  // The cached balance after one movement: 1,000 from the set-up and 100 from the leg give 1,100.
  // "renamed" carries the same balance with another name, to show which columns of such a push are
  // taken.
  const QByteArray cacheOnly = R"([{"id":"bank","business_id":"biz-a","balance_paisa":1100,"name":"Bank"}])";
  const QByteArray renamed = R"([{"id":"bank","business_id":"biz-a","balance_paisa":1100,"name":"Mine now"}])";
  const QByteArray purgeEntry = R"({"p_business":"biz-a","p_entry_ids":["e-trashed"]})";
  // A membership row in A's own business that names the login of B's staff member. Taken, it would
  // give owner A a hold on a login that another owner made.
  const QByteArray memberOfB = QByteArray(R"([{"id":"m-steal","business_id":"biz-a","user_id":")") + foreignStaffId.toUtf8() +
                               R"(","role":"employee","permissions":{},"is_active":true}])";
  // Names A's own business with B's user id. The caller does own the business, so the refusal has
  // to come from the user not belonging to it, and the expected answer is 404 and not 403.
  const QByteArray resetB = QByteArray(R"({"action":"reset","businessId":"biz-a","userId":")") + foreignStaffId.toUtf8() + "\"}";
  const QByteArray setPermsB = QByteArray(R"({"action":"set_perms","businessId":"biz-a","userId":")") + foreignStaffId.toUtf8() +
                               R"(","permissions":{}})";

  // A realtime join ("JOIN", see join()) asks for these tables and says which it took.
  const QByteArray asked = "tables=parties,entries,wallets,expenses";
  // One row of the table. An empty token stands for an outsider. "JOIN" is no HTTP method: it
  // sends the row through join(), and path then holds the topic and the subscriptions. A null
  // taken leaves the subscriptions uncompared.
  struct Case {
    const char* role;
    const char* action;
    QByteArray method, path, body, token;
    int status;
    const char* code;  // "" when the answer carries none
    const char* taken = nullptr;  // a join: the subscriptions it took
  };
  // Order matters where rows build on each other: entry "e1" comes before its wallet leg, and
  // request "r1" before the attempts to point it elsewhere or trash it. A new case that stores an
  // entry also changes the count checked after the loop.
  const Case cases[] = {
      // outsiders: the public key only
      {"outsider", "reads entries", "GET", "/rest/v1/entries", {}, {}, 401, "401"},
      {"outsider", "phone lookup names no address", "POST", "/functions/v1/auth-otp/lookup", R"({"phone":"03001111111"})", {}, 200, ""},
      {"outsider", "phone login, unknown phone", "POST", "/functions/v1/auth-otp/login", R"({"phone":"03009999999","password":"x"})", {}, 400, "auth_failed"},
      {"outsider", "phone login, known phone, wrong password", "POST", "/functions/v1/auth-otp/login", R"({"phone":"03001111111","password":"x"})", {}, 400, "auth_failed"},
      {"outsider", "phone resolve, unknown phone", "POST", "/functions/v1/auth-otp/resolve", R"({"phone":"03009999999","password":"x"})", {}, 400, "auth_failed"},
      {"outsider", "employee functions", "POST", "/functions/v1/employee-auth", resetB, {}, 401, "unauthorized"},
      // another business's owner
      {"owner B", "reads A's wallets", "GET", "/rest/v1/wallets?select=id", {}, other, 200, ""},
      {"owner B", "purges A's entries", "POST", "/rest/v1/rpc/purge_now", purgeEntry, other, 403, "42501"},
      // owner A reaching for B's staff login
      {"owner A", "names B's staff in a member row", "POST", "/rest/v1/business_members", memberOfB, owner, 403, "42501"},
      {"owner A", "resets B's staff password", "POST", "/functions/v1/employee-auth", resetB, owner, 404, "not_found"},
      {"owner A", "sets B's staff rights", "POST", "/functions/v1/employee-auth", setPermsB, owner, 404, "not_found"},
      {"owner A", "writes a fractional amount", "POST", "/rest/v1/entries", R"([{"id":"f1","business_id":"biz-a","amount_paisa":12.5}])", owner, 400, "22P02"},
      {"owner A", "writes a huge amount", "POST", "/rest/v1/entries", R"([{"id":"f2","business_id":"biz-a","amount_paisa":1e308}])", owner, 400, "22P02"},
      {"owner A", "writes an amount beyond 64 bits", "POST", "/rest/v1/entries", R"([{"id":"f3","business_id":"biz-a","amount_paisa":99999999999999999999}])", owner, 400, "22P02"},
      {"owner A", "writes a date in words", "POST", "/rest/v1/entries", R"([{"id":"f4","business_id":"biz-a","entry_date":"yesterday"}])", owner, 400, "22P02"},
      {"owner A", "writes a whole amount and a day", "POST", "/rest/v1/entries", R"([{"id":"f5","business_id":"biz-a","amount_paisa":250,"entry_date":"2026-02-03"}])", owner, 201, ""},
      // staff with only "add_entry"
      {"staff", "adds an entry", "POST", "/rest/v1/entries", entry, clerk, 201, ""},
      {"staff", "writes the entry's wallet leg", "POST", "/rest/v1/wallet_transactions", legOfEntry, clerk, 201, ""},
      {"staff", "writes a manual wallet movement", "POST", "/rest/v1/wallet_transactions", manualLeg, clerk, 403, "42501"},
      {"staff", "writes the wallet's cached balance", "POST", "/rest/v1/wallets", cacheOnly, clerk, 201, ""},
      {"staff", "writes an expense", "POST", "/rest/v1/expenses", expense, clerk, 403, "42501"},
      {"staff", "writes its own edit log", "POST", "/rest/v1/edit_logs", myLog, clerk, 201, ""},
      {"staff", "writes an edit log as another", "POST", "/rest/v1/edit_logs", forgedLog, clerk, 403, "42501"},
      {"staff", "asks for approval", "POST", "/rest/v1/action_approvals", myRequest, clerk, 201, ""},
      {"staff", "approves its own request", "POST", "/rest/v1/action_approvals", selfApproved, clerk, 403, "42501"},
      {"staff", "points its pending request at another row", "POST", "/rest/v1/action_approvals", retargeted, clerk, 403, "42501"},
      {"staff", "trashes its pending request", "POST", "/rest/v1/action_approvals", trashedRequest, clerk, 403, "42501"},
      {"staff", "purges a trashed entry", "POST", "/rest/v1/rpc/purge_now", purgeEntry, clerk, 403, "42501"},
      {"staff", "writes a loan", "POST", "/rest/v1/loan_txns", R"([{"id":"lt","business_id":"biz-a"}])", clerk, 403, "42501"},
      {"staff", "writes a supplier payment", "POST", "/rest/v1/supplier_payments", R"([{"id":"sp","business_id":"biz-a"}])", clerk, 403, "42501"},
      {"staff", "writes an employee payment", "POST", "/rest/v1/employee_txns", R"([{"id":"et","business_id":"biz-a"}])", clerk, 403, "42501"},
      {"staff", "counts money rows", "POST", "/rest/v1/rpc/my_money_row_counts", "{}", clerk, 200, ""},
      // customers
      {"customer", "counts the shop's money rows", "POST", "/rest/v1/rpc/my_money_row_counts", "{}", cust, 403, "42501"},
      {"customer", "counts the shop's entries", "POST", "/rest/v1/rpc/my_entries_count", "{}", cust, 403, "42501"},
      {"customer", "signs the shop's logo", "POST", "/storage/v1/object/sign/photos/biz/biz-a/logo.png", R"({"expiresIn":60})", cust, 200, ""},
      {"customer", "signs another object of the shop", "POST", "/storage/v1/object/sign/photos/biz/biz-a/receipts/r1.jpg", R"({"expiresIn":60})", cust, 403, "Unauthorized"},
      {"customer", "writes a party", "POST", "/rest/v1/parties", R"([{"id":"pa","business_id":"biz-a","name":"Me"}])", cust, 403, "42501"},
      // the call rules of procedures and functions
      {"owner A", "calls a procedure without a rule", "POST", "/rest/v1/rpc/drop_everything", "{}", owner, 404, "PGRST202"},
      {"owner A", "calls a function without a rule", "POST", "/functions/v1/backup-all", "{}", owner, 404, "not_found"},
      {"staff", "lists the team's devices", "POST", "/rest/v1/rpc/list_member_devices", R"({"p_business":"biz-a"})", clerk, 403, "42501"},
      {"staff", "makes a customer login", "POST", "/functions/v1/customer-auth", R"({"action":"get","partyId":"pa"})", clerk, 403, "not_owner"},
      {"customer", "purges a trashed entry", "POST", "/rest/v1/rpc/purge_now", purgeEntry, cust, 403, "42501"},
      {"customer", "approves a QR sign-in", "POST", "/functions/v1/qr-login/approve", R"({"nonce":"x"})", cust, 403, "forbidden"},
      // the live change feed: the call rule, the membership and the team rule's reads
      {"owner A", "joins A's feed", "JOIN", "biz:biz-a?" + asked + "&user=" + ownerA.toUtf8(), {}, owner, 200, "",
       "parties,entries,wallets,expenses,notifications"},
      {"owner B", "joins A's feed", "JOIN", "biz:biz-a?" + asked, {}, other, 403, "42501"},
      {"staff", "joins A's feed", "JOIN", "biz:biz-a?" + asked + "&user=" + staffId.toUtf8(), {}, clerk, 200, "", "parties,entries,wallets,notifications"},
      {"staff", "listens for the owner's notices", "JOIN", "biz:biz-a?user=" + ownerA.toUtf8(), {}, clerk, 403, "42501"},
      {"staff", "joins B's feed", "JOIN", "biz:biz-b?" + asked, {}, clerk, 403, "42501"},
      {"cashier", "joins A's feed", "JOIN", "biz:biz-a?" + asked, {}, cash, 200, "", "parties,entries,wallets"},
      {"customer", "joins the shop's feed", "JOIN", "biz:biz-a?" + asked, {}, cust, 200, "", "parties,entries"},
      {"outsider", "joins with no session", "JOIN", "biz:biz-a?" + asked, {}, "not-a-token", 401, "401"},
      // a staff member who sees the cash wallet only
      {"cashier", "reads the bank wallet", "GET", "/rest/v1/wallets?id=eq.bank", {}, cash, 200, ""},
      // filters
      {"owner A", "or= with 5,000 terms", "GET", "/rest/v1/parties?or=(" + [] {
         // Builds "id.eq.p0,id.eq.p1" and so on up to p4999. The terms are well formed one by one,
         // so the refusal with 400 can only be about their number.
         QByteArrayList t;
         for (int i = 0; i < 5000; ++i) t << "id.eq.p" + QByteArray::number(i);
         return t.join(',');
       }() + ")", {}, owner, 400, "PGRST100"},
  };
  for (const Case& c : cases) {
    // Puts the role and the action into the message of each check below, including those inside
    // join() and call(), as a bare status would not tell which row failed.
    SCOPED_TRACE(std::string(c.role) + ": " + c.action);
    const Reply r = c.method == "JOIN" ? join(c.path, c.token) : call(c.method, c.path, c.body, c.token);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.code(), QString::fromUtf8(c.code));
    if (c.taken) {
      EXPECT_EQ(r.body.str(QStringLiteral("taken")), QString::fromUtf8(c.taken));
    }
  }

  // What the answers above mean for the stored rows and the readers.
  EXPECT_TRUE(rows(*b, QStringLiteral("wallets")).isEmpty());
  // The three are "e-trashed", "e1" and "f5". The refused rows "f1" to "f4" left nothing behind,
  // and the refused purges left the trashed entry in place.
  EXPECT_EQ(storedRows(QStringLiteral("entries")), 3);  // the trashed one, the staff's and the owner's whole one
  const auto lookup = post("/functions/v1/auth-otp/lookup", Payload().set(QStringLiteral("phone"), "0300 1111111"));
  // The phone is one that the login cases above treat as known. Even so the answer must not carry
  // the address that belongs to it.
  EXPECT_FALSE(lookup.body.has(QStringLiteral("email")));
  // B's staff login still signs in with its own password.
  auto foreign = client(QStringLiteral("foreign"));
  await(foreign->signInWithPassword(foreignStaffLogin, foreignStaffPassword));
  // The staff's cache write changed the balance only.
  const auto bank = await(a->select(query(QStringLiteral("wallets")))) ;
  // The bank wallet began with 1,000 paisa and the name "Bank". The push carried 1,100 and the
  // same name, so the balance shows that the write was taken.
  for (const Payload& w : bank)
    if (w.str(QStringLiteral("id")) == QLatin1String("bank")) {
      EXPECT_EQ(w.i64(QStringLiteral("balance_paisa")), 1100);
      EXPECT_EQ(w.str(QStringLiteral("name")), QStringLiteral("Bank"));
    }
  // The push is answered with 201 although its name is dropped, so the status alone would not show
  // it. The row is read again to see that "Bank" stayed.
  EXPECT_EQ(call("POST", "/rest/v1/wallets", renamed, clerk).status, 201);  // a stale name in a cache push is not taken
  for (const Payload& w : await(a->select(query(QStringLiteral("wallets")))))
    if (w.str(QStringLiteral("id")) == QLatin1String("bank")) {
      EXPECT_EQ(w.str(QStringLiteral("name")), QStringLiteral("Bank"));
    }
}

// Guards against a table that is added to the store without a rule for staff. The tables are read
// from the database itself and not from a list kept here, so a new one is covered without a change
// to this test.
TEST_F(BackendRulesTest, EveryBusinessTableHasATeamRule) {
  const QStringList ruled = localbackend::BackendStore::ruledTables();
  int business = 0;
  // Every table the store serves with a business column has its explicit rule.
  auto s = store->db().prepareUncached(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'rest\\_%' ESCAPE '\\'"));
  while (s.step()) {
    // Drops the five characters of "rest_": "rest_parties" gives "parties". The underscore is
    // escaped in the query above because LIKE would otherwise take it for any character.
    const QString name = s.text(0).mid(5);
    const auto* tbl = store->table(name);
    // Tables that the store does not know by this name, and tables without a business, are outside
    // the team rules and are passed over.
    if (!tbl || !tbl->businessScoped) continue;
    ++business;
    EXPECT_TRUE(ruled.contains(name)) << "no team rule for " << name.toStdString();
  }
  // Without a lower bound the test would also pass if the query matched no table at all.
  EXPECT_GT(business, 60);
}

TEST_F(BackendRulesTest, EveryFunctionHasACallRuleAndItHolds) {
  // Who may call what, written here on its own: a function the backend serves without a
  // row here, or whose rule admits other callers, fails.
  const QHash<QString, QString> expected{
      {"rpc:purge_now", "owner staff"},
      {"rpc:purge_loans_now", "owner staff"},
      {"rpc:purge_supplier_records_now", "owner staff"},
      {"rpc:purge_wallets_now", "owner staff"},
      {"rpc:purge_variants_now", "owner staff"},
      {"rpc:purge_expenses_now", "owner staff"},
      {"rpc:list_member_devices", "owner"},
      {"rpc:revoke_member_device", "owner"},
      {"rpc:my_money_row_counts", "owner staff"},
      {"rpc:my_*_count", "owner staff"},
      {"rpc:storage_usage", "owner"},
      {"function:feature-suggestion", "owner staff"},
      {"function:auth-otp/lookup", "none pending owner staff customer"},
      {"function:auth-otp/login", "none pending owner staff customer"},
      {"function:auth-otp/resolve", "none pending owner staff customer"},
      {"function:auth-otp/send", "none pending owner staff customer"},
      {"function:auth-otp/verify-reset", "none pending owner staff customer"},
      {"function:auth-otp/recover-start", "none pending owner staff customer"},
      {"function:auth-otp/recover-verify", "none pending owner staff customer"},
      {"function:auth-otp/send-verify-email", "none pending owner staff customer"},
      {"function:auth-otp/check-verify-email", "none pending owner staff customer"},
      {"function:qr-login/create", "none pending owner staff customer"},
      {"function:qr-login/poll", "none pending owner staff customer"},
      {"function:qr-login/approve", "owner"},
      {"function:business-restore/mark", "owner"},
      {"function:business-restore/read", "owner staff"},
      {"function:employee-auth", "owner"},
      {"function:customer-auth", "owner"},
      {"function:account-danger/send-otp", "owner"},
      {"function:account-danger/verify-otp", "owner"},
      {"function:account-danger/change-email-start", "owner"},
      {"function:account-danger/change-email-commit", "owner"},
      {"function:account-danger/reset-business", "owner"},
      {"function:account-danger/delete-business", "owner"},
      {"function:account-danger/delete-account", "owner"},
      {"rpc:claim_device", "owner staff customer"},
      {"rpc:touch_device_login", "owner staff customer"},
      {"rpc:release_device_login", "owner staff customer"},
      {"rpc:touch_referral_usage", "owner staff customer"},
      {"function:push-fcm", "owner staff customer"},
      {"function:referral-engine", "owner"},
      {"realtime:join", "owner staff customer"},
      {"realtime:broadcast", "owner staff"},
  };
  // Takes the owner's identity and marks it as waiting for its second step, which spares this test
  // the enrolment of a factor.
  localbackend::Identity pending = store->authenticate(tokenOf(*a));
  pending.mfaPending = true;
  // The five kinds of caller. Their names must be the words used in the values of the table above,
  // since those are split at spaces and compared word by word. No identity at all stands for a
  // call without a session.
  const std::pair<const char*, std::optional<localbackend::Identity>> callers[] = {
      {"none", std::nullopt},
      {"pending", pending},
      {"owner", store->authenticate(tokenOf(*a))},
      {"staff", store->authenticate(tokenOf(*staff))},
      {"customer", store->authenticate(tokenOf(*customer))},
  };
  QSet<QString> served;
  for (const localbackend::CallRule& rule : localbackend::BackendStore::callRules()) {
    // Joins family and name into the form of the table's keys, such as "rpc:purge_now" or
    // "function:qr-login/poll".
    const QString key = QString::fromLatin1(rule.family) + QLatin1Char(':') + QString::fromLatin1(rule.name);
    served.insert(key);
    ASSERT_TRUE(expected.contains(key)) << "no expected callers for " << key.toStdString();
    const QStringList admitted = expected[key].split(QLatin1Char(' '));
    // A rule with a star covers many names, but the check below asks about one concrete call. So
    // the star is filled in: "my_*_count" becomes "my_parties_count". Names without a star stay as
    // they are.
    const QString name = QString::fromLatin1(rule.name).replace(QLatin1Char('*'), QStringLiteral("parties"));
    for (const auto& [kind, who] : callers) {
      const auto refused = localbackend::BackendStore::callRefusal(who, QString::fromLatin1(rule.family), name);
      // The call must go through exactly for the kinds listed. A rule that lets in one more caller
      // fails here, and so does one that turns away a caller it should serve.
      EXPECT_EQ(!refused.has_value(), admitted.contains(QString::fromLatin1(kind))) << key.toStdString() << " by " << kind;
    }
  }
  // The loop above finds rules that the table lacks; this one finds names in the table that no
  // rule serves any longer. Both are needed for the two lists to stay equal.
  for (auto it = expected.begin(); it != expected.end(); ++it) EXPECT_TRUE(served.contains(it.key())) << it.key().toStdString();
  // A name the rules do not serve is not found, whoever calls.
  for (const auto& [kind, who] : callers) {
    for (const char* family : {"rpc", "function", "realtime"}) {
      // The name fits "my_*_count" only if the star may stand for "x/y", slash included. It must
      // not. The answer is 404 for each kind of caller, also for one with no session, so an
      // unknown name is not answered with a request to sign in.
      const auto refused = localbackend::BackendStore::callRefusal(who, QString::fromLatin1(family), QStringLiteral("my_x/y_count"));
      ASSERT_TRUE(refused.has_value());
      EXPECT_EQ(refused->status(), 404) << family << " by " << kind;
    }
  }
}

// ---- realtime joins ---------------------------------------------------------------------

TEST_F(BackendRulesTest, ATableLeftOutOfAJoinIsNeverDelivered) {
  const QStringList asked{QStringLiteral("parties"), QStringLiteral("entries"), QStringLiteral("wallets"), QStringLiteral("expenses")};
  // The staff member's join leaves expenses out: the owner's expense
  // reaches the owner only.
  auto ownerChannel = a->channel(QStringLiteral("biz:biz-a"));
  auto staffChannel = staff->channel(QStringLiteral("biz:biz-a"));
  for (auto* ch : {ownerChannel.get(), staffChannel.get()})
    for (const QString& t : asked) ch->listenRowChanges(t, QStringLiteral("business_id"), QStringLiteral("biz-a"));
  // Both channels ask for the same four tables, so any difference between the two spies comes from
  // the server. The spies are in place before the joins, so that no row can pass unseen.
  QSignalSpy ownerRows(ownerChannel.get(), &RealtimeChannel::rowChanged);
  QSignalSpy staffRows(staffChannel.get(), &RealtimeChannel::rowChanged);
  await(ownerChannel->subscribe());
  await(staffChannel->subscribe());
  await(a->upsert(QStringLiteral("expenses"), {row(QStringLiteral("x9"), {{"amount_paisa", 700}})}));
  // The party is written after the expense and serves as a marker: both sides may read parties, so
  // once it has reached the staff channel the earlier expense has had its turn.
  await(a->upsert(QStringLiteral("parties"), {party(QStringLiteral("p9"), QStringLiteral("biz-a"), QStringLiteral("Nine"))}));
  ASSERT_TRUE(test::waitFor([&] { return ownerRows.size() >= 2 && staffRows.size() >= 1; }, 5000));
  // A little more time for an unwanted row that comes late. Without it the count below could be
  // taken too soon and pass by luck.
  QTest::qWait(100);
  ASSERT_EQ(staffRows.size(), 1);
  // The first argument of the signal is the table's name, so this tells which of the two writes
  // came through.
  EXPECT_EQ(staffRows[0][0].toString(), QStringLiteral("parties"));
}

// ---- staff reads ------------------------------------------------------------------------

TEST_F(BackendRulesTest, StaffReadWhatTheirScreensShow) {
  // Only "add_entry": of the wallets the built-in Cash row alone, without its figures; no
  // expenses, no trash of the owner's; the team's names without their rights.
  const auto cashOnly = rows(*staff, QStringLiteral("wallets"));
  ASSERT_EQ(cashOnly.size(), 1);
  EXPECT_EQ(cashOnly[0].str(QStringLiteral("id")), cashWalletIdFor(QStringLiteral("biz-a")));
  // The set-up gave this wallet 1,000 paisa, so 0 means that the row was delivered with its
  // balance held back. The staff member still needs the row itself to book cash entries against
  // it.
  EXPECT_EQ(cashOnly[0].i64(QStringLiteral("balance_paisa")), 0);
  EXPECT_TRUE(rows(*staff, QStringLiteral("expenses")).isEmpty());
  EXPECT_EQ(rows(*staff, QStringLiteral("entries")).size(), 1);
  EXPECT_EQ(rows(*staff, QStringLiteral("parties")).size(), 1);
  const auto team = rows(*staff, QStringLiteral("business_members"));
  ASSERT_EQ(team.size(), 3);  // both staff members and the customer
  for (const Payload& m : team) {
    const bool self = m.str(QStringLiteral("user_id")) == staffId;
    const auto perms = m.object(QStringLiteral("permissions")).value_or(Payload());
    // The rights must be empty for the others and filled for the reader's own row. A missing
    // permissions object counts as empty here, so it makes no difference whether the backend
    // leaves the field out or sends an empty one.
    EXPECT_EQ(perms.keys().isEmpty(), !self) << m.str(QStringLiteral("user_id")).toStdString();
  }
  // The cashier sees the cash wallet (by its group key), not the bank account.
  const auto wallets = rows(*cashier, QStringLiteral("wallets"));
  ASSERT_EQ(wallets.size(), 1);
  EXPECT_EQ(wallets[0].str(QStringLiteral("id")), cashWalletIdFor(QStringLiteral("biz-a")));
  // Picked accounts narrow it further: the bank only, and only if its group is granted.
  Payload picked;
  // Three values work together: the group key for accounts other than cash, the scope "picked",
  // and the list of picked ids. The new set does not name the cash wallet's keys any more, so the
  // cash wallet the cashier saw a moment ago has to vanish.
  picked.set(QStringLiteral("view_wallet_other_accounts"), "true").set(QStringLiteral("wallet_scope"), "picked");
  picked.set(QStringLiteral("wallet_ids"), "bank");
  Payload set;
  set.set(QStringLiteral("action"), "set_perms").set(QStringLiteral("businessId"), "biz-a").set(QStringLiteral("userId"), cashierId);
  set.set(QStringLiteral("permissions"), picked);
  await(a->invokeFunction(QStringLiteral("employee-auth"), {}, set));
  // Read with the same session as before. The cashier does not sign in again, so changed rights
  // must take hold for a token that was given out earlier.
  const auto bankOnly = rows(*cashier, QStringLiteral("wallets"));
  ASSERT_EQ(bankOnly.size(), 1);
  EXPECT_EQ(bankOnly[0].str(QStringLiteral("id")), QStringLiteral("bank"));
  // The owner sees all, with every member's rights.
  EXPECT_EQ(rows(*a, QStringLiteral("wallets")).size(), 2);
  // The counterpart to what the staff member saw of the team: the owner reads the rights of others
  // too, here the staff member's "add_entry".
  for (const Payload& m : rows(*a, QStringLiteral("business_members")))
    if (m.str(QStringLiteral("user_id")) == staffId) {
      EXPECT_EQ(m.object(QStringLiteral("permissions"))->str(QStringLiteral("add_entry")), QStringLiteral("true"));
    }
}

// A customer finds the shop by its own membership row, and sees no one else's: without
// it the app waited out its whole first download before turning the login away.
TEST_F(BackendRulesTest, ACustomerReadsItsOwnMembershipOnly) {
  // The id is taken from the store by the customer's token, so the row below is compared with the
  // user the session really stands for.
  const QString me = store->authenticate(tokenOf(*customer)).userId;
  const auto members = rows(*customer, QStringLiteral("business_members"));
  ASSERT_EQ(members.size(), 1);
  EXPECT_EQ(members[0].str(QStringLiteral("user_id")), me);
  EXPECT_EQ(members[0].str(QStringLiteral("role")), QStringLiteral("customer"));
  EXPECT_EQ(rows(*customer, QStringLiteral("businesses")).size(), 1);
  // The table as a whole is refused for a customer. Staff without a right get an empty list
  // instead, as with the expenses in the test before, so the two roles differ in the form of the
  // answer as well.
  EXPECT_EQ(failure(customer->select(query(QStringLiteral("wallets")))), QStringLiteral("42501"));
}

// ---- customers: the shop's face and their own rows ------------------------------------

class CustomerRulesTest : public BackendRulesTest {
 protected:
  // Lays out pairs of rows: one that belongs to the customer "pa" or is open to customers, beside
  // one that belongs to "pb" or is hidden. What the customer can read then shows which condition
  // is at work. Everything is written by owner A, so nothing here depends on the customer's own
  // writing rights.
  void SetUp() override {
    BackendRulesTest::SetUp();
    if (HasFatalFailure()) return;
    me = store->authenticate(tokenOf(*customer)).userId;
    // Writes the rows of one table in a single push and waits for the answer. Later rows name
    // earlier ones, so the calls below stand in the order party, khata, entry, submission.
    auto put = [&](const char* table, std::initializer_list<Payload> rows) { await(a->upsert(QString::fromLatin1(table), rows)); };
    put("parties", {party(QStringLiteral("pb"), QStringLiteral("biz-a"), QStringLiteral("Other"))});
    // Three accounts for three situations: "k-pa" is the customer's own, "k-pb" is another's that
    // "pa" guarantees, and "k-pc" is another's that "pa" has no part in. The last one has a
    // guarantor too, so that being guaranteed by somebody is not enough to make it readable.
    put("khatas", {row("k-pa", {{"party_id", "pa"}}), row("k-pb", {{"party_id", "pb"}}), row("k-pc", {{"party_id", "pb"}})});
    put("khata_guarantors", {row("g1", {{"khata_id", "k-pb"}, {"guarantor_party_id", "pa"}}),
                             row("g2", {{"khata_id", "k-pc"}, {"guarantor_party_id", "pb"}})});
    put("entries", {row("e-pa", {{"khata_id", "k-pa"}, {"type", "gave"}, {"amount_paisa", 100}}),
                    row("e-pb", {{"khata_id", "k-pb"}, {"type", "gave"}, {"amount_paisa", 100}})});
    put("payment_methods", {row("pm-live", {{"label", "Bank"}}), row("pm-gone", {{"label", "Old"}, {"deleted_at", "2026-01-03T00:00:00Z"}})});
    put("products", {row("pr-show", {{"name", "Tea"}, {"is_visible_in_showcase", true}}),
                     row("pr-hidden", {{"name", "Cost"}, {"is_visible_in_showcase", false}})});
    // One running offer with an end far ahead, one whose end has passed, and one that is switched
    // off without any end date. The two hidden ones fail for different reasons, so both conditions
    // are tried.
    put("offers", {row("of-run", {{"title", "Eid"}, {"ends_at", "2999-01-01T00:00:00Z"}}),
                   row("of-ended", {{"title", "Old"}, {"ends_at", "2020-01-01T00:00:00Z"}}),
                   row("of-off", {{"title", "Off"}, {"is_active", false}})});
    // Ties "pa" to the tag "t1". This decides the two tag settings below: "v-tag" is for "t1" and
    // reaches the customer, "v-tag2" is for "t2" and does not.
    put("party_tags", {row("pt", {{"party_id", "pa"}, {"tag_id", "t1"}})});
    put("customer_visibility_settings",
        {row("v-all", {{"scope", "all"}, {"setting_key", "show_products"}, {"value", false}}),
         row("v-me", {{"scope", "party"}, {"party_id", "pa"}, {"setting_key", "show_item"}, {"value", false}}),
         row("v-other", {{"scope", "party"}, {"party_id", "pb"}, {"setting_key", "show_item"}, {"value", false}}),
         row("v-tag", {{"scope", "tag"}, {"tag_id", "t1"}, {"setting_key", "show_description"}, {"value", false}}),
         row("v-tag2", {{"scope", "tag"}, {"tag_id", "t2"}, {"setting_key", "show_description"}, {"value", false}})});
    // "s-done" is already confirmed and linked to entry "e-pa", which lets a later test try to set
    // it back to pending. "s-pb" belongs to the other customer.
    put("payment_submissions", {row("s-pa", {{"party_id", "pa"}, {"amount_paisa", 500}, {"status", "pending"}}),
                                row("s-done", {{"party_id", "pa"}, {"amount_paisa", 500}, {"status", "confirmed"}, {"confirmed_entry_id", "e-pa"}}),
                                row("s-pb", {{"party_id", "pb"}, {"amount_paisa", 500}, {"status", "pending"}})});
    put("complaints", {row("cp-pa", {{"party_id", "pa"}, {"body", "Late"}, {"status", "pending"}}),
                       row("cp-pb", {{"party_id", "pb"}, {"body", "Late"}, {"status", "pending"}})});
    put("conversations", {row("c-pa", {{"party_id", "pa"}}), row("c-pb", {{"party_id", "pb"}})});
    // The message "m-shop" is in the customer's own conversation but was sent by the owner. The
    // customer may therefore read it and mark it read, while its text is not the customer's to
    // change.
    put("messages", {row("m-shop", {{"conversation_id", "c-pa"}, {"sender_user_id", toStd(ownerA)}, {"body", "Hello"}}),
                     row("m-pb", {{"conversation_id", "c-pb"}, {"sender_user_id", toStd(ownerA)}, {"body", "Hi"}})});
  }
  // Sorts the ids, because the order in which the backend returns rows is not part of what is
  // tested. The expected lists must be written in sorted order too, such as "s-done" before
  // "s-pa".
  QStringList ids(const QString& table) {
    QStringList out;
    for (const Payload& r : rows(*customer, table)) out << r.str(QStringLiteral("id"));
    out.sort();
    return out;
  }
  QString me;
};

// Each list is compared as a whole, so a row too many fails just like a row missing. A new row in
// the set-up that the customer may read has to be added to its list here.
TEST_F(CustomerRulesTest, ACustomerReadsTheShopsFaceAndItsOwnRows) {
  const std::pair<const char*, QStringList> cases[] = {
      {"payment_methods", {"pm-live"}},
      {"products", {"pr-show"}},
      {"offers", {"of-run"}},
      {"customer_visibility_settings", {"v-all", "v-me", "v-tag"}},
      {"khatas", {"k-pa", "k-pb"}},  // its own and the one it guarantees
      {"khata_guarantors", {"g1"}},
      {"payment_submissions", {"s-done", "s-pa"}},
      {"complaints", {"cp-pa"}},
      {"conversations", {"c-pa"}},
      {"messages", {"m-shop"}},
      {"parties", {"pa"}},
  };
  for (const auto& [table, want] : cases) EXPECT_EQ(ids(QString::fromLatin1(table)), want) << table;
}

// Reading reaches further than writing. The customer can read "k-pb" as its guarantor, yet a
// payment report on that khata is refused, and so is a dispute about its entry "e-pb".
TEST_F(CustomerRulesTest, ACustomerWritesOnlyItsOwnReportsDisputesComplaintsAndChat) {
  const QByteArray cust = tokenOf(*customer);
  // The bodies that speak for the customer need its user id as creator or sender. The id is made
  // anew with the login, so it is put into the JSON here and not written out.
  const QByteArray meId = me.toUtf8();
  struct Case {
    const char* action;
    QByteArray table, body;
    int status;
  };
  // The cases run in order on one store. The dispute "d1" is opened by the first dispute case and
  // changed by the third, so they must not be swapped. Cases on "s-pa", "s-done", "cp-pa", "c-pa"
  // and "m-shop" change rows of the set-up; the other ids are new rows.
  const Case cases[] = {
      // payment reports: its own, pending, on its own khata
      {"reports a payment", "payment_submissions", R"({"id":"s1","business_id":"biz-a","party_id":"pa","khata_id":"k-pa","amount_paisa":900,"status":"pending"})", 201},
      {"reports for another customer", "payment_submissions", R"({"id":"s2","business_id":"biz-a","party_id":"pb","amount_paisa":900,"status":"pending"})", 403},
      {"reports to another shop", "payment_submissions", R"({"id":"s3","business_id":"biz-b","party_id":"pa","amount_paisa":900,"status":"pending"})", 403},
      {"reports on a khata it does not hold", "payment_submissions", R"({"id":"s4","business_id":"biz-a","party_id":"pa","khata_id":"k-pb","amount_paisa":900,"status":"pending"})", 403},
      {"confirms its own report", "payment_submissions", R"({"id":"s-pa","business_id":"biz-a","party_id":"pa","amount_paisa":500,"status":"confirmed"})", 403},
      {"links an entry to its report", "payment_submissions", R"({"id":"s-pa","business_id":"biz-a","party_id":"pa","amount_paisa":500,"status":"pending","confirmed_entry_id":"e-pa"})", 403},
      {"reopens a confirmed report", "payment_submissions", R"({"id":"s-done","business_id":"biz-a","party_id":"pa","amount_paisa":500,"status":"pending"})", 403},
      // disputes: an entry of its own khata, left open
      {"disputes its own entry", "disputes", R"({"id":"d1","business_id":"biz-a","party_id":"pa","entry_id":"e-pa","reason":"Wrong","status":"open"})", 201},
      {"disputes another's entry", "disputes", R"({"id":"d2","business_id":"biz-a","party_id":"pa","entry_id":"e-pb","reason":"Wrong","status":"open"})", 403},
      {"resolves its own dispute", "disputes", R"({"id":"d1","business_id":"biz-a","party_id":"pa","entry_id":"e-pa","reason":"Wrong","status":"fixed"})", 403},
      // complaints and their messages: the status is the shop's
      {"files a complaint", "complaints", R"({"id":"cp1","business_id":"biz-a","party_id":"pa","body":"Broken","status":"pending"})", 201},
      {"files a complaint as solved", "complaints", R"({"id":"cp2","business_id":"biz-a","party_id":"pa","body":"Broken","status":"solved"})", 403},
      {"files for another customer", "complaints", R"({"id":"cp3","business_id":"biz-a","party_id":"pb","body":"Broken","status":"pending"})", 403},
      {"closes its own complaint", "complaints", R"({"id":"cp-pa","business_id":"biz-a","party_id":"pa","body":"Late","status":"solved"})", 403},
      {"replies on its complaint", "complaint_updates", R"({"id":"cu1","business_id":"biz-a","party_id":"pa","complaint_id":"cp-pa","kind":"message","body":"Any news?","created_by":")" + meId + R"("})", 201},
      {"changes its complaint's status", "complaint_updates", R"({"id":"cu2","business_id":"biz-a","party_id":"pa","complaint_id":"cp-pa","kind":"status","new_status":"solved"})", 403},
      {"replies on another's complaint", "complaint_updates", R"({"id":"cu3","business_id":"biz-a","party_id":"pa","complaint_id":"cp-pb","kind":"message","body":"Hi"})", 403},
      // chat: its own conversation, as itself
      {"updates its conversation", "conversations", R"({"id":"c-pa","business_id":"biz-a","party_id":"pa","last_message_at":"2026-01-05T00:00:00Z"})", 201},
      {"unblocks itself", "conversations", R"({"id":"c-pa","business_id":"biz-a","party_id":"pa","blocked_by_staff_at":"2026-01-05T00:00:00Z"})", 403},
      {"writes in another's conversation", "conversations", R"({"id":"c-pb","business_id":"biz-a","party_id":"pb"})", 403},
      {"sends a message", "messages", R"({"id":"m1","business_id":"biz-a","conversation_id":"c-pa","sender_user_id":")" + meId + R"(","body":"Salam"})", 201},
      {"sends as the shop", "messages", QByteArray(R"({"id":"m2","business_id":"biz-a","conversation_id":"c-pa","sender_user_id":")") + ownerA.toUtf8() + R"(","body":"Paid"})", 403},
      {"sends into another's conversation", "messages", R"({"id":"m3","business_id":"biz-a","conversation_id":"c-pb","sender_user_id":")" + meId + R"(","body":"Hi"})", 403},
      {"marks the shop's message read", "messages", R"({"id":"m-shop","business_id":"biz-a","read_at":"2026-01-05T00:00:00Z"})", 201},
      {"rewrites the shop's message", "messages", R"({"id":"m-shop","business_id":"biz-a","body":"You owe nothing"})", 403},
      // everything else stays the shop's
      {"writes an entry", "entries", R"({"id":"e9","business_id":"biz-a","khata_id":"k-pa","type":"received","amount_paisa":100})", 403},
      {"writes a payment method", "payment_methods", R"({"id":"pm9","business_id":"biz-a","label":"Mine"})", 403},
      {"writes a visibility switch", "customer_visibility_settings", R"({"id":"v9","business_id":"biz-a","scope":"party","party_id":"pa","setting_key":"show_item","value":true})", 403},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    // The body of a case is a single object, and the brackets make it the one-row list that is
    // sent.
    const Reply r = call("POST", "/rest/v1/" + c.table, "[" + c.body + "]", cust);
    EXPECT_EQ(r.status, c.status);
    // The expected code follows from the status: a 403 must carry "42501", and a 201 must carry
    // none. So a refusal for some other reason, such as a malformed row, does not pass for a
    // refusal by the rules.
    EXPECT_EQ(r.code(), c.status == 403 ? QStringLiteral("42501") : QString());
  }
  // The refused writes left the shop's rows as they were.
  for (const Payload& m : rows(*a, QStringLiteral("messages")))
    if (m.str(QStringLiteral("id")) == QLatin1String("m-shop")) {
      // Two cases touched this message. The one that set read_at was taken and the one that
      // changed the text was refused, so the row must now have a read time and still say "Hello".
      EXPECT_EQ(m.str(QStringLiteral("body")), QStringLiteral("Hello"));
      EXPECT_FALSE(m.str(QStringLiteral("read_at")).isEmpty());
    }
  for (const Payload& s : rows(*a, QStringLiteral("payment_submissions")))
    if (s.str(QStringLiteral("id")) == QLatin1String("s-done")) {
      // The attempt to reopen the report was refused, so it must still be confirmed.
      EXPECT_EQ(s.str(QStringLiteral("status")), QStringLiteral("confirmed"));
    }
}

// ---- two-factor -------------------------------------------------------------------------

TEST_F(BackendRulesTest, APasswordOnlySessionOfATwoFactorUserWaitsForTheCode) {
  const MfaEnrollment e = await(a->mfaEnrollTotp(QStringLiteral("Qirvane"), QStringLiteral("Phone")));
  // Finishes the enrolment: the factor starts to count once a challenge has been answered with a
  // code made from its secret. From here on a sign-in of this user with the password alone gives a
  // session that still waits for its code.
  await(a->mfaVerify(e.id, await(a->mfaChallenge(e.id)), localbackend::BackendStore::totpCode(e.secret, QDateTime::currentSecsSinceEpoch())));
  auto half = client(QStringLiteral("half"));
  await(half->signInWithPassword(QStringLiteral("a@shop.test"), QStringLiteral("password-a")));
  const QByteArray token = tokenOf(*half);

  // Such a session is refused for rows, procedures, functions and storage alike. Deleting the
  // factor and enrolling another are refused as well, because either would let the password alone
  // get round the second step. Its own user and factors stay readable, which lets a client find
  // the factor it has to answer for.
  struct Case {
    const char* action;
    QByteArray method, path, body;
    int status;
    const char* code;
  } cases[] = {
      {"reads rows", "GET", "/rest/v1/wallets", {}, 403, "insufficient_aal"},
      {"writes rows", "POST", "/rest/v1/parties", R"([{"id":"p2","business_id":"biz-a","name":"X"}])", 403, "insufficient_aal"},
      {"calls a procedure", "POST", "/rest/v1/rpc/my_parties_count", "{}", 403, "insufficient_aal"},
      {"calls a function", "POST", "/functions/v1/employee-auth", R"({"action":"get","businessId":"biz-a"})", 403, "insufficient_aal"},
      {"signs storage", "POST", "/storage/v1/object/sign/photos/biz/biz-a/x.jpg", R"({"expiresIn":60})", 403, "insufficient_aal"},
      {"deletes the factor", "DELETE", "/auth/v1/factors/" + e.id.toUtf8(), {}, 403, "insufficient_aal"},
      {"enrolls another factor", "POST", "/auth/v1/factors", R"({"factor_type":"totp"})", 403, "insufficient_aal"},
      {"reads its user and factors", "GET", "/auth/v1/user", {}, 200, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    const Reply r = call(c.method, c.path, c.body, token);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.code(), QString::fromUtf8(c.code));
  }
  auto channel = half->channel(QStringLiteral("biz:biz-a"));
  // The realtime feed has its own way in, so it is tried apart from the HTTP paths. The refusal
  // must carry the same code.
  EXPECT_EQ(failure(channel->subscribe()), QStringLiteral("insufficient_aal"));

  // Wrong codes are limited, then the right one waits too.
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(failure(half->mfaVerify(e.id, await(half->mfaChallenge(e.id)), QStringLiteral("000000"))), QStringLiteral("mfa_verification_failed"));
  // (The next step's code: the enrolment took this step's, and a code counts once.)
  const QString code = localbackend::BackendStore::totpCode(e.secret, QDateTime::currentSecsSinceEpoch() + 30);
  // After five wrong codes even a right one is refused, and with another error than a wrong code
  // gets. Otherwise a caller could tell from the answer that a guess was good.
  EXPECT_EQ(failure(half->mfaVerify(e.id, await(half->mfaChallenge(e.id)), code)), QStringLiteral("too_many_attempts"));
  // A second session of the same user finishes with the code: its factor is intact.
  auto full = client(QStringLiteral("full"));
  await(full->signInWithPassword(QStringLiteral("a@shop.test"), QStringLiteral("password-a")));
  // Clears the counted tries by hand, as waiting for them to lapse would hold up the test. The
  // same code is then accepted, so the refused attempt above did not use it up.
  store->db().run(QStringLiteral("DELETE FROM factor_attempts"));
  await(full->mfaVerify(e.id, await(full->mfaChallenge(e.id)), code));
  // Both wallets are readable now, where the half session was refused with 403.
  EXPECT_EQ(await(full->count(query(QStringLiteral("wallets")))), 2);
  EXPECT_EQ(await(full->mfaListFactors()).size(), 1);
}

// Challenges are limited in two ways, and the test has to keep them apart. The first part stays
// with one account until its own limit is met; the second spreads its calls so that the limit of
// the address is met first.
TEST_F(BackendRulesTest, TwoFactorChallengesAreCountedPerAccountAndAddress) {
  const MfaEnrollment e = await(a->mfaEnrollTotp(QStringLiteral("Qirvane"), QStringLiteral("Phone")));
  const QByteArray path = "/auth/v1/factors/" + e.id.toUtf8() + "/challenge";
  for (int i = 0; i < 30; ++i) ASSERT_EQ(call("POST", path, "{}", tokenOf(*a)).status, 200) << i;
  // The 31st challenge of the account. The 30 before it were each answered with 200.
  const Reply over = call("POST", path, "{}", tokenOf(*a));
  EXPECT_EQ(over.status, 429);
  EXPECT_EQ(over.code(), QStringLiteral("over_request_rate_limit"));

  // One address across many accounts: counted too (a challenge of a factor that does
  // not exist counts as well).
  auto challengeFrom = [&](HttpBackendClient& c, const char* address) {
    try {
      // Goes straight to the store, because over HTTP each call would come from the same loopback
      // address. The factor does not exist, so the usual answer is "mfa_factor_not_found"; an
      // empty text would mean that a challenge was granted.
      store->challenge(store->authenticate(tokenOf(c)), QStringLiteral("no-such-factor"), QString::fromLatin1(address));
    } catch (const BackendError& err) {
      return err.code();
    }
    return QString();
  };
  HttpBackendClient* accounts[] = {b.get(), staff.get(), cashier.get(), customer.get()};
  // 100 calls over four accounts make 25 for each, which is below the 30 that one account may
  // make. The refusal that follows can therefore only come from the address.
  for (int i = 0; i < 100; ++i) ASSERT_EQ(challengeFrom(*accounts[i % 4], "10.9.9.9"), QStringLiteral("mfa_factor_not_found")) << i;
  EXPECT_EQ(challengeFrom(*b, "10.9.9.9"), QStringLiteral("over_request_rate_limit"));
  // The same account from the next address gets the usual answer again, which shows that the
  // account itself was not stopped.
  EXPECT_EQ(challengeFrom(*b, "10.9.9.10"), QStringLiteral("mfa_factor_not_found"));
}

// ---- password guessing ------------------------------------------------------------------

TEST_F(BackendRulesTest, PasswordGuessesBackOffPerAccountAndAddress) {
  // One wrong password for the given address. The accounts are told apart by the e-mail alone, as
  // these requests come from the same machine.
  auto guess = [&](const char* email) {
    return post("/auth/v1/token?grant_type=password", Payload().set(QStringLiteral("email"), email).set(QStringLiteral("password"), "wrong-guess"));
  };
  // Five failures are answered as plain wrong passwords; the sixth try is turned away before it
  // counts as one.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(guess("b@shop.test").status, 400) << i;
  const Reply locked = guess("b@shop.test");
  EXPECT_EQ(locked.status, 429);
  EXPECT_EQ(locked.code(), QStringLiteral("over_request_rate_limit"));
  // The right password waits too while the account is locked out.
  EXPECT_EQ(post("/auth/v1/token?grant_type=password",
                 Payload().set(QStringLiteral("email"), "b@shop.test").set(QStringLiteral("password"), "password-b"))
                .status,
            429);
  // An unknown account is counted alike (no telling the two apart).
  for (int i = 0; i < 5; ++i) EXPECT_EQ(guess("nobody@shop.test").status, 400);
  // The address has no account, and yet the answers go the same way, five times 400 and then 429.
  // If just real accounts were locked, the lock would reveal which addresses exist.
  EXPECT_EQ(guess("nobody@shop.test").status, 429);
  // The phone login is counted too.
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(post("/functions/v1/auth-otp/login", Payload().set(QStringLiteral("phone"), "03001111111").set(QStringLiteral("password"), "x")).status, 400);
  EXPECT_EQ(post("/functions/v1/auth-otp/login", Payload().set(QStringLiteral("phone"), "03001111111").set(QStringLiteral("password"), "x")).code(),
            QStringLiteral("over_request_rate_limit"));
  // One address guessing across many accounts is stopped as well, after 100 failures
  // (15 so far): a shop's shared line is not stopped by a few.
  for (int i = 0; i < 85; ++i) EXPECT_EQ(guess(QStringLiteral("x%1@shop.test").arg(i).toUtf8().constData()).status, 400) << i;
  // The failures so far are 5 for b, 5 for nobody, 5 by phone and 85 for the x addresses, which
  // makes 100. Each x address was used once and "fresh" not at all, so no account's own limit is
  // involved. The tries already answered with 429 are not part of the sum.
  EXPECT_EQ(guess("fresh@shop.test").status, 429);
}

TEST(BackendHashing, ASlowPasswordCheckDoesNotStallOtherClients) {
  QTemporaryDir dir;
  localbackend::StoreOptions o;
  // Few rounds keep the making of the account quick. The cost is raised later for the one hash
  // that has to be slow.
  o.hashIterations = 1000;
  localbackend::BackendStore store(dir.filePath(QStringLiteral("b.sqlite")), o);
  localbackend::BackendServer server(store, "key");
  // Port 0 asks for a free port; a return of 0 would mean that the server could not listen.
  ASSERT_NE(server.start(0), 0);
  store.createOwner(QStringLiteral("a@shop.test"), QStringLiteral("password-a"));
  // The account's hash made slow afterwards (about a second per check).
  store.db().run(QStringLiteral("UPDATE users SET password_hash = replace(password_hash, 'pbkdf2-sha256$1000$', 'pbkdf2-sha256$1000000$')"));
  QNetworkAccessManager nam;
  // Returns a reply that the caller owns; both uses below put it into a unique_ptr at once.
  auto send = [&](const QByteArray& path, const QByteArray& body) {
    QNetworkRequest req(QUrl::fromEncoded(server.baseUrl().toUtf8() + path));
    req.setRawHeader("apikey", "key");
    req.setRawHeader("Content-Type", "application/json");
    return nam.post(req, body);
  };
  QElapsedTimer t;
  t.start();
  // The stored hash carries its own number of rounds, which was raised from 1,000 to 1,000,000
  // without making the hash anew. The check now costs about a thousand times more, and its result
  // no longer fits the password, so the request sends a wrong one and expects 400.
  std::unique_ptr<QNetworkReply> slow(send("/auth/v1/token?grant_type=password", R"({"email":"a@shop.test","password":"wrong-one"})"));
  // Runs the event loop for 50 ms, so that the slow request is sent and its check is under way
  // before the quick one starts.
  QTest::qWait(50);
  std::unique_ptr<QNetworkReply> quick(send("/functions/v1/auth-otp/lookup", R"({"phone":"0300"})"));
  ASSERT_TRUE(test::waitFor([&] { return quick->isFinished(); }, 20000));
  const qint64 quickMs = t.elapsed();
  ASSERT_TRUE(test::waitFor([&] { return slow->isFinished(); }, 60000));
  const qint64 slowMs = t.elapsed();
  EXPECT_EQ(slow->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 400);
  // Both times count from the same start. If the check held up the server, the quick answer would
  // come after it and the two times would be nearly equal. Comparing them with each other, and not
  // with a fixed number, keeps the test valid on a slow machine.
  EXPECT_LT(quickMs * 2, slowMs) << "quick " << quickMs << " ms, slow " << slowMs << " ms";
}

// ---- one-time codes ---------------------------------------------------------------------

TEST(BackendCodes, TriesOutliveResendsAndSendsAreLimited) {
  QTemporaryDir dir;
  localbackend::StoreOptions o;
  o.hashIterations = 1000;
  QString lastCode;
  int sent = 0;
  // Takes the place of the mail: the test reads the code here and counts how many were sent. The
  // callback writes to lastCode and sent by reference, so both are declared before the store and
  // outlive it.
  o.sendCode = [&](const QString&, const QString&, const QString& code) {
    lastCode = code;
    ++sent;
  };
  localbackend::BackendStore store(dir.filePath(QStringLiteral("b.sqlite")), o);
  store.createOwner(QStringLiteral("a@shop.test"), QStringLiteral("password-a"));
  // Calls the function as a caller without a session, from a given address. Status and reply come
  // back as a pair, so that two answers can be compared whole.
  auto fn = [&](const QString& action, const Payload& body, const QString& caller = QStringLiteral("10.0.0.1")) {
    int status = 0;
    Payload reply = store.function(std::nullopt, QStringLiteral("auth-otp"), action, body, &status, caller);
    return std::make_pair(status, reply);
  };
  Payload send;
  send.set(QStringLiteral("email"), "a@shop.test").set(QStringLiteral("purpose"), "reset");
  // A known and an unknown address get the same answer.
  Payload unknown = send;
  unknown.set(QStringLiteral("email"), "nobody@shop.test");
  EXPECT_EQ(fn(QStringLiteral("send"), unknown), fn(QStringLiteral("send"), send));
  // The two answers above were equal, but a single code went out. The difference shows here and
  // nowhere in the reply.
  EXPECT_EQ(sent, 1);  // only the real account is mailed

  Payload verify;
  verify.set(QStringLiteral("email"), "a@shop.test").set(QStringLiteral("newPassword"), "password-new");
  for (int i = 0; i < 5; ++i) {
    // Picks a code that is wrong for certain: "000000", or "111111" if the real one happens to be
    // "000000".
    verify.set(QStringLiteral("code"), lastCode == QLatin1String("000000") ? "111111" : "000000");
    EXPECT_EQ(fn(QStringLiteral("verify-reset"), verify).first, 400);
  }
  fn(QStringLiteral("send"), send);  // a new code does not bring new tries
  verify.set(QStringLiteral("code"), lastCode);
  // The code is the newest and right, and still it is refused. The five wrong tries count against
  // the address and its purpose and not against one code; otherwise asking for a new code would
  // give five more guesses each time.
  EXPECT_EQ(fn(QStringLiteral("verify-reset"), verify).second.str(QStringLiteral("error")), QStringLiteral("expired"));

  // Sends per target within the hour.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(fn(QStringLiteral("send"), send).first, 200);
  // The sixth send to this address. Before it came one in the comparison with the unknown address,
  // one after the wrong tries, and the three of the loop.
  EXPECT_EQ(fn(QStringLiteral("send"), send).second.str(QStringLiteral("error")), QStringLiteral("too_many_requests"));
  // E-mail checks need no sign-in: limited per target and per caller address.
  Payload check;
  check.set(QStringLiteral("email"), "victim@mail.test");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(fn(QStringLiteral("send-verify-email"), check).first, 200);
  // Five mails to one target pass and the sixth is refused, whoever asks.
  EXPECT_EQ(fn(QStringLiteral("send-verify-email"), check).first, 429);
  for (int i = 0; i < 4; ++i) fn(QStringLiteral("send-verify-email"), Payload().set(QStringLiteral("email"), QStringLiteral("t%1@mail.test").arg(i)));
  // "t9" has had no mail yet, so its own limit cannot be the reason; the caller's address has made
  // too many requests. The next line asks for the same target from another address and passes.
  EXPECT_EQ(fn(QStringLiteral("send-verify-email"), Payload().set(QStringLiteral("email"), "t9@mail.test")).first, 429);
  EXPECT_EQ(fn(QStringLiteral("send-verify-email"), Payload().set(QStringLiteral("email"), "t9@mail.test"), QStringLiteral("10.0.0.2")).first, 200);
}

// ---- realtime ---------------------------------------------------------------------------

TEST_F(BackendRulesTest, RealtimeEndsWithAccessAndCarriesOnlyMembersHints) {
  auto ownerChannel = a->channel(QStringLiteral("biz:biz-a"));
  ownerChannel->listenRowChanges(QStringLiteral("wallets"), QStringLiteral("business_id"), QStringLiteral("biz-a"));
  ownerChannel->listenRowChanges(QStringLiteral("parties"), QStringLiteral("business_id"), QStringLiteral("biz-a"));
  auto staffChannel = staff->channel(QStringLiteral("biz:biz-a"));
  staffChannel->listenRowChanges(QStringLiteral("wallets"), QStringLiteral("business_id"), QStringLiteral("biz-a"));
  staffChannel->listenRowChanges(QStringLiteral("parties"), QStringLiteral("business_id"), QStringLiteral("biz-a"));
  // The spies are set before the joins. Their counts run on through the whole test, and the
  // numbers waited for below include the rows of earlier steps.
  QSignalSpy ownerRows(ownerChannel.get(), &RealtimeChannel::rowChanged);
  QSignalSpy staffRows(staffChannel.get(), &RealtimeChannel::rowChanged);
  QSignalSpy ownerHints(ownerChannel.get(), &RealtimeChannel::broadcastReceived);
  await(ownerChannel->subscribe());
  await(staffChannel->subscribe());

  // A wallet the staff member may not read is not delivered to them.
  await(a->upsert(QStringLiteral("wallets"), {wallet(QStringLiteral("bank"), QStringLiteral("Bank 2"), false)}));
  // Written after the wallet, as a marker that both sides may read. Once the staff channel has it,
  // a wallet row that was on its way would have arrived before it.
  await(a->upsert(QStringLiteral("parties"), {party(QStringLiteral("p1"), QStringLiteral("biz-a"), QStringLiteral("One"))}));
  ASSERT_TRUE(test::waitFor([&] { return ownerRows.size() >= 2 && staffRows.size() >= 1; }, 5000));
  QTest::qWait(100);
  // Exactly one row, and the next check says which. The owner got both, so the wallet change was
  // sent out and left out for the staff member alone.
  ASSERT_EQ(staffRows.size(), 1);
  EXPECT_EQ(staffRows[0][0].toString(), QStringLiteral("parties"));

  // Only the two hints the app sends, stamped with their sender.
  await(staffChannel->broadcast(QStringLiteral("sync"), Payload().set(QStringLiteral("biz"), "biz-a")));
  // The error is not looked at here. What counts is that the owner's list of hints still has a
  // single entry below, the earlier "sync".
  failure(staffChannel->broadcast(QStringLiteral("owner_says_pay"), Payload()));  // refused: never reaches the owner
  ASSERT_TRUE(test::waitFor([&] { return ownerHints.size() >= 1; }, 5000));
  QTest::qWait(100);
  ASSERT_EQ(ownerHints.size(), 1);
  EXPECT_EQ(ownerHints[0][0].toString(), QStringLiteral("sync"));

  // Deactivated: no more rows, no more hints.
  Payload off;
  off.set(QStringLiteral("action"), "deactivate").set(QStringLiteral("businessId"), "biz-a").set(QStringLiteral("userId"), staffId);
  await(a->invokeFunction(QStringLiteral("employee-auth"), {}, off));
  // Taken after the deactivation has been answered, so that the count covers what came while the
  // staff member still had access.
  const qsizetype before = staffRows.size();
  await(a->upsert(QStringLiteral("parties"), {party(QStringLiteral("p2"), QStringLiteral("biz-a"), QStringLiteral("Two"))}));
  // The owner's third row, after the wallet and "p1". It proves that the change of "p2" was sent
  // out, which gives the silence on the staff channel its meaning.
  ASSERT_TRUE(test::waitFor([&] { return ownerRows.size() >= 3; }, 5000));
  QTest::qWait(150);
  EXPECT_EQ(staffRows.size(), before);

  // A second owner session that signs out stops receiving too.
  auto second = client(QStringLiteral("a2"));
  await(second->signInWithPassword(QStringLiteral("a@shop.test"), QStringLiteral("password-a")));
  auto secondChannel = second->channel(QStringLiteral("biz:biz-a"));
  secondChannel->listenRowChanges(QStringLiteral("parties"), QStringLiteral("business_id"), QStringLiteral("biz-a"));
  QSignalSpy secondRows(secondChannel.get(), &RealtimeChannel::rowChanged);
  await(secondChannel->subscribe());
  // Ends the session in the store and not through the client, so the socket of the second session
  // stays open. The server itself has to stop the delivery. The first session of the same owner
  // goes on and receives the fourth row.
  store->logout(store->authenticate(tokenOf(*second)));
  await(a->upsert(QStringLiteral("parties"), {party(QStringLiteral("p3"), QStringLiteral("biz-a"), QStringLiteral("Three"))}));
  ASSERT_TRUE(test::waitFor([&] { return ownerRows.size() >= 4; }, 5000));
  QTest::qWait(150);
  EXPECT_EQ(secondRows.size(), 0);
}

// ---- files ------------------------------------------------------------------------------

TEST(BackendFiles, TheDataFolderAndFilesAreTheOwnersAlone) {
  QTemporaryDir dir;
  // The folder does not exist yet. The store has to make it, and its mode is therefore the store's
  // doing and not that of the temporary folder.
  const QString folder = dir.filePath(QStringLiteral("data"));
  const QString file = folder + QStringLiteral("/backend.sqlite");
  {
    localbackend::StoreOptions o;
    o.hashIterations = 1000;
    localbackend::BackendStore store(file, o);
    store.createOwner(QStringLiteral("a@shop.test"), QStringLiteral("password-a"));
    // Gives the permission bits alone, or -1 if the path cannot be read, which equals none of the
    // expected modes.
    auto mode = [](const QString& path) {
      struct stat st {};
      if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
      return int(st.st_mode & 0777);
    };
    EXPECT_EQ(mode(folder), 0700);
    // SQLite keeps recent changes in the "-wal" file and its index in "-shm". The first can hold
    // the same rows as the main file, so it needs the same mode. Both are looked at while the
    // store is open, as SQLite normally removes them when the last connection closes.
    for (const QString& f : {file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm")}) {
      ASSERT_TRUE(QFileInfo::exists(f)) << f.toStdString();
      EXPECT_EQ(mode(f), 0600) << f.toStdString();
    }
    // A file left world-readable by an older version is closed on the next start.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
  }
  // The first store was closed at the end of the block, so this is a true second start on a file
  // whose mode was loosened in between.
  localbackend::BackendStore again(file, {});
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
  EXPECT_EQ(int(st.st_mode & 0777), 0600);
}

TEST(BackendFiles, TwoFactorSecretsAreSealedWithAKeyOfTheirOwn) {
  using localbackend::BackendStore;
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("data/backend.sqlite"));
  // The key lies beside the data in a file of its own. The rest of the test takes it away, swaps
  // it and spoils it, one after another.
  const QString keyFile = file + QStringLiteral(".key");
  localbackend::StoreOptions o;
  o.hashIterations = 1000;
  QString secret, factorId;
  // Signs in with the password alone. Once the factor is verified this gives an identity that
  // still waits for its code, which is enough to ask for a challenge and answer it.
  auto signIn = [&](BackendStore& store) {
    const Payload s = store.passwordGrant(QStringLiteral("a@shop.test"), QStringLiteral("password-a"));
    return store.authenticate(s.str(QStringLiteral("access_token")).toUtf8());
  };
  int step = -1;  // each verification takes a later step's code (a code counts once)
  auto verify = [&](BackendStore& store) {
    const localbackend::Identity who = signIn(store);
    const QString challenge = store.challenge(who, factorId).str(QStringLiteral("id"));
    // The step goes -1, 0, 1 over the three calls, so the codes are those of 30 seconds ago, of
    // now and of 30 seconds ahead. Each is later than the one before, as a used step is not taken
    // twice. A fourth call would ask for a code 60 seconds ahead.
    const QString code = BackendStore::totpCode(secret, QDateTime::currentSecsSinceEpoch() + 30 * step++);
    return store.verifyFactor(who, factorId, challenge, code).str(QStringLiteral("access_token"));
  };
  // Reads the column as it lies in the database, past the code that opens it.
  auto stored = [&](BackendStore& store) {
    return query::scalar<QString>(store.db(), QStringLiteral("SELECT secret FROM factors WHERE id = ?"), factorId);
  };
  {
    BackendStore store(file, o);
    store.createOwner(QStringLiteral("a@shop.test"), QStringLiteral("password-a"));
    const Payload e = store.enrollTotp(signIn(store), QStringLiteral("Qirvane"), QStringLiteral("Phone"));
    factorId = e.str(QStringLiteral("id"));
    // The secret is given out in the reply to the enrolment, since the authenticator app needs it.
    // The test keeps it to make its own codes.
    secret = e.object(QStringLiteral("totp"))->str(QStringLiteral("secret"));
    ASSERT_FALSE(secret.isEmpty());
    EXPECT_TRUE(stored(store).startsWith(QLatin1String("v1:")));
    // The prefix alone would not prove much; the secret must not appear anywhere in the stored
    // text either.
    EXPECT_FALSE(stored(store).contains(secret));
    EXPECT_FALSE(verify(store).isEmpty());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(keyFile).constData(), &st), 0);
    EXPECT_EQ(int(st.st_mode & 0777), 0600);
    // A secret stored plain by an older version.
    store.db().run(QStringLiteral("UPDATE factors SET secret = ? WHERE id = ?"), secret, factorId);
  }
  {
    BackendStore again(file, o);  // sealed at start, and still good
    EXPECT_TRUE(stored(again).startsWith(QLatin1String("v1:")));
    // The code is made from the secret kept at the start. That it is accepted shows that sealing
    // the plain value did not alter it.
    EXPECT_FALSE(verify(again).isEmpty());
  }
  // Without its key the store does not start: a new key would lose every factor.
  ASSERT_TRUE(QFile::rename(keyFile, keyFile + QStringLiteral(".away")));
  EXPECT_THROW(BackendStore(file, o), std::runtime_error);
  // Another key opens nothing: the code is refused as an error, never taken.
  QFile other(keyFile);
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  // The right form but the wrong content: the store starts with it, and the mistake comes to light
  // when a sealed secret has to be opened.
  other.write(QByteArray(64, 'a'));
  other.close();
  BackendStore wrongKey(file, o);
  try {
    verify(wrongKey);
    ADD_FAILURE() << "verified with another key";
  } catch (const BackendError& e) {
    // A wrong code would be the user's mistake and get another status. A secret that cannot be
    // opened is the server's trouble, hence 500, and in no case a session.
    EXPECT_EQ(e.status(), 500);
  }
  // A file that holds no key stops the start too.
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  // Opening for writing emptied the file first, so these few characters are all it holds. In
  // contrast to the key before, this one is refused at the start.
  other.write("not a key");
  other.close();
  EXPECT_THROW(BackendStore(file, o), std::runtime_error);
}

}  // namespace
}  // namespace qirvane
