#pragma once
// The newest announcement published to all users that this device has not hidden.
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

#include <QByteArray>
#include <QImage>
#include <qcoro/qcorotask.h>

#include <functional>

#include "core/providers/async_provider.h"
#include "core/providers/service_seam.h"
#include "core/util/payload.h"

class QLabel;
class QToolButton;

namespace qirvane {

class AppDb;
class ProviderContainer;

struct Announcement {
  QString id;
  QString title;
  QString body;
  std::optional<QString> imageUrl;
  std::optional<QString> linkUrl;
  static Announcement fromMap(const Payload& row);
  friend bool operator==(const Announcement&, const Announcement&) = default;
};

// The ten newest announcements; any failure gives the empty list.
extern const FutureProvider<QList<Announcement>> announcementsProvider;

// Reads an announcement's picture from its address: none when it cannot be had.
// Bound by the home area to a read over HTTPS with a time limit.
struct AnnouncementPictureSeam : ServiceSeam {
  std::function<QCoro::Task<std::optional<QByteArray>>(QString address)> fetch;
  bool bound() const override { return bool(fetch); }
};
extern const SeamProvider<AnnouncementPictureSeam> announcementPictureSeamProvider;
void bindAnnouncementPictures(ProviderContainer& container);

inline const QString kDismissedAnnouncementsKey = QStringLiteral("dismissed_announcements");
// The hidden ids stored on this device (nothing for a missing or broken value).
QStringList dismissedAnnouncements(AppDb& db);
// The first announcement not hidden, if any.
std::optional<Announcement> firstShownAnnouncement(const QList<Announcement>& all, const QStringList& hidden);

class AnnouncementBanner : public QWidget {
  Q_OBJECT
 public:
  explicit AnnouncementBanner(ProviderContainer& container, QWidget* parent = nullptr);
  std::optional<Announcement> shown() const { return shown_; }
  void dismiss(const QString& id);
  // The picture of the shown announcement once it has loaded (null otherwise).
  QImage picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void rebuild();
  void loadPicture();
  QPointer<ProviderContainer> container_;
  QImage picture_;
  std::optional<QString> pictureFor_;  // the address the picture was asked for
  QWidget* pictureBox_;
  QList<Announcement> all_;
  QStringList hidden_;
  std::optional<Announcement> shown_;
  QLabel* title_;
  QLabel* body_;
  QLabel* open_;
  QWidget* openRow_ = nullptr;
  QLabel* openArrow_ = nullptr;
  QToolButton* close_;
};

}  // namespace qirvane
