#pragma once
// The local backend's store: accounts, sessions and two-factor factors, the
// synchronised tables with server stamps and tombstones, remote procedures, server
// functions and signed storage, kept in one SQLite file. The HTTP server
// (backend_server.h) is a thin layer over it; tests also call it in-process.
//
// Every refusal is a BackendError (code, message, HTTP status); a refused write
// changes nothing.
#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QVariant>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/backend/backend_client.h"
#include "core/db/sqlite/sqlite.h"
#include "core/util/payload.h"

namespace qirvane::localbackend {

class SecretBox;

// A caller proven by a valid access token.
struct Identity {
  QString userId;
  QString sessionId;
  QString aal = QStringLiteral("aal1");
  QString kind;        // "owner", "staff", "customer"
  QString businessId;  // staff and customers: the business their login belongs to
  QString partyId;     // customers: their party
  // A password-only session of a user with a verified second factor: until the code
  // is given it may list factors, challenge and verify, and nothing else.
  bool mfaPending = false;
};

// One table the REST interface serves.
struct TableLayout {
  // Integer: whole numbers within 64 bits (amounts in paisa, counts); Date: yyyy-MM-dd.
  enum class ValueKind { Text, Number, Integer, Bool, Time, Date, Json };
  QString name;
  QString rowIdKey = QStringLiteral("id");
  QHash<QString, ValueKind> columns;  // wire keys
  bool businessScoped = false;        // has business_id
  bool userScoped = false;            // has user_id and no business_id
  bool writable = true;               // clients may upsert
  bool synced = true;
  // Columns the clients never send, with the integer default a new row takes (the
  // hosted backend's column defaults: cached balances).
  QHash<QString, QVariant> insertDefaults;  // a column's default: number, bool or text
};

// Who may call one of the backend's functions (a procedure, a server function or a
// realtime action) at all: the caller kinds it admits. The function's own checks of
// the business, the rights and the arguments follow; a name without a rule is not
// served.
struct CallRule {
  enum Caller : unsigned {
    NoSession = 1,  // the public key only
    Owner = 2,
    Staff = 4,
    Customer = 8,
    Pending = 16,  // a password-only session still waiting for its second factor
    Anyone = NoSession | Owner | Staff | Customer | Pending,
  };
  const char* family;  // "rpc", "function" (name or name/sub), "realtime"
  const char* name;    // "my_*_count" stands for every my_<table>_count
  unsigned callers;
  const char* denied;  // the refusal's code for a caller of a kind not admitted
};

struct StoreOptions {
  // PBKDF2 rounds of a password hash (lower only in tests).
  int hashIterations = 210000;
  qint64 accessTokenSeconds = 3600;
  // Folder of the signed storage; empty: "<database file>.storage".
  QString storageDir;
  // Delivery of the one-time codes of password reset, recovery and e-mail checks:
  // (address, purpose, code), for example BackendStore::mailDrop. Without a sender and
  // without revealCodes those actions answer "mail_unavailable".
  std::function<void(const QString&, const QString&, const QString&)> sendCode;
  // Answer the code in the reply's "devCode" (a developer's own machine and tests).
  bool revealCodes = false;
  // The salt of backup PIN hashes on profiles (the app's setting of the same name).
  QString backupPinSalt = QStringLiteral("tamrick.sealed.cod.q8");
  // The file of the key that seals the two-factor secrets at rest; empty: the database
  // file's name with ".key" (a store in memory: a key of this run only). Made with mode
  // 0600 on the first start; a store holding sealed secrets refuses to start without it.
  QString secretKeyFile;
  // How long a mailed code and a QR sign-in nonce live.
  qint64 codeSeconds = 600;
  qint64 qrSeconds = 120;
  // What one login may upload a day (UTC): a customer's portal, and the shop's logins.
  qint64 customerUploadsPerDay = 100;
  qint64 customerUploadBytesPerDay = 100LL * 1024 * 1024;
  qint64 shopUploadsPerDay = 10000;
  qint64 shopUploadBytesPerDay = 5LL * 1024 * 1024 * 1024;
  // Uploads are refused while the storage folder's disk would keep less free than this.
  qint64 minFreeDiskBytes = 1024LL * 1024 * 1024;
};

class BackendStore {
 public:
  // Opens (creating) the store at path; ":memory:" works for tests.
  explicit BackendStore(const QString& path, StoreOptions options = {});
  ~BackendStore();

  // --- accounts -------------------------------------------------------------------
  // Makes an owner account and its profile row; fails with "user_already_exists" or
  // "weak_password".
  QString createOwner(const QString& email, const QString& password, const QString& phone = {},
                      const QString& fullName = {});
  // A new password for an account (the command line's reset); ends its sessions.
  void setPassword(const QString& email, const QString& password);
  // Session JSON as the auth endpoints answer it (access_token, refresh_token, ...).
  // address: the client's network address, for the failure counts.
  Payload passwordGrant(const QString& email, const QString& password, const QString& address = {});

  // A password sign-in in three steps, so that the slow hash checks run off the
  // server's thread: begin (finds the accounts and checks the counts: "over_request_rate_limit"
  // 429 while locked out), check (any thread), finish (records the outcome).
  struct LoginAttempt {
    QString kind;  // "email" (the token grant) or "phone" (auth-otp login and resolve)
    QString identifier;  // the e-mail, or the phone's digits
    QString address;
    // The accounts the identifier names: at most one for an e-mail; for a phone, its
    // owner and the active staff and customer logins of that phone in every business,
    // told apart by the password (a bounded few, those known at the address first).
    struct Account {
      QString userId;
      QString email;
      QString hash;
      bool disabled = false;
      bool knownAddress = false;  // it signed in from this address before
    };
    QList<Account> accounts;
    qint64 heldWait = 0;  // the shortest wait of the logins its counts left out (0: none)
    QString standIn;  // checked when no account is named, so that the answer takes as long
  };
  LoginAttempt beginLogin(const QString& kind, const QString& identifier, const QString& address);
  static bool checkPassword(const QString& password, const QString& stored);
  // The account the password opens (any thread): its index in attempt.accounts, or -1
  // when it opens none or more than one.
  static int openedAccount(const LoginAttempt& attempt, const QString& password);
  // The token grant's answer, or its refusal.
  Payload finishPasswordGrant(const LoginAttempt& attempt, int opened);
  // auth-otp login/resolve: {"email"} or {"error": "auth_failed"} with its status.
  Payload finishPhoneLogin(const LoginAttempt& attempt, int opened, int* status);
  // Rotates the refresh token; a token used twice revokes its whole session. A session
  // renewed from an address its account signed in from keeps that address known.
  Payload refreshGrant(const QString& refreshToken, const QString& address = {});
  // Ends the session that asks, or every session of its user.
  void logout(const Identity& who, bool everySession = false);
  // Verifies an access token (signature, expiry, live session); "401" otherwise.
  Identity authenticate(const QByteArray& bearer) const;
  Payload userJson(const QString& userId) const;

  // --- two-factor -----------------------------------------------------------------
  Payload listFactors(const Identity& who) const;
  Payload enrollTotp(const Identity& who, const QString& issuer, const QString& friendlyName);
  // address: the caller's network address (challenges are counted per account and address).
  Payload challenge(const Identity& who, const QString& factorId, const QString& address = {});
  Payload verifyFactor(const Identity& who, const QString& factorId, const QString& challengeId, const QString& code);
  void unenroll(const Identity& who, const QString& factorId);
  // Refuses a session still waiting for its second factor ("insufficient_aal", 403).
  static void requireFullSession(const Identity& who);
  // The TOTP code of a secret at a time (tests sign in with it).
  static QString totpCode(const QString& base32Secret, qint64 unixSeconds);

  // --- tables ---------------------------------------------------------------------
  const TableLayout* table(const QString& name) const;
  // A REST read: the query string's select, filters (col=op.value, or=(...),
  // and=(...)), order, limit and offset.
  QList<Payload> select(const Identity& who, const QString& table, const QUrlQuery& query);
  // The same read as the text of a JSON array: stored rows the caller sees as they are
  // pass through without being parsed again. `shown` gets the number of rows.
  QByteArray selectText(const Identity& who, const QString& table, const QUrlQuery& query, qint64* shown = nullptr);
  qint64 count(const Identity& who, const QString& table, const QUrlQuery& query);
  // Merge-duplicates (or ignore-duplicates) upsert of rows in one transaction.
  QList<Payload> upsert(const Identity& who, const QString& table, const Payload& rows, const QString& onConflict,
                        bool ignoreDuplicates);

  // --- procedures, functions, storage -----------------------------------------------
  Payload rpc(const Identity& who, const QString& name, const Payload& args);
  // A server function. Functions that need no session ("auth-otp") take who = none.
  // A refusal is returned as {"error": code} with its status in *status.
  // address: the caller's network address (send limits of the code actions).
  Payload function(const std::optional<Identity>& who, const QString& name, const QString& sub, const Payload& body,
                   int* status, const QString& address = {});
  // Signed storage addresses (path and query, relative to the server root).
  QString signUpload(const Identity& who, const QString& bucket, const QString& path);
  QString signDownload(const Identity& who, const QString& bucket, const QString& path, int expiresIn);
  // Spends a signed upload address (one PUT each) for an object of `bytes` bytes and
  // returns the file's path on disk; "403" (or "413" over the caller's size limit) otherwise.
  QString claimUpload(const QString& bucket, const QString& path, const QString& token, qint64 bytes);
  // Checks a signed address and returns the file's path on disk; "403" otherwise.
  QString storageFile(const QString& kind, const QString& bucket, const QString& path, const QString& token) const;
  QString storageDir() const { return options_.storageDir; }

  // The business tables the team rule names (every business table must be among them).
  static QStringList ruledTables();
  // Every function the backend serves, with who may call it.
  static const QList<CallRule>& callRules();
  // The refusal of a call by who (none: the caller passes to the function's own checks):
  // not_found (404) for a function without a rule, unauthorized (401) without a session,
  // insufficient_aal (403) while the second factor is due, the rule's code (403) for a
  // kind of caller it does not admit.
  static std::optional<BackendError> callRefusal(const std::optional<Identity>& who, const QString& family, const QString& name);
  // The realtime subscriptions a caller may hold in a business: a table whose rows it
  // may read (some of them, for wallets).
  bool maySubscribe(const Identity& who, const QString& businessId, const QString& table) const;

  // The owner-only modes of the store's folders (0700, made when missing) and files (0600).
  static void protectFolder(const QString& folder);
  // Makes the folders of this path that are missing, each 0700.
  static void makeFolder(const QString& folder);
  static void protectFile(const QString& file);

  // A code sender that writes each code as a message to a file that only its owner
  // may read (0600, the mbox form): the mail of a backend that sends none, for the
  // person at the computer it runs on. Past 1 MiB the file starts over.
  static std::function<void(const QString&, const QString&, const QString&)> mailDrop(const QString& file);

  // Writes a configuration row of `app_config` (read-only for clients); value is JSON.
  void setConfig(const QString& key, const Payload& value);

  // --- realtime -------------------------------------------------------------------
  // May the user join "biz:<id>"?
  bool mayJoinBusiness(const Identity& who, const QString& businessId) const;
  bool ownsBusiness(const QString& userId, const QString& businessId) const { return isOwner(userId, businessId); }
  struct RowChange {
    QString table;
    QString type;  // INSERT, UPDATE, DELETE
    QString businessId;
    QString userId;
    Payload record;
  };
  void setChangeListener(std::function<void(const RowChange&)> fn) { onChange_ = std::move(fn); }

  // The canonical server stamp (UTC, microseconds, "+00:00") of a time text, or none.
  static std::optional<QString> canonicalStamp(const QString& text);
  QString nextStamp();
  sqlite::Connection& db() { return *db_; }
  // Time spent answering requests (nanoseconds), for the benchmarks.
  qint64 busyNs() const { return busyNs_; }
  void addBusyNs(qint64 ns) { busyNs_ += ns; }

 private:
  // Each row of a REST read in order: `raw` is the stored body when the caller sees it
  // as stored, else empty and `changed` holds the row as the caller sees it.
  void eachSelected(const Identity& who, const QString& table, const QUrlQuery& query,
                    const std::function<void(std::string_view raw, Payload* changed)>& visit);

  struct Plan;
  void createSchema();
  void loadTables();
  void stampOwnerProfiles();
  QString hashPassword(const QString& password) const;
  // Guessing limits (passwords, backup PINs): a failure counts under each key; after a
  // key's free failures within the hour each one doubles its wait, up to maxWait.
  struct GuessLimit {
    QString key;
    int free;
    qint64 maxWait;
  };
  // The seconds still to wait before the next try (the longest of the keys).
  qint64 guessWait(const QList<GuessLimit>& limits);
  void recordFailures(const QList<GuessLimit>& limits);
  // The counts a failed sign-in adds: for each account it names, per account and address
  // (so that guesses from elsewhere do not make the owner wait) and, more gently, per
  // account from anywhere; and most gently per address (a shop's shared line), once per
  // password checked. An identifier that names no account is counted under its own text
  // alike.
  static QList<GuessLimit> loginLimits(const LoginAttempt& attempt);
  // One account's own two counts (account: null for an identifier that names none).
  static QList<GuessLimit> accountLimits(const LoginAttempt& attempt, const LoginAttempt::Account* account);
  // The counts that make a try at one account wait: its own two and its address's; from
  // an address it signed in from before, only its count at that address.
  static QList<GuessLimit> waitLimits(const LoginAttempt& attempt, const LoginAttempt::Account* account);
  void recordLoginFailure(const QString& key);
  // Remembers (and asks after) the addresses an account signed in from.
  void rememberLoginAddress(const QString& userId, const QString& address);
  void renewLoginAddress(const QString& userId, const QString& address);
  bool knownLoginAddress(const QString& userId, const QString& address) const;
  Payload issueSession(const QString& userId, const QString& sessionId, const QString& aal);
  QString signToken(const Payload& claims) const;
  std::optional<Payload> readToken(const QByteArray& token) const;
  QStringList memberBusinesses(const Identity& who, bool forWrite) const;
  // A staff login whose memberships all ended: "member_removed" or "member_deactivated"
  // (a row kept but turned off); empty for any other login (store_members.cpp).
  QString endedMembershipCode(const QString& userId) const;
  // After a write of a staff login's membership: its last live one ended ends its
  // sign-ins and refuses new ones; one live again lets it sign in again.
  void followStaffMembership(const QString& userId);
  // Throws the refusal of an ended membership (with the status given), if it is one.
  void refuseEndedMember(const QString& userId, int status) const;
  // Signed storage: who stored each object, and the upload addresses not yet spent.
  void createStorageSchema();
  std::optional<QString> objectUploader(const QString& bucket, const QString& path) const;
  // A login's daily upload quota and what it used of it today.
  struct UploadQuota {
    qint64 objects = 0, bytes = 0, usedObjects = 0, usedBytes = 0;
  };
  UploadQuota uploadQuota(const QString& userId) const;
  // Refuses an upload of bytes beyond the quota (429) or the disk's free floor (507).
  void checkUploadRoom(const UploadQuota& q, qint64 bytes) const;
  // A member's write may name a stored object anew only when the member may read it.
  void checkNamedKeys(const Identity& who, const Payload& written, const std::optional<Payload>& existing) const;
  bool objectExists(const QString& bucket, const QString& path) const;
  // May the caller read the object: the owner of its business; what the caller stored;
  // for a member, a key a row it may read names; for a customer, a key the shop wrote
  // into a row the customer reads. Names are whole values, never parts of one.
  bool mayDownload(const Identity& who, const QString& bucket, const QString& path) const;
  // Does a row of the query (sql with binds, ending in a WHERE clause) name the key whole?
  bool rowNamesKey(const QString& sql, const QList<QVariant>& binds, const QString& key) const;
  bool isOwner(const QString& userId, const QString& businessId) const;
  // Is userId a staff login made by (and belonging to) businessId?
  bool isStaffOf(const QString& userId, const QString& businessId) const;
  // May a member row of businessId name userId: its owner, or a login the business made.
  bool mayNameMember(const QString& userId, const QString& businessId) const;
  Plan plan(const Identity& who, const TableLayout& tbl, const QUrlQuery& query, bool forCount) const;
  // mine: the businesses the caller may write (memberBusinesses(who, true)).
  void checkRowWrite(const Identity& who, const QStringList& mine, const TableLayout& tbl, const Payload& row,
                     const std::optional<Payload>& existing, Payload* toWrite) const;
  // The customer rule (store_customer.cpp). Reads: the condition a customer's rows of
  // the table meet beyond the business (binds appended), or empty for the default
  // (rows naming the customer's own party). Writes: refuses (42501) all but the
  // customer's own payment reports, disputes, complaints, complaint messages and chat.
  QString customerReadCondition(const Identity& who, const TableLayout& tbl, QList<QVariant>* binds) const;
  void checkCustomerWrite(const Identity& who, const TableLayout& tbl, const Payload& row,
                          const std::optional<Payload>& existing) const;
  // The shop side's own rules beyond the team rule (owner and staff alike): an
  // answered payment report stays answered, chat is sent as the caller and a block
  // stays its side's.
  void checkShopWrite(const Identity& who, const TableLayout& tbl, const Payload& row,
                      const std::optional<Payload>& existing) const;
  // May a customer read this table at all (the tables the app pulls for a customer)?
  static bool customerReads(const TableLayout& tbl);
  std::optional<Payload> storedRow(const TableLayout& tbl, const QString& rowId) const;
  Payload writeRow(const TableLayout& tbl, Payload row, const std::optional<Payload>& existing);
  static bool hiddenFromCustomer(const Payload& khata);
  // Stamps the rows under a khata anew (it was shown to its customer again).
  void restampUnderKhata(const QString& businessId, const QString& khataId);
  // Deletes rows and writes their tombstones; the changes to announce after the commit
  // are appended to changes.
  // The customers who may read each row (key: table, '/', row id), as their parties: a
  // tombstone reaches a customer's pull only when the row it stands for did. Taken before
  // any row of the batches is deleted, since one row's reading may rest on another's.
  using TombReaders = QHash<QString, QStringList>;
  TombReaders customerReaders(const QString& businessId, const QList<std::pair<QString, QStringList>>& batches) const;
  void hardDelete(const QString& table, const QString& businessId, const QStringList& ids, bool trashedOnly,
                  QList<RowChange>* changes, const TombReaders& readers = {});
  Payload purge(const Identity& who, const QString& name, const Payload& args);
  Payload staffFunction(const Identity& who, const Payload& body, int* status);
  Payload customerFunction(const Identity& who, const Payload& body, int* status);
  Payload authOtpFunction(const QString& action, const Payload& body, int* status, const QString& address);
  // The code actions of "auth-otp" (store_signin.cpp): reset, recovery, e-mail checks.
  Payload authCodeAction(const QString& action, const Payload& body, int* status, const QString& caller);
  // "qr-login/create", "qr-login/poll" (no session) and "qr-login/approve" (the phone's session).
  Payload qrLoginFunction(const std::optional<Identity>& who, const QString& sub, const Payload& body, int* status);
  void createSigninSchema();
  // The engagement side (store_engage.cpp): "referral-engine", "push-fcm", the device
  // procedures and the device tables, whose rows are their user's own.
  void createEngageSchema();
  void loadEngageTables();
  static bool isEngageTable(const QString& name);
  void checkEngageWrite(const Identity& who, const TableLayout& tbl, const Payload& row, const std::optional<Payload>& existing) const;
  Payload engageRpc(const Identity& who, const QString& name, const Payload& args);
  Payload referralFunction(const Identity& who, const Payload& body, int* status);
  Payload pushFunction(const Identity& who, const Payload& body, int* status);
  // "feature-suggestion": a signed-in user's idea, kept in the store.
  Payload suggestionFunction(const Identity& who, const Payload& body, int* status);
  // "account-danger" (store_danger.cpp): the owner's codes, e-mail change and deletions.
  Payload dangerFunction(const Identity& who, const QString& sub, const Payload& body, int* status);
  Payload restoreFunction(const Identity& who, const QString& sub, const Payload& body, int* status);
  // Opens the key of the sealed secrets and seals the factor secrets still stored plain.
  void openSecretBox(const QString& path);
  // The team rule (store_permissions.cpp): a staff member's write of a business row
  // needs the permission its member row grants for that table and kind of change.
  // toWrite: the row as sent; a write the rule narrows (a cache-only change) is
  // narrowed in place.
  void checkStaffRights(const Identity& who, const TableLayout& tbl, const Payload& row,
                        const std::optional<Payload>& existing, Payload* toWrite) const;
  // A wallet leg, sale line, stock movement or lot written under the entry rights: a
  // part of a stored entry of the row's business that the member may write that way (a
  // new part: its own entry with "add_entry", any with "edit_entry"; a stored one as the
  // entry's edit, trash or restore), and that entry's own: a leg with its side, wallet
  // and at most its amount across its live legs, a movement of one of its sale lines, a
  // lot that movement sells or gives back. An installment: its paid share the backend's.
  bool partFitsEntry(const Identity& who, const TableLayout& tbl, const Payload& row, const std::optional<Payload>& existing,
                     const Payload& perms, Payload* toWrite) const;
  bool installmentFits(const Payload& row, const std::optional<Payload>& existing, Payload* toWrite) const;
  // The approval rule as it stands (store_approvals.cpp): after a staff member's new row
  // of a table whose rows are each one action of the approval catalogue, the request his
  // device would have filed, when the rule asks for it and none is stored; and his
  // device's own request for an action the backend filed already, put in the trash as it
  // is written, so that the filed one stays the only one.
  void fileRuledApproval(const Identity& who, const TableLayout& tbl, const Payload& stored, QList<RowChange>* changes);
  void yieldToFiledApproval(const Identity& who, const TableLayout& tbl, const std::optional<Payload>& existing,
                            Payload* toWrite) const;
  // A request a member's device sends as "offered" (it wrote the action under rights that
  // asked no approval): pending when the rights as they stand ask approval for its action
  // and no request for it is filed, else false and it is not written.
  bool takeOfferedRequest(const Identity& who, const TableLayout& tbl, const std::optional<Payload>& existing,
                          Payload* row) const;
  bool hasRequestFor(const QString& businessId, const QString& employeeId, const QString& actionType,
                     const QString& table, const QString& rowId) const;
  qint64 liveLegsTotal(const QString& businessId, const QString& entryId, const QString& exceptId) const;
  // A stored row of the table under the business, or none.
  std::optional<Payload> businessRow(const char* table, const QString& id, const QString& businessId) const;
  // After a member's change of an entry: its live legs, trashed when they no longer fit it.
  QList<Payload> trashLegsBeyond(const Payload& entry, const QString& actor);
  // Personal expenses (their category, or its parent, flagged personal) for members
  // without "view_personal_expenses": the ids hidden from the caller.
  bool isPersonalCategory(const QString& businessId, const QString& categoryId) const;
  QSet<QString> personalExpensesHiddenFrom(const Identity& who) const;
  // The columns of a table that some rows show the caller (a shop member) other than
  // stored: a personal expense's leg without its note, another member's row without its
  // rights. No filter or order may test them, so that none finds what they hide.
  QSet<QString> staffMaskedColumns(const Identity& who, const TableLayout& tbl) const;
  // The wallets a member of the business sees in full (its groups and picked accounts),
  // and the built-in cash rows (drawer, Cash) it is given beside them without their
  // figures, so that the cash its actions record finds its wallet.
  struct WalletSight {
    QSet<QString> full, bare;
  };
  WalletSight walletSight(const Payload& perms, const QString& businessId) const;
  // The built-in cash rows the caller is shown without their figures, in every business
  // it works in without owning it.
  QSet<QString> bareCashRowsOf(const Identity& who) const;
  static void hideWalletFigures(Payload* row);
  // A member's first write of the business's built-in Cash row: its fixed id, as a new
  // one is made, and nothing else.
  bool makesBuiltInCash(const Identity& who, const Payload& row, const Payload& perms) const;
  // A supplier's account as a member's bill, return or payment writes it: new with
  // nothing owed to start with, or only its owed figure (and its way back from the
  // trash), for a live supplier of the business.
  bool accountFitsAction(const Identity& who, const Payload& row, const std::optional<Payload>& existing) const;
  // Sets a supplier account's owed figure to the backend's own sum over the stored rows.
  void storeOwed(const Payload& row, Payload* toWrite) const;
  // Sets a member's cached figure of a wallet, product or variant to the backend's own sum.
  void storeFigures(const TableLayout& tbl, const std::optional<Payload>& existing, Payload* toWrite) const;
  // Notices: a member's new one of a kind its rights write, to the recipient the kind
  // names; a stored one changed by its reader only (read or put away).
  bool mayNotify(const Identity& who, const Payload& row, const std::optional<Payload>& perms) const;
  bool readsOwnNotice(const Identity& who, const Payload& row, const Payload& existing) const;
  static bool neverWrittenNotice(const QString& kind);
  // The party of a customer login of the business, or none.
  std::optional<QString> customerPartyOf(const QString& userId, const QString& businessId) const;
  // The purge of trashed rows of a table: the owner, or a member with the trash rights.
  void checkPurgeRights(const Identity& who, const QString& businessId, const QString& table) const;
  // A live member's permissions in a business (an empty object when none are set);
  // none when the user is no live member there.
  std::optional<Payload> memberPermissions(const QString& userId, const QString& businessId) const;
  bool staffMay(const Identity& who, const QString& businessId, const QString& key) const;
  // The SQL condition (binds appended) of the rows of a business a member who is not
  // its owner may read from a table; empty when none.
  QString staffReadCondition(const Identity& who, const TableLayout& tbl, const QString& businessId, QList<QVariant>* binds) const;
  // "list_member_devices" and "revoke_member_device": a staff login's sessions, for
  // the owner of its business.
  Payload memberDevices(const Identity& who, const QString& name, const Payload& args);
  // Issues one code for (purpose, address) and delivers it; the "devCode" reply when revealed.
  // deliver false: the code is kept but sent to nobody (an address without an account
  // gets the same answers as one with).
  Payload issueCode(const QString& purpose, const QString& address, int* status, bool deliver = true);
  // Counts one send to key within the hour; false once limit sends were made.
  bool countSend(const QString& key, int limit);
  // "" when the code matches (and is then spent), else the refusal code.
  // keep: a right code stays good (checked only); a wrong one counts either way.
  QString spendCode(const QString& purpose, const QString& address, const QString& code, bool keep = false);
  QString storageToken(const QString& kind, const QString& bucket, const QString& path, qint64 expires) const;
  void revokeSessionsOf(const QString& userId);
  void emitChange(const QString& table, const QString& type, const Payload& record);

  std::unique_ptr<sqlite::Connection> db_;
  StoreOptions options_;
  QByteArray secret_;
  std::unique_ptr<SecretBox> box_;  // seals the two-factor secrets at rest
  QString standInHash_;  // checked for accounts that do not exist, so that they take as long
  QHash<QString, TableLayout> tables_;
  qint64 lastStampUs_ = 0;
  qint64 busyNs_ = 0;
  std::function<void(const RowChange&)> onChange_;
};

}  // namespace qirvane::localbackend
