#pragma once
// The frame of a page that reads one complaint's thread and answers it: a host for the
// header card, the painted thread, a strip of staged photos and the reply bar (attach,
// text, send). The pages differ in spacing and sizes, which the look carries, and each
// draws its own header, reply field and send button.
#include <QList>
#include <QMargins>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "core/db/background_watch.h"
#include "db/tables/complaint_updates.h"
#include "db/tables/complaints.h"

class QLineEdit;
class QListView;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace qirvane {

class AppDb;
struct QirvaneTheme;
class Strings;

struct ReplyThreadLook {
  QString prefix;  // object names: <prefix>Staged, <prefix>Composer, <prefix>Attach, <prefix>Reply, <prefix>Send
  QMargins header;
  QMargins thread;
  QMargins strip;
  QMargins composer;
  int composerSpacing = 6;
  int replyHeight = 46;
  int sendSize = 48;
};

struct ReplyThreadPage {
  QWidget* body = nullptr;  // at most 760 wide; the caller centres it
  QVBoxLayout* headerHost = nullptr;
  QWidget* stripHost = nullptr;
  QVBoxLayout* stripLayout = nullptr;
  QWidget* composer = nullptr;
  QToolButton* photoBtn = nullptr;
  QLineEdit* reply = nullptr;
  QToolButton* sendBtn = nullptr;
};

// Builds the frame inside `owner` around `list` (the thread, made by the caller with
// `body` as its parent through `makeList`). The buttons are connected by the caller.
ReplyThreadPage buildReplyThreadPage(QWidget* owner, const ReplyThreadLook& look,
                                     const std::function<QListView*(QWidget* body)>& makeList);

// The colours of the reply bar and the staged strip, and the attach button's icon and
// tip; called from the page's render.
void paintReplyThreadBar(const ReplyThreadPage& page, const ReplyThreadLook& look, const QirvaneTheme& t,
                         const Strings& s);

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

}  // namespace qirvane
