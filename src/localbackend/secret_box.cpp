/*
 * Encrypts short texts into printable strings and back, with a key that is either read from a file
 * or drawn at random for one run. Both ways of getting a key end in the same object, which then
 * holds nothing but that key, so sealing and opening share no other state. Each seal draws a new
 * nonce and stores it in the result. Failures to load a key or to seal throw, while a text that
 * does not open gives an empty optional.
 */
#include "localbackend/secret_box.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace qirvane::localbackend {

namespace {

constexpr int kKeyBytes = 32;
constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;

QByteArray randomKeyBytes(int n) {
  QByteArray b(n, Qt::Uninitialized);
  // The generator fills whole 32-bit words, so n must be a multiple of 4: 32 bytes take 8 words
  // and 12 take 3. A remainder would stay uninitialized.
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(b.data()), n / 4);
  return b;
}

using Ctx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;
// May hold null when allocation fails; callers test it before the first cipher call.
Ctx newCtx() { return Ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free); }
const unsigned char* bytes(const QByteArray& b) { return reinterpret_cast<const unsigned char*>(b.constData()); }
unsigned char* bytes(QByteArray& b) { return reinterpret_cast<unsigned char*>(b.data()); }

}  // namespace

SecretBox SecretBox::fromKeyFile(const QString& file, bool mayCreate) {
  constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
  if (!QFileInfo::exists(file)) {
    if (!mayCreate) throw std::runtime_error(qPrintable(QStringLiteral("the key file %1 is missing").arg(file)));
    QFile f(file);
    // Made owner-only from the start, before the key is written into it.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly))
      throw std::runtime_error(qPrintable(QStringLiteral("cannot create the key file %1").arg(file)));
    const QByteArray hex = randomKeyBytes(kKeyBytes).toHex() + '\n';
    if (f.write(hex) != hex.size() || !f.flush())
      throw std::runtime_error(qPrintable(QStringLiteral("cannot write the key file %1").arg(file)));
  }
  QFile::setPermissions(file, ownerOnly);
  // A key just made is read back through the same checks as an old one; the writing handle closed
  // with its block.
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error(qPrintable(QStringLiteral("cannot read the key file %1").arg(file)));
  const QByteArray text = f.read(4 * kKeyBytes).trimmed();
  const QByteArray key = QByteArray::fromHex(text);
  // fromHex skips characters that are not hex digits, so the text length counts too: 64 digits
  // with a space among them decode to 32 bytes but are refused at length 65.
  if (text.size() != 2 * kKeyBytes || key.size() != kKeyBytes)
    throw std::runtime_error(qPrintable(QStringLiteral("the key file %1 does not hold a key").arg(file)));
  return SecretBox(key);
}

SecretBox SecretBox::ephemeral() { return SecretBox(randomKeyBytes(kKeyBytes)); }

QString SecretBox::seal(const QString& plain, const QString& context) const {
  const QByteArray in = plain.toUtf8(), aad = context.toUtf8(), nonce = randomKeyBytes(kNonceBytes);
  QByteArray out(in.size(), Qt::Uninitialized), tag(kTagBytes, Qt::Uninitialized);
  Ctx ctx = newCtx();
  int len = 0, tail = 0;
  // The context goes in first, with a null output, as data authenticated but not encrypted. The
  // tag exists only after the final call.
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, bytes(key_), bytes(nonce)) != 1 ||
      EVP_EncryptUpdate(ctx.get(), nullptr, &len, bytes(aad), int(aad.size())) != 1 ||
      EVP_EncryptUpdate(ctx.get(), bytes(out), &len, bytes(in), int(in.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), bytes(out) + len, &tail) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, tag.data()) != 1)
    throw std::runtime_error("sealing a secret failed");
  // A 20-byte text gives 12 + 20 + 16 = 48 bytes, so 64 base64 characters after the prefix.
  return QStringLiteral("v1:") + QString::fromLatin1((nonce + out + tag).toBase64());
}

std::optional<QString> SecretBox::open(const QString& sealed, const QString& context) const {
  if (!isSealed(sealed)) return std::nullopt;
  const QByteArray raw = QByteArray::fromBase64(sealed.mid(3).toLatin1());
  // Exactly 28 bytes is allowed: it is an empty text's nonce and tag.
  if (raw.size() < kNonceBytes + kTagBytes) return std::nullopt;
  const QByteArray nonce = raw.left(kNonceBytes), tag = raw.right(kTagBytes), aad = context.toUtf8();
  const QByteArray in = raw.mid(kNonceBytes, raw.size() - kNonceBytes - kTagBytes);
  QByteArray out(in.size(), Qt::Uninitialized), tagCopy = tag;
  Ctx ctx = newCtx();
  int len = 0, tail = 0;
  // The tag must be set before the final call, which checks it; until that succeeds the decrypted
  // bytes are unverified and must not be returned.
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, bytes(key_), bytes(nonce)) != 1 ||
      EVP_DecryptUpdate(ctx.get(), nullptr, &len, bytes(aad), int(aad.size())) != 1 ||
      EVP_DecryptUpdate(ctx.get(), bytes(out), &len, bytes(in), int(in.size())) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tagCopy.data()) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), bytes(out) + len, &tail) != 1)
    return std::nullopt;
  return QString::fromUtf8(out.left(len + tail));
}

}  // namespace qirvane::localbackend
