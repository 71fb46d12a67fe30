#pragma once
class QWidget;

namespace qirvane {

class ProviderContainer;

// Whether the bottom menu shows: always without an active business, else as the
// business's stored layout says.
bool homeFooterOn(ProviderContainer& container);
// The back button the top-level tab screens put first in their title bar when the
// bottom menu is off on a narrow window (none otherwise); it leads to the home tab.
QWidget* homeTabBackButton(QWidget* parent, ProviderContainer& container);

}  // namespace qirvane
