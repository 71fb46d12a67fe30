/*
 * Opens customer chats and sends one chat message to a single customer or to many. The messaging
 * button leads straight to the customer picker or, with the manage_tags right, to a choice between
 * that and the group sheet. The sheet gathers groups, text and a photo, passes them to
 * sendGroupMessage and closes with the number sent, which its opener then shows. Messages are
 * written in one database action before their pushes go out. Work that waits for the user holds
 * its widget in a QPointer and tests it again before using it.
 */
#include "features/comms/chat_messaging.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "features/common/kit/language_follow.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/social_queries.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/providers/shared_providers.h"
#include "core/db/tables/portal_rules.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/repo_base.h"
#include "core/repos/social_repos.h"
#include "core/responsive/app_sheet.h"
#include "core/responsive/master_detail_host.h"
#include "core/sync/request_sync.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/comms/comms_kit.h"
#include "features/common/comms/complaint_pieces.h"
#include "features/common/comms/reply_thread_page.h"
#include "features/comms/inbox_screen.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/people/party_picker.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/stored_image.h"
#include "features/common/kit/user_write.h"
#include "features/common/people/party_support.h"

namespace qirvane {

// Gives openDetailOr two ways to the same chat: a short route with the customer's id alone, and a
// fallback that pushes the full location built from both ids. The fallback captures that location
// by value, so it does not lean on the caller's strings.
void openChat(QWidget* from, const QString& businessId, const QString& partyId) {
  const QString location = chatLocation(businessId, partyId);
  openDetailOr(from, QStringLiteral("/chat/") + partyId, [location] { AppRouter::instance().pushLocation(location); });
}

// The business id is taken by value because the coroutine is suspended while the picker is open,
// and a reference could outlive the caller's string. The container is a reference and is used only
// to start the picker, not after the wait.
QCoro::Task<> newChatMessage(QWidget* context, ProviderContainer& container, QString businessId) {
  QPointer<QWidget> self(context);
  const std::optional<db::Party> party = co_await showPartyPicker(context, container, businessId, QStringLiteral("customer"));
  // No party means the picker gave no choice. The widget may also have been destroyed meanwhile,
  // and then there is nothing to open a chat from.
  if (!self || !party) co_return;
  // Picked as a pull put him in the trash: no chat opens with a customer who went.
  if (party->deletedAt()) {
    showSnack(self, currentStrings()[Txt::deletedFindInTrash], {.error = true});
    co_return;
  }
  openChat(self, businessId, party->id());
}

namespace {
QCoro::Task<> fabPressed(QPointer<QWidget> context, QPointer<ProviderContainer> container, QString businessId) {
  if (!context || !container) co_return;
  // Without the right to manage groups a single action would remain, so the sheet is skipped and
  // the picker opens at once.
  if (!container->read(hasPermProvider(QStringLiteral("manage_tags")))) {
    co_await newChatMessage(context, *container, businessId);
    co_return;
  }
  const Strings& s = currentStrings();
  QList<SheetAction> actions;
  SheetAction one;
  one.icon = QStringLiteral("outlined/person_add");
  one.label = s[Txt::newMessage];
  one.key = QStringLiteral("fabNewMessage");
  // The guards are tested again here because time passes between building the action and the tap,
  // and either object may be gone by then.
  one.onSelect = [context, container, businessId] {
    if (context && container) spawn(newChatMessage(context, *container, businessId), context, QStringLiteral("new message"));
  };
  SheetAction group;
  group.icon = QStringLiteral("outlined/groups");
  group.label = s[Txt::messageAGroup];
  group.key = QStringLiteral("fabMessageGroup");
  group.onSelect = [context, container, businessId] {
    if (context && container)
      spawn(showGroupMessageSheet(context, *container, businessId), context, QStringLiteral("group message"));
  };
  actions << one << group;
  co_await showActionSheet(context, actions);
}
}  // namespace

// Returns null without the chat_customers right, so callers must test the result. The label
// follows the language, but the colours and the icon are taken from the theme once, at creation.
QWidget* messagingFab(QWidget* context, ProviderContainer& container, const QString& businessId) {
  if (!container.read(hasPermProvider(QStringLiteral("chat_customers")))) return nullptr;
  const QirvaneTheme& t = ThemeController::instance().theme();
  auto* fab = new QPushButton(context);
  kit::setTextFollowing(fab, Txt::newMessage);
  fab->setObjectName(QStringLiteral("messagingFab"));
  fab->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/add_comment"), 20, t.scheme.onPrimary, fab->devicePixelRatioF())));
  fab->setIconSize(QSize(20, 20));
  fab->setMinimumHeight(48);
  fab->setCursor(Qt::PointingHandCursor);
  fab->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 24px; "
                                    "padding: 0 22px; font-weight: 700; font-size: 15px; }")
                         .arg(t.scheme.primary.name(), t.scheme.onPrimary.name()));
  // The button may outlive the container. A click after that passes a null pointer on, and
  // fabPressed returns without doing anything.
  QPointer<ProviderContainer> c(&container);
  QObject::connect(fab, &QPushButton::clicked, fab, [fab, c, businessId] {
    spawn(fabPressed(fab, c, businessId), fab, QStringLiteral("new message"));
  });
  return fab;
}

// Brings the slot in line with the open business and the user's rights, and can be called
// repeatedly. Going from business "b1" to "b2" replaces the button, because its click handler
// carries the business id it was made with; losing the right removes it with no replacement.
void refreshMessagingFab(MessagingFabSlot& slot, QWidget* row, ProviderContainer& container) {
  const std::optional<QString> biz = commsDb(container) ? container.read(activeBusinessIdProvider).value() : std::nullopt;
  // Rights are read only with an account open (no business: no button either way).
  const bool may = biz && container.read(hasPermProvider(QStringLiteral("chat_customers")));
  const QString wanted = may && biz ? *biz : QString();
  // Both tests are needed. With no business and no button, the ids match and both sides are false,
  // so nothing is done. With "b1" wanted and recorded but no button in the slot, the ids match yet
  // the second test fails, and the button is built.
  if (wanted == slot.madeFor && (slot.fab != nullptr) == !wanted.isEmpty()) return;
  if (slot.fab) {
    // deleteLater waits for the event loop, so the old button is hidden first; otherwise it could
    // show beside its replacement. Clearing the pointer keeps the slot from holding a widget that
    // is about to go.
    slot.fab->hide();
    slot.fab->deleteLater();
    slot.fab = nullptr;
  }
  slot.madeFor = wanted;
  if (wanted.isEmpty()) return;
  slot.fab = messagingFab(row, container, wanted);
  if (slot.fab && row->layout()) row->layout()->addWidget(slot.fab);
}

// The second field of the result is true only for input that cannot be sent: neither text nor
// photo, or neither a fixed list nor a tag. With nobody signed in the result is {0, false}. A
// fixed list that is present but empty is not refused; it sends to nobody and gives 0.
GroupMessageResult sendGroupMessage(ProviderContainer& container, const QString& businessId,
                                    const std::optional<QList<db::Party>>& fixedParties, const QStringList& tagIds,
                                    const QString& text, const std::optional<QString>& photoKey) {
  const QString body = text.trimmed();
  if ((body.isEmpty() && !photoKey) || (!fixedParties && tagIds.isEmpty())) return {0, true};
  const std::optional<QString> me = currentUserId();
  if (!me) return {0, false};
  AppDb& db = container.read(dbProvider);
  // A fixed list wins over the tags when both are given.
  const QList<db::Party> parties = fixedParties ? *fixedParties : Phase4Queries(db).partiesByTagIds(businessId, tagIds);
  const std::optional<db::Business> business = Phase1Queries(db).getBusiness(businessId);
  const std::optional<QString> name = business ? std::optional<QString>(business->name()) : std::nullopt;
  ChatRepo& chat = container.read(chatRepoProvider);
  // One action: the messages are written whole or not at all, and their pushes leave once
  // it has committed. A customer whose chat is in the trash takes no message and is not
  // counted; when that leaves nobody, the message is refused as gone.
  QList<PushRequest> pushes;
  const int sent = db.asOneAction([&] {
    int told = 0;
    std::optional<QString> trashed;
    // Keyed by customer id, so somebody listed twice gets one message. For A, B, A where B has no
    // linked login, the first A is sent, B is passed over, the second A is a repeat, and the count
    // is 1.
    QSet<QString> done;
    for (const db::Party& p : parties) {
      const QString to = p.linkedUserId().value_or(QString());
      if (to.isEmpty() || done.contains(p.id())) continue;
      done.insert(p.id());
      const QString conversationId = conversationIdFor(businessId, p.id());
      if (chat.conversationTrashed(conversationId)) {
        // Only the first trashed chat is remembered, as one id is enough for the refusal below.
        if (!trashed) trashed = conversationId;
        continue;
      }
      // The pushes are gathered in the list here and not sent yet, since a later failure in the
      // loop would undo the message they announce.
      chat.send(businessId, p.id(), to, name, *me, body.isEmpty() ? std::nullopt : std::optional<QString>(body), photoKey, &pushes);
      ++told;
    }
    // With one trashed chat and two messages sent this returns 2. With every reachable customer's
    // chat trashed it throws. When nobody has a login, trashed stays empty and the result is a
    // plain 0.
    if (told == 0 && trashed) throw RowGone(QStringLiteral("conversations"), *trashed);
    return told;
  });
  // An exception from the action leaves the function before this point, so no push or sync is
  // requested for messages that were not written.
  chat.sendPushes(pushes);
  requestSync(container);
  return {sent, false};
}

GroupMessageSheet::GroupMessageSheet(ProviderContainer& container, QString businessId, QList<db::Tag> tags,
                                     std::optional<QList<db::Party>> fixedParties, QString fixedLabel,
                                     QStringList initialTagIds, QWidget* parent)
    : QWidget(parent),
      container_(&container),
      businessId_(std::move(businessId)),
      tags_(std::move(tags)),
      fixed_(std::move(fixedParties)),
      fixedLabel_(std::move(fixedLabel)),
      selected_(std::move(initialTagIds)) {
  setObjectName(QStringLiteral("groupMessageSheet"));
  const Strings& s = currentStrings();
  const QirvaneTheme& t = ThemeController::instance().theme();
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(16, 12, 16, 16);
  l->setSpacing(8);
  auto* title = new QLabel(s[Txt::messageAGroup], this);
  kit::setTextFollowing(title, Txt::messageAGroup);
  title->setAlignment(Qt::AlignCenter);
  title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 800; color: %1;").arg(t.sky.ink.name()));
  l->addWidget(title);
  auto* heading = new QLabel(fixed_ ? fixedLabel_ : s[Txt::bcGroups], this);
  kit::followShownText(heading);
  heading->setStyleSheet(QStringLiteral("font-size: 12px; font-weight: 700; color: %1;").arg(t.sky.muted.name()));
  l->addWidget(heading);
  // Fixed recipients leave no groups to choose, so no chip row is made and rebuild skips that
  // part.
  if (!fixed_) {
    chips_ = new ChipFlow(this, 7);
    l->addWidget(chips_);
  }
  // "Message", two to five lines, growing with its text.
  auto* fieldLabel = new QLabel(s[Txt::message], this);
  fieldLabel->setObjectName(QStringLiteral("groupMessageTextLabel"));
  kit::setTextFollowing(fieldLabel, Txt::message);
  fieldLabel->setStyleSheet(QStringLiteral("font-size: 12px; font-weight: 700; color: %1;").arg(t.sky.muted.name()));
  l->addWidget(fieldLabel);
  field_ = new ReplyBox(2, 5, this);
  field_->setObjectName(QStringLiteral("groupMessageText"));
  field_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border: 1px solid %2; border-radius: 12px; color: %3; }")
                            .arg(t.sky.card.name(), t.sky.line.name(), t.sky.ink.name()));
  l->addWidget(field_);
  photoRow_ = new QWidget(this);
  photoLayout_ = new QVBoxLayout(photoRow_);
  photoLayout_->setContentsMargins(0, 0, 0, 0);
  l->addWidget(photoRow_);
  send_ = new QPushButton(s[Txt::send], this);
  send_->setObjectName(QStringLiteral("groupMessageSend"));
  kit::setTextFollowing(send_, Txt::send);
  send_->setMinimumHeight(48);
  send_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 12px; font-weight: 700; font-size: 15px; } "
                                      "QPushButton:disabled { background: %3; color: %4; }")
                           .arg(t.scheme.primary.name(), t.scheme.onPrimary.name(), t.sky.fill.name(), t.sky.muted.name()));
  connect(send_, &QPushButton::clicked, this, [this] { send(); });
  l->addWidget(send_);
  // Has to come last: rebuild uses the photo layout, the send button and, when groups are offered,
  // the chip row.
  rebuild();
}

// Groups are kept in the order they were tapped. From "a", tapping "b" gives "a", "b", and tapping
// "a" again leaves "b".
void GroupMessageSheet::toggleTag(const QString& id) {
  if (selected_.contains(id)) selected_.removeAll(id);
  else selected_.append(id);
  rebuild();
}

// An empty key takes the photo off, which is how the close button beside the preview uses it.
void GroupMessageSheet::setPhoto(const std::optional<QString>& key) {
  photo_ = key;
  rebuild();
}

// Redraws the chips, the photo row and the send button from selected_, photo_ and sending_, so
// call it after changing any of them. The text field is not touched, and what was typed survives.
void GroupMessageSheet::rebuild() {
  const Strings& s = currentStrings();
  const QirvaneTheme& t = ThemeController::instance().theme();
  QPointer<GroupMessageSheet> self(this);
  if (chips_) {
    chips_->clear();
    for (const db::Tag& tag : tags_) {
      const QString id = tag.id();
      chips_->add(new FilterChip(tag.name(), selected_.contains(id), [self, id] {
        // Taps are ignored while sending, so the chosen groups stay as they were when the send
        // began.
        if (self && !self->sending_) self->toggleTag(id);
      }, {}, QStringLiteral("groupTag_") + id));
    }
  }
  while (QLayoutItem* it = photoLayout_->takeAt(0)) {
    if (it->widget()) it->widget()->deleteLater();
    delete it;
  }
  if (!photo_) {
    auto* add = new QPushButton(s[Txt::pPhoto], photoRow_);
    add->setObjectName(QStringLiteral("groupMessagePhoto"));
    kit::setTextFollowing(add, Txt::pPhoto);
    add->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/add_a_photo"), 18, t.sky.primary)));
    // Off while a message is going out, and when photos are not available with this container.
    add->setEnabled(!sending_ && container_ && complaintPhotosAvailable(*container_));
    add->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 10px; color: %2; padding: 8px 14px; font-weight: 700; }")
                           .arg(t.sky.line.name(), t.sky.primary.name()));
    connect(add, &QPushButton::clicked, this, [self] {
      if (self) spawn(pickPhoto(self), self, QStringLiteral("group photo"));
    });
    auto* row = new QHBoxLayout;
    row->addWidget(add);
    row->addStretch(1);
    photoLayout_->addLayout(row);
  } else if (container_) {
    auto* row = new QHBoxLayout;
    auto* img = new UploadableImage(*container_, *photo_, ImageFit::cover, true, photoRow_);
    img->setFixedSize(48, 48);
    auto* drop = new QToolButton(photoRow_);
    drop->setObjectName(QStringLiteral("groupMessageDropPhoto"));
    drop->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 18, t.sky.muted)));
    drop->setEnabled(!sending_);
    connect(drop, &QToolButton::clicked, this, [self] {
      if (self) self->setPhoto(std::nullopt);
    });
    row->addWidget(img);
    row->addWidget(drop);
    row->addStretch(1);
    photoLayout_->addLayout(row);
  }
  send_->setEnabled(!sending_);
  // The send icon gives way to a turning ring while the messages go out.
  if (!sending_) {
    send_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/send"), 20, t.scheme.onPrimary, send_->devicePixelRatioF())));
    send_->setIconSize(QSize(20, 20));
  }
  commsButtonBusy(send_, sending_, t.sky.muted);
}

QCoro::Task<> GroupMessageSheet::pickPhoto(QPointer<GroupMessageSheet> self) {
  if (!self || !self->container_) co_return;
  // The picker is read from a provider and may be unset; the button then does nothing. It is
  // copied to a local before the wait, so the call does not depend on the provider's own value.
  const auto pick = self->container_->read(partyImageSeamProvider).pick;
  if (!pick) co_return;
  const std::optional<PartyImagePick> got = co_await pick(self, self->businessId_, QStringLiteral("chat_image"));
  // The sheet may have closed while the picker was open. A cancelled pick or an empty key leaves
  // the photo staged earlier in place.
  if (!self || !got || got->key.isEmpty()) co_return;
  self->setPhoto(got->key);
}

// Gives the number of messages sent, or nothing when no send was completed. A send already under
// way makes a second call return at once.
std::optional<int> GroupMessageSheet::send() {
  if (sending_ || !container_) return std::nullopt;
  const QString text = field_->toPlainText().trimmed();
  // The same conditions sendGroupMessage refuses on, tested here first so the user gets a message
  // and the sheet stays open. A fixed list counts as recipients even when it is empty.
  if ((text.isEmpty() && !photo_) || (!fixed_ && selected_.isEmpty())) {
    showSnack(this, currentStrings()[Txt::pickCustomers], {.error = true});
    return std::nullopt;
  }
  sending_ = true;
  // Runs before the write so that the send button, the chips and the photo buttons are already
  // locked while it goes on.
  rebuild();
  if (!currentUserId()) return std::nullopt;  // stays sending until closed
  const std::optional<GroupMessageResult> r = userWriteValue(
      this, [&] { return sendGroupMessage(*container_, businessId_, fixed_, selected_, text, photo_); },
      QStringLiteral("group message"));
  if (!r) {
    // The error snack is shown; the sheet stays open with the text and the photo.
    sending_ = false;
    // The flag must be cleared before this, because rebuild reads it to enable the buttons again.
    rebuild();
    return std::nullopt;
  }
  // The count travels back through the navigation stack to showGroupMessageSheet, which is waiting
  // for it. sending_ stays true on this path, so the closing sheet cannot send a second time.
  if (NavStack* stack = NavStack::of(this)) stack->pop(QVariant(r->sent));
  return r->sent;
}

// Returns after the sheet has closed. The ids, lists and label are taken by value because they
// must last through that wait.
QCoro::Task<> showGroupMessageSheet(QWidget* context, ProviderContainer& container, QString businessId,
                                    std::optional<QList<db::Party>> fixedParties, std::optional<QString> fixedLabel,
                                    QSet<QString> initialTagIds) {
  QPointer<QWidget> self(context);
  QPointer<ProviderContainer> c(&container);
  QList<db::Tag> tags;
  // With fixed recipients the groups are not read, as the sheet would not show them. Groups in the
  // trash are left out, and names decide the order between equal positions.
  if (!fixedParties)
    tags = query::queryList<db::TagsTable>(
        container.read(dbProvider).connection(),
        QStringLiteral("SELECT * FROM tags WHERE business_id = ? AND deleted_at IS NULL ORDER BY position ASC, name ASC"),
        businessId);
  if (!self) co_return;
  // A sheet without groups or fixed recipients could never send, so the user is told and none is
  // opened.
  if (!fixedParties && tags.isEmpty()) {
    showSnack(self, currentStrings()[Txt::noGroupsYet]);
    co_return;
  }
  // Walking the tags rather than the set gives the list's order and drops ids not offered. With
  // tags a, b, c and the initial set c, x, the result is just c; with fixed recipients it is
  // empty.
  QStringList initial;
  for (const db::Tag& t : tags)
    if (initialTagIds.contains(t.id())) initial.append(t.id());
  const QString label = fixedLabel.value_or(QString());
  SheetBuilder build = [c, businessId, tags, fixedParties, label, initial]() -> QWidget* {
    return new GroupMessageSheet(*c, businessId, tags, fixedParties, label, initial);
  };
  SheetOptions options;
  options.intent = SheetIntent::form;
  options.showDragHandle = true;
  const NavResult r = co_await showAppSheet(context, build, options);
  // No value means the sheet closed without a completed send, so no count is shown.
  if (!self || !r.value) co_return;
  showSnack(self, currentStrings()[Txt::send] + QStringLiteral(": ") + QString::number(r.value->toInt()));
}

}  // namespace qirvane
