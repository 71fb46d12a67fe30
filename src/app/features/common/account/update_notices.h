#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

#include "core/providers/provider_container.h"

class QLabel;

namespace qirvane {

class AutoText;

// Whether a published version is newer than the running one: both split at every
// "." and "+", each part a whole number (anything else counts as 0, a missing part
// as 0), compared from the left.
bool isNewerVersion(const QString& published, const QString& running);

// The desktop update switch of the remote configuration, with its download address
// and message. The configuration refresh sets it; the notices follow `changed`.
class DesktopUpdateSwitch : public QObject {
  Q_OBJECT
 public:
  bool isOn() const { return on_; }
  const QString& downloadUrl() const { return url_; }
  const QString& message() const { return message_; }
  void set(bool on, QString url, QString message);
  // The switch as the configuration object "app_versions" sets it for a running version.
  void applyAppVersions(const QString& latest, const QString& url, const QString& message, const QString& running);

 signals:
  void changed();

 private:
  bool on_ = false;
  QString url_, message_;
};
extern const Provider<DesktopUpdateSwitch> desktopUpdateSwitchProvider;

// The product's download page: the popup's "Update now" opens it when the switch is
// on without an address. A setting: QIRVANE_DOWNLOAD_URL, else the default.
QString defaultDownloadPage();

// The message both notices show.
QString desktopUpdateMessage(const DesktopUpdateSwitch& s);

// A card in the middle of the window over a dark veil, once per run of the program.
class DesktopUpdatePopup : public QWidget {
  Q_OBJECT
 public:
  DesktopUpdatePopup(ProviderContainer& container, QWidget* parent);
  static bool dismissedThisRun();
  static void resetForTests();

 protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void render();
  void retranslate();
  DesktopUpdateSwitch* switch_;
  QWidget* card_ = nullptr;
  AutoText* message_ = nullptr;
};

// A thin band at the top of the wide shell's content column until closed.
class DesktopUpdateBanner : public QWidget {
  Q_OBJECT
 public:
  DesktopUpdateBanner(ProviderContainer& container, QWidget* parent = nullptr);
  bool isDismissed() const { return dismissed_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* e) override;

 private:
  void render();
  void retranslate();
  DesktopUpdateSwitch* switch_;
  AutoText* message_ = nullptr;
  bool dismissed_ = false;
};

}  // namespace qirvane
