/*
 * Lists a business's open disputes as painted cards and carries out the answer chosen on a card.
 * The query pairs each dispute with its entry, and the delegate measures and paints that row. The
 * buttons are not widgets: sizeHint(), paint() and the click handler all take their places from
 * buttons() and screenshotRect(), so these must agree. A click goes to answer(), which either
 * resolves the dispute or first edits the entry's photo, inside a guarded user write.
 */
#include "features/comms/dispute_screen.h"

#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/prefs/account_notifiers.h"
#include "core/nav/app_router.h"
#include "core/prefs/user_prefs.h"
#include "core/auth/permission_providers.h"
#include "core/db/app_db.h"
#include "core/db/query.h"
#include "core/db/queries/phase1_queries.h"
#include "core/db/queries/social_queries.h"
#include "core/providers/shared_providers.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/repos/dispute_repo.h"
#include "core/repos/ledger_providers.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "db/tables/businesses.h"
#include "features/common/comms/complaint_pieces.h"
#include "features/common/comms/business_list_page.h"
#include "features/common/account/business_follow.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/stored_image.h"
#include "features/common/kit/user_write.h"
#include "features/common/khata/ledger_texts.h"
#include "features/common/people/party_support.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

using db::Dispute;

// The party is looked up only to find whom to notify. If it is missing, or has no linked user, the
// dispute is still resolved with an empty recipient.
void resolveDispute(ProviderContainer& container, const Dispute& dispute, const QString& status) {
  const std::optional<db::Party> party = Phase2Queries(container.read(dbProvider)).getPartyById(dispute.partyId());
  std::optional<QString> notify;
  if (party && party->linkedUserId() && !party->linkedUserId()->isEmpty()) notify = party->linkedUserId();
  // No sync is started here: the scheduler pushes the outbox on its own.
  container.read(disputeRepoProvider).resolve(notify, dispute, status);
}

// The edit comes before the resolve, so a refusal can return while the dispute is still untouched.
// Without an entry or a screenshot there is nothing to attach, and the dispute is closed as fixed
// straight away. An empty return means it was closed.
std::optional<QString> attachScreenshotAndFix(ProviderContainer& container, const Dispute& dispute,
                                              std::function<LedgerResult(const EditEntryArgs&)> edit) {
  const std::optional<db::Entry> entry = Phase1Queries(container.read(dbProvider)).getEntry(dispute.entryId());
  if (entry && dispute.screenshotUrl() && !dispute.screenshotUrl()->isEmpty()) {
    // Amount, date, note and payment type repeat the entry's stored values, so the photo is the
    // only one of them that changes.
    EditEntryArgs a;
    a.actorUserId = complaintActor();
    a.amountPaisa = entry->amountPaisa();
    a.date = entry->entryDate();
    a.entryId = entry->id();
    a.note = entry->note();
    a.paymentType = entry->paymentType();
    a.photoUrl = dispute.screenshotUrl();
    // The edit itself asks for no notice; resolveDispute() passes on the customer's linked user
    // afterwards.
    a.notify = false;
    const LedgerResult r = edit ? edit(a) : container.read(entryRepoProvider).editEntry(a);
    // A refused edit leaves the entry as it was: the dispute stays open and says why.
    if (r != LedgerResult::Written) return ledgerRefusalText(currentStrings(), r, false);
  }
  resolveDispute(container, dispute, QStringLiteral("fixed"));
  return std::nullopt;
}

// ---- Painted cards -----------------------------------------------------------------

namespace {
// Used by measuring, painting and hit testing alike, so a change here moves all three together.
constexpr qreal kPad = 12;
constexpr qreal kShot = 160;
constexpr qreal kButtonH = 40;
QString answerLabel(const Strings& s, DisputeAnswer a) {
  switch (a) {
    case DisputeAnswer::attach: return s[Txt::attachScreenshotToEntry];
    case DisputeAnswer::keep: return s[Txt::keepAsIs];
    // Leaves the switch for the return below, which gives the function a value on every path.
    case DisputeAnswer::fix: break;
  }
  return s[Txt::fixIt];
}
}  // namespace

QString DisputeCardDelegate::headerText(const DisputeRow& row) const {
  // Without an entry there is no amount or date to show, so the reason stands in.
  if (!row.entry) return row.dispute.reason();
  // The sign is dropped, so entries of -25000 and 25000 paisa read alike. The date is converted to
  // local time first: 20:00 UTC is already the next day in a zone five hours ahead.
  return formatPaisa(std::abs(row.entry->amountPaisa()), *currency_) + QStringLiteral(" · ") +
         formatDate(row.entry->entryDate().toLocalTime());
}

// The box is 100000 high so that long text is measured in full, and at least 40 wide so that a
// very narrow card still gives a usable measure. The font must stay the one paint() uses for the
// reason, or the text would not fit its space.
qreal DisputeCardDelegate::textHeight(const QString& text, qreal width) const {
  const QFontMetrics fm(listCardFont(14));
  return fm.boundingRect(QRect(0, 0, int(std::max<qreal>(40, width)), 100000), Qt::TextWordWrap, text).height();
}

// Works in three steps: size the buttons, break them into lines, then place the lines upwards from
// the card's bottom and against its right edge. The result keeps the order attach, keep, fix, with
// attach present only when there is a screenshot.
QList<std::pair<DisputeAnswer, QRectF>> DisputeCardDelegate::buttons(const DisputeRow& row, const QRect& rect) const {
  const Strings& s = currentStrings();
  QList<DisputeAnswer> answers;
  if (row.dispute.screenshotUrl() && !row.dispute.screenshotUrl()->isEmpty()) answers << DisputeAnswer::attach;
  answers << DisputeAnswer::keep << DisputeAnswer::fix;
  const QFontMetrics fm(listCardFont(14, 700));
  const qreal left = rect.left() + kPad, right = rect.right() - kPad;
  // Laid out from the end of the line; a button that does not fit starts a new line.
  QList<std::pair<DisputeAnswer, QSizeF>> sized;
  for (DisputeAnswer a : answers)
    sized.append(std::make_pair(a, QSizeF(std::min<qreal>(right - left, fm.horizontalAdvance(answerLabel(s, a)) + (a == DisputeAnswer::attach ? 50 : 36)), kButtonH)));
  // Starts with one empty line, so lines.last() is valid from the first button on.
  QList<QList<std::pair<DisputeAnswer, QSizeF>>> lines{{}};
  qreal used = 0;
  for (const auto& b : sized) {
    // With 300 available and widths of 186, 120 and 100, the second button would need 186 + 8 +
    // 120 = 314 and opens a new line; the third then fits at 120 + 8 + 100 = 228. The test for an
    // empty line keeps a full-width button from leaving a blank line before it.
    if (!lines.last().isEmpty() && used + 8 + b.second.width() > right - left) {
      lines.append(QList<std::pair<DisputeAnswer, QSizeF>>{});
      used = 0;
    }
    used += (lines.last().isEmpty() ? 0 : 8) + b.second.width();
    lines.last().append(b);
  }
  const qreal bottom = rect.bottom() - 12 - kPad;
  QList<std::pair<DisputeAnswer, QRectF>> out;
  for (int li = 0; li < lines.size(); ++li) {
    // Counts lines from the bottom: with two lines and a bottom of 976 the first starts at 976 -
    // 80 - 8 = 888 and the second at 936, which leaves the gap of 8 between them.
    const qreal y = bottom - (lines.size() - li) * kButtonH - (lines.size() - 1 - li) * 8;
    qreal w = 0;
    for (const auto& b : lines[li]) w += b.second.width();
    w += 8 * (lines[li].size() - 1);
    // Right alignment: widths of 120 and 100 make a line of 228, so with the right edge at 340 the
    // buttons start at 112 and 240.
    qreal x = right - w;
    for (const auto& b : lines[li]) {
      out.append({b.first, QRectF(x, y, b.second.width(), kButtonH)});
      x += b.second.width() + 8;
    }
  }
  return out;
}

// Follows the same stack as paint(): padding, header, gap, reason, gap. A reason 34 high puts the
// image 12 + 22 + 6 + 34 + 8 = 82 below the card's top. Without a screenshot the rectangle is
// null, which contains no point.
QRectF DisputeCardDelegate::screenshotRect(const DisputeRow& row, const QRect& rect) const {
  if (!row.dispute.screenshotUrl() || row.dispute.screenshotUrl()->isEmpty()) return {};
  const qreal w = rect.width() - 2 * kPad;
  const qreal top = rect.top() + kPad + 22 + 6 + textHeight(row.dispute.reason(), w) + 8;
  return QRectF(rect.left() + kPad, top, w, kShot);
}

// The height must add up the same parts that paint() draws from the top and buttons() places from
// the bottom; otherwise the two halves would overlap or drift apart.
QSize DisputeCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const DisputeRow& row = model_->rowAt(index.row());
  // 360 stands in when the option carries no width yet.
  const int width = option.rect.width() > 0 ? option.rect.width() : 360;
  const qreal w = width - 2 * kPad;
  qreal h = kPad + 22 + 6 + textHeight(row.dispute.reason(), w);
  if (row.dispute.screenshotUrl() && !row.dispute.screenshotUrl()->isEmpty()) h += 8 + kShot;
  // Room for the buttons: measured on a card of the same width.
  const QList<std::pair<DisputeAnswer, QRectF>> b = buttons(row, QRect(0, 0, width, 1000));
  // The topmost button tells how high the block is. One line starts at 935, since the bottom of a
  // 1000 high QRect is 999, so the block counts as 41. A reason 17 high without a screenshot then
  // gives 57 + 8 + 41 + 24 = 130.
  qreal top = 1000;
  for (const auto& x : b) top = std::min(top, x.second.top());
  h += 8 + (1000 - 12 - kPad - top) + kPad + 12;
  return {width, int(std::ceil(h))};
}

void DisputeCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const DisputeRow& row = model_->rowAt(index.row());
  const QirvaneTheme& t = ThemeController::instance().theme();
  const Strings& s = currentStrings();
  const QRect r = option.rect;
  // Paired with restore() at the end, so the fonts and pens set here do not carry over to the next
  // card.
  p->save();
  paintListCardFrame(p, r, t);
  const qreal w = r.width() - 2 * kPad;
  qreal y = r.top() + kPad;
  p->drawPixmap(QPointF(r.left() + kPad, y + 1), IconRegistry::pixmap(QStringLiteral("outlined/flag"), 20, t.money.negative, p->device()->devicePixelRatioF()));
  const QFont hf = listCardFont(15, 700);
  p->setFont(hf);
  p->setPen(t.sky.ink);
  p->drawText(QRectF(r.left() + kPad + 28, y, w - 28, 22), Qt::AlignLeft | Qt::AlignVCenter,
              QFontMetrics(hf).elidedText(headerText(row), Qt::ElideRight, int(w - 28)));
  y += 22 + 6;
  const QFont bf = listCardFont(14);
  p->setFont(bf);
  const qreal rh = textHeight(row.dispute.reason(), w);
  p->drawText(QRectF(r.left() + kPad, y, w, rh), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, row.dispute.reason());
  const QRectF shot = screenshotRect(row, r);
  // A non-null rectangle implies that the screenshot's address is present, so it can be
  // dereferenced.
  if (!shot.isNull()) paintListCardShot(p, container_, shot, *row.dispute.screenshotUrl());
  const QFont btn = listCardFont(14, 700);
  p->setFont(btn);
  for (const auto& b : buttons(row, r)) {
    const QRectF br = b.second;
    const QString label = answerLabel(s, b.first);
    if (b.first == DisputeAnswer::fix) {
      paintListCardPill(p, br, label, true, t.scheme.primary, t);
    } else if (b.first == DisputeAnswer::keep) {
      paintListCardPill(p, br, label, false, t.sky.primary, t);
    } else {
      p->drawPixmap(QPointF(br.left() + 12, br.center().y() - 9),
                    IconRegistry::pixmap(QStringLiteral("outlined/attach_file"), 18, t.sky.primary, p->device()->devicePixelRatioF()));
      p->setPen(t.sky.primary);
      // The label starts 34 in, clear of the icon, and ends 8 before the edge. These 42 pixels fit
      // in the 50 that buttons() adds to the text width, so the label is only shortened when the
      // button was capped to the card's width.
      p->drawText(br.adjusted(34, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft,
                  QFontMetrics(btn).elidedText(label, Qt::ElideRight, int(br.width() - 42)));
    }
  }
  p->restore();
}

// ---- The screen --------------------------------------------------------------------

DisputesScreen::DisputesScreen(ProviderContainer& container, QWidget* parent)
    : BusinessRowsPage(container, QStringLiteral("DisputesScreen"), QStringLiteral("handle_disputes"),
                       {QStringLiteral("disputesMessage"), QStringLiteral("disputesList")}, Txt::disputes,
                       Txt::noOpenDisputes, parent) {
  // The buttons are tested first, and a hit ends the handling. The rectangles are worked out again
  // from the row and the card's rect, so nothing has to be remembered from painting. The
  // screenshot's address is read only after its rectangle contained the point, which a missing
  // screenshot cannot do.
  showRows(model_, delegate_, [this](const DisputeRow& row, const QRect& rect, QPoint at) {
    for (const auto& b : delegate_->buttons(row, rect))
      if (b.second.contains(at)) {
        answer(row.dispute.id(), b.first);
        return;
      }
    if (delegate_->screenshotRect(row, rect).contains(at)) previewComplaintPhoto(this, *row.dispute.screenshotUrl());
  });
  follow();
}

// The returned function outlives this call, so it captures the business by value and nothing of
// the screen. The id in the ordering settles disputes created at the same moment. An entry that is
// not found leaves the row's entry empty, and the card falls back to the reason.
DisputesScreen::Query DisputesScreen::query(const QString& business) const {
  return [business](sqlite::Connection& c) {
    QList<DisputeRow> out;
    for (const Dispute& d : query::queryList<db::DisputesTable>(
             c, QStringLiteral("SELECT * FROM disputes WHERE business_id = ? AND status = 'open' AND deleted_at IS NULL "
                               "ORDER BY created_at DESC, id DESC"),
             business))
      out.append(DisputeRow{d, query::queryOne<db::EntriesTable>(c, QStringLiteral("SELECT * FROM entries WHERE id = ?"), d.entryId())});
    return out;
  };
}

QString DisputesScreen::headerText(int row) const { return delegate_->headerText(model_->rowAt(row)); }

QList<DisputeAnswer> DisputesScreen::answersOf(int row) const {
  QList<DisputeAnswer> out;
  // The rectangle is made up, as only the order of the answers is read; wrapping changes their
  // places but not that order.
  for (const auto& b : delegate_->buttons(model_->rowAt(row), QRect(0, 0, 700, 1000))) out.append(b.first);
  return out;
}

// Looks the dispute up by id among the rows now in the model, so an answer for one that has left
// the list does nothing.
void DisputesScreen::answer(const QString& disputeId, DisputeAnswer a) {
  if (!container_ || !allowed()) return;
  const auto& rows = model_->rows();
  const auto it = std::find_if(rows.begin(), rows.end(), [&](const DisputeRow& r) { return r.dispute.id() == disputeId; });
  if (it == rows.end()) return;
  // Copied because the iterator points into the model's rows, which may be replaced once the write
  // changes the data.
  const Dispute d = it->dispute;
  // A failed write leaves the dispute open on the list.
  std::optional<QString> refused;
  (void)runUserWrite(this, [&] {
    if (a == DisputeAnswer::keep) resolveDispute(*container_, d, QStringLiteral("kept"));
    else if (a == DisputeAnswer::fix) resolveDispute(*container_, d, QStringLiteral("fixed"));
    else refused = attachScreenshotAndFix(*container_, d);
  }, QStringLiteral("dispute answer"));
  // A ledger refusal comes back as text and not as an exception, so it is shown here, after the
  // write has returned.
  if (refused) showSnack(this, *refused, {.error = true});
}

void registerDisputesScreen(ProviderContainer& container) {
  registerBusinessRowsScreen<DisputesScreen>(container, QStringLiteral("DisputesScreen"));
}

}  // namespace qirvane
