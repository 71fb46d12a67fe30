/*
 * Draws an app bar button with the unread count over its icon and opens the notifications page on
 * a click. The listener on the unread provider stores the count and asks for a repaint, and
 * paintEvent turns the stored count into the badge. Tooltip and icon take a separate path through
 * restyle(), which runs at construction and again when the language, palette or style changes.
 */
#include "features/common/home/notification_bell.h"

#include <algorithm>

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/providers/provider_container.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/comms/chat_providers.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

NotificationBell::NotificationBell(ProviderContainer& container, QWidget* parent)
    : QToolButton(parent), container_(&container) {
  setObjectName(QStringLiteral("notificationBell"));
  setAutoRaise(true);
  setCursor(Qt::PointingHandCursor);
  setIconSize(QSize(22, 22));
  setFixedSize(40, 40);
  connect(this, &QToolButton::clicked, this, [] { AppRouter::instance().pushLocation(QStringLiteral("/notifications")); });
  container.listen(notificationsUnreadProvider, this, [this](auto& cell) {
    // While the count loads or cannot be read there is no badge.
    unread_ = cell.value().valueOr(0);
    update();
  }, true);
  container.listen(stringsProvider, this, [this](AppStrings&) { restyle(); });
  restyle();
}

QString NotificationBell::badgeText(qint64 unread) {
  if (unread <= 0) return {};
  return QString::number(unread);
}

void NotificationBell::restyle() {
  setToolTip(keyedText(currentStrings(), "bellAlerts", "Alerts"));
  setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/notifications_none"), 22, sky().ink, devicePixelRatioF())));
}

void NotificationBell::changeEvent(QEvent* e) {
  QToolButton::changeEvent(e);
  // The icon is a pixmap already coloured with the ink of the moment, so a new palette needs a new
  // pixmap; a repaint alone would show the old colour.
  if (e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange) restyle();
}

void NotificationBell::paintEvent(QPaintEvent* e) {
  QToolButton::paintEvent(e);
  const QString text = badgeText(unread_);
  if (text.isEmpty()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setFont(walletFont(10, 800));
  // Text 6 wide gives max(16, 14) = 16, so in the 40 wide button the badge starts at min(21, 24) =
  // 21. Text 20 wide gives 28 and starts at min(21, 12) = 12.
  const qreal w = std::max<qreal>(16, p.fontMetrics().horizontalAdvance(text) + 8);
  // A long count grows the badge to the left rather than past the button's edge.
  const QRectF badge(std::min(width() / 2.0 + 1, width() - w), 4, w, 16);
  QPainterPath path;
  path.addRoundedRect(badge, 8, 8);
  p.fillPath(path, ThemeController::instance().theme().money.negative);
  p.setPen(Qt::white);
  p.drawText(badge, Qt::AlignCenter, text);
}

}  // namespace qirvane
