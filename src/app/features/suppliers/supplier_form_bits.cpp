/*
 * Holds the small pieces that the supplier bill and payment forms build on: staging a photo,
 * cleaning its reference, the row naming the supplier, the photo row and the leading mark in text
 * fields. The widgets keep no form state of their own beyond what they draw. The form passes
 * values in through setSupplier, setOnTap and setValues, and hears of clicks through the callbacks
 * it hands over. The setters can be called on each render; the photo row replaces its thumbnail
 * only when the reference differs from the one on display.
 */
#include "features/suppliers/supplier_form_bits.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

#include "core/l10n/language_notifier.h"
#include "core/platform/facades.h"
#include "core/providers/provider_container.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/account/control_seams.h"
#include "features/common/kit/image_picking.h"
#include "features/common/account/local_media.h"
#include "features/common/kit/stored_image.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

// The pointers are passed by value as QPointer because the form can be destroyed while the picture
// is being chosen; the copies live in the coroutine and turn null then.
QCoro::Task<std::optional<QString>> pickSupplierPhoto(QPointer<QWidget> context, QPointer<ProviderContainer> container, QString businessId) {
  auto picking = pickAndStagePhoto(container, context, businessId, QStringLiteral("product_photo"));
  const std::optional<StagedPhoto> photo = co_await picking;
  // Context is tested again after the wait: a photo that finishes staging once the form is gone is
  // answered as none, so the caller has no key to apply.
  if (!photo || !context) co_return std::nullopt;
  co_return photo->key;
}

// "  key1 " gives "key1", while none, an empty text and a text of spaces all give none, so callers
// can compare results without a separate blank case.
std::optional<QString> resolveSupplierPhoto(const std::optional<QString>& photo) {
  const QString p = photo.value_or(QString()).trimmed();
  if (p.isEmpty()) return std::nullopt;
  return p;
}

SupplierPickRow::SupplierPickRow(QWidget* parent) : QAbstractButton(parent) {
  setObjectName(QStringLiteral("supplierPickRow"));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The tap is looked up at the click, not bound here, so setOnTap can replace or remove it at any
  // time without reconnecting.
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (onTap_) onTap_();
  });
  // Starts as the bazaar row, so the text and accessible name are filled before the form supplies
  // a name.
  setSupplier(std::nullopt);
}

void SupplierPickRow::setSupplier(const std::optional<QString>& name) {
  const QString trimmed = name.value_or(QString()).trimmed();
  bazaar_ = trimmed.isEmpty();
  setText(bazaar_ ? keyedText(currentStrings(), "moveBazaar", "From the bazaar \u2014 no supplier") : trimmed);
  setAccessibleName(text());
  update();
}

// An empty function makes the row inert: the click handler finds nothing to run, the hand cursor
// goes and the row leaves the tab order. Passing a function again restores all three.
void SupplierPickRow::setOnTap(std::function<void()> onTap) {
  onTap_ = std::move(onTap);
  setCursor(onTap_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
  setFocusPolicy(onTap_ ? Qt::StrongFocus : Qt::NoFocus);
}

// With the fixed vertical size policy this height of 50 is the height the row gets; only the width
// stretches.
QSize SupplierPickRow::sizeHint() const { return {320, 50}; }
QSize SupplierPickRow::minimumSizeHint() const { return {120, 50}; }

// Return without a modifier is turned into a click here; Space and the remaining keys go to the
// base class, which has its own handling of Space.
void SupplierPickRow::keyPressEvent(QKeyEvent* e) {
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(e);
}

void SupplierPickRow::paintEvent(QPaintEvent*) {
  const SkyTokens& t = sky();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The half pixel inset keeps the 1 pixel border inside the widget and on whole pixels, so it is
  // neither cut off nor blurred.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(hasFocus() ? t.brand : t.line, hasFocus() ? 1.5 : 1));
  p.setBrush(isDown() ? t.fill : t.card);
  p.drawRoundedRect(box, 12, 12);
  const int mid = height() / 2;
  const QColor ink = bazaar_ ? t.muted : t.ink;
  const QPixmap icon = IconRegistry::pixmap(bazaar_ ? QStringLiteral("outlined/storefront") : QStringLiteral("outlined/local_shipping"),
                                            20, bazaar_ ? t.muted : t.brand);
  p.drawPixmap(QPoint(14, mid - 10), icon);
  const QPixmap chevron = IconRegistry::pixmap(QStringLiteral("round/chevron_right"), 20, t.muted);
  p.drawPixmap(QPoint(width() - 12 - 20, mid - 10), chevron);
  const QFont f = walletFont(14, 600);
  p.setFont(f);
  p.setPen(ink);
  // The text starts after the icon (14 + 20 + 12 = 46) and leaves 40 for the chevron and its gaps,
  // so a row 320 wide gives it 234 and longer names are elided. The lower bound of 0 stops a very
  // narrow row from producing a negative width.
  const QRect textRect(14 + 20 + 12, 0, std::max(0, width() - (14 + 20 + 12) - (12 + 20 + 8)), height());
  p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeading, QFontMetrics(f).elidedText(text(), Qt::ElideRight, textRect.width()));
}

// Builds both faces of the row, the add button and the filled part, once. setValues must run
// before the row is of use, since it sets the texts and hides one of the two.
SupplierPhotoRow::SupplierPhotoRow(ProviderContainer& container, const QString& namePrefix, QWidget* parent)
    : QWidget(parent), container_(&container) {
  setObjectName(namePrefix + QStringLiteral("PhotoRow"));
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  add_ = new QPushButton(this);
  add_->setObjectName(namePrefix + QStringLiteral("PhotoAdd"));
  add_->setMinimumHeight(44);
  add_->setCursor(Qt::PointingHandCursor);
  connect(add_, &QPushButton::clicked, this, [this] {
    if (pick_) pick_();
  });
  filled_ = new QWidget(this);
  auto* fl = new QHBoxLayout(filled_);
  fl->setContentsMargins(0, 0, 0, 0);
  fl->setSpacing(12);
  thumbHost_ = new QWidget(filled_);
  thumbHost_->setObjectName(QStringLiteral("supPhotoThumb"));
  thumbHost_->setFixedSize(56, 56);
  // The thumbnail's corners are rounded by 10.
  QPainterPath corners;
  corners.addRoundedRect(QRectF(0, 0, 56, 56), 10, 10);
  // The mask clips child widgets too, so the image placed in the holder later needs no rounding of
  // its own.
  thumbHost_->setMask(QRegion(corners.toFillPolygon().toPolygon()));
  auto* tl = new QHBoxLayout(thumbHost_);
  tl->setContentsMargins(0, 0, 0, 0);
  caption_ = new QLabel(filled_);
  caption_->setObjectName(namePrefix + QStringLiteral("PhotoAdded"));
  remove_ = new QToolButton(filled_);
  remove_->setObjectName(namePrefix + QStringLiteral("PhotoRemove"));
  remove_->setAutoRaise(true);
  remove_->setCursor(Qt::PointingHandCursor);
  connect(remove_, &QToolButton::clicked, this, [this] {
    if (clear_) clear_();
  });
  fl->addWidget(thumbHost_);
  fl->addWidget(caption_, 1);
  fl->addWidget(remove_);
  l->addWidget(add_, 1);
  l->addWidget(filled_, 1);
}

// Exactly one of the add button and the filled part is visible afterwards, chosen by the cleaned
// reference, so a blank photo text counts as no photo. Colours and icons are set again on each
// call to follow a theme change.
void SupplierPhotoRow::setValues(const QString& label, const QString& added, const std::optional<QString>& photo, bool enabled) {
  const SkyTokens& t = sky();
  const std::optional<QString> p = resolveSupplierPhoto(photo);
  add_->setVisible(!p);
  filled_->setVisible(p.has_value());
  add_->setEnabled(enabled);
  remove_->setEnabled(enabled);
  add_->setText(label);
  add_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/photo_camera"), 20, t.primary)));
  add_->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1.5px solid %2; border-radius: 12px; background: transparent; "
                                     "font-weight: 600; padding: 0 14px; }")
                          .arg(t.primary.name(), t.line.name()));
  remove_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 20, t.muted)));
  caption_->setText(added);
  QPalette cp = caption_->palette();
  cp.setColor(QPalette::WindowText, t.muted);
  caption_->setPalette(cp);
  caption_->setFont(walletFont(14, 500));
  // An unchanged reference keeps the existing thumbnail, so a form that renders on each keystroke
  // does not build the image again.
  if (p == shown_) return;
  shown_ = p;
  // Deleting a widget also takes it out of its parent and layout; the pointer is cleared at once
  // because the new photo may be none.
  delete thumb_;
  thumb_ = nullptr;
  if (p && container_) {
    thumb_ = new UploadableImage(*container_, *p, ImageFit::cover, true, thumbHost_);
    thumbHost_->layout()->addWidget(thumb_);
  }
}

void supplierFieldMark(QLineEdit* field, const QString& icon) {
  if (!field) return;
  const QIcon mark(IconRegistry::pixmap(icon, 18, sky().muted, field->devicePixelRatioF()));
  // The mark is found again by its object name, so the second and later calls reuse one action
  // instead of adding another icon to the field.
  for (QAction* a : field->actions())
    if (a->objectName() == u"supFieldMark") {
      a->setIcon(mark);
      a->setData(icon);
      return;
    }
  QAction* a = field->addAction(mark, QLineEdit::LeadingPosition);
  a->setObjectName(QStringLiteral("supFieldMark"));
  a->setData(icon);
}

}  // namespace qirvane
