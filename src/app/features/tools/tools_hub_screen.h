#pragma once
// "/tools": the door to the owner's business tools (investors, the profit split and
// zakat) and, for staff, only the intro and the muted "coming soon" card.
#include <QPointer>

#include "core/nav/app_router.h"
#include "core/nav/screen.h"
#include "features/common/money/tools_support.h"

namespace qirvane {

class ProviderContainer;

class ToolsHubScreen : public Screen {
  Q_OBJECT
 public:
  explicit ToolsHubScreen(ProviderContainer& container, QWidget* parent = nullptr);
  // The titles of the cards shown, in order.
  QStringList cardTitles() const { return titles_; }

 protected:
  void render() override;

 private:
  QPointer<ProviderContainer> container_;
  ToolsPage page_;
  QStringList titles_;
};

// The page the investor screens show in their place for staff.
class ToolsNotAllowedScreen : public Screen {
  Q_OBJECT
 public:
  explicit ToolsNotAllowedScreen(ProviderContainer& container, QWidget* parent = nullptr);

 protected:
  void render() override;

 private:
  QPointer<ProviderContainer> container_;
  ToolsPage page_;
};

// Registers one of the owner's tool screens: for staff the route builds the
// not-allowed page in its place, so nothing of the tool shows, not even its bar.
// A page kept open through a change of the app mode keeps its own locked body.
void registerOwnerToolScreen(ProviderContainer& container, const QString& screenId, ScreenFactory factory);

void registerToolsHubScreen(ProviderContainer& container);

}  // namespace qirvane
