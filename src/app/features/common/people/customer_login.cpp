/*
 * Creates, shows, resets and removes a customer's app login by calling the functions held in the
 * CustomerLoginSeam read from the container. Create, show and reset share one path: a task is
 * built, runLogin runs it with the caller's controls marked busy, and the returned login goes to
 * the credential sheet. Removal asks for confirmation first and ends without credentials. Both
 * paths report a refusal with the same error texts and request a sync after success. The page and
 * the container are held in QPointers because either can be destroyed while a coroutine is
 * suspended.
 */
#include "features/common/people/customer_login.h"

#include <QPointer>

#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/user_prefs.h"
#include "core/responsive/master_detail_host.h"
#include "core/sync/sync_providers.h"
#include "core/util/async.h"
#include "core/util/errors.h"
#include "core/sync/request_sync.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/account/credential_sheet.h"
#include "features/common/kit/progress_runner.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/people/customer_visibility.h"
#include "features/common/people/party_support.h"

namespace qirvane {

// Codes that are not listed, an empty one included, end in the general text. "not_synced" is also
// raised in this process, by createTask when the push fails, so it must keep its branch even if
// the server never sends it.
QString mapLoginError(const Strings& s, const QString& code) {
  if (code == QLatin1String("bad_phone")) return s[Txt::addPhoneFirst];
  if (code == QLatin1String("not_synced") || code == QLatin1String("party_not_found"))
    return QStringLiteral("This customer hasn't saved online yet. Pull to refresh, then try again.");
  if (code == QLatin1String("not_owner"))
    return QStringLiteral("You're signed in to a different account. Switch to the account that owns this shop, then create the login.");
  if (code == QLatin1String("business_mismatch"))
    return QStringLiteral("This customer belongs to another shop. Reopen it from the correct shop and try again.");
  if (code == QLatin1String("network")) return s[Txt::noInternetTryAgain];
  return s[Txt::somethingWentWrong];
}

namespace {

// Pushes the party before asking for its login, because the call names the party by id and the
// server has to know that id. Every parameter is taken by value, so the values live in the
// coroutine frame across both suspensions.
QCoro::Task<CustomerLogin> createTask(CustomerLoginSeam seam, QPointer<SyncEngine> engine, QString business, QString name,
                                      QString partyId, QString phone) {
  // With no engine the push is left out and the login is asked for directly.
  if (engine) {
    auto pushing = engine->ensurePushed(partyId);
    const bool pushed = co_await pushing;
    // A failed push stops here: create is not called, and the AppError reaches the catch in
    // runLogin, which shows the text for "not_synced".
    if (!pushed) throw AppError::withCode(QStringLiteral("not_synced"));
  }
  auto creating = seam.create(business, name, partyId, phone);
  CustomerLogin login = co_await creating;
  co_return login;
}

// Where a login call's outcome shows: its page, or the window it was on once the page
// has gone (the call was made on the backend all the same, so it is not hidden).
QWidget* shownOn(const QPointer<QWidget>& ctx, const QPointer<QWidget>& window) { return ctx ? ctx.data() : window.data(); }

// A login call the server refused: its words, and the caller's controls back.
void loginFailed(const QPointer<QWidget>& ctx, const QPointer<QWidget>& window, const LoginBusy& busy, const AppError& e) {
  // The snack may appear on the window after the page has gone, but busy is called only while the
  // page lives, since the callback works on that page's controls.
  if (QWidget* at = shownOn(ctx, window)) showSnack(at, mapLoginError(currentStrings(), e.code()), {.error = true});
  if (ctx && busy) busy(false);
}

// A login call that went through: the change travels, and the caller's controls come back.
void loginDone(const QPointer<QWidget>& ctx, const QPointer<ProviderContainer>& c, const LoginBusy& busy) {
  if (c) requestSync(*c, c);
  if (ctx && busy) busy(false);
}

// Runs one login call behind its progress dialog and shows the result.
QCoro::Task<> runLogin(QPointer<QWidget> ctx, QPointer<ProviderContainer> c, std::function<QCoro::Task<CustomerLogin>()> task,
                       std::optional<QString> title, LoginBusy busy) {
  // Once asked, the call belongs to the program: a page closed while the backend answers
  // leaves the credentials, or the refusal, to its window.
  const QPointer<QWidget> window(ctx ? ctx->window() : nullptr);
  // The window was taken before the first suspension, because a page that has been destroyed can
  // no longer be asked for it.
  if (busy) busy(true);
  std::optional<CustomerLogin> login;
  try {
    // Without a page there is nothing to carry a progress dialog, so the task is awaited directly.
    // A missing title selects the login progress, as createCustomerLogin does; show and reset pass
    // their own title.
    if (!ctx) {
      auto direct = task();
      login = co_await direct;
    } else if (!title) {
      auto running = runWithLoginProgress<CustomerLogin>(ctx, task);
      login = co_await running;
    } else {
      auto running = runWithProgress<CustomerLogin>(ctx, task, *title, true, QStringList{});
      login = co_await running;
    }
  } catch (const AppError& e) {
    loginFailed(ctx, window, busy, e);
    co_return;
  } catch (...) {
    // Not a login failure: passed on, but the caller's controls come back first.
    if (ctx && busy) busy(false);
    throw;
  }
  // The controls come back before the credential sheet opens, so they do not stay busy for as long
  // as the sheet is being read.
  loginDone(ctx, c, busy);
  QWidget* at = shownOn(ctx, window);
  if (!at || !c || !login) co_return;
  // A login that arrives without a password is handed to the sheet with an empty string.
  auto sheet = showCredentialSheet(at, *c, login->username, login->password.value_or(QString()), true);
  co_await sheet;
}

// Keeps its own copy of the party, since the question and the call both suspend. Answering no, or
// losing the page or the container during the question, ends it before busy(true), so no
// busy(false) is owed.
QCoro::Task<> revokeLogin(QPointer<QWidget> ctx, QPointer<ProviderContainer> c, db::Party party, LoginBusy busy) {
  const QString title = currentStrings()[Txt::removeLogin];
  auto asking = confirmDialog(ctx, currentStrings()[Txt::customerWillLoseAccess], title, title, currentStrings()[Txt::cancel]);
  const bool yes = co_await asking;
  if (!yes || !ctx || !c) co_return;
  const CustomerLoginSeam seam = c->read(customerLoginSeamProvider);
  // Calling an empty std::function would throw, so a missing revoke ends the run here, still
  // before the controls are marked busy.
  if (!seam.revoke) co_return;
  const QPointer<QWidget> window(ctx->window());
  if (busy) busy(true);
  try {
    std::function<QCoro::Task<>()> work = [seam, party]() { return seam.revoke(party.businessId(), party.id()); };
    auto running = runWithProgressVoid(ctx, work, title, true, QStringList{});
    co_await running;
  } catch (const AppError& e) {
    loginFailed(ctx, window, busy, e);
    co_return;
  } catch (...) {
    // Not a login failure: passed on, but the caller's controls come back first.
    if (ctx && busy) busy(false);
    throw;
  }
  loginDone(ctx, c, busy);
}

}  // namespace

QCoro::Task<> createCustomerLogin(QWidget* context, ProviderContainer& container, db::Party party, QString phone, LoginBusy busy) {
  // A QCoro task starts at once, so the raw pointer and the reference still hold up to the first
  // co_await; whatever runs later uses these QPointers.
  QPointer<QWidget> ctx(context);
  QPointer<ProviderContainer> c(&container);
  // A phone of only spaces counts as none. The check comes before any seam or engine is read, so
  // no call is started for it.
  if (phone.trimmed().isEmpty()) {
    showSnack(context, currentStrings()[Txt::addPhoneFirst], {.error = true});
    // The phone is added on the customer's page: opened unless it is the one shown.
    const QString page = QStringLiteral("/customer/") + party.id();
    // Both the router's location and the selected detail route are compared, so a customer "c7"
    // whose page "/customer/c7" is already open in either way is not opened a second time.
    if (AppRouter::instance().currentLocation() != page && selectedDetailRoute(context) != page) openDetail(context, page);
    co_return;
  }
  const CustomerLoginSeam seam = container.read(customerLoginSeamProvider);
  if (!seam.create) co_return;
  // The QPointer turns null if the engine is destroyed before the task runs, and createTask then
  // takes its path without a push.
  QPointer<SyncEngine> engine(container.read(syncEngineProvider).engine.get());
  // This lambda is not a coroutine itself: it returns the task of createTask, which has copied its
  // arguments into its own frame, so that task does not depend on the captures.
  std::function<QCoro::Task<CustomerLogin>()> task = [seam, engine, party, phone]() {
    return createTask(seam, engine, party.businessId(), party.name(), party.id(), phone);
  };
  auto running = runLogin(ctx, c, task, std::nullopt, busy);
  co_await running;
}

QCoro::Task<> openAppLoginSheet(QWidget* context, ProviderContainer& container, db::Party party, LoginBusy busy) {
  QPointer<QWidget> ctx(context);
  QPointer<ProviderContainer> c(&container);
  // A null and an empty linked user id both mean that there is no login yet, which selects the
  // create entry instead of show, reset and remove.
  const bool hasLogin = !party.linkedUserId().value_or(QString()).isEmpty();
  const QList<db::PartyPhone> phones = Phase1Queries(container.read(dbProvider)).phonesOfParty(party.id());
  // Without a phone this stays empty, and choosing create then leads to the "add phone first"
  // snack.
  const QString phone = phones.isEmpty() ? QString() : phones.first().phone();
  const CustomerLoginSeam seam = container.read(customerLoginSeamProvider);
  const Strings& s = currentStrings();
  QList<SheetAction> actions;
  // An entry is added only when the seam holds its function, so the sheet can come down to the
  // visibility entry alone.
  if (hasLogin) {
    if (seam.show) {
      SheetAction a{QStringLiteral("outlined/visibility"), s[Txt::showLoginDetails], std::nullopt, {}, {}, false, QStringLiteral("loginShow")};
      // Everything is captured by value, because the choice is made after this function has
      // suspended on the sheet. runLogin takes the pointers themselves and copes with a page that
      // has gone.
      a.onSelect = [ctx, c, seam, party, busy, title = s[Txt::showLoginDetails]] {
        std::function<QCoro::Task<CustomerLogin>()> task = [seam, party] { return seam.show(party.businessId(), party.id()); };
        spawn(runLogin(ctx, c, task, title, busy), ctx, QStringLiteral("show login"));
      };
      actions << a;
    }
    if (seam.reset) {
      SheetAction a{QStringLiteral("outlined/lock_reset"), s[Txt::resetPassword], std::nullopt, {}, {}, false, QStringLiteral("loginReset")};
      a.onSelect = [ctx, c, seam, party, busy, title = s[Txt::resetPassword]] {
        std::function<QCoro::Task<CustomerLogin>()> task = [seam, party] { return seam.reset(party.businessId(), party.id()); };
        spawn(runLogin(ctx, c, task, title, busy), ctx, QStringLiteral("reset login"));
      };
      actions << a;
    }
    if (seam.revoke) {
      SheetAction a{QStringLiteral("outlined/person_remove"), s[Txt::removeLogin], std::nullopt, {}, {}, true, QStringLiteral("loginRemove")};
      a.onSelect = [ctx, c, party, busy] { spawn(revokeLogin(ctx, c, party, busy), ctx, QStringLiteral("remove login")); };
      actions << a;
    }
  } else if (seam.create) {
    SheetAction a{QStringLiteral("outlined/person_add"), s[Txt::createAppLogin], std::nullopt, {}, {}, false, QStringLiteral("loginCreate")};
    a.onSelect = [ctx, c, party, phone, busy] {
      // createCustomerLogin takes the container by reference, so both pointers are tested before
      // the dereference.
      if (ctx && c) spawn(createCustomerLogin(ctx, *c, party, phone, busy), ctx, QStringLiteral("create login"));
    };
    actions << a;
  }
  SheetAction vis{QStringLiteral("outlined/visibility_off"), QStringLiteral("What this customer sees"),
                  QStringLiteral("Hide things in this customer's app"), {}, {}, false, QStringLiteral("loginVisibility")};
  vis.onSelect = [ctx, c, party] {
    if (ctx && c) spawn(openCustomerVisibilitySheet(ctx, *c, party), ctx, QStringLiteral("visibility"));
  };
  vis.dividerAbove = true;
  actions << vis;
  if (!ctx) co_return;
  auto showing = showActionSheet(ctx, actions, SheetHeading{QStringLiteral("round/phone"), QStringLiteral("App login")});
  co_await showing;
}

}  // namespace qirvane
