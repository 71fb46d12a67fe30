#pragma once
// "/customer-complaint/:id": one of the customer's complaints. The header card (title or
// day, status, description, photos), the thread of messages and status changes split by
// day, and a composer for replies with up to six photos. The status is the shop's: the
// customer only adds messages. Keeps to the shop's choice of hiding complaints.
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/background_watch.h"
#include "core/nav/screen.h"
#include "db/tables/complaint_updates.h"
#include "db/tables/complaints.h"
#include "db/tables/parties.h"
#include "features/comms/complaint_detail_screen.h"
#include "features/common/reply_thread_page.h"
#include "features/portal/customer_complaint_screens.h"

class QLabel;
class QLineEdit;
class QListView;
class QToolButton;
class QVBoxLayout;

namespace qirvane {

class ProviderContainer;
class WalletAppBar;
template <typename Row>
class WatchedListModel;

// The thread as the customer reads it: a bubble is the customer's own (drawn on the
// end side, tinted) when its author is the signed-in user, or, when no user is known
// on the device, the party's login.
QList<ComplaintThreadItem> buildCustomerComplaintThread(const QList<db::ComplaintUpdate>& updates,
                                                        const std::optional<QString>& currentUser,
                                                        const std::optional<QString>& linkedUserId);

class CustomerComplaintDetailScreen : public Screen {
  Q_OBJECT
 public:
  CustomerComplaintDetailScreen(ProviderContainer& container, QString id, QWidget* parent = nullptr);
  static constexpr int kMaxPhotos = 6;

  // Shown only for a live complaint of the customer's own party that the shop lets
  // the customer see.
  bool showsThread() const;
  bool loaded() const { return loaded_; }
  QString messageText() const;
  QString headerTitle() const;
  QString headerDate() const;
  QString headerStatus() const;
  const QList<ComplaintThreadItem>& thread() const;
  const QStringList& staged() const { return staged_; }
  bool busy() const { return busy_; }
  void addStagedPhoto(const QString& key);
  void removeStaged(const QString& key);
  void attach();
  void send();

  QLineEdit* replyField() const { return page_.reply; }
  QToolButton* photoButton() const { return page_.photoBtn; }
  QToolButton* sendButton() const { return page_.sendBtn; }
  QWidget* header() const { return header_; }

 protected:
  void render() override;

 private:
  void follow();
  void rebuildHeader();
  void rebuildStrip();
  static QCoro::Task<> attachTask(QPointer<CustomerComplaintDetailScreen> self);

  QPointer<ProviderContainer> container_;
  QString id_;
  std::optional<db::Complaint> complaint_;
  bool loaded_ = false;
  QList<db::ComplaintUpdate> updates_;
  std::optional<db::Party> party_;
  bool partyLoading_ = true;
  QString keysBusiness_;
  bool keysLoading_ = true;
  bool keysFailed_ = false;
  std::optional<QSet<QString>> hiddenKeys_;
  QStringList staged_;
  bool busy_ = false;
  QString headerKey_;
  ComplaintThreadWatches watches_;

  WalletAppBar* bar_;
  QWidget* loading_;
  QLabel* message_;
  QWidget* body_;
  QWidget* header_ = nullptr;
  ReplyThreadPage page_;
  QListView* list_;
  WatchedListModel<ComplaintThreadItem>* model_;
};

}  // namespace qirvane
