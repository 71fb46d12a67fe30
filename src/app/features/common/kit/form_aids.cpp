/*
 * Builds form controls and avatars that mostly paint themselves from theme colours and measured
 * fonts. Geometry worked out for size hints is used again, or matched, when painting and hit
 * testing, so those parts have to change together. Taps come in through mouse events and go out
 * through callbacks. The leave question runs in two stages: canPop refuses at once, and a
 * coroutine pops the page later if the answer is to leave. Text shrinks in two ways: a search for
 * a smaller font size over two lines, or a scaled painter for one.
 */
#include "features/common/kit/form_aids.h"

#include <QFontMetricsF>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

#include "core/nav/screen.h"
#include "core/text/text_direction.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/kit/avatar_paint.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/language_follow.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/stored_image.h"

namespace qirvane {

using controls::fontPx;

// ---- Outlined note field ----------------------------------------------------------------

namespace {
constexpr int kNoteLabelInset = 12;  // from the outline's left edge to the label's gap
constexpr int kNotePadH = 12, kNotePadV = 8;
}  // namespace

// The height is fixed here from font metrics. With 3 lines, a line spacing of 17 and a label
// height of 14, the editor gets 3 * 17 + 4 = 55 and the field 7 + 2 * 8 + 55 = 78. A line count
// below 1 is raised to 1.
OutlinedNoteField::OutlinedNoteField(QString label, int lines, QWidget* parent)
    : QWidget(parent), label_(std::move(label)), lines_(std::max(1, lines)) {
  edit_ = new QPlainTextEdit(this);
  edit_->setFrameShape(QFrame::NoFrame);
  edit_->viewport()->setAutoFillBackground(false);
  edit_->setAutoFillBackground(false);
  edit_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
  edit_->document()->setDocumentMargin(0);
  // Tab moves on to the next field instead of typing a tab character into the note.
  edit_->setTabChangesFocus(true);
  edit_->setAccessibleName(label_);
  // Focus lands on the inner editor, while the outline is painted by this widget, so the editor's
  // focus events have to be watched.
  edit_->installEventFilter(this);
  const QFontMetrics labelMetrics(labelFont());
  const int top = labelMetrics.height() / 2;
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(kNotePadH, top + kNotePadV, kNotePadH, kNotePadV);
  l->addWidget(edit_);
  const int line = QFontMetrics(edit_->font()).lineSpacing();
  edit_->setFixedHeight(lines_ * line + 4);
  setFixedHeight(top + 2 * kNotePadV + edit_->height());
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Giving focus to the field as a whole passes it to the editor.
  setFocusProxy(edit_);
  // The label drawn in the outline follows a change of language while the field stands.
  kit::followHeldTexts(this, [this](const kit::ReadInNew& inNew) {
    // The label is held twice, for painting and as the editor's accessible name, and both copies
    // must change together.
    label_ = inNew(label_);
    edit_->setAccessibleName(label_);
  });
}

// The constructor measures with this font and paintEvent draws with it; the top margin fits the
// label only while both use the same one.
QFont OutlinedNoteField::labelFont() const {
  QFont f = font();
  f.setPixelSize(12);
  f.setWeight(QFont::Medium);
  return f;
}

bool OutlinedNoteField::focusedLook() const { return edit_->hasFocus(); }

bool OutlinedNoteField::eventFilter(QObject* watched, QEvent* event) {
  // Only a repaint is asked for; the event still goes on to the editor, which needs it for its
  // cursor.
  if (watched == edit_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) update();
  return QWidget::eventFilter(watched, event);
}

void OutlinedNoteField::paintEvent(QPaintEvent*) {
  const QirvaneTheme& t = ThemeController::instance().theme();
  const SkyTokens& s = t.sky;
  const bool focused = focusedLook();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QFont lf = labelFont();
  const QFontMetricsF fm(lf);
  // Matches the integer half height used for the layout's top margin, so the outline's top edge
  // runs through the middle of the label.
  const qreal top = std::floor(QFontMetrics(lf).height() / 2.0);
  const qreal w = focused ? t.metrics.focusedBorderWidth : 1.0;
  // The rectangle is drawn in by half the pen width, because a stroke is centred on its path and
  // its outer half would otherwise fall outside the widget.
  const QRectF r = QRectF(rect()).adjusted(w / 2, top + w / 2, -w / 2, -w / 2);
  const qreal radius = std::min<qreal>(12, r.height() / 2);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  // A long label is capped so that the inset stays free on both sides along with the gap's own 8
  // pixels. For an outline 199 wide that leaves 199 - 24 - 8 = 167, and longer text is elided
  // below.
  const qreal textW = std::min(fm.horizontalAdvance(label_), r.width() - 2 * kNoteLabelInset - 8);
  // The gap reaches 4 pixels past the text on either side. With the outline's left edge at 0.5 it
  // starts at 8.5 and the text at 12.5; right-to-left layouts mirror this from the right edge.
  const qreal gapX = rtl ? r.right() - kNoteLabelInset - textW - 4 : r.left() + kNoteLabelInset - 4;
  const QRectF gap(gapX, 0, textW + 8, top * 2 + 1);
  // The outline, broken where the label sits.
  p.save();
  QPainterPath clip;
  clip.addRect(QRectF(rect()));
  QPainterPath hole;
  hole.addRect(gap);
  // Clipping the hole away lets the rounded outline be drawn in one call and still leaves the
  // widget's background untouched behind the label.
  p.setClipPath(clip.subtracted(hole));
  p.setPen(focused ? QPen(s.primary, w) : isEnabled() ? QPen(s.line, 1) : QPen(controls::withAlpha(s.line, 0.5), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(r, radius, radius);
  // The clip has to be dropped before the label is drawn, since the label lies inside the hole.
  p.restore();
  p.setFont(lf);
  p.setPen(focused ? s.primary : s.muted);
  const QString shown = fm.elidedText(label_, Qt::ElideRight, textW);
  p.drawText(QRectF(gap.left() + 4, 0, textW, top * 2), Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), shown);
}

// ---- Type picker ------------------------------------------------------------------------

FieldTypeRow::FieldTypeRow(std::function<void(const QString&)> onPick, QString selected, QString firstLabel,
                           QString caption, QWidget* parent)
    : QWidget(parent), onPick_(std::move(onPick)), selected_(std::move(selected)), firstLabel_(std::move(firstLabel)),
      caption_(std::move(caption)) {
  setObjectName(QStringLiteral("fieldTypeRow"));
  setCursor(Qt::PointingHandCursor);
}

// Shared by the size hint, the chip geometry and the painting, which keeps the chips directly
// below the caption.
qreal FieldTypeRow::captionHeight() const {
  return QFontMetricsF(fontPx(style_.captionSize, style_.captionWeight)).height();
}

QSize FieldTypeRow::sizeHint() const {
  const qreal chip = style_.paddingV * 2 + style_.iconSize + style_.iconGap +
                     QFontMetricsF(fontPx(style_.labelSize, style_.labelWeight)).height();
  return {320, int(std::ceil(captionHeight() + style_.gap + chip))};
}

// The single source of chip geometry for painting and hit testing. At a width of 320 with gaps of
// 8, a chip is (320 - 16) / 3 = 101.33 wide and chip 1 starts at 109.33.
QRectF FieldTypeRow::chipRect(int i) const {
  const qreal top = captionHeight() + style_.gap;
  const qreal w = (width() - 2.0 * style_.gap) / 3;
  QRectF r(i * (w + style_.gap), top, w, height() - top);
  // Mirrors the row, so chip 0 ends up at the right edge: in the same example its left side moves
  // from 0 to 218.67.
  if (layoutDirection() == Qt::RightToLeft) r.moveLeft(width() - r.right());
  return r;
}

void FieldTypeRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const SkyTokens& t = sky();
  controls::drawText(&p, QRectF(0, 0, width(), captionHeight()), caption_,
                     fontPx(style_.captionSize, style_.captionWeight), t.muted, 1);
  const QString icons[] = {QStringLiteral("round/text_fields"), QStringLiteral("round/tag"),
                           QStringLiteral("round/photo_camera")};
  // Icons, labels and keys() are matched by index, so a change of order has to be made in all
  // three.
  const QString labels[] = {firstLabel_, QStringLiteral("Number"), QStringLiteral("Photo")};
  const QFont lf = fontPx(style_.labelSize, style_.labelWeight);
  const qreal lh = QFontMetricsF(lf).height();
  for (int i = 0; i < 3; ++i) {
    // Half a pixel in on each side puts the 1-pixel border on whole pixels and inside the chip.
    const QRectF r = chipRect(i).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool on = keys()[i] == selected_;
    p.setPen(QPen(on ? t.brand : t.line, 1));
    p.setBrush(on ? t.brand : t.fill);
    p.drawRoundedRect(r, style_.radius, style_.radius);
    // Centres icon, gap and label as one block within the chip's height.
    const qreal y = r.top() + (r.height() - style_.iconSize - style_.iconGap - lh) / 2;
    IconRegistry::paint(&p, QRectF(r.left(), y, r.width(), style_.iconSize), icons[i], style_.iconSize,
                        on ? QColor(Qt::white) : t.primary);
    controls::drawText(&p, QRectF(r.left() + 4, y + style_.iconSize + style_.iconGap, r.width() - 8, lh), labels[i], lf,
                       on ? QColor(Qt::white) : t.ink, 1, Qt::AlignHCenter);
  }
}

void FieldTypeRow::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  // The release position decides the pick; a release on the caption or between chips reports
  // nothing. The row does not change its own selection here: whoever handles the callback calls
  // setSelected.
  for (int i = 0; i < 3; ++i)
    if (chipRect(i).contains(e->position()) && onPick_) return onPick_(keys()[i]);
}

void FieldTypeRow::setSelected(const QString& key) {
  if (selected_ == key) return;
  selected_ = key;
  update();
}

QWidget* fieldTypeRow(std::function<void(const QString&)> onPick, const QString& selected, const QString& firstLabel,
                      const QString& caption) {
  return new FieldTypeRow(std::move(onPick), selected, firstLabel, caption);
}

FieldTypeRow* fieldTypePicker(std::shared_ptr<QString> type, const QString& firstLabel, const QString& caption,
                              QWidget* parent) {
  // The callback must exist before the row it refers to, so it captures a shared holder that is
  // filled right after construction. The holder keeps only a weak QPointer, so the row's callback
  // does not keep the row alive.
  auto row = std::make_shared<QPointer<FieldTypeRow>>();
  *row = new FieldTypeRow(
      [type, row](const QString& key) {
        *type = key;
        if (*row) (*row)->setSelected(key);
      },
      *type, firstLabel, caption, parent);
  return *row;
}

// ---- Form row tap target -----------------------------------------------------------

FieldTapArea::FieldTapArea(QWidget* child, QWidget* parent) : QWidget(parent), child_(child) {
  setObjectName(QStringLiteral("fieldTapArea"));
  setFocusPolicy(Qt::NoFocus);
  // No layout is used: the child is reparented here and resizeEvent stretches it over the whole
  // area.
  child->setParent(this);
}

void FieldTapArea::resizeEvent(QResizeEvent*) { child_->setGeometry(rect()); }

void FieldTapArea::mousePressEvent(QMouseEvent* e) {
  // Presses that no child took (labels, padding, icons) land here.
  for (QWidget* w : findChildren<QWidget*>()) {
    // The search covers nested children too and takes the first one that accepts focus by click,
    // is enabled and is not hidden within this area. Widgets reachable by Tab alone are passed
    // over.
    if (!(w->focusPolicy() & Qt::ClickFocus) || !w->isEnabled() || !w->isVisibleTo(this)) continue;
    // A field that already has the focus is left as it is, but the press still counts as handled.
    if (!w->hasFocus()) w->setFocus(Qt::MouseFocusReason);
    e->accept();
    return;
  }
}

// ---- Discard guard ---------------------------------------------------------------------

DiscardGuard::DiscardGuard(bool enabled, std::function<bool()> dirty, QWidget* child, QString title, QString message,
                           QString confirmLabel, QString cancelLabel, QWidget* parent)
    : QWidget(parent), enabled_(enabled), dirty_(std::move(dirty)), child_(child), title_(std::move(title)),
      message_(std::move(message)), confirm_(std::move(confirmLabel)), cancel_(std::move(cancelLabel)) {
  setObjectName(QStringLiteral("discardGuard"));
  child->setParent(this);
}

void DiscardGuard::resizeEvent(QResizeEvent*) { child_->setGeometry(rect()); }

namespace {
// `asking` is the page's own: it is touched only while the page stands.
QCoro::Task<> askThenLeave(QPointer<QWidget> page, bool* asking, QString title, QString message, QString confirm,
                           QString cancel) {
  *asking = true;
  // The question is held in a local across the wait below, and the page may be destroyed in the
  // meantime.
  auto question = confirmDialog(page, std::move(message), std::move(title), std::move(confirm), std::move(cancel));
  const bool leave = co_await question;
  // `asking` points into the page, so when the page is gone the coroutine has to end before
  // writing to it.
  if (!page) co_return;
  *asking = false;
  if (!leave) co_return;
  // The stack is looked up after the answer, and a page that is in no stack by then simply stays.
  if (NavStack* nav = NavStack::of(page)) nav->popPage(page);
}
}  // namespace

void askBeforeLeaving(QWidget* page, bool& asking, QString title, QString message, QString confirmLabel,
                      QString cancelLabel) {
  // A further back request while the question is open does not open a second one.
  if (asking) return;
  spawn(askThenLeave(page, &asking, std::move(title), std::move(message), std::move(confirmLabel), std::move(cancelLabel)),
        page, QStringLiteral("discard question"));
}

bool DiscardGuard::canPop() {
  // Leaving is free when the guard is off, no dirty check was given or the check reports nothing
  // unsaved. The check runs anew on each request.
  if (!enabled_ || !dirty_ || !dirty_()) return true;
  askBeforeLeaving(this, asking_, title_, message_, confirm_, cancel_);
  // The request is refused even though the user may still agree; in that case the coroutine pops
  // the page itself.
  return false;
}

// ---- Shrinking text --------------------------------------------------------------------

qreal shrinkTextSize(const QString& text, const QFont& font, std::optional<qreal> baseSize, qreal width,
                     double textScale) {
  const qreal base = baseSize.value_or(14.0);
  // The smallest size, returned without being measured. From a base of 14 it is 8.68: the loop
  // tries 14, 13.5 and so on down to 9, and falls back to 8.68 if none of them fits.
  const qreal floor = base * 0.62;
  // An unbounded width or blank text gives nothing to fit against, so the base size stands.
  if (!std::isfinite(width) || text.trimmed().isEmpty()) return base;
  for (qreal size = base; size > floor; size -= 0.5) {
    QFont f = font;
    // The same conversion as in ShrinkText::paintEvent; measured and painted text agree only while
    // both match. Size 14 at scale 1 gives 10.5 points.
    f.setPointSizeF(size * textScale * 0.75);
    AutoTextContent look = controls::labelContent(text, f, Qt::black, 2);
    look.softWrap = true;
    AutoTextItem item(std::move(look));
    item.setSurrounding(f, Qt::LeftToRight);
    item.layout(width);
    if (!item.isElided() && item.lineCount() <= 2) return size;
  }
  return floor;
}

ShrinkText::ShrinkText(QString text, QFont font, std::optional<qreal> size, QColor color, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), font_(std::move(font)), size_(size), color_(color) {
  setObjectName(QStringLiteral("shrinkText"));
}

qreal ShrinkText::usedSize() const {
  // Before the widget has a width, infinity is passed and the base size comes back. The result
  // leaves out the text scale, which paintEvent multiplies in.
  return shrinkTextSize(text_, font_, size_, width() > 0 ? qreal(width()) : qInf(), controls::textScale());
}

QSize ShrinkText::sizeHint() const {
  QFont f = font_;
  f.setPointSizeF(size_.value_or(14) * 0.75);
  // Asks for the width of the text on one line but the height of two, so there is room for the
  // wrap when the layout grants less width.
  return {int(controls::textWidth(text_, f)) + 1, int(QFontMetricsF(f).height() * 2)};
}

void ShrinkText::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QFont f = font_;
  f.setPointSizeF(usedSize() * controls::textScale() * 0.75);
  controls::drawText(&p, rect(), text_, f, color_.isValid() ? color_ : sky().ink, 2);
}

ShrinkTitle::ShrinkTitle(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
  setObjectName(QStringLiteral("shrinkTitle"));
}

void ShrinkTitle::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  // The size hint depends on the text, so the layout has to be told as well as the painting.
  updateGeometry();
  update();
}

qreal ShrinkTitle::scale() const {
  const qreal natural = controls::textWidth(text_, font());
  // A text of natural width 200 in a widget 150 wide gives 0.75. Empty text gives 1, which also
  // keeps a zero width out of the division.
  return natural <= width() || natural <= 0 ? 1.0 : width() / natural;
}

QSize ShrinkTitle::sizeHint() const {
  return {int(controls::textWidth(text_, font())) + 1, int(std::ceil(QFontMetricsF(font()).height()))};
}

qreal paintShrunkLine(QPainter* p, const QRectF& box, const QString& text, const QFont& font, const QColor& color,
                      Qt::Alignment horizontal, Qt::LayoutDirection direction) {
  const qreal natural = controls::textWidth(text, font);
  const qreal s = natural <= box.width() || natural <= 0 ? 1.0 : box.width() / natural;
  const qreal h = QFontMetricsF(font).height();
  // Text with right-to-left letters decides its own side, falling back to the given direction when
  // none can be told; other text follows the given direction.
  const bool rtl = hasRtl(text) ? autoTextDirection(text).value_or(direction) == Qt::RightToLeft
                                : direction == Qt::RightToLeft;
  const bool right = rtl || (horizontal & Qt::AlignRight);
  p->save();
  // Both offsets use the scaled size. For a box of 100 by 40 and text of 200 by 20, the scale is
  // 0.5 and the line starts (40 - 10) / 2 = 15 below the top.
  p->translate(right ? box.right() - natural * s : box.left(), box.top() + (box.height() - h * s) / 2);
  p->scale(s, s);
  // Drawn at natural size, because the painter's scale does the shrinking.
  controls::drawText(p, QRectF(0, 0, natural + 1, h), text, font, color, 1);
  p->restore();
  return s;
}

void ShrinkTitle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintShrunkLine(&p, QRectF(rect()), text_, font(), palette().color(QPalette::WindowText), Qt::AlignLeft,
                  layoutDirection());
}

// ---- Avatars ----------------------------------------------------------------------------

QString avatarInitial(const QString& name) {
  const QString t = name.trimmed();
  if (t.isEmpty()) return QStringLiteral("?");
  // A character outside the basic plane, such as an emoji, takes two QChars; cutting after the
  // first would leave half a surrogate pair.
  const int len = t.at(0).isHighSurrogate() && t.size() > 1 ? 2 : 1;
  const QString first = t.left(len);
  return hasRtl(first) ? first : first.toUpper();
}

AvatarCircle::AvatarCircle(QString name, qreal radius, std::optional<QString> photoKey, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), radius_(radius), photoKey_(std::move(photoKey)) {
  setObjectName(QStringLiteral("avatarCircle"));
  const int d = int(std::ceil(radius * 2));
  setFixedSize(d, d);
}

QSize AvatarCircle::sizeHint() const { return {int(std::ceil(radius_ * 2)), int(std::ceil(radius_ * 2))}; }

QFont avatarInitialFont(const QString& initial, qreal radius) {
  if (hasRtl(initial)) {
    QFont f(QStringLiteral("Noto Nastaliq Urdu"));
    f.setWeight(QFont::Bold);
    // The letter itself scaled down to fit inside 0.16 of the radius on every side
    // (Nastaliq letters stand tall and reach far below their line).
    const qreal box = 2 * radius * (1 - 0.16);
    f.setPixelSize(std::max(1, int(box)));
    // Measures the drawn ink, not the line height. For radius 20 the box is 33.6 and the trial
    // size 33; ink of 30 by 48 gives a scale of 0.7 and a final size of 23. Empty ink takes 0.5
    // and avoids dividing by zero.
    const QRectF ink = QFontMetricsF(f).tightBoundingRect(initial);
    const qreal scale = ink.isEmpty() ? 0.5 : std::min(1.0, std::min(box / ink.width(), box / ink.height()));
    f.setPixelSize(std::max(1, int(box * scale)));
    return f;
  }
  return fontPx(0.9 * radius, 700);
}

void paintAvatarCircle(QPainter* p, const QRectF& circle, const QString& name, const QImage& photo) {
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  if (!photo.isNull()) {
    QPainterPath round;
    round.addEllipse(circle);
    p->setClipPath(round);
    p->setRenderHint(QPainter::SmoothPixmapTransform);
    // Scales the photo to cover the circle. A 400 by 200 photo on a 40-wide circle becomes 80 by
    // 40, is centred, and loses 20 on the left and right to the clip.
    const QSizeF size = QSizeF(photo.size()).scaled(circle.size(), Qt::KeepAspectRatioByExpanding);
    p->drawImage(QRectF(circle.center().x() - size.width() / 2, circle.center().y() - size.height() / 2, size.width(),
                        size.height()),
                 photo);
    p->restore();
    return;
  }
  const SkyTokens& t = sky();
  const qreal radius = circle.width() / 2;
  p->setPen(Qt::NoPen);
  p->setBrush(t.selected);
  p->drawEllipse(circle);
  const QString initial = avatarInitial(name);
  QRectF box = circle;
  // The same 0.16 inset that avatarInitialFont sizes right-to-left letters for; the two values
  // belong together.
  if (hasRtl(initial)) box = box.adjusted(0.16 * radius, 0.16 * radius, -0.16 * radius, -0.16 * radius);
  p->setPen(t.primary);
  p->setFont(avatarInitialFont(initial, radius));
  p->drawText(box, Qt::AlignCenter, initial);
  p->restore();
}

QFont AvatarCircle::initialFont() const { return avatarInitialFont(initial(), radius_); }

void AvatarCircle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintInitial(&p);
}

void AvatarCircle::paintInitial(QPainter* p) const { paintAvatarCircle(p, QRectF(0, 0, 2 * radius_, 2 * radius_), name_); }

void AvatarCircle::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Runs at every show, but the photo view is made once and then kept.
  if (photo_ || !photoKey_ || photoKey_->trimmed().isEmpty()) return;
  ProviderContainer* container = providerContainerOf(this);
  // Without a container photo_ stays null, so the initial remains and a later show tries again.
  if (!container) return;
  // The photo covers the circle, cut to it; the initial shows while it is missing.
  photo_ = new R2Image(*container, *photoKey_, ImageFit::cover, std::nullopt, this);
  photo_->setAttribute(Qt::WA_TransparentForMouseEvents);
  photo_->setPlaceholder([this](QPainter* p, const QRectF&) { paintInitial(p); });
  photo_->setGeometry(rect());
  // The photo view is a rectangular child widget, so a mask is what gives it the round edge.
  photo_->setMask(QRegion(rect(), QRegion::Ellipse));
  // A child added to a widget that is already being shown stays hidden until it is shown
  // explicitly.
  photo_->show();
}

WhatsAppIcon::WhatsAppIcon(qreal size, QWidget* parent) : QWidget(parent), size_(size) {
  setObjectName(QStringLiteral("whatsAppIcon"));
  setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
}

QFont WhatsAppIcon::glyphFont(qreal size) {
  // The font file is registered once, on first use, and the family name is kept for later calls.
  // If loading fails, the lookup falls back to a font installed under the fixed name.
  static const QString family = [] {
    const int id = QFontDatabase::addApplicationFont(
        QStringLiteral("/usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf"));
    const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    return families.isEmpty() ? QStringLiteral("FontAwesome") : families.first();
  }();
  QFont f(family);
  f.setPixelSize(std::max(1, qRound(size)));
  return f;
}

QPixmap WhatsAppIcon::mark(qreal size, qreal devicePixelRatio) {
  // The pixmap is sized in device pixels: 18 points at a ratio of 1.5 need 27. Setting the ratio
  // before the painter opens lets the drawing below use points.
  const int side = std::max(1, int(std::ceil(size * devicePixelRatio)));
  QPixmap out(side, side);
  out.setDevicePixelRatio(devicePixelRatio);
  // A new pixmap has undefined contents, so it must be cleared before the glyph is drawn.
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing);
  p.setFont(glyphFont(size));
  p.setPen(QColor::fromRgba(kGreen));
  p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QString::fromUcs4(&kGlyph, 1));
  return out;
}

QSize WhatsAppIcon::sizeHint() const { return {int(std::ceil(size_)), int(std::ceil(size_))}; }

void WhatsAppIcon::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setFont(glyphFont(size_));
  p.setPen(QColor::fromRgba(kGreen));
  p.drawText(rect(), Qt::AlignCenter, QString::fromUcs4(&kGlyph, 1));
}

}  // namespace qirvane
