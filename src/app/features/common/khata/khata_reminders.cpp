/*
 * Sends payment reminders to customers who owe on their khatas, either to many at once or to one.
 * Khatas are sorted into due buckets, collapsed to one candidate per customer, narrowed by an
 * optional audience sheet, priced from the customer's whole summary and shown in a review sheet.
 * Sending then recomputes the amounts inside one transaction, releases the pushes after the commit
 * and asks for a sync. The single-customer path skips both sheets and turns a result code into a
 * snack. Because the sheets suspend the coroutine, the bulk path holds its widget and container
 * through QPointer and tests them again after a wait.
 */
#include "features/common/khata/khata_reminders.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/db/app_db.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/reminder_repo.h"
#include "core/repos/repo_base.h"
#include "core/responsive/app_sheet.h"
#include "core/sync/sync_providers.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/util/log.h"
#include "core/sync/request_sync.h"
#include "core/db/queries/phase1_queries.h"
#include "core/theme/icons.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/list_sheet_keys.h"
#include "features/common/people/customer_login.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "features/common/khata/khata_sheets.h"

namespace qirvane {

using namespace controls;

// Compares calendar dates, not times, so a due time earlier today still counts as today. The day
// count is positive once the due date has passed: due on the 10th and now the 13th gives 3,
// "late". Due on the 20th gives -7, still "soon", while the 21st gives -8 and falls to "due". A
// khata with no balance or no due date is "due" as well, so that bucket means "nothing pressing"
// rather than "due now".
QString khataDueBucket(const KhataBoardItem& item, const QDateTime& now) {
  if (item.khata.balancePaisa() <= 0 || !item.effectiveDue) return QStringLiteral("due");
  const qint64 days = item.effectiveDue->date().daysTo(now.date());
  if (days > 0) return QStringLiteral("late");
  if (days == 0) return QStringLiteral("today");
  if (days >= -7) return QStringLiteral("soon");
  return QStringLiteral("due");
}

// Orders the buckets by urgency so that a customer's several khatas can be reduced to the most
// pressing one. A string that is not one of the three named here ranks 0, the same as "due".
int dueBucketRank(const QString& bucket) {
  if (bucket == u"late") return 3;
  if (bucket == u"today") return 2;
  if (bucket == u"soon") return 1;
  return 0;
}

// The bucket picks the wording and the amount is filled into its "{amt}" slot. The title does not
// depend on the bucket. "due" and unknown buckets share the pending text.
ReminderText khataReminderMsg(const Strings& s, const QString& bucket, qint64 amountPaisa, const QString& currency) {
  const Txt t = bucket == u"late" ? Txt::reminderOverdue : bucket == u"today" ? Txt::reminderDueToday
              : bucket == u"soon" ? Txt::reminderUpcoming : Txt::reminderPending;
  return {fill(s[t], {{QStringLiteral("{amt}"), formatPaisa(amountPaisa, currency)}}), keyedText(s, "remindNotifTitle", "Reminders")};
}

// Gives one candidate per customer, in the order customers first appear, carrying the most urgent
// bucket among their khatas that have a balance. A customer with a "soon" khata followed by a
// "late" one keeps the first position but becomes "late", and so is not counted under "soon".
// Settled khatas are skipped before the bucket is worked out, so a customer with nothing but
// settled khatas is no candidate.
QList<RemindCandidate> remindCandidates(const QList<KhataBoardItem>& items, const QDateTime& now) {
  QList<RemindCandidate> out;
  // Maps a party id to its index in the result. An index stays valid when appending makes the list
  // reallocate, which a pointer to an element would not.
  QHash<QString, int> at;
  for (const KhataBoardItem& item : items) {
    if (item.khata.balancePaisa() <= 0) continue;
    const QString bucket = khataDueBucket(item, now);
    const int rank = dueBucketRank(bucket);
    const auto it = at.constFind(item.party.id());
    if (it == at.cend()) {
      at.insert(item.party.id(), int(out.size()));
      out.append({bucket, item.party, rank});
    } else if (rank > out[*it].rank) {
      // Bucket and rank must change together, since later khatas are compared against the stored
      // rank. An equal rank changes nothing.
      out[*it].bucket = bucket;
      out[*it].rank = rank;
    }
  }
  return out;
}

// Asks for the most pressing figure: what is overdue, else the next amount due, else the whole
// balance. With nothing overdue, 5000 due next and a balance of 20000, the result is 5000. A
// balance below 1 gives no amount even if the overdue figure is positive, so a customer who is
// settled overall is not asked to pay.
std::optional<qint64> reminderAmount(const CustomerHomeSummary& s) {
  const qint64 amount = s.overduePaisa > 0 ? s.overduePaisa : s.nextDuePaisa > 0 ? s.nextDuePaisa : s.balancePaisa;
  if (amount < 1 || s.balancePaisa < 1) return std::nullopt;
  return amount;
}

namespace {

// A linked user id that is absent and one that is empty both count as having no login.
bool hasLogin(const db::Party& p) { return p.linkedUserId() && !p.linkedUserId()->isEmpty(); }

// One customer ready to be reminded, as shown in the review. The bucket is kept next to the
// finished message because the text is built again with a fresh amount when the reminders are
// sent.
struct Prepared {
  qint64 amount = 0;
  BlastItem item;
  QString bucket;
};

// Labels wrap by default; callers that need a single line, such as names and badges, switch
// wrapping off afterwards.
QLabel* text(const QString& t, qreal size, int weight, QWidget* parent) {
  auto* l = new QLabel(t, parent);
  l->setFont(fontPx(size, weight));
  l->setWordWrap(true);
  return l;
}

// The pixmap is requested at the parent's device pixel ratio, while the label's fixed size stays
// in logical pixels, so the layout is the same on dense screens.
QLabel* remindIcon(const QString& name, int size, const QColor& color, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setObjectName(QStringLiteral("icon:") + name);
  l->setPixmap(IconRegistry::pixmap(name, size, color, parent->devicePixelRatioF()));
  l->setFixedSize(size, size);
  return l;
}

// A sheet's header: the bell and the title.
QHBoxLayout* remindHeader(const QString& title, QWidget* parent) {
  auto* row = new QHBoxLayout;
  row->setSpacing(10);
  row->addWidget(remindIcon(QStringLiteral("round/notifications"), 22, sky().primary, parent));
  row->addWidget(text(title, 17, 800, parent), 1);
  return row;
}

}  // namespace

// Returns the chosen bucket key, or "all", and nothing when the sheet is dismissed. The candidates
// are captured by value, so the builder does not depend on the caller's list.
QCoro::Task<std::optional<QString>> pickAudience(QWidget* context, QList<RemindCandidate> candidates) {
  SheetBuilder build = [candidates]() -> QWidget* {
    const Strings& s = currentStrings();
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("remindAudience"));
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(16, 16, 16, 16);
    col->addLayout(remindHeader(s[Txt::remindWho], content));
    auto count = [&](const QString& b) {
      int n = 0;
      for (const auto& c : candidates) n += c.bucket == b;
      return n;
    };
    // The "all" count also includes customers in the "due" bucket, who have no row of their own.
    // With 2 late, 1 soon and 2 due, the sheet offers "all" with 5, "late" with 2 and "soon" with
    // 1, so the rows need not add up to the total.
    const QList<std::tuple<QString, QString, QString, int>> options{
        {QStringLiteral("all"), s[Txt::everyoneWhoOwes], QStringLiteral("outlined/group"), int(candidates.size())},
        {QStringLiteral("late"), QStringLiteral("Late"), QStringLiteral("outlined/error"), count(QStringLiteral("late"))},
        {QStringLiteral("today"), s[Txt::dueToday], QStringLiteral("outlined/today"), count(QStringLiteral("today"))},
        {QStringLiteral("soon"), s[Txt::dueSoon7], QStringLiteral("outlined/event"), count(QStringLiteral("soon"))}};
    const SkyTokens& t = sky();
    for (const auto& [key, label, icon, n] : options) {
      // An empty bucket is left out, since choosing it would select nobody. The "all" row stays in
      // any case.
      if (key != u"all" && n < 1) continue;
      // A row: the option's icon, its label and a small badge with its count.
      auto* b = new QPushButton(content);
      b->setObjectName(QStringLiteral("audience:") + key);
      b->setProperty("qirvaneButton", QStringLiteral("text"));
      b->setMinimumHeight(48);
      auto* bl = new QHBoxLayout(b);
      bl->setContentsMargins(8, 0, 8, 0);
      bl->setSpacing(12);
      bl->addWidget(remindIcon(icon, 22, t.muted, b));
      QLabel* name = text(label, 15, 600, b);
      name->setWordWrap(false);
      bl->addWidget(name, 1);
      QLabel* badge = text(QString::number(n), 12, 800, b);
      badge->setObjectName(QStringLiteral("audienceCount"));
      badge->setWordWrap(false);
      badge->setAlignment(Qt::AlignCenter);
      badge->setMinimumWidth(26);
      badge->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 10px; padding: 2px 8px; }")
                               .arg(t.primary.name(), withAlpha(t.primary, 0.12).name(QColor::HexArgb)));
      bl->addWidget(badge);
      // The labels lie on top of the button and would otherwise take the mouse events; letting
      // these pass through makes the whole row clickable.
      for (QLabel* l : b->findChildren<QLabel*>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
      // A copy for the click handler, which runs after this builder and its list of options are
      // gone.
      const QString k = key;
      QObject::connect(b, &QPushButton::clicked, content, [content, k] {
        if (NavStack* st = NavStack::of(content)) st->pop(QVariant(k));
      });
      col->addWidget(b);
    }
    col->addStretch(1);
    // Looks the rows up at the time of the call instead of storing pointers. The name prefix is
    // what marks a button as a choice, so a new row needs it to be reachable through the list
    // keys.
    const auto rows = [content] {
      QList<QWidget*> out;
      for (QPushButton* b : content->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
        if (b->objectName().startsWith(QLatin1String("audience:"))) out << b;
      return out;
    };
    // A row index out of range yields a null pointer from value(), the cast keeps it null, and no
    // click happens.
    new ListSheetKeys(content, nullptr, rows, [rows](int row) {
      if (auto* b = qobject_cast<QPushButton*>(rows().value(row))) b->click();
    });
    return content;
  };
  SheetOptions options;
  options.intent = SheetIntent::picker;
  options.showDragHandle = true;
  auto shown = showAppSheet(context, build, options);
  const NavResult r = co_await shown;
  // A dismissed sheet is kept apart from a choice, so the caller stops instead of falling back to
  // "all".
  if (r.cancelled || !r.value) co_return std::nullopt;
  co_return r.value->toString();
}

namespace {

// What the review sheet ended with: send, nothing, or a login to make for one customer.
struct ReviewOutcome {
  bool send = false;
  std::optional<db::Party> createLogin;
};

// The sheet's result is told apart by its type: a bool from Cancel or Send, a string "login:" plus
// a party id from a create-login button. Dismissing the sheet gives the default outcome, which
// sends nothing. The lists are taken by value because noLogin is searched again after the wait.
QCoro::Task<ReviewOutcome> reviewSheet(QWidget* context, QList<Prepared> ready, QList<db::Party> noLogin, QString currency) {
  SheetBuilder build = [ready, noLogin, currency]() -> QWidget* {
    const Strings& s = currentStrings();
    const SkyTokens& t = sky();
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("remindReview"));
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(16, 16, 16, 16);
    col->addLayout(remindHeader(s[Txt::remindAll], content));
    // Created without a parent; the scroll area takes ownership when it is set as its widget.
    auto* body = new QWidget;
    auto* bl = new QVBoxLayout(body);
    if (!ready.isEmpty()) {
      bl->addWidget(text((s[Txt::willBeReminded] + QStringLiteral(" (") + QString::number(ready.size()) + u')').toUpper(), 12, 800, body));
      for (const Prepared& p : ready) {
        auto* row = new QHBoxLayout;
        row->addWidget(remindIcon(QStringLiteral("round/check"), 18, money().positive, body));
        QLabel* name = text(p.item.party.name(), 14, 600, body);
        name->setWordWrap(false);
        name->setMinimumWidth(40);
        // With the Ignored policy a long name does not widen the row. It is squeezed, down to 40
        // pixels, so the amount beside it stays in view.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(name, 1);
        row->addWidget(text(formatPaisa(p.amount, currency), 14, 700, body));
        bl->addLayout(row);
      }
    }
    if (!noLogin.isEmpty()) {
      bl->addWidget(text((s[Txt::noAppLogin] + QStringLiteral(" (") + QString::number(noLogin.size()) + u')').toUpper(), 12, 800, body));
      auto* info = new QFrame(body);
      info->setObjectName(QStringLiteral("noLoginInfo"));
      info->setStyleSheet(QStringLiteral("#noLoginInfo { background: %1; border-radius: 10px; }")
                              .arg(withAlpha(t.primary, 0.08).name(QColor::HexArgb)));
      auto* il = new QHBoxLayout(info);
      il->setContentsMargins(10, 8, 10, 8);
      il->setSpacing(8);
      il->addWidget(remindIcon(QStringLiteral("round/info"), 18, t.primary, info), 0, Qt::AlignTop);
      il->addWidget(text(s[Txt::noAppLoginHelp], 13, 500, info), 1);
      bl->addWidget(info);
      for (const db::Party& p : noLogin) {
        auto* row = new QHBoxLayout;
        row->addWidget(remindIcon(QStringLiteral("outlined/person_off"), 18, t.muted, body));
        QLabel* name = text(p.name(), 14, 500, body);
        name->setWordWrap(false);
        name->setMinimumWidth(40);
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(name, 1);
        auto* create = new QPushButton(s[Txt::createAppLogin], body);
        create->setObjectName(QStringLiteral("createLogin:") + p.id());
        create->setProperty("qirvaneButton", QStringLiteral("text"));
        // Nothing is sent: the sheet closes and the login is made for this customer.
        const QString pid = p.id();
        QObject::connect(create, &QPushButton::clicked, content, [content, pid] {
          if (NavStack* st = NavStack::of(content)) st->pop(QVariant(QStringLiteral("login:") + pid));
        });
        row->addWidget(create);
        bl->addLayout(row);
      }
    }
    bl->addStretch(1);
    auto* area = new QScrollArea(content);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(body);
    col->addWidget(area, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), content);
    cancel->setProperty("qirvaneButton", QStringLiteral("text"));
    auto* send = new QPushButton(s[Txt::send] + QStringLiteral(" (") + QString::number(ready.size()) + u')', content);
    send->setObjectName(QStringLiteral("remindSend"));
    send->setProperty("qirvaneButton", QStringLiteral("filled"));
    // The sheet can open with no one to remind, just to offer logins, and then there is nothing to
    // send.
    send->setEnabled(!ready.isEmpty());
    QObject::connect(cancel, &QPushButton::clicked, content, [content] {
      if (NavStack* st = NavStack::of(content)) st->pop(QVariant(false));
    });
    QObject::connect(send, &QPushButton::clicked, content, [content] {
      if (NavStack* st = NavStack::of(content)) st->pop(QVariant(true));
    });
    buttons->addWidget(cancel);
    buttons->addWidget(send);
    col->addLayout(buttons);
    return content;
  };
  SheetOptions options;
  options.intent = SheetIntent::form;
  options.showDragHandle = true;
  options.maxHeight = 0.85;
  auto shown = showAppSheet(context, build, options);
  const NavResult r = co_await shown;
  ReviewOutcome out;
  if (r.cancelled || !r.value) co_return out;
  // The type must be tested before toBool(), because a login string would otherwise be read as an
  // answer to Send.
  if (r.value->typeId() == QMetaType::QString) {
    // Drops the six characters of "login:", so "login:p7" becomes "p7". An id not found in the
    // list leaves the outcome empty, and nothing follows.
    const QString pid = r.value->toString().mid(6);
    for (const db::Party& p : noLogin)
      if (p.id() == pid) out.createLogin = p;
    co_return out;
  }
  out.send = r.value->toBool();
  co_return out;
}

// Makes an app login for one customer with the first of the customer's phones (the
// customer's page opens instead when there is none).
QCoro::Task<> createLoginNow(QPointer<QWidget> ctx, QPointer<ProviderContainer> c, db::Party party) {
  if (!ctx || !c) co_return;
  const QList<db::PartyPhone> phones = Phase1Queries(c->read(dbProvider)).phonesOfParty(party.id());
  auto creating = createCustomerLogin(ctx, *c, party, phones.isEmpty() ? QString() : phones.first().phone());
  co_await creating;
}

}  // namespace

// Runs in stages: candidates, optional audience, split by login, review, send. Leaving either
// sheet without a choice ends it with nothing sent. Choosing to create a login also ends it, so
// the other customers in the review are not reminded in that run.
QCoro::Task<> remindKhataOwners(QWidget* context, ProviderContainer& container, QString businessId, QString currency,
                                QList<KhataBoardItem> items, bool askAudience) {
  // The widget or the container may be destroyed while a sheet is open. These guarded pointers
  // become null in that case and are what the code after a wait must use, not the raw parameters.
  QPointer<QWidget> ctx(context);
  QPointer<ProviderContainer> c(&container);
  const Strings& s = currentStrings();
  const QList<RemindCandidate> candidates = remindCandidates(items, Clock::current().now());
  if (candidates.isEmpty()) {
    showSnack(context, s[Txt::noCustomersWithLogin]);
    co_return;
  }
  QString choice = QStringLiteral("all");
  if (askAudience) {
    auto picked = pickAudience(context, candidates);
    const std::optional<QString> key = co_await picked;
    if (!key || !ctx || !c) co_return;
    choice = *key;
  }
  QList<Prepared> ready;
  QList<db::Party> noLogin;
  CustomerHomeQueries q(c->read(dbProvider));
  for (const RemindCandidate& cand : candidates) {
    // Compares the customer's most urgent bucket, so someone with both a late and a soon khata is
    // reached through "late" and not through "soon".
    if (choice != u"all" && cand.bucket != choice) continue;
    if (!hasLogin(cand.party)) {
      noLogin << cand.party;
      continue;
    }
    // The amount comes from the customer's summary, not from the khatas passed in. A customer can
    // therefore have an open khata in the list and still be dropped here.
    const auto amount = reminderAmount(q.watchCustomerHomeSummary(cand.party.id())->value());
    if (!amount) continue;  // owes nothing overall: no reminder
    const ReminderText t = khataReminderMsg(s, cand.bucket, *amount, currency);
    ready.append({*amount, BlastItem{t.body, cand.party, t.title}, cand.bucket});
  }
  if (!ctx || !c) co_return;
  // Customers without a login are reason enough to open the review, since it is where a login can
  // be made for them.
  if (ready.isEmpty() && noLogin.isEmpty()) {
    showSnack(ctx, s[Txt::noCustomersWithLogin]);
    co_return;
  }
  auto reviewed = reviewSheet(ctx, ready, noLogin, currency);
  const ReviewOutcome outcome = co_await reviewed;
  // Handled before the send check because a login outcome leaves send false and would otherwise
  // end there.
  if (outcome.createLogin) {
    auto creating = createLoginNow(ctx, c, *outcome.createLogin);
    co_await creating;
    co_return;
  }
  if (!outcome.send || !ctx || !c || ready.isEmpty()) co_return;
  int sent = 0;
  ReminderRepo& repo = c->read(reminderRepoProvider);
  // Filled during the write and handed on after it. If the transaction throws, the function
  // returns from the catch and this list is dropped with it, so no push announces a reminder that
  // was rolled back.
  QList<ReminderRepo::HeldPush> pushes;
  try {
    // The amounts as they stand when the reminders go, read in the same write: a payment
    // that arrived while the review was open is not asked for again, and a customer who
    // now owes nothing is not reminded. A customer gone meanwhile is left to the send,
    // which says so. The pushes wait until the write has committed.
    AppDb& db = c->read(dbProvider);
    sent = db.transaction([&] {
      QList<BlastItem> out;
      Phase1Queries parties(db);
      CustomerHomeQueries owed(db);
      for (const Prepared& p : ready) {
        const auto party = parties.getParty(p.item.party.id());
        if (!party || party->deletedAt()) {
          out << p.item;
          continue;
        }
        const auto amount = reminderAmount(owed.watchCustomerHomeSummary(p.item.party.id())->value());
        if (!amount) continue;
        // The amount is fresh, but the bucket is the one from before the review, so the wording
        // keeps to what was chosen even if midnight has passed meanwhile.
        const ReminderText t = khataReminderMsg(s, p.bucket, *amount, currency);
        out << BlastItem{t.body, p.item.party, t.title};
      }
      // When every customer has settled in the meantime, the repo is not called, and the count of
      // 0 leads to the "none sent" message below.
      return out.isEmpty() ? 0 : repo.blastEach(businessId, out, &pushes);
    });
  } catch (const std::exception& e) {
    // Every customer went while the review was open: said in the row-gone words.
    const auto* refusal = dynamic_cast<const AppError*>(&e);
    if (refusal && refusal->code() == QLatin1String(kRowGoneCode)) {
      showFailure(ctx, e, QStringLiteral("reminders"));
      co_return;
    }
    logLine("khatas", QString::fromUtf8(e.what()));
    // Nothing was sent: the user is told so rather than "sent: 0".
    if (ctx) {
      SnackOptions o;
      o.error = true;
      showSnack(ctx, s[Txt::somethingWentWrong], o);
    }
    co_return;
  }
  repo.sendPushes(pushes);
  if (sent == 0) {
    // Each customer was reminded lately, turned reminders off, lost his login or owes
    // nothing now: nothing went, and the words do not count it as sent.
    if (ctx)
      showSnack(ctx, keyedText(s, "remindersNoneSent",
                               "No reminder was sent: these customers were reminded lately, turned reminders off, have no "
                               "app login now, or owe nothing."));
    co_return;
  }
  // Reached after at least one reminder was written; the earlier exits leave without asking for a
  // sync.
  requestSync(*c, c);
  if (ctx) showSnack(ctx, s[Txt::remindersSent] + u' ' + QString::number(sent));
}

// The checks run in a fixed order and the first that fails names the result: login, then cooldown,
// then amount. A customer who is still in the cooldown and also owes nothing is reported as
// Cooldown. The amount covers the whole customer, while the wording follows this khata's due date
// alone. Exceptions are left to the caller.
RemindOneResult remindOneNow(ProviderContainer& c, const KhataBoardItem& item, const QString& currency, const QDateTime& now) {
  if (!hasLogin(item.party)) return RemindOneResult::NoLogin;
  ReminderRepo& repo = c.read(reminderRepoProvider);
  if (const auto left = repo.reminderCooldownLeft(item.party.id()); left && left->count() > 0) return RemindOneResult::Cooldown;
  const auto amount = reminderAmount(CustomerHomeQueries(c.read(dbProvider)).watchCustomerHomeSummary(item.party.id())->value());
  if (!amount) return RemindOneResult::NothingOwed;
  const ReminderText t = khataReminderMsg(currentStrings(), khataDueBucket(item, now), *amount, currency);
  const int n = repo.blast(t.body, item.khata.businessId(), {item.party}, t.title);
  // With a login and no pause left, only the customer's alert settings refuse it.
  return n >= 1 ? RemindOneResult::Sent : RemindOneResult::AlertsOff;
}

// Nothing in this body waits, so the container reference is used directly; adding a co_await would
// call for the same guards as in remindKhataOwners.
QCoro::Task<> remindOne(QWidget* outer, ProviderContainer& container, KhataBoardItem item) {
  QPointer<QWidget> ctx(outer);
  const Strings& s = currentStrings();
  // Stays in use when the list of businesses has no value yet or does not contain this khata's
  // business.
  QString currency = QStringLiteral("PKR");
  if (auto& cell = container.read(businessesProvider); cell.value().hasValue())
    for (const auto& b : cell.value().value())
      if (b.id() == item.khata.businessId()) currency = b.currency();
  RemindOneResult r = RemindOneResult::NoBusiness;
  try {
    r = remindOneNow(container, item, currency, Clock::current().now());
  } catch (const std::exception& e) {
    // Nothing was sent: the shopkeeper is told, not left waiting for a snack.
    if (ctx) showFailure(ctx, e, QStringLiteral("khata reminder"));
    else logLine("khatas", QString::fromUtf8(e.what()));
    co_return;
  }
  // Comes before the widget test because the reminder is already written and has to be synced even
  // if the screen is gone.
  if (r == RemindOneResult::Sent) requestSync(container, &container);
  if (!ctx) co_return;
  switch (r) {
    case RemindOneResult::Sent: showSnack(ctx, s[Txt::reminderSent]); break;
    case RemindOneResult::NoLogin: {
      SnackOptions o;
      o.actionLabel = s[Txt::createAppLogin];
      // Logins are made on the customer's own screen.
      o.onAction = [partyId = item.party.id()] { AppRouter::instance().pushLocation(QStringLiteral("/customer/") + partyId); };
      showSnack(ctx, s[Txt::noAppLoginYet], o);
      break;
    }
    case RemindOneResult::Cooldown: {
      // Read again for the message, as the result code does not carry the time left. If the pause
      // has run out in between and no value comes back, zero is shown.
      const auto left = container.read(reminderRepoProvider).reminderCooldownLeft(item.party.id());
      showSnack(ctx, s[Txt::remindAgainIn] + u' ' + ReminderRepo::formatCooldown(left.value_or(std::chrono::seconds(0))));
      break;
    }
    case RemindOneResult::AlertsOff: showSnack(ctx, s[Txt::customerTurnedOffReminders]); break;
    case RemindOneResult::NothingOwed: showSnack(ctx, s[Txt::customerOwesNothing]); break;
    case RemindOneResult::NoBusiness: break;
  }
  co_return;
}

}  // namespace qirvane
