/*
 * Docks one panel at a time at the end side of the host and animates the room it takes. open()
 * builds a card with its own page stack, and relayout() turns the reveal share and slot width into
 * geometry for content, dim layer, slot and panel; the animations change those numbers and call
 * it. Closing runs through the stack: a pop signals startExit(), the reveal runs back to 0 and
 * removePanel() drops the panel. Each open() takes a new generation number, so late signals from a
 * replaced panel are ignored.
 */
#include "core/responsive/dock_panel_host.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>

#include <cmath>

#include "core/responsive/panel_card.h"
#include "core/responsive/window_class.h"
#include "core/util/animation_speed.h"

namespace qirvane {

namespace {
// A QPointer, so the entry turns null by itself once the host is destroyed.
QPointer<DockPanelHost>& currentHostSlot() {
  static QPointer<DockPanelHost> host;
  return host;
}

// Dims the content while a panel is open; a press on it closes the panel.
class DockDimLayer : public QWidget {
 public:
  explicit DockDimLayer(DockPanelHost* host) : QWidget(host), host_(host) {
    setObjectName(QStringLiteral("dockDim"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const double r = host_->reveal();
    if (r <= 0) return;
    // The dimming grows with the reveal: at 0.5 an alpha of 13 is painted as int(6.5), which is 6.
    const int alpha = SurfaceColors::of(this).dark ? host_->style().dimAlphaDark : host_->style().dimAlphaLight;
    QPainter(this).fillRect(rect(), QColor(0, 0, 0, int(alpha * r)));
  }
  void mousePressEvent(QMouseEvent* e) override {
    e->accept();
    host_->close();
  }

 private:
  DockPanelHost* host_;
};
}  // namespace

DockPanelHost::DockPanelHost(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("dockPanelHost"));
  dim_ = new DockDimLayer(this);
  // The layer covers the content even with no panel, so presses must pass through it until open()
  // turns this off.
  dim_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  slot_ = new QWidget(this);
  slot_->setObjectName(QStringLiteral("dockSlot"));
  revealAnim_ = new QVariantAnimation(this);
  connect(revealAnim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setReveal(v.toDouble()); });
  connect(revealAnim_, &QVariantAnimation::finished, this, [this] {
    // This also fires when the opening run ends, at a reveal of 1; only a run that ended at 0
    // removes the panel.
    if (reveal_ <= 0 && panel_) removePanel();
  });
  slotAnim_ = new QVariantAnimation(this);
  slotAnim_->setEasingCurve(QEasingCurve::OutCubic);
  connect(slotAnim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    slotWidth_ = v.toDouble();
    relayout();
  });
  currentHostSlot() = this;
}

DockPanelHost::~DockPanelHost() {
  // The panel's pages complete while the children go; nothing may call back here.
  for (const auto& c : panelConns_) QObject::disconnect(c);
  // A host made later may hold the entry by now and must keep it.
  if (currentHostSlot() == this) currentHostSlot().clear();
}

DockPanelHost* DockPanelHost::current() { return currentHostSlot().data(); }

// The search starts at the parent, so a host passed in finds an outer host, not itself.
DockPanelHost* DockPanelHost::maybeOf(const QWidget* w) {
  for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
    if (auto* h = qobject_cast<DockPanelHost*>(p)) return h;
  return nullptr;
}

void DockPanelHost::setContent(QWidget* content) {
  if (content_) content_->deleteLater();
  content_ = content;
  content->setParent(this);
  content->show();
  // The new child sits on top of its siblings, so the order is restored: content, then dim layer,
  // then slot.
  dim_->raise();
  slot_->raise();
  relayout();
}

std::shared_ptr<NavResultSlot> DockPanelHost::open(const SheetBuilder& builder, int width) {
  // The callbacks connected below capture this number; raising it first makes those of the old
  // panel stale before its pages are popped.
  const int g = ++generation_;
  const bool fresh = !panel_;
  if (fresh) ++slotKey_;
  // A panel replaced in sight cross-fades into the new one: a picture of it stays.
  QLabel* leaving = nullptr;
  // The picture must be taken before the old panel is torn down. Only one is kept, so one still
  // fading from an earlier replacement goes at once.
  if (panel_ && panel_->isVisible() && !AnimationSpeed::instant()) {
    delete leavingPanel_.data();
    leaving = new QLabel(slot_);
    leaving->setObjectName(QStringLiteral("dockLeaving"));
    leaving->setAttribute(Qt::WA_TransparentForMouseEvents);
    leaving->setPixmap(panel_->grab());
    leaving->setGeometry(panel_->geometry());
    leaving->show();
    leavingPanel_ = leaving;
  }
  if (panel_) {
    // The old panel's pages complete with no value; their exit requests carry an
    // old generation and are ignored.
    QPointer<QWidget> old = panel_;
    if (panelNav_) panelNav_->popToFirst();
    panel_ = nullptr;
    panelNav_ = nullptr;
    // Deleted later, since open() may be called from a handler inside the old panel.
    if (old) old->deleteLater();
  }
  auto* card = new PanelCard(slot_, style_.radius);
  holdPanelShadow(slot_, card, style_.radius);
  panel_ = card;
  panelNav_ = card->stack();
  // The builder must return a widget, as it is focused below without a check. It runs when the new
  // card is already the current panel.
  QWidget* content = builder();
  auto result = panelNav_->pushPage(content, QStringLiteral("panel"));
  // The page's result and the stack's return to its blank first page both lead to startExit(),
  // where exiting_ lets only the first one through.
  panelConns_.push_back(connect(result.get(), &NavResultSlot::finished, this, [this, g] { startExit(g); }));
  panelConns_.push_back(connect(panelNav_, &NavStack::poppedToFirst, this, [this, g] { startExit(g); }));
  exiting_ = false;
  const int oldWidth = panelWidth_;
  panelWidth_ = width;
  // The slot holds the panel and both margins: 460 + 6 + 14 gives 480.
  const double target = width + style_.startMargin + style_.sideMargin;
  slotAnim_->stop();
  // Only a panel of another width replacing a present one slides the slot: going from 460 to 380
  // runs it from 480 to 400.
  if (fresh || oldWidth == width || AnimationSpeed::instant()) {
    slotWidth_ = target;
  } else {
    slotAnim_->setDuration(style_.slotResizeMs);
    slotAnim_->setStartValue(slotWidth_);
    slotAnim_->setEndValue(target);
    slotAnim_->start();
  }
  dim_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  card->show();
  if (leaving) {
    // The new panel fades in and slides in from 3 % of its width to the right while
    // the old one fades out (220 ms).
    auto* in = new QGraphicsOpacityEffect(card);
    in->setOpacity(0);
    card->setGraphicsEffect(in);
    auto* out = new QGraphicsOpacityEffect(leaving);
    out->setOpacity(1);
    leaving->setGraphicsEffect(out);
    leaving->raise();
    card->raise();
    incomingShift_ = 0.03 * width;
    auto* fade = new QVariantAnimation(card);
    fade->setObjectName(QStringLiteral("dockCrossFade"));
    fade->setDuration(style_.crossFadeMs);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    const QEasingCurve inCurve(QEasingCurve::OutCubic);
    const QEasingCurve outCurve(QEasingCurve::InCubic);
    QPointer<QGraphicsOpacityEffect> outFx = out;
    // Halfway, both opacities are 0.875, and the shift of a 460 px panel has dropped from 13.8 to
    // about 1.7 px. The picture's effect is guarded because another open() can delete the picture
    // during the fade.
    connect(fade, &QVariantAnimation::valueChanged, card, [this, in, outFx, inCurve, outCurve, width](const QVariant& v) {
      const double t = v.toDouble();
      in->setOpacity(inCurve.valueForProgress(t));
      if (outFx) outFx->setOpacity(1.0 - outCurve.valueForProgress(t));
      incomingShift_ = 0.03 * width * (1.0 - inCurve.valueForProgress(t));
      relayout();
    });
    QPointer<PanelCard> guard = card;
    QPointer<QLabel> picture = leaving;
    connect(fade, &QAbstractAnimation::finished, card, [this, guard, picture] {
      if (picture) picture->deleteLater();
      if (!guard) return;
      guard->setGraphicsEffect(nullptr);
      // A card replaced meanwhile must not reset the shift, which then belongs to its successor.
      if (guard == panel_) incomingShift_ = 0;
      relayout();
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
  } else {
    incomingShift_ = 0;
  }
  revealAnim_->stop();
  // Already shown, it stays (a replaced panel keeps its slot open). The animation is
  // set up only to run: changing it reports a value from its old settings.
  if (AnimationSpeed::instant() || reveal_ >= 1.0) {
    setReveal(1.0);
  } else {
    // Starting from the current reveal lets a panel opened while another slides out turn the
    // movement round without a jump.
    revealAnim_->setDuration(style_.revealInMs);
    revealAnim_->setEasingCurve(emphasizedDecelerate());
    revealAnim_->setStartValue(reveal_);
    revealAnim_->setEndValue(1.0);
    revealAnim_->start();
  }
  relayout();
  content->setFocus();
  emit panelChanged();
  return result;
}

QCoro::Task<NavResult> DockPanelHost::openAsync(SheetBuilder builder, int width) {
  auto slot = open(builder, width);
  auto waiting = awaitNavResult(slot);
  NavResult r = co_await waiting;
  co_return r;
}

// Starts no exit itself: the panel leaves only once a pop reaches startExit() through the
// connections made in open().
std::optional<bool> DockPanelHost::close() {
  if (!panel_ || !panelNav_) return std::nullopt;
  return panelNav_->maybePop();
}

// Compares the nearest page stack, so a widget under another stack nested in the panel does not
// count as inside.
bool DockPanelHost::ownsContext(const QWidget* w) const {
  if (!panel_ || !panelNav_) return false;
  return NavStack::of(const_cast<QWidget*>(w)) == panelNav_.data();
}

void DockPanelHost::startExit(int generation) {
  if (generation != generation_ || !panel_ || exiting_) return;
  exiting_ = true;
  // The content takes presses again as soon as the exit starts, not when it ends.
  dim_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  revealAnim_->stop();
  if (AnimationSpeed::instant()) {
    setReveal(0);
    removePanel();
    return;
  }
  revealAnim_->setDuration(style_.revealOutMs);
  revealAnim_->setEasingCurve(emphasizedAccelerate());
  revealAnim_->setStartValue(reveal_);
  revealAnim_->setEndValue(0.0);
  revealAnim_->start();
  // Listeners hear twice about an animated exit: here, when isOpen() turns false, and from
  // removePanel(), when hasPanel() does.
  emit panelChanged();
}

// Can run inside a signal of the panel's own stack, when animations are instant, so the widgets
// are deleted later. The fields are reset before panelChanged, so listeners see no panel.
void DockPanelHost::removePanel() {
  if (panel_) panel_->deleteLater();
  if (leavingPanel_) leavingPanel_->deleteLater();
  incomingShift_ = 0;
  panel_ = nullptr;
  panelNav_ = nullptr;
  exiting_ = false;
  slotWidth_ = 0;
  dim_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  relayout();
  emit panelChanged();
}

void DockPanelHost::setReveal(double v) {
  reveal_ = v;
  relayout();
  // The dim layer's alpha depends on the reveal, so it needs a repaint of its own.
  dim_->update();
}

void DockPanelHost::resizeEvent(QResizeEvent*) {
  // Width changes alone are announced, and before relayout(), so listeners read the new host width
  // before the content is resized.
  if (hostWidth_ != width()) {
    hostWidth_ = width();
    emit hostWidthChanged(hostWidth_);
  }
  relayout();
}

void DockPanelHost::relayout() {
  const int w = width(), h = height();
  // Rounded to the nearest pixel. In a 1200 px host a 480 px slot leaves the content 720 when
  // fully revealed and 960 at half.
  const int slotW = panel_ ? int(reveal_ * slotWidth_ + 0.5) : 0;
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const QRect contentRect(rtl ? slotW : 0, 0, w - slotW, h);
  if (content_) content_->setGeometry(contentRect);
  dim_->setGeometry(contentRect);
  slot_->setGeometry(rtl ? 0 : w - slotW, 0, slotW, h);
  slot_->setVisible(slotW > 0);
  if (panel_) {
    // Laid out at the full width and uncovered from the end edge as the slot widens.
    const int full = int(slotWidth_);
    // At half reveal of a 480 px slot in a 1200 px host, the slot starts at 960 and x is -240.
    // With the margin of 6 the card stands at 726 in the host, exactly where it rests when fully
    // open.
    const int x = rtl ? 0 : slotW - full;
    panel_->setGeometry(x + (rtl ? style_.sideMargin : style_.startMargin) + int(std::lround(incomingShift_)),
                        style_.sideMargin, panelWidth_, h - 2 * style_.sideMargin);
  }
  if (leavingPanel_) {
    // The replaced panel's picture stays against the end edge as the slot changes width.
    const int lw = leavingPanel_->width();
    leavingPanel_->move(rtl ? style_.sideMargin : slotW - style_.sideMargin - lw, style_.sideMargin);
  }
}

std::optional<double> dockLayoutWidth(const QWidget* w) {
  if (auto* h = DockPanelHost::maybeOf(w)) return h->hostWidth();
  return std::nullopt;
}

}  // namespace qirvane
