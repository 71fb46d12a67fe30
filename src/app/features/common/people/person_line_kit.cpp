/*
 * Builds the shared pieces of a ledger line's page from plain widgets. A page empties its column,
 * adds the tinted hero, then has its account rows made through a callback it supplies, so the look
 * of a row stays with the page. No state is kept between calls: theme colours are read while
 * building, so a new theme or changed data shows after the column is cleared and built again. The
 * delete and edit buttons belong to the page's frame and are updated in place instead.
 */
#include "features/common/people/person_line_kit.h"

#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/format/money_format.h"
#include "core/l10n/strings.h"
#include "core/nav/app_router.h"
#include "core/nav/nav_stack.h"
#include "core/repos/wallet_repo.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/control_support.h"
#include "features/common/kit/form_aids.h"
#include "features/common/money/detail_rows.h"
#include "features/common/money/wallet_screen_logic.h"

namespace qirvane {

// Takes the first item until takeAt answers null, so an empty column is fine. takeAt hands the
// item over, hence the direct delete; the widget waits for the event loop, so one whose signal is
// still being handled is not destroyed under its own handler.
void clearLineBody(QVBoxLayout* column) {
  while (QLayoutItem* item = column->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
}

namespace {
// The hero's amount: one line, centred, scaled down as a whole when the card is
// narrower than the figure, so no digit is ever cut.
class LineHeroFigure : public QLabel {
 public:
  using QLabel::QLabel;
  // A zero minimum width lets the layout make the label narrower than its text; without it the
  // figure would hold the card wide and the shrinking below would not come into play.
  QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The text's width is capped at the label's. A 120 wide figure in a 200 wide label starts at
    // 40; a 300 wide one gets the full 200 from 0 and is shrunk into it. Since the rectangle does
    // the centring, the text itself is aligned left.
    const qreal w = std::min<qreal>(controls::textWidth(text(), font()), width());
    paintShrunkLine(&p, QRectF((width() - w) / 2, 0, w, height()), text(), font(), palette().color(QPalette::WindowText),
                    Qt::AlignLeft, layoutDirection());
  }
};
}  // namespace

QWidget* addLineHero(QWidget* body, QVBoxLayout* column, const LineHero& h) {
  const SkyTokens& t = sky();
  auto* head = new QWidget(body);
  head->setObjectName(h.name);
  head->setAttribute(Qt::WA_StyledBackground, true);
  QColor fill = h.colour;
  fill.setAlphaF(0.09f);
  QColor edge = h.colour;
  edge.setAlphaF(0.35f);
  // The selector by object name keeps the border and background off the labels inside the card.
  // HexArgb matters, because name() without it drops the alpha and the tint would come out solid.
  head->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 16px; }")
                          .arg(h.name, fill.name(QColor::HexArgb), edge.name(QColor::HexArgb)));
  auto* hl = new QVBoxLayout(head);
  hl->setContentsMargins(16, 16, 16, 16);
  hl->setSpacing(6);
  auto* tile = new QLabel(head);
  tile->setFixedSize(44, 44);
  tile->setAlignment(Qt::AlignCenter);
  QColor tileFill = h.colour;
  tileFill.setAlphaF(0.15f);
  tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;").arg(tileFill.name(QColor::HexArgb)));
  tile->setPixmap(IconRegistry::pixmap(h.icon, 24, h.colour, 2.0));
  hl->addWidget(tile, 0, Qt::AlignHCenter);
  auto* figure = new LineHeroFigure(h.figure, head);
  figure->setObjectName(h.figureName);
  figure->setAlignment(Qt::AlignCenter);
  detailInk(figure, h.colour, h.figurePx, 800);
  hl->addWidget(figure);
  auto* label = new QLabel(h.label, head);
  if (!h.labelName.isEmpty()) label->setObjectName(h.labelName);
  label->setAlignment(Qt::AlignCenter);
  if (h.labelWraps) label->setWordWrap(true);
  detailInk(label, t.ink, 15, 700);
  hl->addWidget(label);
  if (!h.sub.isEmpty()) {
    auto* subLabel = new QLabel(h.sub, head);
    subLabel->setAlignment(Qt::AlignCenter);
    subLabel->setWordWrap(true);
    detailInk(subLabel, t.muted, 12.5);
    hl->addWidget(subLabel);
  }
  column->addWidget(head);
  return head;
}

void addWalletLegRows(const Strings& s, WalletRepo& wallets, const QList<db::WalletTransaction>& legs,
                      const QString& currency, const QString& keyPrefix,
                      const std::function<QString(const db::Wallet&)>& describe, const LineRowAdder& addRow) {
  for (const db::WalletTransaction& leg : legs) {
    // The wallet may not be found. The row is still added then, with the general wallet icon, a
    // dash for its value and an empty tap.
    const auto w = wallets.getWallet(leg.walletId());
    // The same mark as the account's card on the wallets screen (the drawer's till too).
    const QString icon = w ? walletIconPath(*w) : QStringLiteral("outlined/account_balance_wallet");
    // A lone leg is labelled as the account; with two legs of 300 and 200 each row carries its own
    // amount, which tells them apart.
    const QString label = legs.size() == 1 ? s[Txt::account] : formatPaisa(leg.amountPaisa(), currency);
    std::function<void()> tap;
    // The ids are copied into the closure, as the leg and the wallet are loop locals that are gone
    // by the time of a tap.
    if (w)
      tap = [walletId = w->id(), legId = leg.id()] {
        AppRouter::instance().pushLocation(QStringLiteral("/wallet/") + walletId + QStringLiteral("?tx=") + legId);
      };
    addRow(icon, label, w ? describe(*w) : QStringLiteral("\u2014"), tap, keyPrefix + leg.id());
  }
}

void renderLineActions(const RecordPageFrame& page, const Strings& s, bool busy) {
  page.remove->setText(s[Txt::deleteAction]);
  page.remove->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/delete"), 18, money().negative, 2.0)));
  page.edit->setText(s[Txt::cbEditEntry]);
  page.edit->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/edit"), 18, Qt::white, 2.0)));
  page.remove->setEnabled(!busy);
  page.edit->setEnabled(!busy);
}

// The navigation result is dropped, so a caller learns that the page closed but not how.
QCoro::Task<> pushLinePage(NavStack* stack, QWidget* page, const QString& name) {
  auto slot = stack->pushPage(page, name);
  auto waiting = awaitNavResult(slot);
  co_await waiting;
}

}  // namespace qirvane
