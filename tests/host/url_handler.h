#pragma once
#include <QObject>
#include <QUrl>

// Stands in for the desktop's URL handlers (QDesktopServices::setUrlHandler).
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public slots:
  void handle(const QUrl& url) { urls.append(url); }
};
