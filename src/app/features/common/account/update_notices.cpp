/*
 * Shows the notice that a newer desktop version exists, as a centred popup over the window and as
 * a banner row. Both read one DesktopUpdateSwitch, which is set from the remote configuration or
 * from a version comparison, and each renders again when it emits changed. Closing one does not
 * close the other, since the popup and the banner keep separate dismissal flags. The texts are set
 * again on a language change.
 */
#include "features/common/account/update_notices.h"

#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/repos/app_config_repo.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/control_support.h"

namespace qirvane {

using controls::fontPx;

namespace {
// Shared by all popups of the process and never stored: once dismissed, a popup built later stays
// hidden too, and the next start may show it again.
bool popupDismissed = false;
// Opens a web address in an external application; the result is ignored.
void openExternally(const QString& url) {
  const QUrl u(url);
  if (u.isValid() && !url.isEmpty()) QDesktopServices::openUrl(u);
}

// Splits at "." and "+", so "1.4.2+31" gives 1, 4, 2, 31. A part that is not a plain number counts
// as 0, as "2-beta" does.
QList<qint64> versionParts(const QString& v) {
  QList<qint64> out;
  for (const QString& part : v.split(QRegularExpression(QStringLiteral("[.+]")))) {
    bool ok = false;
    const qint64 n = part.toLongLong(&ok);
    out << (ok ? n : 0);
  }
  return out;
}

// The parent must not be null, since its pixel ratio decides the pixmap's resolution.
QLabel* noticeIconLabel(const QString& icon, int size, const QColor& color, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setPixmap(IconRegistry::pixmap(icon, size, color, parent->devicePixelRatioF()));
  return l;
}
}  // namespace

// Compares part by part as numbers, so "1.10.0" is newer than "1.9.3" because 10 > 9. Missing
// parts count as 0, which makes "2.0" and "2.0.0" equal and therefore not newer.
bool isNewerVersion(const QString& published, const QString& running) {
  const QList<qint64> a = versionParts(published.trimmed()), b = versionParts(running.trimmed());
  for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
    const qint64 x = a.value(i, 0), y = b.value(i, 0);
    if (x != y) return x > y;
  }
  return false;
}

// The three values are all stored before the signal, so a listener never sees a new state with an
// old address or message. The signal goes out even when nothing differs.
void DesktopUpdateSwitch::set(bool on, QString url, QString message) {
  on_ = on;
  url_ = std::move(url);
  message_ = std::move(message);
  emit changed();
}

// A blank version or address turns the notice off, as does a version that is not newer than the
// running one.
void DesktopUpdateSwitch::applyAppVersions(const QString& latest, const QString& url, const QString& message,
                                           const QString& running) {
  const QString v = latest.trimmed(), u = url.trimmed();
  set(!v.isEmpty() && !u.isEmpty() && isNewerVersion(v, running), u, message.trimmed());
}

// Follows the remote configuration's desktop update check: what a refresh already found
// at once, and every later change of its switch, address or message.
const Provider<DesktopUpdateSwitch> desktopUpdateSwitchProvider{
    QStringLiteral("desktopUpdateSwitchProvider"), [](Ref&) {
      auto s = std::make_shared<DesktopUpdateSwitch>();
      AppConfigNotifiers& n = AppConfigRepo::notifiers();
      // The switch is captured as a raw pointer and is also the connection's context object, so Qt
      // drops the connection when it is destroyed. A shared pointer in the lambda would let the
      // connection keep the switch alive.
      const auto follow = [sw = s.get(), &n] { sw->set(n.desktopUpdate.value(), n.desktopDownloadUrl, n.desktopMessage); };
      if (n.desktopUpdate.value()) follow();
      QObject::connect(&n.desktopNoticeChanged, &NotifierBase::changed, s.get(), follow);
      return s;
    }};

// A non-empty environment variable replaces the built-in page.
QString defaultDownloadPage() {
  const QByteArray env = qgetenv("QIRVANE_DOWNLOAD_URL");
  return env.isEmpty() ? QStringLiteral("https://qirvane.app/download") : QString::fromUtf8(env);
}

// The fallback text is looked up on each call and so follows the language; a message from the
// switch is shown as it came.
QString desktopUpdateMessage(const DesktopUpdateSwitch& s) {
  return s.message().isEmpty() ? currentStrings()[Txt::newerVersionAvailable] : s.message();
}

// ---- Popup ------------------------------------------------------------------------

bool DesktopUpdatePopup::dismissedThisRun() { return popupDismissed; }
// Only clears the flag; an existing popup reappears at its next render().
void DesktopUpdatePopup::resetForTests() { popupDismissed = false; }

DesktopUpdatePopup::DesktopUpdatePopup(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), switch_(&container.read(desktopUpdateSwitchProvider)) {
  setObjectName(QStringLiteral("desktopUpdatePopup"));
  const SkyTokens& t = sky();
  card_ = new QWidget(this);
  card_->setObjectName(QStringLiteral("desktopUpdateCard"));
  auto* col = new QVBoxLayout(card_);
  col->setContentsMargins(24, 26, 24, 18);
  col->setSpacing(0);
  auto* circle = new QLabel(card_);
  {
    // The pixmap has 56 logical pixels per side, which is 84 device pixels at a ratio of 1.5. With
    // the ratio set on it, the painting below can use logical coordinates; the 26 pixel icon
    // starts at (56 - 26) / 2 = 15.
    QPixmap pm(QSize(56, 56) * devicePixelRatioF());
    pm.setDevicePixelRatio(devicePixelRatioF());
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(t.fill);
    p.drawEllipse(QRectF(0, 0, 56, 56));
    IconRegistry::paint(&p, QRectF(15, 15, 26, 26), QStringLiteral("outlined/system_update"), 26, t.primary);
    // Painting has to end before the pixmap is handed to the label.
    p.end();
    circle->setPixmap(pm);
  }
  col->addWidget(circle, 0, Qt::AlignHCenter);
  col->addSpacing(14);
  AutoTextContent look = controls::labelContent(QString(), fontPx(15.5, 700), t.ink, 0);
  look.align = Qt::AlignHCenter;
  look.style.color.reset();  // the surrounding text colour, so it follows the theme
  message_ = new AutoText(std::move(look), card_);
  message_->setObjectName(QStringLiteral("desktopUpdateMessage"));
  col->addWidget(message_);
  col->addSpacing(18);
  auto* now = new QPushButton(card_);
  now->setObjectName(QStringLiteral("desktopUpdateNow"));
  now->setProperty("qirvaneButton", QStringLiteral("filled"));
  now->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/download"), 18, t.onBrand, devicePixelRatioF())));
  col->addWidget(now);
  col->addSpacing(4);
  auto* later = new QPushButton(card_);
  later->setObjectName(QStringLiteral("desktopUpdateLater"));
  later->setProperty("qirvaneButton", QStringLiteral("text"));
  QPalette lp = later->palette();
  lp.setColor(QPalette::ButtonText, t.muted);
  later->setPalette(lp);
  col->addWidget(later);
  card_->setFixedWidth(400);
  // Hides the popup before opening the page. Unlike the banner's button, it falls back to
  // defaultDownloadPage() when the switch has no address.
  connect(now, &QPushButton::clicked, this, [this] {
    popupDismissed = true;
    render();
    openExternally(switch_->downloadUrl().isEmpty() ? defaultDownloadPage() : switch_->downloadUrl());
  });
  connect(later, &QPushButton::clicked, this, [this] {
    popupDismissed = true;
    render();
  });
  connect(switch_, &DesktopUpdateSwitch::changed, this, &DesktopUpdatePopup::render);
  // The popup is in no layout of its parent, so it watches the parent's resizes and sizes itself
  // in render().
  if (parent) parent->installEventFilter(this);
  retranslate();
  render();
}

// The card lives as long as the window: its words follow the language, also while
// it waits hidden for the switch.
void DesktopUpdatePopup::retranslate() {
  const Strings& s = currentStrings();
  card_->findChild<QPushButton*>(QStringLiteral("desktopUpdateNow"))->setText(s[Txt::updateNow]);
  card_->findChild<QPushButton*>(QStringLiteral("desktopUpdateLater"))->setText(s[Txt::later]);
}

// Rendering follows the new words because they can change the card's size, and the fallback
// message is fetched there.
void DesktopUpdatePopup::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() != QEvent::LanguageChange) return;
  retranslate();
  render();
}

// Only observes: the event is passed on to the base class and not consumed here.
bool DesktopUpdatePopup::eventFilter(QObject* o, QEvent* e) {
  if (o == parentWidget() && e->type() == QEvent::Resize) render();
  return QWidget::eventFilter(o, e);
}

void DesktopUpdatePopup::render() {
  const bool show = switch_->isOn() && !popupDismissed;
  setVisible(show);
  if (!show) return;
  message_->setText(desktopUpdateMessage(*switch_));
  if (parentWidget()) setGeometry(parentWidget()->rect());
  card_->adjustSize();
  // Leaves 24 pixels on each side in a narrow window: a width of 420 gives 372, a width of 1000
  // gives the full 400. The second adjustSize() then fits the height to this width before the card
  // is centred.
  const int w = std::min(400, std::max(0, width() - 48));
  card_->setFixedWidth(w);
  card_->adjustSize();
  card_->move((width() - card_->width()) / 2, (height() - card_->height()) / 2);
  // Over every page and shell, but under the lock screen while it is up.
  raise();
  // Comes after raise(), which would otherwise put the popup above the lock screen. Only direct
  // children are searched because stackUnder() works between siblings.
  if (QWidget* parent = parentWidget())
    for (QWidget* lock : parent->findChildren<QWidget*>(QStringLiteral("LockScreen"), Qt::FindDirectChildrenOnly))
      if (lock->isVisible()) stackUnder(lock);
}

// The card's shadow, border and background are drawn here on the overlay, beneath the child widget
// card_ that holds the contents. The half-pixel inset keeps the 1 pixel border inside the card's
// bounds and on the pixel grid.
void DesktopUpdatePopup::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), QColor(0, 0, 0, int(255 * 0.35)));
  const QRectF c = QRectF(card_->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
  controls::paintShadow(&p, c, 22, QColor(0, 0, 0, int(255 * 0.25)), QPointF(0, 18), 40);
  p.setPen(QPen(sky().line, 1));
  p.setBrush(sky().card);
  p.drawRoundedRect(c, 22, 22);
}

// ---- Banner -----------------------------------------------------------------------

DesktopUpdateBanner::DesktopUpdateBanner(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), switch_(&container.read(desktopUpdateSwitchProvider)) {
  setObjectName(QStringLiteral("desktopUpdateBanner"));
  const SkyTokens& t = sky();
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 8, 14, 8);
  row->setSpacing(0);
  row->addWidget(noticeIconLabel(QStringLiteral("outlined/system_update"), 18, t.primary, this));
  row->addSpacing(10);
  // At most two lines, the rest cut with an ellipsis.
  AutoTextContent look = controls::labelContent(QString(), fontPx(13), t.ink, 2);
  look.style.color.reset();  // the surrounding text colour, so it follows the theme
  message_ = new AutoText(std::move(look), this);
  message_->setObjectName(QStringLiteral("desktopUpdateBannerMessage"));
  message_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  row->addWidget(message_, 1, Qt::AlignVCenter);
  auto* download = new QPushButton(this);
  download->setObjectName(QStringLiteral("desktopUpdateDownload"));
  download->setProperty("qirvaneButton", QStringLiteral("text"));
  row->addWidget(download);
  auto* close = new QToolButton(this);
  close->setObjectName(QStringLiteral("desktopUpdateClose"));
  close->setAutoRaise(true);
  close->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 18, t.muted, devicePixelRatioF())));
  row->addWidget(close);
  connect(download, &QPushButton::clicked, this, [this] {
    // Without an address there is nothing to open.
    if (!switch_->downloadUrl().isEmpty()) openExternally(switch_->downloadUrl());
  });
  // Sets the banner's own flag, so the popup is unaffected.
  connect(close, &QToolButton::clicked, this, [this] {
    dismissed_ = true;
    render();
  });
  connect(switch_, &DesktopUpdateSwitch::changed, this, &DesktopUpdateBanner::render);
  retranslate();
  render();
}

// Finds the buttons by the object names given in the constructor; the names must match, as the
// results are used without a null check.
void DesktopUpdateBanner::retranslate() {
  const Strings& s = currentStrings();
  findChild<QPushButton*>(QStringLiteral("desktopUpdateDownload"))->setText(s[Txt::download]);
  findChild<QToolButton*>(QStringLiteral("desktopUpdateClose"))->setToolTip(s[Txt::dismiss]);
}

void DesktopUpdateBanner::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() != QEvent::LanguageChange) return;
  retranslate();
  render();
}

// The message is refreshed only while shown; a later switch change renders again and brings it up
// to date.
void DesktopUpdateBanner::render() {
  const bool show = switch_->isOn() && !dismissed_;
  setVisible(show);
  if (show) message_->setText(desktopUpdateMessage(*switch_));
}

void DesktopUpdateBanner::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), sky().fill); }

}  // namespace qirvane
