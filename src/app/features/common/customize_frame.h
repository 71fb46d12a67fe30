#pragma once
// The frame of a "Customize this page" screen: the bar, a muted line saying what the
// page does, the list of sections (made by the caller, dragged to reorder) and "Reset
// to default" under it, in a centred column.
#include <QString>

class QLabel;
class QListWidget;
class QPushButton;
class QWidget;

namespace qirvane {

class WalletAppBar;

struct CustomizeFrame {
  WalletAppBar* bar = nullptr;
  QLabel* sub = nullptr;
  QPushButton* reset = nullptr;
};

// Lays `list` out in `page` with the bar, the line and the reset button; `name` prefixes
// the parts' object names (name + "Sub", "List", "Reset").
CustomizeFrame buildCustomizeFrame(QWidget* page, QListWidget* list, const QString& name);
// The frame's texts, colours and icon in the current theme.
void renderCustomizeFrame(const CustomizeFrame& frame, const QString& title, const QString& sub, const QString& reset);

}  // namespace qirvane
