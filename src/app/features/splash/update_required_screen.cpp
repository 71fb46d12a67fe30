/*
 * Puts a notice over a root widget while updateRequiredProvider holds true and takes it away when
 * the value falls back to false. UpdateGate owns that cycle: it listens to the provider, creates
 * or deletes the UpdateRequiredScreen, and filters the root's events to keep the notice full size
 * and on top. The screen itself blocks input by taking the focus and accepting key, shortcut and
 * composed-text events, and render redraws its badge and two texts from the current theme and
 * language.
 */
#include "features/splash/update_required_screen.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "core/l10n/language_notifier.h"
#include "core/nav/page_in_focus.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"

namespace qirvane {

const Provider<UpdateRequiredNotifier> updateRequiredProvider{
    QStringLiteral("updateRequiredProvider"), [](Ref&) { return std::make_shared<UpdateRequiredNotifier>(); }};

UpdateRequiredScreen::UpdateRequiredScreen(ProviderContainer& container, QWidget* parent)
    : Screen(parent), container_(&container) {
  setObjectName(QStringLiteral("UpdateRequiredScreen"));
  setAutoFillBackground(true);
  setFocusPolicy(Qt::StrongFocus);
  badge_ = new QLabel(this);
  badge_->setFixedSize(96, 96);
  title_ = new AutoText(this);
  message_ = new AutoText(this);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(32, 0, 32, 0);
  l->addStretch(1);
  l->addWidget(badge_, 0, Qt::AlignHCenter);
  l->addSpacing(20);
  l->addWidget(title_);
  l->addSpacing(10);
  l->addWidget(message_);
  l->addStretch(1);
  container.listen(stringsProvider, this, [this](AppStrings&) { scheduleRender(); });
  // The focus stays here: nothing typed reaches the page below.
  holdKeyboard(this);
  scheduleRender();
}

// Accepting ShortcutOverride makes Qt deliver the key as an ordinary key press instead of firing a
// shortcut, and keyPressEvent then swallows it. The two overrides only work together.
bool UpdateRequiredScreen::event(QEvent* e) {
  // No shortcut of the window fires under the notice, and no composed text goes anywhere.
  if (e->type() == QEvent::ShortcutOverride || e->type() == QEvent::InputMethod) {
    e->accept();
    return true;
  }
  return Screen::event(e);
}

void UpdateRequiredScreen::keyPressEvent(QKeyEvent* e) { e->accept(); }  // back and every other key do nothing

// Returning true tells Qt the focus change was handled, so no other widget is searched for.
bool UpdateRequiredScreen::focusNextPrevChild(bool) { return true; }  // Tab stays on the notice

void UpdateRequiredScreen::render() {
  if (!container_) return;
  const AppStrings& s = container_->read(stringsProvider);
  const SkyTokens& t = sky();
  QPalette p = palette();
  p.setColor(QPalette::Window, t.canvas);
  setPalette(p);
  // The pixmap is sized in device pixels and then given the ratio, so painting still uses 96
  // logical units: at a ratio of 1.5 it holds 144 by 144 pixels and stays sharp.
  QPixmap pm(96 * devicePixelRatioF(), 96 * devicePixelRatioF());
  pm.setDevicePixelRatio(devicePixelRatioF());
  pm.fill(Qt::transparent);
  {
    // The inner block ends the painter before the pixmap is handed to the badge.
    QPainter painter(&pm);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor tint = t.brand;
    tint.setAlphaF(0.10);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawEllipse(QRectF(0, 0, 96, 96));
    IconRegistry::paint(&painter, QRectF(0, 0, 96, 96), QStringLiteral("outlined/system_update"), 48, t.brand);
  }
  badge_->setPixmap(pm);
  AutoTextContent title;
  title.text = s[Txt::updateNeeded];
  QFont f = font();
  f.setPixelSize(22);
  f.setWeight(QFont::ExtraBold);
  title.style.font = f;
  title.style.color = t.ink;
  title.align = Qt::AlignHCenter;
  title_->setContent(title);
  AutoTextContent message;
  message.text = s[Txt::versionTooOld];
  QFont m = font();
  m.setPixelSize(15);
  message.style.font = m;
  message.style.color = t.muted;
  message.style.lineHeight = 1.45;
  message.align = Qt::AlignHCenter;
  message_->setContent(message);
}

namespace {
class UpdateGate : public QObject {
 public:
  UpdateGate(QWidget* root, ProviderContainer& container) : QObject(root), root_(root), container_(&container) {
    // Parented to the root, so the gate lives exactly as long as the widget it watches and nobody
    // has to keep a pointer to it.
    root->installEventFilter(this);
    container.listen(updateRequiredProvider, this, [this](UpdateRequiredNotifier& n) { follow(n.value()); }, true);
  }
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == root_ && e->type() == QEvent::Resize && screen_) screen_->setGeometry(root_->rect());
    // Stays above anything laid over the root later (the lock screen raises itself
    // once it is shown, so the notice rises after it).
    if (watched == root_ && e->type() == QEvent::ChildAdded && screen_)
      QMetaObject::invokeMethod(screen_.data(), &QWidget::raise, Qt::QueuedConnection);
    // The filter only observes; false lets the root handle its own events as usual.
    return false;
  }

 private:
  void follow(bool up) {
    if (!up) {
      // Deleting a null pointer does nothing, and the QPointer clears itself, so a later true
      // builds a fresh notice.
      delete screen_.data();
      return;
    }
    // A repeated true keeps the notice already shown instead of stacking a second one.
    if (screen_ || !root_ || !container_) return;
    screen_ = new UpdateRequiredScreen(*container_, root_);
    screen_->setGeometry(root_->rect());
    screen_->show();
    screen_->raise();
    screen_->setFocus();
  }
  QPointer<QWidget> root_;
  QPointer<ProviderContainer> container_;
  QPointer<UpdateRequiredScreen> screen_;
};
}  // namespace

void installUpdateGate(QWidget* root, ProviderContainer& container) { new UpdateGate(root, container); }

}  // namespace qirvane
