/*
 * Holds the device's roster as one process-wide object: lookups are answered from memory, and
 * changes rewrite the whole file. load() builds the object privately, hands inline tokens to
 * RefreshTokenStore and then publishes it for loaded(). dbNameFor and claimFile consult the
 * user-to-file list before adding to it; release and purgeAccountFile shrink it. exchangeDefaults
 * and claimDatabaseFor work on an open AppDb instead, passing settings between it and the roster
 * or emptying it when the user changes.
 */
#include "core/account/account_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>

#include <memory>

#include <nlohmann/json.hpp>

#include "core/account/token_store.h"
#include "core/db/app_db.h"
#include "core/util/log.h"

namespace qirvane {

namespace {
std::unique_ptr<AccountStore>& processRoster() {
  static std::unique_ptr<AccountStore> store;
  return store;
}

using Json = nlohmann::ordered_json;

// The roster as written, or an empty object for a missing, unreadable or malformed file.
Json readRoster(const QString& path) {
  if (path.isEmpty()) return Json::object();
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return Json::object();
  // With exceptions off, malformed text parses to a discarded value, which is not an object, so
  // the check below turns it into an empty roster.
  Json j = Json::parse(f.readAll().toStdString(), nullptr, /*allow_exceptions=*/false);
  return j.is_object() ? j : Json::object();
}

QString str(const Json& j) { return QString::fromStdString(j.get<std::string>()); }
std::string std8(const QString& s) { return s.toStdString(); }

const QStringList kPerUserKeys = {QStringLiteral("active_business_id"), QStringLiteral("active_customer_business_id"),
                                  QStringLiteral("app_mode"), QStringLiteral("resume_last_place")};
}  // namespace

const QStringList& AccountStore::defaultKeys() {
  static const QStringList keys = {QStringLiteral("country"),          QStringLiteral("currency"),
                                   QStringLiteral("language"),         QStringLiteral("theme_mode"),
                                   QStringLiteral("app_lock_pin"),     QStringLiteral("app_lock_salt"),
                                   QStringLiteral("app_lock_biometric"), QStringLiteral("app_lock_after")};
  return keys;
}

QString AccountStore::rosterPath() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  if (folder.isEmpty()) return {};
  return QDir(folder).filePath(QStringLiteral("qirvane_accounts.json"));
}

AccountStore* AccountStore::loaded() { return processRoster().get(); }
void AccountStore::resetProcessStore() { processRoster().reset(); }

QCoro::Task<AccountStore*> AccountStore::load() {
  if (processRoster()) co_return processRoster().get();
  auto store = std::unique_ptr<AccountStore>(new AccountStore(rosterPath()));
  const Json obj = readRoster(store->path_);
  // Each section is checked by itself: a missing or mistyped one is skipped and the others still
  // load.
  if (auto it = obj.find("files"); it != obj.end() && it->is_object()) {
    for (const auto& [user, name] : it->items()) {
      if (name.is_string()) store->files_.append({QString::fromStdString(user), str(name)});
    }
  }
  if (auto it = obj.find("accounts"); it != obj.end() && it->is_array()) {
    for (const Json& a : *it) {
      // Going through text turns the JSON library's object into Qt's, including the inline "rt"
      // that moveInlineTokens looks for.
      if (a.is_object()) store->accounts_.append(QJsonDocument::fromJson(QByteArray::fromStdString(a.dump())).object());
    }
  }
  if (auto it = obj.find("defaults"); it != obj.end() && it->is_object()) {
    for (const auto& [key, value] : it->items()) {
      if (value.is_string()) store->defaults_.insert(QString::fromStdString(key), str(value));
    }
  }
  if (auto it = obj.find("offlineUid"); it != obj.end() && it->is_string()) store->offlineUid_ = str(*it);
  if (auto it = obj.find("offlineEmail"); it != obj.end() && it->is_string()) store->offlineEmail_ = str(*it);
  // The store is still local during this wait, so a second load() can start meanwhile and build
  // its own.
  auto moving = store->moveInlineTokens(store->accounts_);
  const bool moved = co_await moving;
  if (moved) store->save();
  if (!processRoster()) processRoster() = std::move(store);  // a load that raced this one keeps its store
  co_return processRoster().get();
}

// The list is held by reference across the waits, so it must outlive the task: load() passes its
// unpublished store's list, migrateLegacyRoster a local one. True means that an "rt" key was
// removed, even an empty one, not that a token was stored.
QCoro::Task<bool> AccountStore::moveInlineTokens(QList<QJsonObject>& list) {
  bool moved = false;
  for (QJsonObject& account : list) {
    const QString rt = account.value(QStringLiteral("rt")).toString();
    if (account.contains(QStringLiteral("rt"))) {
      account.remove(QStringLiteral("rt"));
      moved = true;
    }
    const QString userId = account.value(QStringLiteral("userId")).toString();
    if (rt.isEmpty() || userId.isEmpty()) continue;
    // A token the store already holds is the newer one: an inline copy never replaces it.
    auto reading = RefreshTokenStore::current().read(userId);
    if (!(co_await reading).isEmpty()) continue;
    auto write = RefreshTokenStore::current().write(userId, rt);
    co_await write;
  }
  co_return moved;
}

// Builds the file anew from memory, so a field not written here is gone from disk after the next
// save.
void AccountStore::save() {
  if (path_.isEmpty()) return;
  Json obj = Json::object();
  obj["v"] = 1;
  Json files = Json::object();
  for (const auto& [user, name] : files_) files[std8(user)] = std8(name);
  obj["files"] = std::move(files);
  Json accounts = Json::array();
  for (const QJsonObject& a : accounts_) {
    // Never a token: those live in the token store.
    Json entry = Json::object();
    entry["userId"] = std8(a.value(QStringLiteral("userId")).toString());
    entry["email"] = std8(a.value(QStringLiteral("email")).toString());
    entry["label"] = std8(a.value(QStringLiteral("label")).toString());
    accounts.push_back(std::move(entry));
  }
  obj["accounts"] = std::move(accounts);
  Json defaults = Json::object();
  for (auto it = defaults_.begin(); it != defaults_.end(); ++it) defaults[std8(it.key())] = std8(it.value().toString());
  obj["defaults"] = std::move(defaults);
  if (offlineUid_) obj["offlineUid"] = std8(*offlineUid_);
  if (offlineEmail_) obj["offlineEmail"] = std8(*offlineEmail_);
  QDir().mkpath(QFileInfo(path_).absolutePath());
  // QSaveFile writes to a temporary file and replaces the roster at commit(), so an interrupted
  // write leaves the earlier roster whole.
  QSaveFile f(path_);
  if (!f.open(QIODevice::WriteOnly)) return;
  f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);  // names and e-mails: the user's alone
  f.write(QByteArray::fromStdString(obj.dump()));
  f.commit();  // a failed write keeps the memory copy authoritative
}

// A user with an entry gets that name back without a write. With "qirvane" taken, id
// "1a2b3c4d-5e6f" is compacted to "1a2b3c4d5e6f" and gets "qirvane_u_1a2b3c4d"; if that is held
// too, the loop tries nine characters, "qirvane_u_1a2b3c4d5", and so on.
QString AccountStore::dbNameFor(const QString& userId) {
  if (auto name = fileOf(userId)) return *name;
  QString name = defaultDbName();
  if (ownerOf(name)) {
    QString compact = userId;
    compact.remove(QLatin1Char('-'));
    name = QStringLiteral("qirvane_u_") + compact.left(8);
    // Two ids that begin alike must never share a database: the later one takes more
    // of its id until the name is free.
    for (qsizetype n = 9; ownerOf(name) && n <= compact.size(); ++n) name = QStringLiteral("qirvane_u_") + compact.left(n);
    // Reached when even the whole compact id is held. With "qirvane_u_abc" taken and three entries
    // listed, "a-bc" gets "qirvane_u_abc_3".
    if (ownerOf(name)) name = QStringLiteral("qirvane_u_") + compact + QStringLiteral("_") + QString::number(files_.size());
  }
  files_.append({userId, name});
  save();
  return name;
}

void AccountStore::claimFile(const QString& userId, const QString& fileName) {
  if (fileOf(userId)) return;
  if (ownerOf(fileName)) return;
  files_.append({userId, fileName});
  save();
}

std::optional<QString> AccountStore::ownerOf(const QString& fileName) const {
  for (const auto& [user, name] : files_) {
    if (name == fileName) return user;
  }
  return std::nullopt;
}

std::optional<QString> AccountStore::fileOf(const QString& userId) const {
  for (const auto& [user, name] : files_) {
    if (user == userId) return name;
  }
  return std::nullopt;
}

std::optional<QString> AccountStore::release(const QString& userId) {
  for (qsizetype i = 0; i < files_.size(); ++i) {
    if (files_[i].first == userId) {
      QString name = files_[i].second;
      files_.removeAt(i);
      save();
      return name;
    }
  }
  return std::nullopt;
}

void AccountStore::purgeAccountFile(const QString& userId) {
  // The entry goes first, so the roster stops naming the database even if a deletion below fails;
  // without an entry nothing is deleted.
  const auto name = release(userId);
  if (!name) return;
  QString file;
  try {
    file = AppDb::fileFor(*name);
  } catch (...) {
    return;  // a name that would leave the folder is never deleted
  }
  // The empty suffix puts the main file before SQLite's side files. If it cannot be removed they
  // stay as well: a "-wal" file can hold committed changes that the main file lacks.
  for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
    const QString path = file + suffix;
    if (QFile::exists(path) && !QFile::remove(path)) return;
  }
}

void AccountStore::setAccounts(QList<QJsonObject> list) {
  for (QJsonObject& a : list) a.remove(QStringLiteral("rt"));
  accounts_ = std::move(list);
  save();
}

void AccountStore::setOffline(std::optional<QString> userId, std::optional<QString> email) {
  offlineUid_ = std::move(userId);
  offlineEmail_ = std::move(email);
  save();
}

// Does nothing once accounts are saved, so a repeated call does not overwrite them. The text is
// taken by value because the task can outlast the caller's string.
QCoro::Task<> AccountStore::migrateLegacyRoster(QString legacyJson) {
  if (!accounts_.isEmpty() || legacyJson.isEmpty()) co_return;
  const QJsonDocument doc = QJsonDocument::fromJson(legacyJson.toUtf8());
  if (!doc.isArray()) co_return;
  QList<QJsonObject> list;
  for (const QJsonValue& v : doc.array()) {
    if (v.isObject()) list.append(v.toObject());
  }
  auto moving = moveInlineTokens(list);
  // Tokens reach the token store before the list is taken over; if this throws, accounts_ is not
  // replaced.
  co_await moving;
  accounts_ = std::move(list);
  save();
}

void AccountStore::exchangeDefaults(AppDb& db) {
  if (!db.getSetting(QStringLiteral("country"))) {
    // The defaults only save a new account a few choices: a refused write (a full disk)
    // leaves the database unset, the start goes on, and the next start tries again.
    try {
      // One transaction, because "country" marks a database as filled: stored without the rest, it
      // would make the next start take the database for an older one and skip the missing keys.
      db.transaction([&] {
        for (const QString& key : defaultKeys()) {
          if (defaults_.contains(key)) db.setSetting(key, defaults_.value(key).toString());
        }
      });
    } catch (const std::exception& e) {
      logLine("[boot] ", QStringLiteral("account defaults not copied: ") + QString::fromUtf8(e.what()));
    }
    return;
  }
  for (const QString& key : defaultKeys()) {
    // A key the database lacks keeps its stored default: with "currency" set and "theme_mode"
    // unset, the currency is replaced and the theme stays.
    if (auto value = db.getSetting(key)) defaults_.insert(key, *value);
  }
  save();
}

QCoro::Task<bool> claimDatabaseFor(AppDb& db, QString userId) {
  const auto last = db.getSetting(QStringLiteral("last_user_id"));
  // A database with no recorded user is left alone, and no user is recorded here.
  if (!last || *last == userId) co_return false;
  auto wipe = db.wipeSyncedData();
  co_await wipe;
  // The new id is recorded only after the wipe: if the wipe throws, the old id remains and the
  // next call wipes again.
  db.transaction([&] {
    for (const QString& key : kPerUserKeys) db.deleteSetting(key);
    db.setSetting(QStringLiteral("last_user_id"), userId);
  });
  co_return true;
}

}  // namespace qirvane
