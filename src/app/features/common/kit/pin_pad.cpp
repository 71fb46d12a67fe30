/*
 * Draws a PIN keypad and the dots that show how much has been entered. Clicks and keyboard presses
 * both end in PinPad::tap(), which changes the held value and reports it. The pad sets no limit on
 * the length, so that is up to the owner, which can put a value back with setValue(). PinDots
 * knows only a count and is not connected to the pad here.
 */
#include "features/common/kit/pin_pad.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>

#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"

namespace qirvane {

namespace {
const QString kBackspace = QStringLiteral("\u232B");
}

PinPad::PinPad(QString value, std::function<void(const QString&)> onChanged, QWidget* parent)
    : QWidget(parent), value_(std::move(value)), onChanged_(std::move(onChanged)) {
  setObjectName(QStringLiteral("pinPad"));
  setFocusPolicy(Qt::StrongFocus);
  auto* grid = new QGridLayout(this);
  grid->setSpacing(12);
  grid->setContentsMargins(0, 0, 0, 0);
  const QStringList keys = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                            QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"),
                            QStringLiteral("9"), QString(),           QStringLiteral("0"), kBackspace};
  for (int i = 0; i < keys.size(); ++i) {
    // The skipped cell still uses up its index, so "0" (index 10) lands in row 3, column 1, under
    // the "8".
    if (keys[i].isEmpty()) continue;
    const bool back = keys[i] == kBackspace;
    auto* b = new QPushButton(back ? QString() : keys[i], this);
    b->setObjectName(QStringLiteral("pinKey_") + (back ? QStringLiteral("back") : keys[i]));
    if (back) {
      back_ = b;
    }
    b->setProperty("qirvaneButton", QStringLiteral("text"));
    // The keys take no focus, so after a click the pad still receives the keyboard's digits.
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedSize(72, 56);
    b->setProperty("qirvaneOwnFont", true);
    QFont f = b->font();
    f.setPixelSize(26);
    f.setWeight(QFont::DemiBold);
    b->setFont(f);
    const QString key = keys[i];
    connect(b, &QPushButton::clicked, this, [this, key] { tap(key); });
    grid->addWidget(b, i / 3, i % 3);
  }
  paintBackIcon();
}

void PinPad::paintBackIcon() {
  // Null until the constructor has made the last key; a change event may come before that.
  if (!back_) return;
  back_->setIcon(IconRegistry::pixmap(QStringLiteral("outlined/backspace"), 26, sky().primary, devicePixelRatioF()));
  back_->setIconSize(QSize(26, 26));
}

void PinPad::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // The icon is a pixmap drawn in the theme's colour, so it has to be made again when the colours
  // change.
  if (e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange) paintBackIcon();
}

void PinPad::tap(const QString& key) {
  QString next = value_;
  if (key == kBackspace) {
    // Backspace on an empty value reports nothing.
    if (next.isEmpty()) return;
    next.chop(1);
  } else {
    next += key;
  }
  // Stored before the report, so a setValue() made inside the callback is the one that lasts.
  value_ = next;
  if (onChanged_) onChanged_(next);
}

void PinPad::keyPressEvent(QKeyEvent* e) {
  if (e->key() >= Qt::Key_0 && e->key() <= Qt::Key_9) {
    // Builds an ASCII digit from the key code rather than using the event's text: Key_7 - Key_0 =
    // 7 gives "7".
    tap(QString(QChar(u'0' + (e->key() - Qt::Key_0))));
    return;
  }
  if (e->key() == Qt::Key_Backspace) {
    tap(kBackspace);
    return;
  }
  QWidget::keyPressEvent(e);
}

PinDots::PinDots(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("pinDots")); }

void PinDots::setCount(int n) {
  if (n == count_) return;
  count_ = n;
  update();
}

void PinDots::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal d = 14;
  const qreal gap = 14;
  // Four dots and three gaps make 98 pixels; in the hinted width of 112 that leaves 7 on each
  // side.
  const qreal total = 4 * d + 3 * gap;
  qreal x = (width() - total) / 2;
  const qreal y = (height() - d) / 2;
  for (int i = 0; i < 4; ++i) {
    const QRectF r(x, y, d, d);
    p.setPen(QPen(sky().primary, 2));
    // A count above four simply fills all the dots.
    p.setBrush(i < count_ ? QBrush(sky().primary) : Qt::NoBrush);
    // Inset by half the pen's width, so the outline stays inside the dot's square.
    p.drawEllipse(r.adjusted(1, 1, -1, -1));
    x += d + gap;
  }
}

}  // namespace qirvane
