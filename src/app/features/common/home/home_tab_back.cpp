/*
 * Decides from the stored layout whether the bottom menu shows, and builds a back button for when
 * it does not. The container is read once and not watched, so a caller has to ask again after the
 * layout or the window width changes.
 */
#include "features/common/home/home_tab_back.h"

#include <QIcon>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <optional>

#include "core/nav/app_router.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/responsive/window_class.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/home/home_storage.h"

namespace qirvane {

bool homeFooterOn(ProviderContainer& container) {
  const std::optional<QString> biz = container.read(activeBusinessIdProvider).value();
  if (!biz) return true;
  // An absent text still counts as read here: it becomes the inner none, and the parser decides.
  const std::optional<QString> stored = container.read(userPrefsProvider).get(homeLayoutKey(*biz));
  return homeLayoutFrom(stored, {}).layout.footer;
}

QWidget* homeTabBackButton(QWidget* parent, ProviderContainer& container) {
  if (isWide(parent) || homeFooterOn(container)) return nullptr;
  auto* b = new QToolButton(parent);
  b->setObjectName(QStringLiteral("homeTabBack"));
  b->setAutoRaise(true);
  b->setToolTip(AppRouter::tr("Back"));  // the same tip as every page's own back button
  b->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/arrow_back"), 22, sky().ink, b->devicePixelRatioF())));
  QPointer<ProviderContainer> c(&container);
  QObject::connect(b, &QToolButton::clicked, b, [b, c] {
    // Focus goes first, so focus-out handlers run before the tab changes.
    if (QWidget* focus = b->window()->focusWidget()) focus->clearFocus();
    if (c) c->read(homeTabProvider).set(0);
  });
  return b;
}

}  // namespace qirvane
