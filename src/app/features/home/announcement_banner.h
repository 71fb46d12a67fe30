#pragma once
// The newest announcement published to all users that this device has not hidden.
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

#include "core/providers/async_provider.h"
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

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void rebuild();
  QPointer<ProviderContainer> container_;
  QList<Announcement> all_;
  QStringList hidden_;
  std::optional<Announcement> shown_;
  QLabel* title_;
  QLabel* body_;
  QLabel* open_;
  QToolButton* close_;
};

}  // namespace qirvane
