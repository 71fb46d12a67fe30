/*
 * Assembles the widgets of a complaint thread page, colours its reply bar and feeds it from the
 * database. The builder names the parts from the look's prefix and the painter's style sheets
 * select them by those names, so both must get the same look. Two background queries follow one
 * complaint; each new list of updates is copied into the caller's store before the caller is told.
 */
#include "features/common/reply_thread_page.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/l10n/strings.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"

namespace qirvane {

ReplyThreadPage buildReplyThreadPage(QWidget* owner, const ReplyThreadLook& look,
                                     const std::function<QListView*(QWidget* body)>& makeList) {
  ReplyThreadPage p;
  p.body = new QWidget(owner);
  p.body->setMaximumWidth(760);
  auto* hostW = new QWidget(p.body);
  p.headerHost = new QVBoxLayout(hostW);
  p.headerHost->setContentsMargins(look.header);

  QListView* list = makeList(p.body);

  p.stripHost = new QWidget(p.body);
  p.stripHost->setObjectName(look.prefix + QStringLiteral("Staged"));
  p.stripLayout = new QVBoxLayout(p.stripHost);
  p.stripLayout->setContentsMargins(look.strip);

  p.composer = new QWidget(p.body);
  p.composer->setObjectName(look.prefix + QStringLiteral("Composer"));
  auto* cl = new QHBoxLayout(p.composer);
  cl->setContentsMargins(look.composer);
  cl->setSpacing(look.composerSpacing);
  p.photoBtn = new QToolButton(p.composer);
  p.photoBtn->setObjectName(look.prefix + QStringLiteral("Attach"));
  p.photoBtn->setAutoRaise(true);
  p.photoBtn->setFixedSize(44, 44);
  p.photoBtn->setCursor(Qt::PointingHandCursor);
  p.reply = new QLineEdit(p.composer);
  p.reply->setObjectName(look.prefix + QStringLiteral("Reply"));
  p.reply->setMinimumHeight(look.replyHeight);
  p.sendBtn = new QToolButton(p.composer);
  p.sendBtn->setObjectName(look.prefix + QStringLiteral("Send"));
  p.sendBtn->setFixedSize(look.sendSize, look.sendSize);
  p.sendBtn->setCursor(Qt::PointingHandCursor);
  // The three heights differ (44, 46 and 48 by default), so they share a bottom line. The
  // alignment is vertical only, which lets the field still fill the width its stretch gives it.
  cl->addWidget(p.photoBtn, 0, Qt::AlignBottom);
  cl->addWidget(p.reply, 1, Qt::AlignBottom);
  cl->addWidget(p.sendBtn, 0, Qt::AlignBottom);

  auto* bl = new QVBoxLayout(p.body);
  bl->setContentsMargins(0, 0, 0, 0);
  bl->setSpacing(0);
  bl->addWidget(hostW);
  // Adding the list to this layout moves it from the body into threadHost, so look.thread is a
  // margin around the list alone. The stretch of 1 gives the thread all the spare height.
  auto* threadHost = new QWidget(p.body);
  auto* th = new QVBoxLayout(threadHost);
  th->setContentsMargins(look.thread);
  th->addWidget(list);
  bl->addWidget(threadHost, 1);
  bl->addWidget(p.stripHost);
  bl->addWidget(p.composer);
  return p;
}

void paintReplyThreadBar(const ReplyThreadPage& page, const ReplyThreadLook& look, const QirvaneTheme& t,
                         const Strings& s) {
  page.composer->setAttribute(Qt::WA_StyledBackground);
  // The selectors name one widget each, so the background and border do not spread to the field
  // and buttons inside it.
  page.composer->setStyleSheet(QStringLiteral("#%1Composer { background: %2; border-top: 1px solid %3; }")
                                   .arg(look.prefix, t.sky.card.name(), t.sky.line.name()));
  page.stripHost->setAttribute(Qt::WA_StyledBackground);
  page.stripHost->setStyleSheet(QStringLiteral("#%1Staged { background: %2; }").arg(look.prefix, t.sky.card.name()));
  page.photoBtn->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/add_photo_alternate"), 24, t.sky.muted)));
  page.photoBtn->setIconSize(QSize(24, 24));
  page.photoBtn->setToolTip(s[Txt::addPhotos]);
}

ComplaintThreadWatches watchComplaintThread(AppDb& db, const QString& complaintId) {
  // The queries carry their own copy of the id, since they run later, when the caller's string may
  // be gone.
  const QString cid = complaintId;
  ComplaintThreadWatches w;
  w.row = db.watchInBackground<std::optional<db::Complaint>>([cid](sqlite::Connection& c) {
    return query::queryOne<db::ComplaintsTable>(c, QStringLiteral("SELECT * FROM complaints WHERE id = ?"), cid);
  });
  // The id settles the order of updates with the same created_at, so repeated reads list them
  // alike.
  w.updates = db.watchInBackground<QList<db::ComplaintUpdate>>([cid](sqlite::Connection& c) {
    return query::queryList<db::ComplaintUpdatesTable>(
        c, QStringLiteral("SELECT * FROM complaint_updates WHERE complaint_id = ? AND deleted_at IS NULL "
                          "ORDER BY created_at ASC, id ASC"),
        cid);
  });
  return w;
}

// The listener holds list and store as plain pointers, so both must stay valid for as long as it
// can be called.
void followComplaintUpdates(const ComplaintThreadWatches& watches, QWidget* owner, QListView* list,
                            QList<db::ComplaintUpdate>* store, std::function<void()> changed) {
  watches.updates->listen(owner, [list, store, changed = std::move(changed)](const QList<db::ComplaintUpdate>& rows) {
    // Compared before the store is overwritten. Going from 2 rows to 3 scrolls to the end, as does
    // the first filling of an empty store; an edit that leaves the count alone keeps the reader's
    // place.
    const bool grew = rows.size() > store->size();
    *store = rows;
    changed();
    if (grew) QMetaObject::invokeMethod(list, [list] { list->scrollToBottom(); }, Qt::QueuedConnection);
  });
}

}  // namespace qirvane
