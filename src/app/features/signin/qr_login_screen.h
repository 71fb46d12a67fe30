#pragma once
// "/qr-login": the desktop asks the backend for a one-time nonce, shows it as a QR
// code for the signed-in phone app to approve, and polls until the backend hands
// over a session.
#include <QPointer>
#include <QString>

#include <optional>

#include "features/signin/signin_page.h"

class QLabel;
class QPushButton;

namespace qirvane {

enum class QrPhase { loading, waiting, expired, error, signingIn };

class DesktopQrLoginScreen : public SigninPage {
  Q_OBJECT
 public:
  explicit DesktopQrLoginScreen(ProviderContainer& container, QWidget* parent = nullptr);
  // Creates a nonce and begins waiting; also "New QR code" and "Retry".
  void start();
  QrPhase phase() const { return state_.phase; }
  int secondsLeft() const { return state_.secondsLeft; }
  std::optional<QString> nonce() const { return state_.nonce; }
  bool timersRunning() const { return poll_.running() || countdown_.running(); }
  // The QR text shown while waiting: {"t":"qrlogin","n":<nonce>}.
  static QString payloadFor(const QString& nonce);

 protected:
  void render() override;

 private:
  friend struct QrSteps;
  void stopTimers();
  void pollOnce();
  struct State {
    QrPhase phase = QrPhase::loading;
    std::optional<QString> nonce;
    int secondsLeft = 0;
  } state_;
  RepeatTimer poll_;
  RepeatTimer countdown_;
  int generation_ = 0;  // a start made later than a reply's request wins
  QWidget* spinner_;  // the turning ring while loading or signing in
  AutoText* signingIn_;
  QLabel* qr_;
  QLabel* icon_;
  AutoText* headline_;
  AutoText* steps_;
  AutoText* expires_;
  QPushButton* retry_;
  QPushButton* back_;
};

}  // namespace qirvane
