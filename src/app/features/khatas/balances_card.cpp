/*
 * Paints the balances card as one custom widget and builds the rule dialogs that explain its
 * figures. setInput stores the input, steers the recovery bar's two animations and asks for a new
 * layout when the height changes. CardPainter::run walks the rows from top to bottom both to
 * measure (contentHeight, without a painter) and to draw (paintEvent), so size and picture come
 * from the same steps. Drawing also records the tap rectangles, so the mouse handlers judge a tap
 * by the last paint. The card never flips its own ticks or mask: it calls the matching callback
 * and shows the new state once setInput brings it.
 */
#include "features/khatas/balances_card.h"
#include "core/l10n/count_text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QVariantAnimation>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "core/format/money_format.h"
#include "core/l10n/language_notifier.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/animation_speed.h"
#include "core/util/clock.h"
#include "features/common/kit/control_support.h"
#include "features/common/khata/khata_board_logic.h"

namespace qirvane {

using namespace controls;

namespace {
constexpr int kPad = 16;
// A two-line figure: the label takes 16 and the value runs from 18 to 42, which leaves 4 before
// the next row.
constexpr int kStatH = 46;
constexpr int kLineH = 22;
constexpr int kNetRowH = 48;
// Includes a gap of 4 under the row: the tap rectangle in tick() is 26 high, so two ticks in a row
// would not overlap.
constexpr int kTickH = 30;
constexpr int kSplitH = 58;
constexpr int kOuter = 12;      // margin at the card's sides
constexpr int kOuterTop = 6;    // above it, under the search field
constexpr int kOuterBottom = 8; // below it: the shadow's room, no more, so the rows follow closely

// Lays out and, with a painter, draws the card body. Answers the body's height.
struct CardPainter {
  // A reference, so the input must outlive the painter. Both users build the painter from in_, run
  // it once and drop it; run() moves y along and does not put it back, so a second run would start
  // below the first.
  const BalancesCardInput& in;
  // Null means measure only. Each step of y has to stay outside the checks for p: a step taken
  // only while drawing would make the painted rows run past the height that contentHeight()
  // answered.
  QPainter* p;
  qreal left, width;
  // The rectangles are outputs for hit testing, in the widget's own coordinates, and may be null
  // when nobody needs them. The first seven members are filled by position in both places that
  // build a CardPainter, so their order matters.
  QRectF* hideLateRect;
  QRectF* excludeLateRect;
  QRectF* eyeRect;
  QRectF* saleInfoRect = nullptr;
  QRectF* recoveredInfoRect = nullptr;
  QRectF* netInfoRect = nullptr;
  QRectF* recoveryInfoRect = nullptr;
  QList<QRectF>* splitRects = nullptr;
  // The recovery bar's fill as drawn now (it grows towards its share) and where the
  // shine stands on it (0 to 1); without a drawn fill the bar shows its share.
  std::optional<qreal> fillShown = std::nullopt;
  qreal shine = 0;
  // Starts as if the card's top edge were at 0, which suits measuring; paintEvent replaces it with
  // the real top plus the same padding.
  qreal y = kPad;

  // Here each caller passes the right that covers its figure. small() below passes true instead,
  // so it may be called only where canSeeReceivables has been checked already, as run() does
  // around the working lines, the split and the bar.
  QString money(qint64 paisa, bool canSee) const { return kbMoneyText(paisa, in.currency, canSee, in.hidden); }
  // The smaller figures (working lines, recovery split and bar) use three bullets.
  QString small(qint64 paisa) const { return kbMoneyText(paisa, in.currency, true, in.hidden, kbMask3); }
  // Draws one label over its value and leaves y alone, since pair() puts two of these side by
  // side; the caller adds the row height. A value too wide for w loses one pixel of font size at a
  // time, from 18 down to 11, and is drawn at 11 even if it is still too wide.
  void stat(qreal x, qreal w, const QString& label, const QString& value, const QColor& valueColor) {
    if (!p) return;
    const QColor text = QColor(255, 255, 255);
    drawText(p, QRectF(x, y, w, 16), label, fontPx(11.5, 600), withAlpha(text, 0.85));
    QFont vf = fontPx(18, 800);
    qreal size = 18;
    while (size > 11 && textWidth(value, vf) > w) vf = fontPx(size -= 1, 800);
    drawText(p, QRectF(x, y + 18, w, 24), value, vf, valueColor);
  }
  // Without a second figure the first still keeps to its half, so the columns line up with the
  // pair above or below. For a width of 300 each half is (300 - 12) / 2 = 144.
  void pair(const QString& l1, const QString& v1, const std::optional<std::pair<QString, QString>>& second) {
    const qreal half = (width - 12) / 2;
    stat(left, half, l1, v1, Qt::white);
    if (second) stat(left + half + 12, half, second->first, second->second, Qt::white);
    y += kStatH;
  }
  void single(const QString& label, const QString& value, const QColor& color = Qt::white, QRectF* infoRect = nullptr) {
    if (!infoRect) {
      stat(left, width, label, value, color);
    } else {
      // The info icon sits at the row's end; the figure keeps the rest.
      stat(left, width - 36, label, value, color);
      // A 40 by 40 target around a 20 point icon, centred in the row (3 above and below). It
      // begins 36 before the row's end, so 4 points of it reach into the card's padding.
      const QRectF tap(left + width - 36, y + (kStatH - 40) / 2.0, 40, 40);
      *infoRect = tap;
      if (p) IconRegistry::paint(p, tap.adjusted(10, 10, -10, -10), QStringLiteral("outlined/info"), 20, withAlpha(Qt::white, 0.9));
    }
    y += kStatH;
  }
  void tick(const QString& label, bool on, QRectF* rect) {
    // The whole row is the target, label included, not just the 18 point box.
    const QRectF r(left, y, width, kTickH - 4);
    if (rect) *rect = r;
    if (p) {
      const QRectF box(left, y + 4, 18, 18);
      QPainterPath path;
      path.addRoundedRect(box, 4, 4);
      p->setPen(QPen(Qt::white, 1.6));
      if (on) {
        p->fillPath(path, Qt::white);
        IconRegistry::paint(p, box.adjusted(1, 1, -1, -1), QStringLiteral("round/check"), 16, sky().brandDeep);
      } else {
        p->drawPath(path);
      }
      drawText(p, QRectF(left + 26, y + 2, width - 26, 22), label, fontPx(11.5, 600), Qt::white);
    }
    y += kTickH;
  }

  // The recovery split: two equal boxes, on-time and advance, each with its icon and
  // label on one line and the amount under them.
  void split(const QString& l1, const QString& v1, const QString& l2, const QString& v2) {
    y += 10;
    const qreal half = (width - 10) / 2;
    // Nothing is recorded while measuring, so splitRects gets its two entries from a paint,
    // on-time first and advance second. The list is appended to, which is why paintEvent clears it
    // before each run.
    auto box = [&](qreal x, const QString& icon, const QString& label, const QString& value) {
      if (!p) return;
      const QRectF r(x, y, half, kSplitH);
      if (splitRects) *splitRects << r;
      QPainterPath path;
      path.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
      p->fillPath(path, withAlpha(Qt::white, 0.10));
      p->setPen(QPen(withAlpha(Qt::white, 0.24), 1));
      p->setBrush(Qt::NoBrush);
      p->drawPath(path);
      const qreal inner = half - 20;
      IconRegistry::paint(p, QRectF(x + 10, y + 10, 15, 15), icon, 15, withAlpha(Qt::white, 0.9));
      drawText(p, QRectF(x + 30, y + 8, inner - 20, 18), label, fontPx(11.5, 600), withAlpha(Qt::white, 0.85));
      QFont vf = fontPx(15.5, 800);
      // The same shrinking as in stat(), in half steps from 15.5 down to 10.
      qreal size = 15.5;
      while (size > 10 && textWidth(value, vf) > inner) vf = fontPx(size -= 0.5, 800);
      drawText(p, QRectF(x + 10, y + 28, inner, 22), value, vf, Qt::white);
    };
    box(left, QStringLiteral("outlined/event_available"), l1, v1);
    box(left + half + 10, QStringLiteral("outlined/fast_forward"), l2, v2);
    y += kSplitH;
  }

  // The recovery bar: on-time money against what the dates were due for.
  void recoveryBar(const Strings& s, qint64 onTime, qint64 wasDue) {
    // With nothing due there is no share to show, so a sentence stands in for header, bar and
    // figures. The tick stays, because leaving out old late money may be what brought the due sum
    // to zero, and the user needs a way back. This branch takes 10 + 38 + 30 = 78 points; the full
    // one takes 132.
    if (wasDue < 1) {
      y += 10;
      if (p) drawText(p, QRectF(left, y, width, 34), s[Txt::nothingDueInDates], fontPx(12, 600), Qt::white, 2);
      y += 38;
      tick(s[Txt::leaveOutOldLate], in.excludeLate, excludeLateRect);
      return;
    }
    y += 14;
    const auto pct = recoveryPercent(onTime, wasDue);
    // 1. the header, tapped for the rule.
    QFont head = fontPx(12, 700);
    // Set before measuring: the width below places the icon and the tap rectangle, and would come
    // out short without the spacing.
    head.setLetterSpacing(QFont::AbsoluteSpacing, 0.2);
    const qreal headW = textWidth(s[Txt::recovery], head);
    if (recoveryInfoRect) *recoveryInfoRect = QRectF(left, y - 4, headW + 30, 26);
    if (p) {
      drawText(p, QRectF(left, y, headW + 2, 18), s[Txt::recovery], head, Qt::white);
      IconRegistry::paint(p, QRectF(left + headW + 6, y + 2, 14, 14), QStringLiteral("outlined/info"), 14, Qt::white);
    }
    y += 18 + 8;
    // 2. the bar, filled from its start by the on-time share, the percentage over it.
    const QRectF track(left, y, width, 30);
    if (p) {
      QPainterPath tp;
      tp.addRoundedRect(track.adjusted(0.75, 0.75, -0.75, -0.75), 15, 15);
      p->fillPath(tp, withAlpha(Qt::white, 0.16));
      // The animated value wins while there is one, so the fill can lag behind the figures during
      // its growth; the percentage text shows the final number at once.
      const qreal share = fillShown ? std::clamp(*fillShown, 0.0, 1.0) : recoveryShare(onTime, wasDue);
      if (share > 0) {
        // From the left edge in either writing direction, as a bar of progress reads.
        const QRectF fill(track.left(), track.top(), track.width() * share, track.height());
        QLinearGradient g(fill.topLeft(), fill.topRight());
        g.setColorAt(0, QColor(0x16, 0xA3, 0x4A));
        g.setColorAt(1, QColor(0x4A, 0xDE, 0x80));
        p->save();
        // Keeps the fill's square-cornered bounds and rounded ends inside the track. The second
        // clip below intersects with this one instead of replacing it, so the shine stays inside
        // both track and fill.
        p->setClipPath(tp);
        QPainterPath fp;
        fp.addRoundedRect(fill, 15, 15);
        p->fillPath(fp, g);
        // The shine: a band a third of the fill wide sweeping across it and past its end.
        p->setClipPath(fp, Qt::IntersectClip);
        const qreal band = fill.width() * 0.35;
        const qreal at = 3.4 * shine - 1;
        // The formula comes down to fill.left() + 1.7 * (fill width - band) * shine. For a fill
        // 100 wide the band is 35 and travels from 0 to 110.5; it has left the fill at a shine of
        // about 0.9, which gives a short pause before the next sweep.
        const qreal bx = fill.left() + (fill.width() - band) / 2 * (1 + at);
        QLinearGradient sg(QPointF(bx, 0), QPointF(bx + band, 0));
        sg.setColorAt(0, withAlpha(Qt::white, 0));
        sg.setColorAt(0.5, withAlpha(Qt::white, 0.40));
        sg.setColorAt(1, withAlpha(Qt::white, 0));
        p->fillRect(QRectF(bx, fill.top(), band, fill.height()), sg);
        p->restore();
      }
      p->setPen(QPen(withAlpha(Qt::white, 0.38), 1.5));
      p->setBrush(Qt::NoBrush);
      p->drawPath(tp);
      // The percentage is not capped, unlike the fill: 12000 on time against 10000 due reads 120%
      // over a full bar. The fallback of 0 is not reached, since wasDue is at least 1 here.
      const QString percent = in.hidden ? QStringLiteral("\u2022\u2022%") : QString::number(pct.value_or(0)) + u'%';
      // A dark copy one point lower, under the white text, keeps the figure legible over both the
      // bright fill and the pale track.
      drawText(p, track.translated(0, 1), percent, fontPx(15, 900), withAlpha(Qt::black, 0.35), 1, Qt::AlignHCenter);
      drawText(p, track, percent, fontPx(15, 900), Qt::white, 1, Qt::AlignHCenter);
    }
    y += 30 + 8;
    // 3. what was due, and what is left or came in beyond it.
    if (p) {
      // Zero or less counts as extra, with its sign turned. For 10000 due, 7500 on time leaves
      // 2500; 12000 gives a rest of -2000 and reads as 2000 extra; an exact match reads as 0
      // extra.
      const qint64 rest = wasDue - onTime;
      const QString restText = rest < 1 ? QString(s[Txt::nExtra]).replace(QStringLiteral("{n}"), small(-rest))
                                        : QString(s[Txt::nLeft]).replace(QStringLiteral("{n}"), small(rest));
      const qreal half = (width - 10) / 2;
      drawText(p, QRectF(left, y, half, 18), s[Txt::wasDue] + u' ' + small(wasDue), fontPx(12, 600), Qt::white);
      drawText(p, QRectF(left + half + 10, y, half, 18), restText, fontPx(12, 800), withAlpha(Qt::white, 0.95), 1,
               Qt::AlignTrailing);
    }
    y += 18 + 6;
    tick(s[Txt::leaveOutOldLate], in.excludeLate, excludeLateRect);
  }

  qreal run() {
    const Strings& s = currentStrings();
    // Without a summary the figures are taken as zero, so the card keeps its rows and height; the
    // working lines are skipped in that case.
    const KhataBoardSummary sum = in.summary.value_or(KhataBoardSummary{});
    const bool anyMoney = in.canSeeReceivables || in.canSeeOverdue;
    // 1. the eye (crossed out while hidden), the count at the end; the count is never masked.
    if (anyMoney || in.canSeeCount) {
      if (anyMoney) {
        // Reaches 6 points beyond the content on each side of the icon, so the icon itself starts
        // exactly at the left edge of the texts.
        const QRectF eye(left - 6, y - 6, 32, 32);
        if (eyeRect) *eyeRect = eye;
        if (p)
          IconRegistry::paint(p, eye.adjusted(6, 6, -6, -6),
                              in.hidden ? QStringLiteral("outlined/visibility_off") : QStringLiteral("outlined/visibility"), 20,
                              withAlpha(Qt::white, 0.9));
      }
      if (in.canSeeCount && p) {
        const QString count = cardCountText(s, sum.khataCount);
        drawText(p, QRectF(left, y, width, 18), count, fontPx(12.5, 700), withAlpha(Qt::white, 0.9), 1, Qt::AlignRight);
      }
      y += anyMoney ? 24 : 20;
    }
    if (!anyMoney) return y;
    // 2. sales and received; 3. remaining and late.
    pair(s[Txt::totalSales], money(sum.soldPaisa, in.canSeeReceivables),
         std::pair{s[Txt::totalReceived], money(sum.paidPaisa, in.canSeeReceivables)});
    std::optional<std::pair<QString, QString>> late;
    if (in.showLate) late = std::pair{QStringLiteral("Late"), money(sum.overduePaisa, in.canSeeOverdue)};
    pair(s[Txt::remaining], money(sum.owedPaisa, in.canSeeReceivables), late);
    // 4. the working lines.
    if (in.canSeeReceivables && in.summary) {
      const auto lines = cardWorkingLines(sum);
      if (!lines.isEmpty()) {
        y += 10;
        if (p) p->fillRect(QRectF(left, y, width, 1), withAlpha(Qt::white, 0.16));
        y += 6;
        // The last row ("= Net remaining") is a tap target of at least 48 points that
        // explains the sum; an info icon closes it.
        auto row = [&](const QString& sign, const QString& label, qint64 amount, bool last) {
          const qreal h = last ? kNetRowH : kLineH;
          const qreal icon = last ? 22 : 0;
          // Tied to the row's own height, so the target follows kNetRowH. When no working lines
          // are drawn the rectangle stays empty, as paintEvent left it, and a tap there opens
          // nothing.
          if (last && netInfoRect) *netInfoRect = QRectF(left, y, width, h);
          if (p) {
            const QFont f = fontPx(12.5, last ? 800 : 500);
            drawText(p, QRectF(left, y, 12, h), sign, f, Qt::white);
            const QString value = small(amount < 0 ? -amount : amount);
            const qreal vw = textWidth(value, f) + 4;
            // The last row holds back 22 points for its icon (a gap of 6 and 16 of icon), so its
            // amount ends further left than those above it.
            const qreal end = left + width - icon;
            drawText(p, QRectF(left + 16, y, width - 20 - vw - icon, h), label, f, withAlpha(Qt::white, 0.9));
            drawText(p, QRectF(end - vw, y, vw, h), value, f, Qt::white, 1, Qt::AlignRight);
            if (last)
              IconRegistry::paint(p, QRectF(end + 6, y + (h - 16) / 2, 16, 16), QStringLiteral("outlined/info"), 16,
                                  withAlpha(Qt::white, 0.9));
          }
          y += h;
        };
        for (const auto& l : lines) row(l.signedPaisa < 0 ? QStringLiteral("−") : QStringLiteral("+"), l.label, l.signedPaisa, false);
        row(QStringLiteral("="), keyedText(s, "kbGapNet", "Net remaining"), sum.soldPaisa - sum.paidPaisa, true);
      }
    }
    // 5. the calling list's tick.
    if (in.callsOn) tick(s[Txt::hideLateKhatas], in.callsHideLate, hideLateRect);
    // 6. recovered, its split and the bar.
    if (in.recoveredLabel) {
      single(*in.recoveredLabel, money(sum.recoveredPaisa, in.canSeeReceivables), Qt::white, recoveredInfoRect);
      if (in.canSeeReceivables) {
        split(s[Txt::onTimeRecovery], small(sum.recoveredNormalPaisa), s[Txt::advanceRecovery],
              small(std::max<qint64>(0, sum.recoveredAdvancePaisa)));
        if (in.wasDuePaisa) recoveryBar(s, sum.recoveredNormalPaisa, *in.wasDuePaisa);
      }
    }
    // 7. the due window; 8. the sale window; 9. the discount window.
    if (in.dueLabel) single(*in.dueLabel, money(sum.dueInWindowPaisa, in.canSeeReceivables));
    if (in.saleLabel) single(*in.saleLabel, money(sum.salePaisa, in.canSeeReceivables), Qt::white, saleInfoRect);
    if (in.discLabel) single(*in.discLabel, money(sum.discountPaisa, in.canSeeReceivables), sky().gold);
    // The body ends with 10 points of padding instead of 16, since each row already carries some
    // slack below its text.
    return y + kPad - 6;
  }
};
}  // namespace

// Lists what stands between "Remaining" and sold minus paid. With 1000 sold, 700 paid, 350 owed
// and 50 in advance, the net is 300, so one line of -50 is answered: 350 - 50 = 300. Zero lines
// are dropped. If net and remaining agree, the answer is empty even when single entries are not
// zero, for example 50 in advance against 50 forgiven.
QList<CardWorkingLine> cardWorkingLines(const KhataBoardSummary& s) {
  const Strings& t = currentStrings();
  QList<CardWorkingLine> lines{{keyedText(t, "kbGapAdvance", "Advance with customers"), -s.advancePaisa},
                               {keyedText(t, "kbGapForgiven", "Discount / written off"), s.forgivenPaisa},
                               {keyedText(t, "kbGapQist", "Qist profit"), -s.installmentProfitPaisa},
                               {keyedText(t, "kbGapOther", "Old entries"), -s.oldEntriesPaisa}};
  lines.removeIf([](const CardWorkingLine& l) { return l.signedPaisa == 0; });
  if (lines.isEmpty() || s.soldPaisa - s.paidPaisa == s.owedPaisa) return {};
  return lines;
}

// The values go in by position, so they must follow MoneyRule's field order. Giving the counted
// and not counted texts is what makes the dialog show its two boxes.
MoneyRule saleMoneyRule(const Strings& s) {
  return {QStringLiteral("outlined/sell"), s[Txt::saleWord], s[Txt::saleCounted], s[Txt::saleNotCounted],
          s[Txt::saleDateHelp]};
}

MoneyRule recoveredMoneyRule(const Strings& s) {
  return {QStringLiteral("outlined/payments"), s[Txt::recovered], s[Txt::recoveredCounted], s[Txt::recoveredNotCounted],
          s[Txt::recoveredFullHelp]};
}

// Leaves the counted and not counted texts empty, so the dialog shows the note as its main text.
// The two tick rules below start from a copy of this one: a change to its icon, its button or its
// boxes reaches them too.
MoneyRule recoveryMoneyRule(const Strings& s) {
  MoneyRule r;
  r.icon = QStringLiteral("outlined/info");
  r.title = s[Txt::recovery];
  r.note = s[Txt::recoveryPctHelp];
  r.action = s[Txt::done];
  return r;
}

MoneyRule netRemainingMoneyRule(const Strings& s) {
  return {QStringLiteral("outlined/calculate"), keyedText(s, "kbWhyTitle", "How this adds up"),
          keyedText(s, "kbWhyIn", "Total sales − Total received = Net remaining, always."),
          keyedText(s, "kbWhyOut", "Remaining counts only the khatas where a customer still owes you, so money paid in advance and money you forgave sit outside it."),
          keyedText(s, "kbWhyNote", "These lines show only when the two are different. No lines means both are the same.")};
}

MoneyRuleDialog::MoneyRuleDialog(const MoneyRule& rule, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("moneyRuleDialog"));
  // The callers create the dialog with new, call open() and keep no pointer; closing it is what
  // frees it.
  setAttribute(Qt::WA_DeleteOnClose);
  // Together with the frameless flag this leaves the window without a background of its own, so
  // the corners outside the rounded shape drawn in paintEvent stay see-through.
  setAttribute(Qt::WA_TranslucentBackground);
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  setWindowTitle(rule.title);
  const SkyTokens& t = sky();
  const bool dark = t.brightness == Brightness::dark;
  // 28 points from the window's sides at most; a comfortable reading width otherwise.
  const QWidget* host = parent ? parent->window() : nullptr;
  // A window 360 wide gives 304 and a wide one stops at 400. The lower bound wins over the side
  // margin: at 300 the room is 244 but the dialog is 260 wide. Without a parent it is 400.
  const int room = host ? host->width() - 56 : 400;
  setFixedWidth(std::clamp(room, 260, 400));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(22, 24, 22, 22);
  col->setSpacing(12);
  auto* badge = new QLabel(this);
  badge->setObjectName(QStringLiteral("ruleIcon"));
  badge->setFixedSize(58, 58);
  badge->setAlignment(Qt::AlignCenter);
  badge->setPixmap(IconRegistry::pixmap(rule.icon, 28, t.good, devicePixelRatioF()));
  badge->setStyleSheet(
      QStringLiteral("QLabel{background:%1;border-radius:29px;}").arg(withAlpha(t.good, dark ? 0.24 : 0.12).name(QColor::HexArgb)));
  col->addWidget(badge, 0, Qt::AlignHCenter);
  auto* title = new QLabel(rule.title, this);
  title->setObjectName(QStringLiteral("ruleTitle"));
  title->setFont(fontPx(17.5, 800));
  title->setAlignment(Qt::AlignCenter);
  title->setWordWrap(true);
  col->addWidget(title);
  auto box = [&](const QString& name, const QString& icon, const QColor& tone, const QString& text) {
    auto* frame = new QFrame(this);
    frame->setObjectName(name + QStringLiteral("Box"));
    // The selector names this one frame. A QLabel is a QFrame as well, so a plain QFrame rule
    // would also paint the background and corners behind the glyph and the text inside.
    frame->setStyleSheet(QStringLiteral("QFrame#%1Box{background:%2;border-radius:12px;}")
                             .arg(name, withAlpha(tone, dark ? 0.22 : 0.10).name(QColor::HexArgb)));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    auto* glyph = new QLabel(frame);
    glyph->setPixmap(IconRegistry::pixmap(icon, 20, tone, devicePixelRatioF()));
    glyph->setFixedSize(20, 20);
    row->addWidget(glyph, 0, Qt::AlignTop);
    auto* label = new QLabel(text, frame);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setFont(fontPx(13, 600));
    QPalette lp = label->palette();
    lp.setColor(QPalette::WindowText, t.ink);
    label->setPalette(lp);
    row->addWidget(label, 1);
    col->addWidget(frame);
  };
  // One filled text is enough to show both boxes. Without boxes the note carries the whole
  // explanation, so below it gets the larger font, the ink colour and leading alignment instead of
  // a muted, centred footnote.
  const bool boxes = !rule.counted.isEmpty() || !rule.notCounted.isEmpty();
  if (boxes) {
    box(QStringLiteral("ruleCounted"), QStringLiteral("outlined/check_circle"), t.good, rule.counted);
    box(QStringLiteral("ruleNotCounted"), QStringLiteral("round/remove_circle_outline"), t.bad, rule.notCounted);
  }
  auto* note = new QLabel(rule.note, this);
  note->setObjectName(QStringLiteral("ruleNote"));
  note->setFont(fontPx(boxes ? 12.5 : 13.5, 500));
  note->setAlignment(boxes ? Qt::AlignCenter : Qt::AlignLeading);
  note->setWordWrap(true);
  QPalette np = note->palette();
  np.setColor(QPalette::WindowText, boxes ? t.muted : t.ink);
  note->setPalette(np);
  col->addWidget(note);
  auto* ok = new QPushButton(rule.action.isEmpty() ? QStringLiteral("OK") : rule.action, this);
  ok->setObjectName(QStringLiteral("ruleOk"));
  ok->setProperty("qirvaneButton", QStringLiteral("filled"));
  ok->setMinimumHeight(46);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  col->addWidget(ok);
  // A window does not grow with its wrapped texts by itself: its height follows them.
  col->activate();
  // Has to stay the last step: it measures all the rows added above at the width fixed earlier,
  // and a widget added after it would be squeezed into the old height.
  setFixedHeight(col->totalHeightForWidth(width()));
}

void MoneyRuleDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  // The half point inset puts the one point outline on whole pixels and keeps it inside the
  // window.
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 26, 26);
  p.fillPath(path, sky().card);
  p.setPen(QPen(sky().line, 1));
  p.drawPath(path);
}

// Answers an empty rectangle when the input has no such icon, even if the last paint left one
// behind. The net row has no input flag of its own and relies on paintEvent clearing its
// rectangle. The recovery icon needs at least 1 due, as the sentence shown otherwise has no
// header.
QRectF BalancesCard::infoRect(CardInfo which) const {
  switch (which) {
    case CardInfo::sale: return in_.saleLabel ? saleInfoRect_ : QRectF();
    case CardInfo::recovered: return in_.recoveredLabel ? recoveredInfoRect_ : QRectF();
    case CardInfo::netRemaining: return netInfoRect_;
    case CardInfo::recovery: return in_.wasDuePaisa && *in_.wasDuePaisa >= 1 ? recoveryInfoRect_ : QRectF();
  }
  return {};
}

QString cardCountText(const Strings& s, qint64 count) {
  // The count and the tab's "Khatas" in lower case; one khata reads in the singular, the
  // same word in every language.
  return countText(count, s[Txt::nKhatasOne], QStringLiteral("{n} ") + s[Txt::khatas].toLower());
}

// Capped at both ends, so the fill never leaves the track: 7500 of 10000 gives 0.75, 12000 of
// 10000 gives 1. Nothing due gives 0, which also avoids dividing by zero.
qreal recoveryShare(qint64 onTimePaisa, qint64 wasDuePaisa) {
  if (wasDuePaisa < 1) return 0;
  return std::clamp(double(onTimePaisa) / double(wasDuePaisa), 0.0, 1.0);
}

std::optional<int> recoveryPercent(qint64 onTimePaisa, qint64 wasDuePaisa) {
  if (wasDuePaisa <= 0) return std::nullopt;
  // Adding half the divisor rounds to the nearest whole percent in integer arithmetic: 2 of 3
  // gives (200 + 1) / 3 = 67, while plain division would give 66.
  return int((onTimePaisa * 100 + wasDuePaisa / 2) / wasDuePaisa);
}

BalancesCard::BalancesCard(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("balancesCard"));
  QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Fixed);
  sp.setHeightForWidth(true);
  setSizePolicy(sp);
  // The bar's fill grows to its share over 900 ms, easing out; the shine crosses it
  // every 2.6 s while the bar is shown.
  fill_ = new QVariantAnimation(this);
  fill_->setObjectName(QStringLiteral("recoveryFill"));
  fill_->setDuration(900);
  fill_->setEasingCurve(QEasingCurve::OutCubic);
  connect(fill_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    fillShown_ = v.toDouble();
    update();
  });
  shimmer_ = new QVariantAnimation(this);
  shimmer_->setObjectName(QStringLiteral("recoveryShine"));
  shimmer_->setDuration(2600);
  shimmer_->setStartValue(0.0);
  shimmer_->setEndValue(1.0);
  // Loops without end and repaints the card at each step, so followRecoveryShare() has to stop it
  // as soon as the bar is no longer shown.
  shimmer_->setLoopCount(-1);
  connect(shimmer_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    shine_ = v.toDouble();
    update();
  });
}

void BalancesCard::setInput(const BalancesCardInput& in) {
  if (in == in_) return;
  // Measured before in_ is replaced, because contentHeight() reads in_. The layout is asked again
  // only when the height differs; changed figures alone need just a repaint.
  const int before = contentHeight();
  in_ = in;
  followRecoveryShare();
  if (contentHeight() != before) updateGeometry();
  update();
}

// Brings both animations in line with in_, so it must run after in_ is set. The condition mirrors
// the path in run() that reaches a filled bar; if one changes, the other has to follow, or the
// animations run for a bar that is not drawn.
void BalancesCard::followRecoveryShare() {
  // The bar is drawn with a filled part only under "Recovered" when something was due.
  const bool drawn = (in_.canSeeReceivables || in_.canSeeOverdue) && in_.recoveredLabel && in_.canSeeReceivables &&
                     in_.wasDuePaisa && *in_.wasDuePaisa >= 1;
  if (!drawn) {
    fill_->stop();
    shimmer_->stop();
    fillTarget_.reset();
    fillShown_ = 0;  // a bar shown again fills from empty
    return;
  }
  const qint64 onTime = in_.summary ? in_.summary->recoveredNormalPaisa : 0;
  const qreal target = recoveryShare(onTime, *in_.wasDuePaisa);
  if (shimmer_->state() != QAbstractAnimation::Running) AnimationSpeed::start(shimmer_);
  // The same target again must not restart the growth, as setInput also comes here for unrelated
  // changes. qFuzzyCompare is of no use when one side is 0, which is a common share here, hence
  // the 1 added to both.
  if (fillTarget_ && qFuzzyCompare(1 + *fillTarget_, 1 + target)) return;
  fillTarget_ = target;
  fill_->stop();
  // Growth goes on from the width drawn now. If the fill stands at 0.3 on its way to 0.5 and the
  // target becomes 0.8, it runs from 0.3 to 0.8 without jumping back.
  fill_->setStartValue(fillShown_);
  fill_->setEndValue(target);
  AnimationSpeed::start(fill_);
}

int BalancesCard::contentHeight() const {
  // Without either total the card is not drawn at all, whatever the count right.
  if (!in_.canSeeReceivables && !in_.canSeeOverdue) return 0;
  // The width of 300 is arbitrary, as no row's height depends on it. With money visible but no
  // summary, ticks or windows the body is 16 + 24 + 46 + 46 + 10 = 142, and with the outer margins
  // the widget asks for 156.
  CardPainter cp{in_, nullptr, 0, 300, nullptr, nullptr, nullptr};
  return int(cp.run()) + kOuterTop + kOuterBottom;
}

// The widget less the margins that contentHeight() added, so at the hinted height the card is
// exactly as high as its body. The shadow is painted into those margins.
QRectF BalancesCard::cardRect() const {
  return QRectF(rect()).adjusted(kOuter, kOuterTop, -kOuter, -kOuterBottom);
}

QSize BalancesCard::sizeHint() const { return {360, contentHeight()}; }

void BalancesCard::paintEvent(QPaintEvent*) {
  if (contentHeight() == 0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const SkyTokens& t = sky();
  const QRectF card = cardRect();
  paintShadow(&p, card, 16, withAlpha(t.shadow, 0.35), QPointF(0, 4), 12);
  QLinearGradient g(card.topLeft(), card.bottomRight());
  g.setColorAt(0, t.heroStart);
  g.setColorAt(1, t.heroEnd);
  QPainterPath path;
  path.addRoundedRect(card, 16, 16);
  p.fillPath(path, g);
  p.save();
  // The circle is centred on the card's corner, so the clip leaves just the quarter inside the
  // card. The restore afterwards also drops the faint white brush, which would otherwise fill the
  // empty box that tick() outlines.
  p.setClipPath(path);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const QPointF corner = rtl ? card.topLeft() : card.topRight();
  p.setBrush(withAlpha(Qt::white, 0.07));
  p.setPen(Qt::NoPen);
  p.drawEllipse(corner, 90, 90);
  p.restore();
  // Rows that are not drawn do not write their rectangles, so these are emptied first. The
  // rectangles of the eye and the two ticks keep their last value, which is why the mouse handlers
  // also check the input that shows them.
  saleInfoRect_ = recoveredInfoRect_ = netInfoRect_ = recoveryInfoRect_ = QRectF();
  CardPainter cp{in_, &p, card.left() + kPad, card.width() - 2 * kPad, &hideLateRect_, &excludeLateRect_, &eyeRect_,
                 &saleInfoRect_, &recoveredInfoRect_, &netInfoRect_, &recoveryInfoRect_};
  cp.y = card.top() + kPad;
  splitRects_.clear();
  cp.splitRects = &splitRects_;
  // A target exists exactly while a filled bar is shown; otherwise the painter falls back to the
  // plain share.
  if (fillTarget_) cp.fillShown = fillShown_;
  cp.shine = shine_;
  cp.run();
}

MoneyRule leaveOutOldLateRule(const Strings& s) {
  // One explanation with "Done", as the recovery's own.
  MoneyRule r = recoveryMoneyRule(s);
  r.title = s[Txt::leaveOutOldLate];
  r.note = s[Txt::leaveOutOldLateHelp];
  return r;
}

MoneyRule hideLateRule(const Strings& s) {
  MoneyRule r = recoveryMoneyRule(s);
  r.title = s[Txt::hideLateKhatas];
  r.note = s[Txt::hideLateKhatasHelp];
  return r;
}

void BalancesCard::mousePressEvent(QMouseEvent* e) {
  TimerSource::current().cancel(tickPress_);
  tickPress_ = 0;
  // Cleared here as well as on release: if the release after a long press never reached the card,
  // because the dialog had opened, the leftover flag would swallow the next tap.
  tickLongPressed_ = false;
  // A long press on a tick explains it instead of flipping it.
  const bool onExclude = in_.wasDuePaisa && excludeLateRect_.contains(e->position());
  const bool onHideTick = in_.callsOn && hideLateRect_.contains(e->position());
  if (e->button() == Qt::LeftButton && (onExclude || onHideTick)) {
    // Which tick was pressed is captured by value at the press, so the dialog explains that tick
    // even if the layout has changed by the time the timer fires.
    tickPress_ = TimerSource::current().start(500, this, [this, onExclude] {
      tickPress_ = 0;
      tickLongPressed_ = true;
      (new MoneyRuleDialog(onExclude ? leaveOutOldLateRule(currentStrings()) : hideLateRule(currentStrings()), this))->open();
    });
  }
  QWidget::mousePressEvent(e);
}

void BalancesCard::mouseReleaseEvent(QMouseEvent* e) {
  const QPointF at = e->position();
  // Stops a long press still waiting, so a short tap flips the tick and opens no dialog. If the
  // timer has fired already, the flag is taken and cleared and the release does nothing more.
  TimerSource::current().cancel(tickPress_);
  tickPress_ = 0;
  if (std::exchange(tickLongPressed_, false)) return;
  if ((in_.canSeeReceivables || in_.canSeeOverdue) && eyeRect_.contains(at) && onToggleHidden) {
    onToggleHidden();
  } else if (in_.callsOn && hideLateRect_.contains(at) && onHideLate) {
    // Passes the wanted new state, not the present one; in_ stays as it is until the owner answers
    // through setInput. With no callback set, the tap falls through to the checks below.
    onHideLate(!in_.callsHideLate);
  } else if (in_.wasDuePaisa && excludeLateRect_.contains(at) && onExcludeLate) {
    onExcludeLate(!in_.excludeLate);
  } else if (in_.saleLabel && saleInfoRect_.contains(at)) {
    (new MoneyRuleDialog(saleMoneyRule(currentStrings()), this))->open();
  } else if (in_.recoveredLabel && recoveredInfoRect_.contains(at)) {
    (new MoneyRuleDialog(recoveredMoneyRule(currentStrings()), this))->open();
  } else if (!netInfoRect_.isEmpty() && netInfoRect_.contains(at)) {
    (new MoneyRuleDialog(netRemainingMoneyRule(currentStrings()), this))->open();
  } else if (!infoRect(CardInfo::recovery).isEmpty() && recoveryInfoRect_.contains(at)) {
    (new MoneyRuleDialog(recoveryMoneyRule(currentStrings()), this))->open();
  }
}

}  // namespace qirvane
