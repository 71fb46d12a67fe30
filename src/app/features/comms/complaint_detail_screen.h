#pragma once
// "/complaint/:id": one complaint for the shop. The header card (customer, title,
// description, photos, day, "Change status"), the thread of messages and status
// changes split by day, a reply bar with up to six photos and "Delete" in the menu.
#include <QPointer>
#include <QStyledItemDelegate>

#include <memory>
#include <optional>

#include "core/db/background_watch.h"
#include "core/nav/screen.h"
#include "db/tables/complaint_updates.h"
#include "db/tables/complaints.h"
#include "db/tables/parties.h"
#include "features/common/complaint_pieces.h"
#include "features/common/reply_thread_page.h"
#include "features/common/watched_list_model.h"

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace qirvane {

class ProviderContainer;
class WalletAppBar;

// One line of the thread: a day separator, a status change or a message bubble.
struct ComplaintThreadItem {
  enum class Kind { day, status, bubble };
  Kind kind = Kind::bubble;
  db::ComplaintUpdate update;
  bool shop = true;  // a bubble's side: the shop's on the right
  QString key() const;
};
// The updates (oldest first) with a day separator before the first update of each
// local day; a bubble is the customer's only when its author is the party's login.
QList<ComplaintThreadItem> buildComplaintThread(const QList<db::ComplaintUpdate>& updates,
                                                const std::optional<QString>& linkedUserId);
// "Status changed to Working on it": the label of the new status ("pending" when none).
QString complaintStatusLine(const Strings& s, const db::ComplaintUpdate& update);

class ComplaintThreadDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  ComplaintThreadDelegate(ProviderContainer* container, const WatchedListModel<ComplaintThreadItem>* model,
                          QObject* parent);
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // The bubble and its photo boxes for a row drawn in `rect`.
  QRectF bubbleRect(const ComplaintThreadItem& item, const QRect& rect) const;
  QList<QRectF> photoRects(const ComplaintThreadItem& item, const QRect& rect) const;

 private:
  QSizeF bubbleSize(const ComplaintThreadItem& item, int width) const;
  QPointer<ProviderContainer> container_;
  const WatchedListModel<ComplaintThreadItem>* model_;
};

// The painted thread of a complaint inside `parent`: the list, its model (owned by
// `owner`) and its delegate; a click on a photo opens it full size.
struct ComplaintThreadView {
  QListView* list;
  WatchedListModel<ComplaintThreadItem>* model;
  ComplaintThreadDelegate* delegate;
};
ComplaintThreadView newComplaintThreadView(ProviderContainer& container, QWidget* parent, QWidget* owner, const QString& objectName);
// The reply page's frame in `owner` around such a thread, which `view` receives.
ReplyThreadPage newComplaintThreadPage(ProviderContainer& container, QWidget* owner, const ReplyThreadLook& look,
                                       const QString& objectName, ComplaintThreadView& view);

class ComplaintDetailScreen : public Screen {
  Q_OBJECT
 public:
  ComplaintDetailScreen(ProviderContainer& container, QString id, QWidget* parent = nullptr);
  static constexpr int kMaxPhotos = 6;

  bool allowed() const;
  bool loaded() const { return loaded_; }
  bool gone() const;
  QString messageText() const;
  QString titleText() const;
  const QList<ComplaintThreadItem>& thread() const { return model_->rows(); }
  const QStringList& staged() const { return staged_; }
  bool busy() const { return busy_; }
  void send();
  void attach();
  void removeStaged(const QString& key);
  void deleteComplaint();
  void changeStatus();

  QLineEdit* replyField() const { return page_.reply; }
  QToolButton* photoButton() const { return page_.photoBtn; }
  QToolButton* sendButton() const { return page_.sendBtn; }
  QToolButton* menuButton() const { return menuBtn_; }
  QListView* list() const { return list_; }
  QWidget* header() const { return header_; }

 protected:
  void render() override;

 private:
  void rebuildHeader();
  void rebuildStrip();
  static QCoro::Task<> attachTask(QPointer<ComplaintDetailScreen> self);
  static QCoro::Task<> deleteTask(QPointer<ComplaintDetailScreen> self);
  static QCoro::Task<> statusTask(QPointer<ComplaintDetailScreen> self);

  QPointer<ProviderContainer> container_;
  QString id_;
  std::optional<db::Complaint> complaint_;
  std::optional<db::Party> party_;
  bool partyRead_ = false;
  bool loaded_ = false;
  QList<db::ComplaintUpdate> updates_;
  QStringList staged_;
  bool busy_ = false;
  QString headerKey_;
  ComplaintThreadWatches watches_;

  WalletAppBar* bar_;
  QToolButton* menuBtn_;
  QLabel* message_;
  QWidget* body_;
  QWidget* header_ = nullptr;
  ReplyThreadPage page_;
  QListView* list_;
  WatchedListModel<ComplaintThreadItem>* model_;
};

void registerComplaintDetailScreen(ProviderContainer& container);

}  // namespace qirvane
