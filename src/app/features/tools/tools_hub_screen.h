#pragma once
// "/tools": the door to the owner's business tools (investors, the profit split and
// zakat) and, for staff, only the intro and the muted "coming soon" card.
#include <QPointer>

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

void registerToolsHubScreen(ProviderContainer& container);

}  // namespace qirvane
