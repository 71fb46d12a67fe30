#pragma once
// The refresh token of each saved account, kept outside the roster and outside every
// database: in the system keychain where a Secret Service answers, otherwise in a
// file only its owner may read (0600) in the application data folder.
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>

namespace qirvane {

class RefreshTokenStore {
 public:
  virtual ~RefreshTokenStore() = default;
  // The user's token, "" when none is stored.
  virtual QCoro::Task<QString> read(QString userId) = 0;
  virtual QCoro::Task<> write(QString userId, QString token) = 0;
  virtual QCoro::Task<> remove(QString userId) = 0;

  // The store of the process: the keychain with the file as its fallback, made on
  // first use. Tests install their own.
  static RefreshTokenStore& current();
  static void setCurrent(std::unique_ptr<RefreshTokenStore> store);
};

// One JSON object of user id to token, written whole, mode 0600 from its creation.
class FileTokenStore : public RefreshTokenStore {
 public:
  explicit FileTokenStore(QString path);
  // "refresh_tokens.json" in the application data folder.
  static QString defaultPath();
  const QString& path() const { return path_; }

  QString readNow(const QString& userId) const;
  void writeNow(const QString& userId, const QString& token);
  void removeNow(const QString& userId);

  QCoro::Task<QString> read(QString userId) override;
  QCoro::Task<> write(QString userId, QString token) override;
  QCoro::Task<> remove(QString userId) override;

 private:
  QString path_;
};

// The system keychain (service "Qirvane", one entry per user id). The first time the
// keychain does not answer (no Secret Service, no wallet, access refused) the store
// moves to its file for the rest of the process.
class SystemTokenStore : public RefreshTokenStore {
 public:
  explicit SystemTokenStore(QString fallbackPath = FileTokenStore::defaultPath());
  bool usingFile() const { return useFile_; }

  QCoro::Task<QString> read(QString userId) override;
  QCoro::Task<> write(QString userId, QString token) override;
  QCoro::Task<> remove(QString userId) override;

 private:
  FileTokenStore file_;
  bool useFile_ = false;
};

}  // namespace qirvane
