/*
 * Turns khatas that still owe money into reminder messages, for many customers at once or for a
 * single one. Both paths share the same rules: the due date gives a bucket, the bucket picks the
 * wording, and the customer's home summary gives the amount. The bulk path folds the khatas into
 * one candidate per party, may ask which audience to remind, and sends only after a review sheet
 * is confirmed. The single path sends straight away and reports the outcome in a snack bar. The
 * bulk path waits on sheets, so it holds the widget and the container through QPointer and checks
 * them again after each wait.
 */
#include "features/common/khata_reminders.h"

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
#include "core/responsive/app_sheet.h"
#include "core/sync/sync_providers.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/util/log.h"
#include "core/sync/request_sync.h"
#include "features/common/control_support.h"
#include "features/common/snack_bar.h"
#include "features/common/khata_sheets.h"

namespace qirvane {

using namespace controls;

// Counts calendar days from the due date to now, so the time of day plays no part. Due on the
// 10th: seen on the 12th it is 2 days, "late"; on the 3rd it is -7, still "soon"; on the 2nd it is
// -8, plain "due".
QString khataDueBucket(const KhataBoardItem& item, const QDateTime& now) {
  // With nothing owed or no due date the khata can't be late, so it gets the fallback bucket. This
  // test also guards the dereference of effectiveDue below.
  if (item.khata.balancePaisa() <= 0 || !item.effectiveDue) return QStringLiteral("due");
  const qint64 days = item.effectiveDue->date().daysTo(now.date());
  if (days > 0) return QStringLiteral("late");
  if (days == 0) return QStringLiteral("today");
  if (days >= -7) return QStringLiteral("soon");
  return QStringLiteral("due");
}

// A higher rank is more urgent. "due" and any unknown text rank 0, so they never displace another
// bucket in remindCandidates.
int dueBucketRank(const QString& bucket) {
  if (bucket == u"late") return 3;
  if (bucket == u"today") return 2;
  if (bucket == u"soon") return 1;
  return 0;
}

// A bucket that is not late, today or soon gets the pending wording. The result holds the body
// first and the title second.
ReminderText khataReminderMsg(const Strings& s, const QString& bucket, qint64 amountPaisa, const QString& currency) {
  const Txt t = bucket == u"late" ? Txt::reminderOverdue : bucket == u"today" ? Txt::reminderDueToday
              : bucket == u"soon" ? Txt::reminderUpcoming : Txt::reminderPending;
  return {fill(s[t], {{QStringLiteral("{amt}"), formatPaisa(amountPaisa, currency)}}), keyedText(s, "remindNotifTitle", "Reminders")};
}

// Gives one entry per party, in the order the parties first appear, with the most urgent bucket
// among their khatas. A party with khatas "soon", "late" and "today" keeps the place of the first
// one and ends as "late".
QList<RemindCandidate> remindCandidates(const QList<KhataBoardItem>& items, const QDateTime& now) {
  QList<RemindCandidate> out;
  QHash<QString, int> at;
  for (const KhataBoardItem& item : items) {
    // Khatas with a balance of zero or less don't count, so a party that has only such khatas is
    // no candidate at all.
    if (item.khata.balancePaisa() <= 0) continue;
    const QString bucket = khataDueBucket(item, now);
    const int rank = dueBucketRank(bucket);
    const auto it = at.constFind(item.party.id());
    if (it == at.cend()) {
      // The size before the append is the index the new entry will have, so this line must come
      // before the append.
      at.insert(item.party.id(), int(out.size()));
      out.append({bucket, item.party, rank});
    } else if (rank > out[*it].rank) {
      out[*it].bucket = bucket;
      out[*it].rank = rank;
    }
  }
  return out;
}

// Takes the overdue sum first, then the next due one, then the whole balance. With overdue 0, next
// due 50000 and balance 120000 the result is 50000. If the balance as a whole is below 1 there is
// no amount, even when the overdue sum is positive.
std::optional<qint64> reminderAmount(const CustomerHomeSummary& s) {
  const qint64 amount = s.overduePaisa > 0 ? s.overduePaisa : s.nextDuePaisa > 0 ? s.nextDuePaisa : s.balancePaisa;
  if (amount < 1 || s.balancePaisa < 1) return std::nullopt;
  return amount;
}

namespace {

// A linked user id that is present but empty counts as no login.
bool hasLogin(const db::Party& p) { return p.linkedUserId() && !p.linkedUserId()->isEmpty(); }

// The amount is kept beside the message because the review sheet prints it in a column of its own;
// only the item is sent.
struct Prepared {
  qint64 amount = 0;
  BlastItem item;
};

QLabel* text(const QString& t, qreal size, int weight, QWidget* parent) {
  auto* l = new QLabel(t, parent);
  l->setFont(fontPx(size, weight));
  l->setWordWrap(true);
  return l;
}

// Gives the key of the chosen audience, or nullopt when the sheet is dismissed. The keys are the
// bucket names plus "all", so the caller can compare them directly with a candidate's bucket.
QCoro::Task<std::optional<QString>> pickAudience(QWidget* context, QList<RemindCandidate> candidates) {
  SheetBuilder build = [candidates]() -> QWidget* {
    const Strings& s = currentStrings();
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("remindAudience"));
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(16, 16, 16, 16);
    col->addWidget(text(s[Txt::remindWho], 17, 800, content));
    auto count = [&](const QString& b) {
      int n = 0;
      for (const auto& c : candidates) n += c.bucket == b;
      return n;
    };
    // Candidates in the plain "due" bucket have no option of their own; they are reached only
    // through "all".
    const QList<std::tuple<QString, QString, int>> options{
        {QStringLiteral("all"), s[Txt::everyoneWhoOwes], int(candidates.size())},
        {QStringLiteral("late"), QStringLiteral("Late"), count(QStringLiteral("late"))},
        {QStringLiteral("today"), s[Txt::dueToday], count(QStringLiteral("today"))},
        {QStringLiteral("soon"), s[Txt::dueSoon7], count(QStringLiteral("soon"))}};
    for (const auto& [key, label, n] : options) {
      // A bucket without candidates gets no button, so picking a bucket matches at least one
      // candidate.
      if (key != u"all" && n < 1) continue;
      auto* b = new QPushButton(label + QStringLiteral("  (") + QString::number(n) + u')', content);
      b->setObjectName(QStringLiteral("audience:") + key);
      b->setProperty("qirvaneButton", QStringLiteral("text"));
      // key refers into the local options list, which is gone by the time of a click, so the
      // handler needs its own copy.
      const QString k = key;
      QObject::connect(b, &QPushButton::clicked, content, [content, k] {
        if (NavStack* st = NavStack::of(content)) st->pop(QVariant(k));
      });
      col->addWidget(b, 0, Qt::AlignLeft);
    }
    col->addStretch(1);
    return content;
  };
  SheetOptions options;
  options.intent = SheetIntent::picker;
  options.showDragHandle = true;
  auto shown = showAppSheet(context, build, options);
  const NavResult r = co_await shown;
  if (r.cancelled || !r.value) co_return std::nullopt;
  co_return r.value->toString();
}

// True only when Send was pressed. Cancel, a dismissed sheet and the jump to a customer's screen
// all give false, so nothing is sent in those cases.
QCoro::Task<bool> reviewSheet(QWidget* context, QList<Prepared> ready, QList<db::Party> noLogin, QString currency) {
  SheetBuilder build = [ready, noLogin, currency]() -> QWidget* {
    const Strings& s = currentStrings();
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("remindReview"));
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(16, 16, 16, 16);
    col->addWidget(text(s[Txt::remindAll], 17, 800, content));
    auto* body = new QWidget;
    auto* bl = new QVBoxLayout(body);
    if (!ready.isEmpty()) {
      bl->addWidget(text((s[Txt::willBeReminded] + QStringLiteral(" (") + QString::number(ready.size()) + u')').toUpper(), 12, 800, body));
      for (const Prepared& p : ready) {
        auto* row = new QHBoxLayout;
        row->addWidget(text(QStringLiteral("✓  ") + p.item.party.name(), 14, 600, body), 1);
        row->addWidget(text(formatPaisa(p.amount, currency), 14, 700, body));
        bl->addLayout(row);
      }
    }
    if (!noLogin.isEmpty()) {
      bl->addWidget(text((s[Txt::noAppLogin] + QStringLiteral(" (") + QString::number(noLogin.size()) + u')').toUpper(), 12, 800, body));
      for (const db::Party& p : noLogin) {
        auto* row = new QHBoxLayout;
        row->addWidget(text(p.name(), 14, 500, body), 1);
        auto* create = new QPushButton(s[Txt::createAppLogin], body);
        create->setProperty("qirvaneButton", QStringLiteral("text"));
        const QString pid = p.id();
        // Logins are made on the customer's screen.
        QObject::connect(create, &QPushButton::clicked, content, [content, pid] {
          // The sheet closes with false first, which ends the bulk send, and then the customer's
          // screen opens.
          if (NavStack* st = NavStack::of(content)) st->pop(QVariant(false));
          AppRouter::instance().pushLocation(QStringLiteral("/customer/") + pid);
        });
        row->addWidget(create);
        bl->addLayout(row);
      }
    }
    bl->addStretch(1);
    // Only the names scroll; the title and the buttons stay outside the area, so Send remains in
    // view with a long list.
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
    // The sheet may open with nothing but customers without a login; it then serves only to create
    // logins.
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
  auto shown = showAppSheet(context, build, options);
  const NavResult r = co_await shown;
  co_return !r.cancelled && r.value && r.value->toBool();
}

}  // namespace

// The texts and the list are taken by value because the coroutine goes on after the caller's
// statement, so its frame must own them.
QCoro::Task<> remindKhataOwners(QWidget* context, ProviderContainer& container, QString businessId, QString currency,
                                QList<KhataBoardItem> items, bool askAudience) {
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
    // While the sheet was open the screen or the container may have gone, so both are checked
    // before either is used again.
    if (!key || !ctx || !c) co_return;
    choice = *key;
  }
  QList<Prepared> ready;
  QList<db::Party> noLogin;
  CustomerHomeQueries q(c->read(dbProvider));
  for (const RemindCandidate& cand : candidates) {
    // The bucket is the most urgent one of the party: a customer with a late and a soon khata is
    // found under "late" and not under "soon".
    if (choice != u"all" && cand.bucket != choice) continue;
    // Customers without a login can't be reminded, but they are kept for the review sheet, which
    // offers to create one.
    if (!hasLogin(cand.party)) {
      noLogin << cand.party;
      continue;
    }
    // The amount covers the customer as a whole, not just the khata that set the bucket.
    const auto amount = reminderAmount(q.watchCustomerHomeSummary(cand.party.id())->value());
    if (!amount) continue;  // owes nothing overall: no reminder
    const ReminderText t = khataReminderMsg(s, cand.bucket, *amount, currency);
    ready.append({*amount, BlastItem{t.body, cand.party, t.title}});
  }
  if (!ctx || !c) co_return;
  // Gets here with both lists empty when, say, each chosen candidate owes nothing overall. If only
  // customers without a login remain, the review still opens.
  if (ready.isEmpty() && noLogin.isEmpty()) {
    showSnack(ctx, s[Txt::noCustomersWithLogin]);
    co_return;
  }
  auto reviewed = reviewSheet(ctx, ready, noLogin, currency);
  const bool send = co_await reviewed;
  if (!send || !ctx || !c || ready.isEmpty()) co_return;
  QList<BlastItem> out;
  for (const Prepared& p : ready) out << p.item;
  int sent = 0;
  // A throw is logged and leaves sent at 0, which is the number the message then shows.
  try {
    sent = c->read(reminderRepoProvider).blastEach(businessId, out);
  } catch (const std::exception& e) {
    logLine("khatas", QString::fromUtf8(e.what()));
  }
  requestSync(*c, c);
  if (ctx) showSnack(ctx, s[Txt::remindersSent] + u' ' + QString::number(sent));
}

// The checks run in a fixed order and the first that fails decides the answer: login, pause,
// amount, and last the sending itself. A customer who has no login and owes nothing is therefore
// reported as NoLogin. Exceptions pass through to the caller; remindOne catches them.
RemindOneResult remindOneNow(ProviderContainer& c, const KhataBoardItem& item, const QString& currency, const QDateTime& now) {
  if (!hasLogin(item.party)) return RemindOneResult::NoLogin;
  ReminderRepo& repo = c.read(reminderRepoProvider);
  // No value, or one of zero or less, means that no pause is running.
  if (const auto left = repo.reminderCooldownLeft(item.party.id()); left && left->count() > 0) return RemindOneResult::Cooldown;
  const auto amount = reminderAmount(CustomerHomeQueries(c.read(dbProvider)).watchCustomerHomeSummary(item.party.id())->value());
  if (!amount) return RemindOneResult::NothingOwed;
  const ReminderText t = khataReminderMsg(currentStrings(), khataDueBucket(item, now), *amount, currency);
  const int n = repo.blast(t.body, item.khata.businessId(), {item.party}, t.title);
  // With a login and no pause left, only the customer's alert settings refuse it.
  return n >= 1 ? RemindOneResult::Sent : RemindOneResult::AlertsOff;
}

QCoro::Task<> remindOne(QWidget* outer, ProviderContainer& container, KhataBoardItem item) {
  QPointer<QWidget> ctx(outer);
  const Strings& s = currentStrings();
  // Used when the businesses aren't loaded or the khata's business is not among them.
  QString currency = QStringLiteral("PKR");
  if (auto& cell = container.read(businessesProvider); cell.value().hasValue())
    for (const auto& b : cell.value().value())
      if (b.id() == item.khata.businessId()) currency = b.currency();
  RemindOneResult r = RemindOneResult::NoBusiness;
  try {
    r = remindOneNow(container, item, currency, Clock::current().now());
  } catch (const std::exception& e) {
    logLine("khatas", QString::fromUtf8(e.what()));
    co_return;
  }
  // Comes before the widget check, so a sent reminder is followed by a sync request even when
  // there is no screen left for a message.
  if (r == RemindOneResult::Sent) requestSync(container, &container);
  if (!ctx) co_return;
  switch (r) {
    case RemindOneResult::Sent: showSnack(ctx, s[Txt::reminderSent]); break;
    case RemindOneResult::NoLogin: {
      SnackOptions o;
      o.actionLabel = s[Txt::createAppLogin];
      // The action may run long after this coroutine has ended, so it holds only the id and
      // nothing from the frame.
      const QString pid = item.party.id();
      o.onAction = [pid] { AppRouter::instance().pushLocation(QStringLiteral("/customer/") + pid); };
      showSnack(ctx, s[Txt::noAppLoginYet], o);
      break;
    }
    case RemindOneResult::Cooldown: {
      // remindOneNow returns just the outcome, so the time left is read again here. If the pause
      // has run out in between, it shows as zero seconds.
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
