/*
 * Lists the payment reports of one business that await an answer, paints each as a card and
 * carries the two answers through to the database. Rows come from readPendingSubmissions, which
 * the page runs through query(). The delegate measures and paints them, and the click handler uses
 * its rectangles again to tell what was hit. Either answer reads the report afresh before acting,
 * because a card may be older than the stored row. Confirm then settles on a khata and waits for
 * the entry form, holding the report's id in answering_ meanwhile, while reject asks for a reason
 * and writes through the payment repo.
 */
#include "features/payments/confirmations_screen.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/phase1_queries.h"
#include "core/format/khata_phone.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/nav/app_router.h"
#include "core/providers/shared_providers.h"
#include "core/repos/ledger_providers.h"
#include "core/repos/payment_repo.h"
#include "core/responsive/app_sheet.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "db/tables/businesses.h"
#include "db/tables/payment_methods.h"
#include "features/common/comms/complaint_pieces.h"
#include "features/common/kit/action_sheet.h"
#include "features/common/comms/business_list_page.h"
#include "features/common/money/dialog_run.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/stored_image.h"
#include "features/common/kit/user_write.h"
#include "core/hooks/entry_form_seam.h"
#include "core/nav/nav_stack.h"
#include "features/common/people/party_support.h"
#include "features/common/money/money_screen_kit.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"

namespace qirvane {

// ---- Reads and choices -------------------------------------------------------------

QList<PendingSubmissionRow> readPendingSubmissions(sqlite::Connection& c, const QString& businessId) {
  QList<PendingSubmissionRow> out;
  // Parties and methods are read once per id: many reports of one customer share them.
  QHash<QString, std::optional<db::Party>> parties;
  // Absent rows are remembered too, as an empty optional. contains() tells "looked up and not
  // there" from "not looked up yet", so three reports naming one missing method cost one query.
  QHash<QString, std::optional<QString>> methods;
  // The id in the ordering settles reports with the same created_at, so equal times keep one order
  // from read to read.
  for (const db::PaymentSubmission& s : query::queryList<db::PaymentSubmissionsTable>(
           c, QStringLiteral("SELECT * FROM payment_submissions WHERE business_id = ? AND status = 'pending' AND deleted_at IS NULL "
                             "ORDER BY created_at DESC, id DESC"),
           businessId)) {
    PendingSubmissionRow row{s, std::nullopt, std::nullopt};
    if (!parties.contains(s.partyId()))
      parties.insert(s.partyId(), query::queryOne<db::PartiesTable>(c, QStringLiteral("SELECT * FROM parties WHERE id = ? LIMIT 1"), s.partyId()));
    row.party = parties.value(s.partyId());
    // An empty method id counts as none, so such a report gets no label and costs no query.
    if (const auto m = s.paymentMethodId(); m && !m->isEmpty()) {
      if (!methods.contains(*m)) {
        // There is no deleted_at condition here, unlike in the query for the reports. Adding one
        // would drop the "paid with" line of a report whose method was removed later.
        const auto method = query::queryOne<db::PaymentMethodsTable>(c, QStringLiteral("SELECT * FROM payment_methods WHERE id = ? LIMIT 1"), *m);
        methods.insert(*m, method ? std::optional<QString>(method->label()) : std::nullopt);
      }
      row.methodLabel = methods.value(*m);
    }
    out.append(row);
  }
  return out;
}

// Works from the most certain case down: no khatas, none open, the named one if open, the only
// open one, else ask. A named khata that is closed or not in the list is passed over. With A
// closed and B and C open, naming B gives direct B, and naming A gives pick with B and C. With
// just A closed and B open, naming A gives direct B.
ConfirmKhataChoice chooseConfirmKhata(const QList<db::Khata>& partyKhatas, const std::optional<QString>& named) {
  ConfirmKhataChoice out;
  if (partyKhatas.isEmpty()) return out;
  // The open list is filled before the kind is known, so it is set for direct as well as for pick.
  // List order is kept because the picker shows it as it stands.
  for (const db::Khata& k : partyKhatas)
    if (k.status() != QLatin1String("closed")) out.open.append(k);
  if (out.open.isEmpty()) {
    out.kind = ConfirmKhataChoice::Kind::allClosed;
    return out;
  }
  if (named)
    for (const db::Khata& k : out.open)
      if (k.id() == *named) {
        out.kind = ConfirmKhataChoice::Kind::direct;
        out.khataId = k.id();
        return out;
      }
  if (out.open.size() == 1) {
    out.kind = ConfirmKhataChoice::Kind::direct;
    out.khataId = out.open.first().id();
    return out;
  }
  out.kind = ConfirmKhataChoice::Kind::pick;
  return out;
}

QString confirmKhataTitle(const db::Khata& k) {
  const QString no = khataNoLabel(k.khataNoPrefix(), k.khataNo(), k.khataNoSuffix());
  // A khata called exactly "Khata" counts as unnamed, so its title does not say the word twice.
  // The comparison is case-sensitive, and other names follow the number.
  if (k.name() == QLatin1String("Khata")) return QStringLiteral("Khata #") + no;
  return QStringLiteral("#") + no + QStringLiteral(" · ") + k.name();
}

// ---- Painted cards -----------------------------------------------------------------

namespace {
// These sizes are shared by sizeHint, paint, buttons and screenshotRect. The literal gaps between
// the blocks (8, 10, 12) are repeated in those methods, so a change to one has to be made in each
// or the clicks drift away from the picture.
constexpr qreal kCardPad = 14;
constexpr qreal kHeadH = 44;
constexpr qreal kShotH = 160;
constexpr qreal kAnswerH = 42;
constexpr qreal kLineGap = 4;

// Guards each dereference of screenshotUrl() in the delegate and the click handler: without a
// screenshot screenshotRect is empty and neither goes on to read the url.
bool hasShot(const PendingSubmissionRow& row) {
  return row.submission.screenshotUrl() && !row.submission.screenshotUrl()->isEmpty();
}
QString partyName(const PendingSubmissionRow& row) { return row.party ? row.party->name() : QStringLiteral("—"); }
}  // namespace

// The note has to stay last, because paint picks it out by its position to colour it. The
// reference is trimmed first, so one made of spaces gives no line. The note is tested untrimmed,
// the same test paint uses.
QStringList SubmissionCardDelegate::detailLines(const PendingSubmissionRow& row) const {
  const Strings& s = currentStrings();
  QStringList out;
  if (row.methodLabel) out << s[Txt::paidWith] + QStringLiteral(": ") + *row.methodLabel;
  const QString ref = row.submission.referenceNumber().value_or(QString()).trimmed();
  if (!ref.isEmpty()) out << keyedText(s, "pcRef", "Ref:") + QLatin1Char(' ') + ref;
  const QString note = row.submission.note().value_or(QString());
  if (!note.isEmpty()) out << note;
  return out;
}

// Must measure with the same font, width and wrap flag as paint, or the screenshot and the text
// overlap. The height of 100000 leaves wrapping unlimited, and the floor of 40 keeps a very narrow
// card measurable. A gap of 4 follows each line, the last too: two lines of 17 give 42.
qreal SubmissionCardDelegate::detailsHeight(const PendingSubmissionRow& row, qreal width) const {
  const QFontMetrics fm(listCardFont(14));
  qreal h = 0;
  for (const QString& line : detailLines(row))
    h += fm.boundingRect(QRect(0, 0, int(std::max<qreal>(40, width)), 100000), Qt::TextWordWrap, line).height() + kLineGap;
  return h;
}

// The answers are placed up from the bottom edge, 68 above it, so they need no knowledge of the
// details or the screenshot. At width 360 from x 0, QRect::right() is 359, the inner span is 14 to
// 345, and each button is (331 - 10) / 2 = 160.5 wide. At width 800 they are 150 wide and start at
// 475 and 635.
QList<std::pair<SubmissionAnswer, QRectF>> SubmissionCardDelegate::buttons(const QRect& rect) const {
  const qreal left = rect.left() + kCardPad, right = rect.right() - kCardPad;
  const qreal y = rect.bottom() - 12 - kCardPad - kAnswerH;
  // Right-aligned, 150 wide, on a wide card; sharing the width on a compact one.
  const bool compact = rect.width() < 600;
  const qreal w = compact ? (right - left - 10) / 2 : 150;
  const qreal x0 = compact ? left : right - 2 * w - 10;
  return {{SubmissionAnswer::reject, QRectF(x0, y, w, kAnswerH)}, {SubmissionAnswer::confirm, QRectF(x0 + w + 10, y, w, kAnswerH)}};
}

// Without a screenshot the result is a null rectangle, which contains no point, so callers can
// test a click against it directly. Otherwise the top follows the details, whose height depends on
// the wrapped text.
QRectF SubmissionCardDelegate::screenshotRect(const PendingSubmissionRow& row, const QRect& rect) const {
  if (!hasShot(row)) return {};
  const qreal w = rect.width() - 2 * kCardPad;
  const qreal top = rect.top() + kCardPad + kHeadH + 8 + detailsHeight(row, w);
  return QRectF(rect.left() + kCardPad, top, w, kShotH);
}

// Adds up the blocks in the order paint stacks them. With no detail lines and no screenshot that
// is 14 + 44 + 8 + 42 + 14 + 12 + 4 = 138, and a screenshot adds 170 to make 308.
QSize SubmissionCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const PendingSubmissionRow& row = model_->rowAt(index.row());
  // The option may carry no width before the view has been laid out. Wrapping needs some width, so
  // 360 stands in.
  const int width = option.rect.width() > 0 ? option.rect.width() : 360;
  qreal h = kCardPad + kHeadH + 8 + detailsHeight(row, width - 2 * kCardPad);
  if (hasShot(row)) h += kShotH + 10;
  h += kAnswerH + kCardPad + 12 + 4;
  return {width, int(std::ceil(h))};
}

void SubmissionCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const PendingSubmissionRow& row = model_->rowAt(index.row());
  const QirvaneTheme& t = ThemeController::instance().theme();
  const Strings& s = currentStrings();
  const QRect r = option.rect;
  p->save();
  paintListCardFrame(p, r, t);
  const qreal w = r.width() - 2 * kCardPad;
  const qreal top = r.top() + kCardPad;

  // Avatar: the party's photo, else its first letter ("?" while the party is unknown).
  const QRectF avatar(r.left() + kCardPad, top + 2, 40, 40);
  const QString name = partyName(row);
  QImage photo;
  // If the seam has no peek function, returns nothing or returns bytes that do not decode, photo
  // stays null and the letter is painted instead.
  if (row.party && row.party->photoUrl() && !row.party->photoUrl()->isEmpty() && container_) {
    const ImageSourceSeam& seam = container_->read(imageSourceSeamProvider);
    if (seam.peekImage)
      if (const std::optional<QByteArray> bytes = seam.peekImage(*row.party->photoUrl(), true)) photo = QImage::fromData(*bytes);
  }
  if (!photo.isNull()) {
    QPainterPath circle;
    circle.addEllipse(avatar);
    // This inner save and restore confines the round clip to the photo. Without it the amount,
    // name and buttons would be clipped to the avatar's circle.
    p->save();
    p->setClipPath(circle);
    paintImageBytes(p, avatar, photo, ImageFit::cover);
    p->restore();
  } else {
    p->setPen(Qt::NoPen);
    p->setBrush(t.scheme.primaryContainer);
    p->drawEllipse(avatar);
    p->setPen(t.scheme.onPrimaryContainer);
    p->setFont(listCardFont(17, 700));
    p->drawText(avatar, Qt::AlignCenter, row.party && !name.trimmed().isEmpty() ? name.trimmed().left(1).toUpper() : QStringLiteral("?"));
  }

  // Amount first (it is never cut), the name in what is left.
  const QFont amountFont = listCardFont(19, 800);
  const QString amount = formatPaisa(row.submission.amountPaisa(), *currency_);
  // The amount is measured before the name because its width decides what the name may use. On a
  // 360 wide card with an amount of 100 the name starts at 66 and gets 345 - 100 - 10 - 66 = 169.
  // The max with 0 covers an amount so wide that nothing is left.
  const qreal amountW = QFontMetrics(amountFont).horizontalAdvance(amount) + 4;
  p->setFont(amountFont);
  p->setPen(t.money.positive);
  p->drawText(QRectF(r.right() - kCardPad - amountW, top, amountW, kHeadH), Qt::AlignRight | Qt::AlignVCenter, amount);
  const QFont nameFont = listCardFont(15.5, 700);
  p->setFont(nameFont);
  p->setPen(t.sky.ink);
  const qreal nameX = avatar.right() + 12;
  const qreal nameW = std::max<qreal>(0, r.right() - kCardPad - amountW - 10 - nameX);
  p->drawText(QRectF(nameX, top, nameW, kHeadH), Qt::AlignLeft | Qt::AlignVCenter,
              QFontMetrics(nameFont).elidedText(name, Qt::ElideRight, int(nameW)));

  qreal y = top + kHeadH + 8;
  const QFont bodyFont = listCardFont(14);
  p->setFont(bodyFont);
  const QStringList lines = detailLines(row);
  for (int i = 0; i < lines.size(); ++i) {
    // The same measurement as in detailsHeight, taken line by line, so that after the last line y
    // matches the space reserved in sizeHint and screenshotRect.
    const qreal lh = QFontMetrics(bodyFont).boundingRect(QRect(0, 0, int(std::max<qreal>(40, w)), 100000), Qt::TextWordWrap, lines[i]).height();
    // The note (the last line when present) reads in the ink colour, the facts muted.
    const bool isNote = row.submission.note() && !row.submission.note()->isEmpty() && i == lines.size() - 1;
    p->setPen(isNote ? t.sky.ink : t.sky.muted);
    p->drawText(QRectF(r.left() + kCardPad, y, w, lh), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, lines[i]);
    y += lh + kLineGap;
  }
  const QRectF shot = screenshotRect(row, r);
  if (!shot.isNull()) paintListCardShot(p, container_, shot, *row.submission.screenshotUrl());
  p->setFont(listCardFont(14.5, 700));
  for (const auto& [answer, rect] : buttons(r)) {
    const bool confirming = answer == SubmissionAnswer::confirm;
    paintListCardPill(p, rect, confirming ? s[Txt::confirm] : s[Txt::reject], confirming,
                      confirming ? t.scheme.primary : t.money.negative, t);
  }
  p->restore();
}

// ---- The screen --------------------------------------------------------------------

ConfirmationsScreen::ConfirmationsScreen(ProviderContainer& container, QWidget* parent)
    : BusinessRowsPage(container, QStringLiteral("ConfirmationsScreen"), QStringLiteral("confirm_payments"),
                       {QStringLiteral("confirmationsMessage"), QStringLiteral("confirmationsList")},
                       Txt::paymentConfirmations, Txt::noPaymentsToConfirm, parent) {
  // The buttons are painted, not widgets, so a click is matched against the rectangles computed
  // for this row. An answer returns at once, and only a click that misses both buttons is tested
  // against the screenshot.
  showRows(model_, delegate_, [this](const PendingSubmissionRow& row, const QRect& rect, QPoint at) {
    for (const auto& b : delegate_->buttons(rect))
      if (b.second.contains(at)) {
        if (b.first == SubmissionAnswer::confirm) confirm(row.submission.id());
        else askReject(row.submission.id());
        return;
      }
    if (delegate_->screenshotRect(row, rect).contains(at)) previewComplaintPhoto(this, *row.submission.screenshotUrl());
  });
  follow();
}

// The closure owns a copy of the business id and does not capture the screen, so it depends on
// neither when it runs.
ConfirmationsScreen::Query ConfirmationsScreen::query(const QString& business) const {
  return [business](sqlite::Connection& c) { return readPendingSubmissions(c, business); };
}

// Returns a copy, so the caller's row stays valid if the model is refreshed afterwards. None means
// the report has left the list.
std::optional<PendingSubmissionRow> ConfirmationsScreen::rowOf(const QString& submissionId) const {
  for (const PendingSubmissionRow& r : model_->rows())
    if (r.submission.id() == submissionId) return r;
  return std::nullopt;
}

// The row number is passed on unchecked, so it must be a current row of the model.
QStringList ConfirmationsScreen::detailLines(int row) const { return delegate_->detailLines(model_->rowAt(row)); }

namespace {

// The picker of an open khata; completes with its id, or none when dismissed. The
// balances show only to those who may see them.
QCoro::Task<std::optional<QString>> pickConfirmKhata(QPointer<QWidget> context, QList<db::Khata> open, QString currency,
                                                     bool balances) {
  // Shared by the action closures and this coroutine, so a closure that outlives the coroutine
  // still writes to live memory. It keeps its empty optional when no action is chosen.
  auto chosen = std::make_shared<std::optional<QString>>();
  QList<SheetAction> actions;
  for (const db::Khata& k : open) {
    SheetAction a;
    a.icon = QStringLiteral("outlined/menu_book");
    a.label = confirmKhataTitle(k);
    if (balances) a.subtitle = formatPaisa(k.balancePaisa(), currency);
    a.key = QStringLiteral("confirmKhata_") + k.id();
    const QString id = k.id();
    a.onSelect = [chosen, id] { *chosen = id; };
    actions.append(a);
  }
  SheetOptions o;
  o.intent = SheetIntent::picker;
  o.showDragHandle = true;
  auto showing = showAppSheet(
      context,
      [actions, context]() -> QWidget* {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("confirmKhataPicker"));
        auto* col = new QVBoxLayout(page);
        col->setContentsMargins(0, 14, 0, 0);
        auto* heading = new QLabel(currentStrings()[Txt::addToWhichAccount], page);
        heading->setFont(walletFont(17, 800));
        heading->setContentsMargins(18, 0, 18, 4);
        col->addWidget(heading);
        const bool compact = context && context->window()->width() < 600;
        QWidget* rows = buildActionSheetContent(actions, compact);
        rows->setParent(page);
        col->addWidget(rows, 1);
        // Caps the picker at 70 percent of the window's height, so 560 in a window 800 high,
        // however many khatas are open.
        if (context) page->setMaximumHeight(int(context->window()->height() * 0.7));
        return page;
      },
      o);
  co_await showing;
  // Read only after the sheet has finished, since the choice is written by onSelect while it is
  // showing.
  co_return *chosen;
}

}  // namespace

// Runs in two stages. The checks up to the khata choice are synchronous and may end with a
// message; the picker and the entry form then run in a coroutine. The report's id in answering_
// makes a second tap do nothing while that coroutine lives.
void ConfirmationsScreen::confirm(const QString& submissionId) {
  if (!container_ || !allowed() || answering_.contains(submissionId)) return;
  const std::optional<PendingSubmissionRow> row = rowOf(submissionId);
  // Without its party the report cannot be put on a khata yet.
  if (!row || !row->party) return;
  const Strings& s = currentStrings();
  AppDb& db = container_->read(dbProvider);
  // Answered meanwhile (on another device, or a moment ago here): no entry form.
  const auto stored = query::queryOne<db::PaymentSubmissionsTable>(
      db.connection(), QStringLiteral("SELECT * FROM payment_submissions WHERE id = ? LIMIT 1"), submissionId);
  if (!stored || stored->deletedAt() || stored->status() != QLatin1String("pending")) {
    showSnack(this, keyedText(s, "pcAnswered", "This payment was already answered"), SnackOptions{std::nullopt, true, {}});
    return;
  }
  // The named khata comes from the row just read, not from the card, so a change made since the
  // list was filled counts.
  const ConfirmKhataChoice choice =
      chooseConfirmKhata(Phase1Queries(db).watchKhatasOfParty(row->party->id())->value(), stored->khataId());
  if (choice.kind == ConfirmKhataChoice::Kind::noKhata) {
    showSnack(this, s[Txt::noEntriesTapButton]);
    return;
  }
  if (choice.kind == ConfirmKhataChoice::Kind::allClosed) {
    showSnack(this, keyedText(s, "khClosedNoMoney", "This khata is closed - reopen it first"), SnackOptions{std::nullopt, true, {}});
    return;
  }
  // Inserted after the last synchronous return, so the exits above have nothing to undo. Each exit
  // of the coroutine that still has a screen must remove it, or the card could not be answered
  // again.
  answering_.insert(submissionId);
  QPointer<ConfirmationsScreen> self(this);
  const db::PaymentSubmission submission = *stored;
  const QString currency = currency_;
  // The lambda captures nothing and takes its data as parameters, because those are copied into
  // the coroutine's frame, while captures would die with the temporary lambda at the first
  // suspension.
  spawn(
      [](QPointer<ConfirmationsScreen> self, QPointer<ProviderContainer> c, db::PaymentSubmission sub, ConfirmKhataChoice choice,
         QString currency) -> QCoro::Task<> {
        QString khataId = choice.khataId;
        if (choice.kind == ConfirmKhataChoice::Kind::pick) {
          const bool balances = c && c->read(hasPermProvider(QStringLiteral("view_balances")));
          auto picking = pickConfirmKhata(self.data(), choice.open, currency, balances);
          const std::optional<QString> picked = co_await picking;
          // The screen can be closed while the picker is open. Its answering_ set went with it, so
          // there is nothing to release.
          if (!self) co_return;
          // A dismissed picker leaves the report pending and frees it for another try.
          if (!picked || !c) {
            self->answering_.remove(sub.id());
            co_return;
          }
          khataId = *picked;
        }
        // The form starts from the stored report: amount, note and screenshot are prefilled.
        // paymentSubmissionId is what ties the saved entry to this report.
        EntryScreenArgs args;
        args.businessId = sub.businessId();
        args.khataId = khataId;
        args.currency = currency;
        args.type = QStringLiteral("received");
        args.prefillPaisa = sub.amountPaisa();
        args.prefillNote = sub.note();
        args.prefillPhotoUrl = sub.screenshotUrl();
        args.paymentSubmissionId = sub.id();
        std::shared_ptr<NavResultSlot> slot = c ? openEntryForm(self.data(), *c, args) : nullptr;
        // Waiting for the form's result keeps the id marked for as long as the form is open.
        // Without a slot there is nothing to wait for and the mark is dropped at once.
        if (slot) {
          auto waiting = awaitNavResult(slot);
          co_await waiting;
        }
        if (self) self->answering_.remove(sub.id());
      }(self, container_, submission, choice, currency),
      this, QStringLiteral("payment confirm"));
}

namespace {
QCoro::Task<> askRejectReason(QPointer<ConfirmationsScreen> screen, QString submissionId) {
  const Strings& s = currentStrings();
  auto asking = askOptionalReason(screen, s[Txt::reject], s[Txt::reject],
                                  ReasonDialogNames{QStringLiteral("paymentRejectDialog"), QStringLiteral("paymentRejectReason"),
                                                    QStringLiteral("paymentRejectCancel"), QStringLiteral("paymentRejectYes")},
                                  true);
  const std::optional<QString> reason = co_await asking;
  // No value means the dialog was left without rejecting, while an empty string is a rejection
  // without a reason. The screen is checked as well because it may have closed during the wait.
  if (!reason || !screen) co_return;
  screen->rejectWith(submissionId, *reason);
}
}  // namespace

// A report with a confirmation under way cannot be rejected from its card. Unlike confirm this
// needs no party, since a rejection puts nothing on a khata.
void ConfirmationsScreen::askReject(const QString& submissionId) {
  if (!allowed() || answering_.contains(submissionId) || !rowOf(submissionId)) return;
  spawn(askRejectReason(this, submissionId), this, QStringLiteral("payment reject"));
}

// Repeats the right and row checks of askReject, because the dialog may have been open for a while
// and both can change in that time.
void ConfirmationsScreen::rejectWith(const QString& submissionId, const QString& reason) {
  if (!container_ || !allowed()) return;
  const std::optional<PendingSubmissionRow> row = rowOf(submissionId);
  if (!row) return;
  AppDb& db = container_->read(dbProvider);
  const auto stored = query::queryOne<db::PaymentSubmissionsTable>(
      db.connection(), QStringLiteral("SELECT * FROM payment_submissions WHERE id = ? LIMIT 1"), submissionId);
  if (!stored || stored->deletedAt() || stored->status() != QLatin1String("pending")) {
    showSnack(this, keyedText(currentStrings(), "pcAnswered", "This payment was already answered"), SnackOptions{std::nullopt, true, {}});
    return;
  }
  std::optional<QString> linked;
  // A missing party, no linked user and an empty linked id all reach the repo as none.
  if (row->party && row->party->linkedUserId() && !row->party->linkedUserId()->isEmpty()) linked = row->party->linkedUserId();
  const QString why = reason.trimmed();
  // Starts as true so that a write that fails before assigning it does not also claim the payment
  // was already answered. Only an explicit false from reject() shows that message.
  bool rejected = true;
  (void)runUserWrite(this, [&] {
    rejected = container_->read(paymentRepoProvider).reject(linked, why.isEmpty() ? std::nullopt : std::optional<QString>(why), *stored);
  }, QStringLiteral("payment reject"));
  // Answered on another device between the check above and the write.
  if (!rejected) showSnack(this, keyedText(currentStrings(), "pcAnswered", "This payment was already answered"), SnackOptions{std::nullopt, true, {}});
}

// The name given here is the one the constructor passes to its base page, so the two have to
// change together.
void registerConfirmationsScreen(ProviderContainer& container) {
  registerBusinessRowsScreen<ConfirmationsScreen>(container, QStringLiteral("ConfirmationsScreen"));
}

}  // namespace qirvane
