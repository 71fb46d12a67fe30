#pragma once
// The one way a screen asks for a sync run after it wrote something: fire and forget,
// joined to a run under way (SyncEngine::syncNow is single flight). Nothing happens
// without an engine (signed out, or no backend). An error of the run is the engine's
// to report (its status); the caller never waits.
class QObject;

namespace qirvane {

class ProviderContainer;

// context: the object whose life bounds the report of an escaped error (the engine
// when none is given).
void requestSync(ProviderContainer& container, QObject* context = nullptr);

}  // namespace qirvane
