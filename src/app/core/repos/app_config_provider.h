#pragma once
// The remote configuration of one boot: the splash's refresh fills it and the support
// action reads the WhatsApp number from it, so the number fetched at start is kept
// while the boot lives. Callers hold the pointer across their waits.
#include <memory>

#include "core/providers/provider_container.h"
#include "core/repos/app_config_repo.h"

namespace qirvane {

using SharedAppConfig = std::shared_ptr<AppConfigRepo>;

extern const Provider<SharedAppConfig> appConfigRepoProvider;

}  // namespace qirvane
