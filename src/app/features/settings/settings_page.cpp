/*
 * Builds the scrolling frame of a settings page and the headings and rows that go into it.
 * buildSettingsPage lays out the bar, the scrolling column and the footer, then hands back plain
 * pointers that the caller fills and later passes to styleSettingsTitle. Fonts and colours are
 * read from sky() at the moment a styling call runs, so a page repeats those calls after a theme
 * change. In a SettingsRow, mouse and keyboard input both end in tap(), which runs the stored
 * action.
 */
#include "features/settings/settings_page.h"

#include "core/theme/icons.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/nav/app_router.h"
#include "core/nav/screen.h"
#include "core/theme/qirvane_theme.h"

namespace qirvane {

// Installs the screen's top-level layout, so it runs once for a screen. The widgets end up under
// the screen through their parents or the layouts, and it deletes them with itself; the returned
// pointers own nothing.
SettingsPageParts buildSettingsPage(Screen* screen, const QString& namePrefix) {
  SettingsPageParts parts;
  screen->setAutoFillBackground(true);
  auto* outer = new QVBoxLayout(screen);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(8, 8, 16, 4);
  parts.back = new QToolButton(screen);
  parts.back->setObjectName(namePrefix + QStringLiteral("Back"));
  parts.back->setText(QStringLiteral("\u2190"));
  parts.back->setAutoRaise(true);
  QObject::connect(parts.back, &QToolButton::clicked, screen, [] { AppRouter::instance().back(); });
  parts.title = new QLabel(screen);
  parts.title->setObjectName(namePrefix + QStringLiteral("Title"));
  bar->addWidget(parts.back);
  bar->addWidget(parts.title, 1);
  outer->addLayout(bar);
  parts.scroll = new QScrollArea(screen);
  parts.scroll->setWidgetResizable(true);
  parts.scroll->setFrameShape(QFrame::NoFrame);
  auto* inner = new QWidget;
  inner->setObjectName(namePrefix + QStringLiteral("List"));
  parts.list = new QVBoxLayout(inner);
  parts.list->setContentsMargins(0, 4, 0, 24);
  parts.list->setSpacing(2);
  // The stretch below the rows takes the spare height, so a short list stays at the top at its
  // natural row heights.
  auto* holder = new QWidget;
  auto* hl = new QVBoxLayout(holder);
  hl->setContentsMargins(0, 0, 0, 0);
  hl->addWidget(inner);
  hl->addStretch(1);
  // A column at most 720 px wide, centred; its height follows the rows, so the list
  // scrolls rather than squeezing them.
  holder->setMaximumWidth(720);
  auto* body = new QWidget;
  auto* centre = new QHBoxLayout(body);
  centre->setContentsMargins(0, 0, 0, 0);
  // The 1:100:1 stretch gives nearly all of a narrow page to the column: of 510 px it gets about
  // 500. At 1020 px the 720 cap holds and the side stretches share the other 300, 150 each.
  centre->addStretch(1);
  centre->addWidget(holder, 100);
  centre->addStretch(1);
  parts.scroll->setWidget(body);
  outer->addWidget(parts.scroll, 1);
  parts.footer = new QVBoxLayout;
  parts.footer->setContentsMargins(16, 0, 16, 0);
  outer->addLayout(parts.footer);
  return parts;
}

void styleSettingsTitle(const SettingsPageParts& parts, const QString& title) {
  const SkyTokens& t = sky();
  QWidget* screen = parts.title->parentWidget();
  QPalette p = screen->palette();
  // This colour is painted because buildSettingsPage turned on autoFillBackground for the screen.
  p.setColor(QPalette::Window, t.canvas);
  screen->setPalette(p);
  QFont f = parts.title->font();
  f.setPixelSize(20);
  f.setWeight(QFont::Bold);
  parts.title->setFont(f);
  parts.title->setText(title);
  QPalette tp = parts.title->palette();
  tp.setColor(QPalette::WindowText, t.ink);
  parts.title->setPalette(tp);
}

QLabel* newSectionHeading(const QString& text, QWidget* parent) {
  auto* l = new QLabel(parent);
  styleSectionHeading(l, text);
  return l;
}

void styleSectionHeading(QLabel* heading, const QString& text) {
  QFont f = heading->font();
  f.setPixelSize(12);
  f.setWeight(QFont::Black);
  f.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
  heading->setFont(f);
  heading->setContentsMargins(16, 18, 16, 6);
  heading->setText(text.toUpper());
  QPalette p = heading->palette();
  p.setColor(QPalette::WindowText, sky().muted);
  heading->setPalette(p);
}

SettingsRow::SettingsRow(const QString& name, QWidget* parent) : QFrame(parent) {
  setObjectName(name);
  auto* h = new QHBoxLayout(this);
  h->setContentsMargins(16, 10, 16, 10);
  h->setSpacing(12);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  title_ = new QLabel(this);
  title_->setWordWrap(true);
  subtitle_ = new QLabel(this);
  subtitle_->setWordWrap(true);
  subtitle_->hide();
  texts->addWidget(title_);
  texts->addWidget(subtitle_);
  h->addLayout(texts, 1);
  chevron_ = new QLabel(QStringLiteral("\u203A"), this);
  chevron_->hide();
  h->addWidget(chevron_);
  setMinimumHeight(52);
}

void SettingsRow::setLeading(const QString& icon, const QColor& color) {
  if (!leading_) {
    leading_ = new QLabel(this);
    leading_->setObjectName(objectName() + QStringLiteral("Mark"));
    leading_->setFixedSize(24, 24);
    // The constructor installs a QHBoxLayout, which makes this cast valid. Index 0 puts the mark
    // before the texts.
    static_cast<QHBoxLayout*>(layout())->insertWidget(0, leading_, 0, Qt::AlignVCenter);
  }
  leading_->setPixmap(IconRegistry::pixmap(icon, 22, color.isValid() ? color : sky().ink, devicePixelRatioF()));
}

// Reapplies fonts and colours along with the words, so calling it again with the same texts
// follows a theme change. An empty subtitle hides its label and leaves the title alone.
void SettingsRow::setTexts(const QString& title, const QString& subtitle, const QColor& titleColor) {
  const SkyTokens& t = sky();
  QFont tf = font();
  tf.setPixelSize(15);
  tf.setWeight(QFont::DemiBold);
  title_->setFont(tf);
  title_->setText(title);
  QPalette tp = title_->palette();
  tp.setColor(QPalette::WindowText, titleColor.isValid() ? titleColor : t.ink);
  title_->setPalette(tp);
  QFont sf = font();
  sf.setPixelSize(12);
  subtitle_->setFont(sf);
  subtitle_->setText(subtitle);
  subtitle_->setVisible(!subtitle.isEmpty());
  QPalette sp = subtitle_->palette();
  sp.setColor(QPalette::WindowText, t.muted);
  subtitle_->setPalette(sp);
  QFont cf = font();
  cf.setPixelSize(22);
  chevron_->setFont(cf);
  chevron_->setPalette(sp);
}

void SettingsRow::setTrailing(QWidget* w) {
  if (trailing_ == w) return;
  trailing_ = w;
  if (!w) return;
  w->setParent(this);
  // After the texts (and the mark before them, when there is one), before the chevron.
  static_cast<QHBoxLayout*>(layout())->insertWidget(leading_ ? 2 : 1, w, 0, Qt::AlignVCenter);
}

// An empty function makes the row passive again: no keyboard focus and a plain arrow cursor.
void SettingsRow::setAction(std::function<void()> action) {
  action_ = std::move(action);
  setFocusPolicy(action_ ? Qt::StrongFocus : Qt::NoFocus);
  setCursor(action_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void SettingsRow::setChevron(bool on) { chevron_->setVisible(on); }
QString SettingsRow::title() const { return title_->text(); }
QString SettingsRow::subtitle() const { return subtitle_->text(); }

void SettingsRow::tap() {
  if (action_ && isEnabled()) action_();
}

void SettingsRow::mouseReleaseEvent(QMouseEvent* e) {
  QFrame::mouseReleaseEvent(e);
  // A press that is dragged off the row and released outside does nothing.
  if (rect().contains(e->position().toPoint())) tap();
}

void SettingsRow::keyPressEvent(QKeyEvent* e) {
  // A row without an action passes these keys on to QFrame, so a parent can still handle them.
  if (action_ && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space)) {
    tap();
    return;
  }
  QFrame::keyPressEvent(e);
}

void SettingsRow::paintEvent(QPaintEvent* e) {
  QFrame::paintEvent(e);
  if (!hasFocus()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen(sky().primary);
  pen.setWidthF(1.5);
  p.setPen(pen);
  // The pen reaches 0.75 px to each side of its path, so the 2 px inset keeps the ring inside the
  // row.
  p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 10, 10);
}

}  // namespace qirvane
