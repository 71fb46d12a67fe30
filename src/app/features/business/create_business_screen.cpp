/*
 * Builds the form page for a new business and turns its values into a database row. A logo is held
 * in memory as bytes until create() has the new row's id, since staging the picture needs that id;
 * the row is then updated with the key that staging returns. After that the business becomes the
 * active one, a sync is requested and the router leaves for "/". The busy flag ties the write to
 * the page: create() sets it against a second press, and render() reads it to lock the buttons.
 */
#include "features/business/create_business_screen.h"

#include <QHBoxLayout>
#include <QLabel>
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
#include "core/repos/team_repos.h"
#include "core/sync/request_sync.h"
#include "core/text/auto_text.h"
#include "core/theme/qirvane_theme.h"
#include "core/theme/icons.h"
#include "features/common/account/sign_out.h"
#include "features/common/account/business_form.h"
#include "features/business/business_profile_screen.h"
#include "features/common/account/control_seams.h"
#include "features/common/kit/image_picking.h"
#include "features/common/kit/image_viewer.h"
#include "features/common/kit/turning_spinner.h"
#include "features/common/kit/user_write.h"
#include "features/common/people/party_support.h"
#include "core/util/async.h"
#include "core/nav/page_in_focus.h"
#include "core/text/auto_field.h"

namespace qirvane {

// Builds the widgets once, leaving the title, the button labels and the theme colours to render().
// The scheduled render at the end fills them the first time, and a change of language schedules
// another.
CreateBusinessScreen::CreateBusinessScreen(ProviderContainer& container, bool firstBusiness, QWidget* parent)
    : Screen(parent), container_(&container), firstBusiness_(firstBusiness) {
  setObjectName(QStringLiteral("CreateBusinessScreen"));
  setAutoFillBackground(true);
  auto* bar = new QHBoxLayout;
  back_ = new QToolButton(this);
  back_->setObjectName(QStringLiteral("createBusinessBack"));
  // A first business has no back button, so the page offers sign-out as its other way out; with
  // "firstBusiness" false both show.
  back_->setVisible(!firstBusiness);
  connect(back_, &QToolButton::clicked, this, [] { AppRouter::instance().back(); });
  title_ = new AutoText(this);
  signOut_ = new QToolButton(this);
  signOut_->setObjectName(QStringLiteral("createBusinessSignOut"));
  connect(signOut_, &QToolButton::clicked, this, [this] {
    // The container is held by a QPointer, so it reads as null once destroyed and the tap then
    // does nothing.
    if (container_) spawn(askAndSignOut(this, container_), this, QStringLiteral("sign out"));
  });
  bar->addWidget(back_);
  bar->addWidget(title_, 1);
  bar->addWidget(signOut_);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget(scroll);
  auto* bl = new QVBoxLayout(body);
  // The logo: picked and edited now, staged once the business exists.
  auto* logo = new BusinessLogoBox(container, QSize(84, 84), 42, QStringLiteral("round/add_a_photo"), false, body);
  logo->setObjectName(QStringLiteral("createBusinessLogo"));
  connect(logo, &QAbstractButton::clicked, this, &CreateBusinessScreen::tapLogo);
  logoCircle_ = logo;
  bl->addWidget(logoCircle_, 0, Qt::AlignHCenter);
  logoCaption_ = new QLabel(QStringLiteral("Logo / photo (optional)"), body);
  logoCaption_->setObjectName(QStringLiteral("createBusinessLogoCaption"));
  logoCaption_->setAlignment(Qt::AlignCenter);
  bl->addWidget(logoCaption_, 0, Qt::AlignHCenter);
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
  // The keys start in the business name, the first field the owner fills.
  focusWhenPageIn(form_->field(QStringLiteral("bizName")));
}

// The checks run before the busy flag is set, so an invalid form or a missing user returns with
// nothing to undo. Past them the order matters: row, logo, active business, mode, sync, then
// navigation.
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
  std::optional<QString> id = userWriteValue(
      this,
      [&] {
        AppDb& db = container_->read(dbProvider);
        // A missing country setting falls back to "PK", so the row is created with a country
        // either way.
        const QString country = db.getSetting(QStringLiteral("country")).value_or(QStringLiteral("PK"));
        return createBusinessRow(db, *user, form_->values(), country);
      },
      QStringLiteral("new business"));
  // No id means no business was written: the logo, active business and mode are left untouched,
  // and clearing the flag enables the button again.
  if (!id) {
    // The form keeps what was typed, for another try.
    busy_ = false;
    scheduleRender();
    return;
  }
  if (logoBytes_) {
    // The logo's upload starts now; a failure only leaves the business without one.
    try {
      const MediaStageSeam media = container_->read(mediaStageSeamProvider);
      // Without a stage function the key is empty, just as when staging returns none. The update
      // is then skipped and the business keeps the row as created.
      const QString key = media.stage ? media.stage(*id, *logoBytes_, QStringLiteral("business_logo")) : QString();
      if (!key.isEmpty()) BusinessRepo(container_->read(dbProvider)).updateBusiness(*id, businessProfileOf(form_->values(), key));
    } catch (const std::exception&) {
    }
  }
  // Set before the navigation, so the page at "/" opens with the new business already active.
  container_->read(activeBusinessIdProvider).setBusiness(*id);
  if (firstBusiness_) container_->read(appModeProvider).set(appmode::kShopkeeper);
  // The new business reaches the backend and the owner's other devices without waiting.
  requestSync(*container_);
  busy_ = false;
  AppRouter::instance().go(QStringLiteral("/"));
}

QWidget* CreateBusinessScreen::logoPicker() const { return logoCircle_; }

void CreateBusinessScreen::setLogoBytes(std::optional<QByteArray> bytes) {
  logoBytes_ = std::move(bytes);
  // The cast holds because the constructor puts a BusinessLogoBox in this QWidget pointer; another
  // widget type there would make it undefined behaviour.
  static_cast<BusinessLogoBox*>(logoCircle_)->present(logoBytes_, std::nullopt);
}

// With no bytes held, a tap goes straight to picking; otherwise it opens the preview, whose two
// callbacks pick another picture or clear this one.
void CreateBusinessScreen::tapLogo() {
  if (!logoBytes_) {
    spawn(pickLogo(), this, QStringLiteral("new business logo"));
    return;
  }
  // The callbacks hold a QPointer instead of a bare this, as the page may be destroyed while the
  // preview is open.
  QPointer<CreateBusinessScreen> self(this);
  spawn(showImagePreview(
            this, logoBytes_, std::nullopt,
            [self] {
              if (self) spawn(self->pickLogo(), self, QStringLiteral("new business logo"));
            },
            [self] {
              if (self) self->setLogoBytes(std::nullopt);
            }),
        this, QStringLiteral("new business logo preview"));
}

// A picture of at most 1200 px wide, through the editor; kept until the business exists.
QCoro::Task<> CreateBusinessScreen::pickLogo() {
  // The page can be destroyed during each co_await, so self is tested after every one before a
  // member is touched.
  QPointer<CreateBusinessScreen> self(this);
  if (!container_) co_return;
  auto asking = chooseImageSource(this);
  const std::optional<ImageSource> source = co_await asking;
  if (!self || !source) co_return;
  auto choosing = pickOneImage(*source, self);
  const std::optional<PickedImage> picked = co_await choosing;
  if (!self || !picked || !self->container_) co_return;
  // The width is limited before the editor opens, so the editor receives the reduced picture.
  QByteArray bytes = partyPhotoFitWidth(picked->bytes, 1200);
  const MediaStageSeam media = self->container_->read(mediaStageSeamProvider);
  if (media.editImage) {
    auto editing = media.editImage(self, bytes);
    const std::optional<QByteArray> edited = co_await editing;
    // Leaving the editor without a result ends here, before setLogoBytes, so a logo picked earlier
    // stays.
    if (!self || !edited || edited->isEmpty()) co_return;
    bytes = *edited;
  }
  self->setLogoBytes(bytes);
}

// Safe to run repeatedly: it sets state on existing widgets and creates no layout or connection.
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
  back_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/arrow_back"), 24, t.ink, devicePixelRatioF())));
  back_->setAutoRaise(true);
  back_->setIconSize(QSize(24, 24));
  signOut_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/logout"), 22, t.ink, devicePixelRatioF())));
  signOut_->setAutoRaise(true);
  signOut_->setIconSize(QSize(22, 22));
  signOut_->setToolTip(s[Txt::signOut]);
  signOut_->setEnabled(!busy_);
  form_->retranslate(s);
  QPalette cp = logoCaption_->palette();
  cp.setColor(QPalette::WindowText, t.muted);
  logoCaption_->setPalette(cp);
  static_cast<BusinessLogoBox*>(logoCircle_)->present(logoBytes_, std::nullopt);
  // While busy the label is emptied and the ring takes its place.
  createButton_->setText(busy_ ? QString() : s[Txt::createBusiness]);
  QFont cf = createButton_->font();
  cf.setBold(true);
  createButton_->setFont(cf);
  createButton_->setEnabled(!busy_);
  showButtonRing(createButton_, busy_, Qt::white);
}

void registerBusinessScreens(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("CreateBusinessScreen"),
                 [](const RouteMatch& match, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   // An address without "firstBusiness" set opens the page as a further business,
                   // with the mode left alone.
                   return new CreateBusinessScreen(c, match.args.flag(QStringLiteral("firstBusiness")), parent);
                 });
  // Registered from here too, so one call covers both business pages.
  registerBusinessProfileScreen(container);
}

}  // namespace qirvane
