/*
 * Builds a page whose rows are switched on or off and dragged into order, and holds two separate
 * ways of dragging. CustomizeList uses QListWidget's own drag but lets it begin only on a row's
 * handle. RowMover serves rows in a plain column: it moves a picture of the row with the pointer
 * and, on release, passes the old and new places to a callback. The frame is built once around the
 * caller's list; its texts and colours are set separately and can be set again.
 */
#include "features/common/stock/customize_frame.h"

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextLayout>
#include <QVBoxLayout>

#include <utility>

#include "core/theme/icons.h"
#include "core/util/clock.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/control_support.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/kit/product_page_aids.h"

namespace qirvane {

namespace {
// A row's name in at most two lines at the label's width, the second cut with "…"; the
// whole name is the tooltip when it is cut. Follows every resize.
class TwoLineName : public QObject {
 public:
  // The label is the parent, so this object goes with it and the creator need not keep a pointer.
  TwoLineName(QLabel* label, QString full) : QObject(label), label_(label), full_(std::move(full)) {
    label->installEventFilter(this);
    fit();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == label_ && (e->type() == QEvent::Resize || e->type() == QEvent::FontChange)) fit();
    return QObject::eventFilter(watched, e);
  }

 private:
  // The first line is taken as laid out, and the second is given all the remaining text before it
  // is cut. If "Sales of" fills the first line of "Sales of the whole week", the second starts as
  // "the whole week" and is shortened to the room.
  void fit() {
    const int room = label_->contentsRect().width();
    QString shown = full_;
    // A label with no width yet shows the whole name; the resize that gives it one fits the text.
    if (room > 0) {
      QTextLayout layout(full_, label_->font());
      layout.beginLayout();
      QStringList lines;
      for (int n = 0; n < 2; ++n) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(room);
        if (n == 1) lines << label_->fontMetrics().elidedText(full_.mid(line.textStart()).trimmed(), Qt::ElideRight, room);
        else lines << full_.mid(line.textStart(), line.textLength()).trimmed();
      }
      layout.endLayout();
      shown = lines.join(QLatin1Char('\n'));
    }
    // Setting a text can bring on another layout and resize, so an unchanged text is not set
    // again.
    if (label_->text() != shown) label_->setText(shown);
    // simplified() turns the line break into a space, so a name that was only wrapped equals the
    // full one and gets no tooltip.
    label_->setToolTip(shown.simplified() == full_.simplified() ? QString() : full_);
  }
  QLabel* label_;
  QString full_;
};
}  // namespace

// childAt gives the innermost widget at the point, so the handle's object name must be exactly
// handleName_ for its rows to be draggable.
bool CustomizeList::onHandle(const QPoint& viewportPos) const {
  const QWidget* hit = viewport()->childAt(viewportPos);
  return hit && hit->objectName() == handleName_;
}

void CustomizeList::mousePressEvent(QMouseEvent* e) {
  // Noted at the press because startDrag comes later and is not told where the press was.
  pressedOnHandle_ = onHandle(e->position().toPoint());
  QListWidget::mousePressEvent(e);
}

void CustomizeList::startDrag(Qt::DropActions actions) {
  // Clearing the mark lets one press start at most one drag.
  if (std::exchange(pressedOnHandle_, false)) QListWidget::startDrag(actions);
}

// The handle may be null; with holdAnywhere the row can then still be lifted by a long press.
RowMover::RowMover(QWidget* row, QWidget* handle, QVBoxLayout* column, int index, std::function<void(int, int)> drop,
                   bool holdAnywhere)
    : QObject(row), row_(row), handle_(handle), column_(column), index_(index), drop_(std::move(drop)),
      holdAnywhere_(holdAnywhere) {
  row_->installEventFilter(this);
  if (handle_) handle_->installEventFilter(this);
}

RowMover::~RowMover() {
  TimerSource::current().cancel(hold_);
  // The picture is a child of the row's parent, not of the row, so it would stay on screen if it
  // were not deleted here.
  delete lift_.data();
}

// Switching off in mid-drag takes the picture away without calling drop_.
void RowMover::setEnabled(bool on) {
  enabled_ = on;
  if (!on) putBack();
}

bool RowMover::eventFilter(QObject* watched, QEvent* event) {
  const bool onHandle = watched == handle_;
  if (watched != row_ && !onHandle) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      landed_ = false;
      if (!enabled_ || e->button() != Qt::LeftButton) return false;
      pressed_ = true;
      pressAt_ = e->globalPosition().toPoint();
      // How far below the row's top it was gripped: a press 10 pixels down keeps the picture's top
      // 10 pixels above the pointer.
      grabDy_ = row_->mapFromGlobal(pressAt_).y();
      if (onHandle) {
        lift();
      } else if (holdAnywhere_) {
        TimerSource::current().cancel(hold_);
        hold_ = TimerSource::current().start(kHoldMs, this, [this] {
          hold_ = 0;
          // setEnabled(false) does not stop a running hold, so this test keeps a row switched off
          // meanwhile from lifting.
          if (pressed_ && enabled_) lift();
        });
      }
      return false;
    }
    case QEvent::MouseMove: {
      auto* e = static_cast<QMouseEvent*>(event);
      const QPoint at = e->globalPosition().toPoint();
      if (lift_) {
        follow(at);
        return true;
      }
      // A move before the hold ends is a scroll or a tap, not a lift.
      if (hold_ && (at - pressAt_).manhattanLength() >= QApplication::startDragDistance()) {
        TimerSource::current().cancel(hold_);
        hold_ = 0;
      }
      return false;
    }
    case QEvent::MouseButtonRelease: {
      auto* e = static_cast<QMouseEvent*>(event);
      pressed_ = false;
      TimerSource::current().cancel(hold_);
      hold_ = 0;
      // A handle let go away from itself passes the release on to the row: the landing
      // was no tap on the row either.
      if (!lift_) return !onHandle && std::exchange(landed_, false);
      land(e->globalPosition().toPoint());
      landed_ = onHandle;
      return !onHandle;  // the handle's own button still sees its release
    }
    default:
      return false;
  }
}

void RowMover::lift() {
  QWidget* host = row_->parentWidget();
  if (lift_ || !host) return;
  lift_ = new QLabel(host);
  lift_->setObjectName(QStringLiteral("rowLifted"));
  lift_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Grabbed before the fade is put on the row, so the picture shows it at full strength.
  lift_->setPixmap(row_->grab());
  lift_->setGeometry(row_->geometry());
  // The row stays in its place, faded, while its picture moves.
  auto* ghost = new QGraphicsOpacityEffect(row_);
  ghost->setOpacity(0.35);
  row_->setGraphicsEffect(ghost);
  lift_->show();
  lift_->raise();
}

void RowMover::follow(const QPoint& globalPos) {
  QWidget* host = row_->parentWidget();
  if (!lift_ || !host) return;
  const int y = host->mapFromGlobal(globalPos).y() - grabDy_;
  // Up to half a row may pass either end: a 52 pixel row in a 300 pixel host moves between -26 and
  // 274. The max keeps the upper limit from falling below the lower one in a very short host.
  lift_->move(row_->x(), std::clamp(y, -row_->height() / 2, std::max(0, host->height() - row_->height() / 2)));
}

void RowMover::land(const QPoint& globalPos) {
  follow(globalPos);
  // Read before putBack, which deletes the picture.
  const int middle = lift_ ? lift_->geometry().center().y() : 0;
  putBack();
  if (!column_) return;
  int to = 0;
  for (int i = 0; i < column_->count(); ++i)
    if (QWidget* w = column_->itemAt(i)->widget(); w && w->isVisible() && w->geometry().center().y() < middle) to = i + 1;
  // The place is counted with the row still in the column, so its own index and the next one both
  // mean no move. Row 1 dropped below the middle of row 2 but above that of row 3 gives drop_(1,
  // 3).
  if (to != index_ && to != index_ + 1 && drop_) drop_(index_, to);
}

void RowMover::putBack() {
  if (!lift_) return;
  delete lift_.data();
  row_->setGraphicsEffect(nullptr);
}

void addCustomizeRow(QListWidget* list, const QString& prefix, const QString& id, const QString& icon, const QString& name,
                     bool on, bool locked, const QColor& onColour, std::function<void(bool)> onToggle) {
  const SkyTokens& t = sky();
  const qreal dpr = list->devicePixelRatioF();
  auto* item = new QListWidgetItem(list);
  item->setData(Qt::UserRole, id);
  // Without the drop flag a row cannot be dropped onto another, only between rows.
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
  item->setSizeHint(QSize(0, 52));
  auto* row = new QWidget(list);
  row->setObjectName(prefix + QStringLiteral("Row_") + id);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(8, 4, 8, 4);
  h->setSpacing(12);
  auto* mark = new QLabel(row);
  mark->setPixmap(IconRegistry::pixmap(IconRegistry::has(icon) ? icon : QStringLiteral("round/tune"), 20,
                                       on ? onColour : t.muted, dpr));
  h->addWidget(mark);
  auto* label = new QLabel(row);
  label->setObjectName(prefix + QStringLiteral("Name_") + id);
  label->setWordWrap(false);
  label->setFont(controls::fontPx(14, 600));
  // The name asks for no width of its own, so a long one cannot push the switch or handle out; it
  // wraps in what is left.
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  new TwoLineName(label, name);
  // Set on the label itself: the list's own style would win over its palette.
  label->setStyleSheet(QStringLiteral("color: %1;").arg((on ? t.ink : t.muted).name(QColor::HexArgb)));
  h->addWidget(label, 1);
  // A locked row has no switch and never calls onToggle, but it keeps its handle and can still be
  // moved.
  if (locked) {
    auto* lock = new QLabel(row);
    lock->setObjectName(prefix + QStringLiteral("Lock"));
    lock->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/lock"), 18, t.muted, dpr));
    h->addWidget(lock);
  } else {
    auto* sw = new ProductSwitch(QString(), row);
    sw->setObjectName(prefix + QStringLiteral("_") + id);
    // Set before the signal is connected, so the starting state is not reported as a change by the
    // user.
    sw->setChecked(on);
    QObject::connect(sw, &QCheckBox::toggled, row, [onToggle = std::move(onToggle)](bool value) {
      if (onToggle) onToggle(value);
    });
    h->addWidget(sw);
  }
  auto* handle = new QLabel(row);
  handle->setObjectName(prefix + QStringLiteral("Handle"));
  handle->setCursor(Qt::OpenHandCursor);
  handle->setPixmap(IconRegistry::pixmap(QStringLiteral("round/drag_indicator"), 20, t.muted, dpr));
  h->addWidget(handle);
  list->setItemWidget(item, row);
}

CustomizeFrame buildCustomizeFrame(QWidget* page, QListWidget* list, const QString& name) {
  CustomizeFrame f;
  f.bar = new WalletAppBar(page);
  auto* column = new QWidget;
  column->setMaximumWidth(720);
  auto* cl = new QVBoxLayout(column);
  cl->setContentsMargins(16, 8, 16, 16);
  f.sub = new QLabel(column);
  f.sub->setObjectName(name + QStringLiteral("Sub"));
  f.sub->setWordWrap(true);
  f.sub->setFont(controls::fontPx(12.5));
  cl->addWidget(f.sub);
  list->setParent(column);
  list->setObjectName(name + QStringLiteral("List"));
  list->setDragDropMode(QAbstractItemView::InternalMove);
  list->setDefaultDropAction(Qt::MoveAction);
  list->setFrameShape(QFrame::NoFrame);
  list->setSpacing(2);
  cl->addWidget(list, 1);
  f.reset = new QPushButton(column);
  f.reset->setObjectName(name + QStringLiteral("Reset"));
  f.reset->setProperty("qirvaneButton", QStringLiteral("outlined"));
  f.reset->setMinimumHeight(44);
  cl->addWidget(f.reset, 0, Qt::AlignLeft);
  auto* l = new QVBoxLayout(page);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(f.bar);
  l->addWidget(centredBody(page, column), 1);
  return f;
}

void renderCustomizeFrame(const CustomizeFrame& frame, const QString& title, const QString& sub, const QString& reset) {
  const SkyTokens& t = sky();
  frame.bar->setTitle(title);
  frame.bar->retheme();
  frame.sub->setText(sub);
  QPalette p = frame.sub->palette();
  p.setColor(QPalette::WindowText, t.muted);
  frame.sub->setPalette(p);
  frame.reset->setText(reset);
  frame.reset->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/history"), 18, t.ink)));
  // Measured after the new text and icon are in place, so the width suits the current language.
  frame.reset->setMinimumWidth(frame.reset->sizeHint().width());
}

}  // namespace qirvane
