#pragma once
// The More tab: the sync rows, the profile, the feature search, learning, coming soon
// and every other feature in titled sections, then switching view and signing out.
#include <QHash>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

#include "core/nav/screen.h"
#include "features/more/more_entries.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace qirvane {

class FeatureSearchCard;
class WatchCore;
class MoreSyncRows;
class MoreTile;
class ProviderContainer;

class MoreScreen : public Screen {
  Q_OBJECT
 public:
  explicit MoreScreen(ProviderContainer& container, QWidget* parent = nullptr);
  ~MoreScreen() override;

  // The object names of the entries shown, in order (tests and tours).
  QStringList entryKeys() const { return keys_; }
  // The section captions shown, in order.
  QStringList sectionTitles() const { return sections_; }
  MoreTile* tile(const QString& key) const;
  FeatureSearchCard* search() const { return search_; }
  MoreSyncRows* syncRows() const { return sync_; }
  QString profileTitle() const;
  // The facts the list was last built from.
  MoreFacts facts() const;

 protected:
  void render() override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void follow();
  void run(const MoreEntry& entry);
  void fetchStorage(const QString& businessId);
  QWidget* trailingFor(const MoreEntry& entry);

  QPointer<ProviderContainer> container_;
  QWidget* bar_;
  QLabel* title_;
  QWidget* leading_ = nullptr;
  QScrollArea* scroll_;
  QWidget* body_;
  QVBoxLayout* column_;
  MoreSyncRows* sync_;
  MoreTile* profile_;
  FeatureSearchCard* search_;
  QWidget* listHost_;
  QVBoxLayout* list_;
  QPointer<QObject> watches_;
  // The watched reads of the followed shop and user, held while they are followed.
  std::vector<std::shared_ptr<WatchCore>> held_;
  QString followedBusiness_;
  struct Counts {
    qint64 approvals = 0, confirmations = 0, complaints = 0, readyDocs = 0;
  } counts_;
  QString profileName_;
  bool profileKnown_ = false;
  std::optional<QString> profilePhone_;
  std::optional<QString> profilePhoto_;
  bool myKhata_ = false;
  QStringList sidebarIds_;
  QHash<QString, std::optional<StorageUsage>> storage_;
  QStringList keys_;
  QStringList sections_;
  bool wasWide_ = false;
};

void registerMoreScreen(ProviderContainer& container);

}  // namespace qirvane
