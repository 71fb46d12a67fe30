/*
 * Draws a titled strip and places its icon buttons by hand, without a layout. The constructor
 * makes the buttons and ties the image button to a support flag that can change while the strip is
 * shown. A change of size or visibility leads to arrange(), which sets the button positions that
 * paintEvent() then reads for the outlines and for the room left to the title. A theme change only
 * recolours the icons and repaints.
 */
#include "features/common/documents/doc_format_bar.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include "core/l10n/strings.h"
#include "core/pdf/pdf_present.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/ripple_button.h"

namespace qirvane {

DocFormatBar::DocFormatBar(QString title, const Strings& strings, std::function<void()> onPdf, std::function<void()> onImage,
                           std::function<void()> onCustomize, QWidget* parent)
    : QWidget(parent), title_(std::move(title)) {
  // The title's font; the buttons carry icons alone.
  setFont(controls::fontPx(style_.titleSize, 700));
  pdf_ = makeButton(QStringLiteral("filled/description"), strings[Txt::sendAsPdf], std::move(onPdf));
  image_ = makeButton(QStringLiteral("round/add_photo_alternate"), strings[Txt::sendAsImage], std::move(onImage));
  // Without a callback the pointer stays null, which is why the loops over the buttons test for
  // it.
  if (onCustomize) customize_ = makeButton(QStringLiteral("round/tune"), strings[Txt::formatBarCustomize], std::move(onCustomize));
  image_->setVisible(pdf::docPngSupported());
  connect(&pdf::DocPngSupport::instance(), &pdf::DocPngSupport::changed, this, [this](bool supported) {
    image_->setVisible(supported);
    arrange();
    update();
  });
  connect(&ThemeController::instance(), &ThemeController::themeChanged, this, [this] { recolour(); });
  recolour();
  setMinimumHeight(sizeHint().height());
}

QToolButton* DocFormatBar::makeButton(const QString& icon, const QString& tip, std::function<void()> action) {
  // The box keeps the bar's radius for its tint and ripple; the border is the bar's.
  RippleButtonStyle look;
  look.radius = style_.buttonRadius;
  auto* b = new RippleButton(this, look);
  b->setProperty("qirvaneIcon", icon);
  b->setToolTip(tip);
  b->setAccessibleName(tip);
  b->setFixedSize(style_.buttonWidth, style_.buttonHeight);
  b->setIconSize(QSize(style_.iconSize, style_.iconSize));
  b->setCursor(Qt::PointingHandCursor);
  // An empty std::function throws when called, so a missing action makes the click do nothing.
  connect(b, &QToolButton::clicked, this, [action = std::move(action)] {
    if (action) action();
  });
  return b;
}

void DocFormatBar::recolour() {
  const SkyTokens& t = sky();
  for (QToolButton* b : {pdf_, image_, customize_}) {
    if (!b) continue;
    b->setIcon(QIcon(IconRegistry::pixmap(b->property("qirvaneIcon").toString(), style_.iconSize, t.brand, devicePixelRatioF())));
    static_cast<RippleButton*>(b)->setInk(t.brand);
  }
  update();
}

// Asks for the button's own hidden flag, since isVisible() would also be false while the bar
// itself is not shown.
bool DocFormatBar::imageButtonShown() const { return image_ && !image_->isHidden(); }

QSize DocFormatBar::sizeHint() const { return {360, style_.buttonHeight + 2 * style_.margin}; }

// Works from the right edge and skips hidden buttons so no gap is left. At width 360 with all
// three, customise lands at x 301, image at 244 and PDF at 187.
void DocFormatBar::arrange() {
  int x = width() - style_.margin;
  const int y = (height() - style_.buttonHeight) / 2;
  for (QToolButton* b : {customize_, image_, pdf_}) {
    if (!b || b->isHidden()) continue;
    x -= style_.buttonWidth;
    b->move(x, y);
    x -= style_.gapBetweenButtons;
  }
}

void DocFormatBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  arrange();
}

bool DocFormatBar::event(QEvent* event) {
  // A LayoutRequest can follow a child being shown or hidden, so the positions are worked out
  // again here.
  if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show) arrange();
  return QWidget::event(event);
}

void DocFormatBar::paintEvent(QPaintEvent*) {
  const SkyTokens& t = sky();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(t.line, 1));
  p.setBrush(t.card);
  p.drawRoundedRect(r, style_.radius, style_.radius);
  for (QToolButton* b : {pdf_, image_, customize_}) {
    if (!b || b->isHidden()) continue;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(t.line, 1));
    p.drawRoundedRect(QRectF(b->geometry()).adjusted(0.5, 0.5, -0.5, -0.5), style_.buttonRadius, style_.buttonRadius);
  }
  // The PDF button is the leftmost, so its x bounds the title. With x 187 the text ends at 179 and
  // has 165 pixels; a longer title is elided.
  int right = pdf_->x() - style_.gapAfterTitle;
  p.setFont(font());
  p.setPen(t.ink);
  const QRect titleRect(style_.marginLeft, 0, std::max(0, right - style_.marginLeft), height());
  p.drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft, p.fontMetrics().elidedText(title_, Qt::ElideRight, titleRect.width()));
}

}  // namespace qirvane
