#pragma once
namespace qirvane {

class ProviderContainer;

// Connects the hooks one area leaves for another (labels, scanning, stock out) once
// every area's screens are registered. A hook left unset hides its control.
void bindFeatureHooks(ProviderContainer& container);

}  // namespace qirvane
