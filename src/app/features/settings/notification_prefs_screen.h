#pragma once
// "/notification-prefs": groups of alerts on or off, stored as a small map on the
// user's synchronised profile row (so the choice follows the user to every device).
// The screen holds no state of its own: it redraws from the watched row, and a switch
// moves only once its write has reached the database.
#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>

#include "core/db/watch.h"
#include "core/nav/screen.h"
#include "core/util/payload.h"
#include "db/tables/profiles.h"
#include "features/settings/settings_page.h"

class QCheckBox;
class QLabel;

namespace qirvane {

class ProviderContainer;

// The seven keys, in the screen's order; "All alerts" writes every one of them.
const QStringList& notificationPrefKeys();
// The stored map, or an empty one when the text is missing, unreadable or not a map.
Payload notificationPrefsOf(const std::optional<db::Profile>& profile);
// Only the JSON false turns a key off.
bool notificationOn(const Payload& prefs, const QString& key);

class NotificationPrefsScreen : public Screen {
  Q_OBJECT
 public:
  explicit NotificationPrefsScreen(ProviderContainer& container, QWidget* parent = nullptr);
  // The switch of a key, or of "all".
  QCheckBox* switchOf(const QString& key) const;
  bool rowShown(const QString& key) const;
  void set(const QString& key, bool value);
  void setAll(bool value);

 protected:
  void render() override;

 private:
  void store(const Payload& prefs);

  QPointer<ProviderContainer> container_;
  SettingsPageParts page_;
  std::optional<QString> userId_;
  std::optional<db::Profile> profile_;
  std::shared_ptr<Watch<std::optional<db::Profile>>> watch_;
  QLabel* intro_ = nullptr;
  QList<QLabel*> headings_;
  QWidget* body_ = nullptr;
};

void registerNotificationPrefsScreen(ProviderContainer& container);

}  // namespace qirvane
