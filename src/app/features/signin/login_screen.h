#pragma once
// "/login": password sign-in by e-mail or phone, the way to QR sign-in, reset and
// sign-up, a warning about changes waiting to upload, and the language choice.
#include <QPointer>

#include <memory>

#include "features/signin/signin_page.h"

class QLineEdit;
class QPushButton;
class QToolButton;
class QFrame;
class QLabel;

namespace qirvane {

template <typename T>
class Watch;

class LoginScreen : public SigninPage {
  Q_OBJECT
 public:
  explicit LoginScreen(ProviderContainer& container, QWidget* parent = nullptr);
  ~LoginScreen() override;
  // The "Sign in" button.
  void signIn();
  bool busy() const { return state_.busy; }
  bool socialBusy() const { return state_.socialBusy; }
  bool showsBrandPanel() const;
  bool showsBackCard() const { return state_.backCard; }
  QString backCardLabel() const { return state_.backCardLabel; }

 protected:
  void render() override;
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  friend struct LoginSteps;
  void social(bool apple);
  struct State {
    bool busy = false;
    bool socialBusy = false;
    bool passwordHidden = true;
    bool backCard = false;
    QString backCardLabel;
    qint64 pending = 0;
    bool showApple = false;
  } state_;
  bool firstDependencyDone_ = false;
  std::shared_ptr<Watch<qint64>> outbox_;
  QWidget* brand_;
  QFrame* banner_;
  QLabel* bannerText_;
  QPushButton* backCard_;
  QList<QPushButton*> languages_;
  AutoText* appName_;
  LabeledField identifier_;
  LabeledField password_;
  QToolButton* eye_;
  QPushButton* forgot_;
  QPushButton* signIn_;
  QPushButton* qr_;
  AutoText* orLine_;
  QPushButton* google_;
  QPushButton* apple_;
  QPushButton* signup_;
  AutoText* legal_;
  QList<AutoText*> brandTexts_;
};

}  // namespace qirvane
