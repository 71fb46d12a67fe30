/*
 * Gives the wallet screens their access check, page closing, centred layouts, canvas colours and
 * app bar. Colours are copied from the current theme into palettes and icons when a function runs,
 * so paintCanvas, setMutedLabel and WalletAppBar::retheme have to be called again after a theme
 * change.
 */
#include "features/common/money/money_screen_kit.h"

#include <QScrollArea>

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include <functional>

#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/app_config_repo.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/sync_refresh_button.h"

namespace qirvane {

using namespace controls;

bool walletsFeatureOn() { return AppConfigRepo::notifiers().walletsEnabled.value(); }

const WalletViewer& walletViewerOf(ProviderContainer& container) {
  return container.read(walletViewerProvider).value();
}

// The switch is tested first, so with the feature off the viewer is not read at all. An extra
// permission never replaces "view_wallets": both must be held.
bool walletScreenAllowed(ProviderContainer& container, const QString& permission) {
  if (!walletsFeatureOn()) return false;
  const WalletViewer& v = walletViewerOf(container);
  if (!v.hasPerm(QStringLiteral("view_wallets"))) return false;
  return permission.isEmpty() || v.hasPerm(permission);
}



void closeWalletPage(QWidget* w, std::optional<QVariant> result) {
  NavStack* nav = NavStack::of(w);
  if (!nav) return;
  QWidget* top = nav->top();
  // Pops only while the page of w is on top; otherwise a late call, say after a save, would close
  // another page that has been opened over it. The equality test is needed because isAncestorOf is
  // false for the widget itself.
  if (top && (top == w || top->isAncestorOf(w))) nav->pop(std::move(result));
}

QWidget* centredBody(QWidget* parent, QWidget* body) {
  auto* centre = new QWidget(parent);
  auto* cl = new QHBoxLayout(centre);
  cl->setContentsMargins(0, 0, 0, 0);
  cl->addStretch(0);
  // The body takes all the width up to its maximum, and only the rest goes to the two side
  // stretches. A body of at most 600 px in a host of 1000 px gets 200 px on each side.
  cl->addWidget(body, 100);
  cl->addStretch(0);
  body->setParent(centre);
  body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  return centre;
}

QScrollArea* centredScroll(QWidget* parent, QWidget* column, const QString& objectName) {
  auto* scroll = new QScrollArea(parent);
  scroll->setObjectName(objectName);
  scroll->setFrameShape(QFrame::NoFrame);
  // The page has to follow the viewport's width, or centredBody would have no spare width to share
  // out.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(centredBody(scroll, column));
  scroll->viewport()->setAutoFillBackground(false);
  // Has to come after setWidget, which turns the background fill of the widget on.
  scroll->widget()->setAutoFillBackground(false);
  return scroll;
}

QFont walletFont(qreal px, int weight) { return fontPx(px, weight); }

void setMutedLabel(QLabel* l, qreal px, int weight) {
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, sky().muted);
  l->setPalette(p);
  l->setFont(walletFont(px, weight));
}

void paintCanvas(QWidget* w) {
  w->setAutoFillBackground(true);
  QPalette p = w->palette();
  p.setColor(QPalette::Window, sky().canvas);
  w->setPalette(p);
}

WalletAppBar::WalletAppBar(QWidget* parent) : QWidget(parent) {
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(8, 6, 8, 6);
  back_ = new QToolButton(this);
  back_->setObjectName(QStringLiteral("walletBack"));
  back_->setAutoRaise(true);
  back_->setIconSize(QSize(22, 22));
  // Back goes through the router and not through closeWalletPage, so it does not depend on which
  // page holds the bar.
  connect(back_, &QToolButton::clicked, this, [] { AppRouter::instance().back(); });
  title_ = new QLabel(this);
  title_->setObjectName(QStringLiteral("walletTitle"));
  title_->setFont(fontPx(20, 700));
  actions_ = new QHBoxLayout;
  actions_->setSpacing(4);
  l->addWidget(back_);
  l->addWidget(title_, 1);
  l->addLayout(actions_);
  setFixedHeight(56);
  // Comes last because it uses the back button, the title and the actions layout.
  retheme();
}

void WalletAppBar::setTitle(const QString& title) { title_->setText(title); }
QString WalletAppBar::title() const { return title_->text(); }

QToolButton* WalletAppBar::addAction(const QString& objectName, const QString& icon, const QString& tooltip) {
  auto* b = new QToolButton(this);
  b->setObjectName(objectName);
  b->setAutoRaise(true);
  b->setToolTip(tooltip);
  b->setIconSize(QSize(22, 22));
  // The icon's name is kept on the button, so that retheme can draw it again in the new ink
  // colour.
  b->setProperty("walletIcon", icon);
  b->setIcon(QIcon(IconRegistry::pixmap(icon, 22, sky().ink, devicePixelRatioF())));
  actions_->addWidget(b);
  return b;
}

void WalletAppBar::retheme() {
  const SkyTokens& t = sky();
  back_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/arrow_back"), 22, t.ink, devicePixelRatioF())));
  QPalette p = title_->palette();
  p.setColor(QPalette::WindowText, t.ink);
  title_->setPalette(p);
  // Entries that are not tool buttons, such as spacers, are passed over. A tool button put
  // straight into actions() needs the "walletIcon" property as well, since its icon is replaced
  // here.
  for (int i = 0; i < actions_->count(); ++i)
    if (auto* b = qobject_cast<QToolButton*>(actions_->itemAt(i)->widget()))
      b->setIcon(QIcon(IconRegistry::pixmap(b->property("walletIcon").toString(), 22, t.ink, devicePixelRatioF())));
}

}  // namespace qirvane
