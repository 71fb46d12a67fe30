/*
 * Builds the page that reads one complaint and answers it, and runs its loading, photo staging and
 * sending. The constructor lays out the frame, then startReading opens two watches that fill
 * complaint_ and updates_ and schedule a render. Clicks and submits end in attach or send, which
 * share staged_ and busy_: while busy_ is set, both return at once and staged photos cannot be
 * removed. Both also deal with a complaint that went before its watch reported it, through
 * stillLive. A header is drawn by beginHeader, optionally addHeaderPhotos, then endHeader, in that
 * order.
 */
#include "features/common/comms/reply_thread_page.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QTextDocument>
#include <QListView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/l10n/language_notifier.h"
#include "core/l10n/strings.h"
#include "core/providers/shared_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/repo_base.h"
#include "core/repos/social_repos.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/comms/complaint_pieces.h"
#include "features/common/kit/user_write.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

namespace {
// Cuts from the whole title kept in the property, not from the label's text, which may be cut
// already and could not grow back when the label widens. The text is set only when the cut
// differs, and a title that fits has no tooltip.
void fitBarTitle(QLabel* label) {
  const QString full = label->property("fullTitle").toString();
  const QString shown = label->fontMetrics().elidedText(full, Qt::ElideRight, std::max(0, label->width()));
  if (label->text() != shown) label->setText(shown);
  label->setToolTip(shown == full ? QString() : full);
}

// Cuts the title again when its label is resized.
class BarTitleFitter : public QObject {
 public:
  // The fitter is the label's child, so it goes with the label it points to.
  explicit BarTitleFitter(QLabel* label) : QObject(label), label_(label) { label->installEventFilter(this); }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == label_ && e->type() == QEvent::Resize) fitBarTitle(label_);
    // False lets the label handle the resize itself as well.
    return false;
  }

 private:
  QLabel* label_;
};
}  // namespace

void setOneLineBarTitle(WalletAppBar* bar, const QString& title) {
  bar->setTitle(title);
  auto* label = bar->findChild<QLabel*>(QStringLiteral("walletTitle"));
  if (!label) return;
  label->setProperty("fullTitle", title);
  if (!label->findChild<BarTitleFitter*>()) {
    // With the width hint ignored and no minimum, a long title cannot widen the bar, and the cut
    // text does not feed back into the width it was cut to.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setMinimumWidth(0);
    new BarTitleFitter(label);
  }
  // A new title may come without a resize, so it is cut here too.
  fitBarTitle(label);
}

// The property is set by setOneLineBarTitle; where the label exists but that has not run, the
// answer is empty.
QString fullBarTitle(const WalletAppBar* bar) {
  const auto* label = bar->findChild<QLabel*>(QStringLiteral("walletTitle"));
  return label ? label->property("fullTitle").toString() : bar->title();
}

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
  p.reply = new ReplyBox(look.replyHeight, p.composer);
  p.reply->setObjectName(look.prefix + QStringLiteral("Reply"));
  p.sendBtn = new QToolButton(p.composer);
  p.sendBtn->setObjectName(look.prefix + QStringLiteral("Send"));
  p.sendBtn->setFixedSize(look.sendSize, look.sendSize);
  p.sendBtn->setCursor(Qt::PointingHandCursor);
  // Bottom alignment keeps both buttons on the lower edge when the reply field is taller than they
  // are.
  cl->addWidget(p.photoBtn, 0, Qt::AlignBottom);
  cl->addWidget(p.reply, 1, Qt::AlignBottom);
  cl->addWidget(p.sendBtn, 0, Qt::AlignBottom);

  auto* bl = new QVBoxLayout(p.body);
  bl->setContentsMargins(0, 0, 0, 0);
  bl->setSpacing(0);
  bl->addWidget(hostW);
  auto* threadHost = new QWidget(p.body);
  auto* th = new QVBoxLayout(threadHost);
  th->setContentsMargins(look.thread);
  th->addWidget(list);
  // The thread takes the spare height; the header, strip and composer keep their own.
  bl->addWidget(threadHost, 1);
  bl->addWidget(p.stripHost);
  bl->addWidget(p.composer);
  return p;
}

// The callback runs inside buildReplyThreadPage, so `view` is filled by the time this returns. The
// list's parent is the body, while the model belongs to `owner`.
ReplyThreadPage newComplaintThreadPage(ProviderContainer& container, QWidget* owner, const ReplyThreadLook& look,
                                       const QString& objectName, ComplaintThreadView& view) {
  return buildReplyThreadPage(owner, look, [&](QWidget* body) {
    view = newComplaintThreadView(container, body, owner, objectName);
    return view.list;
  });
}

void paintReplyThreadBar(const ReplyThreadPage& page, const ReplyThreadLook& look, const QirvaneTheme& t,
                         const Strings& s, bool busy) {
  page.composer->setAttribute(Qt::WA_StyledBackground);
  // The object name in the selector keeps the background and border off the child widgets.
  page.composer->setStyleSheet(QStringLiteral("#%1Composer { background: %2; border-top: 1px solid %3; }")
                                   .arg(look.prefix, t.sky.card.name(), t.sky.line.name()));
  page.stripHost->setAttribute(Qt::WA_StyledBackground);
  page.stripHost->setStyleSheet(QStringLiteral("#%1Staged { background: %2; }").arg(look.prefix, t.sky.card.name()));
  page.photoBtn->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/add_photo_alternate"), 24, t.sky.muted)));
  page.photoBtn->setIconSize(QSize(24, 24));
  page.photoBtn->setToolTip(s[Txt::addPhotos]);
  page.reply->setPlaceholderText(s[Txt::writeAReply]);
  page.sendBtn->setEnabled(!busy);
  // The radius is half the button's side, which makes it round: a sendSize of 48 gives 24.
  page.sendBtn->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: %2px; }")
                                  .arg(busy ? t.sky.selected.name() : t.sky.primary.name())
                                  .arg(look.sendSize / 2));
}

// The id is copied into both queries because they run later, on another thread. The two watches
// are independent, so the page must cope with updates that arrive before the row.
ComplaintThreadWatches watchComplaintThread(AppDb& db, const QString& complaintId) {
  const QString cid = complaintId;
  ComplaintThreadWatches w;
  w.row = db.watchInBackground<std::optional<db::Complaint>>([cid](sqlite::Connection& c) {
    // Deleted rows are not filtered out here: a complaint marked deleted arrives with its
    // deletedAt set, one removed for good arrives as none.
    return query::queryOne<db::ComplaintsTable>(c, QStringLiteral("SELECT * FROM complaints WHERE id = ?"), cid);
  });
  w.updates = db.watchInBackground<QList<db::ComplaintUpdate>>([cid](sqlite::Connection& c) {
    // The id settles the order of updates with the same creation time, so rows do not swap places
    // between reads.
    return query::queryList<db::ComplaintUpdatesTable>(
        c, QStringLiteral("SELECT * FROM complaint_updates WHERE complaint_id = ? AND deleted_at IS NULL "
                          "ORDER BY created_at ASC, id ASC"),
        cid);
  });
  return w;
}

// `store` is written on each delivery, so it must live as long as `owner` listens; the screen
// passes its own member.
void followComplaintUpdates(const ComplaintThreadWatches& watches, QWidget* owner, QListView* list,
                            QList<db::ComplaintUpdate>* store, std::function<void()> changed) {
  watches.updates->listen(owner, [list, store, changed = std::move(changed)](const QList<db::ComplaintUpdate>& rows) {
    // Compared before the store is overwritten. Going from 0 to 5 rows scrolls to the end, while
    // an edit or a removal leaves the reader's place alone.
    const bool grew = rows.size() > store->size();
    *store = rows;
    changed();
    // Queued because `changed` may just schedule the render that brings the new rows; the call is
    // dropped if the list is destroyed first.
    if (grew) QMetaObject::invokeMethod(list, [list] { list->scrollToBottom(); }, Qt::QueuedConnection);
  });
}

// ---- The page ----------------------------------------------------------------------

ComplaintThreadScreen::ComplaintThreadScreen(ProviderContainer& container, QString id, const ReplyThreadLook& look,
                                             QWidget* parent)
    : Screen(parent), container_(&container), id_(std::move(id)), look_(look) {
  paintCanvas(this);
  bar_ = new WalletAppBar(this);
  message_ = new QLabel(this);
  message_->setObjectName(look.prefix + QStringLiteral("Message"));
  message_->setAlignment(Qt::AlignCenter);
  message_->setWordWrap(true);

  ComplaintThreadView thread{};
  page_ = newComplaintThreadPage(container, this, look, look.prefix + QStringLiteral("Thread"), thread);
  list_ = thread.list;
  model_ = thread.model;
  body_ = page_.body;
  connect(page_.photoBtn, &QToolButton::clicked, this, &ComplaintThreadScreen::attach);
  connect(page_.reply, &ReplyBox::submitted, this, &ComplaintThreadScreen::send);
  connect(page_.sendBtn, &QToolButton::clicked, this, &ComplaintThreadScreen::send);
  container.listen(stringsProvider, this, [this](AppStrings&) {
    // Clearing the key makes the next beginHeader build a new card, in the new language, even when
    // the page passes the same key.
    headerKey_.clear();
    scheduleRender();
  });
}

// Called apart from the constructor. Without a database loaded_ stays false and complaint_ stays
// empty, so send returns early.
bool ComplaintThreadScreen::startReading() {
  AppDb* dbp = container_ ? commsDb(*container_) : nullptr;
  if (!dbp) {
    page_.stripHost->hide();
    scheduleRender();
    return false;
  }
  watches_ = watchComplaintThread(*dbp, id_);
  watches_.row->listen(this, [this](const std::optional<db::Complaint>& row) { takeRow(row); });
  followComplaintUpdates(watches_, this, list_, &updates_, [this] { scheduleRender(); });
  rebuildStrip();
  scheduleRender();
  return true;
}

// An empty row also counts as loaded, which tells a complaint that is gone from one still being
// read. The key is cleared because the row may have changed in something the key does not cover.
void ComplaintThreadScreen::takeRow(const std::optional<db::Complaint>& row) {
  complaint_ = row;
  loaded_ = true;
  headerKey_.clear();
  rowArrived();
}

bool ComplaintThreadScreen::stillLive() {
  AppDb* dbp = container_ ? commsDb(*container_) : nullptr;
  if (!dbp) return false;
  // Read directly, since the watch may not have delivered the latest change yet.
  const std::optional<db::Complaint> row = query::queryOne<db::ComplaintsTable>(
      dbp->connection(), QStringLiteral("SELECT * FROM complaints WHERE id = ? LIMIT 1"), id_);
  if (row && !row->deletedAt()) return true;
  takeRow(row);
  return false;
}

void ComplaintThreadScreen::rowArrived() { scheduleRender(); }

// Asks whether the message would show if the screen did, so it also answers while the screen
// itself is hidden.
QString ComplaintThreadScreen::messageText() const { return message_->isVisibleTo(this) ? message_->text() : QString(); }

const QList<ComplaintThreadItem>& ComplaintThreadScreen::thread() const { return model_->rows(); }

// None means the shown card still fits and the caller has nothing to build. After a layout is
// returned, endHeader must follow, as the new card has no parent until then.
QVBoxLayout* ComplaintThreadScreen::beginHeader(const QString& key, int radius, int margin) {
  if (header_ && key == headerKey_) return nullptr;
  headerKey_ = key;
  if (header_) {
    // Deletion waits for the event loop, so the old card is hidden now to keep it from showing
    // beside the new one.
    header_->hide();
    header_->deleteLater();
  }
  const QirvaneTheme& t = ThemeController::instance().theme();
  const QString name = look_.prefix + QStringLiteral("Header");
  header_ = new QWidget;
  header_->setObjectName(name);
  header_->setAttribute(Qt::WA_StyledBackground);
  header_->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
                             .arg(name, t.sky.card.name(), t.sky.line.name())
                             .arg(radius));
  auto* l = new QVBoxLayout(header_);
  l->setContentsMargins(margin, margin, margin, margin);
  l->setSpacing(0);
  return l;
}

// Needs complaint_ to be set and a card begun, since the strip becomes the card's child. Without
// photos no gap is added either.
void ComplaintThreadScreen::addHeaderPhotos(QVBoxLayout* card, int gap) {
  const QStringList photos = decodeImageKeys(complaint_->imagesJson());
  if (photos.isEmpty() || !container_) return;
  card->addSpacing(gap);
  card->addWidget(new ComplaintPhotoStrip(*container_, photos, {}, 64, header_));
}

void ComplaintThreadScreen::endHeader() { page_.headerHost->addWidget(header_); }

void ComplaintThreadScreen::showThread(const QList<ComplaintThreadItem>& rows) {
  model_->setRows(rows);
  list_->viewport()->update();
}

void ComplaintThreadScreen::rebuildStrip() {
  if (!container_) return;
  QPointer<ComplaintThreadScreen> self = this;
  // The tiles' callback holds a guarded pointer, so a call after the page is gone does nothing.
  refillComplaintPhotos(page_.stripLayout, page_.stripHost, *container_, staged_, busy_, [self](const QString& key) {
    if (self) self->removeStaged(key);
  }, look_.stagedTile);
  page_.stripHost->setVisible(!staged_.isEmpty());
}

void ComplaintThreadScreen::addStagedPhoto(const QString& key) {
  // The limit is checked again because picking takes time: with five staged and two picks open,
  // the first makes six and the second is dropped.
  if (key.isEmpty() || staged_.size() >= kMaxPhotos) return;
  staged_.append(key);
  rebuildStrip();
}

void ComplaintThreadScreen::removeStaged(const QString& key) {
  if (busy_) return;
  staged_.removeAll(key);
  rebuildStrip();
}

void ComplaintThreadScreen::attach() {
  // At six staged photos the button stays and does nothing.
  if (busy_ || staged_.size() >= kMaxPhotos || !mayAttach()) return;
  // A complaint that went before its page heard of it takes no photo: the page turns.
  if (!stillLive()) return;
  spawn(attachTask(this), this, QStringLiteral("complaint reply photo"));
}

// Static with a guarded pointer because the page may close while the photo is being picked; `self`
// is therefore tested again after the wait. No key means nothing to stage.
QCoro::Task<> ComplaintThreadScreen::attachTask(QPointer<ComplaintThreadScreen> self) {
  if (!self || !self->container_ || !self->complaint_) co_return;
  const std::optional<QString> key =
      co_await stageComplaintPhoto(self, *self->container_, self->complaint_->businessId());
  if (!self || !key) co_return;
  self->addStagedPhoto(*key);
}

// Photos alone are enough: blank text with two photos is stored as an update with no text and two
// keys.
void ComplaintThreadScreen::send() {
  if (busy_ || !container_ || !complaint_ || !mayReply()) return;
  const QString text = page_.reply->text().trimmed();
  if (text.isEmpty() && staged_.isEmpty()) return;
  busy_ = true;
  rebuildStrip();
  // Rendered at once, as a scheduled render could come only after the write. busy_ is already set,
  // so a second submit returns at the top.
  renderNow();
  QPointer<ComplaintThreadScreen> self = this;
  // A reply that cannot be stored shows the error snack; the reply and its photos stay
  // for another try.
  bool went = false;
  const bool written = runUserWrite(
      this,
      [&] {
        // Caught inside the write, so runUserWrite does not take it for a failure and show the
        // error snack.
        try {
          (void)container_->read(complaintRepoProvider)
              .addUpdate(complaintActor(), text.isEmpty() ? std::nullopt : std::optional<QString>(text), *complaint_,
                         QStringList(staged_));
        } catch (const RowGone&) {
          went = true;  // deleted here or on another device before the page heard of it
        }
      },
      QStringLiteral("complaint reply"));
  if (!self) return;
  // Tested before `written`, which may be true here because the exception was swallowed; otherwise
  // the reply would be cleared unsaved.
  if (went) {
    // Nothing was written: the page turns to what it shows for a gone complaint, and
    // the reply and its photos stay.
    busy_ = false;
    stillLive();
    rebuildStrip();
    scheduleRender();
    return;
  }
  if (written) {
    // Runs while the text and photos are still in place and busy_ is still set.
    replied();
    page_.reply->clear();
    staged_.clear();
  }
  // Lowered before the strip is rebuilt, because the tiles are made from its value.
  busy_ = false;
  rebuildStrip();
  scheduleRender();
}

}  // namespace qirvane
