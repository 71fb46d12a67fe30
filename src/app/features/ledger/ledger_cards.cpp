#include "features/ledger/ledger_cards.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/db/app_db.h"
#include "core/format/date_format.h"
#include "core/format/khata_phone.h"
#include "core/format/money_format.h"
#include "core/prefs/user_prefs.h"
#include "core/providers/watch_cell.h"
#include "core/theme/qirvane_theme.h"
#include "core/util/clock.h"
#include "features/common/khata/ledger_texts.h"

namespace qirvane {

QString khataAgeLabel(const QDateTime& openedAt, const Strings& s, const QDate& today) {
  const QDate day = today.isValid() ? today : now().toLocalTime().date();
  const qint64 n = openedAt.toLocalTime().date().daysTo(day);
  if (n < 1) return s[Txt::openedToday];
  if (n == 1) return s[Txt::oneDay];
  return fill(s[Txt::nDays], {{QStringLiteral("{n}"), QString::number(n)}});
}

const Family<AsyncCell<KhataCostProfit>, QString> khataCostProfitProvider{
    QStringLiteral("khataCostProfitProvider"), [](Ref& ref, const QString& khataId) {
      return watchCell(ref, InsightQueries(ref.watch(dbProvider)).watchKhataCostProfit(khataId),
                       [](const KhataCostProfit& v) { return v; });
    }};

bool profitHiddenIn(const QString& settingsJson) {
  const QJsonDocument doc = QJsonDocument::fromJson(settingsJson.toUtf8());
  if (!doc.isObject()) return false;
  const QJsonValue v = doc.object().value(QStringLiteral("khata_profit_hidden"));
  return v.isBool() && v.toBool();
}

namespace {

QLabel* label(QWidget* parent, const QString& name = {}) {
  auto* l = new QLabel(parent);
  if (!name.isEmpty()) l->setObjectName(name);
  return l;
}

void look(QLabel* l, const QColor& c, qreal px, int weight) {
  QFont f = l->font();
  f.setPixelSize(qRound(px));
  f.setWeight(QFont::Weight(weight));
  l->setFont(f);
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, c);
  l->setPalette(p);
}

}  // namespace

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
  status_ = label(this, QStringLiteral("summaryStatus"));
  balanceLabel_ = label(this, QStringLiteral("summaryBalanceLabel"));
  balance_ = label(this, QStringLiteral("summaryBalance"));
  discount_ = label(this, QStringLiteral("summaryDiscount"));
  for (QLabel* w : {opened_, status_, balanceLabel_, balance_, discount_}) l->addWidget(w);
  divider_ = new QFrame(this);
  divider_->setFrameShape(QFrame::HLine);
  divider_->setFrameShadow(QFrame::Plain);
  l->addWidget(divider_);
  auto* cells = new QGridLayout;
  for (int i = 0; i < 3; ++i) {
    cellLabels_[i] = label(this);
    cellValues_[i] = label(this, QStringLiteral("summaryCell%1").arg(i));
    cells->addWidget(cellLabels_[i], 0, i);
    cells->addWidget(cellValues_[i], 1, i);
    cells->setColumnStretch(i, 1);
  }
  l->addLayout(cells);
  profitRow_ = new QWidget(this);
  profitRow_->setObjectName(QStringLiteral("summaryProfitRow"));
  auto* pr = new QVBoxLayout(profitRow_);
  pr->setContentsMargins(0, 4, 0, 0);
  auto* prow = new QHBoxLayout;
  purchase_ = label(profitRow_, QStringLiteral("summaryPurchase"));
  profit_ = label(profitRow_, QStringLiteral("summaryProfit"));
  prow->addWidget(purchase_, 1);
  prow->addWidget(profit_, 1);
  pr->addLayout(prow);
  uncosted_ = label(profitRow_, QStringLiteral("summaryUncosted"));
  pr->addWidget(uncosted_);
  l->addWidget(profitRow_);
}

void LedgerSummaryCard::setHighlighted(bool on) {
  highlighted_ = on;
  update();
}

void LedgerSummaryCard::setInputs(const LedgerSummaryInputs& in, const Strings& s) {
  if (!in.khata) return;
  const SkyTokens& t = sky();
  const MoneyColors& m = money();
  QPalette dp = divider_->palette();
  dp.setColor(QPalette::WindowText, t.line);
  divider_->setPalette(dp);
  header_->setText(s[Txt::navKhata] + QStringLiteral(" #") + noLabel(*in.khata));
  look(header_, t.ink, style_.headerSize, 800);
  pill_->setText(QStringLiteral("  ") + in.kindLabel + QStringLiteral("  "));
  look(pill_, t.primary, style_.labelSize, 700);
  opened_->setText(formatDate(in.khata->openedAt()) + QStringLiteral(" \u00B7 ") +
                   khataAgeLabel(in.khata->openedAt(), s));
  look(opened_, t.muted, style_.labelSize + 1, 500);

  QString status;
  QColor statusColor = t.warn;
  if (in.khata->status() == QStringLiteral("closed")) {
    status = s[Txt::khataClosed];
    const auto reason = in.khata->closeReason();
    if (reason == QStringLiteral("loss"))
      status += QStringLiteral(" \u00B7 ") + ledgerText(s, QStringLiteral("khClosedLossTag"), QStringLiteral("Loss"));
    else if (reason == QStringLiteral("discount"))
      status += QStringLiteral(" \u00B7 ") + ledgerText(s, QStringLiteral("khClosedDiscTag"), QStringLiteral("Discount"));
    statusColor = m.zero;
  } else if (!in.fullPayment && in.dueDate) {
    status = s[Txt::pDue] + QStringLiteral(": ") + formatDate(QDateTime(*in.dueDate, QTime(12, 0)));
  }
  status_->setText(status);
  status_->setVisible(!status.isEmpty());
  look(status_, statusColor, style_.labelSize + 1, 700);

  const qint64 bal = in.khata->balancePaisa();
  const QString dash = QStringLiteral("\u2014");
  if (in.viewBalances) {
    balanceLabel_->setText(bal > 0 ? s[Txt::remaining] : bal < 0 ? s[Txt::youWillGive] : s[Txt::navSettled]);
    balance_->setText(formatPaisa(qAbs(bal), in.currency));
    look(balance_, bal > 0 ? m.positive : bal < 0 ? m.negative : m.zero, style_.balanceSize, 800);
  } else {
    balanceLabel_->setText(QStringLiteral("Balance"));
    balance_->setText(dash);
    look(balance_, t.muted, style_.balanceSize, 800);
  }
  look(balanceLabel_, t.muted, style_.labelSize + 1, 600);
  const bool discount = in.viewBalances && in.discountPaisa && *in.discountPaisa > 0;
  discount_->setVisible(discount);
  if (discount)
    discount_->setText(ledgerText(s, QStringLiteral("khDiscTotal"), QStringLiteral("Discount")) + QLatin1Char(' ') +
                       formatPaisa(*in.discountPaisa, in.currency));
  look(discount_, m.zero, style_.labelSize + 1, 600);

  const QString labels[3] = {QStringLiteral("Sale"), s[Txt::paid], QStringLiteral("Late")};
  const qint64 values[3] = {in.totals.given, in.totals.received, in.latePaisa};
  const QColor colors[3] = {t.ink, m.positive, in.latePaisa > 0 ? m.negative : m.zero};
  for (int i = 0; i < 3; ++i) {
    cellLabels_[i]->setText(labels[i]);
    look(cellLabels_[i], t.muted, style_.labelSize, 600);
    cellValues_[i]->setText(in.viewBalances ? formatPaisa(values[i], in.currency) : dash);
    look(cellValues_[i], in.viewBalances ? colors[i] : t.muted, style_.valueSize, 800);
  }

  // Purchase and profit.
  const bool anyRight = in.viewBuyRate || in.viewProfit;
  const bool profitShows = !in.profitHidden && anyRight && in.costProfit && in.costProfit->costed > 0;
  profitRow_->setVisible(profitShows);
  if (profitShows) {
    const KhataCostProfit& cp = *in.costProfit;
    const qint64 profit = cp.revenue - cp.cogs + cp.markup;
    purchase_->setVisible(in.viewBuyRate);
    purchase_->setText(ledgerText(s, QStringLiteral("khKharid"), QStringLiteral("Purchase")) + QStringLiteral("\n") +
                       formatPaisa(cp.cogs, in.currency));
    look(purchase_, t.ink, style_.valueSize - 1, 700);
    profit_->setVisible(in.viewProfit);
    profit_->setText(ledgerText(s, QStringLiteral("khProfit"), QStringLiteral("Profit")) +
                     (profit < 0 ? QStringLiteral(" \u2198\n") : QStringLiteral(" \u2197\n")) +
                     formatPaisa(profit, in.currency));
    look(profit_, profit > 0 ? m.positive : profit < 0 ? m.negative : m.zero, style_.valueSize - 1, 700);
    profit_->setContentsMargins(in.viewBuyRate ? 12 : 0, 0, 0, 0);
    uncosted_->setVisible(cp.uncosted > 0);
    uncosted_->setText(fill(ledgerText(s, QStringLiteral("khNoRateItems"), QStringLiteral("Items without purchase rate: {n}")),
                            {{QStringLiteral("{n}"), QString::number(cp.uncosted)}}));
    look(uncosted_, t.muted, style_.labelSize - 1, 500);
  }
  update();
}

QString LedgerSummaryCard::balanceText() const { return balance_->text(); }
QString LedgerSummaryCard::balanceLabelText() const { return balanceLabel_->text(); }
QString LedgerSummaryCard::statusText() const { return status_->isVisibleTo(this) ? status_->text() : QString(); }
QString LedgerSummaryCard::cellText(int i) const { return cellValues_[i]->text(); }
bool LedgerSummaryCard::profitShown() const { return profitRow_->isVisibleTo(this); }

void LedgerSummaryCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const SkyTokens& t = sky();
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), style_.radius, style_.radius);
  p.fillPath(path, t.card);
  p.setPen(QPen(highlighted_ ? t.primary : t.line, highlighted_ ? 2.5 : 1));
  p.drawPath(path);
  // The kind pill behind its label.
  const QRect pill = pill_->geometry().adjusted(-2, -2, 2, 2);
  QPainterPath pp;
  pp.addRoundedRect(pill, pill.height() / 2.0, pill.height() / 2.0);
  QColor soft = t.primary;
  soft.setAlphaF(0.12);
  p.fillPath(pp, soft);
}

}  // namespace qirvane
