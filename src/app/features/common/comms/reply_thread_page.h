#pragma once
// The frame of a page that reads one complaint's thread and answers it: a host for the
// header card, the painted thread, a strip of staged photos and the reply bar (attach,
// text, send). The pages differ in spacing and sizes, which the look carries, and each
// draws its own header, reply field and send button.
#include <QList>
#include <QMargins>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/background_watch.h"
#include "core/nav/screen.h"
#include "db/tables/complaint_updates.h"
#include "db/tables/complaints.h"
#include "features/common/comms/complaint_thread.h"
#include "features/common/kit/reply_box.h"

class QLabel;
class QListView;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace qirvane {

class AppDb;
class ProviderContainer;
class WalletAppBar;
struct QirvaneTheme;
class Strings;

// The app bar's title on one line: cut with an ellipsis to the room it has, whole in
// the tooltip, and cut again whenever that room changes. `fullBarTitle` gives it whole.
void setOneLineBarTitle(WalletAppBar* bar, const QString& title);
QString fullBarTitle(const WalletAppBar* bar);

struct ReplyThreadLook {
  // object names: <prefix>Message, <prefix>Header, <prefix>Staged, <prefix>Composer,
  // <prefix>Attach, <prefix>Reply, <prefix>Send
  QString prefix;
  QMargins header;
  QMargins thread;
  QMargins strip;
  QMargins composer;
  int composerSpacing = 6;
  int replyHeight = 46;
  int sendSize = 48;
  int stagedTile = 48;  // the staged photos' tiles
};

struct ReplyThreadPage {
  QWidget* body = nullptr;  // at most 760 wide; the caller centres it
  QVBoxLayout* headerHost = nullptr;
  QWidget* stripHost = nullptr;
  QVBoxLayout* stripLayout = nullptr;
  QWidget* composer = nullptr;
  QToolButton* photoBtn = nullptr;
  ReplyBox* reply = nullptr;
  QToolButton* sendBtn = nullptr;
};

// Builds the frame inside `owner` around `list` (the thread, made by the caller with
// `body` as its parent through `makeList`). The buttons are connected by the caller.
ReplyThreadPage buildReplyThreadPage(QWidget* owner, const ReplyThreadLook& look,
                                     const std::function<QListView*(QWidget* body)>& makeList);
// The frame in `owner` around a complaint's painted thread, which `view` receives.
ReplyThreadPage newComplaintThreadPage(ProviderContainer& container, QWidget* owner, const ReplyThreadLook& look,
                                       const QString& objectName, ComplaintThreadView& view);

// The colours of the reply bar and the staged strip, the attach button's icon and tip,
// the reply's placeholder and the send button's fill (muted while `busy`); called from
// the page's render.
void paintReplyThreadBar(const ReplyThreadPage& page, const ReplyThreadLook& look, const QirvaneTheme& t,
                         const Strings& s, bool busy);

// The complaint's row and its live updates (oldest first), read off the UI thread.
struct ComplaintThreadWatches {
  std::shared_ptr<BackgroundWatch<std::optional<db::Complaint>>> row;
  std::shared_ptr<BackgroundWatch<QList<db::ComplaintUpdate>>> updates;
};
ComplaintThreadWatches watchComplaintThread(AppDb& db, const QString& complaintId);

// Keeps `store` on the updates and calls `changed` on each list; when the thread grew
// the list scrolls to its end once the new rows are laid out.
void followComplaintUpdates(const ComplaintThreadWatches& watches, QWidget* owner, QListView* list,
                            QList<db::ComplaintUpdate>* store, std::function<void()> changed);

// A page of one complaint's thread, the shop's or the customer's: the complaint and its
// updates read off the UI thread, up to six staged photos, and a reply written with
// them in one update; a failed write keeps the reply and the photos for another try.
// A reply or a photo asked for after the complaint went writes and stages nothing: the
// page turns to its gone body, keeping the reply and the photos.
// Each page lays itself out, draws its own header and says who may reply and attach.
class ComplaintThreadScreen : public Screen {
  Q_OBJECT
 public:
  static constexpr int kMaxPhotos = 6;

  bool loaded() const { return loaded_; }
  QString messageText() const;
  const QList<ComplaintThreadItem>& thread() const;
  const QStringList& staged() const { return staged_; }
  bool busy() const { return busy_; }
  void addStagedPhoto(const QString& key);
  void removeStaged(const QString& key);
  void attach();
  void send();

  ReplyBox* replyField() const { return page_.reply; }
  QToolButton* photoButton() const { return page_.photoBtn; }
  QToolButton* sendButton() const { return page_.sendBtn; }
  QWidget* header() const { return header_; }

 protected:
  ComplaintThreadScreen(ProviderContainer& container, QString id, const ReplyThreadLook& look, QWidget* parent);
  virtual bool mayReply() const = 0;
  virtual bool mayAttach() const = 0;
  // The complaint's row came (complaint_ and loaded_ are set); by default a render.
  virtual void rowArrived();
  // After a reply was written.
  virtual void replied() {}

  // Starts reading the complaint and its thread; false without an account database.
  bool startReading();
  // The complaint as stored now, read by its key: true while it is live. A complaint that
  // went (deleted here or on another device, or removed for good) is taken as the watch
  // would bring it, so the page turns at once to what it shows for a gone complaint.
  bool stillLive();
  // A new header card when `key` differs from the one shown: its layout, else none.
  QVBoxLayout* beginHeader(const QString& key, int radius, int margin);
  // The complaint's own photos in the card, after a gap.
  void addHeaderPhotos(QVBoxLayout* card, int gap);
  void endHeader();
  void showThread(const QList<ComplaintThreadItem>& rows);
  void rebuildStrip();

  QPointer<ProviderContainer> container_;
  QString id_;
  ReplyThreadLook look_;
  std::optional<db::Complaint> complaint_;
  bool loaded_ = false;
  QList<db::ComplaintUpdate> updates_;
  QStringList staged_;
  bool busy_ = false;
  QString headerKey_;
  ComplaintThreadWatches watches_;

  WalletAppBar* bar_;
  QLabel* message_;
  QWidget* body_;
  QWidget* header_ = nullptr;
  ReplyThreadPage page_;
  QListView* list_;
  WatchedListModel<ComplaintThreadItem>* model_;

 private:
  void takeRow(const std::optional<db::Complaint>& row);
  static QCoro::Task<> attachTask(QPointer<ComplaintThreadScreen> self);
};

}  // namespace qirvane
