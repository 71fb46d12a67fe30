/*
 * Builds the light and dark themes, paints buttons, fields and scroll bars from the current one,
 * and switches between them at run time. The two themes are static objects; ThemeController points
 * at one, and QirvaneStyle looks it up afresh while painting and measuring, so a switch leaves the
 * style object as it is. The first setTheme call installs the style, and each call sets the
 * palette and emits themeChanged. Controls state their own wishes in dynamic properties such as
 * qirvaneButton and qirvaneInk. What the style does not handle goes to Fusion.
 */
#include "core/theme/qirvane_theme.h"

#include <algorithm>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleFactory>
#include <QStyleOption>

#include "core/theme/focus_ring.h"
#include "core/theme/platform_scheme.h"
#include "core/util/animation_speed.h"

namespace qirvane {

namespace qirvane_theme_detail {

QirvaneTheme makeTheme(Brightness b) {
  QirvaneTheme t;
  const bool light = b == Brightness::light;
  t.brightness = b;
  t.scheme = light ? ColorSchemeRoles::light() : ColorSchemeRoles::dark();
  t.sky = light ? SkyTokens::light() : SkyTokens::dark();
  t.money = light ? MoneyColors::light() : MoneyColors::dark();
  t.metrics.cardShadowOpacity = light ? 0.08 : 0.4;
  // Reads t.sky, so the sky tokens have to be assigned before this line.
  t.snackBackground = light ? t.sky.ink : QColor::fromRgba(0xFF26414F);
  t.snackText = Qt::white;
  return t;
}

enum class ButtonLook { filled, outlined, text, danger };

// The property decides first. Only when it is empty does a default push button turn filled, so one
// marked "outlined" stays outlined even as the default; an unknown word, or no widget at all, also
// gives outlined.
ButtonLook buttonLook(const QWidget* widget) {
  if (!widget) return ButtonLook::outlined;
  const QString look = widget->property("qirvaneButton").toString();
  if (look == u"filled") return ButtonLook::filled;
  if (look == u"text") return ButtonLook::text;
  if (look == u"danger") return ButtonLook::danger;  // filled in the warning red
  if (look.isEmpty()) {
    if (auto* b = qobject_cast<const QPushButton*>(widget); b && b->isDefault()) return ButtonLook::filled;
  }
  return ButtonLook::outlined;
}

// A button's corner radius: its own dynamic property "qirvaneRadius" (a number) when
// set, else the theme's; never more than half its height.
qreal buttonRadius(const QWidget* widget, const QirvaneTheme& t, qreal height) {
  // A missing, zero or negative property falls back to the theme. With the theme's 24 and a panel
  // 47 high the result is 23.5, which makes the ends full half circles.
  const QVariant own = widget ? widget->property("qirvaneRadius") : QVariant();
  const qreal radius = own.isValid() && own.toReal() > 0 ? own.toReal() : qreal(t.metrics.buttonRadius);
  return std::min<qreal>(radius, height / 2);
}

// The rounded input field every text-like control shares: fill, a line border, the
// primary colour and a wider border while focused.
void drawFieldPanel(QPainter* painter, const QRect& rect, bool focused, bool enabled, const QirvaneTheme& t) {
  const SkyTokens& s = t.sky;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  const qreal w = focused ? t.metrics.focusedBorderWidth : 1.0;
  // A pen is centred on its path, so moving the path in by half the pen width keeps the whole
  // stroke inside rect: 0.75 on each side for the focused 1.5.
  const QRectF r = QRectF(rect).adjusted(w / 2, w / 2, -w / 2, -w / 2);
  const qreal radius = std::min<qreal>(t.metrics.inputRadius, r.height() / 2);
  painter->setBrush(s.fill);
  painter->setPen(focused ? QPen(s.primary, w) : enabled ? QPen(s.line, 1) : QPen(Qt::NoPen));
  painter->drawRoundedRect(r, radius, radius);
  painter->restore();
}

// A small chevron centred in `area`, pointing down (or up).
void drawChevron(QPainter* painter, const QRect& area, bool up, const QColor& colour) {
  if (area.isEmpty()) return;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  QPen pen(colour, 1.6);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  painter->setPen(pen);
  painter->setBrush(Qt::NoBrush);
  const QPointF c = QRectF(area).center();
  // The sign of hh turns the shape over. Down gives (-4, -2.2), (0, 2.2), (4, -2.2) around the
  // centre, with y growing downwards; up negates each y.
  const qreal hw = 4.0, hh = up ? -2.2 : 2.2;
  const QPointF pts[3] = {c + QPointF(-hw, -hh), c + QPointF(0, hh), c + QPointF(hw, -hh)};
  painter->drawPolyline(pts, 3);
  painter->restore();
}

// A line edit inside a spin box, date field or editable combo box: its owner draws the field.
bool isInnerEdit(const QWidget* widget) {
  // Tests the direct parent alone, so a line edit placed deeper in a composite control counts as a
  // free-standing field. Without this check drawPrimitive would paint a second panel within the
  // owner's.
  if (!widget || !qobject_cast<const QLineEdit*>(widget)) return false;
  const QWidget* parent = widget->parentWidget();
  return qobject_cast<const QAbstractSpinBox*>(parent) || qobject_cast<const QComboBox*>(parent);
}

}  // namespace qirvane_theme_detail

QPalette QirvaneTheme::palette() const {
  QPalette p;
  const SkyTokens& s = sky;
  for (auto group : {QPalette::Active, QPalette::Inactive}) {
    p.setColor(group, QPalette::Window, s.canvas);
    p.setColor(group, QPalette::WindowText, s.ink);
    p.setColor(group, QPalette::Base, s.card);
    p.setColor(group, QPalette::AlternateBase, s.fill);
    p.setColor(group, QPalette::Text, s.ink);
    p.setColor(group, QPalette::Button, s.card);
    p.setColor(group, QPalette::ButtonText, s.ink);
    p.setColor(group, QPalette::BrightText, s.onBrand);
    p.setColor(group, QPalette::Highlight, s.selected);
    p.setColor(group, QPalette::HighlightedText, s.ink);
    p.setColor(group, QPalette::Link, s.primary);
    p.setColor(group, QPalette::LinkVisited, s.primary);
    p.setColor(group, QPalette::PlaceholderText, s.muted);
    p.setColor(group, QPalette::ToolTipBase, snackBackground);
    p.setColor(group, QPalette::ToolTipText, snackText);
    p.setColor(group, QPalette::Light, s.card);
    p.setColor(group, QPalette::Midlight, s.fill);
    p.setColor(group, QPalette::Mid, s.line);
    p.setColor(group, QPalette::Dark, s.line);
    p.setColor(group, QPalette::Shadow, s.shadow);
  }
  p.setColor(QPalette::Disabled, QPalette::Window, s.canvas);
  p.setColor(QPalette::Disabled, QPalette::Base, s.fill);
  p.setColor(QPalette::Disabled, QPalette::Button, s.fill);
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText})
    p.setColor(QPalette::Disabled, role, s.muted);
  p.setColor(QPalette::Disabled, QPalette::Highlight, s.fill);
  return p;
}

// ThemeController keeps the address of what this returns and compares addresses to see whether the
// theme changes, so it has to stay one object for the life of the program.
const QirvaneTheme& buildQirvaneThemeLight() {
  static const QirvaneTheme theme = qirvane_theme_detail::makeTheme(Brightness::light);
  return theme;
}

const QirvaneTheme& buildQirvaneThemeDark() {
  static const QirvaneTheme theme = qirvane_theme_detail::makeTheme(Brightness::dark);
  return theme;
}

// --- QirvaneStyle -----------------------------------------------------------------

QirvaneStyle::QirvaneStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void QirvaneStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const {
  const QirvaneTheme& t = ThemeController::instance().theme();
  const SkyTokens& s = t.sky;
  switch (element) {
    case PE_PanelButtonCommand: {
      const qirvane_theme_detail::ButtonLook look = qirvane_theme_detail::buttonLook(widget);
      // The half-pixel inset puts the 1-wide outline on pixel centres, which keeps it sharp under
      // antialiasing; the borderless looks share the shape and so match in size.
      const QRectF r = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
      const qreal radius = qirvane_theme_detail::buttonRadius(widget, t, r.height());
      painter->save();
      painter->setRenderHint(QPainter::Antialiasing);
      const bool enabled = option->state & State_Enabled;
      // State_On makes a checked button look the same as one being pressed.
      const bool down = option->state & (State_Sunken | State_On);
      if (look == qirvane_theme_detail::ButtonLook::filled) {
        QColor bg = enabled ? s.brand : s.line;
        if (down) bg = s.brandDeep;
        painter->setPen(Qt::NoPen);
        painter->setBrush(bg);
      } else if (look == qirvane_theme_detail::ButtonLook::danger) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(enabled ? (down ? s.bad.darker(120) : s.bad) : s.line);
      } else if (look == qirvane_theme_detail::ButtonLook::outlined) {
        painter->setPen(QPen(s.line, 1));
        painter->setBrush(down ? s.fill : s.card);
      } else {
        painter->setPen(Qt::NoPen);
        // Hover shows in the text look alone, and relies on the WA_Hover that polish sets on push
        // buttons.
        painter->setBrush(down || (option->state & State_MouseOver) ? s.fill : QColor(Qt::transparent));
      }
      painter->drawRoundedRect(r, radius, radius);
      // A button the keyboard reached shows the focus ring drawn over it (focus_ring.h).
      painter->restore();
      return;
    }
    case PE_PanelLineEdit: {
      // The owning spin or combo box draws the field in drawComplexControl; a panel here would
      // cover part of it.
      if (qirvane_theme_detail::isInnerEdit(widget)) return;
      qirvane_theme_detail::drawFieldPanel(painter, option->rect, option->state & State_HasFocus,
                                           option->state & State_Enabled, t);
      return;
    }
    case PE_FrameLineEdit:
      return;  // the panel draws its own border
    case PE_FrameFocusRect:
      return;  // focus shows in the control's own border
    default:
      break;
  }
  QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void QirvaneStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const {
  // Only the label's colour is decided here: a copy of the const option gets a new ButtonText, and
  // Fusion lays out text and icon with it.
  if (element == CE_PushButtonLabel) {
    if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
      const SkyTokens& s = ThemeController::instance().theme().sky;
      QStyleOptionButton copy(*button);
      QColor text = s.ink;
      switch (qirvane_theme_detail::buttonLook(widget)) {
        case qirvane_theme_detail::ButtonLook::filled: text = s.onBrand; break;
        case qirvane_theme_detail::ButtonLook::outlined: text = s.ink; break;
        case qirvane_theme_detail::ButtonLook::text: text = s.primary; break;
        case qirvane_theme_detail::ButtonLook::danger: text = Qt::white; break;
      }
      // A button may name its own label colour (a red "Delete" among text buttons).
      if (const QVariant own = widget ? widget->property("qirvaneInk") : QVariant(); own.canConvert<QColor>())
        if (const QColor c = own.value<QColor>(); c.isValid()) text = c;
      // Tested last, so a disabled button is muted even when it has an ink of its own.
      if (!(option->state & State_Enabled)) text = s.muted;
      copy.palette.setColor(QPalette::ButtonText, text);
      QProxyStyle::drawControl(element, &copy, painter, widget);
      return;
    }
  }
  QProxyStyle::drawControl(element, option, painter, widget);
}

QSize QirvaneStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                     const QWidget* widget) const {
  const ThemeMetrics& m = ThemeController::instance().theme().metrics;
  QSize s = QProxyStyle::sizeFromContents(type, option, size, widget);
  if (type == CT_PushButton) {
    // The base width gets one radius more to clear the rounded ends, then the minimum applies: 30
    // becomes 54 and is raised to 64, while 100 becomes 124.
    s.rwidth() = std::max(s.width() + m.buttonRadius, m.buttonMinWidth);
    s.rheight() = std::max(s.height(), m.buttonMinHeight);
  } else if (type == CT_LineEdit) {
    // Starts from the bare content size and drops the base style's result: 120 x 20 becomes 152 x
    // 48.
    s = QSize(size.width() + 2 * m.inputPaddingH, size.height() + 2 * m.inputPaddingV);
  } else if (type == CT_SpinBox || type == CT_ComboBox) {
    // As tall as a text field, with room for the rounded ends.
    s.rwidth() += m.inputPaddingH;
    // Height comes from the font alone: a font 20 high gives 48, the same as a line edit with
    // content that high. Without an option the base height stays.
    if (option) s.setHeight(option->fontMetrics.height() + 2 * m.inputPaddingV);
  }
  return s;
}

int QirvaneStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
  const ThemeMetrics& m = ThemeController::instance().theme().metrics;
  // This frame, 14 / 2 = 7, and the text margin polish sets, 16 - 7 = 9, add up to inputPaddingH;
  // change one and the text start moves unless the other follows.
  if (metric == PM_DefaultFrameWidth && qobject_cast<const QLineEdit*>(widget)) return m.inputPaddingV / 2;
  if (metric == PM_ScrollBarExtent) return m.scrollBarExtent;
  if (metric == PM_ScrollBarSliderMin) return m.scrollBarHandleMin;
  return QProxyStyle::pixelMetric(metric, option, widget);
}

void QirvaneStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                      const QWidget* widget) const {
  const QirvaneTheme& t = ThemeController::instance().theme();
  const SkyTokens& s = t.sky;
  const bool enabled = option->state & State_Enabled;
  const bool focused = (option->state & State_HasFocus) || (widget && widget->hasFocus());
  switch (control) {
    case CC_SpinBox: {
      const auto* spin = qstyleoption_cast<const QStyleOptionSpinBox*>(option);
      if (!spin) break;
      if (spin->frame) qirvane_theme_detail::drawFieldPanel(painter, spin->rect, focused, enabled, t);
      if (spin->buttonSymbols != QAbstractSpinBox::NoButtons) {
        const bool upOn = enabled && (spin->stepEnabled & QAbstractSpinBox::StepUpEnabled);
        const bool downOn = enabled && (spin->stepEnabled & QAbstractSpinBox::StepDownEnabled);
        qirvane_theme_detail::drawChevron(painter, subControlRect(control, spin, SC_SpinBoxUp, widget), true,
                                          upOn ? s.ink : s.muted);
        qirvane_theme_detail::drawChevron(painter, subControlRect(control, spin, SC_SpinBoxDown, widget), false,
                                          downOn ? s.ink : s.muted);
      }
      return;
    }
    case CC_ComboBox: {
      const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
      if (!combo) break;
      if (combo->frame) qirvane_theme_detail::drawFieldPanel(painter, combo->rect, focused, enabled, t);
      qirvane_theme_detail::drawChevron(painter, subControlRect(control, combo, SC_ComboBoxArrow, widget), false,
                                        enabled ? s.ink : s.muted);
      return;
    }
    case CC_ScrollBar: {
      const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
      if (!bar) break;
      if (bar->maximum <= bar->minimum) return;  // nothing to scroll: no handle
      // The handle alone is painted, with no groove behind it, and its place comes from
      // subControlRect, so what is drawn matches what the mouse hits.
      const QRect handle = subControlRect(control, bar, SC_ScrollBarSlider, widget);
      const bool active = (bar->activeSubControls & SC_ScrollBarSlider) &&
                          (bar->state & (State_MouseOver | State_Sunken));
      painter->save();
      painter->setRenderHint(QPainter::Antialiasing);
      painter->setPen(Qt::NoPen);
      painter->setBrush(active ? s.muted : s.line);
      // A bar 10 wide leaves a handle 6 thick with a radius of 3.
      const QRectF r = QRectF(handle).adjusted(2, 2, -2, -2);
      const qreal radius = std::min(r.width(), r.height()) / 2;
      painter->drawRoundedRect(r, radius, radius);
      painter->restore();
      return;
    }
    default:
      break;
  }
  QProxyStyle::drawComplexControl(control, option, painter, widget);
}

// Serves painting and mouse handling alike, as Qt asks the style for these rectangles when a
// scroll bar is clicked or dragged. The handle and the two page areas tile the groove without gap
// or overlap.
QRect QirvaneStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                                   const QWidget* widget) const {
  if (control == CC_ScrollBar) {
    if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
      // No arrow buttons: the groove is the whole bar and the handle moves along it.
      const ThemeMetrics& m = ThemeController::instance().theme().metrics;
      const QRect rect = bar->rect;
      const bool horizontal = bar->orientation == Qt::Horizontal;
      const int grooveLen = horizontal ? rect.width() : rect.height();
      // Widened before subtracting, since maximum - minimum can exceed int when the bounds lie far
      // apart; the product with grooveLen is widened as well.
      const qint64 range = qint64(bar->maximum) - bar->minimum;
      int handleLen = grooveLen;
      if (range > 0) {
        const qint64 whole = range + bar->pageStep;
        // The handle takes the visible share of the whole. For a groove of 200, a range of 0 to
        // 300 and a page of 100 it is 200 * 100 / 400 = 50; at slider position 150 the handle has
        // 150 to move in and starts at 75, leaving 75 before it and 75 after it.
        handleLen = whole > 0 ? int(qint64(grooveLen) * bar->pageStep / whole) : grooveLen;
        // Long content would shrink the handle to a speck: a range of 9900 with a page of 100
        // gives 2 of 200, raised to 32. The inner min keeps the lower bound from passing the upper
        // one on a groove shorter than 32, which std::clamp requires.
        handleLen = std::clamp(handleLen, std::min(m.scrollBarHandleMin, grooveLen), grooveLen);
      }
      const int pos = range > 0 ? sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                                          grooveLen - handleLen, bar->upsideDown)
                                : 0;
      auto span = [&](int from, int len) {
        return horizontal ? QRect(rect.left() + from, rect.top(), len, rect.height())
                          : QRect(rect.left(), rect.top() + from, rect.width(), len);
      };
      QRect r;
      switch (sub) {
        case SC_ScrollBarAddLine:
        case SC_ScrollBarSubLine: return QRect();
        case SC_ScrollBarGroove: r = rect; break;
        case SC_ScrollBarSlider: r = span(pos, handleLen); break;
        case SC_ScrollBarSubPage: r = span(0, pos); break;
        case SC_ScrollBarAddPage: r = span(pos + handleLen, grooveLen - pos - handleLen); break;
        default: return QProxyStyle::subControlRect(control, option, sub, widget);
      }
      // Mirrors the part within the bar for right-to-left layouts. Vertical parts span the full
      // width, so for them nothing changes.
      return visualRect(bar->direction, rect, r);
    }
  }
  if (control == CC_ComboBox && sub == SC_ComboBoxEditField) {
    // A choice's text starts where a text field's does, clear of the rounded end.
    const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
    const QRect r = QProxyStyle::subControlRect(control, option, sub, widget);
    if (combo && !combo->editable) {
      const ThemeMetrics& m = ThemeController::instance().theme().metrics;
      const int pad = m.inputPaddingH - 4;
      // The side that is trimmed is where reading starts: 12 off the left, or off the right in
      // right-to-left layouts. An editable combo keeps the base rectangle, as its line edit gets
      // margins of its own in polish.
      return combo->direction == Qt::RightToLeft ? r.adjusted(0, 0, -pad, 0) : r.adjusted(pad, 0, 0, 0);
    }
    return r;
  }
  return QProxyStyle::subControlRect(control, option, sub, widget);
}

namespace {
// Enter and keypad Enter press the focused button, as Space does, everywhere: Qt leaves
// them to a dialog's default-button handling, so outside a dialog they did nothing.
class EnterPresses : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    // Keypad Enter arrives with KeypadModifier set, so that one is masked out; with Shift, Ctrl,
    // Alt or Meta held the key passes on untouched.
    if (key->modifiers() & ~Qt::KeypadModifier) return false;
    auto* button = qobject_cast<QAbstractButton*>(watched);
    if (!button || !button->isEnabled() || !button->hasFocus()) return false;
    // A check box or radio button toggles on Space only; Enter goes on to its form.
    if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button)) return false;
    // A dialog's auto-default push button already takes Enter itself.
    if (auto* push = qobject_cast<QPushButton*>(button); push && push->autoDefault()) return false;
    // Swallowed rather than passed on: holding Enter down presses the button once and the repeats
    // do not reach the button or its parents.
    if (key->isAutoRepeat()) return true;
    button->click();
    return true;
  }
};
}  // namespace

// Can run more than once for the same widget, so each step here has to bear repeating.
void QirvaneStyle::polish(QWidget* widget) {
  QProxyStyle::polish(widget);
  if (qobject_cast<QAbstractButton*>(widget) && !widget->property("qirvaneEnterPresses").toBool()) {
    // One filter object without state serves all buttons and belongs to the application; the
    // property set below keeps later polishing from installing it again.
    static EnterPresses* presses = new EnterPresses(qApp);
    widget->installEventFilter(presses);
    widget->setProperty("qirvaneEnterPresses", true);
  }
  if (auto* button = qobject_cast<QPushButton*>(widget)) {
    // Comes before the early return, so buttons with their own font still get hover.
    button->setAttribute(Qt::WA_Hover);
    // A button drawn in a size of its own (the PIN pad's large digits) keeps it.
    if (button->property("qirvaneOwnFont").toBool()) return;
    const ThemeMetrics& m = ThemeController::instance().theme().metrics;
    QFont f = button->font();
    f.setPixelSize(m.buttonTextSize);
    f.setWeight(QFont::Weight(m.buttonTextWeight));
    button->setFont(f);
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    const ThemeMetrics& m = ThemeController::instance().theme().metrics;
    edit->setTextMargins(m.inputPaddingH - m.inputPaddingV / 2, 0, m.inputPaddingH - m.inputPaddingV / 2, 0);
  }
}

// --- ThemeController ----------------------------------------------------------------

ThemeController::ThemeController() : theme_(&buildQirvaneThemeLight()) {}

ThemeController& ThemeController::instance() {
  static ThemeController controller;
  return controller;
}

// The theme is kept by address, so it must outlive the controller; the two build functions return
// such objects. Passing the current theme again skips the fade but still sets the palette and
// emits themeChanged.
void ThemeController::setTheme(const QirvaneTheme& theme, QWidget* window) {
  // A picture of the old look, laid over the window and faded out once the new
  // palette is in place (re-polishing per frame cannot animate).
  QLabel* overlay = nullptr;
  if (window && window->isVisible() && theme_ != &theme && !AnimationSpeed::instant()) {
    overlay = new QLabel(window);
    overlay->setObjectName(QStringLiteral("themeFadeOverlay"));
    overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Has to be taken before the style and palette change below, or it would show the new look and
    // the fade would show nothing.
    overlay->setPixmap(window->grab());
    overlay->setGeometry(window->rect());
  }
  PlatformScheme::instance().prefersDark();  // read before the program's own palette replaces it
  theme_ = &theme;
  // QApplication owns the style after setStyle. As a QPointer, style_ turns null if that style is
  // deleted, and the next call then installs a new one.
  if (!style_) {
    style_ = new QirvaneStyle;
    QApplication::setStyle(style_);
    FocusRing::install();
  }
  QApplication::setPalette(theme.palette());
  // Directly connected listeners run before the overlay appears, so what they recolour is already
  // in place beneath it.
  emit themeChanged();
  if (overlay) {
    overlay->show();
    overlay->raise();
    auto* effect = new QGraphicsOpacityEffect(overlay);
    effect->setOpacity(1.0);
    overlay->setGraphicsEffect(effect);
    // The effect and the animation are children of the overlay, so deleting it removes all three;
    // if the window goes first, they go with it.
    auto* fade = new QPropertyAnimation(effect, "opacity", overlay);
    fade->setDuration(AnimationSpeed::scaled(kBlendMs));
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    fade->setEasingCurve(QEasingCurve::Linear);
    connect(fade, &QPropertyAnimation::finished, overlay, &QObject::deleteLater);
    AnimationSpeed::start(fade);
  }
}

}  // namespace qirvane
