/*
 * Composes and sends a shop broadcast and lists the ones already sent below the form. The choices
 * (channel, audience, groups, customers, photo) are plain members: a handler changes them,
 * rebuilds the chips where a chip shows the choice, and schedules a render that writes the state
 * into the widgets. The business, its tags and the sent broadcasts arrive through watches and
 * follow the same path. Pickers and the send itself run as coroutines that hold the screen by a
 * guarded pointer, since it may be closed while they wait.
 */
#include "features/comms/broadcast_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "features/comms/comms_reads.h"
#include "core/auth/permission_providers.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/social_queries.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/route_table.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/sync/request_sync.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/people/party_picker.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/stored_image.h"
#include "features/common/kit/user_write.h"
#include "features/common/people/party_support.h"
#include "features/common/money/money_screen_kit.h"
#include "core/nav/app_router.h"

namespace qirvane {

namespace {

// Shared by the delegate's size hint and by render(), which sizes the whole list from it. The two
// must agree, or rows would be cut off or leave a gap.
constexpr int kBroadcastRow = 60;

// One sent broadcast: the channel's icon, the title and "12 recipients".
class BroadcastRowDelegate : public QStyledItemDelegate {
 public:
  // Rows are read straight from this model with rowAt(), not through index.data(), so the delegate
  // must be set on a view that shows this very model, with no proxy between that reorders rows.
  BroadcastRowDelegate(const WatchedListModel<db::ShopBroadcast>* model, QObject* parent)
      : QStyledItemDelegate(parent), model_(model) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return {option.rect.width(), kBroadcastRow};
  }
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const SkyTokens& t = sky();
    const Strings& s = currentStrings();
    const db::ShopBroadcast& b = model_->rowAt(index.row());
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    const QRect icon(r.left() + 8, r.center().y() - 12, 24, 24);
    p->drawPixmap(icon, IconRegistry::pixmap(broadcastChannelIcon(b.audienceJson()), 24, t.primary, p->device()->devicePixelRatioF()));
    const int x = icon.right() + 14;
    // The floor of 10 keeps the text width positive in a very narrow view, where the subtraction
    // could fall to zero or below.
    const int w = std::max(10, r.right() - 8 - x);
    p->setFont(walletFont(14.5, 600));
    p->setPen(t.ink);
    // Title and count share the 60 pixel row: the title takes 9 to 31 from the top, the count 31
    // to 51, which leaves 9 free below.
    p->drawText(QRect(x, r.top() + 9, w, 22), Qt::AlignLeft | Qt::AlignVCenter,
                p->fontMetrics().elidedText(b.title(), Qt::ElideRight, w));
    p->setFont(walletFont(12.5));
    p->setPen(t.muted);
    p->drawText(QRect(x, r.top() + 31, w, 20), Qt::AlignLeft | Qt::AlignVCenter,
                QString::number(b.sentCount()) + QLatin1Char(' ') + s[Txt::recipients]);
    // The last row gets no divider. Which row is last is asked at paint time, so a row that stops
    // being last gains its line at the next repaint.
    if (index.row() < model_->rowCount() - 1) {
      p->setPen(QPen(t.line, 1));
      // A one pixel pen centred on a half coordinate fills exactly one pixel row. In a row
      // starting at 0, bottom() is 59 and the line covers 59 to 60, still inside the row.
      p->drawLine(QPointF(x, r.bottom() + 0.5), QPointF(r.right() - 8, r.bottom() + 0.5));
    }
    p->restore();
  }

 private:
  const WatchedListModel<db::ShopBroadcast>* model_;
};

QLabel* commsLabel(QWidget* parent, const QString& name, qreal size, int weight = 400) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setFont(walletFont(size, weight));
  l->setWordWrap(true);
  return l;
}

}  // namespace

// Builds the widgets first, then the model and the watches, and last the listeners' first results
// by hand with rebuildChips() and scheduleRender(). The business id is read once here and the
// watches are opened for it; without one no watch starts and render() keeps the form hidden.
CommsScreen::CommsScreen(ProviderContainer& container, QWidget* parent)
    : Screen(parent), container_(&container), biz_(container.read(activeBusinessIdProvider).value()) {
  setObjectName(QStringLiteral("CommsScreen"));
  page_ = buildCommsPage(this, QStringLiteral("comms"));

  auto* column = new QWidget;
  column->setMaximumWidth(720);
  auto* cl = new QVBoxLayout(column);
  cl->setContentsMargins(16, 8, 16, 24);
  cl->setSpacing(12);

  // How to send.
  QVBoxLayout* body = nullptr;
  // commsCard hands back the new card's layout through body. The same variable is pointed at the
  // next card further down, so widgets must be added between their own card's call and the
  // following one.
  howCard_ = commsCard(column, QStringLiteral("commsHowCard"), &body, &howHeading_);
  channelChips_ = new ChipFlow(howCard_, 8);
  body->addWidget(channelChips_);
  pushNote_ = commsLabel(howCard_, QStringLiteral("commsPushNote"), 12.5);
  body->addWidget(pushNote_);
  cl->addWidget(howCard_);

  // The message.
  messageCard_ = commsCard(column, QStringLiteral("commsMessageCard"), &body, &messageHeading_);
  templateChips_ = new ChipFlow(messageCard_, 8);
  body->addWidget(templateChips_);
  title_ = new QLineEdit(messageCard_);
  title_->setObjectName(QStringLiteral("commsTitle"));
  title_->setMinimumHeight(44);
  body->addWidget(title_);
  message_ = new QPlainTextEdit(messageCard_);
  message_->setObjectName(QStringLiteral("commsMessage"));
  // The field's height is bounded by lines of its font plus 16 for padding: with a line spacing of
  // 20 it may be between 76 and 136 pixels high.
  const int line = QFontMetrics(message_->font()).lineSpacing();
  message_->setMinimumHeight(line * 3 + 16);
  message_->setMaximumHeight(line * 6 + 16);
  body->addWidget(message_);
  counter_ = commsLabel(messageCard_, QStringLiteral("commsCounter"), 11.5);
  counter_->setAlignment(Qt::AlignRight);
  body->addWidget(counter_);
  photoRow_ = new QWidget(messageCard_);
  auto* pr = new QHBoxLayout(photoRow_);
  pr->setContentsMargins(0, 0, 0, 0);
  photoAdd_ = new QPushButton(photoRow_);
  photoAdd_->setObjectName(QStringLiteral("commsPhotoAdd"));
  connect(photoAdd_, &QPushButton::clicked, this, &CommsScreen::pickImage);
  photoThumbHost_ = new QWidget(photoRow_);
  photoThumbHost_->setFixedSize(48, 48);
  photoThumbHost_->setLayout(new QVBoxLayout);
  photoThumbHost_->layout()->setContentsMargins(0, 0, 0, 0);
  photoRemove_ = new QPushButton(photoRow_);
  photoRemove_->setObjectName(QStringLiteral("commsPhotoRemove"));
  photoRemove_->setFlat(true);
  photoRemove_->setFixedSize(36, 36);
  connect(photoRemove_, &QPushButton::clicked, this, [this] { setStagedPhoto(std::nullopt); });
  pr->addWidget(photoAdd_);
  pr->addWidget(photoThumbHost_);
  pr->addWidget(photoRemove_);
  pr->addStretch(1);
  body->addWidget(photoRow_);
  cl->addWidget(messageCard_);

  // Who gets it.
  whoCard_ = commsCard(column, QStringLiteral("commsWhoCard"), &body, &whoHeading_);
  audienceChips_ = new ChipFlow(whoCard_, 8);
  body->addWidget(audienceChips_);
  groupChips_ = new ChipFlow(whoCard_, 8);
  body->addWidget(groupChips_);
  noGroups_ = commsLabel(whoCard_, QStringLiteral("commsNoGroups"), 13);
  body->addWidget(noGroups_);
  pickCustomers_ = new QPushButton(whoCard_);
  pickCustomers_->setObjectName(QStringLiteral("commsPickCustomers"));
  connect(pickCustomers_, &QPushButton::clicked, this, &CommsScreen::pickCustomers);
  body->addWidget(pickCustomers_, 0, Qt::AlignLeft);
  // The count of chosen customers, led by a people mark.
  customerCountRow_ = new QWidget(whoCard_);
  auto* ccr = new QHBoxLayout(customerCountRow_);
  ccr->setContentsMargins(0, 0, 0, 0);
  ccr->setSpacing(6);
  customerCountIcon_ = new QLabel(customerCountRow_);
  customerCountIcon_->setObjectName(QStringLiteral("commsCustomerCountIcon"));
  customerCountIcon_->setFixedSize(18, 18);
  customerCount_ = commsLabel(customerCountRow_, QStringLiteral("commsCustomerCount"), 13, 600);
  ccr->addWidget(customerCountIcon_);
  ccr->addWidget(customerCount_, 1);
  body->addWidget(customerCountRow_);
  cl->addWidget(whoCard_);

  send_ = new QPushButton(column);
  send_->setObjectName(QStringLiteral("commsSend"));
  connect(send_, &QPushButton::clicked, this, &CommsScreen::send);
  cl->addWidget(send_);

  auto* divider = new QFrame(column);
  divider->setFrameShape(QFrame::HLine);
  divider->setObjectName(QStringLiteral("commsDivider"));
  cl->addWidget(divider);
  listHeading_ = commsLabel(column, QStringLiteral("commsListHeading"), 16, 700);
  cl->addWidget(listHeading_);
  listEmpty_ = commsLabel(column, QStringLiteral("commsListEmpty"), 13.5);
  cl->addWidget(listEmpty_);
  list_ = newPaintedList(column, true, true);
  list_->setObjectName(QStringLiteral("commsList"));
  // The list needs no scroll bar of its own: render() gives it the height of all its rows, and the
  // page around it does the scrolling.
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  cl->addWidget(list_);
  cl->addStretch(1);

  // Without a business this is a null watch, which the model accepts: it then stays empty.
  auto sent = biz_ ? watchBroadcastsOffThread(container.read(dbProvider), *biz_) : nullptr;
  // Matching rows by id lets a changed broadcast keep its place. The delegate paints from the row
  // itself, so the only role answered here is the accessible text, which gives screen readers the
  // title.
  model_ = new WatchedListModel<db::ShopBroadcast>(
      sent,
      [](const db::ShopBroadcast& b) { return b.id(); },
      [](const db::ShopBroadcast& b, int role) { return role == Qt::AccessibleTextRole ? QVariant(b.title()) : QVariant(); },
      this);
  list_->setModel(model_);
  // A second listener beside the model's own. A first result with no rows inserts nothing and so
  // raises no model signal; this is what tells render() that the read is back and the "none yet"
  // text may show.
  if (sent) sent->listen(this, [this](const QList<db::ShopBroadcast>&) {
    listRead_ = true;
    scheduleRender();
  });
  list_->setItemDelegate(new BroadcastRowDelegate(model_, list_));
  // Rows that come or go change the list's fixed height and the empty text, which needs a render.
  // A changed row keeps its height, so for dataChanged a repaint of the viewport is enough.
  for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
    connect(model_, signal, this, [this] { scheduleRender(); });
  connect(model_, &QAbstractItemModel::dataChanged, this, [this] { list_->viewport()->update(); });

  scroll_ = centredScroll(this, column, QStringLiteral("commsScroll"));
  page_.layout->addWidget(scroll_, 1);

  // Typing moves the character counter and can turn the send button on or off, and both are worked
  // out in render().
  connect(title_, &QLineEdit::textChanged, this, [this] { scheduleRender(); });
  connect(message_, &QPlainTextEdit::textChanged, this, [this] { scheduleRender(); });
  commsRedrawOn(this, container, {QStringLiteral("send_broadcasts")});
  // The chips carry texts of their own: a new language relabels them.
  container.listen(stringsProvider, this, [this](AppStrings&) { rebuildChips(); });
  if (biz_) {
    businessWatch_ = Phase1Queries(container.read(dbProvider)).watchBusiness(*biz_);
    // The business feeds the templates, so the chips are rebuilt with it. It is also kept for the
    // shop name passed along when sending.
    businessWatch_->listen(this, [this](const std::optional<db::Business>& b) {
      business_ = b;
      rebuildChips();
      scheduleRender();
    });
    tagWatch_ = Phase4Queries(container.read(dbProvider)).watchTags(*biz_);
    tagWatch_->listen(this, [this](const QList<db::Tag>& tags) {
      tags_ = tags;
      rebuildChips();
      scheduleRender();
    });
  }
  // A first pass from what is known now, so the form stands before the watches deliver; their
  // results run the same two calls again.
  rebuildChips();
  scheduleRender();
}

// Asked afresh by each caller: render() uses it to hide the form, and sendTask() asks again
// because the permission may have changed since the last render.
bool CommsScreen::allowed() const { return commsPerm(container_, QStringLiteral("send_broadcasts")); }

QList<BroadcastTemplate> CommsScreen::templates() const { return broadcastTemplates(currentStrings(), business_); }

QStringList CommsScreen::shownTitles() const {
  QStringList out;
  for (const auto& b : model_->rows()) out << b.title();
  return out;
}

// The order here is the order of the chips. Employees are left out on the message channel, and
// chooseAudience() refuses whatever this list does not hold.
QStringList CommsScreen::audiences() const {
  QStringList out{QStringLiteral("all"), QStringLiteral("group"), QStringLiteral("selected")};
  if (channel_ != u"message") out << QStringLiteral("employees");
  return out;
}

void CommsScreen::chooseChannel(const QString& channel) {
  channel_ = channel;
  // Keeps the audience within audiences(): with "employees" chosen on "push", a switch to
  // "message" falls back to "all". Otherwise the form would hold an audience that has no chip.
  // Groups, customers and a staged photo are left as they are.
  if (channel_ == u"message" && audience_ == u"employees") audience_ = QStringLiteral("all");
  rebuildChips();
  scheduleRender();
}

void CommsScreen::chooseAudience(const QString& audience) {
  // Tested against the current channel's list, so a call with "employees" while the channel is
  // "message" changes nothing.
  if (!audiences().contains(audience)) return;
  audience_ = audience;
  rebuildChips();
  scheduleRender();
}

void CommsScreen::toggleGroup(const QString& tagId) {
  if (groups_.contains(tagId)) groups_.removeAll(tagId);
  else groups_ << tagId;
  rebuildChips();
  scheduleRender();
}

// Overwrites both title and message, whatever was typed. No render is scheduled here because
// setting the texts raises textChanged, which does it.
void CommsScreen::useTemplate(int index) {
  const QList<BroadcastTemplate> list = templates();
  // A chip carries just its index, while the list is built anew at the click from the current
  // language and business, so the index is checked against that list.
  if (index < 0 || index >= list.size()) return;
  title_->setText(list[index].title);
  message_->setPlainText(list[index].body);
}

// Takes the key of an already staged image, or nothing to drop the photo. Just the member changes
// here; render() swaps the thumbnail.
void CommsScreen::setStagedPhoto(std::optional<QString> key) {
  photo_ = std::move(key);
  scheduleRender();
}

void CommsScreen::pickCustomers() { spawn(pickCustomersTask(this), this, QStringLiteral("broadcast customers")); }
void CommsScreen::pickImage() { spawn(pickImageTask(this), this, QStringLiteral("broadcast photo")); }
void CommsScreen::send() { spawn(sendTask(this), this, QStringLiteral("broadcast")); }

// The argument is a guarded pointer that turns null when the screen is destroyed. It has to be
// tested again after each co_await, before any member is touched.
QCoro::Task<> CommsScreen::pickCustomersTask(QPointer<CommsScreen> self) {
  if (!self || !self->container_ || !self->biz_) co_return;
  auto picking = showRichPartyPickerMulti(self, *self->container_, *self->biz_, self->customers_);
  const std::optional<QStringList> picked = co_await picking;
  // No answer leaves the earlier choice standing. An answer that is an empty list is still an
  // answer and clears it.
  if (!self || !picked) co_return;
  self->customers_ = *picked;
  self->scheduleRender();
}

QCoro::Task<> CommsScreen::pickImageTask(QPointer<CommsScreen> self) {
  if (!self || !self->container_ || !self->biz_ || self->sending_) co_return;
  // The picker is a replaceable function held by a provider; where none is set the button does
  // nothing.
  const auto pick = self->container_->read(partyImageSeamProvider).pick;
  if (!pick) co_return;
  // The chooser, the photo editor and the staging (the upload runs in the background).
  auto picking = pick(self, *self->biz_, QStringLiteral("chat_image"));
  const std::optional<PartyImagePick> got = co_await picking;
  // An empty key is treated like no pick, so photo_ never receives one here and the photo already
  // staged stays.
  if (!self || !got || got->key.isEmpty()) co_return;
  self->setStagedPhoto(got->key);
}

// Runs in a fixed order: permission and form checks, the question, the send, then a sync request
// and the clearing of the form. Each early exit before the send leaves the form untouched.
QCoro::Task<> CommsScreen::sendTask(QPointer<CommsScreen> self) {
  if (!self || !self->container_ || !self->allowed()) co_return;
  // The same test that enables the send button in render(). It is repeated because the button
  // shows the state of the last render, and because it also turns away a second send while one is
  // under way.
  if (!broadcastCanSend(self->sending_, self->title_->text(), self->audience_, int(self->groups_.size()),
                        int(self->customers_.size())))
    co_return;
  // Taken before the question, so the title the user confirms is the title that is sent, even if
  // the field changes meanwhile.
  const QString title = self->title_->text().trimmed();
  const QString text = self->message_->toPlainText().trimmed();
  const std::optional<QString> biz = self->biz_;
  const std::optional<QString> user = currentUserId();
  if (!biz || !user) co_return;
  const Strings& s = currentStrings();
  auto asking = confirmDialog(self, broadcastAudienceLabel(s, self->audience_) + QStringLiteral(" — ") + title,
                              QStringLiteral("Broadcast"), QStringLiteral("Broadcast"), QStringLiteral("Cancel"));
  const bool yes = co_await asking;
  // The dialog may have outlived the screen, so the pointer is tested along with the answer before
  // the form is read further.
  if (!yes || !self || !self->container_) co_return;
  const Payload audience = broadcastAudienceMap(self->audience_, self->groups_, self->customers_);
  // Locks the form: render() disables the send and photo buttons while this is set. The catch
  // block and the normal end both clear it again, and a new exit between them would have to do so
  // too, or sending would stay blocked.
  self->sending_ = true;
  self->scheduleRender();
  ProviderContainer& c = *self->container_;
  // A photo goes out on the message channel alone. One staged there and followed by a switch to
  // "alert" stays in the form but is not passed on.
  const std::optional<QString> photo = self->channel_ == u"message" ? self->photo_ : std::nullopt;
  const std::optional<QString> shopName =
      self->business_ ? std::optional<QString>(self->business_->name()) : std::nullopt;
  int sent = 0;
  try {
    // A message that is blank after trimming is passed as no text at all rather than as an empty
    // string. The returned number is the one shown to the user.
    sent = c.read(broadcastRepoProvider)
               .send(*user, c.read(assignedFilterUserIdProvider), audience,
                     text.isEmpty() ? std::nullopt : std::optional<QString>(text), *biz, self->channel_,
                     &c.read(chatRepoProvider), photo, shopName, title);
  } catch (const std::exception& e) {
    // The form keeps its content. A group or customer picked for it that went while the
    // question stood (here, or by a pull of another device's delete), or a message every
    // one of whose customers has the chat in the trash, is said as such.
    self->sending_ = false;
    self->scheduleRender();
    showFailure(self, e, QStringLiteral("broadcast"));
    co_return;
  }
  // Reached after a send that did not throw; a failed one returns above without asking for a sync
  // run.
  requestSync(c, self);
  self->sending_ = false;
  // The count is added in brackets, so 12 sent ends the line with " (12)". Title, message and
  // photo are then cleared, while channel, audience, groups and customers stay chosen for a next
  // broadcast.
  showSnack(self, s[Txt::broadcastSent] + QStringLiteral(" (") + QString::number(sent) + QLatin1Char(')'));
  self->title_->clear();
  self->message_->clear();
  self->photo_.reset();
  self->scheduleRender();
}

// A chip is given its label and its chosen state when it is made, so a change to either is shown
// by making the rows anew. Whoever changes the channel, audience, groups, tags, business or
// language must call this; render() does not touch the chips themselves, just the visibility of
// the group row.
void CommsScreen::rebuildChips() {
  const Strings& s = currentStrings();
  // Held by each chip's callback in place of a bare this, so a click that arrives after the screen
  // is gone does nothing.
  QPointer<CommsScreen> self(this);
  channelChips_->clear();
  for (const auto& [key, label, icon] :
       {std::tuple{QStringLiteral("alert"), QStringLiteral("Alert"), QStringLiteral("outlined/notifications_none")},
        std::tuple{QStringLiteral("message"), QStringLiteral("Message"), QStringLiteral("outlined/chat_bubble")},
        std::tuple{QStringLiteral("push"), QStringLiteral("Push"), QStringLiteral("outlined/campaign")}}) {
    const QString k = key;
    channelChips_->add(new FilterChip(label, channel_ == k, [self, k] {
      if (self) self->chooseChannel(k);
    }, icon, QStringLiteral("commsChannel_") + k));
  }
  templateChips_->clear();
  const QList<BroadcastTemplate> list = templates();
  for (int i = 0; i < list.size(); ++i) {
    // Passed as not chosen: a template fills the fields once and is not a state the form
    // remembers.
    templateChips_->add(new FilterChip(list[i].title, false, [self, i] {
      if (self) self->useTemplate(i);
    }, {}, QStringLiteral("commsTemplate_%1").arg(i)));
  }
  audienceChips_->clear();
  for (const QString& a : audiences()) {
    audienceChips_->add(new FilterChip(broadcastAudienceLabel(s, a), audience_ == a, [self, a] {
      if (self) self->chooseAudience(a);
    }, {}, QStringLiteral("commsAudience_") + a));
  }
  groupChips_->clear();
  // The choice is kept by tag id, so a tag that is renamed stays chosen and just gets its new
  // label.
  for (const auto& tag : tags_) {
    const QString id = tag.id();
    groupChips_->add(new FilterChip(tag.name(), groups_.contains(id), [self, id] {
      if (self) self->toggleGroup(id);
    }, {}, QStringLiteral("commsGroup_") + id));
  }
}

// Writes the whole state into the widgets and can be run any number of times. Colours, fonts and
// texts are set on each pass, which is how a new theme or language reaches widgets that were built
// once.
void CommsScreen::render() {
  if (!container_) return;
  const Strings& s = *container_->read(stringsProvider);
  const SkyTokens& t = sky();
  paintCanvas(this);
  page_.bar->retheme();
  page_.bar->setTitle(QStringLiteral("Broadcast"));
  const bool ok = allowed();
  page_.denied->setVisible(!ok);
  page_.denied->setText(s[Txt::noAccessToThis]);
  page_.denied->setFont(walletFont(15, 500));
  commsMuted(page_.denied);
  // Hidden both without the permission and without a business, but the refusal text shows in the
  // first case alone. The return below then skips the rest, which is filled in by the next render
  // that passes.
  scroll_->setVisible(ok && biz_.has_value());
  if (!ok || !biz_) return;

  for (QFrame* card : {howCard_, messageCard_, whoCard_}) commsRestyleCard(card);
  howHeading_->setText(s[Txt::howToSend]);
  messageHeading_->setText(s[Txt::message]);
  whoHeading_->setText(s[Txt::recipients]);
  pushNote_->setText(s[Txt::pushHelp]);
  pushNote_->setVisible(channel_ == u"push");
  for (QLabel* l : {pushNote_, counter_, noGroups_, listEmpty_}) commsMuted(l);

  title_->setPlaceholderText(QStringLiteral("Title"));
  message_->setStyleSheet(QStringLiteral("QPlainTextEdit#commsMessage { background: %1; color: %2; border: 1px solid %3; "
                                         "border-radius: 12px; padding: 6px 10px; }")
                              .arg(t.fill.name(), t.ink.name(), t.line.name()));
  message_->setPlaceholderText(s[Txt::message]);
  // Counts the text as typed, before the trimming done on sending. size() counts UTF-16 units, so
  // an emoji outside the basic plane adds 2.
  counter_->setText(QString::number(message_->toPlainText().size()));

  const bool messageChannel = channel_ == u"message";
  photoRow_->setVisible(messageChannel);
  photoAdd_->setVisible(!photo_);
  photoAdd_->setText(s[Txt::pPhoto]);
  photoAdd_->setEnabled(!sending_);
  commsStyleButton(photoAdd_, false, QStringLiteral("round/add_photo_alternate"));
  photoThumbHost_->setVisible(photo_.has_value());
  photoRemove_->setVisible(photo_.has_value());
  photoRemove_->setEnabled(!sending_);
  photoRemove_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/close"), 20, t.muted, devicePixelRatioF())));
  // The thumbnail is rebuilt just when the key differs from the one shown. Render runs on each
  // keystroke, and without this test the image widget would be thrown away and loaded again every
  // time.
  if (photo_.value_or(QString()) != shownPhoto_) {
    shownPhoto_ = photo_.value_or(QString());
    const auto old = photoThumbHost_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* w : old) w->deleteLater();
    if (photo_) {
      auto* img = new UploadableImage(*container_, *photo_, ImageFit::cover, true, photoThumbHost_);
      img->setObjectName(QStringLiteral("commsPhotoThumb"));
      photoThumbHost_->layout()->addWidget(img);
    }
  }

  // With the group audience exactly one of these two shows: the chips when the business has tags,
  // the hint when it has none. With another audience both are hidden.
  groupChips_->setVisible(audience_ == u"group" && !tags_.isEmpty());
  noGroups_->setVisible(audience_ == u"group" && tags_.isEmpty());
  noGroups_->setText(s[Txt::noGroupsYet]);
  pickCustomers_->setVisible(audience_ == u"selected");
  pickCustomers_->setText(s[Txt::selectedCustomers] + QStringLiteral(" (") + QString::number(customers_.size()) +
                          QLatin1Char(')'));
  commsStyleButton(pickCustomers_, false, QStringLiteral("outlined/people_outline"));
  // The button carries the number even at zero, as " (0)", while this row waits for a first chosen
  // customer.
  customerCountRow_->setVisible(audience_ == u"selected" && !customers_.isEmpty());
  customerCountIcon_->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/people_outline"), 18, t.muted, devicePixelRatioF()));
  customerCount_->setText(QString::number(customers_.size()) + QLatin1Char(' ') + s[Txt::customers].toLower());

  // While sending, the label and the icon are both taken away to leave room for the busy mark set
  // below.
  send_->setText(sending_ ? QString() : QStringLiteral("Broadcast"));
  send_->setEnabled(broadcastCanSend(sending_, title_->text(), audience_, int(groups_.size()), int(customers_.size())));
  commsStyleButton(send_, true, sending_ ? QString() : QStringLiteral("round/send"));
  send_->setMinimumHeight(52);
  commsButtonBusy(send_, sending_, sky().muted);

  listHeading_->setText(QStringLiteral("Broadcasts"));
  const int rows = model_->rowCount();
  listEmpty_->setText(s[Txt::noBroadcastsYet]);
  // Until the first read is back the heading stands alone.
  listEmpty_->setVisible(rows == 0 && (listRead_ || !biz_));
  list_->setVisible(rows > 0);
  // Tall enough for all rows at once, so the list never scrolls inside the page: 3 broadcasts give
  // 3 * 60 + 4 = 184 pixels.
  list_->setFixedHeight(rows * kBroadcastRow + 4);
  list_->viewport()->update();
}

// Ties the screen's name to a factory. The route match goes unused since the screen takes no
// parameters from it; the business comes from the container.
void registerCommsScreen(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("CommsScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* { return new CommsScreen(c, parent); });
}

}  // namespace qirvane
