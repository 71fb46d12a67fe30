/*
 * Builds the page of permanent deletions and runs each one as a coroutine started from its row or
 * button. The watch on owned businesses and the container listeners store their results in members
 * and schedule a render, which sets the gate, texts and colours from them. The three delete flows
 * go through one shared helper that asks, takes the mailed code and runs the server operation;
 * what follows, such as switching business, signing out or changing route, happens only after it
 * reports done. The screen may be destroyed during any wait, so the flows test a guarded pointer
 * before touching members again.
 */
#include "features/settings/danger_zone_screen.h"

#include <QFrame>
#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/account/app_mode.h"
#include "core/account/danger_service.h"
#include "core/auth/account_switcher.h"
#include "core/auth/auth_service.h"
#include "core/db/app_db.h"
#include "core/db/queries/social_queries.h"
#include "core/nav/app_router.h"
#include "core/nav/route_table.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/account/email_code_confirm.h"
#include "features/common/kit/snack_bar.h"
#include <QScrollArea>

namespace qirvane {

QString dangerRemovedOnlineText() {
  return QStringLiteral("Your data was removed online. This device finishes removing it the next time the app starts.");
}

namespace {
// The operation; a local removal left for the next start marks the flow instead of failing it.
QCoro::Task<> runMarkingLocal(std::function<QCoro::Task<>(QString)> operation, std::shared_ptr<bool> localPending, QString code) {
  // Only a pending local removal is absorbed here. Any other exception leaves this coroutine and
  // reaches whoever awaits it, so a refused or failed operation is not taken for a success.
  try {
    auto running = operation(code);
    co_await running;
  } catch (const DangerLocalPending&) {
    *localPending = true;
  }
}

// Reads the theme on every call, so a caller gets the lighter red on a dark theme and the deeper
// one otherwise; the result should not be cached across a theme change.
QColor dangerColor() { return sky().brightness == Brightness::dark ? QColor(0xFF, 0x83, 0x8B) : QColor(0xDC, 0x26, 0x26); }
}  // namespace

DangerZoneScreen::DangerZoneScreen(ProviderContainer& container, QWidget* parent) : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("DangerZoneScreen"));
  page_ = buildSettingsPage(this, QStringLiteral("danger"));
  // Read once: the gate, the owned list and the delete flow all keep to this user for the life of
  // the screen.
  userId_ = currentUserId();
  gate_ = new QLabel(QStringLiteral("Owner only."), this);
  gate_->setObjectName(QStringLiteral("dangerOwnerOnly"));
  gate_->setAlignment(Qt::AlignCenter);
  layout()->addWidget(gate_);
  warning_ = new QLabel(QStringLiteral("These actions permanently delete data and cannot be undone. Save a backup first if you want "
                                       "to keep a copy."),
                        this);
  warning_->setObjectName(QStringLiteral("dangerWarning"));
  warning_->setWordWrap(true);
  warning_->setContentsMargins(16, 8, 16, 4);
  page_.list->addWidget(warning_);
  // The text is also stored as a property because render() restyles each heading from it and has
  // no other record of the words.
  auto heading = [this](const QString& text) {
    auto* h = newSectionHeading(text, this);
    h->setProperty("text", text);
    headings_ << h;
    page_.list->addWidget(h);
  };
  // The dividers share one object name, by which render() finds them to colour them. Auto-fill is
  // needed for the palette's Window colour to be painted on a plain widget.
  auto divider = [this] {
    auto* line = new QWidget(this);
    line->setObjectName(QStringLiteral("dangerDivider"));
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    page_.list->addSpacing(6);
    page_.list->addWidget(line);
  };
  heading(QStringLiteral("Delete a business"));
  // The business rows get a container of their own, so that rebuilding them keeps their place
  // between the heading and the next divider.
  auto* holder = new QWidget(this);
  businessRows_ = new QVBoxLayout(holder);
  businessRows_->setContentsMargins(0, 0, 0, 0);
  businessRows_->setSpacing(0);
  page_.list->addWidget(holder);
  noBusinesses_ = new QLabel(QStringLiteral("No businesses."), this);
  noBusinesses_->setContentsMargins(16, 6, 16, 6);
  page_.list->addWidget(noBusinesses_);
  divider();
  heading(QStringLiteral("Delete all data"));
  resetRow_ = new SettingsRow(QStringLiteral("dangerReset"), this);
  resetRow_->setAction([this] { spawn(deleteAllData(), this, QStringLiteral("delete all data")); });
  page_.list->addWidget(resetRow_);
  divider();
  heading(QStringLiteral("Delete account"));
  accountRow_ = new SettingsRow(QStringLiteral("dangerAccount"), this);
  accountRow_->setAction([this] { spawn(deleteAccount(), this, QStringLiteral("delete account")); });
  page_.list->addWidget(accountRow_);

  container.listen(appModeProvider, this, [this](AppModeNotifier&) { scheduleRender(); });
  container.listen(activeBusinessIdProvider, this, [this](ActiveBusinessNotifier&) { readActive(); }, true);
  container.listen(businessesProvider, this, [this](AsyncCell<QList<db::Business>>&) { readActive(); }, true);
  // Without a user there is no watch and owned_ stays empty; ownerGate() hides the page in that
  // case too.
  if (userId_) {
    ownedWatch_ = Phase2Queries(container.read(dbProvider)).watchOwnedBusinesses(*userId_);
    // Every new list replaces owned_ whole and rebuilds the rows; the render that follows decides
    // whether the "No businesses." label shows.
    ownedWatch_->listen(this, [this](const QList<db::Business>& list) {
      owned_ = list;
      rebuildBusinessRows();
      scheduleRender();
    });
  }
  scheduleRender();
}

// True means the page is closed. It opens only with a live container, a known user and the mode
// "shopkeeper"; any other mode value leaves just the "Owner only." label.
bool DangerZoneScreen::ownerGate() const {
  return !container_ || container_->read(appModeProvider).value() != QStringLiteral("shopkeeper") || !userId_;
}

QStringList DangerZoneScreen::businessNames() const {
  QStringList out;
  for (const db::Business& b : owned_) out << b.name();
  return out;
}

void DangerZoneScreen::readActive() {
  if (!container_) return;
  // Cleared before the lookup, so an id that is missing, or not in a loaded list, leaves no active
  // business and render() disables the reset row instead of showing an old name.
  active_.reset();
  const auto id = container_->read(activeBusinessIdProvider).value();
  auto& cell = container_->read(businessesProvider);
  if (id && cell.value().hasValue())
    for (const db::Business& b : cell.value().value())
      if (b.id() == *id) active_ = b;
  scheduleRender();
}

void DangerZoneScreen::rebuildBusinessRows() {
  // takeAt() hands over the layout item but not its widget, so both need freeing. The widget goes
  // through deleteLater() because a rebuild may come while one of its own signals is still being
  // handled.
  while (QLayoutItem* item = businessRows_->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  for (const db::Business& b : owned_) {
    auto* row = new SettingsRow(QStringLiteral("dangerBiz_") + b.id(), this);
    row->setTexts(b.name(), {});
    row->setLeading(QStringLiteral("outlined/storefront"), sky().muted);
    auto* del = new QPushButton(QStringLiteral("Delete"), row);
    del->setObjectName(QStringLiteral("dangerDelete_") + b.id());
    del->setProperty("qirvaneButton", QStringLiteral("text"));
    del->setProperty("qirvaneInk", dangerColor());
    // Copied for the click handler, since b refers into owned_, which the next list from the watch
    // replaces.
    const QString id = b.id(), name = b.name();
    connect(del, &QPushButton::clicked, this, [this, id, name] { spawn(deleteBusiness(id, name), this, QStringLiteral("delete business")); });
    row->setTrailing(del);
    businessRows_->addWidget(row);
  }
}

// Returns false when the user declines, the code step does not complete, or the screen is gone by
// the end. A false result therefore doesn't prove that nothing was deleted: the operation may have
// succeeded after the screen closed.
QCoro::Task<bool> DangerZoneScreen::confirmAndRun(QString title, QString message, QString purpose, QString codeMessage,
                                                  QString label, std::function<QCoro::Task<>(QString code)> operation,
                                                  std::shared_ptr<bool> localPending) {
  QPointer<DangerZoneScreen> self(this);
  auto asking = confirmDialog(this, message, title, QStringLiteral("Continue"), QStringLiteral("Cancel"));
  const bool yes = co_await asking;
  // The answer may arrive after the screen or the container was destroyed, and the code step below
  // needs both.
  if (!yes || !self || !container_) co_return false;
  // The server's success is the operation's success: a local removal that failed after
  // it is recorded for the next start and does not keep the code dialog open.
  auto action = [operation, localPending](QString code) { return runMarkingLocal(operation, localPending, std::move(code)); };
  auto confirming = confirmWithEmailOtp(this, *container_, action, label, codeMessage, purpose, QStringLiteral("Confirm with email code"));
  const bool done = co_await confirming;
  co_return done && self;
}

QCoro::Task<> DangerZoneScreen::deleteBusiness(QString businessId, QString name) {
  QPointer<DangerZoneScreen> self(this);
  if (!container_) co_return;
  ProviderContainer* c = container_;
  // Shared between this coroutine and the action that runs inside the code dialog:
  // runMarkingLocal() sets it, and the choice of snack below reads it.
  auto pending = std::make_shared<bool>(false);
  auto flow = confirmAndRun(
      QStringLiteral("Delete this business?"),
      QStringLiteral("This permanently deletes \"%1\" and ALL its customers, khatas and entries. This cannot be undone.").arg(name),
      QStringLiteral("delete_business"),
      QStringLiteral("We sent a 6-digit code to your email. Enter it to permanently delete this business and all its data."),
      QStringLiteral("Delete business"),
      [c, businessId](QString code) { return c->read(dangerServiceProvider).deleteBusiness(businessId, code); }, pending);
  const bool done = co_await flow;
  if (!done || !self || !container_) co_return;
  // Asks the database again for what is still owned rather than relying on owned_, which changes
  // only when the listener is called.
  QList<db::Business> left =
      userId_ ? Phase2Queries(container_->read(dbProvider)).watchOwnedBusinesses(*userId_)->value() : QList<db::Business>();
  // A removal left for the next start still shows the business here: it is gone online.
  left.erase(std::remove_if(left.begin(), left.end(), [&](const db::Business& b) { return b.id() == businessId; }), left.end());
  ActiveBusinessNotifier& active = container_->read(activeBusinessIdProvider);
  // Moves on only when the deleted business was the active one. With A and B owned and A active,
  // deleting A makes B active, while deleting B leaves A as it is. With nothing left there is no
  // id to set, and the route change below takes over.
  if (active.value() == businessId && !left.isEmpty()) active.setBusiness(left.first().id());
  showSnack(this, *pending ? dangerRemovedOnlineText() : QStringLiteral("Business deleted"));
  if (left.isEmpty()) AppRouter::instance().go(QStringLiteral("/"));
}

QCoro::Task<> DangerZoneScreen::deleteAllData() {
  QPointer<DangerZoneScreen> self(this);
  if (!container_ || !active_) co_return;
  ProviderContainer* c = container_;
  // Taken before the first wait, because readActive() may change active_ while the dialogs are
  // open. The business emptied is then the one named in the question.
  const QString id = active_->id(), name = active_->name();
  auto pending = std::make_shared<bool>(false);
  auto flow = confirmAndRun(
      QStringLiteral("Delete all data?"),
      QStringLiteral("This permanently deletes ALL customers, khatas and entries in \"%1\". The business itself stays. This cannot be "
                     "undone.")
          .arg(name),
      QStringLiteral("reset_business"),
      QStringLiteral("We sent a 6-digit code to your email. Enter it to permanently delete all data in \"%1\".").arg(name),
      QStringLiteral("Delete all data"), [c, id](QString code) { return c->read(dangerServiceProvider).resetBusiness(id, code); },
      pending);
  const bool done = co_await flow;
  if (!done || !self) co_return;
  showSnack(this, *pending ? dangerRemovedOnlineText() : QStringLiteral("All data deleted. Your business is now empty."));
}

QCoro::Task<> DangerZoneScreen::deleteAccount() {
  QPointer<DangerZoneScreen> self(this);
  if (!container_) co_return;
  ProviderContainer* c = container_;
  auto pending = std::make_shared<bool>(false);
  auto flow = confirmAndRun(
      QStringLiteral("Delete account?"),
      QStringLiteral(
          "This permanently deletes your account and ALL your businesses, customers and data — everywhere, including your email login. This cannot be undone. Save a backup first if you want to keep a copy."),
      QStringLiteral("delete_account"),
      QStringLiteral("We sent a 6-digit code to your email. Enter it to permanently delete your account and all your data."),
      QStringLiteral("Delete account"), [c](QString code) { return c->read(dangerServiceProvider).deleteAccount(code); }, pending);
  const bool done = co_await flow;
  if (!done || !self || !container_) co_return;
  // The account is already gone online, so an error while removing it from the device must not
  // stop the sign-out. Each step has its own try block for that reason, and the flow still ends at
  // the login route.
  try {
    AccountSwitcher switcher(container_->read(dbProvider), backendClient());
    auto removing = switcher.removeCurrent();
    co_await removing;
  } catch (const std::exception&) {
  }
  // The removal above was another wait, so both pointers are tested again before the container is
  // read.
  if (!self || !container_) co_return;
  try {
    auto out = container_->read(authServiceProvider).signOut();
    co_await out;
  } catch (const std::exception&) {
  }
  if (!self) co_return;
  if (*pending) showSnack(this, dangerRemovedOnlineText());
  AppRouter::instance().go(QStringLiteral("/login"));
}

// Safe to run repeatedly: it creates nothing and only reapplies texts, colours and visibility from
// the current members and theme. The gate label and the scrolling page are exact opposites, so one
// of them is shown at a time.
void DangerZoneScreen::render() {
  if (!container_) return;
  const SkyTokens& t = sky();
  styleSettingsTitle(page_, QStringLiteral("Danger zone"));
  const bool gated = ownerGate();
  gate_->setVisible(gated);
  page_.scroll->setVisible(!gated);
  // One palette, taken from the warning label with muted text, serves the empty-list label as
  // well.
  QPalette muted = warning_->palette();
  muted.setColor(QPalette::WindowText, t.muted);
  QFont wf = warning_->font();
  wf.setPixelSize(13);
  warning_->setFont(wf);
  warning_->setPalette(muted);
  noBusinesses_->setPalette(muted);
  for (QLabel* h : headings_) styleSectionHeading(h, h->property("text").toString());
  for (QWidget* line : findChildren<QWidget*>(QStringLiteral("dangerDivider"))) {
    QPalette lp = line->palette();
    lp.setColor(QPalette::Window, t.line);
    line->setPalette(lp);
  }
  noBusinesses_->setVisible(owned_.isEmpty());
  const QColor danger = dangerColor();
  resetRow_->setLeading(QStringLiteral("outlined/layers_clear"), danger);
  resetRow_->setTexts(QStringLiteral("Delete all data"),
                      active_ ? QStringLiteral("Empties \"%1\" \u2014 customers, khatas & entries (keeps the business)").arg(active_->name())
                              : QStringLiteral("Empties the current business (keeps the business)"),
                      danger);
  // Matches the early return in deleteAllData(), which does nothing without an active business.
  resetRow_->setEnabled(active_.has_value());
  accountRow_->setLeading(QStringLiteral("outlined/no_accounts"), danger);
  accountRow_->setTexts(QStringLiteral("Delete account"),
                        QStringLiteral("Permanently delete your account and ALL your data everywhere, including your login"), danger);
}

void registerDangerZoneScreen(ProviderContainer& container) {
  // The factory takes nothing from the route match; the page depends only on the container's
  // state.
  registerScreen(container, QStringLiteral("DangerZoneScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* { return new DangerZoneScreen(c, parent); });
}

}  // namespace qirvane
