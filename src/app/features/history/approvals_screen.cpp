/*
 * Shows the owner's queue of waiting staff actions, or the history of decided ones, through one
 * screen class with a flag, a delegate that paints its cards and a filter sheet. rewatch() starts
 * a background read, approvalCardsOn() turns the rows into cards, the listener stores them in
 * all_, rebuildCards() filters them into the model and render() settles which widgets show.
 * Filters work on the cards already in memory; the history reads further rows only when too few
 * are left. Decisions go through the repository and leave the model alone, since rows are set in
 * rebuildCards() only. Size, painting and hit test share one geometry and have to change together.
 */
#include "features/history/approvals_screen.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/account/app_mode.h"
#include "core/db/app_db.h"
#include "core/db/background_watch.h"
#include "core/db/queries/social_queries.h"
#include "core/format/date_format.h"
#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/logs/history_wording.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/nav/route_table.h"
#include "core/nav/app_router.h"
#include "core/prefs/account_notifiers.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/shared_providers.h"
#include "core/repos/approval_catalogue.h"
#include "core/repos/approval_repo.h"
#include "core/repos/ledger_providers.h"
#include "core/responsive/app_sheet.h"
#include "core/sync/request_sync.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "features/common/kit/chip_flow.h"
#include "features/common/kit/date_pick.h"
#include "features/common/money/dialog_run.h"
#include "features/common/kit/filter_kit.h"
#include "features/common/kit/layout_aids.h"
#include "features/common/kit/snack_bar.h"
#include "features/common/kit/user_write.h"
#include "core/responsive/window_class.h"
#include "features/history/history_row.h"
#include "features/history/logs_filter_sheet.h"
#include "features/common/money/money_screen_kit.h"
#include "l10n/text_fields.h"

namespace qirvane {

namespace {
// sizeHint() adds these heights up, while paint() and hitAt() measure from the card's top with the
// same numbers. A queue card without a change line takes 96 + 52 + 12 = 160 px, the 12 being the 6
// px gaps above and below the card.
constexpr int kApprovalCardRow = 96;     // the row part
constexpr int kApprovalQueueFoot = 52;   // the two buttons
constexpr int kApprovalHistoryFoot = 34; // the decision pill
constexpr int kApprovalReasonBox = 40;

// A reason of nothing but spaces counts as none. This test also guards approvalReasonBoxHeight(),
// which dereferences the reason without checking it, so call that one only after this has answered
// true.
bool approvalCardHasReason(const ApprovalCardItem& item) {
  return item.history && approvalDecision(item.approval) != u"approved" &&
         !item.approval.rejectReason().value_or(QString()).trimmed().isEmpty();
}

// The reason box of a card `cardWidth` wide: the whole reason, wrapped, under its icon.
int approvalReasonBoxHeight(const ApprovalCardItem& item, int cardWidth) {
  // 78 is the 64 px before the text column plus the 14 px margin at the right; 38 is what the box
  // keeps for itself, 30 at the icon's side and 8 at the other. A 400 px card gives 284 px of
  // text, and a very narrow one still gets 40.
  const int textWidth = std::max(40, cardWidth - 78 - 38);
  const QFontMetrics fm(walletFont(12.5, 500));
  // The rectangle is far taller than needed, so the text wraps by width alone. The font has to be
  // the one paint() draws the reason with, or the lines would break elsewhere than measured.
  const QRect r = fm.boundingRect(QRect(0, 0, textWidth, 100000), Qt::TextWordWrap, item.approval.rejectReason()->trimmed());
  // 14 is the 7 px of padding above and below the text. The box is never lower than 30 px, so its
  // 16 px icon fits beside a single short line.
  return std::max(kApprovalReasonBox - 10, r.height() + 14);
}

}  // namespace

// ---- the card ----

ApprovalCardDelegate::ApprovalCardDelegate(const WatchedListModel<ApprovalCardItem>* model, QObject* parent)
    : QStyledItemDelegate(parent), model_(model) {}

namespace {
constexpr int kBannerPadH = 12, kBannerPadV = 10, kBannerIcon = 18, kBannerGap = 10;

// Both the measuring in bannerHeight() and the drawing in paintBanner() take the text's place from
// here, so the wrapping they see is the same. The text starts 12 + 18 + 10 = 40 px from the box's
// left edge.
QRect bannerTextRect(const QRect& box) {
  return box.adjusted(kBannerPadH + kBannerIcon + kBannerGap, kBannerPadV, -kBannerPadH, -kBannerPadV);
}

int bannerHeight(int width) {
  const QFontMetrics fm(walletFont(12.5, 600));
  const QRect text = bannerTextRect(QRect(0, 0, std::max(80, width), 10000));
  const int h = fm.boundingRect(text, Qt::TextWordWrap, currentStrings()[Txt::historyOlder30]).height();
  // The content is as tall as the text or the icon, whichever is more; then come the padding and
  // the 12 px that paintBanner() leaves free around the box. Text of 34 px gives 34 + 20 + 12 =
  // 66, a single 16 px line gives 18 + 20 + 12 = 50.
  return std::max(h, kBannerIcon) + 2 * kBannerPadV + 12;
}

// The amber note: its auto-delete mark beside the text, in a softly filled box with its own border.
void paintBanner(QPainter* p, const QRect& rect) {
  const SkyTokens& t = sky();
  // render() picks the same two ambers for the note over the empty history; change them in both
  // places.
  const QColor amber = t.brightness == Brightness::dark ? QColor(0xFBBF24) : QColor(0xB45309);
  QColor fill = amber, border = amber;
  fill.setAlphaF(0.10);
  border.setAlphaF(0.35);
  const QRect box = rect.adjusted(0, 6, 0, -6);
  QPainterPath path;
  // The half pixel inset puts the 1 px outline on whole pixels instead of smearing it over two.
  path.addRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
  p->fillPath(path, fill);
  p->setPen(QPen(border, 1));
  p->drawPath(path);
  p->drawPixmap(QPointF(box.left() + kBannerPadH, box.top() + kBannerPadV),
                IconRegistry::pixmap(QStringLiteral("outlined/auto_delete"), kBannerIcon, amber, p->device()->devicePixelRatioF()));
  p->setFont(walletFont(12.5, 600));
  p->setPen(amber);
  p->drawText(bannerTextRect(box), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, currentStrings()[Txt::historyOlder30]);
}
}  // namespace

// Reserves the height that paint() will fill, so a new line there needs its pixels added here. The
// banner row is answered first because it carries an approval too, borrowed from the first card,
// and must not be measured as a card.
QSize ApprovalCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const ApprovalCardItem& item = model_->rowAt(index.row());
  if (item.banner) return {option.rect.width(), bannerHeight(option.rect.width())};
  int h = kApprovalCardRow + (item.history ? kApprovalHistoryFoot : kApprovalQueueFoot) + 12;
  // Room for the line with the old and new amount: a queue card grows from 160 to 178 px, and its
  // buttons move down with it because they hang from the card's bottom.
  if (approvalShowsChange(item.ctx)) h += 18;
  // The reason box and the 10 px that go with it. A rejected card without a change line and with a
  // one-line reason of 30 px comes to 96 + 34 + 12 + 30 + 10 = 182.
  if (approvalCardHasReason(item)) h += approvalReasonBoxHeight(item, option.rect.width()) + 10;
  return {option.rect.width(), h};
}

// The buttons' form follows the window's class, not the card's width.
bool ApprovalCardDelegate::wideWindow() const {
  // The delegate's parent is the list it was made for in the screen's constructor. With another
  // parent, or none, the narrow form of the buttons is used.
  const auto* list = qobject_cast<const QWidget*>(parent());
  return list && isWide(list);
}

// Returns the reject button first and the keep button second; paint() and hitAt() both unpack the
// pair in that order. Both buttons are placed from the card's bottom, so extra lines above don't
// disturb them.
std::pair<QRect, QRect> ApprovalCardDelegate::buttonRects(const QRect& card, bool wide) {
  const int y = card.bottom() - 12 - 38;
  if (wide) {
    const QRect keep(card.right() - 14 - 180, y, 180, 38);
    return {QRect(keep.left() - 10 - 180, y, 180, 38), keep};
  }
  // Narrow form: the buttons share what is left after two 14 px margins and the 10 px between
  // them. A 360 px card gives (360 - 28 - 10) / 2 = 161 px each.
  const int w = (card.width() - 28 - 10) / 2;
  return {QRect(card.left() + 14, y, w, 38), QRect(card.left() + 14 + w + 10, y, w, 38)};
}

// Tells which part of a card a click fell on, recomputing the rectangles that paint() uses since
// nothing painted is remembered. The order is the priority: banner, buttons, chip, and whatever is
// left opens the record, the gaps above and below the card included.
ApprovalCardDelegate::Hit ApprovalCardDelegate::hitAt(const ApprovalCardItem& item, const QRect& rect,
                                                      const QPoint& pos) const {
  if (item.banner) return Hit::none;
  const QRect card = rect.adjusted(0, 6, 0, -6);
  if (!item.history) {
    const auto [reject, keep] = buttonRects(card, wideWindow());
    if (reject.contains(pos)) return Hit::reject;
    if (keep.contains(pos)) return Hit::keep;
  }
  // Needs at least two rows, the same rule showSteps() applies. History cards are built without
  // group rows, so they never answer with the chip.
  if (item.groupRows.size() >= 2 && pos.y() > card.top() + kApprovalCardRow - 30 && pos.y() < card.top() + kApprovalCardRow + 4 &&
      pos.x() > card.right() - 140)
    return Hit::chip;
  return Hit::open;
}

void ApprovalCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const ApprovalCardItem& item = model_->rowAt(index.row());
  const Strings& s = currentStrings();
  const SkyTokens& t = sky();
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  // This early way out needs its own restore() to pair with the save() above; otherwise the
  // painter's state would leak into the next row.
  if (item.banner) {
    paintBanner(p, option.rect);
    p->restore();
    return;
  }
  // The same 6 px inset as in hitAt(); if they differed, clicks would miss what is drawn. Only the
  // height shrinks, so the card is as wide as the row.
  const QRect card = option.rect.adjusted(0, 6, 0, -6);
  QPainterPath path;
  path.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
  p->fillPath(path, (option.state & QStyle::State_MouseOver) ? t.fill : t.card);
  p->setPen(QPen(t.line, 1));
  p->drawPath(path);
  const auto [tone, icon] = approvalVisual(item.approval.actionType(), item.ctx.entryType);
  const QColor colour = historyToneColor(tone);
  const QRectF circle(card.left() + 14, card.top() + 14, 38, 38);
  // The disc behind the icon takes the icon's own colour at 12 percent opacity, so a tone needs
  // just one colour for both.
  QColor tint = colour;
  tint.setAlphaF(0.12);
  p->setPen(Qt::NoPen);
  p->setBrush(tint);
  p->drawEllipse(circle);
  p->drawPixmap(QPointF(circle.center().x() - 10, circle.center().y() - 10),
                IconRegistry::pixmap(icon, 20, colour, p->device()->devicePixelRatioF()));
  p->drawPixmap(QPointF(card.right() - 34, card.top() + 16),
                IconRegistry::pixmap(QStringLiteral("round/open_in_new"), 18, t.muted, p->device()->devicePixelRatioF()));
  const int x = card.left() + 64;
  // The text column stops 44 px before the card's right edge, clear of the open mark that starts
  // at 34 px. The lower bound of 40 keeps the width positive on a very narrow card.
  const int w = std::max(40, card.right() - 44 - x);
  int y = card.top() + 12;
  QFont tf = walletFont(14.5, 700);
  p->setFont(tf);
  p->setPen(t.ink);
  p->drawText(QRect(x, y, w, 20), Qt::AlignLeft | Qt::AlignVCenter,
              QFontMetrics(tf).elidedText(approvalTitle(s, item.approval, item.ctx), Qt::ElideRight, w));
  // y moves on only past the lines that are really drawn, so a card without a context line has its
  // change line directly under the title.
  y += 22;
  const QString context = approvalContextLine(item.ctx);
  QFont cf = walletFont(12.5, 500);
  if (!context.isEmpty()) {
    p->setFont(cf);
    p->setPen(t.ink);
    p->drawText(QRect(x, y, w, 18), Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(cf).elidedText(context, Qt::ElideRight, w));
    y += 19;
  }
  // Both amounts are dereferenced below, so approvalShowsChange() may answer true only when both
  // are set. Under a title and a context line this line starts 12 + 22 + 19 = 53 px below the
  // card's top.
  if (approvalShowsChange(item.ctx)) {
    qreal cx = x;
    // Draws one piece of text and moves cx on by its width, so the struck old amount, the arrow
    // and the new amount stand end to end although each has its own font. The 2 px added to the
    // rectangle only leave room for the glyphs and are not counted in cx.
    const auto part = [&](const QString& text, const QColor& c, bool strike, int weight) {
      QFont f = walletFont(13, weight);
      f.setStrikeOut(strike);
      p->setFont(f);
      p->setPen(c);
      const int pw = QFontMetrics(f).horizontalAdvance(text);
      p->drawText(QRectF(cx, y, pw + 2, 18), Qt::AlignLeft | Qt::AlignVCenter, text);
      cx += pw;
    };
    part(formatPaisa(*item.ctx.oldAmountPaisa), money().negative, true, 500);
    part(QStringLiteral("  →  "), t.muted, false, 500);
    part(formatPaisa(*item.ctx.amountPaisa), money().positive, false, 700);
    y += 19;
  }
  // The meta line and the changes chip.
  const int metaY = card.top() + kApprovalCardRow - 26 + (approvalShowsChange(item.ctx) ? 18 : 0);
  // The meta line hangs from the fixed row part and not from y: it starts 96 - 26 = 70 px below
  // the card's top, or 88 px with a change line, whether or not there is a context line.
  QFont mf = walletFont(12, 500);
  p->setFont(mf);
  p->setPen(t.muted);
  int chipW = 0;
  // An empty group counts as the one change the card itself stands for, so the chip appears from
  // two changes on.
  const int changes = item.groupRows.isEmpty() ? 1 : int(item.groupRows.size());
  if (!item.history && changes > 1) {
    const QString chip = QString::number(changes) + QLatin1Char(' ') + s[Txt::changes] +
                         (item.groupRows.size() >= 2 ? QStringLiteral("  ▾") : QString());
    QFont chf = walletFont(11.5, 700);
    chipW = QFontMetrics(chf).horizontalAdvance(chip) + 18;
    const QRectF chipRect(card.right() - 14 - chipW, metaY - 2, chipW, 22);
    QPainterPath cp;
    cp.addRoundedRect(chipRect, 11, 11);
    p->fillPath(cp, t.selected);
    p->setFont(chf);
    p->setPen(t.primary);
    p->drawText(chipRect, Qt::AlignCenter, chip);
    // The chip changed the font and the pen. The meta text below uses whatever is set, so both
    // have to be put back.
    p->setFont(mf);
    p->setPen(t.muted);
  }
  // The meta text gives way to the chip. On a card from 0 to 399 with an 80 px chip it gets 399 -
  // 14 - 80 - 8 - 64 = 233 px; without a chip, chipW is 0 and those 80 px are its own.
  const int mw = std::max(40, card.right() - 14 - chipW - 8 - x);
  p->drawText(QRect(x, metaY, mw, 18), Qt::AlignLeft | Qt::AlignVCenter,
              QFontMetrics(mf).elidedText(approvalMeta(item.memberName, item.approval.createdAt()), Qt::ElideRight, mw));

  if (!item.history) {
    const auto [reject, keep] = buttonRects(card, wideWindow());
    QPainterPath rp;
    rp.addRoundedRect(QRectF(reject).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p->setPen(QPen(money().negative, 1.2));
    // The brush still holds the tint of the icon's disc. drawPath() would fill the reject button
    // with it, where only an outline is wanted.
    p->setBrush(Qt::NoBrush);
    p->drawPath(rp);
    QPainterPath kp;
    kp.addRoundedRect(QRectF(keep), 12, 12);
    p->fillPath(kp, t.primary);
    const qreal dpr = p->device()->devicePixelRatioF();
    QFont bf = walletFont(13.5, 700);
    p->setFont(bf);
    // Centres icon and text as one block: 18 px of icon and a 6 px gap come before the text. The
    // block stays 12 px narrower than the button, so on a 161 px button a 200 px text is cut to
    // 149 - 24 = 125 px.
    const auto label = [&](const QRect& r, const QString& ic, const QString& text, const QColor& c) {
      const int tw = QFontMetrics(bf).horizontalAdvance(text);
      const int total = std::min(r.width() - 12, tw + 30);
      const int lx = r.center().x() - total / 2;
      p->drawPixmap(QPointF(lx, r.center().y() - 9), IconRegistry::pixmap(ic, 18, c, dpr));
      p->setPen(c);
      p->drawText(QRect(lx + 24, r.top(), total - 24, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                  QFontMetrics(bf).elidedText(text, Qt::ElideRight, total - 24));
    };
    label(reject, QStringLiteral("round/undo"), s[Txt::rejectAndUndo], money().negative);
    label(keep, QStringLiteral("round/check"), s[Txt::keep], t.onBrand);
  } else {
    // Asks approvalDecision() rather than the stored status, so an approved document that was used
    // later still shows as approved.
    const bool approved = approvalDecision(item.approval) == u"approved";
    const QColor c = approved ? money().positive : money().negative;
    const QString text = approved ? s[Txt::approved] : s[Txt::rejected];
    QFont pf = walletFont(12, 700);
    // The 36 px are 28 before the text (8 of margin, the 16 px icon, 4 of gap) and 8 after it.
    const int pw = QFontMetrics(pf).horizontalAdvance(text) + 36;
    const QRectF pill(x, card.top() + kApprovalCardRow + 2, pw, 24);
    QPainterPath pp;
    pp.addRoundedRect(pill, 12, 12);
    QColor pt = c;
    pt.setAlphaF(0.12);
    p->fillPath(pp, pt);
    p->drawPixmap(QPointF(pill.left() + 8, pill.top() + 4),
                  IconRegistry::pixmap(approved ? QStringLiteral("outlined/check_circle") : QStringLiteral("outlined/cancel"), 16, c,
                                       p->device()->devicePixelRatioF()));
    p->setFont(pf);
    p->setPen(c);
    p->drawText(pill.adjusted(28, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    // A row without a decision time shows the pill alone.
    if (item.approval.decidedAt()) {
      p->setFont(mf);
      p->setPen(t.muted);
      const int dx = int(pill.right()) + 10;
      const int dw = std::max(20, card.right() - 14 - dx);
      p->drawText(QRect(dx, int(pill.top()), dw, 24), Qt::AlignLeft | Qt::AlignVCenter,
                  QFontMetrics(mf).elidedText(history::historyStamp(*item.approval.decidedAt()), Qt::ElideRight, dw));
    }
    if (approvalCardHasReason(item)) {
      // The height comes from the function sizeHint() reserved it with, and the card is as wide as
      // the row measured there, so both arrive at the same number.
      const QRectF box(x, pill.bottom() + 8, card.right() - 14 - x, approvalReasonBoxHeight(item, card.width()));
      QPainterPath bp;
      bp.addRoundedRect(box, 10, 10);
      p->fillPath(bp, t.fill);
      p->drawPixmap(QPointF(box.left() + 8, box.top() + 7),
                    IconRegistry::pixmap(QStringLiteral("outlined/chat_bubble"), 16, t.muted, p->device()->devicePixelRatioF()));
      // The font approvalReasonBoxHeight() measures with, 12.5 at weight 500; keep the two equal.
      p->setFont(cf);
      p->setPen(t.ink);
      const QString reason = item.approval.rejectReason()->trimmed();
      p->drawText(box.adjusted(30, 7, -8, -7), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, reason);
    }
  }
  p->restore();
}

// ---- the screen ----

ApprovalsScreen::ApprovalsScreen(ProviderContainer& container, bool history, QWidget* parent)
    : Screen(parent), container_(&container), history_(history) {
  // Every widget of both forms is built once here, without most of its texts; render() fills in
  // words, colours and visibility later, so it can follow a change of language or theme.
  setObjectName(history ? QStringLiteral("ApprovalsHistoryScreen") : QStringLiteral("ApprovalsScreen"));
  paintCanvas(this);
  const bool hasDb = historyHasDb(container);
  // Without a database businessId_ stays empty. That alone makes allowed() answer false and keeps
  // rewatch() from touching the database.
  if (hasDb) businessId_ = container.read(activeBusinessIdProvider).value().value_or(QString());
  bar_ = new WalletAppBar(this);
  historyBtn_ = bar_->addAction(QStringLiteral("approvalsHistoryBtn"), QStringLiteral("outlined/history"), QString());
  filterBtn_ = bar_->addAction(QStringLiteral("approvalsFilterBtn"), QStringLiteral("round/tune"), QString());
  connect(historyBtn_, &QToolButton::clicked, this, [] { AppRouter::instance().pushLocation(QStringLiteral("/approvals-history")); });
  connect(filterBtn_, &QToolButton::clicked, this, [this] { openFilters(); });
  intro_ = new QLabel(this);
  intro_->setObjectName(QStringLiteral("approvalsIntro"));
  intro_->setWordWrap(true);
  // The history's note on the 30 days: an auto-delete mark beside the text, in a
  // softly filled amber box with its own border.
  bannerBox_ = new QFrame(this);
  bannerBox_->setObjectName(QStringLiteral("approvalsBannerBox"));
  auto* bannerRow = new QHBoxLayout(bannerBox_);
  bannerRow->setContentsMargins(12, 10, 12, 10);
  bannerRow->setSpacing(10);
  bannerIcon_ = new QLabel(bannerBox_);
  bannerIcon_->setObjectName(QStringLiteral("approvalsBannerIcon"));
  banner_ = new QLabel(bannerBox_);
  banner_->setObjectName(QStringLiteral("approvalsBanner"));
  banner_->setWordWrap(true);
  bannerRow->addWidget(bannerIcon_, 0, Qt::AlignTop);
  bannerRow->addWidget(banner_, 1);
  empty_ = new QWidget(this);
  auto* el = new QVBoxLayout(empty_);
  el->addStretch(1);
  emptyIcon_ = new QLabel(empty_);
  emptyIcon_->setObjectName(QStringLiteral("approvalsEmptyIcon"));
  emptyIcon_->setAlignment(Qt::AlignCenter);
  el->addWidget(emptyIcon_);
  emptyText_ = new QLabel(empty_);
  emptyText_->setObjectName(QStringLiteral("approvalsEmpty"));
  emptyText_->setAlignment(Qt::AlignCenter);
  el->addWidget(emptyText_);
  emptyHint_ = new QLabel(empty_);
  emptyHint_->setObjectName(QStringLiteral("approvalsHint"));
  emptyHint_->setAlignment(Qt::AlignCenter);
  emptyHint_->setWordWrap(true);
  el->addWidget(emptyHint_);
  addEmployee_ = new QPushButton(empty_);
  addEmployee_->setObjectName(QStringLiteral("approvalsAddEmployee"));
  addEmployee_->setProperty("qirvaneButton", QStringLiteral("filled"));
  connect(addEmployee_, &QPushButton::clicked, this, [] { AppRouter::instance().pushLocation(QStringLiteral("/users")); });
  el->addWidget(addEmployee_, 0, Qt::AlignCenter);
  el->addStretch(2);
  denied_ = new QLabel(this);
  denied_->setObjectName(QStringLiteral("approvalsDenied"));
  denied_->setAlignment(Qt::AlignCenter);

  list_ = newPaintedList(this, false, true);
  list_->setObjectName(QStringLiteral("approvalsList"));
  // The rows are pushed in by rebuildCards(). The data callback answers an empty QVariant because
  // the delegate reads the whole item through rowAt() and not through item roles.
  model_ = new WatchedListModel<ApprovalCardItem>(
      nullptr, [](const ApprovalCardItem& i) { return i.key(); }, [](const ApprovalCardItem&, int) { return QVariant(); }, this);
  list_->setModel(model_);
  // The list has to be the delegate's parent: wideWindow() gets the window from it.
  list_->setItemDelegate(new ApprovalCardDelegate(model_, list_));
  onRowClick(list_, this, [this](const QModelIndex& index, QPoint at) {
    // The item is copied, so it stays valid even if the model's rows are replaced while the click
    // is handled.
    const ApprovalCardItem item = model_->rowAt(index.row());
    auto* d = static_cast<ApprovalCardDelegate*>(list_->itemDelegate());
    switch (d->hitAt(item, list_->visualRect(index), at)) {
      case ApprovalCardDelegate::Hit::keep: keep(item.approval.id()); break;
      case ApprovalCardDelegate::Hit::reject: askReject(item.approval.id()); break;
      case ApprovalCardDelegate::Hit::chip: showSteps(item.approval.id()); break;
      case ApprovalCardDelegate::Hit::open: open(item.approval.id()); break;
      case ApprovalCardDelegate::Hit::none: break;
    }
  });
  connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
    QScrollBar* b = list_->verticalScrollBar();
    // A read that came back full means there may be older decisions. Raising the limit also closes
    // this door until the answer is in: with 100 rows and a limit of 100 the limit becomes 200,
    // and further scrolling finds 100 < 200 and does nothing.
    if (history_ && b->maximum() - b->value() < 400 && rawCount_ >= limit_) {
      limit_ += 100;
      rewatch();
    }
  });

  auto* column = new QWidget(this);
  column->setMaximumWidth(900);
  auto* cl = new QVBoxLayout(column);
  cl->setContentsMargins(16, 4, 16, 0);
  cl->addWidget(intro_);
  cl->addWidget(bannerBox_);
  cl->addWidget(empty_, 1);
  cl->addWidget(list_, 1);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(bar_);
  l->addWidget(denied_, 1);
  auto* host = new QHBoxLayout;
  host->addWidget(column);
  l->addLayout(host, 1);

  // The cards' contexts (a category's name, "Cash in hand") are worked out in the
  // language of the moment: a new language works them out again.
  container.listen(stringsProvider, this, [this](AppStrings&) {
    rewatch();
    scheduleRender();
  });
  if (hasDb) {
    // allowed() depends on the mode, so a change has to start or stop the watch as well as settle
    // which widgets show.
    container.listen(appModeProvider, this, [this](AppModeNotifier&) {
      rewatch();
      scheduleRender();
    });
    // Another shop chosen while the page stands (the wide shell keeps it): that shop's
    // approvals; a staff member of the shop left behind is no filter here.
    container.listen(activeBusinessIdProvider, this, [this](ActiveBusinessNotifier& n) {
      const QString next = n.value().value_or(QString());
      // A notification that leaves the shop as it was must not throw away the cards and the
      // scrolled-up limit.
      if (next == businessId_) return;
      businessId_ = next;
      filters_.member.reset();
      limit_ = 100;
      // All that was read for the former shop goes at once, and rebuildCards() empties the model
      // before the new answer arrives, so no card of the other shop can be clicked in between.
      // With loaded_ false, render() doesn't take the gap for an empty shop. The filters other
      // than the member stay.
      all_.clear();
      memberIds_.clear();
      names_.clear();
      hadAny_.reset();
      rawCount_ = 0;
      loaded_ = false;
      rebuildCards();
      rewatch();
      scheduleRender();
    });
  }
  rewatch();
  scheduleRender();
}

namespace {

// The screen's cards, read and worked out on a worker's connection.
ApprovalCardsRun approvalCardsOn(sqlite::Connection& c, const Strings& s, const QString& biz, bool history, int limit,
                                 const QDateTime& now) {
  // Works only with the connection and the values handed to it, not with the screen, because it
  // runs on a worker. The limit applies to the history; the queue is read whole.
  ApprovalCardsRun run;
  const QList<db::ActionApproval> raw = history ? Phase4ReportQueries::decidedApprovalsOn(c, biz, limit, now)
                                                   : Phase4ReportQueries::pendingApprovalsRawOn(c, biz);
  // Counted before merging and filtering. Paging compares it with the limit, which also speaks of
  // rows read and not of cards shown.
  run.rawCount = raw.size();
  const QList<db::ActionApproval> merged = history ? raw : collapsePendingApprovals(raw);
  if (merged.isEmpty()) {
    // Asked only when the queue is empty, since it serves only to tell a shop that never had a
    // request from one whose requests are all decided.
    if (!history) run.anyEver = Phase4ReportQueries::hasAnyApprovalOn(c, biz);
    return run;
  }
  run.names = Phase4ReportQueries::memberNamesOn(c, biz);
  QSet<QString> members;
  // Grouped from the raw rows, because merging leaves a single approval for a whole group and the
  // steps would be lost. The history isn't merged, so it has no groups.
  const QHash<QString, QList<db::ActionApproval>> groups = history ? QHash<QString, QList<db::ActionApproval>>() : approvalGroupsOf(raw);
  run.cards.reserve(merged.size());
  ApprovalContextMemo memo;
  for (const auto& a : merged) {
    // Each employee is listed once, in the order of their first card; the set only makes the check
    // quick.
    if (!members.contains(a.employeeId())) {
      members.insert(a.employeeId());
      run.memberIds << a.employeeId();
    }
    ApprovalCardItem item(a);
    item.memberName = run.names.value(a.employeeId());
    item.history = history;
    // An action that can't be merged is its own group of one, so it gets no chip and showSteps()
    // turns it away.
    if (!history) item.groupRows = approvalCollapsible(a) ? groups.value(approvalGroupKey(a)) : QList<db::ActionApproval>{a};
    item.ctx = resolveApprovalContext(c, s, a, &memo);
    run.cards << item;
  }
  return run;
}

}  // namespace

// The order of the checks matters: the mode is read only once a container and a business are
// known. keep() and rejectWith() ask again at the moment of the decision, as the mode can change
// while the cards stand.
bool ApprovalsScreen::allowed() const {
  // Without an account there is nothing to decide (and no session to ask).
  return container_ && !businessId_.isEmpty() && approvalsOwnerSession(container_->read(appModeProvider).value());
}

void ApprovalsScreen::rewatch() {
  // The former watch goes first, so a screen that has lost its permission stops receiving cards
  // even though the next line returns.
  watch_.reset();
  if (!container_ || businessId_.isEmpty() || !allowed()) return;
  // The worker's function gets copies and never reads the screen's members. A changed limit or
  // shop therefore has no effect until rewatch() is called again.
  const QString biz = businessId_;
  const bool history = history_;
  const int limit = limit_;
  // Taken once per watch: each time the function runs for this watch it uses this same moment.
  const QDateTime now = qirvane::now();
  // A plain pointer goes to the worker, so the strings must outlive the read.
  const Strings* s = &*container_->read(stringsProvider);
  watch_ = container_->read(dbProvider).watchInBackground<ApprovalCardsRun>(
      [biz, history, limit, now, s](sqlite::Connection& c) { return approvalCardsOn(c, *s, biz, history, limit, now); });
  watch_->listen(this, [this](const ApprovalCardsRun& run) {
    rawCount_ = run.rawCount;
    all_ = run.cards;
    memberIds_ = run.memberIds;
    names_ = run.names;
    // Read again each time the queue empties: a first request, decided, leaves the
    // plain "No pending approvals".
    if (run.anyEver) hadAny_ = run.anyEver;
    // From here on render() can tell an empty answer from one that hasn't come yet.
    loaded_ = true;
    rebuildCards();
  });
}

// Turns all_ into the rows of the model. It runs after each read, after a change of filters and
// after a change of shop, and reads nothing itself.
void ApprovalsScreen::rebuildCards() {
  if (!container_) return;
  QList<db::ActionApproval> merged;
  merged.reserve(all_.size());
  // Filtering hands back bare approvals; this map leads from each one to its finished card, so
  // contexts and groups needn't be worked out again.
  QHash<QString, qsizetype> at;
  for (qsizetype i = 0; i < all_.size(); ++i) {
    merged << all_[i].approval;
    at.insert(all_[i].key(), i);
  }
  const QList<db::ActionApproval> shown = filters_.any() ? filterApprovals(merged, filters_, history_) : merged;
  QList<ApprovalCardItem> items;
  items.reserve(shown.size());
  // Looks up by approval id what was stored by key(), so an ordinary card's key has to be that id.
  // An id not found would give 0 and so show the first card in its place; cardOf() relies on the
  // same equality.
  for (const auto& a : shown) items << all_[at.value(a.id())];
  // The history's note scrolls away with the decisions, as their first row.
  if (history_ && !items.isEmpty()) items.prepend(ApprovalCardItem::bannerRow(items.first().approval));
  // The note is put above real cards only, so an empty model still means that there are no cards,
  // which render() counts on.
  model_->setRows(items);
  list_->viewport()->update();
  // A filter that leaves few decisions asks for more of them.
  if (history_ && shown.size() < 20 && rawCount_ >= limit_) {
    // Queued, because this method is also called from the watch's own listener and rewatch()
    // destroys that watch. It repeats after each read until 20 cards are left over by the filter
    // or a read comes back short of the limit.
    QMetaObject::invokeMethod(this, [self = QPointer<ApprovalsScreen>(this)] {
      // Asked again, since several such calls can be waiting. The first raises the limit from 100
      // to 200; the second finds 100 rows < 200 and stops.
      if (!self || self->rawCount_ < self->limit_) return;
      self->limit_ += 100;
      self->rewatch();
    }, Qt::QueuedConnection);
  }
  scheduleRender();
}

void ApprovalsScreen::setFilters(const ApprovalFilters& f) {
  // Equal filters end here, so nothing is rebuilt for a choice that changes nothing.
  if (f == filters_) return;
  filters_ = f;
  rebuildCards();
}

QList<ApprovalCardItem> ApprovalsScreen::cards() const {
  QList<ApprovalCardItem> out = model_->rows();
  // The history's note is a row of the model but not a decision, so it is left out of the count
  // and the list.
  out.removeIf([](const ApprovalCardItem& i) { return i.banner; });
  return out;
}

// Finds only what the model shows now: an approval hidden by a filter or already gone gives
// nullopt. The result is a copy and stays good when the rows change.
std::optional<ApprovalCardItem> ApprovalsScreen::cardOf(const QString& id) const {
  const int i = model_->indexOfKey(id);
  if (i < 0) return std::nullopt;
  return model_->rowAt(i);
}

void ApprovalsScreen::keep(const QString& approvalId) {
  if (!container_ || !allowed()) return;
  // Without a user id the decision is written under the word "offline".
  const QString decider = currentUserId().value_or(QStringLiteral("offline"));
  bool kept = false;
  // The write reports through two values: runUserWrite() returns false when it failed, and kept
  // tells whether the repository really approved something.
  if (!runUserWrite(this, [&] { kept = container_->read(approvalRepoProvider).approve(approvalId, decider); },
                    QStringLiteral("approval keep")))
    return;  // the approval stays waiting
  // A sync is asked for only when something was written. The card isn't removed here; it goes with
  // the next answer of the watch.
  if (kept) requestSync(*container_);
}

void ApprovalsScreen::rejectWith(const QString& approvalId, const std::optional<QString>& reason) {
  if (!container_ || !allowed()) return;
  // Fetched before the write, because the card may have left the model by the time the message
  // below needs its table.
  const auto card = cardOf(approvalId);
  const QString decider = currentUserId().value_or(QStringLiteral("offline"));
  // The reason is trimmed, and one of nothing but spaces becomes no reason at all, so an empty
  // text is never handed to the repository.
  std::optional<QString> why = reason ? std::optional<QString>(reason->trimmed()) : std::nullopt;
  if (why && why->isEmpty()) why.reset();
  bool undone = false;
  if (!runUserWrite(this, [&] { undone = container_->read(approvalRepoProvider).reject(approvalId, decider, why); },
                    QStringLiteral("approval reject")))
    return;
  if (undone) {
    requestSync(*container_);
    return;
  }
  // Reached when the write went through without an error but nothing was undone. The table of the
  // action picks the message, and a card that was no longer found gets the one for expenses.
  const Strings& s = currentStrings();
  const bool entries = card && card->approval.targetTable() == u"entries";
  SnackOptions o;
  o.error = true;
  showSnack(this, entries ? s[Txt::entryIntoDeletedAccount]
                          : s[Txt::expPaidFromDeletedAccount],
            o);
}

namespace {
// The screen and the id are taken by value because the coroutine goes on after askReject() has
// returned; a reference to the id could point at nothing by then.
QCoro::Task<> approvalAskRejectReason(QPointer<ApprovalsScreen> screen, QString approvalId) {
  const Strings& s = currentStrings();
  auto asking = askOptionalReason(screen, s[Txt::rejectAndUndo], s[Txt::reject],
                                  ReasonDialogNames{QStringLiteral("rejectDialog"), QStringLiteral("rejectReason"),
                                                    QStringLiteral("rejectCancel"), QStringLiteral("rejectYes")},
                                  false);
  const std::optional<QString> reason = co_await asking;
  // No value means the dialog was left without confirming. A confirmed dialog with an empty field
  // gives an empty text, which rejectWith() turns into no reason. The screen is checked as well,
  // since it can be closed while the dialog stands.
  if (!reason || !screen) co_return;
  screen->rejectWith(approvalId, *reason);
}
}  // namespace

void ApprovalsScreen::askReject(const QString& approvalId) {
  spawn(approvalAskRejectReason(this, approvalId), this, QStringLiteral("approval reject"));
}

void ApprovalsScreen::open(const QString& approvalId) {
  const auto card = cardOf(approvalId);
  if (!card || !container_) return;
  const ApprovalOpen target = approvalOpenTarget(container_->read(dbProvider), card->approval);
  // A location wins over the message. With neither, the click does nothing.
  if (target.location) AppRouter::instance().pushLocation(*target.location);
  else if (target.customerGone) {
    SnackOptions o;
    o.error = true;
    showSnack(this, keyedText(currentStrings(), "custGoneTitle", ""), o);
  }
}

void ApprovalsScreen::showSteps(const QString& approvalId) {
  const auto card = cardOf(approvalId);
  // The same bound as for the chip in hitAt(): a single change has no steps to show.
  if (!card || card->groupRows.size() < 2) return;
  const Strings& s = currentStrings();
  // Worked out before the sheet opens and handed to it as a copy, so an answer of the watch
  // doesn't change the list while it is being read.
  const QList<ApprovalStep> steps = approvalSteps(s, card->groupRows, card->ctx.amountPaisa);
  // The lambda captures nothing and takes all it needs as parameters. The closure is gone at the
  // end of this statement while the coroutine still runs; parameters live on in the coroutine,
  // captures would not.
  spawn(
      [](QWidget* ctx, SheetBuilder b) -> QCoro::Task<> { co_await showAppSheet(ctx, std::move(b)); }(
          this,
          [steps]() -> QWidget* {
            const Strings& st = currentStrings();
            auto* page = new QWidget;
            page->setObjectName(QStringLiteral("approvalSteps"));
            page->setMaximumWidth(380);
            auto* col = new QVBoxLayout(page);
            col->setContentsMargins(20, 16, 20, 20);
            auto* title = new QLabel(st[Txt::allChanges], page);
            title->setFont(walletFont(18, 700));
            col->addWidget(title);
            for (int i = 0; i < steps.size(); ++i) {
              const ApprovalStep& step = steps[i];
              // The line is rich text, so free text below goes through toHtmlEscaped(); a name
              // with "<" in it would otherwise be read as markup. The numbers start at 1.
              QString line = QString::number(i + 1) + QStringLiteral(". ") + history::historyStamp(step.at) + QStringLiteral("<br>");
              if (step.change)
                line += QStringLiteral("<span style=\"color:%1;text-decoration:line-through\">%2</span>&nbsp;&nbsp;→&nbsp;&nbsp;"
                                       "<b style=\"color:%3\">%4</b>")
                            .arg(money().negative.name(), formatPaisa(step.change->first), money().positive.name(),
                                 formatPaisa(step.change->second));
              else
                line += step.text.toHtmlEscaped();
              auto* l = new QLabel(line, page);
              l->setObjectName(QStringLiteral("approvalStep"));
              l->setTextFormat(Qt::RichText);
              col->addWidget(l);
            }
            auto* note = new QLabel(st[Txt::rejectPutsBack], page);
            note->setWordWrap(true);
            col->addWidget(note);
            auto* done = new QPushButton(st[Txt::done], page);
            done->setProperty("qirvaneButton", QStringLiteral("filled"));
            // The page is the context of the connection, which therefore ends with it. The sheet
            // closes through the navigation stack it was opened on.
            QObject::connect(done, &QPushButton::clicked, page, [page] {
              if (auto* stack = NavStack::of(page)) stack->pop({});
            });
            col->addWidget(done);
            return page;
          }),
      this, QStringLiteral("approval steps"));
}

// The queue's and the history's filter sheet: applied as it changes.
class ApprovalFilterSheet : public QWidget {
 public:
  // Edits its own copy of the filters and reports each change through apply. Members and names are
  // those of the moment of opening and don't follow a later read.
  ApprovalFilterSheet(bool history, ApprovalFilters f, QStringList members, QHash<QString, QString> names,
                      std::function<void(const ApprovalFilters&)> apply)
      : history_(history), f_(std::move(f)), members_(std::move(members)), names_(std::move(names)), apply_(std::move(apply)) {
    setObjectName(QStringLiteral("approvalFilterSheet"));
    new QVBoxLayout(this);
    layout()->setContentsMargins(18, 12, 18, 18);
    rebuild();
  }

 private:
  void set(ApprovalFilters f) {
    // f_ is set before anything else, as both the callback and the later rebuild() work from it.
    // The rebuild is queued because set() is called from the click of a chip inside the content
    // about to be replaced, and that handler has to finish first; the pointer covers a sheet
    // closed meanwhile.
    f_ = std::move(f);
    if (apply_) apply_(f_);
    QMetaObject::invokeMethod(this, [self = QPointer<QWidget>(this), this] {
      if (self) rebuild();
    }, Qt::QueuedConnection);
  }
  // Builds the whole content anew from f_, so no chip or date tile has to be updated by hand. The
  // old content is deleted later, for it may still be handling an event.
  void rebuild() {
    const Strings& s = currentStrings();
    if (content_) content_->deleteLater();
    content_ = new QWidget(this);
    layout()->addWidget(content_);
    auto* col = new QVBoxLayout(content_);
    col->setContentsMargins(0, 0, 0, 0);
    auto* head = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Filters"), content_);
    title->setFont(walletFont(17, 800));
    head->addWidget(title, 1);
    if (f_.any()) {
      auto* clear = new QPushButton(s[Txt::clear], content_);
      clear->setProperty("qirvaneButton", QStringLiteral("text"));
      connect(clear, &QPushButton::clicked, this, [this] { set({}); });
      head->addWidget(clear);
    }
    col->addLayout(head);
    // Each chip is a label, whether it is chosen, and what a click does.
    const auto section = [&](const QString& heading, QList<std::tuple<QString, bool, std::function<void()>>> chips) {
      col->addWidget(historySheetHeading(content_, heading));
      auto* flow = new ChipFlow(content_);
      for (auto& c : chips) flow->add(new FilterChip(std::get<0>(c), std::get<1>(c), std::get<2>(c), QString(), QString(), flow));
      col->addWidget(flow);
    };
    // The pointer to member lets one lambda serve every text filter. With the status "approved"
    // set, a click on "approved" clears it and a click on "rejected" replaces it, so one value per
    // field is chosen at most.
    const auto toggle = [this](std::optional<QString> ApprovalFilters::*field, const QString& value) {
      return [this, field, value] {
        ApprovalFilters f = f_;
        if (f.*field == value) (f.*field).reset();
        else f.*field = value;
        set(f);
      };
    };
    // Chosen while its field is empty; a click clears this field alone and leaves the other
    // filters.
    const auto allChip = [&](std::optional<QString> ApprovalFilters::*field) {
      return std::make_tuple(s[Txt::pAll], !(f_.*field).has_value(), std::function<void()>([this, field] {
                               ApprovalFilters f = f_;
                               (f.*field).reset();
                               set(f);
                             }));
    };
    if (history_) {
      section(QStringLiteral("Status"), {allChip(&ApprovalFilters::status),
                                         {s[Txt::approved], f_.status == QStringLiteral("approved"), toggle(&ApprovalFilters::status, QStringLiteral("approved"))},
                                         {s[Txt::rejected], f_.status == QStringLiteral("rejected"), toggle(&ApprovalFilters::status, QStringLiteral("rejected"))}});
      // The keys have to be the words approvalCategory() answers with. Its "other" gets no chip of
      // its own.
      QList<std::tuple<QString, bool, std::function<void()>>> types{allChip(&ApprovalFilters::type)};
      for (const auto& [key, label] : QList<std::pair<QString, QString>>{{QStringLiteral("added"), s[Txt::apAdded]},
                                                                         {QStringLiteral("edited"), s[Txt::edited]},
                                                                         {QStringLiteral("deleted"), s[Txt::apDeleted]},
                                                                         {QStringLiteral("document"), QStringLiteral("Documents")}})
        types.append({label, f_.type == key, toggle(&ApprovalFilters::type, key)});
      section(s[Txt::colType], types);
    } else {
      // These keys go to approvalKindMatches() as they are, so a new chip needs its key known
      // there too.
      QList<std::tuple<QString, bool, std::function<void()>>> kinds{allChip(&ApprovalFilters::kind)};
      for (const auto& [key, label] : QList<std::pair<QString, QString>>{
               {QStringLiteral("entry"), QStringLiteral("Entries")}, {QStringLiteral("khata"), s[Txt::khatas]},
               {QStringLiteral("customer"), s[Txt::customers]}, {QStringLiteral("product"), s[Txt::navProducts]},
               {QStringLiteral("stock"), QStringLiteral("Stock")}, {QStringLiteral("group"), QStringLiteral("Groups")},
               {QStringLiteral("wallet"), QStringLiteral("Cash & Bank")}, {QStringLiteral("expense"), s[Txt::expenses]},
               {QStringLiteral("supplier"), s[Txt::suppliers]}, {QStringLiteral("document"), QStringLiteral("Documents")}})
        kinds.append({label, f_.kind == key, toggle(&ApprovalFilters::kind, key)});
      section(s[Txt::colType], kinds);
    }
    // Only employees with a card among those read are offered, so without any the section is left
    // out. One without a known name is shown as a dash and can still be chosen.
    if (!members_.isEmpty()) {
      QList<std::tuple<QString, bool, std::function<void()>>> people{allChip(&ApprovalFilters::member)};
      for (const QString& id : members_) {
        const QString name = names_.value(id);
        people.append({name.isEmpty() ? QStringLiteral("—") : name, f_.member == id, toggle(&ApprovalFilters::member, id)});
      }
      section(s[Txt::employees], people);
    }
    col->addWidget(historySheetHeading(content_, s[Txt::date]));
    auto* tiles = new QHBoxLayout;
    const QDate today = Clock::current().now().toLocalTime().date();
    // The history can't be filtered further back than 30 days, the span its note speaks of.
    const QDate first = history_ ? today.addDays(-30) : QDate(2020, 1, 1);
    const auto pick = [this, today, first](bool from) {
      return [this, today, first, from] {
        const std::optional<QDate> cur = from ? f_.from : f_.to;
        // The picker has to open on a day within its bounds. In the history a stored date 40 days
        // back opens it on the day 30 days back, and one after today opens it on today.
        QDate init = cur.value_or(today);
        if (init > today) init = today;
        if (init < first) init = first;
        spawn(
            [](QPointer<ApprovalFilterSheet> sheet, QDate i, QDate a, QDate b, bool isFrom) -> QCoro::Task<> {
              auto picking = pickDate(sheet, i, a, b);
              const std::optional<QDate> d = co_await picking;
              // Without a date the picker was left, and the old filter stays. The sheet can also
              // have been closed during the wait.
              if (!d || !sheet) co_return;
              // The filters are copied after the wait and not before it, so a change made in the
              // meantime isn't overwritten.
              ApprovalFilters f = sheet->f_;
              (isFrom ? f.from : f.to) = d;
              sheet->set(f);
            }(this, init, first, today, from),
            this, QStringLiteral("approval filter date"));
      };
    };
    tiles->addWidget(historyDateTile(content_, QStringLiteral("apFrom"), QStringLiteral("From"), f_.from, pick(true), [this] {
                       ApprovalFilters f = f_;
                       f.from.reset();
                       set(f);
                     }), 1);
    tiles->addWidget(historyDateTile(content_, QStringLiteral("apTo"), QStringLiteral("To"), f_.to, pick(false), [this] {
                       ApprovalFilters f = f_;
                       f.to.reset();
                       set(f);
                     }), 1);
    col->addLayout(tiles);
    auto* done = new QPushButton(s[Txt::done], content_);
    done->setProperty("qirvaneButton", QStringLiteral("filled"));
    // Only closes the sheet: every choice has already been applied by set().
    connect(done, &QPushButton::clicked, this, [this] {
      if (auto* stack = NavStack::of(this)) stack->pop({});
    });
    col->addSpacing(12);
    col->addWidget(done);
  }

  bool history_;
  ApprovalFilters f_;
  QStringList members_;
  QHash<QString, QString> names_;
  std::function<void(const ApprovalFilters&)> apply_;
  // Null until the first rebuild(), then the one content widget in use; earlier ones are waiting
  // for deletion.
  QWidget* content_ = nullptr;
};

void ApprovalsScreen::openFilters() {
  // The sheet can outlive the screen, so its callback holds a guarded pointer, and the filters,
  // members and names travel as copies.
  QPointer<ApprovalsScreen> self(this);
  const bool h = history_;
  const ApprovalFilters f = filters_;
  const QStringList members = memberIds_;
  const QHash<QString, QString> names = names_;
  SheetOptions o;
  o.showDragHandle = true;
  spawn(
      [](QWidget* ctx, SheetBuilder b, SheetOptions opt) -> QCoro::Task<> { co_await showAppSheet(ctx, std::move(b), opt); }(
          this,
          [self, h, f, members, names]() -> QWidget* {
            return new ApprovalFilterSheet(h, f, members, names, [self](const ApprovalFilters& next) {
              if (self) self->setFilters(next);
            });
          },
          o),
      this, QStringLiteral("approval filters"));
}

// isVisibleTo() asks whether the text would show if the screen did, so the answer doesn't depend
// on the screen being on display at the moment.
QString ApprovalsScreen::emptyText() const { return emptyText_->isVisibleTo(this) ? emptyText_->text() : QString(); }

// Derives each text, colour and visibility from the present state and keeps nothing of its own, so
// it can be run again after any change.
void ApprovalsScreen::render() {
  if (!container_) return;
  const Strings& s = currentStrings();
  const SkyTokens& t = sky();
  paintCanvas(this);
  bar_->retheme();
  bar_->setTitle(history_ ? s[Txt::approvalsHistory] : s[Txt::approvals]);
  const bool ok = allowed();
  const bool noBusiness = businessId_.isEmpty();
  // Without a business neither the cards nor the refusal show, only the bar; the refusal is for a
  // session that has a business but not the owner's rights.
  denied_->setVisible(!ok && !noBusiness);
  denied_->setText(s[Txt::noAccessToThis]);
  denied_->setFont(walletFont(15, 500));
  for (QWidget* w : std::initializer_list<QWidget*>{historyBtn_, filterBtn_, intro_, bannerBox_, empty_, list_})
    w->setVisible(ok && !noBusiness);
  if (!ok || noBusiness) return;
  historyBtn_->setVisible(!history_);
  historyBtn_->setToolTip(s[Txt::approvalsHistory]);
  filterBtn_->setToolTip(QStringLiteral("Filters"));
  filterBtn_->setIcon(historyFilterIcon(filters_.any(), devicePixelRatioF()));
  // none is counted after the filters and anyLoaded before them. With 12 requests read and a
  // filter that fits none, both are true: the empty text shows, but not the large mark, which
  // stands for having nothing at all.
  const bool none = model_->rowCount() == 0;
  const bool anyLoaded = rawCount_ > 0;
  list_->setVisible(!none);
  empty_->setVisible(none);
  // Nothing at all (not a filter that hides every card): the large mark over the text.
  const bool nothingAtAll = loaded_ && !anyLoaded;
  emptyIcon_->setVisible(nothingAtAll);
  emptyIcon_->setPixmap(IconRegistry::pixmap(history_ ? QStringLiteral("outlined/history") : QStringLiteral("outlined/verified"), 64,
                                             t.muted, devicePixelRatioF()));
  emptyText_->setFont(walletFont(15, 700));
  emptyHint_->setFont(walletFont(13, 500));
  QPalette mp = emptyHint_->palette();
  mp.setColor(QPalette::WindowText, t.muted);
  emptyHint_->setPalette(mp);
  intro_->setPalette(mp);
  intro_->setFont(walletFont(13, 500));
  if (history_) {
    intro_->setVisible(false);
    // Over the empty text only: with cards the note is the list's first row.
    bannerBox_->setVisible(none && (anyLoaded || !loaded_));
    banner_->setText(s[Txt::historyOlder30]);
    banner_->setFont(walletFont(12.5, 600));
    const QColor amber = t.brightness == Brightness::dark ? QColor(0xFBBF24) : QColor(0xB45309);
    QPalette bp = banner_->palette();
    bp.setColor(QPalette::WindowText, amber);
    banner_->setPalette(bp);
    QColor fill = amber, border = amber;
    fill.setAlphaF(0.10);
    border.setAlphaF(0.35);
    // The object name keeps the border on the outer box. A QLabel is a QFrame too, so a rule for
    // all frames would also draw it around the labels inside. HexArgb is needed because the plain
    // colour name drops the opacity.
    bannerBox_->setStyleSheet(QStringLiteral("QFrame#approvalsBannerBox { background: %1; border: 1px solid %2; border-radius: 10px; }")
                                  .arg(fill.name(QColor::HexArgb), border.name(QColor::HexArgb)));
    bannerIcon_->setPixmap(IconRegistry::pixmap(QStringLiteral("outlined/auto_delete"), 18, amber, devicePixelRatioF()));
    emptyText_->setText(loaded_ && !anyLoaded ? s[Txt::noApprovalsHistory] : s[Txt::noPendingApprovals]);
    emptyHint_->setVisible(false);
    addEmployee_->setVisible(false);
  } else {
    bannerBox_->setVisible(false);
    intro_->setVisible(anyLoaded);
    intro_->setText(s[Txt::approvalsIntro]);
    emptyText_->setText(s[Txt::noPendingApprovals]);
    // True only once a read has said that there never was a request; before that hadAny_ is empty
    // and the hint stays hidden. anyLoaded is checked as well because hadAny_ keeps its last
    // answer while requests are waiting.
    const bool never = !anyLoaded && hadAny_ && !*hadAny_;
    emptyHint_->setVisible(never);
    addEmployee_->setVisible(never);
    emptyHint_->setText(keyedText(s, "apNeverUsedHint",
                                  "When your staff adds or changes something that needs your OK, it appears here — you keep it "
                                  "or undo it. Create employee logins to start using approvals."));
    addEmployee_->setText(s[Txt::addEmployee]);
    addEmployee_->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("outlined/group_add"), 18, t.onBrand, devicePixelRatioF())));
  }
}

// Makes both names known to the router. They lead to the same class and differ only in the flag:
// false for the queue, true for the history.
void registerApprovalScreens(ProviderContainer& container) {
  registerScreen(container, QStringLiteral("ApprovalsScreen"), [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* {
    return new ApprovalsScreen(c, false, parent);
  });
  registerScreen(container, QStringLiteral("ApprovalsHistoryScreen"),
                 [](const RouteMatch&, ProviderContainer& c, QWidget* parent) -> QWidget* { return new ApprovalsScreen(c, true, parent); });
}

}  // namespace qirvane
