#pragma once
#include <QColor>
#include <QPixmap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/nav/app_router.h"
#include "core/nav/shell_actions.h"
#include "features/common/kit/logo_tile.h"
#include "features/common/account/sidebar_catalog.h"

namespace qirvane {

// What the shells show that other areas of the app provide: whether the employee
// was turned off, whether the home layout shows the bottom bar, the active business,
// the chosen sidebar items, the user's access and the two badge counts. The areas
// that own these values feed them in as they are built.
struct ShellFeeds {
  bool deactivated = false;
  bool footerOn = true;
  std::optional<QString> businessId;
  QString businessName;
  int businessCount = 0;
  QStringList sidebarIds = defaultSidebarIds();
  SidebarAccess access;
  std::optional<int> pendingApprovals;
  std::optional<int> pendingConfirmations;
};

// The home tab's screen registered in the container, or its title page.
QWidget* makeHomeTab(ProviderContainer* container, int index, QWidget* parent);
ShellText homeTabLabel(int index);
QString homeTabKey(int index);

// Asks "Exit app?" without blocking; only OK leaves the application.
void askExit(QWidget* from);

// Metrics and colours of the shells, in one place.
struct ShellStyle {
  int sidebarWidth = 236;
  int tileHeight = 46;
  int searchHeight = 38;
  int badgeSize = 22;
  int menuRowHeight = 48;
  int tabSwitchMs = 190;
  double tabShift = 14;
  QColor badgeLight{0xDC, 0x26, 0x26};
  QColor badgeDark{0xFF, 0x83, 0x8B};
};
const ShellStyle& shellStyle();

// Whether the widget that holds the keyboard focus is a text field.
bool textFieldHasFocus();

}  // namespace qirvane
