/*
 * Lets a customer read one complaint and answer it, on top of the shared ComplaintThreadScreen.
 * Three reads feed the page: the complaint, the customer's party and the shop's visibility keys,
 * and follow() ties them together as they arrive in any order. showsThread() is the single gate
 * made from them; it decides what render() shows and whether replies and photos are allowed. Once
 * the gate is open, render() rebuilds the header card, hands over the thread and paints the
 * composer.
 */
#include "features/portal/customer_complaint_detail.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/format/date_format.h"
#include "core/l10n/language_notifier.h"
#include "core/providers/shared_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/social_repos.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/turning_spinner.h"
#include "features/common/comms/chat_providers.h"
#include "features/common/comms/complaint_pieces.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/comms/reply_thread_page.h"
#include "features/common/kit/watched_list_model.h"
#include "features/portal/customer_mode.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

using db::Complaint;
using db::ComplaintUpdate;

// Takes the shared thread and decides only the side of each bubble. With an empty currentUser and
// linkedUserId "u7", an update by "u7" is the customer's and one by "u2" is not.
QList<ComplaintThreadItem> buildCustomerComplaintThread(const QList<ComplaintUpdate>& updates,
                                                        const std::optional<QString>& currentUser,
                                                        const std::optional<QString>& linkedUserId) {
  const std::optional<QString> me = currentUser && !currentUser->isEmpty() ? currentUser : linkedUserId;
  QList<ComplaintThreadItem> out = buildComplaintThread(updates, std::nullopt);
  for (ComplaintThreadItem& item : out) {
    // Entries of other kinds have no side, so their flag is left as it was built.
    if (item.kind != ComplaintThreadItem::Kind::bubble) continue;
    // The shared painter draws the tinted bubble on the end side; here that is the
    // customer's own.
    item.shop = me && !me->isEmpty() && item.update.createdBy() == *me;
  }
  return out;
}

namespace {
// The customer's page: roomier margins and a smaller send button than the shop's.
const ReplyThreadLook kCustomerThreadLook{QStringLiteral("ccd"), QMargins(16, 12, 16, 0), QMargins(16, 6, 16, 6),
                                          QMargins(12, 6, 12, 0), QMargins(10, 4, 10, 8), 4, 44, 46, 52};
QString ccdLabelCss(qreal px, int weight, const QColor& c) {
  return (controls::cssFontSize(px) + QStringLiteral(" font-weight: %1; color: %2; background: transparent; border: none;"))
      .arg(weight)
      .arg(c.name());
}
}  // namespace

CustomerComplaintDetailScreen::CustomerComplaintDetailScreen(ProviderContainer& container, QString id, QWidget* parent)
    : ComplaintThreadScreen(container, std::move(id), kCustomerThreadLook, parent) {
  setObjectName(QStringLiteral("CustomerComplaintDetailScreen"));
  // The turning ring in the middle of the page while the complaint is read.
  auto* spinner = new TurningRing(this, 32);
  spinner->setObjectName(QStringLiteral("ccdSpinner"));
  spinner->setColor(sky().primary);
  loading_ = spinner;

  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  l->addStretch(1);
  l->addWidget(loading_, 0, Qt::AlignHCenter);
  l->addWidget(message_);
  // The factor 100 outweighs the two stretches of 1, so a visible thread takes nearly all the
  // height. While it is hidden, those stretches centre the ring or the message.
  l->addWidget(centredBody(this, body_), 100);
  l->addStretch(1);
  // The customer's thread tells a status change in one line and draws its own bubbles.
  if (auto* rows = qobject_cast<ComplaintThreadDelegate*>(list_->itemDelegate())) {
    // A delegate of another type makes the cast null, and the list then keeps its own settings.
    rows->setOneLineStatus(true);
    rows->setCustomerBubbles(true);
  }

  container.listen(myPartyProvider, this, [this](auto&) { follow(); }, true);
  // Nothing to read: "No results".
  if (!startReading()) loaded_ = true;
}

// Runs on each party change and, through rowArrived(), when the complaint's row comes in. The keys
// can be asked for only once the complaint is there, since it names the shop.
void CustomerComplaintDetailScreen::follow() {
  if (!container_) return;
  const auto& party = container_->read(myPartyProvider).value();
  partyLoading_ = party.isLoading();
  // A party read without a value empties party_, which closes the gate in showsThread() until a
  // value is back.
  party_ = party.hasValue() ? party.value() : std::nullopt;
  // The gate reads the keys of the complaint's own shop.
  if (complaint_ && complaint_->businessId() != keysBusiness_) {
    // Recorded before listening, so later calls for the same shop do not subscribe again.
    keysBusiness_ = complaint_->businessId();
    // Holds the thread back until the new shop's keys have reported.
    keysLoading_ = true;
    container_->listen(hiddenVisibilityKeysProvider(keysBusiness_), this, [this](AsyncCell<QSet<QString>>& cell) {
      keysLoading_ = cell.value().isLoading();
      keysFailed_ = cell.value().hasError();
      hiddenKeys_ = cell.value().hasValue() ? std::optional<QSet<QString>>(cell.value().value()) : std::nullopt;
      scheduleRender();
    }, true);
  }
  scheduleRender();
}

// Needs all of these: a complaint that is not deleted, a known party that owns it, and keys that
// are read and do not hide complaints.
bool CustomerComplaintDetailScreen::showsThread() const {
  if (!complaint_ || complaint_->deletedAt()) return false;
  // Only the customer's own party's complaint: an id from elsewhere (a stale alert, a
  // typed address) shows nothing.
  if (!party_ || party_->id() != complaint_->partyId()) return false;
  // The party is already proved above, so hasParty is passed as true and the answer rests on the
  // keys alone.
  return customerComplaintBody(partyLoading_, true, keysLoading_, keysFailed_, hiddenKeys_) ==
         CustomerComplaintBody::content;
}

// Reads the text back from the built card. An untitled complaint gives an empty string, because
// its first label is named "ccdDate" instead.
QString CustomerComplaintDetailScreen::headerTitle() const {
  auto* l = header_ ? header_->findChild<QLabel*>(QStringLiteral("ccdTitle")) : nullptr;
  return l ? l->text() : QString();
}

QString CustomerComplaintDetailScreen::headerDate() const {
  auto* l = header_ ? header_->findChild<QLabel*>(QStringLiteral("ccdDate")) : nullptr;
  return l ? l->text() : QString();
}

QString CustomerComplaintDetailScreen::headerStatus() const {
  auto* chip = header_ ? header_->findChild<ComplaintStatusChip*>() : nullptr;
  return chip ? chip->status() : QString();
}

void CustomerComplaintDetailScreen::rebuildHeader() {
  if (!container_ || !complaint_) return;
  const Complaint& c = *complaint_;
  // Joins the shown fields into one string for beginHeader(). A null layout from that call ends
  // the rebuild and leaves the card as it is.
  const QString key = c.status() + QLatin1Char('|') + c.title().value_or(QString()) + QLatin1Char('|') + c.body() +
                      QLatin1Char('|') + c.imagesJson();
  QVBoxLayout* l = beginHeader(key, 16, 14);
  if (!l) return;
  const QirvaneTheme& t = ThemeController::instance().theme();
  auto* top = new QHBoxLayout;
  top->setSpacing(10);
  const QString title = c.title().value_or(QString()).trimmed();
  const QString day = formatDate(c.createdAt());
  // Without a title the day stands in its place, and no second date line follows.
  auto* first = new QLabel(title.isEmpty() ? day : title, header_);
  // The name follows the content, so headerDate() finds the day in either form. A title of only
  // spaces is trimmed to nothing and counts as missing.
  first->setObjectName(title.isEmpty() ? QStringLiteral("ccdDate") : QStringLiteral("ccdTitle"));
  first->setWordWrap(true);
  first->setStyleSheet(title.isEmpty() ? ccdLabelCss(12.5, 400, t.sky.muted) : ccdLabelCss(16, 800, t.sky.ink));
  top->addWidget(first, 1);
  top->addWidget(new ComplaintStatusChip(c.status(), 11.5, header_), 0, Qt::AlignTop);
  l->addLayout(top);
  auto* bodyText = new QLabel(c.body(), header_);
  bodyText->setObjectName(QStringLiteral("ccdBody"));
  bodyText->setWordWrap(true);
  bodyText->setTextInteractionFlags(Qt::TextSelectableByMouse);
  bodyText->setStyleSheet(ccdLabelCss(14.5, 400, t.sky.ink));
  l->addSpacing(6);
  l->addWidget(bodyText);
  if (!title.isEmpty()) {
    auto* date = new QLabel(day, header_);
    date->setObjectName(QStringLiteral("ccdDate"));
    date->setStyleSheet(ccdLabelCss(11.5, 400, t.sky.muted));
    l->addSpacing(6);
    l->addWidget(date);
  }
  addHeaderPhotos(l, 10);
  endHeader();
}

void CustomerComplaintDetailScreen::render() {
  if (!container_) return;
  const Strings& s = currentStrings();
  const QirvaneTheme& t = ThemeController::instance().theme();
  bar_->setTitle(s[Txt::complaints]);
  bar_->retheme();
  const bool show = showsThread();
  // During the first wait a progress line; afterwards "No results".
  const bool waiting = !loaded_ || (complaint_ && !complaint_->deletedAt() &&
                                    (partyLoading_ || (party_ && party_->id() == complaint_->partyId() && keysLoading_)));
  // After loading, the ring stays only for a live complaint whose party is still loading, or whose
  // own party's keys are. A deleted complaint or one of another party goes straight to the
  // message.
  loading_->setVisible(!show && waiting);
  message_->setVisible(!show && !waiting);
  message_->setText(s[Txt::noResults]);
  message_->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(t.sky.muted.name()));
  // Switches the widget around body_, which takes the header, the thread and the composer with it.
  body_->parentWidget()->setVisible(show);
  if (!show) return;
  rebuildHeader();
  showThread(buildCustomerComplaintThread(updates_, currentUserId(), party_ ? party_->linkedUserId() : std::nullopt));

  paintReplyThreadBar(page_, kCustomerThreadLook, t, s, busy_);
  // Attaching needs both an idle page and a picture source; typing needs only the idle page.
  page_.photoBtn->setEnabled(!busy_ && complaintPhotosAvailable(*container_));
  page_.reply->setEnabled(!busy_);
  page_.reply->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border: 1px solid %2; border-radius: 22px; "
                                       "color: %3; font-size: 14px; } QPlainTextEdit:focus { border-color: %4; }")
                            .arg(t.sky.fill.name(), t.sky.line.name(), t.sky.ink.name(), t.sky.primary.name()));
  page_.sendBtn->setToolTip(s[Txt::send]);
  // While a reply goes, a small turning ring stands in the send mark's place.
  page_.sendBtn->setIcon(busy_ ? QIcon() : QIcon(IconRegistry::pixmap(QStringLiteral("round/send"), 20, t.scheme.onPrimary)));
  page_.sendBtn->setIconSize(QSize(20, 20));
  showButtonRing(page_.sendBtn, busy_, t.scheme.onPrimary);
}

}  // namespace qirvane
