/*
 * Builds the frame the insight screens share and supplies the helpers and painted widgets they
 * fill it with. A screen calls buildInsightPage once, adds its sections to the returned column,
 * and calls showInsightRefusal on each render to show either the scrolling body or the lock and
 * message. The InsightPage it gets back holds plain pointers into the screen's widget tree. Text
 * colours are read from the theme inside setters such as setTitle, which therefore have to be
 * called again after a theme change.
 */
#include "features/insights/insight_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/db/app_db.h"
#include "core/db/queries/phase1_queries.h"
#include "core/l10n/strings.h"
#include "core/nav/screen.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/clock_step.h"
#include "core/providers/provider_container.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/money/expense_screen_kit.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

InsightPage buildInsightPage(Screen* screen, const QString& prefix, int gap) {
  const ExpensePage base = buildExpensePage(screen, prefix);
  InsightPage p;
  p.bar = base.bar;
  p.message = base.message;
  p.scroll = base.scroll;
  p.body = new QWidget;
  p.body->setObjectName(prefix + QStringLiteral("Body"));
  p.body->setMaximumWidth(1360);
  p.column = new QVBoxLayout(p.body);
  p.column->setContentsMargins(12, 12, 12, 28);
  p.column->setSpacing(gap);
  p.scroll->setWidget(centredBody(p.scroll, p.body));
  // The refusal: a lock over the message, both centred in the space the message held.
  if (QLayout* outer = base.message->parentWidget() ? base.message->parentWidget()->layout() : nullptr) {
    auto* refusal = new QWidget(base.message->parentWidget());
    refusal->setObjectName(prefix + QStringLiteral("Refusal"));
    auto* rl = new QVBoxLayout(refusal);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(10);
    // replaceWidget hands back the layout item of the old widget, which the caller must delete, or
    // null when the message is not in that layout. On null the empty refusal is dropped and `lock`
    // stays null, so the message works alone.
    if (QLayoutItem* old = outer->replaceWidget(base.message, refusal)) {
      delete old;
      p.lock = new QLabel(refusal);
      p.lock->setObjectName(prefix + QStringLiteral("Lock"));
      p.lock->setAlignment(Qt::AlignCenter);
      rl->addStretch(1);
      rl->addWidget(p.lock);
      rl->addWidget(base.message);
      rl->addStretch(1);
      base.message->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
      refusal->hide();
    } else {
      delete refusal;
    }
  }
  return p;
}

void showInsightRefusal(const InsightPage& page, bool allowed, const QString& refusal) {
  // Rendered again on every theme change: the canvas and the bar follow it.
  if (QWidget* screen = page.bar->parentWidget()) paintCanvas(screen);
  page.bar->retheme();
  page.message->setText(allowed ? QString() : refusal);
  page.message->setVisible(!allowed);
  if (page.lock) {
    page.lock->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/lock"), 42, sky().muted, page.lock->devicePixelRatioF()));
    // The lock's parent is the block that holds both lock and message; the page struct has no
    // other way to reach that block.
    page.lock->parentWidget()->setVisible(!allowed);
  }
  page.scroll->setVisible(allowed);
  if (!allowed) setMutedText(page.message);
  // Buttons on the bar opt in by setting this property to true; only direct children of the bar
  // are looked at.
  for (QWidget* w : page.bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (w->property("insightAction").toBool()) w->setVisible(allowed);
}

QString insightKeyed(const Strings& s, const char* key) { return keyedText(s, key, key); }

QString insightMonthAbbr(int month) {
  static const char* const names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Months count from 1, so 3 reads names[2], "Mar"; 0 or 13 gives an empty string rather than a
  // read outside the table.
  return month >= 1 && month <= 12 ? QString::fromLatin1(names[month - 1]) : QString();
}

QString insightCurrency(ProviderContainer& container) {
  const std::optional<QString> biz = container.read(activeBusinessIdProvider).value();
  if (biz && !biz->isEmpty())
    if (const std::optional<db::Business> b = Phase1Queries(container.read(dbProvider)).getBusiness(*biz))
      if (!b->currency().isEmpty()) return b->currency();
  return QStringLiteral("PKR");
}

// Both pointers are read when a listener fires, not now, so they must point at fields that live as
// long as the screen. Assigning a fresh state over the old one is fine, as the fields keep their
// addresses.
void followInsightBasics(Screen* screen, ProviderContainer& container, const bool* owner, QString* currency) {
  ProviderContainer* c = &container;
  container.listen(activeBusinessProvider, screen, [screen, c, owner, currency](auto&) {
    if (!*owner) return;
    const QString now = insightCurrency(*c);
    // The row can change in other ways, so a render is asked for only when the currency differs.
    if (now == *currency) return;
    *currency = now;
    screen->scheduleRender();
  });
  onNewDay(container, screen, [screen](const QDate&) { screen->scheduleRender(); });
}

InsightCard::InsightCard(QWidget* parent) : QWidget(parent) {
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(16, 14, 16, 16);
  l->setSpacing(10);
  title_ = new QLabel(this);
  title_->setFont(walletFont(15, 800));
  head_ = new QHBoxLayout;
  head_->setContentsMargins(0, 0, 0, 0);
  head_->setSpacing(8);
  head_->addWidget(title_, 1);
  l->addLayout(head_);
  content_ = new QVBoxLayout;
  content_->setSpacing(6);
  l->addLayout(content_);
}

void InsightCard::setTitle(const QString& title) {
  title_->setText(title);
  QPalette p = title_->palette();
  p.setColor(QPalette::WindowText, sky().ink);
  title_->setPalette(p);
}

QString InsightCard::title() const { return title_->text(); }

void InsightCard::setTrailing(QWidget* trailing) {
  // Passing the widget already in place must return here, or the delete below would destroy the
  // very widget about to be added.
  if (trailing_ == trailing) return;
  delete trailing_.data();
  trailing_ = trailing;
  if (trailing) head_->addWidget(trailing, 0, Qt::AlignVCenter);
}

void InsightCard::paintEvent(QPaintEvent*) {
  const SkyTokens& t = sky();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset keeps the 1-wide border, which is drawn centred on its path, inside the
  // widget: at width 100 the path runs from 0.5 to 99.5.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  if (t.brightness == Brightness::light) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x08, 0x10, 0x0E, 10));
    p.drawRoundedRect(r.translated(0, 2), 20, 20);
  }
  p.setPen(QPen(t.line, 1));
  p.setBrush(t.card);
  p.drawRoundedRect(r, 20, 20);
}

InsightNote::InsightNote(QWidget* parent) : QWidget(parent) {
  setMaximumWidth(340);
  auto* l = new QHBoxLayout(this);
  // The left margin of 34 clears the icon, painted from x 10 to 26, by 8.
  l->setContentsMargins(34, 8, 12, 8);
  label_ = new QLabel(this);
  label_->setWordWrap(true);
  label_->setFont(walletFont(12, 500));
  l->addWidget(label_);
}

void InsightNote::setText(const QString& text) {
  label_->setText(text);
  QPalette p = label_->palette();
  p.setColor(QPalette::WindowText, money().negative);
  label_->setPalette(p);
}

QString InsightNote::text() const { return label_->text(); }

void InsightNote::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(money().negativeSoft);
  p.drawRoundedRect(QRectF(rect()), 12, 12);
  p.drawPixmap(QPointF(10, (height() - 16) / 2.0),
               IconRegistry::pixmap(QStringLiteral("outlined/info"), 16, money().negative, devicePixelRatioF()));
}

}  // namespace qirvane
