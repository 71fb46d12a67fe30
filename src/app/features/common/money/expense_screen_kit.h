#pragma once
// What the expense screens share: the page frame (app bar, a centred message in place
// of the body, the scrolling body and a foot), the viewer's rights and the muted text.
#include <QString>

#include "core/providers/provider_container.h"

class QLabel;
class QLayout;
class QScrollArea;
class QWidget;

namespace qirvane {

class ProviderContainer;
class Screen;
class WalletAppBar;

struct ExpensePage {
  WalletAppBar* bar = nullptr;
  QLabel* message = nullptr;
  QScrollArea* scroll = nullptr;
};

// The page's message as a refusal: a muted lock (named prefix + "MessageLock") over the text,
// the two meeting in the middle of the page, shown and hidden with the message. Off,
// the message is a plain centred text again.
void setExpenseLocked(QLabel* message, bool locked);
// The same place while something loads: a turning ring (prefix + "MessageLoading") over
// the (empty) message.
void setExpenseLoading(QLabel* message, bool loading);

// Lays the screen out: bar, the message (named prefix + "Message"), the scrolling body
// and, when given, the foot under it (a widget, or a layout of one widget with the
// page's side insets).
ExpensePage buildExpensePage(Screen* screen, const QString& prefix, QWidget* foot = nullptr,
                             QLayout* header = nullptr);
// The foot holding one full-width widget.
QWidget* expenseFoot(QWidget* parent, QWidget* content);
// Redraws the screen when the language or the viewer's rights change.
void redrawOnTextsAndRights(Screen* screen, ProviderContainer& container);
bool expensePerm(ProviderContainer* container, const char* key);
// The remote switch of the whole feature; it follows every change of the configuration.
extern const Provider<bool> expensesEnabledProvider;
bool expensesOn(ProviderContainer* container);
// Redraws the screen when the switch turns (off: the screen shows its no-access view).
void redrawOnExpensesSwitch(Screen* screen, ProviderContainer& container);
void setMutedText(QLabel* label);

}  // namespace qirvane
