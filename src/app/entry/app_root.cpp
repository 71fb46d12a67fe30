/*
 * Builds the root widget for one boot and fills that boot's container with the builders of its
 * screens. createRootWidget first ties the container to the root, then sets the language, lays out
 * the page stack, registers the screens and makes the first move of the router, which needs both
 * the stack and the registrations. The update popup, the banner, the logout watch and the rating
 * count are attached after that. The two lookups at the end start from the root widget alone, so a
 * caller has no second pointer to keep.
 */
#include "entry/app_root.h"

#include <QApplication>
#include <QEvent>
#include <QVBoxLayout>

#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/screen.h"
#include "core/providers/provider_container.h"
#include "features/common/kit/keyboard_rules.h"
#include "features/khatas/khatas_screen.h"
#include "features/common/account/access_gate.h"
#include "features/common/account/control_seams.h"
#include "features/common/kit/control_support.h"
#include "features/common/account/update_notices.h"
#include "features/ledger/ledger_screens.h"
#include "features/new_khata/new_khata_screen.h"
#include "features/parties/parties_register.h"
#include "features/pdf/pdf_register.h"
#include "features/products/products_screen.h"
#include "features/products/product_folder_form_screen.h"
#include "features/shell/home_shell.h"
#include "features/signin/signin_screens.h"
#include "features/home/home_screen.h"
#include "features/splash/splash_screen.h"
#include "features/wallets/wallet_screens.h"
#include "features/reminders/reminder_screens.h"
#include "features/journal/roznamcha_screen.h"
#include "features/expenses/expense_screens.h"
#include "entry/feature_hooks.h"
#include "entry/remote_logout_watch.h"
#include "features/employees/employees_screen.h"
#include "features/stock/stock_screens.h"
#include "features/suppliers/supplier_screens.h"
#include "features/loans/loan_screens.h"
#include "features/team/team_screens.h"
#include "features/insights/insight_screens.h"
#include "features/tools/tools_screens.h"
#include "features/backup/backup_screen.h"
#include "features/backup/import_screen.h"
#include "features/comms/comms_screens.h"
#include "features/comms/chat_register.h"
#include "features/history/logs_screen.h"
#include "features/history/ready_docs_screen.h"
#include "features/history/trash_screen.h"
#include "features/settings/doc_settings_screen.h"
#include "features/learn/learn_register.h"
#include "features/payments/payment_methods_screen.h"
#include "features/settings/settings_register.h"
#include "features/portal/customer_register.h"
#include "features/portal/pay_register.h"
#include "features/more/more_register.h"
#include "core/engage/rating_prompt.h"
#include "core/prefs/user_prefs.h"
#include "features/more/in_app_banner_host.h"
#include <QPointer>
#include <QTimer>

namespace qirvane {

void registerShellScreens(ProviderContainer& container) {
  bindCommonControlSeams(container);
  // The builder captures nothing: the container and the parent come with each call, so registering
  // builds no page.
  registerScreen(container, QStringLiteral("HomeShell"), [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* {
    return new HomeShell(c, parent);
  });
  registerScreen(container, QStringLiteral("DesktopCustomerBlockScreen"),
                 [](const RouteMatch&, ProviderContainer&, QWidget* parent) -> QWidget* {
                   return new DesktopCustomerBlockScreen(parent);
                 });
  registerAccountScreens(container);
  registerSigninScreens(container);
  registerLedgerScreens(container);
  registerWalletScreens(container);
  registerExpenseScreens(container);
  registerReminderScreens(container);
  registerRoznamchaScreen(container);
  registerEmployeeScreens(container);
  registerTeamScreens(container);
  registerHomeScreens(container);
  registerNewKhataScreens(container);
  registerKhataScreens(container);
  registerProductScreens(container);
  registerProductFolderScreens(container);
  registerStockScreens(container);
  registerSupplierScreens(container);
  registerLoanScreens(container);
  registerPartyScreens(container);
  registerPdfScreens(container);
  registerInsightScreens(container);
  registerToolsScreens(container);
  registerBackupScreen(container);
  registerImportScreen(container);
  registerShopCommsScreens(container);
  registerConversationScreens(container);
  registerHistoryScreens(container);
  registerTrashScreen(container);
  registerReadyDocumentsScreen(container);
  registerDocSettingsScreens(container);
  registerEngageScreens(container);
  registerPaymentScreens(container);
  registerSettingsScreens(container);
  registerCustomerScreens(container);
  registerPayformScreens(container);
  registerMoreScreens(container);
  bindFeatureHooks(container);
}

QWidget* createRootWidget(QWidget* parent, ProviderContainer* container) {
  auto* root = new QWidget(parent);
  root->setObjectName(QStringLiteral("appRoot"));
  // The keys every page answers alike, from the first page on, whichever shell follows
  // (the customer's portal builds no home shell).
  installKeyboardRules();
  // A container passed in stays the caller's and must outlive the root, because the objects made
  // below take references to it.
  if (!container) container = new ProviderContainer({}, root);
  // rootLanguageOf later reaches the container through this link.
  setProviderContainer(root, container);
  // One language per window, from the container: the shells and the common
  // controls read it, and a change re-renders every screen (windows and dialogs
  // included) at once.
  LanguageNotifier& language = container->read(languageProvider);
  // This passes the address of the container's own notifier, so the current language is tied to
  // the container's lifetime.
  setCurrentLanguage(&language);
  // QApplication hands a LanguageChange on to the top-level widgets, and they to their children,
  // so one event also reaches dialogs outside this root. With root as the context, the connection
  // ends when the root is deleted.
  QObject::connect(&language, &LanguageNotifier::changed, root, [] {
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(qApp, &change);
  });
  auto* l = new QVBoxLayout(root);
  l->setContentsMargins(0, 0, 0, 0);
  auto* stack = new NavStack(root);
  // rootStackOf searches for this exact name, so the two strings must change together.
  stack->setObjectName(QStringLiteral("rootStack"));
  l->addWidget(stack);
  registerShellScreens(*container);
  AppRouter& router = AppRouter::instance();
  router.setView(stack);
  // hasScreen sees only what is registered by now: with registerShellScreens moved below this
  // line, a fresh container would open "/" instead of "/splash".
  router.go(hasScreen(*container, QStringLiteral("SplashScreen")) ? QStringLiteral("/splash") : QStringLiteral("/"));
  // The update card over every page and shell, below the banners and the lock.
  new DesktopUpdatePopup(*container, root);
  // Notices that arrive while the program is in front slide in over the pages.
  installInAppBanner(*container, root);
  // The shop owner's ending of this device's login, checked now and every 120 s.
  new RemoteLogoutWatch(*container, root);
  // One app open for the rating counters, at the first frame, when an account is open.
  QTimer::singleShot(0, root, [c = QPointer<ProviderContainer>(container)] {
    if (!c) return;
    // Qt does not support exceptions that leave a handler run by the event loop, so they have to
    // end here.
    try {
      noteAppOpenForRating(c->read(dbProvider));
    } catch (const std::exception&) {
      // No account is open yet: nothing to count.
    }
  });
  return root;
}

// The search goes by the stack's name because AppRunner renames the root to "appContent" after
// creation. A null root, or one without such a stack, gives nullptr.
NavStack* rootStackOf(QWidget* root) { return root ? root->findChild<NavStack*>(QStringLiteral("rootStack")) : nullptr; }

// Gives nullptr for a widget without a container. Otherwise the notifier still belongs to the
// container: the caller must not delete it or use it after the container is gone.
LanguageNotifier* rootLanguageOf(QWidget* root) {
  ProviderContainer* container = providerContainerOf(root);
  return container ? &container->read(languageProvider) : nullptr;
}

}  // namespace qirvane
