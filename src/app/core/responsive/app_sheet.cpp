#include "core/responsive/app_sheet.h"
#include "core/nav/page_in_focus.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <cmath>
#include <functional>
#include <memory>

#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/responsive/panel_card.h"
#include "core/responsive/window_class.h"
#include "core/util/animation_speed.h"

namespace qirvane {

QString sheetIntentText(SheetIntent i) {
  switch (i) {
    case SheetIntent::form: return QStringLiteral("SheetIntent.form");
    case SheetIntent::menu: return QStringLiteral("SheetIntent.menu");
    case SheetIntent::picker: return QStringLiteral("SheetIntent.picker");
  }
  return {};
}

namespace {
// Where the keys go when a sheet closes, for every sheet alike: back to the control that
// opened it; when that control is no longer shown (what the sheet picked rebuilt it), to
// the shown control of the window that bears its name, else to the first control of the
// nearest part of the page around where it stood that is still shown.
struct FocusReturn {
  QPointer<QWidget> opener;
  QString name;
  QList<QPointer<QWidget>> around;  // the opener's parents, nearest first, below the window
  // Set once the part that opened the sheet, or its window, is being destroyed: the sheet
  // then goes with it and nothing takes the keys.
  std::shared_ptr<bool> ending = std::make_shared<bool>(false);
  // Set when the keys were moved off the sheet by hand while it stood open: they then
  // stay where they were put.
  std::shared_ptr<bool> movedAway = std::make_shared<bool>(false);
  std::shared_ptr<bool> closing = std::make_shared<bool>(false);  // what moves the keys now is the close
  QPointer<QWidget> context;

  // Watches the keys while the sheet stands open (`standsOutside`: the sheet is shown
  // and the control lies outside it), for as long as `receiver` lives.
  void followKeys(QObject* receiver, std::function<bool(const QWidget*)> standsOutside) const {
    QObject::connect(qApp, &QApplication::focusChanged, receiver,
                     [moved = movedAway, closing = closing, standsOutside = std::move(standsOutside)](QWidget*, QWidget* now) {
                       if (now && !*closing && standsOutside(now)) *moved = true;
                     });
  }

  // Watches the part that opened the sheet and its window for as long as `receiver` (the
  // sheet's result) lives.
  void watch(QObject* receiver) const {
    if (!context) return;
    const auto mark = [ending = ending] { *ending = true; };
    QObject::connect(context, &QObject::destroyed, receiver, mark);
    if (context->window() != context.data()) QObject::connect(context->window(), &QObject::destroyed, receiver, mark);
  }

  // The page a widget stands on: the child of the nearest page stack that holds it, else
  // its window.
  static QWidget* pageOf(QWidget* w) {
    NavStack* stack = NavStack::of(w);
    if (!stack) return w->window();
    while (w && w->parentWidget() != stack) w = w->parentWidget();
    return w;
  }

  // The control that opened the sheet: the one with the keys when it lies on the page of
  // `context` (the part of the page that opened it; a page's bar may hold the button that
  // asks its list for a sheet), else `context` itself (clicked, a control that takes no
  // keys by a click leaves them where they were).
  static FocusReturn of(QWidget* context) {
    QWidget* focus = QApplication::focusWidget();
    const bool onItsPage = focus && context && (focus == context || context->isAncestorOf(focus) ||
                                                (focus->window() == context->window() && pageOf(focus) == pageOf(context)));
    QWidget* opener = onItsPage ? focus : context;
    FocusReturn r;
    r.opener = opener;
    r.context = context;
    if (!opener) return r;
    r.name = opener->objectName();
    for (QWidget* w = opener->parentWidget(); w && !w->isWindow(); w = w->parentWidget()) r.around << w;
    return r;
  }

  static bool takesKeys(const QWidget* w) {
    return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy();
  }

  // `outside`: whether a control lies outside the closing sheet (and may have the keys).
  void apply(const std::function<bool(const QWidget*)>& outside) const {
    if (*ending || *movedAway) return;
    if (opener && opener->isVisible() && outside(opener)) {
      if (takesKeys(opener)) {
        opener->setFocus(Qt::OtherFocusReason);
        return;
      }
      if (focusFirstIn(opener, outside)) return;
    }
    QWidget* window = nullptr;
    for (const QPointer<QWidget>& a : around)
      if (a) {
        window = a->window();
        break;
      }
    if (!window) return;
    if (!name.isEmpty())
      for (QWidget* w : window->findChildren<QWidget*>(name))
        if (w != opener.data() && takesKeys(w) && outside(w)) {
          w->setFocus(Qt::OtherFocusReason);
          return;
        }
    for (const QPointer<QWidget>& a : around)
      if (a && a->isVisible() && outside(a) && focusFirstIn(a, outside)) return;
  }

  static bool focusFirstIn(QWidget* part, const std::function<bool(const QWidget*)>& outside) {
    for (QWidget* w = part->nextInFocusChain(); w && w != part; w = w->nextInFocusChain())
      if (part->isAncestorOf(w) && takesKeys(w) && outside(w)) {
        w->setFocus(Qt::TabFocusReason);
        return true;
      }
    return false;
  }
};
}  // namespace

SheetPlacement placeSheet(double windowWidth, SheetIntent intent, std::optional<double> dockHostWidth,
                          bool openerInsideDockPanel) {
  if (windowClassForWidth(windowWidth) == WindowClass::compact) return {SheetContainer::bottomSheet, 0};
  const int w = intent == SheetIntent::menu ? 380 : 460;
  if (dockHostWidth && !openerInsideDockPanel) {
    const double left = *dockHostWidth - (6 + w + 14);
    if (std::isinf(*dockHostWidth) || left >= 560) return {SheetContainer::docked, w};
  }
  return {SheetContainer::floating, w};
}

namespace {

constexpr int kBottomSheetRadius = 22;

// The grip at the top of a bottom sheet: a 32 by 4 rounded bar in the muted ink.
class SheetDragHandle : public QWidget {
 public:
  explicit SheetDragHandle(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("sheetDragHandle"));
    setFixedHeight(16);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor ink = palette().color(QPalette::PlaceholderText);
    ink.setAlphaF(0.6);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawRoundedRect(QRectF((width() - 32) / 2.0, 6, 32, 4), 2, 2);
  }
};

// A modal layer over the whole window holding a bottom sheet or a floating side
// panel. It closes (with no value) on a click beside the content or on Escape, and
// goes away when its stack is back to the blank first page.
class SheetOverlay : public QWidget {
 public:
  SheetOverlay(QWidget* window, bool bottom, int width, QColor background, bool dragHandle = false,
               double maxHeight = 0.9)
      : QWidget(window), bottom_(bottom), width_(width), maxHeight_(maxHeight) {
    setObjectName(bottom ? QStringLiteral("bottomSheet") : QStringLiteral("floatingPanel"));
    const SurfaceColors c = SurfaceColors::of(window);
    alpha_ = bottom ? 82 : (c.dark ? style_.barrierAlphaDark : style_.barrierAlphaLight);
    card_ = new PanelCard(this, bottom ? kBottomSheetRadius : style_.radius, background);
    if (bottom) {
      // A bottom sheet rises from the window's lower edge: square below, and the
      // handle at its top when its opener asks for one.
      card_->setSquareBottom(true);
      if (dragHandle) static_cast<QVBoxLayout*>(card_->layout())->insertWidget(0, new SheetDragHandle(card_));
    }
    setGeometry(window->rect());
    window->installEventFilter(this);
    card_->installEventFilter(this);
    setFocusPolicy(Qt::StrongFocus);
  }
  NavStack* stack() const { return card_->stack(); }

  void place() {
    const QRect r = rect();
    if (bottom_) {
      // As tall as the sheet's content wants at this width (a wrapped text grows it),
      // at most the opener's share of the window (90 % unless it asks otherwise).
      int wanted = card_->sizeHint().height();
      if (QWidget* page = stack()->top()) {
        const int inner = r.width() - 2;
        wanted = std::max(wanted, page->hasHeightForWidth() ? page->heightForWidth(inner) : page->sizeHint().height());
      }
      const int h = std::min(int(r.height() * maxHeight_), std::max(200, wanted + 40));
      card_->setGeometry(0, r.height() - h, r.width(), h);
    } else {
      const bool rtl = layoutDirection() == Qt::RightToLeft;
      const int x = rtl ? style_.margin : r.width() - style_.margin - width_;
      card_->setGeometry(x, style_.margin, width_, r.height() - 2 * style_.margin);
    }
  }

  // Leaves as it came in reverse: a picture of the card fades and slides away (to the
  // end side, or down for a bottom sheet) while the dim fades, then the layer goes.
  // Clicks pass to the screen below from the start.
  void leave() {
    if (leaving_) return;
    leaving_ = true;
    setAttribute(Qt::WA_TransparentForMouseEvents);
    for (QAbstractAnimation* a : findChildren<QAbstractAnimation*>(QLatin1String(kPageEntryAnimation))) a->stop();
    if (AnimationSpeed::instant() || !isVisible() || !card_) {
      deleteLater();
      return;
    }
    card_->setGraphicsEffect(nullptr);
    auto* ghost = new QLabel(this);
    ghost->setObjectName(QStringLiteral("sheetLeaving"));
    ghost->setPixmap(card_->grab());
    ghost->setGeometry(card_->geometry());
    ghost->show();
    card_->hide();
    leavingCard_ = ghost;
    auto* fx = new QGraphicsOpacityEffect(ghost);
    fx->setOpacity(1);
    ghost->setGraphicsEffect(fx);
    const QPoint rest = ghost->pos();
    const QPoint away = bottom_ ? QPoint(0, ghost->height())
                                : QPoint(int(ghost->width() * style_.slideFraction) *
                                             (layoutDirection() == Qt::RightToLeft ? -1 : 1),
                                         0);
    const int dim = alpha_;
    auto* exit = new QVariantAnimation(this);
    exit->setObjectName(QStringLiteral("sheetExit"));
    exit->setDuration(style_.transitionMs);
    exit->setEasingCurve(emphasizedAccelerate());
    exit->setStartValue(1.0);
    exit->setEndValue(0.0);
    connect(exit, &QVariantAnimation::valueChanged, this, [this, fx, ghost, rest, away, dim](const QVariant& v) {
      const double shown = v.toDouble();
      fx->setOpacity(shown);
      ghost->move(rest + away * (1.0 - shown));
      alpha_ = int(std::lround(dim * shown));
      update();
    });
    connect(exit, &QAbstractAnimation::finished, this, &QObject::deleteLater);
    exit->start(QAbstractAnimation::DeleteWhenStopped);
  }

  // A page pushed on the window's page stack after the sheet opened (a form the sheet
  // opens, through the router or as a desk panel) stands above the sheet: the sheet
  // gives way while such a page is open and comes back, with the keys, once it is gone.
  void giveWayToPagesOver(NavStack* pages) {
    if (!pages || pages->window() != window()) return;
    const int under = pages->count();
    connect(pages, &NavStack::pagesChanged, this, [this, pages = QPointer<NavStack>(pages), under] {
      if (!pages || leaving_) return;
      const bool covered = pages->count() > under;
      if (covered == isHidden()) return;
      setVisible(!covered);
      if (covered) return;
      raise();
      card_->takeFocus();
    });
  }

  void animateIn() {
    place();
    show();
    raise();
    // The keyboard goes to the sheet's first control, also when what opened it takes
    // the focus back as its own key or click ends.
    card_->takeFocus();
    QTimer::singleShot(0, card_, [card = QPointer<PanelCard>(card_)] {
      if (card && card->isVisible()) card->takeFocus();
    });
    if (AnimationSpeed::instant()) return;
    auto* fx = new QGraphicsOpacityEffect(card_);
    card_->setGraphicsEffect(fx);
    auto* group = new QParallelAnimationGroup(this);
    group->setObjectName(QLatin1String(kPageEntryAnimation));
    auto* fade = new QPropertyAnimation(fx, "opacity");
    fade->setDuration(style_.transitionMs);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setEasingCurve(emphasizedDecelerate());
    group->addAnimation(fade);
    auto* slide = new QPropertyAnimation(card_, "pos");
    slide->setDuration(style_.transitionMs);
    slide->setEasingCurve(emphasizedDecelerate());
    const QPoint end = card_->pos();
    const int dx = bottom_ ? 0 : int(card_->width() * style_.slideFraction) * (layoutDirection() == Qt::RightToLeft ? -1 : 1);
    const int dy = bottom_ ? card_->height() : 0;
    slide->setStartValue(end + QPoint(dx, dy));
    slide->setEndValue(end);
    group->addAnimation(slide);
    QPointer<QWidget> card = card_;
    connect(group, &QAbstractAnimation::finished, this, [card] {
      if (card) card->setGraphicsEffect(nullptr);
    });
    group->start(QAbstractAnimation::DeleteWhenStopped);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, alpha_));
    // A floating panel stands raised over the dim.
    if (!bottom_ && card_->isVisible()) paintPanelShadow(p, QRectF(card_->geometry()), style_.radius, SurfaceColors::of(this).dark);
    if (!bottom_ && leavingCard_ && leavingCard_->graphicsEffect()) {
      // The shadow leaves with the card.
      p.setOpacity(static_cast<QGraphicsOpacityEffect*>(leavingCard_->graphicsEffect())->opacity());
      paintPanelShadow(p, QRectF(leavingCard_->geometry()), style_.radius, SurfaceColors::of(this).dark);
    }
  }
  void mousePressEvent(QMouseEvent* e) override {
    e->accept();
    if (leaving_) return;
    if (!card_->geometry().contains(e->pos())) stack()->maybePop();
  }
  bool focusNextPrevChild(bool) override {
    if (!leaving_) card_->takeFocus();
    return true;
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Escape) {
      if (!leaving_) stack()->maybePop();
      return;
    }
    QWidget::keyPressEvent(e);
  }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == card_ && e->type() == QEvent::Move) update();
    if (o == parentWidget() && e->type() == QEvent::Resize) {
      setGeometry(parentWidget()->rect());
      place();
    }
    return false;
  }

 private:
  FloatingPanelStyle style_;
  bool bottom_;
  int width_;
  double maxHeight_;
  int alpha_ = 0;
  bool leaving_ = false;
  PanelCard* card_;
  QPointer<QWidget> leavingCard_;
};

std::shared_ptr<NavResultSlot> openOverlay(QWidget* context, const SheetBuilder& builder, bool bottom, int width,
                                           const SheetOptions& options) {
  // The keys go back to what had them when the sheet opened (the control that opened it),
  // read before the sheet's page is pushed and takes them.
  const FocusReturn opener = FocusReturn::of(context);
  QWidget* window = context->window();
  auto* overlay = new SheetOverlay(window, bottom, width, options.backgroundColor, bottom && options.showDragHandle,
                                   options.maxHeight);
  QWidget* content = builder();
  auto slot = overlay->stack()->pushPage(content, QStringLiteral("sheet"));
  // The slot may finish while the overlay is mid-teardown (its stack goes with it),
  // when it is no longer a SheetOverlay: then it only goes.
  QPointer<QObject> guard = overlay;
  opener.watch(overlay);
  opener.followKeys(overlay, [guard](const QWidget* w) {
    auto* layer = qobject_cast<QWidget*>(guard.data());
    return layer && layer->isVisible() && w != layer && !layer->isAncestorOf(w);
  });
  auto closeOverlay = [guard, opener] {
    if (!guard) return;
    *opener.closing = true;
    auto* layer = dynamic_cast<SheetOverlay*>(guard.data());
    if (layer) layer->leave();
    else guard->deleteLater();
    if (layer) opener.apply([layer](const QWidget* w) { return !layer->isAncestorOf(w) && w != layer; });
  };
  QObject::connect(slot.get(), &NavResultSlot::finished, overlay, closeOverlay);
  QObject::connect(overlay->stack(), &NavStack::poppedToFirst, overlay, closeOverlay);
  // The sheet goes with the page that opened it.
  if (context != window) QObject::connect(context, &QObject::destroyed, overlay, closeOverlay);
  overlay->giveWayToPagesOver(AppRouter::instance().view());
  overlay->animateIn();
  return slot;
}

}  // namespace

std::shared_ptr<NavResultSlot> openAppSheet(QWidget* context, const SheetBuilder& builder, const SheetOptions& options) {
  DockPanelHost* host = DockPanelHost::maybeOf(context);
  std::optional<double> hostWidth;
  if (host) hostWidth = host->hostWidth();
  const SheetPlacement where =
      placeSheet(context->window()->width(), options.intent, hostWidth, host && host->ownsContext(context));
  switch (where.container) {
    case SheetContainer::docked: {
      const FocusReturn opener = FocusReturn::of(context);
      auto slot = host->open(builder, where.width);
      opener.watch(slot.get());
      opener.followKeys(slot.get(), [hostObject = QPointer<QObject>(host)](const QWidget* w) {
        auto* h = qobject_cast<DockPanelHost*>(hostObject.data());
        return h && h->isOpen() && !h->ownsContext(w);
      });
      // Both follow-ups may run while the host itself is being destroyed (the page that
      // opened the panel is one of its children): the cast through its meta-object finds
      // no DockPanelHost then, and they do nothing.
      const QPointer<QObject> hostObject = host;
      // The keys go back to the control that opened the panel.
      QObject::connect(slot.get(), &NavResultSlot::finished, host, [opener, hostObject] {
        auto* h = qobject_cast<DockPanelHost*>(hostObject.data());
        if (h) opener.apply([h](const QWidget* w) { return !h->ownsContext(w); });
      });
      // The panel goes with the page that opened it.
      QPointer<NavStack> panel = host->panelStack();
      QObject::connect(context, &QObject::destroyed, host, [hostObject, panel, done = std::weak_ptr<NavResultSlot>(slot)] {
        auto* h = qobject_cast<DockPanelHost*>(hostObject.data());
        const auto open = done.lock();
        if (h && panel && panel == h->panelStack() && open && !open->isDone()) panel->popToFirst();
      });
      return slot;
    }
    case SheetContainer::floating: return openOverlay(context, builder, false, where.width, options);
    case SheetContainer::bottomSheet: break;
  }
  return openOverlay(context, builder, true, 0, options);
}

QCoro::Task<NavResult> showAppSheet(QWidget* context, SheetBuilder builder, SheetOptions options) {
  auto slot = openAppSheet(context, builder, options);
  auto waiting = awaitNavResult(slot);
  NavResult r = co_await waiting;
  co_return r;
}

std::shared_ptr<NavResultSlot> openDeskPanel(QWidget* context, QWidget* page, const QString& name) {
  NavStack* root = AppRouter::instance().view();
  if (!root) root = NavStack::of(context);
  if (!root) {
    delete page;
    auto s = std::make_shared<NavResultSlot>();
    s->complete(NavResult{true, std::nullopt});
    return s;
  }
  page->setAutoFillBackground(true);
  // Slides in over 220 ms and out over 180 ms.
  return root->pushPage(page, name, isWide(context) ? 560 : 0, 180);
}

QCoro::Task<NavResult> pushDeskPanel(QWidget* context, QWidget* page, QString name) {
  auto slot = openDeskPanel(context, page, name);
  auto waiting = awaitNavResult(slot);
  NavResult r = co_await waiting;
  co_return r;
}

MaxWidthBody::MaxWidthBody(QWidget* child, int maxWidth, QMargins padding, QWidget* parent)
    : QWidget(parent), child_(child), maxWidth_(maxWidth), padding_(padding) {
  child->setParent(this);
}

void MaxWidthBody::resizeEvent(QResizeEvent*) {
  const QRect inner = rect().marginsRemoved(padding_);
  const int w = std::min(maxWidth_, inner.width());
  child_->setGeometry(inner.x() + (inner.width() - w) / 2, inner.y(), w, inner.height());
}

DeskPage::DeskPage(QWidget* child, int maxWidth, QWidget* parent) : QWidget(parent), child_(child), maxWidth_(maxWidth) {
  child->setParent(this);
  child->installEventFilter(this);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

int DeskPage::columnWidth(int width) const {
  if (!isWide(this)) return width;
  return std::max(0, std::min(maxWidth_, width - 32));
}

int DeskPage::heightForWidth(int width) const {
  const int column = columnWidth(width);
  return child_->hasHeightForWidth() ? child_->heightForWidth(column) : child_->minimumSizeHint().height();
}

QSize DeskPage::sizeHint() const {
  const QSize child = child_->sizeHint();
  return {child.width() + (isWide(this) ? 32 : 0), child.height()};
}

bool DeskPage::eventFilter(QObject* watched, QEvent* e) {
  // The child's content changed its size: the scroll area above asks again.
  if (watched == child_ && e->type() == QEvent::LayoutRequest) updateGeometry();
  return QWidget::eventFilter(watched, e);
}

void DeskPage::resizeEvent(QResizeEvent*) {
  if (!isWide(this)) {
    child_->setGeometry(rect());
    return;
  }
  const QRect inner = rect().adjusted(16, 0, -16, 0);
  const int w = std::min(maxWidth_, inner.width());
  child_->setGeometry(inner.x() + (inner.width() - w) / 2, inner.y(), w, inner.height());
}

DisposeWithRoute::DisposeWithRoute(QList<QObject*> disposables, QWidget* child, QWidget* parent)
    : QWidget(parent), disposables_(std::move(disposables)) {
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(child);
}

DisposeWithRoute::~DisposeWithRoute() {
  for (QObject* o : disposables_) delete o;
}

}  // namespace qirvane
