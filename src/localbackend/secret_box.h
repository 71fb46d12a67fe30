#pragma once
// Sealing of the secrets the store keeps at rest (the two-factor secrets): AES-256-GCM
// under a key kept in a file of its own, outside the database, so that a copy of the
// database alone does not give them away. A sealed text reads "v1:" and the base64 of
// nonce, ciphertext and tag; the row's id is bound in, so a sealed secret moved to
// another row does not open.
#include <QByteArray>
#include <QString>

#include <optional>

namespace qirvane::localbackend {

class SecretBox {
 public:
  // The key of the file (64 hex digits), made with mode 0600 when the file is missing
  // and mayCreate; an existing file is set to 0600. Throws std::runtime_error when the
  // file cannot be made or does not hold a key.
  static SecretBox fromKeyFile(const QString& file, bool mayCreate);
  // A key of this run only (a store in memory).
  static SecretBox ephemeral();

  QString seal(const QString& plain, const QString& context) const;
  // None when the text is not sealed with this key for this context.
  std::optional<QString> open(const QString& sealed, const QString& context) const;
  static bool isSealed(const QString& text) { return text.startsWith(QLatin1String("v1:")); }

 private:
  explicit SecretBox(QByteArray key) : key_(std::move(key)) {}
  QByteArray key_;
};

}  // namespace qirvane::localbackend
