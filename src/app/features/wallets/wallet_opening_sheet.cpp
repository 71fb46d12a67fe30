// The sheet of an account's starting balance: the amount and the day it counts from.
#include "features/wallets/wallet_opening_sheet.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/format/money_format.h"
#include "core/l10n/strings.h"
#include "core/nav/nav_stack.h"
#include "core/text/auto_text.h"
#include "core/text/decimal_cap_formatter.h"
#include "core/util/async.h"
#include "core/util/clock.h"
#include "features/common/kit/date_pick.h"
#include "features/common/money/wallet_controls.h"
#include "features/common/money/money_screen_kit.h"

namespace qirvane {

// Starts from the wallet's own opening day, which may be none. The sheet stores nothing itself:
// the choice travels back through the navigation stack.
WalletOpeningSheet::WalletOpeningSheet(const db::Wallet& w, const QString& currency, const Strings& s, QWidget* parent)
    : QWidget(parent), date_(w.openingAsOf()) {
  setObjectName(QStringLiteral("walletOpeningSheet"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(20, 8, 20, 20);
  l->setSpacing(12);
  auto* title = new QLabel(textOr(s.extraTexts(), QStringLiteral("walOpenLine"), QString()), this);
  title->setFont(walletFont(18, 800));
  l->addWidget(title);
  amount_ = new WalletTextBox(this);
  amount_->setObjectName(QStringLiteral("walOpenAmountBox"));
  amount_->edit()->setObjectName(QStringLiteral("walOpenAmount"));
  amount_->setCaption(s[Txt::openingBalance]);
  amount_->setPrefix(currency + QLatin1Char(' '));
  capMoneyInput(amount_->edit());
  // A zero opening leaves the box empty, so there is no 0 to erase. The sign is dropped: -5000
  // paisa shows the same text as 5000.
  if (w.openingPaisa() != 0) amount_->edit()->setText(rupeesFromPaisa(std::abs(w.openingPaisa())));
  amount_->setMinimumHeight(64);
  l->addWidget(amount_);
  tile_ = new WalletDateTile([this] { spawn(pickDay(this), this, QStringLiteral("wallet opening day")); }, this);
  tile_->setObjectName(QStringLiteral("walOpenDate"));
  tile_->setLabel(s[Txt::fromWhichDate]);
  tile_->setDate(date_);
  l->addWidget(tile_);
  auto* save = new QPushButton(s[Txt::save], this);
  save->setObjectName(QStringLiteral("walOpenSave"));
  save->setProperty("qirvaneButton", QStringLiteral("filled"));
  save->setMinimumHeight(46);
  // Hands the amount on exactly as typed, empty text included, so checking it is up to the
  // receiver. An unset day goes as an invalid variant.
  connect(save, &QPushButton::clicked, this, [this] {
    if (NavStack* st = NavStack::of(this))
      st->pop(QVariantMap{{QStringLiteral("amount"), amountText()},
                          {QStringLiteral("date"), date_ ? QVariant(*date_) : QVariant()}});
  });
  l->addWidget(save);
}

QString WalletOpeningSheet::amountText() const { return amount_->edit()->text(); }

// Reads back the map that the save button pops. A sheet closed without saving gives an empty map,
// hence an empty amount and no day, so a caller that must tell the two apart has to look at the
// result itself.
WalletOpeningSheet::Choice WalletOpeningSheet::choiceOf(const QVariant& result) {
  const QVariantMap m = result.toMap();
  Choice c;
  c.amount = m.value(QStringLiteral("amount")).toString();
  const QDateTime day = m.value(QStringLiteral("date")).toDateTime();
  if (day.isValid()) c.date = day;
  return c;
}

// Static with a guarded pointer, as the sheet may close while the picker is open.
QCoro::Task<> WalletOpeningSheet::pickDay(QPointer<WalletOpeningSheet> self) {
  const QDate today = Clock::current().now().toLocalTime().date();
  const QDate start = self->date_ ? self->date_->date() : today;
  // Today is the last day offered, so a starting balance cannot be dated ahead.
  auto picking = pickDate(self, start, QDate(2000, 1, 1), today);
  const auto day = co_await picking;
  if (!self || !day) co_return;
  // The day counts from its local midnight.
  self->date_ = QDateTime(*day, QTime(0, 0));
  self->tile_->setDate(self->date_);
}

}  // namespace qirvane
