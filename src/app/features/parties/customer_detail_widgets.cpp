// The small painted pieces the customer page is built from: labels, cards, the round
// quick-action buttons and the icon rows of the details tab.
#include "features/parties/customer_detail_widgets.h"

#include <QPainter>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/l10n/strings.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"

namespace qirvane::cust_ui {

QString noEntriesText(const Strings& s) {
  return fill(textOr(s.extraTexts(), QStringLiteral("deskNoEntriesCustomer"), s[Txt::noEntriesTapButton]),
              {{QStringLiteral("{new}"), QStringLiteral("+ ") + s[Txt::newKhata]}});
}

QLabel* label(QWidget* parent, const QString& text, int px, bool bold, QColor color) {
  auto* l = new QLabel(text, parent);
  l->setWordWrap(true);
  QFont f = l->font();
  if (px) f.setPixelSize(px);
  f.setBold(bold);
  l->setFont(f);
  if (color.isValid()) {
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
  }
  return l;
}

QWidget* card(QWidget* parent) {
  auto* w = new QFrame(parent);
  w->setAutoFillBackground(true);
  QPalette p = w->palette();
  p.setColor(QPalette::Window, sky().card);
  w->setPalette(p);
  w->setFrameShape(QFrame::StyledPanel);
  return w;
}

QToolButton* actionCircle(QWidget* parent, const QString& key, const QString& icon, const QString& text) {
  auto* b = new QToolButton(parent);
  b->setObjectName(key);
  b->setAutoRaise(true);
  b->setIcon(QIcon(IconRegistry::pixmap(icon, 22, sky().accent)));
  b->setIconSize(QSize(22, 22));
  b->setText(text);
  b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  return b;
}

QPixmap withCornerDot(QPixmap icon, const QColor& dot, qreal diameter, const QColor& ring) {
  const qreal width = icon.width() / icon.devicePixelRatio();
  QPainter p(&icon);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box(width - diameter, 0, diameter, diameter);
  if (ring.isValid()) {
    p.setPen(Qt::NoPen);
    p.setBrush(ring);
    p.drawEllipse(box.adjusted(-2, -2, 2, 2));
  }
  p.setPen(Qt::NoPen);
  p.setBrush(dot);
  p.drawEllipse(box);
  return icon;
}

namespace {
class GroupChipFrame : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(sky().line, 1));
    p.setBrush(sky().card);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
  }
};
}  // namespace

QWidget* groupChip(QWidget* parent, const QString& id, const QString& name, std::function<void()> onRemove) {
  auto* chip = new GroupChipFrame(parent);
  chip->setObjectName(QStringLiteral("custGroupChip_") + id);
  auto* l = new QHBoxLayout(chip);
  l->setContentsMargins(12, 4, onRemove ? 4 : 12, 4);
  l->setSpacing(4);
  auto* text = label(chip, name, 13, false, sky().ink);
  text->setWordWrap(false);
  text->setObjectName(QStringLiteral("custGroupChipName_") + id);
  l->addWidget(text);
  if (onRemove) {
    auto* mark = new QToolButton(chip);
    mark->setObjectName(QStringLiteral("custGroupChipRemove_") + id);
    mark->setAutoRaise(true);
    mark->setCursor(Qt::PointingHandCursor);
    mark->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 16, sky().muted)));
    mark->setIconSize(QSize(16, 16));
    mark->setToolTip(name);
    QObject::connect(mark, &QToolButton::clicked, chip, [onRemove = std::move(onRemove)] { onRemove(); });
    l->addWidget(mark);
  }
  return chip;
}

QWidget* detailRow(QWidget* parent, const QString& icon, const QString& caption, const QString& value, QWidget* trailing) {
  auto* w = card(parent);
  auto* l = new QHBoxLayout(w);
  auto* ic = new QLabel(w);
  ic->setPixmap(IconRegistry::pixmap(icon, 20, sky().brand));
  l->addWidget(ic);
  auto* col = new QVBoxLayout;
  col->addWidget(label(w, caption, 12, false, sky().muted));
  col->addWidget(label(w, value, 14, true, sky().ink));
  l->addLayout(col, 1);
  if (trailing) {
    trailing->setParent(w);
    l->addWidget(trailing);
  }
  return w;
}

}  // namespace qirvane::cust_ui
