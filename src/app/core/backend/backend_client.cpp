#include "core/backend/backend_client.h"

namespace qirvane {

QMetaObject::Connection BackendClient::listenAuthState(QObject* context, std::function<void(const AuthState&)> fn) {
  fn(latestAuthState());
  return QObject::connect(this, &BackendClient::authStateChanged, context, [fn](const AuthState& s) { fn(s); });
}

}  // namespace qirvane
