#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

namespace qirvane {

// Keeps one running Qirvane per user: the first start listens on a local socket, a
// second start hands its link (possibly empty) and the display it runs on to it. On the
// same display the running one shows its window and answers "shown", and the second
// start exits; a start on another display (another login of the user, which shares the
// runtime folder) is answered "elsewhere" and the window stays where it is. A running
// one whose window has closed stops listening first, so a start that comes while it
// ends starts on its own.
class DeepLinkServer : public QObject {
  Q_OBJECT
 public:
  // The running one's display: `place` (this process's by default).
  explicit DeepLinkServer(QString serverName, QString place = thisPlace(), QObject* parent = nullptr);
  ~DeepLinkServer() override;

  // The socket name for this user's configuration folder, so that separate
  // configurations (and test runs) never meet: in the runtime folder, or in the
  // program's data folder for a login that names none.
  static QString defaultServerName();
  // The first qirvane: link among the program's arguments; empty when none.
  static QString linkFromArguments(const QStringList& arguments);
  // Where this process shows its windows: its X display, its Wayland display, or for
  // neither its login session; one line.
  static QString thisPlace();
  // True when windows of the two places show on one screen.
  static bool samePlace(const QString& a, const QString& b);
  // What a running instance answered a start.
  enum class Answer {
    none,       // none listens, or none answered (it is ending)
    shown,      // its window is shown on this start's display
    elsewhere,  // it runs on another display: its window is not on this start's screen
  };
  // Hands the link to a running instance, from a start on `place`; what it answered
  // within ackMs.
  static Answer forward(const QString& serverName, const QString& link, int timeoutMs = 1000, int ackMs = 5000,
                        const QString& place = thisPlace());
  // What the running instance answers after its window is shown, and to a start on
  // another display.
  static constexpr char kShown[] = "shown";
  static constexpr char kElsewhere[] = "elsewhere";

  // False when another live instance already holds the name.
  bool listen();
  // Stops listening (the socket's name is free again); links no longer arrive.
  void close();
  const QString& serverName() const { return name_; }
  // The listening name, kept in the user's data folder for a start whose login names
  // another runtime folder (or none), which would look for it elsewhere.
  void recordName(const QString& dataFolder) const;
  // The name the running one kept there; empty when none was kept.
  static QString recordedName(const QString& dataFolder);

 signals:
  // A second start reached us; link is empty when it had none. The window is shown
  // by the receivers; the second start is answered when they return.
  void linkReceived(const QString& link);

 private:
  void accept();
  QString name_;
  QString place_;
  QLocalServer* server_ = nullptr;
};

}  // namespace qirvane
