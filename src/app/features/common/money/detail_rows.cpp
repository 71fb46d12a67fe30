#include "features/common/money/detail_rows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

#include <utility>

#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

namespace {
// A row of the page; with a tap it shows a chevron and reacts to the mouse.
class DetailRow : public QWidget {
 public:
  DetailRow(std::function<void()> onTap, QWidget* parent) : QWidget(parent), onTap_(std::move(onTap)) {
    if (onTap_) setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (onTap_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) onTap_();
  }

 private:
  std::function<void()> onTap_;
};
}  // namespace

void detailInk(QWidget* w, const QColor& c, qreal px, int weight) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, c);
  w->setPalette(p);
  w->setFont(walletFont(px, weight));
}

QWidget* addDetailGroup(QWidget* parent, QVBoxLayout* into, const QString& name) {
  auto* g = new QWidget(parent);
  g->setObjectName(name);
  g->setAttribute(Qt::WA_StyledBackground, true);
  g->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }")
                       .arg(name, sky().card.name(), sky().line.name()));
  auto* gl = new QVBoxLayout(g);
  gl->setContentsMargins(0, 4, 0, 4);
  gl->setSpacing(0);
  into->addWidget(g);
  return g;
}

QString addDetailRow(QWidget* g, const QString& icon, const QString& label, const QString& value, std::function<void()> onTap,
                     const QString& key) {
  const SkyTokens& t = sky();
  auto* gl = static_cast<QVBoxLayout*>(g->layout());
  if (gl->count() > 0) {
    auto* rule = new QWidget(g);
    rule->setFixedHeight(1);
    rule->setAttribute(Qt::WA_StyledBackground, true);
    rule->setStyleSheet(QStringLiteral("background: %1; margin-left: 48px;").arg(t.line.name()));
    gl->addWidget(rule);
  }
  const bool tappable = bool(onTap);
  auto* row = new DetailRow(std::move(onTap), g);
  if (!key.isEmpty()) row->setObjectName(key);
  row->setProperty("iconName", icon);
  row->setMinimumHeight(48);
  auto* rl = new QHBoxLayout(row);
  rl->setContentsMargins(14, 8, 14, 8);
  rl->setSpacing(10);
  auto* i = new QLabel(row);
  i->setPixmap(IconRegistry::pixmap(icon, 20, t.muted, 2.0));
  i->setFixedSize(22, 22);
  auto* l = new QLabel(label, row);
  detailInk(l, t.muted, 13);
  auto* v = new QLabel(value, row);
  v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  v->setWordWrap(true);
  v->setTextInteractionFlags(tappable ? Qt::NoTextInteraction : Qt::TextSelectableByMouse);
  detailInk(v, t.ink, 14, 700);
  rl->addWidget(i);
  rl->addWidget(l);
  rl->addWidget(v, 1);
  if (tappable) {
    auto* chevron = new QLabel(row);
    chevron->setPixmap(IconRegistry::pixmap(QStringLiteral("round/chevron_right"), 18, t.muted, 2.0));
    rl->addWidget(chevron);
  }
  gl->addWidget(row);
  return label + QStringLiteral(": ") + value;
}

RecordPageFrame buildRecordPageFrame(QWidget* page, const RecordPageNames& names) {
  RecordPageFrame f;
  f.bar = new WalletAppBar(page);
  f.message = new QLabel(page);
  f.message->setObjectName(names.message);
  f.message->setAlignment(Qt::AlignCenter);
  f.message->setWordWrap(true);
  f.body = new QWidget;
  f.body->setMaximumWidth(760);
  f.bodyLayout = new QVBoxLayout(f.body);
  f.bodyLayout->setContentsMargins(16, 12, 16, 16);
  f.bodyLayout->setSpacing(14);
  f.scroll = centredScroll(page, f.body, names.scroll);
  auto* bar = new QWidget;
  bar->setMaximumWidth(760);
  auto* al = new QHBoxLayout(bar);
  al->setContentsMargins(16, 8, 16, 16);
  al->setSpacing(12);
  f.remove = new QPushButton(bar);
  f.remove->setObjectName(names.remove);
  f.remove->setProperty("qirvaneButton", QStringLiteral("outlined"));
  f.edit = new QPushButton(bar);
  f.edit->setObjectName(names.edit);
  f.edit->setProperty("qirvaneButton", QStringLiteral("filled"));
  for (QPushButton* b : {f.remove, f.edit}) {
    b->setMinimumHeight(52);
    b->setCursor(Qt::PointingHandCursor);
    al->addWidget(b, 1);
  }
  f.actions = centredBody(page, bar);
  auto* l = new QVBoxLayout(page);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(f.bar);
  l->addWidget(f.message, 1);
  l->addWidget(f.scroll, 1);
  l->addWidget(f.actions);
  return f;
}

}  // namespace qirvane
