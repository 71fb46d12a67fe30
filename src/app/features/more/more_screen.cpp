/*
 * Builds the More tab and keeps it current: a fixed top with sync rows, profile and search, and
 * below it a list of tiles rebuilt on each render. Changes in providers, database watches and
 * window width store what they bring and ask for a render rather than touching tiles directly. A
 * render first makes sure the right business is followed, then gathers the facts, lets the entry
 * table choose the entries and groups them into cards. Taps come back through one switch that
 * pushes a route, opens a dialog or starts a coroutine. Storage figures are fetched once per
 * business and kept for the life of the screen.
 */
#include "features/more/more_screen.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QResizeEvent>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include <qcorotask.h>

#include "core/account/app_mode.h"
#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/social_queries.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/platform/facades.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/app_config_provider.h"
#include "core/responsive/window_class.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/account/mode_switch.h"
#include "features/common/account/sign_out.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/outside_links.h"
#include "features/common/documents/signature_manager.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/turning_spinner.h"
#include "features/common/people/employee_providers.h"
#include "features/common/home/home_catalog.h"
#include "features/home/home_screen.h"
#include "features/home/whats_new_dialog.h"
#include "features/more/more_hooks.h"
#include "features/more/more_widgets.h"
#include "features/common/account/sidebar_prefs.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

using controls::fontPx;

// Starts with every callback unset. Code that reads the hooks must test a callback before calling
// it, since an empty std::function throws when invoked.
const Provider<MoreHubHooks> moreHubHooksProvider{QStringLiteral("moreHubHooksProvider"),
                                                  [](Ref&) { return std::make_shared<MoreHubHooks>(); }};

namespace {

// Caps the width of the page body in a wide window; in a narrow one the body takes all the width.
constexpr int kMoreMaxWidth = 720;

// Colour of a section's icons. The danger colour also marks single entries outside the danger
// section, such as storage that is running out.
QColor moreSectionTint(MoreSection section) {
  switch (section) {
    case MoreSection::business: return QColor(0x0e, 0xa5, 0xe9);   // sky blue
    case MoreSection::customers: return QColor(0x16, 0xa3, 0x4a);  // green
    case MoreSection::messages: return QColor(0x4f, 0x46, 0xe5);   // indigo
    case MoreSection::data: return QColor(0xd9, 0x77, 0x06);       // amber
    case MoreSection::app: return QColor(0x64, 0x74, 0x8b);        // slate
    case MoreSection::help: return QColor(0x0d, 0x94, 0x88);       // teal
    case MoreSection::danger:
    case MoreSection::last: return QColor(0xdc, 0x26, 0x26);       // red
  }
  // Reached only by a value outside the enumerators. With no default case in the switch, a
  // compiler can still warn when a new section has no colour.
  return QColor(0x64, 0x74, 0x8b);
}

// Builds an https address on the product site from a path and an optional query. The query is
// passed without its question mark: "/contact.html" with "topic=feedback" ends in
// "/contact.html?topic=feedback".
QString moreMakerPage(const char* path, const char* query = nullptr) {
  QUrl url;
  url.setScheme(QStringLiteral("https"));
  url.setHost(QString::fromLatin1(AppConfigRepo::kProductSite));
  url.setPath(QString::fromLatin1(path));
  if (query) url.setQuery(QString::fromLatin1(query));
  return url.toString();
}

// Opens a page of the maker's site when the platform can; nothing otherwise.
QCoro::Task<> moreOpenUrl(QString address) {
  const QUrl url(address);
  // An address that does not parse ends the task quietly, as does a platform that cannot launch it
  // or a launch that throws.
  if (!url.isValid()) co_return;
  UrlLauncher launcher;
  try {
    if (co_await launcher.canLaunch(url)) co_await launcher.launch(url);
  } catch (...) {
  }
}

QCoro::Task<> moreContactWhatsApp(QPointer<QWidget> context, QPointer<ProviderContainer> container) {
  // The number the start-up refresh read; asked for again only when it had none.
  const SharedAppConfig repo =
      container ? container->read(appConfigRepoProvider) : std::make_shared<AppConfigRepo>(backendClient());
  // Trimmed before the test, so a configured value of blanks counts as no number and leads to a
  // refresh.
  QString number = repo->supportWhatsapp.trimmed();
  if (number.isEmpty()) {
    co_await repo->refresh();
    number = repo->supportWhatsapp.trimmed();
  }
  // The refresh may have taken a while and the screen may have closed meanwhile, so the pointer is
  // tested before a message is shown on it.
  if (!context) co_return;
  if (number.isEmpty()) {
    showSnack(context, currentStrings()[Txt::noInternetTryAgain]);
    co_return;
  }
  try {
    // A failure to open the chat is swallowed: the tap then has no visible effect.
    co_await openWhatsApp(number, QStringLiteral("Assalam o Alaikum, mujhe Qirvane mein madad chahiye."));
  } catch (...) {
  }
}

// Asks the server for the storage figures of one business and hands them to `done`. A missing
// client, a failed call and an unreadable reply all arrive as nullopt, so the caller has a single
// "no figure" case. `done` is not called once the screen is gone.
QCoro::Task<> moreStorageUsage(QPointer<MoreScreen> screen, QString businessId,
                               std::function<void(std::optional<StorageUsage>)> done) {
  std::optional<StorageUsage> usage;
  if (BackendClient* client = backendClient()) {
    try {
      const Payload reply = co_await client->rpc(QStringLiteral("storage_usage"), Payload().set("b", businessId));
      usage = storageUsageFromReply(reply.toUtf8());
    } catch (...) {
      usage.reset();
    }
  }
  if (screen) done(usage);
}

// Shows the used amount, a bar and the number of photos that still fit. It works from the figures
// passed in and does not follow later changes.
void moreShowStorageDialog(QWidget* context, const StorageUsage& usage) {
  const StorageLines lines = storageLines(usage);
  // Opened rather than run in a loop of its own: the window may go (a sign-out from
  // elsewhere) while it shows, and takes the dialog with it.
  auto* dialog = new QDialog(context->window());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setObjectName(QStringLiteral("moreStorageDialog"));
  dialog->setWindowTitle(QStringLiteral("Storage"));
  auto* column = new QVBoxLayout(dialog);
  auto* title = new QLabel(QStringLiteral("Storage"), dialog);
  title->setFont(fontPx(18, 700));
  column->addWidget(title);
  column->addWidget(new QLabel(lines.amount, dialog));
  auto* bar = new QProgressBar(dialog);
  bar->setRange(0, 1000);
  // The bar runs to 1000 rather than 100 so that small use still shows: 12 MB of 1 GB is a fill of
  // about 0.0117, which gives 11 steps of 1000 where a percent scale would give 1.
  bar->setValue(int(storageFill(usage) * 1000));
  bar->setObjectName(QStringLiteral("moreStorageBar"));
  // The colour is looked up inside the callback, not fixed here. `warn` is copied into it because
  // `lines` ends with this function while the dialog stays open.
  setFlatBarInk(bar, [warn = lines.warn] { return warn ? sky().bad : sky().primary; });
  column->addWidget(bar);
  column->addWidget(new QLabel(lines.photos, dialog));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  column->addWidget(buttons);
  dialog->open();
}

}  // namespace

// Builds the fixed widgets first and subscribes afterwards, because what the listeners start ends
// in a render that uses those widgets. The list itself stays empty until the first render.
MoreScreen::MoreScreen(ProviderContainer& container, QWidget* parent) : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("MoreScreen"));
  paintCanvas(this);
  bar_ = new QWidget(this);
  bar_->setFixedHeight(56);
  auto* barRow = new QHBoxLayout(bar_);
  barRow->setContentsMargins(8, 6, 8, 6);
  title_ = new QLabel(bar_);
  title_->setObjectName(QStringLiteral("moreTitle"));
  title_->setFont(fontPx(20, 700));
  barRow->addWidget(title_, 1);

  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  body_ = new QWidget;
  body_->setAutoFillBackground(false);
  column_ = new QVBoxLayout(body_);
  column_->setContentsMargins(12, 8, 12, 24);
  column_->setSpacing(10);
  sync_ = new MoreSyncRows(container, body_);
  column_->addWidget(sync_);
  auto* profileCard = new MoreCard(body_);
  profile_ = new MoreTile(QStringLiteral("filled/person"), sky().brand, QString(), QStringLiteral("Personal profile"),
                          [] { AppRouter::instance().pushLocation(QStringLiteral("/profile")); }, profileCard);
  profile_->setObjectName(QStringLiteral("moreProfile"));
  profileCard->add(profile_);
  column_->addWidget(profileCard);
  search_ = new FeatureSearchCard(container, body_);
  column_->addWidget(search_);
  listHost_ = new QWidget(body_);
  list_ = new QVBoxLayout(listHost_);
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(10);
  column_->addWidget(listHost_);
  column_->addStretch(1);
  scroll_->setWidget(centredBody(scroll_, body_));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(bar_);
  layout->addWidget(scroll_, 1);

  // Accepts whatever arguments a listener passes, for listeners that need the event but not its
  // value.
  auto again = [this](auto&&...) { scheduleRender(); };
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  // A frame built without an account shows the fixed part of the page only.
  if (!moreDbOf(&container)) {
    scheduleRender();
    return;
  }
  container.listen(appModeProvider, this, [this](AppModeNotifier&) { scheduleRender(); });
  container.listen(homeFeatureSwitchesProvider, this, [this](HomeFeatureSwitchesNotifier&) { scheduleRender(); });
  container.listen(myMembershipProvider, this, [again](AsyncCell<std::optional<db::BusinessMember>>&) { again(); });
  container.listen(activeBusinessIdProvider, this, [this](ActiveBusinessNotifier&) {
    follow();
    scheduleRender();
  });
  // The learning card's "NEW" and the referral door follow their content as it loads.
  if (const MoreHubHooks& hooks = container.read(moreHubHooksProvider); hooks.watch)
    hooks.watch(container, this, [this] { scheduleRender(); });
  container.listen(
      myEmployeeProfileProvider, this,
      [this](AsyncCell<std::optional<db::Employee>>& cell) {
        // With no profile available the member counts as having no khata, so the entry stays
        // hidden until the staff record says otherwise.
        const std::optional<db::Employee> me = cell.value().valueOr(std::nullopt);
        myKhata_ = me && me->showKhata();
        scheduleRender();
      },
      true);
  follow();
  scheduleRender();
}

MoreScreen::~MoreScreen() = default;

// Looks in the rebuilt list only, so the profile tile is not found here. Returns null when no
// entry has that object name.
MoreTile* MoreScreen::tile(const QString& key) const { return listHost_->findChild<MoreTile*>(key); }
QString MoreScreen::profileTitle() const { return profile_->title(); }

// Points the database watches at the active business. It is called on a change of business and
// again from each render, and returns at once when that business is already followed. Otherwise it
// drops all old watches and starts new ones for the profile, the counts and the sidebar.
void MoreScreen::follow() {
  if (!container_ || !moreDbOf(container_)) return;
  ProviderContainer& c = *container_;
  const QString biz = c.read(activeBusinessIdProvider).value().value_or(QString());
  // `watches_` is tested too: on the first call the followed business and the active one may both
  // be empty, and the profile must still be watched.
  if (watches_ && biz == followedBusiness_) return;
  followedBusiness_ = biz;
  // The listeners below hang on this object as their context, so deleting it ends those of the
  // previous business in one step. The watches they listened to are released right after.
  delete watches_.data();
  held_.clear();
  watches_ = new QObject(this);
  QObject* ctx = watches_;
  // Counts go back to zero so that the badges of the previous business do not stay on the tiles
  // until the new figures arrive.
  counts_ = {};
  sidebarIds_.clear();
  AppDb& db = *moreDbOf(&c);
  if (const std::optional<QString> user = currentUserId()) {
    auto profile = Phase1Queries(db).watchProfile(*user);
    held_.push_back(profile);
    profile->listen(ctx, [this](const std::optional<db::Profile>& p) {
      profileKnown_ = p.has_value();
      profileName_ = p ? p->fullName() : QString();
      profilePhone_ = p ? p->phone() : std::nullopt;
      profilePhoto_ = p ? p->photoUrl() : std::nullopt;
      scheduleRender();
    });
  }
  // Without a business only the profile is watched; everything below needs a business id.
  if (biz.isEmpty()) return;
  // Holds a count watch and writes its figure into the given member of `counts_`. With
  // &Counts::approvals, a new figure of 3 sets counts_.approvals to 3 and the next render shows it
  // as a badge.
  auto count = [this, ctx](std::shared_ptr<Watch<qint64>> w, qint64 Counts::*field) {
    held_.push_back(w);
    w->listen(ctx, [this, field](const qint64& n) {
      counts_.*field = n;
      scheduleRender();
    });
  };
  count(Phase4ReportQueries(db).watchPendingApprovalCount(biz), &Counts::approvals);
  count(Phase2Queries(db).watchPendingComplaintCount(biz), &Counts::complaints);
  auto submissions = Phase2Queries(db).watchPendingSubmissions(biz);
  held_.push_back(submissions);
  submissions->listen(ctx, [this](const QList<db::PaymentSubmission>& rows) {
    // This watch delivers the rows themselves, so the badge figure is their number.
    counts_.confirmations = rows.size();
    scheduleRender();
  });
  if (const std::optional<QString> user = currentUserId())
    count(Phase4ReportQueries(db).watchReadyDocsCount(biz, *user), &Counts::readyDocs);
  c.listen(
      sidebarIdsProvider(biz), ctx,
      [this](AsyncCell<QStringList>& cell) {
        // A list that is still loading or has failed counts as no ids.
        sidebarIds_ = cell.value().hasValue() ? cell.value().value() : QStringList();
        scheduleRender();
      },
      true);
}

// Gathers what decides the entries, read afresh on each call apart from the values the listeners
// stored. Without a database the defaults come back, with `hasPerm` unset; render() does not pass
// such facts to the entry table.
MoreFacts MoreScreen::facts() const {
  MoreFacts f;
  if (!container_ || !moreDbOf(container_)) return f;
  const HomeAccess access = homeAccessOf(*container_);
  f.mode = access.mode;
  f.hasPerm = access.hasPerm;
  f.wallets = access.on.wallets;
  f.expenses = access.on.expenses;
  f.suppliers = access.on.suppliers;
  f.myKhata = myKhata_;
  const MoreHubHooks& hooks = container_->read(moreHubHooksProvider);
  f.referral = hooks.referralAllowed && hooks.referralAllowed(*container_);
  // A business can be absent from the map (not asked), present with nullopt (waiting or without an
  // answer) or present with figures. Only the last one shows the storage entry.
  f.storage = !followedBusiness_.isEmpty() && storage_.value(followedBusiness_).has_value();
  // Routes count as pinned only in a wide window, where the sidebar is there to show them. This is
  // why crossing the width limit needs a new render.
  if (isWide(this) && !followedBusiness_.isEmpty()) f.pinned = morePinnedRoutes(sidebarIds_);
  return f;
}

// Fetches the storage figures of a business at most once per screen. Every render for an owner
// calls it, so it must return quickly when the business is already in the map, whatever the result
// was.
void MoreScreen::fetchStorage(const QString& businessId) {
  if (businessId.isEmpty() || storage_.contains(businessId)) return;
  // The placeholder goes in before the request starts. A render during the wait then finds the key
  // and does not send a second request.
  storage_.insert(businessId, std::nullopt);
  QPointer<MoreScreen> self(this);
  spawn(moreStorageUsage(self, businessId, [self, businessId](std::optional<StorageUsage> usage) {
    if (!self) return;
    self->storage_.insert(businessId, usage);
    // Without a figure the storage entry stays hidden, so the list would come out the same and no
    // render is needed.
    if (usage) self->scheduleRender();
  }), this);
}

// Chooses what stands at the right end of an entry's tile. A count above zero comes first, then
// the chat mark or the storage percent; null means the tile keeps its chevron. The widget is
// returned without a parent and must be handed to MoreTile::setTrailing, which takes it over.
QWidget* MoreScreen::trailingFor(const MoreEntry& entry) {
  qint64 n = 0;
  switch (entry.badge) {
    case MoreBadge::approvals: n = counts_.approvals; break;
    case MoreBadge::confirmations: n = counts_.confirmations; break;
    case MoreBadge::complaints: n = counts_.complaints; break;
    case MoreBadge::readyDocs: n = counts_.readyDocs; break;
    case MoreBadge::none: break;
  }
  if (n > 0) return moreCountBadge(n, nullptr);
  if (entry.action == MoreAction::whatsApp) return new WhatsAppIcon(20);  // the chat's own mark, not a chevron
  if (entry.action == MoreAction::storage) {
    const StorageLines lines = storageLines(storage_.value(followedBusiness_).value_or(StorageUsage{}));
    auto* pct = new QLabel(lines.percent);
    pct->setObjectName(QStringLiteral("moreStoragePercent"));
    pct->setFont(fontPx(14, 700));
    pct->setStyleSheet(QStringLiteral("color:%1;").arg(lines.warn ? sky().bad.name() : sky().muted.name()));
    return pct;
  }
  return nullptr;
}

// Carries out a tap on an entry. Work that waits is started as a coroutine tied to this screen.
void MoreScreen::run(const MoreEntry& entry) {
  if (!container_) return;
  // Guarded pointers for the tasks that may outlast the screen or the container while they wait.
  QPointer<QWidget> self(this);
  QPointer<ProviderContainer> c = container_;
  switch (entry.action) {
    case MoreAction::route:
    case MoreAction::referral: AppRouter::instance().pushLocation(entry.route); return;
    case MoreAction::signature: spawn(manageMySignature(this, *container_), this); return;
    case MoreAction::storage:
      // Does nothing when the figures are not there.
      if (const auto usage = storage_.value(followedBusiness_)) moreShowStorageDialog(this, *usage);
      return;
    case MoreAction::whatsNew: {
      const Strings& s = *container_->read(stringsProvider);
      showWhatsNewDialog(this, s, s.language() == AppLanguage::en);
      return;
    }
    case MoreAction::feedback: spawn(moreOpenUrl(moreMakerPage("/contact.html", "topic=feedback")), this); return;
    case MoreAction::contact: spawn(moreOpenUrl(moreMakerPage("/contact.html")), this); return;
    case MoreAction::terms: spawn(moreOpenUrl(moreMakerPage("/terms.html")), this); return;
    case MoreAction::privacy: spawn(moreOpenUrl(moreMakerPage("/privacy.html")), this); return;
    case MoreAction::whatsApp: spawn(moreContactWhatsApp(self, c), this); return;
    case MoreAction::modeSwitch: spawn(showModeSwitchSheet(self, c), this); return;
    case MoreAction::signOut: spawn(askAndSignOut(self, c), this); return;
  }
}

void MoreScreen::resizeEvent(QResizeEvent* e) {
  Screen::resizeEvent(e);
  // QWIDGETSIZE_MAX is Qt's value for no limit, so it lifts the cap when the window becomes
  // narrow.
  body_->setMaximumWidth(isWide(this) ? kMoreMaxWidth : QWIDGETSIZE_MAX);
  // Only crossing between narrow and wide changes the entries, so an ordinary resize does not
  // rebuild the list.
  if (isWide(this) != wasWide_) scheduleRender();
}

// Brings the whole page up to date. The order matters: follow() settles the business before
// facts() reads it, and the facts must be known before storage is fetched or the list rebuilt. The
// list is thrown away and built again, so no tile may be kept from one render to the next.
void MoreScreen::render() {
  if (!container_) return;
  paintCanvas(this);  // the page's own background follows a change of theme, as its cards do
  follow();
  ProviderContainer& c = *container_;
  const Strings& s = *c.read(stringsProvider);
  // Remembered as the state this list was built for; resizeEvent compares against it.
  wasWide_ = isWide(this);
  body_->setMaximumWidth(wasWide_ ? kMoreMaxWidth : QWIDGETSIZE_MAX);
  title_->setText(s[Txt::navMore]);
  if (leading_) {
    leading_->deleteLater();
    leading_ = nullptr;
  }
  // The back button is made anew on each render and put before the title. When none is offered,
  // `leading_` stays null and the bar holds the title alone.
  if (moreDbOf(&c) && (leading_ = homeTabBackButton(bar_, c))) static_cast<QHBoxLayout*>(bar_->layout())->insertWidget(0, leading_);

  // Profile header.
  QString who = QStringLiteral("—");
  // The dash stands until the profile row has been read. After that a blank name gives way to the
  // phone number, and without a phone the title is empty.
  if (profileKnown_) who = !profileName_.trimmed().isEmpty() ? profileName_ : profilePhone_.value_or(QString());
  profile_->findChild<QLabel*>(QStringLiteral("moreTileTitle"))->setText(who);
  // The profile's photo, or the name's initial, in a circle where other rows hold an icon.
  if (profileKnown_) {
    const QString name = !profileName_.trimmed().isEmpty() ? profileName_ : profilePhone_.value_or(QString());
    // Key of the avatar as drawn, so it is replaced only when name or photo changes. The separator
    // keeps the parts apart: name "A" with photo "Bx" and name "AB" with photo "x" would otherwise
    // both read "ABx". It also makes the key non-empty, so the first render with a known profile
    // always replaces the icon.
    const QString drawn = name + QChar(0x1F) + profilePhoto_.value_or(QString());
    auto* row = static_cast<QHBoxLayout*>(profile_->layout());
    // MoreTile puts its icon first in the row, and the avatar takes the same place, so index 0
    // holds whichever was set last.
    QWidget* lead = row->itemAt(0) ? row->itemAt(0)->widget() : nullptr;
    if (lead && profile_->property("avatarFor").toString() != drawn) {
      auto* avatar = new AvatarCircle(name, 18, profilePhoto_, profile_);
      avatar->setObjectName(QStringLiteral("moreProfileAvatar"));
      // Clicks on the picture pass through to the tile, which handles the tap.
      avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
      // replaceWidget returns the layout item of the old widget and leaves it to the caller to
      // delete. The widget itself is still a child of the tile and is removed separately.
      delete row->replaceWidget(lead, avatar);
      lead->hide();
      lead->deleteLater();
      profile_->setProperty("avatarFor", drawn);
    }
  }
  profile_->setVisible(currentUserId().has_value());
  // The card is hidden along with its tile; otherwise an empty rounded frame would remain.
  profile_->parentWidget()->setVisible(currentUserId().has_value());

  const MoreFacts f = facts();
  // For a frame without a database the followed business is empty, and fetchStorage returns on
  // that.
  if (f.owner()) fetchStorage(followedBusiness_);

  // Empties the list. Old widgets are hidden at once, because deleteLater leaves them alive until
  // control returns to the event loop. Spacing items have no widget, so only the item is deleted.
  while (QLayoutItem* item = list_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  keys_.clear();
  sections_.clear();
  // Puts a tile in a card of its own. Its object name must be set before this call, since the name
  // is recorded as the entry's key.
  auto single = [this](MoreTile* t) {
    auto* card = new MoreCard(listHost_);
    card->add(t);
    list_->addWidget(card);
    keys_ << t->objectName();
  };
  const MoreHubHooks& hooks = c.read(moreHubHooksProvider);
  if (hooks.learnEnabled && hooks.learnEnabled(c)) {
    auto* learn = new MoreTile(QStringLiteral("outlined/school"), moreSectionTint(MoreSection::business), s[Txt::learnQirvane],
                               s[Txt::videosCourseTips], [] { AppRouter::instance().pushLocation(QStringLiteral("/learn")); });
    learn->setObjectName(QStringLiteral("moreLearn"));
    if (hooks.learnHasUnseen && hooks.learnHasUnseen(c)) {
      // Setting a trailing widget replaces the tile's chevron, so the pill brings a chevron of its
      // own.
      auto* trail = new QWidget;
      auto* row = new QHBoxLayout(trail);
      row->setContentsMargins(0, 0, 0, 0);
      auto* pill = new QLabel(s[Txt::newBadge], trail);
      pill->setObjectName(QStringLiteral("moreLearnNew"));
      pill->setFont(fontPx(10.5, 700));
      pill->setStyleSheet(QStringLiteral("background:%1;color:white;border-radius:8px;padding:1px 6px;").arg(sky().bad.name()));
      row->addWidget(pill);
      auto* chev = new QLabel(trail);
      chev->setPixmap(IconRegistry::pixmap(QStringLiteral("round/chevron_right"), 20, sky().muted, devicePixelRatioF()));
      row->addWidget(chev);
      learn->setTrailing(trail);
    }
    single(learn);
  }
  auto* soon = new MoreTile(QStringLiteral("outlined/lightbulb"), moreSectionTint(MoreSection::business),
                            QStringLiteral("Coming soon"), s[Txt::rmBuildingNext],
                            [] { AppRouter::instance().pushLocation(QStringLiteral("/coming-soon")); });
  soon->setObjectName(QStringLiteral("moreComingSoon"));
  single(soon);

  const QList<MoreEntry> entries = moreDbOf(&c) ? moreEntriesFor(f) : QList<MoreEntry>{};
  // One pass of the outer loop makes one card, and the inner loop moves `i` past its section. This
  // relies on entries of a section standing next to each other: business, business, app gives two
  // cards, while business, app, business would give three and repeat a caption.
  for (int i = 0; i < entries.size();) {
    const MoreSection section = entries[i].section;
    const QString caption = moreSectionTitle(section);
    if (!caption.isEmpty()) {
      list_->addWidget(moreSectionCaption(caption, listHost_));
      sections_ << caption;
    } else {
      // A section without a caption is set apart by a gap alone and is not listed in `sections_`.
      list_->addSpacing(8);
    }
    auto* card = new MoreCard(listHost_);
    for (; i < entries.size() && entries[i].section == section; ++i) {
      const MoreEntry& e = entries[i];
      QString title = e.title ? e.title(s) : QString();
      QString sub = e.caption ? e.caption(s) : QString();
      // The referral texts come from the hooks. Without a title hook the table's title stands;
      // without a subtitle hook the caption is empty.
      if (e.action == MoreAction::referral) {
        if (hooks.referralTitle) title = hooks.referralTitle(s);
        sub = hooks.referralSubtitle ? hooks.referralSubtitle(s) : QString();
      }
      if (e.action == MoreAction::storage) {
        const StorageLines lines = storageLines(storage_.value(followedBusiness_).value_or(StorageUsage{}));
        sub = lines.amount + QStringLiteral(" · ") + lines.photos;
      }
      // Red for an entry marked as danger and for storage whose figures call for a warning; other
      // icons take the colour of their section.
      const QColor tint = e.danger ? moreSectionTint(MoreSection::danger)
                          : e.action == MoreAction::storage && storageLines(storage_.value(followedBusiness_).value_or(StorageUsage{})).warn
                              ? moreSectionTint(MoreSection::danger)
                              : moreSectionTint(section);
      // The tap handler needs a copy, since `e` refers into a list that ends with this render
      // while the tile lives on.
      const MoreEntry entry = e;
      auto* t = new MoreTile(e.icon, tint, title, sub, [this, entry] { run(entry); });
      t->setObjectName(e.key);
      if (e.danger) t->setTitleColor(moreSectionTint(MoreSection::danger));
      t->setTrailing(trailingFor(e));
      card->add(t);
      keys_ << e.key;
    }
    list_->addWidget(card);
  }
}

void registerMoreScreen(ProviderContainer& container) {
  registerHomeTab(container, 4, [](ProviderContainer& c, QWidget* parent) -> QWidget* { return new MoreScreen(c, parent); });
}

}  // namespace qirvane
