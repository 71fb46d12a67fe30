#include "core/nav/nav_stack.h"
#include "core/nav/page_in_focus.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <qcoro/qcorosignal.h>

#include "core/util/animation_speed.h"

namespace qirvane {

namespace {
// The dimmed area beside a panel; a press on it closes the panel.
class PanelBarrier : public QWidget {
 public:
  PanelBarrier(QWidget* parent, int alpha, QWidget* panel, std::function<void()> onPress)
      : QWidget(parent), alpha_(alpha), panel_(panel), onPress_(std::move(onPress)) {
    setObjectName(QStringLiteral("panelBarrier"));
    // The panel's lift follows it as it slides.
    panel->installEventFilter(this);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, alpha_));
    if (!panel_ || !panel_->isVisible()) return;
    // The panel stands raised over the dimmed page: a soft shadow along its inner edge.
    const QRect r = panel_->geometry();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int edge = rtl ? r.right() + 1 : r.left();
    const QRect band = rtl ? QRect(edge, r.top(), kShadowWidth, r.height()) : QRect(edge - kShadowWidth, r.top(), kShadowWidth, r.height());
    QLinearGradient g(rtl ? band.topLeft() : band.topRight(), rtl ? band.topRight() : band.topLeft());
    g.setColorAt(0, QColor(0, 0, 0, 60));
    g.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(band, g);
  }
  void mousePressEvent(QMouseEvent* e) override {
    e->accept();
    if (onPress_) onPress_();
  }
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == panel_ && (e->type() == QEvent::Move || e->type() == QEvent::Resize)) update();
    return false;
  }

 private:
  static constexpr int kShadowWidth = 16;
  int alpha_;
  QPointer<QWidget> panel_;
  std::function<void()> onPress_;
};
}  // namespace

void NavResultSlot::complete(NavResult r) {
  if (done_) return;
  done_ = true;
  result_ = std::move(r);
  emit finished();
}

QCoro::Task<NavResult> awaitNavResult(std::shared_ptr<NavResultSlot> slot) {
  if (!slot->isDone()) {
    auto finished = qCoro(slot.get(), &NavResultSlot::finished);
    co_await finished;
  }
  co_return slot->result();
}

namespace {
// Whether `page` and every page above it let a back request through; a refusing page
// asks its own question.
bool pagesFromTopMayPop(const NavStack& stack, QWidget* page) {
  for (int i = stack.count(); i-- > 1;) {
    QWidget* w = stack.pageAt(i);
    if (auto* g = dynamic_cast<PopGuard*>(w); g && !g->canPop()) return false;
    if (w == page) return true;
  }
  return false;
}
}  // namespace

NavStack::NavStack(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("navStack")); }

namespace {
// Completes a slot as cancelled on a later turn of the event loop: code awaiting it
// must not resume inside a destructor (the stack's, or a page's), where what it
// would touch is half gone.
void cancelLater(std::shared_ptr<NavResultSlot> slot) {
  if (slot->isDone()) return;
  NavResultSlot* target = slot.get();
  QMetaObject::invokeMethod(
      target, [held = std::move(slot)] { held->complete(NavResult{true, std::nullopt}); }, Qt::QueuedConnection);
}
}  // namespace

NavStack::~NavStack() {
  auto pages = std::move(pages_);
  pages_.clear();
  for (auto& p : pages) {
    if (p.widget) QObject::disconnect(p.widget, nullptr, this, nullptr);
    cancelLater(p.slot);
  }
}

NavStack* NavStack::of(QWidget* w) {
  for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
    if (auto* s = qobject_cast<NavStack*>(p)) return s;
  return nullptr;
}

std::shared_ptr<NavResultSlot> NavStack::pushPage(QWidget* page, const QString& name, int panelWidth, int closeMs) {
  Page p;
  p.closeMs = closeMs;
  p.widget = page;
  p.name = name;
  p.panelWidth = panelWidth;
  p.slot = std::make_shared<NavResultSlot>();
  if (QWidget* focus = QApplication::focusWidget(); focus && isAncestorOf(focus)) p.opener = focus;
  page->setParent(this);
  connect(page, &QObject::destroyed, this, &NavStack::pageDestroyed);
  if (panelWidth > 0) {
    page->setAutoFillBackground(true);
    // The click beside the panel is a back request like Escape: a page with unsaved
    // input asks first.
    auto* barrier = new PanelBarrier(this, style_.barrierAlpha, page, [this, w = QPointer<QWidget>(page)] {
      if (w && pagesFromTopMayPop(*this, w)) popPage(w);
    });
    p.barrier = barrier;
  }
  pages_.push_back(p);
  relayout();
  if (panelNow(pages_.back())) {
    // Slide in from one panel width beyond the end edge.
    const QRect end = page->geometry();
    const int dx = layoutDirection() == Qt::RightToLeft ? -end.width() : end.width();
    auto* anim = new QPropertyAnimation(page, "pos", page);
    anim->setObjectName(QLatin1String(kPageEntryAnimation));
    anim->setDuration(style_.openMs);
    anim->setEasingCurve(QEasingCurve::OutCubic);
    anim->setStartValue(end.topLeft() + QPoint(dx, 0));
    anim->setEndValue(end.topLeft());
    page->move(end.topLeft() + QPoint(dx, 0));
    AnimationSpeed::start(anim, true);
  }
  page->setFocus();
  emit pagesChanged();
  return p.slot;
}

QCoro::Task<NavResult> NavStack::push(QWidget* page, QString name, int panelWidth) {
  auto slot = pushPage(page, name, panelWidth);
  auto waiting = awaitNavResult(slot);
  NavResult r = co_await waiting;
  co_return r;
}

void NavStack::replaceAll(QWidget* page, const QString& name) {
  while (!pages_.empty()) removeAt(pages_.size() - 1, NavResult{true, std::nullopt}, false);
  pushPage(page, name, 0);
}

bool NavStack::pop(std::optional<QVariant> result) {
  if (pages_.size() <= 1) return false;
  removeAt(pages_.size() - 1, NavResult{false, std::move(result)}, true);
  if (pages_.size() == 1) emit poppedToFirst();
  return true;
}

bool NavStack::popPage(QWidget* page, std::optional<QVariant> result) {
  for (size_t i = pages_.size(); i-- > 1;) {
    if (pages_[i].widget != page) continue;
    while (pages_.size() > i + 1) removeAt(pages_.size() - 1, NavResult{}, false);
    removeAt(i, NavResult{false, std::move(result)}, true);
    if (pages_.size() == 1) emit poppedToFirst();
    return true;
  }
  return false;
}

bool NavStack::maybePop() {
  if (pages_.empty()) return false;
  QWidget* t = top();
  if (pages_.size() == 1) {
    if (auto* h = dynamic_cast<BackHandler*>(t)) h->handleBack();
    return false;
  }
  if (auto* g = dynamic_cast<PopGuard*>(t); g && !g->canPop()) return false;
  return pop();
}

void NavStack::popToFirst() {
  if (pages_.size() <= 1) return;
  while (pages_.size() > 1) removeAt(pages_.size() - 1, NavResult{}, false);
  emit poppedToFirst();
}

void NavStack::replacePageAt(int i, QWidget* page) {
  if (i < 0 || i >= count() || !page) return;
  Page& p = pages_[size_t(i)];
  QPointer<QWidget> old = p.widget;
  p.widget = page;
  page->setParent(this);
  connect(page, &QObject::destroyed, this, &NavStack::pageDestroyed);
  if (p.panelWidth > 0) {
    page->setAutoFillBackground(true);
    // The dim beside the panel belongs to the page it closes.
    if (p.barrier) p.barrier->deleteLater();
    p.barrier = new PanelBarrier(this, style_.barrierAlpha, page, [this, w = QPointer<QWidget>(page)] {
      if (w && pagesFromTopMayPop(*this, w)) popPage(w);
    });
  }
  if (old) {
    QObject::disconnect(old, &QObject::destroyed, this, &NavStack::pageDestroyed);
    QWidget* focus = QApplication::focusWidget();
    const bool hadFocus = focus && (old == focus || old->isAncestorOf(focus));
    old->hide();
    old->deleteLater();
    if (hadFocus) page->setFocus();
  }
  relayout();
  emit pagesChanged();
}

QWidget* NavStack::top() const { return pages_.empty() ? nullptr : pages_.back().widget.data(); }
QString NavStack::topName() const { return pages_.empty() ? QString() : pages_.back().name; }

QStringList NavStack::names() const {
  QStringList out;
  for (const auto& p : pages_) out.push_back(p.name);
  return out;
}

bool NavStack::isPanel(int i) const { return panelNow(pages_[size_t(i)]); }

bool NavStack::focusNextPrevChild(bool next) {
  if (pages_.size() < 2 || !pages_.back().widget || !panelNow(pages_.back())) return QWidget::focusNextPrevChild(next);
  moveFocusWithin(pages_.back().widget, next);
  return true;
}

bool NavStack::isInTopPage(QWidget* w) const {
  QWidget* t = top();
  for (QWidget* p = w; p; p = p->parentWidget())
    if (p == t) return true;
  return false;
}

bool NavStack::panelNow(const Page& p) const {
  return p.panelWidth > 0 && window()->width() >= style_.breakpoint;
}

void NavStack::removeAt(size_t i, NavResult result, bool animate) {
  Page p = pages_[i];
  // The keys go back only from a page that held them (or when none holds them).
  QWidget* focus = QApplication::focusWidget();
  const bool hadKeys = !focus || (p.widget && (p.widget == focus || p.widget->isAncestorOf(focus)));
  pages_.erase(pages_.begin() + long(i));
  if (p.widget) QObject::disconnect(p.widget, &QObject::destroyed, this, &NavStack::pageDestroyed);
  const bool wasPanel = panelNow(p);
  p.slot->complete(std::move(result));
  // What waited for the page may have put the keys somewhere else outside this stack (a
  // sheet gives them back to the control that opened it): they stay there.
  QWidget* placed = QApplication::focusWidget();
  const bool keysPlaced =
      placed && placed != focus && placed->window() == window() && placed != this && !isAncestorOf(placed);
  // The dim goes at once: it takes no click for a page that is already leaving.
  if (p.barrier) {
    p.barrier->hide();
    p.barrier->deleteLater();
  }
  // A page taken away while it slides in stops arriving (and its form takes no focus).
  if (p.widget)
    for (QAbstractAnimation* a : p.widget->findChildren<QAbstractAnimation*>(QLatin1String(kPageEntryAnimation), Qt::FindDirectChildrenOnly))
      a->stop();
  if (p.widget) {
    if (animate && wasPanel && !AnimationSpeed::instant()) {
      const int dx = layoutDirection() == Qt::RightToLeft ? -p.widget->width() : p.widget->width();
      auto* anim = new QPropertyAnimation(p.widget, "pos", p.widget);
      anim->setDuration(p.closeMs > 0 ? p.closeMs : style_.closeMs);
      anim->setEasingCurve(QEasingCurve::InCubic);  // the opening's movement in reverse
      anim->setStartValue(p.widget->pos());
      anim->setEndValue(p.widget->pos() + QPoint(dx, 0));
      QPointer<QWidget> w = p.widget;
      connect(anim, &QAbstractAnimation::finished, this, [w] {
        if (w) w->deleteLater();
      });
      p.widget->raise();
      anim->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
      p.widget->hide();
      p.widget->deleteLater();
    }
  }
  relayout();
  if (i == pages_.size() && hadKeys && !keysPlaced) giveKeysBack(p.opener);
  emit pagesChanged();
}

void NavStack::giveKeysBack(QWidget* opener) {
  QWidget* now = top();
  if (!now) return;
  if (opener && now->isAncestorOf(opener) && opener->isVisibleTo(now) && opener->isEnabled() &&
      opener->focusPolicy() != Qt::NoFocus) {
    opener->setFocus(Qt::OtherFocusReason);
    return;
  }
  now->setFocus(Qt::OtherFocusReason);
}

void NavStack::pageDestroyed(QObject* o) {
  for (size_t i = 0; i < pages_.size(); ++i) {
    if (pages_[i].widget.data() == o || !pages_[i].widget) {
      Page p = pages_[i];
      pages_.erase(pages_.begin() + long(i));
      if (p.barrier) p.barrier->deleteLater();
      cancelLater(p.slot);
      relayout();
      emit pagesChanged();
      return;
    }
  }
}

void NavStack::resizeEvent(QResizeEvent*) { relayout(); }

void NavStack::relayout() {
  if (pages_.empty()) return;
  size_t base = 0;
  for (size_t i = 0; i < pages_.size(); ++i)
    if (!panelNow(pages_[i])) base = i;
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  for (size_t i = 0; i < pages_.size(); ++i) {
    Page& p = pages_[i];
    if (!p.widget) continue;
    if (i < base) {
      p.widget->hide();
      if (p.barrier) p.barrier->hide();
      continue;
    }
    if (i == base || !panelNow(p)) {
      if (p.barrier) p.barrier->hide();
      p.widget->setGeometry(rect());
    } else {
      p.barrier->setGeometry(rect());
      p.barrier->show();
      p.barrier->raise();
      // The width is not reduced to fit a narrow window.
      const int w = p.panelWidth;
      p.widget->setGeometry(rtl ? 0 : width() - w, 0, w, height());
    }
    p.widget->show();
    p.widget->raise();
  }
}

}  // namespace qirvane
