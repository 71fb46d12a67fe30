#pragma once
// "/complaint/:id": one complaint for the shop. The header card (customer, title,
// description, photos, day, "Change status"), the thread of messages and status
// changes split by day, a reply bar with up to six photos and "Delete" in the menu.
#include <QPointer>

#include <memory>
#include <optional>

#include "core/db/watch.h"
#include "db/tables/parties.h"
#include "features/common/comms/complaint_pieces.h"
#include "features/common/comms/complaint_thread.h"
#include "features/common/comms/reply_thread_page.h"

class QToolButton;

namespace qirvane {

class ProviderContainer;

class ComplaintDetailScreen : public ComplaintThreadScreen {
  Q_OBJECT
 public:
  ComplaintDetailScreen(ProviderContainer& container, QString id, QWidget* parent = nullptr);

  bool allowed() const;
  bool gone() const;
  QString titleText() const;
  void deleteComplaint();
  void changeStatus();

  QToolButton* menuButton() const { return menuBtn_; }
  QListView* list() const { return list_; }

 protected:
  void render() override;
  bool mayReply() const override { return !gone() && allowed(); }
  bool mayAttach() const override { return !gone(); }
  void rowArrived() override;
  void replied() override;

 private:
  void rebuildHeader();
  static QCoro::Task<> deleteTask(QPointer<ComplaintDetailScreen> self);
  static QCoro::Task<> statusTask(QPointer<ComplaintDetailScreen> self);

  std::optional<db::Party> party_;
  bool partyRead_ = false;
  std::shared_ptr<Watch<std::optional<db::Party>>> partyWatch_;  // a rename or new photo redraws the header
  QToolButton* menuBtn_;
};

void registerComplaintDetailScreen(ProviderContainer& container);

}  // namespace qirvane
