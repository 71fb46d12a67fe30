#include "features/business/create_business_screen.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/account/app_mode.h"
#include "core/db/app_db.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/route_table.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/text/auto_text.h"
#include "core/theme/qirvane_theme.h"
#include "features/account/sign_out.h"
#include "features/business/business_form.h"
#include "features/business/business_profile_screen.h"

namespace qirvane {

CreateBusinessScreen::CreateBusinessScreen(ProviderContainer& container, bool firstBusiness, QWidget* parent)
    : Screen(parent), container_(&container), firstBusiness_(firstBusiness) {
  setObjectName(QStringLiteral("CreateBusinessScreen"));
  setAutoFillBackground(true);
  auto* bar = new QHBoxLayout;
  back_ = new QToolButton(this);
  back_->setObjectName(QStringLiteral("createBusinessBack"));
  back_->setText(QStringLiteral("\u2190"));
  back_->setVisible(!firstBusiness);
  connect(back_, &QToolButton::clicked, this, [] { AppRouter::instance().back(); });
  title_ = new AutoText(this);
  signOut_ = new QToolButton(this);
  signOut_->setObjectName(QStringLiteral("createBusinessSignOut"));
  connect(signOut_, &QToolButton::clicked, this, [this] {
    if (container_) signOutCurrentAccount(this, *container_);
  });
  bar->addWidget(back_);
  bar->addWidget(title_, 1);
  bar->addWidget(signOut_);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget(scroll);
  auto* bl = new QVBoxLayout(body);
  form_ = new BusinessFormFields(body);
  form_->setMaximumWidth(560);
  // The form takes the width up to 560 and stays centred.
  auto* centred = new QHBoxLayout;
  centred->addStretch(0);
  centred->addWidget(form_, 1);
  centred->addStretch(0);
  bl->addLayout(centred);
  bl->addStretch(1);
  scroll->setWidget(body);

  createButton_ = new QPushButton(this);
  createButton_->setObjectName(QStringLiteral("createBusinessButton"));
  createButton_->setDefault(true);
  createButton_->setFixedHeight(52);
  connect(createButton_, &QPushButton::clicked, this, &CreateBusinessScreen::create);

  auto* l = new QVBoxLayout(this);
  l->addLayout(bar);
  l->addWidget(scroll, 1);
  l->addWidget(createButton_);
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  scheduleRender();
}

void CreateBusinessScreen::create() {
  if (busy_ || !container_) return;
  if (!form_->validate()) return;
  const auto user = currentUserId();
  if (!user) {
    AppRouter::instance().go(QStringLiteral("/login"));
    return;
  }
  busy_ = true;
  scheduleRender();
  try {
    AppDb& db = container_->read(dbProvider);
    const QString country = db.getSetting(QStringLiteral("country")).value_or(QStringLiteral("PK"));
    const QString id = createBusinessRow(db, *user, form_->values(), country);
    container_->read(activeBusinessIdProvider).setBusiness(id);
    if (firstBusiness_) container_->read(appModeProvider).set(appmode::kShopkeeper);
  } catch (...) {
    busy_ = false;
    scheduleRender();
    throw;
  }
  busy_ = false;
  AppRouter::instance().go(QStringLiteral("/"));
}

void CreateBusinessScreen::render() {
  if (!container_) return;
  const AppStrings& s = container_->read(stringsProvider);
  const SkyTokens& t = sky();
  QPalette p = palette();
  p.setColor(QPalette::Window, t.canvas);
  setPalette(p);
  AutoTextContent title;
  title.text = s[Txt::yourBusiness];
  QFont f = font();
  f.setPixelSize(20);
  f.setWeight(QFont::Bold);
  title.style.font = f;
  title.style.color = t.ink;
  title_->setContent(title);
  signOut_->setText(s[Txt::signOut]);
  signOut_->setToolTip(s[Txt::signOut]);
  signOut_->setEnabled(!busy_);
  form_->retranslate(s);
  createButton_->setText(busy_ ? QStringLiteral("\u2026") : s[Txt::createBusiness]);
  createButton_->setEnabled(!busy_);
}

void registerBusinessScreens(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("CreateBusinessScreen"),
                 [](const RouteMatch& match, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   return new CreateBusinessScreen(c, match.args.flag(QStringLiteral("firstBusiness")), parent);
                 });
  registerBusinessProfileScreen(container);
}

}  // namespace qirvane
