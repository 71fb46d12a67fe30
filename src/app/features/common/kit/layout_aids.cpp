/*
 * Supplies shared layout pieces for pages: painted lists, wide tables, a pull that closes a sheet,
 * a back-to-top button, page turns, a search clear button and bottom bar items. The arithmetic
 * sits in free functions such as wideTableCells, pageTurnTransform and barItemsFitScale, and the
 * widgets apply the results when they place or paint. A table's header and rows share one column
 * calculation, so they line up when their width, columns and style agree. Page turns take a
 * fractional page position from outside and fall back to a fixed page while none is set.
 */
#include "features/common/kit/layout_aids.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QGraphicsEffect>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSpinBox>
#include <QTextEdit>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

#include "core/nav/nav_stack.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/keyboard_rules.h"
#include "core/util/animation_speed.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/language_follow.h"

namespace qirvane {

// Pass uniformRows only when all rows have the same size, because the view then measures one item
// and uses that size for the rest.
QListView* newPaintedList(QWidget* parent, bool uniformRows, bool seeThrough) {
  auto* list = new QListView(parent);
  list->setFrameShape(QFrame::NoFrame);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list->setUniformItemSizes(uniformRows);
  list->setSelectionMode(QAbstractItemView::NoSelection);
  // Without tracking, the view would get mouse moves only while a button is held, and rows could
  // not react to hovering.
  list->setMouseTracking(true);
  // The view and its viewport each fill their own background, so both have to be switched off for
  // the page to show through.
  if (seeThrough) {
    list->setAutoFillBackground(false);
    list->viewport()->setAutoFillBackground(false);
  }
  return list;
}

namespace {
// Keeps where the last click on a viewport was let go. Its filter sees the release
// before the view does, so the point is current when the view reports the click.
class ReleasePoint : public QObject {
 public:
  explicit ReleasePoint(QWidget* viewport) : QObject(viewport) { viewport->installEventFilter(this); }
  QPoint at() const { return at_; }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonRelease) at_ = static_cast<QMouseEvent*>(e)->position().toPoint();
    return false;
  }

 private:
  // In viewport coordinates, and (0, 0) until the first release.
  QPoint at_;
};
}  // namespace

// The filter belongs to the viewport and the connection to the list and context, so their
// lifetimes can differ; the QPointer lets a late click find the filter gone. Each call adds
// another filter and another connection, so one call per handler is enough.
void onRowClick(QAbstractItemView* list, QObject* context, std::function<void(const QModelIndex&, QPoint at)> onClick) {
  QPointer<ReleasePoint> release = new ReleasePoint(list->viewport());
  QObject::connect(list, &QAbstractItemView::clicked, context, [release, onClick = std::move(onClick)](const QModelIndex& i) {
    // A row opened by the keys has no point where a pointer let go: no painted button is hit.
    if (i.isValid() && release) onClick(i, rowOpenedByKeys() ? QPoint(-1, -1) : release->at());
  });
}

using controls::fontPx;
using controls::withAlpha;

// ---- Wide tables ---------------------------------------------------------------

std::vector<std::pair<int, int>> wideTableCells(const std::vector<WideTableCol>& columns, int width,
                                                const WideTableStyle& style) {
  // When the fixed columns alone need more than the inner width, nothing is left to share:
  // flexible columns get width 0 and the fixed ones run on past the end inset.
  const int inner = std::max(0, width - style.insetStart - style.insetEnd);
  int fixed = 0, flexSum = 0;
  for (const auto& c : columns) {
    if (c.width) fixed += *c.width;
    else flexSum += std::max(0, c.flex);
  }
  const int free = std::max(0, inner - fixed);
  std::vector<std::pair<int, int>> out;
  int x = style.insetStart, flexUsed = 0, flexGiven = 0;
  for (const auto& c : columns) {
    int w;
    if (c.width) {
      w = *c.width;
    } else {
      // Each width is the difference of two running totals, so rounding losses don't add up. With
      // 100 free pixels and three columns of flex 1 the totals are 33, 66 and 100, giving widths
      // of 33, 33 and 34.
      flexUsed += std::max(0, c.flex);
      const int upto = flexSum ? free * flexUsed / flexSum : 0;
      w = upto - flexGiven;
      flexGiven = upto;
    }
    // Positions are counted from the left here whatever the layout direction; cellBox does the
    // mirroring.
    out.emplace_back(x, w);
    x += w;
  }
  return out;
}

namespace {
Qt::Alignment columnAlign(const WideTableCol& c) { return c.numeric ? Qt::AlignTrailing : Qt::AlignLeading; }
// Mirrors an x range for right-to-left layouts.
QRect cellBox(const QWidget* w, std::pair<int, int> cell, int top, int height, int endGap) {
  QRect r(cell.first, top, std::max(0, cell.second - endGap), height);
  // In a row 400 wide, a cell at 20 with width 100 and end gap 8 covers 20 to 112. Mirrored, its
  // left edge becomes 400 - 20 - 100 + 8 = 288, so it ends at 380 and the gap lies on its left.
  if (w->layoutDirection() == Qt::RightToLeft) r.moveLeft(w->width() - cell.first - cell.second + endGap);
  return r;
}
}  // namespace

WideTableHeader::WideTableHeader(std::vector<WideTableCol> columns, QWidget* parent)
    : QWidget(parent), columns_(std::move(columns)) {
  setObjectName(QStringLiteral("wideTableHeader"));
  setFixedHeight(style_.headerHeight);
  // The headings came read in the language of the moment; they follow a change.
  kit::followHeldTexts(this, [this](const kit::ReadInNew& inNew) {
    for (WideTableCol& c : columns_) c.label = inNew(c.label);
  });
}

QSize WideTableHeader::sizeHint() const { return {400, style_.headerHeight}; }

void WideTableHeader::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const SkyTokens& t = sky();
  p.fillRect(QRect(0, height() - 1, width(), 1), t.line);
  const auto cells = wideTableCells(columns_, width(), style_);
  for (size_t i = 0; i < columns_.size(); ++i) {
    // One pixel less than the full height keeps the headings clear of the line at the bottom.
    const QRect box = cellBox(this, cells[i], 0, height() - 1, style_.cellEndGap);
    Qt::Alignment a = columnAlign(columns_[i]);
    controls::drawText(&p, box, columns_[i].label, fontPx(style_.headerSize, style_.headerWeight), t.muted, 1, a);
  }
}

// Takes ownership of the cell widgets, which must not be null. The index in cells_ is also the
// column index, so cells have to come in column order; columns without a cell stay blank.
WideTableRow::WideTableRow(std::vector<WideTableCol> columns, QList<QWidget*> cells, std::function<void()> onTap,
                           QWidget* parent)
    : QWidget(parent), columns_(std::move(columns)), onTap_(std::move(onTap)) {
  setObjectName(QStringLiteral("wideTableRow"));
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setMinimumHeight(style_.rowMinHeight);
  for (int i = 0; i < cells.size(); ++i) {
    if (i < int(columns_.size())) {
      cells[i]->setParent(this);
      cells_.append(cells[i]);
    } else {
      // A cell beyond the last column has no place to go and is destroyed here, so the caller must
      // not keep using it.
      delete cells[i];
    }
  }
}

QSize WideTableRow::sizeHint() const {
  int h = style_.rowMinHeight;
  for (auto* c : cells_) h = std::max(h, c->sizeHint().height() + 4);
  // Only the height follows the cells, with 4 pixels to spare over the tallest; the width is a
  // nominal figure because the columns adapt to whatever the row gets.
  return {400, h};
}

// The column must be a valid index, as it is not checked.
QRect WideTableRow::cellRect(int column) const {
  const auto cells = wideTableCells(columns_, width(), style_);
  return cellBox(this, cells[size_t(column)], 0, height(), style_.cellEndGap);
}

void WideTableRow::resizeEvent(QResizeEvent*) {
  for (int i = 0; i < cells_.size(); ++i) {
    const QRect box = cellRect(i);
    QWidget* c = cells_[i];
    // A cell keeps its preferred size and is only cut down to its column, never stretched; it is
    // then centred vertically.
    const QSize hint = c->sizeHint().boundedTo(box.size());
    // True when the cell sits at the right edge: numeric columns in left-to-right layouts, the
    // other columns in right-to-left ones.
    const bool end = columns_[size_t(i)].numeric != (layoutDirection() == Qt::RightToLeft);
    // QRect::right() is the last pixel inside the box, hence the + 1. A box from 20 with width 92
    // has right() 111, so a cell 30 wide starts at 82 and ends on pixel 111.
    const int x = end ? box.right() + 1 - hint.width() : box.left();
    c->setGeometry(x, box.top() + (box.height() - hint.height()) / 2, hint.width(), hint.height());
  }
}

void WideTableRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const SkyTokens& t = sky();
  if (hover_) p.fillRect(rect(), t.selected);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(withAlpha(t.line, style_.rowBorderOpacity), style_.rowBorderWidth));
  const qreal y = height() - style_.rowBorderWidth / 2;
  p.drawLine(QPointF(0, y), QPointF(width(), y));
}

void WideTableRow::mouseReleaseEvent(QMouseEvent* e) {
  // Letting go outside the row cancels the click.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
}

void WideTableRow::keyPressEvent(QKeyEvent* e) {
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) && onTap_) {
    onTap_();
    return;
  }
  // Keys the row doesn't use, and the opening keys when there is no onTap_, go to the base class
  // so that a parent can still handle them.
  QWidget::keyPressEvent(e);
}

void WideTableRow::enterEvent(QEnterEvent*) {
  hover_ = true;
  QWidget::update();
}
void WideTableRow::leaveEvent(QEvent*) {
  hover_ = false;
  QWidget::update();
}

// ---- Focus helpers ---------------------------------------------------------------

void KeyboardInsetHeal::unfocusForNavigation() {
  if (QWidget* w = QApplication::focusWidget()) w->clearFocus();
}

// Climbs from the focused widget because the focus may sit on an inner part of a field. The
// nearest field decides: a read-only one ends the search with false, whatever surrounds it.
bool KeyboardInsetHeal::editableHasFocus() {
  for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
    if (auto* le = qobject_cast<QLineEdit*>(w)) return !le->isReadOnly();
    if (auto* te = qobject_cast<QTextEdit*>(w)) return !te->isReadOnly();
    if (auto* pe = qobject_cast<QPlainTextEdit*>(w)) return !pe->isReadOnly();
    // Also covers date and time editors, which derive from QAbstractSpinBox.
    if (qobject_cast<QAbstractSpinBox*>(w)) return true;
  }
  return false;
}

// ---- Pull down to close ----------------------------------------------------------

SheetPullToClose::SheetPullToClose(QAbstractScrollArea* area) : QObject(area), area_(area) {
  setObjectName(QStringLiteral("sheetPullToClose"));
  // Mouse and wheel events of a scroll area arrive at its viewport, not at the area itself.
  area->viewport()->installEventFilter(this);
}

void SheetPullToClose::scrollStarted() { pulled_ = 0; }
void SheetPullToClose::scrollEnded() { pulled_ = 0; }

// Takes increments and adds them up, whereas scrolledTo takes a whole position and replaces the
// sum. Negative values lie above the top in both, and movement not made by the user is ignored so
// that scrolling from code can't close the sheet.
void SheetPullToClose::overscrolled(double amount, bool byUser) {
  if (!byUser || amount >= 0) return;
  pulled_ += -amount;
  check();
}

void SheetPullToClose::scrolledTo(double pixels, bool byUser) {
  if (!byUser || pixels >= 0) return;
  pulled_ = -pixels;
  check();
}

void SheetPullToClose::check() {
  if (pulled_ <= kCloseDistance || closing_) return;
  // Set before the signal, so neither a slot nor further moves of the same drag can request the
  // close twice.
  closing_ = true;
  emit closeRequested();
  if (area_)
    if (NavStack* nav = NavStack::of(area_)) nav->maybePop();
}

bool isPullPointerEvent(const QEvent* e) {
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::Wheel: return true;
    default: return false;
  }
}

// A wheel notch reports 120 angle units and counts as 40 pixels, so a half notch of 60 counts as
// 20. Devices that report pixels are taken at their word.
double wheelPullStep(const QWheelEvent* we) {
  return we->pixelDelta().isNull() ? we->angleDelta().y() / 120.0 * 40.0 : we->pixelDelta().y();
}

bool SheetPullToClose::eventFilter(QObject*, QEvent* e) {
  // The viewport still sends events while the area is being torn down (its
  // QAbstractScrollArea part already gone, the guard not yet cleared).
  if (!isPullPointerEvent(e) || area_.isNull()) return false;
  const bool atTop = area_->verticalScrollBar()->value() <= area_->verticalScrollBar()->minimum();
  switch (e->type()) {
    case QEvent::MouseButtonPress: {
      auto* me = static_cast<QMouseEvent*>(e);
      if (me->button() == Qt::LeftButton) {
        dragY_ = me->position().y();
        scrollStarted();
      }
      break;
    }
    case QEvent::MouseMove: {
      auto* me = static_cast<QMouseEvent*>(e);
      if (dragY_ && atTop) {
        // Measured from the press each time, not from the last move. Pressed at 100 and moved to
        // 160, the pull is 60; moved back to 130, it is 30.
        const double past = me->position().y() - *dragY_;
        if (past > 0) scrolledTo(-past, true);
      }
      break;
    }
    case QEvent::MouseButtonRelease:
      dragY_.reset();
      scrollEnded();
      break;
    case QEvent::Wheel: {
      auto* we = static_cast<QWheelEvent*>(e);
      if (atTop && we->angleDelta().y() > 0) {
        // Each wheel notch at the top pulls like a short drag; the pull fades with
        // the gesture's end.
        if (we->phase() == Qt::ScrollBegin) wheelPull_ = 0;
        wheelPull_ += wheelPullStep(we);
        // wheelPull_ already holds the whole pull and overscrolled adds to pulled_, so pulled_ is
        // cleared first. Two notches then give 40 and 80; without the reset the second would give
        // 120.
        pulled_ = 0;
        overscrolled(-wheelPull_, true);
        if (we->phase() == Qt::ScrollEnd) wheelPull_ = 0;
      } else {
        // Turning the wheel the other way, or leaving the top, starts the count afresh.
        wheelPull_ = 0;
      }
      break;
    }
    default: break;
  }
  return false;
}

// ---- Back to top ---------------------------------------------------------------------

ScrollTopFab::ScrollTopFab(QScrollBar* controller, QString heroTag, QWidget* parent)
    : QWidget(parent), heroTag_(std::move(heroTag)) {
  setObjectName(QStringLiteral("scrollTopFab"));
  setCursor(Qt::PointingHandCursor);
  setController(controller);
}

// Drops the old connection first so that only one scroll bar drives the button. A null controller
// is allowed and hides it.
void ScrollTopFab::setController(QScrollBar* controller) {
  if (conn_) disconnect(conn_);
  controller_ = controller;
  if (controller) conn_ = connect(controller, &QScrollBar::valueChanged, this, &ScrollTopFab::update);
  update(controller ? controller->value() : 0);
}

void ScrollTopFab::setThreshold(double px) {
  style_.threshold = px;
  update(controller_ ? controller_->value() : 0);
}

// Runs at every scroll step but does work only when the visibility flips. The name hides
// QWidget::update(), so a plain repaint has to be asked for as QWidget::update().
void ScrollTopFab::update(int value) {
  const bool v = controller_ && shouldShow(value, style_.threshold);
  if (v == visible_) return;
  visible_ = v;
  setVisible(v);
  updateGeometry();
}

QSize ScrollTopFab::sizeHint() const {
  // Takes no room in the layout while hidden. When shown, the gap is part of the widget's height
  // and stays empty below the disc.
  return visible_ ? QSize(style_.size, style_.size + style_.bottomGap) : QSize(0, 0);
}

void ScrollTopFab::paintEvent(QPaintEvent*) {
  if (!visible_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const SkyTokens& t = sky();
  const QRectF r(0, 0, style_.size, style_.size);
  controls::paintShadow(&p, r, style_.size / 2.0, withAlpha(Qt::black, 0.2), {0, 2}, 6);
  p.setPen(Qt::NoPen);
  p.setBrush(t.brand);
  p.drawEllipse(r);
  IconRegistry::paint(&p, r, QStringLiteral("round/arrow_upward"), style_.iconSize, Qt::white);
}

void ScrollTopFab::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !controller_) return;
  auto* anim = new QVariantAnimation(this);
  anim->setStartValue(controller_->value());
  anim->setEndValue(0);
  anim->setDuration(style_.animateMs);
  anim->setEasingCurve(controls::easeOut());
  // The scroll bar may be destroyed while the animation runs, so each step checks it.
  QPointer<QScrollBar> bar = controller_;
  connect(anim, &QVariantAnimation::valueChanged, this, [bar](const QVariant& v) {
    if (bar) bar->setValue(v.toInt());
  });
  AnimationSpeed::start(anim, true);
}

// ---- Page turn ---------------------------------------------------------------------

PageTurnTransform pageTurnTransform(int index, double p) {
  // The page's signed distance from the current position, held at one page either way. Page 2 at
  // position 1.5 gives 0.5: moved 13 left and 4 down, scaled to 0.965, at opacity 0.725.
  const double d = std::clamp(double(index) - p, -1.0, 1.0);
  const double a = std::abs(d);
  PageTurnTransform t;
  // Close enough to rest counts as rest, so the effect draws the live page instead of a scaled
  // picture.
  if (a < 0.004) return t;
  t.identity = false;
  t.dx = -26 * d;
  t.dy = 8 * a;
  t.scale = 1 - 0.07 * a;
  t.opacity = 1 - 0.55 * a;
  return t;
}

std::vector<std::pair<int, double>> pageTurnLabels(double p) {
  const double b = std::floor(p);
  const double f = p - b;
  std::vector<std::pair<int, double>> out{{int(b), -f}};
  if (f > 0.001) out.emplace_back(int(b) + 1, 1 - f);
  return out;
}

namespace {
// Draws the child live at rest and as a held picture while it turns. The owner pointer stays valid
// because the child that owns this effect belongs to the owner.
class PageTurnEffect : public QGraphicsEffect {
 public:
  explicit PageTurnEffect(PageTurn* owner) : QGraphicsEffect(owner), owner_(owner) {}
  // The held picture no longer shows the child.
  void drop() { held_ = QPixmap(); }

 protected:
  void draw(QPainter* painter) override {
    const PageTurnTransform t = owner_->transform();
    if (t.identity) {
      // At rest the picture is let go, so the next turn starts from a fresh one.
      drop();
      drawSource(painter);
      return;
    }
    // Qt draws a widget source afresh at every call; while the page moves only the
    // transform changes, so the picture is kept until the child changes.
    if (held_.isNull()) held_ = sourcePixmap(Qt::LogicalCoordinates, &offset_);
    const QSizeF size = held_.deviceIndependentSize();
    // The picture and offset_ come from the same sourcePixmap call and must stay a pair. The
    // centre found from them makes the page shrink towards its middle instead of its corner.
    const QPointF centre = QPointF(offset_) + QPointF(size.width() / 2, size.height() / 2);
    painter->save();
    painter->setOpacity(painter->opacity() * t.opacity);
    painter->translate(centre + QPointF(t.dx, t.dy));
    painter->scale(t.scale, t.scale);
    painter->translate(-centre);
    painter->drawPixmap(offset_, held_);
    painter->restore();
  }

 private:
  PageTurn* owner_;
  QPixmap held_;
  QPoint offset_;
};
}  // namespace

PageTurn::PageTurn(int index, int fallbackPage, QWidget* child, QWidget* parent)
    : QWidget(parent), index_(index), fallback_(fallbackPage), child_(child) {
  child->setParent(this);
  child->setGraphicsEffect(new PageTurnEffect(this));
  child->installEventFilter(this);
  if (auto* area = qobject_cast<QAbstractScrollArea*>(child)) {
    // Events sent to the viewport don't pass through the area's own filter, so it needs one too.
    area->viewport()->installEventFilter(this);
    for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()})
      connect(bar, &QScrollBar::valueChanged, this, &PageTurn::refresh);
  }
  // A view must have its model before it is handed in, since the connections are made to that
  // model here.
  if (auto* view = qobject_cast<QAbstractItemView*>(child); view && view->model()) {
    QAbstractItemModel* m = view->model();
    connect(m, &QAbstractItemModel::dataChanged, this, &PageTurn::refresh);
    connect(m, &QAbstractItemModel::rowsInserted, this, &PageTurn::refresh);
    connect(m, &QAbstractItemModel::rowsRemoved, this, &PageTurn::refresh);
    connect(m, &QAbstractItemModel::rowsMoved, this, &PageTurn::refresh);
    connect(m, &QAbstractItemModel::modelReset, this, &PageTurn::refresh);
    connect(m, &QAbstractItemModel::layoutChanged, this, &PageTurn::refresh);
  }
}

// Asks for a repaint only and keeps the held picture, which is what makes each step of a turn
// cheap.
void PageTurn::setPage(std::optional<double> page) {
  page_ = page;
  if (auto* fx = child_->graphicsEffect()) fx->update();
}

void PageTurn::refresh() {
  // The effect class declares no Q_OBJECT, so qobject_cast can't be used on it.
  if (auto* fx = dynamic_cast<PageTurnEffect*>(child_->graphicsEffect())) {
    fx->drop();
    fx->update();
  }
}

// These events change the child's look without a scroll or a model signal. Any other change of
// look during a turn has to reach refresh() as well, or the old picture stays on screen.
bool PageTurn::eventFilter(QObject* watched, QEvent* e) {
  switch (e->type()) {
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::LanguageChange:
    case QEvent::LayoutDirectionChange:
    case QEvent::EnabledChange:
      refresh();
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, e);
}

PageTurnTransform PageTurn::transform() const { return pageTurnTransform(index_, page_.value_or(fallback_)); }

void PageTurn::resizeEvent(QResizeEvent*) { child_->setGeometry(rect()); }

PageTurnLabel::PageTurnLabel(int fallbackPage, std::function<QString(int)> labelFor, Builder builder, QWidget* parent)
    : QWidget(parent), fallback_(fallbackPage), labelFor_(std::move(labelFor)), builder_(std::move(builder)) {
  setObjectName(QStringLiteral("pageTurnLabel"));
  setFixedHeight(44);
  rebuild();
}

// Serves both modes: rebuild() replaces the built widgets, and the repaint matters when there is
// no builder and the titles are painted.
void PageTurnLabel::setPage(std::optional<double> page) {
  page_ = page;
  rebuild();
  QWidget::update();
}

void PageTurnLabel::rebuild() {
  if (!builder_) return;
  // Built labels are destroyed at every page step, so they can't carry state and nobody should
  // hold on to them.
  qDeleteAll(built_);
  built_.clear();
  for (const auto& [title, shift] : shown()) {
    QWidget* w = builder_(title, shift);
    w->setParent(this);
    w->setGeometry(rect());
    // setParent() hides a widget, so it has to be shown again.
    w->show();
    built_ << w;
  }
}

void PageTurnLabel::resizeEvent(QResizeEvent*) {
  for (QWidget* w : built_) w->setGeometry(rect());
}

std::vector<std::pair<QString, double>> PageTurnLabel::shown() const {
  std::vector<std::pair<QString, double>> out;
  for (auto [page, shift] : pageTurnLabels(page_.value_or(fallback_))) out.emplace_back(labelFor_(page), shift);
  return out;
}

void PageTurnLabel::paintEvent(QPaintEvent*) {
  if (builder_) return;
  QPainter p(this);
  p.setClipRect(rect());
  const SkyTokens& t = sky();
  for (const auto& [title, shift] : shown()) {
    const QRectF r = QRectF(rect()).translated(shift * width(), 0);
    // One line: a long title is drawn smaller until it fits the strip.
    qreal px = 15;
    while (px > 10 && controls::textWidth(title, fontPx(px, 700)) > width() - 8) px -= 0.5;
    // The size goes from 15 down to 10 in half steps. A title still too wide at 10 is left to the
    // one-line limit given here.
    controls::drawText(&p, r, title, fontPx(px, 700), t.ink, 1, Qt::AlignHCenter);
  }
}

// ---- Search clear button -------------------------------------------------------

SearchClearButton::SearchClearButton(QLineEdit* field, std::function<void()> onClear, QWidget* parent)
    : QWidget(parent), field_(field), onClear_(std::move(onClear)) {
  setObjectName(QStringLiteral("searchClear"));
  setCursor(Qt::PointingHandCursor);
  setToolTip(QString());
  // textChanged reports only later changes, so the starting state is set by hand.
  setVisible(!field->text().isEmpty());
  connect(field, &QLineEdit::textChanged, this, [this](const QString& s) { setVisible(!s.isEmpty()); });
}

void SearchClearButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  IconRegistry::paint(&p, rect(), QStringLiteral("round/close"), 18, sky().muted);
}

void SearchClearButton::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !field_) return;
  // Emits textChanged, which hides this button, before onClear_ runs; the callback therefore finds
  // the field already empty.
  field_->clear();
  if (onClear_) onClear_();
}

// ---- Bottom bar item -------------------------------------------------------------

LabeledBarItem::LabeledBarItem(QString icon, QString label, std::function<void()> onTap, bool active, bool dot,
                               QWidget* parent)
    : QWidget(parent), icon_(std::move(icon)), label_(std::move(label)), onTap_(std::move(onTap)), active_(active),
      dot_(dot) {
  setObjectName(QStringLiteral("labeledBarItem"));
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The size at scale 1: the wider of icon and label, and both heights with the gap, plus the
// insets. Rounding up keeps the label from losing a fraction of a pixel.
QSize LabeledBarItem::naturalSize() const {
  const QFont f = fontPx(style_.labelSize, style_.labelWeight);
  const int w = int(std::ceil(std::max<qreal>(style_.iconSize, controls::textWidth(label_, f)))) + 2 * style_.insetH;
  const int h = int(std::ceil(style_.iconSize + style_.gap + QFontMetricsF(f).height())) + 2 * style_.insetV;
  return {w, h};
}

QSize LabeledBarItem::sizeHint() const {
  const QSize n = naturalSize();
  return {int(std::ceil(n.width() * scale_)), int(std::ceil(n.height() * scale_))};
}

void LabeledBarItem::setScale(qreal scale) {
  scale = std::clamp<qreal>(scale, 0.1, 1.0);
  // An unchanged scale returns early, so repeating the call doesn't trigger another layout pass.
  if (qFuzzyCompare(scale, scale_)) return;
  scale_ = scale;
  updateGeometry();
  update();
}

// Gives one scale for a whole bar, never above 1. Items 500 wide in 400 pixels get 0.8; in 30
// pixels they get the floor of 0.1 instead of 0.06. An empty bar returns 1, which also avoids
// dividing by zero.
qreal barItemsFitScale(int naturalWidth, int available) {
  if (naturalWidth <= 0 || available >= naturalWidth) return 1;
  return std::max<qreal>(0.1, qreal(std::max(available, 0)) / naturalWidth);
}

void LabeledBarItem::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Drawn at the natural size, scaled into the item's rect.
  const QSize n = naturalSize();
  // sizeHint() rounds up and the layout may give more, so the drawing is centred in what is left
  // over. From here on coordinates are those of the natural size.
  p.translate((width() - n.width() * scale_) / 2.0, (height() - n.height() * scale_) / 2.0);
  p.scale(scale_, scale_);
  const SkyTokens& t = sky();
  const QRectF icon((n.width() - style_.iconSize) / 2.0, style_.insetV, style_.iconSize, style_.iconSize);
  IconRegistry::paint(&p, icon, icon_, style_.iconSize, active_ ? t.primary : t.ink);
  if (dot_) {
    p.setPen(Qt::NoPen);
    p.setBrush(t.primary);
    const qreal d = style_.dotSize;
    // Lies on the icon's top right corner and sticks out by dotOutside on both sides.
    p.drawEllipse(QRectF(icon.right() + style_.dotOutside - d, icon.top() - style_.dotOutside, d, d));
  }
  const QRectF label(style_.insetH, icon.bottom() + style_.gap, n.width() - 2 * style_.insetH,
                     n.height() - icon.bottom() - style_.gap - style_.insetV);
  controls::drawText(&p, label, label_, fontPx(style_.labelSize, style_.labelWeight), active_ ? t.primary : t.muted, 1,
                     Qt::AlignHCenter);
}

void LabeledBarItem::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
}

}  // namespace qirvane
