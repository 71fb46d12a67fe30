#pragma once
// While a new device's first pull holds the user's input to build the indexes it left
// out (SyncEngine::indexHold: no pause of the user's writes came for them), the modal
// progress over the window, in the splash's download words; it closes when the builds end.
class QWidget;

namespace qirvane {

class ProviderContainer;

void installIndexBuildNotice(QWidget* root, ProviderContainer& container);

}  // namespace qirvane
