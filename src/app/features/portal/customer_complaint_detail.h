#pragma once
// "/customer-complaint/:id": one of the customer's complaints. The header card (title or
// day, status, description, photos), the thread of messages and status changes split by
// day, and a composer for replies with up to six photos. The status is the shop's: the
// customer only adds messages. Keeps to the shop's choice of hiding complaints.
#include <QSet>

#include <optional>

#include "db/tables/complaint_updates.h"
#include "db/tables/parties.h"
#include "features/common/comms/complaint_thread.h"
#include "features/common/comms/reply_thread_page.h"
#include "features/portal/customer_complaint_screens.h"

namespace qirvane {

class ProviderContainer;

// The thread as the customer reads it: a bubble is the customer's own (drawn on the
// end side, tinted) when its author is the signed-in user, or, when no user is known
// on the device, the party's login.
QList<ComplaintThreadItem> buildCustomerComplaintThread(const QList<db::ComplaintUpdate>& updates,
                                                        const std::optional<QString>& currentUser,
                                                        const std::optional<QString>& linkedUserId);

class CustomerComplaintDetailScreen : public ComplaintThreadScreen {
  Q_OBJECT
 public:
  CustomerComplaintDetailScreen(ProviderContainer& container, QString id, QWidget* parent = nullptr);

  // Shown only for a live complaint of the customer's own party that the shop lets
  // the customer see.
  bool showsThread() const;
  QString headerTitle() const;
  QString headerDate() const;
  QString headerStatus() const;

 protected:
  void render() override;
  bool mayReply() const override { return showsThread(); }
  bool mayAttach() const override { return showsThread(); }
  void rowArrived() override { follow(); }

 private:
  void follow();
  void rebuildHeader();

  std::optional<db::Party> party_;
  bool partyLoading_ = true;
  QString keysBusiness_;
  bool keysLoading_ = true;
  bool keysFailed_ = false;
  std::optional<QSet<QString>> hiddenKeys_;
  QWidget* loading_;
};

}  // namespace qirvane
