#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

namespace qirvane {

// Keeps one running Qirvane per user: the first start listens on a local socket, a
// second start hands its link (possibly empty) to it and exits once the running one
// answers that its window is shown. A running one whose window has closed stops
// listening first, so a start that comes while it ends starts on its own.
class DeepLinkServer : public QObject {
  Q_OBJECT
 public:
  explicit DeepLinkServer(QString serverName, QObject* parent = nullptr);
  ~DeepLinkServer() override;

  // The socket name for this user's configuration folder, so that separate
  // configurations (and test runs) never meet.
  static QString defaultServerName();
  // The first qirvane: link among the program's arguments; empty when none.
  static QString linkFromArguments(const QStringList& arguments);
  // Hands the link to a running instance; true once it answers that its window is
  // shown (within ackMs), false when none listens or none answers.
  static bool forward(const QString& serverName, const QString& link, int timeoutMs = 1000, int ackMs = 5000);
  // What the running instance answers after its window is shown.
  static constexpr char kShown[] = "shown";

  // False when another live instance already holds the name.
  bool listen();
  // Stops listening (the socket's name is free again); links no longer arrive.
  void close();
  const QString& serverName() const { return name_; }

 signals:
  // A second start reached us; link is empty when it had none. The window is shown
  // by the receivers; the second start is answered when they return.
  void linkReceived(const QString& link);

 private:
  void accept();
  QString name_;
  QLocalServer* server_ = nullptr;
};

}  // namespace qirvane
