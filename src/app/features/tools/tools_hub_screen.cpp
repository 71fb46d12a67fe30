/*
 * Builds the "/tools" hub page and the page staff get in its place on the owner's tools. Both
 * screens work the same way: the constructor builds a tools page, hooks up the redraws and
 * schedules a first render, and each render clears the column and fills it again from the
 * container. Whether the owner's tools appear rests on toolsAllowed, asked when the hub draws its
 * cards and again when an owner tool's route builds its screen.
 */
#include "features/tools/tools_hub_screen.h"

#include <QVBoxLayout>

#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/providers/provider_container.h"
#include "core/text/auto_text.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/calc_kit.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

// The page has to exist before the first render, because render writes into page_.column.
ToolsHubScreen::ToolsHubScreen(ProviderContainer& container, QWidget* parent)
    : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("ToolsHubScreen"));
  page_ = buildToolsPage(this, QStringLiteral("Business Tools"));
  redrawOnToolsInputs(this, container);
  scheduleRender();
}

void ToolsHubScreen::render() {
  // container_ is a guarded pointer, so a render that arrives after the container is gone does
  // nothing.
  if (!container_) return;
  const AppStrings s = container_->read(stringsProvider);
  const auto& x = s->extraTexts();
  clearColumn(page_.column);
  // Emptied together with the column, or cardTitles() would repeat the titles of earlier renders.
  titles_.clear();
  auto intro = controls::labelContent(s[Txt::quickHisaab], controls::fontPx(13.5, 500), sky().muted, 2);
  auto* introText = new AutoText(intro, page_.body);
  introText->setContentsMargins(4, 0, 4, 10);
  page_.column->addWidget(introText);
  page_.column->addSpacing(10);
  auto add = [&](const QString& icon, const QColor& color, const QString& title, const QString& sub,
                 const QString& route, const QString& key) {
    // An empty route leaves tap empty and passes true as the card's last flag. The "soon" card at
    // the end uses this; a card with a route pushes it when tapped.
    std::function<void()> tap;
    if (!route.isEmpty()) tap = [route] { AppRouter::instance().pushLocation(route); };
    QWidget* card = toolCard(icon, color, title, sub, tap, route.isEmpty(), page_.body);
    card->setObjectName(key);
    page_.column->addWidget(card);
    titles_ << title;
  };
  // Asked on each render, so the three cards come and go when a redraw follows a change of access.
  if (toolsAllowed(*container_)) {
    add(QStringLiteral("outlined/handshake"), sky().brand, QStringLiteral("Investors"),
        textOr(x, QStringLiteral("invHubSub"), QStringLiteral("Everyone whose money is in your shop")),
        QStringLiteral("/tools/investors"), QStringLiteral("toolsInvestors"));
    add(QStringLiteral("outlined/pie_chart"), sky().accent,
        textOr(x, QStringLiteral("invProfitSplitTool"), s[Txt::investorProfit]), s[Txt::investorProfitSub],
        QStringLiteral("/tools/investor-profit"), QStringLiteral("toolsProfitSplit"));
    add(QStringLiteral("outlined/mosque"), money().positive, textOr(x, QStringLiteral("zkTitle"), QStringLiteral("Zakat")),
        textOr(x, QStringLiteral("zkToolSub"), QStringLiteral("Your zakat on what the business is worth")),
        QStringLiteral("/tools/zakat"), QStringLiteral("toolsZakat"));
  }
  add(QStringLiteral("outlined/auto_awesome"), sky().muted, s[Txt::moreToolsSoon], QString(), QString(),
      QStringLiteral("toolsSoon"));
  page_.column->addStretch(1);
}

ToolsNotAllowedScreen::ToolsNotAllowedScreen(ProviderContainer& container, QWidget* parent)
    : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("ToolsNotAllowedScreen"));
  page_ = buildToolsPage(this, QStringLiteral("Business Tools"));
  redrawOnToolsInputs(this, container);
  scheduleRender();
}

void ToolsNotAllowedScreen::render() {
  if (!container_) return;
  clearColumn(page_.column);
  page_.column->addStretch(1);
  page_.column->addWidget(toolsNotAllowedBody(*container_->read(stringsProvider), page_.body));
  page_.column->addStretch(1);
}

// The check sits inside the factory and so runs each time the route is built, not once at
// registration. For staff the wrapped factory is not called at all, so the tool's own constructor
// does not run.
void registerOwnerToolScreen(ProviderContainer& container, const QString& screenId, ScreenFactory factory) {
  registerScreen(container, screenId,
                 [factory = std::move(factory)](const RouteMatch& m, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   if (!toolsAllowed(c)) return new ToolsNotAllowedScreen(c, parent);
                   return factory(m, c, parent);
                 });
}

void registerToolsHubScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("ToolsHubScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new ToolsHubScreen(c, parent);
                 });
}

}  // namespace qirvane
