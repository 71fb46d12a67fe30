/*
 * Keeps one refresh token per user id, in the keychain or in a JSON file. SystemTokenStore asks
 * the keychain first; on an error that keychainAbsent accepts it sets useFile_, and that same call
 * and the later ones go to its FileTokenStore. The file store reads the whole object and writes it
 * back on a change. RefreshTokenStore::current() hands out the single store of the process.
 */
#include "core/account/token_store.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <qt6keychain/keychain.h>
#include <qcoro/qcorosignal.h>

#include "core/util/log.h"

namespace qirvane {

namespace {
std::unique_ptr<RefreshTokenStore>& processTokenStore() {
  static std::unique_ptr<RefreshTokenStore> store;
  return store;
}

const QString kKeychainService = QStringLiteral("Qirvane");

// A missing, unreadable or malformed file gives an empty object, which callers see as no tokens
// stored.
QJsonObject readObject(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
  return doc.isObject() ? doc.object() : QJsonObject{};
}

void writeObject(const QString& path, const QJsonObject& obj) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  // QSaveFile writes to a temporary file and renames it over the path in commit(), so a failed
  // write leaves the previous token file whole.
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return;
  // Owner-only before any byte is written; the rename keeps the mode.
  f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  f.write(QJsonDocument(obj).toJson(QJsonDocument::Compact));
  if (!f.commit()) logLine("[tokens] ", QStringLiteral("could not write the token file"));
  // Also reached after a failed commit, where it sets the mode of the older file if there is one.
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// A keychain error that says no keychain will answer in this session.
bool keychainAbsent(QKeychain::Error e) {
  // EntryNotFound is left out because it means the keychain did answer, so it must not move the
  // store to the file.
  return e == QKeychain::NoBackendAvailable || e == QKeychain::NotImplemented || e == QKeychain::AccessDenied ||
         e == QKeychain::AccessDeniedByUser || e == QKeychain::OtherError;
}
}  // namespace

RefreshTokenStore& RefreshTokenStore::current() {
  auto& store = processTokenStore();
  if (!store) store = std::make_unique<SystemTokenStore>();
  return *store;
}

// Replacing the store destroys the previous one. No reference from current() and no unfinished
// task of the old store may still be in use.
void RefreshTokenStore::setCurrent(std::unique_ptr<RefreshTokenStore> store) { processTokenStore() = std::move(store); }

// ---- file ----

FileTokenStore::FileTokenStore(QString path) : path_(std::move(path)) {}

QString FileTokenStore::defaultPath() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("refresh_tokens.json"));
}

QString FileTokenStore::readNow(const QString& userId) const { return readObject(path_).value(userId).toString(); }

void FileTokenStore::writeNow(const QString& userId, const QString& token) {
  QJsonObject obj = readObject(path_);
  // An empty token removes the entry, so the file holds no blank tokens.
  if (token.isEmpty()) {
    obj.remove(userId);
  } else {
    obj.insert(userId, token);
  }
  writeObject(path_, obj);
}

void FileTokenStore::removeNow(const QString& userId) {
  QJsonObject obj = readObject(path_);
  // Returns early only when there is no file at all, so removing an unknown user does not create
  // one.
  if (!obj.contains(userId) && !QFile::exists(path_)) return;
  obj.remove(userId);
  writeObject(path_, obj);
}

QCoro::Task<QString> FileTokenStore::read(QString userId) {
  QString token = readNow(userId);
  co_return token;
}
QCoro::Task<> FileTokenStore::write(QString userId, QString token) {
  writeNow(userId, token);
  co_return;
}
QCoro::Task<> FileTokenStore::remove(QString userId) {
  removeNow(userId);
  co_return;
}

// ---- keychain ----

SystemTokenStore::SystemTokenStore(QString fallbackPath) : file_(std::move(fallbackPath)) {}

QCoro::Task<QString> SystemTokenStore::read(QString userId) {
  if (!useFile_) {
    auto* job = new QKeychain::ReadPasswordJob(kKeychainService);
    job->setAutoDelete(true);
    job->setKey(userId);
    // The wait on finished is set up before start(), so the signal cannot fire unseen. write and
    // remove keep the same order.
    auto done = qCoro(job, &QKeychain::Job::finished);
    job->start();
    QKeychain::Job* finished = co_await done;
    const QKeychain::Error error = finished->error();
    if (error == QKeychain::NoError) {
      // The job deletes itself after finished, so its text is copied into a local at once.
      QString token = static_cast<QKeychain::ReadPasswordJob*>(finished)->textData();
      co_return token;
    }
    if (error == QKeychain::EntryNotFound) {
      // An entry written while the keychain was away lives in the file.
      QString token = file_.readNow(userId);
      co_return token;
    }
    // Other errors read as no token but leave useFile_ alone, so the next call asks the keychain
    // again.
    if (!keychainAbsent(error)) co_return QString();
    // Control falls through to the file below, so the call that finds the keychain absent still
    // gets the file's answer.
    useFile_ = true;
  }
  QString token = file_.readNow(userId);
  co_return token;
}

QCoro::Task<> SystemTokenStore::write(QString userId, QString token) {
  if (token.isEmpty()) {
    auto task = remove(userId);
    co_await task;
    co_return;
  }
  if (!useFile_) {
    auto* job = new QKeychain::WritePasswordJob(kKeychainService);
    job->setAutoDelete(true);
    job->setKey(userId);
    job->setTextData(token);
    auto done = qCoro(job, &QKeychain::Job::finished);
    job->start();
    QKeychain::Job* finished = co_await done;
    if (finished->error() == QKeychain::NoError) {
      file_.removeNow(userId);  // no copy stays behind once the keychain holds it
      co_return;
    }
    if (!keychainAbsent(finished->error())) co_return;
    useFile_ = true;
  }
  file_.writeNow(userId, token);
}

QCoro::Task<> SystemTokenStore::remove(QString userId) {
  if (!useFile_) {
    auto* job = new QKeychain::DeletePasswordJob(kKeychainService);
    job->setAutoDelete(true);
    job->setKey(userId);
    auto done = qCoro(job, &QKeychain::Job::finished);
    job->start();
    QKeychain::Job* finished = co_await done;
    if (keychainAbsent(finished->error())) useFile_ = true;
  }
  // Runs whatever the keychain answered, because a token written while it was away may sit in the
  // file.
  file_.removeNow(userId);
}

}  // namespace qirvane
