#pragma once
// What the tools screens share: the page frame (app bar, a scrolling body no wider
// than the kit allows, an optional foot), the tools rule, the business currency and
// the writer's id.
#include <QString>

#include <optional>

class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace qirvane {

class ProviderContainer;
class Screen;
class Strings;
class WalletAppBar;

struct ToolsPage {
  WalletAppBar* bar = nullptr;
  QScrollArea* scroll = nullptr;
  QWidget* body = nullptr;       // the centred column inside the scroll area
  QVBoxLayout* column = nullptr;  // its layout (padding 12/12/12/24)
};

ToolsPage buildToolsPage(Screen* screen, const QString& title, QWidget* foot = nullptr);
// Empties the column (its widgets are deleted later).
void clearColumn(QVBoxLayout* column);
// Everybody but staff may open the investor and profit tools.
bool toolsAllowed(ProviderContainer& c);
std::optional<QString> toolsBusinessOf(ProviderContainer& c);
QString toolsCurrency(ProviderContainer& c);
// The signed-in user's id, or "offline".
QString toolsActor();
// The centred "only the shop owner" text that stands in for a tool's content.
QWidget* toolsNotAllowedBody(const Strings& s, QWidget* parent);
// The bar of a tool that turned locked while open reads like the not-allowed page:
// "Business Tools" and no buttons. Unlocked, it carries `title` and its buttons.
void lockToolsBar(WalletAppBar* bar, bool locked, const QString& title);
// Redraws the screen on language, app mode and active business changes, and when the
// business's row changes (its currency changed here or on another device).
void redrawOnToolsInputs(Screen* screen, ProviderContainer& c);

}  // namespace qirvane
