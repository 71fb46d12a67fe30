/*
 * Folds repeated render requests within one event-loop turn into a single render() through a flag
 * and a zero-delay timer, and finds a widget's container by walking up its parents.
 */
#include "core/nav/screen.h"

#include <QEvent>
#include <QTimer>

#include "core/providers/provider_container.h"

namespace qirvane {

ProviderContainer* providerContainerOf(const QWidget* w) {
  for (const QWidget* p = w; p; p = p->parentWidget()) {
    const QVariant v = p->property("qirvaneProviderContainer");
    if (v.isValid()) return qobject_cast<ProviderContainer*>(v.value<QObject*>());
  }
  return nullptr;
}

void setProviderContainer(QWidget* root, ProviderContainer* container) {
  root->setProperty("qirvaneProviderContainer", QVariant::fromValue<QObject*>(container));
}

Screen::Screen(QWidget* parent) : QWidget(parent) {}

void Screen::scheduleRender() {
  if (pending_) return;
  pending_ = true;
  QTimer::singleShot(0, this, [this] { renderNow(); });
}

void Screen::renderNow() {
  if (!pending_) return;
  // Cleared before render(), so a scheduleRender() made while rendering queues another pass; a
  // timer firing after an early renderNow() finds nothing pending.
  pending_ = false;
  ++renders_;
  render();
}

void Screen::changeEvent(QEvent* e) {
  if (e->type() == QEvent::LanguageChange || e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange)
    scheduleRender();
  QWidget::changeEvent(e);
}

}  // namespace qirvane
