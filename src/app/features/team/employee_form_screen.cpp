/*
 * Keeps one editable state for an employee and turns it into widgets, backend login calls and
 * local rows. Controls write to that state and schedule a render, which refills the widgets from
 * it, so the state is what gets saved. Work that waits for a dialog or the backend runs as a
 * spawned coroutine in EmployeeFormSteps, and the state's busy flag turns away a second save,
 * login or delete step meanwhile. A save or delete goes to the backend first and to the local
 * database second, so a backend refusal leaves the local rows as they were.
 */
#include "features/team/employee_form_screen.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

#include "core/auth/permissions.h"
#include "core/auth/team_logins.h"
#include "core/db/app_db.h"
#include "core/db/queries/social_queries.h"
#include "core/db/query.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/l10n/language_notifier.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/employee_repo.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/money_providers.h"
#include "core/repos/team_repos.h"
#include "core/repos/wallet_repo.h"
#include "core/responsive/app_sheet.h"
#include "core/sync/sync_providers.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/sync/request_sync.h"
#include "core/text/auto_text.h"
#include "features/common/kit/turning_spinner.h"
#include "features/common/account/credential_sheet.h"
#include "features/common/people/party_picker.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/progress_runner.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "features/team/perm_area_hub.h"
#include "features/common/money/wallet_providers.h"

namespace qirvane {

namespace {

const Strings& formStrings(ProviderContainer& c) { return *c.read(stringsProvider); }

// An empty id counts as no business, so callers have one test to make before they address the
// backend or the database.
std::optional<QString> activeBusiness(ProviderContainer& c) {
  std::optional<QString> id = c.read(activeBusinessIdProvider).value();
  if (id && id->isEmpty()) return std::nullopt;
  return id;
}

// A sheet of ticked rows; "Save" pops with the ticked ids in their order.
QWidget* tickSheet(const QString& heading, const QList<std::pair<QString, QString>>& rows, const QStringList& picked,
                   const QString& emptyText, const QString& saveText) {
  // Builds the sheet that pickTicks opens. Rows are pairs of id and text; the ticks live in a
  // shared list, not in the checkboxes, and that list is what "Save" hands back.
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("tickSheet"));
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(18, 14, 18, 14);
  auto* h = new QLabel(heading, w);
  QFont f = h->font();
  f.setBold(true);
  h->setFont(f);
  v->addWidget(h);
  // The tick handlers and the save handler hold the same list through the shared pointer, so it
  // outlives this function and lasts as long as their connections. The caller's own list is not
  // touched.
  auto copy = std::make_shared<QStringList>(picked);
  if (rows.isEmpty()) {
    auto* e = new QLabel(emptyText, w);
    e->setObjectName(QStringLiteral("tickEmpty"));
    QPalette grey = e->palette();
    grey.setColor(QPalette::WindowText, sky().muted);
    e->setPalette(grey);
    v->addWidget(e);
  }
  for (const auto& [id, text] : rows) {
    // The row's title by its box; a second line, when the row has one, in muted type under it.
    const QString title = text.section(QLatin1Char('\n'), 0, 0);
    // Everything after the first line break: "Cash\n500" gives the title "Cash" and the line
    // "500", while a text with no break gives an empty line and no second label.
    const QString line = text.section(QLatin1Char('\n'), 1);
    // Qt reads a single & in a checkbox text as a shortcut mark, so it is doubled to be shown as
    // typed. The accessible name below takes the title with its plain &.
    auto* box = new QCheckBox(QString(title).replace(QLatin1Char('&'), QStringLiteral("&&")), w);
    box->setObjectName(QStringLiteral("tick_") + id);
    box->setChecked(copy->contains(id));
    box->setAccessibleName(line.isEmpty() ? title : title + QLatin1Char(' ') + line);
    // Connected after setChecked, so the first ticks do not run it. A newly ticked id goes to the
    // end: from [a, b], unticking a and ticking it again gives [b, a]. The contains test keeps an
    // id from being listed twice.
    QObject::connect(box, &QCheckBox::toggled, w, [copy, id = id](bool on) {
      if (on && !copy->contains(id)) copy->append(id);
      if (!on) copy->removeAll(id);
    });
    auto* row = new QVBoxLayout;
    row->setSpacing(0);
    row->addWidget(box);
    v->addLayout(row);
    if (!line.isEmpty()) {
      auto* sub = new QLabel(line, w);
      sub->setObjectName(QStringLiteral("tickLine_") + id);
      // The left margin is the indicator's width plus the gap before the label, both asked from
      // the style, so the line starts under the title: 16 and 6 would give 22.
      sub->setContentsMargins(box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) +
                                  box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box),
                              0, 0, 4);
      QPalette grey = sub->palette();
      grey.setColor(QPalette::WindowText, sky().muted);
      sub->setPalette(grey);
      row->addWidget(sub);
    }
  }
  auto* save = new QPushButton(saveText, w);
  save->setObjectName(QStringLiteral("tickSave"));
  save->setProperty("qirvaneButton", QStringLiteral("filled"));
  save->setMinimumHeight(44);
  // The pop carries a copy of the list, even an empty one. An empty list therefore means "none
  // ticked", which pickTicks tells apart from a result without a value.
  QObject::connect(save, &QPushButton::clicked, w, [w, copy] {
    if (NavStack* nav = NavStack::of(w)) nav->pop(QVariant(*copy));
  });
  v->addWidget(save);
  v->addStretch(1);
  return w;
}

}  // namespace

// Fills a picker row of the scope blocks (employee_form_scope.cpp): title, count line, chevron.
void fillScopePickRow(QPushButton* row, const QString& title, const QString& line);

// The awaiting steps of the form, over a guarded pointer: after every await the
// screen may be gone.
struct EmployeeFormSteps {
  using Self = QPointer<EmployeeFormScreen>;

  static QCoro::Task<> save(Self self) {
    // A second tap ends here while the first save runs, because busy is set before the first
    // await.
    if (!self || !self->container_ || self->state_.busy) co_return;
    // The container gets its own guard: the save goes on after the screen is closed, but it cannot
    // go on once the container with its repositories is gone.
    const QPointer<ProviderContainer> cp = self->container_;
    ProviderContainer& c = *cp;
    const std::optional<QString> biz = activeBusiness(c);
    const std::optional<QString> actor = currentUserId();
    if (!biz || !actor) co_return;
    const Strings& s = formStrings(c);
    const QString name = self->state_.name.trimmed();
    const QString phone = self->state_.phone.trimmed();
    if (name.isEmpty()) {
      // The name is edited in the account sheet, not on the form itself, so the sheet is opened
      // right after the message.
      showSnack(self, s[Txt::nameRequired]);
      self->openAccountSheet();
      co_return;
    }
    self->setBusy(true);
    // From here the save belongs to the program: the choices are taken now, the local
    // rows follow the backend's answer whether or not the panel is still open, and what
    // the panel can no longer show goes to its window.
    EmployeeFormState st = self->state_;
    // Taken while the screen still exists; after it is gone there would be no way to ask it for
    // its window.
    const QPointer<QWidget> window(self->window());
    // The screen while it lives, then its window, then null when both are gone. It is asked anew
    // at each use because the answer can change across an await.
    const auto shownOn = [&]() -> QWidget* { return self ? static_cast<QWidget*>(self.data()) : window.data(); };
    EmployeeLoginService& svc = c.read(employeeLoginServiceProvider);
    QString userId;
    std::optional<EmployeeLogin> created;
    try {
      if (!st.isEdit()) {
        const Payload perms = buildEmployeePerms(st, name, phone);
        // The name, rights, phone and business id are captured by value, so the call does not
        // depend on the form's fields, which may have changed or gone by the time it runs.
        std::function<QCoro::Task<EmployeeLogin>()> call = [&svc, b = *biz, name, perms, phone] {
          return svc.create(b, name, perms, phone);
        };
        auto run = runWithLoginProgress<EmployeeLogin>(self, call);
        created = co_await run;
        // An answer without a user id leaves this empty, and the customer and group rows below are
        // then skipped, as they are stored per user.
        userId = created->userId.value_or(QString());
      } else {
        userId = st.memberUserId();
        // The phone that goes into the permissions payload. It stays the stored one unless a new
        // number is really taken, so clearing the field does not erase the phone.
        QString phoneToStore = st.loadedPhone;
        // The numbers are compared through phoneDigits rather than as typed text. A real
        // difference changes the login's identity before the permissions are sent.
        if (!phone.isEmpty() && phoneDigits(phone) != phoneDigits(st.loadedPhone)) {
          auto call = svc.changeIdentity(*biz, name, phone, userId);
          const EmployeeLogin login = co_await call;
          if (!cp) co_return;
          st.loadedPhone = phone;
          // The answer may bring another user id. The permissions and the local rows that follow
          // must be written for that one, so it replaces userId here.
          if (login.userId && !login.userId->isEmpty()) {
            st.replacementUserId = *login.userId;
            userId = *login.userId;
          }
          if (self) {
            // Both the working copy and the live form learn of the change. If a later step fails
            // and the form stays open, the next "Save" sees equal numbers and does not change the
            // identity again.
            self->state_.loadedPhone = st.loadedPhone;
            self->state_.replacementUserId = st.replacementUserId;
          }
          if (shownOn()) {
            // Shown before the permissions are sent: should that call fail, the handler below ends
            // the save, and the new password has already been on screen.
            auto sheet = showCredentialSheet(shownOn(), c, login.username, login.password.value_or(QString()));
            co_await sheet;
          }
          phoneToStore = phone;
        }
        const Payload perms = buildEmployeePerms(st, name, phoneToStore);
        auto call = svc.setPermissions(*biz, perms, userId);
        co_await call;
      }
    } catch (const EmployeeLoginException& e) {
      // A login error ends the save before anything is written locally. The message goes to the
      // window if the form is closed; an open form is unlocked with its choices kept.
      showSnack(shownOn(), employeeLoginErrorText(s, e.code()), SnackOptions{.error = true});
      if (self) self->setBusy(false);
      co_return;
    }
    if (!cp) co_return;
    // The local rows: the customers and groups he may see and his own khata, all or
    // none. A refused write keeps the form open with every choice, for another "Save".
    std::optional<WriteResult> refused;
    // The ids of customers who were chosen but can no longer be assigned. Declared outside the
    // write because the state and the closing message need them afterwards.
    QStringList goneIds;
    const bool stored = runUserWrite(
        shownOn(),
        [&] {
          // Emptied at the start of the action, so that a repeated run would not list an id twice.
          goneIds.clear();
          // The employee record, the customer assignments and the group scope are written inside
          // this one action.
          c.read(dbProvider).asOneAction([&] {
            // The record's own check goes first: a refusal writes nothing at all.
            if (st.employee && st.ownKhata && *st.ownKhata != st.employee->showKhata()) {
              // The companion carries the one changed field, and the payload repeats it under its
              // column name. Nothing is written here when the switch equals the stored value or
              // when there is no linked record.
              db::EmployeesCompanion changes;
              changes.showKhata = *st.ownKhata;
              Payload after;
              after.set(QStringLiteral("show_khata"), *st.ownKhata);
              const WriteResult saved = c.read(employeeRepoProvider).updateEmployee(*actor, changes, *st.employee, after);
              if (!saved.ok()) {
                // Carries the refusal out of the action. The return skips the assignments below,
                // so a refused record change leaves them as they were.
                refused = saved;
                return;
              }
            }
            if (!userId.isEmpty()) {
              // In "all" mode both lists are written empty, which clears assignments stored
              // earlier. The form's own lists are not emptied, so switching back while it is open
              // still shows them.
              const bool assigned = st.viewMode == u"assigned";
              // The backend holds the new rights already: a customer trashed while it
              // answered is left out here (and said), so the rest is stored, not refused.
              const QStringList wanted = assigned ? st.assignedIds : QStringList();
              TeamRepo& team = c.read(teamRepoProvider);
              const QStringList kept = team.assignableParties(*biz, wanted, userId);
              // With wanted [a, b, c] and kept [a, c], goneIds becomes [b]; a and c are stored.
              for (const QString& id : wanted)
                if (!kept.contains(id)) goneIds << id;
              team.setAssignments(*actor, *biz, kept, userId);
              team.setTagScope(*actor, *biz, assigned ? st.tagIds : QStringList(), userId);
            }
          });
        },
        QStringLiteral("employee scope"));
    if (refused) showRefusal(shownOn(), *refused);
    // The dropped customers leave the form's list too, so the count on an open form equals what
    // was stored. This waits for a successful write; after a refusal the choices stay whole.
    if (stored && !refused && !goneIds.isEmpty()) {
      for (const QString& id : goneIds) st.assignedIds.removeAll(id);
      if (self) self->state_.assignedIds = st.assignedIds;
    }
    // A new login's password, shown once its rows are stored.
    if (created && shownOn()) {
      // This depends neither on stored nor on refused: the login exists at the backend by now, so
      // its password is shown even when the local rows were not written.
      auto sheet = showCredentialSheet(shownOn(), c, created->username, created->password.value_or(QString()));
      co_await sheet;
    }
    // The credential sheet may have stayed open for long, so the container is checked again before
    // it is used for the sync.
    if (!cp) co_return;
    if (!stored || refused) {
      if (self) self->setBusy(false);
      co_return;
    }
    requestSync(c, shownOn());
    // With customers left out, the closing message points to the trash in the error style instead
    // of reporting a plain success. The form closes in both cases.
    if (goneIds.isEmpty())
      showSnack(shownOn(), s[Txt::expDone]);
    else
      showSnack(shownOn(), s[Txt::deletedFindInTrash], SnackOptions{.error = true});
    if (!self) co_return;
    // Busy is cleared before leaving, since leave may find another page on top and keep this form
    // open.
    self->setBusy(false);
    self->leave();
  }

  // Runs one login call behind the small progress dialog; the error's snack on refusal.
  template <typename T>
  static QCoro::Task<std::optional<T>> guarded(Self self, QString title, std::function<QCoro::Task<T>()> call) {
    // The screen and its container are used at once, so callers check both first. The result is
    // empty after a login error, which has been reported by then; callers need to test it and add
    // no message of their own.
    const Strings& s = formStrings(*self->container_);
    try {
      auto run = runWithProgress<T>(self, call, title, true, QStringList{});
      T value = co_await run;
      co_return value;
    } catch (const EmployeeLoginException& e) {
      // The screen may have been closed during the call, and then the error goes unsaid.
      if (self) showSnack(self, employeeLoginErrorText(s, e.code()), SnackOptions{.error = true});
    }
    co_return std::nullopt;
  }

  static QCoro::Task<> commitPhoneChange(Self self) {
    // Runs when "Done" or the Enter key closes the account sheet of an existing employee. It
    // changes the login at once, without waiting for the form's "Save".
    if (!self || !self->container_ || !self->state_.isEdit() || self->state_.busy) co_return;
    ProviderContainer& c = *self->container_;
    const std::optional<QString> biz = activeBusiness(c);
    if (!biz) co_return;
    const Strings& s = formStrings(c);
    const QString phone = self->state_.phone.trimmed();
    // An empty or unchanged number ends here without a word, so "Done" then simply closes the
    // sheet.
    if (phone.isEmpty() || phoneDigits(phone) == phoneDigits(self->state_.loadedPhone)) co_return;
    // At least seven digits are asked for: 123456 is turned away with a message, 1234567 goes on.
    if (phoneDigits(phone).size() < 7) {
      showSnack(self, s[Txt::addPhoneFirst]);
      co_return;
    }
    const QString name = self->state_.name.trimmed();
    if (name.isEmpty()) {
      showSnack(self, s[Txt::nameRequired]);
      co_return;
    }
    self->setBusy(true);
    EmployeeLoginService& svc = c.read(employeeLoginServiceProvider);
    // The user id is copied when the call is built, so a later change in the state does not
    // redirect it.
    std::function<QCoro::Task<EmployeeLogin>()> call = [&svc, b = *biz, name, phone, uid = self->state_.memberUserId()] {
      return svc.changeIdentity(b, name, phone, uid);
    };
    auto run = guarded<EmployeeLogin>(self, teamText(s, QStringLiteral("teamAppLogin"), QStringLiteral("App login")), call);
    const std::optional<EmployeeLogin> login = co_await run;
    if (!self) co_return;
    if (login) {
      // Marks the new number as stored. Without this, the form's "Save" would see a difference and
      // change the login a second time, making the password just shown out of date.
      self->state_.loadedPhone = phone;
      if (login->userId && !login->userId->isEmpty()) self->state_.replacementUserId = *login->userId;
      requestSync(c, self);
      auto sheet = showCredentialSheet(self, c, login->username, login->password.value_or(QString()));
      co_await sheet;
    }
    // The form stays locked until the credential sheet is closed, and is unlocked after a failed
    // call as well.
    if (self) self->setBusy(false);
  }

  // The password is never fetched again: this shows the user name and offers a new password.
  static QCoro::Task<> showLogin(Self self) {
    if (!self || !self->container_ || self->state_.busy) co_return;
    ProviderContainer& c = *self->container_;
    const std::optional<QString> biz = activeBusiness(c);
    if (!biz) co_return;
    const Strings& s = formStrings(c);
    self->setBusy(true);
    EmployeeLoginService& svc = c.read(employeeLoginServiceProvider);
    std::function<QCoro::Task<EmployeeLogin>()> call = [&svc, b = *biz, uid = self->state_.memberUserId()] {
      return svc.show(b, uid);
    };
    const QString title = teamText(s, QStringLiteral("teamAppLogin"), QStringLiteral("App login"));
    auto run = guarded<EmployeeLogin>(self, title, call);
    const std::optional<EmployeeLogin> login = co_await run;
    if (!self) co_return;
    // Busy must be off before the question: resetPassword returns at once while it is set, so a
    // "yes" would do nothing.
    self->setBusy(false);
    if (!login) co_return;
    // The dialog's text is the user name, an empty line, then the note that the password is not
    // shown again.
    const QString body = login->username + QStringLiteral("\n\n") +
                         teamText(s, QStringLiteral("teamPasswordOnce"),
                                  QStringLiteral("The password is shown only when it is made. Reset it to give a new one."));
    auto ask = confirmDialog(self, body, title, s[Txt::resetPassword]);
    const bool reset = co_await ask;
    // Starts a task of its own through the screen, so this one ends here and does not wait for the
    // new password.
    if (reset && self) self->resetPassword();
  }

  static QCoro::Task<> resetPassword(Self self) {
    // No question is asked here. The showLogin step asks before it comes this way, while the reset
    // button of the account sheet runs it directly.
    if (!self || !self->container_ || self->state_.busy) co_return;
    ProviderContainer& c = *self->container_;
    const std::optional<QString> biz = activeBusiness(c);
    if (!biz) co_return;
    const Strings& s = formStrings(c);
    self->setBusy(true);
    EmployeeLoginService& svc = c.read(employeeLoginServiceProvider);
    std::function<QCoro::Task<EmployeeLogin>()> call = [&svc, b = *biz, uid = self->state_.memberUserId()] {
      return svc.reset(b, uid);
    };
    auto run = guarded<EmployeeLogin>(self, s[Txt::resetPassword], call);
    const std::optional<EmployeeLogin> login = co_await run;
    if (!self) co_return;
    if (login) {
      // Kept even when the id did not change; an answer without an id leaves the earlier value in
      // place.
      if (login->userId && !login->userId->isEmpty()) self->state_.replacementUserId = *login->userId;
      auto sheet = showCredentialSheet(self, c, login->username, login->password.value_or(QString()));
      co_await sheet;
    }
    if (self) self->setBusy(false);
  }

  static QCoro::Task<> setActive(Self self, bool active) {
    if (!self || !self->container_ || self->state_.busy) co_return;
    ProviderContainer& c = *self->container_;
    const std::optional<QString> biz = activeBusiness(c);
    if (!biz) co_return;
    const Strings& s = formStrings(c);
    // Turning access off asks first, turning it on does not. Busy is set after the answer, so a
    // cancelled question leaves the form unlocked.
    if (!active) {
      auto ask = confirmDialog(self, s[Txt::accessTurnedOff], s[Txt::deactivate], s[Txt::deactivate], s[Txt::cancel]);
      const bool yes = co_await ask;
      if (!yes || !self) co_return;
    }
    self->setBusy(true);
    EmployeeLoginService& svc = c.read(employeeLoginServiceProvider);
    std::function<QCoro::Task<Payload>()> call = [&svc, b = *biz, uid = self->state_.memberUserId(), active] {
      // One step serves both directions; the flag picks the backend call here and the progress
      // title below.
      return active ? svc.reactivate(b, uid) : svc.deactivate(b, uid);
    };
    auto run = guarded<Payload>(self, active ? s[Txt::reactivate] : s[Txt::deactivate], call);
    const std::optional<Payload> done = co_await run;
    if (!self) co_return;
    // Unlocked before the result is looked at, so a failed call leaves a usable form. The local
    // member row is not written here; a sync is requested after success.
    self->setBusy(false);
    if (!done) co_return;
    requestSync(c, self);
    showSnack(self, s[Txt::expDone]);
    self->leave();
  }

  static QCoro::Task<> deleteForever(Self self) {
    // An employee who has not been saved yet has nothing to delete, so a new form ends here.
    if (!self || !self->container_ || !self->state_.isEdit() || self->state_.busy) co_return;
    ProviderContainer& c = *self->container_;
    const Strings& s = formStrings(c);
    auto ask = confirmDialog(self, s[Txt::deleteEmployeeBody], s[Txt::deleteEmployee], s[Txt::deleteEmployee], s[Txt::cancel]);
    const bool yes = co_await ask;
    if (!yes || !self || !self->state_.member) co_return;
    // From here the delete is the program's: it ends alike with the panel open or closed.
    const QPointer<ProviderContainer> cp = self->container_;
    // Copies of the member and his user id are taken now, because the rest runs on after the
    // screen and its state are gone.
    const db::BusinessMember member = *self->state_.member;
    const QString memberUserId = self->state_.memberUserId();
    const bool wasActive = member.isActive();
    const QPointer<QWidget> window(self->window());
    const auto shownOn = [&]() -> QWidget* { return self ? static_cast<QWidget*>(self.data()) : window.data(); };
    std::optional<QString> endedIn;  // where his login ended: it ends first, or nothing is written or said
    // With no active business or no user id there is no login to end. The backend step is then
    // skipped, endedIn stays empty, and the local delete goes straight on.
    if (const std::optional<QString> biz = activeBusiness(c); biz && !memberUserId.isEmpty()) {
      EmployeeLoginService& svc = c.read(employeeLoginServiceProvider);
      std::function<QCoro::Task<Payload>()> call = [&svc, b = *biz, uid = memberUserId] { return svc.deactivate(b, uid); };
      auto ending = guarded<Payload>(self, s[Txt::deleteEmployee], call);
      const std::optional<Payload> ended = co_await ending;
      // An empty result means the backend did not end the login. Nothing is deleted then, and
      // guarded has shown the error if the form is still open.
      if (!cp || !ended) co_return;
      endedIn = *biz;
    }
    if (self) self->setBusy(true);
    // The local delete follows only after the login is off. Its result decides between the
    // clean-up below and the normal ending.
    const bool deleted = runUserWrite(shownOn(), [&] { c.read(teamRepoProvider).deleteEmployee(currentActorId(), member); },
                                      QStringLiteral("delete employee"));
    // Asked after a failed delete. A count of 0 means the row is missing or already marked
    // deleted, so gone is true; a count of 1 means the employee is still there.
    const bool gone = !deleted && !query::scalar<qint64>(c.read(dbProvider).connection(),
        QStringLiteral("SELECT COUNT(*) FROM business_members WHERE id = ? AND deleted_at IS NULL"), member.id());
    if (!deleted) {
      // Refused here (a full disk, a trigger): his login is switched on again if it was on;
      // a record another device deleted meanwhile stays gone, and so does his login.
      bool back = true;
      // Three things must hold before the login is turned on again: this step ended it, it was on
      // before, and the record still exists. An employee who was already inactive stays so.
      if (endedIn && wasActive && !gone) {
        try {
          auto call = c.read(employeeLoginServiceProvider).reactivate(*endedIn, memberUserId);
          (void)co_await call;
        } catch (const std::exception& e) {
          // The failure is logged and remembered in back instead of thrown, so that the lines
          // below can tell the user and unlock the form.
          qWarning("employee delete: his login could not be switched on again: %s", e.what());
          back = false;
        }
      }
      // Still off at the backend: the owner is told, and the form shows him off ("Reactivate").
      if (!back && self) self->state_.member = self->state_.member->copyWith(db::BusinessMember::Changes{.isActive = false});
      // Told on the window if the form has been closed meanwhile; the container is checked because
      // the reactivation was awaited.
      if (!back && cp) showSnack(shownOn(), teamText(s, QStringLiteral("empLoginStillOff"), QString()), SnackOptions{.error = true});
      if (self) self->setBusy(false);
      co_return;
    }
    if (!cp) co_return;
    requestSync(c, shownOn());
    showSnack(shownOn(), s[Txt::expDone]);
    // Two separate tests of self, for the form may have been closed at any await above; the delete
    // itself is finished either way.
    if (self) self->setBusy(false);
    if (self) self->leave();
  }

  static QCoro::Task<> togglePerm(Self self, QString key) {
    if (!self || !self->container_) co_return;
    const Strings& s = formStrings(*self->container_);
    const AppLanguage lang = s.language();
    // The switches this permission depends on that are still off. With none missing it is turned
    // on at once, without a question.
    const QStringList missing = missingDependencies(self->state_, key);
    if (missing.isEmpty()) {
      self->state_.perms[key] = true;
      self->scheduleRender();
      co_return;
    }
    QStringList labels;
    for (const QString& k : missing) labels << permLabel(k, lang);
    // Sorted by the translated label, so the order on screen follows the words shown and not the
    // internal keys.
    std::sort(labels.begin(), labels.end());
    QString body = teamText(s, QStringLiteral("teamTurnOnToo"), QStringLiteral("For this to work, these will turn on too:")) +
                   QStringLiteral("\n");
    for (const QString& l : labels) body += QStringLiteral("\n•  ") + l;
    const QString title = teamText(s, QStringLiteral("teamTurnOn"), QStringLiteral("Turn on")) + QStringLiteral(" \"") +
                          permLabel(key, lang) + QLatin1Char('"');
    // There are two outcomes: everything listed goes on together with the asked permission, or
    // nothing changes. A part of the list cannot be chosen.
    auto ask = confirmDialog(self, body, title, teamText(s, QStringLiteral("teamTurnOnAll"), QStringLiteral("Turn on all")),
                             s[Txt::cancel]);
    const bool yes = co_await ask;
    if (!self) co_return;
    if (yes) {
      self->state_.perms[key] = true;
      for (const QString& k : missing) self->state_.perms[k] = true;
    }
    // Rendered after a cancel as well: the tap may have moved the switch, and the render shows the
    // unchanged state again.
    self->scheduleRender();
  }

  static QCoro::Task<> pickAssigned(Self self) {
    if (!self || !self->container_) co_return;
    const std::optional<QString> biz = activeBusiness(*self->container_);
    if (!biz) co_return;
    auto pick = showRichPartyPickerMulti(self, *self->container_, *biz, self->state_.assignedIds);
    const std::optional<QStringList> ids = co_await pick;
    // No list means the picker gave no choice and the old one stays. An empty list is a choice and
    // clears the assigned customers.
    if (!self || !ids) co_return;
    self->state_.assignedIds = *ids;
    self->scheduleRender();
  }

  static QCoro::Task<> pickTicks(Self self, bool wallets) {
    // One step for two pickers: the flag chooses accounts or groups for the rows, the ticks to
    // start from, the empty text and the list written at the end.
    if (!self || !self->container_) co_return;
    ProviderContainer& c = *self->container_;
    const std::optional<QString> biz = activeBusiness(c);
    if (!biz) co_return;
    const Strings& s = formStrings(c);
    // Pairs of id and shown text. The accounts put a second line after a line break, which
    // tickSheet splits off; the groups have a name alone.
    QList<std::pair<QString, QString>> rows;
    QString heading;
    QStringList picked;
    if (wallets) {
      heading = teamText(s, QStringLiteral("walScopePick"), QStringLiteral("Accounts he can see"));
      const QString currency =
          query::scalarOpt<QString>(c.read(dbProvider).connection(), QStringLiteral("SELECT currency FROM businesses WHERE id = ?"), *biz)
              .value_or(QString());
      const QList<db::Wallet> walletRows = c.read(walletRepoProvider).watchWallets(*biz)->value();  // a copy: the watch goes with this statement
      for (const db::Wallet& w : walletRows) {
        // The first match wins: the default cash account gets the cash-in-hand text, a drawer
        // account the drawer text, and the rest show their own names.
        const QString title = w.isCashDefault() ? s[Txt::cashInHand] : isDrawerWallet(w) ? s[Txt::cashInDrawer] : w.name();
        // Under the name: the bank or provider and the masked number, then the balance, so
        // two accounts of similar names can be told apart.
        const std::optional<QString> sub = walletSubLine(s, w);
        // An account "Shop" with the second line "1234" becomes "Shop", a line break, then "1234 ·
        // " and the balance; without a second line the balance stands alone. PKR is used when the
        // business has no currency stored.
        rows.append({w.id(), title + QLatin1Char('\n') + (sub ? *sub + QStringLiteral(" · ") : QString()) +
                                 formatPaisa(w.balancePaisa(), currency.isEmpty() ? QStringLiteral("PKR") : currency)});
      }
      picked = self->state_.walletIds;
    } else {
      heading = s[Txt::toolbarGroups];
      const QList<db::Tag> tagRows = Phase4Queries(c.read(dbProvider)).watchTags(*biz)->value();  // a copy: the watch goes with this statement
      for (const db::Tag& t : tagRows) rows.append({t.id(), t.name()});
      picked = self->state_.tagIds;
    }
    SheetOptions options;
    options.intent = SheetIntent::picker;
    const QString saveText = s[Txt::save];
    const QString emptyText = wallets ? s[Txt::noAccountsYet] : QStringLiteral("No tags yet");
    // The lambda holds copies of the rows and texts, so the sheet does not depend on this
    // coroutine's variables when it is built.
    auto sheet = showAppSheet(
        self, [heading, rows, picked, emptyText, saveText] { return tickSheet(heading, rows, picked, emptyText, saveText); },
        options);
    const NavResult result = co_await sheet;
    // A result without a value leaves the choice as it was. A saved empty list replaces it: under
    // the "picked" account scope this means he sees no accounts.
    if (!self || !result.value) co_return;
    (wallets ? self->state_.walletIds : self->state_.tagIds) = result.value->toStringList();
    self->scheduleRender();
  }

  static QCoro::Task<> devices(Self self) {
    if (!self || !self->container_ || !self->state_.isEdit()) co_return;
    ProviderContainer& c = *self->container_;
    // The member's own business comes first and the active one is the fallback, so the devices
    // asked for are those of the business he belongs to.
    QString biz = self->state_.member->businessId();
    if (biz.isEmpty()) biz = activeBusiness(c).value_or(QString());
    if (biz.isEmpty()) co_return;
    const QString userId = self->state_.memberUserId();
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("devicesSheet"));
    // The page may be destroyed while the list is being read, so the tasks get guarded pointers
    // rather than the bare one.
    QPointer<QWidget> guard = page;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(18, 14, 18, 14);
    const Strings& s = formStrings(c);
    auto* head = new QLabel(s[Txt::loggedInOn], page);
    QFont f = head->font();
    f.setBold(true);
    head->setFont(f);
    v->addWidget(head);
    auto* body = new QWidget(page);
    body->setObjectName(QStringLiteral("devicesBody"));
    // The layout has to exist before the fill starts, because clearLayout and fillDevices reach it
    // through body->layout().
    new QVBoxLayout(body);
    v->addWidget(body);
    v->addStretch(1);
    // Started before the sheet opens, so the reading runs while the sheet shows its ring. The task
    // is tied to the page, not to the form.
    spawn(fillDevices(self, guard, body, biz, userId), page, QStringLiteral("member devices"));
    auto sheet = showAppSheet(self, [page] { return page; });
    co_await sheet;
  }

  static void clearLayout(QWidget* body) {
    // takeAt hands the item over to the caller, so it is deleted here, while the widget in it is a
    // separate object. The widget goes through deleteLater because the refill can stem from a
    // button inside it. The body must have a layout.
    while (QLayoutItem* item = body->layout()->takeAt(0)) {
      if (QWidget* w = item->widget()) w->deleteLater();
      delete item;
    }
  }

  static QCoro::Task<> fillDevices(Self self, QPointer<QWidget> page, QPointer<QWidget> body, QString biz, QString userId) {
    // Used for the first reading and again after a device was logged out. Old tiles are cleared
    // first, then the ring stands in until the answer comes.
    if (!self || !self->container_ || !body) co_return;
    ProviderContainer& c = *self->container_;
    const Strings& s = formStrings(c);
    clearLayout(body);
    {
      auto* ring = new TurningRing(body, 28);
      ring->setObjectName(QStringLiteral("devicesLoading"));
      ring->setColor(sky().primary);
      body->layout()->addWidget(ring);
      body->layout()->setAlignment(ring, Qt::AlignHCenter);
    }
    EmployeeLoginService& svc = c.read(employeeLoginServiceProvider);
    // Two empty cases are kept apart: no list at all means the read failed, a list without entries
    // means no device is logged in.
    std::optional<QList<EmployeeDevice>> list;
    try {
      auto read = svc.devices(biz, userId);
      list = co_await read;
    } catch (const std::exception&) {
    }
    // Both may have gone while the backend answered. Past this point the ring is removed and one
    // of three results is drawn: the error, the "none" text or the tiles.
    if (!body || !self) co_return;
    clearLayout(body);
    if (!list) {
      auto* err = new QLabel(s[Txt::couldNotReadDevices], body);
      err->setObjectName(QStringLiteral("devicesError"));
      err->setWordWrap(true);
      err->setStyleSheet(QStringLiteral("color:#EF4444;"));
      body->layout()->addWidget(err);
      co_return;
    }
    if (list->isEmpty()) {
      auto* none = new QLabel(s[Txt::notLoggedInAnyDevice], body);
      none->setObjectName(QStringLiteral("devicesNone"));
      body->layout()->addWidget(none);
      co_return;
    }
    for (const EmployeeDevice& d : *list) {
      auto* tile = new QWidget(body);
      tile->setObjectName(QStringLiteral("deviceTile"));
      auto* tv = new QVBoxLayout(tile);
      // The device's name in bold, on two lines at most, then an ellipsis.
      QFont bf = tile->font();
      bf.setBold(true);
      AutoTextContent labelLook = controls::labelContent(d.label(), bf, sky().ink, 2);
      labelLook.style.color.reset();  // the sheet's text colour, as the theme has it
      auto* label = new AutoText(labelLook, tile);
      label->setObjectName(QStringLiteral("deviceLabel"));
      tv->addWidget(label);
      auto* detail = new QLabel(deviceDetail(s, d), tile);
      detail->setObjectName(QStringLiteral("deviceDetail"));
      tv->addWidget(detail);
      // The note stays only while the device has not been seen since the logout: revoked at 10:00
      // and last seen at 9:00 shows it, last seen at 11:00 does not. A device with no last-seen
      // time shows it too.
      if (d.revokedAt && (!d.lastSeenAt || *d.lastSeenAt <= *d.revokedAt)) {
        auto* rev = new QLabel(s[Txt::loggedOutByYou], tile);
        rev->setObjectName(QStringLiteral("deviceRevoked"));
        rev->setStyleSheet(QStringLiteral("color:#EF4444;"));
        tv->addWidget(rev);
      }
      auto* out = new QPushButton(s[Txt::logOutThisDevice], tile);
      out->setObjectName(QStringLiteral("deviceLogout"));
      out->setStyleSheet(QStringLiteral("color:#EF4444;"));
      // Copied out because d refers into the list, which ends with this coroutine, while the
      // button's handler runs later.
      const QString deviceId = d.id;
      // The tile is the connection's context, so a handler goes with its tile when the list is
      // drawn again.
      QObject::connect(out, &QPushButton::clicked, tile, [self, page, body, biz, userId, deviceId] {
        if (body) spawn(logoutDevice(self, page, body, biz, userId, deviceId), body, QStringLiteral("device logout"));
      });
      tv->addWidget(out);
      body->layout()->addWidget(tile);
    }
  }

  static QString deviceDetail(const Strings& s, const EmployeeDevice& d) {
    QStringList parts;
    if (d.appVersion && !d.appVersion->isEmpty()) parts << QStringLiteral("v") + *d.appVersion;
    // The time uses the locale's short format with ":ss" cut out, so "HH:mm:ss" becomes "HH:mm".
    // Without a last-seen time this part is left out.
    if (d.lastSeenAt)
      parts << s[Txt::lastActive] + QStringLiteral(": ") + formatDateShort(*d.lastSeenAt) + QLatin1Char(' ') +
                   QLocale().toString(d.lastSeenAt->time(), QLocale().timeFormat(QLocale::ShortFormat).remove(QStringLiteral(":ss")));
    // Absent parts were not added, so no loose separator appears; with neither version nor time
    // the text is empty.
    return parts.join(QStringLiteral(" · "));
  }

  static QCoro::Task<> logoutDevice(Self self, QPointer<QWidget> page, QPointer<QWidget> body, QString biz, QString userId,
                                    QString deviceId) {
    if (!self || !self->container_) co_return;
    ProviderContainer& c = *self->container_;
    const Strings& s = formStrings(c);
    // The question is asked over the sheet's body, and both the form and the body are checked
    // again after the answer, since either can be closed meanwhile.
    auto ask = confirmDialog(body, s[Txt::logOutDeviceHelp], s[Txt::logOutThisDevice], s[Txt::logOutThisDevice], s[Txt::cancel]);
    const bool yes = co_await ask;
    if (!yes || !self || !body) co_return;
    try {
      EmployeeLoginService& svc = c.read(employeeLoginServiceProvider);
      auto call = svc.logoutDevice(biz, deviceId, userId);
      co_await call;
    } catch (const std::exception&) {
      // The tiles stay as they are after a failure, so the button can be pressed again.
      if (self) showSnack(self, s[Txt::couldNotReadDevices], SnackOptions{.error = true});
      co_return;
    }
    if (!self || !body) co_return;
    // The list is read again from the backend instead of dropping one tile, so it shows the state
    // after the logout.
    spawn(fillDevices(self, page, body, biz, userId), body, QStringLiteral("member devices"));
    showSnack(self, s[Txt::loggedOut]);
  }

  static QCoro::Task<> accountSheet(Self self) {
    if (!self || !self->container_) co_return;
    const Strings& s = formStrings(*self->container_);
    const bool edit = self->state_.isEdit();
    // A new employee has no member yet and counts as active. This matters just for the choice
    // between the deactivate and reactivate buttons.
    const bool active = !self->state_.member || self->state_.member->isActive();
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("accountSheet"));
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(18, 14, 18, 14);
    v->setSpacing(8);
    auto* head = new QLabel(s[Txt::account], page);
    QFont f = head->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    head->setFont(f);
    v->addWidget(head);
    auto* nameLabel = new QLabel(s[Txt::onbFullName], page);
    // The fields start from the form's state, not from the stored member, so edits that are not
    // saved yet reappear when the sheet is opened again.
    auto* name = new QLineEdit(self->state_.name, page);
    name->setObjectName(QStringLiteral("accountName"));
    auto* phoneLabel = new QLabel(s[Txt::phone], page);
    auto* phone = new QLineEdit(self->state_.phone, page);
    phone->setObjectName(QStringLiteral("accountPhone"));
    phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // The guidance under the phone runs to two lines at most, then an ellipsis.
    auto* help = new AutoText(
        controls::labelContent(edit ? teamText(s, QStringLiteral("teamPhoneHelpEdit"),
                                               QStringLiteral("Their app-login username — Done saves it and creates a new login right away"))
                                    : teamText(s, QStringLiteral("teamPhoneHelpNew"), QStringLiteral("This is also their app-login username")),
                               page->font(), sky().ink, 2),
        page);
    help->setObjectName(QStringLiteral("accountPhoneHelp"));
    AutoTextContent helpLook = help->content();
    helpLook.style.color.reset();  // the sheet's text colour, as the theme has it
    help->setContent(helpLook);
    for (QWidget* w : QList<QWidget*>{nameLabel, name, phoneLabel, phone, help}) v->addWidget(w);
    // Typing goes straight into the form's state, so closing the sheet in another way than "Done"
    // keeps the text; the backend is not called by it.
    QObject::connect(name, &QLineEdit::textChanged, page, [self](const QString& t) { if (self) self->setName(t); });
    QObject::connect(phone, &QLineEdit::textChanged, page, [self](const QString& t) { if (self) self->setPhone(t); });
    // Closes the sheet first and then runs the action, so that the action's own dialogs open over
    // the form and not over a sheet that is going away. An empty function just closes.
    const auto closeThen = [page, self](std::function<void(EmployeeFormScreen*)> then) {
      if (NavStack* nav = NavStack::of(page)) nav->pop();
      if (self && then) then(self);
    };
    if (edit) {
      // Enter in the phone field does the same as "Done", for an existing employee only; a new one
      // has no login to change yet.
      QObject::connect(phone, &QLineEdit::returnPressed, page, [closeThen] { closeThen([](auto* f) { f->commitPhoneChange(); }); });
    } else {
      auto* note = new QLabel(teamText(s, QStringLiteral("teamNewLoginNote"),
                                       QStringLiteral("The phone is their app-login username. After saving you'll get a password "
                                                      "to share with them.")),
                              page);
      note->setObjectName(QStringLiteral("accountNote"));
      note->setWordWrap(true);
      v->addWidget(note);
    }
    if (edit) {
      // One button of the sheet: its object name, its text, an optional text colour and the screen
      // method it runs. An empty colour keeps the theme's own.
      struct Act {
        QString name, text;
        QString color;
        std::function<void(EmployeeFormScreen*)> run;
      };
      const QList<Act> acts{
          {QStringLiteral("accountShowLogin"), teamText(s, QStringLiteral("teamAppLogin"), QStringLiteral("App login")), {},
           [](auto* f) { f->showLogin(); }},
          {QStringLiteral("accountReset"), s[Txt::resetPassword], {}, [](auto* f) { f->resetPassword(); }},
          {QStringLiteral("accountDevices"), s[Txt::loggedInOn], {}, [](auto* f) { f->openDevicesSheet(); }},
          active ? Act{QStringLiteral("accountDeactivate"), s[Txt::deactivate], QStringLiteral("#EF4444"), [](auto* f) { f->deactivate(); }}
                 : Act{QStringLiteral("accountReactivate"), s[Txt::reactivate], QStringLiteral("#16A34A"), [](auto* f) { f->reactivate(); }},
          {QStringLiteral("accountDelete"), s[Txt::deleteEmployee], QStringLiteral("#EF4444"), [](auto* f) { f->deleteForever(); }},
      };
      for (const Act& a : acts) {
        auto* b = new QPushButton(a.text, page);
        b->setObjectName(a.name);
        // Read once while the sheet is built. The steps behind the login and delete buttons test
        // busy again themselves.
        b->setEnabled(!self->state_.busy);
        if (!a.color.isEmpty()) b->setStyleSheet(QStringLiteral("QPushButton{color:%1;}").arg(a.color));
        // A copy, because acts is gone by the time the button is pressed.
        const auto run = a.run;
        QObject::connect(b, &QPushButton::clicked, page, [closeThen, run] { closeThen(run); });
        v->addWidget(b);
      }
    }
    auto* done = new QPushButton(s[Txt::expDone], page);
    done->setObjectName(QStringLiteral("accountDone"));
    QObject::connect(done, &QPushButton::clicked, page, [closeThen, edit] {
      // A new employee's "Done" passes no action: his name and phone wait in the state until the
      // form's "Save" creates the login.
      closeThen(edit ? std::function<void(EmployeeFormScreen*)>([](auto* f) { f->commitPhoneChange(); }) : nullptr);
    });
    v->addWidget(done);
    SheetOptions options;
    options.showDragHandle = true;
    auto sheet = showAppSheet(self, [page] { return page; }, options);
    co_await sheet;
    if (self) self->scheduleRender();
  }
};

ProviderContainer* EmployeeFormScreen::container() const { return container_; }

EmployeeFormScreen::EmployeeFormScreen(ProviderContainer& container, std::optional<db::BusinessMember> member, QWidget* parent)
    : Screen(parent), container_(&container), state_(employeeFormFor(member)) {
  // The widgets are made without most of their texts, colours and checks; the render scheduled at
  // the end fills them. The state was already built from the member, or empty for a new employee.
  setObjectName(QStringLiteral("EmployeeFormScreen"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(16, 12, 16, 12);
  auto* body = new QWidget(this);
  body->setMaximumWidth(720);
  auto* v = new QVBoxLayout(body);
  v->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QHBoxLayout;
  title_ = new QLabel(body);
  title_->setObjectName(QStringLiteral("formTitle"));
  QFont tf = title_->font();
  tf.setBold(true);
  tf.setPointSizeF(tf.pointSizeF() * 1.35);
  title_->setFont(tf);
  bar->addWidget(title_, 1);
  account_ = new QPushButton(body);
  account_->setObjectName(QStringLiteral("formAccount"));
  bar->addWidget(account_);
  v->addLayout(bar);
  tabs_ = new QTabWidget(body);
  tabs_->setObjectName(QStringLiteral("formTabs"));
  const Strings& s = formStrings(container);

  PermHubInputs perm;
  perm.areas = kPermissionAreas();
  // The hub is handed functions instead of the state itself: it asks isOn for a switch and reports
  // a tap through the callbacks, so the state stays the one source for both tabs.
  perm.isOn = [this](const QString& k) { return state_.isOn(k); };
  perm.onToggle = [this](const QString& k, bool on) { togglePerm(k, on); };
  perm.onSelectAll = [this] { setAllPerms(state_, true); scheduleRender(); };
  perm.onClear = [this] { setAllPerms(state_, false); scheduleRender(); };
  perm.onSetArea = [this](const PermArea& a, bool on) { setPermArea(state_, a, on); scheduleRender(); };
  perm.note = s[Txt::selectAllGivesCustomers];
  // The extra blocks are matched by area id; other areas get null and thus no block. The blocks
  // call back into this screen's setters and pickers.
  perm.areaExtras = [this](const QString& id, QWidget* parent) -> QWidget* {
    if (id == u"customers") return scopeBlock(parent);
    if (id == u"wallets") return walletBlock(parent);
    if (id == u"employees") return ownKhataBlock(parent);
    return nullptr;
  };
  // A badge text for the customers area, made from the current state; the other areas have an
  // empty one.
  perm.areaBadge = [this](const QString& id) {
    return id == u"customers" && container_ ? customersBadge(formStrings(*container_), state_) : QString();
  };
  permHub_ = new PermAreaHub(perm, nullptr);
  PermHubInputs appr;
  appr.areas = kApprovalAreas();
  appr.isOn = [this](const QString& k) { return state_.isOn(k); };
  // Approvals go straight to the state, unlike permissions, which may first ask to turn on what
  // they depend on.
  appr.onToggle = [this](const QString& k, bool on) { toggleApproval(k, on); };
  appr.onSelectAll = [this] { setAllApprovals(state_, true); scheduleRender(); };
  appr.onClear = [this] { setAllApprovals(state_, false); scheduleRender(); };
  appr.onSetArea = [this](const PermArea& a, bool on) {
    // Approval keys live in the same perms map as the permissions, so one payload carries both.
    for (const QString& k : a.keys()) state_.perms[k] = on;
    scheduleRender();
  };
  appr.header = teamText(s, QStringLiteral("teamApprovalsHeader"),
                         QStringLiteral("Turn on the actions that should wait for your approval. You get a request in More → "
                                        "Approvals. Most actions apply right away and undo if you reject — but a document is NOT "
                                        "generated until you approve it."));
  apprHub_ = new PermAreaHub(appr, nullptr);
  // The hubs are made without a parent, and setWidget gives each to its scroll area. The order
  // matters: render names tab 0 as permissions and tab 1 as approvals.
  for (PermAreaHub* hub : {permHub_, apprHub_}) {
    auto* scroll = new QScrollArea(tabs_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(hub);
    tabs_->addTab(scroll, QString());
  }
  v->addWidget(tabs_, 1);
  save_ = new QPushButton(body);
  save_->setObjectName(QStringLiteral("formSave"));
  save_->setMinimumHeight(44);
  v->addWidget(save_);
  auto* centre = new QHBoxLayout;
  // Stretches of 1, 100 and 1 give the body nearly the whole width until it reaches its 720 limit;
  // what is left over then goes to both sides, which centres it.
  centre->addStretch(1);
  centre->addWidget(body, 100);
  centre->addStretch(1);
  outer->addLayout(centre, 1);
  connect(save_, &QPushButton::clicked, this, [this] { save(); });
  connect(account_, &QPushButton::clicked, this, [this] { openAccountSheet(); });
  // A language change comes in here and leads to a render, which sets the texts anew. The screen
  // is the context of the listener.
  container.listen(stringsProvider, this, [this](auto&) { scheduleRender(); });
  // Loads the assigned customers, groups and own-khata value before the first render is scheduled,
  // so they are in the state when it runs.
  loadLinked();
  scheduleRender();
}

void EmployeeFormScreen::loadLinked() {
  // A new employee has nothing stored, so his lists stay empty and his own-khata switch stays
  // hidden.
  if (!state_.member || !container_) return;
  AppDb& db = container_->read(dbProvider);
  const QString biz = state_.member->businessId();
  const QString user = state_.member->userId();
  Phase4Queries q(db);
  // The ids are appended to the state's lists, so this is meant to run once, as the constructor
  // does.
  for (const db::PartyAssignment& a : q.assignmentsFor(biz, user)) state_.assignedIds << a.partyId();
  for (const db::MemberTagAssignment& a : q.tagAssignmentsFor(biz, user)) state_.tagIds << a.tagId();
  // The value is read once and not followed. With no linked record, ownKhata stays without a
  // value: render hides the switch, and save leaves the record alone.
  if (const std::optional<db::Employee> e = container_->read(employeeRepoProvider).watchEmployeeOfUser(biz, user)->value()) {
    state_.employee = *e;
    state_.ownKhata = e->showKhata();
  }
}

void EmployeeFormScreen::setName(const QString& name) { state_.name = name; scheduleRender(); }
void EmployeeFormScreen::setPhone(const QString& phone) { state_.phone = phone; scheduleRender(); }
// Going back to "all" does not empty the chosen customers and groups, so changing the mode back
// before saving brings them up again.
void EmployeeFormScreen::setViewMode(const QString& mode) { state_.viewMode = mode; scheduleRender(); }
void EmployeeFormScreen::setWalletScope(const QString& scope) { state_.walletScope = scope; scheduleRender(); }
void EmployeeFormScreen::setOwnKhata(bool on) { state_.ownKhata = on; scheduleRender(); }

// The flag is both the lock the steps test on entry and what render uses to disable the form and
// show the ring, so each step that sets it has to clear it on its failure paths.
void EmployeeFormScreen::setBusy(bool busy) {
  state_.busy = busy;
  scheduleRender();
}

void EmployeeFormScreen::leave() {
  // Set even when nothing is popped below.
  left_ = true;
  NavStack* nav = NavStack::of(this);
  if (!nav) return;
  QWidget* top = nav->top();
  // Pops only when the top page is this screen or holds it. If another page has been opened on
  // top, that page is left alone.
  if (top && (top == this || top->isAncestorOf(this))) nav->pop();
}

// The screen pointer becomes the step's guarded pointer here, and the screen is passed to spawn as
// the context; the name is a label for the task. The other step starters follow the same pattern.
void EmployeeFormScreen::save() { spawn(EmployeeFormSteps::save(this), this, QStringLiteral("employee save")); }
void EmployeeFormScreen::openAccountSheet() {
  spawn(EmployeeFormSteps::accountSheet(this), this, QStringLiteral("employee account"));
}
void EmployeeFormScreen::togglePerm(const QString& key, bool on) {
  // Turning off is written at once and does not look at permissions that depend on this one; the
  // dependency question belongs to turning on.
  if (!on) {
    state_.perms[key] = false;
    scheduleRender();
    return;
  }
  spawn(EmployeeFormSteps::togglePerm(this, key), this, QStringLiteral("permission switch"));
}
void EmployeeFormScreen::toggleApproval(const QString& key, bool on) {
  state_.perms[key] = on;
  scheduleRender();
}
void EmployeeFormScreen::commitPhoneChange() {
  spawn(EmployeeFormSteps::commitPhoneChange(this), this, QStringLiteral("employee phone"));
}
void EmployeeFormScreen::showLogin() { spawn(EmployeeFormSteps::showLogin(this), this, QStringLiteral("employee login")); }
void EmployeeFormScreen::resetPassword() {
  spawn(EmployeeFormSteps::resetPassword(this), this, QStringLiteral("employee reset"));
}
void EmployeeFormScreen::deactivate() { spawn(EmployeeFormSteps::setActive(this, false), this, QStringLiteral("deactivate")); }
void EmployeeFormScreen::reactivate() { spawn(EmployeeFormSteps::setActive(this, true), this, QStringLiteral("reactivate")); }
void EmployeeFormScreen::deleteForever() {
  spawn(EmployeeFormSteps::deleteForever(this), this, QStringLiteral("delete employee"));
}
void EmployeeFormScreen::openDevicesSheet() { spawn(EmployeeFormSteps::devices(this), this, QStringLiteral("devices")); }
void EmployeeFormScreen::pickAssigned() { spawn(EmployeeFormSteps::pickAssigned(this), this, QStringLiteral("pick customers")); }
// The flag false picks the groups, true in pickWalletIds the accounts; both share one sheet and
// one step.
void EmployeeFormScreen::pickTags() { spawn(EmployeeFormSteps::pickTicks(this, false), this, QStringLiteral("pick groups")); }
void EmployeeFormScreen::pickWalletIds() {
  spawn(EmployeeFormSteps::pickTicks(this, true), this, QStringLiteral("pick wallets"));
}

// Copies the state into the widgets and can run any number of times. It sets checks without
// emitting clicked, so the handlers on the scope blocks do not fire from here.
void EmployeeFormScreen::render() {
  if (!container_) return;
  const Strings& s = formStrings(*container_);
  const SkyTokens& t = sky();
  QPalette p = palette();
  p.setColor(QPalette::Window, t.canvas);
  p.setColor(QPalette::WindowText, t.ink);
  setPalette(p);
  setAutoFillBackground(true);
  const QString name = state_.name.trimmed();
  // An existing employee's form is titled with the name as it is being typed, or with the general
  // employees text while the name is blank. A new one keeps the "add" title even after a name is
  // entered.
  title_->setText(state_.isEdit() ? (name.isEmpty() ? s[Txt::employees] : name) : s[Txt::addEmployee]);
  account_->setText(s[Txt::account]);
  account_->setEnabled(!state_.busy);
  tabs_->setTabText(0, s[Txt::permissions]);
  tabs_->setTabText(1, s[Txt::approvals]);
  // With the tabs disabled, permissions and scopes cannot be changed there while a step is working
  // with them.
  tabs_->setEnabled(!state_.busy);
  save_->setEnabled(!state_.busy);
  // The text is taken away while busy because the ring is shown on the button in its place.
  save_->setText(state_.busy ? QString() : s[Txt::save]);
  showButtonRing(save_, state_.busy, Qt::white);
  save_->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:14px;font-weight:700;}"
                                      "QPushButton:disabled{background:%2;}")
                           .arg(t.brand.name(), t.muted.name()));
  // Customer scope.
  if (auto* head = findChild<QLabel*>(QStringLiteral("scopeHeading"))) head->setText(s[Txt::whichCustomersCanSee]);
  // Any mode other than "assigned" is shown as "all", the same test that save uses for the rows it
  // stores.
  const bool assigned = state_.viewMode == u"assigned";
  // The scope blocks are built by the hub through areaExtras, so each lookup here tolerates that
  // its widget does not exist.
  if (auto* r = findChild<QRadioButton*>(QStringLiteral("scopeAll"))) {
    r->setText(s[Txt::empAllCustomers]);
    r->setChecked(!assigned);
  }
  if (auto* r = findChild<QRadioButton*>(QStringLiteral("scopeAssigned"))) {
    r->setText(s[Txt::assignedOnly]);
    r->setChecked(assigned);
  }
  // The line under the title is the number of picked customers, 0 included. Hiding the row does
  // not change the picked ids.
  if (auto* b = findChild<QPushButton*>(QStringLiteral("scopeCustomersRow"))) {
    fillScopePickRow(b, s[Txt::assignedCustomers], QString::number(state_.assignedIds.size()));
    b->setVisible(assigned);
  }
  if (auto* b = findChild<QPushButton*>(QStringLiteral("scopeGroupsRow"))) {
    fillScopePickRow(b, s[Txt::toolbarGroups], QString::number(state_.tagIds.size()));
    b->setVisible(assigned);
  }
  // Wallet scope.
  const bool picked = state_.walletScope == u"picked";
  if (auto* head = findChild<QLabel*>(QStringLiteral("walletHeading")))
    head->setText(teamText(s, QStringLiteral("walScopeTitle"), QStringLiteral("Which accounts can he see?")));
  if (auto* r = findChild<QRadioButton*>(QStringLiteral("walletAll"))) {
    r->setText(teamText(s, QStringLiteral("walScopeAll"), QStringLiteral("All accounts")));
    r->setChecked(!picked);
  }
  if (auto* r = findChild<QRadioButton*>(QStringLiteral("walletPicked"))) {
    r->setText(teamText(s, QStringLiteral("walScopePicked"), QStringLiteral("Only the ones I pick")));
    r->setChecked(picked);
  }
  if (auto* b = findChild<QPushButton*>(QStringLiteral("walletPickRow"))) {
    // Zero is put into words instead of a number, since an empty pick has an effect of its own: he
    // sees no accounts. Three picked accounts show "3".
    const QString n = state_.walletIds.isEmpty()
                          ? teamText(s, QStringLiteral("walScopeNone"), QStringLiteral("None picked — he sees no accounts"))
                          : QString::number(state_.walletIds.size());
    fillScopePickRow(b, teamText(s, QStringLiteral("walScopePick"), QStringLiteral("Accounts he can see")), n);
    b->setVisible(picked);
  }
  if (auto* l = findChild<QLabel*>(QStringLiteral("walletSub"))) {
    l->setText(teamText(s, QStringLiteral("walScopeSub"),
                        QStringLiteral("He only sees these in Cash & Bank and in the Day Book, and the day total is theirs alone.")));
    QPalette grey = l->palette();
    grey.setColor(QPalette::WindowText, t.muted);
    l->setPalette(grey);
    l->setVisible(picked);
  }
  if (auto* box = findChild<QCheckBox*>(QStringLiteral("ownKhata"))) {
    box->setAccessibleName(teamText(s, QStringLiteral("empShowKhata"), QStringLiteral("He can see his own khata")));
    // A missing value shows as off, but the block is hidden in that case, so the false is not seen
    // and not saved.
    box->setChecked(state_.ownKhata.value_or(false));
  }
  if (auto* l = findChild<QLabel*>(QStringLiteral("ownKhataTitle")))
    l->setText(teamText(s, QStringLiteral("empShowKhata"), QStringLiteral("He can see his own khata")));
  if (auto* l = findChild<QLabel*>(QStringLiteral("ownKhataSub"))) {
    l->setText(teamText(s, QStringLiteral("empShowKhataSub"), QStringLiteral("Only if he has a login. He can look, never change.")));
    QPalette grey = l->palette();
    grey.setColor(QPalette::WindowText, t.muted);
    l->setPalette(grey);
  }
  // Shown once there is a value to edit, which comes from a linked employee record.
  if (auto* block = findChild<QWidget*>(QStringLiteral("ownKhataBlock"))) block->setVisible(state_.ownKhata.has_value());
  permHub_->setTexts(s[Txt::selectAllGivesCustomers],
                     QString());
  apprHub_->setTexts(QString(), teamText(s, QStringLiteral("teamApprovalsHeader"), QString()));
  // Refreshed after the texts are set and with the language of the same strings, so both hubs
  // match the rest of the form.
  permHub_->refresh(s.language(), s);
  apprHub_->refresh(s.language(), s);
}

// Ties the route's screen name to a factory; the member passed along with the route decides
// between editing and adding.
void registerEmployeeFormScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("EmployeeFormScreen"),
                 [](const RouteMatch& match, ProviderContainer& c, QWidget* parent) -> QWidget* {
                   std::optional<db::BusinessMember> member;
                   // The extra is looked up under "extra" first and under "x" when that is
                   // missing.
                   QVariant extra = match.args.raw(QStringLiteral("extra"));
                   if (!extra.isValid()) extra = match.args.raw(QStringLiteral("x"));
                   // An extra of another type, or none at all, leaves the member empty, and the
                   // form then opens for a new employee.
                   if (extra.canConvert<TeamMemberExtra>()) member = extra.value<TeamMemberExtra>().member;
                   return new EmployeeFormScreen(c, member, parent);
                 });
}

}  // namespace qirvane
