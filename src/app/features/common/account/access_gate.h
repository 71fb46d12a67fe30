#pragma once
#include <QList>
#include <QUrl>
#include <functional>

#include "core/nav/screen.h"

class QLabel;
class QPushButton;

namespace qirvane {

// The product's web site, which the gate's QR code and open button lead to. A
// setting: the environment variable QIRVANE_SITE_URL, else the config default.
QUrl productSiteUrl();

struct AccessGateFeature {
  QString icon;
  QString text;
};

// The full-screen layout of the screens that send the user to the phone app: the
// wide card from 900 px on, the 440 px column below; both shrink to fit (never grow).
class AccessGateScaffold : public QWidget {
  Q_OBJECT
 public:
  struct Content {
    QString title;
    QString body;
    QList<AccessGateFeature> features;
    QString qrCaption;
    QString openLabel;
    QString secondaryLabel;
    std::function<void()> onSecondary;
    QList<QWidget*> extra;
  };
  explicit AccessGateScaffold(QWidget* parent = nullptr);
  void setContent(Content content);
  bool showsWideCard() const { return wide_; }
  double scale() const { return scale_; }

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void rebuild();
  void open();
  int narrowWidth() const;

  Content content_;
  QWidget* card_ = nullptr;
  bool wide_ = false;
  double scale_ = 1;
};

// The screen of "/access-blocked": a customer account is told to use the phone app
// and may sign out.
class DesktopCustomerBlockScreen : public Screen {
  Q_OBJECT
 public:
  explicit DesktopCustomerBlockScreen(QWidget* parent = nullptr);
  AccessGateScaffold* scaffold() const { return scaffold_; }

 protected:
  void render() override;

 private:
  AccessGateScaffold* scaffold_;
};

}  // namespace qirvane
