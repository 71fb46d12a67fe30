#include "features/common/money/expense_screen_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/l10n/language_notifier.h"
#include "core/nav/screen.h"
#include "core/prefs/account_notifiers.h"
#include "core/providers/provider_container.h"
#include "core/repos/app_config_repo.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

ExpensePage buildExpensePage(Screen* screen, const QString& prefix, QWidget* foot, QLayout* header) {
  ExpensePage p;
  paintCanvas(screen);
  p.bar = new WalletAppBar(screen);
  p.message = new QLabel(screen);
  p.message->setObjectName(prefix + QStringLiteral("Message"));
  p.message->setAlignment(Qt::AlignCenter);
  p.message->setWordWrap(true);
  p.scroll = new QScrollArea(screen);
  p.scroll->setWidgetResizable(true);
  p.scroll->setFrameShape(QFrame::NoFrame);
  p.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* l = new QVBoxLayout(screen);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(p.bar);
  if (header) l->addLayout(header);
  l->addWidget(p.message, 1);
  l->addWidget(p.scroll, 1);
  if (foot) l->addWidget(foot);
  return p;
}

QWidget* expenseFoot(QWidget* parent, QWidget* content) {
  auto* foot = new QWidget(parent);
  auto* fl = new QHBoxLayout(foot);
  fl->setContentsMargins(16, 8, 16, 16);
  fl->setSpacing(12);
  if (content) {
    content->setParent(foot);
    fl->addWidget(content);
  }
  return foot;
}

void redrawOnTextsAndRights(Screen* screen, ProviderContainer& container) {
  container.listen(stringsProvider, screen, [screen](AppStrings&) { screen->scheduleRender(); });
  container.listen(walletViewerProvider, screen, [screen](ValueNotifier<WalletViewer>&) { screen->scheduleRender(); });
}

bool expensePerm(ProviderContainer* container, const char* key) {
  return container && walletViewerOf(*container).hasPerm(QString::fromLatin1(key));
}

const Provider<bool> expensesEnabledProvider{QStringLiteral("expensesEnabledProvider"), [](Ref& ref) {
                                               auto& n = AppConfigRepo::notifiers().expensesEnabled;
                                               QObject::connect(&n, &NotifierBase::changed, ref.lifetime(),
                                                                [r = ref]() mutable { r.invalidateSelf(); });
                                               return std::make_shared<bool>(n.value());
                                             }};

bool expensesOn(ProviderContainer* container) { return container && container->read(expensesEnabledProvider); }

void redrawOnExpensesSwitch(Screen* screen, ProviderContainer& container) {
  container.listen(expensesEnabledProvider, screen, [screen](bool&) { screen->scheduleRender(); });
}

void setMutedText(QLabel* label) {
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, sky().muted);
  label->setPalette(p);
}

}  // namespace qirvane
