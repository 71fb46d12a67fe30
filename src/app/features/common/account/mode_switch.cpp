/*
 * Lets the user change the view, the shop or the account from one sheet, and carries out the
 * choice. The sheet shows a loading ring until its data arrives, then closes with a short text
 * such as shop:<id>, which the code that opened it takes apart and acts on after the sheet has
 * gone. Changing the view writes business and mode together, while changing the account first
 * tries to send unsent rows and ends in an app restart. These flows suspend often, so the widget
 * and the container are held by guarded pointers and tested again before use.
 */
#include "features/common/account/mode_switch.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

#include "core/account/account_store.h"
#include "core/account/app_reboot.h"
#include "core/backend/backend_client.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/nav/screen.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/customer_business.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/responsive/app_sheet.h"
#include "core/sync/sync_providers.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/account/sign_out.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/progress_runner.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/turning_spinner.h"
#include "core/nav/shell_actions.h"

namespace qirvane {

namespace {

// Deleted businesses are left out. The id breaks ties between equal creation times, so the order
// is the same on each read.
QStringList ownedOldestFirst(AppDb& db, const QString& userId) {
  return query::queryMapped<QString>(
      db.connection(),
      QStringLiteral("SELECT id FROM businesses WHERE owner_id = ? AND deleted_at IS NULL ORDER BY created_at, id"),
      [](const sqlite::Statement& s) { return s.text(0); }, userId);
}

// Counts a membership only if it is active and neither it nor its business is deleted. Grouping by
// business gives one entry even if the user has two matching rows for it.
QStringList membershipsOldestFirst(AppDb& db, const QString& userId, const QString& role) {
  return query::queryMapped<QString>(
      db.connection(),
      QStringLiteral("SELECT b.id FROM business_members m JOIN businesses b ON b.id = m.business_id "
                     "WHERE m.user_id = ? AND m.role = ? AND m.is_active = 1 AND m.deleted_at IS NULL "
                     "AND b.deleted_at IS NULL GROUP BY b.id ORDER BY MIN(b.created_at), b.id"),
      [](const sqlite::Statement& s) { return s.text(0); }, userId, role);
}

// The shops the user is a customer of, oldest first, as (id, name).
QList<std::pair<QString, QString>> customerShopsOldestFirst(AppDb& db, const QString& userId) {
  // The same membership rules as above with the role fixed to customer; the name is read along so
  // the sheet can label its rows without another query.
  return query::queryMapped<std::pair<QString, QString>>(
      db.connection(),
      QStringLiteral("SELECT b.id, b.name FROM business_members m JOIN businesses b ON b.id = m.business_id "
                     "WHERE m.user_id = ? AND m.role = 'customer' AND m.is_active = 1 AND m.deleted_at IS NULL "
                     "AND b.deleted_at IS NULL GROUP BY b.id ORDER BY MIN(b.created_at), b.id"),
      [](const sqlite::Statement& s) { return std::pair(s.text(0), s.text(1)); }, userId);
}

// A mode with no label of its own is shown as its raw text.
QString modeLabel(const AppStrings& s, const QString& mode) {
  if (mode == appmode::kShopkeeper) return s[Txt::myBusinesses];
  if (mode == appmode::kEmployee) return s[Txt::employee];
  if (mode == appmode::kCustomer) return s[Txt::msModeCustomer];
  return mode;
}

QString modeIcon(const QString& mode) {
  if (mode == appmode::kEmployee) return QStringLiteral("round/badge");
  if (mode == appmode::kCustomer) return QStringLiteral("outlined/account_circle");
  // The shopkeeper's icon also serves any mode not matched above.
  return QStringLiteral("filled/storefront");
}

QLabel* iconLabel(const QString& icon, int size, const QColor& color, QWidget* parent) {
  auto* l = new QLabel(parent);
  // The box leaves 8 pixels around the icon on each side: size 22 gives a label of 38 by 38.
  l->setFixedSize(size + 16, size + 16);
  l->setAlignment(Qt::AlignCenter);
  // The pixel ratio is taken from the parent, so the icon is drawn at the resolution of the
  // screen.
  l->setPixmap(IconRegistry::pixmap(icon, size, color, parent->devicePixelRatioF()));
  return l;
}

// One tappable row of the sheet.
class SwitchRow : public QFrame {
 public:
  SwitchRow(std::function<void()> onTap, QWidget* parent) : QFrame(parent), onTap_(std::move(onTap)) {
    // The member is tested, not the parameter, which has been moved from by now. A row without an
    // action shows the plain cursor and takes no keyboard focus.
    setCursor(onTap_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(onTap_ ? Qt::StrongFocus : Qt::NoFocus);
    setMinimumHeight(52);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    // The release must fall inside the row, so pressing and then dragging off it cancels the tap.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
  }
  void keyPressEvent(QKeyEvent* e) override {
    // Return, Enter and Space act like a tap. Other keys, and these on a row without an action, go
    // on to the base class.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) && onTap_) {
      onTap_();
      return;
    }
    QFrame::keyPressEvent(e);
  }

 private:
  // Empty for a row that only informs, such as the account in use.
  std::function<void()> onTap_;
};

QLabel* header(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  QFont f = l->font();
  f.setPixelSize(12);
  f.setWeight(QFont::Bold);
  l->setFont(f);
  QPalette p = l->palette();
  // The colour is copied from the current theme when the label is made; rebuilding the sheet picks
  // up a new one.
  p.setColor(QPalette::WindowText, sky().muted);
  l->setPalette(p);
  l->setContentsMargins(16, 12, 16, 4);
  return l;
}

QFrame* divider(QWidget* parent) {
  auto* d = new QFrame(parent);
  d->setFrameShape(QFrame::HLine);
  d->setFixedHeight(1);
  QPalette p = d->palette();
  // A plain frame line is drawn in the WindowText colour, so the palette sets the divider's
  // colour.
  p.setColor(QPalette::WindowText, sky().line);
  d->setPalette(p);
  return d;
}

}  // namespace

// The kind of login limits what the data allows. An owner login with a business and a job gets
// both modes, an employee login gets only the employee mode even if it owns a business, and a
// customer login gets an empty list.
QStringList switchableModes(LoginKind login, bool ownsBusiness, bool employedSomewhere) {
  QStringList out;
  if (login == LoginKind::owner && ownsBusiness) out << appmode::kShopkeeper;
  if (login != LoginKind::customer && employedSomewhere) out << appmode::kEmployee;
  return out;
}

LoginKind currentLoginKind() {
  QString email;
  BackendClient* client = backendClient();
  // A live session decides first. The address kept by an offline switch counts only without one,
  // and with neither the kind is worked out from an empty address.
  if (const auto session = client ? client->currentSession() : std::nullopt) {
    email = session->user.email;
  } else if (OfflineSwitch::activeEmail()) {
    email = *OfflineSwitch::activeEmail();
  }
  return loginKindOf(email);
}

QStringList availableModes(ProviderContainer& container) {
  const auto user = currentUserId();
  // Signed out, no mode is offered and the database is not read.
  if (!user) return {};
  AppDb& db = container.read(dbProvider);
  return switchableModes(currentLoginKind(), !ownedOldestFirst(db, *user).isEmpty(),
                         !membershipsOldestFirst(db, *user, QStringLiteral("employee")).isEmpty());
}

// Settles which business is active for the mode, stores both, then moves to that mode's start
// page. There is no await inside, so nothing else on this thread runs between the choice and the
// write. A failed write is thrown on to the caller, and the page does not change.
QCoro::Task<> enterMode(QPointer<QWidget> context, QPointer<ProviderContainer> container, QString mode) {
  if (!container) co_return;
  AppModeNotifier& modes = container->read(appModeProvider);
  const auto user = currentUserId();
  if (!user) {
    // Without a user there are no businesses to choose from, so the mode alone is set.
    modes.set(mode);
  } else {
    AppDb& db = container->read(dbProvider);
    ActiveBusinessNotifier& active = container->read(activeBusinessIdProvider);
    const QStringList owned = ownedOldestFirst(db, *user);
    const auto pick = businessForMode(mode, active.value(), owned, membershipsOldestFirst(db, *user, QStringLiteral("employee")), {});
    // The business is settled before the mode, and both in one write: owner mode never
    // meets an employer's business, neither stored nor shown.
    try {
      // A throw inside undoes the writes made so far, so a mode is not stored without the business
      // that goes with it.
      db.asOneAction([&] {
        if (mode == appmode::kCustomer) {
          // The portal opens on the oldest shop only when none is chosen yet.
          ActiveCustomerBusinessNotifier& shop = container->read(activeCustomerBusinessIdProvider);
          const auto shops = customerShopsOldestFirst(db, *user);
          // A shop already chosen is kept. A user with no shops leaves the choice empty, and the
          // mode still changes.
          if (!shop.value() && !shops.isEmpty()) shop.set(shops.first().first);
        } else if (pick) {
          // Here a fitting business was found for the mode and becomes the active one; without
          // one, the next branch checks what is active now.
          active.setBusiness(*pick);
        } else if (mode == appmode::kShopkeeper && active.value() && !owned.contains(*active.value())) {
          active.clear();  // an employer's business never stays active in owner mode
        }
        modes.set(mode);
      });
    } catch (...) {
      // Undone in the store (a refusal, or a commit that failed after both were told):
      // the business and the mode shown go back with it.
      active.load();
      modes.load();
      throw;
    }
  }
  // If the widget was closed or hidden, the new mode stays stored but the user is not moved to
  // another page.
  if (context && context->isVisible()) AppRouter::instance().go(mode == appmode::kCustomer ? QStringLiteral("/customer") : QStringLiteral("/"));
  co_return;
}

QString accountTypeText(const QString& email) {
  const Strings& s = currentStrings();
  // Each kind is listed and there is no default, so a compiler that checks enum switches can point
  // here when a kind is added. Owner leaves the switch and takes the text after it.
  switch (loginKindOf(email)) {
    case LoginKind::customer:
      return s[Txt::msTypeCustomer];
    case LoginKind::employee:
      return s[Txt::msTypeEmployee];
    case LoginKind::owner:
      break;
  }
  return s[Txt::msTypeBusiness];
}

QString accountTypeIcon(const QString& email) {
  // Built like the text above, so icon and text agree for the same address.
  switch (loginKindOf(email)) {
    case LoginKind::customer:
      return QStringLiteral("filled/person");
    case LoginKind::employee:
      return QStringLiteral("round/badge");
    case LoginKind::owner:
      break;
  }
  return QStringLiteral("filled/storefront");
}

// Gathers what the sheet shows. The container is used only before the first await, so it needs no
// second check. A container already gone gives empty data, which still ends the loading ring.
QCoro::Task<SwitchData> loadSwitchData(QPointer<ProviderContainer> container) {
  SwitchData data;
  if (!container) co_return data;
  data.modes = availableModes(*container);
  if (const auto user = currentUserId()) data.customerShops = customerShopsOldestFirst(container->read(dbProvider), *user);
  AccountSwitcher switcher(container->read(dbProvider), backendClient());
  // The account in use is remembered before the list is read, so that the list reflects it.
  auto remembering = switcher.rememberCurrent();
  co_await remembering;
  auto reading = switcher.all();
  data.accounts = co_await reading;
  co_return data;
}

namespace {
QCoro::Task<> loadInto(QPointer<ModeSwitchSheet> sheet, QPointer<ProviderContainer> container) {
  auto loading = loadSwitchData(container);
  SwitchData data = co_await loading;
  // The sheet may have been closed while the data loaded; the result is then dropped.
  if (sheet) sheet->setData(std::move(data));
}
}  // namespace

// Draws at once with no data, which shows the ring, and starts the load afterwards. User and mode
// are read here once and stay as they were at opening, since a choice closes the sheet.
ModeSwitchSheet::ModeSwitchSheet(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(&container) {
  setObjectName(QStringLiteral("ModeSwitchSheet"));
  // Empty when signed out, so no saved account with an id is marked as the current one.
  userId_ = currentUserId().value_or(QString());
  mode_ = container.read(appModeProvider).value();
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 8, 0, 12);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* body = new QWidget(scroll);
  // The layout lives inside the scrolled body. Each rebuild empties and refills it, while the
  // scroll area around it stays.
  list_ = new QVBoxLayout(body);
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(0);
  scroll->setWidget(body);
  outer->addWidget(scroll);
  setMaximumWidth(640);
  // A change of language redraws the rows with the data already loaded, without reading the
  // accounts again.
  container.listen(stringsProvider, this, [this](AppStrings&) { rebuild(); });
  rebuild();
  spawn(loadInto(QPointer<ModeSwitchSheet>(this), container_), this, QStringLiteral("switch sheet"));
}

// The first data replaces the ring, because rebuild tests whether data is present.
void ModeSwitchSheet::setData(SwitchData data) {
  data_ = std::move(data);
  rebuild();
}

void ModeSwitchSheet::choose(const QString& choice) {
  // Closing the sheet hands the choice to showModeSwitchSheet as its result. A sheet outside a
  // navigation stack has nowhere to send it, so nothing happens.
  if (NavStack* nav = NavStack::of(this)) nav->pop(QVariant(choice));
}

void ModeSwitchSheet::rebuild() {
  // Takes items until the layout is empty. Both the item and its widget are deleted, as the layout
  // does not own the widgets; a stretch has no widget, and deleting null does nothing.
  while (QLayoutItem* item = list_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  QWidget* body = list_->parentWidget();
  // The old rows are gone by this point, so without a container the sheet stays blank.
  if (!container_) return;
  const AppStrings& s = container_->read(stringsProvider);
  const SkyTokens& t = sky();
  // No data yet means the load is still running. Loaded but empty data goes past this and draws
  // the account part.
  if (!data_) {
    auto* box = new QWidget(body);
    box->setFixedHeight(160);
    auto* bl = new QVBoxLayout(box);
    auto* spin = new TurningRing(box, 28);
    spin->setObjectName(QStringLiteral("switchLoading"));
    spin->setColor(t.primary);
    bl->addWidget(spin, 0, Qt::AlignCenter);
    list_->addWidget(box);
    return;
  }
  // Builds one row from its parts; empty texts and empty callbacks leave out the chip, the second
  // line, the tap or the remove button. The key names the row, and its name, subtitle and remove
  // button add a suffix to it, so it has to be unique within the sheet.
  auto addRow = [&](const QString& key, const QString& icon, const QString& title, const QString& chip,
                    const QString& subtitle, bool checked, std::function<void()> onTap, std::function<void()> onRemove) {
    auto* row = new SwitchRow(std::move(onTap), body);
    row->setObjectName(key);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(12, 4, 12, 4);
    h->setSpacing(10);
    h->addWidget(iconLabel(icon, 22, t.primary, row));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    // The label on one line at the width the row leaves it, ending in an ellipsis;
    // the chip follows it and stays whole.
    QFont nf = row->font();
    nf.setPixelSize(15);
    nf.setWeight(QFont::DemiBold);
    auto* name = new AutoText(controls::labelContent(title, nf, t.ink, 1), row);
    name->setObjectName(key + QStringLiteral("Name"));
    line->addWidget(name, 0, Qt::AlignVCenter);
    if (!chip.isEmpty()) {
      auto* c = new QLabel(chip, row);
      QFont cf = c->font();
      cf.setPixelSize(11);
      cf.setWeight(QFont::DemiBold);
      c->setFont(cf);
      c->setContentsMargins(6, 1, 6, 1);
      c->setStyleSheet(QStringLiteral("border-radius: 8px; background: %1; color: %2;")
                           .arg(t.selected.name(), t.primary.name()));
      line->addWidget(c, 0, Qt::AlignVCenter);
    }
    // Takes up the spare width, which keeps the chip next to the name and not at the far edge.
    line->addStretch(1);
    texts->addLayout(line);
    if (!subtitle.isEmpty()) {
      // The second line (a login name can run long) ends in an ellipsis too.
      QFont sf = row->font();
      sf.setPixelSize(12);
      auto* sub = new AutoText(controls::labelContent(subtitle, sf, t.muted, 1), row);
      sub->setObjectName(key + QStringLiteral("Sub"));
      texts->addWidget(sub);
    }
    // The text column alone has a stretch factor, so the check mark and the remove button sit at
    // the right edge.
    h->addLayout(texts, 1);
    if (checked) h->addWidget(iconLabel(QStringLiteral("filled/check_circle"), 22, t.primary, row));
    if (onRemove) {
      auto* del = new QToolButton(row);
      del->setObjectName(key + QStringLiteral("Remove"));
      del->setAutoRaise(true);
      del->setToolTip(s[Txt::msRemove]);
      del->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/delete"), 20, t.muted, devicePixelRatioF())));
      // The button handles its own clicks, so removing an account does not also trigger the row's
      // tap.
      connect(del, &QToolButton::clicked, row, std::move(onRemove));
      h->addWidget(del);
    }
    list_->addWidget(row);
  };
  // A single mode leaves nothing to switch to, so the whole section is dropped.
  if (data_->modes.size() > 1) {
    list_->addWidget(header(s[Txt::switchView], body));
    // This list sets the order of the rows, whatever the order in the data.
    for (const QString& m : {appmode::kShopkeeper, appmode::kEmployee, appmode::kCustomer}) {
      if (!data_->modes.contains(m)) continue;
      const bool current = mode_ == m;
      addRow(QStringLiteral("switchMode_") + m, modeIcon(m), modeLabel(s, m), {}, {}, current,
             [this, m] { choose(QStringLiteral("mode:") + m); }, {});
    }
    list_->addWidget(divider(body));
  }
  // Shops matter only in the customer view, and only from the second one on.
  if (mode_ == appmode::kCustomer && data_->customerShops.size() > 1) {
    list_->addWidget(header(s[Txt::switchShop], body));
    // Copied out of the notifier; while no shop is chosen it equals none of the ids, and no row is
    // checked.
    const std::optional<QString> activeShop = container_->read(activeCustomerBusinessIdProvider).value();
    for (const auto& [id, name] : data_->customerShops) {
      // A separate copy for the callback, which runs long after this loop has ended.
      const QString shopId = id;
      addRow(QStringLiteral("switchShop_") + shopId, QStringLiteral("filled/storefront"), name, {}, {},
             activeShop == shopId, [this, shopId] { choose(QStringLiteral("shop:") + shopId); }, {});
    }
  }
  list_->addWidget(divider(body));
  list_->addWidget(header(s[Txt::msAccounts], body));
  for (const SavedAccount& a : data_->accounts) {
    const bool current = a.userId == userId_;
    const QString uid = a.userId;
    // The account in use gets neither a tap nor a remove button, so it can be removed only after
    // switching to another one.
    addRow(QStringLiteral("switchAccount_") + uid, accountTypeIcon(a.email), a.label, accountTypeText(a.email), a.email,
           current, current ? std::function<void()>() : [this, uid] { choose(QStringLiteral("account:") + uid); },
           current ? std::function<void()>() : [this, uid] { choose(QStringLiteral("remove:") + uid); });
  }
  // Drawn even when the list of accounts is empty, so an account can still be added.
  addRow(QStringLiteral("switchAddAccount"), QStringLiteral("filled/person_add"), s[Txt::msAddAnotherAccount], {},
         s[Txt::msAddAccountHint], false, [this] { choose(QStringLiteral("add")); }, {});
  // Pushes the rows to the top when they do not fill the sheet.
  list_->addStretch(1);
}

namespace {
// Outbox rows that can still go up (the stuck ones cannot).
qint64 sendableRows(AppDb& db) {
  // Five rows with two at or above the attempt limit give three. Stuck rows are left out because
  // no push would clear them, and waiting for them would never end.
  return query::scalar<qint64>(db.connection(), QStringLiteral("SELECT COUNT(*) FROM outbox")) -
         query::scalar<qint64>(db.connection(), QStringLiteral("SELECT COUNT(*) FROM outbox WHERE attempts >= ?"),
                               AppDb::kStuckAttempts);
}
}  // namespace

// Answers true only when no sendable row is left. Callers may ignore the answer, since rows that
// were not sent stay in the database.
QCoro::Task<bool> flushBeforeLeaving(QPointer<ProviderContainer> container) {
  if (!container) co_return false;
  // With nothing to send the answer is yes without touching the engine, so this also works
  // offline.
  if (sendableRows(container->read(dbProvider)) <= 0) co_return true;
  SyncEngine* engine = container->read(syncEngineProvider).engine.get();
  // A push is not started while a restore is running; the rows wait for a later sync.
  if (!engine || engine->restoring()) co_return false;
  try {
    // The user is waiting behind this call, so the push gets at most 12 seconds.
    auto pushing = withTimeLimit<SyncReport>(std::chrono::milliseconds(12000),
                                             [engine](CancelToken) { return engine->pushNow(); });
    const SyncReport report = co_await pushing;
    // The container is tested again after the wait, because the count below reads its database.
    if (!report.ok() || !container) co_return false;
  } catch (const std::exception&) {
    co_return false;
  }
  // Counted afresh, since a push that went well can still leave rows, such as one written while it
  // ran.
  co_return container && sendableRows(container->read(dbProvider)) == 0;
}

namespace {
QCoro::Task<> flushBehindProgress(QPointer<QWidget> context, QPointer<ProviderContainer> container) {
  if (!context) co_return;
  try {
    std::function<QCoro::Task<bool>()> work = [container] { return flushBeforeLeaving(container); };
    // The answer of the flush is not used: leaving the account goes ahead whether or not
    // everything was sent.
    auto running = runWithProgress<bool>(context, work, currentStrings()[Txt::switchView], false, QStringList{});
    co_await running;
  } catch (const std::exception&) {
    // What did not go up stays in this account's own database.
  }
}

// The order matters: rows are sent while this account is still signed in, and the account is
// remembered before the login page can replace it.
QCoro::Task<> addAccount(QPointer<QWidget> context, QPointer<ProviderContainer> container) {
  auto flushing = flushBehindProgress(context, container);
  co_await flushing;
  if (!container) co_return;
  AccountSwitcher switcher(container->read(dbProvider), backendClient());
  auto remembering = switcher.rememberCurrent();
  co_await remembering;
  // Without the widget no page is opened, but the account has already been remembered.
  if (!context) co_return;
  AppRouter::instance().pushLocation(QStringLiteral("/login"));
}

QCoro::Task<> removeAccount(QPointer<QWidget> context, QPointer<ProviderContainer> container, SavedAccount account) {
  if (!context) co_return;
  const Strings& s = currentStrings();
  QString message = s[Txt::msRemoveAccountQ];
  message.replace(QStringLiteral("{name}"), account.label);
  auto asking = confirmDialog(context, message, s[Txt::msRemoveAccount], s[Txt::msRemove]);
  const bool yes = co_await asking;
  // Only the container is needed from here, so a confirmed removal goes through even if the widget
  // has closed.
  if (!yes || !container) co_return;
  AccountSwitcher switcher(container->read(dbProvider), backendClient());
  auto removing = switcher.remove(account.userId);
  co_await removing;
}
}  // namespace

// Sends what it can, then asks for the switch and acts on the outcome. A success restarts the app,
// an expired session leads to the login page, and without a connection the switch goes on only if
// the account already has a file on this device.
QCoro::Task<> switchAccount(QPointer<QWidget> context, QPointer<ProviderContainer> container, SavedAccount account) {
  auto flushing = flushBehindProgress(context, container);
  co_await flushing;
  if (!container) co_return;
  AccountSwitcher switcher(container->read(dbProvider), backendClient());
  auto switching = switcher.switchTo(account);
  const SwitchResult result = co_await switching;
  if (!context || !container) co_return;
  const Strings& s = currentStrings();
  switch (result) {
    case SwitchResult::ok:
      // The restart lets the app come up again with the new account, in place of changing the
      // running container.
      requestAppReboot();
      break;
    case SwitchResult::expired: {
      // The saved entry goes before the widget is checked, so an account whose session has ended
      // leaves the list even if the window closed meanwhile.
      auto removing = switcher.remove(account.userId);
      co_await removing;
      if (!context) co_return;
      QString text = s[Txt::sessionExpired];
      text.replace(QStringLiteral("{name}"), account.label);
      showSnack(context, text);
      AppRouter::instance().pushLocation(QStringLiteral("/login"));
      break;
    }
    case SwitchResult::offline: {
      auto loading = AccountStore::load();
      AccountStore* roster = co_await loading;
      if (!context || !container) co_return;
      // The device's own list of accounts tells whether there is a local database to open without
      // a connection.
      if (roster->fileOf(account.userId)) {
        auto entering = switcher.beginOfflineSwitch(account);
        // The offline switch has to be complete before the restart is asked for, since the restart
        // depends on it.
        co_await entering;
        requestAppReboot();
      } else {
        // With no file there is nothing to show offline, so the user stays in the present account
        // and is told why.
        showSnack(context, s[Txt::noInternetSwitching]);
      }
      break;
    }
  }
}

QCoro::Task<> actOnSwitchChoice(QPointer<QWidget> context, QPointer<ProviderContainer> container, QString choice) {
  if (!container) co_return;
  // Only the first colon splits the text: remove:42 has it at index 6, which gives the kind remove
  // and the argument 42. An id with a colon in it stays whole, and add, which has none, is all
  // kind and no argument.
  const qsizetype colon = choice.indexOf(QLatin1Char(':'));
  const QString kind = colon < 0 ? choice : choice.left(colon);
  const QString arg = colon < 0 ? QString() : choice.mid(colon + 1);
  if (kind == QLatin1String("mode")) {
    if (container->read(appModeProvider).value() == arg) co_return;  // the current one only closes
    auto entering = enterMode(context, container, arg);
    co_await entering;
    co_return;
  }
  if (kind == QLatin1String("shop")) {
    try {
      // Nothing navigates or restarts here; setting the notifier is the whole switch.
      container->read(activeCustomerBusinessIdProvider).set(arg);
    } catch (const std::exception& e) {
      // The portal follows the chosen shop for this run; the device keeps the old one.
      qWarning("the chosen shop was not stored: %s", e.what());
    }
    co_return;
  }
  if (kind == QLatin1String("add")) {
    auto adding = addAccount(context, container);
    co_await adding;
    co_return;
  }
  AccountSwitcher switcher(container->read(dbProvider), backendClient());
  auto reading = switcher.all();
  // The account is looked up again in the saved list and not taken from the sheet, so an id that
  // has been removed meanwhile matches nothing and the choice has no effect.
  const QList<SavedAccount> accounts = co_await reading;
  for (const SavedAccount& a : accounts) {
    if (a.userId != arg) continue;
    if (kind == QLatin1String("account")) {
      auto switching = switchAccount(context, container, a);
      co_await switching;
    } else if (kind == QLatin1String("remove")) {
      auto removing = removeAccount(context, container, a);
      co_await removing;
    }
    // Ids identify one account, so the loop ends with the first match.
    co_return;
  }
}

QCoro::Task<> showModeSwitchSheet(QPointer<QWidget> context, QPointer<ProviderContainer> container) {
  if (!context || !container) co_return;
  SheetOptions options;
  options.intent = SheetIntent::picker;
  options.showDragHandle = true;
  options.maxHeight = 0.86;
  ProviderContainer* c = container.data();
  // The context is the widget that asked for the sheet, not the sheet itself, so it can still
  // carry the dialogs and messages that follow once the sheet has closed.
  auto sheet = showAppSheet(context, [c] { return new ModeSwitchSheet(*c); }, options);
  const NavResult r = co_await sheet;
  // A sheet dismissed without a choice changes nothing.
  if (r.cancelled || !r.value) co_return;
  auto acting = actOnSwitchChoice(context, container, r.value->toString());
  co_await acting;
}

// Fills the shell's two action slots, so the shell can open the sheet and sign out through them.
// The container is found from the widget at the time of the tap, and a widget without one makes
// the action do nothing.
void installAccountActions() {
  shellActions().showModeSwitchSheet = [](QWidget* from) {
    ProviderContainer* c = providerContainerOf(from);
    if (!c) return;
    // The tapped widget is passed as the owner of the running task, and the guarded pointers cover
    // the case where it or the container goes away during a wait.
    spawn(showModeSwitchSheet(QPointer<QWidget>(from), QPointer<ProviderContainer>(c)), from, QStringLiteral("switch sheet"));
  };
  shellActions().signOut = [](QWidget* from) {
    if (ProviderContainer* c = providerContainerOf(from)) signOutCurrentAccount(from, *c);
  };
}

}  // namespace qirvane
