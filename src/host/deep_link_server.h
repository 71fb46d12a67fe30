#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

namespace qirvane {

// Keeps one running Qirvane per user: the first start listens on a local socket, a
// second start hands its link (possibly empty) to it and exits.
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
  // Hands the link to a running instance; false when none listens.
  static bool forward(const QString& serverName, const QString& link, int timeoutMs = 1000);

  // False when another live instance already holds the name.
  bool listen();
  const QString& serverName() const { return name_; }

 signals:
  // A second start reached us; link is empty when it had none.
  void linkReceived(const QString& link);

 private:
  void accept();
  QString name_;
  QLocalServer* server_ = nullptr;
};

}  // namespace qirvane
