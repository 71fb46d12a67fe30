/*
 * Keeps one persistent error message on a window in step with the local backend's state and the
 * client's refused key. Launcher state changes and key changes both end in show(), which works out
 * the text again and shows, keeps or hides the message. Child changes in the window lead instead
 * to reassert(), which puts the existing text back or raises it. An empty text_ means there is
 * nothing to say and switches that second path off.
 */
#include "backend_notice.h"

#include <QEvent>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include "core/backend/http_backend_client.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "features/common/kit/snack_bar.h"

namespace qirvane {

LocalBackendNotice::LocalBackendNotice(LocalBackendLauncher& launcher, QWidget* window, BackendClient* client)
    : QObject(window), window_(window), state_(launcher.state()), client_(client) {
  window->installEventFilter(this);
  // This callback is not tied to the notice's lifetime as a Qt connection would be, so the
  // QPointer turns a late call into a no-op.
  launcher.onStateChanged([self = QPointer<LocalBackendNotice>(this)](LocalBackendLauncher::State s) {
    if (!self) return;
    self->state_ = s;
    self->show();
  });
  if (auto* http = qobject_cast<HttpBackendClient*>(client)) address_ = http->settings().baseUrl.toString();
  if (client) connect(client, &BackendClient::keyRefusedChanged, this, [this] { show(); });
  // The callbacks report only changes, so a state that already holds needs this first call.
  show();
}

QString LocalBackendNotice::textFor(LocalBackendLauncher::State state, bool keyRefused, const QString& address) {
  const Strings& s = currentStrings();
  switch (state) {
    case LocalBackendLauncher::State::down: return s[Txt::localBackendDown];
    case LocalBackendLauncher::State::unavailable: return s[Txt::syncNotAvailable];
    case LocalBackendLauncher::State::gone: return s[Txt::localBackendRemoved];
    case LocalBackendLauncher::State::none:
    case LocalBackendLauncher::State::starting:
    case LocalBackendLauncher::State::up: break;
  }
  // Reached only for none, starting and up: with down and a refused key, the down text wins.
  if (keyRefused) return QString(s[Txt::foreignBackendHere]).replace(QStringLiteral("{address}"), address);
  return {};
}

void LocalBackendNotice::show() {
  text_ = textFor(state_, client_ && client_->keyRefused(), address_);
  SnackBarHost* host = SnackBarHost::of(window_);
  if (text_.isEmpty()) {
    // Hides only its own message; another one now showing is left alone.
    if (shown_ && host->current() == shown_) host->hideCurrent();
    shown_.clear();
    return;
  }
  if (shown_ && host->current() == shown_ && shown_->message() == text_) return;
  SnackOptions options;
  options.error = true;
  options.persistent = true;
  showSnack(window_, text_, options);
  shown_ = host->current();
}

void LocalBackendNotice::reassert() {
  queued_ = false;
  if (text_.isEmpty()) return;
  SnackBarHost* host = SnackBarHost::of(window_);
  if (!host->current()) {
    showSnack(window_, text_, SnackOptions{std::nullopt, true, {}, true});
    shown_ = host->current();
  } else if (host->current() == shown_) {
    shown_->raise();
  }
}

bool LocalBackendNotice::eventFilter(QObject* watched, QEvent* event) {
  // A page put in later lies above the notice, and a message that replaced it may have
  // gone: looked at once the window's children have changed.
  if (watched == window_ && (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved) && !queued_ &&
      !text_.isEmpty()) {
    // Folds a burst of child events into one pass, run from the event loop because an added child
    // may still be under construction.
    queued_ = true;
    QTimer::singleShot(0, this, [this] { reassert(); });
  }
  return QObject::eventFilter(watched, event);
}

void tellAlreadyOpen() {
  QMessageBox box(QMessageBox::Information, QStringLiteral("Qirvane"), currentStrings()[Txt::alreadyOpenElsewhere],
                  QMessageBox::Ok);
  box.setObjectName(QStringLiteral("alreadyOpenElsewhere"));
  // Blocks in its own event loop until the box is closed, so a QApplication must already exist.
  box.exec();
}

}  // namespace qirvane
