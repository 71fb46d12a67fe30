// The backend's answers as the client reads them: any status and body gives an error
// with a code (never an empty one), and a body is either JSON or refused as "bad_reply".
#include "core/backend/http_backend_client.h"
#include "fuzz_support.h"

using namespace qirvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ensureApp();
  if (size < 2) return 0;
  HttpBackendClient::Reply reply;
  reply.status = 100 + (data[0] | (data[1] << 8)) % 500;
  reply.body = QByteArray(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
  const BackendError e = HttpBackendClient::errorOf(reply);
  FUZZ_CHECK(!e.code().isEmpty());
  FUZZ_CHECK(e.status() == reply.status);
  if (reply.status == 401) FUZZ_CHECK(e.code() == QStringLiteral("401"));
  try {
    (void)HttpBackendClient::jsonOf(reply);
  } catch (const AppError& refused) {
    FUZZ_CHECK(refused.code() == QStringLiteral("bad_reply"));
  }
  return 0;
}
