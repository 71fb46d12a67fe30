#include "features/khatas/khata_quick_view.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/installment_queries.h"
#include "core/db/queries/phase1_queries.h"
#include "core/format/date_format.h"
#include "core/format/khata_phone.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/installment_repo.h"
#include "core/repos/khata_repo.h"
#include "core/repos/ledger_providers.h"
#include "core/responsive/app_sheet.h"
#include "core/sync/sync_providers.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "core/util/log.h"
#include "core/util/time_util.h"
#include "db/tables/khatas.h"
#include "features/common/control_support.h"
#include "features/common/outside_links.h"
#include "features/common/snack_bar.h"
#include "features/khatas/khata_reminders.h"
#include "features/khatas/khata_sheets.h"

namespace qirvane {

using namespace controls;

std::optional<QuickViewDue> quickViewDue(const KhataBoardItem& item, const QDateTime& now) {
  if (!item.effectiveDue || item.khata.balancePaisa() <= 0) return std::nullopt;
  const Strings& s = currentStrings();
  const qint64 d = item.effectiveDue->date().daysTo(now.date());
  if (d >= 1) return QuickViewDue{QString::number(d) + s[Txt::dLate], true, false};
  if (d == 0) return QuickViewDue{s[Txt::dueToday], false, true};
  return QuickViewDue{s[Txt::dueIn] + u' ' + QString::number(-d) + u'd', false, false};
}

std::optional<QString> installmentToMove(const QList<db::Installment>& parts,
                                         const std::optional<QDateTime>& effectiveDue) {
  QList<db::Installment> unpaid;
  for (const auto& p : parts)
    if (p.paidPaisa() < p.amountPaisa()) unpaid << p;
  std::stable_sort(unpaid.begin(), unpaid.end(), [](const db::Installment& a, const db::Installment& b) {
    if (a.dueDate() != b.dueDate()) return a.dueDate() < b.dueDate();
    return a.seq() < b.seq();
  });
  if (unpaid.isEmpty()) return std::nullopt;
  if (effectiveDue)
    for (const auto& p : unpaid)
      if (p.dueDate().date() == effectiveDue->date()) return p.id();
  return unpaid.first().id();
}

bool writeNewDueDate(AppDb& db, KhataRepo& khatas, InstallmentRepo& plans, const LedgerPermissions& perms, const KhataBoardItem& item, const QDateTime& day,
                     const QString& actorUserId) {
  const QString khataId = item.khata.id();
  return db.transaction([&]() -> bool {
    if (item.isInstallment) {
      Phase3Queries q(db);
      const auto plan = q.planForKhata(khataId);
      if (!plan) return false;
      const auto target = installmentToMove(q.installmentsOfPlan(plan->id()), item.effectiveDue);
      if (!target) return false;
      return plans.editInstallment(perms, actorUserId, day, *target) == LedgerResult::Written;
    }
    // The row as it stands now: the board item may be minutes old.
    const auto row = query::queryOne<db::KhatasTable>(
        db.connection(), QStringLiteral("SELECT * FROM khatas WHERE id = ? AND deleted_at IS NULL"), khataId);
    if (!row) return false;
    KhataDetails d;
    d.actorUserId = actorUserId;
    d.description = row->description();
    d.dueDate = day;
    d.khataNo = row->khataNo();
    d.name = row->name();
    d.openedAt = row->openedAt();
    return khatas.updateDetails(perms, khataId, d) == LedgerResult::Written;
  });
}

QList<std::pair<QString, qint64>> snoozeChoices() {
  return {{QStringLiteral("1 hour"), 3600},
          {QStringLiteral("1 day"), 24 * 3600},
          {QStringLiteral("1 week"), 7 * 24 * 3600},
          {QStringLiteral("1 month"), 30 * 24 * 3600}};
}

QCoro::Task<std::optional<QDateTime>> pickDay(QWidget* context, QDateTime initial, QDate first, QDate last) {
  SheetBuilder build = [initial, first, last]() -> QWidget* {
    const Strings& s = currentStrings();
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("dayPicker"));
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(16, 16, 16, 16);
    auto* cal = new QCalendarWidget(content);
    cal->setObjectName(QStringLiteral("dayCalendar"));
    cal->setMinimumDate(first);
    cal->setMaximumDate(last);
    cal->setSelectedDate(std::clamp(initial.date(), first, last));
    cal->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    col->addWidget(cal, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* cancel = new QPushButton(s[Txt::cancel], content);
    cancel->setProperty("qirvaneButton", QStringLiteral("text"));
    auto* ok = new QPushButton(s[Txt::done], content);
    ok->setObjectName(QStringLiteral("dayPickerOk"));
    ok->setProperty("qirvaneButton", QStringLiteral("filled"));
    row->addWidget(cancel);
    row->addWidget(ok);
    col->addLayout(row);
    QObject::connect(cancel, &QPushButton::clicked, content, [content] {
      if (NavStack* st = NavStack::of(content)) st->pop();
    });
    QObject::connect(ok, &QPushButton::clicked, content, [content, cal] {
      if (NavStack* st = NavStack::of(content)) st->pop(QVariant(cal->selectedDate()));
    });
    QObject::connect(cal, &QCalendarWidget::activated, content, [content](QDate d) {
      if (NavStack* st = NavStack::of(content)) st->pop(QVariant(d));
    });
    return content;
  };
  SheetOptions options;
  options.intent = SheetIntent::picker;
  auto shown = showAppSheet(context, build, options);
  const NavResult r = co_await shown;
  if (r.cancelled || !r.value || !r.value->toDate().isValid()) co_return std::nullopt;
  co_return localMidnight(r.value->toDate());
}

namespace {

// The money card of the sheet: label, amount and the due pill.
class MoneyCard : public QWidget {
 public:
  MoneyCard(QString label, QString amount, QColor color, std::optional<QuickViewDue> due, QString dueDate, QWidget* parent)
      : QWidget(parent), label_(std::move(label)), amount_(std::move(amount)), color_(std::move(color)), due_(std::move(due)),
        dueDate_(std::move(dueDate)) {
    setMinimumHeight(due_ ? 118 : 86);
  }
  QSize sizeHint() const override { return {340, due_ ? 118 : 86}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const SkyTokens& t = sky();
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath path;
    path.addRoundedRect(r, 16, 16);
    p.fillPath(path, withAlpha(color_, 0.10));
    drawText(&p, QRectF(r.left() + 16, r.top() + 12, r.width() - 32, 18), label_, fontPx(13, 700), t.muted);
    drawText(&p, QRectF(r.left() + 16, r.top() + 32, r.width() - 32, 36), amount_, fontPx(28, 800), color_);
    if (due_) {
      const QColor c = due_->late ? money().negative : t.accent;
      const QString text = QStringLiteral("Due date") + QStringLiteral("  ") + dueDate_ + QStringLiteral("  ·  ") + due_->text;
      const QFont f = fontPx(12.5, 700);
      const QRectF pill(r.left() + 16, r.top() + 78, std::min<qreal>(r.width() - 32, textWidth(text, f) + 24), 26);
      QPainterPath pp;
      pp.addRoundedRect(pill, 13, 13);
      p.fillPath(pp, withAlpha(c, 0.14));
      drawText(&p, pill, text, f, due_->late ? c : due_->today ? t.accent : t.muted, 1, Qt::AlignHCenter);
    }
  }

 private:
  QString label_, amount_;
  QColor color_;
  std::optional<QuickViewDue> due_;
  QString dueDate_;
};

QPushButton* actionButton(const QString& text, const QString& name, bool enabled, bool accent, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setProperty("qirvaneButton", accent ? QStringLiteral("filled") : QStringLiteral("outlined"));
  b->setMinimumHeight(42);
  b->setEnabled(enabled);
  return b;
}

struct QuickViewCtx {
  QPointer<QWidget> outer;
  QPointer<ProviderContainer> container;
  KhataBoardItem item;
  bool fromHome = false;
};

QCoro::Task<> changeDueFlow(QPointer<QWidget> sheet, QuickViewCtx ctx) {
  if (!sheet || !ctx.container) co_return;
  const QDateTime initial = ctx.item.effectiveDue.value_or(Clock::current().now().addSecs(48 * 3600));
  auto picked = pickDay(sheet, initial, QDate(2020, 1, 1), QDate(2100, 1, 1));
  const std::optional<QDateTime> day = co_await picked;
  if (!day || !ctx.container) co_return;
  bool written = false;
  try {
    AppDb& db = ctx.container->read(dbProvider);
    written = writeNewDueDate(db, ctx.container->read(khataRepoProvider), ctx.container->read(installmentRepoProvider),
                              ctx.container->read(ledgerPermissionsProvider), ctx.item, *day,
                              currentUserId().value_or(QStringLiteral("offline")));
  } catch (const std::exception& e) {
    logLine("khatas", QString::fromUtf8(e.what()));
  }
  if (!written) co_return;
  if (SyncEngine* engine = ctx.container->read(syncEngineProvider).engine.get())
    spawn(syncVoid(engine), ctx.container, QStringLiteral("sync"));
  if (sheet)
    if (NavStack* st = NavStack::of(sheet)) st->pop();
  if (ctx.outer) showSnack(ctx.outer, currentStrings()[Txt::done]);
}

QCoro::Task<> snoozeFlow(QPointer<QWidget> sheet, QuickViewCtx ctx) {
  if (!sheet) co_return;
  SheetBuilder build = []() -> QWidget* {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("snoozePicker"));
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(16, 16, 16, 16);
    auto* title = new QLabel(currentStrings()[Txt::hideFromHome], content);
    title->setFont(fontPx(17, 800));
    col->addWidget(title);
    for (const auto& [label, secs] : snoozeChoices()) {
      auto* b = new QPushButton(label, content);
      b->setObjectName(QStringLiteral("snooze:") + QString::number(secs));
      b->setProperty("qirvaneButton", QStringLiteral("text"));
      const qint64 s = secs;
      QObject::connect(b, &QPushButton::clicked, content, [content, s] {
        if (NavStack* st = NavStack::of(content)) st->pop(QVariant(s));
      });
      col->addWidget(b);
    }
    return content;
  };
  SheetOptions options;
  options.intent = SheetIntent::picker;
  options.showDragHandle = true;
  auto shown = showAppSheet(sheet, build, options);
  const NavResult r = co_await shown;
  if (r.cancelled || !r.value || !ctx.container) co_return;
  ctx.container->read(dbProvider).snoozeParty(ctx.item.khata.businessId(), ctx.item.party.id(),
                                              Clock::current().now().addSecs(r.value->toLongLong()));
  if (sheet)
    if (NavStack* st = NavStack::of(sheet)) st->pop();
  if (ctx.outer) showSnack(ctx.outer, currentStrings()[Txt::hiddenFromHome]);
}

// Closes the sheet, opens a route and, once it is closed again, reopens the quick view.
QCoro::Task<> leaveAndReturn(QPointer<QWidget> sheet, QuickViewCtx ctx, QString location) {
  if (sheet)
    if (NavStack* st = NavStack::of(sheet)) st->pop();
  if (!ctx.outer || !ctx.container) co_return;
  auto pushed = AppRouter::instance().push(location);
  co_await pushed;
  if (!ctx.outer || !ctx.container) co_return;
  auto again = reopenKhataQuickView(ctx.outer, *ctx.container, ctx.item.khata.id(), ctx.fromHome);
  co_await again;
}

QWidget* buildQuickView(const QuickViewCtx& ctx) {
  const Strings& s = currentStrings();
  ProviderContainer& c = *ctx.container;
  auto perm = [&](const char* key) { return c.read(hasPermProvider(QString::fromUtf8(key))); };
  const bool seeBalances = perm("view_balances");
  const bool contact = perm("view_customer_contact");
  const bool editKhata = perm("edit_khata");
  const KhataBoardItem& item = ctx.item;
  const qint64 b = item.khata.balancePaisa();
  QString currency = QStringLiteral("PKR");
  if (auto* cell = &c.read(businessesProvider); cell->value().hasValue())
    for (const auto& biz : cell->value().value())
      if (biz.id() == item.khata.businessId()) currency = biz.currency();

  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("khataQuickView"));
  auto* col = new QVBoxLayout(content);
  col->setContentsMargins(18, 18, 18, 18);
  col->setSpacing(12);

  auto* name = new QLabel(item.party.name(), content);
  name->setObjectName(QStringLiteral("qvName"));
  name->setFont(fontPx(19, 800));
  name->setWordWrap(true);
  col->addWidget(name);
  QString sub = s[Txt::navKhata] + QStringLiteral(" #") + noLabel(item.khata);
  if (item.isInstallment) sub += QStringLiteral("  ·  ") + s[Txt::installments];
  auto* subLabel = new QLabel(sub, content);
  subLabel->setFont(fontPx(13, 600));
  col->addWidget(subLabel);

  const QString label = !seeBalances ? QStringLiteral("Balance") : b > 0 ? s[Txt::toReceive] : b < 0 ? s[Txt::toPay] : s[Txt::navSettled];
  const QString amount = seeBalances ? formatPaisa(b < 0 ? -b : b, currency) : QStringLiteral("—");
  const QColor color = !seeBalances ? sky().muted : b > 0 ? money().positive : b < 0 ? money().negative : sky().muted;
  const auto due = quickViewDue(item, Clock::current().now());
  auto* card = new MoneyCard(label, amount, color, due, item.effectiveDue ? formatDateShort(*item.effectiveDue) : QString(), content);
  card->setObjectName(QStringLiteral("qvMoney"));
  col->addWidget(card);

  if (item.itemNote && !item.itemNote->trimmed().isEmpty()) {
    auto* note = new QLabel(item.itemNote->trimmed(), content);
    note->setWordWrap(true);
    note->setFont(fontPx(14, 500));
    col->addWidget(note);
  }

  // Phones: the first phone calls; WhatsApp falls back to it.
  QString callNumber;
  try {
    const auto phones = Phase1Queries(c.read(dbProvider)).phonesOfParty(item.party.id());
    if (!phones.isEmpty()) callNumber = phones.first().phone();
  } catch (...) {
  }
  const QString whatsapp = item.party.whatsapp().value_or(QString()).trimmed().isEmpty() ? callNumber : *item.party.whatsapp();

  QPointer<QWidget> self(content);
  auto* row1 = new QHBoxLayout;
  auto* call = actionButton(s[Txt::call], QStringLiteral("qvCall"), contact && !callNumber.isEmpty(), true, content);
  QObject::connect(call, &QPushButton::clicked, content, [callNumber] { spawn(dialPhone(callNumber), qApp); });
  auto* wa = actionButton(QStringLiteral("WhatsApp"), QStringLiteral("qvWhatsApp"), contact && !whatsapp.isEmpty(), false, content);
  QObject::connect(wa, &QPushButton::clicked, content, [whatsapp] { spawn(openWhatsApp(whatsapp), qApp); });
  row1->addWidget(call);
  row1->addWidget(wa);
  col->addLayout(row1);

  auto* row2 = new QHBoxLayout;
  auto* remind = actionButton(s[Txt::toolbarRemind], QStringLiteral("qvRemind"), b > 0 && perm("send_reminders"), false, content);
  QObject::connect(remind, &QPushButton::clicked, content, [self, ctx] {
    // The sheet closes first; the reminder reports on the screen below.
    if (self)
      if (NavStack* st = NavStack::of(self)) st->pop();
    if (ctx.outer && ctx.container) spawn(remindOne(ctx.outer, *ctx.container, ctx.item), ctx.outer, QStringLiteral("remind"));
  });
  row2->addWidget(remind);
  auto* newDue = actionButton(s[Txt::newDueDate], QStringLiteral("qvNewDue"), b > 0 && editKhata, false, content);
  QObject::connect(newDue, &QPushButton::clicked, content, [self, ctx] { spawn(changeDueFlow(self, ctx), self); });
  row2->addWidget(newDue);
  col->addLayout(row2);

  auto* row3 = new QHBoxLayout;
  auto* view = actionButton(s[Txt::viewKhata], QStringLiteral("qvViewKhata"), true, false, content);
  view->setProperty("qirvaneButton", QStringLiteral("text"));
  const QString ledger = QStringLiteral("/ledger/") + item.khata.id();
  QObject::connect(view, &QPushButton::clicked, content, [self, ctx, ledger] { spawn(leaveAndReturn(self, ctx, ledger), ctx.outer); });
  auto* profile = actionButton(QStringLiteral("Customer profile"), QStringLiteral("qvProfile"), true, false, content);
  profile->setProperty("qirvaneButton", QStringLiteral("text"));
  const QString customer = QStringLiteral("/customer/") + item.party.id();
  QObject::connect(profile, &QPushButton::clicked, content,
                   [self, ctx, customer] { spawn(leaveAndReturn(self, ctx, customer), ctx.outer); });
  row3->addWidget(view);
  row3->addWidget(new QLabel(QStringLiteral("·"), content));
  row3->addWidget(profile);
  row3->addStretch(1);
  col->addLayout(row3);

  if (ctx.fromHome) {
    auto* hide = actionButton(s[Txt::hideFromHome], QStringLiteral("qvHideFromHome"), true, false, content);
    hide->setProperty("qirvaneButton", QStringLiteral("text"));
    QObject::connect(hide, &QPushButton::clicked, content, [self, ctx] { spawn(snoozeFlow(self, ctx), self); });
    col->addWidget(hide, 0, Qt::AlignLeft);
  }
  col->addStretch(1);
  return content;
}

}  // namespace

QWidget* makeKhataQuickView(QWidget* outer, ProviderContainer& container, const KhataBoardItem& item, bool fromHome) {
  return buildQuickView(QuickViewCtx{outer, &container, item, fromHome});
}

QCoro::Task<> showKhataQuickView(QWidget* context, ProviderContainer& container, KhataBoardItem item, bool fromHome) {
  QuickViewCtx ctx{context, &container, std::move(item), fromHome};
  SheetBuilder build = [ctx]() -> QWidget* { return buildQuickView(ctx); };
  SheetOptions options;
  options.intent = SheetIntent::form;
  options.showDragHandle = true;
  auto shown = showAppSheet(context, build, options);
  co_await shown;
}

QCoro::Task<> reopenKhataQuickView(QWidget* context, ProviderContainer& container, QString khataId, bool fromHome) {
  QPointer<QWidget> outer(context);
  QPointer<ProviderContainer> c(&container);
  const auto biz = container.read(activeBusinessIdProvider).value();
  if (!biz) co_return;
  const auto item = RedesignHomeQueries(container.read(dbProvider))
                        .khataBoardItemById(khataId, container.read(assignedFilterUserIdProvider), *biz);
  if (!item || !outer || !c) co_return;
  auto shown = showKhataQuickView(outer, *c, *item, fromHome);
  co_await shown;
}

}  // namespace qirvane
