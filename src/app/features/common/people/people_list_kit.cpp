/*
 * Lays out a people list as one scrolling page and paints the parts its rows share.
 * buildPeopleListHost puts a header, the list at its full height and the empty message into a
 * scroll area, with a floating column on top; layoutPeopleList then fills the header and places
 * the page in its owner. Small helper objects, owned by the list or the message, keep the height,
 * the wheel and the empty state in step through event filters and queued calls. The list needs its
 * model before the page is built, since the helpers connect to it once.
 */
#include "features/common/people/people_list_kit.h"

#include "features/common/kit/avatar_paint.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cstdlib>

#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

// The painter keeps the border's pen afterwards, so a caller that draws text next must set its
// own. Smooth corners depend on the antialiasing the caller has set.
void paintPersonRowCard(QPainter* p, const QRect& card, bool hovered) {
  const SkyTokens& t = sky();
  QPainterPath path;
  path.addRoundedRect(card, 14, 14);
  p->fillPath(path, hovered ? t.selected : t.card);
  p->setPen(QPen(t.line, 1));
  p->drawPath(path);
}

QRectF paintPersonRowAvatar(QPainter* p, const QRect& card, const QString& name, bool faded) {
  // The circle is centred on the card's height: in a card 64 high starting at 0 the centre is 31,
  // so the avatar runs from 11 to 51.
  const QRectF avatar(card.left() + 14, card.center().y() - 20, 40, 40);
  p->setOpacity(faded ? 0.55 : 1.0);
  paintAvatarCircle(p, avatar, name);
  // The opacity goes back to full and not to what it was before, so a caller painting at another
  // opacity must set it again.
  p->setOpacity(1.0);
  return avatar;
}

namespace {

// The empty state's large icon, in the muted colour of the current theme.
class PeopleEmptyIcon : public QWidget {
 public:
  PeopleEmptyIcon(QString icon, QWidget* parent) : QWidget(parent), icon_(std::move(icon)) {
    setFixedSize(64, 64);
    setProperty("icon", icon_);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The colour is read at each paint, so a repaint after a theme change is enough to bring the
    // icon in line.
    IconRegistry::paint(&p, QRectF(rect()), icon_, 56, sky().muted);
  }

 private:
  QString icon_;
};

// Shows and hides the message's surround as the owner shows and hides the message.
class PeopleEmptyFollower : public QObject {
 public:
  PeopleEmptyFollower(QWidget* message, QWidget* state) : QObject(message), state_(state) {
    message->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    // ShowToParent arrives even while the surround is hidden, whereas a plain Show would not, and
    // the state could never come back. Hiding the surround sends the message no HideToParent, so
    // the two do not chase each other.
    if (e->type() == QEvent::ShowToParent) state_->show();
    else if (e->type() == QEvent::HideToParent) state_->hide();
    return QObject::eventFilter(watched, e);
  }

 private:
  QWidget* state_;
};

}  // namespace

namespace {

// Keeps the list as tall as its rows, so that the page around it does the scrolling;
// measured again when the rows or the list's width change.
class PeopleListHeight : public QObject {
 public:
  PeopleListHeight(QListView* list, int foot) : QObject(list), list_(list), foot_(foot) {
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->installEventFilter(this);
    // Only the model set at this moment is followed; one given to the list later would not cause a
    // new measurement.
    if (QAbstractItemModel* m = list->model()) {
      connect(m, &QAbstractItemModel::rowsInserted, this, &PeopleListHeight::later);
      connect(m, &QAbstractItemModel::rowsRemoved, this, &PeopleListHeight::later);
      connect(m, &QAbstractItemModel::modelReset, this, &PeopleListHeight::later);
      connect(m, &QAbstractItemModel::layoutChanged, this, &PeopleListHeight::later);
      connect(m, &QAbstractItemModel::dataChanged, this, &PeopleListHeight::later);
    }
    measure();
  }

  void measure() {
    // Cleared first, so that a change arriving during the measurement can queue another one.
    queued_ = false;
    QAbstractItemModel* m = list_->model();
    const int rows = m ? m->rowCount() : 0;
    int h = 0;
    if (rows > 0) {
      // The view lays its rows out lazily; without this, the rectangle below could belong to the
      // old rows or the old width.
      list_->doItemsLayout();
      const QRect last = list_->visualRect(m->index(rows - 1, 0));
      // bottom() is the last pixel inside the row, hence the 1, and the scroll value turns the
      // viewport position into one from the list's top. A last bottom of 599, unscrolled, with
      // spacing 8, a frame of 1 and a foot of 80 gives 599 + 1 + 0 + 8 + 2 + 80 = 690. An empty
      // list gets height 0, without the foot.
      h = last.bottom() + 1 + list_->verticalScrollBar()->value() + list_->spacing() + 2 * list_->frameWidth() + foot_;
    }
    // Stored before the height is set, because setFixedHeight can send a resize at once. The
    // filter then sees an unchanged width and does not start another round.
    measuredWidth_ = list_->width();
    if (list_->height() != h) list_->setFixedHeight(h);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Resize && list_->width() != measuredWidth_) later();
    return QObject::eventFilter(watched, e);
  }

 private:
  void later() {
    // A burst of model signals leads to one measurement. It waits for the event loop, by which
    // time the view has handled the same change itself.
    if (queued_) return;
    queued_ = true;
    QMetaObject::invokeMethod(this, [this] { measure(); }, Qt::QueuedConnection);
  }

  QListView* list_;
  int foot_;
  int measuredWidth_ = -1;
  bool queued_ = false;
};

// The list never scrolls itself: a wheel turned over its rows scrolls the page.
class PeopleWheelToPage : public QObject {
 public:
  PeopleWheelToPage(QListView* list, QScrollArea* page) : QObject(list), page_(page) {
    // Wheel events over the rows go to the viewport and not to the list, so the filter has to sit
    // there.
    list->viewport()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Wheel && page_) {
      const auto* wheel = static_cast<QWheelEvent*>(e);
      // A mostly vertical turn goes to the page: a delta of (0, 120) is forwarded and consumed,
      // while (120, 0) is left to the list. A tie counts as vertical.
      if (std::abs(wheel->angleDelta().y()) >= std::abs(wheel->angleDelta().x())) {
        QCoreApplication::sendEvent(page_->verticalScrollBar(), e);
        return true;
      }
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  QPointer<QScrollArea> page_;
};

}  // namespace

PeopleListHost buildPeopleListHost(QWidget* owner, QListView* list, QWidget* message, const QString& fabKey,
                                   const QString& fabName, const QString& emptyIcon, int listFoot) {
  PeopleListHost h;
  h.host = new QWidget(owner);
  auto* grid = new QGridLayout(h.host);
  grid->setContentsMargins(0, 0, 0, 0);
  // The page scrolls as one: the widgets above the list, the rows and the message.
  h.scroll = new QScrollArea(h.host);
  h.scroll->setObjectName(list->objectName() + QStringLiteral("Page"));
  h.scroll->setFrameShape(QFrame::NoFrame);
  // The content grows to at least the height of the view, which gives the empty message room to be
  // centred in.
  h.scroll->setWidgetResizable(true);
  h.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  h.scroll->setAutoFillBackground(false);
  h.scroll->viewport()->setAutoFillBackground(false);
  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  auto* page = new QVBoxLayout(content);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  h.header = new QVBoxLayout;
  h.header->setContentsMargins(16, 0, 16, 6);
  h.header->setSpacing(8);
  page->addLayout(h.header);
  list->setParent(content);
  page->addWidget(list);
  new PeopleListHeight(list, listFoot);
  new PeopleWheelToPage(list, h.scroll);
  // A row reached with the keys is brought into sight on the page.
  if (QItemSelectionModel* sel = list->selectionModel()) {
    QPointer<QScrollArea> scroll = h.scroll;
    QObject::connect(sel, &QItemSelectionModel::currentChanged, list, [scroll, list](const QModelIndex& i) {
      if (!scroll || !i.isValid()) return;
      // The row's rectangle is relative to the list's viewport; it is moved into the coordinates
      // of the page's content, which ensureVisible expects.
      const QRect r = list->visualRect(i).translated(list->viewport()->mapTo(scroll->widget(), QPoint(0, 0)));
      // The margin is counted from the row's centre: a row 72 high gets 36 + 8 = 44, so the whole
      // row and 8 pixels on either side come into view.
      scroll->ensureVisible(r.center().x(), r.center().y(), 0, r.height() / 2 + 8);
    });
  }
  if (emptyIcon.isEmpty()) {
    message->setParent(content);
    page->addWidget(message, 1);
  } else {
    auto* state = new QWidget(content);
    state->setObjectName(message->objectName() + QStringLiteral("State"));
    auto* v = new QVBoxLayout(state);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    v->addStretch(1);
    auto* icon = new PeopleEmptyIcon(emptyIcon, state);
    icon->setObjectName(message->objectName() + QStringLiteral("Icon"));
    v->addWidget(icon, 0, Qt::AlignHCenter);
    // A message the owner showed or hid already keeps that; the surround follows it.
    const bool chosen = message->testAttribute(Qt::WA_WState_ExplicitShowHide), shown = !message->isHidden();
    // Changing the parent hides a widget, so both states had to be read before this.
    message->setParent(state);
    v->addWidget(message);
    v->addStretch(1);
    // The follower is not installed yet, so the surround is set here by hand. A message the owner
    // never showed or hid is left to appear with its parent.
    if (chosen) {
      message->setVisible(shown);
      state->setVisible(shown);
    }
    new PeopleEmptyFollower(message, state);
    page->addWidget(state, 1);
  }
  // Below the last row, the room the floating buttons stand over.
  page->addStretch(0);
  // The layout must be on the content before this call, or Qt may not show it. The scroll area
  // owns the content from here on.
  h.scroll->setWidget(content);
  grid->addWidget(h.scroll, 0, 0);
  h.bottom = new QWidget(h.host);
  h.column = new QVBoxLayout(h.bottom);
  h.column->setContentsMargins(16, 0, 16, 16);
  h.fab = new ScrollTopFab(h.scroll->verticalScrollBar(), fabKey, h.bottom);
  h.fab->setObjectName(fabName);
  h.column->addWidget(h.fab, 0, Qt::AlignRight);
  // This shares the grid cell of the scroll area, so the column floats over the rows instead of
  // taking height from them; raise() keeps it on top.
  grid->addWidget(h.bottom, 0, 0, Qt::AlignBottom);
  h.bottom->raise();
  return h;
}

// Call it once, after buildPeopleListHost, on an owner without a layout. The refusal widget and
// the list have equal stretch, so whichever is visible fills the room below the bar, and both
// would split it.
void layoutPeopleList(QWidget* owner, QWidget* bar, QWidget* denied, const QList<QWidget*>& top,
                      const PeopleListHost& listHost) {
  for (QWidget* w : top) listHost.header->addWidget(w);
  auto* l = new QVBoxLayout(owner);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar);
  l->addWidget(denied, 1);
  l->addWidget(listHost.host, 1);
}

void mutePeopleLabels(const QList<QLabel*>& labels) {
  for (QLabel* label : labels) {
    QPalette mp = label->palette();
    // The colour is copied into the palette, so unlike the painted icon the labels keep the old
    // one after a theme change until this runs again.
    mp.setColor(QPalette::WindowText, sky().muted);
    label->setPalette(mp);
  }
}

}  // namespace qirvane
