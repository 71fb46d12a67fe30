/*
 * Assembles the content of the app's window and starts navigation. createRootWidget() ties a
 * widget to a provider container, adds the language object and the page stack, registers the
 * shell's screens and then sends the router to its first location. The order matters: texts,
 * screens and the router's view are in place before the first page is asked for. Two lookup
 * functions find the stack and the language again by object name.
 */
#include "features/shell/app_root.h"

#include <QApplication>
#include <QEvent>
#include <QVBoxLayout>

#include "core/l10n/language_notifier.h"
#include "core/l10n/settings_string_store.h"
#include "core/nav/app_router.h"
#include "core/nav/screen.h"
#include "core/providers/provider_container.h"
#include "features/shell/access_gate.h"
#include "features/common/control_support.h"
#include "features/shell/home_shell.h"
#include "features/shell/shell_texts.h"

namespace qirvane {

namespace {

// The window's language and its store, living as long as the root.
class RootLanguage : public QObject {
 public:
  // store_ is declared before notifier_, which takes its address, so it is built first and
  // destroyed last.
  explicit RootLanguage(QObject* parent) : QObject(parent), notifier_(&store_) {
    setObjectName(QStringLiteral("rootLanguage"));
    setShellStrings(&notifier_.strings());
    controls::followLanguage(&notifier_);
    connect(&notifier_, &LanguageNotifier::changed, this, [this] {
      // The texts are switched before the event goes out, because the re-render it sets off reads
      // them.
      setShellStrings(&notifier_.strings());
      // Every screen re-renders on a language change, windows and dialogs included.
      QEvent change(QEvent::LanguageChange);
      QCoreApplication::sendEvent(qApp, &change);
    });
  }
  // The texts come from notifier_, which is destroyed right after this body, so the shell has to
  // let go of them here.
  ~RootLanguage() override { setShellStrings(nullptr); }
  LanguageNotifier* notifier() { return &notifier_; }

 private:
  SettingsFileStringStore store_;
  LanguageNotifier notifier_;
};

}  // namespace

void registerShellScreens(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("HomeShell"), [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* {
    return new HomeShell(c, parent);
  });
  registerScreen(container, QStringLiteral("DesktopCustomerBlockScreen"),
                 [](const RouteMatch&, ProviderContainer&, QWidget* parent) -> QWidget* {
                   return new DesktopCustomerBlockScreen(parent);
                 });
}

QWidget* createRootWidget(QWidget* parent, ProviderContainer* container) {
  auto* root = new QWidget(parent);
  root->setObjectName(QStringLiteral("appRoot"));
  if (!container) container = new ProviderContainer({}, root);
  setProviderContainer(root, container);
  new RootLanguage(root);
  auto* l = new QVBoxLayout(root);
  l->setContentsMargins(0, 0, 0, 0);
  auto* stack = new NavStack(root);
  stack->setObjectName(QStringLiteral("rootStack"));
  l->addWidget(stack);
  registerShellScreens(*container);
  AppRouter& router = AppRouter::instance();
  router.setView(stack);
  router.go(hasScreen(*container, QStringLiteral("SplashScreen")) ? QStringLiteral("/splash") : QStringLiteral("/"));
  return root;
}

NavStack* rootStackOf(QWidget* root) { return root ? root->findChild<NavStack*>(QStringLiteral("rootStack")) : nullptr; }

// RootLanguage has no Q_OBJECT macro, so it is found by name as a plain QObject and checked with
// dynamic_cast. A null root or a missing child gives null.
LanguageNotifier* rootLanguageOf(QWidget* root) {
  auto* language = root ? dynamic_cast<RootLanguage*>(
                              root->findChild<QObject*>(QStringLiteral("rootLanguage"), Qt::FindDirectChildrenOnly))
                        : nullptr;
  return language ? language->notifier() : nullptr;
}

}  // namespace qirvane
