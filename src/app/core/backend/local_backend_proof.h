#pragma once
#include <QByteArray>
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

namespace qirvane {

// How a local backend shows the program that starts it that it is the user's own before
// the program sends it anything secret: asked `GET /local/v1/proof?nonce=N` on a port,
// it answers {"proof": the hex HMAC-SHA256 of "N:port" under its public key}. Only a
// backend that read this user's key (kept in the user's private data folder) can answer,
// and an answer relayed from another port does not fit this one.
inline constexpr const char* kLocalBackendProofPath = "/local/v1/proof";

inline QByteArray localBackendProof(const QByteArray& key, const QByteArray& nonce, quint16 port) {
  return QMessageAuthenticationCode::hash(nonce + ':' + QByteArray::number(port), key, QCryptographicHash::Sha256).toHex();
}

}  // namespace qirvane
