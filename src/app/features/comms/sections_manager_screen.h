#pragma once
// "/sections": the business's sections (a customer is in at most one); adding,
// renaming and deleting them and choosing a section's customers.
#include <QPointer>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/watch.h"
#include "core/nav/screen.h"
#include "db/tables/sections.h"
#include "features/common/comms/comms_kit.h"

class QLabel;
class QPushButton;
class QScrollArea;

namespace qirvane {

class ProviderContainer;

// The calls that make a section's members the picked ones: the newly picked (in the
// picker's order) join it, then the members not picked (in the order read) leave it.
struct SectionMove {
  QString partyId;
  std::optional<QString> sectionId;
  friend bool operator==(const SectionMove&, const SectionMove&) = default;
};
QList<SectionMove> sectionMoves(const QString& sectionId, const QStringList& current, const QStringList& picked);

class SectionsManagerScreen : public Screen {
  Q_OBJECT
 public:
  explicit SectionsManagerScreen(ProviderContainer& container, QWidget* parent = nullptr);

  const QList<db::Section>& sections() const { return sections_; }
  QPushButton* addButton() const { return add_; }
  QLabel* emptyLabel() const { return empty_; }

  void addSection();
  void renameSection(const QString& id);
  void deleteSection(const QString& id);
  void editMembers(const QString& id);
  void openMenu(const QString& id);

 protected:
  void render() override;

 private:
  static QCoro::Task<> nameTask(QPointer<SectionsManagerScreen> self, std::optional<db::Section> section);
  static QCoro::Task<> deleteTask(QPointer<SectionsManagerScreen> self, db::Section section);
  static QCoro::Task<> membersTask(QPointer<SectionsManagerScreen> self, db::Section section);
  std::optional<db::Section> sectionOf(const QString& id) const;
  bool manage() const;
  void rebuild();

  QPointer<ProviderContainer> container_;
  std::optional<QString> biz_;
  QList<db::Section> sections_;
  bool loaded_ = false;
  std::shared_ptr<Watch<QList<db::Section>>> watch_;

  CommsPage page_;
  QScrollArea* scroll_;
  QLabel* empty_;
  QPushButton* add_;
};

void registerSectionsManagerScreen(ProviderContainer& container);

}  // namespace qirvane
