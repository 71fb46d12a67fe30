#include "features/common/people/people_list_kit.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/form_aids.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

void paintPersonRowCard(QPainter* p, const QRect& card, bool hovered) {
  const SkyTokens& t = sky();
  QPainterPath path;
  path.addRoundedRect(card, 14, 14);
  p->fillPath(path, hovered ? t.selected : t.card);
  p->setPen(QPen(t.line, 1));
  p->drawPath(path);
}

QRectF paintPersonRowAvatar(QPainter* p, const QRect& card, const QString& name, bool faded) {
  const SkyTokens& t = sky();
  const QRectF avatar(card.left() + 14, card.center().y() - 20, 40, 40);
  p->setOpacity(faded ? 0.55 : 1.0);
  p->setPen(Qt::NoPen);
  p->setBrush(t.selected);
  p->drawEllipse(avatar);
  p->setPen(t.primary);
  p->setFont(walletFont(17, 700));
  p->drawText(avatar, Qt::AlignCenter, avatarInitial(name));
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
    if (e->type() == QEvent::ShowToParent) state_->show();
    else if (e->type() == QEvent::HideToParent) state_->hide();
    return QObject::eventFilter(watched, e);
  }

 private:
  QWidget* state_;
};

}  // namespace

PeopleListHost buildPeopleListHost(QWidget* owner, QListView* list, QWidget* message, const QString& fabKey,
                                   const QString& fabName, const QString& emptyIcon) {
  PeopleListHost h;
  h.host = new QWidget(owner);
  auto* grid = new QGridLayout(h.host);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(list, 0, 0);
  if (emptyIcon.isEmpty()) {
    grid->addWidget(message, 0, 0);
  } else {
    auto* state = new QWidget(h.host);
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
    message->setParent(state);
    v->addWidget(message);
    v->addStretch(1);
    if (chosen) {
      message->setVisible(shown);
      state->setVisible(shown);
    }
    new PeopleEmptyFollower(message, state);
    grid->addWidget(state, 0, 0);
  }
  h.bottom = new QWidget(h.host);
  h.column = new QVBoxLayout(h.bottom);
  h.column->setContentsMargins(16, 0, 16, 16);
  h.fab = new ScrollTopFab(list->verticalScrollBar(), fabKey, h.bottom);
  h.fab->setObjectName(fabName);
  h.column->addWidget(h.fab, 0, Qt::AlignRight);
  grid->addWidget(h.bottom, 0, 0, Qt::AlignBottom);
  h.bottom->raise();
  return h;
}

void layoutPeopleList(QWidget* owner, QWidget* bar, QWidget* denied, const QList<QWidget*>& top, QWidget* listHost) {
  auto* column = new QVBoxLayout;
  column->setContentsMargins(16, 0, 16, 6);
  column->setSpacing(8);
  for (QWidget* w : top) column->addWidget(w);
  auto* l = new QVBoxLayout(owner);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar);
  l->addWidget(denied, 1);
  l->addLayout(column);
  l->addWidget(listHost, 1);
}

void mutePeopleLabels(const QList<QLabel*>& labels) {
  for (QLabel* label : labels) {
    QPalette mp = label->palette();
    mp.setColor(QPalette::WindowText, sky().muted);
    label->setPalette(mp);
  }
}

}  // namespace qirvane
