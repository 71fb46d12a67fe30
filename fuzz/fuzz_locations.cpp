// Locations from deep links, notifications and the address of a restored screen:
// each resolves to one route of the table, with its arguments, or to none.
#include "core/nav/route_table.h"
#include "fuzz_support.h"

using namespace qirvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ensureApp();
  const QString location = fuzz::text(data, size);
  const std::optional<RouteMatch> m = resolveLocation(location);
  if (m) {
    FUZZ_CHECK(m->route != nullptr);
    FUZZ_CHECK(m->index >= 0 && size_t(m->index) < routeTable().size());
    FUZZ_CHECK(&routeTable()[size_t(m->index)] == m->route);
    FUZZ_CHECK(!m->screenId().isEmpty());
    // The same location resolves the same way.
    const std::optional<RouteMatch> again = resolveLocation(location);
    FUZZ_CHECK(again && again->index == m->index);
  }
  return 0;
}
