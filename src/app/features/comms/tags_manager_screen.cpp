/*
 * Lists the customer groups of one business, as rows when narrow and as tiles when wide, and lets
 * the user open, message, add, rename or delete them. Two database watches fill tags_ and counts_,
 * and each result schedules render(), which sets up the fixed widgets and then has rebuild() make
 * new cards. A card passes its group's id back to the screen, and the screen checks the permission
 * again before it messages, adds, renames or deletes. The add, rename and delete tasks ask the
 * user, write through the repo and then request a sync. They never touch tags_ or counts_, which
 * change only in the watch callbacks.
 */
#include "features/comms/tags_manager_screen.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/db/queries/social_queries.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/route_table.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/repo_base.h"
#include "core/sync/request_sync.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/fit_text.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "features/common/khata/khata_sheets.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

// Counts live membership rows per group. Soft-deleted rows are skipped, so a live and a deleted
// row for A plus a deleted one for B give {A: 1}. B has no entry at all, and callers must read a
// missing key as 0.
QHash<QString, int> tagMemberCounts(const QList<db::PartyTag>& rows) {
  QHash<QString, int> out;
  for (const auto& r : rows)
    if (!r.deletedAt()) ++out[r.tagId()];
  return out;
}

namespace {

// A group as a card (narrow) or a tile (wide); a tap opens it.
class TagCard : public QFrame {
 public:
  // The name, count and permissions are fixed at construction and a card is never updated in
  // place. A change shows only once rebuild() has replaced the card.
  TagCard(TagsManagerScreen* screen, const db::Tag& tag, int count, bool tile, bool send, bool manage, QWidget* parent)
      : QFrame(parent), screen_(screen), id_(tag.id()) {
    const SkyTokens& t = sky();
    const Strings& s = currentStrings();
    setObjectName(QStringLiteral("tagCard-") + tag.id());
    setCursor(Qt::PointingHandCursor);
    // The rule names this one card by its object name. A plain QFrame rule would also match the
    // labels inside, since QLabel derives from QFrame, and give each its own border.
    setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 16px; }")
                      .arg(objectName(), t.card.name(), t.line.name()));
    auto* icon = new QLabel(this);
    icon->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/groups"), 26, t.primary, devicePixelRatioF()));
    auto* name = new QLabel(this);
    name->setObjectName(QStringLiteral("tagName"));
    name->setFont(walletFont(15, 700));
    name->setMinimumWidth(40);
    // One line of the card's own width, a long name ending in an ellipsis.
    new ElideLabelText(name, tag.name());
    auto* sub = new QLabel(QString::number(count) + QLatin1Char(' ') + s[Txt::customers].toLower(), this);
    sub->setObjectName(QStringLiteral("tagCount"));
    sub->setFont(walletFont(12.5));
    commsMuted(sub);
    // The button callbacks go through a guarded pointer and their own copy of the id, so they hold
    // no reference to the tag passed in, which a later watch result replaces.
    QPointer<TagsManagerScreen> self(screen);
    const QString id = id_;
    QToolButton* menu = nullptr;
    // A tile has its own send button, so its menu is worth showing only to someone who can manage
    // groups. A row has no such button and needs the menu for either right. openMenu() makes the
    // same split through wide(), so the two must change together.
    if (tile ? manage : (manage || send)) {
      menu = new QToolButton(this);
      menu->setObjectName(QStringLiteral("tagMenu"));
      menu->setAutoRaise(true);
      menu->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/more_vert"), 20, t.muted, devicePixelRatioF())));
      connect(menu, &QToolButton::clicked, this, [self, id] {
        if (self) self->openMenu(id);
      });
    }
    if (tile) {
      setFixedHeight(132);
      setMaximumWidth(380);
      auto* l = new QVBoxLayout(this);
      l->setContentsMargins(14, 12, 8, 12);
      auto* top = new QHBoxLayout;
      top->addWidget(icon);
      top->addStretch(1);
      if (send) {
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("tagSend"));
        b->setAutoRaise(true);
        b->setToolTip(s[Txt::sendMessage]);
        b->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/send"), 20, t.primary, devicePixelRatioF())));
        connect(b, &QToolButton::clicked, this, [self, id] {
          if (self) self->messageGroup(id);
        });
        top->addWidget(b);
      }
      if (menu) top->addWidget(menu);
      l->addLayout(top);
      l->addStretch(1);
      l->addWidget(name);
      l->addWidget(sub);
    } else {
      setMinimumHeight(72);
      auto* l = new QHBoxLayout(this);
      l->setContentsMargins(14, 10, 8, 10);
      l->setSpacing(12);
      l->addWidget(icon);
      auto* col = new QVBoxLayout;
      col->setSpacing(2);
      col->addWidget(name);
      col->addWidget(sub);
      l->addLayout(col, 1);
      if (menu) l->addWidget(menu);
      auto* chevron = new QLabel(this);
      chevron->setPixmap(IconRegistry::pixmap(QStringLiteral("round/chevron_right"), 22, t.muted, devicePixelRatioF()));
      l->addWidget(chevron);
    }
  }

 protected:
  // A release outside the card does not count as a tap, so a press can be cancelled by dragging
  // off. The tool buttons handle their own clicks, so the menu and send buttons do not also open
  // the group.
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (screen_ && rect().contains(e->position().toPoint())) screen_->openGroup(id_);
  }

 private:
  QPointer<TagsManagerScreen> screen_;
  QString id_;
};

}  // namespace

// The active business is read once, here, and both watches are bound to it for the life of the
// screen.
TagsManagerScreen::TagsManagerScreen(ProviderContainer& container, QWidget* parent)
    : Screen(parent), container_(&container), biz_(container.read(activeBusinessIdProvider).value()) {
  setObjectName(QStringLiteral("TagsManagerScreen"));
  page_ = buildCommsPage(this, QStringLiteral("tags"));

  auto* host = new QWidget(this);
  auto* grid = new QGridLayout(host);
  grid->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea(host);
  scroll_->setObjectName(QStringLiteral("tagsScroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->viewport()->setAutoFillBackground(false);
  // The scroll area, the empty state and the add button's strip all share cell (0, 0). Siblings
  // created later are drawn on top, so the strip must stay the last of the three to float over the
  // others.
  grid->addWidget(scroll_, 0, 0);

  empty_ = new QWidget(host);
  empty_->setObjectName(QStringLiteral("tagsEmpty"));
  empty_->setMaximumWidth(420);
  auto* el = new QVBoxLayout(empty_);
  el->setContentsMargins(24, 24, 24, 24);
  el->setSpacing(10);
  // With 1 part of stretch above and 2 below, the block sits above the middle: 300 spare pixels
  // split into 100 over it and 200 under it.
  el->addStretch(1);
  emptyIcon_ = new QLabel(empty_);
  emptyIcon_->setAlignment(Qt::AlignCenter);
  el->addWidget(emptyIcon_);
  emptyTitle_ = new QLabel(empty_);
  emptyTitle_->setFont(walletFont(17, 700));
  emptyTitle_->setAlignment(Qt::AlignCenter);
  el->addWidget(emptyTitle_);
  emptyBody_ = new QLabel(empty_);
  emptyBody_->setWordWrap(true);
  emptyBody_->setAlignment(Qt::AlignCenter);
  emptyBody_->setFont(walletFont(13.5));
  el->addWidget(emptyBody_);
  emptyAdd_ = new QPushButton(empty_);
  emptyAdd_->setObjectName(QStringLiteral("tagsEmptyAdd"));
  connect(emptyAdd_, &QPushButton::clicked, this, &TagsManagerScreen::addGroup);
  el->addSpacing(8);
  el->addWidget(emptyAdd_);
  el->addStretch(2);
  grid->addWidget(empty_, 0, 0, Qt::AlignHCenter);

  add_ = new QPushButton(host);
  add_->setObjectName(QStringLiteral("tagsAdd"));
  connect(add_, &QPushButton::clicked, this, &TagsManagerScreen::addGroup);
  auto* fab = new QWidget(host);
  auto* fl = new QHBoxLayout(fab);
  fl->setContentsMargins(16, 0, 16, 16);
  fl->addStretch(1);
  fl->addWidget(add_);
  grid->addWidget(fab, 0, 0, Qt::AlignBottom);
  fab->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  page_.layout->addWidget(host, 1);

  commsRedrawOn(this, container, {QStringLiteral("manage_tags"), QStringLiteral("chat_customers")});
  // Without an active business nothing is watched and loaded_ stays false, so render() shows
  // neither the list nor the empty state.
  if (biz_) {
    Phase4Queries q(container.read(dbProvider));
    tagWatch_ = q.watchTags(*biz_);
    tagWatch_->listen(this, [this](const QList<db::Tag>& tags) {
      tags_ = tags;
      // Tells a business with no groups from one whose groups have not been read yet; the empty
      // state waits for this.
      loaded_ = true;
      scheduleRender();
    });
    countWatch_ = q.watchPartyTags(*biz_);
    // The two watches may answer in either order. Until this one does, a card shows 0 customers,
    // because rebuild() reads a missing count as 0.
    countWatch_->listen(this, [this](const QList<db::PartyTag>& rows) {
      counts_ = tagMemberCounts(rows);
      scheduleRender();
    });
  }
  scheduleRender();
}

// The width plays no part here, so the send label is listed even where openMenu() leaves it out
// because tiles have their own button.
QStringList TagsManagerScreen::menuLabels() const {
  const Strings& s = currentStrings();
  QStringList out;
  if (commsPerm(container_, QStringLiteral("chat_customers")) && groupMessageAvailable(container_)) out << s[Txt::sendMessage];
  if (commsPerm(container_, QStringLiteral("manage_tags"))) out << s[Txt::rename] << s[Txt::deleteAction];
  return out;
}

// Returns a copy from the latest watch result, or nothing once the group has left it. Rename and
// delete then quietly do nothing, for example when the group vanished while its menu was open.
std::optional<db::Tag> TagsManagerScreen::tagOf(const QString& id) const {
  for (const auto& t : tags_)
    if (t.id() == id) return t;
  return std::nullopt;
}

void TagsManagerScreen::addGroup() {
  if (!commsPerm(container_, QStringLiteral("manage_tags"))) return;
  spawn(nameTask(this, std::nullopt), this, QStringLiteral("add group"));
}

void TagsManagerScreen::renameGroup(const QString& tagId) {
  const auto tag = tagOf(tagId);
  if (!tag || !commsPerm(container_, QStringLiteral("manage_tags"))) return;
  spawn(nameTask(this, tag), this, QStringLiteral("rename group"));
}

void TagsManagerScreen::deleteGroup(const QString& tagId) {
  const auto tag = tagOf(tagId);
  if (!tag || !commsPerm(container_, QStringLiteral("manage_tags"))) return;
  spawn(deleteTask(this, *tag), this, QStringLiteral("delete group"));
}

void TagsManagerScreen::messageGroup(const QString& tagId) {
  if (biz_ && commsPerm(container_, QStringLiteral("chat_customers"))) openGroupMessage(this, container_, *biz_, tagId);
}

void TagsManagerScreen::openGroup(const QString& tagId) { AppRouter::instance().pushLocation(QStringLiteral("/group/") + tagId); }

void TagsManagerScreen::openMenu(const QString& tagId) {
  const Strings& s = currentStrings();
  // The sheet's actions run later, when the screen may already be gone, so each checks this
  // pointer first.
  QPointer<TagsManagerScreen> self(this);
  QList<SheetAction> rows;
  // On tiles the send button stands on its own.
  if (!wide() && commsPerm(container_, QStringLiteral("chat_customers")) && groupMessageAvailable(container_))
    rows << SheetAction{QStringLiteral("outlined/chat_bubble"), s[Txt::sendMessage], std::nullopt, [self, tagId] {
      if (self) self->messageGroup(tagId);
    }, {}, false, QStringLiteral("tagMenuSend")};
  if (commsPerm(container_, QStringLiteral("manage_tags"))) {
    rows << SheetAction{QStringLiteral("round/edit"), s[Txt::rename], std::nullopt, [self, tagId] {
      if (self) self->renameGroup(tagId);
    }, {}, false, QStringLiteral("tagMenuRename")};
    rows << SheetAction{QStringLiteral("round/delete"), s[Txt::deleteAction], std::nullopt, [self, tagId] {
      if (self) self->deleteGroup(tagId);
    }, {}, true, QStringLiteral("tagMenuDelete")};
  }
  // With neither right there are no rows, and no empty sheet is opened.
  if (!rows.isEmpty()) spawn(showActionSheet(this, rows), this, QStringLiteral("group menu"));
}

// Serves both adding and renaming: without a tag it creates a group, with one it renames that
// group. It leaves the loop with a break only after a successful write; every other way out
// returns before the sync request.
QCoro::Task<> TagsManagerScreen::nameTask(QPointer<TagsManagerScreen> self, std::optional<db::Tag> tag) {
  if (!self) co_return;
  QString typed = tag ? tag->name() : QString();
  // A name the database refuses to store shows the error and is asked again as typed.
  for (;;) {
    const Strings& s = currentStrings();
    auto asked = askName(self, tag ? s[Txt::rename] : s[Txt::addGroup], s[Txt::pFullName], typed);
    const std::optional<QString> name = co_await asked;
    // The screen can be destroyed while the dialog is open, so self is tested before any member is
    // used. A dismissed dialog or a name of only spaces ends the task without a write.
    if (!self || !self->container_ || !name || name->trimmed().isEmpty() || !self->biz_) co_return;
    const std::optional<QString> user = currentUserId();
    if (!user) co_return;
    TagRepo& repo = self->container_->read(tagRepoProvider);
    const QString biz = *self->biz_;
    bool gone = false;  // the group was deleted meanwhile: said once, never asked again
    if (runUserWrite(self, [&] {
          try {
            if (tag) repo.rename(*tag, name->trimmed());
            else repo.create(biz, *user, name->trimmed());
          } catch (const RowGone&) {
            // The flag tells the loop which failure it was, while the rethrow still lets
            // runUserWrite handle it like any other.
            gone = true;
            throw;
          }
        }, tag ? QStringLiteral("rename group") : QStringLiteral("add group")))
      break;
    if (gone || !self) co_return;
    // Keeps the text untrimmed: " VIP " is written as "VIP", but if that fails the dialog reopens
    // with " VIP ".
    typed = *name;
  }
  requestSync(*self->container_, self);
}

// The tag is held by value, so it stays valid across the confirmation even if a watch result
// replaces tags_ meanwhile. A refused or failed delete returns before the sync request.
QCoro::Task<> TagsManagerScreen::deleteTask(QPointer<TagsManagerScreen> self, db::Tag tag) {
  if (!self) co_return;
  const Strings& s = currentStrings();
  auto asking = confirmDialog(self, tag.name(), s[Txt::deleteAction], s[Txt::deleteAction], QStringLiteral("Cancel"));
  const bool yes = co_await asking;
  if (!yes || !self || !self->container_) co_return;
  const std::optional<QString> user = currentUserId();
  if (!user) co_return;
  TagRepo& repo = self->container_->read(tagRepoProvider);
  if (!runUserWrite(self, [&] { repo.deleteGroup(tag, *user); }, QStringLiteral("delete group"))) co_return;
  requestSync(*self->container_, self);
}

void TagsManagerScreen::resizeEvent(QResizeEvent* e) {
  Screen::resizeEvent(e);
  // Only a switch between rows and tiles schedules a render. Before the first rebuild builtWide_
  // is empty, and the render scheduled by the constructor covers that case.
  if (builtWide_ && *builtWide_ != wide()) scheduleRender();
}

void TagsManagerScreen::rebuild() {
  if (!container_) return;
  const bool isWide = wide();
  builtWide_ = isWide;
  const bool send = commsPerm(container_, QStringLiteral("chat_customers")) && groupMessageAvailable(container_);
  const bool manage = commsPerm(container_, QStringLiteral("manage_tags"));
  auto* body = new QWidget;
  body->setMaximumWidth(isWide ? 1100 : 720);
  // Must be read before setWidget() below, which deletes the old body and its cards.
  const int at = scroll_->verticalScrollBar()->value();
  if (isWide) {
    auto* g = new QGridLayout(body);
    // The 88 at the bottom lets the last card scroll clear of the floating button, which is at
    // least 52 high with a 16 margin under it.
    g->setContentsMargins(16, 8, 16, 88);
    g->setSpacing(12);
    const int room = std::min(1100, width()) - 32;
    // Each tile takes up to 380 plus a 12 gap, and a remainder over 200 earns one more, narrower
    // column. At width 900 room is 868, and 880 / 392 gives 2 with 96 left, so 2 columns. At 1100
    // room is 1068, and 1080 leaves 296, so 3.
    const int cols = std::max(1, (room + 12) / (380 + 12) + ((room + 12) % 392 > 200 ? 1 : 0));
    // The gaps come off before the split: room 1068 in 3 columns gives (1068 - 24) / 3 = 348. With
    // room 868 in 2 columns the share would be 428, so the cap of 380 applies.
    const int cell = std::min(380, (room - (cols - 1) * 12) / cols);
    for (int i = 0; i < tags_.size(); ++i) {
      auto* card = new TagCard(this, tags_[i], counts_.value(tags_[i].id()), true, send, manage, body);
      card->setFixedWidth(cell);
      g->addWidget(card, i / cols, i % cols, Qt::AlignLeft | Qt::AlignTop);
    }
    // The first unused column and row take all spare space, which packs the tiles to the top left.
    // With 7 groups in 3 columns, rows 0 to 2 are filled and row 3 stretches.
    g->setColumnStretch(cols, 1);
    g->setRowStretch(int(tags_.size() + cols - 1) / cols, 1);
  } else {
    auto* l = new QVBoxLayout(body);
    l->setContentsMargins(16, 8, 16, 88);
    l->setSpacing(8);
    for (const auto& tag : tags_) l->addWidget(new TagCard(this, tag, counts_.value(tag.id()), false, send, manage, body));
    l->addStretch(1);
  }
  scroll_->setWidget(centredBody(scroll_, body));
  // The scroll bar clamps the value to its range, so an old offset past the end of a shorter list
  // is harmless.
  scroll_->verticalScrollBar()->setValue(at);
}

// Sets every text, colour and visibility again on each run, so a change of language, theme or
// permission needs no path of its own.
void TagsManagerScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  paintCanvas(this);
  page_.bar->retheme();
  page_.bar->setTitle(s[Txt::toolbarGroups]);
  const bool manage = commsPerm(container_, QStringLiteral("manage_tags"));
  // The floating "Add group" stays with the right, also over the empty state's own.
  add_->setVisible(manage);
  add_->setText(s[Txt::addGroup]);
  commsStyleButton(add_, true, QStringLiteral("round/add"));
  add_->setMinimumHeight(52);
  // Before the first read this is false, so the still empty list is shown instead of a brief "no
  // groups" message.
  const bool none = biz_ && loaded_ && tags_.isEmpty();
  empty_->setVisible(none);
  scroll_->setVisible(biz_ && !none);
  emptyIcon_->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/groups"), 64, t.muted, devicePixelRatioF()));
  emptyTitle_->setText(s[Txt::noGroupsYet]);
  emptyBody_->setText(QStringLiteral("Group customers to message or filter them together"));
  commsMuted(emptyBody_);
  emptyAdd_->setVisible(manage);
  emptyAdd_->setText(s[Txt::addGroup]);
  commsStyleButton(emptyAdd_, true, QStringLiteral("round/add"));
  emptyAdd_->setMinimumHeight(52);
  rebuild();
}

// The route match goes unused: the screen takes its business from activeBusinessIdProvider, not
// from the path.
void registerTagsManagerScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("TagsManagerScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* { return new TagsManagerScreen(c, parent); });
}

}  // namespace qirvane
