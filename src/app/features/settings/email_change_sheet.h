#pragma once
// The change of the login e-mail: a code mailed to the current address, then the new
// address and a code mailed to it; the server makes the change and the device brings
// its profile row, saved accounts and roster up to date. Once the server has changed
// the address the sheet ends at "Email changed" whatever the local follow-up does (the
// profile row catches up at the next pull).
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;

namespace qirvane {

class ProviderContainer;

// The fixed message for a refusal code of the e-mail change.
QString emailChangeMessage(const QString& code);

class ChangeEmailSheet : public QWidget {
  Q_OBJECT
 public:
  ChangeEmailSheet(ProviderContainer& container, QWidget* parent = nullptr);
  int step() const { return step_; }
  bool busy() const { return busy_; }
  std::optional<QString> error() const { return error_; }
  QLineEdit* newEmail() const { return newEmail_; }
  QLineEdit* firstCode() const { return firstCode_; }
  QLineEdit* secondCode() const { return secondCode_; }
  QLabel* shownEmail() const { return shownEmail_; }
  QPushButton* mainButton() const { return main_; }

  void sendFirst();
  void start();
  void commit();
  void resend();

 private:
  void run(std::function<QCoro::Task<>()> action, int next);
  QCoro::Task<> running(std::function<QCoro::Task<>()> action, int next);
  void render();

  ProviderContainer* container_;
  int step_ = 0;
  bool busy_ = false;
  std::optional<QString> error_;
  QLabel* title_;
  QLabel* intro_;
  QStackedLayout* steps_;
  QLineEdit* newEmail_;
  QLineEdit* firstCode_;
  QLineEdit* secondCode_;
  QLabel* shownEmail_;
  QLabel* done_;
  QLabel* doneMark_;
  QLabel* errorLine_;
  QPushButton* main_;
  QPushButton* resend_;
};

QCoro::Task<> showChangeEmailSheet(QWidget* context, ProviderContainer& container);

}  // namespace qirvane
