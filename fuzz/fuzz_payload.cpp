// Payload texts (outbox payloads, notification preferences, stored settings): parsing
// never crashes, and what a payload prints parses back to the same payload.
#include "core/util/payload.h"
#include "fuzz_support.h"

using namespace qirvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ensureApp();
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const std::optional<Payload> p = Payload::tryParse(bytes);
  if (!p) return 0;
  const QByteArray printed = p->toUtf8();
  const std::optional<Payload> again = Payload::tryParse(printed);
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(again->toUtf8() == printed);
  return 0;
}
