#pragma once
// "/tags": the business's customer groups with their member counts, as tiles on wide
// windows and cards on narrow ones; adding, renaming, deleting and messaging a group,
// and opening it.
#include <QHash>
#include <QPointer>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/watch.h"
#include "core/nav/screen.h"
#include "db/tables/party_tags.h"
#include "db/tables/tags.h"
#include "features/common/comms/comms_kit.h"

class QLabel;
class QPushButton;
class QScrollArea;

namespace qirvane {

class ProviderContainer;

// Live memberships per group id.
QHash<QString, int> tagMemberCounts(const QList<db::PartyTag>& rows);

class TagsManagerScreen : public Screen {
  Q_OBJECT
 public:
  explicit TagsManagerScreen(ProviderContainer& container, QWidget* parent = nullptr);

  const QList<db::Tag>& groups() const { return tags_; }
  int countOf(const QString& tagId) const { return counts_.value(tagId); }
  // The menu entries a group offers this user ("Send message", "Rename", "Delete").
  QStringList menuLabels() const;
  bool wide() const { return width() >= 600; }
  QPushButton* addButton() const { return add_; }
  QPushButton* emptyAddButton() const { return emptyAdd_; }
  QWidget* emptyState() const { return empty_; }

  void addGroup();
  void renameGroup(const QString& tagId);
  void deleteGroup(const QString& tagId);
  void messageGroup(const QString& tagId);
  void openGroup(const QString& tagId);
  void openMenu(const QString& tagId);

 protected:
  void render() override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  static QCoro::Task<> nameTask(QPointer<TagsManagerScreen> self, std::optional<db::Tag> tag);
  static QCoro::Task<> deleteTask(QPointer<TagsManagerScreen> self, db::Tag tag);
  std::optional<db::Tag> tagOf(const QString& id) const;
  void rebuild();

  QPointer<ProviderContainer> container_;
  std::optional<QString> biz_;
  QList<db::Tag> tags_;
  QHash<QString, int> counts_;
  bool loaded_ = false;
  std::optional<bool> builtWide_;
  std::shared_ptr<Watch<QList<db::Tag>>> tagWatch_;
  std::shared_ptr<Watch<QList<db::PartyTag>>> countWatch_;

  CommsPage page_;
  QScrollArea* scroll_;
  QWidget* empty_;
  QLabel* emptyTitle_;
  QLabel* emptyBody_;
  QLabel* emptyIcon_;
  QPushButton* emptyAdd_;
  QPushButton* add_;
};

void registerTagsManagerScreen(ProviderContainer& container);

}  // namespace qirvane
