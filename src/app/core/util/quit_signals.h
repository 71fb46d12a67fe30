#pragma once
#include <functional>
#include <initializer_list>

class QObject;

namespace qirvane {

// Hands the process's termination signals, `endingSignals` (SIGTERM, SIGHUP, SIGINT,
// ...), to the event loop: the handler only writes the signal's number to a socket pair, and a socket
// notifier owned by `owner` calls `onSignal` with it on the owner's thread, where the
// program can end as it does on a normal close. Set up once per process; the descriptors
// are closed on exec, so programs it starts do not inherit them.
void handleEndingSignals(QObject* owner, std::initializer_list<int> endingSignals, std::function<void(int)> onSignal);

}  // namespace qirvane
