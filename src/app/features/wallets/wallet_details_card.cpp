/*
 * Shows one account on screen using the same helpers as the shared message, but with a null
 * layout, so document settings hide nothing here. The constructor lays out the top line, the
 * holder, the number and the remaining pairs once and keeps no copy of the wallet, so changed data
 * needs a new card. The texts and icons are white and rely on the gradient that paintEvent draws
 * behind them. Each copy button carries its own text and reports through the one callback the card
 * holds.
 */
#include "features/wallets/wallet_details_card.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/l10n/language_notifier.h"
#include "core/text/auto_text.h"
#include "core/theme/icons.h"
#include "core/theme/qirvane_theme.h"
#include "features/common/kit/control_support.h"
#include "features/common/money/money_screen_kit.h"
#include "features/common/money/wallet_screen_logic.h"
#include "features/wallets/wallet_details.h"

namespace qirvane {

namespace {

// A caption in capitals over its value, white on the card.
QWidget* detailsCardPair(const QString& caption, const QString& value, const QFont& valueFont, int valueLines,
                         QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* l = new QVBoxLayout(box);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(2);
  QColor soft(Qt::white);
  soft.setAlphaF(0.78);
  QFont capFont = controls::fontPx(10, 700);
  capFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
  auto* cap = new AutoText(controls::labelContent(caption.toUpper(), capFont, soft, 1), box);
  cap->setObjectName(QStringLiteral("walletCardCaption"));
  l->addWidget(cap);
  auto* text = new AutoText(controls::labelContent(value, valueFont, Qt::white, valueLines), box);
  text->setObjectName(QStringLiteral("walletCardValue"));
  l->addWidget(text);
  return box;
}

}  // namespace

WalletDetailsCard::WalletDetailsCard(const db::Wallet& wallet, const Strings& strings, const QString& name,
                                     bool copyable, QString copyAll, std::function<void()> onCopied, QWidget* parent)
    : QWidget(parent), onCopied_(std::move(onCopied)) {
  setObjectName(QStringLiteral("walletDetailsCard"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(16, 14, 12, 14);
  l->setSpacing(10);

  auto* top = new QHBoxLayout;
  top->setSpacing(10);
  auto* icon = new QLabel(this);
  icon->setPixmap(IconRegistry::pixmap(walletKindIcon(wallet.kind()), 22, Qt::white, devicePixelRatioF()));
  top->addWidget(icon);
  auto* topName = new AutoText(controls::labelContent(walletTopName(wallet, name), controls::fontPx(15, 800), Qt::white, 1), this);
  topName->setObjectName(QStringLiteral("walletCardTopName"));
  top->addWidget(topName, 1);
  if (copyable && !copyAll.isEmpty()) top->addWidget(copyButton(QStringLiteral("walletCopyAll"), copyAll, 17));
  else top->addSpacing(26);
  l->addLayout(top);

  // The row is returned without a parent; the caller must hand it to a layout or a cell, which
  // then owns it.
  const auto withCopy = [&](QWidget* pair, const QString& key, const QString& text) {
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(pair, 1);
    if (copyable) row->addWidget(copyButton(key, text, 14), 0, Qt::AlignBottom);
    return row;
  };
  const QString holder = walletHolderOnce(wallet, name, nullptr);
  if (!holder.isEmpty())
    l->addLayout(withCopy(detailsCardPair(strings[Txt::accountHolderName], holder, controls::fontPx(14, 700), 1, this),
                          QStringLiteral("walletCopyHolder"), holder));
  const QString number = prettyAccountNo(wallet.accountNo().value_or(QString()));
  if (!number.isEmpty()) {
    QFont big = controls::fontPx(20, 800);
    big.setLetterSpacing(QFont::AbsoluteSpacing, 1.6);
    // The button copies the stored number, only trimmed, and not the grouped one on show:
    // "01234-56789" reads "0123 4567 89" on the card but reaches the clipboard with its hyphen.
    l->addLayout(withCopy(detailsCardPair(QStringLiteral("Account number"), number, big, 2, this),
                          QStringLiteral("walletCopyNumber"), wallet.accountNo().value_or(QString()).trimmed()));
  }

  const QList<WalletDetailRow> rows = walletCardRows(wallet, strings, nullptr);
  if (!rows.isEmpty()) {
    auto* rule = new QWidget(this);
    rule->setFixedHeight(1);
    // A plain widget paints its palette's window colour only with this switched on; without it the
    // rule would be invisible.
    rule->setAutoFillBackground(true);
    QPalette rp = rule->palette();
    QColor line(Qt::white);
    line.setAlphaF(0.35);
    rp.setColor(QPalette::Window, line);
    rule->setPalette(rp);
    l->addWidget(rule);
    // Short values share a line two by two; a longer one takes the whole width.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(10);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    int line_ = 0, column = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
      const auto& [label, value] = rows[i];
      const bool half = value.size() <= 18;
      if (!half && column == 1) {
        ++line_;
        column = 0;
      }
      auto* cell = new QWidget(this);
      cell->setLayout(withCopy(detailsCardPair(label, value, controls::fontPx(13, 700), 2, cell),
                               QStringLiteral("walletCopyRow%1").arg(i), value));
      // A layout set directly on a widget gets the style's margins, which would push these pairs
      // out of line with the holder and number above.
      cell->layout()->setContentsMargins(0, 0, 0, 0);
      if (half) {
        grid->addWidget(cell, line_, column);
        column = column == 0 ? 1 : 0;
        if (column == 0) ++line_;
      } else {
        grid->addWidget(cell, line_, 0, 1, 2);
        ++line_;
      }
    }
    l->addLayout(grid);
  }
}

QWidget* WalletDetailsCard::copyButton(const QString& key, const QString& text, int size) {
  auto* b = new QToolButton(this);
  b->setObjectName(key);
  b->setAutoRaise(true);
  b->setCursor(Qt::PointingHandCursor);
  b->setToolTip(currentStrings()[Txt::copy]);
  b->setIcon(QIcon(IconRegistry::pixmap(QStringLiteral("round/content_copy"), size, Qt::white, devicePixelRatioF())));
  b->setIconSize(QSize(size, size));
  // The text is captured by value because the strings passed in don't outlive the constructor,
  // while the button does. The clipboard is set before the callback, so the callback may already
  // tell the user that the copy is done.
  connect(b, &QToolButton::clicked, this, [this, text] {
    QGuiApplication::clipboard()->setText(text);
    // The callback is optional, and calling an empty std::function would throw.
    if (onCopied_) onCopied_();
  });
  return b;
}

void WalletDetailsCard::paintEvent(QPaintEvent*) {
  const SkyTokens& t = sky();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Half a pixel is taken off each side so that the smoothed edge stays within the widget. The
  // colours are read at each paint, so new theme colours need only a repaint.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QLinearGradient g(box.bottomLeft(), box.topRight());
  g.setColorAt(0, t.heroStart);
  g.setColorAt(1, t.heroEnd);
  QPainterPath path;
  path.addRoundedRect(box, 16, 16);
  p.fillPath(path, g);
}

}  // namespace qirvane
