/*
 * Gives the tools screens one page frame and one set of answers about who is using them and for
 * which business. A screen builds its page once, then fills the column; redrawOnToolsInputs
 * schedules a render when the language, mode or business changes, and clearColumn makes room for
 * the new content.
 */
#include "features/common/money/tools_support.h"

#include <QLabel>
#include <QLayoutItem>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/account/app_mode.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/screen.h"
#include "core/prefs/account_notifiers.h"
#include "core/providers/shared_providers.h"
#include "core/theme/qirvane_theme.h"
#include "core/tools/investor_math.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/calc_kit.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_screen_logic.h"
#include "core/prefs/user_prefs.h"

namespace qirvane {

ToolsPage buildToolsPage(Screen* screen, const QString& title, QWidget* foot) {
  ToolsPage p;
  paintCanvas(screen);
  p.bar = new WalletAppBar(screen);
  p.bar->setTitle(title);
  p.scroll = new QScrollArea(screen);
  p.scroll->setWidgetResizable(true);
  p.scroll->setFrameShape(QFrame::NoFrame);
  p.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  p.body = new QWidget;
  p.body->setMaximumWidth(calcStyle().maxBodyWidth);
  p.column = new QVBoxLayout(p.body);
  p.column->setContentsMargins(12, 12, 12, 24);
  p.column->setSpacing(0);
  p.scroll->setWidget(centredBody(p.scroll, p.body));
  p.scroll->viewport()->setAutoFillBackground(false);
  auto* l = new QVBoxLayout(screen);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(p.bar);
  // The stretch of 1 gives the scroll area all spare height. The foot is added after it and
  // outside it, so it stays at the bottom while the body scrolls.
  l->addWidget(p.scroll, 1);
  if (foot) l->addWidget(foot);
  return p;
}

void clearColumn(QVBoxLayout* column) {
  while (QLayoutItem* item = column->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // deleteLater waits for the event loop, so without hide() the old widget would stay visible
      // over the new content until then. takeAt hands over the layout item but not its widget,
      // which is why the two are deleted separately.
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
}

bool toolsAllowed(ProviderContainer& c) { return toolsOwnerOnlyFor(c.read(appModeProvider).value()); }

std::optional<QString> toolsBusinessOf(ProviderContainer& c) { return c.read(activeBusinessIdProvider).value(); }

QString toolsCurrency(ProviderContainer& c) {
  const auto biz = toolsBusinessOf(c);
  // The fallback serves two cases: no active business, and a business whose currency comes back
  // empty.
  if (!biz) return QStringLiteral("PKR");
  const QString cur = walletCurrencyOf(c.read(dbProvider), biz);
  return cur.isEmpty() ? QStringLiteral("PKR") : cur;
}

QString toolsActor() { return currentUserId().value_or(QStringLiteral("offline")); }

QWidget* toolsNotAllowedBody(const Strings& s, QWidget* parent) {
  auto content = controls::labelContent(s[Txt::onlyOwnerBusinessTools], controls::fontPx(15, 600), sky().muted, 4);
  content.align = Qt::AlignCenter;
  auto* t = new AutoText(content, parent);
  t->setObjectName(QStringLiteral("toolsNotAllowed"));
  t->setMinimumHeight(200);
  return t;
}

void lockToolsBar(WalletAppBar* bar, bool locked, const QString& title) {
  bar->setTitle(locked ? QStringLiteral("Business Tools") : title);
  QHBoxLayout* actions = bar->actions();
  for (int i = 0; i < actions->count(); ++i)
    if (QWidget* w = actions->itemAt(i)->widget()) w->setVisible(!locked);
}

void redrawOnToolsInputs(Screen* screen, ProviderContainer& c) {
  c.listen(stringsProvider, screen, [screen](AppStrings&) { screen->scheduleRender(); });
  c.listen(appModeProvider, screen, [screen](AppModeNotifier&) { screen->scheduleRender(); });
  c.listen(activeBusinessIdProvider, screen, [screen](ActiveBusinessNotifier&) { screen->scheduleRender(); });
  c.listen(activeBusinessProvider, screen, [screen](auto&) { screen->scheduleRender(); });
}

}  // namespace qirvane
