/*
 * Shows a list alone or beside a detail pane. The dock host's whole width decides whether the
 * layout is split, and this widget's own width whether both columns fit at the moment. The detail
 * is hidden rather than deleted when there is no room, so a docked panel can narrow the area
 * without losing the selection. The free functions look up the nearest host and select the route
 * there while it is split, and otherwise take another way.
 */
#include "core/responsive/master_detail_host.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

#include "core/nav/app_router.h"
#include "core/responsive/dock_panel_host.h"
#include "core/responsive/window_class.h"
#include "core/util/async.h"

namespace qirvane {

// At 1200 for both widths the list gets 400 and the detail fits. With 480 taken by a dock panel,
// 720 - 400 leaves 320, so the layout stays split but does not fit. Below a reference of 772 (372
// + 400) there is no split.
MasterDetailLayout masterDetailLayout(double referenceWidth, double offeredWidth) {
  MasterDetailLayout l;
  l.listWidth = referenceWidth >= 1100 ? 400 : 372;
  if (referenceWidth - l.listWidth < 400) return l;
  l.split = true;
  l.fits = offeredWidth - l.listWidth >= 400;
  return l;
}

MasterDetailHost::MasterDetailHost(QWidget* master, DetailBuilder detailBuilder, QWidget* parent)
    : QWidget(parent), master_(master), builder_(std::move(detailBuilder)) {
  setObjectName(QStringLiteral("masterDetailHost"));
  master_->setParent(this);
  // The dock host is found through the parent given here. Its width can change the split even when
  // this widget's own width stays the same.
  if (auto* dock = DockPanelHost::maybeOf(this)) connect(dock, &DockPanelHost::hostWidthChanged, this, [this] { relayout(); });
}

MasterDetailHost* MasterDetailHost::maybeOf(const QWidget* w) {
  // Starts at the widget itself, so a host passed in finds itself.
  for (const QWidget* p = w; p; p = p->parentWidget())
    if (auto* h = qobject_cast<MasterDetailHost*>(const_cast<QWidget*>(p))) return h;
  return nullptr;
}

void MasterDetailHost::select(const QString& route) {
  if (selected_ == route) return;  // the same route keeps its detail pane
  selected_ = route;
  rebuildDetail();
  relayout();
  emit selectionChanged(selected_);
}

void MasterDetailHost::rebuildDetail() {
  // Deleted later, since a selection may come from a widget inside the old pane.
  if (detail_) detail_->deleteLater();
  // With nothing selected the builder gets an empty optional and makes the empty pane. It may
  // return null; the next split relayout then asks again.
  detail_ = builder_(selected_);
  if (detail_) {
    detail_->setParent(this);
    detail_->setProperty("detailKey", selected_.value_or(QStringLiteral("__empty__")));
  }
}

void MasterDetailHost::resizeEvent(QResizeEvent*) { relayout(); }

// The empty pane's words are the builder's: made again in the new language. A chosen
// item's detail is a screen of its own and follows the language itself.
void MasterDetailHost::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() != QEvent::LanguageChange || selected_ || !detail_) return;
  rebuildDetail();
  relayout();
}

void MasterDetailHost::relayout() {
  const double m = width();
  const double r = dockLayoutWidth(this).value_or(m);
  // The dock host's width is infinite before its first layout and would always split, so the own
  // width stands in.
  layout_ = masterDetailLayout(std::isinf(r) ? m : r, m);
  if (!layout_.split) {
    master_->setGeometry(rect());
    if (detail_) detail_->hide();
    update();
    return;
  }
  // Built on the first split layout, so a narrow window makes no empty pane.
  if (!detail_) rebuildDetail();
  if (layout_.fits) {
    master_->setGeometry(0, 0, layout_.listWidth, height());
    if (detail_) {
      // The one pixel left between the columns is the divider drawn in paintEvent(): with a list
      // of 400 in 1200, the detail starts at 401 and is 799 wide.
      detail_->setGeometry(layout_.listWidth + 1, 0, width() - layout_.listWidth - 1, height());
      detail_->show();
    }
  } else {
    // The list takes the whole width for now, while layout_.split stays true.
    master_->setGeometry(rect());
    if (detail_) detail_->hide();
  }
  update();
}

void MasterDetailHost::paintEvent(QPaintEvent*) {
  if (!layout_.fits) return;
  QPainter(this).fillRect(QRect(layout_.listWidth, 0, 1, height()), SurfaceColors::of(this).border);
}

void openDetail(QWidget* from, const QString& route) {
  auto* host = MasterDetailHost::maybeOf(from);
  if (host && host->inSplit()) {
    host->select(route);
    return;
  }
  AppRouter::instance().pushLocation(route);
}

void openDetailOr(QWidget* from, const QString& route, const std::function<void()>& fallback) {
  auto* host = MasterDetailHost::maybeOf(from);
  if (host && host->inSplit()) host->select(route);
  else if (fallback) fallback();
}

bool inSplit(const QWidget* from) {
  auto* host = MasterDetailHost::maybeOf(from);
  return host && host->inSplit();
}

std::optional<QString> selectedDetailRoute(const QWidget* from) {
  auto* host = MasterDetailHost::maybeOf(from);
  // Outside a split the answer is none, even if the host still holds an earlier selection.
  if (!host || !host->inSplit()) return std::nullopt;
  return host->selectedRoute();
}

DetailEmptyState::DetailEmptyState(const QIcon& icon, const QString& text, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("detailEmptyState"));
  auto* l = new QVBoxLayout(this);
  // Equal stretches above and below keep the icon and text in the vertical middle.
  l->addStretch();
  auto* iconLabel = new QLabel(this);
  iconLabel->setPixmap(icon.pixmap(56, 56));
  iconLabel->setAlignment(Qt::AlignCenter);
  l->addWidget(iconLabel);
  l->addSpacing(14);
  auto* textLabel = new QLabel(text, this);
  textLabel->setObjectName(QStringLiteral("detailEmptyText"));
  QFont f = textLabel->font();
  f.setPixelSize(15);
  textLabel->setFont(f);
  textLabel->setAlignment(Qt::AlignCenter);
  QPalette pal = textLabel->palette();
  pal.setColor(QPalette::WindowText, SurfaceColors::of(this).mutedText);
  textLabel->setPalette(pal);
  l->addWidget(textLabel);
  l->addStretch();
}

void DetailEmptyState::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), SurfaceColors::of(this).pageBackground); }

}  // namespace qirvane
