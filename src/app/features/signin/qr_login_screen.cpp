/*
 * Shows a QR code that a signed-in device can approve, and signs this one in once that happens.
 * start() resets the state and requests a nonce; its arrival starts a countdown and a poll timer,
 * and the poll's answer ends in sign-in, expiry or an error. The phase in state_ decides which
 * widgets render() shows and whether a poll's answer still counts. Answers may arrive late, so
 * each is matched against the generation or nonce it was asked for before it changes anything.
 */
#include "features/signin/qr_login_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/backend/backend_client.h"
#include "core/providers/shared_providers.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/payload.h"
#include "features/common/kit/qr_code.h"

namespace qirvane {

// The awaiting steps; each checks its screen after every wait.
struct QrSteps {
  // Asks for a new nonce and, if one comes, moves from loading to waiting and starts both timers.
  // The generation is the value start() had when it made this request.
  static QCoro::Task<> create(QPointer<DesktopQrLoginScreen> screen, int generation) {
    BackendClient* client = backendClient();
    // Stays empty both when there is no client and when the call throws, so the two cases share
    // the error phase below.
    std::optional<Payload> reply;
    if (client) {
      try {
        auto task = client->invokeFunction(QStringLiteral("qr-login"), QStringLiteral("create"), Payload());
        reply = co_await task;
      } catch (const std::exception&) {
        reply.reset();
      }
    }
    // If start() ran again during the wait, generation_ has moved on, say from 1 to 2, and the
    // reply to request 1 is dropped so that it cannot replace the newer code.
    if (!screen || screen->generation_ != generation) co_return;
    if (!reply) {
      screen->state_.phase = QrPhase::error;
      screen->scheduleRender();
      co_return;
    }
    const QString nonce = reply->isObject() ? reply->str(QStringLiteral("nonce")) : QString();
    if (nonce.isEmpty()) {
      screen->state_.phase = QrPhase::error;
      screen->scheduleRender();
      co_return;
    }
    // Used when the reply names no numeric lifetime. A fraction is cut off: 90.7 becomes 90.
    int seconds = 120;
    if (reply->isObject()) {
      auto it = reply->json().find("expiresInSec");
      if (it != reply->json().end() && it->is_number()) seconds = int(it->get<double>());
    }
    screen->state_.nonce = nonce;
    screen->state_.secondsLeft = seconds;
    screen->state_.phase = QrPhase::waiting;
    screen->countdown_.start(1000, screen, [s = screen.data()] {
      // The countdown stands still while the page is hidden; polling does not, so an approval is
      // still noticed then.
      if (!s->isVisible()) return;
      // A start of 120 shows 119 after the first tick and 1 after the 119th; the 120th tick
      // expires the code, so the label never reaches 0.
      if (s->state_.secondsLeft > 1) {
        --s->state_.secondsLeft;
      } else {
        s->state_.phase = QrPhase::expired;
        s->stopTimers();
      }
      s->scheduleRender();
    });
    screen->poll_.start(2000, screen, [s = screen.data()] { s->pollOnce(); });
    screen->scheduleRender();
  }

  // Asks once whether the code was approved. The nonce is passed by value, so the answer can be
  // compared with the code on screen at that later moment.
  static QCoro::Task<> poll(QPointer<DesktopQrLoginScreen> screen, QString nonce) {
    BackendClient* client = backendClient();
    if (!client) co_return;
    Payload body;
    body.set(QStringLiteral("nonce"), nonce);
    Payload reply;
    try {
      auto task = client->invokeFunction(QStringLiteral("qr-login"), QStringLiteral("poll"), body);
      reply = co_await task;
    } catch (const std::exception&) {
      co_return;  // the next poll asks again
    }
    // The timer does not wait for an answer, so polls can overlap. The first approval moves the
    // phase to signingIn, and later answers stop here, as do answers for an earlier nonce.
    if (!screen || screen->state_.phase != QrPhase::waiting || screen->state_.nonce != nonce) co_return;
    const QString status = reply.isObject() ? reply.str(QStringLiteral("status")) : QString();
    if (status == QLatin1String("approved")) {
      const auto session = reply.object(QStringLiteral("session"));
      const QString token = session ? session->str(QStringLiteral("refresh_token")) : QString();
      // Stopped before the next wait, or the countdown could mark the code expired while the
      // session is being taken over.
      screen->stopTimers();
      // An approval without a session or refresh token cannot sign anyone in and is treated as an
      // error.
      if (token.isEmpty()) {
        screen->state_.phase = QrPhase::error;
        screen->scheduleRender();
        co_return;
      }
      screen->state_.phase = QrPhase::signingIn;
      screen->scheduleRender();
      bool adopted = true;
      try {
        auto adopt = client->setSessionFromRefreshToken(token, CallOptions::limit(std::chrono::milliseconds(15000)));
        co_await adopt;
      } catch (const std::exception&) {
        adopted = false;
      }
      if (!screen) co_return;
      if (!adopted) {
        // The approved session could not be taken over (ended, refused, no answer):
        // the user gets the retry and the way back rather than a ring turning on.
        screen->state_.phase = QrPhase::error;
        screen->scheduleRender();
        co_return;
      }
      SigninPage::go(QStringLiteral("/splash"));
      co_return;
    }
    // Both mean this code can no longer be approved, so the user is offered a new one. With other
    // statuses nothing changes and the next poll asks again.
    if (status == QLatin1String("expired") || status == QLatin1String("used")) {
      screen->stopTimers();
      screen->state_.phase = QrPhase::expired;
      screen->scheduleRender();
    }
  }
};

// The text put into the QR code: for the nonce abc, an object with t set to qrlogin and n set to
// abc.
QString DesktopQrLoginScreen::payloadFor(const QString& nonce) {
  Payload p;
  p.set(QStringLiteral("t"), "qrlogin").set(QStringLiteral("n"), nonce);
  return p.toString();
}

DesktopQrLoginScreen::DesktopQrLoginScreen(ProviderContainer& container, QWidget* parent)
    : SigninPage(container, 420, true, parent) {
  setObjectName(QStringLiteral("DesktopQrLoginScreen"));
  spinner_ = addLoadingRing(QStringLiteral("qrSpinner"), 24, 8);
  signingIn_ = addText(QStringLiteral("qrSigningIn"));
  qr_ = new QLabel(body());
  qr_->setObjectName(QStringLiteral("qrLoginCode"));
  // The image is drawn at 220 px, which leaves a white margin of 8 px on each side. White is fixed
  // here, whatever the theme, to keep the contrast with the black code.
  qr_->setFixedSize(236, 236);
  qr_->setAlignment(Qt::AlignCenter);
  qr_->setStyleSheet(QStringLiteral("background: white; border-radius: 12px;"));
  icon_ = new QLabel(body());
  icon_->setObjectName(QStringLiteral("qrIcon"));
  icon_->setAlignment(Qt::AlignCenter);
  headline_ = addText(QStringLiteral("qrHeadline"));
  steps_ = addText(QStringLiteral("qrSteps"));
  expires_ = addText(QStringLiteral("qrExpires"));
  retry_ = addButton(QStringLiteral("qrRetry"), QStringLiteral("filled"));
  connect(retry_, &QPushButton::clicked, this, &DesktopQrLoginScreen::start);
  back_ = addButton(QStringLiteral("qrBackToSignIn"), QStringLiteral("text"));
  connect(back_, &QPushButton::clicked, this, [] { SigninPage::backToSignIn(); });
  column()->addSpacing(24);
  column()->addWidget(spinner_);
  column()->addWidget(signingIn_);
  column()->addWidget(qr_, 0, Qt::AlignHCenter);
  column()->addWidget(icon_);
  column()->addWidget(headline_);
  column()->addWidget(steps_);
  column()->addWidget(expires_);
  column()->addWidget(retry_, 0, Qt::AlignHCenter);
  column()->addWidget(back_, 0, Qt::AlignHCenter);
  column()->addStretch(1);
  // Comes last because it asks for a render, which needs all the widgets above. The first code is
  // therefore requested on construction, before the page is shown.
  start();
}

void DesktopQrLoginScreen::stopTimers() {
  poll_.stop();
  countdown_.stop();
}

// Used for the first code and for the retry button. The timers stop first, so that no tick meets
// the fresh state, and the reset drops the old nonce. generation_ lies outside State and so keeps
// counting across resets.
void DesktopQrLoginScreen::start() {
  stopTimers();
  state_ = State{};
  state_.phase = QrPhase::loading;
  ++generation_;
  scheduleRender();
  spawn(QrSteps::create(QPointer<DesktopQrLoginScreen>(this), generation_), this, QStringLiteral("qr sign-in"));
}

void DesktopQrLoginScreen::pollOnce() {
  // The nonce is optional and is dereferenced below, so it must be present here.
  if (!state_.nonce || state_.phase != QrPhase::waiting) return;
  spawn(QrSteps::poll(QPointer<DesktopQrLoginScreen>(this), *state_.nonce), this, QStringLiteral("qr poll"));
}

// Each widget's visibility follows from the phase alone, so a new phase must be added to each
// condition that should hold for it.
void DesktopQrLoginScreen::render() {
  renderPage();
  const Strings& t = s();
  const SkyTokens& k = sky();
  setTitle(t[Txt::signInWithQr]);
  const QrPhase ph = state_.phase;
  spinner_->setVisible(ph == QrPhase::loading || ph == QrPhase::signingIn);
  signingIn_->setVisible(ph == QrPhase::signingIn);
  setText(signingIn_, t[Txt::signingYouIn], 16, false, false, Qt::AlignHCenter);
  qr_->setVisible(ph == QrPhase::waiting);
  // Runs on each render while waiting, so the same code is drawn again with every tick of the
  // countdown.
  if (ph == QrPhase::waiting && state_.nonce) qr_->setPixmap(QPixmap::fromImage(qrImage(payloadFor(*state_.nonce), 220, Qt::black)));
  icon_->setVisible(ph == QrPhase::expired || ph == QrPhase::error);
  if (ph == QrPhase::expired || ph == QrPhase::error) {
    // A timer-off mark for a code that ran out, an error mark when none could be made.
    const QString mark = ph == QrPhase::expired ? QStringLiteral("outlined/timer_off") : QStringLiteral("outlined/error");
    icon_->setPixmap(IconRegistry::pixmap(mark, 52, ph == QrPhase::expired ? k.muted : k.bad, devicePixelRatioF()));
    icon_->setProperty("icon", mark);
  }
  headline_->setVisible(ph == QrPhase::waiting || ph == QrPhase::expired || ph == QrPhase::error);
  if (ph == QrPhase::waiting) setText(headline_, t[Txt::scanWithQirvaneApp], 16, true, false, Qt::AlignHCenter);
  if (ph == QrPhase::expired) setText(headline_, t[Txt::qrExpired], 16, true, false, Qt::AlignHCenter);
  if (ph == QrPhase::error) setText(headline_, t[Txt::couldNotStartQr], 15, false, false, Qt::AlignHCenter);
  steps_->setVisible(ph == QrPhase::waiting);
  setText(steps_, t[Txt::qrSteps], 13, false, true, Qt::AlignHCenter);
  expires_->setVisible(ph == QrPhase::waiting);
  setText(expires_, t[Txt::codeExpiresIn] + QLatin1Char(' ') + QString::number(state_.secondsLeft) + QLatin1Char('s'), 13, false,
          true, Qt::AlignHCenter);
  retry_->setVisible(ph == QrPhase::expired || ph == QrPhase::error);
  retry_->setText(ph == QrPhase::expired ? t[Txt::newQrCode] : t[Txt::retry]);
  // The way back is hidden while a code is being fetched and while the approved session is being
  // taken over.
  back_->setVisible(ph != QrPhase::loading && ph != QrPhase::signingIn);
  back_->setText(t[Txt::backToSignIn]);
}

}  // namespace qirvane
