/*
 * Holds what the home editor's pages share: small factories for labels and buttons, the page
 * frame, the registration of the screens and the grip for dragging. A page fills the bar and the
 * scrolling body of the frame, empties them through clearBody() before building again, and leaves
 * through closeWith(), which hands a result to the navigation stack. The grip reports global
 * positions through two callbacks and keeps no knowledge of what is being dragged.
 */
#include "features/home/home_editor_screens.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

#include "core/auth/permission_providers.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/provider_container.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/snack_bar.h"
#include "features/home/home_balances.h"
#include "features/common/home/home_calls.h"
#include "features/common/home/home_catalog.h"
#include "features/common/home/home_charts.h"
#include "features/home/home_group_card.h"
#include "features/home/home_layout_edit.h"
#include "features/common/home/home_storage.h"
#include "features/home/home_style_sheets.h"
#include "features/home/home_thumbs.h"
#include "core/responsive/app_sheet.h"
#include "l10n/text_fields.h"

#include "features/home/home_editor_widgets.h"

namespace qirvane {

namespace home_ui {

// The colour is read from the theme once, at creation, so a label made earlier keeps its old one
// until its page is built again.
QLabel* sectionLabel(const QString& text, QWidget* parent, qreal letterSpacing) {
  auto* l = new QLabel(text.toUpper(), parent);
  QFont f = l->font();
  f.setPixelSize(12);
  f.setWeight(QFont::ExtraBold);
  f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
  l->setFont(f);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, sky().muted);
  l->setPalette(pal);
  return l;
}

// The icon is drawn for the parent's pixel ratio, so the parent must not be null here.
QToolButton* iconButton(const QString& icon, const QString& key, const QString& tip, QWidget* parent, const QColor& c) {
  auto* b = new QToolButton(parent);
  b->setObjectName(key);
  b->setToolTip(tip);
  b->setAutoRaise(true);
  b->setIcon(QIcon(IconRegistry::pixmap(icon, 20, c, parent->devicePixelRatioF())));
  return b;
}

QPushButton* button(const QString& text, const QString& key, const char* look, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(key);
  // The look travels as a dynamic property on the button, set before it is first shown.
  b->setProperty("qirvaneButton", QString::fromLatin1(look));
  return b;
}

}  // namespace home_ui

// ---- page frame ----

HomeEditorPage::HomeEditorPage(QWidget* parent) : Screen(parent) {
  setAutoFillBackground(true);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* bar = new QWidget(this);
  barLayout_ = new QVBoxLayout(bar);
  barLayout_->setContentsMargins(8, 6, 8, 4);
  outer->addWidget(bar);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* holder = new QWidget(scroll);
  auto* hl = new QHBoxLayout(holder);
  hl->setContentsMargins(0, 0, 0, 0);
  body_ = new QWidget(holder);
  // The body takes the width up to 560; in a wider window the stretches on both sides share what
  // is left.
  body_->setMaximumWidth(560);
  hl->addStretch(0);
  hl->addWidget(body_, 1);
  hl->addStretch(0);
  bodyLayout_ = new QVBoxLayout(body_);
  bodyLayout_->setContentsMargins(16, 8, 16, 32);
  bodyLayout_->setSpacing(6);
  scroll->setWidget(holder);
  outer->addWidget(scroll, 1);
}

// Goes one layout deep: widgets directly in the bar or body, or in a row layout placed there, are
// removed. A layout nested inside such a row would keep its widgets, so rows should hold them
// directly.
void HomeEditorPage::clearBody(bool keepBar) {
  for (QVBoxLayout* l : {bodyLayout_, barLayout_}) {
    if (keepBar && l == barLayout_) continue;
    while (QLayoutItem* item = l->takeAt(0)) {
      if (QWidget* w = item->widget()) {
        // Hidden at once, but deleted from the event loop, so a button whose own click led here
        // can finish its handler.
        w->hide();
        w->deleteLater();
      }
      if (QLayout* sub = item->layout()) {
        while (QLayoutItem* s = sub->takeAt(0)) {
          if (s->widget()) {
            s->widget()->hide();
            s->widget()->deleteLater();
          }
          delete s;
        }
      }
      // Deleting an item does not delete its widget, hence the separate step above; for a row
      // layout the item is the layout itself.
      delete item;
    }
  }
}

// An empty result closes the page without a value. A page that is in no stack stays as it is.
void HomeEditorPage::closeWith(std::optional<QVariant> result) {
  if (NavStack* stack = NavStack::of(this)) stack->popPage(this, std::move(result));
}

// ---- add doors ----

void registerHomeEditorScreens(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("HomeLayoutScreen"), [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* {
    return new HomeLayoutScreen(c, parent);
  });
  registerScreen(container, QStringLiteral("HomeBlockEditScreen"), [](const RouteMatch& m, ProviderContainer& c, QWidget* parent) -> QWidget* {
    const QVariant extra = m.args.raw(QStringLiteral("x"));
    std::optional<HomeBlock> block;
    // Anything but a HomeBlock leaves the block empty, and the screen then starts a new group.
    if (extra.isValid() && extra.canConvert<HomeBlock>()) block = extra.value<HomeBlock>();
    return new HomeBlockEditScreen(c, block, parent);
  });
  registerScreen(container, QStringLiteral("HomeLayoutAddScreen"), [](const RouteMatch& m, ProviderContainer& c, QWidget* parent) -> QWidget* {
    return new HomeLayoutAddScreen(c, m.args.list(QStringLiteral("doorIds")), parent);
  });
}


HomeEditorDragGrip::HomeEditorDragGrip(std::function<void(QPoint)> moved, std::function<void(QPoint)> dropped, QWidget* parent)
    : QWidget(parent), moved_(std::move(moved)), dropped_(std::move(dropped)) {
  setFixedSize(28, 28);
  setCursor(Qt::OpenHandCursor);
}

void HomeEditorDragGrip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(sky().muted);
  // Two columns of three dots, at x 10 and 18 and y 8, 14 and 20.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 2; ++c) p.drawEllipse(QPointF(10 + c * 8, 8 + r * 6), 1.8, 1.8);
}

// Only arms the grip; a drag begins in mouseMoveEvent once the pointer has gone far enough.
void HomeEditorDragGrip::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  pressed_ = true;
  dragging_ = false;
  start_ = e->globalPosition().toPoint();
  setCursor(Qt::ClosedHandCursor);
}

void HomeEditorDragGrip::mouseMoveEvent(QMouseEvent* e) {
  if (!pressed_) return;
  const QPoint at = e->globalPosition().toPoint();
  // The distance counts just until the drag starts, so moving back near the start still reports. A
  // plain click never gets past it and drops nothing.
  if (!dragging_ && (at - start_).manhattanLength() < QApplication::startDragDistance()) return;
  dragging_ = true;
  if (moved_) moved_(at);
}

void HomeEditorDragGrip::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !pressed_) return;
  // The state is reset before the callback runs, because no member may be touched after it.
  pressed_ = false;
  setCursor(Qt::OpenHandCursor);
  const bool wasDragging = dragging_;
  dragging_ = false;
  // Copied: the drop rebuilds the page and deletes this grip.
  if (wasDragging)
    if (auto fn = dropped_) fn(e->globalPosition().toPoint());
}

}  // namespace qirvane
