/*
 * Keeps two home cards in step with the active business: one totals what staff are owed, hold in
 * advance and were paid this month, the other paints the month's gross profit and its daily line.
 * In both, follow() discards the former watches and loaded values before it starts new ones, whose
 * callbacks refill the fields. The staff card then runs recompute(), which fills a hero card or
 * hides the widget, while the profit card asks for a repaint and draws from its fields.
 */
#include "features/common/home/home_live_cards.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/employees/employee_ledger.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/clock_step.h"
#include "core/providers/provider_container.h"
#include "core/providers/shared_providers.h"
#include "core/repos/employee_repo.h"
#include "core/repos/money_providers.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "features/common/money/balance_hero_card.h"
#include "core/insights/insight_math.h"
#include "features/common/home/insight_widgets.h"
#include "features/common/account/reveal_gate.h"
#include "l10n/text_fields.h"
#include "features/common/people/employee_providers.h"

namespace qirvane {

// ---- staff pay ----

HomeStaffFigures homeStaffFigures(const QList<db::Employee>& employees, const QHash<QString, QList<db::EmployeeTxn>>& txns,
                                  const QDate& from, const QDate& to) {
  // The staff list's own rules: balances over all records, pay handed out in the days.
  HomeStaffFigures f;
  // Balances are not netted against each other: 500 for one person and -200 for another give 500
  // to pay and 200 in advance, not 300. A zero balance adds to neither.
  for (const db::Employee& e : employees) {
    const qint64 balance = employeeTotalsFor(txns, e.id()).balancePaisa;
    if (balance > 0) f.toPayPaisa += balance;
    if (balance < 0) f.advancePaisa += -balance;
  }
  // This sum is not told which employees count, so the caller must pass the records of just those
  // people. Both end days are taken whole, in local time.
  f.paidPaisa = employeePaidBetween(txns, from.startOfDay(), to.endOfDay());
  return f;
}

HomeStaffCard::HomeStaffCard(ProviderContainer& container, bool preview, QWidget* parent)
    : QWidget(parent), container_(&container), preview_(preview) {
  setObjectName(QStringLiteral("HomeWidgetBlock_staff"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 12, 0, 0);  // the space every live card keeps above it
  hero_ = new BalanceHeroCard(BalanceHeroCard::Options{}, this);
  hero_->setObjectName(QStringLiteral("hwStaffCard"));
  // A preview takes no mouse events, and neither does the hero card inside it.
  if (preview_) setAttribute(Qt::WA_TransparentForMouseEvents);
  col->addWidget(hero_);
  // An explicit hide, so showing the parent does not bring up an empty card, and the layout gives
  // it no room. recompute() shows it once there are figures.
  hide();
  container.listen(activeBusinessIdProvider, this, [this](ActiveBusinessNotifier&) { follow(); });
  container.listen(balancesHiddenProvider, this, [this](BalancesHiddenNotifier&) { recompute(); });
  container.listen(stringsProvider, this, [this](AppStrings&) { recompute(); });
  onNewDay(container, this, [this](const QDate&) { recompute(); });  // "this month" moves on
  follow();
}

void HomeStaffCard::follow() {
  if (!container_) return;
  const QString biz = container_->read(activeBusinessIdProvider).value().value_or(QString());
  // watchContext_ is null on the first call, which lets that call through even with no business,
  // when both ids are empty.
  if (watchContext_ && biz == businessId_) return;
  businessId_ = biz;
  // The callbacks are bound to this object, so each business gets a new one and the former goes
  // before the values are cleared.
  delete watchContext_.data();
  watchContext_ = new QObject(this);
  // Emptied together, so one business's staff are not matched with another's records; the card
  // stays hidden until both lists have come in.
  employees_.reset();
  txns_.reset();
  employeesWatch_.reset();
  txnsWatch_.reset();
  if (!biz.isEmpty()) {
    EmployeeRepo& repo = container_->read(employeeRepoProvider);
    employeesWatch_ = repo.watchEmployees(biz);
    txnsWatch_ = repo.watchAllTxns(biz);
    employeesWatch_->listen(watchContext_, [this](const QList<db::Employee>& list) {
      employees_ = list;
      recompute();
    });
    txnsWatch_->listen(watchContext_, [this](const QHash<QString, QList<db::EmployeeTxn>>& map) {
      txns_ = map;
      recompute();
    });
  }
  // With no business there is no watch to call this, so it is called here to hide the card.
  recompute();
}

void HomeStaffCard::recompute() {
  // Cleared first, so the early exits below leave no figures behind from an earlier run.
  figures_.reset();
  if (!container_ || !employees_ || !txns_) {
    hide();
    return;
  }
  // Without the right to see the others, a member sees only their own profile.
  QList<db::Employee> shown = *employees_;
  if (!container_->read(hasPermProvider(QStringLiteral("view_other_employees")))) {
    // With no current user every row is removed, and the card hides instead of showing the pay of
    // others.
    const std::optional<QString> me = currentUserId();
    shown.erase(std::remove_if(shown.begin(), shown.end(),
                               [&me](const db::Employee& e) { return !me || e.userId().value_or(QString()) != *me; }),
                shown.end());
  }
  if (shown.isEmpty()) {
    hide();
    return;
  }
  // Narrowed to the people shown, since the paid sum runs over the whole map and would otherwise
  // include staff removed above.
  QHash<QString, QList<db::EmployeeTxn>> txns;
  for (const db::Employee& e : shown)
    if (txns_->contains(e.id())) txns.insert(e.id(), txns_->value(e.id()));
  const QDate today = now().toLocalTime().date();
  const QDate first(today.year(), today.month(), 1);
  // The last day is the first of the next month minus one, which handles each month's length: 1
  // February goes to 1 March and back to 28 or 29 February.
  figures_ = homeStaffFigures(shown, txns, first, first.addMonths(1).addDays(-1));

  const Strings& s = *container_->read(stringsProvider);
  const Strings::TextMap& x = s.extraTexts();
  QString currency;
  if (!businessId_.isEmpty())
    if (const std::optional<db::Business> b = Phase1Queries(container_->read(dbProvider)).getBusiness(businessId_))
      currency = b->currency();
  BalanceHeroCard::Options o;
  o.icon = QStringLiteral("outlined/manage_accounts");
  o.title = textOr(x, QStringLiteral("empTotalToPay"), QStringLiteral("Salary to pay"));
  o.currency = currency.isEmpty() ? QStringLiteral("PKR") : currency;
  o.amountPaisa = figures_->toPayPaisa;
  o.stats = {BalanceHeroStat{QStringLiteral("round/north_east"), textOr(x, QStringLiteral("empTotalAdvance"), QStringLiteral("Advance with them")),
                             figures_->advancePaisa, QStringLiteral("hwStaffAdvance"), QString()},
             BalanceHeroStat{QStringLiteral("round/south_west"), textOr(x, QStringLiteral("empTotalPaidMonth"), QStringLiteral("Paid this month")),
                             figures_->paidPaisa, QStringLiteral("hwStaffPaid"), QString()}};
  o.hidden = container_->read(balancesHiddenProvider).value();
  // A preview gets no eye action. The callback holds a QPointer because it may run after the card
  // is gone.
  if (!preview_) {
    QPointer<HomeStaffCard> self(this);
    o.onToggleHidden = [self] {
      if (self && self->container_)
        spawn(toggleBalancesHidden(QPointer<QWidget>(self.data()), self->container_), self, QStringLiteral("staff card eye"));
    };
  }
  hero_->setOptions(o);
  show();
}

// ---- profit ----

QList<qint64> homeProfitLine(const QList<ProfitDayRow>& rows, const QDate& first, const QDate& today) {
  return profitTrend(rows, first, today);
}

HomeProfitCard::HomeProfitCard(ProviderContainer& container, bool preview, QWidget* parent)
    : QWidget(parent), container_(&container), preview_(preview) {
  setObjectName(QStringLiteral("hwProfitCard"));
  // paintEvent places the title, amount and line at fixed offsets, so the height is fixed to
  // match.
  setFixedHeight(176);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  if (preview_)
    setAttribute(Qt::WA_TransparentForMouseEvents);
  else
    setCursor(Qt::PointingHandCursor);
  container.listen(activeBusinessIdProvider, this, [this](ActiveBusinessNotifier&) { follow(); });
  onNewDay(container, this, [this](const QDate&) { follow(); });  // the month runs through today
  follow();
}

void HomeProfitCard::follow() {
  if (!container_) return;
  const QString biz = container_->read(activeBusinessIdProvider).value().value_or(QString());
  const QDate today = now().toLocalTime().date();
  // The day is compared too, unlike in the staff card: the queries start with a fixed last day, so
  // a new day needs new watches.
  if (watchContext_ && biz == businessId_ && today == today_) return;
  businessId_ = biz;
  today_ = today;
  delete watchContext_.data();
  watchContext_ = new QObject(this);
  // Cleared before the new watches start, so a repaint in between does not show the former
  // business's amount or line.
  rollup_ = {};
  rows_.clear();
  line_.clear();
  currency_.clear();
  rollupWatch_.reset();
  rowsWatch_.reset();
  if (!biz.isEmpty()) {
    AppDb& db = container_->read(dbProvider);
    // Looked up here so that paintEvent needs no database query.
    if (const std::optional<db::Business> b = Phase1Queries(db).getBusiness(biz)) currency_ = b->currency();
    const QDate first(today.year(), today.month(), 1);
    InsightQueries q(db);
    rollupWatch_ = q.watchProfitSaleRollup(biz, first, today);
    rowsWatch_ = q.watchProfitDayRows(biz, first, today);
    // The two watches report separately. Each fills its own part and asks for a repaint, so the
    // amount may appear before the line or after it.
    rollupWatch_->listen(watchContext_, [this](const ProfitSaleRollup& r) {
      rollup_ = r;
      update();
    });
    // The days are captured by value, so the line spans the same days as its query even when rows
    // arrive after midnight.
    rowsWatch_->listen(watchContext_, [this, first, today](const QList<ProfitDayRow>& rows) {
      rows_ = rows;
      line_ = homeProfitLine(rows, first, today);
      update();
    });
  }
  update();
}

void HomeProfitCard::mouseReleaseEvent(QMouseEvent* e) {
  // Acts on release inside the card, so a press that slides off before letting go opens nothing.
  if (!preview_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
    AppRouter::instance().pushLocation(QStringLiteral("/insights/profit"));
    return;
  }
  QWidget::mouseReleaseEvent(e);
}

void HomeProfitCard::changeEvent(QEvent* e) {
  // Texts and colours are read while painting, so a repaint is enough to pick up a new language or
  // palette.
  if (e->type() == QEvent::LanguageChange || e->type() == QEvent::PaletteChange) update();
  QWidget::changeEvent(e);
}

void HomeProfitCard::paintEvent(QPaintEvent*) {
  if (!container_) return;
  const SkyTokens& t = sky();
  const Strings& s = *container_->read(stringsProvider);
  const qreal dpr = devicePixelRatioF();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The same insets and corners as the balance cards it stands among.
  const QRectF card = QRectF(rect()).adjusted(5, 2, -5, -8);
  QLinearGradient g(card.topLeft(), card.bottomRight());
  g.setColorAt(0, t.heroStart);
  g.setColorAt(1, t.heroEnd);
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawRoundedRect(card, BalanceHeroCard::style().radius, BalanceHeroCard::style().radius);
  // From here coordinates start at the card's corner, not the widget's. Insets of 2 and 8 leave a
  // card 166 high in the 176 high widget.
  p.translate(card.topLeft());
  // An alpha of 217 out of 255 is 85 % opaque.
  const QColor white85(255, 255, 255, 217);
  // Title and the period label.
  p.drawPixmap(QPointF(16, 16), IconRegistry::pixmap(QStringLiteral("round/north_east"), 16, white85, dpr));
  QFont tf = font();
  tf.setPixelSize(13);
  tf.setWeight(QFont::Bold);
  p.setFont(tf);
  p.setPen(white85);
  p.drawText(QRectF(38, 12, card.width() - 140, 24), Qt::AlignLeft | Qt::AlignVCenter, s[Txt::profit]);
  QFont lf = font();
  lf.setPixelSize(11);
  lf.setWeight(QFont::DemiBold);
  p.setFont(lf);
  const QString label = s[Txt::perThisMonth];
  // The measured label plus 8 on each side. The pill is placed from the right edge, so a longer
  // translation grows to the left.
  const qreal lw = QFontMetricsF(lf).horizontalAdvance(label) + 16;
  const QRectF pill(card.width() - 16 - lw, 14, lw, 20);
  p.setPen(QPen(QColor(255, 255, 255, 71), 1));
  p.setBrush(QColor(255, 255, 255, 41));
  p.drawRoundedRect(pill, 10, 10);
  p.setPen(Qt::white);
  p.drawText(pill, Qt::AlignCenter, label);
  // The amount.
  QFont af = font();
  // Starts at 30 and shrinks a pixel at a time until the amount fits, stopping at 14. A card 300
  // wide leaves 268 for it.
  af.setPixelSize(30);
  af.setWeight(QFont::ExtraBold);
  const QString amount = formatPaisa(rollup_.grossPaisa, currency_.isEmpty() ? u"PKR" : QStringView(currency_));
  while (af.pixelSize() > 14 && QFontMetricsF(af).horizontalAdvance(amount) > card.width() - 32) af.setPixelSize(af.pixelSize() - 1);
  p.setFont(af);
  p.drawText(QRectF(16, 40, card.width() - 32, 40), Qt::AlignLeft | Qt::AlignVCenter, amount);
  // The daily line.
  if (drawsLine()) paintSparkline(p, line_, QRectF(16, 84, card.width() - 32, 42), QColor(255, 255, 255, 217), 2);
  // The bottom row.
  p.setFont(lf);
  p.setPen(white85);
  // Measured up from the bottom edge: in a card 166 high it runs from 134 to 156, clear of the
  // daily line at 84 to 126.
  const QRectF bottom(16, card.height() - 32, card.width() - 32, 22);
  p.drawText(bottom, Qt::AlignLeft | Qt::AlignVCenter, s[Txt::grossProfit]);
  // A forward arrow at the far end.
  p.setPen(QPen(white85, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  // c is the arrow's tip; the shaft and both head strokes are drawn back from it.
  const QPointF c(bottom.right() - 6, bottom.center().y());
  p.drawLine(c - QPointF(10, 0), c);
  p.drawLine(c, c + QPointF(-4, -4));
  p.drawLine(c, c + QPointF(-4, 4));
}

}  // namespace qirvane
