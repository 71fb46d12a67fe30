#include "features/more/in_app_banner_host.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/engage/banner_notifier.h"
#include "core/engage/push_service.h"
#include "core/util/animation_speed.h"
#include "features/more/tap_router.h"
#include "core/providers/provider_container.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

namespace {
constexpr int kBannerCardHeight = 76;
constexpr int kBannerSlideMs = 220;
}  // namespace

InAppBannerHost::InAppBannerHost(ProviderContainer& container, QWidget* window) : QWidget(window), container_(&container) {
  setObjectName(QStringLiteral("inAppBannerHost"));
  setAttribute(Qt::WA_TranslucentBackground);
  card_ = new QWidget(this);
  card_->setObjectName(QStringLiteral("inAppBannerCard"));
  card_->setCursor(Qt::PointingHandCursor);
  card_->installEventFilter(this);
  auto* l = new QHBoxLayout(card_);
  l->setContentsMargins(12, 10, 8, 10);
  l->setSpacing(12);
  icon_ = new QLabel(card_);
  icon_->setFixedSize(44, 44);
  icon_->setAlignment(Qt::AlignCenter);
  l->addWidget(icon_);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  title_ = new QLabel(card_);
  title_->setObjectName(QStringLiteral("inAppBannerTitle"));
  body_ = new QLabel(card_);
  body_->setObjectName(QStringLiteral("inAppBannerBody"));
  body_->setWordWrap(true);
  body_->setMaximumHeight(2 * QFontMetrics(walletFont(12)).height() + 2);
  texts->addWidget(title_);
  texts->addWidget(body_);
  l->addLayout(texts, 1);
  close_ = new QToolButton(card_);
  close_->setObjectName(QStringLiteral("inAppBannerClose"));
  close_->setAutoRaise(true);
  close_->setCursor(Qt::PointingHandCursor);
  connect(close_, &QToolButton::clicked, this, [this] { closeBanner(); });
  l->addWidget(close_, 0, Qt::AlignTop);
  for (QWidget* w : {static_cast<QWidget*>(icon_), static_cast<QWidget*>(title_), static_cast<QWidget*>(body_)})
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
  if (window) window->installEventFilter(this);
  hide();
  container.listen(inAppBannerProvider, this, [this](auto&) { follow(); });
  follow();
}

InAppBannerHost::~InAppBannerHost() {
  if (timerSet_) TimerSource::current().cancel(timer_);
}

namespace {
// The body on at most two lines of the given width, the second cut with an ellipsis.
QString twoLinesElided(const QString& text, const QFont& font, int width) {
  const QFontMetrics fm(font);
  QTextLayout layout(text, font);
  layout.beginLayout();
  QTextLine first = layout.createLine();
  if (!first.isValid()) {
    layout.endLayout();
    return text;
  }
  first.setLineWidth(width);
  const int rest = first.textStart() + first.textLength();
  layout.endLayout();
  if (rest >= text.size()) return text;
  return text.left(rest).trimmed() + u'\n' + fm.elidedText(text.mid(rest).trimmed(), Qt::ElideRight, width);
}
}  // namespace

bool InAppBannerHost::cardShown() const { return isVisible() && shownId_ >= 0; }
QString InAppBannerHost::titleText() const { return title_->text(); }
QString InAppBannerHost::bodyText() const { return body_->text(); }
bool InAppBannerHost::cardSettled() const { return card_->y() == 8; }
bool InAppBannerHost::bodyShown() const { return !body_->isHidden(); }

void InAppBannerHost::place() {
  QWidget* w = parentWidget();
  if (!w) return;
  const int width = w->width();
  setGeometry(0, 0, width, kBannerCardHeight + 16);
  card_->setGeometry(8, card_->y(), width - 16, kBannerCardHeight);
  raise();
}

void InAppBannerHost::follow() {
  if (!container_) return;
  const std::optional<InAppBanner>& banner = container_->read(inAppBannerProvider).value();
  if (!banner) {
    if (shownId_ < 0) return;
    shownId_ = -1;
    // The cleared card leaves the way it came: up past the top edge, then the host hides.
    for (auto* a : findChildren<QPropertyAnimation*>()) a->stop();
    auto* away = new QPropertyAnimation(card_, "pos", this);
    away->setDuration(kBannerSlideMs);
    away->setEasingCurve(QEasingCurve::InCubic);
    away->setStartValue(card_->pos());
    away->setEndValue(QPoint(8, -kBannerCardHeight));
    QPointer<InAppBannerHost> self(this);
    connect(away, &QAbstractAnimation::finished, this, [self] {
      if (self && self->shownId_ < 0) self->hide();
    });
    AnimationSpeed::start(away, true);
    return;
  }
  // Arm the auto-hide once per banner.
  if (banner->id != armedId_) {
    armedId_ = banner->id;
    if (timerSet_) TimerSource::current().cancel(timer_);
    const int armed = armedId_;
    QPointer<InAppBannerHost> self(this);
    timer_ = TimerSource::current().start(InAppBannerNotifier::kShowMs, this, [self, armed] {
      if (!self || !self->container_) return;
      self->timerSet_ = false;
      InAppBannerNotifier& n = self->container_->read(inAppBannerProvider);
      if (n.value() && n.value()->id == armed) n.clear();
    });
    timerSet_ = true;
  }
  const bool dark = sky().brightness == Brightness::dark;
  const BannerLook look = bannerLook(banner->kind, dark);
  QColor tint = look.tone;
  tint.setAlphaF(0.16);
  icon_->setPixmap(IconRegistry::pixmap(look.icon, 24, look.tone, devicePixelRatioF()));
  icon_->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;").arg(tint.name(QColor::HexArgb)));
  title_->setFont(walletFont(14, 800));
  title_->setStyleSheet(QStringLiteral("color: %1;").arg(sky().ink.name()));
  body_->setFont(walletFont(12));
  body_->setStyleSheet(QStringLiteral("color: %1;").arg(sky().muted.name()));
  close_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 18, sky().muted, devicePixelRatioF())));
  place();
  title_->setText(QFontMetrics(title_->font()).elidedText(banner->title, Qt::ElideRight, std::max(40, card_->width() - 120)));
  const QString body = banner->body.value_or(QString()).trimmed();
  body_->setText(twoLinesElided(body, body_->font(), std::max(40, card_->width() - 120)));
  body_->setVisible(!body.isEmpty());
  const bool fresh = banner->id != shownId_;
  shownId_ = banner->id;
  show();
  raise();
  if (fresh) {
    // Every new banner slides down from one card height above its place.
    for (auto* a : findChildren<QPropertyAnimation*>()) a->stop();
    auto* slide = new QPropertyAnimation(card_, "pos", this);
    slide->setDuration(kBannerSlideMs);
    slide->setEasingCurve(QEasingCurve::OutCubic);
    slide->setStartValue(QPoint(8, -kBannerCardHeight));
    slide->setEndValue(QPoint(8, 8));
    AnimationSpeed::start(slide, true);
  }
  update();
}

void InAppBannerHost::tap() {
  if (!container_) return;
  InAppBannerNotifier& n = container_->read(inAppBannerProvider);
  if (!n.value()) return;
  const QJsonObject data = n.value()->data;
  n.clear();
  handleNotificationTap(*container_, data);
}

void InAppBannerHost::closeBanner() {
  if (container_) container_->read(inAppBannerProvider).clear();
}

bool InAppBannerHost::eventFilter(QObject* o, QEvent* e) {
  if (o == parentWidget() && e->type() == QEvent::Resize) {
    if (isVisible() && shownId_ >= 0) follow();  // the body is cut again for the new width
    else if (isVisible()) place();
  } else if (o == card_ && e->type() == QEvent::MouseButtonPress) {
    pressAt_ = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
  } else if (o == card_ && e->type() == QEvent::MouseButtonRelease) {
    const QPoint at = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
    if (pressAt_.y() - at.y() > 24) closeBanner();  // swiped upwards
    else tap();
    return true;
  } else if (o == card_ && e->type() == QEvent::Paint) {
    QPainter p(card_);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(sky().line, 1));
    p.setBrush(sky().card);
    p.drawRoundedRect(QRectF(card_->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
  }
  return QWidget::eventFilter(o, e);
}

void InAppBannerHost::mousePressEvent(QMouseEvent* e) { e->ignore(); }
void InAppBannerHost::mouseReleaseEvent(QMouseEvent* e) { e->ignore(); }
void InAppBannerHost::paintEvent(QPaintEvent*) {}

InAppBannerHost* installInAppBanner(ProviderContainer& container, QWidget* window) {
  auto* host = new InAppBannerHost(container, window);
  QPointer<ProviderContainer> c(&container);
  PushService::setForegroundHook([c](const QString& title, const std::optional<QString>& body, const QString& kind,
                                     const QJsonObject& data) {
    if (c) c->read(inAppBannerProvider).show(title, body, kind, data);
  });
  PushService::wireTapRouting([c](const QJsonObject& data) {
    if (c) handleNotificationTap(*c, data);
  });
  return host;
}

}  // namespace qirvane
