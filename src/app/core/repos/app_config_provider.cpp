/*
 * Creates the config repo on the backend client; the outer pointer holds the shared one callers
 * keep.
 */
#include "core/repos/app_config_provider.h"

#include "core/providers/shared_providers.h"

namespace qirvane {

const Provider<SharedAppConfig> appConfigRepoProvider{QStringLiteral("appConfigRepoProvider"), [](Ref&) {
  return std::make_shared<SharedAppConfig>(std::make_shared<AppConfigRepo>(backendClient()));
}};

}  // namespace qirvane
