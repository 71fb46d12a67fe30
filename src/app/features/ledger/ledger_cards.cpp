/*
 * Fills and paints the summary card of one khata, and works out its age label, its cost and profit
 * feed and the setting that hides profit. The card's widgets are built once in the constructor;
 * setInputs then rewrites texts, colours, icons and visibility, so it can be called again whenever
 * the figures change. The viewing rights are applied there too: a figure the user may not see
 * becomes a dash or its cell is hidden. The text getters and icons_ report what the last call put
 * on the card. The background and the pill are painted by the card itself, behind the child
 * labels.
 */
#include "features/ledger/ledger_cards.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <QVBoxLayout>

#include "core/l10n/count_text.h"
#include "core/db/app_db.h"
#include "core/format/date_format.h"
#include "core/format/khata_phone.h"
#include "core/format/money_format.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/watch_cell.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/clock.h"
#include "features/common/khata/ledger_texts.h"

namespace qirvane {

// Counts calendar days, not spans of 24 hours: opened at 23:50 and read at 00:10 the next morning
// gives 1. An invalid `today`, which is the default, falls back to the clock's local date. An
// opening date after `today` gives a negative n and reads as opened today.
QString khataAgeLabel(const QDateTime& openedAt, const Strings& s, const QDate& today) {
  const QDate day = today.isValid() ? today : now().toLocalTime().date();
  const qint64 n = openedAt.toLocalTime().date().daysTo(day);
  if (n < 1) return s[Txt::openedToday];
  return countText(s, n, Txt::oneDay, Txt::nDays);
}

// Keyed by the khata's id and fed by a database watch. The mapping function hands the figures on
// unchanged.
const Family<AsyncCell<KhataCostProfit>, QString> khataCostProfitProvider{
    QStringLiteral("khataCostProfitProvider"), [](Ref& ref, const QString& khataId) {
      return watchCell(ref, InsightQueries(ref.watch(dbProvider)).watchKhataCostProfit(khataId),
                       [](const KhataCostProfit& v) { return v; });
    }};

bool profitHiddenIn(const QString& settingsJson) {
  const QJsonDocument doc = QJsonDocument::fromJson(settingsJson.toUtf8());
  if (!doc.isObject()) return false;
  // A missing key yields an undefined value, and a number or the string "true" isn't a bool, so
  // only a real JSON true hides the figures.
  const QJsonValue v = doc.object().value(QStringLiteral("khata_profit_hidden"));
  return v.isBool() && v.toBool();
}

namespace {

// A figure drawn bold on one line, its font scaled down until it fits the width.
class FitLabel : public QLabel {
 public:
  using QLabel::QLabel;
  // A width of zero in both hints keeps the length of a figure out of the layout's sums, so cells
  // with the same stretch stay equally wide. With QLabel's own hints a long amount would push its
  // neighbours aside. The height still comes from the unscaled font.
  QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
  QSize sizeHint() const override { return {0, QLabel::sizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QFont f = font();
    // A font set in points reports a pixel size of -1, so its point size is taken as the starting
    // value instead.
    qreal px = f.pixelSize() > 0 ? f.pixelSize() : f.pointSizeF();
    QFontMetricsF fm(f);
    // The size drops in half-pixel steps but the font takes whole pixels: from 15, the steps 14.5
    // and 14 both measure at 14. The loop ends at 8 even if the text is still too wide. Only the
    // local copy of the font shrinks, so a wider cell gets the full size back at its next paint.
    while (fm.horizontalAdvance(text()) > width() && px > 8) {
      px -= 0.5;
      f.setPixelSize(qMax(1, int(px)));
      fm = QFontMetricsF(f);
    }
    p.setFont(f);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
  }
};

QFrame* rule(QWidget* parent, QFrame::Shape shape) {
  auto* r = new QFrame(parent);
  r->setFrameShape(shape);
  r->setFrameShadow(QFrame::Plain);
  return r;
}

void setIcon(QLabel* l, const QString& name, const QColor& c, int size, bool flip = false) {
  QPixmap pm = IconRegistry::pixmap(name, size, c, l->devicePixelRatioF());
  // The set has the rising trend only; the falling one is its mirror.
  if (flip) pm = pm.transformed(QTransform().scale(1, -1));
  l->setPixmap(pm);
  // The fixed square keeps the text beside the icon in the same place whichever icon is set.
  l->setFixedSize(size, size);
}

// A frame line with a plain shadow is drawn in the palette's WindowText colour, so that role sets
// the colour of the rule.
void ruleColour(QFrame* r, const QColor& c) {
  QPalette p = r->palette();
  p.setColor(QPalette::WindowText, c);
  r->setPalette(p);
}

QLabel* label(QWidget* parent, const QString& name = {}) {
  auto* l = new QLabel(parent);
  if (!name.isEmpty()) l->setObjectName(name);
  return l;
}

// Changes size, weight and text colour on copies of the widget's font and palette, so the font
// family and the other colour roles stay as they were. It takes a QWidget because the status line
// is an AutoText while the others are QLabels. Fractional sizes are rounded to whole pixels.
void look(QWidget* l, const QColor& c, qreal px, int weight) {
  QFont f = l->font();
  f.setPixelSize(qRound(px));
  f.setWeight(QFont::Weight(weight));
  l->setFont(f);
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, c);
  l->setPalette(p);
}

}  // namespace

// Builds the rows from top to bottom in the order they show; the texts come with the first
// setInputs. The status line and the profit block each sit in a container of their own, so hiding
// that one widget removes the icon, texts and rule inside it together.
LedgerSummaryCard::LedgerSummaryCard(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ledgerSummaryCard"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(style_.padding, style_.padding, style_.padding, style_.padding);
  l->setSpacing(6);
  auto* head = new QHBoxLayout;
  header_ = label(this, QStringLiteral("summaryHeader"));
  pill_ = label(this, QStringLiteral("summaryKind"));
  pill_->setAlignment(Qt::AlignCenter);
  head->addWidget(header_, 1);
  head->addWidget(pill_);
  l->addLayout(head);
  opened_ = label(this, QStringLiteral("summaryOpened"));
  openedIcon_ = label(this);
  auto* openedRow = new QHBoxLayout;
  openedRow->setSpacing(6);
  openedRow->addWidget(openedIcon_);
  openedRow->addWidget(opened_, 1);
  l->addLayout(openedRow);
  statusRow_ = new QWidget(this);
  auto* sr = new QHBoxLayout(statusRow_);
  sr->setContentsMargins(0, 0, 0, 0);
  sr->setSpacing(6);
  statusIcon_ = label(statusRow_);
  // The closed notice and the due line keep to one line and end in an ellipsis.
  AutoTextContent oneLine;
  oneLine.maxLines = 1;
  oneLine.softWrap = false;
  oneLine.overflow = TextOverflow::ellipsis;
  status_ = new AutoText(oneLine, statusRow_);
  status_->setObjectName(QStringLiteral("summaryStatus"));
  sr->addWidget(statusIcon_);
  sr->addWidget(status_, 1);
  l->addWidget(statusRow_);
  balanceLabel_ = label(this, QStringLiteral("summaryBalanceLabel"));
  balance_ = label(this, QStringLiteral("summaryBalance"));
  discount_ = label(this, QStringLiteral("summaryDiscount"));
  for (QLabel* w : {balanceLabel_, balance_, discount_}) l->addWidget(w);
  divider_ = rule(this, QFrame::HLine);
  l->addWidget(divider_);
  // Three equal cells with thin vertical rules between them; the second and third
  // start 12 px after their rule.
  auto* cells = new QHBoxLayout;
  cells->setSpacing(0);
  for (int i = 0; i < 3; ++i) {
    // Cell i places rule i - 1 before itself, so three cells need two rules, and the first cell
    // starts flush with the card's padding.
    if (i > 0) {
      cellRules_[i - 1] = rule(this, QFrame::VLine);
      cells->addWidget(cellRules_[i - 1]);
    }
    auto* cell = new QWidget(this);
    cell->setObjectName(QStringLiteral("summaryCellBox%1").arg(i));
    auto* cl = new QVBoxLayout(cell);
    cl->setContentsMargins(i > 0 ? 12 : 0, 0, 4, 0);
    cl->setSpacing(2);
    auto* head = new QHBoxLayout;
    head->setSpacing(4);
    cellIcons_[i] = label(cell);
    cellLabels_[i] = label(cell);
    head->addWidget(cellIcons_[i]);
    head->addWidget(cellLabels_[i], 1);
    cl->addLayout(head);
    cellValues_[i] = new FitLabel(cell);
    cellValues_[i]->setObjectName(QStringLiteral("summaryCell%1").arg(i));
    cl->addWidget(cellValues_[i]);
    cells->addWidget(cell, 1);
  }
  l->addLayout(cells);
  profitRow_ = new QWidget(this);
  profitRow_->setObjectName(QStringLiteral("summaryProfitRow"));
  auto* pr = new QVBoxLayout(profitRow_);
  pr->setContentsMargins(0, 4, 0, 0);
  profitRule_ = rule(profitRow_, QFrame::HLine);
  pr->addWidget(profitRule_);
  auto* prow = new QHBoxLayout;
  prow->setSpacing(0);
  // The pointers are passed by reference: the lambda creates the labels and stores them straight
  // into the card's fields. Both cells of the profit block come from here, so they share one
  // structure.
  auto statCell = [&](const QString& name, QLabel*& icon, QLabel*& text, QLabel*& value) {
    auto* cell = new QWidget(profitRow_);
    auto* cl = new QVBoxLayout(cell);
    cl->setContentsMargins(0, 0, 4, 0);
    cl->setSpacing(2);
    auto* head = new QHBoxLayout;
    head->setSpacing(4);
    icon = label(cell);
    text = label(cell);
    head->addWidget(icon);
    head->addWidget(text, 1);
    cl->addLayout(head);
    value = new FitLabel(cell);
    value->setObjectName(name);
    cl->addWidget(value);
    return cell;
  };
  purchaseCell_ = statCell(QStringLiteral("summaryPurchase"), purchaseIcon_, purchaseLabel_, purchase_);
  profitCell_ = statCell(QStringLiteral("summaryProfit"), profitIcon_, profitLabel_, profit_);
  profitDivider_ = rule(profitRow_, QFrame::VLine);
  // The divider goes between the two cells, so hiding it together with one cell leaves the other
  // the full width of the row.
  prow->addWidget(purchaseCell_, 1);
  prow->addWidget(profitDivider_);
  prow->addWidget(profitCell_, 1);
  pr->addLayout(prow);
  uncosted_ = label(profitRow_, QStringLiteral("summaryUncosted"));
  pr->addWidget(uncosted_);
  l->addWidget(profitRow_);
}

// Without a khata the call changes nothing and the card keeps what it showed before. The label
// colours are taken from the theme current at the time of the call, so a theme change reaches the
// labels with the next call.
void LedgerSummaryCard::setInputs(const LedgerSummaryInputs& in, const Strings& s) {
  if (!in.khata) return;
  const SkyTokens& t = sky();
  const MoneyColors& m = money();
  for (QFrame* r : {divider_, cellRules_[0], cellRules_[1], profitRule_, profitDivider_}) ruleColour(r, t.line);
  // Names are inserted below only for parts that show. Without this clear, an earlier "status" or
  // "profit" entry would still be reported by iconOf after its part was hidden.
  icons_.clear();
  header_->setText(s[Txt::navKhata] + QStringLiteral(" #") + noLabel(*in.khata));
  look(header_, t.ink, style_.headerSize, 800);
  // The spaces on both sides are the pill's inner padding, since paintEvent sizes the pill from
  // this label's geometry.
  pill_->setText(QStringLiteral("  ") + in.kindLabel + QStringLiteral("  "));
  look(pill_, t.primary, style_.labelSize, 700);
  opened_->setText(formatDate(in.khata->openedAt()) + QStringLiteral(" \u00B7 ") +
                   khataAgeLabel(in.khata->openedAt(), s));
  look(opened_, t.muted, style_.labelSize + 1, 500);
  setIcon(openedIcon_, QStringLiteral("outlined/calendar_month"), t.muted, 14);
  icons_.insert(QStringLiteral("opened"), QStringLiteral("outlined/calendar_month"));

  QString status;
  QColor statusColor = t.warn;
  // The closed notice takes the place of the due line. A reason other than loss or discount leaves
  // the plain closed text. An open khata shows a due line only when it has a due date and isn't a
  // full payment; otherwise the status stays empty and the whole row is hidden.
  if (in.khata->status() == QStringLiteral("closed")) {
    status = s[Txt::khataClosed];
    const auto reason = in.khata->closeReason();
    if (reason == QStringLiteral("loss"))
      status += QStringLiteral(" \u00B7 ") + ledgerText(s, QStringLiteral("khClosedLossTag"), QStringLiteral("Loss"));
    else if (reason == QStringLiteral("discount"))
      status += QStringLiteral(" \u00B7 ") + ledgerText(s, QStringLiteral("khClosedDiscTag"), QStringLiteral("Discount"));
    statusColor = m.zero;
  } else if (!in.fullPayment && in.dueDate) {
    // formatDate takes a date with a time, so the plain date is given noon, which lies far from
    // both ends of the day.
    status = s[Txt::pDue] + QStringLiteral(": ") + formatDate(QDateTime(*in.dueDate, QTime(12, 0)));
  }
  status_->setText(status);
  statusRow_->setVisible(!status.isEmpty());
  look(status_, statusColor, style_.labelSize + 1, 700);
  if (!status.isEmpty()) {
    const QString icon = in.khata->status() == QStringLiteral("closed") ? QStringLiteral("outlined/lock") : QStringLiteral("outlined/event");
    setIcon(statusIcon_, icon, statusColor, 15);
    icons_.insert(QStringLiteral("status"), icon);
  }

  const qint64 bal = in.khata->balancePaisa();
  const QString dash = QStringLiteral("\u2014");
  if (in.viewBalances) {
    // The sign is told by the label and the colour, so the figure itself is printed without it:
    // -50000 paisa shows as the amount of 50000 under the "you will give" label.
    balanceLabel_->setText(bal > 0 ? s[Txt::remaining] : bal < 0 ? s[Txt::youWillGive] : s[Txt::navSettled]);
    balance_->setText(formatPaisa(qAbs(bal), in.currency));
    look(balance_, bal > 0 ? m.positive : bal < 0 ? m.negative : m.zero, style_.balanceSize, 800);
  } else {
    // The label and colour here are the same for every balance. The usual ones would give away the
    // direction, or that the khata is settled, even with the figure replaced by a dash.
    balanceLabel_->setText(QStringLiteral("Balance"));
    balance_->setText(dash);
    look(balance_, t.muted, style_.balanceSize, 800);
  }
  look(balanceLabel_, t.muted, style_.labelSize + 1, 600);
  // The discount line follows the balance right as well, and a discount of zero is treated like
  // none.
  const bool discount = in.viewBalances && in.discountPaisa && *in.discountPaisa > 0;
  discount_->setVisible(discount);
  if (discount)
    discount_->setText(ledgerText(s, QStringLiteral("khDiscTotal"), QStringLiteral("Discount")) + QLatin1Char(' ') +
                       formatPaisa(*in.discountPaisa, in.currency));
  look(discount_, m.zero, style_.labelSize + 1, 600);

  const QString labels[3] = {QStringLiteral("Sale"), s[Txt::paid], QStringLiteral("Late")};
  const qint64 values[3] = {in.totals.given, in.totals.received, in.latePaisa};
  const QColor colors[3] = {t.ink, m.positive, in.latePaisa > 0 ? m.negative : m.zero};
  const QString cellIcons[3] = {QStringLiteral("outlined/shopping_bag"), QStringLiteral("outlined/check_circle"),
                                QStringLiteral("outlined/error")};
  for (int i = 0; i < 3; ++i) {
    // The icon is muted along with the figure, because a coloured icon on the late cell would
    // still tell that something is late.
    const QColor c = in.viewBalances ? colors[i] : t.muted;
    setIcon(cellIcons_[i], cellIcons[i], c, 14);
    icons_.insert(QStringLiteral("cell%1").arg(i), cellIcons[i]);
    cellLabels_[i]->setText(labels[i]);
    look(cellLabels_[i], t.muted, style_.labelSize, 600);
    cellValues_[i]->setText(in.viewBalances ? formatPaisa(values[i], in.currency) : dash);
    look(cellValues_[i], in.viewBalances ? colors[i] : t.muted, style_.valueSize, 800);
  }

  // Purchase and profit.
  const bool anyRight = in.viewBuyRate || in.viewProfit;
  // The row needs the shop's switch off, at least one of the two rights, loaded figures and at
  // least one costed item. A khata whose items all lack a purchase rate has costed at 0 and shows
  // no row at all.
  const bool profitShows = !in.profitHidden && anyRight && in.costProfit && in.costProfit->costed > 0;
  profitRow_->setVisible(profitShows);
  if (profitShows) {
    const KhataCostProfit& cp = *in.costProfit;
    // A revenue of 120000, a cost of 90000 and a markup of 5000 give a profit of 35000 paisa. A
    // negative result is a loss, and it selects both the colour and the direction of the icon
    // below.
    const qint64 profit = cp.revenue - cp.cogs + cp.markup;
    // Each half follows its own right, and the divider shows only when there is something on both
    // sides of it.
    purchaseCell_->setVisible(in.viewBuyRate);
    profitDivider_->setVisible(in.viewBuyRate && in.viewProfit);
    purchaseLabel_->setText(ledgerText(s, QStringLiteral("khKharid"), QStringLiteral("Purchase")));
    look(purchaseLabel_, t.muted, style_.labelSize, 600);
    setIcon(purchaseIcon_, QStringLiteral("outlined/shopping_cart"), t.ink, 14);
    purchase_->setText(formatPaisa(cp.cogs, in.currency));
    look(purchase_, t.ink, style_.valueSize - 1, 700);
    if (in.viewBuyRate) icons_.insert(QStringLiteral("purchase"), QStringLiteral("outlined/shopping_cart"));
    profitCell_->setVisible(in.viewProfit);
    const QColor pc = profit > 0 ? m.positive : profit < 0 ? m.negative : m.zero;
    profitLabel_->setText(ledgerText(s, QStringLiteral("khProfit"), QStringLiteral("Profit")));
    look(profitLabel_, t.muted, style_.labelSize, 600);
    setIcon(profitIcon_, QStringLiteral("round/trending_up"), pc, 14, profit < 0);
    // The name recorded tells the direction shown, although the picture comes from the one rising
    // icon, mirrored for a loss.
    if (in.viewProfit) icons_.insert(QStringLiteral("profit"), profit < 0 ? QStringLiteral("trending_down") : QStringLiteral("trending_up"));
    profit_->setText(formatPaisa(profit, in.currency));
    look(profit_, pc, style_.valueSize - 1, 700);
    // Beside the purchase cell the profit starts 12 px after the divider; standing alone it lines
    // up with the left edge.
    profitCell_->layout()->setContentsMargins(in.viewBuyRate ? 12 : 0, 0, 4, 0);
    uncosted_->setVisible(cp.uncosted > 0);
    uncosted_->setText(fill(ledgerText(s, QStringLiteral("khNoRateItems"), QStringLiteral("Items without purchase rate: {n}")),
                            {{QStringLiteral("{n}"), QString::number(cp.uncosted)}}));
    look(uncosted_, t.muted, style_.labelSize - 1, 500);
  }
  // The pill is painted by the card and not by its label, so the card has to repaint too.
  update();
}

QString LedgerSummaryCard::balanceText() const { return balance_->text(); }
QString LedgerSummaryCard::balanceLabelText() const { return balanceLabel_->text(); }
// isVisibleTo asks whether the row would show if the card did, so this getter and profitShown give
// the right answer before the card is on screen, when isVisible would be false.
QString LedgerSummaryCard::statusText() const { return statusRow_->isVisibleTo(this) ? status_->text() : QString(); }
// i must be 0, 1 or 2, for sale, paid and late; nothing here checks the range.
QString LedgerSummaryCard::cellText(int i) const { return cellValues_[i]->text(); }
bool LedgerSummaryCard::profitShown() const { return profitRow_->isVisibleTo(this); }

// A parent paints before its children, so what is drawn here ends up behind the labels. The card's
// outline is drawn one pixel in from the edge so that its stroke isn't cut off.
void LedgerSummaryCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const SkyTokens& t = sky();
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), style_.radius, style_.radius);
  p.fillPath(path, t.card);
  p.setPen(QPen(t.line, 1));
  p.drawPath(path);
  // The kind pill behind its label.
  const QRect pill = pill_->geometry().adjusted(-2, -2, 2, 2);
  QPainterPath pp;
  // A radius of half the height gives fully round ends, whatever the length of the text.
  pp.addRoundedRect(pill, pill.height() / 2.0, pill.height() / 2.0);
  QColor soft = t.primary;
  soft.setAlphaF(0.12);
  p.fillPath(pp, soft);
}

}  // namespace qirvane
